// PolyArc segments as arcs, and the measures along them: lengths, area,
// interpolation, directions and the bounding box.
#include <kellib/GeomStructs/PolyArc.h>

#include <kellib/GeomEnts/Tolerances.h>

#include <cmath>

namespace KelLib {

// Each measure here rebuilds its segments as temporary arcs from a chord and its curvature entry,
// so nothing is cached and lengths are summed again on every call. SegmentArc does no index check:
// loops keep i + 1 below length themselves, while the calls that take a segment index check it
// first. Queries at a distance all rest on InterpolateDist, whose point and segment index feed the
// tangent, which in turn feeds the normal.
Arc PolyArc::SegmentArc(unsigned i) const noexcept {
  return Arc(SegmentCurvature(i), Line(data[i], data[i + 1]));
}

Arc PolyArc::ArcAt(unsigned i) const {
  CheckSegmentIndex(i, __LINE__);
  return SegmentArc(i);
}

double PolyArc::BulgeAt(unsigned i) const {
  CheckSegmentIndex(i, __LINE__);
  // Written as a negated >= so that a NaN curvature also counts as straight.
  if (!(std::fabs(SegmentCurvature(i)) >= CoincidenceTolerance)) return 0.0;
  return SegmentArc(i).Bulge();
}

void PolyArc::SetBulgeAt(unsigned i, double bulge) {
  CheckSegmentIndex(i, __LINE__);
  SetCurvatureAt(i, Arc::CalculateCurvature(bulge, SegmentArc(i).StraightLength()));
}

double PolyArc::GeomLength() const {
  double total = 0.0;
  for (unsigned i = 0; i + 1 < length; ++i) total += SegmentArc(i).Length();
  return total;
}

double PolyArc::GeomLengthAtVertex(int vertex) const {
  if (vertex < 1 || length < 2) return 0.0;
  const unsigned last = static_cast<unsigned>(vertex) < length ? static_cast<unsigned>(vertex)
                                                                : length - 1;
  double total = 0.0;
  for (unsigned i = 0; i < last; ++i) total += SegmentArc(i).Length();
  return total;
}

double PolyArc::SignedArea() const {
  if (length < 2) return 0.0;
  // The vertex ring (closed implicitly), relative to vertex 0.
  const Point3d o = data[0];
  // Cross products fanned out from vertex 0; edges touching it contribute zero and are skipped.
  // The square (0,0), (2,0), (2,2), (0,2) sums 4 + 4 = 8, giving area 4.
  double twice = 0.0;
  for (unsigned i = 1; i + 1 < length; ++i) {
    const double x1 = data[i].X - o.X, y1 = data[i].Y - o.Y;
    const double x2 = data[i + 1].X - o.X, y2 = data[i + 1].Y - o.Y;
    twice += x1 * y2 - x2 * y1;
  }
  double area = 0.5 * twice;
  // An arc that bows to the left of travel cuts its segment out of a
  // counterclockwise ring; one that bows to the right adds it.
  for (unsigned i = 0; i + 1 < length; ++i) {
    const double c = SegmentCurvature(i);
    if (!(std::fabs(c) >= CoincidenceTolerance)) continue;
    const double a = SegmentArc(i).Area();
    // The same signs serve a clockwise ring: its area is negative, so subtracting a left bow
    // enlarges it.
    area += c > 0 ? -a : a;
  }
  return area;
}

double PolyArc::Area() const { return std::fabs(SignedArea()); }

bool PolyArc::GoesClockwise() const { return SignedArea() < 0.0; }

Point3d PolyArc::InterpolateDist(double dist, unsigned* index, double* place) const {
  if (index != nullptr) *index = 0;
  const unsigned n = length;
  if (n == 0) return Point3d();
  if (n == 1 || dist <= 0.0) return data[0];
  // Preset for the returns at the chain's end, which report the last segment.
  if (index != nullptr) *index = n - 2;
  if (dist >= GeomLength()) return data[n - 1];
  double before = 0.0;
  for (unsigned i = 0; i + 1 < n; ++i) {
    const Arc arc = SegmentArc(i);
    const double len = arc.Length();
    // With segments of length 3 and 4, dist 5 gives index 1 and place 2; dist 3, exactly on the
    // vertex, stays in segment 0.
    if (before + len >= dist) {
      if (index != nullptr) *index = i;
      if (place != nullptr) *place = dist - before;
      return arc.InterpolateDist(dist - before);
    }
    before += len;
  }
  // A NaN dist fails every comparison above and ends here.
  return data[n - 1];
}

Point3d PolyArc::Interpolate(double p, unsigned* index, double* place) const {
  return InterpolateDist(p * GeomLength(), index, place);
}

Point3d PolyArc::GetTangentVectorAtDist(double dist) const {
  // Without a segment there is no direction: the zero vector.
  if (length < 2) return Point3d();
  unsigned i = 0;
  const Point3d q = InterpolateDist(dist, &i, nullptr);
  const double c = SegmentCurvature(i);
  if (!(std::fabs(c) >= CoincidenceTolerance)) return (data[i + 1] - data[i]).Normalized();
  const Point3d centre = SegmentArc(i).Center();
  const double dx = q.X - centre.X, dy = q.Y - centre.Y;
  // A positive curvature bows left, so travel runs clockwise about the centre: at (0, 1) from it
  // the direction is (1, 0).
  return c >= 0 ? Point3d(dy, -dx, 0.0).Normalized() : Point3d(-dy, dx, 0.0).Normalized();
}

Point3d PolyArc::GetNormalVectorAtDist(double dist) const {
  const Point3d t = GetTangentVectorAtDist(dist);
  return {t.Y, -t.X, 0.0};
}

BoundingBox PolyArc::GetBoundingBox() const {
  BoundingBox box;
  box.MakeEmpty();
  for (unsigned i = 0; i < length; ++i) box.Extend(data[i]);
  // The vertices alone miss whatever part of an arc reaches beyond its chord.
  for (unsigned i = 0; i + 1 < length; ++i)
    if (std::fabs(SegmentCurvature(i)) >= CoincidenceTolerance)
      box.Union(SegmentArc(i).GetBoundingBox());
  return box;
}

}  // namespace KelLib
