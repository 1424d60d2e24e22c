#pragma once
// Internal: the per-segment steps of the polyline's plan queries, shared by
// the plain queries (PolyLineQueries.cpp) and the prepared chain, which
// visits only the segments its index names. One piece of code for both is
// what makes their answers the same. Not part of the public interface.
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/GeomStructs/Point3dArrayBase.h>

#include <cmath>

namespace KelLib::detail {

// Half-width (a plan distance) of the band around a segment's line inside
// which the winding count treats a point as lying on that line, so that both
// directions count it. It applies only level with the segment: within its X
// range widened by the coincidence tolerance.
inline constexpr double WindingBand = 5e-8;

// Plan cross product of (b - a) and (p - a): positive when p lies left of
// the directed line a -> b.
inline double PlanCross(const Point3d& a, const Point3d& b, const Point3d& p) noexcept {
  return (b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X);
}

// Side of a point nearest to the corner at vertex `a` of the turn from
// segment a -> b towards q (or arriving from q): a chain turning left leaves
// the outside of the turn, where such a point lies, on its right.
inline int CornerSide(const Point3d& a, const Point3d& b, const Point3d& q) noexcept {
  const double c = PlanCross(a, b, q);
  if (std::fabs(c) < CrossProductTolerance) return static_cast<int>(LineSide::ONLINE);
  return c > 0 ? static_cast<int>(LineSide::RIGHT) : static_cast<int>(LineSide::LEFT);
}

// The point lies on the segment a -> b: its plan distance to the segment is
// below the coincidence tolerance. The cross product filter (a distance times
// the segment length) spares the distance for points clearly off the line.
inline bool OnSegment(const Point3d& a, const Point3d& b, const Point3d& p) noexcept {
  const double lo = a.Y < b.Y ? a.Y : b.Y;
  const double hi = a.Y < b.Y ? b.Y : a.Y;
  if (!(AboveWidened(p.Y, lo, CoincidenceTolerance) && BelowWidened(p.Y, hi, CoincidenceTolerance)))
    return false;
  if (std::fabs(PlanCross(a, b, p)) >= CrossProductTolerance) return false;
  return Line(a, b).SegmOfLineDistance(p, nullptr, nullptr) < CoincidenceTolerance;
}

// p lies in the winding band of the segment a -> b whose plan cross product
// with p is c: level with the segment and within WindingBand of its line.
// Compared in squares, so the count needs no square root.
inline bool InWindingBand(const Point3d& a, const Point3d& b, const Point3d& p, double c) noexcept {
  // Most points fail the distance, so it goes first.
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  if (!(c * c < WindingBand * WindingBand * (dx * dx + dy * dy))) return false;
  const double lo = a.X < b.X ? a.X : b.X;
  const double hi = a.X < b.X ? b.X : a.X;
  return AboveWidened(p.X, lo, CoincidenceTolerance) && BelowWidened(p.X, hi, CoincidenceTolerance);
}

// The segment's share of the winding count of the horizontal through p
// (+1, -1 or 0); sets onBoundary, and then counts nothing, when boundary
// contacts are wanted and p lies on the segment. The boundary test looks at
// every segment within the tolerance of p's height, also those the count
// skips (level edges, ends of edges just above or below the point). A
// segment further than the tolerance from p's height never counts.
inline int WindingStep(const Point3d& a, const Point3d& b, const Point3d& p, bool wantOnBoundary,
                       bool& onBoundary) noexcept {
  if (wantOnBoundary && OnSegment(a, b, p)) {
    onBoundary = true;
    return 0;
  }
  // Exact Y comparisons; half-open ranges so that a vertex at the point's
  // height is counted by one of its two segments only.
  const double py = p.Y;
  const bool upward = a.Y <= py && py < b.Y;
  const bool downward = b.Y <= py && py < a.Y;
  if (!upward && !downward) return 0;
  const double c = PlanCross(a, b, p);
  if (upward) return (c > 0 || InWindingBand(a, b, p, c)) ? 1 : 0;
  return (c < 0 || InWindingBand(a, b, p, c)) ? -1 : 0;
}

// The extents box rejects p for the point-in-polygon test. The box must
// never turn a point that the count would report on the boundary into
// Outside, so it is widened by the boundary tolerance when boundary contacts
// are wanted. Without a valid extents cache nothing is rejected.
inline bool OutsideExtents(const Point3dArrayBase<Point3d>& chain, const Point3d& p,
                           bool wantOnBoundary) noexcept {
  if (!chain.HasValidExtents()) return false;
  const double grow = wantOnBoundary ? CoincidenceTolerance : 0.0;
  const Point3d& lo = chain.ExtentsMinimum();
  const Point3d& hi = chain.ExtentsMaximum();
  return lo.X - p.X > grow || p.X - hi.X > grow || lo.Y - p.Y > grow || p.Y - hi.Y > grow;
}

// The extents box rejects the line for the crossing test. Contacts within
// the coincidence tolerance count as crossings, so the box is widened by it:
// the answer must not depend on whether the cache happens to be filled.
inline bool OutsideExtents(const Point3dArrayBase<Point3d>& chain, const Line& line) noexcept {
  if (!chain.HasValidExtents()) return false;
  const Point3d& lo = chain.ExtentsMinimum();
  const Point3d& hi = chain.ExtentsMaximum();
  const Point3d p1 = line.Point1();
  const Point3d p2 = line.Point2();
  const double g = CoincidenceTolerance;
  return (lo.X - p1.X > g && lo.X - p2.X > g) || (p1.X - hi.X > g && p2.X - hi.X > g) ||
         (lo.Y - p1.Y > g && lo.Y - p2.Y > g) || (p1.Y - hi.Y > g && p2.Y - hi.Y > g);
}

// The crossing test of one line against segments visited in ascending order:
// the first proper crossing ends the scan; otherwise the last contact is
// kept. Segments not visited count as Outside.
class CrossesScan {
 public:
  CrossesScan(const Point3d* v, const Line& line, Point3d& crossPnt, bool interpPoly,
              int* idx) noexcept
      : v_(v), line_(line), crossPnt_(crossPnt), interpPoly_(interpPoly), idx_(idx) {}

  // False once a proper crossing has been found: the scan stops there.
  bool Visit(unsigned i) noexcept {
    const Line seg(v_[i], v_[i + 1]);
    const PointContainment r = interpPoly_ ? seg.Crossing2dZ(line_, crossPnt_, 0, true)
                                           : line_.Crossing2dZ(seg, crossPnt_, 0, true);
    if (r == PointContainment::Inside) {
      if (idx_ != nullptr) *idx_ = static_cast<int>(i);
      inside_ = true;
      return false;
    }
    if (r == PointContainment::OnBoundary) {
      if (idx_ != nullptr) *idx_ = static_cast<int>(i);
      touched_ = true;
      touchPoint_ = crossPnt_;
    }
    return true;
  }

  PointContainment Finish() noexcept {
    if (inside_) return PointContainment::Inside;
    if (touched_) {
      crossPnt_ = touchPoint_;
      return PointContainment::OnBoundary;
    }
    return PointContainment::Outside;
  }

 private:
  const Point3d* v_;
  const Line& line_;
  Point3d& crossPnt_;
  bool interpPoly_;
  int* idx_;
  bool inside_ = false;
  bool touched_ = false;
  Point3d touchPoint_;
};

// The side reported by NearestLine for a point whose nearest segment is i
// (n vertices; `closed` when the chain is a closed outline of at least four
// vertices, whose first and last vertex form a corner like any other).
inline int NearestSide(const Point3d* v, unsigned n, bool closed, unsigned i,
                       const Point3d& pt) noexcept {
  int segSide = 0;
  double location = 0.0;
  const Point3d& a = v[i];
  const Point3d& b = v[i + 1];
  Line(a, b).SegmOfLineDistance(pt, &segSide, &location);
  if (location < 0 && i > 0) return CornerSide(a, b, v[i - 1]);
  if (location < 0 && closed) return CornerSide(a, b, v[n - 2]);
  if (location > 1 && i + 2 < n) return CornerSide(a, b, v[i + 2]);
  if (location > 1 && closed) return CornerSide(a, b, v[1]);
  return segSide;
}

}  // namespace KelLib::detail
