/*
 * Checks the facade Line, which owns a native KelLib::Line, by building small lines whose results
 * can be worked out by hand and comparing them through the facade's getters. Where a test needs to
 * know what is stored, it looks through WrappedObj at the native object itself. Output parameters
 * are usually preset to values such as -1, 42 or -99, so that a call which writes nothing, or
 * writes more than it should, shows up. The tests share no state and can run in any order. Within
 * a test the order does matter, since several of them edit one line step by step.
 */
#include <kellib/facade/Line.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/TestSupport.h"

namespace {

using KelLibNet::Line;
using KelLibNet::LineSide;
using KelLibNet::Point3d;
using KelLibNet::PointContainment;
using KelLibTest::ExpectPointNear;
using KelLibTest::kPi;

// Expected values are exact decimals reached through a few products, square
// roots or sin/cos calls; 1e-12 is far above their rounding error and far
// below the 0.0001 steps the cases are built on.
constexpr double kRounding = 1e-12;
// The angle reported for a line whose ends coincide in plan. It is compared with EXPECT_EQ, so the
// literal has to match the returned double exactly; a rounded form of it would fail.
constexpr double kNoDirection = 6.283185307179585;


// Reads the ends through get_Point1 and get_Point2, so the tests using it also depend on those
// getters. The coordinate getters and the native fields are checked separately in
// CoordinatePropertiesMapToTheSixFields.
void ExpectLine(const Line& line, double x1, double y1, double z1, double x2, double y2,
                double z2) {
  ExpectPointNear(line.get_Point1(), x1, y1, z1, kRounding);
  ExpectPointNear(line.get_Point2(), x2, y2, z2, kRounding);
}

// Distinct values in the six positions make a swapped argument or field visible, and the native
// line counts down from 6 for the same reason.
TEST(FacadeLine, ConstructorsBuildTheirLine) {
  ExpectLine(Line(), 0, 0, 0, 0, 0, 0);
  ExpectLine(Line(Point3d(1, 2, 3), Point3d(4, 5, 6)), 1, 2, 3, 4, 5, 6);
  ExpectLine(Line(1, 2, 3, 4, 5, 6), 1, 2, 3, 4, 5, 6);
  // Polar form: the plan angle comes before the length.
  ExpectLine(Line(Point3d(1, 2, 3), 0, 2, 0), 1, 2, 3, 3, 2, 3);
  // Angle pi/2 and length 2 give the end (1 + 2 cos(pi/2), 2 + 2 sin(pi/2), 3) = (1, 4, 3). With
  // the two arguments taken in the other order the end would land elsewhere, so this case pins
  // their order.
  ExpectLine(Line(Point3d(1, 2, 3), kPi / 2, 2, 0), 1, 2, 3, 1, 4, 3);
  ExpectLine(Line(KelLib::Line(6, 5, 4, 3, 2, 1)), 6, 5, 4, 3, 2, 1);
}

TEST(FacadeLine, CoordinatePropertiesMapToTheSixFields) {
  Line line;
  line.set_X1(1);
  line.set_Y1(2);
  line.set_Z1(3);
  line.set_X2(4);
  line.set_Y2(5);
  line.set_Z2(6);
  // Reading the native fields directly keeps a setter and a getter that are wired to the same
  // wrong field from hiding each other.
  const KelLib::Line& native = line.WrappedObj();
  EXPECT_EQ(native.X1, 1);
  EXPECT_EQ(native.Y1, 2);
  EXPECT_EQ(native.Z1, 3);
  EXPECT_EQ(native.X2, 4);
  EXPECT_EQ(native.Y2, 5);
  EXPECT_EQ(native.Z2, 6);
  EXPECT_EQ(line.get_X1(), 1);
  EXPECT_EQ(line.get_Y1(), 2);
  EXPECT_EQ(line.get_Z1(), 3);
  EXPECT_EQ(line.get_X2(), 4);
  EXPECT_EQ(line.get_Y2(), 5);
  EXPECT_EQ(line.get_Z2(), 6);

  // Negative values differ from what the coordinate setters left behind, so an end that is not
  // replaced is noticed.
  line.set_Point1(Point3d(-1, -2, -3));
  line.set_Point2(Point3d(-4, -5, -6));
  ExpectLine(line, -1, -2, -3, -4, -5, -6);
}

TEST(FacadeLine, MeasuresAndSetZ) {
  // The 3D length is sqrt(9 + 16 + 144) = 13, while the plan length drops the 12 and gives sqrt(9
  // + 16) = 5.
  Line line(0, 0, 0, 3, 4, 12);
  EXPECT_NEAR(line.get_Length(), 13, kRounding);
  EXPECT_NEAR(line.get_Length2d(), 5, kRounding);
  // SetZ puts both ends on one height, so the 3D length falls from 13 to the plan length 5.
  line.SetZ(7);
  EXPECT_EQ(line.get_Z1(), 7);
  EXPECT_EQ(line.get_Z2(), 7);
  EXPECT_NEAR(line.get_Length(), 5, kRounding);

  // The midpoint averages the heights to (10 + 20) / 2 = 15, and its 2d form reports Z as 0. The
  // vector is Point2 minus Point1, (2, 2, 10).
  const Line slope(0, 0, 10, 2, 2, 20);
  ExpectPointNear(slope.get_MidPoint(), 1, 1, 15, kRounding);
  ExpectPointNear(slope.get_MidPoint2d(), 1, 1, 0, kRounding);
  ExpectPointNear(slope.get_AsVector(), 2, 2, 10, kRounding);
  // The angle is taken in plan, from the differences 2 and 2, so the rise of 10 has no effect.
  EXPECT_NEAR(slope.get_Angle(), kPi / 4, kRounding);
  // The slope angle sets the rise against the plan length: 5 over sqrt(9 + 16) = 5 gives pi/4.
  EXPECT_NEAR(Line(0, 0, 0, 3, 4, 5).get_AngleZ(), kPi / 4, kRounding);
  // Ends equal within the tolerance have no direction, whatever the heights.
  EXPECT_EQ(Line(1, 1, 0, 1.00005, 1, 7).get_Angle(), kNoDirection);
}

// Checks that points cross the interface by value in both directions, so no caller can change a
// line through a point it holds.
TEST(FacadeLine, ReturnedPointsAreCopies) {
  Line line(0, 0, 0, 3, 4, 0);
  const Point3d startBefore = line.get_Point1();
  Point3d end = line.get_Point2();
  end.set_X(100);  // changing a returned point leaves the line alone
  EXPECT_EQ(line.get_X2(), 3);

  // The new end gives sqrt(36 + 64) = 10, so points and lengths are seen to follow the current
  // coordinates and not those at construction.
  line.set_X2(6);
  line.set_Y2(8);
  ExpectPointNear(line.get_Point2(), 6, 8, 0, kRounding);
  EXPECT_NEAR(line.get_Length(), 10, kRounding);
  ExpectPointNear(startBefore, 0, 0, 0, kRounding);

  // The line is now (0, 0, 0) to (6, 8, 0), with its middle at (3, 4, 0). A second call has to
  // give that middle again although the first returned point was edited.
  Point3d mid = line.get_MidPoint();
  mid.set_Y(-1);
  ExpectPointNear(line.get_MidPoint(), 3, 4, 0, kRounding);

  // Setting an end copies the argument: changing it afterwards changes nothing.
  Point3d newStart(1, 1, 1);
  line.set_Point1(newStart);
  newStart.set_X(50);
  EXPECT_EQ(line.get_X1(), 1);
}

// Each way of duplicating a line is followed by an edit of the duplicate and a look at the
// original. Equal values alone would not tell a deep copy from two wrappers sharing one native
// line.
TEST(FacadeLine, CopiesClonesAndMovedFromObjects) {
  Line original(1, 2, 3, 4, 5, 6);
  Line copy(original);
  copy.set_X1(10);
  EXPECT_EQ(original.get_X1(), 1);

  Line assigned;
  assigned = original;
  assigned.set_Y2(50);
  EXPECT_EQ(original.get_Y2(), 5);

  const std::unique_ptr<KelLibNet::Object> clone = original.Clone();
  // Clone returns a pointer to the base class, so the cast proves that the object behind it is a
  // Line. ASSERT_NE ends the test on a failed cast, before the null pointer is dereferenced.
  auto* clonedLine = dynamic_cast<Line*>(clone.get());
  ASSERT_NE(clonedLine, nullptr);
  EXPECT_TRUE(*clonedLine == original);
  EXPECT_NE(&clonedLine->WrappedObj(), &original.WrappedObj());
  clonedLine->SetZ(0);
  EXPECT_EQ(original.get_Z1(), 3);

  // X1 is 10 because the copy was edited above, which shows that the values came from it. The move
  // leaves the source without a native line, and using it then throws std::logic_error.
  Line moved(std::move(copy));
  EXPECT_EQ(moved.get_X1(), 10);
  // NOLINTNEXTLINE(bugprone-use-after-move): the empty state is the point here.
  EXPECT_THROW((void)copy.get_Length(), std::logic_error);
}

TEST(FacadeLine, EqualityIsTolerantWithNullRules) {
  const Line a(0, 0, 0, 1, 1, 1);
  // Two coordinates are off by 0.00005 each. The lines still count as equal, since each difference
  // stays below the tolerance of 0.0001.
  const Line near(0.00005, 0, 0, 1, 1, 1.00005);
  const Line atTolerance(0, 0, 0.0001, 1, 1, 1);  // exactly the tolerance: unequal
  // Equality compares Point1 with Point1 and Point2 with Point2, so the same segment run the other
  // way is a different line.
  const Line reversed(1, 1, 1, 0, 0, 0);
  EXPECT_TRUE(a == near);
  EXPECT_TRUE(a.Equals(&near));
  EXPECT_FALSE(a == atTolerance);
  EXPECT_TRUE(a != atTolerance);
  EXPECT_FALSE(a == reversed);
  EXPECT_FALSE(a.Equals(&reversed));

  // The static operators take pointers so that null can be compared: two nulls are equal, a null
  // and a line are not. Equals called with null returns false and does not throw.
  EXPECT_TRUE(Line::op_Equality(nullptr, nullptr));
  EXPECT_FALSE(Line::op_Inequality(nullptr, nullptr));
  EXPECT_FALSE(Line::op_Equality(&a, nullptr));
  EXPECT_TRUE(Line::op_Inequality(nullptr, &a));
  EXPECT_FALSE(a.Equals(nullptr));
  // Different classes are never equal, in either direction.
  const Point3d pt(0, 0, 0);
  EXPECT_FALSE(a.Equals(&pt));
  EXPECT_FALSE(pt.Equals(&a));
}

// Edits work in place, so later expectations in a chain start from the result of the earlier edit.
TEST(FacadeLine, EditsMoveTheEnds) {
  Line line(0, 0, 0, 3, 4, 0);
  // The line has length 5 and direction (0.6, 0.8, 0), so extending by 5 adds (3, 4, 0) to the
  // end.
  line.ExtendAtEnd(5);
  ExpectLine(line, 0, 0, 0, 6, 8, 0);
  Line both(0, 0, 0, 3, 4, 0);
  // The amount applies to each end in full and is not shared between them: the length grows from 5
  // to 15.
  both.ExtendBothEnds(5);
  ExpectLine(both, -3, -4, 0, 6, 8, 0);
  Line start(0, 0, 0, 3, 4, 0);
  start.ExtendAtBeginning(5);
  ExpectLine(start, -3, -4, 0, 3, 4, 0);

  // No direction, so no extension (and no not-a-number coordinates).
  Line point(2, 2, 2, 2, 2, 2);
  point.ExtendAtBeginning(1);
  point.ExtendAtEnd(1);
  point.ExtendBothEnds(1);
  ExpectLine(point, 2, 2, 2, 2, 2, 2);

  Line moved(0, 0, 0, 1, 0, 0);
  moved.Move(Point3d(1, 2, 3));
  ExpectLine(moved, 1, 2, 3, 2, 2, 3);

  Line turned(1, 0, 0, 2, 0, 0);
  // Without a centre the turn is about the origin and counterclockwise, taking (1, 0) to (0, 1)
  // and (2, 0) to (0, 2).
  turned.Rotate(kPi / 2);
  ExpectLine(turned, 0, 1, 0, 0, 2, 0);
  // Starts from the turned line. Its first end lies on the centre (0, 1, 0) and stays, while the
  // half turn carries (0, 2, 0) to (0, 0, 0).
  turned.Rotate(Point3d(0, 1, 0), kPi, 0);
  ExpectLine(turned, 0, 1, 0, 0, 0, 0);

  Line aboutVector(1, 0, 0, 2, 0, 0);
  // The vector gives only the axis direction: its length of 5 does not scale the turn, and the
  // axis passes through the origin.
  aboutVector.RotateAboutAxis(Point3d(0, 0, 5), kPi / 2);
  ExpectLine(aboutVector, 0, 1, 0, 0, 2, 0);
  // About a line: the axis runs through its Point1, not through the origin.
  Line aboutLine(2, 0, 0, 3, 0, 0);
  // Relative to the axis at (1, 0) the ends are (1, 0) and (2, 0). A quarter turn makes them (0,
  // 1) and (0, 2), hence (1, 1) and (1, 2).
  aboutLine.RotateAboutAxis(Line(1, 0, 0, 1, 0, 1), kPi / 2);
  ExpectLine(aboutLine, 1, 1, 0, 1, 2, 0);
}

// Distance measures to the line extended without limit. The point at x = 12 lies past the end at
// 10, yet the result is the perpendicular 4 and the station is 12, a length from Point1 and not a
// fraction.
TEST(FacadeLine, DistanceWritesTheStation) {
  const Line line(0, 0, 0, 10, 0, 0);
  double station = -1;
  EXPECT_NEAR(line.Distance(Point3d(12, 4, 0), station), 4, kRounding);
  EXPECT_NEAR(station, 12, kRounding);
  station = -1;
  // The ends are 0.00005 apart and count as one point, so the distance is taken to (1, 1): sqrt(9
  // + 16) = 5. Station is reset first so that the 0 must come from this call.
  EXPECT_NEAR(Line(1, 1, 0, 1.00005, 1, 0).Distance(Point3d(4, 5, 0), station), 5, kRounding);
  EXPECT_EQ(station, 0);  // a degenerate line has station 0
}

// Unlike Distance, this measures to the segment. From (12, 4) the nearest point is the end (10,
// 0), giving sqrt(4 + 16). The location is a fraction of the length and is not clamped: 12 / 10 =
// 1.2.
TEST(FacadeLine, SegmOfLineDistanceWritesSideAndLocation) {
  struct Case {
    Line line;
    Point3d p;
    double distance;
    LineSide side;
    double location;
  };
  const Case cases[] = {
      {Line(0, 0, 0, 10, 0, 0), Point3d(12, 4, 0), std::sqrt(20.0), LineSide::LEFT, 1.2},
      {Line(0, 0, 0, 10, 0, 0), Point3d(5, -3, 0), 3, LineSide::RIGHT, 0.5},
      {Line(0, 0, 0, 10, 0, 0), Point3d(5, 0, 0), 0, LineSide::ONLINE, 0.5},
      {Line(3, 3, 0, 3, 3, 9), Point3d(6, 7, 0), 5, LineSide::RIGHT, 0},  // ends coincide
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p.ToString());
    LineSide side = LineSide::ONLINE;
    // No case expects -99, so a location that was not written fails the comparison.
    double location = -99;
    EXPECT_NEAR(c.line.SegmOfLineDistance(c.p, side, location), c.distance, kRounding);
    EXPECT_EQ(side, c.side);
    EXPECT_NEAR(location, c.location, kRounding);
  }
}

// The line runs along +X, so positive Y is its left. With the boundary wanted, 0.00005 is within
// the tolerance and gives ONLINE, while 0.0002 is outside it and gives a side.
TEST(FacadeLine, SideAndSignedArea) {
  struct Case {
    double x, y;
    bool wantOnBoundary;
    LineSide side;
  };
  const Line line(0, 0, 0, 100, 0, 0);
  const Case cases[] = {
      {50, 0.00005, true, LineSide::ONLINE},
      {50, 0.0002, true, LineSide::LEFT},
      {50, -0.0002, true, LineSide::RIGHT},
      {50, 0, false, LineSide::RIGHT},  // on the line counts as right without the boundary
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.wantOnBoundary);
    EXPECT_EQ(line.Side(Point3d(c.x, c.y, 0), c.wantOnBoundary), c.side);
  }
  // Pins the numeric value, which code that converts the enum to an integer depends on.
  EXPECT_EQ(static_cast<int>(LineSide::LEFT), -1);
  // The result is the cross product 2 * 1 - 0 * 0 = 2, twice the area of the triangle the point
  // forms with the line, and positive on the left.
  EXPECT_NEAR(Line(0, 0, 0, 2, 0, 0).SignedSideArea(Point3d(0, 1, 0)), 2, kRounding);
}

TEST(FacadeLine, PointOnLine2dDefaultsToTheCoincidenceTolerance) {
  const Line line(0, 0, 0, 10, 0, 0);
  struct Case {
    double y;
    bool withDefault;
    bool withLooseEpsilon;
  };
  // The three heights fall below the default tolerance of 0.0001, between it and the explicit
  // 0.001, and above both, so the two columns differ only in the middle case.
  const Case cases[] = {{0.00009, true, true}, {0.0002, false, true}, {0.002, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(line.PointOnLine2d(5, c.y), c.withDefault);
    EXPECT_EQ(line.PointOnLine2d(Point3d(5, c.y, 0)), c.withDefault);
    EXPECT_EQ(line.PointOnLine2d(5, c.y, 0.001), c.withLooseEpsilon);
    EXPECT_EQ(line.PointOnLine2d(Point3d(5, c.y, 0), 0.001), c.withLooseEpsilon);
  }
}

TEST(FacadeLine, Crossing2dWritesIntoTheCallersPoint) {
  const Line a(0, 0, 0, 10, 10, 0);
  const Line b(0, 10, 0, 10, 0, 0);
  Point3d cross(-1, -1, 42);
  // Holds the address of the native point before the call. Comparing it afterwards proves that the
  // result went into that object and that it was not replaced by a new one.
  const KelLib::Point3d* native = &cross.WrappedObj();
  EXPECT_EQ(a.Crossing2d(b, cross, true), PointContainment::Inside);
  EXPECT_EQ(&cross.WrappedObj(), native);  // the very same point was written
  ExpectPointNear(cross, 5, 5, 42, kRounding);            // general case: Z kept

  Point3d vertical(-1, -1, 42);
  EXPECT_EQ(Line(5, -5, 0, 5, 5, 0).Crossing2d(Line(0, 0, 0, 10, 0, 0), vertical, false),
            PointContainment::Inside);
  ExpectPointNear(vertical, 5, 0, 0, kRounding);  // a vertical line sets Z to 0

  // Extended downwards, the second line meets y = 0 at x = 4, which is outside its own range of 5
  // to 6. A caller must therefore test the result before taking the written point as a hit.
  Point3d miss(-1, -1, 42);
  EXPECT_EQ(Line(0, 0, 0, 10, 0, 0).Crossing2d(Line(5, 1, 0, 6, 2, 0), miss, true),
            PointContainment::Outside);
  ExpectPointNear(miss, 4, 0, 42, kRounding);  // the extended lines' crossing, even when Outside
}

// The lines cross in plan at (5, 0), where a has height 5 and b has height 150. The selector takes
// a's height for 0, b's for 1 and their mean (5 + 150) / 2 = 77.5 for 2; the value 7 gives 0.
TEST(FacadeLine, Crossing2dZTakesTheChosenHeight) {
  const Line a(0, 0, 0, 10, 0, 10);
  const Line b(5, -5, 100, 5, 5, 200);
  const struct {
    int interpolateFrom;
    double z;
  } cases[] = {{0, 5}, {1, 150}, {2, 77.5}, {7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interpolateFrom);
    Point3d cross(-1, -1, -1);
    EXPECT_EQ(a.Crossing2dZ(b, cross, c.interpolateFrom, false), PointContainment::Inside);
    ExpectPointNear(cross, 5, 0, c.z, kRounding);
  }
}

// The ray runs from the start point towards smaller Y, so a start at y = 3 hits the line and one
// at y = -3 misses it. A start within the tolerance is OnBoundary, or Inside when boundaries are
// not wanted.
TEST(FacadeLine, DownwardRayTests) {
  const Line line(0, 0, 0, 10, 0, 0);
  const struct {
    Point3d from;
    bool wantBoundaries;
    PointContainment result;
  } tolerant[] = {
      {Point3d(5, 3, 0), true, PointContainment::Inside},
      {Point3d(5, -3, 0), true, PointContainment::Outside},
      {Point3d(10, 3, 0), true, PointContainment::Inside},
      {Point3d(5, 0.00005, 0), true, PointContainment::OnBoundary},
      {Point3d(5, 0.00005, 0), false, PointContainment::Inside},
  };
  for (const auto& c : tolerant) {
    SCOPED_TRACE(c.from.ToString());
    Point3d cross;
    EXPECT_EQ(line.DownCrossing2d(c.from, cross, c.wantBoundaries), c.result);
  }

  // The exact test has no boundary option: both settings give one answer.
  for (const Point3d& from : {Point3d(5, 0, 0), Point3d(5, 1e-12, 0), Point3d(5, -1, 0),
                              Point3d(0, 0, 0)}) {
    SCOPED_TRACE(from.ToString());
    Point3d withBoundaries, without;
    const PointContainment r = line.DownCrossing2dExact(from, withBoundaries, true);
    EXPECT_EQ(line.DownCrossing2dExact(from, without, false), r);
    EXPECT_TRUE(withBoundaries == without);
  }
  Point3d cross;
  // The exact form still reports OnBoundary with the flag off. It has no tolerance either: a start
  // only 1e-12 above the line is already Inside.
  EXPECT_EQ(line.DownCrossing2dExact(Point3d(5, 0, 0), cross, false), PointContainment::OnBoundary);
  EXPECT_EQ(line.DownCrossing2dExact(Point3d(5, 1e-12, 0), cross, true), PointContainment::Inside);

  // For this line the end at x = 11 counts as hit and the one at x = 1 does not, so a ray through
  // an end is not treated alike at both. A start on the line itself is still OnBoundary.
  const Line special(1, 1, 0, 11, 1, 0);
  EXPECT_EQ(special.DownCrossing2dSpecial(Point3d(11, 5, 0), cross), PointContainment::Inside);
  EXPECT_EQ(special.DownCrossing2dSpecial(Point3d(1, 5, 0), cross), PointContainment::Outside);
  EXPECT_EQ(special.DownCrossing2dSpecial(Point3d(6, 1, 0), cross), PointContainment::OnBoundary);
}

TEST(FacadeLine, RayFromTheOutputPointItself) {
  // Passing one point as both start and output is a natural "move it to the
  // hit" call; the answer must be the one a separate output point gets.
  const Line line(0, 0, 0, 10, 0, 0);
  // The lambdas capture nothing, so they convert to plain function pointers, and calls with
  // different signatures fit one table.
  const struct {
    const char* name;
    PointContainment (*test)(const Line&, const Point3d&, Point3d&);
  } tests[] = {
      {"DownCrossing2d",
       [](const Line& l, const Point3d& f, Point3d& c) { return l.DownCrossing2d(f, c, true); }},
      {"DownCrossing2d without boundaries",
       [](const Line& l, const Point3d& f, Point3d& c) { return l.DownCrossing2d(f, c, false); }},
      {"DownCrossing2dExact",
       [](const Line& l, const Point3d& f, Point3d& c) {
         return l.DownCrossing2dExact(f, c, true);
       }},
      {"DownCrossing2dSpecial",
       [](const Line& l, const Point3d& f, Point3d& c) { return l.DownCrossing2dSpecial(f, c); }},
  };
  for (const auto& t : tests) {
    SCOPED_TRACE(t.name);
    const Point3d start(5, 3, 0);
    Point3d separate;
    const PointContainment expected = t.test(line, start, separate);
    EXPECT_EQ(expected, PointContainment::Inside);
    Point3d same(start);
    // Start and output are one object here, so a method that wrote the output before it had
    // finished reading the start would compute from its own result.
    EXPECT_EQ(t.test(line, same, same), expected);
    EXPECT_TRUE(same == separate);
  }
}

// The line climbs 10 over its run, so height 5 is reached halfway, at (5, 5, 5). A height of
// 10.0005 still counts as OnBoundary, and 12 is Outside but writes the extrapolated point (12, 12,
// 12).
TEST(FacadeLine, LevelPointUnderLineProjectInterpolate) {
  const Line rising(0, 0, 0, 10, 10, 10);
  Point3d level(-1, -1, -1);
  EXPECT_EQ(rising.LevelPoint(5, level), PointContainment::Inside);
  ExpectPointNear(level, 5, 5, 5, kRounding);
  EXPECT_EQ(rising.LevelPoint(10.0005, level), PointContainment::OnBoundary);
  EXPECT_EQ(rising.LevelPoint(12, level), PointContainment::Outside);
  ExpectPointNear(level, 12, 12, 12, kRounding);

  // The answer depends on the direction of the line, as the reversed line shows, and not on its
  // extent: x = 20 is well past the end at 10.
  EXPECT_TRUE(Line(0, 0, 0, 10, 0, 0).UnderLine(Point3d(5, 1, 0)));
  EXPECT_FALSE(Line(10, 0, 0, 0, 0, 0).UnderLine(Point3d(5, 1, 0)));
  EXPECT_TRUE(Line(0, 0, 0, 10, 0, 0).UnderLine(Point3d(20, 1, 0)));

  ExpectPointNear(Line(0, 0, 0, 10, 0, 0).Project(Point3d(3, 5, 9)), 3, 0, 0, kRounding);
  ExpectPointNear(Line(0, 0, 0, 3, 0, 4).Project(Point3d(3, 0, 0)), 1.8, 0, 2.4, kRounding);

  const Line ramp(0, 0, 0, 4, 8, 12);
  // The parameter is a fraction of the line, 0.25 * (4, 8, 12) = (1, 2, 3). Fractions below 0 or
  // above 1 are clamped to the ends and do not extrapolate.
  ExpectPointNear(ramp.Interpolate(0.25), 1, 2, 3, kRounding);
  ExpectPointNear(ramp.Interpolate(-0.5), 0, 0, 0, kRounding);
  ExpectPointNear(ramp.Interpolate(1.5), 4, 8, 12, kRounding);
  Point3d result = ramp.Interpolate(0.5);
  result.set_X(100);  // a new point: the line is not touched
  EXPECT_EQ(ramp.get_X2(), 4);
}

}  // namespace
