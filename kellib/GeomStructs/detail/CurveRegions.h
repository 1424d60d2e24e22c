#pragma once
// The plan regions that hold every crossing point an arc or a circle can
// report with a segment, for the prepared searches:
// - Circle::Crossing(Line) computes its points on the circle (up to the
//   tangent snap, |distance - r| < 0.0001) and keeps them within the
//   segment's plan box grown by a slack that grows with the coordinates
//   and the radius;
// - an arc keeps the points of its circle that lie in its sector (on the
//   bow side of the chord) or within the coincidence tolerance of one of
//   its end points, which reaches that far beyond the chord's line.
// So every point lies in the disk of radius r + w cut by the half-plane
// "bow side of the chord, moved out by the coincidence tolerance", and
// within w of the circle. The region keeps the box of that cut disk and the ring; both
// tests hold for a box that holds a box that passes, so they serve the
// nodes of an R-tree as well as the segments.
// All of it is computed relative to the chord's start and grown by a
// rounding allowance that grows with the coordinates and the radius.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/index/PlanBox.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KelLib::detail {

// The arc takes the straight branch of its crossings (its chord's).
inline bool CrossesAsChord(const Arc& a) noexcept {
  return !(std::fabs(a.curvature) >= Arc::StraightCurvature) || (a.X1 == a.X2 && a.Y1 == a.Y2);
}

struct CurveRegion {
  PlanBox box;            // holds every crossing point, grown by 2 * slack
  double cx = 0, cy = 0;  // plan centre of the circle
  double radius = 0;
  double slack = 0;  // rounding allowance of the numbers in play
  double ring = 0;   // half width of the ring that holds the points

  // The box may hold a point within `width` of the circle (the smallest
  // distance from the centre to the box is at most radius + width and the
  // largest at least radius - width).
  bool RingMeets(const PlanBox& b, double width) const noexcept {
    const double x0 = b.MinX - cx, x1 = b.MaxX - cx, y0 = b.MinY - cy, y1 = b.MaxY - cy;
    const double nx = std::max(std::max(x0, -x1), 0.0), ny = std::max(std::max(y0, -y1), 0.0);
    const double fx = std::max(std::fabs(x0), std::fabs(x1)),
                 fy = std::max(std::fabs(y0), std::fabs(y1));
    return std::sqrt(nx * nx + ny * ny) <= radius + width &&
           std::sqrt(fx * fx + fy * fy) >= radius - width;
  }
  // The half width of the ring for points within `extra` beyond the
  // tangent tolerance of the circle, with the rounding allowance.
  double RingWidth(double extra) const noexcept {
    return CoincidenceTolerance + extra + 4.0 * slack;
  }
  // A segment (or node) box may hold a crossing point.
  bool Meets(const PlanBox& b) const noexcept { return b.Meets(box) && RingMeets(b, ring); }
};

// Beyond this magnitude the squares of the region tests could overflow:
// such curves are not bounded (every segment is looked at).
inline constexpr double RegionMagnitudeLimit = 1e100;

// The rounding allowance for numbers computed from coordinates and radii of
// at most `magnitude`: generous, as a wider region only costs time.
inline double RegionSlack(double magnitude) noexcept {
  constexpr double Ulps = 64.0;
  return 1e-9 + Ulps * std::numeric_limits<double>::epsilon() * magnitude;
}

// The region of the points a circle reports with segments whose coordinates
// are at most `magnitude`; false when it cannot be bounded.
inline bool CircleRegion(const Circle& c, double magnitude, CurveRegion& out) noexcept {
  const double r = std::fabs(c.radius);  // a negative radius still gives points at |r|
  const double m = LargestMagnitude(magnitude, c.center.X, c.center.Y, r);
  if (!(std::isfinite(c.center.X) && std::isfinite(c.center.Y) && std::isfinite(r) &&
        m < RegionMagnitudeLimit))
    return false;
  out.slack = RegionSlack(2.0 * m);
  out.ring = out.RingWidth(0.0);
  out.cx = c.center.X;
  out.cy = c.center.Y;
  out.radius = r;
  const double reach = r + out.ring + 2.0 * out.slack;
  out.box = {c.center.X - reach, c.center.X + reach, c.center.Y - reach, c.center.Y + reach};
  return true;
}

// The region of the points the curved arc a (not CrossesAsChord) keeps,
// against curves whose points lie within `extra` beyond the tangent
// tolerance of a's circle and segments with coordinates of at most
// `magnitude`; false when it cannot be bounded.
inline bool ArcRegion(const Arc& a, double extra, double magnitude, CurveRegion& out) noexcept {
  const double bx = a.X2 - a.X1, by = a.Y2 - a.Y1;
  const double len = std::sqrt(bx * bx + by * by);
  const double s = std::fabs(a.curvature);
  const double h = 0.5 * len;
  const double r = 0.5 * (s + h * (h / s));
  // How far beyond the chord's line a kept point can lie (near an end).
  const double bandWidth = CoincidenceTolerance;
  const double m = LargestMagnitude(magnitude, a.X1, a.Y1, a.X2, a.Y2, r, extra, bandWidth);
  if (!(std::isfinite(a.X1) && std::isfinite(a.Y1) && std::isfinite(a.X2) && std::isfinite(a.Y2) &&
        std::isfinite(r) && std::isfinite(extra) && len > 0 && m < RegionMagnitudeLimit))
    return false;
  const double slack = RegionSlack(2.0 * m);
  // Unit chord direction t and unit normal n towards the bow (left for a
  // positive curvature).
  const double tx = bx / len, ty = by / len;
  const double sg = a.curvature > 0 ? 1.0 : -1.0;
  const double nx = -sg * ty, ny = sg * tx;
  // The centre relative to the chord's start: the arc's midpoint (the
  // chord's midpoint moved s towards the bow) moved r back.
  const double ox = h * tx + (s - r) * nx, oy = h * ty + (s - r) * ny;
  const double width = CoincidenceTolerance + extra + slack;
  const double band = bandWidth + slack;
  const double rw = r + width;
  // The edge of the half-plane lies at (p - centre).n = e.
  const double e = r - s - band;
  double x0, x1, y0, y1;
  if (e <= -rw) {
    x0 = y0 = -rw;
    x1 = y1 = rw;
  } else {
    // Where that edge meets the grown circle: e n +- q t, with rw - e
    // formed without cancellation.
    const double q = std::sqrt(std::max(0.0, (width + s + band) * (rw + e)));
    x0 = std::min(e * nx - q * tx, e * nx + q * tx);
    x1 = std::max(e * nx - q * tx, e * nx + q * tx);
    y0 = std::min(e * ny - q * ty, e * ny + q * ty);
    y1 = std::max(e * ny - q * ty, e * ny + q * ty);
    // The circle's extreme points in the half-plane; one near the edge is
    // taken (it is then near an end point anyway).
    if (rw * nx >= e - slack) x1 = rw;
    if (-rw * nx >= e - slack) x0 = -rw;
    if (rw * ny >= e - slack) y1 = rw;
    if (-rw * ny >= e - slack) y0 = -rw;
  }
  const double grow = 2.0 * slack;
  out.box = {a.X1 + (ox + x0) - grow, a.X1 + (ox + x1) + grow, a.Y1 + (oy + y0) - grow,
             a.Y1 + (oy + y1) + grow};
  out.cx = a.X1 + ox;
  out.cy = a.Y1 + oy;
  out.radius = r;
  out.slack = slack;
  out.ring = out.RingWidth(extra);
  return true;
}

}  // namespace KelLib::detail
