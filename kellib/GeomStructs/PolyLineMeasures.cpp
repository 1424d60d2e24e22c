// PolyLine measures (lengths, area, orientation, centre) and positions
// along the chain (fraction, distance, segment and place, lateral offset).
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <cmath>

namespace KelLib {

namespace {
// 3-D length of the segment from a to b.
inline double SegmentLength(const Point3d& a, const Point3d& b) noexcept {
  const double dx = b.X - a.X, dy = b.Y - a.Y, dz = b.Z - a.Z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Twice the signed plan area of the vertices read as a closed outline
// (positive counterclockwise). The shoelace sum is taken relative to vertex
// 0: the same sum mathematically, but products of coordinates at survey-grid
// magnitudes would lose the digits of the area. The terms of the two
// segments at vertex 0 vanish there. Terms added in vertex order: the sign
// of this sum decides orientations (and what the offset keeps), so it stays
// exactly as it is.
double TwiceSignedArea(const Point3d* v, unsigned n) noexcept {
  if (n < 3) return 0.0;
  const double x0 = v[0].X, y0 = v[0].Y;
  double sum = 0.0;
  for (unsigned i = 1; i + 1 < n; ++i)
    sum += (v[i].X - x0) * (v[i + 1].Y - y0) - (v[i + 1].X - x0) * (v[i].Y - y0);
  return sum;
}

// The same terms summed in four interleaved running sums, added up at the
// end: one chain of additions in vertex order waits on each addition, four
// do not. Each term is exactly the term above, so the area has the same
// digits; only the rounding of the additions (well below the terms'
// own) may differ in the last place. Long outlines stream from memory,
// where asking for the vertices some way ahead keeps more of them in flight.
constexpr unsigned PrefetchAhead = 512;
double TwiceSignedAreaFast(const Point3d* v, unsigned n) noexcept {
  if (n < 3) return 0.0;
  const double x0 = v[0].X, y0 = v[0].Y;
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  double xa = v[1].X - x0, ya = v[1].Y - y0;
  unsigned i = 1;
  for (; i + 4 < n; i += 4) {
    if (i + PrefetchAhead + 2 < n) {
      // Four vertices span 96 bytes: two requests reach every cache line.
      __builtin_prefetch(v + i + PrefetchAhead);
      __builtin_prefetch(v + i + PrefetchAhead + 2);
    }
    const double xb = v[i + 1].X - x0, yb = v[i + 1].Y - y0;
    const double xc = v[i + 2].X - x0, yc = v[i + 2].Y - y0;
    const double xd = v[i + 3].X - x0, yd = v[i + 3].Y - y0;
    const double xe = v[i + 4].X - x0, ye = v[i + 4].Y - y0;
    s0 += xa * yb - xb * ya;
    s1 += xb * yc - xc * yb;
    s2 += xc * yd - xd * yc;
    s3 += xd * ye - xe * yd;
    xa = xe;
    ya = ye;
  }
  for (; i + 1 < n; ++i) {
    const double xb = v[i + 1].X - x0, yb = v[i + 1].Y - y0;
    s0 += xa * yb - xb * ya;
    xa = xb;
    ya = yb;
  }
  return (s0 + s1) + (s2 + s3);
}
}  // namespace

double PolyLine::GeomLength() const {
  double sum = 0.0;
  for (unsigned i = 0; i + 1 < length; ++i) sum += SegmentLength(data[i], data[i + 1]);
  return sum;
}

double PolyLine::GeomLengthAtVertex(int vertex) const {
  if (vertex <= 0) return 0.0;
  double sum = 0.0;
  for (unsigned i = 0; i < static_cast<unsigned>(vertex) && i + 1 < length; ++i)
    sum += SegmentLength(data[i], data[i + 1]);
  return sum;
}

double PolyLine::Perimeter() const {
  double sum = 0.0;
  for (unsigned i = 0; i < length; ++i) sum += SegmentLength(data[i], data[(i + 1) % length]);
  return sum;
}

double PolyLine::Area() const {
  if (length <= 2) return 0.0;
  return std::fabs(TwiceSignedAreaFast(data, length)) * 0.5;
}

bool PolyLine::GoesClockwise() const {
  if (length <= 1) return false;
  return TwiceSignedArea(data, length) < 0.0;
}

bool PolyLine::Is2d() const {
  for (unsigned i = 1; i < length; ++i)
    if (!(std::fabs(data[i].Z - data[0].Z) < CoincidenceTolerance)) return false;
  return true;
}

Point3d PolyLine::Center() const {
  CalcExtents();
  return (extentsMin + extentsMax) * 0.5;
}

Point3d PolyLine::MiddlePoint() const {
  if (length == 0) return Point3d();
  if (length == 1) return data[0];
  const auto middle = static_cast<unsigned>(std::ceil(static_cast<double>(length) * 0.5));
  return data[middle];
}

Point3d PolyLine::OffsetVectorAt(double d, double offset) const {
  if (!(std::fabs(offset) >= CoincidenceTolerance)) return Point3d();
  unsigned index = 0;
  InterpolateDist(d, &index, nullptr, 0.0);
  const Point3d u = LineAt(static_cast<int>(index)).AsVector().Normalized();
  return Point3d(u.Y, -u.X, 0.0) * offset;
}

Point3d PolyLine::Interpolate(double t, unsigned* index, double* place, double offset) const {
  if (length == 0) return Point3d();
  if (length == 1) return data[0];
  if (t < 0.0) return data[0] + OffsetVectorAt(0.0, offset);
  const double total = GeomLength();
  if (t > 1.0) return data[length - 1] + OffsetVectorAt(total, offset);

  // Walk on while the running length has not passed the target, so a point
  // exactly on an inner vertex lies on the segment starting there. At least
  // one segment is always taken (a not-a-number t gives a not-a-number point).
  const double target = total * t;
  double acc = 0.0;
  double segLength = 0.0;
  unsigned k = 0;
  do {
    segLength = SegmentLength(data[k], data[k + 1]);
    acc += segLength;
    ++k;
  } while (acc <= target && k + 1 < length);

  const double rem = acc - target;  // back from vertex k along the segment
  if (index != nullptr) *index = k - 1;
  if (place != nullptr) *place = segLength == 0.0 ? 1.0 : 1.0 - rem / segLength;
  const Line back(data[k], data[k - 1]);
  const Point3d onChain =
      back.Interpolate(segLength >= CoincidenceTolerance ? rem / segLength : rem);
  return onChain + OffsetVectorAt(target, offset);
}

Point3d PolyLine::InterpolateDist(double t, unsigned* index, double* place, double offset) const {
  const double total = GeomLength();
  if (total >= CoincidenceTolerance) return Interpolate(t / total, index, place, offset);
  return Interpolate(t, index, place, offset);
}

}  // namespace KelLib
