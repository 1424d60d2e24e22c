// Plan queries of a polyline against a point or a segment: containment,
// crossings, distance, nearest segment and side. None of them allocates; they
// read the vertices in place and build at most one temporary Line per segment.
#include <kellib/GeomStructs/PolyLine.h>

#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Tolerances.h>

#include <cmath>
#include <limits>

namespace KelLib {

namespace {

// Half-width (a plan distance) of the band around a segment's line inside
// which the winding count treats a point as lying on that line, so that both
// directions count it. It applies only level with the segment: within its X
// range widened by the coincidence tolerance.
constexpr double WindingBand = 5e-8;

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
  const double lo = a.X < b.X ? a.X : b.X;
  const double hi = a.X < b.X ? b.X : a.X;
  if (!(AboveWidened(p.X, lo, CoincidenceTolerance) && BelowWidened(p.X, hi, CoincidenceTolerance)))
    return false;
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  return c * c < WindingBand * WindingBand * (dx * dx + dy * dy);
}

}  // namespace

PointContainment PolyLine::PointInPoly(const Point3d& testPoint, bool testBounds,
                                       bool wantOnBoundary) const {
  const unsigned n = Length();
  if (n < 3 || !IsClosed()) return PointContainment::Outside;

  // The box test must never turn a point that the count below would report
  // on the boundary into Outside, so the box is widened by the boundary
  // tolerance when boundary contacts are wanted.
  if (testBounds && HasValidExtents()) {
    const double grow = wantOnBoundary ? CoincidenceTolerance : 0.0;
    const Point3d& lo = ExtentsMinimum();
    const Point3d& hi = ExtentsMaximum();
    if (lo.X - testPoint.X > grow || testPoint.X - hi.X > grow || lo.Y - testPoint.Y > grow ||
        testPoint.Y - hi.Y > grow)
      return PointContainment::Outside;
  }

  const Point3d* v = Data();
  const double py = testPoint.Y;
  int winding = 0;
  for (unsigned i = 0; i + 1 < n; ++i) {
    const Point3d& a = v[i];
    const Point3d& b = v[i + 1];
    // The boundary test looks at every segment that comes within the
    // tolerance of the point's height, also those the count below skips
    // (level edges, and ends of edges just above or below the point).
    if (wantOnBoundary && OnSegment(a, b, testPoint)) return PointContainment::OnBoundary;

    // Exact Y comparisons; half-open ranges so that a vertex at the point's
    // height is counted by one of its two segments only.
    const bool upward = a.Y <= py && py < b.Y;
    const bool downward = b.Y <= py && py < a.Y;
    if (!upward && !downward) continue;
    const double c = PlanCross(a, b, testPoint);
    if (upward) {
      if (c > 0 || InWindingBand(a, b, testPoint, c)) ++winding;
    } else if (c < 0 || InWindingBand(a, b, testPoint, c)) {
      --winding;
    }
  }
  return (winding % 2) != 0 ? PointContainment::Inside : PointContainment::Outside;
}

PointContainment PolyLine::Crosses(const Line& line) const {
  Point3d scratch;
  return Crosses(line, scratch, false, nullptr);
}

PointContainment PolyLine::Crosses(const Line& line, Point3d& crossPnt, bool interpPoly,
                                   int* idx) const {
  const unsigned n = Length();
  if (HasValidExtents()) {
    // Contacts within the coincidence tolerance count as crossings below, so
    // the rejection box is widened by it: the answer must not depend on
    // whether the cache happens to be filled.
    const Point3d& lo = ExtentsMinimum();
    const Point3d& hi = ExtentsMaximum();
    const Point3d p1 = line.Point1();
    const Point3d p2 = line.Point2();
    const double g = CoincidenceTolerance;
    if ((lo.X - p1.X > g && lo.X - p2.X > g) || (p1.X - hi.X > g && p2.X - hi.X > g) ||
        (lo.Y - p1.Y > g && lo.Y - p2.Y > g) || (p1.Y - hi.Y > g && p2.Y - hi.Y > g))
      return PointContainment::Outside;
  }

  unsigned start = 0;
  if (idx != nullptr && *idx >= 0) start = static_cast<unsigned>(*idx);
  if (n < 2 || start >= n - 1) return PointContainment::Outside;

  const Point3d* v = Data();
  bool touched = false;
  Point3d touchPoint;
  for (unsigned i = start; i + 1 < n; ++i) {
    const Line seg(v[i], v[i + 1]);
    const PointContainment r = interpPoly ? seg.Crossing2dZ(line, crossPnt, 0, true)
                                          : line.Crossing2dZ(seg, crossPnt, 0, true);
    if (r == PointContainment::Inside) {
      if (idx != nullptr) *idx = static_cast<int>(i);
      return PointContainment::Inside;
    }
    if (r == PointContainment::OnBoundary) {
      if (idx != nullptr) *idx = static_cast<int>(i);
      touched = true;
      touchPoint = crossPnt;
    }
  }
  if (touched) {
    crossPnt = touchPoint;
    return PointContainment::OnBoundary;
  }
  return PointContainment::Outside;
}

double PolyLine::Distance(const Point3d& pt) const {
  const unsigned n = Length();
  if (n == 0) return -1.0;
  const Point3d* v = Data();
  if (n == 1) return v[0].DistanceToXY(pt);
  double best = std::numeric_limits<double>::max();
  for (unsigned i = 0; i + 1 < n; ++i) {
    const double d = Line(v[i], v[i + 1]).SegmOfLineDistance(pt, nullptr, nullptr);
    if (d < best) best = d;
  }
  return best;
}

unsigned PolyLine::NearestLine(const Point3d& pt, double* distance, int* side) const {
  if (side != nullptr) *side = static_cast<int>(LineSide::ONLINE);
  const unsigned n = Length();
  const Point3d* v = Data();
  if (n < 2) {
    if (n == 1 && distance != nullptr) *distance = v[0].DistanceTo(pt);
    return 0;
  }

  // On a closed outline the first and last vertex form a corner like any
  // other; the vertex before it is n - 2 and the one after it is 1. (Three
  // vertices closed are a segment walked there and back: no corner.)
  const bool closed = n >= 4 && IsClosed();
  double best = std::numeric_limits<double>::max();
  unsigned bestIdx = 0;
  for (unsigned i = 0; i + 1 < n; ++i) {
    int segSide = 0;
    double location = 0.0;
    const double d = Line(v[i], v[i + 1]).SegmOfLineDistance(pt, &segSide, &location);
    if (!(d < best)) continue;
    best = d;
    bestIdx = i;
    if (side == nullptr) continue;
    const Point3d& a = v[i];
    const Point3d& b = v[i + 1];
    if (location < 0 && i > 0) {
      *side = CornerSide(a, b, v[i - 1]);
    } else if (location < 0 && closed) {
      *side = CornerSide(a, b, v[n - 2]);
    } else if (location > 1 && i + 2 < n) {
      *side = CornerSide(a, b, v[i + 2]);
    } else if (location > 1 && closed) {
      *side = CornerSide(a, b, v[1]);
    } else {
      *side = segSide;
    }
  }
  if (distance != nullptr) *distance = best;
  return bestIdx;
}

LineSide PolyLine::Side(const Point3d& pt) const {
  double distance = 0.0;
  int side = 0;
  NearestLine(pt, &distance, &side);
  return static_cast<LineSide>(side);
}

}  // namespace KelLib
