// Crossings of two chains that do not depend on which chain asks, nor on
// where on the grid the chains lie: a chain passing through the other at
// one of its own vertices, and parcels sharing a collinear edge.
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/PreparedPolyLine.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "GeomEnts/GridPlacements.h"

namespace {

using KelLib::Line;
using KelLib::Point3d;
using KelLib::PointContainment;
using KelLib::PolyLine;
using KelLibTest::ExpectSamePlanPoints;
using KelLibTest::Placement;
using KelLibTest::Placements;

PolyLine Chain(const std::vector<Point3d>& pts, const Placement& pl) {
  PolyLine c;
  for (const Point3d& p : pts) c.Append(pl.Put(p));
  return c;
}

std::vector<Point3d> Points(const KelLib::Point3dArrayBase<Point3d>& a) {
  return std::vector<Point3d>(a.Data(), a.Data() + a.Length());
}

// Two grid chains, relative to (501598, 5401288), that cross once: b passes
// through a's segment 1 at its own vertex 2, 0.02 mm from the line.
const std::vector<Point3d> kA = {{0.77497597056, 0.731705742, 0},
                                 {1.19979779492, 1.6369827259, 0},
                                 {1.72100000142, 2.4904159456, 0},
                                 {2.25152559695, 3.3380848626, 0}};
const std::vector<Point3d> kB = {{2.6876792335, 3.2541187294, 0},
                                 {1.96277475875, 2.565269324, 0},
                                 {1.3061046084, 1.8110914184, 0},
                                 {0.56832707353, 1.1360474871, 0}};

TEST(ChainCrossingMends, CrossingAtAVertexOfTheOtherChainIsFoundEitherWay) {
  std::vector<Placement> places = Placements();
  places.push_back({false, Point3d(501598, 5401288, 0)});  // where they lie on the grid
  places.push_back({true, Point3d(501598, 5401288, 0)});
  for (const Placement& pl : places) {
    SCOPED_TRACE(pl);
    const PolyLine a = Chain(kA, pl), b = Chain(kB, pl);
    const auto ab = Points(a.CrossingPoints(b, nullptr));
    const auto ba = Points(b.CrossingPoints(a, nullptr));
    ASSERT_EQ(ab.size(), 1u);
    ASSERT_EQ(ba.size(), 1u);
    EXPECT_LT(ab[0].DistanceToXY(ba[0]), 1e-9);
    EXPECT_LT(ab[0].DistanceToXY(b[2]), 1e-9);  // b's vertex 2
    // With indices: the segment of the asking chain.
    KelLib::Array<int> ia, ib;
    ASSERT_EQ(a.CrossingPoints(b, &ia).Length(), 1u);
    ASSERT_EQ(b.CrossingPoints(a, &ib).Length(), 1u);
    EXPECT_EQ(ia[0], 1);
    EXPECT_EQ(ib[0], 2);  // the second of b's two segments at its vertex
    // The prepared forms give the same.
    const KelLib::PreparedPolyLine pa(a), pb(b);
    EXPECT_EQ(Points(pa.CrossingPoints(b, nullptr)).size(), 1u);
    EXPECT_EQ(Points(pb.CrossingPoints(a, nullptr)).size(), 1u);
  }
}

TEST(ChainCrossingMends, TouchingAtAVertexOfTheOtherChainIsNoCrossing) {
  // The V (0,1) (1,0.00005) (2,1) touches the level segment from above at its
  // vertex without crossing it.
  for (const Placement& pl : Placements()) {
    SCOPED_TRACE(pl);
    const PolyLine level = Chain({{-1, 0, 0}, {3, 0, 0}}, pl);
    const PolyLine vee = Chain({{0, 1, 0}, {1, 0.00005, 0}, {2, 1, 0}}, pl);
    EXPECT_EQ(level.CrossingPoints(vee, nullptr).Length(), 0u);
    EXPECT_EQ(vee.CrossingPoints(level, nullptr).Length(), 0u);
    const PolyLine through = Chain({{0, 1, 0}, {1, 0.00005, 0}, {2, -1, 0}}, pl);
    EXPECT_EQ(level.CrossingPoints(through, nullptr).Length(), 1u);
    EXPECT_EQ(through.CrossingPoints(level, nullptr).Length(), 1u);
  }
}

TEST(ChainCrossingMends, RandomChainsThroughEachOthersSegmentsAgree) {
  // Chains whose vertices are put onto the other chain's segments (within
  // the contact tolerance): the crossing sets agree whichever asks.
  std::mt19937_64 rng(20);
  std::uniform_real_distribution<double> u(0, 1);
  int withPoints = 0;
  for (int it = 0; it < 400; ++it) {
    std::vector<Point3d> a, b;
    for (int k = 0; k < 8; ++k) a.push_back({10 * u(rng), 10 * u(rng), 0});
    for (int k = 0; k < 8; ++k) {
      if (k % 2 == 1) {
        // On a's segment k / 2, moved across it by up to 0.00004.
        const Point3d& p = a[k / 2];
        const Point3d& q = a[k / 2 + 1];
        const double t = 0.2 + 0.6 * u(rng), len = p.DistanceToXY(q);
        const double off = (u(rng) - 0.5) * 8e-5 / std::max(len, 1e-9);
        b.push_back({p.X + t * (q.X - p.X) - off * (q.Y - p.Y),
                     p.Y + t * (q.Y - p.Y) + off * (q.X - p.X), 0});
      } else {
        b.push_back({10 * u(rng), 10 * u(rng), 0});
      }
    }
    for (const Placement& pl : {Placement{false, Point3d()},
                                Placement{true, Point3d(9.87e6, 9.99e6, 0)}}) {
      SCOPED_TRACE(testing::Message() << it << " " << pl);
      const PolyLine pa = Chain(a, pl), pb = Chain(b, pl);
      const auto ab = Points(pa.CrossingPoints(pb, nullptr));
      const auto ba = Points(pb.CrossingPoints(pa, nullptr));
      withPoints += !ab.empty();
      ExpectSamePlanPoints(ab, ba, 1e-6);
    }
  }
  EXPECT_GT(withPoints, 200);
}

// ---- collinear edges at grid coordinates ----------------------------------------

TEST(ChainCrossingMends, CollinearOverlapIsFoundAtGridCoordinates) {
  // A collinear pair at (9870000, 9990000), moved to the origin and to
  // the other grid places; mirrored too.
  const Line a0(2.421, 1.354, 0, 36.321, 12.654, 0), b0(16.821, 6.154, 0, 54.621, 18.754, 0);
  std::vector<Placement> places = Placements();
  places.push_back({false, Point3d(9870000, 9990000, 0)});
  places.push_back({true, Point3d(9870000, 9990000, 0)});
  for (const Placement& pl : places) {
    SCOPED_TRACE(pl);
    const Line a = pl.Put(a0), b = pl.Put(b0);
    for (const auto& [first, second] : {std::pair(a, b), std::pair(b, a)}) {
      Point3d p;
      EXPECT_EQ(first.Crossing2d(second, p, false), PointContainment::Inside);
      // The overlap starts at b's first end.
      EXPECT_NEAR(p.X, b.X1, 1e-6);
      EXPECT_NEAR(p.Y, b.Y1, 1e-6);
      EXPECT_EQ(first.Crossing2d(second, p, true), PointContainment::OnBoundary);
    }
    // The same line moved 0.0002 across (0.00019 perpendicular): distinct.
    const double nx = -11.3 / 35.73, ny = 33.9 / 35.73;  // unit normal of a0
    const Line c = pl.Put(Line(16.821 + 2e-4 * nx, 6.154 + 2e-4 * ny, 0, 54.621 + 2e-4 * nx,
                               18.754 + 2e-4 * ny, 0));
    Point3d p;
    EXPECT_EQ(a.Crossing2d(c, p, false), PointContainment::Outside);
  }
}

TEST(ChainCrossingMends, CollinearNearTheOriginWhereTheRulesDiffer) {
  // 0.00005 along the unit normal (-3, 1) / sqrt(10) of a slope-3 line.
  const double kAcross = 0.00005 / std::sqrt(10.0);
  struct Case {
    Line a, b;
    PointContainment want;  // without boundaries
  };
  const std::vector<Case> cases = {
      // Slope 3: 0.00005 apart across the line but 0.00016 apart along Y;
      // the intercept rule called these distinct, they are one line.
      {Line(0, 0, 0, 1, 3, 0),
       Line(0.5 - 3 * kAcross, 1.5 + kAcross, 0, 2 - 3 * kAcross, 6 + kAcross, 0),
       PointContainment::Inside},
      // Steep segments whose X ranges touch but which lie 0.5 apart along
      // their common line: no overlap.
      {Line(0, 0, 0, 0.001, 10, 0), Line(0.001, 10.5, 0, 0.002, 20.5, 0), PointContainment::Outside},
      // Level segments 0.00005 apart: collinear by both rules.
      {Line(0, 0, 0, 10, 0, 0), Line(5, 0.00005, 0, 15, 0.00005, 0), PointContainment::Inside},
      {Line(0, 0, 0, 10, 0, 0), Line(5, 0.00015, 0, 15, 0.00015, 0), PointContainment::Outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " x " << c.b);
    Point3d p;
    EXPECT_EQ(c.a.Crossing2d(c.b, p, false), c.want);
    EXPECT_EQ(c.b.Crossing2d(c.a, p, false), c.want);
  }
}

TEST(ChainCrossingMends, ParcelsSharingAnEdgeCrossAlikeEverywhere) {
  // Two lots sharing the sloping edge (0,0)-(3.39,1.13), one on each side.
  const std::vector<Point3d> lotA = {
      {0, 0, 0}, {3.39, 1.13, 0}, {2.26, 4.52, 0}, {-1.13, 3.39, 0}, {0, 0, 0}};
  const std::vector<Point3d> lotB = {
      {0, 0, 0}, {1.13, -3.39, 0}, {4.52, -2.26, 0}, {3.39, 1.13, 0}, {0, 0, 0}};
  std::size_t atOrigin = 0, atOriginBack = 0;
  for (const Placement& pl : Placements()) {
    SCOPED_TRACE(pl);
    const PolyLine a = Chain(lotA, pl), b = Chain(lotB, pl);
    const std::size_t ab = a.CrossingPoints(b, nullptr).Length();
    const std::size_t ba = b.CrossingPoints(a, nullptr).Length();
    if (pl.offset.X == 0 && !pl.mirror) {
      atOrigin = ab;
      atOriginBack = ba;
    }
    EXPECT_EQ(ab, atOrigin);
    EXPECT_EQ(ba, atOriginBack);
  }
}

}  // namespace
