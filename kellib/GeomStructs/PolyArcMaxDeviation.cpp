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
  // Clamped to [0, 1] in two steps of one comparison each (min and max
  // without branches); a NaN and -0 pass unchanged.
  t = t > 1.0 ? 1.0 : t;
  t = t < 0.0 ? 0.0 : t;
  return {px - t * dx, py - t * dy};
}

// The squared length of an offset decides which of two distances is larger
// without a hypot when the two differ by far more than their roundings
// (some 1e-16 relative each, with hypot's within one unit): squared lengths
// apart by a factor beyond 1 +- Margin. Only squares in [Tiny, Huge] are
// trusted (no underflow or overflow); closer or other cases compare hypots.
constexpr double Margin = 0x1p-40;
constexpr double Tiny = 0x1p-960;
constexpr double Huge = 0x1p1000;

// The farthest vertex of a run: the first of equally far ones, by hypot, as
// a plain search would choose it.
class Farthest {
 public:
  explicit Farthest(unsigned first) : at_(first) {}
  void Consider(unsigned k, const Offset& e) {
    const double s = e.x * e.x + e.y * e.y;
    if (s < below_) return;
    if (!(s > above_)) {
      // Too close to tell, or out of range: the plain comparison.
      const double h = std::hypot(e.x, e.y);
      if (!(h > Hypot())) return;
      Take(k, e, s);
      hypot_ = h, hypotKnown_ = true;
      return;
    }
    Take(k, e, s);
  }
  unsigned At() const noexcept { return at_; }
  // The farthest distance, -1 when no vertex was a number.
  double Hypot() {
    if (!hypotKnown_) hypot_ = std::hypot(e_.x, e_.y), hypotKnown_ = true;
    return hypot_;
  }

 private:
  void Take(unsigned k, const Offset& e, double s) {
    at_ = k;
    e_ = e;
    hypotKnown_ = false;  // worked out when asked for
    const bool trusted = s >= Tiny && s <= Huge;
    below_ = trusted ? s * (1 - Margin) : -HUGE_VAL;
    above_ = trusted ? s * (1 + Margin) : HUGE_VAL;
  }

  unsigned at_;
  Offset e_{0, 0};
  double hypot_ = -1;
  bool hypotKnown_ = true;
  // Squares below below_ are nearer for sure, above above_ farther.
  double below_ = -HUGE_VAL, above_ = HUGE_VAL;
};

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
    const Point3d a = data[first];
    const double dx = data[last].X - a.X, dy = data[last].Y - a.Y;
    const double len2 = dx * dx + dy * dy;
    Farthest far(first);
    for (unsigned k = first + 1; k < last; ++k) far.Consider(k, OffsetFromSegment(data[k], a, dx, dy, len2));
    if (!(far.Hypot() > maxDeviation)) continue;
    unsigned at = far.At();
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
