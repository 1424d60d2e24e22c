// PolyArc crossings with an arc or another polyarc, and the split into chords.
#include <kellib/GeomStructs/PolyArc.h>

#include <cmath>

namespace KelLib {

namespace {
// Growth step of crossing results.
constexpr unsigned CrossingStep = 10;

Point3dArrayBase<Point3d> EmptyCrossings() {
  Point3dArrayBase<Point3d> result;
  result.SetEnlargement(CrossingStep);
  return result;
}

void AppendAll(Point3dArrayBase<Point3d>& to, const Point3dArrayBase<Point3d>& from) {
  to.EnsureCapacity(to.Length() + from.Length());
  for (unsigned k = 0; k < from.Length(); ++k) to.Append(from[k]);
}
}  // namespace

Point3dArrayBase<Point3d> PolyArc::CrossingPoints(const Arc& arc, Array<int>* indices) const {
  Point3dArrayBase<Point3d> result = EmptyCrossings();
  for (unsigned i = 0; i + 1 < length; ++i) {
    // The pair form of the arc crossing: no allocation per segment.
    Point3d found[2];
    const int count = SegmentArc(i).Crossing(arc, found);
    for (int k = 0; k < count; ++k) {
      result.Append(found[k]);
      if (indices != nullptr) indices->Append(static_cast<int>(i));
    }
  }
  return result;
}

Point3dArrayBase<Point3d> PolyArc::CrossingPoints(const PolyArc& other, Array<int>* indices) const {
  Point3dArrayBase<Point3d> result = EmptyCrossings();
  for (unsigned j = 0; j + 1 < other.length; ++j)
    AppendAll(result, CrossingPoints(other.SegmentArc(j), indices));
  return result;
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
