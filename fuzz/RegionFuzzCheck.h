#pragma once
// Shared by the region fuzz targets: which results can be judged for
// validity, and whether a result is finite.
#include <kellib/regions/Region.h>

#include <cmath>
#include <vector>

namespace kellib_fuzz {

// Validity is judged with the boundary tolerance, so it is left unjudged
// for a region with features near the tolerance's scale: a ring thinner
// than ten tolerances on average, or a vertex within ten tolerances of a
// segment it does not end.
inline bool HasFineFeatures(const KelLib::Region& r) {
  using namespace KelLib;
  const double fine = 10 * Region::BoundaryTolerance;
  std::vector<Point3d> points;
  std::vector<Arc> segments;
  for (const PolyArc& ring : r.Rings()) {
    if (ring.Area() < fine * ring.GeomLength()) return true;
    for (unsigned i = 0; i + 1 < ring.Length(); ++i) {
      points.push_back(ring[i]);
      segments.push_back(ring.ArcAt(i));
    }
  }
  for (const Point3d& p : points)
    for (const Arc& s : segments) {
      if (p.DistanceToXY(s.Point1()) == 0 || p.DistanceToXY(s.Point2()) == 0) continue;
      if (s.SegmOfArcDistance(p, nullptr) < fine) return true;
    }
  return false;
}

inline bool Finite(const KelLib::Region& r) {
  using namespace KelLib;
  for (const PolyArc& ring : r.Rings())
    for (unsigned i = 0; i < ring.Length(); ++i) {
      if (!std::isfinite(ring[i].X) || !std::isfinite(ring[i].Y)) return false;
      if (i + 1 < ring.Length() && !std::isfinite(ring.CurvatureAt(i))) return false;
    }
  return true;
}

}  // namespace kellib_fuzz
