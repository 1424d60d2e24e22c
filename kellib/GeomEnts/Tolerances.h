#pragma once
// Tolerances shared by the geometry of the whole library. A difference is
// within a tolerance only when it is strictly less than it.

namespace KelLib {

// Two points coincide when every coordinate differs by less than this; also
// the default linear tolerance of segments, polylines, arcs and circles.
inline constexpr double CoincidenceTolerance = 0.0001;

// Bound for plan cross products (a distance times a segment length): the
// square root of the coincidence tolerance.
inline constexpr double CrossProductTolerance = 0.01;

// A vector is zero when the magnitude of each coordinate is below this.
inline constexpr double ZeroVectorThreshold = 1e-10;

// The angle reported when two points are equal and so give no direction:
// atan(1) * 7.999999999999999, the double just below the double nearest 2*pi.
inline constexpr double NoDirectionAngle = 6.283185307179585;

inline constexpr double Pi = 3.141592653589793;
inline constexpr double TwoPi = 2.0 * Pi;

}  // namespace KelLib
