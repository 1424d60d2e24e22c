#pragma once
// Facade polyline: an object that owns one native KelLib::PolyLine, with
// its nearest-segment result record and its vertex enumerator.
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/facade/Conv.h>
#include <kellib/facade/Geometry.h>
#include <kellib/facade/Line.h>
#include <kellib/facade/Point3d.h>
#include <kellib/facade/Runtime.h>

#include <iterator>
#include <memory>
#include <vector>

namespace KelLibNet {

// Input iterator over any facade enumerator, so that a range-for works on
// the enumerable classes: it advances with MoveNext and yields the
// enumerator's typed current element (a new object each time).
template <class Enumerator>
class EnumerationIterator {
 public:
  using value_type = typename Enumerator::value_type;
  using difference_type = std::ptrdiff_t;

  explicit EnumerationIterator(Enumerator enumerator)
      : enumerator_(std::move(enumerator)), atEnd_(!enumerator_.MoveNext()) {}

  value_type operator*() const { return enumerator_.CurrentElement(); }
  EnumerationIterator& operator++() {
    atEnd_ = !enumerator_.MoveNext();
    return *this;
  }
  void operator++(int) { ++*this; }
  friend bool operator==(const EnumerationIterator& it, std::default_sentinel_t) {
    return it.atEnd_;
  }

 private:
  Enumerator enumerator_;
  bool atEnd_;
};

// What the polyline and the polyarc facades share. A native polyarc is a
// native polyline with one curvature per segment, so these work on the
// polyline part of either.
namespace ChainFacade {

// ArgumentOutOfRangeException(paramName) unless 0 <= idx < count.
void CheckIndex(int idx, int count, const char* paramName);
// Checked vertex read and write ("idx"); the write drops the extents cache.
KelLib::Point3d VertexOf(const KelLib::PolyLine& pl, int idx);
void SetVertex(KelLib::PolyLine& pl, int idx, const KelLib::Point3d& value);
// Moves vertex idx to line's Point1 and vertex idx + 1 to its Point2,
// keeping a closed outline of three or more vertices closed. Only segments
// 0 ... count - 2 can be set; ArgumentOutOfRangeException("idx") otherwise,
// with nothing changed.
void SetSegment(KelLib::PolyLine& pl, int idx, const KelLib::Line& line);
// A new facade Line for each segment 0 ... count - 2.
ArrayList LinesOf(const KelLib::PolyLine& pl);
// count rows of X, Y, Z.
Array2D<double> TableOf(const KelLib::PolyLine& pl);
// The point of row i of a table of at least three columns.
KelLib::Point3d TableRow(const Array2D<double>& coords, int i);

// The crossing-point members: `collect(indexList)` runs the native search
// with an index list when the caller gave one and none otherwise; the points
// come back as new facade points and the segment numbers are appended to the
// caller's list after what it holds.
template <class Collect>
std::vector<Point3d> CrossingPointsOf(ArrayList* indices, Collect collect) {
  KelLib::Array<int> found(10);
  const auto points = collect(indices != nullptr ? &found : nullptr);
  std::vector<Point3d> result = Point3d::Conv(points);
  Conv(found, indices);
  return result;
}

}  // namespace ChainFacade

class PolyLineEnumerator;

class PolyLine : public Geometry, public IEnumerable, public ICloneable {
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

  // ---- properties --------------------------------------------------------

  int get_Count() const;
  // The vertex count as a double, NOT a distance (GeomLength is the length
  // of the path). Callers rely on this meaning, so it stays.
  double get_Length() const;
  // At least two vertices and the last equals the first (0.0001).
  bool get_IsClosed() const;
  // 3-D length of the path.
  double get_GeomLength() const;
  // Includes the closing distance from the last vertex back to vertex 0.
  double get_Perimeter() const;
  double get_Area() const;
  bool get_Is2d() const;
  bool get_GoesClockwise() const;
  // Centre of the extents box.
  Point3d get_Center() const;
  // Vertex ceil(Count / 2); (0, 0, 0) when empty.
  Point3d get_MiddlePoint() const;

  // A new point copying vertex idx / vertex idx becomes a copy of value.
  // ArgumentOutOfRangeException("idx") unless 0 <= idx < Count.
  Point3d get_VertexAt(int idx) const;
  void set_VertexAt(int idx, const Point3d& value);
  // The segment from vertex idx, as a new line. Unchecked: an index naming
  // no segment gives the default line; on a closed chain idx = Count - 1
  // gives the (near zero) closing segment.
  Line get_LineAt(int idx) const;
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
  // Attaches the line at whichever end of the chain is nearer.
  void AddLine(const Line& l);
  void Merge(const PolyLine& other, int checkForCommonPoint);
  // Inserts other's vertices before vertex `at` (negative counts from the
  // end, -1 appends); the native KelExpRange for a position outside the chain.
  void MergeAt(const PolyLine& other, int at);
  void MakeClosed();
  void Reverse();
  // Removes vertices whose X and Y lie within tolerance of the last one kept.
  void RemoveSuccessiveXYDups(double tolerance);
  // Adds pt, read as a vector, to every vertex.
  void Move(const Point3d& pt);
  void SetZ(double z) override;
  void Rotate(const Point3d& base, double angleXY, double angleZ);
  void Rotate(double angleXY);
  void RotateAboutAxis(const Line& axisArg, double theta);
  void RotateAboutAxis(const Point3d& axisArg, double theta);
  // Thins the chain in one pass (no vertical check, no approval): drops
  // vertices that move it sideways by at most maxDeclination, keeping kept
  // vertices at most maxLen apart (<= 0: no limit). The new vertex count.
  int Simplify(double maxDeclination, double maxLen);

  // ---- measures and queries --------------------------------------------------

  // 3-D length up to `vertex`; ArgumentOutOfRangeException("vertex") unless
  // 0 <= vertex < Count (so every call on an empty polyline raises).
  double GeomLengthAtVertex(int vertex) const;
  // Plan distance to the chain; -1 when empty.
  double Distance(const Point3d& pt) const;
  PointContainment PointInPoly(const Point3d& testPoint, bool testBounds,
                               bool wantOnBoundary) const;
  // True, with `result` written in place, when a point inside was found.
  bool APointInside(Point3d& result) const;
  PointContainment Crosses(const Line& line) const;
  // crossPnt is written in place; idx (may be null) is the segment to start
  // from and afterwards the segment of the result.
  PointContainment Crosses(const Line& line, Point3d& crossPnt, bool interpPoly, int* idx) const;
  LineSide Side(const Point3d& pt) const;
  // Nearest segment with its plan distance and side. No vertex: Idx 0,
  // Distance 0, ONLINE; one vertex: Idx 0, the 3-D distance to it, ONLINE.
  NearestLineResult NearestLine(const Point3d& pt) const;
  // The point at fraction t of the path length / at distance t along it.
  // index and place receive the segment and the place in it, both 0 where
  // the position lies off the path or there is no segment.
  Point3d Interpolate(double t, unsigned& index, double& place) const;
  Point3d InterpolateDist(double t, unsigned& index, double& place) const;

  // ---- crossings and offset --------------------------------------------------

  // Crossing points as new points. With `indices` (may be null) the number
  // of this chain's segment is appended for each point, after what the list
  // holds, and the points stay in the order found; without it they come in
  // plan order with plan duplicates removed.
  // interpolateFrom: Z from 0 testLine, 1 this chain, 2 their mean, else 0.
  std::vector<Point3d> CrossingPoints(const Line& testLine, ArrayList* indices,
                                      bool wantOnBoundaries, int interpolateFrom) const;
  // Proper crossings with every segment of `other` (Z from `other`), in
  // other's segment order.
  std::vector<Point3d> CrossingPoints(const PolyLine& other, ArrayList* indices) const;

  // The parallel chain at plan distance dist as one new polyline: open
  // chains go right of travel for dist > 0, closed ones outward (inward for
  // dist < 0); self-crossings are trimmed and the pieces joined again. This
  // polyline is not changed.
  PolyLine Offset(double dist) const;

  // ---- conversions -----------------------------------------------------------

  // A new Line for each segment 0 ... Count - 2 (the closing segment that
  // LineAt gives on a closed chain is not included).
  ArrayList AsLineArray() const;
  // Count rows of X, Y, Z.
  Array2D<double> AsDoubleArray() const;
  // From a table of at least three columns (further columns are ignored):
  // row i becomes vertex i by a plain append. A table with fewer columns
  // raises std::out_of_range as soon as a row is read.
  static PolyLine op_Implicit(const Array2D<double>& coords);

  // ---- enumeration (the vertices, as new points) -----------------------------

  std::unique_ptr<IEnumerator> GetEnumerator() const override;
  EnumerationIterator<PolyLineEnumerator> begin() const;
  std::default_sentinel_t end() const { return {}; }

  // ---- object protocol -------------------------------------------------------

  std::unique_ptr<Object> Clone() const override;
  // False for null and for anything that is not a PolyLine; otherwise the
  // native vertex-by-vertex comparison (1e-6 per coordinate, stricter than
  // point equality).
  bool Equals(const Object* rhs) const override;
  using Object::Equals;

  // The owned native polyline itself (std::logic_error on a moved-from object).
  KelLib::PolyLine& WrappedObj();
  const KelLib::PolyLine& WrappedObj() const;

  static bool op_Equality(const PolyLine* one, const PolyLine* other);
  static bool op_Inequality(const PolyLine* one, const PolyLine* other);
  friend bool operator==(const PolyLine& one, const PolyLine& other) {
    return op_Equality(&one, &other);
  }
  friend bool operator!=(const PolyLine& one, const PolyLine& other) {
    return op_Inequality(&one, &other);
  }

 private:
  std::unique_ptr<KelLib::PolyLine> p;
};

// Walks the vertices of a polyline it refers to (not a copy), reading it
// live at every step.
class PolyLineEnumerator : public Object, public IEnumerator {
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
