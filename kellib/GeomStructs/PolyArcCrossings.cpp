// PolyArc crossings with a segment, an arc, a circle, a polyline or another
// polyarc, along the arcs, and the split into chords.
#include <kellib/GeomStructs/detail/CrossingLoops.h>
#include <kellib/GeomStructs/detail/CurveRegions.h>
#include <kellib/GeomStructs/PolyArc.h>

#include <cmath>

namespace KelLib {

namespace {

// Hands out every segment of a chain of n vertices, in order.
auto EverySegment(unsigned n) {
  return [n](auto&& visit) {
    for (unsigned i = 0; i + 1 < n; ++i) visit(i);
  };
}

}  // namespace

Point3dArrayBase<Point3d> PolyArc::CrossingPoints(const Arc& arc, Array<int>* indices) const {
  return detail::SegmentArcCrossings([this](unsigned i) { return SegmentArc(i); }, arc, indices,
                                     [this](auto&& visit) {
                                       for (unsigned i = 0; i + 1 < length; ++i) visit(i);
                                     });
}

Point3dArrayBase<Point3d> PolyArc::CrossingPoints(const PolyArc& other, Array<int>* indices) const {
  return detail::ChainArcCrossings(
      other.length > 0 ? other.length - 1 : 0, [&](unsigned j) { return other.SegmentArc(j); },
      [&](const Arc& arc) { return CrossingPoints(arc, indices); });
}

Point3dArrayBase<Point3d> PolyArc::CrossingPoints(const Line& testLine, Array<int>* indices,
                                                  bool wantOnBoundaries,
                                                  int interpolateFrom) const {
  return detail::ArcChainLineCrossings(
      data, [this](unsigned i) { return SegmentCurvature(i); }, testLine, indices,
      wantOnBoundaries, interpolateFrom, EverySegment(length));
}

Point3dArrayBase<Point3d> PolyArc::CrossingPoints(const Circle& circle, Array<int>* indices) const {
  return detail::ArcChainCircleCrossings(
      data, [this](unsigned i) { return SegmentCurvature(i); }, circle, indices,
      EverySegment(length));
}

Point3dArrayBase<Point3d> PolyArc::CrossingPoints(const PolyLine& other, Array<int>* indices) const {
  // Every pair is looked at; the prepared form indexes the segments.
  return detail::ArcChainPolyLineCrossings(
      data, length, [this](unsigned i) { return SegmentCurvature(i); }, other, indices,
      [this](const Point3d&, const Point3d&, auto&& visit) {
        for (unsigned i = 0; i + 1 < length; ++i) visit(i);
      });
}

PointContainment PolyArc::Crosses(const Line& line) const {
  Point3d scratch;
  return Crosses(line, scratch, false, nullptr);
}

PointContainment PolyArc::Crosses(const Line& line, Point3d& crossPnt, bool interpPoly,
                                  int* idx) const {
  unsigned start = 0;
  if (idx != nullptr && *idx >= 0) start = static_cast<unsigned>(*idx);
  if (length < 2 || start >= length - 1) return PointContainment::Outside;
  detail::ArcCrossesScan scan(data, line, crossPnt, interpPoly, idx);
  for (unsigned i = start; i + 1 < length && scan.Visit(i, SegmentCurvature(i)); ++i) {
  }
  return scan.Finish();
}

PolyLine PolyArc::Split(double step, bool isAngle) const {
  PolyLine result(VertexStep);
  if (length > 1) result.EnsureCapacity(2 * (length - 1));
  for (unsigned i = 0; i + 1 < length; ++i) {
    // Below the arc split's own straightness bound a segment gives its two
    // ends, whatever the step: appended here without a piece of their own.
    if (!(std::fabs(SegmentCurvature(i)) >= Arc::CentreCurvature)) {
      result.Append(data[i]);
      result.Append(data[i + 1]);
      continue;
    }
    PolyLine piece = SegmentArc(i).Split(step, isAngle);
    if (piece.Length() == 0) continue;
    // The arc's split may run from its end; the chain runs from the start.
    const double d1 = piece[0].DistanceTo(data[i]);
    const double d2 = piece[0].DistanceTo(data[i + 1]);
    if (d2 < d1) piece.Reverse();
    result.MergeAt(piece, -1);
  }
  return result;
}

}  // namespace KelLib
