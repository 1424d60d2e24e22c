#include <kellib/GeomEnts/Line.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace KelLib {
// Lets failure messages and SCOPED_TRACE show results (lines print with the
// library's own operator<<).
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

void ExpectPointNear(const Point3d& expected, const Point3d& actual) {
  EXPECT_NEAR(expected.X, actual.X, kRounding);
  EXPECT_NEAR(expected.Y, actual.Y, kRounding);
  EXPECT_NEAR(expected.Z, actual.Z, kRounding);
}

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
  ExpectPointNear(c.crossPoint, cp);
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
                     {0, 10, 0}}));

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
    ExpectPointNear({5, 0, c.z}, cp);
  }

  // The height is written also when there is no crossing, from the plan
  // distance to Point1 (never negative, not clamped).
  Point3d cp = kSentinel;
  EXPECT_EQ(kOutside, Line(0, 0, 0, 10, 0, 10).Crossing2dZ(Line(15, 1, 0, 16, 2, 0), cp, 0, true));
  ExpectPointNear({14, 0, 14}, cp);
  cp = kSentinel;
  EXPECT_EQ(kOutside, Line(0, 0, 0, 10, 0, 10).Crossing2dZ(Line(-6, 1, 0, -5, 2, 0), cp, 0, true));
  ExpectPointNear({-7, 0, 7}, cp);  // before the start: the distance is still positive

  // A crossing at Point1 takes the start height.
  cp = kSentinel;
  EXPECT_EQ(kOnBoundary, a.Crossing2dZ(Line(0, 0, 50, 3, 3, 80), cp, 1, true));
  ExpectPointNear({0, 0, 50}, cp);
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
    ExpectPointNear(c->crossPoint, cp);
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
    ExpectPointNear(c.crossPoint, cp);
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

}  // namespace
