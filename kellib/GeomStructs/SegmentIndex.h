#pragma once
// Internal to the polyline algorithms: a spatial index over the segments of
// one chain, and the per-segment crossing scan that the crossing searches
// share. Not part of the public interface.
//
// The index groups the segments' plan boxes in chain order (8 segments per
// leaf, 8 children per node), so a query walks the tree left to right and
// hands out candidate segments in ascending order: exactly the order of a
// plain loop over all segments, with the segments that cannot meet the query
// left out. Boxes are grown far enough that every pair of segments for which
// Line::Crossing2d can answer anything but Outside is a candidate pair:
//  - contacts reach 0.0001 beyond a segment (end point on the other one);
//  - differences of large coordinates carry rounding (relative term);
//  - the collinear test compares intercepts at X = 0, which for steep lines
//    are large products whose rounding grows with the slope;
//  - a segment that counts as vertical reaches down without limit (below);
//  - a segment with a coordinate that is not finite gets an unbounded box,
//    so it is always a candidate (its answer is whatever Crossing2d says).
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/datastruct/Array.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace KelLib::detail {

struct PlanBox {
  double MinX, MaxX, MinY, MaxY;

  bool Meets(const PlanBox& o) const noexcept {
    return MinX <= o.MaxX && o.MinX <= MaxX && MinY <= o.MaxY && o.MinY <= MaxY;
  }
  void Take(const PlanBox& o) noexcept {
    MinX = std::min(MinX, o.MinX);
    MaxX = std::max(MaxX, o.MaxX);
    MinY = std::min(MinY, o.MinY);
    MaxY = std::max(MaxY, o.MaxY);
  }

  // The reach of the segment a -> b for the crossing test (see above).
  static PlanBox Reach(const Point3d& a, const Point3d& b) noexcept {
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (!(std::isfinite(a.X) && std::isfinite(a.Y) && std::isfinite(b.X) && std::isfinite(b.Y)))
      return {-inf, inf, -inf, inf};
    // Contact tolerance plus a relative term for the rounding of coordinate
    // differences and of the slope-times-distance terms of nearly parallel
    // lines (whose slopes may differ by up to 1e-8).
    constexpr double contact = CoincidenceTolerance;
    constexpr double relative = 2e-8;
    const double m = std::max({std::fabs(a.X), std::fabs(a.Y), std::fabs(b.X), std::fabs(b.Y)});
    const double pad = contact + relative * m;
    double padY = pad;
    const double dx = std::fabs(b.X - a.X);
    if (dx >= SteepXExtent) {
      // Intercept rounding of the collinear test: about ulp(|X| * slope).
      constexpr double interceptRounding = 1e-14;
      const double slope = std::fabs(b.Y - a.Y) / dx;
      padY += interceptRounding * slope * (std::max(std::fabs(a.X), std::fabs(b.X)) + 1.0);
    }
    // A segment that Crossing2d treats as vertical is tested by a ray cast
    // down from its top, and an end point of the other segment that the ray
    // meets counts as a contact however far below the bottom it lies: its
    // reach goes down without limit.
    const double low = dx < SteepXExtent ? -std::numeric_limits<double>::infinity()
                                         : std::min(a.Y, b.Y) - padY;
    return {std::min(a.X, b.X) - pad, std::max(a.X, b.X) + pad, low, std::max(a.Y, b.Y) + padY};
  }

  // Crossing2d's threshold below which a segment counts as vertical.
  static constexpr double SteepXExtent = 1e-8;
};

class SegmentIndex {
 public:
  // Indexes the segments v[i] -> v[i + 1], i = 0 … n - 2.
  SegmentIndex(const Point3d* v, unsigned n) {
    const unsigned segments = n < 2 ? 0 : n - 1;
    levels_.emplace_back();
    std::vector<PlanBox>& leaves = levels_.back();
    leaves.reserve(segments);
    for (unsigned i = 0; i < segments; ++i) leaves.push_back(PlanBox::Reach(v[i], v[i + 1]));
    while (levels_.back().size() > Fanout) {
      const std::vector<PlanBox>& below = levels_.back();
      std::vector<PlanBox> above;
      above.reserve(below.size() / Fanout + 1);
      for (std::size_t k = 0; k < below.size(); k += Fanout) {
        PlanBox b = below[k];
        const std::size_t end = std::min(below.size(), k + Fanout);
        for (std::size_t c = k + 1; c < end; ++c) b.Take(below[c]);
        above.push_back(b);
      }
      levels_.push_back(std::move(above));
    }
  }

  // Calls visit(i) for every segment i whose reach meets `query`, in
  // ascending order of i.
  template <class Visit>
  void ForEachCandidate(const PlanBox& query, Visit&& visit) const {
    const std::size_t top = levels_.size() - 1;
    for (std::size_t k = 0; k < levels_[top].size(); ++k) Descend(top, k, query, visit);
  }

 private:
  static constexpr std::size_t Fanout = 8;

  template <class Visit>
  void Descend(std::size_t level, std::size_t node, const PlanBox& query, Visit& visit) const {
    if (!levels_[level][node].Meets(query)) return;
    if (level == 0) {
      visit(static_cast<unsigned>(node));
      return;
    }
    const std::size_t first = node * Fanout;
    const std::size_t end = std::min(levels_[level - 1].size(), first + Fanout);
    for (std::size_t c = first; c < end; ++c) Descend(level - 1, c, query, visit);
  }

  std::vector<std::vector<PlanBox>> levels_;
};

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
    if (add) {
      out_.Append(p);
      if (indices_ != nullptr) indices_->Append(static_cast<int>(i));
    }
    if (r == PointContainment::OnBoundary) lastTouched_ = i;
  }

 private:
  // -1 left of the test line, +1 right, 0 within the cross-product band.
  int SideOf(const Point3d& q) const noexcept {
    const double c = (q.Y - test_.Y1) * (test_.X2 - test_.X1) - (q.X - test_.X1) * (test_.Y2 - test_.Y1);
    if (std::fabs(c) < CrossProductTolerance) return 0;
    return c > 0 ? -1 : 1;
  }

  const Point3d* v_;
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

}  // namespace KelLib::detail
