// A long chain whose outline crosses itself in one place (a switchback in
// a traverse): the outlines of the simple prefix and suffix are glued to
// the buffer of the part between them, so the overlay sees that part only.
// The cuts lie in the middle of straight segments, where both sides' square
// ends are the same edge, computed from the same numbers on both sides.
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/regions/detail/BufferSteps.h>
#include <kellib/regions/detail/RingSteps.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace KelLib::detail {

namespace {

// Segments i ... j - 1 of the chain, the first taken from the middle of
// segment i when `halfStart`, the last ending in the middle of segment
// j - 1 when `halfEnd` (both straight); ends inside the chain are cuts.
BufferChain PartOf(const BufferChain& chain, std::size_t i, std::size_t j, bool halfStart, bool halfEnd) {
  BufferChain p;
  p.origin = chain.origin;
  p.segs.assign(chain.segs.begin() + static_cast<std::ptrdiff_t>(i),
                chain.segs.begin() + static_cast<std::ptrdiff_t>(j));
  // The halves keep their segment's tangents, so their offsets at the cut
  // are the same points.
  const auto mid = [](const BufferSegment& g) { return PlanScale(PlanAdd(g.a, g.b), 0.5); };
  if (halfStart) p.segs.front().a = mid(chain.segs[i]);
  if (halfEnd) p.segs.back().b = mid(chain.segs[j - 1]);
  p.cutStart = i > 0 || chain.cutStart;
  p.cutEnd = j < chain.segs.size() || chain.cutEnd;
  return p;
}

// The square cut across the middle of straight segment g: its right and
// left ends, in the caller's coordinates, as the outlines compute them.
std::pair<Point3d, Point3d> CutEdge(const BufferChain& chain, const BufferSegment& g, double d) {
  const Point3d m = PlanScale(PlanAdd(g.a, g.b), 0.5);
  const Point3d right = PlanAdd(PlanAdd(m, PlanScale(PlanLeftNormal(g.StartTangent()), -d)), chain.origin);
  const Point3d left = PlanAdd(PlanAdd(m, PlanScale(PlanLeftNormal(g.StartTangent()), d)), chain.origin);
  return {right, left};
}

bool SameXY(const Point3d& a, const Point3d& b) { return a.X == b.X && a.Y == b.Y; }

// The segment of the closed ring that runs straight from p to q, or -1.
long EdgeIndex(const PolyArc& ring, const Point3d& p, const Point3d& q) {
  for (unsigned k = 0; k + 1 < ring.Length(); ++k)
    if (SameXY(ring[k], p) && SameXY(ring[k + 1], q) && ring.CurvatureAt(k) == 0.0) return k;
  return -1;
}

// Ring a without its edge ka, then ring b without its edge kb (the same
// edge, run the other way): the boundary of the two regions side by side.
PolyArc Glued(const PolyArc& a, unsigned ka, const PolyArc& b, unsigned kb) {
  const unsigned na = a.Length() - 1, nb = b.Length() - 1;
  PolyArc out;
  out.SetCapacity(na + nb);
  out.Append(a[(ka + 1) % na], 0.0, false);
  for (unsigned s = 1; s < na; ++s) {
    const unsigned k = (ka + s) % na;
    out.Append(a[(k + 1) % na], a.CurvatureAt(k), false);
  }
  for (unsigned s = 1; s < nb; ++s) {
    const unsigned k = (kb + s) % nb;
    out.Append(b[(k + 1) % nb], b.CurvatureAt(k), false);
  }
  out[out.Length() - 1] = out[0];
  return out;
}

// The ring without its vertices at `at` where two straight segments meet
// in line (a cut's ends, where the sides of both parts run on).
PolyArc WithoutJunctions(const PolyArc& ring, const std::vector<Point3d>& at) {
  const unsigned n = ring.Length() - 1;
  std::vector<bool> drop(n, false);
  bool any = false;
  for (unsigned k = 1; k < n; ++k) {
    const Point3d& v = ring[k];
    bool listed = false;
    for (const Point3d& p : at) listed = listed || SameXY(v, p);
    if (!listed || ring.CurvatureAt(k - 1) != 0.0 || ring.CurvatureAt(k) != 0.0) continue;
    const Point3d u = PlanSub(v, ring[k - 1]), w = PlanSub(ring[k + 1], v);
    const double lu = std::sqrt(PlanDot(u, u)), lw = std::sqrt(PlanDot(w, w));
    if (PlanDot(u, w) > 0 && std::fabs(PlanCross(u, w)) <= 1e-12 * lu * lw) drop[k] = any = true;
  }
  if (!any) return ring;
  PolyArc out;
  out.SetCapacity(n + 1);
  out.Append(ring[0], 0.0, false);
  double curvature = 0.0;
  for (unsigned k = 1; k <= n; ++k) {
    curvature = ring.CurvatureAt(k - 1);
    if (k < n && drop[k]) continue;
    out.Append(ring[k], curvature, false);
  }
  return out;
}

struct Edge {
  Arc arc;
  PlanBox box;
};

// A box around segment k of the ring, from its ends grown by its sagitta
// (which bounds an arc's reach beyond its chord's box, even past a half
// circle) and the contact tolerance.
PlanBox RoughBox(const PolyArc& ring, unsigned k) {
  const Point3d& p = ring[k];
  const Point3d& q = ring[k + 1];
  const double grow = std::fabs(ring.CurvatureAt(k)) + CoincidenceTolerance;
  return PlanBox{std::min(p.X, q.X) - grow, std::max(p.X, q.X) + grow, std::min(p.Y, q.Y) - grow,
                 std::max(p.Y, q.Y) + grow};
}

PlanBox RoughBox(const PolyArc& ring) {
  PlanBox all = RoughBox(ring, 0);
  for (unsigned k = 1; k + 1 < ring.Length(); ++k) {
    const PlanBox b = RoughBox(ring, k);
    all = PlanBox{std::min(all.MinX, b.MinX), std::max(all.MaxX, b.MaxX), std::min(all.MinY, b.MinY),
                  std::max(all.MaxY, b.MaxY)};
  }
  return all;
}

// The edges of the ring but `skip` (a cut edge, shared with the other
// side) that may come near `near`.
void EdgesOf(const PolyArc& ring, std::vector<Edge>& edges, long skip, const PlanBox& near) {
  for (unsigned k = 0; k + 1 < ring.Length(); ++k) {
    if (static_cast<long>(k) == skip || !RoughBox(ring, k).Meets(near)) continue;
    const Arc a = ring.ArcAt(k);
    edges.push_back({a, ContactBox(a)});
  }
}

// Whether an edge of a meets an edge of b anywhere but at the given points
// (the ends of the cut edges they share, where their neighbours meet).
bool EdgesMeet(const std::vector<Edge>& a, const std::vector<Edge>& b, const std::vector<Point3d>& allowed) {
  if (a.empty() || b.empty()) return false;
  std::vector<PlanBox> boxes;
  std::vector<const Edge*> edges;
  const std::size_t fromA = a.size();
  for (const std::vector<Edge>* list : {&a, &b})
    for (const Edge& e : *list) {
      boxes.push_back(e.box);
      edges.push_back(&e);
    }
  return FirstMeetingPair(boxes, [&](std::size_t i, std::size_t j) {
    if ((i < fromA) == (j < fromA)) return false;
    Point3d pts[2];
    const int count = PieceCrossings(edges[i]->arc, edges[j]->arc, pts);
    for (int k = 0; k < count; ++k) {
      bool ok = false;
      for (const Point3d& p : allowed) ok = ok || pts[k].DistanceToXY(p) < CoincidenceTolerance;
      if (!ok) return true;
    }
    return false;
  });
}

// The buffer of a part through the usual steps.
Region PartBuffer(const BufferChain& part, double d, const BufferStyle& style) {
  PolyArc ring;
  if (OpenChainOutline(part, d, style, ring)) return Region(ring);
  std::vector<Region> bands;
  BufferBands(part, d, style, bands);
  return UnionOfPieces(nullptr, bands);
}

}  // namespace

bool SplicedBuffer(const BufferChain& chain, double d, const BufferStyle& style, Region& result) {
  const std::size_t m = chain.segs.size();
  if (chain.closed || m < 64) return false;
  std::vector<std::size_t> straight;
  for (std::size_t k = 1; k + 1 < m; ++k)
    if (!chain.segs[k].bent) straight.push_back(k);
  if (straight.size() < 2) return false;
  // The straight segments just outside the trouble's span, moved out
  // while the outline of the part on either side still goes wrong (it
  // may, beyond a corner not cut locally, or at its cut).
  std::size_t from = 0, to = 0;
  if (!OutlineCrossingSpan(chain, d, style, from, to)) return false;
  std::size_t px = 0, sx = straight.size() - 1;
  PolyArc prefix, suffix;
  for (int round = 0;; ++round) {
    if (round == 8 || straight.front() >= from || straight.back() <= to) return false;
    px = 0;
    sx = straight.size() - 1;
    while (px + 1 < straight.size() && straight[px + 1] < from) ++px;
    while (sx > 0 && straight[sx - 1] > to) --sx;
    std::size_t f = 0, t = 0;
    const BufferChain pre = PartOf(chain, 0, straight[px] + 1, false, true);
    if (!OpenChainOutline(pre, d, style, prefix)) {
      if (!OutlineCrossingSpan(pre, d, style, f, t)) return false;
      from = std::min(from, f);
      continue;
    }
    const BufferChain suf = PartOf(chain, straight[sx], m, true, false);
    if (!OpenChainOutline(suf, d, style, suffix)) {
      if (!OutlineCrossingSpan(suf, d, style, f, t)) return false;
      to = std::max(to, straight[sx] + t);
      continue;
    }
    break;
  }
  if (px >= sx) return false;
  // Each side pulled back (by steps doubling) until the middle's buffer
  // keeps its cut there on its boundary and meets that side only at it
  // (the middle's buffer may reach over a cut, the outline of a part near
  // a crossing into the middle).
  std::size_t pi = px, si = sx, stepP = 2, stepS = 2;
  const double inf = std::numeric_limits<double>::infinity();
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::size_t kp = straight[pi], ks = straight[si];
    const auto [pr, pl] = CutEdge(chain, chain.segs[kp], d);
    const auto [sr, sl] = CutEdge(chain, chain.segs[ks], d);
    const long ePrefix = EdgeIndex(prefix, pr, pl), eSuffix = EdgeIndex(suffix, sl, sr);
    if (ePrefix < 0 || eSuffix < 0) return false;
    const Region middle = PartBuffer(PartOf(chain, kp, ks + 1, true, true), d, style);
    bool badP = true, badS = true;
    if (middle.PolygonCount() == 1) {
      const RegionPolygon& q = middle.Polygons().front();
      const long eStart = EdgeIndex(q.Outer, pl, pr), eEnd = EdgeIndex(q.Outer, sr, sl);
      // Only the edges of a side that come near the other are made.
      const PlanBox all{-inf, inf, -inf, inf};
      const PlanBox qBox = RoughBox(q.Outer);
      std::vector<Edge> eqp, eqs, ep, es;
      if (eStart >= 0) {
        EdgesOf(q.Outer, eqp, eStart, all);
        for (const PolyArc& h : q.Holes) EdgesOf(h, eqp, -1, all);
        EdgesOf(prefix, ep, ePrefix, qBox);
        badP = EdgesMeet(ep, eqp, {pr, pl});
      }
      if (eEnd >= 0) {
        EdgesOf(q.Outer, eqs, eEnd, all);
        for (const PolyArc& h : q.Holes) EdgesOf(h, eqs, -1, all);
        EdgesOf(suffix, es, eSuffix, qBox);
        badS = EdgesMeet(es, eqs, {sr, sl});
      }
      if (!badP && !badS) {
        ep.clear();
        es.clear();
        EdgesOf(prefix, ep, ePrefix, RoughBox(suffix));
        EdgesOf(suffix, es, eSuffix, RoughBox(prefix));
        if (EdgesMeet(ep, es, {})) badP = badS = true;
      }
      if (!badP && !badS) {
        PolyArc outer = Glued(q.Outer, static_cast<unsigned>(eStart), prefix, static_cast<unsigned>(ePrefix));
        const long e2 = EdgeIndex(outer, sr, sl);
        if (e2 < 0) return false;
        outer = Glued(outer, static_cast<unsigned>(e2), suffix, static_cast<unsigned>(eSuffix));
        result = Region(WithoutJunctions(outer, {pr, pl, sr, sl}), q.Holes);
        return true;
      }
    }
    if (badP) {
      if (pi == 0) return false;
      pi = pi > stepP ? pi - stepP : 0;
      stepP *= 2;
      if (!OpenChainOutline(PartOf(chain, 0, straight[pi] + 1, false, true), d, style, prefix)) return false;
    }
    if (badS) {
      if (si + 1 == straight.size()) return false;
      si = std::min(straight.size() - 1, si + stepS);
      stepS *= 2;
      if (!OpenChainOutline(PartOf(chain, straight[si], m, true, false), d, style, suffix)) return false;
    }
  }
  return false;
}

}  // namespace KelLib::detail
