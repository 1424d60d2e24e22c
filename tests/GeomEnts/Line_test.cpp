#include <kellib/GeomEnts/Line.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "support/TestSupport.h"

using KelLib::BoundingBox;
using KelLib::Line;
using KelLib::LineSide;
using KelLib::Point3d;

namespace {

// Results that pass through sin/cos or a square root are exact only up to a
// few ulps of the magnitudes involved (at most about 10 here).
constexpr double kRounding = 1e-12;

// The next double below / above v: the tightest inputs on either side of a
// tolerance boundary.
double Below(double v) { return std::nextafter(v, -std::numeric_limits<double>::infinity()); }

using KelLibTest::ExpectPointNear;
using KelLibTest::kPi;

void ExpectLineNear(const Line& expected, const Line& actual) {
  ExpectPointNear(expected.Point1(), actual.Point1(), kRounding);
  ExpectPointNear(expected.Point2(), actual.Point2(), kRounding);
}

TEST(LineTest, DefaultLineIsAllZeroAndConstructorsFillTheFieldsInOrder) {
  const Line d;
  EXPECT_EQ(0.0, d.X1);
  EXPECT_EQ(0.0, d.Y1);
  EXPECT_EQ(0.0, d.X2);
  EXPECT_EQ(0.0, d.Y2);
  EXPECT_EQ(0.0, d.Z1);
  EXPECT_EQ(0.0, d.Z2);

  // The six-value constructor takes start then end; the fields hold both plan
  // ends first and the heights last.
  const Line l(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(1.0, l.X1);
  EXPECT_EQ(2.0, l.Y1);
  EXPECT_EQ(4.0, l.X2);
  EXPECT_EQ(5.0, l.Y2);
  EXPECT_EQ(3.0, l.Z1);
  EXPECT_EQ(6.0, l.Z2);

  const Line fromPoints(Point3d(1, 2, 3), Point3d(4, 5, 6));
  EXPECT_EQ(Point3d(1, 2, 3), fromPoints.Point1());
  EXPECT_EQ(Point3d(4, 5, 6), fromPoints.Point2());
}

TEST(LineTest, PolarConstructorTakesTheAngleBeforeTheLength) {
  struct Case {
    double angleXY, len, angleZ;
    Point3d end;
  };
  const Case cases[] = {
      {0, 2, 0, {3, 2, 3}},
      {kPi / 2, 2, 0, {1, 4, 3}},
      {0, 2, kPi / 2, {1, 2, 5}},
      {kPi, 2, kPi / 4, {1 - std::sqrt(2.0), 2, 3 + std::sqrt(2.0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "angleXY=" << c.angleXY << " angleZ=" << c.angleZ);
    const Line l(Point3d(1, 2, 3), c.angleXY, c.len, c.angleZ);
    EXPECT_EQ(Point3d(1, 2, 3), l.Point1());
    ExpectPointNear(c.end, l.Point2(), kRounding);
  }
}

TEST(LineTest, MeasuresAndAngles) {
  const Line l(0, 0, 10, 2, 2, 20);
  ExpectPointNear({1, 1, 15}, l.MidPoint(), kRounding);
  ExpectPointNear({1, 1, 0}, l.MidPoint2d(), kRounding);  // height 0, not the mean height
  ExpectPointNear({2, 2, 10}, l.AsVector(), kRounding);
  EXPECT_NEAR(std::sqrt(108.0), l.Length(), kRounding);
  EXPECT_NEAR(std::sqrt(8.0), l.Length2d(), kRounding);
  EXPECT_NEAR(kPi / 4, l.Angle(), kRounding);

  EXPECT_NEAR(kPi / 4, Line(0, 0, 0, 3, 4, 5).AngleZ(), kRounding);
  // Ends equal within the tolerance give no direction, whatever the heights.
  const Line shortLine(1, 1, 0, 1.00005, 1, 7);
  EXPECT_EQ(KelLib::NoDirectionAngle, shortLine.Angle());
  EXPECT_NEAR(std::atan2(7.0, 0.00005), shortLine.AngleZ(), 1e-9);  // in 3-D the ends differ
  EXPECT_EQ(KelLib::NoDirectionAngle, Line(1, 1, 1, 1, 1, 1.00005).AngleZ());
  // Plan coincidence is strict: an X extent of exactly the tolerance has a
  // direction, one just below it has none.
  EXPECT_EQ(0.0, Line(0, 0, 0, 0.0001, 0, 0).Angle());
  EXPECT_EQ(KelLib::NoDirectionAngle, Line(0, 0, 0, Below(0.0001), 0, 0).Angle());
}

TEST(LineTest, EditsReplaceOrMoveBothEnds) {
  Line l(0, 0, 0, 1, 1, 1);
  l.SetStartPoint({5, 6, 7});
  l.SetEndPoint({8, 9, 10});
  EXPECT_EQ(Line(5, 6, 7, 8, 9, 10), l);
  l.Move({1, -1, 2});
  EXPECT_EQ(Line(6, 5, 9, 9, 8, 12), l);
}

TEST(LineTest, ExtendMovesEndsAlongThe3dDirection) {
  enum class Op { Beginning, End, Both };
  struct Case {
    Line line;
    Op op;
    double len;
    Line expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 3, 4, 0}, Op::End, 5, {0, 0, 0, 6, 8, 0}},
      {{0, 0, 0, 3, 4, 0}, Op::Beginning, 5, {-3, -4, 0, 3, 4, 0}},
      {{0, 0, 0, 3, 4, 0}, Op::Both, 5, {-3, -4, 0, 6, 8, 0}},
      {{0, 0, 0, 0, 3, 4}, Op::End, 10, {0, 0, 0, 0, 9, 12}},  // along the slope
      {{0, 0, 0, 3, 4, 0}, Op::End, -2.5, {0, 0, 0, 1.5, 2, 0}},
      // A line of zero 3-D length has no direction: it stays as it is.
      {{2, 3, 4, 2, 3, 4}, Op::End, 5, {2, 3, 4, 2, 3, 4}},
      {{2, 3, 4, 2, 3, 4}, Op::Beginning, 5, {2, 3, 4, 2, 3, 4}},
      {{2, 3, 4, 2, 3, 4}, Op::Both, 5, {2, 3, 4, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " op=" << static_cast<int>(c.op));
    Line l = c.line;
    switch (c.op) {
      case Op::Beginning: l.ExtendAtBeginning(c.len); break;
      case Op::End: l.ExtendAtEnd(c.len); break;
      case Op::Both: l.ExtendBothEnds(c.len); break;
    }
    ExpectLineNear(c.expected, l);
    EXPECT_FALSE(std::isnan(l.X1) || std::isnan(l.X2));
  }
}

TEST(LineTest, InterpolateClampsOutsideTheSegment) {
  const Line l(0, 0, 0, 4, 8, 12);
  const struct {
    double idx;
    Point3d expected;
  } cases[] = {
      {-0.5, {0, 0, 0}}, {0, {0, 0, 0}}, {0.25, {1, 2, 3}}, {1, {4, 8, 12}}, {1.5, {4, 8, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "idx=" << c.idx);
    ExpectPointNear(c.expected, l.Interpolate(c.idx), kRounding);
  }
}

TEST(LineTest, RotationsTurnBothEnds) {
  Line l(1, 0, 0, 2, 0, 0);
  l.Rotate(kPi / 2);
  ExpectLineNear({0, 1, 0, 0, 2, 0}, l);

  Line tilted(1, 0, 0, 2, 0, 0);
  tilted.Rotate(Point3d(1, 0, 0), 0, kPi / 2);  // raise the far end about (1, 0, 0)
  ExpectLineNear({1, 0, 0, 1, 0, 1}, tilted);

  Line aboutVector(1, 0, 0, 0, 0, 3);
  aboutVector.RotateAboutAxis(Point3d(0, 0, 5), kPi / 2);
  ExpectLineNear({0, 1, 0, 0, 0, 3}, aboutVector);
}

TEST(LineTest, RotationAboutALineUsesItsStartAndDirection) {
  // The axis is the vertical through (1, 0); its length and height do not
  // matter, its direction does.
  const Line axis(1, 0, 7, 1, 0, 9);
  const struct {
    Point3d in;
    double theta;
    Point3d out;
  } cases[] = {
      {{2, 0, 0}, kPi / 2, {1, 1, 0}},
      {{2, 0, 5}, kPi, {0, 0, 5}},
      {{1, 0, 3}, 1.0, {1, 0, 3}},  // points on the axis stay
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "theta=" << c.theta);
    Point3d p = c.in;
    p.RotateAboutAxis(axis, c.theta);
    ExpectPointNear(c.out, p, kRounding);
  }
  // Reversing the axis reverses the turn.
  Point3d p(2, 0, 0);
  p.RotateAboutAxis(Line(1, 0, 9, 1, 0, 7), kPi / 2);
  ExpectPointNear({1, -1, 0}, p, kRounding);

  Line l(2, 0, 0, 3, 0, 0);
  l.RotateAboutAxis(axis, kPi / 2);
  ExpectLineNear({1, 1, 0, 1, 2, 0}, l);
}

TEST(LineTest, SideUsesTheCrossProductBandOnlyWhenAsked) {
  struct Case {
    Line line;
    Point3d p;
    bool want;
    LineSide expected;
  };
  const Line longLine(0, 0, 0, 100, 0, 0);
  const Line unit(0, 0, 0, 1, 0, 0);
  const Case cases[] = {
      {longLine, {50, 0.00005, 0}, true, LineSide::ONLINE},
      {longLine, {50, 0.0002, 0}, true, LineSide::LEFT},  // band narrows on long lines
      {longLine, {50, -0.0002, 0}, true, LineSide::RIGHT},
      {longLine, {50, 0, 0}, false, LineSide::RIGHT},  // on the line, not asked: RIGHT
      {longLine, {50, 1, 0}, false, LineSide::LEFT},
      {longLine, {200, -1, 0}, false, LineSide::RIGHT},  // beyond the end: no range check
      {unit, {0.5, 0.009, 0}, true, LineSide::ONLINE},
      // The band is strict: the cross product here is exactly 0.01 or just below.
      {unit, {0.5, 0.01, 0}, true, LineSide::LEFT},
      {unit, {0.5, Below(0.01), 0}, true, LineSide::ONLINE},
      {unit, {0.5, -0.01, 0}, true, LineSide::RIGHT},
      {unit, {0.5, -Below(0.01), 0}, true, LineSide::ONLINE},
      {{1, 0, 0, 0, 0, 0}, {0.5, 1, 0}, false, LineSide::RIGHT},  // direction decides
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " p=(" << c.p.X << "," << c.p.Y << ") want="
                                    << c.want);
    EXPECT_EQ(static_cast<int>(c.expected), c.line.Side(c.p, c.want));
  }
  EXPECT_EQ(2.0, Line(0, 0, 0, 2, 0, 0).SignedSideArea({0, 1, 0}));
  EXPECT_EQ(-2.0, Line(0, 0, 0, 2, 0, 0).SignedSideArea({7, -1, 0}));
}

TEST(LineTest, DistanceIsToTheInfiniteLineWithASignedStation) {
  struct Case {
    Line line;
    Point3d p;
    double distance, station;
  };
  const Case cases[] = {
      {{0, 0, 0, 10, 0, 0}, {12, 4, 0}, 4, 12},
      {{0, 0, 0, 10, 0, 0}, {-3, -2, 0}, 2, -3},
      {{0, 0, 5, 3, 4, -5}, {0, 5, 99}, 3, 4},  // plan only: heights are ignored
      // A plan length of exactly the tolerance is still a line ...
      {{0, 0, 0, 0.0001, 0, 0}, {0.0001, 1, 0}, 1, 0.0001},
      // ... just below it the line is its start point, station 0.
      {{0, 0, 0, Below(0.0001), 0, 0}, {0.0001, 1, 0}, std::hypot(0.0001, 1.0), 0},
      {{2, 2, 0, 2, 2, 9}, {5, 6, 0}, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " p=(" << c.p.X << "," << c.p.Y << ")");
    double station = -999;
    EXPECT_NEAR(c.distance, c.line.Distance(c.p, &station), kRounding);
    EXPECT_NEAR(c.station, station, kRounding);
    EXPECT_NEAR(c.distance, c.line.Distance(c.p, nullptr), kRounding);
  }
}

TEST(LineTest, SegmOfLineDistanceIsToTheSegment) {
  struct Case {
    Line line;
    Point3d p;
    double distance;
    int side;
    double location;
  };
  const Case cases[] = {
      {{0, 0, 0, 10, 0, 0}, {12, 4, 0}, std::sqrt(20.0), -1, 1.2},
      {{0, 0, 0, 10, 0, 0}, {5, -3, 0}, 3, 1, 0.5},
      {{0, 0, 0, 10, 0, 0}, {5, 0, 0}, 0, 0, 0.5},
      {{0, 0, 0, 10, 0, 0}, {-3, 4, 0}, 5, -1, -0.3},
      {{0, 0, 0, 10, 0, 0}, {0, 2, 0}, 2, -1, 0},  // exactly at the start station
      {{0, 0, 0, 10, 0, 0}, {10, -2, 0}, 2, 1, 1},
      {{3, 4, 0, 3, 4, 8}, {6, 8, 0}, 5, 1, 0},  // coincident ends: distance to Point1, RIGHT
      // A plan length of exactly 1e-8 is still a segment; just below it is a point.
      {{0, 0, 0, 1e-8, 0, 0}, {0, 1, 0}, 1, -1, 0},
      {{0, 0, 0, Below(1e-8), 0, 0}, {0, 1, 0}, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " p=(" << c.p.X << "," << c.p.Y << ")");
    int side = 42;
    double location = -999;
    EXPECT_NEAR(c.distance, c.line.SegmOfLineDistance(c.p, &side, &location), kRounding);
    EXPECT_EQ(c.side, side);
    EXPECT_NEAR(c.location, location, kRounding);
    EXPECT_NEAR(c.distance, c.line.SegmOfLineDistance(c.p, nullptr, nullptr), kRounding);
  }
}

TEST(LineTest, ProjectMeasuresThePlanStationAlongTheLine) {
  struct Case {
    Line line;
    Point3d p;
    Point3d expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 10, 0, 0}, {3, 5, 9}, {3, 0, 0}},
      {{0, 0, 0, 10, 0, 0}, {-2, 1, 0}, {-2, 0, 0}},  // not clamped
      {{0, 0, 0, 3, 0, 4}, {3, 0, 0}, {1.8, 0, 2.4}},  // sloping: short of the plan foot
      // 3-D length exactly 0.0001 still projects; just below it gives Point1.
      {{0, 0, 0, 0.0001, 0, 0}, {1, 1, 0}, {1, 0, 0}},
      {{0, 0, 0, Below(0.0001), 0, 0}, {1, 1, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line);
    // The 0.0001-long line scales the station by 1e4: allow for that.
    const Point3d r = c.line.Project(c.p);
    EXPECT_NEAR(c.expected.X, r.X, 1e-9);
    EXPECT_NEAR(c.expected.Y, r.Y, 1e-9);
    EXPECT_NEAR(c.expected.Z, r.Z, 1e-9);
  }
}

// A line type that reports twice its straight length, as a curved segment
// reports a length longer than its chord.
class DoubledLengthLine : public Line {
 public:
  using Line::Line;
  double Length() const noexcept override { return 2 * Line::Length(); }
};

TEST(LineTest, ProjectUsesTheOverriddenLengthAndExtendTheStraightOne) {
  const DoubledLengthLine l(0, 0, 0, 10, 0, 0);
  const Line& asLine = l;
  ExpectPointNear({3, 0, 0}, asLine.Project({6, 1, 0}), kRounding);

  DoubledLengthLine e(0, 0, 0, 10, 0, 0);
  e.ExtendAtEnd(5);
  ExpectPointNear({15, 0, 0}, e.Point2(), kRounding);
}

TEST(LineTest, EqualityComparesEachCoordinatePairWithTheTolerance) {
  struct Case {
    Line a, b;
    int expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 1, 1, 1}, {0.00009, 0, 0, 1, 1, 1}, 0},
      {{0, 0, 0, 1, 1, 1}, {1, 1, 1, 0, 0, 0}, -1},  // a line differs from its reverse
      {{0, 0, 0, 1, 1, 1}, {0.0001, 0, 0, 1, 1, 1}, -1},  // strict: exactly the tolerance
      {{0, 0, 0, 1, 1, 1}, {Below(0.0001), 0, 0, 1, 1, 1}, 0},
      {{0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1.0002}, -1},  // end Z counts too
      // Pairs are taken start X, end X, start Y, end Y, start Z, end Z: the
      // end X decides before the start Y and the start Z.
      {{0, 5, 9, 2, 0, 0}, {0, 0, 0, 1, 0, 0}, 1},
      {{0, 0, 0, 2, 0, 0}, {0, 5, 0, 1, 0, 0}, 1},  // end X greater, start Y smaller
      {{0, 0, 9, 0, 0, 0}, {0, 5, 0, 0, 0, 0}, -1},
      {{0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 5}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(c.expected, Line::Compare(c.a, c.b));
    EXPECT_EQ(-c.expected, Line::Compare(c.b, c.a));
    EXPECT_EQ(c.expected == 0, c.a == c.b);
    EXPECT_EQ(c.expected != 0, c.a != c.b);
  }

  // A not-a-number coordinate is never within the tolerance of anything, so
  // such a line equals no line, not even a copy of itself.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Line plain(0, 0, 0, 1, 1, 1);
  for (const Line& odd : {Line(nan, 0, 0, 1, 1, 1), Line(0, 0, 0, 1, 1, nan)}) {
    SCOPED_TRACE(testing::Message() << odd);
    const Line copy = odd;
    EXPECT_NE(0, Line::Compare(odd, plain));
    EXPECT_FALSE(odd == plain);
    EXPECT_FALSE(plain == odd);
    EXPECT_FALSE(odd == copy);
  }
}

TEST(LineTest, IsParallelComparesPlanSlopes) {
  struct Case {
    Line a, b;
    bool expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 1, 1, 0}, {5, 0, 0, 7, 2, 0}, true},
      {{0, 0, 0, 1, 1, 0}, {7, 2, 0, 5, 0, 0}, true},  // direction does not matter
      {{0, 0, 0, 1, 1, 0}, {0, 0, 0, 1, 2, 0}, false},
      // Slopes 0 and exactly 2e-8 apart are not parallel; just below they are.
      {{0, 0, 0, 1, 0, 0}, {0, 3, 0, 1, 3, 0}, true},
      {{0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 2e-8, 0}, false},
      {{0, 0, 0, 1, 0, 0}, {0, 0, 0, 1, Below(2e-8), 0}, true},
      // A line vertical in plan has no slope and is parallel to nothing.
      {{0, 0, 0, 0, 1, 0}, {5, 0, 0, 5, 3, 0}, false},
      {{0, 0, 0, 0, 1, 0}, {0, 0, 0, 1, 1, 0}, false},
      {{0, 0, 0, 1, 1, 0}, {5, 0, 0, 5, 3, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(c.expected, c.a.IsParallel(c.b));
  }
}

TEST(LineTest, BoundingBoxOfALineAndBoxOperations) {
  const BoundingBox b = Line(3, 1, 5, 1, 2, 4).GetBoundingBox();
  EXPECT_EQ(1.0f, b.MinX);
  EXPECT_EQ(3.0f, b.MaxX);
  EXPECT_EQ(1.0f, b.MinY);
  EXPECT_EQ(2.0f, b.MaxY);
  EXPECT_EQ(4.0f, b.MinZ);
  EXPECT_EQ(5.0f, b.MaxZ);
  // Closed bounds in plan; Z is ignored.
  for (const Point3d& corner : {Point3d(1, 1, 0), Point3d(3, 2, 0), Point3d(1, 2, 99)})
    EXPECT_TRUE(b.ContainsXY(corner));
  EXPECT_FALSE(b.ContainsXY({3.01, 2, 4}));
  EXPECT_FALSE(b.ContainsXY({2, 0.99, 4}));

  // Corners that float cannot hold exactly are still contained: the point
  // is rounded like the box.
  const Line odd(0.1, 0.7, 0, 1.3, 2.9, 0);
  EXPECT_TRUE(odd.GetBoundingBox().ContainsXY(odd.Point1()));
  EXPECT_TRUE(odd.GetBoundingBox().ContainsXY(odd.Point2()));

  // Coordinates beyond the float range become infinite bounds.
  const BoundingBox huge = Line(-1e300, 0, 0, 1e300, 1, 1e40).GetBoundingBox();
  EXPECT_EQ(-std::numeric_limits<float>::infinity(), huge.MinX);
  EXPECT_EQ(std::numeric_limits<float>::infinity(), huge.MaxX);
  EXPECT_EQ(std::numeric_limits<float>::infinity(), huge.MaxZ);
  EXPECT_TRUE(huge.ContainsXY({1e300, 0.5, 0}));

  BoundingBox e;
  e.MakeEmpty();
  EXPECT_FALSE(e.ContainsXY({0, 0, 0}));
  e.Extend({2, -1, 5});
  EXPECT_EQ(2.0f, e.MinX);
  EXPECT_EQ(2.0f, e.MaxX);
  EXPECT_EQ(-1.0f, e.MinY);
  EXPECT_EQ(5.0f, e.MaxZ);
  e.Extend({-4, 3, 1});
  EXPECT_EQ(-4.0f, e.MinX);
  EXPECT_EQ(2.0f, e.MaxX);
  EXPECT_EQ(3.0f, e.MaxY);
  EXPECT_EQ(1.0f, e.MinZ);

  BoundingBox u(0, 1, 0, 1, 0, 1);
  u.Union(BoundingBox(-1, 0.5, 0.5, 4, 2, 3));
  EXPECT_EQ(-1.0f, u.MinX);
  EXPECT_EQ(1.0f, u.MaxX);
  EXPECT_EQ(0.0f, u.MinY);
  EXPECT_EQ(4.0f, u.MaxY);
  EXPECT_EQ(0.0f, u.MinZ);
  EXPECT_EQ(3.0f, u.MaxZ);
  BoundingBox empty;
  empty.MakeEmpty();
  BoundingBox same = u;
  same.Union(empty);  // an empty box adds nothing
  EXPECT_EQ(u.MinX, same.MinX);
  EXPECT_EQ(u.MaxZ, same.MaxZ);
}

}  // namespace
