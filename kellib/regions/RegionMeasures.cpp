// Area, length, containment, distance and box of regions, along the arcs.
#include <kellib/regions/Region.h>
#include <kellib/regions/detail/RingSteps.h>

#include <algorithm>
#include <limits>

namespace KelLib {

double Region::Area() const {
  // Each ring's area is summed relative to its own first vertex.
  double area = 0.0;
  for (const RegionPolygon& p : polygons) {
    area += p.Outer.Area();
    for (const PolyArc& h : p.Holes) area -= h.Area();
  }
  return area;
}

double Region::Perimeter() const {
  double length = 0.0;
  for (const RegionPolygon& p : polygons) {
    length += p.Outer.GeomLength();
    for (const PolyArc& h : p.Holes) length += h.GeomLength();
  }
  return length;
}

PointContainment Region::Contains(const Point3d& pt) const {
  // The chains' own bounds test works on the single-precision box, which
  // is far too coarse at grid coordinates: the rings are tested whole.
  bool inside = false;
  for (const RegionPolygon& p : polygons) {
    const PointContainment outer = p.Outer.PointInPoly(pt, false, true);
    if (outer == PointContainment::OnBoundary) return outer;
    if (outer != PointContainment::Inside) continue;
    bool inHole = false;
    for (const PolyArc& h : p.Holes) {
      const PointContainment c = h.PointInPoly(pt, false, true);
      if (c == PointContainment::OnBoundary) return c;
      if (c == PointContainment::Inside) inHole = true;
    }
    if (!inHole) inside = true;
  }
  return inside ? PointContainment::Inside : PointContainment::Outside;
}

double Region::Distance(const Point3d& pt) const {
  if (polygons.empty()) return 0.0;
  double best = std::numeric_limits<double>::infinity();
  for (const RegionPolygon& p : polygons) {
    best = std::min(best, p.Outer.Distance(pt));
    for (const PolyArc& h : p.Holes) best = std::min(best, h.Distance(pt));
  }
  return best;
}

PlanBox Region::Bounds() const noexcept {
  constexpr double inf = std::numeric_limits<double>::infinity();
  PlanBox box{inf, -inf, inf, -inf};
  // Holes too: in an invalid region one may reach beyond its outer ring.
  const auto take = [&box](const PolyArc& ring) {
    const PlanBox b = detail::RingPlanBox(ring);
    box = {std::min(box.MinX, b.MinX), std::max(box.MaxX, b.MaxX), std::min(box.MinY, b.MinY),
           std::max(box.MaxY, b.MaxY)};
  };
  for (const RegionPolygon& p : polygons) {
    take(p.Outer);
    for (const PolyArc& h : p.Holes) take(h);
  }
  return box;
}

}  // namespace KelLib
