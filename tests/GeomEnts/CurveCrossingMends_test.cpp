// Crossings and boxes of arcs that are right for ordinary survey data:
// arcs at different heights still cross in plan, nearly straight arcs keep
// their line crossings, flat or short arcs report no points beyond their
// ends, and an arc's box holds its whole bulge. Every case is also run
// mirrored (y -> -y, curvatures negated) and moved to grid coordinates.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "GeomEnts/ArcTestSupport.h"
#include "GeomEnts/GridPlacements.h"

namespace {

using KelLib::Arc;
using KelLib::Circle;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PointContainment;
using KelLibTest::Points;
using LD = long double;
using KelLibTest::ExpectSamePlanPoints;
using KelLibTest::Placement;
using KelLibTest::Placements;

// ---- arcs at different heights cross in plan --------------------------------

TEST(CurveCrossingMends, ArcsAtDifferentHeightsCrossInPlan) {
  const double r3 = std::sqrt(3.0) / 2;
  for (const Placement& pl : Placements()) {
    for (double dz : {0.0, 1.0, 5.0, 250.0}) {
      SCOPED_TRACE(testing::Message() << pl << ", dz " << dz);
      const Arc a = pl.Put(Arc(-1, Line(0, 0, 100, 2, 0, 100)));
      const Arc b = pl.Put(Arc(1, Line(0, -1, 100 + dz, 2, -1, 100 + dz)));
      const std::vector<Point3d> want = {pl.Put(Point3d(1 + r3, -0.5, 0)),
                                         pl.Put(Point3d(1 - r3, -0.5, 0))};
      const double tol = 1e-12 + 4 * pl.Slack();
      const auto ab = Points(a.Crossing(b));
      const auto ba = Points(b.Crossing(a));
      ExpectSamePlanPoints(ab, want, tol);
      ExpectSamePlanPoints(ba, want, tol);
      // Each at the asking arc's height.
      for (const Point3d& p : ab) EXPECT_EQ(p.Z, 100);
      for (const Point3d& p : ba) EXPECT_EQ(p.Z, 100 + dz);
    }
  }
}

TEST(CurveCrossingMends, LargeArcsApartInHeightCrossWhereTheirPlansDo) {
  // Two radius-50 arcs 5 m apart in height: the plan crossing, computed at
  // equal heights, is the answer whatever the height difference.
  for (const Placement& pl : Placements()) {
    SCOPED_TRACE(pl);
    const Arc a0(-10, Line(0, 0, 0, 60, 0, 0));
    const Arc b0(8, Line(20, -30, 0, 50, 10, 0));
    Arc bHigh = b0;
    bHigh.Z1 = bHigh.Z2 = 5;
    const auto level = Points(pl.Put(a0).Crossing(pl.Put(b0)));
    const auto apart = Points(pl.Put(a0).Crossing(pl.Put(bHigh)));
    ASSERT_FALSE(level.empty());
    ExpectSamePlanPoints(apart, level, 1e-12 + 4 * pl.Slack());
  }
}

TEST(CurveCrossingMends, CirclesCrossInPlan) {
  const Circle c1(Point3d(0, 0, 0), 1), c2(Point3d(1, 0, 7), 1);
  const auto pts = Points(c1.Crossing(c2));
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_NEAR(pts[0].X, 0.5, 1e-15);
  EXPECT_NEAR(std::fabs(pts[0].Y), std::sqrt(3.0) / 2, 1e-15);
  EXPECT_EQ(pts[0].Z, 0);  // the centre's height of the asking circle
  // Outer tangency, heights apart.
  const auto touch = Points(c1.Crossing(Circle(Point3d(2, 0, 3), 1)));
  ASSERT_EQ(touch.size(), 1u);
  EXPECT_NEAR(touch[0].X, 1, 1e-15);
}

TEST(CurveCrossingMends, SlopingArcGivesHeightsAlongItsSweep) {
  // The half circle (0,0,0) -> (2,0,10) through (1,-1): its crossing with
  // the vertical through its middle lies half way along, at height 5.
  const Arc a(-1, Line(0, 0, 0, 2, 0, 10));
  const auto pts = Points(a.Crossing(Line(1, -5, 0, 1, 5, 0)));
  ASSERT_EQ(pts.size(), 1u);
  EXPECT_NEAR(pts[0].Y, -1, 1e-15);
  EXPECT_NEAR(pts[0].Z, 5, 1e-12);
}

// ---- nearly straight arcs ---------------------------------------------------

// The crossing of the segment with the arc over the chord with sagitta s,
// in long double: bisection of the height of the segment above the arc in
// the chord's frame, where the arc is y = s - x^2 / (r + sqrt(r^2 - x^2)).
bool ReferenceCrossing(const Arc& a, const Line& l, LD& outX, LD& outY) {
  const LD bx = LD(a.X2) - a.X1, by = LD(a.Y2) - a.Y1;
  const LD len = std::sqrt(bx * bx + by * by);
  const LD tx = bx / len, ty = by / len;
  const LD sg = a.curvature > 0 ? 1 : -1;
  const LD nx = -sg * ty, ny = sg * tx;
  const LD h = len / 2, s = std::fabs(LD(a.curvature));
  const LD r = (s + h * h / s) / 2;
  auto gap = [&](LD t) {
    const LD x = l.X1 + t * (LD(l.X2) - l.X1) - a.X1 - bx / 2;
    const LD y = l.Y1 + t * (LD(l.Y2) - l.Y1) - a.Y1 - by / 2;
    const LD u = x * tx + y * ty, v = x * nx + y * ny;
    return v - (s - u * u / (r + std::sqrt(r * r - u * u)));
  };
  LD lo = 0, hi = 1;
  if ((gap(lo) < 0) == (gap(hi) < 0)) return false;
  for (int i = 0; i < 200; ++i) {
    const LD mid = (lo + hi) / 2;
    if ((gap(mid) < 0) == (gap(lo) < 0)) lo = mid; else hi = mid;
  }
  outX = l.X1 + lo * (LD(l.X2) - l.X1);
  outY = l.Y1 + lo * (LD(l.Y2) - l.Y1);
  return true;
}

TEST(CurveCrossingMends, NearlyStraightArcsKeepTheirLineCrossings) {
  // A 2 km chord with radii from 1e7 to 2.5e9, crossed by 20 m segments at
  // 60 degrees through points near the arc.
  const Line chord(0, 0, 0, 1600, 1200, 0);
  for (const Placement& pl : Placements()) {
    for (double sag : {0.0002, 0.005, 0.05, 0.5}) {
      for (double along : {0.1, 1.0 / 3, 0.55, 0.9}) {
        SCOPED_TRACE(testing::Message() << pl << ", sagitta " << sag << ", at " << along);
        const Arc a = pl.Put(Arc(sag, chord));
        const Point3d mid = pl.Put(Point3d(1600 * along, 1200 * along, 0));
        const double ang = (pl.mirror ? -1 : 1) * 60.0 * 3.141592653589793 / 180;
        const Line l(mid.X - 10 * std::cos(ang), mid.Y - 10 * std::sin(ang), 0,
                     mid.X + 10 * std::cos(ang), mid.Y + 10 * std::sin(ang), 0);
        LD x, y;
        ASSERT_TRUE(ReferenceCrossing(a, l, x, y));
        const auto got = Points(a.Crossing(l));
        ASSERT_EQ(got.size(), 1u);
        // A millimetre's millionth near the origin; the rounding of the
        // coordinates at grid coordinates.
        const double tol = 1e-9 + 16 * pl.Slack();
        EXPECT_NEAR(got[0].X, static_cast<double>(x), tol);
        EXPECT_NEAR(got[0].Y, static_cast<double>(y), tol);
      }
    }
  }
}

TEST(CurveCrossingMends, ChordOfTwoKilometresWithAFifthOfAMillimetreSagitta) {
  // The segment makes 60 degrees with the chord.
  const Arc a(0.0002, Line(0, 0, 0, 1600, 1200, 0));
  const double ang = std::atan2(1200.0, 1600.0) + 60.0 * 3.141592653589793 / 180;
  const Line l(533.3333 - 10 * std::cos(ang), 400 - 10 * std::sin(ang), 0,
               533.3333 + 10 * std::cos(ang), 400 + 10 * std::sin(ang), 0);
  const auto got = Points(a.Crossing(l));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].X, 533.33328, 1e-5);
  EXPECT_NEAR(got[0].Y, 400.00018, 1e-5);
}

// ---- no points beyond the ends ------------------------------------------------

TEST(CurveCrossingMends, FlatAndShortArcsReportNoPointsBeyondTheirEnds) {
  struct Case {
    Arc arc;
    Line line;
    std::vector<Point3d> want;
  };
  const std::vector<Case> cases = {
      // 10 m past the end of a 100 m chord with a 0.2 mm sagitta.
      {Arc(0.0002, Line(0, 0, 0, 100, 0, 0)), Line(110, -1, 0, 110, 1, 0), {}},
      {Arc(0.0002, Line(0, 0, 0, 100, 0, 0)), Line(-25, -1, 0, -25, 1, 0), {}},
      // A 2 cm arc: the far side of its circle (radius 0.25).
      {Arc(0.0002, Line(0, 0, 0, 0.02, 0, 0)), Line(-1, -0.3, 0, 1, -0.3, 0), {}},
      {Arc(0.0002, Line(0, 0, 0, 0.02, 0, 0)), Line(-1, -0.1, 0, 1, -0.1, 0), {}},
      // The half circle (0,0) -> (2,0) through (1,-1): points of its circle
      // 0.0002 beyond both ends are not on it ...
      {Arc(-1, Line(0, 0, 0, 2, 0, 0)), Line(-1, 0.0002, 0, 3, 0.0002, 0), {}},
      // ... those within 0.0001 of an end count as that end.
      {Arc(-1, Line(0, 0, 0, 2, 0, 0)),
       Line(-1, 0.00005, 0, 3, 0.00005, 0),
       {{2 - 1.25e-9, 0.00005, 0}, {1.25e-9, 0.00005, 0}}},
      // A point on the arc itself is kept as before.
      {Arc(0.0002, Line(0, 0, 0, 100, 0, 0)), Line(50, -1, 0, 50, 1, 0), {{50, 0.0002, 0}}},
  };
  for (const Placement& pl : Placements()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << pl << ", " << c.arc << " x " << c.line);
      std::vector<Point3d> want;
      for (const Point3d& p : c.want) want.push_back(pl.Put(p));
      ExpectSamePlanPoints(Points(pl.Put(c.arc).Crossing(pl.Put(c.line))), want,
                           1e-8 + 16 * pl.Slack());
    }
  }
}

TEST(CurveCrossingMends, ArcArcCrossingsStayOnBothArcs) {
  // A flat arc and a circle's arc whose circles meet 10 m past the flat
  // arc's end: no point.
  const Arc flat(0.0002, Line(0, 0, 0, 100, 0, 0));
  const Arc round(-1, Line(109, 0.5, 0, 111, 0.5, 0));
  for (const Placement& pl : Placements()) {
    SCOPED_TRACE(pl);
    EXPECT_TRUE(Points(pl.Put(flat).Crossing(pl.Put(round))).empty());
    EXPECT_TRUE(Points(pl.Put(round).Crossing(pl.Put(flat))).empty());
  }
}

// ---- the box holds the arc ----------------------------------------------------

TEST(CurveCrossingMends, BoxHoldsEveryPointOfTheArc) {
  const std::vector<Arc> arcs = {
      // The short arc of the lot below, which reaches x = 0 between its ends.
      Arc(-0.008555, Line(0.01519, 10.07365, 0, 0.00381, 9.81284, 0)),
      Arc(0.0002, Line(0, 0, 0, 0.02, 0, 0)),
      Arc(-1, Line(0, 0, 0, 2, 0, 0)),
      Arc(3, Line(0, 0, 0, 2, 0.5, 0)),  // larger than a half circle
      Arc(0.003, Line(0, 0, 0, 1, 1, 0)),
  };
  for (const Placement& pl : Placements()) {
    for (const Arc& a0 : arcs) {
      SCOPED_TRACE(testing::Message() << pl << ", " << a0);
      const Arc a = pl.Put(a0);
      const KelLib::BoundingBox box = a.GetBoundingBox();
      const double len = a.Length();
      for (int k = 0; k <= 2000; ++k) {
        const Point3d p = a.InterpolateDist(len * k / 2000);
        ASSERT_TRUE(box.ContainsXY(p)) << k << " " << p;
      }
    }
  }
}

TEST(CurveCrossingMends, PointInsideALotWithAShortArcSide) {
  for (const Placement& pl : Placements()) {
    SCOPED_TRACE(pl);
    KelLib::PolyArc lot;
    const Point3d v[] = {{0.00381, 9.81284, 0}, {0.5, 0, 0},         {10, 0, 0},
                         {10, 10.07365, 0},     {0.01519, 10.07365, 0}, {0.00381, 9.81284, 0}};
    const double c[] = {0, 0, 0, 0, -0.008555};
    lot.Append(pl.Put(v[0]), 0, false);
    for (int i = 1; i < 6; ++i) lot.Append(pl.Put(v[i]), pl.mirror ? -c[i - 1] : c[i - 1], false);
    const Point3d p = pl.Put(Point3d(0.002, 9.9, 0));
    EXPECT_EQ(lot.PointInPoly(p, false, false), PointContainment::Inside);
    if (pl.offset.X == 0) {
      EXPECT_EQ(lot.PointInPoly(p, true, false), PointContainment::Inside);
    }
  }
}

}  // namespace

namespace {

// ---- sides of large arcs, three-point arcs ----------------------------------

TEST(CurveCrossingMends, SideOfAnArcLargerThanAHalfCircleNearAnEndRadius) {
  struct Case {
    Point3d p;
    int want;
  };
  const Arc a0(-0.40954, Line(73.6526, -0.8885, 0, 73.8609, -0.6412, 0));
  const std::vector<Case> cases = {
      {{73.64555, -0.89896, 0}, 1},  // 7.8 mm outside, beyond the arc near its start
      {{74.1392, -1.0870, 0}, 1},    // beyond the arc's middle
      {{73.68026, -0.70042, 0}, -1}, // outside the circle in the gap between the ends
      {{73.7567, -0.7648, 0}, -1},   // the chord's midpoint: inside the circle
  };
  for (const Placement& pl : Placements()) {
    const Arc a = pl.Put(a0);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << pl << ", " << c.p);
      // Mirroring swaps left and right.
      EXPECT_EQ(a.Side(pl.Put(c.p), false), pl.mirror ? -c.want : c.want);
    }
  }
}

TEST(CurveCrossingMends, ThreePointArcBowsThroughItsThirdPoint) {
  for (const Placement& pl : Placements()) {
    SCOPED_TRACE(pl);
    const Point3d m = pl.Put(Point3d(9.9999, -0.0008, 0));
    const Arc a(pl.Put(Line(0, 0, 0, 10, 0, 0)), m);
    // South of the chord (north when mirrored): right of travel.
    EXPECT_EQ(a.curvature < 0, !pl.mirror) << a.curvature;
    const double tol = 1e-9 + 16 * pl.Slack();
    EXPECT_NEAR(a.Center().DistanceToXY(m), a.Radius(), tol);
  }
}

}  // namespace
