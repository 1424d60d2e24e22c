#pragma once
// A chain of straight segments: vertices in path order, segment i running
// from vertex i to vertex i + 1. The chain is closed when its last vertex
// repeats its first (Point3d equality, 0.0001). The plan and height extents
// of the vertices are cached lazily by the point array base.
//
// Reverse, MakeClosed and EndsAt are virtual and are always called through
// their slots, also from inside this class, so that a derived chain that
// keeps one value per segment (the polyarc) can keep those values in step.
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/GeomStructs/Station.h>
#include <kellib/datastruct/Array.h>

namespace KelLib {

class PolyArray;  // GeomStructs/PolyArray.h: an owning array of polylines
class Arc;        // GeomEnts/Arc.h
class Circle;     // GeomEnts/Circle.h

// The values of checkForCommonPoint in the joins (Merge, Prepend).
inline constexpr int JoinBlindly = 0;      // every vertex kept
inline constexpr int CheckStartPoint = 1;  // a common point at the other's start
inline constexpr int CheckBothEnds = 2;    // a common point at either end

class KELLIB_API PolyLine : public Point3dArrayBase<Point3d> {
 public:
  // Empty chain; the growth step is max(enlargement, 5), and a non-zero
  // enlargement reserves exactly that many vertex slots.
  explicit PolyLine(int enlargement = 0);
  // Copies vertices, enlargement and the sorted/unique flags; the copy starts
  // with the vertex comparison, bitwise copies and invalid extents.
  PolyLine(const PolyLine& other);
  // The same from a plain point array (its own comparison is replaced).
  explicit PolyLine(const Array<Point3d>& points);
  // Joins the pieces into one chain, attaching the piece with the nearest end
  // again and again (PolyArray.cpp). Pieces may be reversed in place; empty
  // pieces and null slots are skipped.
  explicit PolyLine(PolyArray& pieces);
  // Copies the vertices with the array settings, then the extents cache.
  PolyLine& operator=(const PolyLine& other);
  // Takes the vertices and the extents cache; the source is left empty.
  PolyLine(PolyLine&& other) noexcept;
  PolyLine& operator=(PolyLine&& other) noexcept;
  ~PolyLine() override;

  // Queries and conversions.
  bool IsClosed() const;
  // The segment starting at vertex idx; for a closed chain idx = count - 1
  // gives the (near zero) closing segment. Indexes naming no segment give a
  // default Line.
  Line LineAt(int idx) const;
  // Segments 0 … count - 2, in order; empty below two vertices.
  Array<Line> AsLineArray() const;
  bool StartsAt(const Point3d& pt) const;
  // Same count and every vertex pair equal under the 1e-6 vertex comparison.
  bool operator==(const PolyLine& other) const;
  bool operator!=(const PolyLine& other) const { return !(*this == other); }

  // Editing.
  void Prepend(const Point3d& pnt);
  // Slot 19. Appends a copy of the first vertex unless already closed.
  virtual void MakeClosed();
  // Slot 20 (declared after slot 19 to keep the slot order). True when the
  // last vertex equals pt; then removes it when removeLast is set.
  virtual bool EndsAt(const Point3d& pt, bool removeLast);
  // checkForCommonPoint: 0 joins blindly, 1 looks for a common point at the
  // line's Point1 (for chains: the other chain's first vertex), 2 at both ends.
  void Merge(const Line& other, int checkForCommonPoint);
  void Prepend(const Line& other, int checkForCommonPoint);
  // Attaches the line at whichever end of the chain is nearer.
  void AddLine(const Line& l);
  void Merge(const PolyLine& other, int checkForCommonPoint);
  // Inserts all of other's vertices before vertex `at` (negative: count + at
  // + 1, so -1 appends). Raises KelExpRange, changing nothing, when the
  // adjusted position lies outside 0 … count.
  void MergeAt(const PolyLine& other, int at);
  // Removes vertices whose X and Y both lie within `tolerance` of the last
  // vertex kept (Z is not looked at).
  void RemoveSuccessiveXYDups(double tolerance);
  // Adds pt, read as a vector, to every vertex; a valid extents cache moves along.
  void Move(const Point3d& pt);
  // Sets every Z; a valid extents cache keeps its plan box.
  void SetZ(double z);
  void Rotate(const Point3d& base, double angleXY, double angleZ);
  void Rotate(double angleXY);
  void RotateAboutAxis(const Point3d& axisArg, double theta);
  void RotateAboutAxis(const Line& axisArg, double theta);

  // Measures (lengths are 3-D, area and orientation plan).
  double GeomLength() const;
  double GeomLengthAtVertex(int vertex) const;
  // Includes the closing distance from the last vertex back to vertex 0.
  double Perimeter() const;
  double Area() const;
  bool GoesClockwise() const;
  // Every Z within 0.0001 of vertex 0's Z.
  bool Is2d() const;
  // Centre of the extents box; fills the cache.
  Point3d Center() const;
  // Vertex ceil(count / 2); (0, 0, 0) for an empty chain, the vertex itself
  // for a single one.
  Point3d MiddlePoint() const;
  // The point at fraction t of GeomLength, with the segment it lies on and
  // its place in that segment (each written only when not null), moved by
  // `offset` to the right of travel (negative: left).
  Point3d Interpolate(double t, unsigned* index = nullptr, double* place = nullptr,
                      double offset = 0.0) const;
  // The same at distance t along the chain.
  Point3d InterpolateDist(double t, unsigned* index = nullptr, double* place = nullptr,
                          double offset = 0.0) const;

  // Spatial queries (PolyLineQueries.cpp)
  PointContainment PointInPoly(const Point3d& testPoint, bool testBounds,
                               bool wantOnBoundary) const;
  bool APointInside(Point3d& result) const;
  PointContainment Crosses(const Line& line) const;
  PointContainment Crosses(const Line& line, Point3d& crossPnt, bool interpPoly, int* idx) const;
  double Distance(const Point3d& pt) const;
  unsigned NearestLine(const Point3d& pt, double* distance, int* side) const;
  LineSide Side(const Point3d& pt) const;
  // end of spatial queries

  // Alignment stationing in plan (PolyLineStation.cpp; rules in Station.h),
  // along the chords (a polyarc does not offer it).
  // The foot of pt on the nearest segment (plan distance; on a tie the
  // earlier segment). Raises KelExpRange for a chain without a segment of
  // plan length.
  StationOffsetResult StationOffset(const Point3d& pt) const;
  // The plan point at `station` moved exactly |offset| perpendicular to the
  // chain (positive right of travel), height interpolated along it. A
  // station at a vertex uses the segment starting there (the last segment
  // at the end). Stations outside 0 ... plan length raise KelExpRange unless
  // `extend` asks for the end segments' tangents (heights follow their grade).
  Point3d PointAt(double station, double offset, bool extend = false) const;

  // Crossing points (PolyLineCrossings.cpp). Each returns a new point array.
  // With `indices` the number of this chain's segment is appended for every
  // point and the points stay in the order found; without it they come in
  // plan order with plan duplicates (0.0001) removed, marked sorted.
  // interpolateFrom: Z from 0 testLine, 1 this chain, 2 their mean, else 0.
  Point3dArrayBase<Point3d> CrossingPoints(const Line& testLine, Array<int>* indices,
                                           bool wantOnBoundaries, int interpolateFrom) const;
  // Crossings with an arc or a circle, each segment's points in the order
  // the arc's or circle's own crossing gives them (Z: the centre's height).
  Point3dArrayBase<Point3d> CrossingPoints(const Arc& arc, Array<int>* indices) const;
  Point3dArrayBase<Point3d> CrossingPoints(const Circle& circle, Array<int>* indices) const;
  // Proper crossings with every segment of `other` (Z from `other`), chained
  // in other's segment order; repeated points where runs meet are dropped.
  Point3dArrayBase<Point3d> CrossingPoints(const PolyLine& other, Array<int>* indices) const;

  // Thinning in one pass (PolyLineSimplify.cpp): drops vertices that move the
  // chain sideways by at most maxDeclination, keeping turn-backs, a maximum
  // plan spacing maxLen (<= 0: none) and, with checkVertical, grade changes.
  // canRemove, when given, must approve each drop. Returns the new count.
  int Simplify(double maxDeclination, double maxLen, bool checkVertical = false,
               bool (*canRemove)(const Point3d&, void*) = nullptr, void* context = nullptr);

  // Parallel curve (PolyLineOffset.cpp): open chains go right of travel for
  // dist > 0, closed ones outward; corners reach out at most 25 |dist|. With
  // trim the self-crossings are cut out and reversed loops dropped.
  PolyArray Offset(double dist, bool trim) const;
  // A copy of this chain with its crossing points with `other` inserted as
  // vertices; idx receives the positions of the inserted vertices.
  PolyLine InsertCrossings(const PolyLine& other, Array<int>* idx, bool wantOnBoundaries,
                           int interpolateFrom) const;
  // Cuts pl into loop-free pieces at vertices it visits again (plan, 0.0001);
  // pl keeps what is left after the loops are taken out.
  static PolyArray SplitLoops(PolyLine& pl);

 private:
  // The right-hand plan normal of the segment at distance d along the chain,
  // scaled by offset; zero when |offset| is below the coincidence tolerance.
  Point3d OffsetVectorAt(double d, double offset) const;
};

// The vertices in path order, "[(0, 0, 0), (1, 0, 0)]" ("[]" when empty),
// with shortest round-trip digits.
KELLIB_API std::ostream& operator<<(std::ostream& os, const PolyLine& chain);

}  // namespace KelLib

#if defined(__cpp_lib_format)
template <>
struct std::formatter<KelLib::PolyLine> : KelLib::detail::StreamedFormatter<KelLib::PolyLine> {};
#endif
