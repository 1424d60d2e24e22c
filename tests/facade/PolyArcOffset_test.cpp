// The facade polyarc's trimming offset: new polyarcs with their arcs, the
// polyline's sign convention, the native answer passed through.
#include <gtest/gtest.h>
#include <kellib/facade/PolyArc.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "facade/ChainTestSupport.h"

namespace {

using KelLibTest::Points;
using KelLibNet::PolyArc;

TEST(FacadePolyArcOffset, TrimmedPiecesAreNewPolyarcs) {
  // A 40 x 25 rectangle with 5 m quarter circles at the corners,
  // counterclockwise (bulge tan(pi / 8) on each corner).
  const double b = std::tan(std::numbers::pi / 8);
  const PolyArc rect(Points({{5, 0}, {35, 0}, {40, 5}, {40, 20}, {35, 25}, {5, 25}, {0, 20}, {0, 5}}),
                     {0, b, 0, b, 0, b, 0, b}, true);
  ASSERT_TRUE(rect.get_IsClosed());
  const PolyArc before(rect);

  // Inward beyond the corner radius: one sharp 28 x 13 rectangle.
  const std::vector<PolyArc> inner = rect.Offset(-6, true);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_NEAR(inner[0].get_Area(), 28.0 * 13.0, 1e-7);
  EXPECT_FALSE(inner[0].get_HasCurves());
  // Outward the corners stay arcs, of radius 7.
  const std::vector<PolyArc> outer = rect.Offset(2, true);
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_TRUE(outer[0].get_HasCurves());
  EXPECT_NEAR(outer[0].get_Area(), 44.0 * 29.0 - (4 - std::numbers::pi) * 49.0, 1e-7);
  // The same as the native operation, untrimmed too.
  for (bool trim : {true, false}) {
    const std::vector<KelLib::PolyArc> native = rect.WrappedObj().Offset(-6, trim);
    const std::vector<PolyArc> wrapped = rect.Offset(-6, trim);
    ASSERT_EQ(native.size(), wrapped.size());
    for (std::size_t k = 0; k < native.size(); ++k) EXPECT_TRUE(wrapped[k] == PolyArc(native[k]));
  }
  // Positive goes to the right of an open polyarc.
  const PolyArc straight(Points({{0, 0}, {10, 0}}));
  const std::vector<PolyArc> right = straight.Offset(1, true);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_NEAR(right[0].get_VertexAt(0).get_Y(), -1.0, 1e-12);
  EXPECT_TRUE(rect == before);
}

}  // namespace
