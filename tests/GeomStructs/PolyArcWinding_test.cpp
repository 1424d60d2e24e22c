// The polyarc's winding count takes an arc that its ends hold clearly on
// both sides of the ray as one crossing without working out its angles:
// over random arcs (small and large sagittas, nearly straight ones with far
// centres, arcs beyond a half circle), relative to origins near and far and
// at grid coordinates, the short cut must count exactly what the full ray
// crossing counts wherever it applies.
#include <kellib/GeomStructs/detail/PolyArcQuerySteps.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using KelLib::Arc;
using KelLib::Line;
using KelLib::Point3d;
namespace detail = KelLib::detail;

TEST(PolyArcWinding, ClearCrossingsCountAsTheFullRayTest) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), pos(0.0, 1.0);
  // Sagitta as a share of the chord: nearly straight to beyond a half circle.
  const double shares[] = {1e-7, 1e-4, 0.01, 0.1, 0.5, 0.9, 2.0};
  const double scales[] = {1e-3, 1.0, 1e3};
  int applied = 0;
  for (const Point3d& at : {Point3d(), KelLibTest::kGridShift}) {
    for (const double share : shares)
      for (const double scale : scales)
        for (int k = 0; k < 400; ++k) {
          const Point3d a(at.X + scale * unit(rng), at.Y + scale * unit(rng), 0.0);
          const Point3d b(at.X + scale * unit(rng), at.Y + scale * unit(rng), 0.0);
          const double chord = std::hypot(b.X - a.X, b.Y - a.Y);
          const double c = (k % 2 == 0 ? 1.0 : -1.0) * std::max(share * chord, 1e-4);
          // The point (the ray's origin) near the arc's height, left of it.
          const Point3d origin(std::min(a.X, b.X) - std::fabs(c) - scale * pos(rng),
                               0.5 * (a.Y + b.Y) + 0.5 * (b.Y - a.Y) * unit(rng), 0.0);
          const detail::LocalSegment s = detail::LocalArcSegment(a.X, a.Y, b.X, b.Y, c, origin);
          if (!s.bent || !detail::ClearRayCrossing(s)) continue;
          ++applied;
          SCOPED_TRACE(testing::Message() << "share " << share << " scale " << scale << " case " << k);
          ASSERT_EQ(1, detail::ArcRayCrossings(s, Arc(s.c, Line(s.a, s.b))));
        }
  }
  // The short cut must have been taken often enough to mean something.
  EXPECT_GT(applied, 2000);
}

// Arcs whose ends or whose bulge come within the sagitta of the ray, and
// arcs that reach back over the point, are left to the full test.
TEST(PolyArcWinding, NearAndBackwardArcsAreNotShortCut) {
  struct Case {
    const char* what;
    Point3d a, b;
    double c;
  };
  const Case cases[] = {
      {"end on the ray", {5, 0, 0}, {5, 10, 0}, 0.5},
      {"end within the sagitta", {5, -0.3, 0}, {5, 10, 0}, 0.5},
      {"bulge over the point", {0.2, -5, 0}, {0.2, 5, 0}, 1.0},
      {"both ends above", {5, 1, 0}, {6, 2, 0}, 0.5},
      {"half circle and more", {5, -1, 0}, {5, 1, 0}, 2.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (const Point3d& at : {Point3d(), KelLibTest::kGridShift}) {
      const detail::LocalSegment s = detail::LocalArcSegment(
          at.X + k.a.X, at.Y + k.a.Y, at.X + k.b.X, at.Y + k.b.Y, k.c, at);
      EXPECT_FALSE(detail::ClearRayCrossing(s));
    }
  }
}

}  // namespace
