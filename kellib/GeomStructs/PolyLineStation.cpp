// Alignment stationing of a polyline: walks all segments. The prepared chain
// answers the same questions from its index (PreparedPolyLine.cpp).
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/detail/StationSteps.h>


namespace KelLib {

// The search picks one segment from distances to pt and plan lengths; station and offset are then
// worked out from its index and start.
StationOffsetResult PolyLine::StationOffset(const Point3d& pt) const {
  const unsigned n = Length();
  const Point3d* v = Data();
  const detail::StationSegment seg = detail::FindNearestSegment(
      v, n,
      [v, &pt](unsigned i) {
        return detail::SegmentMeasure{detail::StationDistance(v[i], v[i + 1], pt),
                                      detail::PlanLength(v[i], v[i + 1])};
      },
      __LINE__);
  // With three vertices closed, the last repeats the first, so there is no corner at the joint.
  return detail::StationOffsetOn(v, n, n >= 4 && IsClosed(), seg.index, seg.start, pt);
}

Point3d PolyLine::PointAt(double station, double offset, bool extend) const {
  const unsigned n = Length();
  const Point3d* v = Data();
  const detail::StationSegment seg = detail::FindStationSegment(
      v, n, station, extend, [v](unsigned i) { return detail::PlanLength(v[i], v[i + 1]); },
      __LINE__);
  // Only the rest within the segment is passed on: for plan lengths 10 and 5, station 12 leaves 2
  // along segment 1.
  return detail::PointAlong(v[seg.index], v[seg.index + 1], station - seg.start, offset);
}

}  // namespace KelLib
