#pragma once
// Internal to the prepared chains: a static packed R-tree over plan boxes.
// Not part of the public interface.
//
// The items are sorted once by the Hilbert value of their box centres and
// packed bottom-up into nodes of 16; all boxes live in one flat array, level
// after level, so a query touches no allocation and the tree is never
// changed after it is built: any number of threads may query it at once.
// Items whose box is not finite on every side are not filed; the tree keeps
// them in a separate list that every query hands out.
#include <kellib/GeomStructs/SegmentIndex.h>
#include <kellib/Kel/KelExceptions.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace KelLib::detail {

class PackedRTree {
 public:
  static constexpr unsigned NodeSize = 16;

  PackedRTree() = default;

  void Build(const std::vector<PlanBox>& boxes) {
    order_.clear();
    loose_.clear();
    boxes_.clear();
    levelStart_.clear();
    std::vector<unsigned> filed;
    filed.reserve(boxes.size());
    double x0 = Inf, x1 = -Inf, y0 = Inf, y1 = -Inf;
    for (unsigned i = 0; i < boxes.size(); ++i) {
      const PlanBox& b = boxes[i];
      if (!(std::isfinite(b.MinX) && std::isfinite(b.MaxX) && std::isfinite(b.MinY) &&
            std::isfinite(b.MaxY))) {
        loose_.push_back(i);
        continue;
      }
      filed.push_back(i);
      x0 = std::min(x0, b.MinX);
      x1 = std::max(x1, b.MaxX);
      y0 = std::min(y0, b.MinY);
      y1 = std::max(y1, b.MaxY);
    }
    if (filed.empty()) return;
    // Hilbert value (32 bits) above the item number: one radix sort by the
    // upper half orders by value, equal values in item order.
    std::vector<std::uint64_t> keyed;
    keyed.reserve(filed.size());
    const double sx = x1 > x0 ? 65535.0 / (x1 - x0) : 0.0;
    const double sy = y1 > y0 ? 65535.0 / (y1 - y0) : 0.0;
    for (unsigned i : filed) {
      const PlanBox& b = boxes[i];
      // Centres relative to the lower corner: no cancellation at grid coordinates.
      const double cx = ((b.MinX - x0) + (b.MaxX - x0)) * 0.5;
      const double cy = ((b.MinY - y0) + (b.MaxY - y0)) * 0.5;
      keyed.push_back(Hilbert(Scale(cx * sx), Scale(cy * sy)) << 32 | i);
    }
    RadixSortUpperHalf(keyed);
    order_.resize(keyed.size());
    for (std::size_t k = 0; k < keyed.size(); ++k) order_[k] = static_cast<unsigned>(keyed[k]);
    // Level 0: the items' boxes in sorted order; each level above boxes
    // groups of NodeSize entries of the level below.
    boxes_.reserve(order_.size() + order_.size() / (NodeSize - 1) + 2);
    for (unsigned i : order_) boxes_.push_back(boxes[i]);
    levelStart_.push_back(0);
    std::size_t begin = 0, count = order_.size();
    while (count > 1) {
      levelStart_.push_back(boxes_.size());
      for (std::size_t g = 0; g < count; g += NodeSize) {
        PlanBox u = boxes_[begin + g];
        const std::size_t end = std::min(count, g + NodeSize);
        for (std::size_t k = g + 1; k < end; ++k) {
          const PlanBox& c = boxes_[begin + k];
          u.MinX = std::min(u.MinX, c.MinX);
          u.MaxX = std::max(u.MaxX, c.MaxX);
          u.MinY = std::min(u.MinY, c.MinY);
          u.MaxY = std::max(u.MaxY, c.MaxY);
        }
        boxes_.push_back(u);
      }
      begin = levelStart_.back();
      count = boxes_.size() - begin;
    }
    levelStart_.push_back(boxes_.size());
  }

  // Items not filed in the tree (a box that is not finite); every query
  // must consider them itself.
  const std::vector<unsigned>& Loose() const noexcept { return loose_; }

  // Calls visit(item) for every filed item whose box meets `query`, in no
  // particular order.
  template <class Visit>
  void Search(const PlanBox& query, Visit&& visit) const {
    SearchIf([&](const PlanBox& b) { return b.Meets(query); }, visit);
  }

  // Calls visit(item) for every filed item whose box passes `meets`, in no
  // particular order. `meets` must pass every box that holds a box it
  // passes (as "meets a region" does): nodes are tested with it too.
  template <class Meets, class Visit>
  void SearchIf(Meets&& meets, Visit&& visit) const {
    if (order_.empty() || !meets(boxes_[levelStart_[Levels() - 1]])) return;
    struct Entry {
      unsigned level;
      std::size_t index;
    };
    Entry stack[StackSize];
    int top = 0;
    stack[top++] = {Levels() - 1, 0};
    while (top > 0) {
      const Entry e = stack[--top];
      if (e.level == 0) {
        visit(order_[e.index]);
        continue;
      }
      const std::size_t first = e.index * NodeSize;
      const std::size_t last = std::min(LevelCount(e.level - 1), first + NodeSize);
      const PlanBox* child = &boxes_[levelStart_[e.level - 1]];
      for (std::size_t k = first; k < last; ++k)
        if (meets(child[k])) stack[top++] = {e.level - 1, k};
    }
  }

  // Branch and bound towards the plan point (px, py): calls leaf(item) for
  // filed items, nearest subtrees first, skipping every box whose squared
  // distance exceeds bound2() (read afresh at each step, so leaf may shrink
  // it). A good first bound (leaf called beforehand) saves most of the work.
  template <class Leaf, class Bound2>
  void Nearest(double px, double py, Leaf&& leaf, Bound2&& bound2) const {
    if (order_.empty()) return;
    QueueEntry stack[StackSize];
    int top = 0;
    stack[top++] = {0.0, Levels() - 1, 0};
    while (top > 0) {
      const QueueEntry e = stack[--top];
      if (e.d2 > bound2()) continue;
      if (e.level == 0) {
        leaf(order_[e.index]);
        continue;
      }
      const std::size_t first = e.index * NodeSize;
      const std::size_t last = std::min(LevelCount(e.level - 1), first + NodeSize);
      const PlanBox* child = &boxes_[levelStart_[e.level - 1]];
      if (e.level == 1) {
        // The items themselves, in place.
        for (std::size_t k = first; k < last; ++k)
          if (BoxDistance2(child[k], px, py) <= bound2()) leaf(order_[k]);
        continue;
      }
      QueueEntry kids[NodeSize];
      unsigned nk = 0;
      const double limit = bound2();
      for (std::size_t k = first; k < last; ++k) {
        const double d2 = BoxDistance2(child[k], px, py);
        if (d2 <= limit) kids[nk++] = {d2, e.level - 1, k};
      }
      // Farthest first onto the stack, so the nearest is looked at next.
      // (Insertion into the stack top: nk is small once the bound is good.)
      const int base = top;
      for (unsigned k = 0; k < nk; ++k) {
        int j = top++;
        while (j > base && stack[j - 1].d2 < kids[k].d2) {
          stack[j] = stack[j - 1];
          --j;
        }
        stack[j] = kids[k];
      }
    }
  }

  // Squared plan distance from (px, py) to the box; 0 inside it.
  static double BoxDistance2(const PlanBox& b, double px, double py) noexcept {
    // Branch-free (maxsd): the query loops are dominated by this.
    const double dx = std::max(std::max(b.MinX - px, px - b.MaxX), 0.0);
    const double dy = std::max(std::max(b.MinY - py, py - b.MaxY), 0.0);
    return dx * dx + dy * dy;
  }

  std::size_t MemoryBytes() const noexcept {
    return boxes_.capacity() * sizeof(PlanBox) + order_.capacity() * sizeof(unsigned) +
           loose_.capacity() * sizeof(unsigned);
  }

 private:
  struct QueueEntry {
    double d2;
    unsigned level;
    std::size_t index;
  };
  static constexpr double Inf = std::numeric_limits<double>::infinity();
  // Depth first with at most NodeSize entries added per level: 64 levels
  // would hold far more than 2^32 items.
  static constexpr int StackSize = NodeSize * 64;

  unsigned Levels() const noexcept { return static_cast<unsigned>(levelStart_.size() - 1); }
  std::size_t LevelCount(unsigned level) const noexcept {
    return levelStart_[level + 1] - levelStart_[level];
  }

  // Stable LSD radix sort by bits 32 ... 63, eight at a time.
  static void RadixSortUpperHalf(std::vector<std::uint64_t>& a) {
    std::vector<std::uint64_t> tmp(a.size());
    for (int shift = 32; shift < 64; shift += 8) {
      std::size_t count[257] = {};
      for (std::uint64_t x : a) ++count[((x >> shift) & 0xff) + 1];
      for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
      for (std::uint64_t x : a) tmp[count[(x >> shift) & 0xff]++] = x;
      a.swap(tmp);
    }
  }

  static std::uint32_t Scale(double v) noexcept {
    if (!(v > 0)) return 0;
    if (v >= 65535.0) return 65535;
    return static_cast<std::uint32_t>(v);
  }

  // Position of (x, y) on the Hilbert curve through a 65536 x 65536 grid.
  static std::uint64_t Hilbert(std::uint32_t x, std::uint32_t y) noexcept {
    std::uint64_t d = 0;
    for (std::uint32_t s = 1u << 15; s > 0; s >>= 1) {
      const std::uint32_t rx = (x & s) ? 1 : 0;
      const std::uint32_t ry = (y & s) ? 1 : 0;
      d += std::uint64_t{s} * s * ((3 * rx) ^ ry);
      if (ry == 0) {
        if (rx == 1) {
          x = 65535 - x;
          y = 65535 - y;
        }
        std::swap(x, y);
      }
    }
    return d;
  }

  std::vector<unsigned> order_;  // item of each level-0 entry
  std::vector<unsigned> loose_;
  std::vector<PlanBox> boxes_;
  std::vector<std::size_t> levelStart_;
};

// Segments filed by height: a horizontal line at height y meets only the
// segments of the bucket holding y. Each entry carries a copy of what the
// queries read of its segment (its plan end points, say), so that a stab
// reads one contiguous run. Items
// are filed in every bucket their (finite) height range covers; the bucket
// of a height is a monotonic function of it, so a range holding y is always
// filed in y's bucket. Items with a range that is not finite are kept apart.
// A segment's plan end points: 32 bytes, two to a cache line.
struct SegmentEnds {
  double AX, AY, BX, BY;
};

template <class EntryType>
class BasicHeightBuckets {
 public:
  using Entry = EntryType;

  // ranges[i] = (low, high) of item i; entry(i) its entry.
  template <class MakeEntry>
  void Build(const std::vector<std::pair<double, double>>& ranges, MakeEntry&& entry) {
    const unsigned n = static_cast<unsigned>(ranges.size());
    double y0 = std::numeric_limits<double>::infinity(), y1 = -y0, sumH = 0;
    unsigned filed = 0;
    for (unsigned i = 0; i < n; ++i) {
      const auto [lo, hi] = ranges[i];
      if (!(std::isfinite(lo) && std::isfinite(hi))) {
        loose_.push_back(i);
        continue;
      }
      y0 = std::min(y0, lo);
      y1 = std::max(y1, hi);
      sumH += hi - lo;
      ++filed;
    }
    if (filed == 0) return;
    y0_ = y0;
    const double h = y1 - y0;
    // About one bucket per four items (measured: fewer, longer runs beat
    // more, shorter ones once the buckets fall out of the caches), fewer
    // when the items are tall: at most about four entries per item in all.
    double cell = filed > 0 && h > 0 && std::isfinite(h) ? 4.0 * h / filed : 1.0;
    const double limit = 4.0 * filed + 16.0;
    // Entry positions are 32-bit: chains of more than about a billion
    // segments cannot be indexed this way.
    if (limit > 4294967295.0) throw KelExpNoMem("", __LINE__, KELLIB_FILE);
    if (std::isfinite(h)) {
      while (sumH / cell + filed > limit) cell *= 2;
      count_ = static_cast<unsigned>(std::min(h / cell, double(filed) + 1.0)) + 1;
      perCell_ = 1.0 / cell;
    } else {
      count_ = 1;  // coordinates near the ends of the double range
      perCell_ = 0;
    }
    start_.assign(count_ + 1, 0);
    for (unsigned i = 0; i < n; ++i) {
      const auto [lo, hi] = ranges[i];
      if (!(std::isfinite(lo) && std::isfinite(hi))) continue;
      for (unsigned c = Bucket(lo), e = Bucket(hi); c <= e; ++c) ++start_[c + 1];
    }
    for (unsigned c = 0; c < count_; ++c) start_[c + 1] += start_[c];
    entries_.resize(start_[count_]);
    items_.resize(start_[count_]);
    std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
    for (unsigned i = 0; i < n; ++i) {
      const auto [lo, hi] = ranges[i];
      if (!(std::isfinite(lo) && std::isfinite(hi))) continue;
      const Entry made = entry(i);
      for (unsigned c = Bucket(lo), e = Bucket(hi); c <= e; ++c) {
        items_[fill[c]] = i;
        entries_[fill[c]++] = made;
      }
    }
  }

  // Calls visit(entry) for every filed item whose range may hold y (a
  // superset: the caller decides), in no particular order.
  template <class Visit>
  void Stab(double y, Visit&& visit) const {
    if (count_ == 0) return;
    const unsigned c = Bucket(y);
    for (std::uint32_t k = start_[c]; k < start_[c + 1]; ++k) visit(entries_[k]);
  }

  // The same, handing out the item numbers.
  template <class Visit>
  void StabItems(double y, Visit&& visit) const {
    if (count_ == 0) return;
    const unsigned c = Bucket(y);
    for (std::uint32_t k = start_[c]; k < start_[c + 1]; ++k) visit(items_[k]);
  }

  const std::vector<unsigned>& Loose() const noexcept { return loose_; }

  std::size_t MemoryBytes() const noexcept {
    return entries_.capacity() * sizeof(Entry) + items_.capacity() * sizeof(std::uint32_t) +
           start_.capacity() * sizeof(std::uint32_t) + loose_.capacity() * sizeof(unsigned);
  }

 private:
  unsigned Bucket(double y) const noexcept {
    const double f = std::floor((y - y0_) * perCell_);
    if (!(f > 0)) return 0;
    if (f >= double(count_ - 1)) return count_ - 1;
    return static_cast<unsigned>(f);
  }

  double y0_ = 0, perCell_ = 0;
  unsigned count_ = 0;
  std::vector<std::uint32_t> start_;  // at most about 4 n + 16 entries
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> items_;
  std::vector<unsigned> loose_;
};

using HeightBuckets = BasicHeightBuckets<SegmentEnds>;

}  // namespace KelLib::detail
