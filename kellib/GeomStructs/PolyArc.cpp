// PolyArc construction, the overridden slots and the editors that keep one
// curvature per segment.
#include <kellib/GeomStructs/PolyArc.h>

#include <kellib/Kel/KelExceptions.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace KelLib {

namespace {
// Modes of checkForCommonPoint.
constexpr int JoinBlindly = 0;
constexpr int CheckBothEnds = 2;
// The plan duplicates the polyline's thinning removes before it starts.
constexpr double SimplifyDuplicateTolerance = 1e-7;
}  // namespace

// ---- construction -------------------------------------------------------------

PolyArc::PolyArc() : PolyLine(VertexStep), curvatures(CurvatureStep) {}

PolyArc::PolyArc(const PolyLine& pl) : PolyLine(pl), curvatures(CurvatureStep) {
  // One entry per vertex: the documented spare after the last segment.
  curvatures.EnsureCapacity(length);
  for (unsigned i = 0; i < length; ++i) curvatures.Append(0.0);
}

PolyArc::PolyArc(const Line& l) : PolyLine(VertexStep), curvatures(CurvatureStep) {
  Point3dArrayBase<Point3d>::Append(l.Point1());
  Point3dArrayBase<Point3d>::Append(l.Point2());
  curvatures.Append(0.0);
}

PolyArc::PolyArc(const Arc& a) : PolyLine(VertexStep), curvatures(CurvatureStep) {
  Point3dArrayBase<Point3d>::Append(a.Point1());
  Point3dArrayBase<Point3d>::Append(a.Point2());
  curvatures.Append(a.Curvature());
}

PolyArc::PolyArc(const PolyArc& other) : PolyLine(other), curvatures(other.curvatures) {}

PolyArc& PolyArc::operator=(const PolyArc& other) {
  if (this == &other) return *this;
  Array<double> copy(other.curvatures);  // made first: a failure changes nothing
  PolyLine::operator=(other);
  curvatures = std::move(copy);
  return *this;
}

PolyArc::PolyArc(PolyArc&& other) noexcept
    : PolyLine(std::move(other)), curvatures(std::move(other.curvatures)) {}

PolyArc& PolyArc::operator=(PolyArc&& other) noexcept {
  if (this == &other) return *this;
  PolyLine::operator=(std::move(other));
  curvatures = std::move(other.curvatures);
  return *this;
}

PolyArc::~PolyArc() = default;

// ---- curvature bookkeeping ---------------------------------------------------------

void PolyArc::NormalizeCurvatures() {
  const unsigned wanted = length > 0 ? length - 1 : 0;
  const unsigned have = curvatures.Length();
  if (have == wanted) return;
  if (have > wanted) {
    curvatures.Remove(static_cast<int>(wanted), have - wanted);
    return;
  }
  curvatures.EnsureCapacity(wanted);
  while (curvatures.Length() < wanted) curvatures.Append(0.0);
}

void PolyArc::TrimCurvatures() {
  const unsigned wanted = length > 0 ? length - 1 : 0;
  if (curvatures.Length() > wanted)
    curvatures.Remove(static_cast<int>(wanted), curvatures.Length() - wanted);
}

void PolyArc::CheckSegmentIndex(unsigned i, int line) const {
  if (length < 2 || i > length - 2) throw KelExpRange("", line, KELLIB_FILE);
}

double PolyArc::CurvatureAt(unsigned i) const {
  CheckSegmentIndex(i, __LINE__);
  return SegmentCurvature(i);
}

void PolyArc::SetCurvatureAt(unsigned i, double curvature) {
  if (i > static_cast<unsigned>(INT_MAX)) throw KelExpRange("", __LINE__, KELLIB_FILE);
  curvatures.SetAt(static_cast<int>(i), curvature);
}

bool PolyArc::IsBent(unsigned i) const {
  CheckSegmentIndex(i, __LINE__);
  return std::fabs(SegmentCurvature(i)) >= CoincidenceTolerance;
}

bool PolyArc::HasCurves() const {
  for (unsigned i = 0; i + 1 < length; ++i)
    if (std::fabs(SegmentCurvature(i)) >= CoincidenceTolerance) return true;
  return false;
}

// ---- the overridden slots ---------------------------------------------------------------

void PolyArc::Reverse() {
  if (length < 2) return;
  NormalizeCurvatures();  // may allocate: done before anything changes
  PolyLine::Reverse();
  const unsigned m = curvatures.Length();
  double* c = curvatures.Data();
  for (unsigned i = 0; i < m / 2; ++i) std::swap(c[i], c[m - 1 - i]);
  for (unsigned i = 0; i < m; ++i) c[i] = -c[i];
}

void PolyArc::MakeClosed() {
  if (length == 0 || data[length - 1] == data[0]) return;
  const Point3d first = data[0];
  NormalizeCurvatures();
  curvatures.EnsureCapacity(length + 1);  // both entries fit: no failure half-way
  Append(first, 0.0, true);
  curvatures.Append(0.0);
}

bool PolyArc::EndsAt(const Point3d& pt, bool removeLast) {
  if (length == 0) return false;
  NormalizeCurvatures();
  const bool same = data[length - 1] == pt;
  if (same && removeLast) {
    // The curvature of the segment that ended here now belongs to the
    // segment that will end at the piece's first point.
    Remove(-1, 1);
    return true;
  }
  curvatures.Append(0.0);  // the straight connecting segment
  return same;
}

// ---- editing ---------------------------------------------------------------------------

unsigned PolyArc::Append(const Point3d& pt, double curvature, bool checkForCommonPoint) {
  const Point3d p = pt;  // pt may live in the block that growth replaces
  const unsigned n = length;
  if (n > 0 && checkForCommonPoint && data[n - 1] == p) return n - 1;
  if (n > 0) {
    NormalizeCurvatures();
    EnsureCapacity(n + 1);         // vertex room first, so that
    curvatures.Append(curvature);  // once the curvature is in, the vertex fits
  }
  Point3dArrayBase<Point3d>::Append(p);
  return n;
}

void PolyArc::Prepend(const Point3d& pnt, double curvature, bool checkForCommonPoint) {
  const Point3d p = pnt;
  if (checkForCommonPoint && length > 0 && data[0] == p) return;
  NormalizeCurvatures();
  EnsureCapacity(length + 1);
  curvatures.InsertAt(0, curvature);
  InsertAt(0, p);
}

void PolyArc::Merge(const Line& l, int checkForCommonPoint) {
  Merge(PolyArc(l), checkForCommonPoint);
}

void PolyArc::Merge(const Arc& a, int checkForCommonPoint) {
  Merge(PolyArc(a), checkForCommonPoint);
}

void PolyArc::Merge(const PolyLine& pl, int checkForCommonPoint) {
  if (const auto* pa = dynamic_cast<const PolyArc*>(&pl)) {
    Merge(*pa, checkForCommonPoint);
    return;
  }
  Merge(PolyArc(pl), checkForCommonPoint);
}

void PolyArc::Merge(const PolyArc& pa, int checkForCommonPoint) {
  if (&pa == this) {
    const PolyArc snapshot(pa);
    Merge(snapshot, checkForCommonPoint);
    return;
  }
  const unsigned n = length;
  const unsigned m = pa.length;
  if (n > 0 && m > 0 && checkForCommonPoint == CheckBothEnds && !(data[n - 1] == pa.data[0]) &&
      data[n - 1] == pa.data[m - 1]) {
    PolyArc reversed(pa);
    reversed.Reverse();
    Merge(reversed, 1);
    return;
  }
  if (std::uint64_t{n} + m > UINT32_MAX) throw KelExpNoMem("", __LINE__, KELLIB_FILE);
  // All room first: once the arrays start to change nothing can fail.
  NormalizeCurvatures();
  EnsureCapacity(n + m);
  curvatures.EnsureCapacity(n + m);
  if (n > 0 && m > 0) {
    if (checkForCommonPoint != JoinBlindly && data[n - 1] == pa.data[0]) {
      // Dropped in place (no shrinking of the block, which Remove may do):
      // the last segment's curvature now runs to the piece's first point.
      InvalidateExtents();
      data[--length] = Point3d();
    } else {
      curvatures.Append(0.0);  // the straight connecting segment
    }
  }
  for (unsigned k = 0; k < m; ++k) Point3dArrayBase<Point3d>::Append(pa.data[k]);
  for (unsigned k = 0; k + 1 < m; ++k) curvatures.Append(pa.SegmentCurvature(k));
}

void PolyArc::MergeAt(const PolyLine& other, int at) {
  if (const auto* pa = dynamic_cast<const PolyArc*>(&other)) {
    MergeAt(*pa, at);
    return;
  }
  MergeAt(PolyArc(other), at);
}

void PolyArc::MergeAt(const PolyArc& other, int at) {
  if (&other == this) {
    const PolyArc snapshot(other);
    MergeAt(snapshot, at);
    return;
  }
  const std::int64_t pos = at < 0 ? std::int64_t{length} + at + 1 : std::int64_t{at};
  if (pos < 0 || pos > std::int64_t{length}) throw KelExpRange("", __LINE__, KELLIB_FILE);
  const unsigned m = other.length;
  if (m == 0) return;
  const auto p = static_cast<unsigned>(pos);
  const unsigned n = length;
  // New segment list: segments before p - 1 unchanged; the segment p - 1
  // (from vertex p - 1 into the insertion) straight; the piece's own
  // segments; a straight segment from the piece's end to old vertex p; the
  // old segments from vertex p on.
  NormalizeCurvatures();
  Array<double> merged(CurvatureStep);
  merged.EnsureCapacity(n + m);
  for (unsigned k = 0; k + 1 < p; ++k) merged.Append(curvatures[k]);
  if (p > 0) merged.Append(0.0);
  for (unsigned k = 0; k + 1 < m; ++k) merged.Append(other.SegmentCurvature(k));
  if (p < n) merged.Append(0.0);
  for (unsigned k = p; k + 1 < n; ++k) merged.Append(curvatures[k]);
  PolyLine::MergeAt(other, at);  // may fail; the curvatures are untouched then
  curvatures = std::move(merged);
}

void PolyArc::AddLine(const Line& l) {
  const Point3d p1 = l.Point1();
  const Point3d p2 = l.Point2();
  if (length == 0) {
    Merge(l, JoinBlindly);
    return;
  }
  const Point3d first = data[0];
  const Point3d last = data[length - 1];
  const double endToP1 = last.DistanceTo(p1), endToP2 = last.DistanceTo(p2);
  const double startToP1 = first.DistanceTo(p1), startToP2 = first.DistanceTo(p2);
  const double endMin = endToP1 < endToP2 ? endToP1 : endToP2;
  const double startMin = startToP2 <= startToP1 ? startToP2 : startToP1;
  if (length == 1 || endMin < startMin) {
    // The polyline's line merge at the end: a shared end, or the nearer end
    // first (P2 on a tie).
    if (last == p1) {
      Append(p2, 0.0, false);
    } else if (last == p2) {
      Append(p1, 0.0, false);
    } else {
      const PolyArc piece(endToP2 <= endToP1 ? Line(p2, p1) : Line(p1, p2));
      Merge(piece, JoinBlindly);
    }
    return;
  }
  // At the start, mirrored: the nearer end comes next to the old start.
  if (first == p1) {
    Prepend(p2, 0.0, false);
  } else if (first == p2) {
    Prepend(p1, 0.0, false);
  } else {
    const PolyArc piece(startToP2 <= startToP1 ? Line(p1, p2) : Line(p2, p1));
    MergeAt(piece, 0);
  }
}

void PolyArc::RemoveSuccessiveXYDups(double tolerance) {
  if (length == 0) return;
  NormalizeCurvatures();
  InvalidateExtents();
  double* c = curvatures.Data();
  // One pass in place over both arrays. A kept vertex k takes the curvature
  // of the segment that reaches it (from the last dropped vertex or the kept
  // predecessor), whose chord it keeps within the tolerance.
  unsigned kept = 1;
  for (unsigned i = 1; i < length; ++i) {
    const Point3d& prev = data[kept - 1];
    if (std::fabs(data[i].X - prev.X) >= tolerance || std::fabs(data[i].Y - prev.Y) >= tolerance) {
      c[kept - 1] = c[i - 1];
      data[kept++] = data[i];
    }
  }
  for (unsigned i = kept; i < length; ++i) data[i] = Point3d();
  length = kept;
  TrimCurvatures();
}

int PolyArc::Simplify(double maxDeclination, double maxLen, bool checkVertical,
                      bool (*canRemove)(const Point3d&, void*), void* context) {
  NormalizeCurvatures();
  if (length < 3) return static_cast<int>(length);
  // The thinning works on the plan-deduplicated chain and keeps exact copies
  // of some of its vertices, in order, always the first and the last.
  PolyArc thinned(*this);
  thinned.RemoveSuccessiveXYDups(SimplifyDuplicateTolerance);
  Array<double> kept(CurvatureStep);
  kept.EnsureCapacity(length);  // room first: the thinning below cannot be undone
  const int count = PolyLine::Simplify(maxDeclination, maxLen, checkVertical, canRemove, context);
  auto same = [](const Point3d& a, const Point3d& b) {
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
  };
  const unsigned m = thinned.length;
  unsigned from = 0;  // index in `thinned` of the previous kept vertex
  for (unsigned k = 1; k < length; ++k) {
    unsigned to = k + 1 == length ? m - 1 : from + 1;
    while (k + 1 < length && to + 1 < m && !same(thinned.data[to], data[k])) ++to;
    // A segment that was one segment before keeps its arc.
    kept.Append(to == from + 1 ? thinned.SegmentCurvature(from) : 0.0);
    from = to;
  }
  curvatures = std::move(kept);
  return count;
}

PolyArc PolyArc::Slice(unsigned begin, unsigned end) const {
  PolyArc result;
  if (begin > end) return result;
  if (end >= length) throw KelExpRange("", __LINE__, KELLIB_FILE);
  for (unsigned k = begin; k <= end; ++k) {
    // A vertex equal to the last one taken is skipped; the next one kept
    // takes the curvature of the segment that reaches it.
    const double incoming = k > begin ? SegmentCurvature(k - 1) : 0.0;
    result.Append(data[k], incoming, true);
  }
  return result;
}

}  // namespace KelLib
