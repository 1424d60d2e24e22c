#pragma once
// The circular arc over a chord. An Arc is a Line (the chord, Point1 to
// Point2) plus one signed number, the curvature: the sagitta, the distance
// from the chord's midpoint to the arc's midpoint. Positive bows to the left
// of the chord direction (the arc then turns clockwise), negative to the
// right (counterclockwise); zero is the straight chord. An arc larger than a
// half circle has a sagitta greater than its radius.
//
// Arc is final: like Line it keeps a trivial destructor, and nothing is
// meant to derive from it and be deleted through it.
//
// Polyarcs build one Arc per segment in their inner loops, so the measures
// are inline and allocate nothing; centre, radius and angle are recomputed
// on every call. They are computed relative to the chord's start, so that
// arcs at survey-grid coordinates lose no digits, and in forms that stay
// accurate for nearly straight arcs (the sagitta relations instead of a
// difference of two nearly equal terms).
//
// Which operations count a small curvature as straight differs on purpose:
// below 0.0001 (StraightCurvature) for IsBent, Length, Area, the side and
// sector tests, InterpolateDist, GetBoundingBox and the crossings; below
// 1e-9 (CentreCurvature) for Bulge, Center and Split; only exactly 0 for
// Radius. An arc whose ends coincide in plan has no chord to bow from and
// takes the straight branch of every operation.
//
// Split returns a PolyLine and the crossings a point array; include
// <kellib/GeomStructs/PolyLine.h> and <kellib/GeomStructs/Point3dArrayBase.h>
// where they are used (this header stays below the polyline module).
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomEnts/Tolerances.h>

#include <cmath>
#include <limits>

namespace KelLib {

class Circle;
class PolyLine;
template <class P>
class Point3dArrayBase;

class KELLIB_API Arc final : public Line {
 public:
  // Below this |curvature| the measures, tests and crossings treat the arc
  // as its chord.
  static constexpr double StraightCurvature = 0.0001;
  // Below this |curvature| Bulge is 0, Center is the chord's midpoint and
  // Split gives the two ends.
  static constexpr double CentreCurvature = 1e-9;
  // CalculateCurvature treats a bulge below this as straight.
  static constexpr double StraightBulge = 0.0001;
  // The radius reported for a straight arc (curvature exactly 0).
  static constexpr double StraightRadius = std::numeric_limits<double>::max();

  // The signed sagitta (see the class comment).
  double curvature = 0.0;

  // ---- construction ------------------------------------------------------

  // All coordinates and the curvature 0.
  constexpr Arc() noexcept = default;
  // The chord of base with the given curvature.
  constexpr Arc(double curvature_, const Line& base) noexcept : Line(base), curvature(curvature_) {}
  // The chord of base, bowing so that the arc's circle has the given centre
  // (exactly so only when the centre is equally far from both ends): leftish
  // selects the arc bowing to the left (positive curvature). Raises
  // KelExpDivZero when the start point is the centre in plan.
  Arc(const Point3d& center, const Line& base, bool leftish);
  Arc(const Point3d& center, const Point3d& startP, const Point3d& endP, bool leftish);
  // The arc through the chord's ends and pointOnLine, bowing to the side of
  // the chord on which pointOnLine lies; collinear points give the straight
  // chord.
  Arc(const Line& base, const Point3d& pointOnLine);
  // The arc whose tangent at either end makes `angle` with the chord
  // (central angle twice the angle); the angle is taken modulo 2*pi, and
  // angles past pi (every negative angle) bow to the right. An angle of pi
  // has no finite arc: KelExpDivZero.
  Arc(const Line& base, double angle);
  // curvature = sin(startAngle) * half the plan chord; endAngle is unused.
  Arc(const Line& base, double startAngle, double endAngle) noexcept
      : Line(base), curvature(std::sin(startAngle) * 0.5 * base.Length2d()) {
    static_cast<void>(endAngle);
  }
  constexpr Arc(const Arc&) noexcept = default;
  constexpr Arc& operator=(const Arc&) noexcept = default;

  // ---- curvature and bulge -------------------------------------------------

  constexpr double Curvature() const noexcept { return curvature; }
  constexpr void SetCurvature(double c) noexcept { curvature = c; }
  // -curvature / (half the plan chord): positive for counterclockwise arcs,
  // 1 for a counterclockwise half circle. 0 below CentreCurvature.
  double Bulge() const noexcept {
    if (IsStraightBelow(CentreCurvature)) return 0.0;
    const double v = Abs(curvature / (0.5 * Length2d()));
    return curvature >= 0 ? -v : v;
  }
  // Uses the 3-D chord (StraightLength), unlike Bulge.
  void SetBulge(double bulge) noexcept { curvature = CalculateCurvature(bulge, StraightLength()); }
  // The curvature of an arc with this bulge over a chord of segmentLen,
  // -bulge * segmentLen / 2; 0 below StraightBulge.
  static double CalculateCurvature(double bulge, double segmentLen) noexcept;

  constexpr bool IsBent() const noexcept { return !(Abs(curvature) < StraightCurvature); }
  // Bows to the right and so turns left (negative curvature).
  constexpr bool Leftish() const noexcept { return curvature < 0; }

  // ---- measures --------------------------------------------------------------

  // The 3-D chord length.
  double StraightLength() const noexcept { return Line::Length(); }
  // The unsigned central angle, 4 * atan(|curvature| / (half plan chord)):
  // in [0, 2*pi), 0 for a straight arc.
  double CenterAngle() const noexcept {
    if (IsStraightBelow(std::numeric_limits<double>::min())) return 0.0;
    return 4.0 * std::atan(Abs(curvature) / (0.5 * Length2d()));
  }
  double TangentAngle() const noexcept { return Pi / 2 - CenterAngle() / 2; }
  // (h^2 + c^2) / (2|c|) with h half the plan chord; StraightRadius when the
  // curvature is exactly 0 (or there is no chord).
  double Radius() const noexcept {
    if (IsStraightBelow(std::numeric_limits<double>::min())) return StraightRadius;
    const double h = 0.5 * Length2d();
    const double c = Abs(curvature);
    const double r = 0.5 * (c + h * (h / c));
    // A sagitta so small that the radius exceeds the double range.
    return std::isinf(r) ? StraightRadius : r;
  }
  // The centre at the start point's height; the 3-D chord midpoint below
  // CentreCurvature.
  Point3d Center() const noexcept {
    if (IsStraightBelow(CentreCurvature)) return MidPoint();
    const Point3d off = CenterOffset();
    return {X1 + off.X, Y1 + off.Y, Z1};
  }
  // Directions from the centre to the arc's ends, in [0, 2*pi): StartAngle
  // to Point1 for positive curvature, to Point2 otherwise. The arc is the
  // clockwise sweep from StartAngle to EndAngle.
  double StartAngle() const noexcept { return DirectionFromCenter(curvature > 0 ? Point1() : Point2()); }
  double EndAngle() const noexcept { return DirectionFromCenter(curvature > 0 ? Point2() : Point1()); }

  // The arc length; the plan chord when straight.
  double Length() const noexcept override {
    if (IsStraightBelow(StraightCurvature)) return Length2d();
    return Abs(Radius() * CenterAngle());
  }
  // The area between the arc and its chord, never negative: R^2 (t - sin t) / 2
  // with t the central angle.
  double Area() const noexcept {
    if (IsStraightBelow(StraightCurvature)) return 0.0;
    const double r = Radius();
    return 0.5 * r * (r * AngleMinusSine(CenterAngle()));
  }

  // ---- side and sector tests (plan) --------------------------------------------

  // p lies on the side of the chord to which the arc bows (chord ONLINE band
  // included for a straight arc).
  constexpr bool RightSide(const Point3d& p) const noexcept {
    return Line::Side(p, true) == -Sign(curvature);
  }
  // p lies between the chord and the arc.
  bool IsInsideSpan(const Point3d& p) const noexcept {
    if (IsStraightBelow(StraightCurvature)) return false;
    if (!RightSide(p)) return false;
    return PlanOffsetFromCenter(p).Length2 <= Square(Radius());
  }
  // LineSide number of p relative to the arc: ONLINE within 0.0001 of the
  // circle (3-D distance from the centre, whatever wantOnBoundary says);
  // inside the circle the side opposite the bow; the chord's side elsewhere,
  // except beyond the ends of an arc larger than a half circle.
  int Side(const Point3d& p, bool wantOnBoundary) const noexcept;
  // p lies in the arc's sector seen from the centre.
  bool IsOnSector(const Point3d& p) const noexcept;

  // ---- points along the arc -------------------------------------------------------

  // The point at arc length dist from Point1 (clamped to the ends), at the
  // start height; along the 3-D chord direction when straight.
  Point3d InterpolateDist(double dist) const noexcept;
  // The point at fraction p of the arc length.
  Point3d Interpolate(double p) const noexcept { return InterpolateDist(p * Length()); }
  // The chord's box grown by the circle's extreme points that lie in the
  // arc's sector, so it holds every point of the arc; the chord's box when
  // straight.
  BoundingBox GetBoundingBox() const noexcept;

  // ---- split, crossings, distance (Arc.cpp) ----------------------------------------

  // Vertices on the arc from Point1 to Point2, `step` apart along the arc
  // (an angle in radians when isAngle), except one chord of up to two
  // steps: the last for positive curvature, the first for negative. Heights
  // run linearly with the swept angle from the start height to the end
  // height. The first and last vertices are the arc's own end points. Below
  // CentreCurvature (or with ends coinciding in plan) the result is the two
  // ends, whatever the step. The sign of step does not matter. A step that is
  // 0 or not a number, or gives no finite non-zero angle per chord, raises
  // KelExpDivZero; more chords than an array holds raise KelExpNoMem; both
  // before anything is allocated. Growth step of the result: 20.
  PolyLine Split(double step, bool isAngle) const;
  // The plan crossing points with the segment line, each at the arc's
  // height there (linear in the swept angle from the start height to the
  // end height); a tangent point comes twice. A point of the circle counts
  // when it lies in the arc's sector or within 0.0001 of an end point.
  // Straight arcs use the chord's Crossing2d. Growth step of the result:
  // 10; empty results own no storage.
  Point3dArrayBase<Point3d> Crossing(const Line& line) const;
  // The plan crossing points with another arc, in the order of the circle
  // crossing (of the circles in plan: the heights of the arcs play no
  // part), kept when on both arcs, at this arc's height there. Circles of
  // which one lies inside the other (beyond the tangency tolerance) have no
  // crossing.
  Point3dArrayBase<Point3d> Crossing(const Arc& arc) const;
  // The same crossings written into a caller's pair of points, for loops
  // that must not allocate; the result is the number of points written.
  int Crossing(const Line& line, Point3d (&points)[2]) const noexcept;
  int Crossing(const Arc& arc, Point3d (&points)[2]) const noexcept;
  // The plan crossing points with a circle (Circle::Crossing(Circle) of the
  // arc's circle), kept when on the arc, at the arc's height there; none
  // when one circle lies inside the other. A straight arc gives the
  // circle's crossings with its chord.
  int Crossing(const Circle& circle, Point3d (&points)[2]) const noexcept;
  // The plan distance from p to the arc as a finite curve; *distOnArc (when
  // not null) receives the arc length from Point1 to the nearest point.
  double SegmOfArcDistance(const Point3d& p, double* distOnArc) const;

 private:
  struct PlanOffset {
    double X;
    double Y;
    double Length2;  // X^2 + Y^2
  };
  // The circle of a curved arc, worked out once for a query that needs it
  // several times.
  struct CircleFrame {
    Point3d offset;  // centre - Point1, in plan
    Point3d center;  // at the start height
    double radius;
  };

  static constexpr double Abs(double v) noexcept { return v < 0 ? -v : v; }
  static constexpr double Square(double v) noexcept { return v * v; }
  // -1, 0 or +1; 0 also for not-a-number.
  static constexpr int Sign(double v) noexcept { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

  // The straight branch: |curvature| below the threshold (not-a-number
  // included), or no plan chord to bow from.
  constexpr bool IsStraightBelow(double threshold) const noexcept {
    return !(Abs(curvature) >= threshold) || (X1 == X2 && Y1 == Y2);
  }

  // Centre minus Point1 in plan (Z 0), for a curved arc with a chord: the
  // chord midpoint moved along the chord's left normal by (c^2 - h^2) / (2c).
  Point3d CenterOffset() const noexcept {
    const double bx = X2 - X1, by = Y2 - Y1;
    const double len = std::sqrt(bx * bx + by * by);
    const double h = 0.5 * len;
    const double k = (curvature - h * (h / curvature)) / (2.0 * len);
    return {0.5 * bx - by * k, 0.5 * by + bx * k, 0.0};
  }
  // For a curved arc with a chord.
  CircleFrame Frame() const noexcept {
    const Point3d off = CenterOffset();
    return {off, {X1 + off.X, Y1 + off.Y, Z1}, Radius()};
  }
  // p minus the centre in plan, computed from the chord start.
  PlanOffset PlanOffsetFrom(const Point3d& centerOffset, const Point3d& p) const noexcept {
    const double x = (p.X - X1) - centerOffset.X, y = (p.Y - Y1) - centerOffset.Y;
    return {x, y, x * x + y * y};
  }
  PlanOffset PlanOffsetFromCenter(const Point3d& p) const noexcept {
    return PlanOffsetFrom(IsStraightBelow(CentreCurvature) ? MidPoint() - Point1() : CenterOffset(),
                          p);
  }
  // IsOnSector of a curved arc, with its circle.
  bool OnSector(const Point3d& p, const CircleFrame& f) const noexcept;
  double DirectionFromCenter(const Point3d& end) const noexcept {
    double a = Center().Angle(end);
    if (a < 0) a += TwoPi;
    return a;
  }
  // t - sin t without the cancellation of small angles.
  static double AngleMinusSine(double t) noexcept {
    if (t >= 0.5) return t - std::sin(t);
    // t^3/3! - t^5/5! + ...: at t < 0.5 the ninth term is below 1e-19 of
    // the first.
    const double t2 = t * t;
    double term = t * t2 / 6.0, sum = 0.0;
    for (int k = 2; k < 11; ++k) {
      sum += term;
      term *= -t2 / ((2.0 * k) * (2.0 * k + 1.0));
    }
    return sum;
  }
  // The swept angle along the arc from Point1 to the direction q (p minus
  // the centre), in [0, CenterAngle], the nearer end when outside.
  double SweepFromStart(const PlanOffset& q, const CircleFrame& f) const noexcept;
  // The swept angle along the arc from Point1 to the direction of p from
  // the centre, in [0, 2*pi).
  double TurnFromStart(const Point3d& p, const CircleFrame& f) const noexcept;
  // Removes, last to first, the points of the circle that are not on the
  // arc: kept are those inside its sector and those within the coincidence
  // tolerance of an end point. Each kept point gets the arc's height there
  // (linear in the swept angle, as Split). Returns the count left, in order.
  int KeepOnArc(Point3d* points, int count) const noexcept;
  // The points of the arc's circle on the segment's line within its plan
  // box, in the order and with the tangent rule of Circle::Crossing(Line),
  // solved in the chord's frame (relative to its midpoint, from the chord
  // and the sagitta), where a nearly straight arc keeps its digits.
  int CircleCrossing(const Line& line, Point3d (&points)[2]) const noexcept;
};

}  // namespace KelLib
