// PolyLine measures and positions along the chain.
#include <kellib/GeomStructs/PolyLine.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using KelLib::Point3d;
using KelLib::PolyLine;
using Pts = std::vector<Point3d>;

PolyLine Make(const Pts& pts) {
  PolyLine p;
  for (const Point3d& v : pts) p.Append(v);
  return p;
}

// The inputs are small integers and halves; sums of a few square roots of
// such values are exact to well within 1e-12.
constexpr double kTol = 1e-12;

using KelLibTest::ExpectPointNear;

TEST(PolyLineMeasures, LengthsAlongTheChain) {
  const PolyLine p = Make({{0, 0, 0}, {3, 4, 0}, {3, 4, 12}});
  EXPECT_NEAR(17.0, p.GeomLength(), kTol);
  EXPECT_NEAR(30.0, p.Perimeter(), kTol);  // includes the way back, 13
  struct Case {
    int vertex;
    double length;
  };
  const Case cases[] = {{-3, 0}, {0, 0}, {1, 5}, {2, 17}, {3, 17}, {7, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertex);
    EXPECT_NEAR(c.length, p.GeomLengthAtVertex(c.vertex), kTol);
  }
  const PolyLine single = Make({{1, 2, 3}});
  EXPECT_EQ(0.0, single.GeomLength());
  EXPECT_EQ(0.0, single.Perimeter());
  EXPECT_EQ(0.0, single.GeomLengthAtVertex(1));
  EXPECT_EQ(0.0, PolyLine().GeomLength());
  EXPECT_EQ(0.0, PolyLine().Perimeter());
}

TEST(PolyLineMeasures, AreaAndOrientation) {
  struct Case {
    const char* name;
    Pts pts;
    double area;
    bool clockwise;
  };
  const Case cases[] = {
      {"square, open", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1, false},
      {"square, closed", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, 1, false},
      {"square, clockwise", {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, 1, true},
      {"away from the origin, heights ignored",
       {{100, 200, 5}, {104, 200, -3}, {104, 203, 0}}, 6, false},
      {"two vertices", {{0, 0, 0}, {5, 5, 0}}, 0, false},
      {"one vertex", {{3, 3, 0}}, 0, false},
      {"empty", {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PolyLine p = Make(c.pts);
    EXPECT_NEAR(c.area, p.Area(), kTol);
    EXPECT_EQ(c.clockwise, p.GoesClockwise());
  }
}

// A parcel keeps its area and orientation wherever it lies: at survey-grid
// coordinates (eastings near 5e5, northings up to 1e7) as at the origin.
TEST(PolyLineMeasures, AreaAndOrientationAtGridCoordinates) {
  const Pts parcel = {{0, 0, 0},           {150.123, 2.345, 0}, {160.789, 95.321, 0},
                      {20.57, 110.253, 0}, {-5.751, 60.129, 0}, {0, 0, 0}};
  const Point3d offsets[] = {
      {9.9e6, 9.9e6, 0}, {5e5, 5.4e6, 0}, KelLibTest::kGridShift, {-5e5, -9.9e6, 0}};
  for (bool reversed : {false, true}) {
    PolyLine atOrigin = Make(parcel);
    if (reversed) atOrigin.Reverse();
    const double area = atOrigin.Area();
    ASSERT_NEAR(15785.229729, area, 1e-9);  // the shoelace sum of the decimals above
    for (const Point3d& offset : offsets) {
      SCOPED_TRACE(testing::Message() << (reversed ? "clockwise" : "counterclockwise")
                                      << " at (" << offset.X << ", " << offset.Y << ")");
      PolyLine moved = atOrigin;
      moved.Move(offset);
      // Moving rounds each vertex to the grid's ulp (about 1e-9), which
      // changes an area of this size by well under 1e-9 of itself.
      EXPECT_NEAR(area, moved.Area(), area * 1e-9);
      EXPECT_EQ(reversed, moved.GoesClockwise());
    }
  }
}

TEST(PolyLineMeasures, Is2d) {
  struct Case {
    Pts pts;
    bool flat;
  };
  const Case cases[] = {
      {{}, true},
      {{{0, 0, 7}}, true},
      {{{0, 0, 0}, {1, 0, 0.00009}, {2, 0, -0.00005}}, true},
      // 0.0001 is not a difference below the tolerance.
      {{{0, 0, 0}, {1, 0, 0.00009}, {2, 0, 0.0001}}, false},
      {{{0, 0, 0.5}, {1, 0, 0.5}, {2, 0, 0.25}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pts.size() << " vertices, flat " << c.flat);
    EXPECT_EQ(c.flat, Make(c.pts).Is2d());
  }
}

TEST(PolyLineMeasures, CenterIsTheMiddleOfTheBox) {
  const PolyLine p = Make({{0, 0, 0}, {4, 2, 0}, {2, 6, 8}});
  EXPECT_FALSE(p.HasValidExtents());
  ExpectPointNear({2, 3, 4}, p.Center(), kTol);
  EXPECT_TRUE(p.HasValidExtents());
  const PolyLine empty;
  ExpectPointNear({0, 0, 0}, empty.Center(), kTol);
  EXPECT_FALSE(empty.HasValidExtents());
}

TEST(PolyLineMeasures, MiddlePoint) {
  const Pts five = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  struct Case {
    unsigned count;
    Point3d expected;
  };
  const Case cases[] = {
      {0, {0, 0, 0}}, {1, {0, 0, 0}}, {2, {1, 0, 0}},
      {3, {2, 0, 0}}, {4, {2, 0, 0}}, {5, {3, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const PolyLine p = Make(Pts(five.begin(), five.begin() + c.count));
    ExpectPointNear(c.expected, p.MiddlePoint(), 0.0);
  }
  ExpectPointNear({7, 8, 9}, Make({{7, 8, 9}}).MiddlePoint(), 0.0);
}

constexpr unsigned kUnwritten = 12345;
constexpr double kPlaceUnwritten = -7;

struct InterpolateCase {
  const char* name;
  Pts pts;
  double t;
  double offset;
  bool byDistance;
  Point3d expected;
  unsigned index;  // kUnwritten: must stay unwritten
  double place;
};

TEST(PolyLineMeasures, InterpolateAndInterpolateDist) {
  const Pts ell = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  const InterpolateCase cases[] = {
      {"quarter", ell, 0.25, 0, false, {5, 0, 0}, 0, 0.5},
      {"start", ell, 0, 0, false, {0, 0, 0}, 0, 0},
      {"inner vertex lies on the segment starting there", ell, 0.5, 0, false, {10, 0, 0}, 1, 0},
      {"end", ell, 1, 0, false, {10, 10, 0}, 1, 1},
      {"before the start", ell, -0.1, 0, false, {0, 0, 0}, kUnwritten, kPlaceUnwritten},
      {"past the end", ell, 1.5, 0, false, {10, 10, 0}, kUnwritten, kPlaceUnwritten},
      {"offset right of travel", ell, 0.25, 2, false, {5, -2, 0}, 0, 0.5},
      {"negative offset goes left", ell, 0.25, -2, false, {5, 2, 0}, 0, 0.5},
      {"offset below the tolerance is none", ell, 0.25, 0.00005, false, {5, 0, 0}, 0, 0.5},
      {"offset on the second segment", ell, 0.75, 2, false, {12, 5, 0}, 1, 0.5},
      {"offset before the start", ell, -1, 2, false, {0, -2, 0}, kUnwritten, kPlaceUnwritten},
      {"offset past the end", ell, 2, 2, false, {12, 10, 0}, kUnwritten, kPlaceUnwritten},
      {"by distance", ell, 15, 0, true, {10, 5, 0}, 1, 0.5},
      {"by distance, past the end", ell, 25, 0, true, {10, 10, 0}, kUnwritten, kPlaceUnwritten},
      {"lengths are 3-D", {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}, 0.25, 0, false, {0, 0, 5}, 0,
       0.5},
      // The normal of a sloping segment is the plan normal scaled by the
      // cosine of the slope: (0.6, 0, 0.8) gives (0, -0.6, 0).
      {"offset on a slope", {{0, 0, 0}, {3, 0, 4}}, 0.5, 5, false, {1.5, -3, 2}, 0, 0.5},
      {"single vertex", {{1, 2, 3}}, 0.5, 4, false, {1, 2, 3}, kUnwritten, kPlaceUnwritten},
      {"single vertex by distance", {{1, 2, 3}}, -3, 4, true, {1, 2, 3}, kUnwritten,
       kPlaceUnwritten},
      {"empty", {}, 0.5, 4, false, {0, 0, 0}, kUnwritten, kPlaceUnwritten},
      // A repeated last vertex: the zero-length last segment reports place 1.
      {"zero-length last segment", {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}}, 1, 0, false,
       {10, 0, 0}, 1, 1},
      {"just before a repeated last vertex", {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}}, 0.95, 0,
       false, {9.5, 0, 0}, 0, 0.95},
      // On a chain of zero length the distance itself is the fraction.
      {"zero-length chain, inside", {{1, 1, 1}, {1, 1, 1}}, 0.5, 0, true, {1, 1, 1}, 0, 1},
      {"zero-length chain, past the end", {{1, 1, 1}, {1, 1, 1.00001}}, 2, 0, true,
       {1, 1, 1.00001}, kUnwritten, kPlaceUnwritten},
      {"zero-length chain, before the start", {{1, 1, 1}, {1, 1, 1.00001}}, -2, 0, true,
       {1, 1, 1}, kUnwritten, kPlaceUnwritten},
      // Shorter than 0.0001 the distance is used as the fraction itself:
      // 0.00002 is 1e-9 along the chain, place 2e-5. The point comes from the
      // short-segment rule, which steps back from the end by the remainder
      // (5e-5 - 1e-9) taken as a parameter: 5e-5 - (5e-5 - 1e-9) * 5e-5.
      {"chain shorter than the tolerance, by distance", {{0, 0, 0}, {0.00005, 0, 0}}, 0.00002, 0,
       true, {0.00005 - (0.00005 - 1e-9) * 0.00005, 0, 0}, 0, 0.00002},
  };
  for (const InterpolateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PolyLine p = Make(c.pts);
    unsigned index = kUnwritten;
    double place = kPlaceUnwritten;
    const Point3d got = c.byDistance ? p.InterpolateDist(c.t, &index, &place, c.offset)
                                     : p.Interpolate(c.t, &index, &place, c.offset);
    ExpectPointNear(c.expected, got, kTol);
    EXPECT_EQ(c.index, index);
    EXPECT_NEAR(c.place, place, kTol);
    // The outputs are optional.
    const Point3d again = c.byDistance ? p.InterpolateDist(c.t, nullptr, nullptr, c.offset)
                                       : p.Interpolate(c.t, nullptr, nullptr, c.offset);
    ExpectPointNear(got, again, 0.0);
  }
}

TEST(PolyLineMeasures, InterpolateStaysOnTheChainAlongALongWalk) {
  // Stationing along a zig-zag: every point lies on the segment reported, at
  // the place reported. Accumulated rounding over 200 segments stays far
  // below 1e-9.
  PolyLine p;
  for (int i = 0; i <= 200; ++i) p.Append({double(i), (i % 2) * 3.0, (i % 3) * 1.0});
  const double total = p.GeomLength();
  for (int step = 0; step <= 97; ++step) {
    const double t = step / 97.0;
    SCOPED_TRACE(t);
    unsigned index = kUnwritten;
    double place = kPlaceUnwritten;
    const Point3d got = p.Interpolate(t, &index, &place, 0.0);
    ASSERT_LT(index, p.Length() - 1);
    ASSERT_GE(place, 0.0);
    ASSERT_LE(place, 1.0);
    const Point3d a = p[index], b = p[index + 1];
    ExpectPointNear(a + (b - a) * place, got, 1e-9);
    const double along = p.GeomLengthAtVertex(static_cast<int>(index)) + a.DistanceTo(b) * place;
    EXPECT_NEAR(total * t, along, 1e-9);
  }
}

TEST(PolyLineMeasures, NotANumberDoesNotReachOutsideTheChain) {
  const PolyLine p = Make({{0, 0, 0}, {10, 0, 0}});
  unsigned index = kUnwritten;
  const Point3d got = p.Interpolate(std::nan(""), &index, nullptr, 0.0);
  EXPECT_TRUE(std::isnan(got.X));
  EXPECT_EQ(0u, index);
}

}  // namespace
