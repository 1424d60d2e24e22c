// Union, intersection, difference and symmetric difference of regions.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/index/PackedRTree.h>
#include <kellib/regions/Region.h>
#include <kellib/regions/detail/Overlay.h>
#include <kellib/regions/detail/RingSteps.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace KelLib {

namespace {

PlanBox Joined(const PlanBox& a, const PlanBox& b) {
  return {std::min(a.MinX, b.MinX), std::max(a.MaxX, b.MaxX), std::min(a.MinY, b.MinY),
          std::max(a.MaxY, b.MaxY)};
}

// detail::RingPlanBox to the last bit, measuring only the arcs that may
// reach beyond the vertices' box: an arc lies within its chord's box grown
// by its sagitta, and the slack covers the rounding of its centre.
PlanBox RingBox(const PolyArc& ring) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  PlanBox box{inf, -inf, inf, -inf};
  const unsigned n = ring.Length();
  for (unsigned i = 0; i < n; ++i) {
    const Point3d& p = ring[i];
    box = {std::min(box.MinX, p.X), std::max(box.MaxX, p.X), std::min(box.MinY, p.Y),
           std::max(box.MaxY, p.Y)};
  }
  const PlanBox vertices = box;
  // The curvatures read in place (as CurvatureAt, without its call and check).
  const auto& curvatures = ring.Curvatures();
  const unsigned curvatureCount = curvatures.Length();
  for (unsigned i = 0; i + 1 < n; ++i) {
    const double s = std::fabs(i < curvatureCount ? curvatures[i] : 0.0);
    if (s < Arc::StraightCurvature) continue;  // as Arc::IsBent: no extremes
    const Point3d& p = ring[i];
    const Point3d& q = ring[i + 1];
    // At least half the chord (the radius grows with it).
    const double h = 0.5 * (std::fabs(q.X - p.X) + std::fabs(q.Y - p.Y));
    const double r = 0.5 * (s + h * (h / s));
    const double pad = s * (1.0 + 1e-9) +
                       1e-12 * (std::fabs(p.X) + std::fabs(p.Y) + 2.0 * r + 2.0 * h);
    if (std::min(p.X, q.X) - pad >= vertices.MinX && std::max(p.X, q.X) + pad <= vertices.MaxX &&
        std::min(p.Y, q.Y) - pad >= vertices.MinY && std::max(p.Y, q.Y) + pad <= vertices.MaxY)
      continue;
    const PlanBox a = detail::ArcPlanBox(ring.ArcAt(i));
    box = {std::min(box.MinX, a.MinX), std::max(box.MaxX, a.MaxX), std::min(box.MinY, a.MinY),
           std::max(box.MaxY, a.MaxY)};
  }
  return box;
}

// Region::Bounds, by RingBox.
PlanBox RegionBox(const Region& region) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  PlanBox box{inf, -inf, inf, -inf};
  for (const RegionPolygon& p : region.Polygons()) {
    box = Joined(box, RingBox(p.Outer));
    for (const PolyArc& h : p.Holes) box = Joined(box, RingBox(h));
  }
  return box;
}

std::size_t VertexCount(const Region& region) {
  std::size_t n = 0;
  for (const RegionPolygon& p : region.Polygons()) {
    n += p.Outer.Length();
    for (const PolyArc& h : p.Holes) n += h.Length();
  }
  return n;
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
std::vector<RegionPolygon> Nest(std::vector<PolyArc> rings, const std::vector<double>& signedAreas) {
  std::vector<RegionPolygon> polygons;
  std::vector<PlanBox> boxes;
  std::vector<double> areas;
  std::vector<PolyArc> holes;
  for (std::size_t k = 0; k < rings.size(); ++k) {
    PolyArc& r = rings[k];
    if (signedAreas[k] > 0) {
      PlanBox b = RingBox(r);
      const double pad =
          MagnitudeSlack(CoincidenceTolerance, LargestMagnitude(b.MinX, b.MaxX, b.MinY, b.MaxY));
      boxes.push_back({b.MinX - pad, b.MaxX + pad, b.MinY - pad, b.MaxY + pad});
      areas.push_back(signedAreas[k]);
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
    const PlanBox hb = RingBox(h);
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
  // Near-tangent arcs can leave a hole touching its outer ring twice: such
  // a polygon goes out as its connected parts.
  detail::SplitDisconnected(polygons);
  return polygons;
}

// `box` holds both operands (their boxes joined: measuring them walks
// every arc, so a caller that has them passes them on).
template <class Keep>
std::vector<RegionPolygon> Overlay(const Region& a, const Region& b, const PlanBox& box,
                                   Keep&& keep) {
  if (a.IsEmpty() && b.IsEmpty()) return {};
  detail::OverlayGraph graph(box);
  graph.Reserve(VertexCount(a) + VertexCount(b));
  AddRegion(graph, a, 0);
  AddRegion(graph, b, 1);
  graph.Build();
  std::vector<double> areas;
  std::vector<PolyArc> rings = graph.Rings(keep, &areas);
  return Nest(std::move(rings), areas);
}

template <class Keep>
std::vector<RegionPolygon> Overlay(const Region& a, const Region& b, Keep&& keep) {
  if (a.IsEmpty() && b.IsEmpty()) return {};
  return Overlay(a, b, Joined(RegionBox(a), RegionBox(b)), keep);
}

}  // namespace

Region Region::Union(const Region& other) const {
  Region r;
  r.polygons = Overlay(*this, other, [](bool inA, bool inB) { return inA || inB; });
  return r;
}

Region Region::Intersection(const Region& other) const {
  Region r;
  if (IsEmpty() || other.IsEmpty()) return r;
  const PlanBox box = RegionBox(*this), otherBox = RegionBox(other);
  if (!box.Meets(otherBox)) return r;
  r.polygons =
      Overlay(*this, other, Joined(box, otherBox), [](bool inA, bool inB) { return inA && inB; });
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
  for (const Region& r : regions) box = Joined(box, RegionBox(r));
  Region result;
  if (!(box.MinX <= box.MaxX)) return result;
  // Every ring in one graph: a point is in the union where the winding
  // numbers of all the rings add up to more than zero.
  detail::OverlayGraph graph(box);
  std::size_t vertices = 0;
  for (const Region& r : regions) vertices += VertexCount(r);
  graph.Reserve(vertices);
  for (const Region& r : regions) AddRegion(graph, r, 0);
  graph.Build();
  std::vector<double> areas;
  std::vector<PolyArc> rings = graph.Rings([](bool inAny, bool) { return inAny; }, &areas);
  result.polygons = Nest(std::move(rings), areas);
  return result;
}

}  // namespace KelLib
