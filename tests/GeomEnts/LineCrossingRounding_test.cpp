// Crossings that the fuzz target of line crossings found answered wrongly.
#include <gtest/gtest.h>
#include <kellib/GeomEnts/Line.h>

namespace {

using KelLib::Line;
using KelLib::Point3d;
using KelLib::PointContainment;

// A nearly level segment (its Y range is 0.00015 wide) crossed properly, 4
// units from its start, by a long steep segment at grid magnitudes. The
// crossing's computed Y carries the rounding of coordinates near 5e6 (about
// 1e-9) and lands just outside the narrow Y range when this segment asks,
// so the answer depended on which segment asks.
TEST(LineCrossingRounding, NearlyLevelSegmentAtGridMagnitude) {
  const Line nearlyLevel(-0.00015, -0.00015, 512395.678, 5432109.876, 0, 512358.178);
  const Line steep(5432089.501, 5432089.501, 5431980.501, -4, -8, -8);
  for (bool boundaries : {false, true}) {
    SCOPED_TRACE(boundaries);
    Point3d a, b;
    EXPECT_EQ(nearlyLevel.Crossing2d(steep, a, boundaries), PointContainment::Inside);
    EXPECT_EQ(steep.Crossing2d(nearlyLevel, b, boundaries), PointContainment::Inside);
  }
}

}  // namespace
