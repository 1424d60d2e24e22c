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
#include <iomanip>
#include <random>
#include <vector>

namespace {

using KelLib::Arc;
using KelLib::Line;
using KelLib::Point3d;
namespace detail = KelLib::detail;

struct ArcCase {
  Point3d a, b;
  double c;
};

// A hand-made arc about the origin, its ray starting at the origin.
struct NamedArc {
  const char* what;
  Point3d a, b;
  double c;
};

// The arc relative to its ray's origin, as it is and shifted to grid
// coordinates.
std::vector<detail::LocalSegment> NearAndOnGrid(const NamedArc& k) {
  std::vector<detail::LocalSegment> out;
  for (const Point3d& at : {Point3d(), KelLibTest::kGridShift})
    out.push_back(detail::LocalArcSegment(at.X + k.a.X, at.Y + k.a.Y, at.X + k.b.X, at.Y + k.b.Y,
                                          k.c, at));
  return out;
}

// An arc with both ends within `scale` of `at` and a sagitta of `share` of
// its chord (at least 1e-4), bowing to the left for even k.
ArcCase RandomArc(std::mt19937& rng, const Point3d& at, double share, double scale, int k) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const Point3d a(at.X + scale * unit(rng), at.Y + scale * unit(rng), 0.0);
  const Point3d b(at.X + scale * unit(rng), at.Y + scale * unit(rng), 0.0);
  const double chord = std::hypot(b.X - a.X, b.Y - a.Y);
  return {a, b, (k % 2 == 0 ? 1.0 : -1.0) * std::max(share * chord, 1e-4)};
}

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
          const auto [a, b, c] = RandomArc(rng, at, share, scale, k);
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
  const NamedArc cases[] = {
      {"end on the ray", {5, 0, 0}, {5, 10, 0}, 0.5},
      {"end within the sagitta", {5, -0.3, 0}, {5, 10, 0}, 0.5},
      {"bulge over the point", {0.2, -5, 0}, {0.2, 5, 0}, 1.0},
      {"both ends above", {5, 1, 0}, {6, 2, 0}, 0.5},
      {"half circle and more", {5, -1, 0}, {5, 1, 0}, 2.0},
  };
  for (const NamedArc& k : cases) {
    SCOPED_TRACE(k.what);
    for (const detail::LocalSegment& s : NearAndOnGrid(k)) EXPECT_FALSE(detail::ClearRayCrossing(s));
  }
}

// Arcs of a half circle or less decided from the rectangle over their chord
// (no crossing, or one where the ends lie on both sides): wherever that
// short cut applies it must count exactly what the full ray test counts.
// The rays pass near the ends, through the sagitta (arcs that bow across
// the ray between two ends on one side, where a wrong bulge side would
// count none instead of two), near the top or bottom of the circle, and
// start left of, within and right of the arc.
TEST(PolyArcWinding, ClearMinorArcCrossingsCountAsTheFullRayTest) {
  std::mt19937 rng(22);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), pos(0.0, 1.0);
  const double shares[] = {1e-7, 1e-4, 0.01, 0.1, 0.3, 0.49, 0.9, 2.0};
  const double scales[] = {1e-3, 1.0, 1e3};
  int misses = 0, crossings = 0;
  for (const Point3d& at : {Point3d(), KelLibTest::kGridShift}) {
    for (const double share : shares)
      for (const double scale : scales)
        for (int k = 0; k < 600; ++k) {
          const auto [a, b, c] = RandomArc(rng, at, share, scale, k);
          const double g = std::fabs(c);
          const Arc arc(c, Line(a, b));
          // The arc's middle: positive curvature bows to the left of a -> b.
          const double apexY =
              0.5 * (a.Y + b.Y) + c * (b.X - a.X) / std::hypot(b.X - a.X, b.Y - a.Y);
          double y = 0.0;
          switch (k % 5) {
            case 0: y = a.Y + g * unit(rng); break;
            case 1: y = b.Y + g * unit(rng); break;
            case 2: y = apexY + 0.5 * g * unit(rng); break;
            case 3:
              y = arc.Center().Y +
                  (k % 2 == 0 ? 1.0 : -1.0) * arc.Radius() * (1.0 - 1e-6 * pos(rng));
              break;
            default: y = std::min(a.Y, b.Y) + std::fabs(b.Y - a.Y) * pos(rng); break;
          }
          const double x0 = std::min(a.X, b.X) - g, x1 = std::max(a.X, b.X) + g;
          const double x = (k % 3 == 0)   ? x0 - scale * pos(rng)
                           : (k % 3 == 1) ? x0 + (x1 - x0) * pos(rng)
                                          : x1 + scale * pos(rng);
          const detail::LocalSegment s =
              detail::LocalArcSegment(a.X, a.Y, b.X, b.Y, c, Point3d(x, y, 0.0));
          int count = -1;
          if (!s.bent || !detail::ClearMinorArcCrossings(s, count)) continue;
          ++(count == 0 ? misses : crossings);
          SCOPED_TRACE(testing::Message()
                       << std::setprecision(17) << "share " << share << " scale " << scale
                       << " case " << k << ": a " << s.a.X << " " << s.a.Y << ", b " << s.b.X
                       << " " << s.b.Y << ", c " << s.c);
          ASSERT_EQ(detail::ArcRayCrossings(s, Arc(s.c, Line(s.a, s.b))), count);
        }
  }
  // Both answers of the short cut must have been taken often enough to
  // mean something.
  EXPECT_GT(misses, 1000);
  EXPECT_GT(crossings, 1000);
}

// Arcs beyond a half circle, arcs reaching the ray's line within the
// rounding, and arcs across it that reach back over the point are left to
// the full test.
TEST(PolyArcWinding, MinorArcShortCutLeavesUnclearArcs) {
  const NamedArc cases[] = {
      {"end on the ray", {5, 0, 0}, {6, 2, 0}, 0.1},
      {"bulge touching the ray", {5, 1, 0}, {9, 1, 0}, -1.0},
      {"across, over the point", {-0.1, -1, 0}, {0.3, 1, 0}, 0.2},
      {"more than a half circle", {5, 1, 0}, {6, 2, 0}, 3.0},
  };
  for (const NamedArc& k : cases) {
    SCOPED_TRACE(k.what);
    for (const detail::LocalSegment& s : NearAndOnGrid(k)) {
      int count = -1;
      EXPECT_FALSE(detail::ClearMinorArcCrossings(s, count));
    }
  }
}

}  // namespace
