#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/Kel/KelExceptions.h>

#include <climits>
#include <cmath>
#include <cstdio>

namespace KelLib {

namespace {

// The part of the radius beyond the chord's distance from the centre,
// R - d with d = sqrt(R^2 - h^2) (0 when R <= h), in the form that keeps
// its digits when R is much larger than h.
double SagittaOfShortArc(double r, double h) noexcept {
  if (!(r > h)) return r;
  const double d = std::sqrt((r - h) * (r + h));
  return h * (h / (r + d));
}

// The curvature of the arc over `base` bowing as leftish asks about a
// circle with centre `center`.
double CurvatureFromCenter(const Point3d& center, const Line& base, bool leftish) {
  const double r = base.Point1().DistanceToXY(center);
  if (r == 0.0)
    throw KelExpDivZero("Distance from start point to center point was zero", __LINE__, KELLIB_FILE);
  const double h = 0.5 * base.Length2d();
  const double shortPart = SagittaOfShortArc(r, h);  // R - d
  const double longPart = r + (r > h ? std::sqrt((r - h) * (r + h)) : 0.0);  // R + d
  const double k = base.SignedSideArea(center);
  if (k >= CrossProductTolerance) return leftish ? longPart : -shortPart;
  if (k <= -CrossProductTolerance) return leftish ? shortPart : -longPart;
  return leftish ? shortPart : -shortPart;
}

}  // namespace

// ---- construction ----------------------------------------------------------

Arc::Arc(const Point3d& center, const Line& base, bool leftish)
    : Line(base), curvature(CurvatureFromCenter(center, base, leftish)) {}

Arc::Arc(const Point3d& center, const Point3d& startP, const Point3d& endP, bool leftish)
    : Arc(center, Line(startP, endP), leftish) {}

Arc::Arc(const Line& base, const Point3d& pointOnLine) : Line(base) {
  // The circle through the chord's ends and m, relative to Point1: its
  // centre u solves 2 u.b = |b|^2 and 2 u.m = |m|^2.
  const double bx = X2 - X1, by = Y2 - Y1;
  const double mx = pointOnLine.X - X1, my = pointOnLine.Y - Y1;
  const double km = bx * my - by * mx;  // > 0: m is left of the chord
  const double det = 2.0 * km;
  if (det == 0.0) {
    curvature = 0.0;  // collinear: the straight chord
    return;
  }
  const double b2 = bx * bx + by * by, m2 = mx * mx + my * my;
  const double ux = (b2 * my - m2 * by) / det;
  const double uy = (m2 * bx - b2 * mx) / det;
  if (ux == mx && uy == my) throw KelExpDivZero("", __LINE__, KELLIB_FILE);
  const double r = std::sqrt(ux * ux + uy * uy);
  const double len = std::sqrt(b2);
  const double h = 0.5 * len;
  const double kc = bx * uy - by * ux;  // the centre's side, times the chord
  const double d = Abs(kc) / len;       // the centre's distance from the chord
  if (!std::isfinite(r) || !std::isfinite(d)) {
    curvature = 0.0;  // collinear within rounding: no finite circle
    return;
  }
  double c = h * (h / (r + d));         // R - d, the short arc's sagitta
  // Centre and m on the same side (no ONLINE band): the long arc, R + d.
  if ((kc > 0) == (km > 0)) c = 2.0 * r - c;
  // The arc bows to m's side of the chord, however close m lies to it.
  curvature = km < 0 ? -c : c;
}

Arc::Arc(const Line& base, double angle) : Line(base) {
  double a = angle - TwoPi * std::floor((angle * 0.5) / Pi);
  if (a < 0) a += TwoPi;
  const double h = 0.5 * Length2d();
  // The arc whose tangents make a with the chord: sagitta h * tan(a / 2).
  // Up to a half turn it bows left; past it, the same construction on the
  // other side with the angle 2*pi - a.
  if (a < Pi) {
    curvature = h * std::tan(0.5 * a);
  } else if (a > Pi) {
    curvature = -h * std::tan(0.5 * (TwoPi - a));
  } else {
    throw KelExpDivZero("A tangent angle of pi gives no finite arc", __LINE__, KELLIB_FILE);
  }
}

double Arc::CalculateCurvature(double bulge, double segmentLen) noexcept {
  if (Abs(bulge) < StraightBulge) return 0.0;
  // The bulge is the tangent of a quarter of the central angle, so the
  // sagitta is bulge times half the chord, on the side opposite the bulge's
  // sign. One product: exact to rounding, where going through the central
  // angle and the radius would lose digits for small bulges.
  return -bulge * segmentLen / 2;
}

// ---- side and sector tests ---------------------------------------------------

int Arc::Side(const Point3d& p, bool wantOnBoundary) const noexcept {
  const int s0 = Line::Side(p, wantOnBoundary);
  if (IsStraightBelow(StraightCurvature)) return s0;
  const int bow = -Sign(curvature);
  const PlanOffset off = PlanOffsetFromCenter(p);
  const double dz = p.Z - Z1;  // the centre has the start height
  const double d = std::sqrt(off.Length2 + dz * dz);
  const double r = Radius();
  if (Abs(d - r) < CoincidenceTolerance) return static_cast<int>(LineSide::ONLINE);
  if (d < r) return -bow;
  const Point3d c = Center();
  if (!RightSide(c)) return s0;
  // Larger than a half circle, outside the circle: beyond the arc (in its
  // sector) is the bow side, the gap between its ends the other. Judged by
  // the direction from the centre: a side band on the end radii would take
  // points beyond the arc near its ends for the gap.
  return TurnFromStart(p, Frame()) <= CenterAngle() ? bow : -bow;
}

bool Arc::IsOnSector(const Point3d& p) const noexcept {
  if (IsStraightBelow(StraightCurvature)) return false;
  return OnSector(p, Frame());
}

bool Arc::OnSector(const Point3d& p, const CircleFrame& f) const noexcept {
  const double r = f.radius;
  if (Abs(Abs(curvature) - r) < CoincidenceTolerance) return RightSide(p);  // a half circle
  const Point3d& c = f.center;
  if (p == c) return true;
  const PlanOffset off = PlanOffsetFrom(f.offset, p);
  if (off.Length2 == 0.0) return true;  // above or below the centre
  // The ray from the centre through p, long enough to reach past the chord;
  // lengthened in plan, so p's height does not shorten it.
  Point3d end = p;
  if (off.Length2 < r * r) {
    const double k = 2.0 * r / std::sqrt(off.Length2);
    end = Point3d(c.X + off.X * k, c.Y + off.Y * k, p.Z);
  }
  Point3d at;
  const PointContainment hit = Line::Crossing2d(Line(c, end), at, false);
  // Beyond a half circle the centre is on the bow side and the sector is
  // where the ray does not meet the chord.
  if (Abs(curvature) > r) return hit == PointContainment::Outside;
  return hit == PointContainment::Inside;
}

// ---- points along the arc ------------------------------------------------------

Point3d Arc::InterpolateDist(double dist) const noexcept {
  if (dist <= 0) return Point1();
  if (Length() <= dist) return Point2();
  if (IsStraightBelow(StraightCurvature)) {
    const Point3d v = AsVector();
    return Point1() + v * (dist / std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z));
  }
  // From Point1 along the chord to the point: length 2R sin(phi / 2), turned
  // from the chord direction towards the bow by (theta - phi) / 2.
  const double r = Radius();
  const double phi = dist / r;
  const double turn = 0.5 * (CenterAngle() - phi) * (curvature > 0 ? 1.0 : -1.0);
  const double len = Length2d();
  const double ux = (X2 - X1) / len, uy = (Y2 - Y1) / len;
  const double ct = std::cos(turn), st = std::sin(turn);
  const double chord = 2.0 * r * std::sin(0.5 * phi);
  return {X1 + chord * (ct * ux - st * uy), Y1 + chord * (st * ux + ct * uy), Z1};
}

BoundingBox Arc::GetBoundingBox() const noexcept {
  BoundingBox box = Line::GetBoundingBox();
  if (IsStraightBelow(StraightCurvature)) return box;
  // An extreme of the circle belongs to the arc when its direction from the
  // centre lies within the sweep. (The chord's side of it would also take
  // an extreme near the chord's line for one beyond an end, and drop one
  // the arc reaches within the side test's band.)
  const CircleFrame f = Frame();
  const Point3d& c = f.center;
  const double r = f.radius;
  const double sweep = CenterAngle();
  const Point3d extremes[4] = {{c.X - r, c.Y, c.Z}, {c.X, c.Y - r, c.Z}, {c.X + r, c.Y, c.Z},
                               {c.X, c.Y + r, c.Z}};
  for (const Point3d& e : extremes)
    if (TurnFromStart(e, f) <= sweep) box.Extend(e);
  return box;
}

// ---- split ---------------------------------------------------------------------

PolyLine Arc::Split(double step, bool isAngle) const {
  // Growth step of the result; the storage itself is sized once, below.
  constexpr unsigned SplitGrowthStep = 20;
  // The most vertices a polyline can index.
  constexpr double MaxVertices = static_cast<double>(INT_MAX);

  PolyLine result(0);
  result.SetEnlargement(SplitGrowthStep);
  if (IsStraightBelow(CentreCurvature)) {
    result.EnsureCapacity(2);
    result.Append(Point1());
    result.Append(Point2());
    return result;
  }

  const double r = Radius();
  const double s = isAngle ? Abs(step) : Abs(step / r);  // angle per chord
  if (!(s > 0.0) || !std::isfinite(s))
    throw KelExpDivZero("Split step gives no finite non-zero angle per chord", __LINE__,
                        KELLIB_FILE);
  const double sweep = CenterAngle();
  // Vertices stop when at most one step is left to the end, so every chord
  // subtends s except the last in sweep order, which takes the rest.
  const double chords = std::fmax(1.0, std::ceil(sweep / s) - 1.0);
  if (!(chords + 1.0 <= MaxVertices)) {
    char text[160];
    std::snprintf(text, sizeof text, "Split into %.0f chords: more vertices than a polyline holds",
                  chords);
    throw KelExpNoMem(text, __LINE__, KELLIB_FILE);
  }
  const unsigned n = static_cast<unsigned>(chords);
  result.EnsureCapacity(n + 1);

  // The sweep runs clockwise from StartAngle: from Point1 for positive
  // curvature, from Point2 for negative, whose vertices are then laid out
  // backwards so that the polyline still starts at Point1.
  const bool fromStart = curvature > 0;
  const Point3d c = Center();
  const Point3d first = fromStart ? Point1() : Point2();
  const double a0 = std::atan2(first.Y - c.Y, first.X - c.X);
  const double zFirst = fromStart ? Z1 : Z2;
  const double dzPerAngle = ((fromStart ? Z2 : Z1) - zFirst) / sweep;
  auto vertex = [&](unsigned i) {
    const double turned = s * i;
    const double a = a0 - turned;
    return Point3d(c.X + r * std::cos(a), c.Y + r * std::sin(a), zFirst + dzPerAngle * turned);
  };

  result.Append(Point1());
  if (fromStart) {
    for (unsigned i = 1; i < n; ++i) result.Append(vertex(i));
  } else {
    for (unsigned i = n - 1; i >= 1; --i) result.Append(vertex(i));
  }
  result.Append(Point2());
  return result;
}

// ---- crossings -------------------------------------------------------------------

double Arc::TurnFromStart(const Point3d& p, const CircleFrame& f) const noexcept {
  // The direction is taken from p - Point1 and the centre's offset, so that
  // points far from the origin keep their digits.
  const PlanOffset q = PlanOffsetFrom(f.offset, p);
  const double sx = -f.offset.X, sy = -f.offset.Y;  // Point1 - centre
  // Counterclockwise angle from the start radius; the arc runs clockwise
  // for positive curvature.
  double a = std::atan2(sx * q.Y - sy * q.X, sx * q.X + sy * q.Y);
  if (curvature > 0) a = -a;
  if (a < 0) a += TwoPi;
  return a;
}

int Arc::KeepOnArc(Point3d* points, int count) const noexcept {
  const CircleFrame f = Frame();
  const double sweep = CenterAngle();
  const bool level = Z1 == Z2;
  auto nearEnd = [](const Point3d& p, double x, double y) {
    const double dx = p.X - x, dy = p.Y - y;
    return dx * dx + dy * dy < CoincidenceTolerance * CoincidenceTolerance;
  };
  for (int i = count - 1; i >= 0; --i) {
    Point3d& p = points[i];
    const double turn = TurnFromStart(p, f);
    if (turn <= sweep || nearEnd(p, X1, Y1) || nearEnd(p, X2, Y2)) {
      if (!level) {
        // A point kept near an end but just outside the sweep takes the
        // height of that end.
        const double along = turn <= sweep ? turn : (turn - sweep < TwoPi - turn ? sweep : 0.0);
        p.Z = Z1 + (Z2 - Z1) * (along / sweep);
      } else {
        p.Z = Z1;
      }
      continue;
    }
    for (int k = i; k + 1 < count; ++k) points[k] = points[k + 1];
    --count;
  }
  return count;
}

int Arc::CircleCrossing(const Line& line, Point3d (&points)[2]) const noexcept {
  // Circle::Crossing(Line)'s box slack and tangent rule.
  constexpr double BoxSlack = 1e-9;
  constexpr double TangentDiscriminant = 0.0001;
  constexpr double TangentDistance = CoincidenceTolerance;

  // The frame: origin at the chord's midpoint, x along the chord, y towards
  // the bow. With h half the chord and s the sagitta, the circle is
  // x^2 + y^2 + k y - h^2 = 0 with k = h^2 / s - s (twice the distance from
  // the centre to the chord's midpoint, signed). Nothing here is of the
  // size of the radius except k, which only multiplies the small y.
  const double bx = X2 - X1, by = Y2 - Y1;
  const double len = std::sqrt(bx * bx + by * by);
  const double tx = bx / len, ty = by / len;
  const double sg = curvature > 0 ? 1.0 : -1.0;
  const double nx = -sg * ty, ny = sg * tx;
  const double h = 0.5 * len, s = Abs(curvature);
  const double k = h * (h / s) - s;
  // The segment's ends in the frame (relative to Point1 first).
  const double ax = (line.X1 - X1) - 0.5 * bx, ay = (line.Y1 - Y1) - 0.5 * by;
  const double ex = (line.X2 - X1) - 0.5 * bx, ey = (line.Y2 - Y1) - 0.5 * by;
  const double dx = line.X2 - line.X1, dy = line.Y2 - line.Y1;
  const double dr2 = dx * dx + dy * dy;
  if (dr2 == 0.0) return 0;  // a point has no line through it
  // Direction and the foot of the chord's midpoint on the line, in the frame.
  const double du = dx * tx + dy * ty, dv = dx * nx + dy * ny;
  const double a0u = ax * tx + ay * ty, a0v = ax * nx + ay * ny;
  const double t0 = -(a0u * du + a0v * dv) / dr2;
  const double pu = a0u + t0 * du, pv = a0v + t0 * dv;
  // Along the line from the foot: dr2 w^2 + b w + c0 = 0.
  const double b = k * dv;
  const double c0 = (pu * pu - h * h) + pv * pv + k * pv;
  const double disc = b * b - 4.0 * dr2 * c0;
  // r^2 - dist^2 of the centre's distance from the line, and r - dist.
  const double r = Radius();
  const double g = disc / (4.0 * dr2);
  const double dist = std::sqrt(std::max(0.0, r * r - g));
  double w1, w2;  // the parameters of the two candidates, from the foot
  if (Abs(0.25 * disc) < TangentDiscriminant && Abs(g / (r + dist)) < TangentDistance) {
    w1 = w2 = -b / (2.0 * dr2);
  } else if (disc < 0) {
    return 0;
  } else {
    const double root = std::sqrt(disc);
    const double q = -0.5 * (b + (b < 0 ? -root : root));
    if (q == 0.0) {
      w1 = w2 = 0.0;
    } else {
      w1 = q / dr2;
      w2 = c0 / q;
    }
  }
  // Circle::Crossing's order: first the point further along the segment's
  // direction when it runs towards increasing Y (or level), else the other.
  const double hi = std::max(w1, w2), lo = std::min(w1, w2);
  const double ws[2] = {dy < 0 ? lo : hi, dy < 0 ? hi : lo};
  const double slack =
      MagnitudeSlack(BoxSlack, LargestMagnitude(line.X1, line.Y1, line.X2, line.Y2, X1, Y1, X2, Y2));
  int count = 0;
  for (double w : ws) {
    const double u = pu + w * du, v = pv + w * dv;
    // Back to plan coordinates, relative to Point1.
    const double qx = 0.5 * bx + u * tx + v * nx, qy = 0.5 * by + u * ty + v * ny;
    const double lx0 = ax + 0.5 * bx, lx1 = ex + 0.5 * bx;  // the segment, relative to Point1
    const double ly0 = ay + 0.5 * by, ly1 = ey + 0.5 * by;
    if (AboveWidened(qx, std::min(lx0, lx1), slack) && BelowWidened(qx, std::max(lx0, lx1), slack) &&
        AboveWidened(qy, std::min(ly0, ly1), slack) && BelowWidened(qy, std::max(ly0, ly1), slack))
      points[count++] = Point3d(X1 + qx, Y1 + qy, Z1);
  }
  return count;
}

int Arc::Crossing(const Line& line, Point3d (&points)[2]) const noexcept {
  if (IsStraightBelow(StraightCurvature)) {
    points[0] = Point3d();
    return Crossing2d(line, points[0], false) == PointContainment::Inside ? 1 : 0;
  }
  return KeepOnArc(points, CircleCrossing(line, points));
}

int Arc::Crossing(const Arc& arc, Point3d (&points)[2]) const noexcept {
  if (arc.IsStraightBelow(StraightCurvature))
    return Crossing(static_cast<const Line&>(arc), points);
  if (IsStraightBelow(StraightCurvature)) return arc.Crossing(static_cast<const Line&>(*this), points);
  // The circles in plan: both at this arc's start height.
  Circle mine(*this), other(arc);
  other.center.Z = mine.center.Z;
  // One circle inside the other: the circle crossing reports a point of
  // this circle on the line of centres, which lies on no arc of the other.
  const double d = mine.center.DistanceToXY(other.center);
  if (d < Abs(mine.radius - other.radius) - CoincidenceTolerance) return 0;
  const int count = arc.KeepOnArc(points, mine.Crossing(other, points));
  // The heights are this arc's (KeepOnArc of this arc runs last).
  return KeepOnArc(points, count);
}

int Arc::Crossing(const Circle& circle, Point3d (&points)[2]) const noexcept {
  if (IsStraightBelow(StraightCurvature)) return circle.Crossing(static_cast<const Line&>(*this), points);
  Circle mine(*this), other(circle);
  other.center.Z = mine.center.Z;
  const double d = mine.center.DistanceToXY(other.center);
  if (d < Abs(mine.radius - other.radius) - CoincidenceTolerance) return 0;
  return KeepOnArc(points, mine.Crossing(other, points));
}

Point3dArrayBase<Point3d> Arc::Crossing(const Line& line) const {
  Point3d points[2];
  return CrossingPointsArray(points, Crossing(line, points));
}

Point3dArrayBase<Point3d> Arc::Crossing(const Arc& arc) const {
  Point3d points[2];
  return CrossingPointsArray(points, Crossing(arc, points));
}

// ---- distance --------------------------------------------------------------------

double Arc::SweepFromStart(const PlanOffset& q, const CircleFrame& f) const noexcept {
  const double sx = -f.offset.X, sy = -f.offset.Y;  // Point1 - centre
  // Counterclockwise angle from the start radius to p's radius; the arc
  // runs clockwise for positive curvature.
  double a = std::atan2(sx * q.Y - sy * q.X, sx * q.X + sy * q.Y);
  if (curvature > 0) a = -a;
  if (a < 0) a += TwoPi;
  const double sweep = CenterAngle();
  if (a <= sweep) return a;
  // Outside the arc by rounding at an end: the nearer end.
  return a - sweep < TwoPi - a ? sweep : 0.0;
}

double Arc::SegmOfArcDistance(const Point3d& p, double* distOnArc) const {
  if (IsStraightBelow(StraightCurvature)) {
    double t = 0.0;
    const double d = Distance(p, &t);
    const double len = Length();
    if (t < 0) {
      if (distOnArc) *distOnArc = 0.0;
      return p.DistanceToXY(Point1());
    }
    if (t > len) {
      if (distOnArc) *distOnArc = len;
      return p.DistanceToXY(Point2());
    }
    if (distOnArc) *distOnArc = t;
    return d;
  }
  if (distOnArc) *distOnArc = 0.0;
  const CircleFrame f = Frame();
  const double r = f.radius;
  if (p == f.center) return r;
  if (!OnSector(p, f)) {
    const double d1 = p.DistanceToXY(Point1());
    const double d2 = p.DistanceToXY(Point2());
    if (d2 <= d1 && distOnArc) *distOnArc = Length();
    return d1 < d2 ? d1 : d2;
  }
  const PlanOffset q = PlanOffsetFrom(f.offset, p);
  const double dist = Abs(std::sqrt(q.Length2) - r);
  if (distOnArc) *distOnArc = r * SweepFromStart(q, f);
  return dist;
}

}  // namespace KelLib
