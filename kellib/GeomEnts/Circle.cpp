#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/Kel/KelExceptions.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KelLib {

namespace {

constexpr double Abs(double v) noexcept { return v < 0 ? -v : v; }

// Crossing points within this of the segment's plan box still count (grown
// with the size of the coordinates relative to the centre, MagnitudeSlack,
// so that an end point on a large circle is not lost).
constexpr double BoxSlack = 1e-9;
// A line whose discriminant is within this of zero is a tangent ...
constexpr double TangentDiscriminant = 0.0001;
// ... provided its distance from the centre is also within this of the
// radius: the discriminant scales with the fourth power of the segment, so
// on its own it would call a short segment well off the circle tangent.
constexpr double TangentDistance = CoincidenceTolerance;
// Two circles this close to touching from outside touch in one point.
constexpr double OuterTangency = CoincidenceTolerance;

}  // namespace

Point3dArrayBase<Point3d> CrossingPointsArray(const Point3d* points, int count) {
  constexpr unsigned CrossingGrowthStep = 10;
  Point3dArrayBase<Point3d> result;
  result.SetEnlargement(CrossingGrowthStep);
  for (int i = 0; i < count; ++i) result.Append(points[i]);
  return result;
}

Point3dArrayBase<Point3d> Circle::Crossing(const Line& line) const {
  Point3d points[2];
  return CrossingPointsArray(points, Crossing(line, points));
}

Point3dArrayBase<Point3d> Circle::Crossing(const Circle& circle) const {
  Point3d points[2];
  return CrossingPointsArray(points, Crossing(circle, points));
}

Circle::Circle(const Point3d& p1, const Point3d& p2, const Point3d& p3) {
  // The intersection of the perpendicular bisectors, relative to p1: u with
  // 2 u.b = |b|^2 and 2 u.c = |c|^2. Collinear points make the determinant
  // zero; within the rounding of its two products, or of the coordinates
  // themselves far from the origin, it is no better than zero.
  const double bx = p2.X - p1.X, by = p2.Y - p1.Y;
  const double cx = p3.X - p1.X, cy = p3.Y - p1.Y;
  const double t1 = bx * cy, t2 = by * cx;
  const double cross = t1 - t2;
  constexpr double CollinearUlps = RoundingUlps * std::numeric_limits<double>::epsilon();
  const double det = 2.0 * cross;
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  const double ux = (cy * b2 - by * c2) / (det == 0.0 ? 1.0 : det);
  const double uy = (bx * c2 - cx * b2) / (det == 0.0 ? 1.0 : det);
  const double magnitude = LargestMagnitude(p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y);
  const double coordinateRounding =
      CollinearUlps * magnitude * (Abs(bx) + Abs(by) + Abs(cx) + Abs(cy));
  if (!(Abs(cross) > CollinearUlps * (Abs(t1) + Abs(t2)) + coordinateRounding) ||
      !std::isfinite(ux) ||
      !std::isfinite(uy))
    throw KelExpDivZero("The three points are collinear (or coincide): no circle passes through them",
                        __LINE__, KELLIB_FILE);
  center = Point3d(p1.X + ux, p1.Y + uy, (p1.Z + p2.Z + p3.Z) / 3);
  radius = p1.DistanceToXY(center);
}

int Circle::Crossing(const Line& line, Point3d (&points)[2]) const noexcept {
  int count = 0;
  // In plan, relative to the centre.
  const double ax = line.X1 - center.X, ay = line.Y1 - center.Y;
  const double bx = line.X2 - center.X, by = line.Y2 - center.Y;
  const double dx = line.X2 - line.X1, dy = line.Y2 - line.Y1;
  const double dr2 = dx * dx + dy * dy;
  if (dr2 == 0.0) return 0;  // a point has no line through it
  // From the foot of the centre on the line: the points lie half a chord
  // w = sqrt((r - dist)(r + dist)) to either side of it. Formed so, w keeps
  // its digits where r^2 dr^2 - det^2 would cancel terms of size r^2.
  const double t0 = -(ax * dx + ay * dy) / dr2;
  const double fx = ax + t0 * dx, fy = ay + t0 * dy;
  const double dist = std::sqrt(fx * fx + fy * fy);
  const double r = radius;
  const double rimGap = (r - dist) * (r + dist);  // r^2 - dist^2
  double w = 0.0;
  if (Abs(dr2 * rimGap) < TangentDiscriminant && Abs(dist - r) < TangentDistance) {
    w = 0.0;
  } else if (rimGap < 0) {
    return 0;
  } else {
    w = std::sqrt(rimGap / dr2);  // in units of the segment's direction
  }
  // First the point further along the segment when it runs towards
  // increasing Y (or level), then the other.
  const double sg = dy < 0 ? -1.0 : 1.0;
  const double candidates[2][2] = {{fx + sg * w * dx, fy + sg * w * dy},
                                   {fx - sg * w * dx, fy - sg * w * dy}};
  const double slack = MagnitudeSlack(BoxSlack, LargestMagnitude(ax, ay, bx, by, radius));
  for (const auto& q : candidates) {
    if (AboveWidened(q[0], std::min(ax, bx), slack) && BelowWidened(q[0], std::max(ax, bx), slack) &&
        AboveWidened(q[1], std::min(ay, by), slack) && BelowWidened(q[1], std::max(ay, by), slack))
      points[count++] = Point3d(center.X + q[0], center.Y + q[1], center.Z);
  }
  return count;
}

int Circle::Crossing(const Circle& circle, Point3d (&points)[2]) const noexcept {
  // In plan, like every crossing: the centres' heights play no part.
  const Point3d between(circle.center.X - center.X, circle.center.Y - center.Y, 0.0);
  const double d = std::sqrt(between.X * between.X + between.Y * between.Y);
  const double r1 = radius, r2 = circle.radius;
  if (Abs(d - (r1 + r2)) < OuterTangency) {
    // Two circles shrunk to one point touch there.
    points[0] = d == 0.0 ? center : center + between * (r1 / d);
    return 1;
  }
  if (d > r1 + r2) return 0;
  // The crossing points lie at a along the line of centres from this
  // centre and h to either side (a = r1 cos t, h = r1 sin t for the angle t
  // between that line and the points). r1 - a and r1 + a are formed as
  // products of sums and differences of r1, r2 and d, and h from them: the
  // law-of-cosines angle loses half the digits near tangency (for circles
  // of very different sizes, kilometres). Nested circles have none; the
  // clamp then gives the point of this circle on the line of centres,
  // twice, towards the other centre (away from it when this circle lies
  // inside the other). A zero radius or distance leaves only the side of
  // the other circle's rim.
  double a = r1, h = 0.0;
  if (r1 == 0.0 || d == 0.0) {
    const double num = r1 * r1 + d * d - r2 * r2;
    a = num < 0 ? -r1 : r1;
  } else {
    const double e = d - r1;
    const double rimGap = (r2 - e) * (r2 + e) / (2.0 * d);            // r1 - a
    const double farGap = (r1 + d - r2) * (r1 + d + r2) / (2.0 * d);  // r1 + a
    if (!(rimGap >= 0.0)) {
      a = r1;  // this circle holds the other (or not a number)
    } else if (farGap < 0.0) {
      a = -r1;  // the other circle holds this one
    } else {
      a = rimGap <= farGap ? r1 - rimGap : farGap - r1;
      h = std::sqrt(rimGap * farGap);
    }
  }
  const double phi = center.Angle(circle.center);
  const double ux = std::cos(phi), uy = std::sin(phi);
  points[0] = center + Point3d(a * ux - h * uy, a * uy + h * ux, 0.0);
  points[1] = center + Point3d(a * ux + h * uy, a * uy - h * ux, 0.0);
  return 2;
}

}  // namespace KelLib
