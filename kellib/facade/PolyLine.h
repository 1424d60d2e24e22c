#pragma once
// Facade polyline: an object that owns one native KelLib::PolyLine, with
// its nearest-segment result record and its vertex enumerator.
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/facade/ChainGeometry.h>
#include <kellib/facade/Conv.h>
#include <kellib/facade/Geometry.h>
#include <kellib/facade/Line.h>
#include <kellib/facade/Point3d.h>
#include <kellib/facade/Runtime.h>
#include <kellib/facade/Station.h>

#include <iterator>
#include <memory>
#include <vector>

namespace KelLibNet {

class Arc;
class Circle;
class PolyLineEnumerator;

class KELLIB_API PolyLine : public ChainGeometry<PolyLine, KelLib::PolyLine> {
 public:
  // Result of NearestLine: segment Idx runs from vertex Idx to Idx + 1.
  class NearestLineResult : public Object {
   public:
    NearestLineResult(unsigned idx, double distance, LineSide side)
        : Idx(idx), Distance(distance), Side(side) {}

    unsigned Idx;
    // Plan distance from the point to that segment.
    double Distance;
    // Side of the point, seen along the chain.
    LineSide Side;
  };

  // Empty, growth step 20, room for 20 vertices.
  PolyLine();
  // Empty, growth step max(enlargement, 5), room for `enlargement` vertices
  // when it is not 0.
  explicit PolyLine(unsigned enlargement);
  // Exactly the given points in order (no end-point test), room for exactly
  // that many vertices, growth step max(pts.size(), 5).
  explicit PolyLine(const std::vector<Point3d>& pts);
  // A copy of a native polyline: how facade members wrap native results.
  explicit PolyLine(const KelLib::PolyLine& wrappedObj);

  PolyLine(const PolyLine& pl);
  PolyLine(PolyLine&& pl) noexcept = default;
  PolyLine& operator=(const PolyLine& pl);
  PolyLine& operator=(PolyLine&& pl) noexcept = default;
  ~PolyLine() override = default;

  // Moves vertex idx to value's Point1 and vertex idx + 1 to its Point2.
  // On a closed chain of three or more vertices the outline stays closed:
  // the first and the closing vertex move together. Only segments
  // 0 ... Count - 2 can be set; any other idx raises
  // ArgumentOutOfRangeException("idx") and changes nothing.
  void set_LineAt(int idx, const Line& value);

  // ---- editing ---------------------------------------------------------------

  // Plain append (no end-point test); the new vertex's index.
  int Append(const Point3d& pt);
  // Appends each point in order; the index of the last one, -1 when empty.
  int Append(const std::vector<Point3d>& pts);
  // Inserts before vertex 0.
  void Prepend(const Point3d& pnt);
  // checkForCommonPoint: 0 joins blindly, 1 looks for a common point at the
  // joined piece's start, 2 at both ends.
  void Merge(const Line& other, int checkForCommonPoint);
  void Prepend(const Line& other, int checkForCommonPoint);
  void Merge(const PolyLine& other, int checkForCommonPoint);

  // ---- measures and queries --------------------------------------------------

  // 3-D length up to `vertex`; ArgumentOutOfRangeException("vertex") unless
  // 0 <= vertex < Count (so every call on an empty polyline raises).
  double GeomLengthAtVertex(int vertex) const;
  // Nearest segment with its plan distance and side. No vertex: Idx 0,
  // Distance 0, ONLINE; one vertex: Idx 0, the 3-D distance to it, ONLINE.
  NearestLineResult NearestLine(const Point3d& pt) const;
  // The point at fraction t of the path length / at distance t along it.
  // index and place receive the segment and the place in it, both 0 where
  // the position lies off the path or there is no segment.
  Point3d Interpolate(double t, unsigned& index, double& place) const;
  Point3d InterpolateDist(double t, unsigned& index, double& place) const;

  // ---- crossings and offset --------------------------------------------------

  using ChainGeometry::CrossingPoints;  // with a segment
  // Crossings of each segment with the arc / the circle, in segment order
  // (plan order without `indices`).
  std::vector<Point3d> CrossingPoints(const Arc& arc, ArrayList* indices) const;
  std::vector<Point3d> CrossingPoints(const Circle& circle, ArrayList* indices) const;
  // Proper crossings with every segment of `other` (Z from `other`), in
  // other's segment order.
  std::vector<Point3d> CrossingPoints(const PolyLine& other, ArrayList* indices) const;

  // The parallel chain at plan distance dist as one new polyline: open
  // chains go right of travel for dist > 0, closed ones outward (inward for
  // dist < 0); self-crossings are trimmed and the pieces joined again. This
  // polyline is not changed.
  PolyLine Offset(double dist) const;

  // From a table of at least three columns (further columns are ignored):
  // row i becomes vertex i by a plain append. A table with fewer columns
  // raises std::out_of_range as soon as a row is read.
  static PolyLine op_Implicit(const Array2D<double>& coords);

  // ---- enumeration (the vertices, as new points) -----------------------------

  std::unique_ptr<IEnumerator> GetEnumerator() const override;
  EnumerationIterator<PolyLineEnumerator> begin() const;
  std::default_sentinel_t end() const { return {}; }

  // The owned native polyline itself (std::logic_error on a moved-from object).
  KelLib::PolyLine& WrappedObj();
  const KelLib::PolyLine& WrappedObj() const;

 private:
  std::unique_ptr<KelLib::PolyLine> p;
};

// Walks the vertices of a polyline it refers to (not a copy), reading it
// live at every step. The polyline must outlive the enumerator.
class KELLIB_API PolyLineEnumerator : public Object, public IEnumerator {
 public:
  using value_type = Point3d;

  explicit PolyLineEnumerator(const PolyLine& polyline) : pos(-1), pl(&polyline) {}

  // Moves to the next vertex; false once past the last (and on every later
  // call, as long as the polyline does not grow).
  bool MoveNext() override;
  void Reset() override { pos = -1; }
  // A new Point3d copying vertex pos; ArgumentOutOfRangeException("idx")
  // before the first MoveNext and after the end.
  std::unique_ptr<Object> get_Current() const override;
  // The same, typed.
  Point3d CurrentElement() const { return pl->get_VertexAt(pos); }

  int pos;
  const PolyLine* pl;
};

}  // namespace KelLibNet
