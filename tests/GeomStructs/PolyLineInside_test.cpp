// A point strictly inside a closed outline.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "GeomStructs/Outlines.h"
#include "support/TestSupport.h"

namespace {

using KelLib::Point3d;
using KelLib::PointContainment;
using KelLib::PolyLine;
using KelLibTest::MakePolyLine;

using KelLibTest::kGridShift;

// Pairs a label for failure messages with a builder rather than a finished outline, because the
// test moves its copy in place and needs an unshifted one for each shift.
struct InsideCase {
  const char* name;
  std::function<PolyLine()> make;
};

TEST(PolyLineAPointInside, FindsAPointAwayFromTheBoundary) {
  const InsideCase cases[] = {
      {"square ccw", KelLibTest::UnitSquareCcw},
      {"square cw", KelLibTest::UnitSquareCw},
      {"figure eight", KelLibTest::FigureEight},
      {"notched", KelLibTest::Notched},
      {"comb", [] {
         // Three prongs, each 1 wide, on a base 1 high: the middle of the bounding box, (4.5,
         // 2.5), falls in the gap between x = 1 and x = 5, so taking the box centre would fail
         // here.
         return MakePolyLine({{0, 0, 0}, {9, 0, 0}, {9, 5, 0}, {8, 5, 0}, {8, 1, 0}, {6, 1, 0},
                              {6, 5, 0}, {5, 5, 0}, {5, 1, 0}, {1, 1, 0}, {1, 5, 0}, {0, 5, 0},
                              {0, 0, 0}});
       }},
      {"thin sliver", [] { return MakePolyLine({{0, 0, 0}, {100, 0, 0}, {100, 0.01, 0}, {0, 0, 0}}); }},
  };
  for (const InsideCase& c : cases) {
    for (const Point3d& shift : {Point3d(), kGridShift}) {
      SCOPED_TRACE(std::string(c.name) + (shift.X != 0 ? " (grid)" : ""));
      PolyLine pl = c.make();
      pl.Move(shift);
      Point3d inside(-1, -1, -1);
      // ASSERT rather than EXPECT: after a failure the starting value would be all that is left to
      // check below.
      ASSERT_TRUE(pl.APointInside(inside));
      // No coordinates are expected, since any interior point will do; PointInPoly judges the
      // result.
      EXPECT_EQ(PointContainment::Inside, pl.PointInPoly(inside, false, true));
    }
  }
}

TEST(PolyLineAPointInside, OpenOrDegenerateOutlinesLeaveThePointAlone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In order: empty, not closed, out and back, collinear, the same segment run twice, and a NaN
  // coordinate.
  const std::vector<PolyLine> outlines{
      PolyLine(0),
      KelLibTest::UnitSquareOpen(),
      MakePolyLine({{0, 0, 0}, {1, 1, 0}, {0, 0, 0}}),
      MakePolyLine({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {0, 0, 0}}),  // no area
      MakePolyLine({{0, 0, 0}, {4, 0, 0}, {0, 0, 0}, {4, 0, 0}, {0, 0, 0}}),
      MakePolyLine({{0, 0, 0}, {nan, 0, 0}, {1, 1, 0}, {0, 0, 0}}),
  };
  for (const PolyLine& pl : outlines) {
    // Three different values, so that a partial write or swapped coordinates would show.
    Point3d result(7, 8, 9);
    EXPECT_FALSE(pl.APointInside(result));
    EXPECT_EQ(7, result.X);
    EXPECT_EQ(8, result.Y);
    EXPECT_EQ(9, result.Z);
  }
}

}  // namespace
