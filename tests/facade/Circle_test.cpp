/*
 * Checks the facade Circle with small circles whose centres, radii and crossings can be worked out
 * by hand. It covers the ways to build one, its measures and setters, the boundary tolerance,
 * crossings with lines and circles, and object identity. As with the facade arc, equality is by
 * object, a copy is independent, and a moved-from circle throws when read.
 */
#include <kellib/Kel/KelExceptions.h>
#include <kellib/facade/Arc.h>
#include <kellib/facade/Circle.h>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace {

using KelLibNet::Arc;
using KelLibNet::Circle;
using KelLibNet::Line;
using KelLibNet::Point3d;
using KelLibNet::PointContainment;
using KelLibTest::ExpectPointNear;
using KelLibTest::kPi;

// Expected values are short decimals reached in a few operations.
constexpr double kRounding = 1e-12;


TEST(FacadeCircle, Constructors) {
  EXPECT_EQ(Circle().get_Radius(), 0.0);
  ExpectPointNear(Circle(Point3d(1, 2, 3), 4).get_Center(), 1, 2, 3, kRounding);
  const Circle diameter(Point3d(0, 0, 0), Point3d(2, 0, 4));
  ExpectPointNear(diameter.get_Center(), 1, 0, 2, kRounding);
  // The ends differ by 4 in height, yet the radius is 1: it is measured in plan, while the centre
  // takes the mean height.
  EXPECT_NEAR(diameter.get_Radius(), 1, kRounding);
  const Circle three(Point3d(0, 0, 0), Point3d(2, 0, 0), Point3d(1, 1, 0));
  ExpectPointNear(three.get_Center(), 1, 0, 0, kRounding);
  const Circle ofArc(Arc(-1, Line(0, 0, 0, 2, 0, 0)));
  ExpectPointNear(ofArc.get_Center(), 1, 0, 0, kRounding);
  EXPECT_NEAR(ofArc.get_Radius(), 1, kRounding);
  EXPECT_EQ(Circle(KelLib::Circle(KelLib::Point3d(), 7)).get_Radius(), 7.0);
  // Collinear points: the native error passes through.
  EXPECT_THROW(Circle(Point3d(0, 0, 0), Point3d(1, 1, 0), Point3d(2, 2, 0)),
               KelLib::KelExpDivZero);
}

TEST(FacadeCircle, MeasuresAndProperties) {
  Circle c(Point3d(0, 0, 0), 2);
  // At radius 2 the area and the circumference are both 4 * pi.
  EXPECT_NEAR(c.get_Area(), 4 * kPi, kRounding);
  EXPECT_NEAR(c.get_Circumference(), 4 * kPi, kRounding);
  c.set_Radius(3);
  EXPECT_EQ(c.WrappedObj().Radius(), 3.0);
  c.set_Center(Point3d(1, 1, 1));
  // Must follow set_Center, whose point brings its own height of 1 that SetZ then replaces.
  c.SetZ(9);
  ExpectPointNear(c.get_Center(), 1, 1, 9, kRounding);
}

TEST(FacadeCircle, IsInsideWithBoundary) {
  const Circle c(Point3d(0, 0, 0), 1);
  // Together with the last check this brackets the tolerance at radius 1: an excess of 1e-5 is
  // still on the boundary, 1e-4 is outside.
  EXPECT_EQ(c.IsInside(Point3d(1.00001, 0, 0)), PointContainment::OnBoundary);
  EXPECT_EQ(c.IsInside(Point3d(0.5, 0, 0)), PointContainment::Inside);
  EXPECT_EQ(c.IsInside(Point3d(1.0001, 0, 0)), PointContainment::Outside);
}

TEST(FacadeCircle, Crossings) {
  const Circle c(Point3d(0, 0, 0), 1);
  const std::vector<Point3d> tangent = c.Crossing(Line(-2, 1, 0, 2, 1, 0));
  ASSERT_EQ(tangent.size(), 2u);
  ExpectPointNear(tangent[0], 0, 1, 0, kRounding);
  ExpectPointNear(tangent[1], 0, 1, 0, kRounding);
  // Extended, this line would pass through the circle; only the stretch between its end points
  // counts.
  EXPECT_TRUE(c.Crossing(Line(2, 0, 0, 3, 0, 0)).empty());
  const std::vector<Point3d> two = c.Crossing(Circle(Point3d(1, 0, 0), 1));
  ASSERT_EQ(two.size(), 2u);
  // The circles meet at X = 0.5, Y = ± sqrt(3) / 2, and the upper point comes first.
  ExpectPointNear(two[0], 0.5, std::sqrt(3.0) / 2, 0, kRounding);
}

TEST(FacadeCircle, IdentityCopiesAndMoves) {
  const Circle one(Point3d(0, 0, 0), 1);
  const Circle same(Point3d(0, 0, 0), 1);
  EXPECT_FALSE(one.Equals(&same));
  Circle copy(one);
  copy.set_Radius(5);
  EXPECT_EQ(one.get_Radius(), 1.0);
  const auto clone = one.Clone();
  // Clone returns a base pointer, so the cast checks that the copy is still a Circle.
  ASSERT_NE(dynamic_cast<const Circle*>(clone.get()), nullptr);
  Circle from(Point3d(0, 0, 0), 1);
  const Circle to(std::move(from));
  EXPECT_EQ(to.get_Radius(), 1.0);
  EXPECT_THROW(from.get_Radius(), std::logic_error);  // NOLINT(bugprone-use-after-move)
}

}  // namespace
