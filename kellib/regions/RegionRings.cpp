// The ring steps shared by the region's construction and validity checks.
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/regions/detail/RingSteps.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace KelLib::detail {

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

void Take(PlanBox& box, double x, double y) noexcept {
  box.MinX = std::min(box.MinX, x);
  box.MaxX = std::max(box.MaxX, x);
  box.MinY = std::min(box.MinY, y);
  box.MaxY = std::max(box.MaxY, y);
}

void Take(PlanBox& box, const PlanBox& other) noexcept {
  box.MinX = std::min(box.MinX, other.MinX);
  box.MaxX = std::max(box.MaxX, other.MaxX);
  box.MinY = std::min(box.MinY, other.MinY);
  box.MaxY = std::max(box.MaxY, other.MaxY);
}

// The containment of a point of ring a in ring b, at a station of a; a
// stretch whose middle lies on b's boundary is checked at its quarters too,
// so that a piece cut short by a shallow crossing is not taken for a piece
// running along b.
PointContainment PieceState(const PolyArc& a, const PolyArc& b, double from, double to) {
  const auto at = [&](double t) {
    return b.PointInPoly(a.InterpolateDist(from + t * (to - from)), false, true);
  };
  const PointContainment mid = at(0.5);
  if (mid != PointContainment::OnBoundary) return mid;
  for (const double t : {0.25, 0.75}) {
    const PointContainment q = at(t);
    if (q != PointContainment::OnBoundary) return q;
  }
  return PointContainment::OnBoundary;
}

struct PieceStates {
  bool inside = false, outside = false, along = false;
};

// The states of the pieces of ring a cut by its crossing points with b.
PieceStates PiecesOf(const PolyArc& a, const PolyArc& b) {
  PieceStates s;
  const double length = a.GeomLength();
  const auto record = [&s](PointContainment c) {
    if (c == PointContainment::Inside) s.inside = true;
    else if (c == PointContainment::Outside) s.outside = true;
    else s.along = true;
  };
  const Point3dArrayBase<Point3d> points = a.CrossingPoints(b, nullptr);
  std::vector<double> stations;
  stations.reserve(points.Length());
  for (unsigned i = 0; i < points.Length(); ++i) stations.push_back(a.StationOffset(points[i]).Station);
  std::sort(stations.begin(), stations.end());
  std::vector<double> cuts;
  for (const double st : stations)
    if (cuts.empty() || !(st - cuts.back() < CoincidenceTolerance)) cuts.push_back(st);
  if (cuts.size() > 1 && cuts.back() + CoincidenceTolerance > cuts.front() + length) cuts.pop_back();
  if (cuts.empty()) {
    record(PieceState(a, b, 0.0, length));
    return s;
  }
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) record(PieceState(a, b, cuts[i], cuts[i + 1]));
  // The piece through the ring's start, taken from the last cut round.
  const double from = cuts.back(), to = cuts.front() + length;
  const auto wrapped = [&](double t) {
    double st = from + t * (to - from);
    if (st > length) st -= length;
    return b.PointInPoly(a.InterpolateDist(st), false, true);
  };
  PointContainment c = wrapped(0.5);
  for (const double t : {0.25, 0.75})
    if (c == PointContainment::OnBoundary) c = wrapped(t);
  record(c);
  return s;
}

}  // namespace

PlanBox ArcPlanBox(const Arc& a) noexcept {
  PlanBox box{Inf, -Inf, Inf, -Inf};
  Take(box, a.X1, a.Y1);
  Take(box, a.X2, a.Y2);
  if (!a.IsBent()) return box;
  const Point3d c = a.Center();
  const double r = a.Radius();
  // A point of the circle lies on the arc when it is on the arc's side of
  // the chord (left for a positive curvature).
  const double ex = a.X2 - a.X1, ey = a.Y2 - a.Y1;
  const double extremes[4][2] = {{r, 0}, {-r, 0}, {0, r}, {0, -r}};
  for (const auto& e : extremes) {
    const double cross = ex * (c.Y + e[1] - a.Y1) - ey * (c.X + e[0] - a.X1);
    if (cross * a.curvature > 0) Take(box, c.X + e[0], c.Y + e[1]);
  }
  return box;
}

PlanBox ContactBox(const Arc& a) noexcept {
  const PlanBox box = ArcPlanBox(a);
  const double pad = CoincidenceTolerance +
                     MagnitudeSlack(CoincidenceTolerance,
                                    LargestMagnitude(box.MinX, box.MaxX, box.MinY, box.MaxY));
  return {box.MinX - pad, box.MaxX + pad, box.MinY - pad, box.MaxY + pad};
}

PlanBox RingPlanBox(const PolyArc& ring) noexcept {
  PlanBox box{Inf, -Inf, Inf, -Inf};
  const unsigned n = ring.Length();
  if (n == 1) Take(box, ring[0].X, ring[0].Y);
  for (unsigned i = 0; i + 1 < n; ++i) Take(box, ArcPlanBox(ring.ArcAt(i)));
  return box;
}

RingRelation RelateRings(const PolyArc& a, const PolyArc& b) {
  const PieceStates ofA = PiecesOf(a, b);
  if (ofA.along) return RingRelation::AlongEdge;
  if (ofA.inside && ofA.outside) return RingRelation::Crossing;
  const PieceStates ofB = PiecesOf(b, a);
  if (ofB.along) return RingRelation::AlongEdge;
  if (ofB.inside && ofB.outside) return RingRelation::Crossing;
  if (ofA.inside && ofB.inside) return RingRelation::Crossing;
  if (ofA.inside) return RingRelation::AInsideB;
  if (ofB.inside) return RingRelation::BInsideA;
  return RingRelation::Apart;
}

bool RingInsideRing(const PolyArc& a, const PlanBox& aBox, const PolyArc& b,
                    const PlanBox& bBox) {
  const double pad = CoincidenceTolerance +
                     MagnitudeSlack(CoincidenceTolerance,
                                    LargestMagnitude(bBox.MinX, bBox.MaxX, bBox.MinY, bBox.MaxY));
  if (!BoxHolds({bBox.MinX - pad, bBox.MaxX + pad, bBox.MinY - pad, bBox.MaxY + pad}, aBox))
    return false;
  const unsigned n = a.Length();
  for (unsigned i = 0; i + 1 < n; ++i) {
    const PointContainment c = b.PointInPoly(a[i], false, true);
    if (c != PointContainment::OnBoundary) return c == PointContainment::Inside;
  }
  // Every vertex on b: try points along the segments' arcs, the middles
  // first, then the quarters (a circle in a square touches it at the
  // middles of its two arcs too).
  for (const double t : {0.5, 0.25, 0.75})
    for (unsigned i = 0; i + 1 < n; ++i) {
      const Arc seg = a.ArcAt(i);
      const PointContainment c = b.PointInPoly(seg.InterpolateDist(t * seg.Length()), false, true);
      if (c != PointContainment::OnBoundary) return c == PointContainment::Inside;
    }
  return false;
}

bool NearInPlan(const Point3d& p, const Point3d& q) noexcept {
  return std::hypot(p.X - q.X, p.Y - q.Y) < CoincidenceTolerance;
}

int SegmentMeetings(const Arc& a, const Arc& b, Point3d (&points)[2]) {
  int count = 0;
  if (!a.IsBent() && !b.IsBent()) {
    if (a.Crossing2d(b, points[0], true) != PointContainment::Outside) count = 1;
  } else {
    count = a.Crossing(b, points);
  }
  for (int k = 0; k < count; ++k)
    for (const Point3d& e : {a.Point1(), a.Point2(), b.Point1(), b.Point2()})
      if (NearInPlan(points[k], e)) {
        points[k] = e;
        break;
      }
  return count;
}

double DistAlong(const Arc& seg, const Point3d& p) {
  double d = 0.0;
  seg.SegmOfArcDistance(p, &d);
  return d;
}

double PartCurvature(const Arc& seg, double from, double to) {
  if (!seg.IsBent()) return 0.0;
  const double r = seg.Radius();
  const double s = std::sin((to - from) / r / 4.0);
  return (seg.curvature > 0 ? 1.0 : -1.0) * 2.0 * r * s * s;
}

bool RingSelfCrossing(const PolyArc& ring, unsigned* first, unsigned* second) {
  // Segments of no plan length touch both neighbours at one point; they
  // are left out, and their neighbours count as neighbours.
  std::vector<unsigned> segs;
  const unsigned n = ring.Length();
  for (unsigned i = 0; i + 1 < n; ++i) {
    const Point3d& p = ring[i];
    const Point3d& q = ring[i + 1];
    if (std::hypot(q.X - p.X, q.Y - p.Y) >= PlanDuplicateTolerance) segs.push_back(i);
  }
  const std::size_t m = segs.size();
  if (m < 2) return false;
  std::vector<Arc> arcs;
  std::vector<PlanBox> boxes;
  arcs.reserve(m);
  boxes.reserve(m);
  for (const unsigned i : segs) {
    arcs.push_back(ring.ArcAt(i));
    boxes.push_back(ContactBox(arcs.back()));
  }
  const auto report = [&](std::size_t i, std::size_t j) {
    if (first) *first = segs[std::min(i, j)];
    if (second) *second = segs[std::max(i, j)];
    return true;
  };
  const auto near = [](const Point3d& p, const Point3d& q) {
    return std::hypot(p.X - q.X, p.Y - q.Y) < CoincidenceTolerance;
  };
  // A pair of neighbours meets at its shared vertex; anything else
  // (doubling back along a line, an arc cutting its neighbour) is a
  // self-crossing.
  const auto neighboursCross = [&](std::size_t i, std::size_t j) {
    const Arc& a = arcs[i];
    const Arc& b = arcs[j];
    const Point3d shared = b.Point1();
    if (!a.IsBent() && !b.IsBent()) {
      if (m == 2) return false;  // a flat ring: degenerate, reported as such
      return a.PointOnLine2d(b.Point2()) || b.PointOnLine2d(a.Point1());
    }
    Point3d points[2];
    const int count = a.Crossing(b, points);
    for (int k = 0; k < count; ++k) {
      if (near(points[k], shared)) continue;
      if (m == 2 && near(points[k], a.Point1())) continue;
      return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < m; ++i)
    if (neighboursCross(i, (i + 1) % m)) return report(i, (i + 1) % m);
  if (m == 2) return false;

  // The other pairs, swept along X.
  std::size_t hitI = 0, hitJ = 0;
  const bool hit = FirstMeetingPair(boxes, [&](std::size_t i, std::size_t j) {
    const std::size_t d = i > j ? i - j : j - i;
    if (d == 1 || d == m - 1) return false;
    const Arc& a = arcs[i];
    const Arc& b = arcs[j];
    hitI = i;
    hitJ = j;
    if (!a.IsBent() && !b.IsBent()) {
      Point3d p;
      return a.Crossing2d(b, p, true) != PointContainment::Outside;
    }
    Point3d points[2];
    return a.Crossing(b, points) > 0;
  });
  if (hit) return report(hitI, hitJ);
  return false;
}

}  // namespace KelLib::detail
