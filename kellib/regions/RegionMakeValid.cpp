// Repair of self-crossing rings: each ring is split at its self-crossings
// into simple loops, and the loops are nested again by even-odd; polygons
// that then still overlap are merged by the overlay, and polygons whose
// touching rings cut their interior apart are cut into their parts.
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/regions/Region.h>
#include <kellib/regions/detail/RingSteps.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace KelLib {

namespace detail {

namespace {

struct Cut {
  double dist;  // along the segment from its start
  Point3d point;
};

}  // namespace

void SplitSelfCrossings(const PolyArc& ring, std::vector<PolyArc>& loops) {
  const unsigned n = ring.Length();
  if (n < 2) return;
  const unsigned m = n - 1;
  std::vector<Arc> arcs;
  std::vector<PlanBox> boxes;
  for (unsigned i = 0; i < m; ++i) {
    arcs.push_back(ring.ArcAt(i));
    boxes.push_back(ContactBox(arcs.back()));
  }
  std::vector<std::vector<Cut>> cuts(m);
  FirstMeetingPair(boxes, [&](std::size_t i, std::size_t j) {
    const Arc& a = arcs[i];
    const Arc& b = arcs[j];
    Point3d points[2];
    const int count = SegmentMeetings(a, b, points);
    const std::size_t lo = std::min(i, j), hi = std::max(i, j);
    const bool neighbours = hi == lo + 1 || (lo == 0 && hi == m - 1);
    for (int k = 0; k < count; ++k) {
      const Point3d& p = points[k];
      // Neighbours meet at their shared vertex: no cut.
      if (neighbours && (p == a.Point1() || p == a.Point2()) && (p == b.Point1() || p == b.Point2()))
        continue;
      cuts[i].push_back({DistAlong(a, p), p});
      cuts[j].push_back({DistAlong(b, p), p});
    }
    return false;
  });
  // The ring again, with the cuts as vertices.
  std::vector<Point3d> verts;
  std::vector<double> curvs;  // of the segment leaving each vertex
  for (unsigned i = 0; i < m; ++i) {
    const Arc& seg = arcs[i];
    const double length = seg.Length();
    std::vector<Cut>& c = cuts[i];
    std::sort(c.begin(), c.end(), [](const Cut& x, const Cut& y) { return x.dist < y.dist; });
    verts.push_back(ring[i]);
    double from = 0.0;
    for (const Cut& cut : c) {
      if (cut.point == verts.back() || cut.point == ring[i + 1] || NearInPlan(cut.point, verts.back()))
        continue;
      curvs.push_back(PartCurvature(seg, from, cut.dist));
      verts.push_back(cut.point);
      from = cut.dist;
    }
    curvs.push_back(PartCurvature(seg, from, length));
  }
  verts.push_back(ring[m]);
  // Walk the ring; a vertex met again closes the loop since it was met.
  struct Entry {
    Point3d point;
    double curv;
  };
  std::vector<Entry> stack{{verts[0], 0.0}};
  std::map<std::pair<double, double>, std::size_t> at{{{verts[0].X, verts[0].Y}, 0}};
  for (std::size_t k = 0; k + 1 < verts.size(); ++k) {
    stack.back().curv = curvs[k];
    const Point3d& next = verts[k + 1];
    const auto found = at.find({next.X, next.Y});
    if (found == at.end()) {
      at.emplace(std::make_pair(next.X, next.Y), stack.size());
      stack.push_back({next, 0.0});
      continue;
    }
    const std::size_t t = found->second;
    PolyArc loop;
    for (std::size_t q = t; q < stack.size(); ++q)
      loop.Append(stack[q].point, q == t ? 0.0 : stack[q - 1].curv, false);
    loop.Append(stack[t].point, stack.back().curv, false);
    loops.push_back(std::move(loop));
    for (std::size_t q = t + 1; q < stack.size(); ++q) at.erase({stack[q].point.X, stack[q].point.Y});
    stack.resize(t + 1);
  }
}

}  // namespace detail

Region Region::MakeValid() const {
  std::vector<PolyArc> loops;
  for (const RegionPolygon& p : polygons) {
    detail::SplitSelfCrossings(p.Outer, loops);
    for (const PolyArc& h : p.Holes) detail::SplitSelfCrossings(h, loops);
  }
  // Loops that enclose nothing (spikes, doubled-back stretches) go.
  std::vector<PolyArc> kept;
  for (PolyArc& loop : loops) {
    const double length = loop.GeomLength();
    if (length >= BoundaryTolerance && loop.Area() > BoundaryTolerance * length)
      kept.push_back(std::move(loop));
  }
  Region repaired = FromRings(kept);
  detail::SplitDisconnected(repaired.polygons);
  // Polygons that still overlap or run along each other (rings of
  // different polygons) are merged by the overlay: the union of the region
  // with nothing dissolves them. A region that is already valid is kept
  // with its rings as they are.
  if (!repaired.IsValid()) {
    repaired = repaired.Union(Region());
    detail::SplitDisconnected(repaired.polygons);
  }
  return repaired;
}

}  // namespace KelLib
