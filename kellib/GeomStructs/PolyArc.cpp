// PolyArc construction, copying, the curvature storage, the overridden slots
// and slicing.
#include <kellib/GeomStructs/PolyArc.h>

#include <kellib/Kel/KelExceptions.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace KelLib {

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
