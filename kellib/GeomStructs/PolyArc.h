#pragma once
// A chain whose segments may be circular arcs: a polyline plus one curvature
// (the signed sagitta of the segment's arc, positive when it bows to the
// left of the chord) per segment. Entry i of the curvatures belongs to the
// segment from vertex i to vertex i + 1; a segment whose curvature is below
// the coincidence tolerance in magnitude is straight.
//
// Measures, queries, crossings, splitting and offsets work along the true
// arcs; the polyline operations that the class does not replace (Perimeter,
// Center, MiddlePoint, Is2d, APointInside) work on the chords.
//
// Curvature bookkeeping. Every editor of this class keeps one entry per
// segment. Three documented operations leave one spare entry at the end (the
// constructor from a polyline, MakeClosed, Prepend on an empty polyarc);
// readers only use entries 0 … n - 2, and a segment whose entry is missing
// (a failed allocation can leave one out) counts as straight. The polyline
// editors that would insert or remove vertices without their curvatures
// (MergeAt, AddLine, RemoveSuccessiveXYDups, Simplify, the chain joins) are
// replaced here by versions that keep the entries aligned; call them on the
// polyarc itself, not through a PolyLine reference.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/datastruct/Array.h>

#include <vector>

namespace KelLib {

class KELLIB_API PolyArc : public PolyLine {
 public:
  // The growth step and initial capacity of the curvature array.
  static constexpr unsigned CurvatureStep = 10;
  // The growth step of the vertex array of a polyarc that is not a copy.
  static constexpr int VertexStep = 20;

  // ---- construction -------------------------------------------------------
  PolyArc();
  // The polyline's vertices, with n curvature entries of 0 (one spare).
  explicit PolyArc(const PolyLine& pl);
  // The line's two ends, one straight segment.
  explicit PolyArc(const Line& l);
  // The arc's two ends, one segment with the arc's curvature.
  explicit PolyArc(const Arc& a);
  // Copies vertices and curvatures (with their growth step and capacity).
  PolyArc(const PolyArc& other);
  PolyArc& operator=(const PolyArc& other);
  // Takes both arrays; the source is left empty.
  PolyArc(PolyArc&& other) noexcept;
  PolyArc& operator=(PolyArc&& other) noexcept;
  // Slot 16: frees the curvatures as well, also through a PolyLine pointer.
  ~PolyArc() override;

  // ---- the overridden slots -------------------------------------------------
  // Slot 14: reverses the vertices and negates and reverses the curvatures
  // (cut to one per segment first).
  void Reverse() override;
  // Slot 19: appends a straight closing segment (and one spare entry).
  void MakeClosed() override;
  // Slot 20: as the polyline's, and keeps the curvatures aligned for a piece
  // merged at the end: a connecting segment (straight) gets its entry 0.
  bool EndsAt(const Point3d& pt, bool removeLast) override;

  // ---- editing ---------------------------------------------------------------
  // Appends pt; the new segment from the old last vertex gets `curvature`
  // (ignored for the first vertex). With checkForCommonPoint, a point equal
  // to the last vertex changes nothing. Returns the index of pt, or of the
  // last vertex when nothing changed.
  unsigned Append(const Point3d& pt, double curvature, bool checkForCommonPoint);
  // Inserts pnt before vertex 0; the new first segment gets `curvature`
  // (an empty polyarc stores it as a spare entry). With checkForCommonPoint,
  // a point equal to vertex 0 changes nothing.
  void Prepend(const Point3d& pnt, double curvature, bool checkForCommonPoint);

  // Appends a piece at the end. checkForCommonPoint 0 keeps a (straight,
  // possibly zero-length) connecting segment to the piece's first point;
  // 1 drops the last vertex when it equals the piece's first point; 2 also
  // joins the piece reversed (curvatures negated) when the chain ends at the
  // piece's last point instead. Running out of memory changes nothing.
  void Merge(const Line& l, int checkForCommonPoint);
  void Merge(const Arc& a, int checkForCommonPoint);
  void Merge(const PolyLine& pl, int checkForCommonPoint);
  void Merge(const PolyArc& pa, int checkForCommonPoint);

  // Inserts all of other's vertices before vertex `at` (negative: count +
  // at + 1, so -1 appends). The inserted segments and the connecting ones
  // are straight for a polyline; a polyarc brings its own curvatures. The
  // segment that the insertion splits becomes straight unless nothing is
  // inserted before it. KelExpRange outside 0 … count, changing nothing.
  void MergeAt(const PolyLine& other, int at);
  void MergeAt(const PolyArc& other, int at);
  // Attaches the line as one straight segment at whichever end is nearer
  // (the polyline's rules), keeping one entry per segment.
  void AddLine(const Line& l);
  // Removes vertices whose X and Y both lie within `tolerance` of the last
  // vertex kept. The segments into removed vertices go with them; the
  // segment that reaches the next kept vertex keeps its curvature.
  void RemoveSuccessiveXYDups(double tolerance);

  // The polyline's thinning on the vertices. A segment that survives whole
  // keeps its curvature; one merged from several becomes straight.
  int Simplify(double maxDeclination, double maxLen, bool checkVertical = false,
               bool (*canRemove)(const Point3d&, void*) = nullptr, void* context = nullptr);

  // Douglas-Peucker thinning on the plan (PolyArcMaxDeviation.cpp): every
  // vertex dropped lies within maxDeviation (plan distance) of the result.
  // Bent segments are kept whole with their ends, so arcs stay exact; each
  // straight run between them (or the chain's ends) keeps its own ends and
  // the vertices needed for the bound. Kept vertices keep their heights.
  // O(n log n): on a chain that would make the farthest-vertex splits
  // quadratic, the remaining runs are split at their middle vertex.
  // Returns the new vertex count; a negative or not-finite maxDeviation
  // raises KelExpRange, changing nothing.
  int SimplifyMaxDeviation(double maxDeviation);

  // Vertices begin … end with their segments; a vertex equal to the last one
  // taken is skipped. Empty when begin > end. KelExpRange when end is not a
  // vertex index.
  PolyArc Slice(unsigned begin, unsigned end) const;

  // ---- curvatures --------------------------------------------------------------
  // Segment index checks: KelExpRange unless i names a segment (0 … n - 2).
  double CurvatureAt(unsigned i) const;
  // Stores the value at index i, extending the array with zeros when i lies
  // beyond its end (no segment check).
  void SetCurvatureAt(unsigned i, double curvature);
  // |curvature i| >= 0.0001.
  bool IsBent(unsigned i) const;
  // Any of segments 0 … n - 2 bent.
  bool HasCurves() const;
  // The segment as an arc over its chord.
  Arc ArcAt(unsigned i) const;
  // 0 for a straight segment, else the arc's bulge (plan chord).
  double BulgeAt(unsigned i) const;
  // The curvature of that bulge over the 3-D chord, as Arc::SetBulge.
  void SetBulgeAt(unsigned i, double bulge);
  // The stored entries (possibly one spare beyond the segments).
  const Array<double>& Curvatures() const noexcept { return curvatures; }

  // ---- measures and queries along the arcs --------------------------------------
  // Sum of the segment lengths (arc length of bent segments).
  double GeomLength() const;
  // Length from vertex 0 to `vertex` (stops at the last vertex; 0 below 1).
  double GeomLengthAtVertex(int vertex) const;
  // The signed enclosed area (counterclockwise positive) of
  // the vertex ring with the arc segments added or cut away. Summed relative
  // to vertex 0, so grid coordinates keep their digits.
  double SignedArea() const;
  // |SignedArea()|: never negative.
  double Area() const;
  // The orientation of that same signed area: clockwise when it is negative.
  bool GoesClockwise() const;
  // Plan stationing along the true arcs (they hide the polyline's, which
  // would measure along the chords): the rules of PolyLine::StationOffset
  // and PointAt, with arc lengths for stations and offsets along the radius
  // on bent segments. A vertex where the directions of travel into and out
  // of it agree (a tangent running into a curve) has no outside; a point
  // nearest to it takes the side of the segment's tangent line there, as at
  // a chain end. A closed chain of two segments (a circle of two halves)
  // already has corners at its closing vertex. Extension continues along
  // the end tangents with the end segments' grades.
  StationOffsetResult StationOffset(const Point3d& pt) const;
  Point3d PointAt(double station, double offset, bool extend = false) const;
  // Smallest plan distance from pt to the path; 0 for an empty polyarc.
  double Distance(const Point3d& pt) const;
  // The nearest segment, with its distance, the station of the nearest
  // point along the path and the side of pt (LineSide numbers); outputs may
  // be null. A distance tie (within 0.0001) goes to the segment whose arc
  // centre (chord middle when straight) is nearer. A point nearest to a
  // vertex lies on the outside of the turn there, judged by the directions
  // of travel into and out of the vertex; the closing vertex of a closed
  // chain is a corner like the others.
  unsigned NearestArc(const Point3d& pt, double* distance, double* distOnPolyArc,
                      int* side) const;
  // The side NearestArc reports.
  int Side(const Point3d& pt) const;
  // Outside for an open chain; otherwise Inside or Outside by the parity of
  // the crossings of the ray to +X with the path, counted with half-open Y
  // ranges (arcs cut at the top and bottom of their circles), so that a ray
  // through a vertex or an extreme counts right. With wantOnBoundary,
  // OnBoundary when the plan distance to the path is below 0.0001.
  PointContainment PointInPoly(const Point3d& testPoint, bool testBounds,
                               bool wantOnBoundary) const;
  // The point at a distance along the path (clamped to the ends), with the
  // segment and the distance into it; outputs may be null.
  Point3d InterpolateDist(double dist, unsigned* index = nullptr, double* place = nullptr) const;
  // The same at a fraction of GeomLength.
  Point3d Interpolate(double p, unsigned* index = nullptr, double* place = nullptr) const;
  // Unit direction of travel at a distance (3-D on straight segments, plan
  // on arcs).
  Point3d GetTangentVectorAtDist(double dist) const;
  // Unit plan normal to the right of travel at a distance.
  Point3d GetNormalVectorAtDist(double dist) const;
  // The vertices' box merged with the boxes of the bent segments.
  BoundingBox GetBoundingBox() const;

  // ---- crossings and split -----------------------------------------------------------
  // Crossing points of each segment with the arc, in segment order; with
  // `indices`, the segment number of each point is appended there.
  Point3dArrayBase<Point3d> CrossingPoints(const Arc& arc, Array<int>* indices) const;
  // Crossing points with every segment of `other` in turn; indices name
  // segments of this polyarc.
  Point3dArrayBase<Point3d> CrossingPoints(const PolyArc& other, Array<int>* indices) const;
  // Crossing points with a straight segment, a circle and a polyline, along
  // the arcs: straight segments answer as the polyline's do (touching rules
  // included), bent ones with their arc's crossings (for the segment, with
  // the heights interpolateFrom asks for: 0 the segment's, 1 the arc's, 2
  // the mean, else 0). Results are ordered as the polyline's are. Through a
  // PolyLine reference the polyline's answers on the chords stay.
  Point3dArrayBase<Point3d> CrossingPoints(const Line& testLine, Array<int>* indices,
                                           bool wantOnBoundaries, int interpolateFrom) const;
  Point3dArrayBase<Point3d> CrossingPoints(const Circle& circle, Array<int>* indices) const;
  Point3dArrayBase<Point3d> CrossingPoints(const PolyLine& other, Array<int>* indices) const;
  // Whether a segment crosses the path, along the arcs, as the polyline's
  // Crosses on the chords: the first proper crossing from segment *idx on
  // (a bent segment's first arc crossing counts as one), else the last
  // contact; crossPnt and *idx as there. No box of the vertices cuts it
  // short (the arcs reach beyond it).
  PointContainment Crosses(const Line& line) const;
  PointContainment Crosses(const Line& line, Point3d& crossPnt, bool interpPoly, int* idx) const;
  // The path as chords: each segment split by Arc::Split (step along the
  // arc, or an angle when isAngle), inner vertices appearing twice.
  // KelExpRange for a step that is zero or not finite.
  PolyLine Split(double step, bool isAngle) const;

  // ---- offset ---------------------------------------------------------------------------
  // The parallel curve at plan distance |dist|: to the left of travel for a
  // positive dist on an open polyarc, to the right for a negative one, and
  // always inwards for a closed one (which gives a closed result). Lines
  // become parallel lines and arcs concentric arcs, meeting where the offset
  // elements, extended as far as the corner needs, cross: of the crossings
  // on the offset side of both segments' tangents at the vertex, the one
  // nearest the vertex (so a mirrored chain gets the mirrored offset). A
  // corner point lies at most 25 |dist| from its vertex, as with the
  // polyline offset. Shrunk arcs that no longer meet are joined by a half
  // circle of radius |dist| about the vertex. Loops the curve makes (an
  // offset beyond a corner radius) stay: the trimming form cuts them. Vertices take the heights of
  // their source vertices. |dist| below 0.0001 gives a copy; fewer than two
  // distinct vertices give an empty result; a dist that is not finite
  // raises KelExpRange.
  PolyArc Offset(double dist) const;
  // The parallel curve with the polyline offset's sign convention and
  // trimming: positive to the right of travel on an open polyarc and outward
  // on a closed one (whichever way it runs), negative to the left / inward.
  // Built as above, so arcs stay arcs; with `trim` its self-crossings
  // become vertices (arcs split there), the chain is cut into loop-free
  // pieces at the vertices it visits again, and when that gives more than
  // one piece, closed pieces running against the wanted way round are
  // dropped (for a closed source its own way round; for an open one
  // clockwise to the right, counterclockwise to the left). Without `trim`
  // the one untrimmed curve. |dist| below 0.0001 gives one copy; a dist
  // that is not finite raises KelExpRange. The pieces are values, in the
  // order they were cut: the loops as they close, what stays of the chain
  // last.
  std::vector<PolyArc> Offset(double dist, bool trim) const;

 private:
  // The offset curve at plan distance d (> 0) to the left or the right of
  // travel; a closed polyarc gives a closed curve.
  PolyArc OffsetToSide(double d, bool toLeft) const;
  // Curvature of segment i, 0 when its entry is missing.
  double SegmentCurvature(unsigned i) const noexcept {
    return i < curvatures.Length() ? curvatures[i] : 0.0;
  }
  // The segment as an arc without the index check.
  Arc SegmentArc(unsigned i) const noexcept;
  // Raises KelExpRange unless i names a segment.
  void CheckSegmentIndex(unsigned i, int line) const;
  // Cuts the curvatures to one per segment (drops spares).
  void TrimCurvatures();
  // Brings the curvature array to exactly one entry per segment, padding
  // missing ones with 0.
  void NormalizeCurvatures();

  Array<double> curvatures;
};

}  // namespace KelLib
