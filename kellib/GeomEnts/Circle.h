#pragma once
// The plan circle: a centre and a radius. Its measures and tests are plan
// measures; the centre's height is carried along and given to crossing
// points.
//
// The crossings return a point array; include
// <kellib/GeomStructs/Point3dArrayBase.h> where they are used.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomEnts/Tolerances.h>

namespace KelLib {

template <class P>
class Point3dArrayBase;

// The result array of the arc and circle crossings: growth step 10, the
// first `count` of `points`, no storage when there are none, extents cache
// cleared.
KELLIB_API Point3dArrayBase<Point3d> CrossingPointsArray(const Point3d* points, int count);

class KELLIB_API Circle {
 public:
  Point3d center;
  double radius = 0.0;

  // Centre (0, 0, 0), radius 0.
  constexpr Circle() noexcept = default;
  constexpr Circle(const Point3d& center_, double radius_) noexcept
      : center(center_), radius(radius_) {}
  // The circle on p1-p2 as diameter: centre the 3-D midpoint, radius half
  // the plan distance.
  Circle(const Point3d& p1, const Point3d& p2) noexcept
      : center((p1 + p2) * 0.5), radius(0.5 * p1.DistanceToXY(p2)) {}
  // The circle through three points in plan, centre at their mean height.
  // Collinear or coincident points have no such circle: KelExpDivZero.
  Circle(const Point3d& p1, const Point3d& p2, const Point3d& p3);
  // The arc's circle (for a straight arc: the chord's midpoint and the
  // largest double as radius).
  explicit Circle(const Arc& arc) noexcept : center(arc.Center()), radius(arc.Radius()) {}
  constexpr Circle(const Circle&) noexcept = default;
  constexpr Circle& operator=(const Circle&) noexcept = default;

  constexpr const Point3d& Center() const noexcept { return center; }
  constexpr void SetCenter(const Point3d& pt) noexcept { center = pt; }
  constexpr double Radius() const noexcept { return radius; }
  constexpr void SetRadius(double d) noexcept { radius = d; }

  constexpr double Area() const noexcept { return radius * radius * Pi; }
  // The length of the circle, 2 * pi * radius.
  constexpr double Circumference() const noexcept { return 2.0 * Pi * radius; }

  // Inside when the plan distance is below the radius; otherwise, with
  // onBoundary, OnBoundary when the squared distance is within 0.0001 of the
  // squared radius. A point just inside is never OnBoundary.
  constexpr PointContainment IsInside(const Point3d& pt, bool onBoundary) const noexcept {
    const double dx = pt.X - center.X, dy = pt.Y - center.Y;
    const double d2 = dx * dx + dy * dy;
    const double r2 = radius * radius;
    if (d2 < r2) return PointContainment::Inside;
    const double diff = d2 - r2;
    if (onBoundary && (diff < 0 ? -diff : diff) < CoincidenceTolerance)
      return PointContainment::OnBoundary;
    return PointContainment::Outside;
  }

  // The plan crossing points with the segment, at the centre's height: the
  // two points of the circle on the segment's line that lie in the
  // segment's plan box, a tangent point twice.
  Point3dArrayBase<Point3d> Crossing(const Line& line) const;
  // The crossing points with another circle: one point at outer tangency,
  // none when apart, otherwise two (the same point twice when one circle
  // lies inside the other). The circles meet in plan: the distance between
  // the centres is a plan distance.
  Point3dArrayBase<Point3d> Crossing(const Circle& circle) const;

  // The same crossings written into a caller's pair of points, for loops
  // that must not allocate; the result is the number of points written.
  int Crossing(const Line& line, Point3d (&points)[2]) const noexcept;
  int Crossing(const Circle& circle, Point3d (&points)[2]) const noexcept;
};

}  // namespace KelLib
