#pragma once
// The crossing loops of the chains with a line, an arc, a circle or another
// chain, written once over "the segments to look at": the plain operations
// hand out every segment, the prepared forms the candidates of their
// indexes, in the same ascending order, so both run the very same
// per-segment steps and append in the same order.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/detail/CurveRegions.h>
#include <kellib/GeomStructs/detail/PolyLineQuerySteps.h>
#include <kellib/datastruct/Array.h>
#include <kellib/datastruct/Ordering.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace KelLib::detail {

// The crossing scan of one test segment against segments of a chain, visited
// in ascending order (all of them, or the candidates of an index). Segments
// that are not visited count as Outside, also for the touching rule.
class SegmentCrossingScan {
 public:
  SegmentCrossingScan(const Point3d* v, const Line& testLine, bool wantOnBoundaries,
                      int interpolateFrom, Array<int>* indices, Point3dArrayBase<Point3d>& out) noexcept
      : v_(v),
        test_(testLine),
        wantOnBoundaries_(wantOnBoundaries),
        interpolateFrom_(interpolateFrom),
        indices_(indices),
        out_(out) {}

  void Visit(unsigned i) {
    const Line seg(v_[i], v_[i + 1]);
    Point3d p(0.0, 0.0, 0.0);
    PointContainment r = test_.Crossing2dZ(seg, p, interpolateFrom_, true);
    bool add = r == PointContainment::Inside;
    if (r == PointContainment::OnBoundary) {
      add = wantOnBoundaries_;
      // A contact at the vertex shared with the previous segment, which
      // touched too: the chain crosses the test line there when its
      // neighbours lie on different sides of it.
      if (i >= 1 && lastTouched_ == std::int64_t{i} - 1) {
        const int after = SideOf(v_[i + 1]);
        const int before = SideOf(v_[i - 1]);
        if (after != 0 && before != 0 && after != before) {
          add = true;
          r = PointContainment::Inside;
        }
      }
    }
    if (r == PointContainment::OnBoundary && !add && before_ != nullptr &&
        PassesAtTestStart(i, seg)) {
      add = true;
      r = PointContainment::Inside;
      p = test_.Point1();
    }
    if (add) {
      out_.Append(p);
      if (indices_ != nullptr) indices_->Append(static_cast<int>(i));
    }
    if (r == PointContainment::OnBoundary) lastTouched_ = i;
  }

  // The test segment is one of a chain's, and `before` is that chain's
  // vertex before its start: a contact where that chain passes through the
  // inside of segment i at the test segment's start is a crossing when the
  // vertices before and after lie on different sides of segment i. So a
  // crossing at a vertex of either chain is found, whichever chain asks.
  void SetVertexBefore(const Point3d* before) noexcept { before_ = before; }

 private:
  // -1 left of the test line, +1 right, 0 within the cross-product band.
  int SideOf(const Point3d& q) const noexcept {
    const double c = (q.Y - test_.Y1) * (test_.X2 - test_.X1) - (q.X - test_.X1) * (test_.Y2 - test_.Y1);
    if (std::fabs(c) < CrossProductTolerance) return 0;
    return c > 0 ? -1 : 1;
  }

  // The test segment's start lies on segment i away from its ends, and the
  // chain the test segment belongs to crosses segment i's line there.
  bool PassesAtTestStart(unsigned i, const Line& seg) const noexcept {
    const Point3d start = test_.Point1();
    if (!seg.PointOnLine2d(start, CoincidenceTolerance)) return false;
    // At an end of segment i the vertex rule of this chain decides.
    if (NearInPlan(start, v_[i]) || NearInPlan(start, v_[i + 1])) return false;
    const int before = SideOfSegment(seg, *before_);
    const int after = SideOfSegment(seg, test_.Point2());
    return before != 0 && after != 0 && before != after;
  }
  static bool NearInPlan(const Point3d& a, const Point3d& b) noexcept {
    return std::fabs(a.X - b.X) < CoincidenceTolerance && std::fabs(a.Y - b.Y) < CoincidenceTolerance;
  }
  // -1 left of the segment's line, +1 right, 0 within the cross-product band.
  static int SideOfSegment(const Line& seg, const Point3d& q) noexcept {
    const double c = (q.Y - seg.Y1) * (seg.X2 - seg.X1) - (q.X - seg.X1) * (seg.Y2 - seg.Y1);
    if (std::fabs(c) < CrossProductTolerance) return 0;
    return c > 0 ? -1 : 1;
  }

  const Point3d* v_;
  const Point3d* before_ = nullptr;
  const Line& test_;
  bool wantOnBoundaries_;
  int interpolateFrom_;
  Array<int>* indices_;
  Point3dArrayBase<Point3d>& out_;
  std::int64_t lastTouched_ = -2;
};

// Plan order with plan equality: equal when X and Y both differ by less
// than the coincidence tolerance, otherwise exact X, then exact Y.
inline int ComparePlan(const Point3d& a, const Point3d& b) noexcept {
  if (std::fabs(a.X - b.X) < CoincidenceTolerance && std::fabs(a.Y - b.Y) < CoincidenceTolerance)
    return 0;
  if (a.X != b.X) return a.X < b.X ? -1 : 1;
  if (a.Y != b.Y) return a.Y < b.Y ? -1 : 1;
  return 1;  // reached only with a coordinate that is not a number
}

// Crossing point results start with this capacity and grow by this step.
inline constexpr int CrossingResultStep = 10;

// Without an index list crossing points go into plan order, one of each
// group of plan-equal points kept, and the result is marked sorted.
inline void FinishUnindexedCrossings(Point3dArrayBase<Point3d>& pts) {
  if (pts.Length() >= 2) pts.SortUniqueBy(ComparePlan, UniqueKeepOne);
  pts.SetSorted(true);
}

// Appends the `count` points of segment i (and i itself per point, when the
// caller wants the indices).
inline void AppendSegmentCrossings(Point3dArrayBase<Point3d>& out, Array<int>* indices,
                                   const Point3d* pts, int count, unsigned i) {
  for (int k = 0; k < count; ++k) {
    out.Append(pts[k]);
    if (indices != nullptr) indices->Append(static_cast<int>(i));
  }
}

// Hands out the segments of a list (of a prepared index), in its order.
inline auto ListedSegments(const std::vector<unsigned>& segments) {
  return [&segments](auto&& visit) {
    for (unsigned i : segments) visit(i);
  };
}

// Every segment of a chain of `segments` segments, ascending: the list of a
// curve whose region cannot be bounded.
inline void AllSegments(unsigned segments, std::vector<unsigned>& out) {
  out.resize(segments);
  for (unsigned i = 0; i < segments; ++i) out[i] = i;
}

// A polyline's crossing points with an arc or a circle (each writes at most
// two points per segment): segments v[i] -> v[i + 1] for the i that
// forEachSegment hands out, ascending. Without indices the points go into
// plan order, plan-equal points once.
template <class Curve, class ForEachSegment>
Point3dArrayBase<Point3d> ChordCurveCrossings(const Point3d* v, const Curve& curve,
                                              Array<int>* indices,
                                              ForEachSegment&& forEachSegment) {
  Point3dArrayBase<Point3d> result(CrossingResultStep);
  forEachSegment([&](unsigned i) {
    Point3d pts[2];
    const int count = curve.Crossing(Line(v[i], v[i + 1]), pts);
    AppendSegmentCrossings(result, indices, pts, count, i);
  });
  if (indices == nullptr) FinishUnindexedCrossings(result);
  return result;
}

// The crossing points of a chain of n vertices with the polyline `other`:
// runOf(s, before, found) fills `found` with the points of other's segment
// s (before: other's vertex before s, or null for its first segment); the
// runs are put into plan order without indices and joined with Merge(…, 2)
// (a point that ends one run and starts the next is not repeated). The
// result is a plain copy of the points, with fresh (invalid) extents.
template <class RunOf>
Point3dArrayBase<Point3d> JoinedRuns(unsigned n, const PolyLine& other, Array<int>* indices,
                                     RunOf&& runOf) {
  // The chain of crossing points grows by this step.
  constexpr int ChainStep = 20;
  PolyLine chain(ChainStep);
  const unsigned m = other.Length();
  if (n >= 2 && m >= 2) {
    const Point3d* w = other.Data();
    Point3dArrayBase<Point3d> found(CrossingResultStep);
    for (unsigned j = 0; j + 1 < m; ++j) {
      found.SetLogicalLength(0);
      runOf(Line(w[j], w[j + 1]), j > 0 ? &w[j - 1] : nullptr, found);
      if (found.Length() == 0) continue;  // joining nothing changes nothing
      if (indices == nullptr) FinishUnindexedCrossings(found);
      chain.Merge(PolyLine(found), 2);
    }
  }
  Point3dArrayBase<Point3d> result(chain.Length() > 0 ? chain.Length() : CrossingResultStep);
  result.SetEnlargement(CrossingResultStep);
  for (unsigned k = 0; k < chain.Length(); ++k) result.Append(chain[k]);
  return result;
}

// ---- polyarcs along their arcs -------------------------------------------------
// A polyarc's segment i is the arc with curvature c over v[i] -> v[i + 1].
// Segments that cross as their chord take the polyline's steps, so a
// polyarc without bent segments answers exactly as a polyline; bent ones
// take their arc's crossing.

// Height of the segment `l` above the plan point p, by plan distance from
// its start (Line::Crossing2dZ's rule).
inline double HeightOnLine(const Line& l, const Point3d& p) noexcept {
  const double d = l.Point1().DistanceToXY(p);
  const double len = l.Length2d();
  if (d == 0.0 || len == 0.0) return l.Z1;
  return l.Z1 + (l.Z2 - l.Z1) * d / len;
}

// The crossing scan of one test segment along a polyarc's segments,
// visited in ascending order. A bent segment's points get their height as
// interpolateFrom says: 0 the test segment's, 1 the arc's, 2 the mean,
// else 0.
class ArcSegmentCrossingScan {
 public:
  ArcSegmentCrossingScan(const Point3d* v, const Line& testLine, bool wantOnBoundaries,
                         int interpolateFrom, Array<int>* indices,
                         Point3dArrayBase<Point3d>& out) noexcept
      : lines_(v, testLine, wantOnBoundaries, interpolateFrom, indices, out),
        v_(v),
        test_(testLine),
        interpolateFrom_(interpolateFrom),
        indices_(indices),
        out_(out) {}

  void SetVertexBefore(const Point3d* before) noexcept { lines_.SetVertexBefore(before); }

  void Visit(unsigned i, double curvature) {
    const Arc arc(curvature, Line(v_[i], v_[i + 1]));
    if (CrossesAsChord(arc)) {
      lines_.Visit(i);
      return;
    }
    Point3d pts[2];
    const int count = arc.Crossing(test_, pts);
    for (int k = 0; k < count; ++k) {
      Point3d& p = pts[k];
      switch (interpolateFrom_) {
        case 0: p.Z = HeightOnLine(test_, p); break;
        case 1: break;
        case 2: p.Z = (p.Z + HeightOnLine(test_, p)) * 0.5; break;
        default: p.Z = 0.0; break;
      }
    }
    AppendSegmentCrossings(out_, indices_, pts, count, i);
  }

 private:
  SegmentCrossingScan lines_;
  const Point3d* v_;
  const Line& test_;
  int interpolateFrom_;
  Array<int>* indices_;
  Point3dArrayBase<Point3d>& out_;
};

// A polyarc's crossing points with a segment: the segments that
// forEachSegment hands out (ascending), curvatureAt(i) each; without
// indices in plan order, plan-equal points once.
template <class CurvatureAt, class ForEachSegment>
Point3dArrayBase<Point3d> ArcChainLineCrossings(const Point3d* v, CurvatureAt&& curvatureAt,
                                                const Line& testLine, Array<int>* indices,
                                                bool wantOnBoundaries, int interpolateFrom,
                                                ForEachSegment&& forEachSegment) {
  Point3dArrayBase<Point3d> result(CrossingResultStep);
  ArcSegmentCrossingScan scan(v, testLine, wantOnBoundaries, interpolateFrom, indices, result);
  forEachSegment([&](unsigned i) { scan.Visit(i, curvatureAt(i)); });
  if (indices == nullptr) FinishUnindexedCrossings(result);
  return result;
}

// A polyarc's crossing points with a circle: a straight segment's are the
// circle's with the chord, a bent one's its arc's with the circle.
template <class CurvatureAt, class ForEachSegment>
Point3dArrayBase<Point3d> ArcChainCircleCrossings(const Point3d* v, CurvatureAt&& curvatureAt,
                                                  const Circle& circle, Array<int>* indices,
                                                  ForEachSegment&& forEachSegment) {
  Point3dArrayBase<Point3d> result(CrossingResultStep);
  forEachSegment([&](unsigned i) {
    const Arc arc(curvatureAt(i), Line(v[i], v[i + 1]));
    Point3d pts[2];
    const int count = CrossesAsChord(arc) ? circle.Crossing(static_cast<const Line&>(arc), pts)
                                          : arc.Crossing(circle, pts);
    AppendSegmentCrossings(result, indices, pts, count, i);
  });
  if (indices == nullptr) FinishUnindexedCrossings(result);
  return result;
}

// The crossing test of a line along a polyarc's segments (ascending, from
// where the caller starts): the first proper crossing ends it, a bent
// segment's first crossing point counting as one (its height the arc's
// with interpPoly, else the line's); otherwise the last contact of a
// straight segment is kept.
class ArcCrossesScan {
 public:
  ArcCrossesScan(const Point3d* v, const Line& line, Point3d& crossPnt, bool interpPoly,
                 int* idx) noexcept
      : lines_(v, line, crossPnt, interpPoly, idx),
        v_(v),
        line_(line),
        crossPnt_(crossPnt),
        interpPoly_(interpPoly),
        idx_(idx) {}

  // False once a proper crossing has been found: the scan stops there.
  bool Visit(unsigned i, double curvature) noexcept {
    const Arc arc(curvature, Line(v_[i], v_[i + 1]));
    if (CrossesAsChord(arc)) return lines_.Visit(i);
    Point3d pts[2];
    if (arc.Crossing(line_, pts) == 0) return true;
    crossPnt_ = pts[0];
    if (!interpPoly_) crossPnt_.Z = HeightOnLine(line_, pts[0]);
    if (idx_ != nullptr) *idx_ = static_cast<int>(i);
    arcHit_ = true;
    return false;
  }

  PointContainment Finish() noexcept {
    return arcHit_ ? PointContainment::Inside : lines_.Finish();
  }

 private:
  CrossesScan lines_;
  const Point3d* v_;
  const Line& line_;
  Point3d& crossPnt_;
  bool interpPoly_;
  int* idx_;
  bool arcHit_ = false;
};

// A polyarc's crossing points with a polyline `other`: for each segment
// a -> b of `other` the line scan along the arcs over the segments that
// candidates(a, b, visit) hands out (ascending), the runs joined as
// ChainCrossings joins them.
template <class CurvatureAt, class Candidates>
Point3dArrayBase<Point3d> ArcChainPolyLineCrossings(const Point3d* v, unsigned n,
                                                    CurvatureAt&& curvatureAt,
                                                    const PolyLine& other, Array<int>* indices,
                                                    Candidates&& candidates) {
  return JoinedRuns(n, other, indices,
                    [&](const Line& s, const Point3d* before, Point3dArrayBase<Point3d>& found) {
                      ArcSegmentCrossingScan scan(v, s, false, 0, indices, found);
                      if (before != nullptr) scan.SetVertexBefore(before);
                      candidates(s.Point1(), s.Point2(),
                                 [&](unsigned i) { scan.Visit(i, curvatureAt(i)); });
                    });
}

// A polyline's crossing points with another polyline: for each segment a -> b
// of `other`, the crossing scan of that segment over the segments that
// candidates(a, b, visit) hands out (ascending; those left out must be
// Outside for it), and the runs joined with Merge(…, 2). Where `other`
// passes through a segment of this chain at one of its own vertices, the
// scan of the segment that starts there finds it.
template <class Candidates>
Point3dArrayBase<Point3d> ChainCrossings(const Point3d* v, unsigned n, const PolyLine& other,
                                         Array<int>* indices, Candidates&& candidates) {
  return JoinedRuns(n, other, indices,
                    [&](const Line& s, const Point3d* before, Point3dArrayBase<Point3d>& found) {
                      SegmentCrossingScan scan(v, s, false, 0, indices, found);
                      if (before != nullptr) scan.SetVertexBefore(before);
                      candidates(s.Point1(), s.Point2(), [&](unsigned i) { scan.Visit(i); });
                    });
}

// The result of a polyarc's crossings along the arcs: no storage until the
// first point, growth step 10.
inline Point3dArrayBase<Point3d> ArcCrossingResult() {
  constexpr unsigned CrossingStep = 10;
  Point3dArrayBase<Point3d> result;
  result.SetEnlargement(CrossingStep);
  return result;
}

// A polyarc's crossing points with an arc: segment arcs arcAt(i) for the i
// that forEachSegment hands out, ascending, in the order of the arc crossing.
template <class ArcAt, class ForEachSegment>
Point3dArrayBase<Point3d> SegmentArcCrossings(ArcAt&& arcAt, const Arc& arc, Array<int>* indices,
                                              ForEachSegment&& forEachSegment) {
  Point3dArrayBase<Point3d> result = ArcCrossingResult();
  forEachSegment([&](unsigned i) {
    // The pair form of the arc crossing: no allocation per segment.
    Point3d found[2];
    const int count = arcAt(i).Crossing(arc, found);
    AppendSegmentCrossings(result, indices, found, count, i);
  });
  return result;
}

// A polyarc's crossing points with another polyarc of `segments` segments:
// the crossings with each of its arcs otherArc(j) in turn (withArc(arc)),
// appended in that order.
template <class OtherArc, class WithArc>
Point3dArrayBase<Point3d> ChainArcCrossings(unsigned segments, OtherArc&& otherArc,
                                            WithArc&& withArc) {
  Point3dArrayBase<Point3d> result = ArcCrossingResult();
  for (unsigned j = 0; j < segments; ++j) {
    const Point3dArrayBase<Point3d> part = withArc(otherArc(j));
    result.EnsureCapacity(result.Length() + part.Length());
    for (unsigned k = 0; k < part.Length(); ++k) result.Append(part[k]);
  }
  return result;
}

}  // namespace KelLib::detail
