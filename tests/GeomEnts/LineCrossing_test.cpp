#include <kellib/GeomEnts/Line.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>

#include "support/TestSupport.h"

namespace KelLib {
// Lets failure messages and SCOPED_TRACE show results (lines print with the
// library's own operator<<); in the enumeration's namespace, where
// GoogleTest's printers look for it.
std::ostream& operator<<(std::ostream& os, PointContainment c) {
  switch (c) {
    case PointContainment::Outside: return os << "Outside";
    case PointContainment::Inside: return os << "Inside";
    case PointContainment::OnBoundary: return os << "OnBoundary";
    default: return os << "PointContainment(" << static_cast<int>(c) << ")";
  }
}
}  // namespace KelLib

using KelLib::Line;
using KelLib::Point3d;
using KelLib::PointContainment;

namespace {

constexpr auto kOutside = PointContainment::Outside;
constexpr auto kInside = PointContainment::Inside;
constexpr auto kOnBoundary = PointContainment::OnBoundary;

// Crossing points come from a few products and quotients of the inputs:
// exact up to a few ulps of the coordinates (at most about 20 here).
constexpr double kRounding = 1e-12;

// crossPoint starts as this so that untouched coordinates are visible.
constexpr Point3d kSentinel(-77, -88, -99);
constexpr double kEps = std::numeric_limits<double>::epsilon();

double Below(double v) { return std::nextafter(v, -std::numeric_limits<double>::infinity()); }

using KelLibTest::ExpectPointNear;

// ---- PointOnLine2d ---------------------------------------------------------

TEST(LineCrossingTest, PointOnLine2d) {
  struct Case {
    Line line;
    Point3d p;
    double epsilon;
    bool expected;
  };
  const Line ten(0, 0, 0, 10, 0, 0);
  const Line unit(0, 0, 0, 1, 0, 0);
  const Case cases[] = {
      {ten, {5, 0.00009, 0}, 0.0001, true},
      {ten, {5, 0.0001, 0}, 0.0001, false},
      {ten, {10.00005, 0, 0}, 0.0001, true},  // just beyond the end
      {ten, {10.0002, 0, 0}, 0.0001, false},
      {ten, {-0.00005, 0.00005, 0}, 0.0001, true},  // just before the start
      {ten, {-0.0002, 0, 0}, 0.0001, false},
      {ten, {5, 0.0002, 0}, 0.001, true},
      {ten, {5, -0.0002, 7}, 0.001, true},  // either side; height ignored
      // Strict perpendicular band, with exactly representable distances on a
      // unit segment (the squared distance equals epsilon squared exactly).
      {unit, {0.5, 0.0001, 0}, 0.0001, false},
      {unit, {0.5, Below(0.0001), 0}, 0.0001, true},
      // Segments whose squared plan length is below epsilon are their start.
      {{0, 0, 0, 0.005, 0, 0}, {0.00009, 0.00009, 0}, 0.0001, true},
      {{0, 0, 0, 0.005, 0, 0}, {0.004, 0, 0}, 0.0001, false},
      // ... compared with epsilon itself: squared length exactly 0.25 is a
      // segment, just below it is a point.
      {{0, 0, 0, 0.5, 0, 0}, {0.4, 0, 0}, 0.25, true},
      {{0, 0, 0, Below(0.5), 0, 0}, {0.4, 0, 0}, 0.25, false},
      // Beyond the end the parameter test in segment units also applies:
      // (r - 1)^2 = 0.16 > 0.09 although the point is only 0.2 from the end.
      {{0, 0, 0, 0.5, 0, 0}, {0.7, 0, 0}, 0.3, false},
      {{0, 0, 0, 5, 0, 0}, {5.2, 0, 0}, 0.3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " p=(" << c.p.X << "," << c.p.Y
                                    << ") eps=" << c.epsilon);
    EXPECT_EQ(c.expected, c.line.PointOnLine2d(c.p, c.epsilon));
    EXPECT_EQ(c.expected, c.line.PointOnLine2d(c.p.X, c.p.Y, c.epsilon));
  }
  EXPECT_TRUE(ten.PointOnLine2d({5, 0.00009, 0}));  // the default epsilon is the tolerance
  EXPECT_FALSE(ten.PointOnLine2d(5, 0.0002));
}

// ---- Crossing2d ------------------------------------------------------------

struct CrossingCase {
  const char* what;
  Line a, b;
  bool wantBoundaries;
  PointContainment expected;
  Point3d crossPoint;  // crossPoint after the call, starting from kSentinel
};

void PrintTo(const CrossingCase& c, std::ostream* os) {
  *os << c.what << ": " << c.a << " x " << c.b << " want=" << c.wantBoundaries;
}

class Crossing2dTest : public testing::TestWithParam<CrossingCase> {};

TEST_P(Crossing2dTest, ResultAndWrittenCoordinates) {
  const CrossingCase& c = GetParam();
  SCOPED_TRACE(testing::Message() << c.a << " x " << c.b << " want=" << c.wantBoundaries);
  Point3d cp = kSentinel;
  EXPECT_EQ(c.expected, c.a.Crossing2d(c.b, cp, c.wantBoundaries));
  ExpectPointNear(c.crossPoint, cp, kRounding);
}

// Z stays as the caller left it unless a segment is vertical, where it is 0.
constexpr double kZ = kSentinel.Z;

INSTANTIATE_TEST_SUITE_P(
    GeneralCase, Crossing2dTest,
    testing::Values(
        CrossingCase{"proper X", {0, 0, 0, 10, 10, 0}, {0, 10, 0, 10, 0, 0}, true, kInside,
                     {5, 5, kZ}},
        CrossingCase{"proper X", {0, 0, 0, 10, 10, 0}, {0, 10, 0, 10, 0, 0}, false, kInside,
                     {5, 5, kZ}},
        // Not crossing: the crossing of the extended lines is still written.
        CrossingCase{"apart", {0, 0, 0, 10, 0, 0}, {5, 1, 0, 6, 2, 0}, false, kOutside,
                     {4, 0, kZ}},
        CrossingCase{"apart", {0, 0, 0, 10, 0, 0}, {5, 1, 0, 6, 2, 0}, true, kOutside,
                     {4, 0, kZ}},
        // Touching at an end: contact when asked, a crossing otherwise.
        CrossingCase{"touch", {0, 0, 0, 10, 0, 0}, {10, 0, 0, 20, 5, 0}, true, kOnBoundary,
                     {10, 0, kZ}},
        CrossingCase{"touch", {0, 0, 0, 10, 0, 0}, {10, 0, 0, 20, 5, 0}, false, kInside,
                     {10, 0, kZ}},
        // The end points are tried Q1, Q2, P1, P2; crossPoint shows the first hit.
        CrossingCase{"Q2 on A", {0, 0, 0, 10, 0, 0}, {3, 5, 0, 4, 0, 0}, true, kOnBoundary,
                     {4, 0, kZ}},
        CrossingCase{"P1 on B", {3, 0, 0, 9, 4, 0}, {0, 0, 0, 10, 0, 0}, true, kOnBoundary,
                     {3, 0, kZ}},
        CrossingCase{"P2 on B", {3, 4, 0, 5, 0, 0}, {0, 0, 0, 10, 0, 0}, true, kOnBoundary,
                     {5, 0, kZ}},
        // An end 0.00005 off the other segment is contact only when asked.
        CrossingCase{"near end", {0, 0, 0, 10, 0, 0}, {5, 0.00005, 0, 6, 5, 0}, true, kOnBoundary,
                     {5, 0.00005, kZ}},
        CrossingCase{"near end", {0, 0, 0, 10, 0, 0}, {5, 0.00005, 0, 6, 5, 0}, false, kOutside,
                     {5 - 0.00005 / 4.99995, 0, kZ}}),
    [](const testing::TestParamInfo<CrossingCase>& info) {
      return "Case" + std::to_string(info.index);
    });

INSTANTIATE_TEST_SUITE_P(
    ParallelCase, Crossing2dTest,
    testing::Values(
        // Collinear overlap: its smallest X; contact when asked, else a crossing.
        CrossingCase{"overlap", {0, 0, 0, 10, 0, 0}, {5, 0, 0, 15, 0, 0}, true, kOnBoundary,
                     {5, 0, kZ}},
        CrossingCase{"overlap", {0, 0, 0, 10, 0, 0}, {5, 0, 0, 15, 0, 0}, false, kInside,
                     {5, 0, kZ}},
        CrossingCase{"overlap sloped", {10, 10, 0, 0, 0, 0}, {5, 5, 0, 15, 15, 0}, false, kInside,
                     {5, 5, kZ}},
        // The Y of the overlap start comes from the first end that has its X,
        // tried P1, P2, Q1, Q2; the lines here are 0.00005 apart.
        CrossingCase{"Y from A", {0, 0, 0, 10, 0, 0}, {0, 0.00005, 0, 10, 0.00005, 0}, false,
                     kInside, {0, 0, kZ}},
        CrossingCase{"Y from A", {0, 0.00005, 0, 10, 0.00005, 0}, {0, 0, 0, 10, 0, 0}, false,
                     kInside, {0, 0.00005, kZ}},
        // Distinct parallels: with boundaries crossPoint keeps P2, the last end tried.
        CrossingCase{"distinct", {0, 0, 0, 10, 0, 0}, {0, 1, 0, 10, 1, 0}, true, kOutside,
                     {10, 0, kZ}},
        CrossingCase{"distinct", {0, 0, 0, 10, 0, 0}, {0, 1, 0, 10, 1, 0}, false, kOutside,
                     kSentinel},
        CrossingCase{"apart in X", {0, 0, 0, 1, 0, 0}, {2, 0, 0, 3, 0, 0}, false, kOutside,
                     kSentinel},
        // Intercepts exactly 0.0001 apart are distinct lines; just below, collinear.
        CrossingCase{"intercept", {0, 0, 0, 1, 0, 0}, {0, 0.0001, 0, 1, 0.0001, 0}, false,
                     kOutside, kSentinel},
        CrossingCase{"intercept", {0, 0, 0, 1, 0, 0}, {0, Below(0.0001), 0, 1, Below(0.0001), 0},
                     false, kInside, {0, 0, kZ}},
        // Slopes exactly 1e-8 apart cross at (3, 1e-8); just below, they are
        // parallel, here collinear, and the overlap starts at B's start.
        CrossingCase{"slope", {0, 1e-8, 0, 4, 1e-8, 0}, {2, 0, 0, 3, 1e-8, 0}, false, kInside,
                     {3, 1e-8, kZ}},
        CrossingCase{"slope", {0, 1e-8, 0, 4, 1e-8, 0}, {2, 0, 0, 3, Below(1e-8), 0}, false,
                     kInside, {2, 0, kZ}}));

INSTANTIATE_TEST_SUITE_P(
    VerticalCase, Crossing2dTest,
    testing::Values(
        // B vertical: the ray from B's top goes down onto A.
        CrossingCase{"B vertical", {0, 0, 0, 10, 0, 0}, {5, 0, 0, 5, 5, 0}, true, kOnBoundary,
                     {5, 0, 0}},
        CrossingCase{"B vertical", {0, 0, 0, 10, 0, 0}, {5, 0, 0, 5, 5, 0}, false, kInside,
                     {5, 0, 0}},
        CrossingCase{"A vertical", {5, -5, 0, 5, 5, 0}, {0, 0, 0, 10, 0, 0}, true, kInside,
                     {5, 0, 0}},
        CrossingCase{"A vertical", {5, -5, 0, 5, 5, 0}, {0, 0, 0, 10, 0, 0}, false, kInside,
                     {5, 0, 0}},
        CrossingCase{"B vertical", {0, 0, 0, 10, 0, 0}, {5, -5, 0, 5, 5, 0}, true, kInside,
                     {5, 0, 0}},
        // B's top 0.00005 above A: contact when asked, nothing otherwise.
        CrossingCase{"B top near A", {0, 0, 0, 10, 0, 0}, {5, -10, 0, 5, 0.00005, 0}, false,
                     kOutside, {5, 0, 0}},
        CrossingCase{"B top near A", {0, 0, 0, 10, 0, 0}, {5, -10, 0, 5, 0.00005, 0}, true,
                     kOnBoundary, {5, 0, 0}},
        // An end of the horizontal segment on the vertical one, either order.
        CrossingCase{"end on vertical", {5, 0, 0, 10, 0, 0}, {5, -10, 0, 5, 10, 0}, true,
                     kOnBoundary, {5, 0, 0}},
        CrossingCase{"end on vertical", {5, -10, 0, 5, 10, 0}, {5, 0, 0, 10, 0, 0}, true,
                     kOnBoundary, {5, 0, 0}},
        CrossingCase{"end on vertical", {5, 0, 0, 10, 0, 0}, {5, -10, 0, 5, 10, 0}, false,
                     kInside, {5, 0, 0}},
        CrossingCase{"end on vertical", {5, -10, 0, 5, 10, 0}, {5, 0, 0, 10, 0, 0}, false,
                     kInside, {5, 0, 0}},
        // With boundaries, a hit within 0.0001 of an end of the vertical
        // segment, or of an end of the other one, is contact (strictly).
        CrossingCase{"at vertical's end", {0, 0, 0, 10, 0, 0}, {5, 0.0001, 0, 5, 5, 0}, true,
                     kOutside, {5, 0, 0}},
        CrossingCase{"at vertical's end", {0, 0, 0, 10, 0, 0}, {5, Below(0.0001), 0, 5, 5, 0},
                     true, kOnBoundary, {5, 0, 0}},
        CrossingCase{"at other's end", {0, 0, 0, 10, 0, 0}, {0.0001, -5, 0, 0.0001, 5, 0}, true,
                     kInside, {0.0001, 0, 0}},
        CrossingCase{"at other's end", {0, 0, 0, 10, 0, 0},
                     {Below(0.0001), -5, 0, Below(0.0001), 5, 0}, true, kOnBoundary,
                     {Below(0.0001), 0, 0}},
        // A passes below the bottom of vertical B.
        CrossingCase{"below bottom", {0, 0, 0, 10, 0, 0}, {5, 5, 0, 5, 10, 0}, true, kOutside,
                     {5, 0, 0}},
        CrossingCase{"below bottom", {5, 5, 0, 5, 10, 0}, {0, 0, 0, 10, 0, 0}, false, kOutside,
                     {5, 0, 0}},
        // The bottom counts within 1e-8, strictly.
        CrossingCase{"bottom", {0, 0, 0, 10, 0, 0}, {5, 1e-8, 0, 5, 10, 0}, false, kOutside,
                     {5, 0, 0}},
        CrossingCase{"bottom", {0, 0, 0, 10, 0, 0}, {5, Below(1e-8), 0, 5, 10, 0}, false, kInside,
                     {5, 0, 0}},
        // Vertical means a plan X extent below 1e-8: exactly 1e-8 is the general
        // case (Z untouched), just below it the vertical case (Z set to 0).
        CrossingCase{"extent", {-5, 0, 0, 5, 0, 0}, {0, -5, 0, 1e-8, 5, 0}, false, kInside,
                     {5e-9, 0, kZ}},
        CrossingCase{"extent", {-5, 0, 0, 5, 0, 0}, {0, -5, 0, Below(1e-8), 5, 0}, false, kInside,
                     {0, 0, 0}},
        // Two verticals: contact only when A's top lies on B.
        CrossingCase{"two verticals", {0, 0, 0, 0, 10, 0}, {0, 5, 0, 0, 15, 0}, true, kOnBoundary,
                     {0, 10, 0}},
        CrossingCase{"two verticals", {0, 0, 0, 0, 10, 0}, {0, 5, 0, 0, 15, 0}, false, kOutside,
                     {0, 10, 0}},
        CrossingCase{"two verticals", {0, 0, 0, 0, 10, 0}, {1, 5, 0, 1, 15, 0}, true, kOutside,
                     {0, 10, 0}},
        // An end of the level segment lies on the line of the vertical one,
        // 3 below its bottom: the ray meets the level segment there, but that
        // end touches nothing. Either order, with or without boundaries.
        CrossingCase{"end below vertical", {1, -4, 0, -2, -4, 0}, {1, -1, 0, 1, 4, 0}, true,
                     kOutside, {1, -4, 0}},
        CrossingCase{"end below vertical", {1, -1, 0, 1, 4, 0}, {1, -4, 0, -2, -4, 0}, true,
                     kOutside, {1, -4, 0}},
        CrossingCase{"end below vertical", {1, -4, 0, -2, -4, 0}, {1, -1, 0, 1, 4, 0}, false,
                     kOutside, {1, -4, 0}},
        // The same end within 0.0001 below the bottom is contact.
        CrossingCase{"end at vertical's bottom", {1, -1.00005, 0, -2, -1.00005, 0},
                     {1, -1, 0, 1, 4, 0}, true, kOnBoundary, {1, -1.00005, 0}}));

// The crossing test stays usable in constant expressions, magnitude-aware
// slacks included.
static_assert([] {
  Point3d cp;
  return Line(0, 0, 0, 10, 10, 0).Crossing2d(Line(0, 10, 0, 10, 0, 0), cp, false) == kInside &&
         Line(0, 0, 0, 10, 0, 0).Crossing2d(Line(5, 1e-9, 0, 5, 10, 0), cp, false) == kInside;
}());

// ---- Crossing2dZ -----------------------------------------------------------

TEST(LineCrossingTest, Crossing2dZTakesTheHeightFromTheChosenLine) {
  const Line a(0, 0, 0, 10, 0, 10);
  const Line b(5, -5, 100, 5, 5, 200);
  const struct {
    int interpolateFrom;
    double z;
  } cases[] = {{0, 5}, {1, 150}, {2, 77.5}, {7, 0}, {-1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "interpolateFrom=" << c.interpolateFrom);
    Point3d cp = kSentinel;
    EXPECT_EQ(kInside, a.Crossing2dZ(b, cp, c.interpolateFrom, false));
    ExpectPointNear({5, 0, c.z}, cp, kRounding);
  }

  // The height is written also when there is no crossing, from the plan
  // distance to Point1 (never negative, not clamped).
  Point3d cp = kSentinel;
  EXPECT_EQ(kOutside, Line(0, 0, 0, 10, 0, 10).Crossing2dZ(Line(15, 1, 0, 16, 2, 0), cp, 0, true));
  ExpectPointNear({14, 0, 14}, cp, kRounding);
  cp = kSentinel;
  EXPECT_EQ(kOutside, Line(0, 0, 0, 10, 0, 10).Crossing2dZ(Line(-6, 1, 0, -5, 2, 0), cp, 0, true));
  ExpectPointNear({-7, 0, 7}, cp, kRounding);  // before the start: the distance is still positive

  // A crossing at Point1 takes the start height.
  cp = kSentinel;
  EXPECT_EQ(kOnBoundary, a.Crossing2dZ(Line(0, 0, 50, 3, 3, 80), cp, 1, true));
  ExpectPointNear({0, 0, 50}, cp, kRounding);
}

// ---- the downward ray ------------------------------------------------------

struct RayCase {
  Line line;
  Point3d from;
  bool wantBoundaries;  // not used by the exact and relative forms
  PointContainment expected;
  Point3d crossPoint;  // crossPoint after the call, starting from kSentinel
};

void CheckRayCases(const RayCase* begin, const RayCase* end,
                   PointContainment (*run)(const Line&, const Point3d&, Point3d&, bool)) {
  for (const RayCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(testing::Message() << "case " << (c - begin) << ": " << c->line << " from ("
                                    << c->from.X << "," << c->from.Y << ") want="
                                    << c->wantBoundaries);
    Point3d cp = kSentinel;
    EXPECT_EQ(c->expected, run(c->line, c->from, cp, c->wantBoundaries));
    ExpectPointNear(c->crossPoint, cp, kRounding);
  }
}

TEST(LineCrossingTest, DownCrossing2d) {
  const Line ten(0, 0, 0, 10, 0, 0);
  const RayCase cases[] = {
      {ten, {5, 3, 1}, false, kInside, {5, 0, 1}},  // Z comes from downFrom
      {ten, {5, -3, 1}, false, kOutside, {5, 0, 1}},
      {ten, {10, 3, 1}, false, kInside, {10, 0, 1}},  // closed at both ends
      {ten, {0, 3, 1}, false, kInside, {0, 0, 1}},
      {ten, {11, 3, 1}, false, kOutside, {11, 0, 1}},
      {ten, {5, 0.00005, 1}, true, kOnBoundary, {5, 0, 1}},
      {ten, {5, 0.00005, 1}, false, kInside, {5, 0, 1}},
      {ten, {5, 0, 1}, false, kOutside, {5, 0, 1}},  // on the line, not asked: not below
      {ten, {0.00005, 0.00005, 1}, true, kOnBoundary, {0.00005, 0.00005, 1}},
      // On the line within 0.0001, strictly (exactly representable offsets).
      {ten, {5, 0.0001, 1}, true, kInside, {5, 0, 1}},
      {ten, {5, Below(0.0001), 1}, true, kOnBoundary, {5, 0, 1}},
      // At an end within 0.0001 in X and Y, strictly; the point is outside
      // the X range so only the end test can give contact.
      {ten, {-0.0001, 0.00005, 1}, true, kOutside, {-0.0001, 0, 1}},
      {ten, {-Below(0.0001), 0.00005, 1}, true, kOnBoundary, {-Below(0.0001), 0.00005, 1}},
      // Segments whose X extent is below 0.0001 are vertical: contact when the
      // point lies on them and boundaries are wanted, else nothing.
      {{5, 0, 0, 5, 10, 0}, {5, 3, 1}, true, kOnBoundary, {5, 3, 1}},
      {{5, 0, 0, 5, 10, 0}, {5, 3, 1}, false, kOutside, {5, 3, 1}},
      {{5, 0, 0, 5, 10, 0}, {5, 20, 1}, true, kOutside, {5, 20, 1}},
      {{5, 0, 0, 5, 10, 0}, {5.0002, 3, 1}, true, kOutside, {5.0002, 3, 1}},
      {{0, 0, 0, 0.0001, 10, 0}, {0.00005, 20, 1}, false, kInside, {0.00005, 5, 1}},
      {{0, 0, 0, Below(0.0001), 10, 0}, {0.00005, 20, 1}, false, kOutside, {0.00005, 20, 1}},
      {{0, 0, 0, 10, 10, 0}, {4, 10, 1}, false, kInside, {4, 4, 1}},
      {{10, 10, 0, 0, 0, 0}, {4, 10, 1}, false, kInside, {4, 4, 1}},
  };
  CheckRayCases(std::begin(cases), std::end(cases),
                [](const Line& l, const Point3d& p, Point3d& cp, bool want) {
                  return l.DownCrossing2d(p, cp, want);
                });
}

TEST(LineCrossingTest, DownCrossing2dExact) {
  const Line ten(0, 0, 0, 10, 0, 0);
  const Point3d s = kSentinel;
  const RayCase cases[] = {
      {ten, {5, 0, 1}, false, kOnBoundary, {5, 0, s.Z}},
      {ten, {5, 1e-12, 1}, false, kInside, {5, 0, s.Z}},
      {ten, {5, -1e-12, 1}, false, kOutside, {5, 0, s.Z}},
      {ten, {10, 3, 1}, false, kInside, {10, 0, s.Z}},
      {ten, {10.000001, 3, 1}, false, kOutside, {10.000001, 0, s.Z}},
      // Ends and vertical segments leave crossPoint as it was.
      {ten, {0, 0, 1}, false, kOnBoundary, s},
      {ten, {10, 0, 1}, false, kOnBoundary, s},
      {{5, 0, 0, 5, 10, 0}, {5, 3, 1}, false, kOnBoundary, s},
      {{5, 0, 0, 5, 10, 0}, {5, 11, 1}, false, kOutside, s},
      {{5, 0, 0, 5, 10, 0}, {5.000001, 3, 1}, false, kOutside, s},
      // Almost vertical is not vertical without tolerances.
      {{5, 0, 0, 5.000001, 10, 0}, {5, 20, 1}, false, kInside, {5, 0, s.Z}},
      // The range test still admits a value within 1e-10 of both bounds of
      // a degenerate range, strictly (exact differences 5e-11 and 1e-10).
      {{0, 0, 0, 0, 5e-11, 0}, {0, -4e-11, 1}, false, kOnBoundary, s},
      {{0, 0, 0, 0, 5e-11, 0}, {0, -5e-11, 1}, false, kOutside, s},
  };
  CheckRayCases(std::begin(cases), std::end(cases),
                [](const Line& l, const Point3d& p, Point3d& cp, bool) {
                  return l.DownCrossing2dExact(p, cp);
                });
}

TEST(LineCrossingTest, DownCrossing2dSpecial) {
  const Line seg(1, 1, 0, 11, 1, 0);
  const Point3d s = kSentinel;
  const RayCase cases[] = {
      {seg, {11, 5, 0}, false, kInside, {11, 1, s.Z}},  // owns its end Point2
      {seg, {1, 5, 0}, false, kOutside, {1, 1, s.Z}},  // but not its start Point1
      {seg, {6, 5, 0}, false, kInside, {6, 1, s.Z}},
      {seg, {6, 1, 0}, false, kOnBoundary, {6, 1, s.Z}},
      {seg, {6, 0.5, 0}, false, kOutside, {6, 1, s.Z}},
      {seg, {1, 1, 0}, false, kOnBoundary, s},  // both ends are contact
      // Next to the start, on the line: within the relative tolerance (6 eps
      // at 1) it is the end; at exactly 6 eps it is neither the end nor owned;
      // one step further it lies on the segment.
      {seg, {1 + 5 * kEps, 1, 0}, false, kOnBoundary, s},
      {seg, {1 + 6 * kEps, 1, 0}, false, kOutside, {1 + 6 * kEps, 1, s.Z}},
      {seg, {1 + 7 * kEps, 1, 0}, false, kOnBoundary, {1 + 7 * kEps, 1, s.Z}},
      {seg, {11, 1, 0}, false, kOnBoundary, s},
      // Negative coordinates give negative tolerances: nothing is within them,
      // so the end Point2 is neither contact nor owned.
      {{-11, -1, 0, -1, -1, 0}, {-1, -1, 0}, false, kOutside, {-1, -1, s.Z}},
      {{-11, -1, 0, -1, -1, 0}, {-1, 5, 0}, false, kOutside, {-1, -1, s.Z}},
      {{-11, -1, 0, -1, -1, 0}, {-6, 5, 0}, false, kInside, {-6, -1, s.Z}},
      // A vertical segment there is no contact even for a point on it, and
      // crossPoint is left alone rather than given the line's height at an
      // X where it has none.
      {{-5, -10, 0, -5, -1, 0}, {-5, -3, 0}, false, kOutside, s},
      {{-5, -10, 0, -5, -1, 0}, {-4, -3, 0}, false, kOutside, s},
      // Vertical within the relative tolerance of X1 (6 eps at 1): an extent
      // of exactly 6 eps is a sloping segment, 5 eps a vertical one.
      {{1, 1, 0, 1 + 6 * kEps, 11, 0}, {1 + 3 * kEps, 5, 0}, false, kOutside,
       {1 + 3 * kEps, 6, s.Z}},
      {{1, 1, 0, 1 + 5 * kEps, 11, 0}, {1 + 3 * kEps, 5, 0}, false, kOnBoundary, s},
      // A vertical segment owns its Y range half-open: the end Y1 is not on it.
      {{1, 1, 0, 1, 11, 0}, {1, 5, 0}, false, kOnBoundary, s},
      {{1, 1, 0, 1, 11, 0}, {2, 5, 0}, false, kOutside, s},
      {{1, 1, 0, 1, 11, 0}, {1, 12, 0}, false, kOutside, s},
  };
  CheckRayCases(std::begin(cases), std::end(cases),
                [](const Line& l, const Point3d& p, Point3d& cp, bool) {
                  return l.DownCrossing2dSpecial(p, cp);
                });
}

// The point of the half-open rule: a ray through a vertex shared by two
// successive segments counts once with the relative test, twice with the
// closed-range test.
TEST(LineCrossingTest, SharedVertexCountsOnceOnlyWithTheHalfOpenRule) {
  const Line first(1, 1, 0, 11, 1, 0);
  const Line second(11, 1, 0, 21, 6, 0);
  const Point3d from(11, 10, 0);
  Point3d cp;
  const int special = (first.DownCrossing2dSpecial(from, cp) == kInside) +
                      (second.DownCrossing2dSpecial(from, cp) == kInside);
  const int closed = (first.DownCrossing2d(from, cp, false) == kInside) +
                     (second.DownCrossing2d(from, cp, false) == kInside);
  EXPECT_EQ(1, special);
  EXPECT_EQ(2, closed);
}

// ---- LevelPoint and UnderLine ----------------------------------------------

TEST(LineCrossingTest, LevelPoint) {
  struct Case {
    Line line;
    double z;
    PointContainment expected;
    Point3d crossPoint;
  };
  const Line rising(0, 0, 0, 10, 10, 10);
  const Line unit(0, 0, 0, 1, 2, 1);
  // Around t = 1 the parameter cannot hit 0.0001 exactly (doubles there are
  // multiples of eps): take the nearest ones on either side; t - 1 is exact.
  const double justInside = 1 + std::floor(0.0001 / kEps) * kEps;
  const double justOutside = justInside + kEps;
  const Case cases[] = {
      {rising, 5, kInside, {5, 5, 5}},
      {rising, 10.0005, kOnBoundary, {10.0005, 10.0005, 10.0005}},  // t - 1 = 0.00005
      {rising, 12, kOutside, {12, 12, 12}},  // written whatever the result
      {rising, -0.0005, kOnBoundary, {-0.0005, -0.0005, -0.0005}},
      {rising, 0, kOnBoundary, {0, 0, 0}},
      {rising, 10, kOnBoundary, {10, 10, 10}},
      {{10, 10, 10, 0, 0, 0}, 2.5, kInside, {2.5, 2.5, 2.5}},  // falling
      // The tolerance is on the parameter: exactly 0.0001 before the start is
      // outside, just below it is contact.
      {unit, -0.0001, kOutside, {-0.0001, -0.0002, -0.0001}},
      {unit, -Below(0.0001), kOnBoundary, {-Below(0.0001), -2 * Below(0.0001), -Below(0.0001)}},
      {unit, justInside, kOnBoundary, {justInside, 2 * justInside, justInside}},
      {unit, justOutside, kOutside, {justOutside, 2 * justOutside, justOutside}},
      // A level segment reaches only its own height, answered with Point1.
      {{1, 2, 3, 4, 5, 3}, 3, kInside, {1, 2, 3}},
      {{1, 2, 3, 4, 5, 3}, 3.00001, kOutside, kSentinel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " z=" << c.z);
    Point3d cp = kSentinel;
    EXPECT_EQ(c.expected, c.line.LevelPoint(c.z, cp));
    ExpectPointNear(c.crossPoint, cp, kRounding);
  }
}

TEST(LineCrossingTest, UnderLineIsStrictlyLeftOfTheUnboundedLine) {
  struct Case {
    Line line;
    Point3d p;
    bool expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 10, 0, 0}, {5, 1, 0}, true},
      {{10, 0, 0, 0, 0, 0}, {5, 1, 0}, false},
      {{0, 0, 0, 10, 0, 0}, {20, 1, 0}, true},  // no range check
      {{0, 0, 0, 10, 0, 0}, {5, 0, 0}, false},  // on the line is not above it
      {{0, 0, 0, 10, 0, 0}, {5, -1, 0}, false},
      {{0, 0, 0, 10, 10, 0}, {2, 3, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " p=(" << c.p.X << "," << c.p.Y << ")");
    EXPECT_EQ(c.expected, c.line.UnderLine(c.p));
    EXPECT_EQ(c.expected, c.line.SignedSideArea(c.p) > 0);
  }
}

TEST(LineDownCrossing, StartPointMayAlsoBeTheOutput) {
  // "Move the point down to the hit" passes one point as both arguments; the
  // answer and the hit must be those a separate output point gets.
  const Line line(Point3d(0, 0, 0), Point3d(10, 0, 0));
  using Ray = PointContainment (*)(const Line&, const Point3d&, Point3d&);
  const struct {
    const char* name;
    Ray ray;
  } rays[] = {
      {"DownCrossing2d",
       [](const Line& l, const Point3d& f, Point3d& c) { return l.DownCrossing2d(f, c, true); }},
      {"DownCrossing2dExact",
       [](const Line& l, const Point3d& f, Point3d& c) { return l.DownCrossing2dExact(f, c); }},
      {"DownCrossing2dSpecial",
       [](const Line& l, const Point3d& f, Point3d& c) { return l.DownCrossing2dSpecial(f, c); }},
  };
  for (const auto& r : rays) {
    SCOPED_TRACE(r.name);
    const Point3d start(5, 3, 0);
    Point3d separate = start;
    const PointContainment expected = r.ray(line, start, separate);
    EXPECT_EQ(PointContainment::Inside, expected);
    Point3d same = start;
    EXPECT_EQ(expected, r.ray(line, same, same));
    EXPECT_EQ(separate.X, same.X);
    EXPECT_EQ(separate.Y, same.Y);
  }
}


// ---- magnitude: survey-grid coordinates --------------------------------------

// Fingerprint (FNV-1a) of exact bit patterns: one number stands for many
// results that must stay the same bit for bit.
class Fingerprint {
 public:
  void Add(std::uint64_t u) {
    for (int k = 0; k < 8; ++k) {
      h_ ^= (u >> (8 * k)) & 0xffu;
      h_ *= 1099511628211u;
    }
  }
  void Add(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    Add(u);
  }
  void Add(const Line& l) {
    for (double v : {l.X1, l.Y1, l.Z1, l.X2, l.Y2, l.Z2}) Add(v);
  }
  std::uint64_t Value() const { return h_; }

 private:
  std::uint64_t h_ = 14695981039346656037u;
};

// What Crossing2d answered before its slacks grew with the coordinates and
// before contact at an end of the non-vertical segment had to lie on the
// vertical one, recorded on the cases below (GCC and clang with libstdc++
// draw the same cases; another standard library's distributions would not).
//
// The pairs of SmallCoordinates in blocks of 10000: a fingerprint of the
// result and the crossing point of every call (without, then with
// boundaries) ...
constexpr std::uint64_t kEarlierSmallBlocks[] = {
    0x82409679089a2736u,
    0x8bb8c280ae38e525u,
    0x7f6950ff86e8f545u,
    0xc76a047adf75a527u,
    0x02140e0a2e5f867fu,
    0xb8db5fff4042ed2eu,
    0xfc116d84ad8439f3u,
    0x16f9356f529b83a1u,
    0xc81952573abc3069u,
    0x182979b23a3d45fau,
};
// ... and the pairs where, with boundaries, it claimed contact at a point
// off the vertical segment (every other answer is unchanged).
constexpr int kEarlierOffVerticalContacts[] = {
    422, 1353, 1963, 2038, 2273, 2293, 2908, 3015, 3491, 3614, 3617, 3658,
    3828, 4524, 4673, 4879, 4938, 5130, 5616, 5622, 6021, 6359, 6469, 6488,
    6567, 6577, 6932, 7345, 7432, 7615, 7813, 7913, 8046, 8734, 8841, 8958,
    9183, 9232, 9285, 9314, 9801, 10310, 10404, 10473, 11419, 11745, 11920, 12257,
    12267, 12314, 12346, 12364, 13108, 13219, 13506, 13510, 13561, 13562, 14028, 14987,
    15281, 15886, 16226, 16309, 16473, 16509, 16571, 16616, 16791, 17153, 17219, 17293,
    17362, 17456, 17460, 18310, 18608, 18733, 19209, 19225, 19282, 19390, 19751, 20191,
    20400, 20571, 20578, 20976, 21597, 21609, 21946, 22459, 23242, 23960, 24081, 24273,
    24838, 25093, 25270, 25308, 25402, 26150, 26398, 26409, 26549, 26673, 26797, 27024,
    27225, 27585, 27754, 27863, 28006, 28177, 28386, 29232, 30576, 30765, 31306, 31902,
    32317, 32522, 32557, 32898, 32931, 33135, 33176, 33211, 33273, 33473, 33646, 33985,
    34453, 34578, 34642, 34696, 34715, 34791, 34814, 35203, 35444, 35757, 35799, 35862,
    35925, 36468, 37062, 37192, 37576, 37709, 38289, 38430, 38462, 38798, 39110, 39437,
    39459, 39920, 40219, 40563, 40902, 40925, 41553, 41922, 41928, 43002, 43332, 43336,
    43544, 43875, 44598, 44787, 44998, 45774, 45873, 46124, 46612, 46726, 46806, 47438,
    47649, 47650, 47666, 47789, 47859, 48478, 48843, 49351, 49393, 49836, 50049, 50139,
    50329, 50347, 50483, 50528, 50565, 50814, 50946, 50967, 51490, 51522, 51593, 51796,
    52078, 52410, 52816, 52831, 52837, 53023, 53319, 53793, 54031, 55384, 55448, 55688,
    55941, 56461, 56533, 56810, 57077, 57091, 57176, 57305, 57629, 57637, 57695, 57926,
    57959, 57995, 58541, 58934, 59199, 59295, 59331, 59392, 59664, 60003, 60236, 60660,
    61077, 61165, 61260, 61402, 61741, 62226, 62272, 62915, 62950, 63143, 63206, 63303,
    63630, 63655, 64546, 64953, 65588, 65898, 65949, 65983, 66174, 66209, 66427, 66825,
    67352, 67949, 67950, 68722, 68861, 68881, 68927, 69308, 69402, 69433, 70087, 70316,
    70443, 70689, 71014, 71204, 71227, 71380, 71655, 71744, 71785, 72155, 72624, 72778,
    72850, 72919, 73293, 73510, 73725, 73743, 74083, 74094, 74170, 74419, 74977, 75007,
    75112, 75166, 75436, 76359, 76838, 76884, 77578, 77593, 78328, 78926, 78981, 79268,
    79283, 79483, 79685, 80061, 80187, 80251, 80885, 81516, 81528, 81544, 81565, 81797,
    82007, 82062, 82325, 83003, 83284, 83763, 83790, 83911, 83927, 84410, 84518, 84681,
    85387, 85582, 85912, 86279, 86977, 86979, 87075, 87825, 88913, 89116, 89218, 89278,
    89285, 89331, 89381, 89430, 89516, 89692, 89711, 90427, 90524, 91057, 91149, 91248,
    91802, 91888, 92342, 92550, 92722, 92723, 92753, 93030, 93129, 93288, 93635, 94291,
    94425, 94564, 94711, 95089, 95220, 95389, 95406, 95436, 95482, 95533, 95608, 95842,
    95879, 95966, 96247, 96452, 96779, 96784, 96945, 97739, 98095, 98156, 98653, 98764,
    99663, 99873, 99883,
};
constexpr int kSmallPairsPerBlock = 10000;

// Per magnitude, a fingerprint of the generated pairs and how many calls on
// them a fixed slack missed.
struct EarlierRun {
  double magnitude;
  std::uint64_t cases;
  int fixedSlackMisses;
};
// Proper crossings with a level segment (both calls of each pair).
constexpr EarlierRun kEarlierProperCrossings[] = {
    {1e3, 0x0ab627757209135eu, 0},
    {1e4, 0x9b2eb7be71a5ea43u, 0},
    {1e5, 0x3021101a4b39b29cu, 0},
    {1e6, 0xc0aabe49aa3ceed6u, 48},
    {1e7, 0xb8e999838deb3ca7u, 336},
    {1e8, 0x73fc4ce37b2e1a78u, 468},
    {1e9, 0x037fe7062d799bd1u, 430},
};
// Segments reaching the bottom of a vertical one (without boundaries).
constexpr EarlierRun kEarlierBottomReaches[] = {
    {1e3, 0xc4669791f384fa27u, 0},
    {1e5, 0x7fdc68d905b9eba7u, 0},
    {1e7, 0xe77b25d6db7d58a1u, 0},
    {1e9, 0x27aec700c8712ea1u, 230},
};

// Coordinates below 1e4 of the kinds that reach every branch: small integers
// and quarters (ends touching, collinear and vertical segments, level ones),
// offsets of 0.00005 (tolerance edges) and arbitrary doubles.
class SmallCoordinates {
 public:
  double Next() {
    switch (kind_(rng_)) {
      case 0: return static_cast<double>(small_(rng_));
      case 1: return small_(rng_) / 4.0;
      case 2: {
        // Draws sequenced one by one: an argument list or an operator would
        // leave their order (and so the cases) to the compiler.
        const int whole = small_(rng_);
        const int offset = small_(rng_);
        return whole + 0.00005 * offset / 2;
      }
      default: return wide_(rng_);
    }
  }
  Line NextLine() {
    const double y2 = Next();
    const double x2 = Next();
    const double y1 = Next();
    const double x1 = Next();
    Line l(x1, y1, 0, x2, y2, 0);
    const int shape = shape_(rng_);
    if (shape == 0) l.X2 = l.X1;  // vertical
    if (shape == 1) l.Y2 = l.Y1;  // level
    if (shape == 2) l.X2 = l.X1 + 5e-9;  // vertical within 1e-8
    return l;
  }

 private:
  std::mt19937_64 rng_{20261223};
  std::uniform_int_distribution<int> kind_{0, 3};
  std::uniform_int_distribution<int> small_{-6, 6};
  std::uniform_int_distribution<int> shape_{0, 7};
  std::uniform_real_distribution<double> wide_{-9999.0, 9999.0};
};

// Near the origin the mended Crossing2d answers bit for bit as before, except
// where the earlier one claimed contact at an end of the non-vertical
// segment that lies off the vertical one.
TEST(LineCrossingTest, ResultsBelowTenThousandAreUnchanged) {
  SmallCoordinates gen;
  const int* contact = std::begin(kEarlierOffVerticalContacts);
  const int* const contactsEnd = std::end(kEarlierOffVerticalContacts);
  int compared = 0, mended = 0;
  for (int block = 0; block < static_cast<int>(std::size(kEarlierSmallBlocks)); ++block) {
    Fingerprint answers;
    for (int i = block * kSmallPairsPerBlock; i < (block + 1) * kSmallPairsPerBlock; ++i) {
      const Line a = gen.NextLine();
      const Line b = gen.NextLine();
      for (bool want : {false, true}) {
        Point3d cp = kSentinel;
        PointContainment result = a.Crossing2d(b, cp, want);
        ++compared;
        if (want && contact != contactsEnd && *contact == i) {
          ++contact;
          // The one intended change: the earlier contact at a point off the
          // vertical segment (more than the tolerance below its bottom).
          const bool aVertical = std::fabs(a.X1 - a.X2) < 1e-8;
          const Line& vert = aVertical ? a : b;
          ASSERT_TRUE(result != kOnBoundary && (aVertical || std::fabs(b.X1 - b.X2) < 1e-8) &&
                      std::min(vert.Y1, vert.Y2) - cp.Y >= 0.0001)
              << a << " x " << b << " want=" << want << ": " << kOnBoundary << " became "
              << result;
          result = kOnBoundary;  // the earlier answer, for the fingerprint
          ++mended;
        }
        answers.Add(static_cast<std::uint64_t>(result));
        answers.Add(cp.X);
        answers.Add(cp.Y);
        answers.Add(cp.Z);
      }
    }
    EXPECT_EQ(kEarlierSmallBlocks[block], answers.Value())
        << "a result or crossing point of pairs " << block * kSmallPairsPerBlock << " to "
        << (block + 1) * kSmallPairsPerBlock - 1 << " differs from the earlier answers";
  }
  EXPECT_EQ(compared, 200000);
  EXPECT_EQ(mended, static_cast<int>(std::size(kEarlierOffVerticalContacts)));
}

// A proper crossing with a level segment at about 5e5, where the computed Y
// is 1.16e-10 off the level segment: a fixed slack of 1e-10 on the range
// test loses it.
TEST(LineCrossingTest, ProperCrossingWithALevelSegmentAtGridMagnitude) {
  const Line level(-454000, -454000, 0, 506000, -454000, 0);
  const Line other(-521000, 508000, 0, 102000, -505000, 0);
  for (bool want : {false, true}) {
    SCOPED_TRACE(want ? "with boundaries" : "without boundaries");
    Point3d cp;
    EXPECT_EQ(kInside, level.Crossing2d(other, cp, want));
    EXPECT_NEAR(-454000, cp.Y, 1e-9);  // a few ulps of 5e5
    // The point the earlier routine computed too, and rejected as outside.
    EXPECT_EQ(-0x1.bb5c000000002p+18, cp.Y);
    EXPECT_GT(std::fabs(cp.Y - -454000), 1e-10);
    EXPECT_EQ(kInside, other.Crossing2d(level, cp, want));
    EXPECT_EQ(-454000, cp.Y);  // the level segment as argument: exact
  }
}

// Random proper crossings, each well inside both segments, with a level (or
// within two ulps of level) segment and one at any other direction, vertical
// included: none may be lost at any magnitude, in either order.
TEST(LineCrossingTest, ProperCrossingsAreFoundAtEveryMagnitude) {
  std::mt19937_64 rng(5432109876);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), share(0.05, 0.5);
  std::uniform_real_distribution<double> direction(0.1, KelLibTest::kPi - 0.1);
  std::uniform_int_distribution<int> ulps(0, 2), coin(0, 1);
  for (const EarlierRun& run : kEarlierProperCrossings) {
    const double magnitude = run.magnitude;
    int misses = 0;
    Fingerprint cases;
    for (int i = 0; i < 3000; ++i) {
      const double x0 = unit(rng) * magnitude, y0 = unit(rng) * magnitude;
      double y2 = y0;
      for (int k = ulps(rng); k > 0; --k) y2 = std::nextafter(y2, 1e300);
      const double right = share(rng) * magnitude;  // drawn first, as the cases were recorded
      const double left = share(rng) * magnitude;
      Line level(x0 - left, y0, 0, x0 + right, y2, 0);
      const double theta = direction(rng), l1 = share(rng) * magnitude,
                   l2 = share(rng) * magnitude;
      Line other(x0 - l1 * std::cos(theta), y0 - l1 * std::sin(theta), 0,
                 x0 + l2 * std::cos(theta), y0 + l2 * std::sin(theta), 0);
      if (coin(rng)) level = Line(level.Point2(), level.Point1());
      if (coin(rng)) other = Line(other.Point2(), other.Point1());
      cases.Add(level);
      cases.Add(other);
      for (bool want : {false, true}) {
        Point3d cp;
        const bool found = level.Crossing2d(other, cp, want) == kInside &&
                           other.Crossing2d(level, cp, want) == kInside;
        if (!found && ++misses <= 3)
          ADD_FAILURE() << "missed at magnitude " << magnitude << ": " << level << " x " << other
                        << " want=" << want;
      }
    }
    EXPECT_EQ(0, misses) << "at magnitude " << magnitude;
    EXPECT_EQ(run.cases, cases.Value())
        << "at magnitude " << magnitude << " the cases are no longer those on which a fixed slack"
        << " missed " << run.fixedSlackMisses << " calls";
  }
  static_assert(kEarlierProperCrossings[6].fixedSlackMisses > 0,
                "the cases should reach the rounding that a fixed slack misses");
}

// A segment that reaches exactly the bottom of a vertical one crosses it
// (without boundaries) and touches it (with them), at any magnitude. The
// bottom is the double nearest to the other segment's line there, worked
// out in extended precision.
TEST(LineCrossingTest, ReachingTheBottomOfAVerticalSegmentCountsAtEveryMagnitude) {
  if (std::numeric_limits<long double>::digits <= std::numeric_limits<double>::digits)
    GTEST_SKIP() << "needs a long double wider than double";
  std::mt19937_64 rng(9876543210);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), share(0.05, 0.5), slope(-1.2, 1.2);
  for (const EarlierRun& run : kEarlierBottomReaches) {
    const double magnitude = run.magnitude;
    int misses = 0;
    Fingerprint cases;
    for (int i = 0; i < 2000; ++i) {
      const double vx = unit(rng) * magnitude, vy = unit(rng) * magnitude;
      const double t = std::tan(slope(rng)), a = share(rng) * magnitude, b = share(rng) * magnitude;
      const Line other(vx - a, vy - a * t, 0, vx + b, vy + b * t, 0);
      using Wide = long double;
      const Wide onLine = Wide(other.Y1) + (Wide(vx) - other.X1) * (Wide(other.Y2) - other.Y1) /
                                              (Wide(other.X2) - other.X1);
      const double bottom = static_cast<double>(onLine);
      const Line vert(vx, bottom, 0, vx, bottom + share(rng) * magnitude, 0);
      cases.Add(vert);
      cases.Add(other);
      Point3d cp;
      const bool found = vert.Crossing2d(other, cp, false) == kInside &&
                         other.Crossing2d(vert, cp, false) == kInside &&
                         vert.Crossing2d(other, cp, true) == kOnBoundary &&
                         other.Crossing2d(vert, cp, true) == kOnBoundary;
      if (!found && ++misses <= 3)
        ADD_FAILURE() << "missed at magnitude " << magnitude << ": " << vert << " x " << other;
    }
    EXPECT_EQ(0, misses) << "at magnitude " << magnitude;
    EXPECT_EQ(run.cases, cases.Value())
        << "at magnitude " << magnitude << " the cases are no longer those on which a fixed slack"
        << " missed " << run.fixedSlackMisses << " calls";
  }
  static_assert(kEarlierBottomReaches[3].fixedSlackMisses > 0,
                "the cases should reach the rounding that a fixed slack misses");
}

// Table cases moved to survey-grid coordinates keep their answers. Cases
// that sit exactly at a tolerance are left out: moving rounds each
// coordinate by up to about 1e-9, to either side of it.
TEST(LineCrossingTest, CasesAgreeAtGridCoordinates) {
  const Point3d offsets[] = {KelLibTest::kGridShift, KelLibTest::kFarNorthShift};
  const CrossingCase cases[] = {
      {"proper X", {0, 0, 0, 10, 10, 0}, {0, 10, 0, 10, 0, 0}, true, kInside, {5, 5, kZ}},
      {"proper X", {0, 0, 0, 10, 10, 0}, {0, 10, 0, 10, 0, 0}, false, kInside, {5, 5, kZ}},
      {"apart", {0, 0, 0, 10, 0, 0}, {5, 1, 0, 6, 2, 0}, false, kOutside, {4, 0, kZ}},
      {"touch", {0, 0, 0, 10, 0, 0}, {10, 0, 0, 20, 5, 0}, true, kOnBoundary, {10, 0, kZ}},
      {"near end", {0, 0, 0, 10, 0, 0}, {5, 0.00005, 0, 6, 5, 0}, true, kOnBoundary,
       {5, 0.00005, kZ}},
      {"overlap", {0, 0, 0, 10, 0, 0}, {5, 0, 0, 15, 0, 0}, true, kOnBoundary, {5, 0, kZ}},
      {"overlap sloped", {10, 10, 0, 0, 0, 0}, {5, 5, 0, 15, 15, 0}, false, kInside, {5, 5, kZ}},
      {"distinct", {0, 0, 0, 10, 0, 0}, {0, 1, 0, 10, 1, 0}, false, kOutside, kSentinel},
      {"B vertical", {0, 0, 0, 10, 0, 0}, {5, -5, 0, 5, 5, 0}, true, kInside, {5, 0, 0}},
      {"A vertical", {5, -5, 0, 5, 5, 0}, {0, 0, 0, 10, 0, 0}, false, kInside, {5, 0, 0}},
      {"B top near A", {0, 0, 0, 10, 0, 0}, {5, -10, 0, 5, 0.00005, 0}, true, kOnBoundary,
       {5, 0, 0}},
      {"B top near A", {0, 0, 0, 10, 0, 0}, {5, -10, 0, 5, 0.00005, 0}, false, kOutside,
       {5, 0, 0}},
      {"end on vertical", {5, 0, 0, 10, 0, 0}, {5, -10, 0, 5, 10, 0}, true, kOnBoundary,
       {5, 0, 0}},
      {"end on vertical", {5, -10, 0, 5, 10, 0}, {5, 0, 0, 10, 0, 0}, false, kInside, {5, 0, 0}},
      {"below bottom", {0, 0, 0, 10, 0, 0}, {5, 5, 0, 5, 10, 0}, true, kOutside, {5, 0, 0}},
      {"end below vertical", {1, -4, 0, -2, -4, 0}, {1, -1, 0, 1, 4, 0}, true, kOutside,
       {1, -4, 0}},
      {"end below vertical", {1, -1, 0, 1, 4, 0}, {1, -4, 0, -2, -4, 0}, true, kOutside,
       {1, -4, 0}},
  };
  for (const Point3d& offset : offsets) {
    for (const CrossingCase& c : cases) {
      Line a = c.a, b = c.b;
      a.Move(offset);
      b.Move(offset);
      SCOPED_TRACE(testing::Message() << c.what << ": " << a << " x " << b
                                      << " want=" << c.wantBoundaries);
      Point3d cp = kSentinel;
      EXPECT_EQ(c.expected, a.Crossing2d(b, cp, c.wantBoundaries));
      const bool untouched = c.crossPoint.X == kSentinel.X && c.crossPoint.Y == kSentinel.Y;
      const Point3d expected =
          untouched ? kSentinel : Point3d(c.crossPoint.X + offset.X, c.crossPoint.Y + offset.Y,
                                          c.crossPoint.Z);
      // A few ulps of coordinates near 1e7 (one ulp is 1.9e-9).
      EXPECT_NEAR(expected.X, cp.X, 1e-8);
      EXPECT_NEAR(expected.Y, cp.Y, 1e-8);
      EXPECT_EQ(expected.Z, cp.Z);
    }
  }
}

}  // namespace
