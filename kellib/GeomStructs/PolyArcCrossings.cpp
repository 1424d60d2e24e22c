// PolyArc crossings with an arc or another polyarc, and the split into chords.
#include <kellib/GeomStructs/PolyArc.h>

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
    const Point3dArrayBase<Point3d> found = SegmentArc(i).Crossing(arc);
    AppendAll(result, found);
    if (indices != nullptr)
      for (unsigned k = 0; k < found.Length(); ++k) indices->Append(static_cast<int>(i));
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
  for (unsigned i = 0; i + 1 < length; ++i) {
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
