// The offset outline of a chain's sides: lines moved sideways, arcs made
// concentric, joined on the outside of each turn by an arc about the vertex
// (or a mitre or bevel) and cut on the inside where the two offset elements
// cross. Everything is computed relative to the chain's first vertex.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/Kel/KelExceptions.h>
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
// A turn this close to a reversal (radians) has no inside corner to cut.
constexpr double HairpinAngle = 1e-9;
// A crossing of two offset elements counts when it lies this close to both
// (plan distance; the outline is built near the origin).
constexpr double OnElement = 1e-6;

double Dist(const Point3d& a, const Point3d& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }
Point3d UnitOf(const Point3d& v) {
  const double l = std::hypot(v.X, v.Y);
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
  Point3d c;
  double R = 0.0;
  bool ccw = false;
  double a0 = 0.0, sw = 0.0;
  Point3d dir;  // a straight piece's direction before trimming

  double Curvature() const { return bent ? ArcSagitta(R, sw, ccw) : 0.0; }
  Arc AsArc() const { return Arc(Curvature(), Line(p, q)); }
  void Reverse() {
    std::swap(p, q);
    if (bent) {
      a0 = a0 + (ccw ? sw : -sw);
      ccw = !ccw;
    } else {
      dir = PlanScale(dir, -1.0);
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
    return PlanDot(PlanSub(q, p), dir) > 0;
  }
};

Elem LineElem(const Point3d& p, const Point3d& q) {
  Elem e;
  e.p = p;
  e.q = q;
  e.dir = UnitOf(PlanSub(q, p));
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
// the incoming side, tangent tin) to p2 (outgoing, tangent tout); theta is
// the signed turn.
void OuterJoin(const Point3d& v, const Point3d& p1, const Point3d& p2, const Point3d& tin,
               const Point3d& tout, double theta, double d, const BufferStyle& style,
               std::vector<Elem>& out) {
  const double turn = std::fabs(theta);
  if (style.Joins == BufferJoins::Round) {
    out.push_back(ArcElem(v, d, theta > 0, std::atan2(p1.Y - v.Y, p1.X - v.X), turn));
    out.back().p = p1;
    out.back().q = p2;
    return;
  }
  if (style.Joins == BufferJoins::Mitre) {
    const double half = 0.5 * turn;
    const double reach = 1.0 / std::cos(half);  // mitre length over d
    if (reach <= style.MitreLimit) {
      // The tangents' crossing: p1 + x tin with x = d tan(turn / 2).
      const Point3d m = PlanAdd(p1, PlanScale(tin, d * std::tan(half)));
      out.push_back(LineElem(p1, m));
      out.push_back(LineElem(m, p2));
      return;
    }
    // Cut square at MitreLimit * d from the vertex along the bisector.
    const double x = d * (style.MitreLimit - std::cos(half)) / std::sin(half);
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
  const double theta = std::atan2(PlanCross(tin, tout), PlanDot(tin, tout));
  if (Dist(prev.q, next.p) < PlanDuplicateTolerance) {
    next.p = prev.q;
    return true;
  }
  if (Pi - std::fabs(theta) < HairpinAngle) return false;
  if (s * theta < 0) {  // the outside of the turn
    const Point3d p1 = prev.q;  // the join appends to `side`
    OuterJoin(v, p1, next.p, tin, tout, theta, d, style, side);
    side.back().q = next.p;
    return true;
  }
  // The inside: cut both at their crossing nearest the vertex.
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
bool SideElements(const BufferChain& chain, double d, double s, const BufferStyle& style,
                  std::vector<Elem>& side) {
  const std::size_t m = chain.segs.size();
  side.clear();
  side.reserve(4 * m + 4);
  Elem first;
  if (!OffsetOf(chain.segs[0], d, s, first)) return false;
  side.push_back(first);
  for (std::size_t i = 1; i < m; ++i) {
    Elem e;
    if (!OffsetOf(chain.segs[i], d, s, e)) return false;
    if (!Join(side, e, chain.segs[i].a, chain.segs[i - 1].EndTangent(), chain.segs[i].StartTangent(), s,
              d, style))
      return false;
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
  Elem e = ArcElem(v, d, true, std::atan2(from.Y - v.Y, from.X - v.X), Pi);
  e.p = from;
  e.q = to;
  return e;
}

}  // namespace

Point3d BufferSegment::StartTangent() const noexcept {
  if (!bent) return UnitOf(PlanSub(b, a));
  const Point3d u = PlanDirection(a0);
  return ccw ? PlanPoint(-u.Y, u.X) : PlanPoint(u.Y, -u.X);
}
Point3d BufferSegment::EndTangent() const noexcept {
  if (!bent) return UnitOf(PlanSub(b, a));
  const Point3d u = UnitOf(PlanSub(b, c));
  return ccw ? PlanPoint(-u.Y, u.X) : PlanPoint(u.Y, -u.X);
}

void CheckBufferArguments(double dist, const BufferStyle& style) {
  if (!std::isfinite(dist)) throw KelExpRange("buffer distance is not finite", __LINE__, KELLIB_FILE);
  if (!std::isfinite(style.MitreLimit) || style.MitreLimit < 0)
    throw KelExpRange("mitre limit is negative or not finite", __LINE__, KELLIB_FILE);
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
  return out;
}

bool RingSideOutline(const BufferChain& chain, double d, bool left, const BufferStyle& style,
                     PolyArc& ring) {
  std::vector<Elem> side;
  if (!SideElements(chain, d, left ? 1.0 : -1.0, style, side)) return false;
  ring = PolyArc();
  ring.SetCapacity(static_cast<unsigned>(side.size() + 1));
  AppendElements(side, chain.origin, ring);
  ring.RemoveSuccessiveXYDups(PlanDuplicateTolerance);
  // Exactly closed: the last vertex is the first.
  if (ring.Length() < 3) return false;
  ring[ring.Length() - 1] = ring[0];
  return true;
}

bool OpenChainOutline(const BufferChain& chain, double d, const BufferStyle& style, PolyArc& ring) {
  std::vector<Elem> right, left;
  if (!SideElements(chain, d, -1.0, style, right) || !SideElements(chain, d, 1.0, style, left))
    return false;
  std::reverse(left.begin(), left.end());
  for (Elem& e : left) e.Reverse();
  const BufferSegment& last = chain.segs.back();
  const BufferSegment& first = chain.segs.front();
  std::vector<Elem> all;
  all.reserve(right.size() + left.size() + 2);
  all.insert(all.end(), right.begin(), right.end());
  all.push_back(CapElem(last.b, right.back().q, left.front().p, d, style.Ends));
  all.insert(all.end(), left.begin(), left.end());
  all.push_back(CapElem(first.a, left.back().q, right.front().p, d, style.Ends));
  ring = PolyArc();
  ring.SetCapacity(static_cast<unsigned>(all.size() + 1));
  AppendElements(all, chain.origin, ring);
  ring.RemoveSuccessiveXYDups(PlanDuplicateTolerance);
  if (ring.Length() < 3) return false;
  ring[ring.Length() - 1] = ring[0];
  return true;
}

}  // namespace KelLib::detail
