// PolyArc crossings with an arc or another polyarc, and the split into chords.
#include <kellib/GeomStructs/detail/CrossingLoops.h>
#include <kellib/GeomStructs/detail/CurveRegions.h>
#include <kellib/GeomStructs/PolyArc.h>

#include <cmath>

namespace KelLib {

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
