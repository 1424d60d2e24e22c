/*
 * Presents a native KelLib::PolyLine, owned through p, as a facade object: arguments are
 * unwrapped, the native operation runs on the owned polyline, and native points and lines come
 * back wrapped as new facade objects. The geometry is computed natively; this layer adds index
 * checks, conversions to lists and tables, null and type rules for comparison, and enumeration.
 * The ChainFacade helpers take the native polyline instead of the facade class, so the polyarc
 * facade can use them too. The native polyline is the shared state, so an edit changes what an
 * index or a running enumerator refers to.
 */
#include <kellib/GeomStructs/PolyArray.h>
#include <kellib/facade/PolyLine.h>

#include <climits>

namespace KelLibNet {

namespace {
// The default growth step (and initial room) of a facade polyline.
constexpr int DefaultEnlargement = 20;

// The native constructor takes a signed step; larger requests than it can
// hold are clamped rather than read as negative ("no preference").
int NativeEnlargement(unsigned enlargement) {
  // The comparison is made in unsigned, before the cast: 3000000000 exceeds INT_MAX (2147483647
  // with a 32-bit int) and becomes INT_MAX, while 40 passes through as 40.
  return enlargement > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(enlargement);
}

// Room for exactly the given points, filled by plain appends.
KelLib::Array<KelLib::Point3d> NativePoints(const std::vector<Point3d>& pts) {
  KelLib::Array<KelLib::Point3d> points(static_cast<unsigned>(pts.size()));
  for (const Point3d& pt : pts) points.Append(pt.WrappedObj());
  return points;
}
}  // namespace

PolyLine::PolyLine() : p(std::make_unique<KelLib::PolyLine>(DefaultEnlargement)) {}

PolyLine::PolyLine(unsigned enlargement)
    : p(std::make_unique<KelLib::PolyLine>(NativeEnlargement(enlargement))) {}

PolyLine::PolyLine(const std::vector<Point3d>& pts)
    : p(std::make_unique<KelLib::PolyLine>(NativePoints(pts))) {}

// Takes no ownership of wrappedObj; the facade holds its own copy, so the caller's object may be a
// temporary, as it is in Offset.
PolyLine::PolyLine(const KelLib::PolyLine& wrappedObj)
    : p(std::make_unique<KelLib::PolyLine>(wrappedObj)) {}

// A unique_ptr cannot be shared, so the new object needs a native polyline of its own.
PolyLine::PolyLine(const PolyLine& pl)
    : Geometry(pl), IEnumerable(pl), ICloneable(pl), p(CopyOwned(pl.p)) {}

PolyLine& PolyLine::operator=(const PolyLine& pl) {
  // The copy is made before p lets go of the old polyline, so an exception while copying leaves
  // this object as it was. A reference obtained earlier from WrappedObj() dangles once p is
  // replaced.
  if (this != &pl) p = CopyOwned(pl.p);
  return *this;
}

// ---- shared with the polyarc facade ------------------------------------------

namespace ChainFacade {

void CheckIndex(int idx, int count, const char* paramName) {
  // With count 4 the indices 0 to 3 pass; with count 0 none does, so an empty polyline rejects
  // every index.
  if (idx < 0 || idx >= count) throw ArgumentOutOfRangeException(paramName);
}

KelLib::Point3d VertexOf(const KelLib::PolyLine& pl, int idx) {
  // Length() is cast to int so that the check runs in signed arithmetic and a negative idx is
  // recognised as such.
  CheckIndex(idx, static_cast<int>(pl.Length()), "idx");
  return pl.Item(idx);
}

void SetVertex(KelLib::PolyLine& pl, int idx, const KelLib::Point3d& value) {
  CheckIndex(idx, static_cast<int>(pl.Length()), "idx");
  // The writable Item slot drops the extents cache before handing out the vertex.
  pl.Item(idx) = value;
}

void SetSegment(KelLib::PolyLine& pl, int idx, const KelLib::Line& line) {
  const int n = static_cast<int>(pl.Length());
  // n vertices make n - 1 segments: with 4 vertices idx may be 0 to 2. n has to be signed, because
  // for an empty polyline n - 1 must be -1 and reject every index, where an unsigned value would
  // wrap to a huge limit.
  if (idx < 0 || idx >= n - 1) throw ArgumentOutOfRangeException("idx");
  // Judged before the move: afterwards the ends may no longer match. Two
  // vertices form the segment alone, so there is no outline to keep closed.
  const bool keepClosed = n >= 3 && pl.IsClosed();
  const KelLib::Point3d start = line.Point1();
  const KelLib::Point3d end = line.Point2();
  pl.Item(idx) = start;
  pl.Item(idx + 1) = end;
  if (!keepClosed) return;
  // The first and last vertices of a closed outline are the same corner stored twice, so moving
  // one must move the other. With n = 5, idx 0 writes vertices 0, 1 and 4, and idx 3 writes 3, 4
  // and 0. Both conditions could hold together only for n = 2, which keepClosed rules out.
  if (idx == 0) pl.Item(n - 1) = start;
  if (idx + 1 == n - 1) pl.Item(0) = end;
}

ArrayList LinesOf(const KelLib::PolyLine& pl) {
  // The native lines are held in a local array and each is wrapped separately, so the list keeps
  // segment order and does not depend on that array afterwards.
  const KelLib::Array<KelLib::Line> lines = pl.AsLineArray();
  ArrayList result;
  for (unsigned i = 0; i < lines.Amount(); ++i) result.Add(Line(lines[i]));
  return result;
}

Array2D<double> TableOf(const KelLib::PolyLine& pl) {
  const int n = static_cast<int>(pl.Length());
  // One row per vertex, in vertex order. A closed polyline shows its corner twice, as first and
  // last row, which lets op_Implicit rebuild it closed.
  Array2D<double> table(n, 3);
  for (int i = 0; i < n; ++i) {
    const KelLib::Point3d& v = pl[static_cast<unsigned>(i)];
    table(i, 0) = v.X;
    table(i, 1) = v.Y;
    table(i, 2) = v.Z;
  }
  return table;
}

KelLib::Point3d TableRow(const Array2D<double>& coords, int i) {
  return KelLib::Point3d(coords(i, 0), coords(i, 1), coords(i, 2));
}

}  // namespace ChainFacade

// ---- properties ------------------------------------------------------------

int PolyLine::get_Count() const { return static_cast<int>(WrappedObj().Length()); }
// A closed square of side 10 has five vertices and gives 5.0 here, while its GeomLength is 40.
double PolyLine::get_Length() const { return static_cast<double>(WrappedObj().Length()); }
bool PolyLine::get_IsClosed() const { return WrappedObj().IsClosed(); }
double PolyLine::get_GeomLength() const { return WrappedObj().GeomLength(); }
double PolyLine::get_Perimeter() const { return WrappedObj().Perimeter(); }
double PolyLine::get_Area() const { return WrappedObj().Area(); }
bool PolyLine::get_Is2d() const { return WrappedObj().Is2d(); }
bool PolyLine::get_GoesClockwise() const { return WrappedObj().GoesClockwise(); }
Point3d PolyLine::get_Center() const { return Point3d(WrappedObj().Center()); }
Point3d PolyLine::get_MiddlePoint() const { return Point3d(WrappedObj().MiddlePoint()); }

Point3d PolyLine::get_VertexAt(int idx) const {
  return Point3d(ChainFacade::VertexOf(WrappedObj(), idx));
}

void PolyLine::set_VertexAt(int idx, const Point3d& value) {
  ChainFacade::SetVertex(WrappedObj(), idx, value.WrappedObj());
}

// Reading accepts an index that writing refuses: on a closed polyline Count - 1 yields the closing
// segment here, but passing the same index to set_LineAt throws.
Line PolyLine::get_LineAt(int idx) const { return Line(WrappedObj().LineAt(idx)); }

void PolyLine::set_LineAt(int idx, const Line& value) {
  ChainFacade::SetSegment(WrappedObj(), idx, value.WrappedObj());
}

// ---- editing -----------------------------------------------------------------

int PolyLine::Append(const Point3d& pt) { return WrappedObj().Append(pt.WrappedObj()); }

int PolyLine::Append(const std::vector<Point3d>& pts) {
  int last = -1;
  // Each call returns the index of the vertex just added, so two points appended to a polyline of
  // three give 3, then 4, and 4 is returned. If an append throws, the points before it stay in the
  // polyline.
  for (const Point3d& pt : pts) last = Append(pt);
  return last;
}

void PolyLine::Prepend(const Point3d& pnt) { WrappedObj().Prepend(pnt.WrappedObj()); }

void PolyLine::Merge(const Line& other, int checkForCommonPoint) {
  WrappedObj().Merge(other.WrappedObj(), checkForCommonPoint);
}

void PolyLine::Prepend(const Line& other, int checkForCommonPoint) {
  WrappedObj().Prepend(other.WrappedObj(), checkForCommonPoint);
}

void PolyLine::AddLine(const Line& l) { WrappedObj().AddLine(l.WrappedObj()); }

void PolyLine::Merge(const PolyLine& other, int checkForCommonPoint) {
  WrappedObj().Merge(other.WrappedObj(), checkForCommonPoint);
}

void PolyLine::MergeAt(const PolyLine& other, int at) {
  // The position is not checked here; a bad one surfaces as the native range exception, not as the
  // ArgumentOutOfRangeException that the vertex accessors throw.
  WrappedObj().MergeAt(other.WrappedObj(), at);
}

void PolyLine::MakeClosed() { WrappedObj().MakeClosed(); }
void PolyLine::Reverse() { WrappedObj().Reverse(); }

void PolyLine::RemoveSuccessiveXYDups(double tolerance) {
  WrappedObj().RemoveSuccessiveXYDups(tolerance);
}

void PolyLine::Move(const Point3d& pt) { WrappedObj().Move(pt.WrappedObj()); }
void PolyLine::SetZ(double z) { WrappedObj().SetZ(z); }

void PolyLine::Rotate(const Point3d& base, double angleXY, double angleZ) {
  WrappedObj().Rotate(base.WrappedObj(), angleXY, angleZ);
}
void PolyLine::Rotate(double angleXY) { WrappedObj().Rotate(angleXY); }

void PolyLine::RotateAboutAxis(const Line& axisArg, double theta) {
  WrappedObj().RotateAboutAxis(axisArg.WrappedObj(), theta);
}
void PolyLine::RotateAboutAxis(const Point3d& axisArg, double theta) {
  WrappedObj().RotateAboutAxis(axisArg.WrappedObj(), theta);
}

int PolyLine::Simplify(double maxDeclination, double maxLen) {
  // Works in place, so vertex indices obtained before the call may name other vertices, or none,
  // afterwards.
  return WrappedObj().Simplify(maxDeclination, maxLen, false, nullptr, nullptr);
}

// ---- measures and queries ----------------------------------------------------

double PolyLine::GeomLengthAtVertex(int vertex) const {
  // Checked here so that the exception names this method's own parameter instead of "idx".
  ChainFacade::CheckIndex(vertex, get_Count(), "vertex");
  return WrappedObj().GeomLengthAtVertex(vertex);
}

double PolyLine::Distance(const Point3d& pt) const {
  return WrappedObj().Distance(pt.WrappedObj());
}

PointContainment PolyLine::PointInPoly(const Point3d& testPoint, bool testBounds,
                                       bool wantOnBoundary) const {
  return WrappedObj().PointInPoly(testPoint.WrappedObj(), testBounds, wantOnBoundary);
}

bool PolyLine::APointInside(Point3d& result) const {
  return WrappedObj().APointInside(result.WrappedObj());
}

PointContainment PolyLine::Crosses(const Line& line) const {
  return WrappedObj().Crosses(line.WrappedObj());
}

PointContainment PolyLine::Crosses(const Line& line, Point3d& crossPnt, bool interpPoly,
                                   int* idx) const {
  return WrappedObj().Crosses(line.WrappedObj(), crossPnt.WrappedObj(), interpPoly, idx);
}

LineSide PolyLine::Side(const Point3d& pt) const { return WrappedObj().Side(pt.WrappedObj()); }

PolyLine::NearestLineResult PolyLine::NearestLine(const Point3d& pt) const {
  // Both outputs start at 0 so that the result is defined even where the native search leaves them
  // unwritten. The side arrives as a plain int, and the cast below relies on LineSide using the
  // same numbers as the native code.
  double distance = 0.0;
  int side = 0;
  const unsigned idx = WrappedObj().NearestLine(pt.WrappedObj(), &distance, &side);
  return NearestLineResult(idx, distance, static_cast<LineSide>(side));
}

namespace {
// Interpolate and InterpolateDist: the caller gets 0 in index and place
// wherever the native call writes neither, and no lateral offset is applied.
using NativeInterpolation = KelLib::Point3d (KelLib::PolyLine::*)(double, unsigned*, double*,
                                                                  double) const;
Point3d InterpolateOn(const KelLib::PolyLine& pl, NativeInterpolation how, double t,
                      unsigned& index, double& place) {
  // The outputs go to locals first, so the caller's index and place are assigned only after the
  // native call has returned; if it throws, they keep their old values.
  unsigned localIndex = 0;
  double localPlace = 0.0;
  const KelLib::Point3d pt = (pl.*how)(t, &localIndex, &localPlace, 0.0);
  index = localIndex;
  place = localPlace;
  return Point3d(pt);
}
}  // namespace

// Here t is a fraction of the path: on a path 40 long, t = 0.25 lands at distance 10, for which
// InterpolateDist needs t = 10.
Point3d PolyLine::Interpolate(double t, unsigned& index, double& place) const {
  return InterpolateOn(WrappedObj(), &KelLib::PolyLine::Interpolate, t, index, place);
}

Point3d PolyLine::InterpolateDist(double t, unsigned& index, double& place) const {
  return InterpolateOn(WrappedObj(), &KelLib::PolyLine::InterpolateDist, t, index, place);
}

// ---- crossings and offset ----------------------------------------------------

std::vector<Point3d> PolyLine::CrossingPoints(const Line& testLine, ArrayList* indices,
                                              bool wantOnBoundaries, int interpolateFrom) const {
  // The lambda runs before this call returns, so capturing the arguments by reference is enough.
  // It must pass on the found pointer it is given, since a null one tells the native search that
  // no segment numbers are wanted.
  return ChainFacade::CrossingPointsOf(indices, [&](KelLib::Array<int>* found) {
    return WrappedObj().CrossingPoints(testLine.WrappedObj(), found, wantOnBoundaries,
                                       interpolateFrom);
  });
}

std::vector<Point3d> PolyLine::CrossingPoints(const PolyLine& other, ArrayList* indices) const {
  return ChainFacade::CrossingPointsOf(indices, [&](KelLib::Array<int>* found) {
    return WrappedObj().CrossingPoints(other.WrappedObj(), found);
  });
}

PolyLine PolyLine::Offset(double dist) const {
  // The native offset may consist of several pieces; the native constructor below turns them into
  // one polyline, which the facade then copies into the object it owns.
  KelLib::PolyArray pieces = WrappedObj().Offset(dist, true);
  return PolyLine(KelLib::PolyLine(pieces));
}

// ---- conversions -------------------------------------------------------------

ArrayList PolyLine::AsLineArray() const { return ChainFacade::LinesOf(WrappedObj()); }

Array2D<double> PolyLine::AsDoubleArray() const { return ChainFacade::TableOf(WrappedObj()); }

PolyLine PolyLine::op_Implicit(const Array2D<double>& coords) {
  PolyLine result;
  // This reference stays valid through the loop because result keeps the same native object while
  // its vertices grow. A table without rows gives an empty polyline.
  KelLib::PolyLine& pl = result.WrappedObj();
  for (int i = 0; i < coords.Rows(); ++i) pl.Append(ChainFacade::TableRow(coords, i));
  return result;
}

// ---- enumeration -------------------------------------------------------------

std::unique_ptr<IEnumerator> PolyLine::GetEnumerator() const {
  return std::make_unique<PolyLineEnumerator>(*this);
}

EnumerationIterator<PolyLineEnumerator> PolyLine::begin() const {
  // The iterator's constructor already calls MoveNext, so it stands on vertex 0 at once, or at the
  // end if the polyline is empty.
  return EnumerationIterator<PolyLineEnumerator>(PolyLineEnumerator(*this));
}

bool PolyLineEnumerator::MoveNext() {
  if (pos < INT_MAX) ++pos;  // repeated calls past the end must not overflow
  // Starting from -1, three vertices give true at positions 0, 1 and 2 and false at 3. The count
  // is read again on each call, so vertices appended during a loop are visited too.
  return pos < pl->get_Count();
}

std::unique_ptr<Object> PolyLineEnumerator::get_Current() const {
  // The element is a separate point: changing it does not move the vertex, which takes
  // set_VertexAt.
  return std::make_unique<Point3d>(CurrentElement());
}

// ---- object protocol ---------------------------------------------------------

std::unique_ptr<Object> PolyLine::Clone() const { return std::make_unique<PolyLine>(*this); }

bool PolyLine::Equals(const Object* rhs) const {
  // A null rhs also comes out of the cast as null, so null and foreign types share the same false
  // result.
  const auto* other = dynamic_cast<const PolyLine*>(rhs);
  if (other == nullptr) return false;
  return other->WrappedObj() == WrappedObj();
}

// Apart from copying, which reads p directly, the members reach the native polyline through these
// two accessors, so a moved-from object is caught here before p is dereferenced.
KelLib::PolyLine& PolyLine::WrappedObj() { return Owned(p, "PolyLine"); }
const KelLib::PolyLine& PolyLine::WrappedObj() const { return Owned(p, "PolyLine"); }

bool PolyLine::op_Equality(const PolyLine* one, const PolyLine* other) {
  // With at least one null, comparing the pointers gives the answer without dereferencing: true
  // only if both are null. Two non-null pointers are compared by content, so distinct objects can
  // be equal.
  if (one == nullptr || other == nullptr) return one == other;
  return one->WrappedObj() == other->WrappedObj();
}

bool PolyLine::op_Inequality(const PolyLine* one, const PolyLine* other) {
  // Mirrors op_Equality: two nulls are not unequal, one null is. A change to the null rule there
  // has to be made here as well.
  if (one == nullptr || other == nullptr) return one != other;
  return one->WrappedObj() != other->WrappedObj();
}

}  // namespace KelLibNet
