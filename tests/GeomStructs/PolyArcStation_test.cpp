// Plan stationing of polyarcs along the true arcs: stations and offsets on a
// tangent-curve-tangent alignment worked out from its centre, radius and
// angles, in both curve directions, the point at a station and offset,
// round trips, a circle of two half circles, a corner's dead zone, straight
// chains agreeing with the polyline, errors, and grid-coordinate copies.
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/Kel/KelExceptions.h>

#include "GeomStructs/PolyArcTestShapes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using KelLib::Point3d;
using KelLib::PolyArc;
using KelLib::PolyLine;
using KelLib::StationOffsetResult;

using KelLibTest::kPi;
const Point3d Shifts[] = {{0, 0, 0}, KelLibTest::kGridShift};

// The shapes are a few hundred metres across: 1e-9 of that.
constexpr double Tol = 1e-9 * 300;

// East 100 to the curve, a quarter circle of radius 50 about (100, 50)
// turning left to (150, 50), north 100. Heights 0, 10, 20, 30 at the
// vertices. `mirror` reflects it in the X axis: the curve turns right.
PolyArc Alignment(const Point3d& shift, bool mirror) {
  const double m = mirror ? -1.0 : 1.0;
  const double sagitta = 50 * (1 - std::cos(kPi / 4));  // bows right of the chord for a left turn
  PolyArc pa;
  pa.Append(Point3d(shift.X, shift.Y, 0), 0.0, false);
  pa.Append(Point3d(shift.X + 100, shift.Y, 10), 0.0, false);
  pa.Append(Point3d(shift.X + 150, shift.Y + m * 50, 20), -m * sagitta, false);
  pa.Append(Point3d(shift.X + 150, shift.Y + m * 150, 30), 0.0, false);
  return pa;
}
constexpr double CurveLength = 50 * kPi / 2;
constexpr double Total = 200 + CurveLength;

// The point at `radius` from the curve's centre, `angle` into the curve.
Point3d OnCurve(double angle, double radius) {
  return {100 + radius * std::sin(angle), 50 - radius * std::cos(angle), 0};
}

struct StationCase {
  const char* what;
  Point3d point;
  double station, offset;
  unsigned segment;
  bool perpendicular;
  Point3d foot;
};

TEST(PolyArcStationOffset, CasesOnATangentCurveTangentAlignment) {
  const Point3d f45 = OnCurve(kPi / 4, 50), f30 = OnCurve(kPi / 6, 50);
  const StationCase cases[] = {
      {"right of the first tangent", {50, -3, 0}, 50, 3, 0, true, {50, 0, 5}},
      {"left of the first tangent", {50, 4, 0}, 50, -4, 0, true, {50, 0, 5}},
      {"outside the curve", OnCurve(kPi / 4, 60), 100 + 50 * kPi / 4, 10, 1, true,
       {f45.X, f45.Y, 15}},
      {"inside the curve", OnCurve(kPi / 6, 20), 100 + 50 * kPi / 6, -30, 1, true,
       {f30.X, f30.Y, 10 + 10.0 / 3}},
      {"on the curve", OnCurve(kPi / 3, 50), 100 + 50 * kPi / 3, 0, 1, true,
       {OnCurve(kPi / 3, 50).X, OnCurve(kPi / 3, 50).Y, 10 + 20.0 / 3}},
      {"left of the second tangent", {147, 100, 0}, 150 + CurveLength, -3, 2, true,
       {150, 100, 25}},
      // Beyond the curve's centre: the second tangent is nearer than the
      // curve's end or the first tangent.
      {"inside, beyond the centre", {90, 70, 0}, 120 + CurveLength, -60, 2, true, {150, 70, 22}},
      // Chain ends: the side of the end tangent's line.
      {"before the start", {-3, 4, 0}, 0, -5, 0, false, {0, 0, 0}},
      {"beyond the end", {153, 154, 0}, Total, 5, 2, false, {150, 150, 30}},
  };
  for (const bool mirror : {false, true}) {
    const double m = mirror ? -1.0 : 1.0;
    for (const Point3d& shift : Shifts) {
      const PolyArc pa = Alignment(shift, mirror);
      for (const StationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << (mirror ? " (right turn)" : "")
                                        << " shifted by " << shift.X);
        const StationOffsetResult r =
            pa.StationOffset(Point3d(shift.X + c.point.X, shift.Y + m * c.point.Y, 7.0));
        EXPECT_NEAR(c.station, r.Station, Tol);
        EXPECT_NEAR(m * c.offset, r.Offset, Tol);
        EXPECT_EQ(c.segment, r.Segment);
        EXPECT_EQ(c.perpendicular, r.Perpendicular);
        EXPECT_NEAR(shift.X + c.foot.X, r.Foot.X, Tol);
        EXPECT_NEAR(shift.Y + m * c.foot.Y, r.Foot.Y, Tol);
        EXPECT_NEAR(c.foot.Z, r.Foot.Z, Tol);
      }
    }
  }
}

TEST(PolyArcPointAt, StationsOffsetsAndExtension) {
  struct Case {
    double station, offset;
    bool extend;
    Point3d want;
  };
  const Point3d out = OnCurve(kPi / 4, 60), in = OnCurve(kPi / 2, 45);
  const Case cases[] = {
      {50, 3, false, {50, -3, 5}},
      {100 + 50 * kPi / 4, 10, false, {out.X, out.Y, 15}},  // along the radius
      {100 + CurveLength, -5, false, {in.X, in.Y, 20}},    // at a vertex: the next segment
      {150 + CurveLength, -3, false, {147, 100, 25}},
      {0, -1, false, {0, 1, 0}},
      {Total, 0, false, {150, 150, 30}},
      {-10, 2, true, {-10, -2, -1}},        // along the first tangent and its grade
      {Total + 10, 1, true, {151, 160, 31}},
  };
  for (const bool mirror : {false, true}) {
    const double m = mirror ? -1.0 : 1.0;
    for (const Point3d& shift : Shifts) {
      const PolyArc pa = Alignment(shift, mirror);
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "station " << c.station << " offset " << c.offset
                                        << (mirror ? " (right turn)" : ""));
        const Point3d p = pa.PointAt(c.station, m * c.offset, c.extend);
        EXPECT_NEAR(shift.X + c.want.X, p.X, Tol);
        EXPECT_NEAR(shift.Y + m * c.want.Y, p.Y, Tol);
        EXPECT_NEAR(c.want.Z, p.Z, Tol);
      }
    }
  }
}

TEST(PolyArcPointAt, ArcExtensionFollowsTheEndTangent) {
  // A lone quarter circle about (0, 0) from (50, 0) counterclockwise to
  // (0, 50): it leaves heading north and arrives heading west.
  PolyArc pa;
  pa.Append(Point3d(50, 0, 0), 0.0, false);
  pa.Append(Point3d(0, 50, 0), -50 * (1 - std::cos(kPi / 4)), false);
  const Point3d before = pa.PointAt(-10, 2, true);  // start tangent north, right is east
  EXPECT_NEAR(52, before.X, Tol);
  EXPECT_NEAR(-10, before.Y, Tol);
  const Point3d after = pa.PointAt(CurveLength + 10, 2, true);  // end tangent west, right north
  EXPECT_NEAR(-10, after.X, Tol);
  EXPECT_NEAR(52, after.Y, Tol);
}

TEST(PolyArcStationOffset, RoundTripsAwayFromDeadZones) {
  std::mt19937 rng(16);
  std::uniform_real_distribution<double> ux(-40, 200), uy(-40, 190), us(0, Total), uo(-30, 30);
  for (const bool mirror : {false, true}) {
    const PolyArc local = Alignment(Point3d(), mirror);
    const PolyArc far = Alignment(KelLibTest::kGridShift, mirror);
    int perpendicular = 0;
    for (int k = 0; k < 400; ++k) {
      const Point3d p(ux(rng), uy(rng) * (mirror ? -1 : 1), 0);
      const StationOffsetResult r = local.StationOffset(p);
      // The same answers far away.
      const StationOffsetResult g = far.StationOffset(p + KelLibTest::kGridShift);
      EXPECT_NEAR(r.Station, g.Station, Tol);
      EXPECT_NEAR(r.Offset, g.Offset, Tol);
      EXPECT_EQ(r.Segment, g.Segment);
      if (!r.Perpendicular) continue;
      ++perpendicular;
      const Point3d back = local.PointAt(r.Station, r.Offset);
      EXPECT_NEAR(p.X, back.X, Tol);
      EXPECT_NEAR(p.Y, back.Y, Tol);
      const Point3d backFar = far.PointAt(g.Station, g.Offset);
      EXPECT_NEAR(p.X, backFar.X - KelLibTest::kGridShift.X, Tol);
      EXPECT_NEAR(p.Y, backFar.Y - KelLibTest::kGridShift.Y, Tol);
    }
    EXPECT_GT(perpendicular, 200);
    // Set out within 30 of the alignment (less than the radius, and the
    // tangents far apart), every point comes back to its station.
    for (int k = 0; k < 400; ++k) {
      const double s = us(rng), o = uo(rng);
      for (const PolyArc* pa : {&local, &far}) {
        const StationOffsetResult r = pa->StationOffset(pa->PointAt(s, o));
        EXPECT_NEAR(s, r.Station, Tol);
        EXPECT_NEAR(o, r.Offset, Tol);
      }
    }
  }
}

TEST(PolyArcStationOffset, CircleOfTwoHalfCircles) {
  // (0, 0) to (100, 0) over the top, back under the bottom: clockwise about
  // (50, 0) with radius 50, so the centre is on the right of travel.
  for (const Point3d& shift : Shifts) {
    PolyArc pa;
    pa.Append(shift, 0.0, false);
    pa.Append(Point3d(shift.X + 100, shift.Y, 0), 50.0, false);
    pa.Append(shift, 50.0, false);
    const StationOffsetResult top = pa.StationOffset(Point3d(shift.X + 50, shift.Y + 60, 0));
    EXPECT_EQ(0u, top.Segment);
    EXPECT_NEAR(25 * kPi, top.Station, Tol);
    EXPECT_NEAR(-10, top.Offset, Tol);
    const StationOffsetResult bottom = pa.StationOffset(Point3d(shift.X + 50, shift.Y - 45, 0));
    EXPECT_EQ(1u, bottom.Segment);
    EXPECT_NEAR(75 * kPi, bottom.Station, Tol);
    EXPECT_NEAR(5, bottom.Offset, Tol);
    EXPECT_TRUE(bottom.Perpendicular);
    for (double s = 0; s <= 100 * kPi; s += 100 * kPi / 37) {
      for (double o : {-20.0, 0.0, 15.0}) {
        const StationOffsetResult r = pa.StationOffset(pa.PointAt(s, o));
        EXPECT_NEAR(s, r.Station, Tol);
        EXPECT_NEAR(o, r.Offset, Tol);
      }
    }
    const Point3d end = pa.PointAt(100 * kPi, 0);
    EXPECT_NEAR(shift.X, end.X, Tol);
    EXPECT_NEAR(shift.Y, end.Y, Tol);
    EXPECT_THROW(pa.PointAt(100 * kPi + 0.001, 0), KelLib::KelExpRange);
  }
}

TEST(PolyArcStationOffset, CornerDeadZoneLiesOutsideTheTurn) {
  // East to (100, 0), then a half circle over the top to (200, 0): the path
  // turns left from east to north at (100, 0), so the dead zone south-east
  // of it is on the right.
  for (const Point3d& shift : Shifts) {
    PolyArc pa;
    pa.Append(shift, 0.0, false);
    pa.Append(Point3d(shift.X + 100, shift.Y, 0), 0.0, false);
    pa.Append(Point3d(shift.X + 200, shift.Y, 0), 50.0, false);
    const StationOffsetResult r = pa.StationOffset(Point3d(shift.X + 103, shift.Y - 4, 0));
    EXPECT_FALSE(r.Perpendicular);
    EXPECT_EQ(0u, r.Segment);
    EXPECT_NEAR(100, r.Station, Tol);
    EXPECT_NEAR(5, r.Offset, Tol);
    EXPECT_EQ(shift.X + 100, r.Foot.X);
  }
}

TEST(PolyArcStationOffset, ClosedLensHasACornerAtItsClosingVertex) {
  // Two arcs of sagitta 20 over (0, 0) - (100, 0), east under the bottom
  // and back west over the top: counterclockwise, so the outside of both
  // corners is right of travel. (-5, 5) is in the dead zone at (0, 0) but
  // left of the first arc's tangent line there: only the closing corner
  // gives it the outside's sign.
  for (const Point3d& shift : Shifts) {
    PolyArc pa;
    pa.Append(shift, 0.0, false);
    pa.Append(Point3d(shift.X + 100, shift.Y, 0), -20.0, false);
    pa.Append(shift, -20.0, false);
    const StationOffsetResult r = pa.StationOffset(Point3d(shift.X - 5, shift.Y + 5, 0));
    EXPECT_FALSE(r.Perpendicular);
    EXPECT_NEAR(std::sqrt(50.0), r.Offset, Tol);
    // The closing vertex is both the start and the end.
    const KelLib::Line chord(Point3d(0, 0, 0), Point3d(100, 0, 0));
    const double total = 2 * KelLib::Arc(-20.0, chord).Length();
    EXPECT_TRUE(std::fabs(r.Station) < Tol || std::fabs(r.Station - total) < Tol) << r.Station;
  }
}

TEST(PolyArcStationOffset, StraightChainAgreesWithThePolyline) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-20, 120);
  for (const Point3d& shift : Shifts) {
    PolyLine pl(0);
    for (const Point3d& p : {Point3d(0, 0, 0), Point3d(40, 10, 4), Point3d(60, 80, 9),
                             Point3d(100, 60, 2), Point3d(100, 100, 5)})
      pl.Append(p + shift);
    const PolyArc pa(pl);
    for (int k = 0; k < 300; ++k) {
      const Point3d p = Point3d(u(rng), u(rng), 0) + shift;
      const StationOffsetResult a = pa.StationOffset(p), b = pl.StationOffset(p);
      EXPECT_NEAR(b.Station, a.Station, Tol);
      EXPECT_NEAR(b.Offset, a.Offset, Tol);
      EXPECT_EQ(b.Segment, a.Segment);
      EXPECT_EQ(b.Perpendicular, a.Perpendicular);
      EXPECT_NEAR(b.Foot.Z, a.Foot.Z, Tol);
      const double s = u(rng) + 20, o = u(rng) / 10;
      const Point3d x = pa.PointAt(s, o), y = pl.PointAt(s, o);
      EXPECT_NEAR(y.X, x.X, Tol);
      EXPECT_NEAR(y.Y, x.Y, Tol);
      EXPECT_NEAR(y.Z, x.Z, Tol);
    }
  }
}

TEST(PolyArcStationOffset, Errors) {
  const PolyArc pa = Alignment(Point3d(), false);
  EXPECT_THROW(pa.PointAt(std::nan(""), 0, true), KelLib::KelExpRange);
  EXPECT_THROW(pa.PointAt(-0.001, 0), KelLib::KelExpRange);
  EXPECT_THROW(pa.PointAt(Total + 0.001, 0), KelLib::KelExpRange);
  PolyArc empty, point, vertical;
  point.Append(Point3d(1, 1, 1), 0.0, false);
  vertical.Append(Point3d(1, 1, 1), 0.0, false);
  vertical.Append(Point3d(1, 1, 5), 0.0, false);
  for (const PolyArc* c : {&empty, &point, &vertical}) {
    EXPECT_THROW(c->StationOffset(Point3d(0, 0, 0)), KelLib::KelExpRange);
    EXPECT_THROW(c->PointAt(0, 0), KelLib::KelExpRange);
  }
}

}  // namespace
