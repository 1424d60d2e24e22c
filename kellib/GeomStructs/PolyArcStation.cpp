// Alignment stationing of a polyarc along its true arcs: walks all segments
// with the steps the prepared polyarc shares (StationArcSteps.h).
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/detail/StationArcSteps.h>

namespace KelLib {

StationOffsetResult PolyArc::StationOffset(const Point3d& pt) const {
  const unsigned n = Length();
  const Point3d* v = Data();
  // The search asks the callback for each segment's distance from pt and its length, both taken
  // from one frame, so arcs are measured along the curve and not the chord.
  const detail::StationSegment seg = detail::FindNearestSegment(
      v, n,
      [&](unsigned i) {
        const detail::SegmentFrame f = detail::MakeFrame(v[i], v[i + 1], SegmentCurvature(i));
        return detail::SegmentMeasure{detail::NearestOn(f, pt).distance, f.length};
      },
      __LINE__);
  return detail::ArcStationOffsetOn(
      v, n, n >= 3 && IsClosed(), [this](unsigned i) { return SegmentCurvature(i); }, seg.index,
      seg.start, pt);
}

Point3d PolyArc::PointAt(double station, double offset, bool extend) const {
  const unsigned n = Length();
  const Point3d* v = Data();
  // Only lengths matter here, so the callback builds a frame and keeps nothing else of it; the
  // frame of the segment found is built again below.
  const detail::StationSegment seg = detail::FindStationSegment(
      v, n, station, extend,
      [&](unsigned i) { return detail::MakeFrame(v[i], v[i + 1], SegmentCurvature(i)).length; }, __LINE__);
  const unsigned i = seg.index;
  const detail::SegmentFrame f = detail::MakeFrame(v[i], v[i + 1], SegmentCurvature(i));
  // The placement counts from the segment's own start: station 25 on a segment starting at 20 is
  // placed 5 along it.
  return detail::PlaceAtStation(f, station - seg.start, offset, extend);
}

}  // namespace KelLib
