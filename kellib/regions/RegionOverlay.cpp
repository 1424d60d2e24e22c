// Union, intersection, difference and symmetric difference of regions.
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/index/PackedRTree.h>
#include <kellib/regions/Region.h>
#include <kellib/regions/detail/Overlay.h>
#include <kellib/regions/detail/RingSteps.h>

#include <algorithm>
#include <limits>
#include <numeric>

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

// The traced rings as polygons: anticlockwise rings are outer rings, and
// each clockwise ring is a hole of the smallest outer ring around it. Boxes
// are compared with the contact slack, as a hole may touch its outer ring
// where that ring's box is rounded inwards (at an arc's extreme); the rings
// do not cross, so the containment test is the nesting's own.
std::vector<RegionPolygon> Nest(std::vector<PolyArc> rings) {
  std::vector<RegionPolygon> polygons;
  std::vector<PlanBox> boxes;
  std::vector<double> areas;
  std::vector<PolyArc> holes;
  for (PolyArc& r : rings) {
    if (r.SignedArea() > 0) {
      PlanBox b = detail::RingPlanBox(r);
      const double pad =
          MagnitudeSlack(CoincidenceTolerance, LargestMagnitude(b.MinX, b.MaxX, b.MinY, b.MaxY));
      boxes.push_back({b.MinX - pad, b.MaxX + pad, b.MinY - pad, b.MaxY + pad});
      areas.push_back(r.Area());
      polygons.push_back({std::move(r), {}});
    } else {
      holes.push_back(std::move(r));
    }
  }
  // Candidates by box, smallest first; the last one left needs no test (a
  // hole of a traced boundary lies in some outer ring).
  PackedRTree tree;
  tree.Build(boxes);
  std::vector<std::size_t> candidates;
  for (PolyArc& h : holes) {
    const PlanBox hb = detail::RingPlanBox(h);
    candidates.clear();
    tree.Search(hb, [&](unsigned p) {
      if (detail::BoxHolds(boxes[p], hb)) candidates.push_back(p);
    });
    std::sort(candidates.begin(), candidates.end(),
              [&](std::size_t a, std::size_t b) { return areas[a] < areas[b]; });
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      const std::size_t p = candidates[k];
      if (k + 1 < candidates.size() &&
          !detail::RingInsideRing(h, hb, polygons[p].Outer, boxes[p]))
        continue;
      polygons[p].Holes.push_back(std::move(h));
      break;
    }
  }
  return polygons;
}

template <class Keep>
std::vector<RegionPolygon> Overlay(const Region& a, const Region& b, Keep&& keep) {
  if (a.IsEmpty() && b.IsEmpty()) return {};
  detail::OverlayGraph graph(Joined(a.Bounds(), b.Bounds()));
  AddRegion(graph, a, 0);
  AddRegion(graph, b, 1);
  graph.Build();
  return Nest(graph.Rings(keep));
}

}  // namespace

Region Region::Union(const Region& other) const {
  Region r;
  r.polygons = Overlay(*this, other, [](bool inA, bool inB) { return inA || inB; });
  return r;
}

Region Region::Intersection(const Region& other) const {
  Region r;
  if (IsEmpty() || other.IsEmpty() || !Bounds().Meets(other.Bounds())) return r;
  r.polygons = Overlay(*this, other, [](bool inA, bool inB) { return inA && inB; });
  return r;
}

Region Region::Difference(const Region& other) const {
  Region r;
  if (IsEmpty()) return r;
  r.polygons = Overlay(*this, other, [](bool inA, bool inB) { return inA && !inB; });
  return r;
}

Region Region::SymDifference(const Region& other) const {
  Region r;
  r.polygons = Overlay(*this, other, [](bool inA, bool inB) { return inA != inB; });
  return r;
}

Region Region::UnionAll(const std::vector<Region>& regions) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  PlanBox box{inf, -inf, inf, -inf};
  for (const Region& r : regions) box = Joined(box, r.Bounds());
  Region result;
  if (!(box.MinX <= box.MaxX)) return result;
  // Every ring in one graph: a point is in the union where the winding
  // numbers of all the rings add up to more than zero.
  detail::OverlayGraph graph(box);
  for (const Region& r : regions) AddRegion(graph, r, 0);
  graph.Build();
  result.polygons = Nest(graph.Rings([](bool inAny, bool) { return inAny; }));
  return result;
}

}  // namespace KelLib
