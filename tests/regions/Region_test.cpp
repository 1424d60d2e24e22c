// Regions: nesting, normalisation, measures along the arcs, containment,
// distance, validity and repair, each case also run at grid coordinates.
// The suite carries the name of its program (regions_Region), so that a
// ctest filter on the module takes these tests too.
#include <kellib/regions/Region.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace KelLib;

namespace {

// A vertex and the curvature (signed sagitta) of the segment that leaves it.
struct V {
  double x, y, curv = 0.0;
};
using RingSpec = std::vector<V>;

PolyArc MakeRing(const RingSpec& spec, double dx, double dy, bool close = true) {
  PolyArc ring;
  ring.Append(Point3d(spec[0].x + dx, spec[0].y + dy, 0.0), 0.0, false);
  for (std::size_t i = 1; i < spec.size(); ++i)
    ring.Append(Point3d(spec[i].x + dx, spec[i].y + dy, 0.0), spec[i - 1].curv, false);
  if (close) ring.Append(Point3d(spec[0].x + dx, spec[0].y + dy, 0.0), spec.back().curv, false);
  return ring;
}

RingSpec Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}
RingSpec Reversed(RingSpec r) {
  // Reverses the travel: each segment's curvature moves to its new start
  // and changes sign.
  RingSpec out;
  const std::size_t n = r.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (n - k) % n;            // vertex
    const std::size_t seg = (i + n - 1) % n;      // segment arriving at it
    out.push_back({r[i].x, r[i].y, -r[seg].curv});
  }
  return out;
}

// The area of a circular segment of chord c and sagitta s.
double SegmentArea(double c, double s) {
  const double r = (c * c / 4 + s * s) / (2 * s);
  const double half = std::asin(c / 2 / r);
  return r * r * (half - std::sin(half) * std::cos(half));
}
double SegmentLength(double c, double s) {
  const double r = (c * c / 4 + s * s) / (2 * s);
  return 2 * r * std::asin(c / 2 / r);
}

struct Probe {
  double x, y;
  PointContainment expected;
  double distance;  // NaN: not checked
};

struct Case {
  const char* name;
  std::vector<RingSpec> rings;
  bool fromRings;  // else rings[0] is the outer ring and the rest its holes
  double area;     // NaN for invalid cases
  double perimeter;
  unsigned polygons;
  std::vector<Probe> probes;
  const char* invalid;  // the start of the reason, null when valid
  std::optional<PlanBox> bounds = std::nullopt;
};

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The curved frontage: a 20 m wide lot whose front bows out 2 m.
const double LotArea = 600 + SegmentArea(20, 2);
const double LotPerimeter = 80 + SegmentLength(20, 2);

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"parcel with a building hole",
       {Rect(0, 0, 40, 30), Rect(10, 10, 20, 18)},
       false,
       1200 - 80,
       140 + 36,
       1,
       {{5, 5, PointContainment::Inside, 5},
        {15, 14, PointContainment::Outside, 4},
        {40, 15, PointContainment::OnBoundary, 0},
        {10, 14, PointContainment::OnBoundary, 0},
        {50, 15, PointContainment::Outside, 10}},
       nullptr,
       PlanBox{0, 40, 0, 30}},
      {"nested rings: island in a hole, given in any order",
       {Rect(40, 40, 60, 60), Reversed(Rect(0, 0, 100, 100)), Rect(20, 20, 80, 80)},
       true,
       10000 - 3600 + 400,
       400 + 240 + 80,
       2,
       {{10, 10, PointContainment::Inside, 10},
        {30, 30, PointContainment::Outside, 10},
        {50, 50, PointContainment::Inside, 10},
        {60, 50, PointContainment::OnBoundary, 0},
        {101, 50, PointContainment::Outside, 1}},
       nullptr},
      {"lot with a curved frontage",
       {{{0, 0}, {20, 0}, {20, 30, -2}, {0, 30}}},
       false,
       LotArea,
       LotPerimeter,
       1,
       {{10, 31.5, PointContainment::Inside, 0.5},
        {10, 32, PointContainment::OnBoundary, 0},
        {10, 32.5, PointContainment::Outside, 0.5},
        {-1, 31, PointContainment::Outside, NaN}},
       nullptr,
       PlanBox{0, 20, 0, 32}},
      {"clockwise outer ring given",
       {Reversed(Rect(0, 0, 10, 10))},
       false,
       100,
       40,
       1,
       {{5, 5, PointContainment::Inside, 5}},
       nullptr},
      {"round pond of two arcs as a hole",
       {Rect(-20, -30, 40, 30), {{0, 0, -10}, {20, 0, -10}}},
       false,
       3600 - 100 * Pi,
       240 + 20 * Pi,
       1,
       {{10, 0, PointContainment::Outside, 10},
        {10, -10, PointContainment::OnBoundary, 0},
        {10, -15, PointContainment::Inside, 5}},
       nullptr,
       PlanBox{-20, 40, -30, 30}},
      {"hole touching its outer ring at a point",
       {Rect(0, 0, 10, 10), {{0, 4}, {3, 2}, {3, 6}}},
       false,
       100 - 6,
       NaN,
       1,
       {{0, 4, PointContainment::OnBoundary, 0}, {2, 4, PointContainment::Outside, NaN}},
       nullptr},
      // A hole whose vertex touches its outer ring where the ring bounds
      // its box (a side along an axis, the crown of an arc), at a vertex of
      // the ring or within the tolerance beyond it (as a computed vertex
      // does; here a power of two, exact at every offset), is still found
      // inside it when the rings come unsorted.
      {"hole touching its outer ring at the ring's vertex, from rings",
       {{{10, 10}, {6, 8}, {8, 6}}, Rect(0, 0, 10, 10)},
       true,
       100 - 6,
       NaN,
       1,
       {{10, 10, PointContainment::OnBoundary, 0}, {8, 8, PointContainment::Outside, NaN}},
       nullptr},
      {"hole touching a side of its outer ring within the tolerance, from rings",
       {{{10 + 0x1p-20, 5}, {6, 7}, {6, 3}}, Rect(0, 0, 10, 10)},
       true,
       100 - (8 + 0x1p-19),
       NaN,
       1,
       {{10, 5, PointContainment::OnBoundary, 0},
        {8, 5, PointContainment::Outside, NaN},
        {2, 5, PointContainment::Inside, NaN}},
       nullptr},
      {"hole touching the crown of a curved frontage, from rings",
       {{{10, 32 + 0x1p-20}, {8, 28}, {12, 28}}, {{0, 0}, {20, 0}, {20, 30, -2}, {0, 30}}},
       true,
       LotArea - (8 + 0x1p-19),
       NaN,
       1,
       {{10, 32, PointContainment::OnBoundary, 0},
        {10, 29, PointContainment::Outside, NaN},
        {5, 29, PointContainment::Inside, NaN}},
       nullptr},
      {"hole touching its outer ring, a second hole touching only the first",
       {Rect(0, 0, 10, 10), {{0, 5}, {4, 2}, {5, 5}, {4, 8}}, {{5, 5}, {7, 3}, {9, 5}, {7, 7}}},
       false,
       100 - 15 - 8,
       NaN,
       1,
       {{5, 5, PointContainment::OnBoundary, 0}, {9.5, 5, PointContainment::Inside, NaN}},
       nullptr},
      {"hole touching its outer ring at two points",
       {Rect(0, 0, 10, 10), {{0, 5}, {5, 2}, {10, 5}, {5, 8}}},
       false, NaN, NaN, 1, {}, "interior disconnected"},
      {"two holes touching each other and the outer ring once each",
       {Rect(0, 0, 10, 10), {{0, 5}, {4, 2}, {5, 5}, {4, 8}}, {{5, 5}, {6, 2}, {10, 5}, {6, 8}}},
       false, NaN, NaN, 1, {}, "interior disconnected"},
      {"two holes touching each other at two points",
       {Rect(0, 0, 10, 10), {{1, 5}, {5, 1}, {5, 9}}, {{5, 1}, {9, 5}, {5, 9}, {8, 5}}},
       false, NaN, NaN, 1, {}, "interior disconnected"},
      {"round hole touching all four sides of a square",
       {Rect(0, 0, 10, 10), {{0, 5, -5}, {10, 5, -5}}},
       false, NaN, NaN, 1, {}, "interior disconnected"},
      {"bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, false, NaN, NaN, 1, {}, "ring self-crossing"},
      {"spike doubling back",
       {{{0, 0}, {10, 0}, {10, 10}, {10, 5}, {0, 10}}},
       false, NaN, NaN, 1, {}, "ring self-crossing"},
      {"arc cutting across its own ring",
       {{{0, 0}, {20, 0, 15}, {20, 10}, {0, 10}}},
       false, NaN, NaN, 1, {}, "ring self-crossing"},
      {"there and back", {{{0, 0}, {10, 0}}}, false, NaN, NaN, 1, {}, "degenerate ring"},
      {"a point", {{{5, 5}}}, false, NaN, NaN, 1, {}, "degenerate ring"},
      {"flat ring doubling back", {{{0, 0}, {10, 0}, {5, 0}}}, false, NaN, NaN, 1, {},
       "ring self-crossing"},
      {"hole outside its outer ring",
       {Rect(0, 0, 10, 10), Rect(20, 0, 25, 5)}, false, NaN, NaN, 1, {}, "hole outside"},
      {"hole crossing its outer ring",
       {Rect(0, 0, 10, 10), Rect(5, 2, 15, 8)}, false, NaN, NaN, 1, {}, "hole outside"},
      {"round hole bulging out of its outer ring",
       {Rect(0, 0, 10, 10), {{8, 4, -3}, {8, 10, -3}}}, false, NaN, NaN, 1, {}, "hole outside"},
      {"holes overlapping",
       {Rect(0, 0, 20, 20), Rect(2, 2, 6, 6), Rect(4, 4, 8, 8)},
       false, NaN, NaN, 1, {}, "holes overlapping"},
      {"hole inside a hole",
       {Rect(0, 0, 20, 20), Rect(2, 2, 12, 12), Rect(4, 4, 8, 8)},
       false, NaN, NaN, 1, {}, "holes overlapping"},
      {"hole along its outer ring's edge",
       {Rect(0, 0, 10, 10), Rect(0, 2, 5, 6)}, false, NaN, NaN, 1, {}, "rings touching along an edge"},
      {"neighbouring lots sharing an edge",
       {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)}, true, NaN, NaN, 2, {},
       "rings touching along an edge"},
      {"neighbouring lots sharing a curved edge",
       {{{0, 0}, {20, 0}, {20, 10, -2}, {0, 10}}, {{0, 10, 2}, {20, 10}, {20, 20}, {0, 20}}},
       true, NaN, NaN, 2, {}, "rings touching along an edge"},
      {"the same lot twice", {Rect(0, 0, 10, 10), Reversed(Rect(0, 0, 10, 10))}, true, NaN, NaN,
       2, {}, "rings touching along an edge"},
      {"lots overlapping", {Rect(0, 0, 10, 10), Rect(5, 5, 15, 15)}, true, NaN, NaN, 2, {},
       "polygons overlapping"},
      {"island along its hole's edge",
       {Rect(0, 0, 100, 100), Rect(20, 20, 80, 80), Rect(20, 40, 40, 60)},
       true, NaN, NaN, 2, {}, "rings touching along an edge"},
  };
  return cases;
}

struct Offset {
  double dx, dy;
};
// Integer vertices stay exact under these offsets (the sums keep the
// offset's binade), so every translated case is the same geometry.
constexpr Offset Offsets[] = {{0, 0}, {512345.678, 5432109.876}, {9.87e6, 9.99e6}};

Region Build(const Case& c, double dx, double dy) {
  std::vector<PolyArc> rings;
  for (const RingSpec& r : c.rings) rings.push_back(MakeRing(r, dx, dy));
  if (c.fromRings) return Region::FromRings(rings);
  return Region(rings[0], std::vector<PolyArc>(rings.begin() + 1, rings.end()));
}

// Distances at grid coordinates carry the rounding of the coordinates.
double DistanceSlack(const Offset& o) {
  return 1e-9 + 64 * 2.220446049250313e-16 * std::max(std::fabs(o.dx), std::fabs(o.dy));
}

TEST(regions_Region, CasesAtTheOriginAndAtGridCoordinates) {
  for (const Case& c : Cases()) {
    const Region origin = Build(c, 0, 0);
    for (const Offset& o : Offsets) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(o.dx) + ", " + std::to_string(o.dy));
      const Region r = Build(c, o.dx, o.dy);
      ASSERT_EQ(r.PolygonCount(), c.polygons);
      for (const RegionPolygon& p : r.Polygons()) {
        EXPECT_FALSE(p.Outer.GoesClockwise());
        for (const PolyArc& h : p.Holes) EXPECT_TRUE(h.GoesClockwise());
      }
      std::string reason;
      EXPECT_EQ(r.IsValid(&reason), c.invalid == nullptr) << reason;
      if (c.invalid) {
        EXPECT_EQ(reason.rfind(c.invalid, 0), 0u) << reason;
        continue;
      }
      // Exact along the arcs at the origin; the same digits translated.
      EXPECT_NEAR(r.Area(), c.area, 1e-12 * c.area);
      EXPECT_NEAR(r.Area(), origin.Area(), 1e-12 * c.area);
      if (!std::isnan(c.perimeter)) {
        EXPECT_NEAR(r.Perimeter(), c.perimeter, 1e-12 * c.perimeter);
      }
      for (const Probe& p : c.probes) {
        const Point3d pt(p.x + o.dx, p.y + o.dy, 0.0);
        EXPECT_EQ(r.Contains(pt), p.expected) << p.x << ", " << p.y;
        if (!std::isnan(p.distance)) {
          EXPECT_NEAR(r.Distance(pt), p.distance, DistanceSlack(o)) << p.x << ", " << p.y;
        }
      }
      if (c.bounds) {
        const PlanBox b = r.Bounds();
        const double slack = DistanceSlack(o);
        EXPECT_NEAR(b.MinX, c.bounds->MinX + o.dx, slack);
        EXPECT_NEAR(b.MaxX, c.bounds->MaxX + o.dx, slack);
        EXPECT_NEAR(b.MinY, c.bounds->MinY + o.dy, slack);
        EXPECT_NEAR(b.MaxY, c.bounds->MaxY + o.dy, slack);
      }
    }
  }
}

TEST(regions_Region, NormalisingKeepsTheVertexOrderOtherwise) {
  // A clockwise outer ring is reversed, nothing else: its vertices are the
  // given ones in reverse order.
  const PolyArc given = MakeRing(Reversed(Rect(0, 0, 10, 10)), 0, 0);
  const Region r(given);
  const PolyArc& outer = r.PolygonAt(0).Outer;
  ASSERT_EQ(outer.Length(), given.Length());
  for (unsigned i = 0; i < given.Length(); ++i)
    EXPECT_EQ(outer[i], given[given.Length() - 1 - i]);
  // An anticlockwise one is kept as it is, arcs included.
  const PolyArc lot = MakeRing({{0, 0}, {20, 0}, {20, 30, -2}, {0, 30}}, 0, 0);
  const Region kept(lot);
  EXPECT_TRUE(kept.PolygonAt(0).Outer == lot);
  EXPECT_DOUBLE_EQ(kept.PolygonAt(0).Outer.CurvatureAt(2), -2);
}

TEST(regions_Region, RingsComeOuterFirstThenHoles) {
  const Region r = Region::FromRings({MakeRing(Rect(20, 20, 80, 80), 0, 0),
                                      MakeRing(Rect(0, 0, 100, 100), 0, 0),
                                      MakeRing(Rect(40, 40, 60, 60), 0, 0)});
  ASSERT_EQ(r.PolygonCount(), 2u);
  EXPECT_EQ(r.RingCount(), 3u);
  EXPECT_DOUBLE_EQ(r.PolygonAt(0).Outer.Area(), 10000);
  ASSERT_EQ(r.PolygonAt(0).Holes.size(), 1u);
  EXPECT_DOUBLE_EQ(r.PolygonAt(0).Holes[0].Area(), 3600);
  EXPECT_DOUBLE_EQ(r.PolygonAt(1).Outer.Area(), 400);
  const std::vector<PolyArc> rings = r.Rings();
  ASSERT_EQ(rings.size(), 3u);
  EXPECT_DOUBLE_EQ(rings[1].Area(), 3600);
  EXPECT_THROW(static_cast<void>(r.PolygonAt(2)), KelExpRange);
}

TEST(regions_Region, RefusesRingsItCannotTake) {
  const PolyArc square = MakeRing(Rect(0, 0, 10, 10), 0, 0);
  const PolyArc open = MakeRing(Rect(2, 2, 4, 4), 0, 0, false);
  PolyArc notFinite = MakeRing(Rect(2, 2, 4, 4), 0, 0);
  notFinite.SetCurvatureAt(1, std::numeric_limits<double>::infinity());
  try {
    const Region r(square, {square, open});
    FAIL() << "an open ring was taken";
  } catch (const KelExpBadRing& e) {
    EXPECT_STREQ(e.Message(), "ring 2: not closed (the last vertex differs from the first)");
    EXPECT_STREQ(e.File(), "regions/Region.cpp");
  }
  EXPECT_THROW(Region::FromRings({square, notFinite}), KelExpBadRing);
  EXPECT_THROW(Region{PolyArc()}, KelExpBadRing);
}

TEST(regions_Region, EmptyRegion) {
  const Region r = Region::FromRings({});
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(r.Area(), 0.0);
  EXPECT_EQ(r.Perimeter(), 0.0);
  EXPECT_EQ(r.Distance(Point3d(1, 2, 0)), 0.0);
  EXPECT_EQ(r.Contains(Point3d(1, 2, 0)), PointContainment::Outside);
  EXPECT_GT(r.Bounds().MinX, r.Bounds().MaxX);
  EXPECT_TRUE(r.IsValid(nullptr));
}

}  // namespace

namespace {

TEST(regions_Region, MakeValidSplitsSelfCrossingRings) {
  struct Repair {
    const char* name;
    std::vector<RingSpec> rings;  // the outer ring and its holes
    unsigned polygons;
    double area;  // NaN: only checked to be positive and the same translated
  };
  const Repair repairs[] = {
      {"bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, 2, 50},
      // The rectangle less the arc's bow inside it, and the two caps of the
      // bow beyond its top and bottom edges.
      {"arc cutting across its own ring", {{{0, 0}, {20, 0, 15}, {20, 10}, {0, 10}}}, 3, NaN},
      {"bow tie hole in a parcel", {Rect(-10, -10, 20, 20), {{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, 1,
       900 - 50},
      {"valid parcel", {Rect(0, 0, 40, 30), Rect(10, 10, 20, 18)}, 1, 1120},
      // Touching rings that cut the interior apart: one polygon per part.
      {"hole touching its outer ring at two points",
       {Rect(0, 0, 10, 10), {{0, 5}, {5, 2}, {10, 5}, {5, 8}}}, 2, 100 - 30},
      {"two holes touching each other and the outer ring once each",
       {Rect(0, 0, 10, 10), {{0, 5}, {4, 2}, {5, 5}, {4, 8}}, {{5, 5}, {6, 2}, {10, 5}, {6, 8}}},
       2, 100 - 15 - 15},
      // The lens between them is a part; the holes and the lens' outline
      // make one hole of the other part.
      {"two holes touching each other at two points",
       {Rect(0, 0, 10, 10), {{1, 5}, {5, 1}, {5, 9}}, {{5, 1}, {9, 5}, {5, 9}, {8, 5}}},
       2, 100 - 16 - 4},
      // Tangent at the middles of its arcs: the corners are the parts.
      {"round hole touching all four sides of a square",
       {Rect(0, 0, 10, 10), {{0, 5, -5}, {10, 5, -5}}}, 4, 100 - 25 * Pi},
      {"a hole touching nothing stays in its part",
       {Rect(0, 0, 10, 20), {{0, 10}, {5, 8}, {10, 10}, {5, 12}}, Rect(4, 2, 6, 4)}, 2,
       200 - 20 - 4},
  };
  for (const Repair& c : repairs) {
    double originArea = NaN;
    for (const Offset& o : Offsets) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(o.dx) + ", " + std::to_string(o.dy));
      std::vector<PolyArc> rings;
      for (const RingSpec& r : c.rings) rings.push_back(MakeRing(r, o.dx, o.dy));
      const Region given(rings[0], std::vector<PolyArc>(rings.begin() + 1, rings.end()));
      const Region fixed = given.MakeValid();
      std::string reason;
      EXPECT_TRUE(fixed.IsValid(&reason)) << reason;
      EXPECT_EQ(fixed.PolygonCount(), c.polygons);
      const double area = fixed.Area();
      EXPECT_GT(area, 0.0);
      if (!std::isnan(c.area)) {
        EXPECT_NEAR(area, c.area, 1e-12 * c.area);
      }
      // The cut points are computed, so at grid coordinates they carry the
      // rounding of the coordinates, and the area moves by at most that much
      // times the perimeter.
      if (std::isnan(originArea)) originArea = area;
      const double magnitude = std::max(std::fabs(o.dx), std::fabs(o.dy));
      EXPECT_NEAR(area, originArea,
                  1e-12 * originArea + 8 * 2.220446049250313e-16 * magnitude * fixed.Perimeter());
    }
  }
}

}  // namespace
