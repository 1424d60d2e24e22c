// Crossing points of polylines with segments and with other polylines.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/datastruct/Array.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "GeomStructs/Outlines.h"
#include "GeomStructs/PlainLoops.h"
#include "support/TestSupport.h"

namespace {

using KelLib::Array;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::Point3dArrayBase;
using KelLib::PolyLine;
using KelLibTest::MakePolyLine;

// Crossing points of small coordinates come from a few products and one
// division; 1e-12 allows their rounding.
constexpr double kExact = 1e-12;
// The survey-grid shift of the translated cases.
using KelLibTest::kGridShift;
// Relative agreement of translated answers (measures within 1e-9 relative).
constexpr double kRelative = 1e-9;

// The chain is taken by value, so Move shifts a copy and the caller's chain stays in place for the
// next shift.
PolyLine Shifted(PolyLine pl, const Point3d& by) {
  pl.Move(by);
  return pl;
}
Line Shifted(const Line& l, const Point3d& by) {
  return Line(l.Point1() + by, l.Point2() + by);
}

// A count mismatch returns from this helper but not from the calling test; it keeps the loop from
// indexing got past its length.
void ExpectSame(const Array<int>& got, std::initializer_list<int> want) {
  ASSERT_EQ(want.size(), got.Length());
  unsigned k = 0;
  for (int w : want) EXPECT_EQ(w, got[k++]);
}

// The points are given before the shift, in the order the call must return them. indices holds
// what must be appended behind the list's earlier content, and is empty where no list is passed.
struct SegmentCase {
  const char* name;
  std::vector<Point3d> chain;
  Line test;
  bool wantOnBoundaries;
  bool withIndices;
  std::vector<Point3d> points;
  std::vector<int> indices;
};

std::vector<SegmentCase> SegmentCases() {
  const std::vector<Point3d> zigzag{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {4, 2, 0}};
  // Both segments of vee stay above the axis, so (1, 0) is a touch and counts when boundaries are
  // wanted. The chain through goes on to y = -1 and crosses at the same vertex, which counts
  // either way. With boundaries and an index list both adjoining segments report the vertex, as 0
  // and 1; without a list it comes once. Without boundaries the crossing belongs to segment 1, the
  // one leaving the vertex.
  const std::vector<Point3d> vee{{0, 1, 0}, {1, 0, 0}, {2, 1, 0}};
  const std::vector<Point3d> through{{0, 1, 0}, {1, 0, 0}, {2, -1, 0}};
  const std::vector<Point3d> square{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}};
  const Line axis(-1, 0, 0, 3, 0, 0);
  // Rises by 1/3 per unit of X from (-1, 1): at X = 0 it is at 1 + 1/3 = 4/3, at X = 4 at 1 + 5/3
  // = 8/3. Plan order puts the left side first; segment order puts the right side (segment 1)
  // before the left one (segment 3).
  const Line diagonal(-1, 1, 0, 5, 3, 0);
  return {
      {"zigzag", zigzag, Line(1, -1, 0, 1, 3, 0), false, true, {{1, 0, 0}}, {0}},
      {"touch at vertex, no boundaries", vee, axis, false, false, {}, {}},
      {"touch at vertex, no boundaries, indices", vee, axis, false, true, {}, {}},
      {"touch at vertex, boundaries", vee, axis, true, false, {{1, 0, 0}}, {}},
      {"touch at vertex, boundaries, indices", vee, axis, true, true, {{1, 0, 0}, {1, 0, 0}},
       {0, 1}},
      {"cross at vertex", through, axis, false, true, {{1, 0, 0}}, {1}},
      {"cross at vertex, no indices", through, axis, false, false, {{1, 0, 0}}, {}},
      {"cross at vertex, boundaries", through, axis, true, false, {{1, 0, 0}}, {}},
      {"cross at vertex, boundaries, indices", through, axis, true, true, {{1, 0, 0}, {1, 0, 0}},
       {0, 1}},
      {"square, plan order", square, diagonal, false, false,
       {{0, 4.0 / 3, 0}, {4, 8.0 / 3, 0}}, {}},
      {"square, segment order", square, diagonal, false, true,
       {{4, 8.0 / 3, 0}, {0, 4.0 / 3, 0}}, {1, 3}},
  };
}

TEST(PolyLineCrossingPoints, SegmentCasesAlsoOnTheSurveyGrid) {
  for (const SegmentCase& c : SegmentCases()) {
    for (const Point3d& shift : {Point3d(), kGridShift}) {
      SCOPED_TRACE(std::string(c.name) + (shift.X != 0 ? " (grid)" : ""));
      PolyLine pl(0);
      for (const Point3d& p : c.chain) pl.Append(p + shift);
      Array<int> idx(0);
      idx.Append(99);  // the list is appended to, never cleared
      const Point3dArrayBase<Point3d> got = pl.CrossingPoints(
          Shifted(c.test, shift), c.withIndices ? &idx : nullptr, c.wantOnBoundaries, 0);
      ASSERT_EQ(c.points.size(), got.Length());
      // At grid coordinates the error grows with the size of the coordinates, so the allowance is
      // taken relative to the shift's Y and used for both axes.
      const double tol = shift.X != 0 ? kRelative * shift.Y : kExact;
      for (unsigned k = 0; k < got.Length(); ++k) {
        EXPECT_NEAR(c.points[k].X + shift.X, got[k].X, tol);
        EXPECT_NEAR(c.points[k].Y + shift.Y, got[k].Y, tol);
      }
      // Passing an index list keeps the points in step with their segment numbers, so the result
      // is not sorted; without a list it comes back sorted.
      EXPECT_EQ(!c.withIndices, got.IsSorted());
      if (c.withIndices) {
        ASSERT_EQ(c.indices.size() + 1, idx.Length());
        EXPECT_EQ(99, idx[0]);
        for (unsigned k = 0; k < c.indices.size(); ++k) EXPECT_EQ(c.indices[k], idx[k + 1]);
      }
    }
  }
}

// The chain lies at height 10 and the test segment at 0. Mode 1 gives the chain's 10 and mode 2
// the mean, (10 + 0) / 2 = 5. Mode 7 stands for an unlisted value and gives the same 0 as mode 0.
TEST(PolyLineCrossingPoints, HeightComesFromTheChosenSource) {
  const PolyLine pl = MakePolyLine({{0, 0, 10}, {4, 0, 10}});
  const Line test(2, -1, 0, 2, 1, 0);
  const struct {
    int mode;
    double z;
  } cases[] = {{0, 0}, {1, 10}, {2, 5}, {7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const Point3dArrayBase<Point3d> got = pl.CrossingPoints(test, nullptr, false, c.mode);
    ASSERT_EQ(1u, got.Length());
    EXPECT_NEAR(c.z, got[0].Z, kExact);
  }
}

// A single vertex forms no segment, so nothing can cross it, whichever side of the call it is on.
// The three calls share one list, and its zero length at the end shows that none of them appended.
TEST(PolyLineCrossingPoints, ShortChainsGiveNothingAndLeaveTheIndexList) {
  const PolyLine one = MakePolyLine({{0, 0, 0}});
  const PolyLine two = MakePolyLine({{0, -1, 0}, {0, 1, 0}});
  Array<int> idx(0);
  EXPECT_EQ(0u, one.CrossingPoints(Line(-1, 0, 0, 1, 0, 0), &idx, true, 0).Length());
  EXPECT_EQ(0u, one.CrossingPoints(two, &idx).Length());
  EXPECT_EQ(0u, two.CrossingPoints(one, &idx).Length());
  EXPECT_EQ(0u, idx.Length());
}

TEST(PolyLineCrossingPoints, PolylinesThatDoNotMeetOrMeetTwiceOnOneSegment) {
  const PolyLine comb = MakePolyLine({{0, 0, 1}, {1, 2, 1}, {2, 0, 1}, {3, 2, 1}});
  const PolyLine apart = MakePolyLine({{0, 5, 0}, {3, 5, 0}});
  EXPECT_EQ(0u, comb.CrossingPoints(apart, nullptr).Length());

  // One segment of `other` crosses the comb three times; Z comes from other.
  const PolyLine bar = MakePolyLine({{-1, 1, 7}, {4, 1, 7}});
  Array<int> idx(0);
  const Point3dArrayBase<Point3d> got = comb.CrossingPoints(bar, &idx);
  // The comb runs between y = 0 and y = 2, so the bar at y = 1 meets its segments halfway, at X =
  // 0.5, 1.5 and 2.5. The bar has just one segment, so the indices 0, 1, 2 number the segments of
  // the comb, the chain the call is made on.
  ASSERT_EQ(3u, got.Length());
  EXPECT_NEAR(0.5, got[0].X, kExact);
  EXPECT_NEAR(1.5, got[1].X, kExact);
  EXPECT_NEAR(2.5, got[2].X, kExact);
  EXPECT_NEAR(7, got[0].Z, kExact);
  ExpectSame(idx, {0, 1, 2});
}

// The half circle from (0, 0) to (2, 0) through (1, -1), and the unit circle.
TEST(PolyLineCrossingPoints, ArcsAndCirclesInSegmentOrderOrPlanOrder) {
  const KelLib::Arc half(-1.0, Line(0, 0, 0, 2, 0, 0));
  const KelLib::Circle unit(Point3d(0, 0, 3), 1.0);
  for (const Point3d& shift : {Point3d(), kGridShift}) {
    SCOPED_TRACE(shift.X);
    const double tol = shift.X != 0 ? 1e-8 : kExact;
    KelLib::Arc arc = half;
    arc.Move(shift);
    KelLib::Circle circle = unit;
    circle.center = circle.center + shift;

    Array<int> idx(0);
    // The pole also passes through (1, 1) on the arc's full circle. That point is not on the lower
    // half, so one crossing is expected.
    const PolyLine pole = Shifted(MakePolyLine({{1, -5, 0}, {1, 5, 0}}), shift);
    const Point3dArrayBase<Point3d> onArc = pole.CrossingPoints(arc, &idx);
    ASSERT_EQ(1u, onArc.Length());
    EXPECT_NEAR(1 + shift.X, onArc[0].X, tol);
    EXPECT_NEAR(-1 + shift.Y, onArc[0].Y, tol);
    ExpectSame(idx, {0});

    // Through the circle, past it, then tangent at the top.
    const PolyLine hook = Shifted(MakePolyLine({{-2, 0, 0}, {2, 0, 0}, {2, 1, 0}, {-2, 1, 0}}), shift);
    Array<int> segs(0);
    const Point3dArrayBase<Point3d> found = hook.CrossingPoints(circle, &segs);
    // Segment 0 runs towards larger X, yet its two crossings come as 1, then -1: the order within
    // a segment is not the direction of travel. Segment 1 at X = 2 misses the circle, and the
    // tangent segment 2 reports its contact (0, 1) twice.
    const double wantX[] = {1, -1, 0, 0}, wantY[] = {0, 0, 1, 1};
    ASSERT_EQ(4u, found.Length());
    for (unsigned k = 0; k < 4; ++k) {
      EXPECT_NEAR(wantX[k] + shift.X, found[k].X, tol);
      EXPECT_NEAR(wantY[k] + shift.Y, found[k].Y, tol);
      EXPECT_EQ(3, found[k].Z);  // the centre's height
    }
    ExpectSame(segs, {0, 0, 2, 2});
    // Without an index list the two equal tangent points become one and the rest is sorted by X,
    // so four points turn into three.
    const Point3dArrayBase<Point3d> sorted = hook.CrossingPoints(circle, nullptr);
    ASSERT_EQ(3u, sorted.Length());
    EXPECT_TRUE(sorted.IsSorted());
    EXPECT_NEAR(-1 + shift.X, sorted[0].X, tol);
    EXPECT_NEAR(0 + shift.X, sorted[1].X, tol);
    EXPECT_NEAR(1 + shift.X, sorted[2].X, tol);
  }
}

// ---- indexed search against the plain double loop ---------------------------

void ExpectAsPlainLoop(const PolyLine& a, const PolyLine& b) {
  // Both forms are compared because they differ in order and in duplicates. Without indices both
  // lists stay empty, so their comparison then shows that nothing was written.
  for (const bool withIndices : {false, true}) {
    SCOPED_TRACE(withIndices ? "with indices" : "without indices");
    Array<int> idx(0), plainIdx(0);
    const Point3dArrayBase<Point3d> got = a.CrossingPoints(b, withIndices ? &idx : nullptr);
    const Point3dArrayBase<Point3d> want =
        KelLibTest::PlainCrossingPoints(a, b, withIndices ? &plainIdx : nullptr);
    KelLibTest::ExpectSamePoints(got, want);
    KelLibTest::ExpectSameInts(idx, plainIdx);
  }
}

TEST(PolyLineCrossingPoints, IndexedSearchEqualsPlainLoopOnRandomChains) {
  // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (const Point3d& origin : {Point3d(), kGridShift}) {
    for (int round = 0; round < 4; ++round) {
      const PolyLine a = KelLibTest::RandomWalk(rng, 400, 25, origin);
      const PolyLine b = KelLibTest::RandomWalk(rng, 300, 25, origin);
      ExpectAsPlainLoop(a, b);
      ExpectAsPlainLoop(a, a);  // every contact with itself
    }
  }
}

TEST(PolyLineCrossingPoints, IndexedSearchEqualsPlainLoopOnGridChains) {
  // Shared vertices, vertices on segments, collinear overlaps, vertical and
  // level segments, repeated vertices.
  std::mt19937 rng(11);
  for (const Point3d& origin : {Point3d(), kGridShift}) {
    for (int round = 0; round < 6; ++round) {
      const PolyLine a = KelLibTest::GridWalk(rng, 300, 12, origin);
      const PolyLine b = KelLibTest::GridWalk(rng, 300, 12, origin);
      ExpectAsPlainLoop(a, b);
      ExpectAsPlainLoop(b, b);
    }
  }
}

TEST(PolyLineCrossingPoints, IndexedSearchEqualsPlainLoopOnDegenerateInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Has zero-length segments from repeated vertices and a stretch that doubles back, 5 to 2 to 6,
  // so it overlaps itself along the X axis.
  const PolyLine spiky = MakePolyLine({{0, 0, 0}, {0, 0, 0}, {5, 0, 0}, {2, 0, 0}, {2, 0, 0},
                                       {6, 0, 0}, {6, 3, 0}, {6, 3, 0}, {0, 0, 0}});
  const PolyLine odd = MakePolyLine({{1, -1, 0}, {nan, 1, 0}, {3, 1, 0}, {3, -1, 0},
                                     {inf, 0, 0}, {4, 2, 0}, {1e-9, 1, 0}, {1e-9, -2, 0}});
  // Moves 1e-7 in X over a height of 10, so the segments are almost vertical without being exactly
  // so.
  const PolyLine steep = MakePolyLine({{3, -5, 0}, {3 + 1e-7, 5, 0}, {3 + 2e-7, -5, 0}});
  // From -big to big is 1.8 times the largest double, so a plain difference of the two ends
  // becomes infinite.
  const double big = std::numeric_limits<double>::max() * 0.9;  // spans overflow
  const PolyLine vast = MakePolyLine({{-big, 0, 0}, {big, 1, 0}, {0, -big, 0}, {1, big, 0}, {2, 2, 0}});
  // Takes all sixteen ordered pairs, a chain with itself included, since the two sides of the call
  // have different roles.
  for (const PolyLine* a : {&spiky, &odd, &steep, &vast})
    for (const PolyLine* b : {&spiky, &odd, &steep, &vast}) ExpectAsPlainLoop(*a, *b);
}

TEST(PolyLineCrossingPoints, TranslatedChainsCrossAsOften) {
  std::mt19937 rng(3);
  const PolyLine a = KelLibTest::RandomWalk(rng, 500, 20, Point3d());
  const PolyLine b = KelLibTest::RandomWalk(rng, 500, 20, Point3d());
  const unsigned here = a.CrossingPoints(b, nullptr).Length();
  const unsigned there =
      Shifted(a, kGridShift).CrossingPoints(Shifted(b, kGridShift), nullptr).Length();
  // Two empty answers would agree as well, so the count has to exceed 10 before the comparison
  // means anything.
  EXPECT_GT(here, 10u);
  EXPECT_EQ(here, there);
}

}  // namespace
