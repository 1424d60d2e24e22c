#pragma once
// Shared pieces of the arc and circle tests: the survey-grid translation and
// an independent long double model of an arc built from the circle through
// its start, its midpoint and its end.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/Point3dArrayBase.h>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <cmath>
#include <vector>

namespace KelLibTest {

using KelLib::Arc;
using KelLib::Line;
using KelLib::Point3d;

// The survey-grid shift, rounded to a multiple of 2^-20 so that adding it to
// coordinates that are multiples of 2^-20 below 2^10 is exact: the
// translated case is then the same geometry, not a slightly different one.
inline double OnGrid(double v) { return std::round(v * 1048576.0) / 1048576.0; }
inline const Point3d kSurveyOffset(OnGrid(kGridShift.X), OnGrid(kGridShift.Y), 0.0);

inline Point3d Moved(const Point3d& p, const Point3d& by) { return p + by; }
inline Line Moved(const Line& l, const Point3d& by) {
  return Line(l.Point1() + by, l.Point2() + by);
}
inline Arc Moved(const Arc& a, const Point3d& by) {
  return Arc(a.curvature, Moved(static_cast<const Line&>(a), by));
}

inline std::vector<Point3d> Points(const KelLib::Point3dArrayBase<Point3d>& a) {
  return std::vector<Point3d>(a.begin(), a.end());
}

inline void ExpectPoints(const std::vector<Point3d>& got, const std::vector<Point3d>& want,
                         double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectPointNear(want[i], got[i], tol);
  }
}

inline std::vector<Point3d> Shifted(std::vector<Point3d> pts, const Point3d& by) {
  for (Point3d& p : pts) p = p + by;
  return pts;
}

// The arc as plain geometry, in long double and relative to its start:
// the arc's midpoint is the chord's midpoint moved by the curvature along
// the chord's left normal; the circle through start, midpoint and end gives
// centre and radius, and the angles at the centre give the sweep.
struct ArcModel {
  long double x1, y1;       // start (absolute)
  long double cx, cy;       // centre, relative to the start
  long double r;            // radius
  long double sweep;        // central angle
  bool counterclockwise;    // travel direction from start to end
  long double ex, ey;       // end, relative to the start

  explicit ArcModel(const Arc& a) {
    x1 = a.X1;
    y1 = a.Y1;
    ex = static_cast<long double>(a.X2) - x1;
    ey = static_cast<long double>(a.Y2) - y1;
    const long double len = std::sqrt(ex * ex + ey * ey);
    const long double c = a.curvature;
    const long double mx = ex / 2 - ey / len * c;
    const long double my = ey / 2 + ex / len * c;
    const long double d = 2 * (ex * my - ey * mx);
    const long double e2 = ex * ex + ey * ey, m2 = mx * mx + my * my;
    cx = (e2 * my - m2 * ey) / d;
    cy = (m2 * ex - e2 * mx) / d;
    r = std::sqrt(cx * cx + cy * cy);
    // Start -> mid and mid -> end each turn by at most half a turn.
    auto turn = [&](long double ax, long double ay, long double bx, long double by) {
      ax -= cx;
      ay -= cy;
      bx -= cx;
      by -= cy;
      return std::atan2(std::fabs(ax * by - ay * bx), ax * bx + ay * by);
    };
    sweep = turn(0, 0, mx, my) + turn(mx, my, ex, ey);
    counterclockwise = ((-cx) * (my - cy) - (-cy) * (mx - cx)) > 0;
  }
  long double Length() const { return r * sweep; }
  // Sector minus the triangle centre-start-end (plus it beyond a half turn).
  long double Area() const {
    const long double t = sweep;
    long double tms = t - std::sin(t);
    if (t < 0.5L) {  // series: t^3/6 - t^5/120 + ...
      long double term = t * t * t / 6, sum = 0;
      for (int k = 2; k < 14; ++k) {
        sum += term;
        term *= -t * t / ((2.0L * k) * (2.0L * k + 1));
      }
      tms = sum;
    }
    return r * r * tms / 2;
  }
  // The point reached after turning by `angle` from the start.
  void PointAt(long double angle, long double& x, long double& y) const {
    const long double a = counterclockwise ? angle : -angle;
    const long double sx = -cx, sy = -cy;
    x = x1 + cx + sx * std::cos(a) - sy * std::sin(a);
    y = y1 + cy + sx * std::sin(a) + sy * std::cos(a);
  }
  // Angle turned from the start to the direction (x, y) from the centre,
  // in [0, 2*pi).
  long double TurnTo(long double x, long double y) const {
    const long double px = x - x1 - cx, py = y - y1 - cy;
    long double a = std::atan2((-cx) * py - (-cy) * px, (-cx) * px + (-cy) * py);
    if (!counterclockwise) a = -a;
    if (a < 0) a += 2 * kPiLong;
    return a;
  }
  // Plan distance from (x, y) to the arc as a finite curve.
  long double DistanceTo(long double x, long double y) const {
    if (TurnTo(x, y) <= sweep) {
      const long double px = x - x1 - cx, py = y - y1 - cy;
      return std::fabs(std::sqrt(px * px + py * py) - r);
    }
    const long double d1 = std::hypot(x - x1, y - y1);
    const long double d2 = std::hypot(x - x1 - ex, y - y1 - ey);
    return d1 < d2 ? d1 : d2;
  }
};

}  // namespace KelLibTest
