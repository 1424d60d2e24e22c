// The prepared polyline: indexes built once, then every query visits only
// the segments that can matter and runs the very per-segment steps of the
// plain operations (detail/PolyLineQuerySteps.h, detail/StationSteps.h, index/SegmentGrid.h).
#include <kellib/GeomStructs/PreparedPolyLine.h>

#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/GeomStructs/detail/CrossingLoops.h>
#include <kellib/GeomStructs/detail/CurveRegions.h>
#include <kellib/GeomStructs/detail/PolyLineQuerySteps.h>
#include <kellib/GeomStructs/detail/NearestSegments.h>
#include <kellib/index/SegmentGrid.h>
#include <kellib/GeomStructs/detail/StationSteps.h>
#include <kellib/Kel/KelExceptions.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace KelLib {

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

PlanBox SegmentBox(const Point3d& a, const Point3d& b) noexcept {
  return {std::min(a.X, b.X), std::max(a.X, b.X), std::min(a.Y, b.Y), std::max(a.Y, b.Y)};
}

// A segment's height range grown by the boundary tolerance of the
// point-in-polygon test, plus the rounding of the widened comparisons.
std::pair<double, double> WindingRange(const Point3d& a, const Point3d& b) noexcept {
  const double lo = std::min(a.Y, b.Y), hi = std::max(a.Y, b.Y);
  const double pad = CoincidenceTolerance + MagnitudeSlack(1e-12, LargestMagnitude(lo, hi));
  return {lo - pad, hi + pad};
}

// FNV-1a over the vertices' coordinates, a 64-bit word at a time: the index
// was built from exactly these values.
std::uint64_t VertexHash(const Point3d* v, unsigned n) noexcept {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned i = 0; i < n; ++i)
    for (const double c : {v[i].X, v[i].Y, v[i].Z}) {
      std::uint64_t w;
      std::memcpy(&w, &c, sizeof w);
      h = (h ^ w) * 1099511628211ull;
    }
  return h;
}

[[maybe_unused]] bool SameBits(const Point3d& a, const Point3d& b) noexcept {
  return std::memcmp(&a, &b, sizeof(Point3d)) == 0;
}

}  // namespace

PreparedPolyLine::PreparedPolyLine(const PolyLine& chain)
    : chain_(chain),
      v_(chain.Data()),
      n_(chain.Length()),
      segments_(n_ < 2 ? 0 : n_ - 1),
      closed_(chain.IsClosed()),
      closedOutline_(n_ >= 4 && closed_) {
  if (n_ > 0) {
    fingerprint_[0] = v_[0];
    fingerprint_[1] = v_[n_ / 2];
    fingerprint_[2] = v_[n_ - 1];
  }
  for (unsigned i = 0; i < n_; ++i)
    if (std::isfinite(v_[i].X) && std::isfinite(v_[i].Y))
      magnitude_ = std::max(magnitude_, LargestMagnitude(v_[i].X, v_[i].Y));
  nearTree_.Build(segments_, [this](unsigned i) { return SegmentBoxAt(i); });
  hash_ = VertexHash(v_, n_);
}

void PreparedPolyLine::EnsureHeights() const {
  std::call_once(heightsOnce_, [this] {
    heights_.Build(
        segments_, [this](unsigned i) { return WindingRange(v_[i], v_[i + 1]); },
        [this](unsigned i) { return SegmentEnds{v_[i].X, v_[i].Y, v_[i + 1].X, v_[i + 1].Y}; });
    heightsBuilt_.store(true, std::memory_order_release);
  });
}

void PreparedPolyLine::EnsureStations() const {
  std::call_once(stationOnce_, [this] {
    start_.resize(segments_);
    double station = 0.0;
    for (unsigned i = 0; i < segments_; ++i) {
      start_[i] = station;
      if (!detail::Stationable(v_[i], v_[i + 1])) continue;
      stationable_.push_back(i);
      station += detail::PlanLength(v_[i], v_[i + 1]);
    }
    total_ = station;
    stationsBuilt_.store(true, std::memory_order_release);
  });
}

double PreparedPolyLine::StationLength() const {
  EnsureStations();
  return total_;
}

PlanBox PreparedPolyLine::SegmentBoxAt(unsigned i) const noexcept {
  return SegmentBox(v_[i], v_[i + 1]);
}

std::size_t PreparedPolyLine::MemoryBytes() const noexcept {
  std::size_t bytes = nearTree_.MemoryBytes();
  // The parts built on first use only once they are built (one may be
  // under way in another thread).
  if (heightsBuilt_.load(std::memory_order_acquire)) bytes += heights_.MemoryBytes();
  if (stationsBuilt_.load(std::memory_order_acquire))
    bytes += start_.capacity() * sizeof(double) + stationable_.capacity() * sizeof(unsigned);
  if (crossingBuilt_.load(std::memory_order_acquire))
    bytes += crossTree_.MemoryBytes() + reach_.capacity() * sizeof(PlanBox) +
             tall_.capacity() * sizeof(unsigned);
  return bytes;
}

bool PreparedPolyLine::MatchesChain() const {
  return chain_.Length() == n_ && chain_.Data() == v_ && VertexHash(v_, n_) == hash_;
}

void PreparedPolyLine::CheckUnchanged([[maybe_unused]] int line) const {
#ifndef NDEBUG
  const bool same = chain_.Length() == n_ && chain_.Data() == v_ &&
                    (n_ == 0 || (SameBits(fingerprint_[0], v_[0]) &&
                                 SameBits(fingerprint_[1], v_[n_ / 2]) &&
                                 SameBits(fingerprint_[2], v_[n_ - 1])));
  if (!same) throw KelExpInternal("the prepared chain was changed", line, KELLIB_FILE);
#endif
}

PointContainment PreparedPolyLine::PointInPoly(const Point3d& testPoint, bool testBounds,
                                               bool wantOnBoundary) const {
  CheckUnchanged(__LINE__);
  if (n_ < 3 || !closed_) return PointContainment::Outside;
  if (testBounds && detail::OutsideExtents(chain_, testPoint, wantOnBoundary))
    return PointContainment::Outside;
  // Only segments within the tolerance of the point's height can count or
  // touch; the winding sum does not depend on the order of its terms. The
  // steps look at plan coordinates only, so the copies in the buckets serve.
  EnsureHeights();
  int winding = 0;
  bool onBoundary = false;
  heights_.Stab(testPoint.Y, [&](const SegmentEnds& e) {
    if (!onBoundary)
      winding += detail::WindingStep(Point3d(e.AX, e.AY, 0.0), Point3d(e.BX, e.BY, 0.0), testPoint,
                                     wantOnBoundary, onBoundary);
  });
  for (unsigned i : heights_.Loose())
    if (!onBoundary) winding += detail::WindingStep(v_[i], v_[i + 1], testPoint, wantOnBoundary, onBoundary);
  if (onBoundary) return PointContainment::OnBoundary;
  return (winding % 2) != 0 ? PointContainment::Inside : PointContainment::Outside;
}

double PreparedPolyLine::DistanceSlack(const Point3d& pt) const noexcept {
  // The distances come from differences of coordinates of at most this
  // size; a box may be skipped only when it is farther than the best
  // distance by more than their rounding.
  return 64.0 * std::numeric_limits<double>::epsilon() *
             (magnitude_ + LargestMagnitude(pt.X, pt.Y)) +
         std::numeric_limits<double>::min();
}

// Calls leaf(i) for every segment that may lie within `bound` of pt: its
// box within `bound` (plus the rounding slack) and pt no farther from its
// line; and for every segment with a box that is not finite. Some segments
// may be handed out twice. `bound` is read afresh at every step. The leaf
// must measure the plan distance to the segment (as SegmOfLineDistance).
template <class Leaf>
void PreparedPolyLine::ForEachNearSegment(const Point3d& pt, Leaf&& leaf,
                                          const double& bound) const {
  const double px = pt.X, py = pt.Y;
  if (!(std::isfinite(px) && std::isfinite(py))) {
    for (unsigned i = 0; i < segments_; ++i) leaf(i);
    return;
  }
  for (unsigned i : nearTree_.Loose()) leaf(i);
  const double slack = DistanceSlack(pt);
  const auto bound2 = [&] {
    const double b = bound + slack;
    return b * b;
  };
  nearTree_.NearestRuns(
      px, py,
      [&](unsigned first, unsigned end) {
        for (unsigned i = first; i < end; ++i) {
          const Point3d& a = v_[i];
          const Point3d& b = v_[i + 1];
          const double dx = std::max(std::max(std::min(a.X, b.X) - px, px - std::max(a.X, b.X)), 0.0);
          const double dy = std::max(std::max(std::min(a.Y, b.Y) - py, py - std::max(a.Y, b.Y)), 0.0);
          if (!(dx * dx + dy * dy <= bound2())) continue;
          if (detail::FarFromLine(a, b, pt, bound + slack)) continue;
          leaf(i);
        }
      },
      bound2,
      [this](unsigned first) {
        // A run's RunSize + 1 vertices span four cache lines at most.
        const char* p = reinterpret_cast<const char*>(v_ + first);
        for (int line = 0; line < 4; ++line) __builtin_prefetch(p + 64 * line);
      });
}

double PreparedPolyLine::Distance(const Point3d& pt) const {
  CheckUnchanged(__LINE__);
  if (n_ == 0) return -1.0;
  if (n_ == 1) return v_[0].DistanceToXY(pt);
  double best = std::numeric_limits<double>::max();
  NearestSegment(pt, &best);
  return best;
}

unsigned PreparedPolyLine::NearestSegment(const Point3d& pt, double* distance) const {
  // The plain loop keeps the first segment with the least distance.
  detail::LeastDistance least(std::numeric_limits<double>::max());
  ForEachNearSegment(
      pt,
      [&](unsigned i) {
        least.Offer(Line(v_[i], v_[i + 1]).SegmOfLineDistance(pt, nullptr, nullptr), i);
      },
      least.Distance());
  *distance = least.Distance();
  return least.Found() ? least.Index() : NoSegment;
}

unsigned PreparedPolyLine::NearestLine(const Point3d& pt, double* distance, int* side) const {
  CheckUnchanged(__LINE__);
  if (n_ < 2) return chain_.NearestLine(pt, distance, side);
  if (side != nullptr) *side = static_cast<int>(LineSide::ONLINE);
  double best = 0.0;
  const unsigned nearest = NearestSegment(pt, &best);
  const bool found = nearest != NoSegment;
  const unsigned bestIdx = found ? nearest : 0;
  if (side != nullptr && found) *side = detail::NearestSide(v_, n_, closedOutline_, bestIdx, pt);
  if (distance != nullptr) *distance = best;
  return bestIdx;
}

LineSide PreparedPolyLine::Side(const Point3d& pt) const {
  double distance = 0.0;
  int side = 0;
  NearestLine(pt, &distance, &side);
  return static_cast<LineSide>(side);
}

unsigned PreparedPolyLine::NearestSegments(const Point3d& pt, unsigned k, Array<int>& indices,
                                           Array<double>* distances) const {
  CheckUnchanged(__LINE__);
  if (k == 0 || segments_ == 0) return 0;
  detail::NearestSegmentsCollector best(k, segments_);
  ForEachNearSegment(
      pt,
      [&](unsigned i) {
        best.Offer(Line(v_[i], v_[i + 1]).SegmOfLineDistance(pt, nullptr, nullptr), i);
      },
      best.Bound());
  return best.Emit(indices, distances);
}

void PreparedPolyLine::EnsureCrossingIndex() const {
  std::call_once(crossingOnce_, [this] {
    BuildCrossingIndex();
    crossingBuilt_.store(true, std::memory_order_release);
  });
}

void PreparedPolyLine::BuildCrossingIndex() const {
  reach_.reserve(segments_);
  for (unsigned i = 0; i < segments_; ++i) reach_.push_back(PlanBox::Reach(v_[i], v_[i + 1]));
  crossTree_.Build(reach_);
  // The boxes that are not finite: those of (nearly) vertical segments reach
  // down without limit and are kept by their left edge; any others stay in
  // the tree's loose list, looked at by every query.
  for (unsigned i : crossTree_.Loose()) {
    const PlanBox& b = reach_[i];
    if (std::isfinite(b.MinX) && std::isfinite(b.MaxX) && std::isfinite(b.MaxY) &&
        b.MinY == -Inf) {
      tall_.push_back(i);
      tallWidth_ = std::max(tallWidth_, b.MaxX - b.MinX);
    }
  }
  std::stable_sort(tall_.begin(), tall_.end(),
                   [&](unsigned a, unsigned b) { return reach_[a].MinX < reach_[b].MinX; });
}

namespace {

// Segment numbers in ascending order whose reach meets that of the test
// segment a -> b: the segments the crossing scans must visit.
template <class Tree>
void CrossingCandidates(const Tree& tree, const std::vector<PlanBox>& reach,
                        const std::vector<unsigned>& tall, double tallWidth, const Point3d& a,
                        const Point3d& b, std::vector<unsigned>& found) {
  const PlanBox q = PlanBox::Reach(a, b);
  found.clear();
  tree.Search(q, [&](unsigned i) { found.push_back(i); });
  for (unsigned i : tree.Loose())
    if (reach[i].Meets(q) && !(std::isfinite(reach[i].MinX) && std::isfinite(reach[i].MaxX) &&
                               std::isfinite(reach[i].MaxY) && reach[i].MinY == -Inf))
      found.push_back(i);
  auto t = std::lower_bound(tall.begin(), tall.end(), q.MinX - tallWidth,
                            [&](unsigned i, double x) { return reach[i].MinX < x; });
  for (; t != tall.end() && reach[*t].MinX <= q.MaxX; ++t)
    if (reach[*t].Meets(q)) found.push_back(*t);
  std::sort(found.begin(), found.end());
}

// Segment numbers in ascending order that may hold a crossing point of a
// curve: those whose exact box the region passes (the curve's crossing
// keeps its points within a slack of the box, which the region allows
// for), and those whose box is not finite; every segment when the curve
// has no region (null).
template <class Box>
void CurveCandidates(const SegmentRunTree& tree, Box&& box, const detail::CurveRegion* region,
                     unsigned segments, std::vector<unsigned>& found) {
  if (region == nullptr) return detail::AllSegments(segments, found);
  found = tree.Loose();
  tree.SearchIf(box, [&](const PlanBox& b) { return region->Meets(b); },
                [&](unsigned i) { found.push_back(i); });
  std::sort(found.begin(), found.end());
}

}  // namespace

PointContainment PreparedPolyLine::Crosses(const Line& line) const {
  Point3d scratch;
  return Crosses(line, scratch, false, nullptr);
}

PointContainment PreparedPolyLine::Crosses(const Line& line, Point3d& crossPnt, bool interpPoly,
                                           int* idx) const {
  CheckUnchanged(__LINE__);
  if (detail::OutsideExtents(chain_, line)) return PointContainment::Outside;
  unsigned start = 0;
  if (idx != nullptr && *idx >= 0) start = static_cast<unsigned>(*idx);
  if (n_ < 2 || start >= n_ - 1) return PointContainment::Outside;
  EnsureCrossingIndex();
  std::vector<unsigned> cand;
  CrossingCandidates(crossTree_, reach_, tall_, tallWidth_, line.Point1(), line.Point2(), cand);
  detail::CrossesScan scan(v_, line, crossPnt, interpPoly, idx);
  for (auto it = std::lower_bound(cand.begin(), cand.end(), start);
       it != cand.end() && scan.Visit(*it); ++it) {
  }
  return scan.Finish();
}

Point3dArrayBase<Point3d> PreparedPolyLine::CrossingPoints(const Line& testLine,
                                                           Array<int>* indices,
                                                           bool wantOnBoundaries,
                                                           int interpolateFrom) const {
  CheckUnchanged(__LINE__);
  // The segments the index leaves out count as Outside, also for the
  // touching rule of the scan: the plain operation's points, in its order.
  Point3dArrayBase<Point3d> result(detail::CrossingResultStep);
  detail::SegmentCrossingScan scan(v_, testLine, wantOnBoundaries, interpolateFrom, indices,
                                   result);
  if (segments_ > 0) {
    EnsureCrossingIndex();
    std::vector<unsigned> cand;
    CrossingCandidates(crossTree_, reach_, tall_, tallWidth_, testLine.Point1(), testLine.Point2(),
                       cand);
    for (unsigned i : cand) scan.Visit(i);
  }
  if (indices == nullptr) detail::FinishUnindexedCrossings(result);
  return result;
}

Point3dArrayBase<Point3d> PreparedPolyLine::CrossingPoints(const Arc& arc,
                                                           Array<int>* indices) const {
  CheckUnchanged(__LINE__);
  std::vector<unsigned> cand;
  if (segments_ > 0 && detail::CrossesAsChord(arc)) {
    // The chord's crossing with each segment: the line form's candidates.
    EnsureCrossingIndex();
    CrossingCandidates(crossTree_, reach_, tall_, tallWidth_, arc.Point1(), arc.Point2(), cand);
  } else if (segments_ > 0) {
    detail::CurveRegion region;
    const bool bounded = detail::ArcRegion(arc, 0.0, magnitude_, region);
    CurveCandidates(nearTree_, [this](unsigned i) { return SegmentBoxAt(i); }, bounded ? &region : nullptr, segments_, cand);
  }
  return detail::ChordCurveCrossings(v_, arc, indices, detail::ListedSegments(cand));
}

Point3dArrayBase<Point3d> PreparedPolyLine::CrossingPoints(const Circle& circle,
                                                           Array<int>* indices) const {
  CheckUnchanged(__LINE__);
  std::vector<unsigned> cand;
  if (segments_ > 0) {
    detail::CurveRegion region;
    const bool bounded = detail::CircleRegion(circle, magnitude_, region);
    CurveCandidates(nearTree_, [this](unsigned i) { return SegmentBoxAt(i); }, bounded ? &region : nullptr, segments_, cand);
  }
  return detail::ChordCurveCrossings(v_, circle, indices, detail::ListedSegments(cand));
}

Point3dArrayBase<Point3d> PreparedPolyLine::CrossingPoints(const PolyLine& other,
                                                           Array<int>* indices) const {
  CheckUnchanged(__LINE__);
  if (segments_ > 0) EnsureCrossingIndex();
  std::vector<unsigned> cand;
  return detail::ChainCrossings(v_, n_, other, indices,
                                [&](const Point3d& a, const Point3d& b, auto&& visit) {
                                  CrossingCandidates(crossTree_, reach_, tall_, tallWidth_, a, b,
                                                     cand);
                                  for (unsigned i : cand) visit(i);
                                });
}

StationOffsetResult PreparedPolyLine::StationOffset(const Point3d& pt) const {
  CheckUnchanged(__LINE__);
  detail::LeastDistance least(Inf);
  ForEachNearSegment(
      pt,
      [&](unsigned i) {
        if (detail::Stationable(v_[i], v_[i + 1]))
          least.Offer(detail::StationDistance(v_[i], v_[i + 1], pt), i);
      },
      least.Distance());
  if (!least.Found()) throw KelExpRange("no segment to station on", __LINE__, KELLIB_FILE);
  EnsureStations();
  return detail::StationOffsetOn(v_, n_, closedOutline_, least.Index(), start_[least.Index()], pt);
}

Point3d PreparedPolyLine::PointAt(double station, double offset, bool extend) const {
  CheckUnchanged(__LINE__);
  EnsureStations();
  const unsigned i =
      detail::StationSegmentOf(stationable_, start_, total_, station, extend, __LINE__);
  return detail::PointAlong(v_[i], v_[i + 1], station - start_[i], offset);
}

}  // namespace KelLib
