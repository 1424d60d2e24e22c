// Crossing points of a polyline with a segment or with another polyline.
//
// The polyline form asks, for every segment of the other chain, the same
// question as the segment form. Instead of testing every pair it indexes
// this chain's segments once and visits, for each segment of the other
// chain, only the segments that can meet it, in the same ascending order as
// the plain loop; the answers are identical point for point.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/SegmentIndex.h>
#include <kellib/datastruct/Ordering.h>

namespace KelLib {

namespace {

// The chain of crossing points of the polyline form grows by this step.
constexpr int ChainStep = 20;
constexpr int ResultStep = detail::CrossingResultStep;

Point3dArrayBase<Point3d> NewResult() { return Point3dArrayBase<Point3d>(ResultStep); }

void FinishUnindexed(Point3dArrayBase<Point3d>& pts) { detail::FinishUnindexedCrossings(pts); }

// Every segment against a curve whose crossing with a segment writes at most
// two points (arc or circle), in segment order.
template <class Curve>
Point3dArrayBase<Point3d> CurveCrossings(const Point3d* v, unsigned n, const Curve& curve,
                                         Array<int>* indices) {
  Point3dArrayBase<Point3d> result = NewResult();
  for (unsigned i = 0; i + 1 < n; ++i) {
    Point3d pts[2];
    const int count = curve.Crossing(Line(v[i], v[i + 1]), pts);
    for (int k = 0; k < count; ++k) {
      result.Append(pts[k]);
      if (indices != nullptr) indices->Append(static_cast<int>(i));
    }
  }
  if (indices == nullptr) FinishUnindexed(result);
  return result;
}

}  // namespace

Point3dArrayBase<Point3d> PolyLine::CrossingPoints(const Arc& arc, Array<int>* indices) const {
  return CurveCrossings(data, length, arc, indices);
}

Point3dArrayBase<Point3d> PolyLine::CrossingPoints(const Circle& circle,
                                                   Array<int>* indices) const {
  return CurveCrossings(data, length, circle, indices);
}

Point3dArrayBase<Point3d> PolyLine::CrossingPoints(const Line& testLine, Array<int>* indices,
                                                   bool wantOnBoundaries,
                                                   int interpolateFrom) const {
  Point3dArrayBase<Point3d> result = NewResult();
  detail::SegmentCrossingScan scan(data, testLine, wantOnBoundaries, interpolateFrom, indices,
                                   result);
  for (unsigned i = 0; i + 1 < length; ++i) scan.Visit(i);
  if (indices == nullptr) FinishUnindexed(result);
  return result;
}

Point3dArrayBase<Point3d> PolyLine::CrossingPoints(const PolyLine& other,
                                                   Array<int>* indices) const {
  PolyLine chain(ChainStep);
  if (length >= 2 && other.length >= 2) {
    detail::SegmentIndex index(data, length);
    Point3dArrayBase<Point3d> found = NewResult();
    for (unsigned j = 0; j + 1 < other.length; ++j) {
      const Point3d& a = other.data[j];
      const Point3d& b = other.data[j + 1];
      const Line s(a, b);
      found.SetLogicalLength(0);
      detail::SegmentCrossingScan scan(data, s, false, 0, indices, found);
      index.ForEachCandidate(detail::PlanBox::Reach(a, b), [&](unsigned i) { scan.Visit(i); });
      if (found.Length() == 0) continue;  // joining nothing changes nothing
      if (indices == nullptr) FinishUnindexed(found);
      chain.Merge(PolyLine(found), 2);
    }
  }
  // A plain copy of the points, with fresh (invalid) extents.
  Point3dArrayBase<Point3d> result(chain.Length() > 0 ? chain.Length() : ResultStep);
  result.SetEnlargement(ResultStep);
  for (unsigned k = 0; k < chain.Length(); ++k) result.Append(chain.data[k]);
  return result;
}

}  // namespace KelLib
