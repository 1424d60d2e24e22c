// Douglas-Peucker thinning of a polyarc on the plan, with a bound: every
// vertex it drops lies within the given distance of the result. Arcs are
// kept whole, so only the straight runs between them are thinned.
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/Kel/KelExceptions.h>

#include <cmath>
#include <utility>
#include <vector>

namespace KelLib {

namespace {

// Distance evaluations per vertex and halving level that Douglas-Peucker may
// spend before it splits runs in the middle (see below); ordinary survey
// chains use a small fraction of it.
constexpr double MaxDeviationWorkPerVertex = 8.0;

// The offset from the nearest point of the segment a-b (d = b - a, len2 =
// |d|^2) to p on the plan, computed from differences so that grid
// coordinates keep their digits. Its hypot is the plan distance.
struct Offset {
  double x, y;
};
inline Offset OffsetFromSegment(const Point3d& p, const Point3d& a, double dx, double dy,
                                double len2) noexcept {
  const double px = p.X - a.X, py = p.Y - a.Y;
  double t = len2 > 0 ? (px * dx + py * dy) / len2 : 0.0;
  // Clamped to [0, 1]; a NaN and -0 pass unchanged.
  t = t > 1.0 ? 1.0 : t;
  t = t < 0.0 ? 0.0 : t;
  return {px - t * dx, py - t * dy};
}

// The squared length of an offset decides which of two distances is larger
// without a hypot when the two differ by far more than their roundings
// (some 1e-16 relative each, with hypot's within one unit): squared lengths
// apart by a factor beyond 1 - Margin. Only squares in [Tiny, Huge] are
// trusted (no underflow or overflow); closer or other cases compare hypots.
constexpr double Margin = 0x1p-40;
constexpr double Tiny = 0x1p-960;
constexpr double Huge = 0x1p1000;

// The farthest vertex of the run first ... last (chord d, len2 = |d|^2)
// and its distance: the first of equally far ones by hypot, as a plain
// search chooses it. One pass takes the squares (no branch on them) into
// `squares`; only vertices whose squares come within Margin of the largest
// can be the farthest, and only those get a hypot. With a square out of
// range (or not a number) the plain search decides.
std::pair<unsigned, double> FarthestOfRun(const Point3d* data, unsigned first, unsigned last, double dx,
                                          double dy, double len2, double* squares) {
  const Point3d a = data[first];
  double largest = -1;
  bool plain = false;
  for (unsigned k = first + 1; k < last; ++k) {
    const Offset e = OffsetFromSegment(data[k], a, dx, dy, len2);
    const double s = e.x * e.x + e.y * e.y;
    squares[k] = s;
    largest = s > largest ? s : largest;
    plain |= !(s <= Huge);
  }
  plain |= largest < Tiny;
  const double near = plain ? -HUGE_VAL : largest * (1 - Margin);
  double farthest = -1;
  unsigned at = first;
  for (unsigned k = first + 1; k < last; ++k) {
    if (!plain && !(squares[k] >= near)) continue;
    const Offset e = OffsetFromSegment(data[k], a, dx, dy, len2);
    const double h = std::hypot(e.x, e.y);
    if (h > farthest) farthest = h, at = k;
  }
  return {at, farthest};
}

}  // namespace

int PolyArc::SimplifyMaxDeviation(double maxDeviation) {
  if (!(maxDeviation >= 0) || !std::isfinite(maxDeviation)) throw KelExpRange("", __LINE__, KELLIB_FILE);
  const unsigned n = length;
  if (n < 3) return static_cast<int>(n);
  auto bent = [this](unsigned i) { return std::fabs(SegmentCurvature(i)) >= CoincidenceTolerance; };

  // The chain's ends and the ends of every arc stay.
  Array<unsigned char> keep(CurvatureStep);
  keep.EnsureCapacity(n);
  for (unsigned i = 0; i < n; ++i) keep.Append(0);
  keep[0] = keep[n - 1] = 1;
  for (unsigned i = 0; i + 1 < n; ++i)
    if (bent(i)) keep[i] = keep[i + 1] = 1;

  // Between two kept neighbours every segment is straight: split each such
  // run at its farthest vertex until all lie within the bound. An explicit
  // stack of runs, so that long chains cannot exhaust the call stack (a
  // vector: it keeps its room as runs are taken off, where an Array would
  // give it back).
  std::vector<std::pair<unsigned, unsigned>> runs;
  for (unsigned i = 0, prev = 0; i < n; ++i) {
    if (!keep[i] || i == 0) continue;
    if (i > prev + 1) runs.emplace_back(prev, i);
    prev = i;
  }
  // Splitting at the farthest vertex can peel one vertex off a run at a
  // time (a zig-zag of shrinking amplitude), quadratic in the vertices. Past
  // a budget of distance evaluations, runs are split at their middle vertex
  // instead: the bound holds all the same, the depth is logarithmic, and at
  // most a few more vertices stay.
  const double budget = MaxDeviationWorkPerVertex * n * (std::log2(static_cast<double>(n)) + 1);
  double work = 0;
  std::vector<double> squares(n);
  while (!runs.empty()) {
    const auto [first, last] = runs.back();
    runs.pop_back();
    const double dx = data[last].X - data[first].X, dy = data[last].Y - data[first].Y;
    const double len2 = dx * dx + dy * dy;
    auto [at, farthest] = FarthestOfRun(data, first, last, dx, dy, len2, squares.data());
    if (!(farthest > maxDeviation)) continue;
    work += last - first - 1;
    if (work > budget) at = first + (last - first) / 2;
    keep[at] = 1;
    if (at > first + 1) runs.emplace_back(first, at);
    if (last > at + 1) runs.emplace_back(at, last);
  }

  // A segment that survives whole keeps its curvature; a merged one is
  // straight (only straight segments were merged).
  PolyArc thinned;
  unsigned prev = 0;
  thinned.Append(data[0], 0.0, false);
  for (unsigned k = 1; k < n; ++k) {
    if (!keep[k]) continue;
    thinned.Append(data[k], k == prev + 1 ? SegmentCurvature(prev) : 0.0, false);
    prev = k;
  }
  *this = std::move(thinned);
  return static_cast<int>(length);
}

}  // namespace KelLib
