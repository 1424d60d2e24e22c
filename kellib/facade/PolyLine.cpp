#include <kellib/GeomStructs/PolyArray.h>
#include <kellib/facade/Arc.h>
#include <kellib/facade/Circle.h>
#include <kellib/facade/PolyLine.h>

#include <climits>

namespace KelLibNet {

namespace {
// The default growth step (and initial room) of a facade polyline.
constexpr int DefaultEnlargement = 20;

// The native constructor takes a signed step; larger requests than it can
// hold are clamped rather than read as negative ("no preference").
int NativeEnlargement(unsigned enlargement) {
  return enlargement > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(enlargement);
}
}  // namespace

PolyLine::PolyLine() : p(std::make_unique<KelLib::PolyLine>(DefaultEnlargement)) {}

PolyLine::PolyLine(unsigned enlargement)
    : p(std::make_unique<KelLib::PolyLine>(NativeEnlargement(enlargement))) {}

PolyLine::PolyLine(const std::vector<Point3d>& pts)
    : p(std::make_unique<KelLib::PolyLine>(ChainFacade::PointArrayOf(pts))) {}

PolyLine::PolyLine(const KelLib::PolyLine& wrappedObj)
    : p(std::make_unique<KelLib::PolyLine>(wrappedObj)) {}

PolyLine::PolyLine(const PolyLine& pl) : ChainGeometry(pl), p(CopyOwned(pl.p)) {}

PolyLine& PolyLine::operator=(const PolyLine& pl) {
  if (this != &pl) p = CopyOwned(pl.p);
  return *this;
}

// ---- shared with the polyarc facade ------------------------------------------

namespace ChainFacade {

KelLib::Array<KelLib::Point3d> PointArrayOf(const std::vector<Point3d>& pts) {
  KelLib::Array<KelLib::Point3d> points(static_cast<unsigned>(pts.size()));
  for (const Point3d& pt : pts) points.Append(pt.WrappedObj());
  return points;
}

void CheckIndex(int idx, int count, const char* paramName) {
  if (idx < 0 || idx >= count) throw ArgumentOutOfRangeException(paramName);
}

KelLib::Point3d VertexOf(const KelLib::PolyLine& pl, int idx) {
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
  if (idx < 0 || idx >= n - 1) throw ArgumentOutOfRangeException("idx");
  // Judged before the move: afterwards the ends may no longer match. Two
  // vertices form the segment alone, so there is no outline to keep closed.
  const bool keepClosed = n >= 3 && pl.IsClosed();
  const KelLib::Point3d start = line.Point1();
  const KelLib::Point3d end = line.Point2();
  pl.Item(idx) = start;
  pl.Item(idx + 1) = end;
  if (!keepClosed) return;
  if (idx == 0) pl.Item(n - 1) = start;
  if (idx + 1 == n - 1) pl.Item(0) = end;
}

ArrayList LinesOf(const KelLib::PolyLine& pl) {
  const KelLib::Array<KelLib::Line> lines = pl.AsLineArray();
  ArrayList result;
  for (unsigned i = 0; i < lines.Amount(); ++i) result.Add(Line(lines[i]));
  return result;
}

Array2D<double> TableOf(const KelLib::PolyLine& pl) {
  const int n = static_cast<int>(pl.Length());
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

// ---- editing -----------------------------------------------------------------

void PolyLine::set_LineAt(int idx, const Line& value) {
  ChainFacade::SetSegment(WrappedObj(), idx, value.WrappedObj());
}

int PolyLine::Append(const Point3d& pt) { return WrappedObj().Append(pt.WrappedObj()); }

int PolyLine::Append(const std::vector<Point3d>& pts) {
  int last = -1;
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

void PolyLine::Merge(const PolyLine& other, int checkForCommonPoint) {
  WrappedObj().Merge(other.WrappedObj(), checkForCommonPoint);
}

// ---- measures and queries -----------------------------------------------------

double PolyLine::GeomLengthAtVertex(int vertex) const {
  ChainFacade::CheckIndex(vertex, get_Count(), "vertex");
  return WrappedObj().GeomLengthAtVertex(vertex);
}

PolyLine::NearestLineResult PolyLine::NearestLine(const Point3d& pt) const {
  double distance = 0.0;
  int side = 0;
  const unsigned idx = WrappedObj().NearestLine(pt.WrappedObj(), &distance, &side);
  return NearestLineResult(idx, distance, static_cast<LineSide>(side));
}

Point3d PolyLine::Interpolate(double t, unsigned& index, double& place) const {
  return ChainFacade::InterpolateWith(index, place, [&](unsigned* i, double* at) {
    return WrappedObj().Interpolate(t, i, at, 0.0);
  });
}

Point3d PolyLine::InterpolateDist(double t, unsigned& index, double& place) const {
  return ChainFacade::InterpolateWith(index, place, [&](unsigned* i, double* at) {
    return WrappedObj().InterpolateDist(t, i, at, 0.0);
  });
}

// ---- crossings and offset ----------------------------------------------------

std::vector<Point3d> PolyLine::CrossingPoints(const Arc& arc, ArrayList* indices) const {
  return ChainFacade::CrossingPointsOf(indices, [&](KelLib::Array<int>* found) {
    return WrappedObj().CrossingPoints(arc.WrappedObj(), found);
  });
}

std::vector<Point3d> PolyLine::CrossingPoints(const Circle& circle, ArrayList* indices) const {
  return ChainFacade::CrossingPointsOf(indices, [&](KelLib::Array<int>* found) {
    return WrappedObj().CrossingPoints(circle.WrappedObj(), found);
  });
}

std::vector<Point3d> PolyLine::CrossingPoints(const PolyLine& other, ArrayList* indices) const {
  return ChainFacade::CrossingPointsOf(indices, [&](KelLib::Array<int>* found) {
    return WrappedObj().CrossingPoints(other.WrappedObj(), found);
  });
}

PolyLine PolyLine::Offset(double dist) const {
  KelLib::PolyArray pieces = WrappedObj().Offset(dist, true);
  return PolyLine(KelLib::PolyLine(pieces));
}

// ---- conversions -------------------------------------------------------------

PolyLine PolyLine::op_Implicit(const Array2D<double>& coords) {
  PolyLine result;
  KelLib::PolyLine& pl = result.WrappedObj();
  for (int i = 0; i < coords.Rows(); ++i) pl.Append(ChainFacade::TableRow(coords, i));
  return result;
}

// ---- enumeration -------------------------------------------------------------

std::unique_ptr<IEnumerator> PolyLine::GetEnumerator() const {
  return std::make_unique<PolyLineEnumerator>(*this);
}

EnumerationIterator<PolyLineEnumerator> PolyLine::begin() const {
  return EnumerationIterator<PolyLineEnumerator>(PolyLineEnumerator(*this));
}

bool PolyLineEnumerator::MoveNext() {
  if (pos < INT_MAX) ++pos;  // repeated calls past the end must not overflow
  return pos < pl->get_Count();
}

std::unique_ptr<Object> PolyLineEnumerator::get_Current() const {
  return std::make_unique<Point3d>(CurrentElement());
}

// ---- the owned polyline ------------------------------------------------------

KelLib::PolyLine& PolyLine::WrappedObj() { return Owned(p, "PolyLine"); }
const KelLib::PolyLine& PolyLine::WrappedObj() const { return Owned(p, "PolyLine"); }

}  // namespace KelLibNet
