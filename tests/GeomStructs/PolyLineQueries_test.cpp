// Plan queries of polylines: point in outline, crossings with a segment,
// distance, nearest segment and side.
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/datastruct/Array.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GeomStructs/Outlines.h"
#include "support/TestSupport.h"

namespace {

using KelLib::Line;
using KelLib::LineSide;
using KelLib::Point3d;
using KelLib::PointContainment;
using KelLib::PolyLine;
using KelLibTest::MakePolyLine;

// Expected values come from a handful of operations on coordinates below 20,
// whose rounding stays near 1e-15; 1e-12 allows for that and is still far
// below every geometric tolerance of the library.
constexpr double kExact = 1e-12;

const char* Name(PointContainment c) {
  switch (c) {
    case PointContainment::Outside:
      return "Outside";
    case PointContainment::Inside:
      return "Inside";
    case PointContainment::OnBoundary:
      return "OnBoundary";
    default:
      return "other";
  }
}

// ---- PointInPoly -----------------------------------------------------------

struct ContainmentCase {
  const char* outline;
  std::function<PolyLine()> make;
  Point3d point;
  bool wantOnBoundary;
  PointContainment expected;
  // The point lies exactly at a tolerance from the outline; translating it
  // to grid coordinates rounds it to either side.
  bool atToleranceEdge = false;
};

constexpr auto kIn = PointContainment::Inside;
constexpr auto kOut = PointContainment::Outside;
constexpr auto kOn = PointContainment::OnBoundary;

// The square (0,0), (10,1e-9), (10,10), (0,10): its first edge rises by 1e-9.
PolyLine SliverEdgedSquare() {
  return MakePolyLine({{0, 0, 0}, {10, 1e-9, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
}

// A unit square 1e13 north of the origin.
PolyLine FarNorthSquare() {
  return MakePolyLine(
      {{0, 1e13, 0}, {1, 1e13, 0}, {1, 1e13 + 1, 0}, {0, 1e13 + 1, 0}, {0, 1e13, 0}});
}

std::vector<ContainmentCase> ContainmentCases() {
  using namespace KelLibTest;
  std::vector<ContainmentCase> cases;
  // Both orientations of the square give the same answers.
  for (auto [name, make] : {std::pair<const char*, std::function<PolyLine()>>{"square ccw",
                                                                               UnitSquareCcw},
                            {"square cw", UnitSquareCw}}) {
    const ContainmentCase square[] = {
        {name, make, {0.5, 0.5, 0}, false, kIn},
        {name, make, {0.5, 0.5, 0}, true, kIn},
        {name, make, {1.5, 0.5, 0}, true, kOut},
        {name, make, {-0.5, 0.5, 0}, false, kOut},
        {name, make, {0.5, 1.5, 0}, false, kOut},
        // On and near the boundary: the distance must be strictly below 0.0001.
        {name, make, {1, 0.5, 0}, true, kOn},
        {name, make, {1.00005, 0.5, 0}, true, kOn},
        {name, make, {0.99995, 0.5, 0}, true, kOn},
        {name, make, {1.00011, 0.5, 0}, true, kOut},
        {name, make, {0.99989, 0.5, 0}, true, kIn},
        // Near the level edges, which the crossing count itself skips.
        {name, make, {0.5, 0.00005, 0}, true, kOn},
        {name, make, {0.5, -0.00005, 0}, true, kOn},
        {name, make, {0.5, 1.00009, 0}, true, kOn},
        // Exactly 0.0001 (a distance computed without rounding) from an edge
        // is no longer on it.
        {name, make, {0.5, 0.0001, 0}, true, kIn, true},
        {name, make, {0.5, -0.0001, 0}, true, kOut, true},
        {name, make, {0.0001, 0.5, 0}, true, kIn, true},
        {name, make, {-0.0001, 0.5, 0}, true, kOut, true},
        // Without the boundary test the count is half-open: points on the
        // bottom and right edges are inside, on the top and left edges outside.
        {name, make, {1, 0.5, 0}, false, kIn},
        {name, make, {0, 0.5, 0}, false, kOut},
        {name, make, {0.5, 0, 0}, false, kIn},
        {name, make, {0.5, 1, 0}, false, kOut},
        // Near a corner the plan distance to the corner decides, not the
        // coordinate differences: 0.00005 in X and Y is 0.0000707 away,
        // 0.00008 in X and Y is 0.000113 away.
        {name, make, {1.00005, 1.00005, 0}, true, kOn},
        {name, make, {1.00008, 1.00008, 0}, true, kOut},
        {name, make, {-0.00005, -0.00005, 0}, true, kOn},
        {name, make, {0, 0, 0}, true, kOn},
    };
    cases.insert(cases.end(), std::begin(square), std::end(square));
  }
  const ContainmentCase others[] = {
      // Not closed, or too short: never inside.
      {"open square", UnitSquareOpen, {0.5, 0.5, 0}, false, kOut},
      {"open square", UnitSquareOpen, {1, 0.5, 0}, true, kOut},
      {"empty", [] { return PolyLine(0); }, {0, 0, 0}, true, kOut},
      {"two vertices", [] { return MakePolyLine({{0, 0, 0}, {0, 0, 0}}); }, {0, 0, 0}, true, kOut},
      // Figure eight: both lobes are inside, whatever their winding sense.
      {"figure eight", FigureEight, {0.5, 1, 0}, false, kIn},
      {"figure eight", FigureEight, {1.5, 1, 0}, false, kIn},
      {"figure eight", FigureEight, {1, 0.5, 0}, false, kOut},
      {"figure eight", FigureEight, {1, 1.5, 0}, false, kOut},
      {"figure eight", FigureEight, {3, 1, 0}, false, kOut},
      {"figure eight", FigureEight, {1, 1, 0}, true, kOn},
      // Wound twice: the inner square counts as outside, the ring inside.
      {"wound twice", WoundTwice, {2, 2, 0}, false, kOut},
      {"wound twice", WoundTwice, {2, 2, 0}, true, kOut},
      {"wound twice", WoundTwice, {0.5, 2, 0}, false, kIn},
      {"wound twice", WoundTwice, {3.5, 2, 0}, false, kIn},
      {"wound twice", WoundTwice, {2, 0.5, 0}, false, kIn},
      {"wound twice", WoundTwice, {5, 2, 0}, false, kOut},
      {"wound twice", WoundTwice, {0.5, 0.5, 0}, true, kOn},
      {"wound twice", WoundTwice, {0.6, 0.5, 0}, true, kIn},
      // Notched: rays at the heights of vertices and level edges.
      {"notched", Notched, {0.5, 1, 0}, false, kIn},
      {"notched", Notched, {2.5, 1, 0}, false, kIn},
      {"notched", Notched, {-1, 1, 0}, false, kOut},
      {"notched", Notched, {4, 1, 0}, false, kOut},
      {"notched", Notched, {1.5, 2, 0}, false, kOut},
      {"notched", Notched, {1.5, 0.5, 0}, false, kIn},
      {"notched", Notched, {1.5, 3, 0}, false, kOut},
      {"notched", Notched, {-1, 3, 0}, false, kOut},
      {"notched", Notched, {4, 3, 0}, false, kOut},
      {"notched", Notched, {0.5, 2.99995, 0}, true, kOn},
      {"notched", Notched, {1.5, 1.00005, 0}, true, kOn},
      {"notched", Notched, {1.5, 1.00005, 0}, false, kOut},
      {"notched", Notched, {1.00005, 2, 0}, true, kOn},
      {"notched", Notched, {1.5, 3, 0}, true, kOut},
      // An edge rising by 1e-9 over 10: the winding band applies only level
      // with the edge, not to points far out on its extended line.
      {"sliver edge", SliverEdgedSquare, {20, 0, 0}, false, kOut},
      {"sliver edge", SliverEdgedSquare, {45, 0, 0}, false, kOut},
      {"sliver edge", SliverEdgedSquare, {45, 0, 0}, true, kOut},
      {"sliver edge", SliverEdgedSquare, {-5, 0, 0}, false, kOut},
      {"sliver edge", SliverEdgedSquare, {5, 0, 0}, false, kIn},
      {"sliver edge", SliverEdgedSquare, {5, 5, 0}, false, kIn},
      // Far north (|Y| = 1e13, where one ulp is 0.002): a vertex and an edge
      // are still on the boundary.
      {"far north", FarNorthSquare, {1, 1e13 + 1, 0}, true, kOn},
      {"far north", FarNorthSquare, {0.5, 1e13, 0}, true, kOn},
      {"far north", FarNorthSquare, {0, 1e13 + 0.5, 0}, true, kOn},
      {"far north", FarNorthSquare, {0.5, 1e13 + 0.5, 0}, true, kIn},
      {"far north", FarNorthSquare, {0.5, 1e13 + 2, 0}, true, kOut},
  };
  cases.insert(cases.end(), std::begin(others), std::end(others));
  return cases;
}

// Every case gives the same answer without the box test, with it before the
// extents are known, and with it after they have been computed: the box only
// ever saves work.
TEST(PolyLinePointInPoly, OutlineCasesAgreeWithAndWithoutTheExtentsBox) {
  for (const ContainmentCase& c : ContainmentCases()) {
    SCOPED_TRACE(std::string(c.outline) + " at (" + std::to_string(c.point.X) + ", " +
                 std::to_string(c.point.Y) + ")" + (c.wantOnBoundary ? " on-boundary" : ""));
    PolyLine pl = c.make();
    EXPECT_STREQ(Name(pl.PointInPoly(c.point, false, c.wantOnBoundary)), Name(c.expected));
    EXPECT_STREQ(Name(pl.PointInPoly(c.point, true, c.wantOnBoundary)), Name(c.expected));
    pl.CalcExtents();
    EXPECT_STREQ(Name(pl.PointInPoly(c.point, true, c.wantOnBoundary)), Name(c.expected))
        << "with the extents box";
  }
}

// The same cases moved to survey-grid coordinates give the same answers:
// nothing in the test depends on where the outline lies. (A move rounds each
// coordinate by up to about 1e-9, so points exactly at a tolerance are left
// out.)
TEST(PolyLinePointInPoly, OutlineCasesAgreeAtGridCoordinates) {
  const Point3d offsets[] = {KelLibTest::kGridShift, KelLibTest::kFarNorthShift};
  for (const Point3d& offset : offsets) {
    for (const ContainmentCase& c : ContainmentCases()) {
      if (c.atToleranceEdge) continue;
      SCOPED_TRACE(std::string(c.outline) + " at (" + std::to_string(c.point.X) + ", " +
                   std::to_string(c.point.Y) + ")" + (c.wantOnBoundary ? " on-boundary" : "") +
                   " moved by (" + std::to_string(offset.X) + ", " + std::to_string(offset.Y) +
                   ")");
      PolyLine pl = c.make();
      pl.Move(offset);
      const Point3d p = c.point + offset;
      EXPECT_STREQ(Name(pl.PointInPoly(p, false, c.wantOnBoundary)), Name(c.expected));
      pl.CalcExtents();
      EXPECT_STREQ(Name(pl.PointInPoly(p, true, c.wantOnBoundary)), Name(c.expected))
          << "with the extents box";
    }
  }
}

// The box test must read the extents of the current vertices: after a vertex
// moves, a point in the grown outline is inside.
TEST(PolyLinePointInPoly, BoxTestNeverUsesTheExtentsOfOldVertices) {
  PolyLine square = KelLibTest::UnitSquareCcw();
  square.Center();  // fills the extents for (0,0)-(1,1)
  ASSERT_EQ(square.PointInPoly({2, 2, 0}, true, false), kOut);
  square.SetAt(2, Point3d(3, 3, 0));
  EXPECT_EQ(square.PointInPoly({2, 2, 0}, true, false), kIn);
}

// Many short segments: a circle of 3600 chords, tested at vertices, between
// them, and 0.00005 outside a vertex with the extents box in use.
TEST(PolyLinePointInPoly, FineOutlineOfACircle) {
  PolyLine circle(0);
  constexpr int kVertices = 3600;
  for (int i = 0; i < kVertices; ++i) {
    const double a = 2 * KelLibTest::kPi * i / kVertices;
    circle.Append(Point3d(10 * std::cos(a), 10 * std::sin(a), 0));
  }
  circle.MakeClosed();
  circle.CalcExtents();
  EXPECT_EQ(circle.PointInPoly({0, 0, 0}, true, true), kIn);
  EXPECT_EQ(circle.PointInPoly({9.9, 0.3, 0}, true, true), kIn);
  EXPECT_EQ(circle.PointInPoly({10.1, 0, 0}, true, true), kOut);
  EXPECT_EQ(circle.PointInPoly({10, 0, 0}, true, true), kOn);
  EXPECT_EQ(circle.PointInPoly({0, -10.00005, 0}, true, true), kOn);
}

// ---- Crosses -----------------------------------------------------------------

PolyLine OpenCorner() { return MakePolyLine({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}); }

struct CrossCase {
  const char* what;
  std::function<PolyLine()> make;
  Line line;
  int startIdx;  // -1: no index passed
  PointContainment expected;
  Point3d crossPoint;  // checked unless the result is Outside
  int expectedIdx;     // checked when an index is passed
};

TEST(PolyLineCrosses, TableOfCrossingsAndContacts) {
  const CrossCase cases[] = {
      {"proper crossing of the first segment", OpenCorner, Line(0.5, -1, 0, 0.5, 2, 0), 0, kIn,
       {0.5, 0, 0}, 0},
      {"search starting past it", OpenCorner, Line(0.5, -1, 0, 0.5, 2, 0), 1, kOut, {}, 1},
      {"a negative start index is segment 0", OpenCorner, Line(0.5, -1, 0, 0.5, 2, 0), -5, kIn,
       {0.5, 0, 0}, 0},
      {"start index past the last segment", OpenCorner, Line(0.5, -1, 0, 0.5, 2, 0), 2, kOut, {},
       2},
      // Touching the shared vertex: both segments report the contact; the
      // index names the last one.
      {"touch at the corner vertex", OpenCorner, Line(1, 0, 0, 2, -1, 0), 0, kOn, {1, 0, 0}, 1},
      {"no contact", OpenCorner, Line(2, 2, 0, 3, 3, 0), 0, kOut, {}, 0},
      // A contact first, then a proper crossing further on: the crossing wins.
      {"crossing after a contact",
       [] { return MakePolyLine({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {4, 2, 0}}); },
       Line(1, 0, 0, 3, 2, 0), 0, kIn, {2, 1, 0}, 1},
      {"crossing of the closing segment", KelLibTest::UnitSquareCcw, Line(-1, 0.5, 0, 0.5, 0.5, 0),
       0, kIn, {0, 0.5, 0}, 3},
  };
  for (const CrossCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PolyLine pl = c.make();
    Point3d cross;
    int idx = c.startIdx;
    const PointContainment r = pl.Crosses(c.line, cross, false, &idx);
    EXPECT_STREQ(Name(r), Name(c.expected));
    if (c.expected != kOut) {
      EXPECT_NEAR(cross.X, c.crossPoint.X, kExact);
      EXPECT_NEAR(cross.Y, c.crossPoint.Y, kExact);
    }
    if (c.expected != kOut || c.startIdx >= 0) {
      EXPECT_EQ(idx, c.expectedIdx);
    }
    // Without an index the search starts at segment 0.
    if (c.startIdx <= 0) {
      EXPECT_STREQ(Name(pl.Crosses(c.line)), Name(c.expected));
    }
  }
}

// The height of the crossing point comes from the polyline or from the line.
TEST(PolyLineCrosses, HeightOfTheCrossingPointFromEitherSide) {
  const PolyLine ramp = MakePolyLine({{0, 0, 0}, {10, 0, 10}});
  const Line pole(5, -5, 100, 5, 5, 200);
  Point3d cross;
  ASSERT_EQ(ramp.Crosses(pole, cross, true, nullptr), kIn);
  EXPECT_NEAR(cross.X, 5, kExact);
  EXPECT_NEAR(cross.Y, 0, kExact);
  EXPECT_NEAR(cross.Z, 5, kExact);
  ASSERT_EQ(ramp.Crosses(pole, cross, false, nullptr), kIn);
  EXPECT_NEAR(cross.Z, 150, kExact);
}

// The rejection box of the extents cache only saves work: a contact within
// the coincidence tolerance just outside the box is found either way, and a
// line far away is Outside either way.
TEST(PolyLineCrosses, ExtentsBoxDoesNotChangeTheAnswer) {
  const auto square = KelLibTest::UnitSquareCcw;
  struct {
    const char* what;
    std::function<PolyLine()> make;
    Line line;
    PointContainment expected;
  } const cases[] = {
      {"end 0.00005 off the corner, outside the box", square, Line(1.00005, 1.00005, 0, 2, 2, 0),
       kOn},
      {"entirely right of the box", square, Line(1.5, -1, 0, 1.5, 2, 0), kOut},
      {"entirely below the box", square, Line(-1, -0.5, 0, 2, -0.5, 0), kOut},
      {"through the square", square, Line(-1, 0.5, 0, 2, 0.5, 0), kIn},
      // The line's end (3,-4) lies on the line of the vertical segment but 4
      // below it: no contact, with or without the box.
      {"end below a vertical segment", [] { return MakePolyLine({{3, 0, 0}, {3, 3, 0}}); },
       Line(3, -4, 0, 0, -5, 0), kOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PolyLine pl = c.make();
    Point3d cross;
    EXPECT_STREQ(Name(pl.Crosses(c.line, cross, false, nullptr)), Name(c.expected));
    EXPECT_STREQ(Name(pl.Crosses(c.line, cross, true, nullptr)), Name(c.expected));
    pl.CalcExtents();
    EXPECT_STREQ(Name(pl.Crosses(c.line, cross, false, nullptr)), Name(c.expected))
        << "with the extents box";
    EXPECT_STREQ(Name(pl.Crosses(c.line, cross, true, nullptr)), Name(c.expected))
        << "with the extents box";
  }
}

TEST(PolyLineCrosses, TooFewVerticesIsOutside) {
  const Line line(-1, -1, 0, 1, 1, 0);
  EXPECT_EQ(PolyLine(0).Crosses(line), kOut);
  EXPECT_EQ(MakePolyLine({{0, 0, 0}}).Crosses(line), kOut);
}

// ---- Distance ------------------------------------------------------------------

TEST(PolyLineDistance, PlanDistanceToTheNearestSegment) {
  struct {
    const char* what;
    std::function<PolyLine()> make;
    Point3d pt;
    double expected;
  } const cases[] = {
      {"beside a segment", [] { return MakePolyLine({{0, 0, 0}, {10, 0, 0}}); }, {5, 3, 0}, 3},
      {"past the end", [] { return MakePolyLine({{0, 0, 0}, {10, 0, 0}}); }, {13, 4, 0}, 5},
      {"before the start", [] { return MakePolyLine({{0, 0, 0}, {10, 0, 0}}); }, {-3, -4, 0}, 5},
      {"heights are ignored", [] { return MakePolyLine({{0, 0, 5}, {10, 0, -5}}); },
       {5, 3, 100}, 3},
      {"single vertex, in plan", [] { return MakePolyLine({{0, 0, 7}}); }, {3, 4, 0}, 5},
      {"empty", [] { return PolyLine(0); }, {3, 4, 0}, -1},
      {"inside the square", KelLibTest::UnitSquareCcw, {0.5, 0.2, 0}, 0.2},
      {"centre of the wound-twice outline", KelLibTest::WoundTwice, {2, 2, 0}, 1},
      {"on the boundary", KelLibTest::Notched, {1.5, 1, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(c.make().Distance(c.pt), c.expected, kExact);
  }
}

// ---- NearestLine and Side --------------------------------------------------

struct NearestCase {
  const char* what;
  std::function<PolyLine()> make;
  Point3d pt;
  unsigned segment;
  double distance;
  LineSide side;
};

TEST(PolyLineNearestLine, SegmentDistanceAndSide) {
  const NearestCase cases[] = {
      // Past the left turn at (1,0): outside the turn, so on the right.
      {"outside the corner", OpenCorner, {2, -1, 0}, 0, std::sqrt(2.0), LineSide::RIGHT},
      // Tie between both segments: the first wins.
      {"inside the corner", OpenCorner, {0.5, 0.5, 0}, 0, 0.5, LineSide::LEFT},
      {"right of the first segment", OpenCorner, {0.5, -0.5, 0}, 0, 0.5, LineSide::RIGHT},
      {"right of the second segment", OpenCorner, {1.5, 0.5, 0}, 1, 0.5, LineSide::RIGHT},
      {"on the second segment", OpenCorner, {1, 0.25, 0}, 1, 0, LineSide::ONLINE},
      // Off the free ends there is no corner: the segment's own side counts.
      {"beyond the start", OpenCorner, {-1, 0.5, 0}, 0, std::sqrt(1.25), LineSide::LEFT},
      {"beyond the end, in line", OpenCorner, {1, 2, 0}, 1, 1, LineSide::ONLINE},
      // The chain doubles back on its own line: past the end of segment 0
      // the corner at (2,0) does not turn, so the side is ONLINE (the tie
      // with segment 1, which reaches the same corner, goes to segment 0).
      {"corner of a chain folding back on itself",
       [] { return MakePolyLine({{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}); }, {3, 0.5, 0}, 0,
       std::sqrt(1.25), LineSide::ONLINE},
      // On an inner vertex: the first segment reaches it, exactly on its line.
      {"on a vertex of a straight chain",
       [] { return MakePolyLine({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}); }, {1, 0, 0}, 0, 0,
       LineSide::ONLINE},
      // Single vertex: the 3-D distance, side ONLINE.
      {"single vertex", [] { return MakePolyLine({{0, 0, 0}}); }, {3, 4, 12}, 0, 13,
       LineSide::ONLINE},
      // On a closed outline the closing vertex is a corner like the others:
      // (-1, 0.05) is outside the triangle although it lies left of the
      // line of the first segment.
      {"outside the sharp closing corner", KelLibTest::SharpStart, {-1, 0.05, 0}, 0,
       std::hypot(1.0, 0.05), LineSide::RIGHT},
      {"inside the triangle", KelLibTest::SharpStart, {5, 0.2, 0}, 0, 0.2, LineSide::LEFT},
      // In the notch both walls are 0.5 away: the first (segment 3) wins.
      {"in the notch", KelLibTest::Notched, {1.5, 2, 0}, 3, 0.5, LineSide::RIGHT},
      // Facing the reflex corner (1,1) from inside: the corner is nearest,
      // reached past the end of segment 4, where the chain turns right.
      {"inside, facing a reflex corner", KelLibTest::Notched, {0.9, 0.9, 0}, 4,
       std::hypot(0.1, 0.1), LineSide::LEFT},
  };
  for (const NearestCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PolyLine pl = c.make();
    double distance = -7;
    int side = 99;
    EXPECT_EQ(pl.NearestLine(c.pt, &distance, &side), c.segment);
    EXPECT_NEAR(distance, c.distance, kExact);
    EXPECT_EQ(side, static_cast<int>(c.side));
    EXPECT_EQ(pl.Side(c.pt), c.side);
    // The outputs are optional.
    EXPECT_EQ(pl.NearestLine(c.pt, nullptr, nullptr), c.segment);
  }
}

TEST(PolyLineNearestLine, EmptyPolylineIsSegmentZeroOnline) {
  const PolyLine empty(0);
  double distance = 42;
  int side = 99;
  EXPECT_EQ(empty.NearestLine({1, 2, 3}, &distance, &side), 0u);
  EXPECT_EQ(side, 0);
  EXPECT_EQ(distance, 42) << "nothing to measure to: the distance is left as it was";
  EXPECT_EQ(empty.Side({1, 2, 3}), LineSide::ONLINE);
}

// Side tells inside from outside on simple outlines: left of a
// counterclockwise outline is inside, right is outside, and the other way
// round for a clockwise one. Checked over a grid of points around each
// outline, which meets every convex and reflex corner from both sides.
TEST(PolyLineSide, AgreesWithContainmentAroundSimpleOutlines) {
  struct {
    const char* what;
    std::function<PolyLine()> make;
  } const outlines[] = {
      {"square", KelLibTest::UnitSquareCcw},
      {"notched", KelLibTest::Notched},
      {"sharp start", KelLibTest::SharpStart},
  };
  for (const auto& o : outlines) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(o.what) + (reversed ? " clockwise" : " counterclockwise"));
      PolyLine pl = o.make();
      if (reversed) pl.Reverse();
      const LineSide insideSide = reversed ? LineSide::RIGHT : LineSide::LEFT;
      const LineSide outsideSide = reversed ? LineSide::LEFT : LineSide::RIGHT;
      int mismatches = 0;
      // Steps of 0.0937 from -1.03 keep the grid off the outlines' lines.
      for (double x = -1.03; x < 11.1; x += 0.0937) {
        for (double y = -1.03; y < 4.1; y += 0.0937) {
          const Point3d p(x, y, 0);
          if (pl.Distance(p) < 0.001) continue;
          const bool inside = pl.PointInPoly(p, false, false) == kIn;
          const LineSide side = pl.Side(p);
          if (side != (inside ? insideSide : outsideSide)) {
            if (++mismatches <= 5)
              ADD_FAILURE() << "(" << x << ", " << y << ") " << (inside ? "inside" : "outside")
                            << " but side " << static_cast<int>(side);
          }
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

// ---- storage -------------------------------------------------------------------

// The queries run in inner loops of editors: they must not ask the array
// storage for anything, with or without a filled extents cache.
TEST(PolyLineQueries, RequestNoStorage) {
  PolyLine outline = KelLibTest::Notched();
  for (bool withExtents : {false, true}) {
    SCOPED_TRACE(withExtents ? "extents filled" : "no extents");
    if (withExtents) outline.CalcExtents();
    const auto before = KelLib::ArrayAllocator::RequestCount();
    Point3d cross, inside;
    int idx = 0;
    double distance = 0;
    int side = 0;
    EXPECT_EQ(outline.PointInPoly({0.5, 2, 0}, true, true), kIn);
    EXPECT_TRUE(outline.APointInside(inside));
    EXPECT_EQ(outline.Crosses(Line(-1, 2, 0, 4, 2, 0), cross, true, &idx), kIn);
    EXPECT_EQ(outline.Crosses(Line(-1, 2, 0, 4, 2, 0)), kIn);
    EXPECT_NEAR(outline.Distance({1.5, 2, 0}), 0.5, kExact);
    EXPECT_EQ(outline.NearestLine({1.5, 2, 0}, &distance, &side), 3u);
    EXPECT_EQ(outline.Side({1.5, 2, 0}), LineSide::RIGHT);
    EXPECT_EQ(KelLib::ArrayAllocator::RequestCount(), before);
  }
}

}  // namespace
