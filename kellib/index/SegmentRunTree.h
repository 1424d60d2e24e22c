#pragma once
// A static packed tree over runs of consecutive segments of a chain.
//
// Consecutive segments of a chain lie next to each other, so a run of
// RunSize of them has a tight box: the tree files the runs' boxes (sorted
// by the Hilbert value of their centres, packed bottom-up into nodes of
// NodeSize) and never the segments' own. A segment's box is computed from
// the chain when a query reaches its run, by a function the caller passes
// to Build and to every query (the same function each time). The runs' and
// nodes' boxes are kept in single precision relative to the tree's corner,
// rounded outward: the tree holds about 3 bytes per segment.
//
// Segments whose box is not finite on every side are not filed in their
// run's box; the tree keeps them in a separate list that every query must
// consider itself. The tree is never changed after it is built: any number
// of threads may query it at once.
#include <kellib/index/CurveOrder.h>
#include <kellib/index/PlanBox.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace KelLib {

class SegmentRunTree {
 public:
  static constexpr unsigned RunSize = 8;
  static constexpr unsigned NodeSize = 16;

  // box(i) is the plan box of segment i, for i < count.
  template <class Box>
  void Build(unsigned count, Box&& box) {
    count_ = count;
    loose_.clear();
    boxes_.clear();
    runOrder_.clear();
    levelStart_.clear();
    const unsigned runs = (count + RunSize - 1) / RunSize;
    std::vector<PlanBox> runBox;
    runBox.reserve(runs);
    std::vector<unsigned> filed;
    filed.reserve(runs);
    double x0 = Inf, x1 = -Inf, y0 = Inf, y1 = -Inf;
    for (unsigned r = 0; r < runs; ++r) {
      PlanBox u{Inf, -Inf, Inf, -Inf};
      const unsigned end = std::min(count, (r + 1) * RunSize);
      for (unsigned i = r * RunSize; i < end; ++i) {
        const PlanBox b = box(i);
        if (!Finite(b)) {
          loose_.push_back(i);
          continue;
        }
        u.MinX = std::min(u.MinX, b.MinX);
        u.MaxX = std::max(u.MaxX, b.MaxX);
        u.MinY = std::min(u.MinY, b.MinY);
        u.MaxY = std::max(u.MaxY, b.MaxY);
      }
      runBox.push_back(u);
      if (!(u.MinX <= u.MaxX)) continue;  // no finite segment in the run
      filed.push_back(r);
      x0 = std::min(x0, u.MinX);
      x1 = std::max(x1, u.MaxX);
      y0 = std::min(y0, u.MinY);
      y1 = std::max(y1, u.MaxY);
    }
    if (filed.empty()) return;
    // Hilbert value above the run number: the radix sort orders by value,
    // equal values in run order.
    std::vector<std::uint64_t> keyed;
    keyed.reserve(filed.size());
    const double sx = x1 > x0 ? 65535.0 / (x1 - x0) : 0.0;
    const double sy = y1 > y0 ? 65535.0 / (y1 - y0) : 0.0;
    for (unsigned r : filed) {
      const PlanBox& b = runBox[r];
      // Centres relative to the lower corner: no cancellation at grid
      // coordinates.
      const double cx = ((b.MinX - x0) + (b.MaxX - x0)) * 0.5;
      const double cy = ((b.MinY - y0) + (b.MaxY - y0)) * 0.5;
      keyed.push_back(std::uint64_t{HilbertKey(GridCell(cx * sx), GridCell(cy * sy))} << 32 | r);
    }
    SortByUpperHalf(keyed);
    runOrder_.resize(keyed.size());
    std::vector<PlanBox> wide;
    wide.reserve(keyed.size() + keyed.size() / (NodeSize - 1) + 2);
    for (std::size_t k = 0; k < keyed.size(); ++k) {
      runOrder_[k] = static_cast<unsigned>(keyed[k]);
      wide.push_back(runBox[runOrder_[k]]);
    }
    levelStart_.push_back(0);
    std::size_t begin = 0, n = runOrder_.size();
    while (n > 1) {
      levelStart_.push_back(static_cast<unsigned>(wide.size()));
      for (std::size_t g = 0; g < n; g += NodeSize) {
        PlanBox u = wide[begin + g];
        const std::size_t end = std::min(n, g + NodeSize);
        for (std::size_t k = g + 1; k < end; ++k) {
          const PlanBox& c = wide[begin + k];
          u.MinX = std::min(u.MinX, c.MinX);
          u.MaxX = std::max(u.MaxX, c.MaxX);
          u.MinY = std::min(u.MinY, c.MinY);
          u.MaxY = std::max(u.MaxY, c.MaxY);
        }
        wide.push_back(u);
      }
      begin = levelStart_.back();
      n = wide.size() - begin;
    }
    levelStart_.push_back(static_cast<unsigned>(wide.size()));
    // Kept in single precision relative to the lower corner, rounded
    // outward and grown by the rounding of the differences (also of the
    // query point's), so that a box only grows: its distances stay lower
    // bounds of the exact ones.
    ox_ = x0;
    oy_ = y0;
    grow_ = 4.0 * Eps * (std::fabs(x0) + std::fabs(y0)) + std::numeric_limits<double>::min();
    boxes_.resize(wide.size());
    for (std::size_t k = 0; k < wide.size(); ++k) {
      const PlanBox& b = wide[k];
      const double gx = grow_ + 2.0 * Eps * std::max(std::fabs(b.MinX), std::fabs(b.MaxX));
      const double gy = grow_ + 2.0 * Eps * std::max(std::fabs(b.MinY), std::fabs(b.MaxY));
      boxes_[k] = {Down(b.MinX - ox_ - gx), Up(b.MaxX - ox_ + gx), Down(b.MinY - oy_ - gy),
                   Up(b.MaxY - oy_ + gy)};
    }
  }

  // Segments not filed (a box that is not finite), in ascending order.
  const std::vector<unsigned>& Loose() const noexcept { return loose_; }

  // Calls visit(i) once for every filed segment whose box passes `meets`,
  // in no particular order. `meets` must pass every box that holds a box it
  // passes (as "meets a region" does): the runs and nodes are tested too.
  template <class Box, class Meets, class Visit>
  void SearchIf(Box&& box, Meets&& meets, Visit&& visit) const {
    if (runOrder_.empty() || !meets(Absolute(boxes_[levelStart_[Levels() - 1]]))) return;
    struct Entry {
      unsigned level, index;
    };
    Entry stack[StackSize];
    int top = 0;
    stack[top++] = {Levels() - 1, 0};
    while (top > 0) {
      const Entry e = stack[--top];
      if (e.level == 0) {
        const unsigned r = runOrder_[e.index];
        const unsigned end = std::min(count_, (r + 1) * RunSize);
        for (unsigned i = r * RunSize; i < end; ++i) {
          const PlanBox b = box(i);
          if (Finite(b) && meets(b)) visit(i);
        }
        continue;
      }
      const unsigned first = e.index * NodeSize;
      const unsigned last = std::min(LevelCount(e.level - 1), first + NodeSize);
      const CompactBox* child = &boxes_[levelStart_[e.level - 1]];
      for (unsigned k = first; k < last; ++k)
        if (meets(Absolute(child[k]))) stack[top++] = {e.level - 1, k};
    }
  }

  // Best first towards the plan point (px, py): runs and nodes are opened
  // in the order of their squared distance, and leaf(i) is called for every
  // filed segment whose box lies within bound2() (read afresh at each step,
  // so leaf may shrink it); the search ends when the nearest box not yet
  // opened lies beyond it. Its cost follows the boxes near the point, not
  // the segments level with it. Each segment is handed out at most once.
  template <class Box, class Leaf, class Bound2>
  void Nearest(double px, double py, Box&& box, Leaf&& leaf, Bound2&& bound2) const {
    NearestRuns(
        px, py,
        [&](unsigned first, unsigned end) {
          for (unsigned i = first; i < end; ++i) {
            const PlanBox b = box(i);
            if (BoxDistance2(b, px, py) <= bound2() && Finite(b)) leaf(i);
          }
        },
        bound2);
  }

  // The same search handing out whole runs: run(first, end) for the
  // segments first ... end - 1 of every run whose box lies within
  // bound2(), nearest first; the caller tests the segments itself (and
  // must skip those of Loose()).
  template <class Run, class Bound2>
  void NearestRuns(double px, double py, Run&& run, Bound2&& bound2) const {
    NearestRuns(px, py, run, bound2, [](unsigned) {});
  }

  // The same, calling touch(first) when a run is queued (to ask for its
  // segments' data ahead of time).
  template <class Run, class Bound2, class Touch>
  void NearestRuns(double px, double py, Run&& run, Bound2&& bound2, Touch&& touch) const {
    if (runOrder_.empty()) return;
    const double qx = px - ox_, qy = py - oy_;
    // A first bound from the run reached by always stepping into the
    // nearest child, of equally near ones (those that hold the point) the
    // one whose farthest corner is nearest: without a bound, the heap would
    // take every child of the nodes that hold the point.
    // The children passed over on the way down keep their distances: they
    // go on the heap once the probe has given a bound, so the nodes on the
    // path are neither tested nor opened twice.
    HeapEntry passed[NodeSize * 32];
    unsigned nPassed = 0;
    unsigned probe = 0;
    for (unsigned level = Levels() - 1; level > 0; --level) {
      const unsigned first = probe * NodeSize;
      const unsigned last = std::min(LevelCount(level - 1), first + NodeSize);
      const CompactBox* child = &boxes_[levelStart_[level - 1]];
      double least = Distance2(child[first], qx, qy), far = FarCorner2(child[first], qx, qy);
      probe = first;
      const unsigned from = nPassed;
      passed[nPassed++] = {least, level - 1, first};
      for (unsigned k = first + 1; k < last; ++k) {
        const double d2 = Distance2(child[k], qx, qy);
        passed[nPassed++] = {d2, level - 1, k};
        if (d2 > least) continue;
        const double f2 = FarCorner2(child[k], qx, qy);
        if (d2 < least || f2 < far) {
          least = d2;
          far = f2;
          probe = k;
        }
      }
      // The chosen child is opened here, not queued.
      passed[from + (probe - first)] = passed[--nPassed];
    }
    const unsigned probeRun = runOrder_[probe];
    run(probeRun * RunSize, std::min(count_, (probeRun + 1) * RunSize));
    Heap heap;
    {
      const double limit = bound2();
      for (unsigned k = 0; k < nPassed; ++k) {
        const HeapEntry& e = passed[k];
        if (!(e.d2 <= limit)) continue;
        heap.Push(e);
        AskAhead(e.level, e.index, touch);
      }
    }
    while (!heap.Empty()) {
      const HeapEntry e = heap.Pop();
      if (e.d2 > bound2()) return;
      if (e.level == 0) {
        const unsigned r = runOrder_[e.index];
        run(r * RunSize, std::min(count_, (r + 1) * RunSize));
        continue;
      }
      const unsigned first = e.index * NodeSize;
      const unsigned last = std::min(LevelCount(e.level - 1), first + NodeSize);
      const CompactBox* child = &boxes_[levelStart_[e.level - 1]];
      const double limit = bound2();
      for (unsigned k = first; k < last; ++k) {
        const double d2 = Distance2(child[k], qx, qy);
        if (!(d2 <= limit)) continue;
        heap.Push({d2, e.level - 1, k});
        AskAhead(e.level - 1, k, touch);
      }
    }
  }

  // Squared plan distance from (px, py) to the box; 0 inside it.
  static double BoxDistance2(const PlanBox& b, double px, double py) noexcept {
    const double dx = std::max(std::max(b.MinX - px, px - b.MaxX), 0.0);
    const double dy = std::max(std::max(b.MinY - py, py - b.MaxY), 0.0);
    return dx * dx + dy * dy;
  }


  std::size_t MemoryBytes() const noexcept {
    return boxes_.capacity() * sizeof(CompactBox) + runOrder_.capacity() * sizeof(unsigned) +
           loose_.capacity() * sizeof(unsigned) + levelStart_.capacity() * sizeof(unsigned);
  }

 private:
  static constexpr double Inf = std::numeric_limits<double>::infinity();
  static constexpr double Eps = std::numeric_limits<double>::epsilon();
  // Depth first with at most NodeSize entries added per level.
  static constexpr int StackSize = NodeSize * 64;

  struct HeapEntry {
    double d2;
    unsigned level, index;
  };

  // A binary min-heap by distance, on the stack while it is small.
  class Heap {
   public:
    bool Empty() const noexcept { return size_ == 0; }
    void Push(const HeapEntry& e) {
      if (size_ == capacity_) Grow();
      std::size_t k = size_++;
      while (k > 0) {
        const std::size_t parent = (k - 1) / 2;
        if (!(e.d2 < data_[parent].d2)) break;
        data_[k] = data_[parent];
        k = parent;
      }
      data_[k] = e;
    }
    HeapEntry Pop() noexcept {
      const HeapEntry top = data_[0];
      const HeapEntry last = data_[--size_];
      std::size_t k = 0;
      for (;;) {
        std::size_t c = 2 * k + 1;
        if (c >= size_) break;
        if (c + 1 < size_ && data_[c + 1].d2 < data_[c].d2) ++c;
        if (!(data_[c].d2 < last.d2)) break;
        data_[k] = data_[c];
        k = c;
      }
      data_[k] = last;
      return top;
    }

   private:
    void Grow() {
      std::vector<HeapEntry> bigger(capacity_ * 2);
      std::copy(data_, data_ + size_, bigger.begin());
      spill_.swap(bigger);
      data_ = spill_.data();
      capacity_ = spill_.size();
    }
    HeapEntry local_[256];
    std::vector<HeapEntry> spill_;
    HeapEntry* data_ = local_;
    std::size_t size_ = 0, capacity_ = 256;
  };

  // A run's or node's box relative to (ox_, oy_).
  struct CompactBox {
    float MinX, MaxX, MinY, MaxY;
  };
  static float Down(double v) noexcept {
    if (!(v >= -std::numeric_limits<float>::max())) return -std::numeric_limits<float>::infinity();
    float f = static_cast<float>(v);
    if (double(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
  }
  static float Up(double v) noexcept {
    if (!(v <= std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
    float f = static_cast<float>(v);
    if (double(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
  }
  // The box in absolute coordinates, grown by the rounding of the sums.
  PlanBox Absolute(const CompactBox& b) const noexcept {
    const double gx = grow_ + 2.0 * Eps * std::max(std::fabs(double(b.MinX)), std::fabs(double(b.MaxX)));
    const double gy = grow_ + 2.0 * Eps * std::max(std::fabs(double(b.MinY)), std::fabs(double(b.MaxY)));
    return {ox_ + b.MinX - gx, ox_ + b.MaxX + gx, oy_ + b.MinY - gy, oy_ + b.MaxY + gy};
  }
  // Squared distance from the relative point (qx, qy) to the box.
  static double Distance2(const CompactBox& b, double qx, double qy) noexcept {
    const double dx = std::max(std::max(double(b.MinX) - qx, qx - double(b.MaxX)), 0.0);
    const double dy = std::max(std::max(double(b.MinY) - qy, qy - double(b.MaxY)), 0.0);
    return dx * dx + dy * dy;
  }
  // Squared distance from (qx, qy) to the box's farthest corner.
  static double FarCorner2(const CompactBox& b, double qx, double qy) noexcept {
    const double dx = std::max(qx - double(b.MinX), double(b.MaxX) - qx);
    const double dy = std::max(qy - double(b.MinY), double(b.MaxY) - qy);
    return dx * dx + dy * dy;
  }

  // Asked for when an entry is queued, read when it comes off the heap:
  // the children's boxes of a node, the segments of a run.
  template <class Touch>
  [[gnu::always_inline]] void AskAhead(unsigned level, unsigned index, Touch& touch) const {
    if (level > 0) {
      const CompactBox* kids = &boxes_[levelStart_[level - 1] + std::size_t{index} * NodeSize];
      __builtin_prefetch(kids);
      __builtin_prefetch(kids + 4);
      __builtin_prefetch(kids + 8);
      __builtin_prefetch(kids + 12);
    } else {
      touch(runOrder_[index] * RunSize);
    }
  }

  static bool Finite(const PlanBox& b) noexcept {
    return std::isfinite(b.MinX) && std::isfinite(b.MaxX) && std::isfinite(b.MinY) &&
           std::isfinite(b.MaxY);
  }
  unsigned Levels() const noexcept { return static_cast<unsigned>(levelStart_.size() - 1); }
  unsigned LevelCount(unsigned level) const noexcept {
    return levelStart_[level + 1] - levelStart_[level];
  }

  unsigned count_ = 0;
  std::vector<unsigned> runOrder_;  // run of each level-0 entry
  std::vector<unsigned> loose_;
  std::vector<CompactBox> boxes_;
  std::vector<unsigned> levelStart_;
  double ox_ = 0, oy_ = 0, grow_ = 0;
};

}  // namespace KelLib
