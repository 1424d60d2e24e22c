// Alignment stationing of a polyline: walks all segments. The prepared chain
// answers the same questions from its index (PreparedPolyLine.cpp).
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/StationSupport.h>

#include <limits>

namespace KelLib {

StationOffsetResult PolyLine::StationOffset(const Point3d& pt) const {
  const unsigned n = Length();
  const Point3d* v = Data();
  double best = std::numeric_limits<double>::infinity();
  double bestStart = 0.0, station = 0.0;
  unsigned bestIdx = 0;
  bool found = false;
  for (unsigned i = 0; i + 1 < n; ++i) {
    if (!detail::Stationable(v[i], v[i + 1])) continue;
    const double d = detail::StationDistance(v[i], v[i + 1], pt);
    if (d < best) {  // not a number never wins, nor does an infinite distance
      best = d;
      bestIdx = i;
      bestStart = station;
      found = true;
    }
    station += detail::PlanLength(v[i], v[i + 1]);
  }
  if (!found) throw KelExpRange("no segment to station on", __LINE__, KELLIB_FILE);
  return detail::StationOffsetOn(v, n, n >= 4 && IsClosed(), bestIdx, bestStart, pt);
}

Point3d PolyLine::PointAt(double station, double offset, bool extend) const {
  const unsigned n = Length();
  const Point3d* v = Data();
  const detail::StationSegment seg = detail::FindStationSegment(
      v, n, station, extend, [v](unsigned i) { return detail::PlanLength(v[i], v[i + 1]); },
      __LINE__);
  // A station on a vertex belongs to the later segment, whose direction then sets the offset.
  return detail::PointAlong(v[seg.index], v[seg.index + 1], station - seg.start, offset);
}

}  // namespace KelLib
