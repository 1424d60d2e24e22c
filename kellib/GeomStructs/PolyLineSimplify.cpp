// Thinning of a polyline in one pass from the start.
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomEnts/Tolerances.h>

#include <cmath>

namespace KelLib {

namespace {

// The kept vertices are collected with this growth step.
constexpr int KeptStep = 20;
// A turn of more than this (radians, angles compared as returned) keeps the
// vertex: the chain turns back there.
constexpr double TurnBackAngle = Pi * 0.5;

}  // namespace

int PolyLine::Simplify(double maxDeclination, double maxLen, bool checkVertical,
                       bool (*canRemove)(const Point3d&, void*), void* context) {
  if (length < 3) return static_cast<int>(length);
  PolyLine kept(KeptStep);
  kept.Append(data[0]);
  RemoveSuccessiveXYDups(PlanDuplicateTolerance);
  const unsigned n = length;
  const Point3d* v = data;

  unsigned a = 0;
  // The direction of the reference segment (anchor to its successor) only
  // changes with the anchor.
  double theta1 = n >= 2 ? v[0].Angle(v[1]) : 0.0;
  for (unsigned k = 1; a + 1 < n && k + 1 < n; ++k) {
    const Point3d& A = v[a];
    const Point3d& B = v[a + 1];
    const Point3d& C = v[k];
    const Point3d& D = v[k + 1];
    // The tests are joined by "or" and evaluated cheapest first; each one is
    // computed exactly as written, so the decisions do not depend on the
    // order.
    bool keep = maxLen > 0 && A.DistanceToXY(C) > maxLen;
    if (!keep) {
      const double theta2 = B.Angle(D);
      const double dev = std::fabs(std::sin(theta2 - theta1)) * B.DistanceToXY(D);
      keep = dev > maxDeclination;
    }
    if (!keep && checkVertical) {
      // Height profile: Q is the grade of the reference segment, R the step
      // from its end to the candidate, both as (rise, plan run).
      const Line grade(0.0, 0.0, 0.0, B.Z - A.Z, A.DistanceToXY(B), 0.0);
      const Point3d step(C.Z - B.Z, B.DistanceToXY(C), 0.0);
      keep = grade.Distance(step) > maxDeclination;
    }
    if (!keep) keep = std::fabs(C.Angle(D) - theta1) > TurnBackAngle;
    if (!keep && canRemove != nullptr) keep = !canRemove(C, context);
    if (keep) {
      kept.Append(C);
      a = k;
      if (a + 1 < n) theta1 = v[a].Angle(v[a + 1]);
    }
  }
  kept.Append(v[n - 1]);
  *this = kept;
  return static_cast<int>(length);
}

}  // namespace KelLib
