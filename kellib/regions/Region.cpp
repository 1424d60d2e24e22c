// Construction of regions and access to their polygons and rings.
#include <kellib/regions/Region.h>
#include <kellib/regions/detail/RingSteps.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace KelLib {

namespace {

// Builds regions from closed rings and hands their polygons and rings back. The constructor and
// FromRings both pass every ring through CheckRing, which throws by way of RefuseRing, before they
// store copies turned by Oriented. The constructor takes the nesting as given, while FromRings
// derives it from containment and lets even or odd depth decide between outer ring and hole.
[[noreturn]] void RefuseRing(std::size_t index, const char* why, int line) {
  char text[160];
  std::snprintf(text, sizeof text, "ring %zu: %s", index, why);
  throw KelExpBadRing(text, line, KELLIB_FILE);
}

// Refuses a ring the region cannot take; `index` is its place in the list
// given, for the message.
void CheckRing(const PolyArc& ring, std::size_t index) {
  const unsigned n = ring.Length();
  if (n < 2) RefuseRing(index, "a ring needs at least two vertices", __LINE__);
  for (unsigned i = 0; i < n; ++i) {
    const Point3d& p = ring[i];
    if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z))
      RefuseRing(index, "a vertex coordinate is not finite", __LINE__);
  }
  // n vertices bound n - 1 segments, so the last vertex has no curvature to check.
  for (unsigned i = 0; i + 1 < n; ++i)
    if (!std::isfinite(ring.CurvatureAt(i))) RefuseRing(index, "a curvature is not finite", __LINE__);
  if (!ring.IsClosed()) RefuseRing(index, "not closed (the last vertex differs from the first)", __LINE__);
}

PolyArc Oriented(const PolyArc& ring, bool clockwise) {
  PolyArc r(ring);
  if (r.GoesClockwise() != clockwise) r.Reverse();
  return r;
}

}  // namespace

Region::Region(const PolyArc& outer, const std::vector<PolyArc>& holes) {
  CheckRing(outer, 0);
  // Hole i is reported as ring i + 1, since the outer ring is ring 0.
  for (std::size_t i = 0; i < holes.size(); ++i) CheckRing(holes[i], i + 1);
  RegionPolygon polygon;
  polygon.Outer = Oriented(outer, false);
  polygon.Holes.reserve(holes.size());
  for (const PolyArc& h : holes) polygon.Holes.push_back(Oriented(h, true));
  polygons.push_back(std::move(polygon));
}

Region Region::FromRings(const std::vector<PolyArc>& rings) {
  for (std::size_t i = 0; i < rings.size(); ++i) CheckRing(rings[i], i);
  const std::size_t n = rings.size();
  std::vector<PlanBox> boxes(n);
  std::vector<double> areas(n);
  for (std::size_t i = 0; i < n; ++i) {
    boxes[i] = detail::RingPlanBox(rings[i]);
    areas[i] = rings[i].Area();
  }
  // A ring lies only inside rings of larger area: taking them largest first,
  // every ring's enclosing rings are placed before it.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so rings of equal area stay in list order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return areas[a] > areas[b]; });
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<std::size_t> parent(n, none);
  std::vector<unsigned> depth(n, 0);
  for (std::size_t oi = 0; oi < n; ++oi) {
    const std::size_t i = order[oi];
    // The nearest enclosing ring is the deepest one.
    for (std::size_t oj = 0; oj < oi; ++oj) {
      const std::size_t j = order[oj];
      // The cheap depth test comes first and spares the containment test for a ring shallower than
      // the parent already found.
      if ((parent[i] == none || depth[j] >= depth[parent[i]]) &&
          detail::RingInsideRing(rings[i], boxes[i], rings[j], boxes[j]))
        parent[i] = j;
    }
    // Three rings nested in one another, of areas 100, 50 and 10, get depths 0, 1 and 2: outer
    // ring, its hole, and an island that starts a polygon of its own.
    depth[i] = parent[i] == none ? 0 : depth[parent[i]] + 1;
  }
  Region region;
  // Indexed by ring: the polygon that ring opened, or none for a hole.
  std::vector<std::size_t> polygonOf(n, none);
  for (std::size_t i = 0; i < n; ++i) {
    if (depth[i] % 2 != 0) continue;
    polygonOf[i] = region.polygons.size();
    region.polygons.push_back(RegionPolygon{Oriented(rings[i], false), {}});
  }
  // A second pass, because a hole may stand before its outer ring in the list. An odd depth means
  // there is a parent, and its depth is even, so its polygonOf entry is set.
  for (std::size_t i = 0; i < n; ++i)
    if (depth[i] % 2 != 0)
      region.polygons[polygonOf[parent[i]]].Holes.push_back(Oriented(rings[i], true));
  return region;
}

const RegionPolygon& Region::PolygonAt(unsigned i) const {
  if (i >= polygons.size()) throw KelExpRange("", __LINE__, KELLIB_FILE);
  return polygons[i];
}

unsigned Region::RingCount() const noexcept {
  std::size_t count = 0;
  for (const RegionPolygon& p : polygons) count += 1 + p.Holes.size();
  return static_cast<unsigned>(count);
}

std::vector<PolyArc> Region::Rings() const {
  std::vector<PolyArc> rings;
  rings.reserve(RingCount());
  for (const RegionPolygon& p : polygons) {
    rings.push_back(p.Outer);
    rings.insert(rings.end(), p.Holes.begin(), p.Holes.end());
  }
  return rings;
}

}  // namespace KelLib
