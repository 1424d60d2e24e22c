#pragma once
// Facade polyarc: an object that owns one native KelLib::PolyArc (a chain
// whose segments may be circular arcs), with its nearest-segment result
// record and its segment enumerator.
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/facade/Arc.h>
#include <kellib/facade/Geometry.h>
#include <kellib/facade/Line.h>
#include <kellib/facade/Point3d.h>
#include <kellib/facade/PolyLine.h>
#include <kellib/facade/Runtime.h>

#include <iterator>
#include <memory>
#include <vector>

namespace KelLibNet {

class PolyArcEnumerator;

class KELLIB_API PolyArc : public ChainGeometry<PolyArc, KelLib::PolyArc> {
 public:
  // Result of NearestArc: segment Idx runs from vertex Idx to Idx + 1.
  class NearestArcResult : public Object {
   public:
    NearestArcResult(unsigned idx, double distance, double distanceOnPolyArc, LineSide side)
        : Idx(idx), Distance(distance), DistanceOnPolyArc(distanceOnPolyArc), Side(side) {}

    unsigned Idx;
    // Distance from the point to that segment.
    double Distance;
    // Station of the nearest point along the polyarc.
    double DistanceOnPolyArc;
    // Side of the point, seen along the chain.
    LineSide Side;
  };

  PolyArc();
  // Empty, with the vertex array's growth step `enlargement` (0 counts as 1).
  explicit PolyArc(unsigned enlargement);
  // A copy of a native polyarc: how facade members wrap native results.
  explicit PolyArc(const KelLib::PolyArc& wrappedObj);
  // The polyline's vertices, every segment straight.
  explicit PolyArc(const PolyLine& pl);
  // One straight segment / one arc segment.
  explicit PolyArc(const Line& l);
  explicit PolyArc(const Arc& arc);
  // The points in order, every segment straight.
  explicit PolyArc(const std::vector<Point3d>& pts);
  // The points in order (closed with a straight segment back to the first
  // when isClosed); segment i gets bulges[i]. Extra bulges are ignored,
  // missing ones leave their segments straight.
  PolyArc(const std::vector<Point3d>& pts, const std::vector<double>& bulges, bool isClosed);

  PolyArc(const PolyArc& pa);
  PolyArc(PolyArc&& pa) noexcept = default;
  PolyArc& operator=(const PolyArc& pa);
  PolyArc& operator=(PolyArc&& pa) noexcept = default;
  ~PolyArc() override = default;

  // ---- properties --------------------------------------------------------

  // Any segment bent (|curvature| >= 0.0001).
  bool get_HasCurves() const;

  // Moves vertex idx to value's Point1 and vertex idx + 1 to its Point2, and
  // the segment becomes straight. On a closed chain of three or more
  // vertices the outline stays closed. ArgumentOutOfRangeException("idx")
  // outside 0 ... Count - 2, with nothing changed.
  void set_LineAt(int idx, const Line& value);

  // ---- editing ---------------------------------------------------------------

  // The new segment to pt gets `curvature`. With checkForCommonPoint, a pt
  // equal to the last vertex changes nothing. The index of the last vertex.
  unsigned Append(const Point3d& pt, double curvature, bool checkForCommonPoint);
  // A straight segment, skipping a repeat of the last vertex.
  int Append(const Point3d& pt);
  // Each point as Append(pt); the index of the last call, -1 when empty.
  int Append(const std::vector<Point3d>& pts);
  void Prepend(const Point3d& pnt, double curvature, bool checkForCommonPoint);
  void Prepend(const Point3d& pnt);
  // Appends the piece; with checkForCommonPoint a shared first point is not
  // repeated.
  void Merge(const Line& other, bool checkForCommonPoint);
  void Merge(const Arc& other, bool checkForCommonPoint);
  void Merge(const PolyLine& other, bool checkForCommonPoint);
  void Merge(const PolyArc& other, bool checkForCommonPoint);

  // Segment values; idx names a segment 0 ... Count - 2 (the native
  // KelExpRange otherwise, except SetCurvatureAt, which extends the entries).
  double CurvatureAt(unsigned idx) const;
  void SetCurvatureAt(unsigned idx, double curvature);
  double BulgeAt(unsigned idx) const;
  void SetBulgeAt(unsigned idx, double bulge);
  bool IsBent(unsigned idx) const;
  // Segment idx as a new arc (curvature 0 for a straight one).
  Arc ArcAt(unsigned idx) const;
  // Vertices begin ... end with their segments, as a new polyarc.
  PolyArc Slice(unsigned begin, unsigned end) const;

  // ---- measures and queries --------------------------------------------------

  double GeomLengthAtVertex(int vertex) const;
  // No vertex: all 0 and ONLINE; one vertex: Distance the 3-D distance to it
  // and DistanceOnPolyArc 0.
  NearestArcResult NearestArc(const Point3d& point) const;
  // At fraction p of the path length / at distance t along it; index and
  // place receive the segment and the place in it (place 0 where the native
  // operation leaves it unset).
  Point3d Interpolate(double p, unsigned& index, double& place) const;
  Point3d InterpolateDist(double t, unsigned& index, double& place) const;
  // Unit direction of travel / unit plan normal to its right.
  Point3d GetTangentVectorAtDist(double dist) const;
  Point3d GetNormalVectorAtDist(double dist) const;

  using ChainGeometry::CrossingPoints;  // with a segment, along the arcs
  // Crossing points along the arcs as new points, in segment order; the
  // segment numbers are appended to `indices` (may be null) after what it
  // holds.
  std::vector<Point3d> CrossingPoints(const Arc& arc, ArrayList* indices) const;
  std::vector<Point3d> CrossingPoints(const PolyArc& other, ArrayList* indices) const;

  // The polyarc as a polyline of chords following the arcs within `step`
  // (a chord length, or an angle when isAngle).
  PolyLine Split(double step, bool isAngle) const;
  // The parallel curve at plan distance dist (positive: left of an open
  // polyarc; a closed one goes inward).
  PolyArc Offset(double dist) const;
  // The parallel curve with the polyline's sign convention (positive: right
  // of travel on an open polyarc, outward on a closed one), as new
  // polyarcs; with trim the self-crossings are cut out and loops running
  // the wrong way dropped (the native Offset(dist, trim)).
  std::vector<PolyArc> Offset(double dist, bool trim) const;

  // ---- conversions -----------------------------------------------------------

  // From a table of at least three columns: each row appended as
  // Append(point, 0.0, true).
  static PolyArc op_Implicit(const Array2D<double>& coords);

  // ---- enumeration (the segments, as new arcs) --------------------------------

  std::unique_ptr<IEnumerator> GetEnumerator() const override;
  EnumerationIterator<PolyArcEnumerator> begin() const;
  std::default_sentinel_t end() const { return {}; }

  // The owned native polyarc itself (std::logic_error on a moved-from object).
  KelLib::PolyArc& WrappedObj();
  const KelLib::PolyArc& WrappedObj() const;

 private:
  std::unique_ptr<KelLib::PolyArc> a;
};

namespace ChainFacade {

// NearestArc of a native polyarc or prepared polyarc, with all three
// outputs, each 0 until the native operation writes it.
template <class NativeChain>
PolyArc::NearestArcResult NearestArcOf(const NativeChain& chain, const Point3d& point) {
  double distance = 0.0;
  double distOnPolyArc = 0.0;
  int side = 0;
  const unsigned idx = chain.NearestArc(point.WrappedObj(), &distance, &distOnPolyArc, &side);
  return PolyArc::NearestArcResult(idx, distance, distOnPolyArc, static_cast<LineSide>(side));
}

}  // namespace ChainFacade

// Walks the segments of a polyarc it refers to (not a copy), reading it live
// at every step: Count - 1 arcs, none for fewer than two vertices. The
// polyarc must outlive the enumerator.
class KELLIB_API PolyArcEnumerator : public Object, public IEnumerator {
 public:
  using value_type = Arc;

  explicit PolyArcEnumerator(const PolyArc& polyarc) : pos(-1), a(&polyarc) {}

  // Moves to the next segment; false once past the last.
  bool MoveNext() override;
  void Reset() override { pos = -1; }
  // A new Arc for segment pos; the native range error before the first
  // MoveNext and after the end.
  std::unique_ptr<Object> get_Current() const override;
  // The same, typed.
  Arc CurrentElement() const;

  int pos;
  const PolyArc* a;
};

}  // namespace KelLibNet
