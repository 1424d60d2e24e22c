// Douglas-Peucker thinning of a polyarc on the plan, with a bound: every
// vertex it drops lies within the given distance of the result. Arcs are
// kept whole, so only the straight runs between them are thinned.
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/Kel/KelExceptions.h>

#include <cmath>
#include <utility>

namespace KelLib {

namespace {

// Distance evaluations per vertex and halving level that Douglas-Peucker may
// spend before it splits runs in the middle (see below); ordinary survey
// chains use a small fraction of it.
constexpr double MaxDeviationWorkPerVertex = 8.0;

// Plan distance from p to the segment a-b, computed from differences so
// that grid coordinates keep their digits.
double PlanDistanceToSegment(const Point3d& p, const Point3d& a, const Point3d& b) noexcept {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double px = p.X - a.X, py = p.Y - a.Y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? (px * dx + py * dy) / len2 : 0.0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return std::hypot(px - t * dx, py - t * dy);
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
  // stack of runs, so that long chains cannot exhaust the call stack.
  Array<unsigned> runs(CurvatureStep);
  for (unsigned i = 0, prev = 0; i < n; ++i) {
    if (!keep[i] || i == 0) continue;
    if (i > prev + 1) {
      runs.Append(prev);
      runs.Append(i);
    }
    prev = i;
  }
  // Splitting at the farthest vertex can peel one vertex off a run at a
  // time (a zig-zag of shrinking amplitude), quadratic in the vertices. Past
  // a budget of distance evaluations, runs are split at their middle vertex
  // instead: the bound holds all the same, the depth is logarithmic, and at
  // most a few more vertices stay.
  const double budget = MaxDeviationWorkPerVertex * n * (std::log2(static_cast<double>(n)) + 1);
  double work = 0;
  while (runs.Length() > 0) {
    const unsigned last = runs[runs.Length() - 1], first = runs[runs.Length() - 2];
    runs.Remove(static_cast<int>(runs.Length()) - 2, 2);
    double farthest = -1;
    unsigned at = first;
    for (unsigned k = first + 1; k < last; ++k) {
      const double d = PlanDistanceToSegment(data[k], data[first], data[last]);
      if (d > farthest) farthest = d, at = k;
    }
    if (!(farthest > maxDeviation)) continue;
    work += last - first - 1;
    if (work > budget) at = first + (last - first) / 2;
    keep[at] = 1;
    if (at > first + 1) {
      runs.Append(first);
      runs.Append(at);
    }
    if (last > at + 1) {
      runs.Append(at);
      runs.Append(last);
    }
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
