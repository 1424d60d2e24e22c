// The prepared polyarc: indexes built once, then every query visits only
// the segments that can matter and runs the very per-segment steps of the
// plain operations (PolyArcQuerySteps.h, StationArcSteps.h). Where the plain
// answer depends on the order of the segments (the nearest arc's tie rule,
// the skip tests of the distance) the segments are visited in ascending
// order; the searches only choose which.
#include <kellib/GeomStructs/PreparedPolyArc.h>

#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/GeomStructs/detail/PolyArcQuerySteps.h>
#include <kellib/GeomStructs/detail/NearestSegments.h>
#include <kellib/GeomStructs/detail/StationArcSteps.h>
#include <kellib/Kel/KelExceptions.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace KelLib {

namespace {

constexpr double Eps = std::numeric_limits<double>::epsilon();

bool Finite(const Point3d& p) noexcept { return std::isfinite(p.X) && std::isfinite(p.Y); }

// FNV-1a over the bits of a run of doubles, continuing from h.
std::uint64_t HashDoubles(std::uint64_t h, const double* d, std::size_t count) noexcept {
  for (std::size_t k = 0; k < count; ++k) {
    std::uint64_t w;
    std::memcpy(&w, &d[k], sizeof w);
    h = (h ^ w) * 1099511628211ull;
  }
  return h;
}

std::uint64_t ChainHash(const Point3d* v, unsigned n, const double* c, unsigned nc) noexcept {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned i = 0; i < n; ++i) {
    const double xyz[3] = {v[i].X, v[i].Y, v[i].Z};
    h = HashDoubles(h, xyz, 3);
  }
  return HashDoubles(h, c, nc);
}

[[maybe_unused]] bool SameBits(const Point3d& a, const Point3d& b) noexcept {
  return std::memcmp(&a, &b, sizeof(Point3d)) == 0;
}

// The plan box of segment a -> b that holds the whole arc (the chord's box
// grown by the sagitta, as the plain queries' lower bound), grown further
// by the rounding of the queries' differences relative to the query point
// and to the arc's centre.
PlanBox GrownBox(const Point3d& a, const Point3d& b, double curvature) noexcept {
  const bool bent = std::fabs(curvature) >= CoincidenceTolerance;
  const double g = bent ? std::fabs(curvature) : 0.0;
  const double r = bent ? Arc(curvature, Line(a, b)).Radius() : 0.0;
  const double pad = 64.0 * Eps * (LargestMagnitude(a.X, a.Y, b.X, b.Y) + g + r) +
                     std::numeric_limits<double>::min();
  const double grow = g + pad;
  return {std::min(a.X, b.X) - grow, std::max(a.X, b.X) + grow, std::min(a.Y, b.Y) - grow,
          std::max(a.Y, b.Y) + grow};
}

}  // namespace

PreparedPolyArc::PreparedPolyArc(const PolyArc& chain)
    : chain_(chain),
      v_(chain.Data()),
      n_(chain.Length()),
      c_(chain.Curvatures().Length() > 0 ? &chain.Curvatures()[0] : nullptr),
      nc_(chain.Curvatures().Length()),
      segments_(n_ < 2 ? 0 : n_ - 1),
      closed_(chain.IsClosed()) {
  if (n_ > 0) {
    fingerprint_[0] = v_[0];
    fingerprint_[1] = v_[n_ / 2];
    fingerprint_[2] = v_[n_ - 1];
  }
  // The chain's GetBoundingBox() in plan: the box of the vertices, and the
  // arcs' own boxes of only those arcs whose grown box (which holds the arc
  // and its extremes) reaches out of the vertices' box; the box takes the
  // same values in whatever order they come.
  box_.MakeEmpty();
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
  for (unsigned i = 0; i < n_; ++i) {
    box_.Extend(v_[i]);
    x0 = std::min(x0, v_[i].X), x1 = std::max(x1, v_[i].X);
    y0 = std::min(y0, v_[i].Y), y1 = std::max(y1, v_[i].Y);
  }
  for (unsigned i = 0; i < segments_; ++i) {
    if (!(std::fabs(Curvature(i)) >= CoincidenceTolerance)) continue;
    const PlanBox g = SegmentBoxAt(i);
    if (!(x0 < g.MinX && g.MaxX < x1 && y0 < g.MinY && g.MaxY < y1))
      box_.Union(Arc(Curvature(i), Line(v_[i], v_[i + 1])).GetBoundingBox());
  }
  for (unsigned i = 0; i < n_; ++i)
    if (Finite(v_[i])) magnitude_ = std::max(magnitude_, LargestMagnitude(v_[i].X, v_[i].Y));

  segmentTree_.Build(segments_, [this](unsigned i) { return SegmentBoxAt(i); });
  hash_ = ChainHash(v_, n_, c_, nc_);
}

void PreparedPolyArc::EnsureHeights() const {
  std::call_once(heightsOnce_, [this] {
    // The ranges once: the bands read them on each of their passes.
    std::vector<std::pair<double, double>> ranges;
    ranges.reserve(segments_);
    for (unsigned i = 0; i < segments_; ++i) {
      const PlanBox b = SegmentBoxAt(i);
      // The point-in-polygon test also looks for boundary contacts within
      // the coincidence tolerance of the box.
      const double pad =
          CoincidenceTolerance + MagnitudeSlack(1e-12, LargestMagnitude(b.MinY, b.MaxY));
      ranges.push_back({b.MinY - pad, b.MaxY + pad});
    }
    heights_.Build(
        segments_, [&ranges](unsigned i) { return ranges[i]; },
        [this](unsigned i) {
          return HeightEntry{v_[i].X, v_[i].Y, v_[i + 1].X, v_[i + 1].Y, Curvature(i)};
        });
    heightsBuilt_.store(true, std::memory_order_release);
  });
}

void PreparedPolyArc::EnsureMeasures() const {
  std::call_once(measuresOnce_, [this] {
    // The measures along the chain, summed in the order of the plain walks.
    lengthAt_.resize(n_ > 0 ? n_ : 1, 0.0);
    start_.resize(segments_);
    double along = 0.0, station = 0.0;
    for (unsigned i = 0; i < segments_; ++i) {
      // The arc's length: the segment frame of the stationing measures it
      // the same way.
      const double len = Arc(Curvature(i), Line(v_[i], v_[i + 1])).Length();
      along += len;
      lengthAt_[i + 1] = along;
      start_[i] = station;
      if (!detail::Stationable(v_[i], v_[i + 1])) continue;
      stationable_.push_back(i);
      station += len;
    }
    total_ = station;
    measuresBuilt_.store(true, std::memory_order_release);
  });
}

double PreparedPolyArc::StationLength() const {
  EnsureMeasures();
  return total_;
}

PlanBox PreparedPolyArc::SegmentBoxAt(unsigned i) const noexcept {
  return GrownBox(v_[i], v_[i + 1], Curvature(i));
}

std::size_t PreparedPolyArc::MemoryBytes() const noexcept {
  std::size_t bytes = segmentTree_.MemoryBytes();
  // The parts built on first use only once they are built (one may be
  // under way in another thread).
  if (heightsBuilt_.load(std::memory_order_acquire)) bytes += heights_.MemoryBytes();
  if (measuresBuilt_.load(std::memory_order_acquire))
    bytes += lengthAt_.capacity() * sizeof(double) + start_.capacity() * sizeof(double) +
             stationable_.capacity() * sizeof(unsigned);
  if (chordsBuilt_.load(std::memory_order_acquire)) bytes += chords_->MemoryBytes();
  return bytes + ArcCrossingBytes();
}

bool PreparedPolyArc::MatchesChain() const {
  const Array<double>& c = chain_.Curvatures();
  return chain_.Length() == n_ && chain_.Data() == v_ && c.Length() == nc_ &&
         (nc_ == 0 || &c[0] == c_) && ChainHash(v_, n_, c_, nc_) == hash_;
}

void PreparedPolyArc::CheckUnchanged([[maybe_unused]] int line) const {
#ifndef NDEBUG
  const Array<double>& c = chain_.Curvatures();
  const bool same = chain_.Length() == n_ && chain_.Data() == v_ && c.Length() == nc_ &&
                    (nc_ == 0 || &c[0] == c_) &&
                    (n_ == 0 || (SameBits(fingerprint_[0], v_[0]) &&
                                 SameBits(fingerprint_[1], v_[n_ / 2]) &&
                                 SameBits(fingerprint_[2], v_[n_ - 1])));
  if (!same) throw KelExpInternal("the prepared chain was changed", line, KELLIB_FILE);
#endif
}

double PreparedPolyArc::Slack(const Point3d& pt) noexcept {
  return 64.0 * Eps * LargestMagnitude(pt.X, pt.Y) + std::numeric_limits<double>::min();
}

double PreparedPolyArc::NearestVertexDistance2(const Point3d& pt) const {
  // Every vertex ends a segment (or is the only one), and lies inside its
  // segment's grown box by more than the rounding of the squared distances:
  // the search over the segments finds the plain walk's least squared
  // distance exactly.
  double best = std::numeric_limits<double>::max();
  auto vertex = [&](unsigned i) {
    const double dx = v_[i].X - pt.X, dy = v_[i].Y - pt.Y;
    const double d2 = dx * dx + dy * dy;
    if (d2 < best) best = d2;
  };
  if (segments_ == 0) {
    for (unsigned i = 0; i < n_; ++i) vertex(i);
    return best;
  }
  auto ends = [&](unsigned i) {
    vertex(i);
    vertex(i + 1);
  };
  for (unsigned i : segmentTree_.Loose()) ends(i);
  segmentTree_.Nearest(
      pt.X, pt.Y, [this](unsigned i) { return SegmentBoxAt(i); }, ends, [&] { return best; });
  return best;
}

template <class Visit>
void PreparedPolyArc::VisitWithin(const Point3d& pt, double reach, Visit&& visit) const {
  if (!(Finite(pt) && reach < std::numeric_limits<double>::infinity())) {
    // Not a point to search from (the plain walk's tests then decide on
    // every segment).
    for (unsigned i = 0; i < segments_; ++i) visit(i);
    return;
  }
  const double r = reach + Slack(pt) + 4.0 * Eps * reach;
  const double r2 = r * r;
  for (unsigned i : segmentTree_.Loose()) visit(i);
  segmentTree_.Nearest(
      pt.X, pt.Y, [this](unsigned i) { return SegmentBoxAt(i); }, visit, [r2] { return r2; });
}

template <class Leaf>
void PreparedPolyArc::ForEachNearSegment(const Point3d& pt, Leaf&& leaf,
                                         const double& bound) const {
  detail::VisitNearSegments(
      segmentTree_, [this](unsigned i) { return SegmentBoxAt(i); }, segments_, pt.X, pt.Y,
      Slack(pt), leaf, bound);
}

PointContainment PreparedPolyArc::PointInPoly(const Point3d& testPoint, bool testBounds,
                                              bool wantOnBoundary) const {
  CheckUnchanged(__LINE__);
  if (!closed_) return PointContainment::Outside;
  const double grow = wantOnBoundary ? CoincidenceTolerance : 0.0;
  if (testBounds && detail::OutsideArcBox(box_, testPoint, grow)) return PointContainment::Outside;
  // Only segments whose box reaches the point's height (within the
  // tolerance) can count or touch, and the count does not depend on the
  // order of its terms.
  // The buckets' copies of the segments are the chain's values: the steps
  // see the same numbers, read from one contiguous run.
  EnsureHeights();
  const detail::CurvatureView curv{c_, nc_};
  int count = 0;
  bool onBoundary = false;
  if (wantOnBoundary) {
    heights_.Stab(testPoint.Y, [&](const HeightEntry& e) {
      if (!onBoundary)
        onBoundary = detail::ArcWindingStep(
            detail::LocalArcSegment(e.AX, e.AY, e.BX, e.BY, e.C, testPoint), grow, true, count);
    });
  } else {
    // The step without its boundary test: most entries fail the box test,
    // which stays in the loop.
    heights_.Stab(testPoint.Y, [&](const HeightEntry& e) __attribute__((always_inline)) {
      const detail::LocalSegment s =
          detail::LocalArcSegment(e.AX, e.AY, e.BX, e.BY, e.C, testPoint);
      if (detail::BoxReachesRay(detail::ArcSegmentBox(s))) count += detail::SegmentRayCrossings(s);
    });
  }
  for (unsigned i : heights_.Loose())
    if (!onBoundary)
      onBoundary = detail::ArcWindingStep(detail::LocalArcSegment(v_, curv, i, testPoint), grow,
                                          wantOnBoundary, count);
  if (onBoundary) return PointContainment::OnBoundary;
  return (count % 2) != 0 ? PointContainment::Inside : PointContainment::Outside;
}

double PreparedPolyArc::Distance(const Point3d& pt) const {
  CheckUnchanged(__LINE__);
  if (n_ == 0) return 0.0;
  const double bound2 = NearestVertexDistance2(pt);
  detail::ArcDistanceScan scan(v_, {c_, nc_}, pt, bound2);
  // A minimum: branch and bound finds it whatever the order. Segments
  // farther than the nearest vertex do not count, so the search starts
  // with that bound (widened by the rounding of its square root).
  const double bound = std::sqrt(bound2) * (1.0 + 8.0 * Eps);
  double limit = std::min(bound, scan.Result());
  auto visit = [&](unsigned i) {
    scan.Visit(i);
    limit = std::min(bound, scan.Result());
  };
  ForEachNearSegment(pt, visit, limit);
  return scan.Result();
}

unsigned PreparedPolyArc::NearestArc(const Point3d& pt, double* distance, double* distOnPolyArc,
                                     int* side) const {
  CheckUnchanged(__LINE__);
  if (n_ < 2) return chain_.NearestArc(pt, distance, distOnPolyArc, side);
  if (side != nullptr) *side = static_cast<int>(LineSide::ONLINE);
  const detail::CurvatureView curv{c_, nc_};
  detail::NearestArcChoice choice(v_, curv, pt, std::sqrt(NearestVertexDistance2(pt)));
  // The least distance by branch and bound (a minimum, found whatever the
  // order), then the segments within the tolerance of it (a choice that
  // does not depend on the order either). Segments beyond the reach do not
  // count, so the search starts with that bound.
  const double reach = choice.Reach();
  double limit = reach;
  auto offer = [&](unsigned i) {
    choice.Offer(i);
    limit = std::min(reach, choice.Nearest());
  };
  ForEachNearSegment(pt, offer, limit);
  VisitWithin(pt, std::min(reach, choice.Nearest() + CoincidenceTolerance),
              [&](unsigned i) { choice.Choose(i); });
  const unsigned best = choice.Best();
  if (side != nullptr && choice.Found())
    *side = detail::NearestArcSide(v_, n_, curv, n_ >= 4 && closed_, best, choice.BestDistance(), pt);
  if (distOnPolyArc != nullptr) {
    EnsureMeasures();
    *distOnPolyArc = lengthAt_[best] + choice.BestStation();
  }
  if (distance != nullptr) *distance = choice.BestDistance();
  return best;
}

int PreparedPolyArc::Side(const Point3d& pt) const {
  double distance = 0.0, station = 0.0;
  int side = 0;
  NearestArc(pt, &distance, &station, &side);
  return side;
}

unsigned PreparedPolyArc::NearestSegments(const Point3d& pt, unsigned k, Array<int>& indices,
                                          Array<double>* distances) const {
  CheckUnchanged(__LINE__);
  if (k == 0 || segments_ == 0) return 0;
  const detail::CurvatureView curv{c_, nc_};
  detail::NearestSegmentsCollector best(k, segments_);
  auto offer = [&](unsigned i) {
    best.Offer(detail::ArcSegmentDistance(detail::LocalArcSegment(v_, curv, i, pt), nullptr), i);
  };
  ForEachNearSegment(pt, offer, best.Bound());
  return best.Emit(indices, distances);
}

StationOffsetResult PreparedPolyArc::StationOffset(const Point3d& pt) const {
  CheckUnchanged(__LINE__);
  // The nearest stationable segment, ties to the earlier one; a distance
  // that is not a number or infinite never wins (the plain walk's rule,
  // which does not depend on the order of the visits).
  detail::LeastDistance least(std::numeric_limits<double>::infinity());
  ForEachNearSegment(
      pt,
      [&](unsigned i) {
        if (detail::Stationable(v_[i], v_[i + 1]))
          least.Offer(detail::NearestOn(detail::MakeFrame(v_[i], v_[i + 1], Curvature(i)), pt).distance,
                      i);
      },
      least.Distance());
  if (!least.Found()) throw KelExpRange("no segment to station on", __LINE__, KELLIB_FILE);
  EnsureMeasures();
  return detail::ArcStationOffsetOn(
      v_, n_, n_ >= 3 && closed_, [this](unsigned i) { return Curvature(i); }, least.Index(),
      start_[least.Index()], pt);
}

Point3d PreparedPolyArc::PointAt(double station, double offset, bool extend) const {
  CheckUnchanged(__LINE__);
  EnsureMeasures();
  // Lengths that are not a number leave the stations unordered: the plain
  // walk decides.
  if (total_ != total_) return chain_.PointAt(station, offset, extend);
  const unsigned i =
      detail::StationSegmentOf(stationable_, start_, total_, station, extend, __LINE__);
  return detail::PlaceAtStation(detail::MakeFrame(v_[i], v_[i + 1], Curvature(i)),
                                station - start_[i], offset, extend);
}

const PreparedPolyLine& PreparedPolyArc::Chords() const {
  std::call_once(chordsOnce_, [this] {
    chords_ = std::make_unique<PreparedPolyLine>(chain_);
    chordsBuilt_.store(true, std::memory_order_release);
  });
  return *chords_;
}

}  // namespace KelLib
