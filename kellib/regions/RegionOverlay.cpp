// Union, intersection, difference and symmetric difference of regions.
#include <kellib/regions/Region.h>
#include <kellib/regions/detail/Overlay.h>
#include <kellib/regions/detail/RingSteps.h>

#include <algorithm>

namespace KelLib {

namespace {

PlanBox Joined(const PlanBox& a, const PlanBox& b) {
  return {std::min(a.MinX, b.MinX), std::max(a.MaxX, b.MaxX), std::min(a.MinY, b.MinY),
          std::max(a.MaxY, b.MaxY)};
}

void AddRegion(detail::OverlayGraph& graph, const Region& region, int operand) {
  for (const RegionPolygon& p : region.Polygons()) {
    graph.AddRing(p.Outer, operand);
    for (const PolyArc& h : p.Holes) graph.AddRing(h, operand);
  }
}

template <class Keep>
Region Overlay(const Region& a, const Region& b, Keep&& keep) {
  if (a.IsEmpty() && b.IsEmpty()) return {};
  detail::OverlayGraph graph(Joined(a.Bounds(), b.Bounds()));
  AddRegion(graph, a, 0);
  AddRegion(graph, b, 1);
  graph.Build();
  return Region::FromRings(graph.Rings(keep));
}

}  // namespace

Region Region::Union(const Region& other) const {
  return Overlay(*this, other, [](bool inA, bool inB) { return inA || inB; });
}

Region Region::Intersection(const Region& other) const {
  if (IsEmpty() || other.IsEmpty() || !Bounds().Meets(other.Bounds())) return {};
  return Overlay(*this, other, [](bool inA, bool inB) { return inA && inB; });
}

Region Region::Difference(const Region& other) const {
  if (IsEmpty()) return {};
  return Overlay(*this, other, [](bool inA, bool inB) { return inA && !inB; });
}

Region Region::SymDifference(const Region& other) const {
  return Overlay(*this, other, [](bool inA, bool inB) { return inA != inB; });
}

Region Region::UnionAll(const std::vector<Region>& regions) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  PlanBox box{inf, -inf, inf, -inf};
  for (const Region& r : regions) box = Joined(box, r.Bounds());
  if (!(box.MinX <= box.MaxX)) return {};
  // Every ring in one graph: a point is in the union where the winding
  // numbers of all the rings add up to more than zero.
  detail::OverlayGraph graph(box);
  for (const Region& r : regions) AddRegion(graph, r, 0);
  graph.Build();
  return FromRings(graph.Rings([](bool inAny, bool) { return inAny; }));
}

}  // namespace KelLib
