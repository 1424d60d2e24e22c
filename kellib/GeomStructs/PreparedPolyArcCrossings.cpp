// Crossings of a prepared polyarc along its arcs: the polyarc's own
// per-segment step (detail/CrossingLoops.h) over the segments that can give a point,
// in ascending order, so the answers are the plain ones point for point.
//
// Each segment is filed by a box that holds every point its crossings can
// give: a straight one (one that crosses as its chord) by its reach for the
// segment crossing, a curved one by the box of its circle's part that its
// KeepOnArc keeps (CurveRegion). A query arc asks with the same boxes of
// its own. Circles cross in plan, so every point of a curved query lies on
// (within the tangency tolerance of) its circle.
#include <kellib/GeomStructs/PreparedPolyArc.h>

#include <kellib/GeomStructs/detail/CrossingLoops.h>
#include <kellib/GeomStructs/detail/CurveRegions.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace KelLib {

namespace detail {

struct ArcCrossingIndex {
  explicit ArcCrossingIndex(const PreparedPolyArc& p) {
    const unsigned segments = p.segments_;
    for (unsigned i = 0; i < p.n_; ++i)
      if (std::isfinite(p.v_[i].X) && std::isfinite(p.v_[i].Y))
        magnitude = std::max(magnitude, LargestMagnitude(p.v_[i].X, p.v_[i].Y));
    constexpr double inf = std::numeric_limits<double>::infinity();
    const PlanBox unbounded{-inf, inf, -inf, inf};
    boxes.reserve(segments);
    for (unsigned i = 0; i < segments; ++i) {
      const Arc a = SegmentArc(p, i);
      if (CrossesAsChord(a)) {
        boxes.push_back(PlanBox::Reach(a.Point1(), a.Point2()));
        continue;
      }
      CurveRegion region;
      if (!ArcRegion(a, 0.0, magnitude, region)) {
        boxes.push_back(unbounded);
        continue;
      }
      boxes.push_back(region.box);
    }
    tree.Build(boxes);
  }

  static Arc SegmentArc(const PreparedPolyArc& p, unsigned i) noexcept {
    return Arc(p.Curvature(i), Line(p.v_[i], p.v_[i + 1]));
  }

  // The segments (ascending) whose crossing with `arc` may give a point.
  void Candidates(const Arc& arc, std::vector<unsigned>& found) const {
    found = tree.Loose();
    if (CrossesAsChord(arc)) {
      // Its chord's reach: a straight segment's crossing is the segment
      // crossing; a curved one keeps its circle's points within a slack
      // of the chord's box that the reach covers. The curved one works
      // relative to its centre from the chord's ends, so the rounding of
      // its points grows with the chord's coordinates as well as its own.
      const PlanBox r = PlanBox::Reach(arc.Point1(), arc.Point2());
      const double g = RegionSlack(2.0 * LargestMagnitude(arc.X1, arc.Y1, arc.X2, arc.Y2));
      tree.Search({r.MinX - g, r.MaxX + g, r.MinY - g, r.MaxY + g},
                  [&](unsigned i) { found.push_back(i); });
    } else {
      CurveRegion region;
      if (!ArcRegion(arc, 0.0, magnitude, region))
        return AllSegments(static_cast<unsigned>(boxes.size()), found);
      tree.SearchIf([&](const PlanBox& b) { return region.Meets(b); },
                    [&](unsigned i) { found.push_back(i); });
    }
    std::sort(found.begin(), found.end());
  }

  // The segments (ascending) whose crossing with the segment `line` may
  // give a point or a contact: those of the straight arc over it.
  void Candidates(const Line& line, std::vector<unsigned>& found) const {
    Candidates(Arc(0.0, line), found);
  }

  // The segments (ascending) whose crossing with the circle may give a
  // point: a straight segment's points lie within its reach, a bent one's
  // within its region, and all on the circle's ring.
  void Candidates(const Circle& circle, std::vector<unsigned>& found) const {
    found = tree.Loose();
    CurveRegion region;
    if (!CircleRegion(circle, magnitude, region))
      return AllSegments(static_cast<unsigned>(boxes.size()), found);
    tree.SearchIf([&](const PlanBox& b) { return region.Meets(b); },
                  [&](unsigned i) { found.push_back(i); });
    std::sort(found.begin(), found.end());
  }

  std::size_t MemoryBytes() const noexcept {
    return tree.MemoryBytes() + boxes.capacity() * sizeof(PlanBox);
  }

  PackedRTree tree;
  std::vector<PlanBox> boxes;  // per segment, as filed
  double magnitude = 0;  // largest finite plan coordinate of the chain
};

}  // namespace detail

PreparedPolyArc::~PreparedPolyArc() = default;

std::size_t PreparedPolyArc::ArcCrossingBytes() const noexcept {
  return arcCrossBuilt_.load(std::memory_order_acquire) ? arcCross_->MemoryBytes() : 0;
}

const detail::ArcCrossingIndex& PreparedPolyArc::ArcCrossings() const {
  std::call_once(arcCrossOnce_, [this] {
    arcCross_ = std::make_unique<detail::ArcCrossingIndex>(*this);
    arcCrossBuilt_.store(true, std::memory_order_release);
  });
  return *arcCross_;
}

Point3dArrayBase<Point3d> PreparedPolyArc::CrossingPoints(const Arc& arc,
                                                          Array<int>* indices) const {
  CheckUnchanged(__LINE__);
  std::vector<unsigned> cand;
  if (segments_ > 0) ArcCrossings().Candidates(arc, cand);
  return detail::SegmentArcCrossings(
      [this](unsigned i) { return detail::ArcCrossingIndex::SegmentArc(*this, i); }, arc, indices,
      detail::ListedSegments(cand));
}

Point3dArrayBase<Point3d> PreparedPolyArc::CrossingPoints(const PolyArc& other,
                                                          Array<int>* indices) const {
  CheckUnchanged(__LINE__);
  const unsigned m = other.Length();
  return detail::ChainArcCrossings(
      m > 0 ? m - 1 : 0, [&](unsigned j) { return other.ArcAt(j); },
      [&](const Arc& arc) { return CrossingPoints(arc, indices); });
}

// Along the arcs as well: the polyarc's own steps over the candidates of
// the same index.

Point3dArrayBase<Point3d> PreparedPolyArc::CrossingPoints(const Line& testLine,
                                                          Array<int>* indices,
                                                          bool wantOnBoundaries,
                                                          int interpolateFrom) const {
  CheckUnchanged(__LINE__);
  std::vector<unsigned> cand;
  if (segments_ > 0) ArcCrossings().Candidates(testLine, cand);
  return detail::ArcChainLineCrossings(
      v_, [this](unsigned i) { return Curvature(i); }, testLine, indices, wantOnBoundaries,
      interpolateFrom, detail::ListedSegments(cand));
}

Point3dArrayBase<Point3d> PreparedPolyArc::CrossingPoints(const Circle& circle,
                                                          Array<int>* indices) const {
  CheckUnchanged(__LINE__);
  std::vector<unsigned> cand;
  if (segments_ > 0) ArcCrossings().Candidates(circle, cand);
  return detail::ArcChainCircleCrossings(
      v_, [this](unsigned i) { return Curvature(i); }, circle, indices,
      detail::ListedSegments(cand));
}

Point3dArrayBase<Point3d> PreparedPolyArc::CrossingPoints(const PolyLine& other,
                                                          Array<int>* indices) const {
  CheckUnchanged(__LINE__);
  const detail::ArcCrossingIndex* index = segments_ > 0 ? &ArcCrossings() : nullptr;
  std::vector<unsigned> cand;
  return detail::ArcChainPolyLineCrossings(
      v_, n_, [this](unsigned i) { return Curvature(i); }, other, indices,
      [&](const Point3d& a, const Point3d& b, auto&& visit) {
        if (index == nullptr) return;
        index->Candidates(Line(a, b), cand);
        for (unsigned i : cand) visit(i);
      });
}

PointContainment PreparedPolyArc::Crosses(const Line& line) const {
  Point3d scratch;
  return Crosses(line, scratch, false, nullptr);
}

PointContainment PreparedPolyArc::Crosses(const Line& line, Point3d& crossPnt, bool interpPoly,
                                          int* idx) const {
  CheckUnchanged(__LINE__);
  unsigned start = 0;
  if (idx != nullptr && *idx >= 0) start = static_cast<unsigned>(*idx);
  if (n_ < 2 || start >= n_ - 1) return PointContainment::Outside;
  std::vector<unsigned> cand;
  ArcCrossings().Candidates(line, cand);
  detail::ArcCrossesScan scan(v_, line, crossPnt, interpPoly, idx);
  for (auto it = std::lower_bound(cand.begin(), cand.end(), start);
       it != cand.end() && scan.Visit(*it, Curvature(*it)); ++it) {
  }
  return scan.Finish();
}

}  // namespace KelLib
