// Crossing points of a polyline with a segment or with another polyline.
//
// The polyline form asks, for every segment of the other chain, the same
// question as the segment form. Instead of testing every pair it indexes
// this chain's segments once and visits, for each segment of the other
// chain, only the segments that can meet it, in the same ascending order as
// the plain loop; the answers are identical point for point.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomStructs/detail/CrossingLoops.h>
#include <kellib/GeomStructs/detail/CurveRegions.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/index/SegmentGrid.h>
#include <kellib/datastruct/Ordering.h>

#include <optional>

namespace KelLib {

namespace {

// Hands out every segment of a chain of n vertices, in order.
auto EverySegment(unsigned n) {
  return [n](auto&& visit) {
    for (unsigned i = 0; i + 1 < n; ++i) visit(i);
  };
}

}  // namespace

Point3dArrayBase<Point3d> PolyLine::CrossingPoints(const Arc& arc, Array<int>* indices) const {
  return detail::ChordCurveCrossings(data, arc, indices, EverySegment(length));
}

Point3dArrayBase<Point3d> PolyLine::CrossingPoints(const Circle& circle,
                                                   Array<int>* indices) const {
  return detail::ChordCurveCrossings(data, circle, indices, EverySegment(length));
}

Point3dArrayBase<Point3d> PolyLine::CrossingPoints(const Line& testLine, Array<int>* indices,
                                                   bool wantOnBoundaries,
                                                   int interpolateFrom) const {
  Point3dArrayBase<Point3d> result(detail::CrossingResultStep);
  detail::SegmentCrossingScan scan(data, testLine, wantOnBoundaries, interpolateFrom, indices,
                                   result);
  for (unsigned i = 0; i + 1 < length; ++i) scan.Visit(i);
  if (indices == nullptr) detail::FinishUnindexedCrossings(result);
  return result;
}

Point3dArrayBase<Point3d> PolyLine::CrossingPoints(const PolyLine& other,
                                                   Array<int>* indices) const {
  // The index is built only when there is something to cross.
  std::optional<SegmentGrid> index;
  return detail::ChainCrossings(data, length, other, indices,
                                [&](const Point3d& a, const Point3d& b, auto&& visit) {
                                  if (!index) index.emplace(data, length);
                                  index->ForEachCandidate(PlanBox::Reach(a, b), visit);
                                });
}

}  // namespace KelLib
