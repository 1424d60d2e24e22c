// Circles: construction, measures, containment and crossings.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/Kel/KelExceptions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "GeomEnts/ArcTestSupport.h"
#include "support/TestSupport.h"

namespace {

using KelLib::Circle;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PointContainment;
using KelLibTest::kSurveyOffset;
using KelLibTest::ExpectPointNear;
using KelLibTest::ExpectPoints;
using KelLibTest::kPi;
using KelLibTest::Moved;
using KelLibTest::Shifted;
using KelLibTest::Points;

// Expected values are short decimals reached in a few operations.
constexpr double kExact = 1e-12;

// Each way of building a circle is checked on the same plan circle where it can be, centre (1, 0)
// and radius 1, so a wrong formula shows against easy numbers. The default circle has zero radius.
TEST(CircleTest, Constructors) {
  const Circle def;
  EXPECT_EQ(def.Radius(), 0.0);
  EXPECT_EQ(def.Center().X, 0.0);

  // The two points are ends of a diameter in plan. Their plan distance is 2, giving radius 1,
  // although the distance in space is sqrt(20); the height goes only into the centre, as the mean
  // of 0 and 4.
  const Circle diameter(Point3d(0, 0, 0), Point3d(2, 0, 4));
  EXPECT_NEAR(diameter.Center().X, 1, kExact);
  EXPECT_NEAR(diameter.Center().Z, 2, kExact);
  EXPECT_NEAR(diameter.Radius(), 1, kExact);

  const Circle three(Point3d(0, 0, 0), Point3d(2, 0, 0), Point3d(1, 1, 0));
  EXPECT_NEAR(three.Center().X, 1, kExact);
  EXPECT_NEAR(three.Center().Y, 0, kExact);
  EXPECT_NEAR(three.Radius(), 1, kExact);
  EXPECT_NEAR(Circle(Point3d(0, 0, 3), Point3d(2, 0, 3), Point3d(1, 1, 3)).Center().Z, 3, kExact);
  // Heights 0, 3 and 6 must not tilt or enlarge the circle; the centre takes 3, which is both
  // their mean and the second point's height.
  EXPECT_NEAR(Circle(Point3d(0, 0, 0), Point3d(2, 0, 3), Point3d(1, 1, 6)).Center().Z, 3, kExact);

  // The first argument is the arc's signed rise over its chord. With rise 1 and half chord 1 the
  // radius is (1 + 1 * 1 / 1) / 2 = 1, so the centre falls on the chord's midpoint.
  const KelLib::Arc arc(-1, Line(0, 0, 0, 2, 0, 0));
  const Circle fromArc(arc);
  EXPECT_NEAR(fromArc.Center().X, 1, kExact);
  EXPECT_NEAR(fromArc.Radius(), 1, kExact);
}

TEST(CircleTest, ThreePointsAnywhere) {
  // Random triangles, also on the survey grid: the centre is equally far
  // from all three points.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-100, 100);
  for (int i = 0; i < 500; ++i) {
    // Braced lists are evaluated left to right, so the fixed seed gives the same triangles on each
    // run with a given standard library. The heights differ, which is why distances below are
    // taken in plan.
    const Point3d p[3] = {{u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), 0}};
    for (const Point3d& offset : {Point3d(), kSurveyOffset}) {
      const Circle c(p[0] + offset, p[1] + offset, p[2] + offset);
      const double r = c.Radius();
      // The tolerance has a part that grows with the radius, since nearly collinear points give
      // very large circles, and a fixed part for the rounding of shifted coordinates.
      for (const Point3d& q : p)
        EXPECT_NEAR((q + offset).DistanceToXY(c.Center()), r, 1e-9 * r + 4e-9);
    }
  }
}

TEST(CircleTest, CollinearOrCoincidentPointsRaise) {
  const Point3d cases[][3] = {
      {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}},
      {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}},          // level
      {{0, 0, 0}, {0, 1, 0}, {0, 5, 0}},          // vertical
      {{1, 1, 0}, {1, 1, 0}, {4, 2, 0}},          // two coincide
      {{2, 2, 0}, {2, 2, 0}, {2, 2, 0}},
      {{0, 0, 0}, {1, 1.0 / 3, 0}, {2, 2.0 / 3, 0}},  // collinear up to the rounding of 1/3
  };
  for (const auto& c : cases) {
    // Adding the offset rounds each coordinate separately, so triples that are exactly collinear
    // at the origin may be only nearly so here and must still be refused.
    for (const Point3d& offset : {Point3d(), kSurveyOffset}) {
      SCOPED_TRACE(testing::Message() << c[0] << c[1] << c[2] << " at " << offset);
      // A try block is used instead of EXPECT_THROW so that the message can be read as well.
      // ADD_FAILURE does not stop the test, so the remaining cases still run.
      try {
        const Circle bad(c[0] + offset, c[1] + offset, c[2] + offset);
        ADD_FAILURE() << "built " << bad.Center() << " r " << bad.Radius();
      } catch (const KelLib::KelExpDivZero& e) {
        EXPECT_NE(std::string(e.Message()).find("collinear"), std::string::npos);
      }
    }
  }
}

TEST(CircleTest, Measures) {
  // At radius 2 circumference and area are both 4 pi, so these two checks cannot tell one from the
  // other; the radius 1 check below does, as its area would be pi.
  const Circle c(Point3d(), 2);
  EXPECT_NEAR(c.Circumference(), 4 * kPi, kExact);
  EXPECT_NEAR(c.Area(), 4 * kPi, kExact);
  EXPECT_NEAR(Circle(Point3d(), 1).Circumference(), 2 * kPi, kExact);
}

TEST(CircleTest, IsInside) {
  struct Case {
    Point3d p;
    PointContainment withBoundary, withoutBoundary;
  };
  // The boundary has a tolerance that reaches outwards: 0.00001 beyond the rim still counts as on
  // it, 0.0001 does not, and 0.00001 within is plainly inside. Without the boundary flag, a point
  // on the rim is outside.
  const Case cases[] = {
      {{0.5, 0, 0}, PointContainment::Inside, PointContainment::Inside},
      {{1.00001, 0, 0}, PointContainment::OnBoundary, PointContainment::Outside},
      {{0.99999, 0, 0}, PointContainment::Inside, PointContainment::Inside},
      {{1.0001, 0, 0}, PointContainment::Outside, PointContainment::Outside},
      {{1, 0, 0}, PointContainment::OnBoundary, PointContainment::Outside},
  };
  for (const Point3d& offset : {Point3d(), kSurveyOffset}) {
    const Circle c(offset, 1);
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.p << " at " << offset);
      EXPECT_EQ(c.IsInside(k.p + offset, true), k.withBoundary);
      EXPECT_EQ(c.IsInside(k.p + offset, false), k.withoutBoundary);
    }
  }
}

TEST(CircleTest, CrossingWithSegments) {
  struct Case {
    Line line;
    std::vector<Point3d> want;
  };
  // The segments lie at height 0 and the circle at 5, so the wanted points show that heights come
  // from the circle. Roots beyond a segment's ends are dropped: from (0, 0) to (5, 0) only x = 1
  // remains, not x = -1.
  const std::vector<Case> cases = {
      {Line(-2, 0, 0, 2, 0, 0), {{1, 0, 5}, {-1, 0, 5}}},
      {Line(-2, 1, 0, 2, 1, 0), {{0, 1, 5}, {0, 1, 5}}},  // tangent: twice
      {Line(2, 0, 0, 3, 0, 0), {}},
      {Line(0, 0, 0, 5, 0, 0), {{1, 0, 5}}},
      {Line(0, -2, 0, 0, 2, 0), {{0, 1, 5}, {0, -1, 5}}},
      {Line(0, 2, 0, 0, -2, 0), {{0, 1, 5}, {0, -1, 5}}},
      {Line(-2, 1.5, 0, 2, 1.5, 0), {}},
      {Line(0.3, 0.3, 0, 0.3, 0.3, 0), {}},   // a point segment
      {Line(1, 0, 0, 1, 0, 0), {}},           // a point segment on the circle
      // A 1 cm segment 0.99 from the centre: no crossing (its discriminant
      // is tiny only because the segment is short).
      {Line(0.99, -0.005, 0, 0.99, 0.005, 0), {}},
      // Ending exactly on the circle.
      {Line(0.6, 0.8, 0, 3, 3, 0), {{0.6, 0.8, 5}}},
  };
  for (const Point3d& offset : {Point3d(), kSurveyOffset}) {
    const Circle c(Point3d(offset.X, offset.Y, 5), 1);
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.line.Point1() << "-" << k.line.Point2() << " at "
                                      << offset);
      std::vector<Point3d> want = k.want;
      for (Point3d& p : want) p = p + offset;
      // The offset's X tells the two places apart: near the origin the results are almost exact,
      // while large coordinates need room for their own rounding.
      ExpectPoints(Points(c.Crossing(Moved(k.line, offset))), want,
                   offset.X == 0 ? kExact : 4e-9);
    }
  }
}

TEST(CircleTest, CrossingOfCirclesOfVeryDifferentSizesIsOnBothCircles) {
  // A small circle on the rim of a huge one (the rim of a nearly straight
  // long arc): the points must lie on both circles to the rounding of the
  // huge one's coordinates, not kilometres off along its rim.
  for (const double big : {4.9e12, 1.0e7})
    for (const Point3d& at : {Point3d(), kSurveyOffset}) {
      SCOPED_TRACE(testing::Message() << "radius " << big << " at " << at.X);
      // The huge circle's top is at (3, 0) and its rim is almost level there, so it cuts the small
      // circle near x = -20 and x = 20.
      const Circle huge(at + Point3d(3.0, -big, 0), big), small(at + Point3d(0, 0.5, 0), 20.0);
      Point3d pts[2];
      for (int order = 0; order < 2; ++order) {
        const Circle& mine = order == 0 ? huge : small;
        const Circle& other = order == 0 ? small : huge;
        // A fatal check, because the loop below reads both array entries and a smaller count could
        // leave one unset or left over from the other order.
        ASSERT_EQ(2, mine.Crossing(other, pts));
        // For radius 4.9e12 this allows about 0.04, and for 1e7 about 8e-8.
        const double slack = 1e-15 * big * 8 + 1e-9;
        for (const Point3d& p : pts) {
          // The cast comes before the subtraction, so where long double is wider than double the
          // check adds little rounding of its own. The centres are read back from the circles to
          // include the rounding of their construction.
          const long double dx1 = static_cast<long double>(p.X) - huge.Center().X;
          const long double dy1 = static_cast<long double>(p.Y) - huge.Center().Y;
          const long double dx2 = static_cast<long double>(p.X) - small.Center().X;
          const long double dy2 = static_cast<long double>(p.Y) - small.Center().Y;
          EXPECT_NEAR(static_cast<double>(std::sqrt(dx1 * dx1 + dy1 * dy1) - big), 0.0, slack);
          EXPECT_NEAR(static_cast<double>(std::sqrt(dx2 * dx2 + dy2 * dy2) - 20.0L), 0.0, slack);
        }
        // Without this, the same point returned twice would pass the distance checks.
        EXPECT_GT(pts[0].DistanceToXY(pts[1]), 30.0);  // two points, 20 m either side
      }
    }
}

TEST(CircleTest, CrossingWithCircles) {
  struct Case {
    Circle other;
    std::vector<Point3d> want;
  };
  const double r3 = std::sqrt(3.0) / 2;
  // When one circle lies within the other, the answer is the asking circle's rim point in the
  // direction of the other's centre: (0.3, 0.4) leads to (0.6, 0.8). Concentric circles have no
  // such direction and give the point along +X.
  const std::vector<Case> cases = {
      {Circle(Point3d(2, 0, 0), 1), {{1, 0, 0}}},                       // outer tangency
      {Circle(Point3d(1, 0, 0), 1), {{0.5, r3, 0}, {0.5, -r3, 0}}},
      {Circle(Point3d(3, 0, 0), 1), {}},
      {Circle(Point3d(0.2, 0, 0), 0.5), {{1, 0, 0}, {1, 0, 0}}},        // nested: twice
      {Circle(Point3d(0, 0, 0), 0.5), {{1, 0, 0}, {1, 0, 0}}},          // concentric
      {Circle(Point3d(1, 0, 5), 1), {{0.5, r3, 0}, {0.5, -r3, 0}}},     // 5 above: circles meet in plan
      {Circle(Point3d(0.3, 0.4, 0), 0), {{0.6, 0.8, 0}, {0.6, 0.8, 0}}},  // a point inside
  };
  for (const Point3d& offset : {Point3d(), kSurveyOffset}) {
    const Circle c(offset, 1);
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.other.Center() << " r " << k.other.Radius() << " at "
                                      << offset);
      std::vector<Point3d> want = k.want;
      for (Point3d& p : want) p = p + offset;
      // Only the centre moves; the radius is passed on unchanged.
      const Circle other(k.other.Center() + offset, k.other.Radius());
      ExpectPoints(Points(c.Crossing(other)), want, offset.X == 0 ? kExact : 4e-9);
    }
  }
  // Degenerate circles stay finite: a zero radius, and two points together.
  const auto zero = Points(Circle(Point3d(), 0).Crossing(Circle(Point3d(3, 0, 0), 1)));
  // The centres are 3 apart and the radii add up to 1, so nothing meets.
  EXPECT_TRUE(zero.empty());
  const auto touching = Points(Circle(Point3d(), 0).Crossing(Circle(Point3d(), 0)));
  // Two coincident points give one crossing, not a doubled one, and it must be exact.
  ExpectPoints(touching, {{0, 0, 0}}, 0);
  const auto inner = Points(Circle(Point3d(), 0).Crossing(Circle(Point3d(0.5, 0, 0), 1)));
  // The number of points is left open here; whichever are returned must not be NaN or infinite.
  for (const Point3d& p : inner) EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
}

}  // namespace
