#pragma once
// The straight segment. Lines are built and queried once per segment in every polyline
// loop, so every member is inline and allocates nothing.
#include <kellib/GeomEnts/BoundingBox.h>
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomEnts/Tolerances.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

namespace KelLib {

// The directed segment from Point1 to Point2. Left, right, stations and
// parameters follow that direction. Plan operations (names ending in 2d, and
// the side and distance tests) use X and Y only.
//
// Lines are values: they own nothing and are kept by value in arrays, which
// move them as raw memory. The one virtual member is Length, which Arc
// overrides; lines are never deleted through a base pointer, so the
// destructor stays trivial.
class KELLIB_API Line {
 public:
  // Field order: both plan ends first, the two heights last.
  double X1 = 0.0;  // start X
  double Y1 = 0.0;  // start Y
  double X2 = 0.0;  // end X
  double Y2 = 0.0;  // end Y
  double Z1 = 0.0;  // start Z
  double Z2 = 0.0;  // end Z

  // All six coordinates 0.
  constexpr Line() noexcept = default;
  // From p1 by `len` in the plan direction angleXY raised by angleZ. The plan
  // angle comes before the length.
  Line(const Point3d& p1, double angleXY, double len, double angleZ) noexcept
      : X1(p1.X),
        Y1(p1.Y),
        X2(p1.X + len * std::cos(angleXY) * std::cos(angleZ)),
        Y2(p1.Y + len * std::sin(angleXY) * std::cos(angleZ)),
        Z1(p1.Z),
        Z2(p1.Z + len * std::sin(angleZ)) {}
  constexpr Line(double x1, double y1, double z1, double x2, double y2, double z2) noexcept
      : X1(x1), Y1(y1), X2(x2), Y2(y2), Z1(z1), Z2(z2) {}
  constexpr Line(const Point3d& p1, const Point3d& p2) noexcept
      : X1(p1.X), Y1(p1.Y), X2(p2.X), Y2(p2.Y), Z1(p1.Z), Z2(p2.Z) {}
  constexpr Line(const Line&) noexcept = default;
  constexpr Line& operator=(const Line&) noexcept = default;

  // ---- access and simple edits ------------------------------------------

  constexpr Point3d Point1() const noexcept { return {X1, Y1, Z1}; }
  constexpr Point3d Point2() const noexcept { return {X2, Y2, Z2}; }
  constexpr void SetStartPoint(const Point3d& p) noexcept {
    X1 = p.X;
    Y1 = p.Y;
    Z1 = p.Z;
  }
  constexpr void SetEndPoint(const Point3d& p) noexcept {
    X2 = p.X;
    Y2 = p.Y;
    Z2 = p.Z;
  }
  constexpr void Move(const Point3d& m) noexcept {
    X1 += m.X;
    Y1 += m.Y;
    Z1 += m.Z;
    X2 += m.X;
    Y2 += m.Y;
    Z2 += m.Z;
  }

  // 3-D length; Arc replaces it with the length along the arc.
  virtual double Length() const noexcept {
    const double dx = X1 - X2, dy = Y1 - Y2, dz = Z1 - Z2;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  double Length2d() const noexcept {
    const double dx = X1 - X2, dy = Y1 - Y2;
    return std::sqrt(dx * dx + dy * dy);
  }
  constexpr Point3d AsVector() const noexcept { return {X2 - X1, Y2 - Y1, Z2 - Z1}; }
  constexpr Point3d MidPoint() const noexcept {
    return {(X1 + X2) * 0.5, (Y1 + Y2) * 0.5, (Z1 + Z2) * 0.5};
  }
  // The plan middle at height 0, not at the mean height.
  constexpr Point3d MidPoint2d() const noexcept { return {(X1 + X2) * 0.5, (Y1 + Y2) * 0.5, 0.0}; }
  // Plan direction in (-pi, pi], or NoDirectionAngle when the ends coincide
  // in plan: a plan direction does not exist for a vertical line, whatever
  // its heights.
  double Angle() const noexcept {
    if (Abs(X2 - X1) < CoincidenceTolerance && Abs(Y2 - Y1) < CoincidenceTolerance)
      return NoDirectionAngle;
    return std::atan2(Y2 - Y1, X2 - X1);
  }
  // Elevation from start to end, or NoDirectionAngle when the ends coincide.
  double AngleZ() const noexcept { return Point1().AngleZ(Point2()); }

  // Moves Point1 backwards by `len` along the 3-D direction. A line of zero
  // 3-D length has no direction and is left unchanged.
  void ExtendAtBeginning(double len) noexcept {
    const double l = Line::Length();
    if (l == 0.0) return;
    const double k = len / l;
    X1 -= (X2 - X1) * k;
    Y1 -= (Y2 - Y1) * k;
    Z1 -= (Z2 - Z1) * k;
  }
  // Moves Point2 forwards by `len`; a line of zero 3-D length is unchanged.
  void ExtendAtEnd(double len) noexcept {
    const double l = Line::Length();
    if (l == 0.0) return;
    const double k = len / l;
    X2 += (X2 - X1) * k;
    Y2 += (Y2 - Y1) * k;
    Z2 += (Z2 - Z1) * k;
  }
  // Grows the line by 2 * len, end first.
  void ExtendBothEnds(double len) noexcept {
    ExtendAtEnd(len);
    ExtendAtBeginning(len);
  }

  // Point3d::Rotate applied to both ends.
  void Rotate(const Point3d& base, double angleXY, double angleZ) noexcept {
    Point3d p1 = Point1(), p2 = Point2();
    p1.Rotate(base, angleXY, angleZ);
    p2.Rotate(base, angleXY, angleZ);
    SetStartPoint(p1);
    SetEndPoint(p2);
  }
  void Rotate(double angleXY) noexcept { Rotate(Point3d(), angleXY, 0.0); }
  // Rotation of both ends about the axis through the origin along axisArg.
  void RotateAboutAxis(const Point3d& axisArg, double theta) noexcept {
    Point3d p1 = Point1(), p2 = Point2();
    p1.RotateAboutAxis(axisArg, theta);
    p2.RotateAboutAxis(axisArg, theta);
    SetStartPoint(p1);
    SetEndPoint(p2);
  }
  // Rotation of both ends about the line axisArg (through its Point1).
  void RotateAboutAxis(const Line& axisArg, double theta) noexcept {
    Point3d p1 = Point1(), p2 = Point2();
    p1.RotateAboutAxis(axisArg, theta);
    p2.RotateAboutAxis(axisArg, theta);
    SetStartPoint(p1);
    SetEndPoint(p2);
  }

  // The point at parameter idx, clamped to the ends outside [0, 1].
  constexpr Point3d Interpolate(double idx) const noexcept {
    if (idx < 0) return Point1();
    if (idx > 1) return Point2();
    return {X1 + idx * (X2 - X1), Y1 + idx * (Y2 - Y1), Z1 + idx * (Z2 - Z1)};
  }

  // Three-way comparison, pair by pair in the order start X, end X, start Y,
  // end Y, start Z, end Z: the first pair that differs by the coincidence
  // tolerance or more decides; 0 when all pairs are within it. A pair with a
  // not-a-number coordinate is never within it, so such a line equals nothing.
  static constexpr int Compare(const Line& a, const Line& b) noexcept {
    const double pairs[6][2] = {{a.X1, b.X1}, {a.X2, b.X2}, {a.Y1, b.Y1},
                                {a.Y2, b.Y2}, {a.Z1, b.Z1}, {a.Z2, b.Z2}};
    for (const auto& pr : pairs) {
      const double d = pr[0] - pr[1];
      if (!((d < 0 ? -d : d) < CoincidenceTolerance)) return pr[0] < pr[1] ? -1 : 1;
    }
    return 0;
  }
  // Tolerant equality of all six coordinates; a line differs from its reverse.
  constexpr bool operator==(const Line& other) const noexcept { return Compare(*this, other) == 0; }

  constexpr BoundingBox GetBoundingBox() const noexcept {
    return BoundingBox(std::min(X1, X2), std::max(X1, X2), std::min(Y1, Y2), std::max(Y1, Y2),
                       std::min(Z1, Z2), std::max(Z1, Z2));
  }

  // Plan slopes within ParallelSlopeTolerance. A line that is vertical in plan
  // has no slope, so it is parallel to nothing (not even another vertical).
  constexpr bool IsParallel(const Line& other) const noexcept {
    const double dx = X2 - X1, odx = other.X2 - other.X1;
    if (dx == 0.0 || odx == 0.0) return false;
    const double d = (Y2 - Y1) / dx - (other.Y2 - other.Y1) / odx;
    return (d < 0 ? -d : d) < ParallelSlopeTolerance;
  }

  // ---- side and distance (plan) -----------------------------------------

  // Twice the signed area of the triangle Point1, Point2, p; positive when p
  // is to the left.
  constexpr double SignedSideArea(const Point3d& p) const noexcept {
    return (X2 - X1) * (p.Y - Y1) - (Y2 - Y1) * (p.X - X1);
  }

  // LineSide number of p: LEFT (-1), ONLINE (0), RIGHT (+1). ONLINE needs
  // wantOnBoundary and a cross product (length times distance) below
  // CrossProductTolerance; otherwise a point on the line is RIGHT.
  constexpr int Side(const Point3d& p, bool wantOnBoundary) const noexcept {
    const double c = (X2 - X1) * (p.Y - Y1) - (p.X - X1) * (Y2 - Y1);
    if (wantOnBoundary && (c < 0 ? -c : c) < CrossProductTolerance)
      return static_cast<int>(LineSide::ONLINE);
    return static_cast<int>(c > 0 ? LineSide::LEFT : LineSide::RIGHT);
  }

  // Plan distance from p to the infinite line; the station of the foot point
  // (signed, from Point1) goes to *distonline. A line shorter in plan than
  // the coincidence tolerance counts as its start point, station 0.
  double Distance(const Point3d& p, double* distonline = nullptr) const noexcept {
    const double len = Length2d();
    if (len < CoincidenceTolerance) {
      if (distonline) *distonline = 0.0;
      return p.DistanceToXY(Point1());
    }
    if (distonline) *distonline = ((p.X - X1) * (X2 - X1) + (p.Y - Y1) * (Y2 - Y1)) / len;
    const double c = (X2 - X1) * (Y1 - p.Y) - (Y2 - Y1) * (X1 - p.X);
    return (c < 0 ? -c : c) / len;
  }

  // Plan distance from p to the segment. *side gets the LineSide number
  // (exact, no tolerance) and *location the projection parameter (0 at
  // Point1, 1 at Point2). A line shorter in plan than DegenerateSegmentLength
  // counts as its start point: location 0, side RIGHT.
  double SegmOfLineDistance(const Point3d& p, int* side, double* location) const noexcept {
    const double dx = X2 - X1, dy = Y2 - Y1;
    const double len2 = dx * dx + dy * dy;
    const double len = std::sqrt(len2);
    if (len < DegenerateSegmentLength) {
      if (location) *location = 0.0;
      if (side) *side = static_cast<int>(LineSide::RIGHT);
      return p.DistanceToXY(Point1());
    }
    const double r = ((p.X - X1) * dx + (p.Y - Y1) * dy) / len2;
    const double s = -(dx * (p.Y - Y1) - (p.X - X1) * dy) / len2;
    if (location) *location = r;
    if (side) {
      *side = static_cast<int>(s > 0   ? LineSide::RIGHT
                               : s < 0 ? LineSide::LEFT
                                       : LineSide::ONLINE);
    }
    if (r < 0) return p.DistanceToXY(Point1());
    if (r > 1) return p.DistanceToXY(Point2());
    return (s < 0 ? -s : s) * len;
  }

  // Foot point of p on the (unclamped) line: the plan station of p measured
  // off along the line with the virtual Length, so a sloping line gives a
  // point short of the plan foot. Too short a line gives Point1.
  Point3d Project(const Point3d& p) const noexcept {
    const double len = Length();
    if ((len < 0 ? -len : len) < CoincidenceTolerance) return Point1();
    double station = 0.0;
    Distance(p, &station);
    const double k = station / len;
    return {X1 + (X2 - X1) * k, Y1 + (Y2 - Y1) * k, Z1 + (Z2 - Z1) * k};
  }

  // ---- crossings and containment (plan, except LevelPoint) --------------
  // crossPoint is written in place; each operation says which coordinates it
  // writes, the others keep the caller's values.

  // p lies on the segment within epsilon in plan. A segment whose squared
  // plan length is below epsilon itself counts as its start point.
  constexpr bool PointOnLine2d(const Point3d& testPoint,
                               double epsilon = CoincidenceTolerance) const noexcept {
    const double e = epsilon;
    const double len2 = (X1 - X2) * (X1 - X2) + (Y1 - Y2) * (Y1 - Y2);
    if (len2 < e) return Abs(testPoint.X - X1) < e && Abs(testPoint.Y - Y1) < e;
    const double s = ((Y1 - testPoint.Y) * (X2 - X1) - (X1 - testPoint.X) * (Y2 - Y1)) / len2;
    const double e2 = e * e;
    // The perpendicular band (squared distance below e squared, strictly)
    // applies everywhere; most points fail it, so it goes first.
    if (!(len2 * s * s < e2)) return false;
    const double r = ((testPoint.X - X1) * (X2 - X1) + (testPoint.Y - Y1) * (Y2 - Y1)) / len2;
    // Beyond an end the point must also be near that end, both in units of
    // the segment length (r, s) and in coordinate units.
    if (r > 1) {
      const double ex = testPoint.X - X2, ey = testPoint.Y - Y2;
      return (r - 1) * (r - 1) + s * s <= e2 && ex * ex + ey * ey <= e2;
    }
    if (r < 0) {
      const double ex = testPoint.X - X1, ey = testPoint.Y - Y1;
      return r * r + s * s <= e2 && ex * ex + ey * ey <= e2;
    }
    return true;
  }
  constexpr bool PointOnLine2d(double x, double y,
                               double epsilon = CoincidenceTolerance) const noexcept {
    return PointOnLine2d(Point3d(x, y, 0.0), epsilon);
  }

  // Plan crossing of this segment with `with`. Writes X and Y of crossPoint
  // (Z too, as 0, when either segment is vertical in plan). OnBoundary
  // (only with wantBoundaries) is contact at an end or a collinear overlap;
  // Inside a proper crossing; Outside none. When the segments are not
  // parallel, crossPoint gets the crossing of the extended lines even when
  // the result is Outside.
  constexpr PointContainment Crossing2d(const Line& with, Point3d& crossPoint,
                                        bool wantBoundaries) const noexcept {
    const bool thisVertical = Abs(X1 - X2) < VerticalExtentTolerance;
    const bool withVertical = Abs(with.X1 - with.X2) < VerticalExtentTolerance;
    if (thisVertical) return CrossingWithVertical(*this, with, crossPoint, wantBoundaries, false);
    if (withVertical) return CrossingWithVertical(with, *this, crossPoint, wantBoundaries, true);

    if (wantBoundaries) {
      const Point3d ends[4] = {with.Point1(), with.Point2(), Point1(), Point2()};
      for (int i = 0; i < 4; ++i) {
        crossPoint.X = ends[i].X;
        crossPoint.Y = ends[i].Y;
        const Line& other = i < 2 ? *this : with;
        if (other.PointOnLine2d(ends[i], CoincidenceTolerance)) return PointContainment::OnBoundary;
      }
    }

    const double mA = (Y2 - Y1) / (X2 - X1);
    const double mB = (with.Y2 - with.Y1) / (with.X2 - with.X1);
    // Worked out beside the divisions, where it costs next to nothing.
    const double slack = MagnitudeSlack(RangeSlack, PlanMagnitude(*this, with));
    if (Abs(mA - mB) >= CrossingSlopeTolerance) {
      const double d = ((with.X1 - X1) * mA + Y1 - with.Y1) / (mB - mA);
      const double x = with.X1 + d;
      const double y = with.Y1 + d * mB;
      crossPoint.X = x;
      crossPoint.Y = y;
      // A degenerate range (the Y range of a level segment) is met only up
      // to the rounding of x and y, which grows with the coordinates.
      return InRange(x, X1, X2, slack) && InRange(x, with.X1, with.X2, slack) &&
                     InRange(y, Y1, Y2, slack) && InRange(y, with.Y1, with.Y2, slack)
                 ? PointContainment::Inside
                 : PointContainment::Outside;
    }

    // Parallel: apart in X, or on distinct lines.
    if (std::min(X1, X2) > std::max(with.X1, with.X2) ||
        std::max(X1, X2) < std::min(with.X1, with.X2))
      return PointContainment::Outside;
    if (!OnLineOf(with)) return PointContainment::Outside;

    // Collinear overlap: report its smallest X, taking Y from an end that
    // starts the overlap when there is one.
    const double x0 = std::max(std::min(X1, X2), std::min(with.X1, with.X2));
    crossPoint.X = x0;
    if (Abs(x0 - X1) < OverlapEndTolerance)
      crossPoint.Y = Y1;
    else if (Abs(x0 - X2) < OverlapEndTolerance)
      crossPoint.Y = Y2;
    else if (Abs(x0 - with.X1) < OverlapEndTolerance)
      crossPoint.Y = with.Y1;
    else if (Abs(x0 - with.X2) < OverlapEndTolerance)
      crossPoint.Y = with.Y2;
    else
      crossPoint.Y = mB * x0 + with.Y1 - mB * with.X1;
    return wantBoundaries ? PointContainment::OnBoundary : PointContainment::Inside;
  }

  // Crossing2d, and crossPoint.Z from the heights at the crossing point:
  // interpolateFrom 0 takes this line's height, 1 that of `with`, 2 their
  // mean, anything else 0. The height is written whatever the result.
  PointContainment Crossing2dZ(const Line& with, Point3d& crossPoint, int interpolateFrom,
                               bool wantBoundaries) const noexcept {
    const PointContainment r = Crossing2d(with, crossPoint, wantBoundaries);
    switch (interpolateFrom) {
      case 0:
        crossPoint.Z = HeightAtPlanPoint(crossPoint);
        break;
      case 1:
        crossPoint.Z = with.HeightAtPlanPoint(crossPoint);
        break;
      case 2:
        crossPoint.Z = (with.HeightAtPlanPoint(crossPoint) + HeightAtPlanPoint(crossPoint)) * 0.5;
        break;
      default:
        crossPoint.Z = 0.0;
        break;
    }
    return r;
  }

  // The vertical ray going down from downFrom (towards decreasing Y) against
  // the segment, with coincidence tolerances. crossPoint is set to downFrom,
  // then X and Y to the segment's line at downFrom's X when that is reached.
  // The X range is closed at both ends, so a ray through a shared vertex
  // counts for both segments.
  constexpr PointContainment DownCrossing2d(const Point3d& downFrom, Point3d& crossPoint,
                                            bool wantBoundaries) const noexcept {
    const Point3d p = downFrom;  // a copy: crossPoint may be the same point
    crossPoint = p;
    if (wantBoundaries && ((Abs(p.X - X1) < CoincidenceTolerance &&
                            Abs(p.Y - Y1) < CoincidenceTolerance) ||
                           (Abs(p.X - X2) < CoincidenceTolerance &&
                            Abs(p.Y - Y2) < CoincidenceTolerance)))
      return PointContainment::OnBoundary;
    if (Abs(X1 - X2) < CoincidenceTolerance) {
      if (!wantBoundaries) return PointContainment::Outside;
      return Abs(X1 - p.X) < CoincidenceTolerance && InRange(p.Y, Y1, Y2)
                 ? PointContainment::OnBoundary
                 : PointContainment::Outside;
    }
    const double y = Y1 + (p.X - X1) * (Y1 - Y2) / (X1 - X2);
    crossPoint.X = p.X;
    crossPoint.Y = y;
    const bool inX = InRange(p.X, X1, X2);
    if (wantBoundaries && Abs(y - p.Y) < CoincidenceTolerance && inX)
      return PointContainment::OnBoundary;
    if (y >= p.Y) return PointContainment::Outside;
    return inX ? PointContainment::Inside : PointContainment::Outside;
  }

  // DownCrossing2d with exact comparisons. crossPoint's X and Y are written
  // only when the segment is not vertical and downFrom is not an end.
  constexpr PointContainment DownCrossing2dExact(const Point3d& downFrom,
                                                 Point3d& crossPoint) const noexcept {
    const Point3d p = downFrom;  // a copy: crossPoint may be the same point
    if ((p.X == X1 && p.Y == Y1) || (p.X == X2 && p.Y == Y2)) return PointContainment::OnBoundary;
    if (X1 == X2) {
      return p.X == X1 && InRange(p.Y, Y1, Y2) ? PointContainment::OnBoundary
                                               : PointContainment::Outside;
    }
    const double y = Y1 + (p.X - X1) * (Y1 - Y2) / (X1 - X2);
    crossPoint.X = p.X;
    crossPoint.Y = y;
    const bool inX = InRange(p.X, X1, X2);
    if (y == p.Y && inX) return PointContainment::OnBoundary;
    if (y >= p.Y) return PointContainment::Outside;
    return inX ? PointContainment::Inside : PointContainment::Outside;
  }

  // The downward ray test with tolerances relative to the coordinates
  // (RelativeTolerance) and a half-open rule: the segment owns its end Point2
  // but not Point1, so a ray through the vertex shared by two successive
  // segments counts once. The tolerance keeps the sign of the coordinate, so
  // for negative coordinates no "within tolerance" comparison succeeds.
  // crossPoint's X and Y are written as in DownCrossing2dExact.
  constexpr PointContainment DownCrossing2dSpecial(const Point3d& downFrom,
                                                   Point3d& crossPoint) const noexcept {
    const Point3d p = downFrom;  // a copy: crossPoint may be the same point
    if ((Abs(X1 - p.X) < RelativeTolerance(X1) && Abs(Y1 - p.Y) < RelativeTolerance(Y1)) ||
        (Abs(X2 - p.X) < RelativeTolerance(X2) && Abs(Y2 - p.Y) < RelativeTolerance(Y2)))
      return PointContainment::OnBoundary;
    // Equal X counts as vertical also where the signed tolerance is negative,
    // so the line's height at p.x is never a division by zero.
    if (Abs(X1 - X2) < RelativeTolerance(X1) || X1 == X2) {
      if (Abs(X1 - p.X) >= RelativeTolerance(X1)) return PointContainment::Outside;
      const double tolY = RelativeTolerance(p.Y);
      const bool inY =
          (Y1 < p.Y && p.Y < Y2) || (Y2 < p.Y && p.Y < Y1) || Abs(p.Y - Y2) < tolY;
      return inY && Abs(p.Y - Y1) >= tolY ? PointContainment::OnBoundary
                                          : PointContainment::Outside;
    }
    const double y = Y1 + (p.X - X1) * (Y1 - Y2) / (X1 - X2);
    crossPoint.X = p.X;
    crossPoint.Y = y;
    const double tolX = RelativeTolerance(p.X);
    const bool inX =
        ((X1 < p.X && p.X < X2) || (X2 < p.X && p.X < X1) || Abs(p.X - X2) < tolX) &&
        Abs(p.X - X1) >= tolX;
    if (Abs(y - p.Y) < RelativeTolerance(y) && inX) return PointContainment::OnBoundary;
    if (y >= p.Y) return PointContainment::Outside;
    return inX ? PointContainment::Inside : PointContainment::Outside;
  }

  // Where the segment reaches height z: crossPoint gets the point (with Z = z)
  // whatever the result. The tolerance is on the parameter along the line,
  // not on a distance: OnBoundary near either end, Inside between them. A
  // level segment reaches only its own height, answered with Point1.
  constexpr PointContainment LevelPoint(double z, Point3d& crossPoint) const noexcept {
    if (Z1 == Z2) {
      if (z != Z1) return PointContainment::Outside;
      crossPoint = Point1();
      return PointContainment::Inside;
    }
    const double t = (z - Z1) / (Z2 - Z1);
    crossPoint = Point3d(X1 + (X2 - X1) * t, Y1 + (Y2 - Y1) * t, z);
    if (Abs(t - 1) < CoincidenceTolerance) return PointContainment::OnBoundary;
    if (Abs(t) < CoincidenceTolerance) return PointContainment::OnBoundary;
    if (0 < t && t < 1) return PointContainment::Inside;
    return PointContainment::Outside;
  }

  // p lies strictly to the left of the directed line (above it when the line
  // runs towards increasing X). The line is not limited to the segment.
  constexpr bool UnderLine(const Point3d& p) const noexcept {
    return (Y2 - p.Y) * (X2 - X1) < (Y2 - Y1) * (X2 - p.X);
  }

 private:
  // IsParallel: slopes closer than this are parallel.
  static constexpr double ParallelSlopeTolerance = 2e-8;
  // Crossing2d: slopes closer than this are treated as parallel.
  static constexpr double CrossingSlopeTolerance = 1e-8;
  // Crossing2d treats a segment whose plan X extent is below this as vertical.
  static constexpr double VerticalExtentTolerance = 1e-8;
  // A vertical crossing reaching the bottom of a segment within this counts
  // (grown with the coordinates by MagnitudeSlack).
  static constexpr double VerticalBottomTolerance = 1e-8;
  // Matching the start of a collinear overlap to a segment end.
  static constexpr double OverlapEndTolerance = 1e-9;
  // SegmOfLineDistance treats a segment shorter in plan than this as a point.
  static constexpr double DegenerateSegmentLength = 1e-8;
  // A value outside a range still counts when it is this close to both of
  // its bounds (a degenerate range, e.g. the Y range of a level segment).
  // For computed values it grows with the coordinates (MagnitudeSlack).
  static constexpr double RangeSlack = 1e-10;
  // Machine epsilon of double, base of DownCrossing2dSpecial's tolerance.
  static constexpr double MachineEpsilon = std::numeric_limits<double>::epsilon();

  static constexpr double Abs(double v) noexcept { return v < 0 ? -v : v; }

  static constexpr bool InClosedRange(double w, double a, double b) noexcept {
    return (a <= w && w <= b) || (b <= w && w <= a);
  }
  // w between a and b inclusive, or within `slack` of both. A slack above
  // RangeSlack is the rounding of a computed w at large coordinates: it then
  // widens every range by the excess, not only a degenerate one, so that a
  // narrow range (a nearly level segment) is not missed by an ulp either.
  // Near the origin the excess is 0 and answers are the plain range test's.
  static constexpr bool InRange(double w, double a, double b,
                                double slack = RangeSlack) noexcept {
    if (InClosedRange(w, a, b) || (Abs(a - w) < slack && Abs(b - w) < slack)) return true;
    const double widen = slack - RangeSlack;
    return widen > 0 && AboveWidened(w, std::min(a, b), widen) &&
           BelowWidened(w, std::max(a, b), widen);
  }

  // The largest plan coordinate of two segments: the scale of the rounding
  // of anything computed from them.
  static constexpr double PlanMagnitude(const Line& a, const Line& b) noexcept {
    return std::max(LargestMagnitude(a.X1, a.Y1, a.X2, a.Y2),
                    LargestMagnitude(b.X1, b.Y1, b.X2, b.Y2));
  }

  // Relative tolerance of DownCrossing2dSpecial, signed like v.
  static constexpr double RelativeTolerance(double v) noexcept {
    return (v * MachineEpsilon) * 5 + MachineEpsilon;
  }

  // The other segment of a parallel pair lies on this one's line: both its
  // ends are nearer to the line than the coincidence tolerance, measured
  // from this segment's start (so that the digits of grid coordinates
  // cancel exactly), and its Y range meets this one's within the tolerance
  // (so that a steep pair whose X ranges merely touch is not taken for an
  // overlap along the line).
  constexpr bool OnLineOf(const Line& with) const noexcept {
    if (std::min(Y1, Y2) - std::max(with.Y1, with.Y2) >= CoincidenceTolerance ||
        std::min(with.Y1, with.Y2) - std::max(Y1, Y2) >= CoincidenceTolerance)
      return false;
    const double dx = X2 - X1, dy = Y2 - Y1;
    const double len2 = dx * dx + dy * dy;
    const double k1 = dx * (with.Y1 - Y1) - dy * (with.X1 - X1);
    const double k2 = dx * (with.Y2 - Y1) - dy * (with.X2 - X1);
    // |k| / length below the tolerance, compared squared.
    const double t2 = CoincidenceTolerance * CoincidenceTolerance * len2;
    return k1 * k1 < t2 && k2 * k2 < t2;
  }

  // Height of this line above the plan point p, by plan distance from
  // Point1 (never negative, not clamped).
  double HeightAtPlanPoint(const Point3d& p) const noexcept {
    const double d = Point1().DistanceToXY(p);
    const double len = Length2d();
    if (d == 0.0 || len == 0.0) return Z1;
    return Z1 + (Z2 - Z1) * d / len;
  }

  // Crossing of a plan-vertical segment `vert` with `other`: the ray from the
  // top of `vert` goes down against `other`. When `vert` is the argument of
  // Crossing2d (`vertIsWith`), the ray test always takes boundaries, whatever
  // the caller asked, and is judged afterwards.
  static constexpr PointContainment CrossingWithVertical(const Line& vert, const Line& other,
                                                         Point3d& crossPoint, bool wantBoundaries,
                                                         bool vertIsWith) noexcept {
    const Point3d top(vert.X1, std::max(vert.Y1, vert.Y2), 0.0);
    const PointContainment r =
        other.DownCrossing2d(top, crossPoint, vertIsWith ? true : wantBoundaries);
    const double bottom = std::min(vert.Y1, vert.Y2);
    if (wantBoundaries) {
      if (r == PointContainment::Inside) {
        // The hit lies on `other` and on the line of `vert`; it is contact
        // when it is near an end of either and also lies on `vert` itself
        // (an end of `other` below the bottom of `vert` touches nothing).
        const bool atEndOfVert = Abs(crossPoint.Y - vert.Y1) < CoincidenceTolerance ||
                                 Abs(crossPoint.Y - vert.Y2) < CoincidenceTolerance;
        const bool atEndOfOther = (Abs(crossPoint.X - other.X1) < CoincidenceTolerance &&
                                   Abs(crossPoint.Y - other.Y1) < CoincidenceTolerance) ||
                                  (Abs(crossPoint.X - other.X2) < CoincidenceTolerance &&
                                   Abs(crossPoint.Y - other.Y2) < CoincidenceTolerance);
        const bool onVert = AboveWidened(crossPoint.Y, bottom, CoincidenceTolerance) &&
                            BelowWidened(crossPoint.Y, top.Y, CoincidenceTolerance);
        if (atEndOfVert || (atEndOfOther && onVert)) return PointContainment::OnBoundary;
      } else if (r == PointContainment::OnBoundary) {
        if (Abs(crossPoint.Y - bottom) < CoincidenceTolerance) return PointContainment::OnBoundary;
        return bottom >= crossPoint.Y ? PointContainment::Outside : PointContainment::OnBoundary;
      }
    }
    if (r != PointContainment::Inside) return PointContainment::Outside;
    return crossPoint.Y > bottom || ReachesBottom(vert, other, crossPoint.Y, bottom)
               ? PointContainment::Inside
               : PointContainment::Outside;
  }

  // The hit at height y, just below the bottom of `vert`, still reaches it:
  // y carries the rounding of coordinates of this magnitude. Kept apart from
  // CrossingWithVertical, which runs for every vertical pair, so that the
  // rare case does not make it too large to inline.
  [[gnu::cold, gnu::noinline]] static constexpr bool ReachesBottom(const Line& vert,
                                                                   const Line& other, double y,
                                                                   double bottom) noexcept {
    return Abs(y - bottom) < MagnitudeSlack(VerticalBottomTolerance, PlanMagnitude(vert, other));
  }

  // Keeps the stride of a line at the 64 bytes that arrays of lines are laid
  // out for. Arrays compare and hash only the six coordinates (below).
  [[maybe_unused]] double reserved_ = 0.0;
};

static_assert(sizeof(Line) == 64, "arrays of lines are laid out with 64-byte elements");
static_assert(std::is_trivially_destructible_v<Line>, "arrays drop lines without destructors");

// "(x1, y1, z1) -> (x2, y2, z2)", with shortest round-trip digits.
KELLIB_API std::ostream& operator<<(std::ostream& os, const Line& l);

// The value of a line for the bytewise order and hash of Array<Line>: the six
// coordinates in field order, never the vtable pointer or the spare slot.
template <class T>
struct ArrayValueBytes;
template <>
struct ArrayValueBytes<Line> {
  static constexpr bool described = true;
  static constexpr std::size_t size = 6 * sizeof(double);
  static void Write(const Line& l, unsigned char* out) noexcept {
    const double values[6] = {l.X1, l.Y1, l.X2, l.Y2, l.Z1, l.Z2};
    std::memcpy(out, values, size);
  }
};

}  // namespace KelLib

// A line owned through std::unique_ptr (as the facade owns its native line)
// is freed without a destructor call: Line's destructor is trivial and stays
// non-virtual, so that arrays keep lines as plain values. Freeing the whole
// object through dynamic_cast<void*> is right for a derived value (Arc) too,
// as long as it adds no destructor either.
template <>
struct std::default_delete<KelLib::Line> {
  constexpr default_delete() noexcept = default;
  template <class U>
    requires std::is_convertible_v<U*, KelLib::Line*>
  default_delete(const std::default_delete<U>&) noexcept {}
  void operator()(KelLib::Line* line) const noexcept {
    if (line != nullptr) ::operator delete(dynamic_cast<void*>(line));
  }
};

#if defined(__cpp_lib_format)
template <>
struct std::formatter<KelLib::Line> : KelLib::detail::StreamedFormatter<KelLib::Line> {};
#endif
