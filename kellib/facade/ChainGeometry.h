#pragma once
// What the polyline and polyarc facades share: their common members
// (ChainGeometry), the helpers behind them, and the iterator that lets a
// range-for run over an enumerable class.
#include <kellib/GeomStructs/PolyLine.h>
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

// A native point array with room for exactly the given points, holding
// copies of them in order (plain appends, no end-point test).
KELLIB_API KelLib::Array<KelLib::Point3d> PointArrayOf(const std::vector<Point3d>& pts);
// ArgumentOutOfRangeException(paramName) unless 0 <= idx < count.
KELLIB_API void CheckIndex(int idx, int count, const char* paramName);
// Checked vertex read and write ("idx"); the write drops the extents cache.
KELLIB_API KelLib::Point3d VertexOf(const KelLib::PolyLine& pl, int idx);
KELLIB_API void SetVertex(KelLib::PolyLine& pl, int idx, const KelLib::Point3d& value);
// Moves vertex idx to line's Point1 and vertex idx + 1 to its Point2,
// keeping a closed outline of three or more vertices closed. Only segments
// 0 ... count - 2 can be set; ArgumentOutOfRangeException("idx") otherwise,
// with nothing changed.
KELLIB_API void SetSegment(KelLib::PolyLine& pl, int idx, const KelLib::Line& line);
// A new facade Line for each segment 0 ... count - 2.
KELLIB_API ArrayList LinesOf(const KelLib::PolyLine& pl);
// count rows of X, Y, Z.
KELLIB_API Array2D<double> TableOf(const KelLib::PolyLine& pl);
// The point of row i of a table of at least three columns.
KELLIB_API KelLib::Point3d TableRow(const Array2D<double>& coords, int i);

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

// The interpolation members: `interpolate(index, place)` runs the native
// operation with two locals as its outputs, so that the caller gets 0 in both
// wherever the native operation writes neither.
template <class Interpolate>
Point3d InterpolateWith(unsigned& index, double& place, Interpolate interpolate) {
  unsigned localIndex = 0;
  double localPlace = 0.0;
  const KelLib::Point3d pt = interpolate(&localIndex, &localPlace);
  index = localIndex;
  place = localPlace;
  return Point3d(pt);
}

}  // namespace ChainFacade

// The members the polyline and the polyarc facades have in common, each
// forwarding to the native operation of the same name on the derived
// class's own native object (so a polyarc reaches the polyarc's versions).
// Derived provides WrappedObj().
template <class Derived, class Native>
class ChainGeometry : public Geometry, public IEnumerable, public ICloneable {
 public:
  ~ChainGeometry() override = default;

  // ---- properties --------------------------------------------------------

  int get_Count() const { return static_cast<int>(Chain().Length()); }
  // The vertex count as a double, NOT a distance (GeomLength is the length
  // of the path). Callers rely on this meaning, so it stays.
  double get_Length() const { return static_cast<double>(Chain().Length()); }
  // At least two vertices and the last equals the first (0.0001).
  bool get_IsClosed() const { return Chain().IsClosed(); }
  // Length of the path (along the arcs of a polyarc).
  double get_GeomLength() const { return Chain().GeomLength(); }
  // Enclosed plan area (with the arc segments of a polyarc).
  double get_Area() const { return Chain().Area(); }
  // Orientation of that area (for a polyarc the same signed sum along the arcs).
  bool get_GoesClockwise() const { return Chain().GoesClockwise(); }
  // On the chords: the path back to vertex 0 included.
  double get_Perimeter() const { return Chain().Perimeter(); }
  bool get_Is2d() const { return Chain().Is2d(); }
  // Centre of the vertices' extents box.
  Point3d get_Center() const { return Point3d(Chain().Center()); }
  // Vertex ceil(Count / 2); (0, 0, 0) when empty.
  Point3d get_MiddlePoint() const { return Point3d(Chain().MiddlePoint()); }

  // A new point copying vertex idx / vertex idx becomes a copy of value.
  // ArgumentOutOfRangeException("idx") unless 0 <= idx < Count.
  Point3d get_VertexAt(int idx) const { return Point3d(ChainFacade::VertexOf(Chain(), idx)); }
  void set_VertexAt(int idx, const Point3d& value) {
    ChainFacade::SetVertex(Chain(), idx, value.WrappedObj());
  }
  // The chord from vertex idx, as a new line. Unchecked: an index naming no
  // segment gives the default line; on a closed chain idx = Count - 1 gives
  // the (near zero) closing segment.
  Line get_LineAt(int idx) const { return Line(Chain().LineAt(idx)); }

  // ---- editing ---------------------------------------------------------------

  // Attaches the line at whichever end of the chain is nearer.
  void AddLine(const Line& l) { Chain().AddLine(l.WrappedObj()); }
  // Inserts other's vertices before vertex `at` (negative counts from the
  // end, -1 appends); the native KelExpRange for a position outside the chain.
  void MergeAt(const Derived& other, int at) { Chain().MergeAt(other.WrappedObj(), at); }
  // Repeats vertex 0 at the end unless the chain is closed already.
  void MakeClosed() { Chain().MakeClosed(); }
  void Reverse() { Chain().Reverse(); }
  // Removes vertices whose X and Y lie within tolerance of the last one kept.
  void RemoveSuccessiveXYDups(double tolerance) { Chain().RemoveSuccessiveXYDups(tolerance); }
  // Adds pt, read as a vector, to every vertex.
  void Move(const Point3d& pt) { Chain().Move(pt.WrappedObj()); }
  void SetZ(double z) override { Chain().SetZ(z); }
  void Rotate(const Point3d& base, double angleXY, double angleZ) {
    Chain().Rotate(base.WrappedObj(), angleXY, angleZ);
  }
  void Rotate(double angleXY) { Chain().Rotate(angleXY); }
  void RotateAboutAxis(const Line& axisArg, double theta) {
    Chain().RotateAboutAxis(axisArg.WrappedObj(), theta);
  }
  void RotateAboutAxis(const Point3d& axisArg, double theta) {
    Chain().RotateAboutAxis(axisArg.WrappedObj(), theta);
  }
  // Thins the chain in one pass (no vertical check, no approval): drops
  // vertices that move it sideways by at most maxDeclination, keeping kept
  // vertices at most maxLen apart (<= 0: no limit). The new vertex count.
  int Simplify(double maxDeclination, double maxLen) {
    return Chain().Simplify(maxDeclination, maxLen, false, nullptr, nullptr);
  }

  // ---- queries -----------------------------------------------------------------

  // Plan distance to the path; for an empty chain -1 (polyline) or 0 (polyarc).
  double Distance(const Point3d& pt) const { return Chain().Distance(pt.WrappedObj()); }
  LineSide Side(const Point3d& pt) const {
    return static_cast<LineSide>(Chain().Side(pt.WrappedObj()));
  }
  PointContainment PointInPoly(const Point3d& testPoint, bool testBounds,
                               bool wantOnBoundary) const {
    return Chain().PointInPoly(testPoint.WrappedObj(), testBounds, wantOnBoundary);
  }
  // True, with `result` written in place, when a point inside the chords was
  // found.
  bool APointInside(Point3d& result) const { return Chain().APointInside(result.WrappedObj()); }
  // Crossing tests with the path (along the arcs for a polyarc).
  PointContainment Crosses(const Line& line) const { return Chain().Crosses(line.WrappedObj()); }
  // crossPnt is written in place; idx (may be null) is the segment to start
  // from and afterwards the segment of the result.
  PointContainment Crosses(const Line& line, Point3d& crossPnt, bool interpPoly, int* idx) const {
    return Chain().Crosses(line.WrappedObj(), crossPnt.WrappedObj(), interpPoly, idx);
  }

  // Crossing points with the path (along the arcs for a polyarc), as new
  // points. With `indices` (may be
  // null) the number of this chain's segment is appended for each point,
  // after what the list holds, and the points stay in the order found;
  // without it they come in plan order with plan duplicates removed.
  // interpolateFrom: Z from 0 testLine, 1 this chain, 2 their mean, else 0.
  std::vector<Point3d> CrossingPoints(const Line& testLine, ArrayList* indices,
                                      bool wantOnBoundaries, int interpolateFrom) const {
    const auto& chain = Chain();
    return ChainFacade::CrossingPointsOf(indices, [&](KelLib::Array<int>* found) {
      return chain.CrossingPoints(testLine.WrappedObj(), found, wantOnBoundaries, interpolateFrom);
    });
  }

  // ---- stationing (in plan; along the true arcs of a polyarc) ----------------

  // The station (plan length along the chain to the foot point), the signed
  // plan offset (positive right of travel), the segment and the foot with
  // its interpolated height. The native KelExpRange for a chain with no
  // segment of plan length.
  StationOffsetResult StationOffset(const Point3d& pt) const {
    return StationOffsetResult(Chain().StationOffset(pt.WrappedObj()));
  }
  // The plan point at `station` moved exactly |offset| perpendicular
  // (positive right of travel), height along the chain; with extend,
  // stations off the chain continue along the end tangents.
  // ArgumentOutOfRangeException("station") for a station that is not a
  // number or (without extend) lies outside the chain; the native
  // KelExpRange for a chain with nothing to station on.
  Point3d PointAt(double station, double offset, bool extend) const {
    return ChainFacade::StationPoint(Chain(), station, offset, extend);
  }

  // ---- conversions -----------------------------------------------------------

  // A new Line for each chord 0 ... Count - 2 (the closing segment that
  // LineAt gives on a closed chain is not included).
  ArrayList AsLineArray() const { return ChainFacade::LinesOf(Chain()); }
  // Count rows of X, Y, Z.
  Array2D<double> AsDoubleArray() const { return ChainFacade::TableOf(Chain()); }

  // ---- object protocol -------------------------------------------------------

  std::unique_ptr<Object> Clone() const override { return std::make_unique<Derived>(Self()); }
  // False for null and for anything that is not of the same facade class;
  // otherwise the polyline comparison of the vertices (1e-6 per coordinate,
  // stricter than point equality; curvatures are not compared).
  bool Equals(const Object* rhs) const override {
    const auto* other = dynamic_cast<const Derived*>(rhs);
    return other != nullptr && SameVertices(*other, Self());
  }
  using Object::Equals;

  // Null rules: both null are equal, exactly one null is unequal.
  static bool op_Equality(const Derived* one, const Derived* other) {
    if (one == nullptr || other == nullptr) return one == other;
    return SameVertices(*one, *other);
  }
  static bool op_Inequality(const Derived* one, const Derived* other) {
    return !op_Equality(one, other);
  }
  friend bool operator==(const Derived& one, const Derived& other) {
    return op_Equality(&one, &other);
  }
  friend bool operator!=(const Derived& one, const Derived& other) {
    return op_Inequality(&one, &other);
  }

 protected:
  ChainGeometry() = default;
  ChainGeometry(const ChainGeometry&) = default;
  ChainGeometry(ChainGeometry&&) noexcept = default;
  ChainGeometry& operator=(const ChainGeometry&) = default;
  ChainGeometry& operator=(ChainGeometry&&) noexcept = default;

  const Derived& Self() const { return static_cast<const Derived&>(*this); }
  Native& Chain() { return static_cast<Derived&>(*this).WrappedObj(); }
  const Native& Chain() const { return Self().WrappedObj(); }

 private:
  static bool SameVertices(const Derived& one, const Derived& other) {
    return static_cast<const KelLib::PolyLine&>(one.WrappedObj()) ==
           static_cast<const KelLib::PolyLine&>(other.WrappedObj());
  }
};

}  // namespace KelLibNet
