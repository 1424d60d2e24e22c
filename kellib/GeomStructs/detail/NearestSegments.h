#pragma once
// Internal to the prepared chains: the searches for the segments nearest to
// a point, shared by the prepared polyline and the prepared polyarc. Not
// part of the public interface.
#include <kellib/index/SegmentRunTree.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/datastruct/Array.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace KelLib::detail {

// Calls leaf(i) for every segment whose box (box(i), as the tree was built
// with) lies within `bound` (plus `slack`) of the plan point (px, py), and
// for every segment with a box that is not finite; some segments may be
// handed out twice. `bound` is read afresh at every step, so leaf may
// shrink it. A point that is not finite has no distances to search by:
// every one of the `segments` segments is handed out.
template <class Box, class Leaf>
void VisitNearSegments(const SegmentRunTree& tree, Box&& box, unsigned segments, double px,
                       double py, double slack, Leaf&& leaf, const double& bound) {
  if (!(std::isfinite(px) && std::isfinite(py))) {
    for (unsigned i = 0; i < segments; ++i) leaf(i);
    return;
  }
  for (unsigned i : tree.Loose()) leaf(i);
  tree.Nearest(px, py, box, leaf, [&] {
    const double b = bound + slack;
    return b * b;
  });
}

// The plan distance from p to the segment a -> b is certainly above `bound`
// (which must already hold the rounding of that distance): p lies farther
// than bound from the segment's line. No square root or division, so that
// the many segments whose boxes hold the point (long spikes, teeth) cost
// little; the margin covers the rounding of the cross product and of the
// squares. Not a number never rejects.
inline bool FarFromLine(const Point3d& a, const Point3d& b, const Point3d& p,
                        double bound) noexcept {
  const double dx = b.X - a.X, dy = b.Y - a.Y, ex = p.X - a.X, ey = p.Y - a.Y;
  const double u = dx * ey, w = ex * dy;
  const double cross = std::fabs(u - w);
  const double err = 8.0 * std::numeric_limits<double>::epsilon() * (std::fabs(u) + std::fabs(w)) +
                     std::numeric_limits<double>::min();
  const double h = cross - err;
  return h > 0 && h * h > bound * bound * (dx * dx + dy * dy) * (1.0 + 1e-9);
}

// The segment of least distance seen so far, equal distances to the lower
// index (they may differ in the sign of a zero), so that the answer does
// not depend on the order of the offers; a distance that is not below the
// start value never wins.
class LeastDistance {
 public:
  explicit LeastDistance(double start) noexcept : best_(start) {}

  void Offer(double d, unsigned i) noexcept {
    if (d < best_ || (found_ && d == best_ && i < index_)) {
      best_ = d;
      index_ = i;
      found_ = true;
    }
  }

  const double& Distance() const noexcept { return best_; }
  unsigned Index() const noexcept { return index_; }
  bool Found() const noexcept { return found_; }

 private:
  double best_;
  unsigned index_ = 0;
  bool found_ = false;
};

// The k best (distance, segment) pairs seen so far, ordered by distance and
// then by segment; distances that are not a number are left out, repeated
// segments counted once. Bound() is the k-th distance once k are known.
class NearestSegmentsCollector {
 public:
  NearestSegmentsCollector(unsigned k, unsigned segments) : k_(k) {
    best_.reserve(std::min(k, segments) + 1);
  }

  void Offer(double d, unsigned i) {
    if (d != d) return;
    for (const auto& known : best_)
      if (known.second == i) return;
    const std::pair<double, unsigned> e{d, i};
    if (best_.size() == k_ && !(e < best_.back())) return;
    best_.insert(std::upper_bound(best_.begin(), best_.end(), e), e);
    if (best_.size() > k_) best_.pop_back();
    if (best_.size() == k_) bound_ = best_.back().first;
  }

  const double& Bound() const noexcept { return bound_; }

  // Appends the segments (and distances, when asked) nearest first;
  // returns how many.
  unsigned Emit(Array<int>& indices, Array<double>* distances) const {
    for (const auto& [d, i] : best_) {
      indices.Append(static_cast<int>(i));
      if (distances != nullptr) distances->Append(d);
    }
    return static_cast<unsigned>(best_.size());
  }

 private:
  unsigned k_;
  std::vector<std::pair<double, unsigned>> best_;
  double bound_ = std::numeric_limits<double>::infinity();
};

}  // namespace KelLib::detail
