// The offset outline of a chain's sides: lines moved sideways, arcs made
// concentric, joined on the outside of each turn by an arc about the vertex
// (or a mitre or bevel) and cut on the inside where the two offset elements
// cross. Everything is computed relative to the chain's first vertex.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/index/PlanBox.h>
#include <kellib/regions/detail/BufferSteps.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace KelLib::detail {

namespace {

// Below this radius (relative to the distance) an offset arc counts as
// shrunk to nothing: the local outline gives up and the pieces serve.
constexpr double ShrunkRadius = 1e-9;
// A turn this close to a reversal (the sine of what it lacks) has no inside
// corner to cut.
constexpr double HairpinSine = 1e-9;
// A crossing of two offset elements counts when it lies this close to both
// (plan distance; the outline is built near the origin).
constexpr double OnElement = 1e-6;

double Dist(const Point3d& a, const Point3d& b) {
  const double dx = a.X - b.X, dy = a.Y - b.Y;
  return std::sqrt(dx * dx + dy * dy);
}
Point3d UnitOf(const Point3d& v) {
  const double l = std::sqrt(v.X * v.X + v.Y * v.Y);
  return l > 0 ? PlanPoint(v.X / l, v.Y / l) : PlanPoint(0, 0);
}

// The angle swept from direction a0 to the direction of v about the
// origin, in travel direction, in [0, 2 pi).
double SweptTo(double a0, const Point3d& v, bool ccw) {
  double phi = std::atan2(v.Y, v.X) - a0;
  if (!ccw) phi = -phi;
  phi = std::fmod(phi, TwoPi);
  if (phi < 0) phi += TwoPi;
  return phi;
}

// One element of a side outline: a straight piece p->q, or an arc about c
// of radius R from direction a0 sweeping sw in travel direction.
struct Elem {
  bool bent = false;
  Point3d p, q;
  Point3d c;  // an arc's centre; a straight piece's direction before trimming
  double R = 0.0;
  bool ccw = false;
  double a0 = 0.0, sw = 0.0;
  bool fixed = false;     // a join or cap: never trimmed, curvature known
  double fixedCurv = 0.0;
  std::size_t seg = 0;    // the chain segment (or the vertex it starts at) it comes from

  double Curvature() const {
    if (!bent) return 0.0;
    return fixed ? fixedCurv : ArcSagitta(R, sw, ccw);
  }
  Arc AsArc() const { return Arc(Curvature(), Line(p, q)); }
  void Reverse() {
    std::swap(p, q);
    if (bent) {
      a0 = a0 + (ccw ? sw : -sw);
      ccw = !ccw;
      fixedCurv = -fixedCurv;
    } else {
      c = PlanScale(c, -1.0);
    }
  }
  // Moves the start to x (on the element); false when x is not on it.
  bool TrimStart(const Point3d& x) {
    if (bent) {
      double phi = SweptTo(a0, PlanSub(x, c), ccw);
      if (phi > sw && (TwoPi - phi) * R < OnElement) phi = 0.0;  // just before the start
      if (phi > sw) return false;
      a0 = std::atan2(x.Y - c.Y, x.X - c.X);
      sw -= phi;
    }
    p = x;
    return true;
  }
  bool TrimEnd(const Point3d& x) {
    if (bent) {
      const double phi = SweptTo(a0, PlanSub(x, c), ccw);
      if (phi > sw) return false;
      sw = phi;
    }
    q = x;
    return true;
  }
  // Still running the way it did (trimming from both ends may overrun).
  bool Intact() const {
    if (bent) return sw > 0;
    return PlanDot(PlanSub(q, p), c) > 0;
  }
};

Elem LineElem(const Point3d& p, const Point3d& q) {
  Elem e;
  e.p = p;
  e.q = q;
  e.c = UnitOf(PlanSub(q, p));
  return e;
}
Elem ArcElem(const Point3d& c, double R, bool ccw, double a0, double sw) {
  Elem e;
  e.bent = true;
  e.c = c;
  e.R = R;
  e.ccw = ccw;
  e.a0 = a0;
  e.sw = sw;
  e.p = PlanAdd(c, PlanScale(PlanDirection(a0), R));
  e.q = PlanAdd(c, PlanScale(PlanDirection(a0 + (ccw ? sw : -sw)), R));
  return e;
}

// An arc about c from p to q over `sw` (at most a half circle) that is
// never trimmed (joins and caps), with its curvature given: no angle is
// needed.
Elem FixedArc(const Point3d& c, const Point3d& p, const Point3d& q, double R, double sw, bool ccw,
              double curvature) {
  Elem e;
  e.bent = true;
  e.fixed = true;
  e.fixedCurv = curvature;
  e.c = c;
  e.R = R;
  e.ccw = ccw;
  e.sw = sw;
  e.p = p;
  e.q = q;
  return e;
}

// The offset of a segment to side s (+1 left, -1 right); false when an arc
// shrinks to nothing.
bool OffsetOf(const BufferSegment& g, double d, double s, Elem& e) {
  if (!g.bent) {
    const Point3d n = PlanScale(PlanLeftNormal(g.StartTangent()), s * d);
    e = LineElem(PlanAdd(g.a, n), PlanAdd(g.b, n));
    return true;
  }
  // An anticlockwise arc has its centre on the left.
  const double R = g.r + (g.ccw ? -s : s) * d;
  if (!(R > ShrunkRadius * d)) return false;
  e = ArcElem(g.c, R, g.ccw, g.a0, g.sweep);
  return true;
}

// The join elements on the outside of a turn at v from p1 (offset point of
// the incoming side, tangent tin) to p2 (outgoing, tangent tout); the turn
// is given by the tangents' cross and dot products (sine and cosine), so
// no angle is computed.
void OuterJoin(const Point3d& v, const Point3d& p1, const Point3d& p2, const Point3d& tin,
               const Point3d& tout, double cross, double dot, double d, const BufferStyle& style,
               std::vector<Elem>& out) {
  const double sine = std::fabs(cross);
  // Half the turn: cosine, sine and tangent, stable for small turns.
  const double cosHalf = std::sqrt(std::max(0.0, 0.5 * (1.0 + dot)));
  const double sinHalf = cosHalf > 0 ? 0.5 * sine / cosHalf : 1.0;
  if (style.Joins == BufferJoins::Round) {
    // The sagitta d (1 - cos(turn / 2)) from tan(turn / 4).
    const double t2 = sinHalf / cosHalf;
    const double t4 = t2 / (1.0 + std::sqrt(1.0 + t2 * t2));
    const double sag = 2.0 * d * t4 * t4 / (1.0 + t4 * t4);
    const bool ccw = cross > 0;
    out.push_back(FixedArc(v, p1, p2, d, 1.0, ccw, ccw ? -sag : sag));
    return;
  }
  if (style.Joins == BufferJoins::Mitre) {
    if (1.0 <= style.MitreLimit * cosHalf) {
      // The tangents' crossing: p1 + x tin with x = d tan(turn / 2).
      const Point3d m = PlanAdd(p1, PlanScale(tin, d * sinHalf / cosHalf));
      out.push_back(LineElem(p1, m));
      out.push_back(LineElem(m, p2));
      return;
    }
    // Cut square at MitreLimit * d from the vertex along the bisector.
    const double x = d * (style.MitreLimit - cosHalf) / sinHalf;
    if (x > 0) {
      const Point3d m1 = PlanAdd(p1, PlanScale(tin, x));
      const Point3d m2 = PlanSub(p2, PlanScale(tout, x));
      out.push_back(LineElem(p1, m1));
      out.push_back(LineElem(m1, m2));
      out.push_back(LineElem(m2, p2));
      return;
    }
  }
  out.push_back(LineElem(p1, p2));
}

// Joins element `next` to the side built so far (whose last element ends
// at the incoming offset point) at vertex v. False when the inside corner
// cannot be cut locally.
bool Join(std::vector<Elem>& side, Elem& next, const Point3d& v, const Point3d& tin,
          const Point3d& tout, double s, double d, const BufferStyle& style) {
  Elem& prev = side.back();
  const double cross = PlanCross(tin, tout), dot = PlanDot(tin, tout);
  if (Dist(prev.q, next.p) < PlanDuplicateTolerance) {
    next.p = prev.q;
    return true;
  }
  if (dot < 0 && std::fabs(cross) < HairpinSine) return false;
  if (s * cross < 0) {  // the outside of the turn
    const Point3d p1 = prev.q;  // the join appends to `side`
    const std::size_t at = side.size();
    OuterJoin(v, p1, next.p, tin, tout, cross, dot, d, style, side);
    side.back().q = next.p;
    // A mitre's legs run on along the sides' tangents: where a side is
    // straight, its leg is the side lengthened, with no vertex between.
    if (side.size() - at >= 2) {
      if (!next.bent) {
        next.p = side.back().p;
        side.pop_back();
      }
      Elem& before = side[at - 1];
      if (!before.bent) {
        before.q = side[at].q;
        side.erase(side.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
    return true;
  }
  // The inside: cut both at their crossing nearest the vertex.
  if (!prev.bent && !next.bent) {
    const Point3d u = PlanSub(prev.q, prev.p), w = PlanSub(next.q, next.p);
    const double den = PlanCross(u, w);
    if (den == 0.0) return false;
    const Point3d r = PlanSub(next.p, prev.p);
    const double t = PlanCross(r, w) / den, k = PlanCross(r, u) / den;
    // On both pieces, within the rounding of the parameters.
    if (!(t > 0 && t <= 1 + 1e-12 && k >= -1e-12 && k < 1)) return false;
    const Point3d x = PlanAdd(prev.p, PlanScale(u, std::min(t, 1.0)));
    prev.q = x;
    next.p = x;
    return true;
  }
  const Arc a = prev.AsArc(), b = next.AsArc();
  Point3d pts[2];
  const int count = a.Crossing(b, pts);
  int best = -1;
  for (int k = 0; k < count; ++k) {
    if (!(a.SegmOfArcDistance(pts[k], nullptr) < OnElement) ||
        !(b.SegmOfArcDistance(pts[k], nullptr) < OnElement))
      continue;
    if (best < 0 || Dist(pts[k], v) < Dist(pts[best], v)) best = k;
  }
  if (best < 0) return false;
  const Point3d x = PlanPoint(pts[best].X, pts[best].Y);
  if (!prev.TrimEnd(x) || !next.TrimStart(x)) return false;
  next.p = prev.q;
  return prev.Intact() && next.Intact();
}

// The elements of one side of the chain (s = +1 left, -1 right), joined at
// the inner vertices, and at the closing vertex too for a closed chain.
// On a failure at segment i or at its start, *lo and *hi (when given)
// widen to take in the segments there.
bool SideElements(const BufferChain& chain, double d, double s, const BufferStyle& style,
                  std::vector<Elem>& side, std::size_t* lo = nullptr, std::size_t* hi = nullptr) {
  const std::size_t m = chain.segs.size();
  const auto failAt = [&](std::size_t i, bool vertex) {
    if (lo != nullptr) *lo = std::min(*lo, vertex ? i - 1 : i);
    if (hi != nullptr) *hi = std::max(*hi, i);
    return false;
  };
  side.clear();
  side.reserve(2 * m + 2);
  Elem first;
  if (!OffsetOf(chain.segs[0], d, s, first)) return failAt(0, false);
  side.push_back(first);
  for (std::size_t i = 1; i < m; ++i) {
    Elem e;
    if (!OffsetOf(chain.segs[i], d, s, e)) return failAt(i, false);
    const std::size_t before = side.size();
    if (!Join(side, e, chain.segs[i].a, chain.segs[i - 1].EndTangent(), chain.segs[i].StartTangent(), s,
              d, style))
      return failAt(i, true);
    for (std::size_t k = before; k < side.size(); ++k) side[k].seg = i;
    e.seg = i;
    side.push_back(e);
  }
  if (chain.closed) {
    // The closing vertex joins the last element to the first; a cut there
    // moves the first element's start.
    Elem head = side.front();
    if (!Join(side, head, chain.segs[0].a, chain.segs[m - 1].EndTangent(), chain.segs[0].StartTangent(),
              s, d, style))
      return false;
    if (!head.Intact()) return false;
    side.front() = head;
    side.back().q = head.p;
  }
  for (const Elem& e : side)
    if (!e.Intact() && !(e.bent == false && Dist(e.p, e.q) == 0.0)) return false;
  return true;
}

// An element's plan box grown by the contact tolerance: an arc of at most
// a half circle lies within its chord's box grown by its sagitta, a longer
// one within its circle's box.
PlanBox ContactBoxOf(const Elem& e) {
  double grow = CoincidenceTolerance;
  PlanBox b{std::min(e.p.X, e.q.X), std::max(e.p.X, e.q.X), std::min(e.p.Y, e.q.Y), std::max(e.p.Y, e.q.Y)};
  if (e.bent) {
    if (e.sw > Pi) {
      b = PlanBox{e.c.X - e.R, e.c.X + e.R, e.c.Y - e.R, e.c.Y + e.R};
    } else {
      grow += std::fabs(e.Curvature());
    }
  }
  return PlanBox{b.MinX - grow, b.MaxX + grow, b.MinY - grow, b.MaxY + grow};
}

}  // namespace

int PieceCrossings(const Arc& a, const Arc& b, Point3d (&pts)[2]) {
  if (!a.IsBent() && !b.IsBent()) {
    return a.Crossing2d(b, pts[0], true) != PointContainment::Outside ? 1 : 0;
  }
  if (!b.IsBent()) return a.Crossing(static_cast<const Line&>(b), pts);
  if (!a.IsBent()) return b.Crossing(static_cast<const Line&>(a), pts);
  return a.Crossing(b, pts);
}

namespace {

// Sorts the keys, which come in long ascending or descending runs (an
// outline follows its chain), by merging the runs.
void SortRuns(std::vector<std::pair<double, unsigned>>& keys) {
  std::vector<std::size_t> bounds{0};
  const std::size_t n = keys.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i + 1;
    if (j < n && keys[j].first < keys[i].first) {
      while (j < n && keys[j].first < keys[j - 1].first) ++j;
      std::reverse(keys.begin() + static_cast<std::ptrdiff_t>(i), keys.begin() + static_cast<std::ptrdiff_t>(j));
    } else {
      while (j < n && !(keys[j].first < keys[j - 1].first)) ++j;
    }
    bounds.push_back(j);
    i = j;
  }
  // Short runs (a zigzag) are not worth merging one by one.
  if (bounds.size() > n / 8 + 2) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  while (bounds.size() > 2) {
    std::vector<std::size_t> next{0};
    for (std::size_t k = 0; k + 2 < bounds.size(); k += 2) {
      std::inplace_merge(keys.begin() + static_cast<std::ptrdiff_t>(bounds[k]),
                         keys.begin() + static_cast<std::ptrdiff_t>(bounds[k + 1]),
                         keys.begin() + static_cast<std::ptrdiff_t>(bounds[k + 2]));
      next.push_back(bounds[k + 2]);
    }
    if (bounds.size() % 2 == 0) next.push_back(bounds.back());
    bounds.swap(next);
  }
}

// Whether the closed chain of pieces crosses or touches itself anywhere but
// where neighbours share their end: the outline is then no buffer boundary.
// Pieces are swept along the axis on which the outline spreads further.
template <class Found>
bool VisitCrossings(const std::vector<const Elem*>& ring, Found&& found);

bool CrossesItself(const std::vector<const Elem*>& ring) {
  return VisitCrossings(ring, [](std::size_t, std::size_t) { return true; });
}

// Calls found(i, j) for pieces i and j of the ring that cross or touch
// (as CrossesItself judges), until it returns true; returns whether it
// did. Rings of fewer than three pieces count as crossing, with i = j = 0.
template <class Found>
bool VisitCrossings(const std::vector<const Elem*>& ring, Found&& found) {
  const std::size_t m = ring.size();
  if (m < 2) return found(0, 0);
  if (m == 2) {
    // Two arcs sharing both ends (a circle in two halves): any other
    // common point is a crossing; two straight pieces enclose nothing.
    const Arc a = ring[0]->AsArc(), b = ring[1]->AsArc();
    if (!a.IsBent() || !b.IsBent()) return found(0, 1);
    Point3d pts[2];
    const int count = a.Crossing(b, pts);
    for (int i = 0; i < count; ++i)
      if (Dist(pts[i], a.Point1()) >= CoincidenceTolerance && Dist(pts[i], a.Point2()) >= CoincidenceTolerance)
        return found(0, 1);
    return false;
  }
  std::vector<PlanBox> boxes;
  boxes.reserve(m);
  PlanBox all{0, 0, 0, 0};
  for (std::size_t k = 0; k < m; ++k) {
    boxes.push_back(ContactBoxOf(*ring[k]));
    const PlanBox& b = boxes.back();
    all = k == 0 ? b : PlanBox{std::min(all.MinX, b.MinX), std::max(all.MaxX, b.MaxX), std::min(all.MinY, b.MinY),
                               std::max(all.MaxY, b.MaxY)};
  }
  const auto near = [](const Point3d& p, const Point3d& q) { return Dist(p, q) < CoincidenceTolerance; };
  // Neighbours meet at their shared end; a straight pair doubling back, or
  // an arc meeting its neighbour again, crosses.
  for (std::size_t k = 0; k < m; ++k) {
    // A join or cap meets its neighbours tangentially: a line or another
    // circle touching a circle meets it nowhere else.
    if (ring[k]->fixed || ring[(k + 1) % m]->fixed) continue;
    const Arc a = ring[k]->AsArc(), b = ring[(k + 1) % m]->AsArc();
    if (!a.IsBent() && !b.IsBent()) {
      if ((a.PointOnLine2d(b.Point2()) || b.PointOnLine2d(a.Point1())) && found(k, (k + 1) % m)) return true;
      continue;
    }
    Point3d pts[2];
    const int count = PieceCrossings(a, b, pts);
    for (int i = 0; i < count; ++i)
      if (!near(pts[i], b.Point1())) {
        if (found(k, (k + 1) % m)) return true;
        break;
      }
  }
  const bool alongY = all.MaxY - all.MinY > all.MaxX - all.MinX;
  std::vector<std::pair<double, unsigned>> keys;
  keys.reserve(m);
  for (std::size_t k = 0; k < m; ++k)
    keys.emplace_back(alongY ? boxes[k].MinY : boxes[k].MinX, static_cast<unsigned>(k));
  SortRuns(keys);
  for (std::size_t oi = 0; oi < m; ++oi) {
    const unsigned i = keys[oi].second;
    const PlanBox& bi = boxes[i];
    const double hi = alongY ? bi.MaxY : bi.MaxX;
    for (std::size_t oj = oi + 1; oj < m && keys[oj].first <= hi; ++oj) {
      const unsigned j = keys[oj].second;
      const std::size_t gap = i > j ? i - j : j - i;
      if (gap == 1 || gap == m - 1 || !bi.Meets(boxes[j])) continue;
      Point3d pts[2];
      if (PieceCrossings(ring[i]->AsArc(), ring[j]->AsArc(), pts) > 0 && found(i, j)) return true;
    }
  }
  return false;
}

// The elements as a ring (or chain) in the caller's coordinates.
void AppendElements(const std::vector<Elem>& elems, const Point3d& origin, PolyArc& out) {
  for (const Elem& e : elems) {
    if (out.Length() == 0) out.Append(PlanAdd(e.p, origin), 0.0, false);
    out.Append(PlanAdd(e.q, origin), e.Curvature(), false);
  }
}

Elem CapElem(const Point3d& v, const Point3d& from, const Point3d& to, double d, BufferEnds ends) {
  if (ends == BufferEnds::Flat) return LineElem(from, to);
  // A half circle about the end vertex, anticlockwise (the ring runs so).
  return FixedArc(v, from, to, d, Pi, true, -d);
}

}  // namespace

namespace {

// The directions of travel at the segment's ends.
void SetTangents(BufferSegment& g) {
  if (!g.bent) {
    g.ta = g.tb = UnitOf(PlanSub(g.b, g.a));
    return;
  }
  const Point3d u = UnitOf(PlanSub(g.a, g.c)), w = UnitOf(PlanSub(g.b, g.c));
  g.ta = g.ccw ? PlanPoint(-u.Y, u.X) : PlanPoint(u.Y, -u.X);
  g.tb = g.ccw ? PlanPoint(-w.Y, w.X) : PlanPoint(w.Y, -w.X);
}

}  // namespace

void CheckBufferArguments(double dist, const BufferStyle& style) {
  if (!std::isfinite(dist)) throw KelExpRange("buffer distance is not finite", __LINE__, KELLIB_FILE);
  if (!std::isfinite(style.MitreLimit) || style.MitreLimit < 0)
    throw KelExpRange("mitre limit is negative or not finite", __LINE__, KELLIB_FILE);
}

void CheckBufferReach(double size, double dist, const BufferStyle& style) {
  // A mitre point lies at most MitreLimit times the distance from its
  // vertex, and at most 2 / HairpinSine times (sharper turns are not cut
  // locally, and the pieces' wedges are no longer).
  const double mitre =
      style.Joins == BufferJoins::Mitre ? std::min(std::max(1.0, style.MitreLimit), 2.0 / HairpinSine) : 1.0;
  const double span = size + 2.0 * std::fabs(dist) * mitre;
  if (std::isfinite(16.0 * span * span)) return;
  char text[128];
  std::snprintf(text, sizeof text, "buffer: distance %g is too large for a result of finite area", dist);
  throw KelExpRange(text, __LINE__, KELLIB_FILE);
}

BufferChain BufferChainOf(const PolyArc& chain, bool closed) {
  const unsigned n = chain.Length();
  for (unsigned i = 0; i < n; ++i) {
    const Point3d& p = chain[i];
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
      char text[96];
      std::snprintf(text, sizeof text, "buffer: vertex %u has a coordinate that is not finite", i);
      throw KelExpRange(text, __LINE__, KELLIB_FILE);
    }
  }
  for (unsigned i = 0; i + 1 < n; ++i)
    if (!std::isfinite(chain.CurvatureAt(i))) {
      char text[96];
      std::snprintf(text, sizeof text, "buffer: segment %u has a curvature that is not finite", i);
      throw KelExpRange(text, __LINE__, KELLIB_FILE);
    }
  PolyArc copy(chain);
  copy.RemoveSuccessiveXYDups(PlanDuplicateTolerance);
  const unsigned m = copy.Length();
  if (m < 2 || (closed && m < 3))
    throw KelExpRange("buffer: the chain has fewer than two distinct vertices", __LINE__, KELLIB_FILE);
  BufferChain out;
  out.origin = PlanPoint(copy[0].X, copy[0].Y);
  out.closed = closed;
  out.segs.reserve(m - 1);
  for (unsigned i = 0; i + 1 < m; ++i) {
    BufferSegment g;
    g.a = PlanSub(copy[i], out.origin);
    g.b = PlanSub(copy[i + 1], out.origin);
    const Arc arc(copy.CurvatureAt(i), Line(g.a, g.b));
    if (arc.IsBent()) {
      g.bent = true;
      g.c = arc.Center();
      g.c.Z = 0.0;
      g.r = arc.Radius();
      g.ccw = arc.curvature < 0;
      g.a0 = std::atan2(g.a.Y - g.c.Y, g.a.X - g.c.X);
      g.sweep = arc.CenterAngle();
      if (!std::isfinite(g.r) || !std::isfinite(g.c.X) || !std::isfinite(g.c.Y) || !(g.sweep > 0))
        g.bent = false;  // no usable circle: the chord stands in
    }
    out.segs.push_back(g);
  }
  if (closed) {
    // A closed chain ends where it began: the last segment reaches vertex 0.
    out.segs.back().b = out.segs.front().a;
  }
  for (BufferSegment& g : out.segs) SetTangents(g);
  return out;
}

bool RingSideOutline(const BufferChain& chain, double d, bool left, const BufferStyle& style,
                     PolyArc& ring) {
  std::vector<Elem> side;
  if (!SideElements(chain, d, left ? 1.0 : -1.0, style, side)) return false;
  std::vector<const Elem*> order;
  order.reserve(side.size());
  for (const Elem& e : side) order.push_back(&e);
  if (CrossesItself(order)) return false;
  ring = PolyArc();
  ring.SetCapacity(static_cast<unsigned>(side.size() + 1));
  AppendElements(side, chain.origin, ring);
  ring.RemoveSuccessiveXYDups(PlanDuplicateTolerance);
  // Exactly closed: the last vertex is the first.
  if (ring.Length() < 3) return false;
  ring[ring.Length() - 1] = ring[0];
  return true;
}

namespace {

// The pieces of an open chain's outline in order: the right side on, the
// end cap, the left side back, the start cap. False when a side cannot be
// made (*lo and *hi then take in the segments where, as SideElements).
struct OpenOutline {
  std::vector<Elem> right, left;
  Elem endCap, startCap;
  std::vector<const Elem*> order;
  bool Make(const BufferChain& chain, double d, const BufferStyle& style, std::size_t* lo = nullptr,
            std::size_t* hi = nullptr) {
    const bool rightMade = SideElements(chain, d, -1.0, style, right, lo, hi);
    // Where the trouble is sought, both sides tell.
    if (!rightMade && lo == nullptr) return false;
    if (!SideElements(chain, d, 1.0, style, left, lo, hi) || !rightMade) return false;
    for (Elem& e : left) e.Reverse();
    endCap = CapElem(chain.segs.back().b, right.back().q, left.back().p, d,
                     chain.cutEnd ? BufferEnds::Flat : style.Ends);
    startCap = CapElem(chain.segs.front().a, left.front().q, right.front().p, d,
                       chain.cutStart ? BufferEnds::Flat : style.Ends);
    endCap.seg = chain.segs.size() - 1;
    startCap.seg = 0;
    order.reserve(right.size() + left.size() + 2);
    for (const Elem& e : right) order.push_back(&e);
    order.push_back(&endCap);
    for (auto e = left.rbegin(); e != left.rend(); ++e) order.push_back(&*e);
    order.push_back(&startCap);
    return true;
  }
};

}  // namespace

bool OpenChainOutline(const BufferChain& chain, double d, const BufferStyle& style, PolyArc& ring) {
  OpenOutline outline;
  if (!outline.Make(chain, d, style) || CrossesItself(outline.order)) return false;
  const std::vector<const Elem*>& order = outline.order;
  ring = PolyArc();
  ring.SetCapacity(static_cast<unsigned>(order.size() + 1));
  ring.Append(PlanAdd(order.front()->p, chain.origin), 0.0, false);
  for (const Elem* e : order) ring.Append(PlanAdd(e->q, chain.origin), e->Curvature(), false);
  ring.RemoveSuccessiveXYDups(PlanDuplicateTolerance);
  if (ring.Length() < 3) return false;
  ring[ring.Length() - 1] = ring[0];
  return true;
}

bool OutlineCrossingSpan(const BufferChain& chain, double d, const BufferStyle& style, std::size_t& lo,
                         std::size_t& hi) {
  const std::size_t m = chain.segs.size();
  lo = m;
  hi = 0;
  if (chain.closed) return false;
  // A corner not cut locally is where the trouble is (a side stops
  // there; the crossings beyond are not sought).
  OpenOutline outline;
  if (!outline.Make(chain, d, style, &lo, &hi)) return lo < m;
  VisitCrossings(outline.order, [&](std::size_t i, std::size_t j) {
    const std::size_t a = outline.order[i]->seg, b = outline.order[j]->seg;
    lo = std::min(lo, std::min(a, b));
    hi = std::max(hi, std::max(a, b));
    return false;
  });
  return lo < m;
}

}  // namespace KelLib::detail
