#pragma once
// A plan box (X and Y ranges in double precision) and the widening rules
// by which a segment's box becomes the reach of its crossing test.
//
// Boxes are grown far enough that every pair of segments for which
// Line::Crossing2d can answer anything but Outside is a pair of meeting
// boxes:
//  - contacts reach 0.0001 beyond a segment (end point on the other one);
//  - differences of large coordinates carry rounding (relative term);
//  - a parallel pair is collinear only when its Y ranges meet within the
//    contact tolerance, so the contact padding covers it at any slope;
//  - a segment that counts as vertical reaches down without limit;
//  - a segment with a coordinate that is not finite gets an unbounded box,
//    so it is always a candidate (its answer is whatever Crossing2d says).
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomEnts/Tolerances.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KelLib {

struct PlanBox {
  double MinX, MaxX, MinY, MaxY;

  bool Meets(const PlanBox& o) const noexcept {
    return MinX <= o.MaxX && o.MinX <= MaxX && MinY <= o.MaxY && o.MinY <= MaxY;
  }

  // The reach of the segment a -> b for the crossing test (see above).
  static PlanBox Reach(const Point3d& a, const Point3d& b) noexcept {
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (!(std::isfinite(a.X) && std::isfinite(a.Y) && std::isfinite(b.X) && std::isfinite(b.Y)))
      return {-inf, inf, -inf, inf};
    // Contact tolerance plus a relative term for the rounding of coordinate
    // differences and of the slope-times-distance terms of nearly parallel
    // lines (whose slopes may differ by up to 1e-8).
    constexpr double contact = CoincidenceTolerance;
    constexpr double relative = 2e-8;
    const double m = std::max({std::fabs(a.X), std::fabs(a.Y), std::fabs(b.X), std::fabs(b.Y)});
    const double pad = contact + relative * m;
    const double padY = pad;
    const double dx = std::fabs(b.X - a.X);
    // A segment that Crossing2d treats as vertical is tested by a ray cast
    // down from its top, and an end point of the other segment that the ray
    // meets counts as a contact however far below the bottom it lies: its
    // reach goes down without limit.
    const double low = dx < SteepXExtent ? -std::numeric_limits<double>::infinity()
                                         : std::min(a.Y, b.Y) - padY;
    const PlanBox box{std::min(a.X, b.X) - pad, std::max(a.X, b.X) + pad, low,
                      std::max(a.Y, b.Y) + padY};
    // Coordinates near the ends of the double range: a difference beyond
    // it leaves the slope, and so the box, not a number. Such a segment
    // reaches everywhere.
    if (!(box.MinX <= box.MaxX && box.MinY <= box.MaxY)) return {-inf, inf, -inf, inf};
    return box;
  }

  // Crossing2d's threshold below which a segment counts as vertical.
  static constexpr double SteepXExtent = 1e-8;
};

}  // namespace KelLib
