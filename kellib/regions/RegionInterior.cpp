// Whether a polygon's interior is connected, and its cutting into the
// connected parts when it is not.
//
// Rings of a polygon may touch at points, but touches that close a loop (a
// hole meeting its outer ring twice, holes touching in a chain that leads
// from the outer ring back to it) cut the interior apart. In the graph of
// rings and touch points (a ring joined to every point it passes through)
// such touches are the edges that lie on a cycle; the others are bridges.
// The parts are the faces of the rings cut at the loop-closing touches,
// traced with the interior on the left.
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/index/PackedRTree.h>
#include <kellib/regions/Region.h>
#include <kellib/regions/detail/RingSteps.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace KelLib::detail {

namespace {

const PolyArc& RingOf(const RegionPolygon& polygon, unsigned r) {
  return r == 0 ? polygon.Outer : polygon.Holes[r - 1];
}

std::size_t Root(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// Marks the touches that lie on a cycle of the ring-point graph (Tarjan's
// bridges, iteratively: a map may hold many thousand holes).
void MarkLoops(PolygonTouches& t, std::size_t ringCount) {
  const std::size_t nodes = ringCount + t.points.size();
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> adj(nodes);
  for (std::size_t e = 0; e < t.touches.size(); ++e) {
    const std::size_t u = t.touches[e].ring, w = ringCount + t.touches[e].point;
    adj[u].push_back({w, e});
    adj[w].push_back({u, e});
  }
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<std::size_t> disc(nodes, none), low(nodes, 0);
  struct Frame {
    std::size_t node, viaEdge, next;
  };
  std::vector<Frame> stack;
  std::size_t time = 0;
  for (auto& touch : t.touches) touch.closesLoop = true;
  for (std::size_t root = 0; root < nodes; ++root) {
    if (disc[root] != none) continue;
    disc[root] = low[root] = time++;
    stack.push_back({root, none, 0});
    while (!stack.empty()) {
      const std::size_t v = stack.back().node;
      if (stack.back().next < adj[v].size()) {
        const auto [w, e] = adj[v][stack.back().next++];
        if (e == stack.back().viaEdge) continue;
        if (disc[w] == none) {
          disc[w] = low[w] = time++;
          stack.push_back({w, e, 0});
        } else {
          low[v] = std::min(low[v], disc[w]);
        }
        continue;
      }
      const std::size_t via = stack.back().viaEdge;
      stack.pop_back();
      if (stack.empty()) break;
      const std::size_t u = stack.back().node;
      low[u] = std::min(low[u], low[v]);
      if (low[v] > disc[u]) t.touches[via].closesLoop = false;
    }
  }
}

// A stretch of a ring between two loop-closing touches, in the ring's
// direction.
struct Piece {
  std::size_t from = 0, to = 0;  // touch points
  std::vector<Point3d> verts;
  std::vector<double> curvs;  // of the segment arriving at each vertex
  double length = 0.0;
  PolyArc chain;
};

Piece MakePiece(const PolyArc& ring, const std::vector<Arc>& arcs, const RingTouch& from,
                const RingTouch& to, const std::vector<Point3d>& points) {
  Piece piece;
  piece.from = from.point;
  piece.to = to.point;
  const unsigned m = static_cast<unsigned>(arcs.size());
  piece.verts.push_back(points[from.point]);
  piece.curvs.push_back(0.0);
  unsigned s = from.segment;
  double d = from.dist;
  for (unsigned step = 0; step <= m; ++step) {
    if (s == to.segment && (step > 0 || to.dist > d)) {
      if (to.dist > 0.0 || step == 0) {
        piece.verts.push_back(points[to.point]);
        piece.curvs.push_back(PartCurvature(arcs[s], d, to.dist));
      } else {
        // The touch is the ring's vertex just reached: the touch point
        // stands for it.
        piece.verts.back() = points[to.point];
      }
      break;
    }
    piece.verts.push_back(ring[s + 1]);
    piece.curvs.push_back(PartCurvature(arcs[s], d, arcs[s].Length()));
    s = (s + 1) % m;
    d = 0.0;
  }
  for (std::size_t k = 0; k < piece.verts.size(); ++k)
    piece.chain.Append(piece.verts[k], piece.curvs[k], false);
  piece.length = piece.chain.GeomLength();
  return piece;
}

bool Encloses(const PolyArc& loop) {
  const double length = loop.GeomLength();
  return length >= Region::BoundaryTolerance && loop.Area() > Region::BoundaryTolerance * length;
}

}  // namespace

bool PolygonTouches::InteriorDisconnected() const noexcept {
  return std::any_of(touches.begin(), touches.end(), [](const RingTouch& t) { return t.closesLoop; });
}

PolygonTouches TouchesOf(const RegionPolygon& polygon) {
  PolygonTouches out;
  if (polygon.Holes.empty()) return out;
  const unsigned ringCount = static_cast<unsigned>(polygon.Holes.size() + 1);
  struct Seg {
    unsigned ring, index;
    Arc arc;
  };
  std::vector<Seg> segs;
  std::vector<PlanBox> boxes;
  for (unsigned r = 0; r < ringCount; ++r) {
    const PolyArc& ring = RingOf(polygon, r);
    for (unsigned i = 0; i + 1 < ring.Length(); ++i) {
      const Point3d& p = ring[i];
      const Point3d& q = ring[i + 1];
      if (!(std::hypot(q.X - p.X, q.Y - p.Y) >= PlanDuplicateTolerance)) continue;
      segs.push_back({r, i, ring.ArcAt(i)});
      boxes.push_back(ContactBox(segs.back().arc));
    }
  }
  struct Hit {
    unsigned ring, segment;
    double dist;
    Point3d point;
    bool atVertex;
  };
  std::vector<Hit> hits;
  const auto hit = [&hits](const Seg& s, const Point3d& p) {
    const double length = s.arc.Length();
    double d = DistAlong(s.arc, p);
    const bool atEnd = p == s.arc.Point2();
    hits.push_back({s.ring, s.index, atEnd ? length : std::clamp(d, 0.0, length), p,
                    atEnd || p == s.arc.Point1()});
  };
  // Pairs of segments of different rings by the segment index (a sweep
  // along X alone would test every pair of a ring's long stretches that
  // share an X range).
  PackedRTree tree;
  tree.Build(boxes);
  for (std::size_t i = 0; i < segs.size(); ++i)
    tree.Search(boxes[i], [&](unsigned j) {
      if (j <= i || segs[i].ring == segs[j].ring) return;
      Point3d points[2];
      const int count = SegmentMeetings(segs[i].arc, segs[j].arc, points);
      for (int k = 0; k < count; ++k) {
        hit(segs[i], points[k]);
        hit(segs[j], points[k]);
      }
    });
  if (hits.empty()) return out;

  // Hits within the tolerance are one place (a vertex met by two segments,
  // the two crossings of nearly tangent arcs).
  std::vector<std::size_t> order(hits.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return hits[a].point.X < hits[b].point.X; });
  std::vector<std::size_t> parent(hits.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  for (std::size_t k = 0; k < order.size(); ++k)
    for (std::size_t j = k; j-- > 0 &&
                            hits[order[k]].point.X - hits[order[j]].point.X < CoincidenceTolerance;)
      if (NearInPlan(hits[order[k]].point, hits[order[j]].point))
        parent[Root(parent, order[k])] = Root(parent, order[j]);
  // Each place is given by a ring vertex there when there is one, so that
  // the touched ring is cut at that very vertex.
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<std::size_t> placeOf(hits.size(), none), chosen;
  for (const std::size_t k : order) {
    const std::size_t root = Root(parent, k);
    if (placeOf[root] == none) {
      placeOf[root] = chosen.size();
      chosen.push_back(k);
    } else if (hits[k].atVertex && !hits[chosen[placeOf[root]]].atVertex) {
      chosen[placeOf[root]] = k;
    }
  }
  for (const std::size_t k : chosen) out.points.push_back(hits[k].point);
  // One touch per ring and place, at the ring's first segment there.
  std::vector<RingTouch> touches;
  for (std::size_t k = 0; k < hits.size(); ++k) {
    const Hit& h = hits[k];
    RingTouch t;
    t.ring = h.ring;
    t.point = placeOf[Root(parent, k)];
    const PolyArc& ring = RingOf(polygon, h.ring);
    const unsigned m = ring.Length() - 1;
    t.segment = h.segment;
    t.dist = h.dist;
    if (!(t.dist < ring.ArcAt(t.segment).Length() - PlanDuplicateTolerance)) {
      t.segment = (t.segment + 1) % m;
      t.dist = 0.0;
    } else if (t.dist < PlanDuplicateTolerance) {
      t.dist = 0.0;
    }
    touches.push_back(t);
  }
  std::sort(touches.begin(), touches.end(), [](const RingTouch& a, const RingTouch& b) {
    return a.point != b.point ? a.point < b.point : a.ring < b.ring;
  });
  for (const RingTouch& t : touches)
    if (out.touches.empty() || out.touches.back().point != t.point ||
        out.touches.back().ring != t.ring)
      out.touches.push_back(t);
  MarkLoops(out, ringCount);
  return out;
}

namespace {

// The parts of a polygon whose interior is disconnected appended to
// `parts`; false, with nothing appended, when it is connected (or its rings
// do not merely touch, so that no cut is sound).
bool CutApart(const RegionPolygon& polygon, std::vector<RegionPolygon>& parts) {
  const PolygonTouches t = TouchesOf(polygon);
  if (!t.InteriorDisconnected()) return false;
  const unsigned ringCount = static_cast<unsigned>(polygon.Holes.size() + 1);
  std::vector<std::vector<RingTouch>> cuts(ringCount);
  for (const RingTouch& touch : t.touches)
    if (touch.closesLoop) cuts[touch.ring].push_back(touch);
  std::vector<PolyArc> loops;
  std::vector<Piece> pieces;
  for (unsigned r = 0; r < ringCount; ++r) {
    const PolyArc& ring = RingOf(polygon, r);
    std::vector<RingTouch>& c = cuts[r];
    if (c.empty()) {
      loops.push_back(ring);
      continue;
    }
    std::sort(c.begin(), c.end(), [](const RingTouch& a, const RingTouch& b) {
      return a.segment != b.segment ? a.segment < b.segment : a.dist < b.dist;
    });
    std::vector<Arc> arcs;
    for (unsigned i = 0; i + 1 < ring.Length(); ++i) arcs.push_back(ring.ArcAt(i));
    for (std::size_t k = 0; k < c.size(); ++k)
      pieces.push_back(MakePiece(ring, arcs, c[k], c[(k + 1) % c.size()], t.points));
  }
  // At each touch point the pieces leaving and arriving, by the direction
  // of a point a little along them: that sees the bend of arcs that are
  // tangent there, where the tangents alone tie.
  const std::size_t places = t.points.size();
  std::vector<double> reach(places, std::numeric_limits<double>::infinity());
  for (const Piece& p : pieces) {
    reach[p.from] = std::min(reach[p.from], p.length / 8);
    reach[p.to] = std::min(reach[p.to], p.length / 8);
  }
  struct Ray {
    double angle;
    std::size_t piece;
    bool leaving;
  };
  std::vector<std::vector<Ray>> rays(places);
  const auto angleTo = [&t](std::size_t place, const Point3d& q) {
    const Point3d& p = t.points[place];
    return std::atan2(q.Y - p.Y, q.X - p.X);
  };
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    rays[p.from].push_back({angleTo(p.from, p.chain.InterpolateDist(reach[p.from])), k, true});
    rays[p.to].push_back(
        {angleTo(p.to, p.chain.InterpolateDist(p.length - reach[p.to])), k, false});
  }
  // With the interior on the left, a piece arriving is followed by the
  // first piece leaving clockwise from it.
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<std::size_t> next(pieces.size(), none), prev(pieces.size(), none);
  for (std::vector<Ray>& around : rays) {
    std::sort(around.begin(), around.end(),
              [](const Ray& a, const Ray& b) { return a.angle < b.angle; });
    const std::size_t n = around.size();
    for (std::size_t k = 0; k < n; ++k) {
      if (around[k].leaving) continue;
      std::size_t j = (k + n - 1) % n;
      while (j != k && !around[j].leaving) j = (j + n - 1) % n;
      if (j == k || prev[around[j].piece] != none) {
        // Pieces that do not alternate round the point: not rings that
        // merely touch. Nothing is cut.
        return false;
      }
      next[around[k].piece] = around[j].piece;
      prev[around[j].piece] = around[k].piece;
    }
  }
  std::vector<char> used(pieces.size(), 0);
  std::vector<char> seen(places, 0);
  std::vector<std::size_t> ring;
  for (std::size_t start = 0; start < pieces.size(); ++start) {
    if (used[start]) continue;
    ring.clear();
    std::size_t k = start;
    do {
      used[k] = 1;
      ring.push_back(k);
      k = next[k];
    } while (k != start && !used[k]);
    if (k != start) return false;
    PolyArc face;
    bool repeats = false;
    for (const std::size_t q : ring) {
      const Piece& p = pieces[q];
      repeats = repeats || seen[p.from];
      seen[p.from] = 1;
      for (std::size_t v = face.Length() == 0 ? 0 : 1; v < p.verts.size(); ++v)
        face.Append(p.verts[v], p.curvs[v], false);
    }
    for (const std::size_t q : ring) seen[pieces[q].from] = 0;
    // A face through a point twice is split there into loops.
    if (repeats)
      SplitSelfCrossings(face, loops);
    else
      loops.push_back(std::move(face));
  }
  std::vector<PolyArc> kept;
  for (PolyArc& loop : loops)
    if (Encloses(loop)) kept.push_back(std::move(loop));
  const Region split = Region::FromRings(kept);
  parts.insert(parts.end(), split.Polygons().begin(), split.Polygons().end());
  return true;
}

}  // namespace

void SplitDisconnected(std::vector<RegionPolygon>& polygons) {
  std::vector<RegionPolygon> parts;
  std::size_t k = 0;
  for (; k < polygons.size(); ++k)
    if (!polygons[k].Holes.empty() && CutApart(polygons[k], parts)) break;
  if (k == polygons.size()) return;
  // Polygons before the first cut one keep their places; the rest follow
  // with their parts in place.
  std::vector<RegionPolygon> out;
  out.reserve(polygons.size() + parts.size());
  for (std::size_t q = 0; q < k; ++q) out.push_back(std::move(polygons[q]));
  for (RegionPolygon& p : parts) out.push_back(std::move(p));
  for (++k; k < polygons.size(); ++k) {
    parts.clear();
    if (!polygons[k].Holes.empty() && CutApart(polygons[k], parts))
      for (RegionPolygon& p : parts) out.push_back(std::move(p));
    else
      out.push_back(std::move(polygons[k]));
  }
  polygons = std::move(out);
}

}  // namespace KelLib::detail
