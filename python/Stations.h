#pragma once
// Interpolation along a chain by its cumulative lengths: the answers of the
// chains' InterpolateDist and Interpolate, found by a binary search
// (O(log n) a station) instead of the walk over every segment. The sums
// are taken in the walk's order, so each one is the walk's running length
// to the bit, and every branch of the walk is mirrored (a station on an
// inner vertex lies on the segment that starts there).
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kellib_python {

// PolyLine: 3-D lengths, an optional offset right of travel.
class LineStations {
 public:
  explicit LineStations(const KelLib::PolyLine& line) : line_(line), sums_(line.Length(), 0.0) {
    const KelLib::Point3d* v = line.Data();
    for (unsigned i = 1; i < line.Length(); ++i) sums_[i] = sums_[i - 1] + SegmentLength(v[i - 1], v[i]);
  }

  // As InterpolateDist(station, nullptr, nullptr, offset) (normalized: as
  // Interpolate).
  KelLib::Point3d At(double station, double offset, bool normalized) const {
    return normalized ? AtFraction(station, offset) : AtFraction(Fraction(station), offset);
  }

 private:
  static double SegmentLength(const KelLib::Point3d& a, const KelLib::Point3d& b) noexcept {
    const double dx = b.X - a.X, dy = b.Y - a.Y, dz = b.Z - a.Z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  double Total() const noexcept { return sums_.back(); }
  double Fraction(double station) const noexcept {
    const double total = Total();
    return total >= KelLib::CoincidenceTolerance ? station / total : station;
  }
  // The vertex k at whose running length the walk stops: the first one
  // beyond the target, at most the last vertex.
  unsigned StopVertex(double target) const noexcept {
    const auto it = std::upper_bound(sums_.begin() + 1, sums_.end() - 1, target);
    return static_cast<unsigned>(it - sums_.begin());
  }
  KelLib::Point3d AtFraction(double t, double offset) const {
    const unsigned n = line_.Length();
    const KelLib::Point3d* v = line_.Data();
    if (n == 0) return KelLib::Point3d();
    if (n == 1) return v[0];
    if (t < 0.0) return v[0] + OffsetVector(0.0, offset);
    const double total = Total();
    if (t > 1.0) return v[n - 1] + OffsetVector(total, offset);
    const double target = total * t;
    const unsigned k = StopVertex(target);
    const double segLength = SegmentLength(v[k - 1], v[k]);
    const double rem = sums_[k] - target;
    const KelLib::Line back(v[k], v[k - 1]);
    const KelLib::Point3d onChain =
        back.Interpolate(segLength >= KelLib::CoincidenceTolerance ? rem / segLength : rem);
    return onChain + OffsetVector(target, offset);
  }
  KelLib::Point3d OffsetVector(double d, double offset) const {
    if (!(std::fabs(offset) >= KelLib::CoincidenceTolerance)) return KelLib::Point3d();
    // The segment index InterpolateDist(d) reports (0 off the chain).
    const double t = Fraction(d);
    unsigned index = 0;
    if (line_.Length() >= 2 && !(t < 0.0) && !(t > 1.0)) index = StopVertex(Total() * t) - 1;
    const KelLib::Point3d u = line_.LineAt(static_cast<int>(index)).AsVector().Normalized();
    return KelLib::Point3d(u.Y, -u.X, 0.0) * offset;
  }

  const KelLib::PolyLine& line_;
  std::vector<double> sums_;  // running 3-D length at each vertex
};

// PolyArc: lengths along the arcs, clamped to the ends.
class ArcStations {
 public:
  explicit ArcStations(const KelLib::PolyArc& chain) : chain_(chain), sums_(chain.Length(), 0.0) {
    for (unsigned i = 1; i < chain.Length(); ++i) sums_[i] = sums_[i - 1] + chain.ArcAt(i - 1).Length();
  }

  // As InterpolateDist(station) (normalized: as Interpolate).
  KelLib::Point3d At(double station, bool normalized) const {
    const unsigned n = chain_.Length();
    if (n == 0) return KelLib::Point3d();
    const double total = sums_.back();
    const double dist = normalized ? station * total : station;
    const KelLib::Point3d* v = chain_.Data();
    if (n == 1 || dist <= 0.0) return v[0];
    if (dist >= total) return v[n - 1];
    // The first segment whose end lies at or beyond the distance.
    const auto it = std::lower_bound(sums_.begin() + 1, sums_.end(), dist);
    if (it == sums_.end()) return v[n - 1];
    const auto i = static_cast<unsigned>(it - sums_.begin()) - 1;
    return chain_.ArcAt(i).InterpolateDist(dist - sums_[i]);
  }

 private:
  const KelLib::PolyArc& chain_;
  std::vector<double> sums_;  // running length along the arcs at each vertex
};

}  // namespace kellib_python
