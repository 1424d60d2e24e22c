#pragma once
// Tolerances shared by the geometry of the whole library. A difference is
// within a tolerance only when it is strictly less than it.
#include <algorithm>
#include <cmath>
#include <type_traits>

namespace KelLib {

// Two points coincide when every coordinate differs by less than this; also
// the default linear tolerance of segments, polylines, arcs and circles.
inline constexpr double CoincidenceTolerance = 0.0001;

// Bound for plan cross products (a distance times a segment length): the
// square root of the coincidence tolerance.
inline constexpr double CrossProductTolerance = 0.01;

// Successive vertices closer than this in plan are one vertex: the offsets,
// the thinning and the joining of pieces drop such repeats (the joining
// also closes a chain whose ends lie this close in 3-D).
inline constexpr double PlanDuplicateTolerance = 1e-7;

// A vector is zero when the magnitude of each coordinate is below this.
inline constexpr double ZeroVectorThreshold = 1e-10;

// The angle reported when two points are equal and so give no direction:
// atan(1) * 7.999999999999999, the double just below the double nearest 2*pi.
inline constexpr double NoDirectionAngle = 6.283185307179585;

inline constexpr double Pi = 3.141592653589793;
inline constexpr double TwoPi = 2.0 * Pi;

// ---- comparisons that hold at any magnitude -------------------------------
// Survey data lie at grid coordinates (eastings near 5e5, northings up to
// 1e7), where one rounding is already about 1e-9. A fixed absolute slack that
// suits values near the origin is then smaller than the rounding it is meant
// to absorb, and `v < hi + tol` silently becomes `v < hi` once tol is below
// half an ulp of hi. Slacks for computed values grow with the magnitude of
// the coordinates they were computed from (MagnitudeSlack), and widened
// bounds are tested on the difference (BelowWidened, AboveWidened).

// How many multiples of the machine epsilon, times the largest coordinate
// involved, a rounding slack covers: a few ulps of that coordinate, above the
// rounding of the few operations of a crossing or side computation.
inline constexpr double RoundingUlps = 8.0;

// The largest absolute value among the arguments (0 for none); not-a-number
// arguments are skipped, they fail every comparison anyway. Branch-free at
// run time (fabs and max), as it runs in crossing tests on arbitrary data.
template <class... Doubles>
constexpr double LargestMagnitude(Doubles... values) noexcept {
  double largest = 0;
  const auto take = [&largest](double v) {
    // fabs is usable in constant expressions only from C++23 on.
    const double m = std::is_constant_evaluated() ? (v < 0 ? -v : v) : std::fabs(v);
    largest = std::max(largest, m);
  };
  (take(static_cast<double>(values)), ...);
  return largest;
}

// The slack for comparing a value computed from coordinates of at most
// `magnitude`: `fixedSlack` (the value that is right near the origin) or
// RoundingUlps * epsilon * magnitude, whichever is larger. Below magnitude
// fixedSlack / (RoundingUlps * epsilon) the answer is fixedSlack itself, so
// results near the origin do not change.
constexpr double MagnitudeSlack(double fixedSlack, double magnitude) noexcept {
  constexpr double epsilon = 2.220446049250313e-16;  // DBL_EPSILON
  const double scaled = RoundingUlps * epsilon * magnitude;
  return scaled > fixedSlack ? scaled : fixedSlack;
}

// v < hi + tol, decided on the difference so that it cannot round to v < hi.
constexpr bool BelowWidened(double v, double hi, double tol) noexcept { return v - hi < tol; }
// v > lo - tol, decided on the difference so that it cannot round to v > lo.
constexpr bool AboveWidened(double v, double lo, double tol) noexcept { return lo - v < tol; }

}  // namespace KelLib
