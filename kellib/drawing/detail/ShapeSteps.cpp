/*
 * Does the geometry behind searches over drawing shapes: it builds padded boxes for runs of
 * segments, then works out distances, box overlaps, crossings and snap points on the runs that a
 * box search turns up. A run is a first segment and a count, where a count of zero stands for a
 * whole circle or a lone point. The later steps hold their answers to the same padded boxes, so
 * that pruning by box and computing on the geometry agree. Crossings work on pieces, a circle
 * being cut into two half arcs. Snap candidates go through one filter and one ordering into a best
 * result that the caller carries from call to call.
 */
#include <kellib/drawing/detail/ShapeSteps.h>

#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/index/PackedRTree.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace KelLib::detail {

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double Epsilon = std::numeric_limits<double>::epsilon();

// How far a computed point (a foot, a crossing, a point on an arc) may lie
// outside the exact box of the geometry, and how far a computed distance
// may fall below the exact one: a fixed floor near the origin plus many
// roundings of the coordinates and of the radius involved.
double Pad(double magnitude) noexcept {
  constexpr double floor = 1e-9;
  constexpr double roundings = 64.0;
  // The floor rules near the origin and the roundings far from it: at magnitude 1000 the second
  // term is about 1.4e-11, at 1e6 about 1.4e-8, already above the floor of 1e-9.
  return floor + roundings * Epsilon * magnitude;
}

bool Finite(const Point3d& p) noexcept { return std::isfinite(p.X) && std::isfinite(p.Y); }

// Starts as an inverted box, so that the first point added sets all four sides. Left empty it
// stays inverted, with no point inside.
struct BoxBuilder {
  PlanBox b{Inf, -Inf, Inf, -Inf};
  void Add(double x, double y) noexcept {
    b.MinX = std::min(b.MinX, x);
    b.MaxX = std::max(b.MaxX, x);
    b.MinY = std::min(b.MinY, y);
    b.MaxY = std::max(b.MaxY, y);
  }
  void Add(const PlanBox& o) noexcept {
    Add(o.MinX, o.MinY);
    Add(o.MaxX, o.MaxY);
  }
  PlanBox Grown(double pad) const noexcept {
    return {b.MinX - pad, b.MaxX + pad, b.MinY - pad, b.MaxY + pad};
  }
};

// Stands in for a box that cannot be computed. It holds every finite point, so a search by box
// cannot miss the geometry; the price is that such geometry is tested each time.
constexpr PlanBox Everywhere{-Inf, Inf, -Inf, Inf};

// Closed on all sides. A NaN coordinate fails the comparisons, so a point that could not be
// computed counts as outside, even of Everywhere.
bool InBox(const PlanBox& box, double x, double y) noexcept {
  return box.MinX <= x && x <= box.MaxX && box.MinY <= y && y <= box.MaxY;
}
bool InBox(const PlanBox& box, const Point3d& p) noexcept { return InBox(box, p.X, p.Y); }

// An arc whose ends coincide in X and Y has no chord to bow from, so it is handled as a line
// whatever its curvature says.
bool Bent(const Arc& a) noexcept {
  return a.IsBent() && !(a.X1 == a.X2 && a.Y1 == a.Y2);
}

// The four points of the circle at 0, 90, 180 and 270 degrees.
void Quadrants(const Point3d& c, double r, Point3d (&q)[4]) noexcept {
  q[0] = Point3d(c.X + r, c.Y, c.Z);
  q[1] = Point3d(c.X, c.Y + r, c.Z);
  q[2] = Point3d(c.X - r, c.Y, c.Z);
  q[3] = Point3d(c.X, c.Y - r, c.Z);
}

PlanBox SegmentBox(const ShapeView& s, unsigned i) noexcept {
  const Point3d& a = s.V[i];
  const Point3d& b = s.V[i + 1];
  const double c = s.Curved() ? s.Curv[i] : 0.0;
  // The check comes before any min or max, since a NaN there could be dropped silently and leave a
  // finite box that is too small.
  if (!Finite(a) || !Finite(b) || !std::isfinite(c)) return Everywhere;
  BoxBuilder box;
  box.Add(a.X, a.Y);
  box.Add(b.X, b.Y);
  double magnitude = LargestMagnitude(a.X, a.Y, b.X, b.Y);
  const Arc arc = s.SegmentArc(i);
  if (Bent(arc)) {
    const Point3d centre = arc.Center();
    const double r = arc.Radius();
    if (!Finite(centre) || !std::isfinite(r)) return Everywhere;
    Point3d q[4];
    Quadrants(centre, r, q);
    // An arc reaches past its ends only where it passes a quadrant point. For the upper half
    // circle of radius 5 about the origin, the ends give Y from 0 to 0, and the point at 90
    // degrees raises MaxY to 5.
    for (const Point3d& p : q)
      if (arc.IsOnSector(p)) box.Add(p.X, p.Y);
    // The quadrant points are computed from the centre and radius, which for a flat arc can be far
    // larger than its ends, so the pad has to grow with them.
    magnitude += r + LargestMagnitude(centre.X, centre.Y);
  }
  // An arc that counts as its chord still bows by its curvature.
  return box.Grown(Pad(magnitude) + std::fabs(c));
}

PlanBox CircleBox(const ShapeView& s) noexcept {
  const Point3d& c = s.V[0];
  const double r = std::fabs(s.Radius);
  if (!Finite(c) || !std::isfinite(r)) return Everywhere;
  BoxBuilder box;
  box.Add(c.X - r, c.Y - r);
  box.Add(c.X + r, c.Y + r);
  // The sum of centre and radius bounds the size of the computed sides, so the pad covers their
  // rounding too.
  return box.Grown(Pad(LargestMagnitude(c.X, c.Y) + r));
}

RunNearest NearestOnSegment(const ShapeView& s, unsigned i, const Point3d& p) noexcept {
  RunNearest r;
  r.Segment = i;
  if (s.Curved()) {
    const Arc a = s.SegmentArc(i);
    double along = 0.0;
    // Adding 0.0 turns a negative zero into a positive one and changes no other value. The same is
    // done wherever a distance is stored here.
    r.Distance = a.SegmOfArcDistance(p, &along) + 0.0;
    r.Foot = a.InterpolateDist(along);
  } else {
    const Line l = s.SegmentLine(i);
    double t = 0.0;
    r.Distance = l.SegmOfLineDistance(p, nullptr, &t) + 0.0;
    r.Foot = l.Interpolate(t);
  }
  // A NaN distance marks the segment as having no answer, which callers must check before they use
  // the distance or the foot.
  r.Found = !std::isnan(r.Distance);
  return r;
}

// Segment a -> b meets the closed box: an end inside, or the boxes overlap
// and the box's corners do not all lie strictly on one side of the line.
bool LineMeetsBox(const Line& l, const PlanBox& box) noexcept {
  if (InBox(box, l.X1, l.Y1) || InBox(box, l.X2, l.Y2)) return true;
  if (!(std::min(l.X1, l.X2) <= box.MaxX && box.MinX <= std::max(l.X1, l.X2) &&
        std::min(l.Y1, l.Y2) <= box.MaxY && box.MinY <= std::max(l.Y1, l.Y2)))
    return false;
  const double dx = l.X2 - l.X1, dy = l.Y2 - l.Y1;
  const double xs[2] = {box.MinX - l.X1, box.MaxX - l.X1};
  const double ys[2] = {box.MinY - l.Y1, box.MaxY - l.Y1};
  int pos = 0, neg = 0;
  for (double x : xs)
    for (double y : ys) {
      // The sign tells on which side of the line the corner lies. For (0,0) to (10,10) and the box
      // X 6..8, Y 0..2, the four values are -60, -40, -80 and -60: all negative, so the line
      // misses the box although their extents overlap. A corner exactly on the line counts for
      // neither side, so touching is meeting.
      const double c = dx * y - dy * x;
      if (c > 0) ++pos;
      if (c < 0) ++neg;
    }
  return pos < 4 && neg < 4;
}

// The closed box holds a point of the circle: the nearest point of the box
// is no farther than the radius and the farthest corner no nearer.
bool CircleMeetsBox(const Point3d& c, double r, const PlanBox& box) noexcept {
  const double near2 = PackedRTree::BoxDistance2(box, c.X, c.Y);
  const double fx = std::max(c.X - box.MinX, box.MaxX - c.X);
  const double fy = std::max(c.Y - box.MinY, box.MaxY - c.Y);
  const double r2 = r * r;
  // Only the outline counts, not the disc. With radius 5 about the origin and a box from -1 to 1
  // both ways, the farthest corner has square 2, below 25, so the box lies wholly inside and is
  // not met.
  return near2 <= r2 && r2 <= fx * fx + fy * fy;
}

bool ArcMeetsBox(const Arc& a, const PlanBox& box) noexcept {
  if (!Bent(a)) return LineMeetsBox(a, box);
  if (InBox(box, a.X1, a.Y1) || InBox(box, a.X2, a.Y2)) return true;
  const Point3d c = a.Center();
  const double r = a.Radius();
  // A cheap rejection by the whole circle before the edge tests, which need square roots and a
  // sector test.
  if (!CircleMeetsBox(c, r, box)) return false;
  // With both ends outside, the arc enters the box through an edge.
  const double xs[2] = {box.MinX, box.MaxX};
  const double ys[2] = {box.MinY, box.MaxY};
  for (double x : xs) {
    const double d = x - c.X;
    // Beyond the radius the edge's line misses the circle and the root below would be of a
    // negative number. Within it the line cuts at two heights: with radius 5 and d = 3, h is 4, so
    // Y is 4 below and 4 above the centre.
    if (std::fabs(d) > r) continue;
    const double h = std::sqrt(r * r - d * d);
    for (double y : {c.Y - h, c.Y + h})
      if (box.MinY <= y && y <= box.MaxY && a.IsOnSector(Point3d(x, y, c.Z))) return true;
  }
  for (double y : ys) {
    const double d = y - c.Y;
    if (std::fabs(d) > r) continue;
    const double h = std::sqrt(r * r - d * d);
    for (double x : {c.X - h, c.X + h})
      if (box.MinX <= x && x <= box.MaxX && a.IsOnSector(Point3d(x, y, c.Z))) return true;
  }
  return false;
}

void Offer(SnapMode kind, std::uint64_t id, unsigned segment, std::uint64_t otherId,
           unsigned otherSegment, const Point3d& p, const PlanBox& within, const SnapQuery& q,
           SnapResult& best) noexcept {
  // A point outside the box of its own geometry is refused, because a search by box could miss
  // that geometry from another cursor and the answers would then disagree.
  if (!(q.Modes & kind) || !InBox(within, p)) return;
  const double d = p.DistanceToXY(q.Cursor) + 0.0;
  // Written as a negation so that a NaN distance is refused as well. A point exactly at the radius
  // is accepted.
  if (!(d <= q.Radius)) return;
  SnapResult c;
  c.Found = true;
  c.Kind = kind;
  c.Id = id;
  c.Segment = segment;
  c.OtherId = otherId;
  c.OtherSegment = otherSegment;
  c.Point = p;
  c.Distance = d;
  // Candidates may come in whatever order the search finds them, since the ordering decides; on a
  // full tie the earlier one stays.
  if (SnapBetter(c, best)) best = c;
}

void Offer(SnapMode kind, std::uint64_t id, unsigned segment, const Point3d& p,
           const PlanBox& within, const SnapQuery& q, SnapResult& best) noexcept {
  // For a snap on a single shape the other id and segment repeat its own, so the two fields are
  // set for these kinds too.
  Offer(kind, id, segment, id, segment, p, within, q, best);
}

// The snaps of a circle (or of the circle of a bent arc, keeping only the
// points on the arc) that depend on its centre and radius.
template <class OnCurve>
void CircleSnaps(const Point3d& c, double r, std::uint64_t id, unsigned segment,
                 const PlanBox& within, const SnapQuery& q, OnCurve&& onCurve,
                 SnapResult& best) noexcept {
  if (q.Modes & SnapQuadrant) {
    Point3d quad[4];
    Quadrants(c, r, quad);
    for (const Point3d& p : quad)
      if (onCurve(p)) Offer(SnapQuadrant, id, segment, p, within, q, best);
  }
  if (q.From == nullptr || !(q.Modes & (SnapPerpendicular | SnapTangent))) return;
  const Point3d& f = *q.From;
  const double dx = f.X - c.X, dy = f.Y - c.Y;
  const double d = std::sqrt(dx * dx + dy * dy);
  // From the exact centre no direction is defined, and the division below needs a nonzero
  // distance. NaN is stopped here too.
  if (!(d > 0)) return;
  if (q.Modes & SnapPerpendicular) {
    // Scales the vector from the centre to From onto the circle, giving the near and the far foot.
    // With radius 5 and From 10 to the east, k is 0.5 and the feet lie 5 east and 5 west of the
    // centre.
    const double k = r / d;
    for (const Point3d p : {Point3d(c.X + dx * k, c.Y + dy * k, c.Z),
                            Point3d(c.X - dx * k, c.Y - dy * k, c.Z)})
      if (onCurve(p)) Offer(SnapPerpendicular, id, segment, p, within, q, best);
  }
  // From inside the circle there is no tangent, and acos needs a ratio of at most 1. With radius 5
  // and distance 10, acos(0.5) is 60 degrees, so the touching points lie 60 degrees to either side
  // of the direction to From.
  if ((q.Modes & SnapTangent) && d > r) {
    const double base = std::atan2(dy, dx);
    const double spread = std::acos(r / d);
    for (const double t : {base - spread, base + spread}) {
      const Point3d p(c.X + r * std::cos(t), c.Y + r * std::sin(t), c.Z);
      if (onCurve(p)) Offer(SnapTangent, id, segment, p, within, q, best);
    }
  }
}

}  // namespace

bool SegmentBent(const ShapeView& s, unsigned i) noexcept {
  return s.Curved() && Bent(s.SegmentArc(i));
}

// The union of the boxes of the run's segments, each already padded, so no pad is added to the
// result. The shape must have at least one vertex when count is zero.
PlanBox RunBox(const ShapeView& s, unsigned first, unsigned count) noexcept {
  if (count == 0) {
    if (s.Kind == DrawingShapeKind::Circle) return CircleBox(s);
    const Point3d& p = s.V[0];
    if (!Finite(p)) return Everywhere;
    return BoxBuilder{{p.X, p.X, p.Y, p.Y}}.Grown(Pad(LargestMagnitude(p.X, p.Y)));
  }
  BoxBuilder box;
  for (unsigned i = first; i < first + count; ++i) {
    const PlanBox b = SegmentBox(s, i);
    // One segment without a finite box makes the whole run unbounded, as its extent is then
    // unknown.
    if (!std::isfinite(b.MinX)) return Everywhere;
    box.Add(b);
  }
  return box.b;
}

// The centre of an arc can lie far from the arc itself, so it gets a box of its own instead of
// widening the box of the segments.
PlanBox CentreBox(const ShapeView& s, unsigned i) noexcept {
  const Point3d c = s.SegmentArc(i).Center();
  if (!Finite(c)) return Everywhere;
  return BoxBuilder{{c.X, c.X, c.Y, c.Y}}.Grown(Pad(LargestMagnitude(c.X, c.Y)));
}

RunNearest NearestOnRun(const ShapeView& s, unsigned first, unsigned count, const PlanBox& runBox,
                        const Point3d& p) noexcept {
  RunNearest best;
  // Lower limit for the reported distance. A tree search skips boxes by their distance, so a
  // rounded result below that of the run's own box could make the answer depend on which boxes
  // were skipped. Only the distance is raised; the foot stays as computed.
  const double low = std::sqrt(PackedRTree::BoxDistance2(runBox, p.X, p.Y));
  if (count == 0) {
    const Point3d& c = s.V[0];
    if (s.Kind == DrawingShapeKind::Circle) {
      const double dx = p.X - c.X, dy = p.Y - c.Y;
      const double d = std::sqrt(dx * dx + dy * dy);
      best.Distance = std::fabs(d - s.Radius) + 0.0;
      // At the exact centre all points of the circle are equally near; the east point is taken so
      // that the answer is defined.
      best.Foot = d > 0 ? Point3d(c.X + dx * (s.Radius / d), c.Y + dy * (s.Radius / d), c.Z)
                        : Point3d(c.X + s.Radius, c.Y, c.Z);
    } else {
      best.Distance = p.DistanceToXY(c) + 0.0;
      best.Foot = c;
    }
    if (best.Distance < low) best.Distance = low;
    best.Found = !std::isnan(best.Distance);
    return best;
  }
  for (unsigned i = first; i < first + count; ++i) best.Take(NearestOnSegment(s, i, p));
  if (best.Found && best.Distance < low) best.Distance = low;
  return best;
}

bool RunMeetsBox(const ShapeView& s, unsigned first, unsigned count, const PlanBox& runBox,
                 const PlanBox& box) noexcept {
  // The steps' answers never lie outside the boxes the trees file: on sane
  // data the pads see to it, on data whose computations overflow this.
  if (!runBox.Meets(box)) return false;
  if (count == 0) {
    if (s.Kind == DrawingShapeKind::Circle) return CircleMeetsBox(s.V[0], std::fabs(s.Radius), box);
    return InBox(box, s.V[0]);
  }
  for (unsigned i = first; i < first + count; ++i)
    if (ArcMeetsBox(s.SegmentArc(i), box)) return true;
  return false;
}

// A lone point yields no pieces and therefore never takes part in a crossing.
unsigned PieceCount(const ShapeView& s, unsigned count) noexcept {
  if (count > 0) return count;
  return s.Kind == DrawingShapeKind::Circle ? 2 : 0;
}

Piece PieceAt(const ShapeView& s, unsigned first, unsigned k) noexcept {
  if (s.Kind == DrawingShapeKind::Circle) {
    // The chord from the east point to the west point; a positive sagitta
    // bows to its left, the south half.
    const Point3d& c = s.V[0];
    const double r = s.Radius;
    const Line chord(Point3d(c.X + r, c.Y, c.Z), Point3d(c.X - r, c.Y, c.Z));
    // A sagitta equal to the radius makes each piece a half circle: k = 0 the south one, k = 1 the
    // north one. Both report segment 0 and carry the box of the whole circle.
    return {Arc(k == 0 ? r : -r, chord), 0, CircleBox(s)};
  }
  const unsigned i = first + k;
  return {s.SegmentArc(i), i, SegmentBox(s, i)};
}

// Fills only as many entries of points as it returns, at most two. Points outside either piece's
// box are dropped, so callers that prune by those boxes lose nothing.
int PieceCrossings(const Piece& a, const Piece& b, Point3d (&points)[2]) noexcept {
  Point3d found[2];
  const int n = a.Curve.Crossing(b.Curve, found);
  int kept = 0;
  for (int j = 0; j < n; ++j) {
    const Point3d& p = found[j];
    if (!InBox(a.Box, p) || !InBox(b.Box, p)) continue;
    // A tangent point comes twice.
    if (kept == 1 && points[0].X == p.X && points[0].Y == p.Y) continue;
    points[kept++] = p;
  }
  return kept;
}

// Sorts by shape, segment and query segment, and drops exact repeats within such a group. Repeats
// arise, for instance, where both halves of a circle report their shared end point, since both
// carry segment 0.
void OrderCrossings(std::vector<ShapeCrossing>& crossings) {
  const auto key = [](const ShapeCrossing& c) {
    return std::tuple(c.Id, c.Segment, c.QuerySegment);
  };
  std::stable_sort(crossings.begin(), crossings.end(),
                   [&](const ShapeCrossing& a, const ShapeCrossing& b) { return key(a) < key(b); });
  std::vector<ShapeCrossing> kept;
  kept.reserve(crossings.size());
  std::size_t groupStart = 0;
  for (const ShapeCrossing& c : crossings) {
    // A new key starts a new group at the end of kept, so the same point under different segments
    // survives. Within one group the points P, Q, P become P, Q.
    if (kept.size() > groupStart && key(kept[groupStart]) != key(c)) groupStart = kept.size();
    bool repeated = false;
    for (std::size_t j = groupStart; j < kept.size() && !repeated; ++j)
      repeated = kept[j].Point.X == c.Point.X && kept[j].Point.Y == c.Point.Y;
    if (!repeated) kept.push_back(c);
  }
  crossings.swap(kept);
}

bool SnapBetter(const SnapResult& a, const SnapResult& b) noexcept {
  if (!a.Found) return false;
  if (!b.Found) return true;
  const bool aNearest = a.Kind == SnapNearest, bNearest = b.Kind == SnapNearest;
  // A nearest point yields to any other kind however close it is: an end point at distance 4 beats
  // a nearest point at 0.5. Without this rule the nearest point, seldom farther than the rest,
  // would hide them.
  if (aNearest != bNearest) return bNearest;
  if (a.Distance != b.Distance) return a.Distance < b.Distance;
  if (a.Id != b.Id) return a.Id < b.Id;
  if (a.Kind != b.Kind) return a.Kind < b.Kind;
  if (a.Segment != b.Segment) return a.Segment < b.Segment;
  if (a.OtherId != b.OtherId) return a.OtherId < b.OtherId;
  if (a.OtherSegment != b.OtherSegment) return a.OtherSegment < b.OtherSegment;
  if (a.Point.X != b.Point.X) return a.Point.X < b.Point.X;
  return a.Point.Y < b.Point.Y;
}

PlanBox SnapBox(const SnapQuery& q) noexcept {
  // An inverted box tells the caller that nothing can be snapped; the negated test sends a NaN
  // radius here too.
  if (!(q.Radius >= 0) || !Finite(q.Cursor)) return {Inf, -Inf, Inf, -Inf};
  const double r = q.Radius + Pad(LargestMagnitude(q.Cursor.X, q.Cursor.Y, q.Radius));
  return {q.Cursor.X - r, q.Cursor.X + r, q.Cursor.Y - r, q.Cursor.Y + r};
}

void SnapOnRun(const ShapeView& s, std::uint64_t id, unsigned first, unsigned count,
               bool centreRun, const SnapQuery& q, SnapResult& best) noexcept {
  if (centreRun) {
    Offer(SnapCentre, id, first, s.SegmentArc(first).Center(), CentreBox(s, first), q, best);
    return;
  }
  if (count == 0) {
    const PlanBox box = RunBox(s, 0, 0);
    if (s.Kind != DrawingShapeKind::Circle) {
      Offer(SnapEndPoint, id, 0, s.V[0], box, q, best);
      return;
    }
    const Point3d& c = s.V[0];
    Offer(SnapCentre, id, 0, c, box, q, best);
    CircleSnaps(c, s.Radius, id, 0, box, q, [](const Point3d&) { return true; }, best);
    if (q.Modes & SnapNearest) {
      const RunNearest n = NearestOnRun(s, 0, 0, box, q.Cursor);
      if (n.Found) Offer(SnapNearest, id, 0, n.Foot, box, q, best);
    }
    return;
  }
  // Needs at least two vertices, which a nonzero count implies; with fewer the unsigned
  // subtraction would wrap.
  const unsigned last = s.N - 2;  // the last segment
  for (unsigned i = first; i < first + count; ++i) {
    const PlanBox box = SegmentBox(s, i);
    if (i == 0) Offer(SnapEndPoint, id, 0, s.V[0], box, q, best);
    if (i == last) Offer(SnapEndPoint, id, i, s.V[i + 1], box, q, best);
    // An inner vertex is offered only by the segment that starts at it, so neighbouring segments
    // do not both offer it, even when they fall in different runs. With four vertices, segment 0
    // offers V[0], segment 1 V[1], and segment 2 both V[2] and V[3].
    if (i > 0) Offer(SnapVertex, id, i, s.V[i], box, q, best);
    const Arc a = s.SegmentArc(i);
    const bool bent = Bent(a);
    if (q.Modes & SnapMidPoint)
      Offer(SnapMidPoint, id, i, bent ? a.InterpolateDist(0.5 * a.Length()) : a.MidPoint(), box,
            q, best);
    if (bent) {
      CircleSnaps(a.Center(), a.Radius(), id, i, box, q,
                  [&a](const Point3d& p) { return a.IsOnSector(p); }, best);
    } else if (q.From != nullptr && (q.Modes & SnapPerpendicular)) {
      double t = 0.0;
      a.SegmOfLineDistance(*q.From, nullptr, &t);
      if (t >= 0 && t <= 1) Offer(SnapPerpendicular, id, i, a.Interpolate(t), box, q, best);
    }
    if (q.Modes & SnapNearest) {
      const RunNearest n = NearestOnSegment(s, i, q.Cursor);
      if (n.Found) Offer(SnapNearest, id, i, n.Foot, box, q, best);
    }
  }
}

// Tries the pieces of one run against those of the other, skipping pieces away from the cursor and
// pairs whose boxes do not meet. ShapeIndex::Snap passes the smaller id first, so a crossing is
// reported the same way round whichever run was found first.
void SnapCrossings(const ShapeView& a, std::uint64_t idA, unsigned firstA, unsigned countA,
                   const ShapeView& b, std::uint64_t idB, unsigned firstB, unsigned countB,
                   const SnapQuery& q, SnapResult& best) noexcept {
  if (!(q.Modes & SnapCrossing)) return;
  const PlanBox near = SnapBox(q);
  const unsigned na = PieceCount(a, countA), nb = PieceCount(b, countB);
  for (unsigned i = 0; i < na; ++i) {
    const Piece pa = PieceAt(a, firstA, i);
    if (!pa.Box.Meets(near)) continue;
    for (unsigned j = 0; j < nb; ++j) {
      const Piece pb = PieceAt(b, firstB, j);
      if (!pb.Box.Meets(near) || !pb.Box.Meets(pa.Box)) continue;
      Point3d points[2];
      // The points returned already lie in both boxes, so passing only the first piece's box to
      // Offer below loses no check.
      const int n = PieceCrossings(pa, pb, points);
      for (int k = 0; k < n; ++k)
        Offer(SnapCrossing, idA, pa.Segment, idB, pb.Segment, points[k], pa.Box, q, best);
    }
  }
}

}  // namespace KelLib::detail
