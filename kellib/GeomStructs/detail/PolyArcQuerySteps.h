#pragma once
// Internal: the per-segment steps of the polyarc's plan queries, shared by
// the plain queries (PolyArcQueries.cpp), which walk every segment, and the
// prepared polyarc, which visits only the segments its indexes name. One
// piece of code for both is what makes their answers the same. Every step
// works relative to the query point, so survey-grid coordinates keep their
// digits. Not part of the public interface.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomEnts/Tolerances.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KelLib::detail {

// Curvature of segment i of a polyarc: entries beyond the stored ones
// (a failed allocation can leave one out) count as straight.
struct CurvatureView {
  const double* c;
  unsigned n;
  double operator()(unsigned i) const noexcept { return i < n ? c[i] : 0.0; }
};


// Half-width of the band in which the winding count of a straight segment
// treats the point as lying on its line (as the polyline test does).
constexpr double ArcWindingBand = 5e-8;

// Segment i of the polyarc in coordinates relative to `origin` (plan only:
// heights are dropped, every query here is a plan query).
struct LocalSegment {
  Point3d a, b;
  double c;
  bool bent;
};

inline Point3d Local(const Point3d& p, const Point3d& origin) noexcept {
  return {p.X - origin.X, p.Y - origin.Y, 0.0};
}

// The chord's box grown by |c| holds the whole arc (an arc up to a half
// circle stays within its sagitta of the chord; a larger one within its
// radius, which the sagitta exceeds, of the chord's ends).
struct ArcBox {
  double minX, maxX, minY, maxY;
};

inline ArcBox ArcSegmentBox(const LocalSegment& s) noexcept {
  const double g = s.bent ? std::fabs(s.c) : 0.0;
  return {std::min(s.a.X, s.b.X) - g, std::max(s.a.X, s.b.X) + g, std::min(s.a.Y, s.b.Y) - g,
          std::max(s.a.Y, s.b.Y) + g};
}

// Squared plan distance from the origin to the box (0 inside).
inline double SquaredDistanceToBox(const ArcBox& b) noexcept {
  const double dx = std::max({b.minX, 0.0, -b.maxX});
  const double dy = std::max({b.minY, 0.0, -b.maxY});
  return dx * dx + dy * dy;
}

// Rounds to float like the bounding box does (monotone, so a point of the
// true box is never rounded out of the rounded box); out of range values
// become infinities.
inline float BoxFloat(double v) noexcept {
  constexpr double big = std::numeric_limits<float>::max();
  if (v > big) return std::numeric_limits<float>::infinity();
  if (v < -big) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// A usable circle: a chord of some plan length and a finite centre.
inline bool HasCircle(const Arc& arc, Point3d& centre, double& radius) noexcept {
  if (!(arc.Length2d() > 0.0)) return false;
  centre = arc.Center();
  radius = arc.Radius();
  return std::isfinite(radius) && std::isfinite(centre.X) && std::isfinite(centre.Y);
}

// Crossings of the ray from the origin towards +X with a bent segment,
// counted with the half-open rule of straight segments: the arc is cut into
// pieces that are monotone in Y at the top and bottom of its circle, and a
// piece counts when its lower end is at or below the ray and its upper end
// above it. So a vertex at the ray's height counts for one of its two
// segments, and a top or bottom of the arc at that height for none.
inline int ArcRayCrossings(const LocalSegment& s, const Arc& arc) noexcept {
  Point3d centre;
  double r = 0.0;
  if (!HasCircle(arc, centre, r)) return 0;
  const bool clockwise = s.c > 0;
  const double a1 = std::atan2(s.a.Y - centre.Y, s.a.X - centre.X);
  const double a2 = std::atan2(s.b.Y - centre.Y, s.b.X - centre.X);
  // Angle swept from the start, in the direction of travel, in [0, 2 pi).
  auto swept = [clockwise, a1](double to) {
    double d = clockwise ? a1 - to : to - a1;
    d = std::fmod(d, TwoPi);
    if (d < 0) d += TwoPi;
    return d;
  };
  const double total = swept(a2);
  struct Split {
    double at, y;
  } splits[2];
  int count = 0;
  const double top = swept(Pi / 2), bottom = swept(-Pi / 2);
  if (top > 0 && top < total) splits[count++] = {top, centre.Y + r};
  if (bottom > 0 && bottom < total) splits[count++] = {bottom, centre.Y - r};
  if (count == 2 && splits[1].at < splits[0].at) std::swap(splits[0], splits[1]);

  double ys[4];
  int m = 0;
  ys[m++] = s.a.Y;
  for (int k = 0; k < count; ++k) ys[m++] = splits[k].y;
  ys[m++] = s.b.Y;
  int crossings = 0;
  for (int k = 0; k + 1 < m; ++k) {
    const double ya = ys[k], yb = ys[k + 1];
    if (!(std::min(ya, yb) <= 0.0 && 0.0 < std::max(ya, yb))) continue;
    // Clockwise travel goes down the right half of the circle and up the
    // left half; counterclockwise the other way round.
    const bool down = yb < ya;
    const bool rightHalf = clockwise == down;
    const double dy = -centre.Y;
    const double h = std::sqrt(std::max(0.0, r * r - dy * dy));
    const double x = rightHalf ? centre.X + h : centre.X - h;
    if (x > 0.0) ++crossings;
  }
  return crossings;
}

// Plan distance from the origin to a segment as a finite curve, with the
// station of the nearest point along it (when wanted). Straight segments
// are the arc's chord distance. For bent ones the sector test works with
// cross and dot products of the radii, which stay exact enough for the far
// centres of nearly straight arcs (where a crossing of the radius line with
// the chord loses its digits); a point off the sector is nearest to an end,
// the end point winning a tie.
inline double ArcSegmentDistance(const LocalSegment& s, double* station) noexcept {
  const Arc arc(s.c, Line(s.a, s.b));
  Point3d centre;
  double r = 0.0;
  if (!s.bent || !HasCircle(arc, centre, r)) return arc.SegmOfArcDistance(Point3d(), station);
  if (station != nullptr) *station = 0.0;
  const double ux = s.a.X - centre.X, uy = s.a.Y - centre.Y;
  const double qx = -centre.X, qy = -centre.Y;
  if (std::fabs(qx) < CoincidenceTolerance && std::fabs(qy) < CoincidenceTolerance) return r;
  // Angle from the start radius in the direction of travel, in [0, 2 pi).
  const double turn = s.c > 0 ? -1.0 : 1.0;  // clockwise travel for positive curvature
  auto travelled = [&](double vx, double vy) {
    double a = std::atan2(turn * (ux * vy - uy * vx), ux * vx + uy * vy);
    if (a < 0) a += TwoPi;
    return a;
  };
  const double sweep = travelled(s.b.X - centre.X, s.b.Y - centre.Y);
  const double at = travelled(qx, qy);
  if (at <= sweep) {
    if (station != nullptr) *station = r * at;
    return std::fabs(std::sqrt(qx * qx + qy * qy) - r);
  }
  const double d1 = s.a.DistanceToXY(Point3d()), d2 = s.b.DistanceToXY(Point3d());
  if (d2 <= d1 && station != nullptr) *station = arc.Length();
  return d1 < d2 ? d1 : d2;
}

// Plan unit direction of travel at the start (or end) of a segment: the
// chord's for a straight one, across the radius for an arc.
inline Point3d TravelDirection(const LocalSegment& s, bool atStart) noexcept {
  Point3d v = s.b - s.a;
  if (s.bent) {
    const Point3d centre = Arc(s.c, Line(s.a, s.b)).Center();
    const Point3d q = atStart ? s.a : s.b;
    const double dx = q.X - centre.X, dy = q.Y - centre.Y;
    v = s.c >= 0 ? Point3d(dy, -dx, 0.0) : Point3d(-dy, dx, 0.0);
  }
  const double len = std::sqrt(v.X * v.X + v.Y * v.Y);
  return len > 0.0 ? Point3d(v.X / len, v.Y / len, 0.0) : Point3d();
}

// The squared plan distance from pt to the nearest vertex (the largest
// double when there is none that is a number): the square of an upper
// bound of the distance to the path, which lets the segment loops skip far
// segments. Kept squared: a box whose corner is that vertex has exactly
// this squared distance, which a square root squared again could round
// below.
inline double NearestVertexDistance2(const Point3d* v, unsigned n, const Point3d& pt) noexcept {
  double best = std::numeric_limits<double>::max();
  for (unsigned i = 0; i < n; ++i) {
    const double dx = v[i].X - pt.X, dy = v[i].Y - pt.Y;
    const double d2 = dx * dx + dy * dy;
    if (d2 < best) best = d2;
  }
  return best;
}


// The segment from (ax, ay) to (bx, by) with curvature c, relative to
// `origin`.
inline LocalSegment LocalArcSegment(double ax, double ay, double bx, double by, double c,
                                    const Point3d& origin) noexcept {
  return {{ax - origin.X, ay - origin.Y, 0.0}, {bx - origin.X, by - origin.Y, 0.0}, c,
          std::fabs(c) >= CoincidenceTolerance};
}

// Segment i of a polyarc, relative to `origin`.
inline LocalSegment LocalArcSegment(const Point3d* v, CurvatureView curv, unsigned i,
                                    const Point3d& origin) noexcept {
  return LocalArcSegment(v[i].X, v[i].Y, v[i + 1].X, v[i + 1].Y, curv(i), origin);
}

// Lower bound (squared) of the plan distance from the origin to the
// segment: its box's.
inline double SegmentLowerBound2(const LocalSegment& s) noexcept {
  return SquaredDistanceToBox(ArcSegmentBox(s));
}

// The polyarc's Distance: the least of the first vertex's distance and the
// distances of the segments whose box lies within the nearest vertex's
// distance of the point (bound2: its square, NearestVertexDistance2). A
// minimum: the order of the visits does not matter, and a segment not
// visited must lie beyond that bound.
class ArcDistanceScan {
 public:
  ArcDistanceScan(const Point3d* v, CurvatureView curv, const Point3d& pt, double bound2) noexcept
      : v_(v), curv_(curv), origin_(pt), best_(Local(v[0], pt).DistanceToXY(Point3d())),
        bound2_(bound2) {}

  void Visit(unsigned i) noexcept {
    const LocalSegment s = LocalArcSegment(v_, curv_, i, origin_);
    if (SegmentLowerBound2(s) > bound2_) return;
    // + 0.0: a zero distance counts as +0 whichever segment gives it, so
    // the minimum does not depend on the order of the visits.
    const double d = ArcSegmentDistance(s, nullptr) + 0.0;
    if (d < best_) best_ = d;
  }

  const double& Result() const noexcept { return best_; }

 private:
  const Point3d* v_;
  CurvatureView curv_;
  Point3d origin_;
  double best_;
  double bound2_;
};

// The segment NearestArc picks, in two rounds: Offer every segment that can
// be the nearest (the least distance, `Nearest()`), then Choose among the
// segments within the coincidence tolerance of it the one whose arc centre
// (chord middle when straight) is nearest to the point, the earlier one of
// equal centres. Neither round depends on the order of the visits. A
// segment whose box lies `reach` (the nearest vertex's distance plus twice
// the tolerance) or farther from the point can take part in neither.
class NearestArcChoice {
 public:
  NearestArcChoice(const Point3d* v, CurvatureView curv, const Point3d& pt,
                   double nearestVertex) noexcept
      : v_(v), curv_(curv), origin_(pt), reach_(nearestVertex + 2 * CoincidenceTolerance) {}

  // First round.
  void Offer(unsigned i) noexcept {
    const LocalSegment s = LocalArcSegment(v_, curv_, i, origin_);
    // Only the fixed reach test: a skip by the least distance so far would
    // make the minimum depend on the order of the visits by a rounding.
    if (!(SegmentLowerBound2(s) < reach_ * reach_)) return;
    const double d = ArcSegmentDistance(s, nullptr);
    if (d < least_) least_ = d;
  }
  const double& Nearest() const noexcept { return least_; }
  // Segments whose box lies this far or farther from the point take no part.
  double Reach() const noexcept { return reach_; }

  // Second round: segments whose box lies within Nearest() plus the
  // tolerance of the point (the others are never within the tolerance).
  void Choose(unsigned i) noexcept {
    const LocalSegment s = LocalArcSegment(v_, curv_, i, origin_);
    const double lower2 = SegmentLowerBound2(s);
    if (!(lower2 < reach_ * reach_) || !(std::sqrt(lower2) < least_ + CoincidenceTolerance)) return;
    double t = 0.0;
    const double d = ArcSegmentDistance(s, &t);
    if (!(d - least_ < CoincidenceTolerance)) return;
    const Point3d m = s.bent ? Arc(s.c, Line(s.a, s.b)).Center() : Line(s.a, s.b).MidPoint2d();
    // A centre distance that is not a number (a centre out of range) ranks
    // last: the order stays total, so the choice does not depend on the
    // order of the visits.
    double centre = m.DistanceToXY(Point3d());
    if (centre != centre) centre = std::numeric_limits<double>::infinity();
    if (found_ && !(centre < bestCentre_ || (centre == bestCentre_ && i < best_))) return;
    found_ = true;
    best_ = i;
    bestDist_ = d;
    bestCentre_ = centre;
    bestStation_ = t;
  }

  bool Found() const noexcept { return found_; }
  unsigned Best() const noexcept { return best_; }
  double BestDistance() const noexcept { return bestDist_; }
  // Along the chosen segment from its start.
  double BestStation() const noexcept { return bestStation_; }

 private:
  const Point3d* v_;
  CurvatureView curv_;
  Point3d origin_;
  double reach_;
  double least_ = std::numeric_limits<double>::max();
  bool found_ = false;
  unsigned best_ = 0;
  double bestDist_ = std::numeric_limits<double>::max();
  double bestCentre_ = std::numeric_limits<double>::infinity();
  double bestStation_ = 0.0;
};

// The side NearestArc reports for the point pt nearest to segment i of a
// polyarc of n vertices (at plan distance d). Beyond an end of its segment
// the point is nearest to the vertex there; it then lies on the outside of
// the turn the chain makes at that vertex, judged by the directions of
// travel into and out of it (for straight segments: the neighbouring
// vertices themselves). `closed`: the closing vertex of a closed outline is
// a corner like the others.
inline int NearestArcSide(const Point3d* v, unsigned n, CurvatureView curv, bool closed,
                          unsigned i, double d, const Point3d& pt) noexcept {
  const LocalSegment s = LocalArcSegment(v, curv, i, pt);
  const Point3d p0;
  const double tiny = 1e-12 * (1.0 + d);
  const bool atStart = s.a.DistanceToXY(p0) <= d + tiny;
  const bool atEnd = !atStart && s.b.DistanceToXY(p0) <= d + tiny;
  const bool hasPrev = i > 0 || closed;
  const bool hasNext = i + 2 < n || closed;
  if (atStart && hasPrev) {
    const unsigned prev = i > 0 ? i - 1 : n - 2;
    const LocalSegment q = LocalArcSegment(v, curv, prev, pt);
    const Point3d out = s.a + TravelDirection(s, true) * s.a.DistanceToXY(s.b);
    const Point3d back = s.a - TravelDirection(q, false) * q.a.DistanceToXY(q.b);
    return -Line(s.a, out).Side(back, true);
  }
  if (atEnd && hasNext) {
    const unsigned next = i + 2 < n ? i + 1 : 0;
    const LocalSegment q = LocalArcSegment(v, curv, next, pt);
    const Point3d in = s.b - TravelDirection(s, false) * s.a.DistanceToXY(s.b);
    const Point3d ahead = s.b + TravelDirection(q, true) * q.a.DistanceToXY(q.b);
    return -Line(in, s.b).Side(ahead, true);
  }
  return Arc(s.c, Line(s.a, s.b)).Side(p0, false);
}

// The rounding margin of the short cuts below: it grows with the
// coordinates and the radius, and with the chord over the sagitta, which
// scales the rounding of the crossing's square root (not finite: no short
// cut).
struct RayMargin {
  double g, half, margin;
};

inline RayMargin RayMarginOf(const LocalSegment& s) noexcept {
  const double g = std::fabs(s.c);
  const double dx = s.b.X - s.a.X, dy = s.b.Y - s.a.Y;
  const double half2 = 0.25 * (dx * dx + dy * dy);
  const double half = std::sqrt(half2);
  const double perG = 1.0 / g;
  const double r = 0.5 * (g + half2 * perG);
  const double scale = 1.0 + std::fabs(s.a.X) + std::fabs(s.a.Y) + std::fabs(s.b.X) +
                       std::fabs(s.b.Y) + r;
  return {g, half, 1e-10 * scale * (1.0 + 2.0 * half * perG)};
}

// The bent segment crosses the ray from the origin towards +X exactly once,
// as ArcRayCrossings counts, which it spares the angles: its ends lie on
// opposite sides of the ray's line by more than the sagitta (so the arc
// meets that line once, away from the top and bottom of its circle), and
// the whole arc lies beyond the origin by more than the rounding of where
// that crossing is computed.
inline bool ClearRayCrossing(const LocalSegment& s, const RayMargin& m) noexcept {
  if (!(m.margin < std::numeric_limits<double>::infinity())) return false;
  const double g = m.g, margin = m.margin;
  const double t = g + margin;
  const bool across = (s.a.Y < -t && s.b.Y > t) || (s.b.Y < -t && s.a.Y > t);
  return across && std::min(s.a.X, s.b.X) - g > margin;
}

inline bool ClearRayCrossing(const LocalSegment& s) noexcept {
  return ClearRayCrossing(s, RayMarginOf(s));
}

// The crossings of the ray by a bent segment of a half circle or less, as
// ArcRayCrossings counts them, where that is clear without the angles. Such
// an arc lies within the rectangle over its chord that reaches the sagitta
// deep on its bulge side. When that rectangle lies beyond the ray's line
// by more than the rounding of the arc's circle (the margin of
// ClearRayCrossing), the arc counts no crossing; when its ends lie on
// opposite sides of the line by that margin, it meets the line once, and
// when the rectangle lies beyond the origin by a wider margin (the
// crossing's square root loses digits near the top and bottom of the
// circle), that crossing counts. Returns false where it cannot tell.
inline bool ClearMinorArcCrossings(const LocalSegment& s, const RayMargin& m,
                                   int& crossings) noexcept {
  const double g = m.g, half = m.half, margin = m.margin;
  if (!(g < half)) return false;  // more than a half circle, or no chord
  if (!(margin < std::numeric_limits<double>::infinity())) return false;
  // How far the arc reaches above (below) its higher (lower) end, times the
  // chord: positive curvature bows to the left of the travel from a to b.
  const double dx = s.b.X - s.a.X;
  const double bulgeY = g * (s.c > 0 ? dx : -dx);
  const double chord = 2.0 * half;
  const double low = std::min(s.a.Y, s.b.Y) * chord + std::min(0.0, bulgeY);
  const double high = std::max(s.a.Y, s.b.Y) * chord + std::max(0.0, bulgeY);
  if (low > margin * chord || high < -margin * chord) {
    crossings = 0;
    return true;
  }
  const bool across = (s.a.Y > margin && s.b.Y < -margin) || (s.b.Y > margin && s.a.Y < -margin);
  if (across && std::min(s.a.X, s.b.X) - g > 100.0 * margin) {
    crossings = 1;
    return true;
  }
  return false;
}

inline bool ClearMinorArcCrossings(const LocalSegment& s, int& crossings) noexcept {
  return ClearMinorArcCrossings(s, RayMarginOf(s), crossings);
}

// Only a segment whose box reaches the ray from the origin towards +X can
// cross it.
inline bool BoxReachesRay(const ArcBox& box) noexcept {
  return box.minY <= 0.0 && box.maxY >= 0.0 && box.maxX >= 0.0;
}

// The crossing of that ray by a straight segment (0 or 1): exact Y
// comparisons with half-open ranges, as the polyline's count.
inline int StraightRayCrossing(const LocalSegment& s) noexcept {
  const bool upward = s.a.Y <= 0.0 && 0.0 < s.b.Y;
  const bool downward = s.b.Y <= 0.0 && 0.0 < s.a.Y;
  const double cross = (s.b.X - s.a.X) * (-s.a.Y) - (s.b.Y - s.a.Y) * (-s.a.X);
  return int((upward & (cross > -ArcWindingBand)) | (downward & (cross < ArcWindingBand)));
}

// The crossings of the ray by a bent segment whose box reaches it. Kept out
// of the stab loops, whose straight segments and box tests it would crowd.
[[gnu::noinline]] inline int BentRayCrossings(const LocalSegment& s) noexcept {
  const RayMargin m = RayMarginOf(s);
  if (ClearRayCrossing(s, m)) return 1;
  int crossings = 0;
  if (ClearMinorArcCrossings(s, m, crossings)) return crossings;
  return ArcRayCrossings(s, Arc(s.c, Line(s.a, s.b)));
}

// The crossings of the ray by a segment whose box reaches it, as the
// winding count takes them.
inline int SegmentRayCrossings(const LocalSegment& s) noexcept {
  return s.bent ? BentRayCrossings(s) : StraightRayCrossing(s);
}

// The segment's part of the polyarc's point-in-polygon test at the origin:
// true when boundary contacts are wanted (grow is then the tolerance) and
// the point lies on the segment; otherwise adds its ray crossings to count.
// The sum does not depend on the order of the segments.
inline bool ArcWindingStep(const LocalSegment& s, double grow, bool wantOnBoundary,
                           int& count) noexcept {
  const ArcBox box = ArcSegmentBox(s);
  if (wantOnBoundary && box.minX < grow && box.maxX > -grow && box.minY < grow &&
      box.maxY > -grow && ArcSegmentDistance(s, nullptr) < grow)
    return true;
  if (BoxReachesRay(box)) count += SegmentRayCrossings(s);
  return false;
}

// The box test of the point-in-polygon query: the polyarc's bounding box
// rejects the point (widened by grow when boundary contacts are wanted).
inline bool OutsideArcBox(const BoundingBox& box, const Point3d& p, double grow) noexcept {
  return BoxFloat(p.X + grow) < box.MinX || BoxFloat(p.X - grow) > box.MaxX ||
         BoxFloat(p.Y + grow) < box.MinY || BoxFloat(p.Y - grow) > box.MaxY;
}

}  // namespace KelLib::detail
