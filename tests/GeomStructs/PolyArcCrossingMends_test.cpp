// A polyarc is its arcs: its crossings with a segment, a circle and a
// polyline, and Crosses, follow the arcs (the prepared form gives the same
// answers bit for bit), while a PolyLine reference keeps the chords'.
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/PreparedPolyArc.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "GeomEnts/GridPlacements.h"

namespace {

using KelLib::Array;
using KelLib::Circle;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PointContainment;
using KelLib::PolyArc;
using KelLib::PolyLine;
using KelLib::PreparedPolyArc;
using KelLibTest::Placement;
using KelLibTest::Placements;

// Copies the crossings into a vector, whose iterators the range-for loops below use.
std::vector<Point3d> Points(const KelLib::Point3dArrayBase<Point3d>& a) {
  return std::vector<Point3d>(a.Data(), a.Data() + a.Length());
}

// Equality of bits is stricter than == on doubles: memcmp tells 0.0 from -0.0. The length check
// comes first and leaves the helper on a mismatch, so neither array is indexed past its end.
void ExpectSameBits(const KelLib::Point3dArrayBase<Point3d>& got,
                    const KelLib::Point3dArrayBase<Point3d>& want) {
  ASSERT_EQ(got.Length(), want.Length());
  for (unsigned k = 0; k < got.Length(); ++k)
    EXPECT_EQ(0, std::memcmp(&got[k], &want[k], sizeof(Point3d))) << "point " << k;
}

// Two arrays that were never filled compare equal, which the calls without an index array rely on.
void ExpectSameInts(const Array<int>& got, const Array<int>& want) {
  ASSERT_EQ(got.Length(), want.Length());
  for (unsigned k = 0; k < got.Length(); ++k) EXPECT_EQ(got[k], want[k]) << "entry " << k;
}

// The road (0,0,0) -> (100,0,0) bowing 10 m north.
PolyArc Road(const Placement& pl) {
  PolyArc road;
  // The curvature passed with a vertex belongs to the segment that reaches it, so the first vertex
  // gets 0 and the bend comes in with the second.
  road.Append(pl.Put(Point3d(0, 0, 0)), 0, false);
  road.Append(pl.Put(Point3d(100, 0, 0)), pl.Curvature(10), false);
  return road;
}

TEST(PolyArcCrossingMends, RoadCrossingsFollowTheArc) {
  for (const Placement& pl : Placements()) {
    SCOPED_TRACE(pl);
    const PolyArc road = Road(pl);
    const PreparedPolyArc prep(road);
    // The tolerance grows with the placement's Slack; without that term only 1e-9 would be left
    // for placed coordinates.
    const double tol = 1e-9 + 16 * pl.Slack();
    struct Case {
      Line line;
      std::vector<Point3d> want;
    };
    // Lines and expected points are written unplaced and go through the same Put later. The first
    // line runs from y = 5 to 20 at x = 50, so it meets the arc at y = 10 but not the chord at y =
    // 0; the second runs from -5 to 5 and does the opposite.
    const std::vector<Case> cases = {
        {Line(50, 5, 0, 50, 20, 0), {{50, 10, 0}}},  // the crown, missed by the chord
        {Line(50, -5, 0, 50, 5, 0), {}},             // the chord, 10 m from the road
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.line);
      const Line l = pl.Put(c.line);
      // The index array is optional. Both ways of calling must give the same points.
      for (const bool withIndices : {false, true}) {
        Array<int> found, pfound;
        Array<int>* idx = withIndices ? &found : nullptr;
        const auto got = road.CrossingPoints(l, idx, false, 0);
        // Must stop the test on a mismatch, since the loop below indexes c.want by the length of
        // got.
        ASSERT_EQ(got.Length(), c.want.size());
        for (unsigned k = 0; k < got.Length(); ++k) {
          EXPECT_NEAR(got[k].X, pl.Put(c.want[k]).X, tol);
          EXPECT_NEAR(got[k].Y, pl.Put(c.want[k]).Y, tol);
        }
        ExpectSameBits(prep.CrossingPoints(l, withIndices ? &pfound : nullptr, false, 0), got);
        ExpectSameInts(pfound, found);
      }
      // Crosses answers with a containment value: Inside for a crossing, Outside for none.
      const PointContainment want =
          c.want.empty() ? PointContainment::Outside : PointContainment::Inside;
      EXPECT_EQ(road.Crosses(l), want);
      EXPECT_EQ(prep.Crosses(l), want);
      // Through a PolyLine reference: the chord's answers.
      const PolyLine& chords = road;
      // Each line meets exactly one of arc and chord, so the chord's count is the reverse of the
      // arc's: 1 where no arc crossing is wanted, 0 otherwise.
      EXPECT_EQ(chords.CrossingPoints(l, nullptr, false, 0).Length(), c.want.empty() ? 1u : 0u);
      EXPECT_EQ(prep.Chords().CrossingPoints(l, nullptr, false, 0).Length(),
                c.want.empty() ? 1u : 0u);
    }
    // A circle about the crown, radius 3: two points on the arc, none on
    // the chord.
    const Circle circle(pl.Put(Point3d(50, 10, 0)), 3);
    const auto onArc = road.CrossingPoints(circle, nullptr);
    ASSERT_EQ(onArc.Length(), 2u);
    // Checks only the plan distance from the centre, so the order of the two crossings is left
    // open.
    for (const Point3d& p : Points(onArc)) EXPECT_NEAR(p.DistanceToXY(circle.center), 3, tol);
    ExpectSameBits(prep.CrossingPoints(circle, nullptr), onArc);
    // A polyline through the crown and the chord's middle.
    PolyLine cross;
    // The V turns at y = 5, between the chord at 0 and the crown at 10. Each leg therefore cuts
    // the arc once and neither reaches the chord, which gives the two points expected below.
    cross.Append(pl.Put(Point3d(40, 20, 0)));
    cross.Append(pl.Put(Point3d(50, 5, 0)));
    cross.Append(pl.Put(Point3d(60, 20, 0)));
    const auto withChain = road.CrossingPoints(cross, nullptr);
    ASSERT_EQ(withChain.Length(), 2u);
    ExpectSameBits(prep.CrossingPoints(cross, nullptr), withChain);
    for (const Point3d& p : Points(withChain))
      EXPECT_NEAR(road.Distance(p), 0, tol);
  }
}

TEST(PolyArcCrossingMends, CrossesIsNotCutShortByTheVertexBox) {
  // The line lies wholly beyond the vertices' box, across the bulge.
  for (const Placement& pl : Placements()) {
    SCOPED_TRACE(pl);
    const PolyArc road = Road(pl);
    const PreparedPolyArc prep(road);
    // The arc has radius (50² + 10²) / 20 = 130, so at x = 55 it stands at sqrt(130² - 5²) - 120,
    // about 9.904. This line ends at 9.9 and stays just under it, while the next one climbs from 8
    // to 12 and passes through.
    const Line l = pl.Put(Line(45, 5, 0, 55, 9.9, 0));  // ends below the crown
    const Line over = pl.Put(Line(45, 8, 0, 55, 12, 0));
    EXPECT_EQ(road.Crosses(l), PointContainment::Outside);
    EXPECT_EQ(road.Crosses(over), PointContainment::Inside);
    EXPECT_EQ(prep.Crosses(over), PointContainment::Inside);
    Point3d at, pat;
    int idx = 0, pidx = 0;
    ASSERT_EQ(road.Crosses(over, at, true, &idx), PointContainment::Inside);
    ASSERT_EQ(prep.Crosses(over, pat, true, &pidx), PointContainment::Inside);
    EXPECT_EQ(0, std::memcmp(&at, &pat, sizeof at));
    // The road has a single segment, so 0 is the only index a crossing can report.
    EXPECT_EQ(idx, 0);
    EXPECT_NEAR(road.Distance(at), 0, 1e-9 + 16 * pl.Slack());
  }
}

TEST(PolyArcCrossingMends, StraightChainsAnswerAsPolylines) {
  // A polyarc without bends gives the polyline's answers bit for bit.
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> u(0, 50);
  for (int it = 0; it < 50; ++it) {
    PolyArc pa;
    PolyLine pl;
    for (int k = 0; k < 12; ++k) {
      // The point is drawn once and given to both chains; drawing separately for each would
      // advance the generator and make them differ.
      const Point3d p(u(rng), u(rng), u(rng) / 10);
      pa.Append(p, 0, false);
      pl.Append(p);
    }
    const Line l(u(rng), u(rng), 1, u(rng), u(rng), 2);
    // Mode and flag go unchanged to both chains, so the test pins their agreement and not what a
    // mode selects.
    for (int mode : {0, 1, 2, 7}) {
      for (bool b : {false, true}) {
        Array<int> i1, i2;
        ExpectSameBits(pa.CrossingPoints(l, &i1, b, mode), pl.CrossingPoints(l, &i2, b, mode));
        ExpectSameInts(i1, i2);
      }
    }
    ExpectSameBits(pa.CrossingPoints(Circle(Point3d(25, 25, 0), 12), nullptr),
                   pl.CrossingPoints(Circle(Point3d(25, 25, 0), 12), nullptr));
    PolyLine other;
    for (int k = 0; k < 6; ++k) other.Append(Point3d(u(rng), u(rng), 0));
    ExpectSameBits(pa.CrossingPoints(other, nullptr), pl.CrossingPoints(other, nullptr));
    Point3d a, b;
    int ia = 0, ib = 0;
    EXPECT_EQ(pa.Crosses(l, a, true, &ia), pl.Crosses(l, b, true, &ib));
    EXPECT_EQ(ia, ib);
  }
}

TEST(PolyArcCrossingMends, PreparedFollowsThePlainOnRandomBentChains) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(0, 1);
  for (const Placement& pl : {Placement{false, Point3d()}, Placement{true, Point3d(9.87e6, 9.99e6, 0)}}) {
    for (int it = 0; it < 40; ++it) {
      SCOPED_TRACE(testing::Message() << pl << " " << it);
      PolyArc pa;
      for (int k = 0; k < 30; ++k) {
        // About half the segments are straight; the others get a value from -2 up to 2, for
        // example 1 for a draw of 0.75.
        const double c = u(rng) < 0.5 ? 0.0 : (u(rng) - 0.5) * 4;
        pa.Append(pl.Put(Point3d(60 * u(rng), 60 * u(rng), 10 * u(rng))), c, false);
      }
      // Built once per chain and used for all queries below; pa is not edited after this.
      const PreparedPolyArc prep(pa);
      for (int q = 0; q < 10; ++q) {
        const Line l(pl.Put(Point3d(60 * u(rng), 60 * u(rng), 0)),
                     pl.Put(Point3d(60 * u(rng), 60 * u(rng), 3)));
        for (bool b : {false, true}) {
          Array<int> i1, i2;
          ExpectSameBits(prep.CrossingPoints(l, &i1, b, 2), pa.CrossingPoints(l, &i2, b, 2));
          ExpectSameInts(i1, i2);
          ExpectSameBits(prep.CrossingPoints(l, nullptr, b, 1), pa.CrossingPoints(l, nullptr, b, 1));
        }
        EXPECT_EQ(prep.Crosses(l), pa.Crosses(l));
        Point3d a, b;
        // Both start at the same value, 3, so a form that alone overwrites the index when nothing
        // is crossed would show up, unless it wrote 3 again.
        int ia = 3, ib = 3;
        EXPECT_EQ(prep.Crosses(l, a, false, &ia), pa.Crosses(l, b, false, &ib));
        EXPECT_EQ(ia, ib);
        const Circle circle(pl.Put(Point3d(60 * u(rng), 60 * u(rng), 0)), 20 * u(rng));
        Array<int> c1, c2;
        ExpectSameBits(prep.CrossingPoints(circle, &c1), pa.CrossingPoints(circle, &c2));
        ExpectSameInts(c1, c2);
      }
      PolyLine other;
      for (int k = 0; k < 15; ++k) other.Append(pl.Put(Point3d(60 * u(rng), 60 * u(rng), 0)));
      Array<int> o1, o2;
      ExpectSameBits(prep.CrossingPoints(other, &o1), pa.CrossingPoints(other, &o2));
      ExpectSameInts(o1, o2);
      // Repeats the query without an index array, which must not change the points.
      ExpectSameBits(prep.CrossingPoints(other, nullptr), pa.CrossingPoints(other, nullptr));
    }
  }
}

}  // namespace
