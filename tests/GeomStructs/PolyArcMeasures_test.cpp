// PolyArc measures and queries along the arcs: checked against the same
// outline split into many chords (walked independently from centres and
// angles), against whole circles, on the worked cases, and again at survey
// grid coordinates.
#include "GeomStructs/PolyArcTestShapes.h"
#include "support/TestSupport.h"

#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/Kel/KelExceptions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

using KelLib::Arc;
using KelLib::Line;
using KelLib::Point3d;
using KelLibTest::kPi;
using KelLib::PointContainment;
using KelLib::PolyArc;
using KelLib::PolyLine;
using KelLibTest::kGridShift;

constexpr unsigned DenseChords = 100000;

// A bulge circle of radius r about c: two half circles, clockwise or not.
PolyArc Circle2(const Point3d& c, double r, bool clockwise) {
  PolyArc pa;
  pa.Append(c + Point3d(-r, 0, 0), 0, false);
  pa.Append(c + Point3d(r, 0, 0), 0, false);
  pa.Append(c + Point3d(-r, 0, 0), 0, false);
  pa.SetBulgeAt(0, clockwise ? -1.0 : 1.0);
  pa.SetBulgeAt(1, clockwise ? -1.0 : 1.0);
  return pa;
}

TEST(PolyArcMeasures, FullCircleFromTwoHalfCircles) {
  for (const Point3d& shift : {Point3d(), kGridShift}) {
    for (bool clockwise : {false, true}) {
      SCOPED_TRACE(clockwise ? "clockwise" : "counterclockwise");
      const double r = 7.5;
      const PolyArc pa = Circle2(shift, r, clockwise);
      // Relative 1e-12: a few roundings of atan/sin on values near 1.
      EXPECT_NEAR(kPi * r * r, pa.Area(), 1e-12 * kPi * r * r);
      EXPECT_NEAR(2 * kPi * r, pa.GeomLength(), 1e-12 * 2 * kPi * r);
      EXPECT_EQ(clockwise, pa.GoesClockwise());
      EXPECT_EQ(PointContainment::Inside, pa.PointInPoly(shift + Point3d(0, 7.4, 0), true, false));
      EXPECT_EQ(PointContainment::Outside, pa.PointInPoly(shift + Point3d(5.4, 5.4, 0), true, false));
      EXPECT_EQ(PointContainment::OnBoundary,
                pa.PointInPoly(shift + Point3d(0, -7.50005, 0), true, true));
      EXPECT_NEAR(1.0, pa.Distance(shift + Point3d(0, 8.5, 0)), 1e-9);
    }
  }
}

// Every measure against the same outline as 100,000 chords.
TEST(PolyArcMeasures, AgreeWithTheDenseOutline) {
  for (unsigned seed : {1u, 2u, 3u}) {
    for (const Point3d& shift : {Point3d(), kGridShift}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (shift.X != 0 ? " on the grid" : ""));
      const KelLibTest::BulgeChain chain = KelLibTest::RandomRing(seed);
      const PolyArc pa = chain.Build(shift);
      const PolyLine dense = chain.Dense(DenseChords, shift);
      const double sagitta = chain.DenseSagitta(DenseChords);
      ASSERT_TRUE(pa.HasCurves());
      // The dense chords are shorter than their arcs by about L theta^2 / 24
      // each, far below 1e-6 relative for arcs cut into thousands of chords.
      EXPECT_NEAR(dense.GeomLength(), pa.GeomLength(), 1e-6 * pa.GeomLength());
      EXPECT_NEAR(dense.Area(), pa.Area(), 1e-6 * pa.Area());
      EXPECT_NEAR(pa.GeomLength(), pa.GeomLengthAtVertex(1000), 0.0);

      std::mt19937 rng(seed);
      std::uniform_real_distribution<double> coord(-140.0, 140.0);
      int inside = 0;
      for (int k = 0; k < 200; ++k) {
        const Point3d p = Point3d(coord(rng), coord(rng), 0.0) + shift;
        const double chordDist = dense.Distance(p);
        const double d = pa.Distance(p);
        // The arcs and their dense chords lie within the sagitta of each other.
        EXPECT_LE(d, chordDist + sagitta + 1e-9);
        EXPECT_GE(d, chordDist - sagitta - 1e-9);
        double nearest = 0.0, station = 0.0;
        int side = 0;
        pa.NearestArc(p, &nearest, &station, &side);
        EXPECT_NEAR(d, nearest, 1e-9);
        // The station names a point at that distance.
        EXPECT_NEAR(d, pa.InterpolateDist(station).DistanceToXY(p), 1e-6);
        if (chordDist < 1e-3) continue;
        const PointContainment expected = dense.PointInPoly(p, false, false);
        EXPECT_EQ(expected, pa.PointInPoly(p, true, false)) << p.X << " " << p.Y;
        EXPECT_EQ(expected, pa.PointInPoly(p, false, true));
        // Inside lies left of a counterclockwise ring, right of a clockwise one.
        const int wantSide = (expected == PointContainment::Inside) == pa.GoesClockwise() ? 1 : -1;
        EXPECT_EQ(wantSide, side) << p.X - shift.X << " " << p.Y - shift.Y << " d " << d;
        if (expected == PointContainment::Inside) ++inside;
      }
      EXPECT_GT(inside, 20);

      // Points along the path: on the dense outline, with its direction.
      for (int k = 1; k < 50; ++k) {
        const double s = pa.GeomLength() * k / 50.0;
        const Point3d q = pa.InterpolateDist(s);
        EXPECT_LT(dense.Distance(q), 1e-6);
        const Point3d t = pa.GetTangentVectorAtDist(s);
        const Point3d ahead = pa.InterpolateDist(s + 1e-4);
        const Point3d dir = (ahead - q) * 1e4;
        EXPECT_NEAR(t.X, dir.X, 1e-3);
        EXPECT_NEAR(t.Y, dir.Y, 1e-3);
        const Point3d nrm = pa.GetNormalVectorAtDist(s);
        EXPECT_NEAR(t.Y, nrm.X, 0.0);
        EXPECT_NEAR(-t.X, nrm.Y, 0.0);
      }
    }
  }
}

TEST(PolyArcMeasures, SquareWithOneArcSide) {
  // Side 10; the first side carries the arc through (5, +-2).
  const Arc bow(2.0, Line(Point3d(0, 0, 0), Point3d(10, 0, 0)));
  const double segment = bow.Area();
  struct Case {
    const char* name;
    bool clockwise;
    double curvature;
    double area;
  };
  const Case cases[] = {
      {"ccw, bows in", false, 2.0, 100 - segment},
      {"ccw, bows out", false, -2.0, 100 + segment},
      {"cw, bows out", true, 2.0, 100 + segment},
      {"cw, bows in", true, -2.0, 100 - segment},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolyArc pa;
    const Point3d ring[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    const Point3d cw[] = {{10, 0, 0}, {0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    for (const Point3d& p : c.clockwise ? cw : ring) pa.Append(p, 0, false);
    pa.SetCurvatureAt(0, c.curvature);
    EXPECT_NEAR(c.area, pa.Area(), 1e-12 * c.area);
    // (5, 1) is inside only when the arc does not bow in over it.
    const bool in = c.area > 100;
    EXPECT_EQ(in ? PointContainment::Inside : PointContainment::Outside,
              pa.PointInPoly(Point3d(5, 1, 0), true, false));
  }
  PolyArc straight;
  for (const Point3d& p : {Point3d(0, 0, 0), Point3d(3, 4, 0), Point3d(3, 0, 0)})
    straight.Append(p, 0, false);
  EXPECT_EQ(9.0, straight.GeomLength());
  EXPECT_EQ(6.0, straight.Area());
}

TEST(PolyArcMeasures, RayThroughVerticesAndExtremes) {
  // A diamond with arcs on two sides: the ray through its top and bottom
  // vertices and through a vertex on the side must count right.
  PolyArc diamond;
  for (const Point3d& p : {Point3d(0, -5, 0), Point3d(5, 0, 0), Point3d(0, 5, 0),
                           Point3d(-5, 0, 0), Point3d(0, -5, 0)})
    diamond.Append(p, 0, false);
  diamond.SetBulgeAt(0, 0.3);   // bows out on the lower right
  diamond.SetBulgeAt(2, -0.2);  // bows in on the upper left
  struct Case {
    Point3d p;
    PointContainment want;
  };
  const Case cases[] = {
      {{-3, 5, 0}, PointContainment::Outside}, {{-3, -5, 0}, PointContainment::Outside},
      {{-3, 0, 0}, PointContainment::Inside},  {{-6, 0, 0}, PointContainment::Outside},
      {{4, 0, 0}, PointContainment::Inside},   {{0, 0, 0}, PointContainment::Inside},
      {{4, -2, 0}, PointContainment::Inside},  // under the outward bow
  };
  for (const Point3d& shift : {Point3d(), kGridShift}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.p.X) + " " + std::to_string(c.p.Y));
      PolyArc pa = diamond;
      pa.Move(shift);
      EXPECT_EQ(c.want, pa.PointInPoly(c.p + shift, false, false));
    }
  }
  // A circle whose ray passes exactly through its top: not inside.
  const PolyArc circle = Circle2(Point3d(), 2.0, false);
  EXPECT_EQ(PointContainment::Outside, circle.PointInPoly(Point3d(-1, 2, 0), false, false));
  EXPECT_EQ(PointContainment::Outside, circle.PointInPoly(Point3d(-3, 0, 0), false, false));
  EXPECT_EQ(PointContainment::Inside, circle.PointInPoly(Point3d(-1.5, 0, 0), false, false));
}

TEST(PolyArcQueries, DistanceOfStraightChainsIsThePolylines) {
  // The segments beside the nearest vertex must count even when that
  // vertex is the corner of their box (its squared distance is the box's).
  const PolyArc pa = [] {
    PolyArc p;
    p.Append(Point3d(-31.856016206151946, -55.176238595792654, 0), 0, false);
    p.Append(Point3d(0, -94.600809820707781, 0), 0, false);
    return p;
  }();
  EXPECT_NEAR(40.546, pa.Distance(Point3d(39.532876332447415, -103.60635642817599, 0)), 1e-3);
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> u(-100.0, 100.0);
  for (const Point3d& at : {Point3d(), kGridShift})
    for (int k = 0; k < 3000; ++k) {
      PolyLine pl;
      for (unsigned i = 0; i < 2u + k % 9; ++i) pl.Append(at + Point3d(u(rng), u(rng), 0));
      const Point3d q = at + Point3d(u(rng), u(rng), 0);
      const double want = pl.Distance(q);
      ASSERT_NEAR(want, PolyArc(pl).Distance(q), 1e-9 * (1.0 + want)) << "case " << k;
    }
}

TEST(PolyArcQueries, DistanceTiesAreJudgedAgainstTheNearestSegment) {
  // Segment 0 ends 0.9e-4 above the point (middle 1 away), segment 1 runs
  // through it (middle 5 away), segment 2 passes 1.5e-4 beside it (middle
  // 1.5e-4 away). Within the tolerance of the nearest are segments 0 and
  // 1; segment 0 has the nearer middle. Segment 2 lies beyond the
  // tolerance, and must not win by a tie with segment 0 (whatever the
  // order of the segments).
  for (const Point3d& at : {Point3d(), kGridShift})
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "at " << at.X << (reversed ? " reversed" : ""));
      PolyArc pa;
      for (const Point3d& p : {Point3d(-2, 0.9e-4, 0), Point3d(0, 0.9e-4, 0), Point3d(0, -10, 0),
                               Point3d(0.0003, 10, 0)})
        pa.Append(p + at, 0, false);
      if (reversed) pa.Reverse();
      double d = -1, station = -1;
      int side = 7;
      const unsigned want = reversed ? 2u : 0u;
      EXPECT_EQ(want, pa.NearestArc(at, &d, &station, &side));
      EXPECT_NEAR(0.9e-4, d, 1e-9);
    }
}

TEST(PolyArcQueries, WorkedCases) {
  PolyArc corner;
  for (const Point3d& p : {Point3d(0, 0, 0), Point3d(10, 0, 0), Point3d(10, 10, 0)})
    corner.Append(p, 0, false);
  double d = 0, station = -1;
  int side = 0;
  // Equally near both segments at vertex B: segment 1 has the nearer middle.
  EXPECT_EQ(1u, corner.NearestArc(Point3d(12, -1, 0), &d, &station, &side));
  EXPECT_NEAR(std::sqrt(5.0), d, 1e-12);
  EXPECT_EQ(1, side);  // the outside of the left turn
  EXPECT_NEAR(10.0, station, 1e-12);
  EXPECT_EQ(1, corner.Side(Point3d(12, -1, 0)));
  EXPECT_EQ(-1, corner.Side(Point3d(5, 1, 0)));

  PolyArc single;
  single.Append(Point3d(0, 0, 0), 0, false);
  station = 42;
  EXPECT_EQ(0u, single.NearestArc(Point3d(3, 4, 12), &d, &station, &side));
  EXPECT_EQ(13.0, d);
  EXPECT_EQ(42.0, station);
  EXPECT_EQ(0, side);

  unsigned index = 9;
  double place = -1;
  EXPECT_EQ(0.0, corner.InterpolateDist(0, &index, &place).X);
  EXPECT_EQ(0u, index);
  const Point3d end = corner.InterpolateDist(25, &index, &place);
  EXPECT_EQ(10.0, end.Y);
  EXPECT_EQ(1u, index);

  // A semicircle from (0, 0) to (2, 0) through (1, -1).
  PolyArc half(Arc(-1.0, Line(Point3d(0, 0, 0), Point3d(2, 0, 0))));
  const Point3d mid = half.Interpolate(0.5, &index, &place);
  EXPECT_NEAR(1.0, mid.X, 1e-12);
  EXPECT_NEAR(-1.0, mid.Y, 1e-12);
  EXPECT_NEAR(kPi / 2, place, 1e-12);

  PolyArc line(Line(Point3d(0, 0, 0), Point3d(10, 0, 0)));
  const Point3d n = line.GetNormalVectorAtDist(3);
  EXPECT_EQ(0.0, n.X);
  EXPECT_EQ(-1.0, n.Y);
  EXPECT_EQ(PointContainment::Outside, line.PointInPoly(Point3d(5, 0, 0), false, true));
  EXPECT_EQ(PointContainment::Outside, corner.PointInPoly(Point3d(9, 1, 0), false, false));

  const PolyArc empty;
  EXPECT_EQ(0.0, empty.GeomLength());
  EXPECT_EQ(0.0, empty.Area());
  EXPECT_EQ(0.0, empty.Distance(Point3d(1, 1, 1)));
  EXPECT_EQ(0u, empty.NearestArc(Point3d(1, 1, 1), nullptr, nullptr, nullptr));
  EXPECT_EQ(0.0, empty.InterpolateDist(5).X);
  EXPECT_EQ(0.0, empty.GetTangentVectorAtDist(5).X);
}

TEST(PolyArcQueries, BoundingBoxAndBulges) {
  PolyArc pa = Circle2(Point3d(), 3.0, false);
  const KelLib::BoundingBox box = pa.GetBoundingBox();
  EXPECT_EQ(-3.0f, box.MinY);
  EXPECT_EQ(3.0f, box.MaxY);
  EXPECT_EQ(-3.0f, box.MinX);
  EXPECT_NEAR(1.0, pa.BulgeAt(0), 1e-12);
  PolyArc tiny(Arc(0.00005, Line(Point3d(0, 0, 0), Point3d(2, 0, 0))));
  EXPECT_EQ(0.0, tiny.BulgeAt(0));
  EXPECT_THROW(tiny.BulgeAt(1), KelLib::KelExpRange);
  EXPECT_THROW(tiny.ArcAt(1), KelLib::KelExpRange);
  EXPECT_THROW(tiny.SetBulgeAt(1, 0.5), KelLib::KelExpRange);
  // The bulge is set over the 3-D chord.
  PolyArc sloped(Line(Point3d(0, 0, 0), Point3d(4, 0, 3)));
  sloped.SetBulgeAt(0, 0.5);
  EXPECT_NEAR(-1.25, sloped.CurvatureAt(0), 1e-12);
}

}  // namespace

namespace {

// Found by fuzzing: a long, nearly straight arc (radius about 1.6e7) whose
// far centre defeated the sector test through the chord crossing, so that
// points beside the arc were measured to its ends (250 instead of 0.0006).
TEST(PolyArcQueries, NearlyStraightLongArc) {
  for (const Point3d& shift : {Point3d(), kGridShift}) {
    PolyArc pa(Arc(-0.001953125, Line(Point3d(-2.0625, -0.015625, 0) + shift,
                                      Point3d(499.984375, -0.015625, 0) + shift)));
    // The arc bows down by the sagitta: at x = 250 it is at about -0.017578.
    const Point3d q = Point3d(250, -0.017, 0) + shift;
    EXPECT_NEAR(0.000578, pa.Distance(q), 1e-5);
    double d = 0, station = 0;
    int side = 0;
    pa.NearestArc(q, &d, &station, &side);
    EXPECT_NEAR(252.0625, station, 1e-3);
    EXPECT_EQ(-1, side);  // above the arc: left of travel towards +X
    const Point3d onArc = pa.InterpolateDist(station);
    EXPECT_NEAR(d, onArc.DistanceToXY(q), 1e-9);
    EXPECT_EQ(PointContainment::Outside, pa.PointInPoly(q, true, true));  // not closed
  }
}

}  // namespace
