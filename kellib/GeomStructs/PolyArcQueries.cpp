// Plan queries of a polyarc against a point: distance, nearest segment with
// station and side, and containment, walking every segment with the steps
// the prepared polyarc shares (PolyArcQuerySteps.h). Nothing here allocates.
#include <kellib/GeomStructs/PolyArc.h>

#include <kellib/GeomStructs/detail/PolyArcQuerySteps.h>

#include <cmath>

namespace KelLib {

namespace {

detail::CurvatureView CurvaturesOf(const Array<double>& c) noexcept {
  // Element 0 of an empty array must not be touched, so an empty curvature array becomes a null
  // pointer with length 0.
  return {c.Length() > 0 ? &c[0] : nullptr, c.Length()};
}

}  // namespace

double PolyArc::Distance(const Point3d& pt) const {
  const unsigned n = length;
  if (n == 0) return 0.0;
  // The scan starts from the squared distance to the nearest vertex. A chain of one vertex has no
  // segment to visit, so its result rests on this value alone.
  detail::ArcDistanceScan scan(data, CurvaturesOf(curvatures), pt,
                               detail::NearestVertexDistance2(data, n, pt));
  for (unsigned i = 0; i + 1 < n; ++i) scan.Visit(i);
  return scan.Result();
}

unsigned PolyArc::NearestArc(const Point3d& pt, double* distance, double* distOnPolyArc,
                             int* side) const {
  // Set before the early return, so a caller that asks for the side gets ONLINE even when the
  // chain has no segment.
  if (side != nullptr) *side = static_cast<int>(LineSide::ONLINE);
  const unsigned n = length;
  if (n < 2) {
    // With a single vertex only the distance is written, and an empty chain leaves it as the
    // caller had it.
    if (n == 1 && distance != nullptr) *distance = data[0].DistanceTo(pt);
    return 0;
  }
  detail::NearestArcChoice choice(data, CurvaturesOf(curvatures), pt,
                                  std::sqrt(detail::NearestVertexDistance2(data, n, pt)));
  // Every segment is offered before the first is chosen. Merging the two loops would make Choose
  // run before the later segments had been offered.
  for (unsigned i = 0; i + 1 < n; ++i) choice.Offer(i);
  for (unsigned i = 0; i + 1 < n; ++i) choice.Choose(i);
  const unsigned best = choice.Best();
  if (side != nullptr && choice.Found())
    *side = detail::NearestArcSide(data, n, CurvaturesOf(curvatures), n >= 4 && IsClosed(), best,
                                   choice.BestDistance(), pt);
  // The length up to the segment's first vertex plus the station within the segment: 15 up to
  // vertex 2 and 3 beyond it give 18.
  if (distOnPolyArc != nullptr)
    *distOnPolyArc = GeomLengthAtVertex(static_cast<int>(best)) + choice.BestStation();
  if (distance != nullptr) *distance = choice.BestDistance();
  return best;
}

int PolyArc::Side(const Point3d& pt) const {
  double distance = 0.0, station = 0.0;
  int side = 0;
  NearestArc(pt, &distance, &station, &side);
  return side;
}

PointContainment PolyArc::PointInPoly(const Point3d& testPoint, bool testBounds,
                                      bool wantOnBoundary) const {
  // An open chain encloses nothing, so even a point lying on it is Outside, whatever
  // wantOnBoundary says.
  if (!IsClosed()) return PointContainment::Outside;
  const double grow = wantOnBoundary ? CoincidenceTolerance : 0.0;
  // With boundary contacts wanted the box is widened by the tolerance.
  if (testBounds && detail::OutsideArcBox(GetBoundingBox(), testPoint, grow))
    return PointContainment::Outside;
  const detail::CurvatureView curv = CurvaturesOf(curvatures);
  int count = 0;
  for (unsigned i = 0; i + 1 < length; ++i)
    if (detail::ArcWindingStep(detail::LocalArcSegment(data, curv, i, testPoint), grow,
                               wantOnBoundary, count))
      return PointContainment::OnBoundary;
  // Parity decides: a count of 3 is Inside, 2 is Outside. Comparing with 0 also keeps a negative
  // odd count Inside, since -1 % 2 is -1.
  return (count % 2) != 0 ? PointContainment::Inside : PointContainment::Outside;
}

}  // namespace KelLib
