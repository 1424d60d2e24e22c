/*
 * Checks the facade Point3d, an object that owns one native KelLib::Point3d: how it is built,
 * converted, copied, compared, ordered, printed and turned. Copies are edited and the originals
 * read again, to show that each wrapper has a native point of its own. Comparisons are tolerant,
 * so values just below and exactly at 0.0001 are tried. Tests keep no shared state, but rotation
 * checks continue from the previous result.
 */
#include <kellib/facade/Point3d.h>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "support/TestSupport.h"

namespace {

using KelLibNet::Point3d;
using KelLibTest::ExpectPointNear;
using KelLibTest::kPi;

// Results below come from a few sin/cos/sqrt calls on small numbers; 1e-12
// is far above their rounding error and far below any meaningful difference.
constexpr double kRounding = 1e-12;


TEST(FacadePoint3d, ConstructorsBuildTheirPoint) {
  ExpectPointNear(Point3d(), 0, 0, 0, kRounding);
  ExpectPointNear(Point3d(1, 2, 3), 1, 2, 3, kRounding);
  // This constructor reads the first three values and ignores the rest, here the 7.
  ExpectPointNear(Point3d(std::vector<double>{4, 5, 6, 7}), 4, 5, 6, kRounding);
  // The polar form takes the length before the plan angle, the reverse of Line's polar
  // constructor. Length 2 at angle 0 gives (3, 1, 1); with the last angle at pi/2 the same length
  // goes straight up to (1, 1, 3).
  ExpectPointNear(Point3d(Point3d(1, 1, 1), 2, 0, 0), 3, 1, 1, kRounding);
  ExpectPointNear(Point3d(Point3d(1, 1, 1), 2, 0, kPi / 2), 1, 1, 3, kRounding);
  ExpectPointNear(Point3d(KelLib::Point3d(-1, -2, -3)), -1, -2, -3, kRounding);
}

// Too short an array is reported as std::out_of_range and is not filled up with zeros.
TEST(FacadePoint3d, ArrayConstructorNeedsThreeValues) {
  EXPECT_THROW(Point3d(std::vector<double>{1, 2}), std::out_of_range);
  EXPECT_THROW(Point3d(std::vector<double>{}), std::out_of_range);
}

// The conversion differs from the array constructor. Two values are enough, and Z is read only
// when there are exactly three, so {1, 2, 3, 4} gives Z = 0 where the constructor would take 3.
TEST(FacadePoint3d, ImplicitConversionFromArrayTakesZOnlyFromThreeValues) {
  struct Case {
    std::vector<double> array;
    double z;
  };
  const Case cases[] = {
      {{1, 2}, 0},
      {{1, 2, 3}, 3},
      {{1, 2, 3, 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.array.size());
    ExpectPointNear(Point3d::op_Implicit(c.array), 1, 2, c.z, kRounding);
  }
  EXPECT_THROW(Point3d::op_Implicit(std::vector<double>{1}), std::out_of_range);
}

TEST(FacadePoint3d, ConversionToArrayIsANewCopy) {
  Point3d pt(1.5, 2, -3);
  // Copy initialization goes through the conversion operator, so this line also proves that no
  // cast is needed.
  std::vector<double> implicitArray = pt;
  EXPECT_EQ(implicitArray, (std::vector<double>{1.5, 2, -3}));
  EXPECT_EQ(Point3d::op_Implicit(pt), implicitArray);
  std::vector<double> array = pt.AsDoubleArray();
  array[0] = 99;
  EXPECT_EQ(pt.get_X(), 1.5);
}

TEST(FacadePoint3d, PropertiesReadAndWriteTheOwnedPoint) {
  Point3d pt;
  pt.set_X(1);
  pt.set_Y(2);
  pt.set_Z(3);
  ExpectPointNear(pt, 1, 2, 3, kRounding);
  EXPECT_EQ(pt.WrappedObj().Y, 2);
  pt.WrappedObj().Y = 20;  // WrappedObj is the owned point itself, not a copy
  EXPECT_EQ(pt.get_Y(), 20);
  pt.SetZ(-4);
  EXPECT_EQ(pt.get_Z(), -4);
}

TEST(FacadePoint3d, CopiesAndClonesAreIndependent) {
  Point3d original(1, 2, 3);
  Point3d copy(original);
  copy.set_X(10);
  EXPECT_EQ(original.get_X(), 1);

  Point3d assigned;
  // Assignment goes into an object that already has a native point. The address check below shows
  // that the two do not end up sharing one.
  assigned = original;
  assigned.set_Y(20);
  EXPECT_EQ(original.get_Y(), 2);
  EXPECT_NE(&assigned.WrappedObj(), &original.WrappedObj());

  const std::unique_ptr<KelLibNet::Object> clone = original.Clone();
  auto* clonedPoint = dynamic_cast<Point3d*>(clone.get());
  ASSERT_NE(clonedPoint, nullptr);
  EXPECT_TRUE(clonedPoint->Equals(&original));
  EXPECT_NE(&clonedPoint->WrappedObj(), &original.WrappedObj());
  clonedPoint->set_Z(30);
  EXPECT_EQ(original.get_Z(), 3);
}

TEST(FacadePoint3d, MovedFromObjectHoldsNothing) {
  Point3d source(1, 2, 3);
  Point3d target(std::move(source));
  ExpectPointNear(target, 1, 2, 3, kRounding);
  // NOLINTNEXTLINE(bugprone-use-after-move): the empty state is the point here.
  EXPECT_THROW((void)source.get_X(), std::logic_error);
  // Assignment has to cope with a left side that has no native point after the move, and gives it
  // one again.
  source = target;  // an empty object can be assigned to again
  ExpectPointNear(source, 1, 2, 3, kRounding);
}

TEST(FacadePoint3d, EqualityIsTolerantWithNullRules) {
  const Point3d a(1, 2, 3);
  // X differs by 0.00001, a tenth of the tolerance, so the points count as equal although their
  // doubles differ.
  const Point3d near(1.00001, 2, 3);
  EXPECT_TRUE(a == near);
  EXPECT_FALSE(a != near);
  EXPECT_TRUE(a.Equals(&near));
  // The tolerance is strict: a difference of exactly 0.0001 is unequal.
  const Point3d origin(0, 0, 0);
  const Point3d below(0, 0.00009, 0);
  const Point3d atTolerance(0, 0, 0.0001);
  EXPECT_TRUE(origin == below);
  EXPECT_FALSE(origin == atTolerance);
  EXPECT_TRUE(origin != atTolerance);
  EXPECT_FALSE(origin.Equals(&atTolerance));

  // Two nulls are equal and a null never equals a point, whichever side it is on. Equals also
  // rejects an object that is not a Point3d.
  EXPECT_TRUE(Point3d::op_Equality(nullptr, nullptr));
  EXPECT_FALSE(Point3d::op_Inequality(nullptr, nullptr));
  EXPECT_FALSE(Point3d::op_Equality(&a, nullptr));
  EXPECT_FALSE(Point3d::op_Equality(nullptr, &a));
  EXPECT_TRUE(Point3d::op_Inequality(&a, nullptr));
  EXPECT_TRUE(Point3d::op_Inequality(nullptr, &a));
  EXPECT_FALSE(a.Equals(nullptr));
  const KelLibNet::Object notAPoint;
  EXPECT_FALSE(a.Equals(&notAPoint));
}

TEST(FacadePoint3d, HashStaysTheIdentityHash) {
  // Equal points need not hash alike: tolerant equality is not transitive.
  const Point3d a(1, 2, 3);
  // Same coordinates as a, yet the two hashes are not compared: a container keyed by hash may
  // treat equal points as different keys.
  const Point3d b(1, 2, 3);
  EXPECT_EQ(a.GetHashCode(), a.GetHashCode());
  // The qualified call runs the base class version, so an override that hashed the coordinates
  // would show as a difference.
  EXPECT_EQ(a.GetHashCode(), a.KelLibNet::Object::GetHashCode());
  EXPECT_NE(&a, &b);
}

// Points equal within the tolerance are neither less nor greater, so both <= and >= hold for them.
// At a difference of exactly 0.0001 the tolerance no longer applies and the order is strict.
TEST(FacadePoint3d, OrderingUsesTheNativeComparison) {
  const Point3d a(1, 2, 3);
  const Point3d near(1.00009, 2, 3);
  EXPECT_FALSE(a < near);
  EXPECT_FALSE(a > near);
  EXPECT_TRUE(a <= near);
  EXPECT_TRUE(a >= near);
  // X within the tolerance but Y far apart: ordered by the exact X.
  EXPECT_TRUE(Point3d(1.00005, 0, 0) > Point3d(1, 5, 0));
  EXPECT_TRUE(Point3d(0, 0, 0) < Point3d(0.0001, 0, 0));
}

TEST(FacadePoint3d, ArithmeticReturnsNewPoints) {
  const Point3d a(1, 2, 3);
  const Point3d b(0.5, -1, 4);
  const Point3d sum = a + b;
  const Point3d diff = a - b;
  ExpectPointNear(sum, 1.5, 1, 7, kRounding);
  ExpectPointNear(diff, 0.5, 3, -1, kRounding);
  // Checks that the operators left their operand unchanged.
  ExpectPointNear(a, 1, 2, 3, kRounding);
}

// The format is the shortest form of each number, with a capital E and a signed exponent: 1e20
// becomes 1E+20, while 100000 is written out.
TEST(FacadePoint3d, ToStringSeparatesTheNumbersBySingleSpaces) {
  EXPECT_EQ(Point3d(1.5, 2, -3).ToString(), "1.5 2 -3");
  EXPECT_EQ(Point3d(0.1, 100000, 1e20).ToString(), "0.1 100000 1E+20");
}

TEST(FacadePoint3d, MeasuresAndRotationsForwardToTheNativePoint) {
  const Point3d origin;
  // sqrt(4 + 9 + 36) = 7 in space. The XY form ignores the height of 100 and gives sqrt(9 + 16) =
  // 5.
  EXPECT_NEAR(origin.DistanceTo(Point3d(2, 3, 6)), 7, kRounding);
  EXPECT_NEAR(origin.DistanceToXY(Point3d(3, 4, 100)), 5, kRounding);
  EXPECT_NEAR(origin.Angle(Point3d(0, 1, 0)), kPi / 2, kRounding);
  // Points closer than the tolerance have no direction, so this fixed value comes back. It is the
  // same double that the Line tests expect for coinciding ends.
  EXPECT_EQ(origin.Angle(Point3d(0.00001, 0, 0)), 6.283185307179585);
  // With two points the angle at the origin runs counterclockwise from the first to the second.
  // Swapping them gives 3 * pi / 2 and not -pi / 2, so the result is not signed.
  EXPECT_NEAR(origin.Angle(Point3d(1, 0, 0), Point3d(0, 1, 0)), kPi / 2, kRounding);
  EXPECT_NEAR(origin.Angle(Point3d(0, 1, 0), Point3d(1, 0, 0)), 3 * kPi / 2,
              kRounding);

  Point3d pt(1, 0, 0);
  pt.Rotate(kPi / 2);
  ExpectPointNear(pt, 0, 1, 0, kRounding);
  pt.Rotate(Point3d(0, 0, 0), 0, kPi / 2);  // a level point is raised
  ExpectPointNear(pt, 0, 0, 1, kRounding);
  Point3d spun(1, 0, 0);
  spun.RotateAboutAxis(Point3d(0, 0, 5), kPi / 2);
  ExpectPointNear(spun, 0, 1, 0, kRounding);
  // The axis now points down, which reverses the sense of the turn and brings the point back to
  // (1, 0, 0).
  spun.RotateAboutAxis(Point3d(0, 0, -1), kPi / 2);
  ExpectPointNear(spun, 1, 0, 0, kRounding);
}

}  // namespace
