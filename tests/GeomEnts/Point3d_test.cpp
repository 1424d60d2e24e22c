/*
 * Pins down the numeric contract of Point3d: tolerant comparison, plan and vertical angles,
 * distances, polar construction, rotations and indexed access. Each test builds its own points and
 * shares no state, so the tests can run in any order. Results computed through sin and cos go
 * through ExpectPointNear with kRounding, while boundary values and special return values are
 * mostly compared exactly, because a changed tolerance or constant must show up there.
 */
#include <kellib/GeomEnts/Point3d.h>

#include <gtest/gtest.h>

#include <cmath>

#include "support/TestSupport.h"

using KelLib::Point3d;

namespace {

// Results that pass through sin/cos are exact only up to a few ulps of 1.
constexpr double kRounding = 1e-12;

using KelLibTest::ExpectPointNear;
using KelLibTest::kPi;

struct CompareCase {
  Point3d a, b;
  int expected;
};

TEST(Point3dTest, ComparisonIsTolerantForEqualityAndExactForOrder) {
  // Points within 0.0001 on each axis compare as 0; otherwise the first exact difference in X,
  // then Y, then Z decides. In the third row Y differs by 5, so the points are unequal, and X
  // 1.00005 > 1 gives 1 although Y is smaller.
  const CompareCase cases[] = {
      {{1, 2, 3}, {1.00009, 2, 3}, 0},
      {{0, 0, 0}, {0.0001, 0, 0}, -1},  // the tolerance is strict
      {{1.00005, 0, 0}, {1, 5, 0}, 1},  // exact X decides, though within tolerance
      {{0, 1, 0}, {0, 0, 0}, 1},
      {{0, 0, -1}, {0, 0, 0}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "a=(" << c.a.X << "," << c.a.Y << "," << c.a.Z << ")");
    EXPECT_EQ(c.expected, Point3d::Compare(c.a, c.b));
    EXPECT_EQ(c.expected == 0, c.a == c.b);
    EXPECT_EQ(c.expected != 0, c.a != c.b);
    // The operators must agree with Compare: in the first row 1 is below 1.00009, yet a < b is
    // false because the points count as equal.
    EXPECT_EQ(c.expected == -1, c.a < c.b);
    EXPECT_EQ(c.expected == 1, c.a > c.b);
    EXPECT_EQ(c.expected != 1, c.a <= c.b);
    EXPECT_EQ(c.expected != -1, c.a >= c.b);
  }
}

TEST(Point3dTest, EqualityIsNotTransitive) {
  EXPECT_TRUE(Point3d(0, 0, 0) == Point3d(0.00006, 0, 0));
  EXPECT_TRUE(Point3d(0.00006, 0, 0) == Point3d(0.00012, 0, 0));
  EXPECT_FALSE(Point3d(0, 0, 0) == Point3d(0.00012, 0, 0));
}

TEST(Point3dTest, AnglesAndNoDirection) {
  const Point3d o;
  EXPECT_DOUBLE_EQ(kPi / 2, o.Angle(Point3d(0, 1, 0)));
  EXPECT_DOUBLE_EQ(kPi, o.Angle(Point3d(-1, 0, 0)));
  EXPECT_DOUBLE_EQ(-kPi / 2, o.Angle(Point3d(0, -1, 0)));
  // Ends closer than the tolerance yield the no-direction value, which lies outside the -pi to pi
  // range of a real direction.
  EXPECT_EQ(6.283185307179585, o.Angle(Point3d(0.00001, 0, 0)));
  EXPECT_EQ(std::atan(1.0) * 7.999999999999999, KelLib::NoDirectionAngle);
  EXPECT_LT(KelLib::NoDirectionAngle, 2 * kPi);
  EXPECT_DOUBLE_EQ(kPi / 4, o.AngleZ(Point3d(1, 0, 1)));
  EXPECT_DOUBLE_EQ(kPi / 2, o.AngleZ(Point3d(0, 0, 5)));
  EXPECT_EQ(KelLib::NoDirectionAngle, o.AngleZ(o));
  // The turn runs from the first point to the second, and a negative difference gains 2 pi:
  // swapped, 0 - pi/2 becomes 3 pi/2.
  EXPECT_DOUBLE_EQ(kPi / 2, o.Angle(Point3d(1, 0, 0), Point3d(0, 1, 0)));
  EXPECT_DOUBLE_EQ(3 * kPi / 2, o.Angle(Point3d(0, 1, 0), Point3d(1, 0, 0)));
  // The same direction twice turns by 0, not by a full turn.
  EXPECT_EQ(0.0, o.Angle(Point3d(1, 0, 0), Point3d(2, 0, 0)));
  EXPECT_EQ(0.0, o.Angle(Point3d(-1, -1, 0), Point3d(-3, -3, 0)));
  // No reduction: with a no-direction operand the result can pass 2 pi.
  const double noDirection = o.Angle(Point3d(0, -1, 0), o);
  // The difference is the no-direction value minus -pi/2, about 7.85.
  EXPECT_DOUBLE_EQ(KelLib::NoDirectionAngle + kPi / 2, noDirection);
  EXPECT_GT(noDirection, 2 * kPi);
}

TEST(Point3dTest, Distances) {
  EXPECT_DOUBLE_EQ(13.0, Point3d(0, 0, 0).DistanceTo(Point3d(3, 4, 12)));
  EXPECT_DOUBLE_EQ(5.0, Point3d(0, 0, 0).DistanceToXY(Point3d(3, 4, 12)));
}

TEST(Point3dTest, PolarConstructor) {
  // The length comes before the two angles here, unlike in Line's polar constructor; all are
  // doubles, so a swap still compiles.
  ExpectPointNear({3, 1, 1}, Point3d(Point3d(1, 1, 1), 2, 0, 0), kRounding);
  ExpectPointNear({1, 1, 3}, Point3d(Point3d(1, 1, 1), 2, 0, kPi / 2), kRounding);
}

TEST(Point3dTest, Rotations) {
  Point3d p(1, 0, 0);
  p.Rotate(kPi / 2);
  ExpectPointNear({0, 1, 0}, p, kRounding);

  Point3d level(1, 0, 0);
  level.Rotate(Point3d(), 0, kPi / 2);
  ExpectPointNear({0, 0, 1}, level, kRounding);
  // A point above the base keeps no plan offset and its height scales by cos.
  Point3d above(0, 0, 1);
  above.Rotate(Point3d(), 0, kPi / 2);
  ExpectPointNear({0, 0, 0}, above, kRounding);

  Point3d q(1, 0, 0);
  q.RotateAboutAxis(Point3d(0, 0, 5), kPi / 2);
  ExpectPointNear({0, 1, 0}, q, kRounding);
  Point3d r(1, 0, 0);
  // Only the axis direction counts, not its length; pointing it down reverses the turn.
  r.RotateAboutAxis(Point3d(0, 0, -1), kPi / 2);
  ExpectPointNear({0, -1, 0}, r, kRounding);
}

TEST(Point3dTest, IndexAndVectorHelpers) {
  Point3d p(1, 2, 3);
  EXPECT_EQ(1, p[0u]);
  EXPECT_EQ(2, p[1u]);
  // Index 0 is X, 1 is Y and any other index reaches Z, for writing too.
  EXPECT_EQ(3, p[7u]);
  p[5u] = 9;
  EXPECT_EQ(9, p.Z);

  const Point3d tiny(1e-11, -1e-11, 0);
  EXPECT_TRUE(tiny.IsZero());
  // A vector that counts as zero comes back unchanged instead of being divided by its tiny length.
  const Point3d same = tiny.Normalized();
  EXPECT_EQ(tiny.X, same.X);
  EXPECT_EQ(tiny.Y, same.Y);
  ExpectPointNear({0.6, 0, 0.8}, Point3d(3, 0, 4).Normalized(), kRounding);
  EXPECT_FALSE(Point3d(1e-10, 0, 0).IsZero());

  const Point3d a(1, 2, 3), b(0.5, -1, 2);
  ExpectPointNear({1.5, 1, 5}, a + b, kRounding);
  ExpectPointNear({0.5, 3, 1}, a - b, kRounding);
  ExpectPointNear({2, 4, 6}, a * 2, kRounding);
}

}  // namespace
