/*
 * Checks the facade Arc against hand-computed geometry, mostly on a chord from (0, 0) to (2, 0),
 * where half the chord is 1 and the numbers stay short. The curvature used throughout is the
 * signed height of the arc over its chord, positive to the left of the chord's direction, so -1 on
 * that chord is the lower half of the unit circle about (1, 0). The bulge has the opposite sign
 * and is relative to half the chord. The tests also fix how the facade object relates to the
 * native arc it wraps: errors, setters, copies and moves.
 */
#include <kellib/Kel/KelExceptions.h>
#include <kellib/facade/Arc.h>
#include <kellib/facade/PolyLine.h>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace {

using KelLibNet::Arc;
using KelLibNet::Line;
using KelLibNet::LineSide;
using KelLibNet::Point3d;
using KelLibTest::ExpectPointNear;
using KelLibTest::kPi;

// Expected values are short decimals reached in a few operations; 1e-12 is
// well above their rounding.
constexpr double kRounding = 1e-12;


TEST(FacadeArc, ConstructorsReachTheirNativeForms) {
  const Line back(1, 0, 0, -1, 0, 0);
  // The curvature comes first; (base, number) is the angle constructor.
  EXPECT_NEAR(Arc(-0.5, back).get_Bulge(), 0.5, kRounding);
  // The angle is half the arc's centre angle, so the height is half the chord times tan(angle /
  // 2): 1 * tan(pi / 8) = sqrt(2) - 1.
  EXPECT_NEAR(Arc(Line(0, 0, 0, 2, 0, 0), kPi / 4).get_Curvature(), std::sqrt(2.0) - 1,
              kRounding);
  EXPECT_NEAR(Arc(Line(0, 0, 0, 2, 0, 0), 0.5).get_Curvature(), std::tan(0.25), kRounding);
  EXPECT_NEAR(Arc(Line(0, 0, 0, 2, 0, 0), kPi / 6, 9.0).get_Curvature(), 0.5, kRounding);
  // The circle about (1, 1) through both chord ends has radius sqrt(2) and offers two arcs: true
  // picks the upper one, with its top at 1 + sqrt(2), and false in the next check the lower one,
  // at 1 - sqrt(2).
  EXPECT_NEAR(Arc(Point3d(1, 1, 0), Line(0, 0, 0, 2, 0, 0), true).get_Curvature(),
              1 + std::sqrt(2.0), kRounding);
  EXPECT_NEAR(Arc(Point3d(1, 1, 0), Point3d(0, 0, 0), Point3d(2, 0, 0), false).get_Curvature(),
              1 - std::sqrt(2.0), kRounding);
  // The given point lies straight below the chord's middle, so its offset of -3 is the curvature
  // itself.
  EXPECT_NEAR(Arc(Line(0, 0, 0, 2, 0, 0), Point3d(1, -3, 0)).get_Curvature(), -3, 1e-9);
  EXPECT_EQ(Arc().get_Curvature(), 0.0);
  EXPECT_EQ(Arc(KelLib::Arc(0.25, KelLib::Line(0, 0, 0, 1, 0, 0))).get_Curvature(), 0.25);
}

// The exceptions keep their native type instead of becoming facade ones. The three inputs are a
// centre lying on the chord's start, an angle of pi, whose half has no finite tangent, and a split
// step of zero.
TEST(FacadeArc, NativeErrorsPassThrough) {
  EXPECT_THROW(Arc(Point3d(0, 0, 0), Line(0, 0, 0, 2, 0, 0), true), KelLib::KelExpDivZero);
  EXPECT_THROW(Arc(Line(0, 0, 0, 2, 0, 0), kPi), KelLib::KelExpDivZero);
  EXPECT_THROW(Arc(-1, Line(0, 0, 0, 2, 0, 0)).Split(0, false), KelLib::KelExpDivZero);
}

TEST(FacadeArc, BulgeOneOnAChord) {
  // The arc starts out straight, so the values below depend on set_Bulge having taken effect.
  // Bulge 1 on a chord of 2 means curvature -1: a half circle of radius 1, length pi and area pi /
  // 2.
  Arc arc(0, Line(0, 0, 0, 2, 0, 0));
  arc.set_Bulge(1);
  EXPECT_NEAR(arc.get_Radius(), 1, kRounding);
  EXPECT_NEAR(arc.get_Length(), kPi, kRounding);
  ExpectPointNear(arc.get_Center(), 1, 0, 0, kRounding);
  EXPECT_NEAR(arc.get_Area(), kPi / 2, kRounding);
  EXPECT_NEAR(arc.get_CenterAngle(), kPi, kRounding);
  EXPECT_NEAR(arc.get_TangentAngle(), 0, kRounding);
  EXPECT_NEAR(arc.get_StraightLength(), 2, kRounding);
  EXPECT_TRUE(arc.get_IsBent());
  EXPECT_TRUE(arc.get_Leftish());  // counterclockwise: bows right
  EXPECT_NEAR(arc.get_StartAngle(), 0, kRounding);
  EXPECT_NEAR(arc.get_EndAngle(), kPi, kRounding);
  EXPECT_NEAR(Arc::CalculateCurvature(1, 2), -1, kRounding);
}

TEST(FacadeArc, SetZMovesOnlyHeights) {
  Arc arc(2, Line(0, 0, 1, 10, 0, 3));
  const double radius = arc.get_Radius();
  const Point3d before = arc.get_Center();
  arc.SetZ(5);
  EXPECT_EQ(arc.get_Curvature(), 2.0);
  // Compared exactly, because heights take no part in the radius: chord 10 and curvature 2 give
  // (25 + 4) / 4 = 7.25 before and after.
  EXPECT_EQ(arc.get_Radius(), radius);
  ExpectPointNear(arc.get_Center(), before.get_X(), before.get_Y(), 5, kRounding);
  EXPECT_EQ(arc.get_Z1(), 5.0);
  EXPECT_EQ(arc.get_Z2(), 5.0);
}

TEST(FacadeArc, CoordinatePropertiesMapToTheChord) {
  Arc arc;
  arc.set_X1(1);
  arc.set_Y1(2);
  arc.set_Z1(3);
  arc.set_X2(4);
  arc.set_Y2(5);
  arc.set_Z2(6);
  // This reference is held across the later setters and read again at the end, so set_Curvature
  // has to change the wrapped arc in place rather than replace it.
  const KelLib::Arc& native = arc.WrappedObj();
  EXPECT_EQ(native.Point1().X, 1);
  EXPECT_EQ(native.Point1().Y, 2);
  EXPECT_EQ(native.Point1().Z, 3);
  EXPECT_EQ(native.Point2().X, 4);
  EXPECT_EQ(native.Point2().Y, 5);
  EXPECT_EQ(native.Point2().Z, 6);
  arc.set_Point1(Point3d(7, 8, 9));
  ExpectPointNear(arc.get_Point1(), 7, 8, 9, kRounding);
  arc.set_Point2(Point3d(-1, -2, -3));
  ExpectPointNear(arc.get_Point2(), -1, -2, -3, kRounding);
  arc.set_Curvature(0.5);
  EXPECT_EQ(native.Curvature(), 0.5);
}

TEST(FacadeArc, TestsAndPoints) {
  const Arc half(-1, Line(0, 0, 0, 2, 0, 0));  // through (1, -1)
  EXPECT_EQ(half.Side(Point3d(1, -1, 0), false), LineSide::ONLINE);
  EXPECT_EQ(half.Side(Point3d(1, 5, 0), true), LineSide::LEFT);
  EXPECT_EQ(half.Side(Point3d(1, -2, 0), true), LineSide::RIGHT);
  // This point lies between chord and arc: right of the chord, though left of the arc's own path.
  EXPECT_TRUE(half.RightSide(Point3d(1, -0.5, 0)));
  // The sector has no outer limit: (1, -5) counts although the radius is 1.
  EXPECT_TRUE(half.IsOnSector(Point3d(1, -5, 0)));
  EXPECT_TRUE(half.IsInsideSpan(Point3d(1, -0.5, 0)));
  // Inside the full circle but across the chord, so outside the span.
  EXPECT_FALSE(half.IsInsideSpan(Point3d(1, 0.5, 0)));
  // Takes a length along the arc, here half of pi, whereas Interpolate takes a fraction.
  ExpectPointNear(half.InterpolateDist(kPi / 2), 1, -1, 0, kRounding);
  ExpectPointNear(half.Interpolate(1), 2, 0, 0, kRounding);
}

TEST(FacadeArc, SplitGivesAPolyLine) {
  const Arc half(-1, Line(0, 0, 0, 2, 0, 10));
  const KelLibNet::PolyLine chords = half.Split(0.5, false);
  // The length pi holds six steps of 0.5, giving six chords and seven vertices. The first chord
  // takes up the remainder: pi - 5 * 0.5 = 0.6416, so vertex 1 has Y = -sin(0.6416), about
  // -0.5985.
  ASSERT_EQ(chords.get_Count(), 7);
  ExpectPointNear(chords.get_VertexAt(0), 0, 0, 0, kRounding);
  ExpectPointNear(chords.get_VertexAt(6), 2, 0, 10, kRounding);
  EXPECT_NEAR(chords.get_VertexAt(1).get_Y(), -0.5985, 5e-5);
}

TEST(FacadeArc, CrossingsAreNewPoints) {
  const Arc half(-1, Line(0, 0, 0, 2, 0, 0));
  const std::vector<Point3d> tangent = half.Crossing(Line(-1, -1, 0, 3, -1, 0));
  // A touching line reports its one point twice, so a size of 2 does not mean two distinct
  // crossings.
  ASSERT_EQ(tangent.size(), 2u);
  ExpectPointNear(tangent[0], 1, -1, 0, kRounding);
  ExpectPointNear(tangent[1], 1, -1, 0, kRounding);
  // This line cuts the full circle, but only on the upper half that the arc does not cover.
  EXPECT_TRUE(half.Crossing(Line(-1, 0.5, 0, 3, 0.5, 0)).empty());
  // The other arc is the upper half of the unit circle about (1, -1). The circles meet at Y = -0.5
  // and X = 1 ± sqrt(3) / 2, and the larger X comes first.
  const std::vector<Point3d> pair = half.Crossing(Arc(1, Line(0, -1, 0, 2, -1, 0)));
  ASSERT_EQ(pair.size(), 2u);
  EXPECT_NEAR(pair[0].get_X(), 1 + std::sqrt(3.0) / 2, kRounding);
  EXPECT_NEAR(pair[1].get_Y(), -0.5, kRounding);
}

TEST(FacadeArc, IdentityCopiesAndMoves) {
  const Arc one(0.5, Line(0, 0, 0, 2, 0, 0));
  const Arc same(0.5, Line(0, 0, 0, 2, 0, 0));
  // Equals compares identity: two arcs with the same values are still different objects.
  EXPECT_FALSE(one.Equals(&same));
  EXPECT_TRUE(one.Equals(&one));

  Arc copy(one);
  copy.set_Curvature(-3);
  EXPECT_EQ(one.get_Curvature(), 0.5);  // a copy owns its own native arc
  const std::unique_ptr<KelLibNet::Object> clone = one.Clone();
  const auto* cloned = dynamic_cast<const Arc*>(clone.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_NE(&cloned->WrappedObj(), &one.WrappedObj());
  EXPECT_EQ(cloned->get_Curvature(), 0.5);

  Arc from(0.5, Line(0, 0, 0, 2, 0, 0));
  const Arc to(std::move(from));
  EXPECT_EQ(to.get_Curvature(), 0.5);
  // A moved-from arc has given up its native object, and reading it throws.
  EXPECT_THROW(from.get_Curvature(), std::logic_error);  // NOLINT(bugprone-use-after-move)
}

}  // namespace
