/*
 * Implements the facade polyline with curved segments by forwarding to one native KelLib::PolyArc
 * held in `a`. Constructors build or copy that native object; the other members reach it through
 * WrappedObj(), which raises std::logic_error once the object has been moved from. Geometry
 * results are wrapped in new facade objects, so changing them leaves this chain alone. Work that
 * needs more than a plain call, such as point arrays, crossing indices and interpolation outputs,
 * goes through the ChainFacade helpers. PolyArcEnumerator walks the segments by index and fetches
 * each one with ArcAt.
 */
#include <kellib/facade/PolyArc.h>

#include <climits>

namespace KelLibNet {

namespace {
// A native polyarc with the given points in order and every segment straight.
std::unique_ptr<KelLib::PolyArc> StraightThrough(const std::vector<Point3d>& pts) {
  return std::make_unique<KelLib::PolyArc>(KelLib::PolyLine(ChainFacade::PointArrayOf(pts)));
}

// The native merge also knows a reversed join (2); the facade asks for the
// plain common-point test only.
int CommonPointMode(bool checkForCommonPoint) { return checkForCommonPoint ? 1 : 0; }
}  // namespace

PolyArc::PolyArc() : a(std::make_unique<KelLib::PolyArc>()) {}

PolyArc::PolyArc(unsigned enlargement) : a(std::make_unique<KelLib::PolyArc>()) {
  a->SetEnlargement(enlargement);
}

PolyArc::PolyArc(const KelLib::PolyArc& wrappedObj)
    : a(std::make_unique<KelLib::PolyArc>(wrappedObj)) {}

PolyArc::PolyArc(const PolyLine& pl) : a(std::make_unique<KelLib::PolyArc>(pl.WrappedObj())) {}

PolyArc::PolyArc(const Line& l) : a(std::make_unique<KelLib::PolyArc>(l.WrappedObj())) {}

PolyArc::PolyArc(const Arc& arc) : a(std::make_unique<KelLib::PolyArc>(arc.WrappedObj())) {}

PolyArc::PolyArc(const std::vector<Point3d>& pts) : a(StraightThrough(pts)) {}

PolyArc::PolyArc(const std::vector<Point3d>& pts, const std::vector<double>& bulges, bool isClosed)
    : a(StraightThrough(pts)) {
  // Closing comes before the segment count is taken, so that a segment added by closing can
  // receive a bulge as well.
  if (isClosed) a->MakeClosed();
  // One segment fewer than points. An empty chain needs the guard, because 0 - 1 would become a
  // huge size_t.
  const std::size_t segments = a->Length() > 0 ? a->Length() - 1 : 0;
  // The shorter list decides: with 4 points and 5 bulges the last two bulges are ignored, and with
  // 2 bulges the third segment stays straight.
  for (std::size_t i = 0; i < bulges.size() && i < segments; ++i)
    a->SetBulgeAt(static_cast<unsigned>(i), bulges[i]);
}

PolyArc::PolyArc(const PolyArc& pa) : ChainGeometry(pa), a(CopyOwned(pa.a)) {}

PolyArc& PolyArc::operator=(const PolyArc& pa) {
  // The new copy is complete before the old native object is released, so a failed allocation
  // leaves this object as it was. Assigning from a moved-from object empties this one.
  if (this != &pa) a = CopyOwned(pa.a);
  return *this;
}

// ---- properties ------------------------------------------------------------

bool PolyArc::get_HasCurves() const { return WrappedObj().HasCurves(); }

void PolyArc::set_LineAt(int idx, const Line& value) {
  KelLib::PolyArc& pa = WrappedObj();
  // Receives the signed index, ahead of the cast below in which a negative value would turn into a
  // huge unsigned one.
  ChainFacade::SetSegment(pa, idx, value.WrappedObj());
  // A line has no bend, so the curvature is cleared too; otherwise a formerly curved segment could
  // stay an arc between its new ends.
  pa.SetCurvatureAt(static_cast<unsigned>(idx), 0.0);
}

// ---- editing -----------------------------------------------------------------

unsigned PolyArc::Append(const Point3d& pt, double curvature, bool checkForCommonPoint) {
  return WrappedObj().Append(pt.WrappedObj(), curvature, checkForCommonPoint);
}

int PolyArc::Append(const Point3d& pt) { return static_cast<int>(Append(pt, 0.0, true)); }

// Gives the result of the last single append, or -1 when `pts` is empty. Points go in one at a
// time, so a failure part way leaves the earlier ones in the chain.
int PolyArc::Append(const std::vector<Point3d>& pts) {
  int last = -1;
  for (const Point3d& pt : pts) last = Append(pt);
  return last;
}

void PolyArc::Prepend(const Point3d& pnt, double curvature, bool checkForCommonPoint) {
  WrappedObj().Prepend(pnt.WrappedObj(), curvature, checkForCommonPoint);
}

void PolyArc::Prepend(const Point3d& pnt) { Prepend(pnt, 0.0, true); }

void PolyArc::Merge(const Line& other, bool checkForCommonPoint) {
  WrappedObj().Merge(other.WrappedObj(), CommonPointMode(checkForCommonPoint));
}
void PolyArc::Merge(const Arc& other, bool checkForCommonPoint) {
  WrappedObj().Merge(other.WrappedObj(), CommonPointMode(checkForCommonPoint));
}
void PolyArc::Merge(const PolyLine& other, bool checkForCommonPoint) {
  WrappedObj().Merge(other.WrappedObj(), CommonPointMode(checkForCommonPoint));
}
// Merging an object with itself hands the native call the same polyarc as both target and source.
void PolyArc::Merge(const PolyArc& other, bool checkForCommonPoint) {
  WrappedObj().Merge(other.WrappedObj(), CommonPointMode(checkForCommonPoint));
}

double PolyArc::CurvatureAt(unsigned idx) const { return WrappedObj().CurvatureAt(idx); }
void PolyArc::SetCurvatureAt(unsigned idx, double curvature) {
  WrappedObj().SetCurvatureAt(idx, curvature);
}
double PolyArc::BulgeAt(unsigned idx) const { return WrappedObj().BulgeAt(idx); }
void PolyArc::SetBulgeAt(unsigned idx, double bulge) { WrappedObj().SetBulgeAt(idx, bulge); }
bool PolyArc::IsBent(unsigned idx) const { return WrappedObj().IsBent(idx); }
// The arc is a copy; to bend the segment itself, use SetCurvatureAt or SetBulgeAt.
Arc PolyArc::ArcAt(unsigned idx) const { return Arc(WrappedObj().ArcAt(idx)); }

PolyArc PolyArc::Slice(unsigned begin, unsigned end) const {
  return PolyArc(WrappedObj().Slice(begin, end));
}

// ---- measures and queries ----------------------------------------------------

double PolyArc::GeomLengthAtVertex(int vertex) const {
  return WrappedObj().GeomLengthAtVertex(vertex);
}

PolyArc::NearestArcResult PolyArc::NearestArc(const Point3d& point) const {
  return ChainFacade::NearestArcOf(WrappedObj(), point);
}

Point3d PolyArc::Interpolate(double p, unsigned& index, double& place) const {
  // The native call reports segment and place through pointers, while callers here pass
  // references; InterpolateWith bridges the two.
  return ChainFacade::InterpolateWith(
      index, place, [&](unsigned* i, double* at) { return WrappedObj().Interpolate(p, i, at); });
}

Point3d PolyArc::InterpolateDist(double t, unsigned& index, double& place) const {
  return ChainFacade::InterpolateWith(index, place, [&](unsigned* i, double* at) {
    return WrappedObj().InterpolateDist(t, i, at);
  });
}

Point3d PolyArc::GetTangentVectorAtDist(double dist) const {
  return Point3d(WrappedObj().GetTangentVectorAtDist(dist));
}

Point3d PolyArc::GetNormalVectorAtDist(double dist) const {
  return Point3d(WrappedObj().GetNormalVectorAtDist(dist));
}

std::vector<Point3d> PolyArc::CrossingPoints(const Arc& arc, ArrayList* indices) const {
  // The lambda only passes on the native index array supplied by CrossingPointsOf, so both
  // overloads share one way of filling `indices`.
  return ChainFacade::CrossingPointsOf(indices, [&](KelLib::Array<int>* found) {
    return WrappedObj().CrossingPoints(arc.WrappedObj(), found);
  });
}

std::vector<Point3d> PolyArc::CrossingPoints(const PolyArc& other, ArrayList* indices) const {
  return ChainFacade::CrossingPointsOf(indices, [&](KelLib::Array<int>* found) {
    return WrappedObj().CrossingPoints(other.WrappedObj(), found);
  });
}

PolyLine PolyArc::Split(double step, bool isAngle) const {
  return PolyLine(WrappedObj().Split(step, isAngle));
}

PolyArc PolyArc::Offset(double dist) const { return PolyArc(WrappedObj().Offset(dist)); }

std::vector<PolyArc> PolyArc::Offset(double dist, bool trim) const {
  const std::vector<KelLib::PolyArc> pieces = WrappedObj().Offset(dist, trim);
  std::vector<PolyArc> result;
  result.reserve(pieces.size());
  // Each piece is copied into its own facade object, because `pieces` is destroyed on return. No
  // pieces give an empty vector.
  for (const KelLib::PolyArc& piece : pieces) result.emplace_back(piece);
  return result;
}

// ---- conversions -------------------------------------------------------------

PolyArc PolyArc::op_Implicit(const Array2D<double>& coords) {
  PolyArc result;
  // Refers to the native object inside `result`, so the loop fills the returned value directly,
  // one straight segment end per row.
  KelLib::PolyArc& pa = result.WrappedObj();
  for (int i = 0; i < coords.Rows(); ++i) pa.Append(ChainFacade::TableRow(coords, i), 0.0, true);
  return result;
}

// ---- enumeration -------------------------------------------------------------

std::unique_ptr<IEnumerator> PolyArc::GetEnumerator() const {
  return std::make_unique<PolyArcEnumerator>(*this);
}

EnumerationIterator<PolyArcEnumerator> PolyArc::begin() const {
  return EnumerationIterator<PolyArcEnumerator>(PolyArcEnumerator(*this));
}

bool PolyArcEnumerator::MoveNext() {
  if (pos < INT_MAX) ++pos;  // repeated calls past the end must not overflow
  // Valid positions are segment indexes: with 4 points, 0 to 2 give true and 3 ends the walk. A
  // single point has no segment, so position 0 already fails.
  return pos < a->get_Count() - 1;
}

// Meaningful only after MoveNext returned true; `pos` is not checked here, and a negative one
// would be cast to a huge index.
Arc PolyArcEnumerator::CurrentElement() const { return a->ArcAt(static_cast<unsigned>(pos)); }

std::unique_ptr<Object> PolyArcEnumerator::get_Current() const {
  return std::make_unique<Arc>(CurrentElement());
}

// ---- object protocol ---------------------------------------------------------

KelLib::PolyArc& PolyArc::WrappedObj() { return Owned(a, "PolyArc"); }
// Owned yields a mutable reference even for a const field; the return type here is what keeps
// const members from changing the native object.
const KelLib::PolyArc& PolyArc::WrappedObj() const { return Owned(a, "PolyArc"); }

}  // namespace KelLibNet
