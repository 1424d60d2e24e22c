// Plan queries of a polyline against a point or a segment: containment,
// crossings, distance, nearest segment and side. None of them allocates; they
// read the vertices in place and build at most one temporary Line per segment.
#include <kellib/GeomStructs/PolyLine.h>

#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/GeomStructs/detail/PolyLineQuerySteps.h>

#include <cmath>
#include <limits>

namespace KelLib {

using detail::NearestSide;
using detail::OutsideExtents;
using detail::WindingStep;

PointContainment PolyLine::PointInPoly(const Point3d& testPoint, bool testBounds,
                                       bool wantOnBoundary) const {
  const unsigned n = Length();
  if (n < 3 || !IsClosed()) return PointContainment::Outside;

  if (testBounds && OutsideExtents(*this, testPoint, wantOnBoundary))
    return PointContainment::Outside;

  const Point3d* v = Data();
  int winding = 0;
  bool onBoundary = false;
  for (unsigned i = 0; i + 1 < n; ++i) {
    winding += WindingStep(v[i], v[i + 1], testPoint, wantOnBoundary, onBoundary);
    if (onBoundary) return PointContainment::OnBoundary;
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
  if (OutsideExtents(*this, line)) return PointContainment::Outside;

  unsigned start = 0;
  if (idx != nullptr && *idx >= 0) start = static_cast<unsigned>(*idx);
  if (n < 2 || start >= n - 1) return PointContainment::Outside;

  detail::CrossesScan scan(Data(), line, crossPnt, interpPoly, idx);
  for (unsigned i = start; i + 1 < n && scan.Visit(i); ++i) {
  }
  return scan.Finish();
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

  double best = std::numeric_limits<double>::max();
  unsigned bestIdx = 0;
  bool found = false;
  for (unsigned i = 0; i + 1 < n; ++i) {
    const double d = Line(v[i], v[i + 1]).SegmOfLineDistance(pt, nullptr, nullptr);
    if (!(d < best)) continue;
    best = d;
    bestIdx = i;
    found = true;
  }
  // On a closed outline the first and last vertex form a corner like any
  // other. (Three vertices closed are a segment walked there and back: no
  // corner.)
  if (side != nullptr && found) *side = NearestSide(v, n, n >= 4 && IsClosed(), bestIdx, pt);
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
