// Polygons whose touching rings cut the interior apart come out of the
// overlay as their connected parts: a round pond nearly tangent (closer than
// the coincidence tolerance) to a lot's curved frontage and tangent to its
// back boundary splits the lot in two.
#include <kellib/regions/Region.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace KelLib;

namespace {

PolyArc Ring(const std::vector<std::array<double, 3>>& v, double dx, double dy) {
  PolyArc ring;
  ring.Append(Point3d(v[0][0] + dx, v[0][1] + dy, 0.0), 0.0, false);
  for (std::size_t i = 1; i < v.size(); ++i)
    ring.Append(Point3d(v[i][0] + dx, v[i][1] + dy, 0.0), v[i - 1][2], false);
  ring.Append(Point3d(v[0][0] + dx, v[0][1] + dy, 0.0), v.back()[2], false);
  return ring;
}

TEST(regions_RegionInterior, NearTangentPondCutsTheLotInTwo) {
  // A 20 x 10 lot whose frontage bows out 2 m (its crown at y = 12), and a
  // pond of diameter 12 - 1.5e-5 standing on the back boundary: the gap at
  // the crown is below the tolerance, so the pond touches the lot twice.
  const double gap = 1.5e-5;
  const double r = (12.0 - gap) / 2;
  const double frontRadius = 26.0;  // chord 20, sagitta 2
  const double half = std::asin(10.0 / frontRadius);
  const double lotArea =
      200.0 + frontRadius * frontRadius * (half - std::sin(half) * std::cos(half));
  const double expected = lotArea - 3.141592653589793 * r * r;
  struct Op {
    const char* name;
    Region (*apply)(const Region& lot, const Region& pond);
  };
  const Op ops[] = {
      {"difference", [](const Region& lot, const Region& pond) { return lot.Difference(pond); }},
      {"symmetric difference",
       [](const Region& lot, const Region& pond) { return lot.SymDifference(pond); }},
      {"union, then the pond taken out",
       [](const Region& lot, const Region& pond) { return lot.Union(pond).Difference(pond); }},
  };
  for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, std::pair{9.87e6, 9.99e6}})
    for (const Op& op : ops) {
      SCOPED_TRACE(std::string(op.name) + " at " + std::to_string(dx));
      const Region lot(Ring({{0, 0, 0}, {20, 0, 0}, {20, 10, -2}, {0, 10, 0}}, dx, dy));
      const Region pond(Ring({{10 - r, r, -r}, {10 + r, r, -r}}, dx, dy));
      const Region parts = op.apply(lot, pond);
      std::string reason;
      EXPECT_TRUE(parts.IsValid(&reason)) << reason;
      ASSERT_EQ(parts.PolygonCount(), 2u);
      for (const RegionPolygon& p : parts.Polygons()) {
        EXPECT_TRUE(p.Holes.empty());
        EXPECT_GT(p.Outer.Area(), 40.0);  // the two sides, about 57 m2 each
      }
      // The sliver at the crown is all the overlay may differ by.
      EXPECT_NEAR(parts.Area(), expected, 1e-3);
    }
}

}  // namespace
