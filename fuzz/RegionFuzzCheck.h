#pragma once
// Shared by the region fuzz targets: which results can be judged for
// validity, whether a result is finite, and how chains are read.
#include <FuzzInput.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/regions/Region.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace kellib_fuzz {

// A chain of 1 ... 9 segments read from the input; closed when `ring`. In
// the tame mode its vertices lie on a half-metre grid around the base, with
// arcs of a few curvatures (nearly straight ones too).
inline KelLib::PolyArc ReadChain(FuzzInput& in, bool tame, bool ring, double baseX, double baseY) {
  using namespace KelLib;
  PolyArc chain;
  const int n = static_cast<int>(in.Int(ring ? 2 : 1, 9));
  Point3d first, previous;
  for (int k = 0; k <= n; ++k) {
    Point3d p;
    if (ring && k == n) {
      p = first;
    } else if (tame) {
      p = Point3d(baseX + static_cast<double>(in.Int(-8, 8)) * 0.5,
                  baseY + static_cast<double>(in.Int(-8, 8)) * 0.5, 0.0);
    } else {
      p = Point3d(in.Coordinate(previous.X), in.Coordinate(previous.Y), 0.0);
    }
    if (k == 0) first = p;
    double curvature = 0.0;
    if (k > 0) {
      const double choices[] = {0.0, 0.0, 0.0, 0.25, -0.25, 1.0, -1.0, 2.0, -2.0, 3e-4, -3e-4};
      curvature = tame ? choices[in.Byte() % 11] : in.Coordinate(0.0) * 0.01;
    }
    chain.Append(p, curvature, false);
    previous = p;
  }
  return chain;
}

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

// The grid origin a mode byte picks: the origin, or survey-grid
// coordinates at two magnitudes.
inline const double* GridBase(std::uint8_t mode) {
  static const double bases[][2] = {{0.0, 0.0}, {512345.678, 6812345.25}, {9.87e6, 9.99e6}};
  return bases[(mode / 2) % 3];
}

// Up to maxRings rings nested by FromRings; rings it refuses give the
// empty region.
inline KelLib::Region ReadRegion(FuzzInput& in, bool tame, unsigned maxRings, const double* base) {
  std::vector<KelLib::PolyArc> rings;
  const int count = static_cast<int>(in.Int(0, maxRings));
  for (int k = 0; k < count; ++k) rings.push_back(ReadChain(in, tame, true, base[0], base[1]));
  try {
    return KelLib::Region::FromRings(rings);
  } catch (const KelLib::KelExpBadRing&) {
    return {};
  }
}

}  // namespace kellib_fuzz
