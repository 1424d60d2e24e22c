// Plan queries of a polyarc against a point: distance, nearest segment with
// station and side, and containment. They work relative to the query point,
// so survey-grid coordinates keep their digits, and skip segments whose box
// (the chord's box grown by the sagitta, which holds the whole arc) cannot
// matter. Nothing here allocates.
#include <kellib/GeomStructs/PolyArc.h>

#include <kellib/GeomEnts/Tolerances.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KelLib {

namespace {

// Half-width of the band in which the winding count of a straight segment
// treats the point as lying on its line (as the polyline test does).
constexpr double WindingBand = 5e-8;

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
struct Box {
  double minX, maxX, minY, maxY;
};

inline Box SegmentBox(const LocalSegment& s) noexcept {
  const double g = s.bent ? std::fabs(s.c) : 0.0;
  return {std::min(s.a.X, s.b.X) - g, std::max(s.a.X, s.b.X) + g, std::min(s.a.Y, s.b.Y) - g,
          std::max(s.a.Y, s.b.Y) + g};
}

// Squared plan distance from the origin to the box (0 inside).
inline double SquaredDistanceToBox(const Box& b) noexcept {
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
int ArcRayCrossings(const LocalSegment& s, const Arc& arc) noexcept {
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
double SegmentDistance(const LocalSegment& s, double* station) noexcept {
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
Point3d Direction(const LocalSegment& s, bool atStart) noexcept {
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

// The plan distance from pt to the nearest vertex: an upper bound of the
// distance to the path, which lets the segment loops skip far segments from
// the start.
double NearestVertexDistance(const Point3d* v, unsigned n, const Point3d& pt) noexcept {
  double best = std::numeric_limits<double>::max();
  for (unsigned i = 0; i < n; ++i) {
    const double dx = v[i].X - pt.X, dy = v[i].Y - pt.Y;
    const double d2 = dx * dx + dy * dy;
    if (d2 < best) best = d2;
  }
  return std::sqrt(best);
}

}  // namespace

double PolyArc::Distance(const Point3d& pt) const {
  const unsigned n = length;
  if (n == 0) return 0.0;
  const Point3d origin = pt;
  const Point3d p0;  // the query point, locally
  double best = Local(data[0], origin).DistanceToXY(p0);
  const double bound = NearestVertexDistance(data, n, origin);
  const double bound2 = bound * bound;
  for (unsigned i = 0; i + 1 < n; ++i) {
    const double c = SegmentCurvature(i);
    const LocalSegment s{Local(data[i], origin), Local(data[i + 1], origin), c,
                         std::fabs(c) >= CoincidenceTolerance};
    const double lower2 = SquaredDistanceToBox(SegmentBox(s));
    if (lower2 > bound2 || lower2 >= best * best) continue;
    const double d = SegmentDistance(s, nullptr);
    if (d < best) best = d;
  }
  return best;
}

unsigned PolyArc::NearestArc(const Point3d& pt, double* distance, double* distOnPolyArc,
                             int* side) const {
  if (side != nullptr) *side = static_cast<int>(LineSide::ONLINE);
  const unsigned n = length;
  if (n < 2) {
    if (n == 1 && distance != nullptr) *distance = data[0].DistanceTo(pt);
    return 0;
  }
  const Point3d origin = pt;
  const Point3d p0;
  auto segment = [&](unsigned k) {
    const double c = SegmentCurvature(k);
    return LocalSegment{Local(data[k], origin), Local(data[k + 1], origin), c,
                        std::fabs(c) >= CoincidenceTolerance};
  };
  // The closing vertex of a closed outline is a corner like the others (a
  // closed chain of three vertices is one segment walked there and back).
  const bool closed = n >= 4 && IsClosed();

  // A segment at least this far (the nearest vertex's distance plus twice
  // the tie band) can neither become nor influence the nearest.
  const double reach = NearestVertexDistance(data, n, origin) + 2 * CoincidenceTolerance;
  double bestDist = std::numeric_limits<double>::max();
  double bestCentre = std::numeric_limits<double>::max();
  double bestStation = 0.0;
  unsigned best = 0;
  for (unsigned i = 0; i + 1 < n; ++i) {
    const LocalSegment s = segment(i);
    const double lower2 = SquaredDistanceToBox(SegmentBox(s));
    if (lower2 >= reach * reach) continue;
    const double lower = std::sqrt(lower2);
    if (lower >= bestDist + CoincidenceTolerance) continue;
    const Arc arc(s.c, Line(s.a, s.b));
    double t = 0.0;
    const double d = SegmentDistance(s, &t);
    const Point3d m = s.bent ? arc.Center() : Line(s.a, s.b).MidPoint2d();
    const double centreDist = m.DistanceToXY(p0);
    const bool nearer = d <= bestDist - CoincidenceTolerance;
    const bool tie = std::fabs(d - bestDist) < CoincidenceTolerance && centreDist < bestCentre;
    if (!nearer && !tie) continue;
    bestDist = d;
    bestCentre = centreDist;
    best = i;
    bestStation = t;
    if (side == nullptr) continue;

    // Beyond an end of its segment the point is nearest to the vertex there;
    // it then lies on the outside of the turn the chain makes at that
    // vertex, judged by the directions of travel into and out of it (for
    // straight segments: the neighbouring vertices themselves).
    const double tiny = 1e-12 * (1.0 + d);
    const bool atStart = s.a.DistanceToXY(p0) <= d + tiny;
    const bool atEnd = !atStart && s.b.DistanceToXY(p0) <= d + tiny;
    const bool hasPrev = i > 0 || closed;
    const bool hasNext = i + 2 < n || closed;
    if (atStart && hasPrev) {
      const unsigned prev = i > 0 ? i - 1 : n - 2;
      const LocalSegment q = segment(prev);
      const Point3d out = s.a + Direction(s, true) * s.a.DistanceToXY(s.b);
      const Point3d back = s.a - Direction(q, false) * q.a.DistanceToXY(q.b);
      *side = -Line(s.a, out).Side(back, true);
    } else if (atEnd && hasNext) {
      const unsigned next = i + 2 < n ? i + 1 : 0;
      const LocalSegment q = segment(next);
      const Point3d in = s.b - Direction(s, false) * s.a.DistanceToXY(s.b);
      const Point3d ahead = s.b + Direction(q, true) * q.a.DistanceToXY(q.b);
      *side = -Line(in, s.b).Side(ahead, true);
    } else {
      *side = arc.Side(p0, false);
    }
  }
  if (distOnPolyArc != nullptr) *distOnPolyArc = GeomLengthAtVertex(static_cast<int>(best)) + bestStation;
  if (distance != nullptr) *distance = bestDist;
  return best;
}

int PolyArc::Side(const Point3d& pt) const {
  double distance = 0.0, station = 0.0;
  int side = 0;
  NearestArc(pt, &distance, &station, &side);
  return side;
}

PointContainment PolyArc::PointInPoly(const Point3d& testPoint, bool testBounds,
                                      bool wantOnBoundary) const {
  if (!IsClosed()) return PointContainment::Outside;
  const double grow = wantOnBoundary ? CoincidenceTolerance : 0.0;
  if (testBounds) {
    // With boundary contacts wanted the box is widened by the tolerance.
    const BoundingBox box = GetBoundingBox();
    if (BoxFloat(testPoint.X + grow) < box.MinX ||
        BoxFloat(testPoint.X - grow) > box.MaxX ||
        BoxFloat(testPoint.Y + grow) < box.MinY ||
        BoxFloat(testPoint.Y - grow) > box.MaxY)
      return PointContainment::Outside;
  }
  const Point3d origin = testPoint;
  int count = 0;
  for (unsigned i = 0; i + 1 < length; ++i) {
    const double c = SegmentCurvature(i);
    const LocalSegment s{Local(data[i], origin), Local(data[i + 1], origin), c,
                         std::fabs(c) >= CoincidenceTolerance};
    const Box box = SegmentBox(s);
    if (wantOnBoundary && box.minX < grow && box.maxX > -grow && box.minY < grow &&
        box.maxY > -grow && SegmentDistance(s, nullptr) < grow)
      return PointContainment::OnBoundary;
    if (!(box.minY <= 0.0 && box.maxY >= 0.0 && box.maxX >= 0.0)) continue;
    if (s.bent) {
      count += ArcRayCrossings(s, Arc(c, Line(s.a, s.b)));
      continue;
    }
    // Exact Y comparisons with half-open ranges, as the polyline's count.
    const bool upward = s.a.Y <= 0.0 && 0.0 < s.b.Y;
    const bool downward = s.b.Y <= 0.0 && 0.0 < s.a.Y;
    if (!upward && !downward) continue;
    const double cross = (s.b.X - s.a.X) * (-s.a.Y) - (s.b.Y - s.a.Y) * (-s.a.X);
    if (upward ? cross > -WindingBand : cross < WindingBand) ++count;
  }
  return (count % 2) != 0 ? PointContainment::Inside : PointContainment::Outside;
}

}  // namespace KelLib
