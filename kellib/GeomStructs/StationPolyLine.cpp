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
  double total = 0.0, chosenStart = 0.0;
  std::int64_t chosen = -1, first = -1;
  for (unsigned i = 0; i + 1 < n; ++i) {
    if (!detail::Stationable(v[i], v[i + 1])) continue;
    if (first < 0) first = i;
    if (total <= station) {
      chosen = i;
      chosenStart = total;
    }
    total += detail::PlanLength(v[i], v[i + 1]);
  }
  if (first < 0) throw KelExpRange("no segment to station on", __LINE__, KELLIB_FILE);
  detail::CheckStation(station, total, extend, __LINE__);
  if (chosen < 0) chosen = first;  // before the start (extension)
  const auto i = static_cast<unsigned>(chosen);
  return detail::PointAlong(v[i], v[i + 1], station - chosenStart, offset);
}

}  // namespace KelLib
