#pragma once
// Steps on single rings and pairs of rings that the region's construction
// and validity checks share.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/index/PlanBox.h>
#include <kellib/regions/Region.h>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace KelLib::detail {

// The plan box of a segment along its arc (exact end points and the
// circle's extremes the arc passes).
PlanBox ArcPlanBox(const Arc& a) noexcept;
// The box of a whole ring along its arcs; empty (MinX > MaxX) for no vertex.
PlanBox RingPlanBox(const PolyArc& ring) noexcept;
// The segment's box grown by the contact tolerance and the rounding at its
// coordinates: segments that can touch have meeting boxes.
PlanBox ContactBox(const Arc& a) noexcept;

// Calls visit(i, j) for the pairs of boxes that meet (each pair once, in
// no particular order), found by a sweep along X, until visit returns
// true; returns whether it did.
template <class Visit>
bool FirstMeetingPair(const std::vector<PlanBox>& boxes, Visit&& visit) {
  std::vector<std::size_t> order(boxes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&boxes](std::size_t x, std::size_t y) { return boxes[x].MinX < boxes[y].MinX; });
  for (std::size_t oi = 0; oi < order.size(); ++oi) {
    const std::size_t i = order[oi];
    for (std::size_t oj = oi + 1; oj < order.size() && boxes[order[oj]].MinX <= boxes[i].MaxX;
         ++oj)
      if (boxes[i].Meets(boxes[order[oj]]) && visit(i, order[oj])) return true;
  }
  return false;
}
// Box a holds box b.
inline bool BoxHolds(const PlanBox& a, const PlanBox& b) noexcept {
  return a.MinX <= b.MinX && b.MaxX <= a.MaxX && a.MinY <= b.MinY && b.MaxY <= a.MaxY;
}

// How ring a lies to ring b.
enum class RingRelation {
  Apart,     // each outside the other (touching at points allowed)
  AInsideB,  // a inside b (touching at points allowed)
  BInsideA,  // b inside a
  Crossing,  // the rings cross: parts of one lie inside and outside the other
  AlongEdge  // the rings run along each other for a stretch
};
// The pieces of each ring between the crossing points with the other ring
// (PolyArc::CrossingPoints along the arcs) are tested at their middles.
RingRelation RelateRings(const PolyArc& a, const PolyArc& b);

// Ring b contains ring a (even-odd nesting): a's box lies in b's (within
// the contact tolerance and the rounding at the coordinates, as a ring
// touching b where b's box is rounded inwards still lies inside) and a
// point of a that is not on b's boundary lies inside b. False when all the
// points tried lie on b's boundary (equal rings).
bool RingInsideRing(const PolyArc& a, const PlanBox& aBox, const PolyArc& b,
                    const PlanBox& bBox);

// The first place where the ring crosses or touches itself away from the
// shared vertices of neighbouring segments; false when there is none.
// *first and *second receive the segment numbers.
bool RingSelfCrossing(const PolyArc& ring, unsigned* first, unsigned* second);

}  // namespace KelLib::detail

namespace KelLib::detail {

// The ring cut at the points where it crosses or touches itself (arcs split
// into arcs of the same circle) and split there into loops that do not
// cross themselves, appended to `loops` as closed rings in the order they
// close. Loops that double back on themselves come out flat; the caller
// drops them.
void SplitSelfCrossings(const PolyArc& ring, std::vector<PolyArc>& loops);

}  // namespace KelLib::detail

namespace KelLib::detail {

// Within the coincidence tolerance in plan.
bool NearInPlan(const Point3d& p, const Point3d& q) noexcept;
// The points (at most two) where two segments cross or touch, each snapped
// to an end point of either segment within the coincidence tolerance, so
// that the cut vertices of both segments (and a vertex touched) are the
// very same value.
int SegmentMeetings(const Arc& a, const Arc& b, Point3d (&points)[2]);
// The distance along the segment, from its start, of a point on it.
double DistAlong(const Arc& seg, const Point3d& p);
// The signed sagitta of the part of segment `seg` between two distances
// along it from its start (0 for a straight segment).
double PartCurvature(const Arc& seg, double from, double to);

// The points where the rings of one polygon (ring 0 the outer ring, ring
// i the hole i - 1) touch each other, and the rings through each point.
struct RingTouch {
  unsigned ring = 0;     // the ring through the point
  unsigned segment = 0;  // the segment of that ring and the distance along
  double dist = 0.0;     //   it (below the segment's length) of the point
  std::size_t point = 0;  // the touch point, an index into points
  // Whether the touch closes a loop of rings and points: the ring and the
  // point lie on a chain of touching rings that comes back to its start, so
  // the touches together cut the polygon's interior apart.
  bool closesLoop = false;
};
struct PolygonTouches {
  std::vector<Point3d> points;  // one per place (touches within the
                                // coincidence tolerance are one place)
  std::vector<RingTouch> touches;  // each ring once per point
  bool InteriorDisconnected() const noexcept;
};
// The touches of rings that lie apart or nested (as IsValid has checked);
// the segments of different rings that can meet are found by their boxes
// in a packed R-tree, O((n + k) log n).
KELLIB_API PolygonTouches TouchesOf(const RegionPolygon& polygon);

// Every polygon of the list cut into its connected parts where touching
// rings close a loop (a hole touching its outer ring at two points, holes
// touching in a chain from the outer ring back to it, ...), in place: a
// polygon cut apart is replaced by its parts, nested again by containment
// (a hole that touches nothing stays a hole of the part around it); the
// others keep their order and rings.
KELLIB_API void SplitDisconnected(std::vector<RegionPolygon>& polygons);

}  // namespace KelLib::detail
