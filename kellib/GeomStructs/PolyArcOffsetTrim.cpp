// The trimming offset of a polyarc, built like the polyline's: the raw
// parallel curve (arcs kept as arcs) gets its self-crossings as vertices,
// splitting the arcs there, is cut into loop-free pieces at the vertices it
// visits again, and loops running the wrong way round are dropped.
//
// The crossing search runs in plan, relative to the first vertex, so grid
// coordinates keep their digits and heights cannot pull arcs apart; an
// inserted vertex takes the height interpolated along its segment.
#include <kellib/GeomStructs/PolyArc.h>

#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/Kel/KelExceptions.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace KelLib {

namespace {

// Segment boxes are widened by this much, so that crossings at a box's edge
// are still looked for.
constexpr double BoxSlack = 1e-6;

// One segment of the chain, in plan and relative to the chain's origin.
struct PlanSegment {
  Arc arc;
  bool bent = false;
  bool clockwise = false;  // travel around the centre (positive curvature)
  Point3d centre;
  double startAngle = 0.0;  // direction from the centre to the start
  double sweep = 0.0;       // central angle
  double minX = 0, maxX = 0, minY = 0, maxY = 0;

  // The angle swept from the start to the direction `a`, in [0, 2 pi).
  double SweptTo(double a) const noexcept {
    double phi = clockwise ? startAngle - a : a - startAngle;
    phi = std::fmod(phi, TwoPi);
    if (phi < 0) phi += TwoPi;
    return phi;
  }
  // Where p lies along the segment, as a fraction from its start.
  double FractionAt(const Point3d& p) const noexcept {
    if (bent) {
      if (!(sweep > 0)) return 0.0;
      const double phi = SweptTo(std::atan2(p.Y - centre.Y, p.X - centre.X));
      // A point just before the start (rounding) counts as the start.
      return phi > sweep ? (phi - sweep < TwoPi - phi ? 1.0 : 0.0) : phi / sweep;
    }
    const double dx = arc.X2 - arc.X1, dy = arc.Y2 - arc.Y1;
    const double len2 = dx * dx + dy * dy;
    if (!(len2 > 0)) return 0.0;
    return std::clamp(((p.X - arc.X1) * dx + (p.Y - arc.Y1) * dy) / len2, 0.0, 1.0);
  }
};

PlanSegment SegmentOf(const PolyArc& pa, unsigned i, const Point3d& origin) {
  const Point3d a(pa[i].X - origin.X, pa[i].Y - origin.Y, 0.0);
  const Point3d b(pa[i + 1].X - origin.X, pa[i + 1].Y - origin.Y, 0.0);
  const double c = i < pa.Curvatures().Length() ? pa.Curvatures()[i] : 0.0;
  PlanSegment s;
  s.arc = Arc(c, Line(a, b));
  s.minX = std::min(a.X, b.X);
  s.maxX = std::max(a.X, b.X);
  s.minY = std::min(a.Y, b.Y);
  s.maxY = std::max(a.Y, b.Y);
  s.bent = s.arc.IsBent();
  if (s.bent) {
    s.centre = s.arc.Center();
    const double r = s.arc.Radius();
    s.clockwise = c > 0;
    s.startAngle = std::atan2(a.Y - s.centre.Y, a.X - s.centre.X);
    s.sweep = s.arc.CenterAngle();
    if (!std::isfinite(r) || !std::isfinite(s.centre.X) || !std::isfinite(s.centre.Y)) {
      s.bent = false;  // no usable circle: the chord stands in
    } else {
      // The circle's extreme points that lie on the arc.
      const double extremes[4][3] = {{0.0, 1, 0}, {Pi / 2, 0, 1}, {Pi, -1, 0}, {3 * Pi / 2, 0, -1}};
      for (const auto& e : extremes) {
        if (s.SweptTo(e[0]) > s.sweep) continue;
        const double x = s.centre.X + r * e[1], y = s.centre.Y + r * e[2];
        s.minX = std::min(s.minX, x);
        s.maxX = std::max(s.maxX, x);
        s.minY = std::min(s.minY, y);
        s.maxY = std::max(s.maxY, y);
      }
    }
  }
  s.minX -= BoxSlack;
  s.minY -= BoxSlack;
  s.maxX += BoxSlack;
  s.maxY += BoxSlack;
  return s;
}

// Equal within the coincidence tolerance in X and Y.
bool PlanEqual(const Point3d& a, const Point3d& b) noexcept {
  return std::fabs(a.X - b.X) < CoincidenceTolerance && std::fabs(a.Y - b.Y) < CoincidenceTolerance;
}

// The height at p along segment i of the chain, linear in the fraction.
double HeightAt(const PolyArc& pa, unsigned i, const PlanSegment& s, const Point3d& p) {
  const double f = s.FractionAt(p);
  return pa[i].Z + f * (pa[i + 1].Z - pa[i].Z);
}

// The chain with its self-crossings as vertices: a crossing of segments i
// and j goes into both, so the chain visits it twice. Arcs split at a
// crossing keep their circle.
PolyArc InsertSelfCrossings(const PolyArc& pa) {
  const unsigned n = pa.Length();
  if (n < 3) return pa;
  const Point3d origin = pa[0];
  const unsigned m = n - 1;
  std::vector<PlanSegment> segs;
  segs.reserve(m);
  for (unsigned i = 0; i < m; ++i) segs.push_back(SegmentOf(pa, i, origin));

  // Pairs whose boxes meet, by a sweep along the axis on which the chain
  // spreads further (a road running north is swept along Y).
  // Segments with a coordinate that is not finite cross nothing.
  std::vector<unsigned> order;
  order.reserve(m);
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (unsigned i = 0; i < m; ++i) {
    const PlanSegment& s = segs[i];
    if (!(std::isfinite(s.minX) && std::isfinite(s.maxX) && std::isfinite(s.minY) && std::isfinite(s.maxY)))
      continue;
    x0 = order.empty() ? s.minX : std::min(x0, s.minX);
    x1 = order.empty() ? s.maxX : std::max(x1, s.maxX);
    y0 = order.empty() ? s.minY : std::min(y0, s.minY);
    y1 = order.empty() ? s.maxY : std::max(y1, s.maxY);
    order.push_back(i);
  }
  const unsigned listed = static_cast<unsigned>(order.size());
  const bool alongY = y1 - y0 > x1 - x0;
  auto lo = [&](const PlanSegment& s) { return alongY ? s.minY : s.minX; };
  auto hi = [&](const PlanSegment& s) { return alongY ? s.maxY : s.maxX; };
  auto across = [&](const PlanSegment& a, const PlanSegment& b) {
    return alongY ? b.minX <= a.maxX && a.minX <= b.maxX : b.minY <= a.maxY && a.minY <= b.maxY;
  };
  std::sort(order.begin(), order.end(), [&](unsigned x, unsigned y) {
    return lo(segs[x]) < lo(segs[y]) || (lo(segs[x]) == lo(segs[y]) && x < y);
  });
  std::vector<std::vector<Point3d>> found(m);
  bool any = false;
  for (unsigned oi = 0; oi < listed; ++oi) {
    const PlanSegment& a = segs[order[oi]];
    for (unsigned oj = oi + 1; oj < listed && lo(segs[order[oj]]) <= hi(a); ++oj) {
      const PlanSegment& b = segs[order[oj]];
      if (!across(a, b)) continue;
      Point3d pts[2];
      const int count = a.arc.Crossing(b.arc, pts);
      for (int k = 0; k < count; ++k) {
        // Only points on both curves (not on a circle beyond an arc's end).
        if (!(a.arc.SegmOfArcDistance(pts[k], nullptr) < CoincidenceTolerance) ||
            !(b.arc.SegmOfArcDistance(pts[k], nullptr) < CoincidenceTolerance))
          continue;
        // Both copies of the crossing get one height, the mean of the
        // heights along the two segments, so that a loop closes in 3-D too.
        const double z = 0.5 * (HeightAt(pa, order[oi], a, pts[k]) + HeightAt(pa, order[oj], b, pts[k]));
        const Point3d at(pts[k].X, pts[k].Y, z);
        found[order[oi]].push_back(at);
        found[order[oj]].push_back(at);
        any = true;
      }
    }
  }
  if (!any) return pa;

  PolyArc out;
  out.SetCapacity(n + 8);
  out.Append(pa[0], 0.0, false);
  std::vector<std::pair<double, Point3d>> along;
  for (unsigned i = 0; i < m; ++i) {
    const PlanSegment& s = segs[i];
    const Point3d& zb = pa[i + 1];
    const Point3d start = s.arc.Point1(), end = s.arc.Point2();
    along.clear();
    for (const Point3d& p : found[i]) {
      if (PlanEqual(p, start) || PlanEqual(p, end)) continue;
      along.emplace_back(s.FractionAt(p), p);
    }
    std::stable_sort(along.begin(), along.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    // The curvature of the piece of segment i from p to q.
    auto piece = [&](const Point3d& p, const Point3d& q) {
      if (!s.bent || !(p.DistanceToXY(s.centre) > 0.0)) return 0.0;
      return Arc(s.centre, Line(p, q), s.clockwise).Curvature();
    };
    Point3d last = start;
    bool split = false;
    for (const auto& [f, p] : along) {
      if (PlanEqual(p, last)) continue;
      const Point3d at(p.X + origin.X, p.Y + origin.Y, p.Z);
      out.Append(at, piece(last, p), false);
      last = p;
      split = true;
    }
    const double c = i < pa.Curvatures().Length() ? pa.Curvatures()[i] : 0.0;
    out.Append(zb, split ? piece(last, end) : c, false);
  }
  return out;
}

// Cuts the chain into loop-free pieces at the vertices it visits again, as
// the polyline's SplitLoops does: for each vertex the first later one
// (never the range's last) that coincides with it closes a loop, which is
// cut the same way in turn; the chain goes on from the repeat. Pieces come
// in the order they close, what stays of the chain last. A piece's segment
// from kept vertex k keeps the curvature of the source segment from k.
std::vector<PolyArc> LoopFreePieces(const PolyArc& pa) {
  std::vector<PolyArc> result;
  const unsigned n = pa.Length();
  if (n == 0) return result;
  // Vertices by X, for the search of a coinciding one.
  std::vector<unsigned> byX;
  byX.reserve(n);
  for (unsigned i = 0; i < n; ++i)
    if (std::isfinite(pa[i].X) && std::isfinite(pa[i].Y)) byX.push_back(i);
  std::sort(byX.begin(), byX.end(), [&](unsigned x, unsigned y) {
    return pa[x].X < pa[y].X || (pa[x].X == pa[y].X && x < y);
  });
  auto firstCoinciding = [&](unsigned of, unsigned from, unsigned below) {
    const Point3d& p = pa[of];
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return below;
    auto it = std::lower_bound(byX.begin(), byX.end(), p.X - CoincidenceTolerance,
                               [&](unsigned k, double x) { return pa[k].X <= x; });
    unsigned best = below;
    for (; it != byX.end() && pa[*it].X - p.X < CoincidenceTolerance; ++it)
      if (*it >= from && *it < best && PlanEqual(pa[*it], p)) best = *it;
    return best;
  };
  const Array<double>& curv = pa.Curvatures();
  auto pieceOf = [&](const std::vector<unsigned>& kept) {
    PolyArc piece;
    piece.SetCapacity(static_cast<unsigned>(kept.size()));
    for (std::size_t j = 0; j < kept.size(); ++j) {
      const unsigned from = j > 0 ? kept[j - 1] : 0;
      piece.Append(pa[kept[j]], j > 0 && from < curv.Length() ? curv[from] : 0.0, false);
    }
    return piece;
  };

  struct Range {
    unsigned last;
    unsigned a;     // the vertex being compared
    unsigned from;  // with the vertices from here on
    std::vector<unsigned> kept;
  };
  std::vector<Range> stack;
  stack.push_back({n - 1, 0, 1, {}});
  PolyArc remainder;
  while (!stack.empty()) {
    Range& r = stack.back();
    bool descended = false;
    while (r.a < r.last) {
      const unsigned hit = r.from < r.last ? firstCoinciding(r.a, r.from, r.last) : r.last;
      if (hit == r.last) {
        r.kept.push_back(r.a);
        ++r.a;
        r.from = r.a + 1;
        continue;
      }
      const unsigned loopStart = r.a;
      r.a = hit;
      r.from = hit + 1;
      stack.push_back({hit, loopStart, loopStart + 1, {}});  // r is stale now
      descended = true;
      break;
    }
    if (descended) continue;
    r.kept.push_back(r.last);
    PolyArc piece = pieceOf(r.kept);
    const bool outermost = stack.size() == 1;
    stack.pop_back();
    if (outermost)
      remainder = std::move(piece);
    else
      result.push_back(std::move(piece));
  }
  if (remainder.Length() > 0) result.push_back(std::move(remainder));
  return result;
}

}  // namespace

std::vector<PolyArc> PolyArc::Offset(double dist, bool trim) const {
  if (!std::isfinite(dist)) throw KelExpRange("Offset distance is not finite", __LINE__, KELLIB_FILE);
  std::vector<PolyArc> result;
  if (std::fabs(dist) < CoincidenceTolerance) {
    result.push_back(*this);
    return result;
  }
  const bool closed = IsClosed();
  const bool clockwise = closed && GoesClockwise();
  // To the left when exactly one holds: a clockwise ring, a negative
  // distance (so rings go outward for a positive one either way round).
  const bool toLeft = clockwise != (dist < 0);
  PolyArc raw = OffsetToSide(std::fabs(dist), toLeft);
  if (!trim) {
    result.push_back(std::move(raw));
    return result;
  }
  PolyArc cut = InsertSelfCrossings(raw);
  cut.RemoveSuccessiveXYDups(PlanDuplicateTolerance);
  std::vector<PolyArc> pieces = LoopFreePieces(cut);
  if (pieces.size() == 1) return pieces;

  const bool wantClockwise = closed ? clockwise : !toLeft;
  for (PolyArc& piece : pieces) {
    const bool open = piece.Length() < 2 || !piece.IsClosed();
    if (open || piece.GoesClockwise() == wantClockwise) result.push_back(std::move(piece));
  }
  return result;
}

}  // namespace KelLib
