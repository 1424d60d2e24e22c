#pragma once
// A static packed R-tree over plan boxes.
//
// The items are ordered once (by the Hilbert value of their box centres, or
// in tiles) and packed bottom-up into nodes of 16; all boxes live in one
// flat array, level after level, so a query touches no allocation and the
// tree is not changed after it is built, but for Renumber and Hide, which
// its owner calls while nobody queries: any number of threads may query it
// at once. Items whose box is not finite on every side are not filed; the
// tree keeps them in a separate list (Loose) for the queries to consider.
#include <kellib/index/CurveOrder.h>
#include <kellib/index/PlanBox.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace KelLib {

namespace detail {
// Asks the system to back a large array, reserved and about to be filled,
// with huge pages: a bulk build fills a few hundred megabytes once, and
// taking them 4 KB at a time costs a page fault each. A hint, nothing
// more: no effect elsewhere than on Linux, nor on small arrays.
template <class T>
void AdviseLarge(const std::vector<T>& v) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t Huge = std::uintptr_t{2} << 20;
  const std::size_t bytes = v.capacity() * sizeof(T);
  if (bytes < 4 * Huge) return;
  const auto start = reinterpret_cast<std::uintptr_t>(v.data());
  const std::uintptr_t from = (start + Huge - 1) & ~(Huge - 1);
  const std::uintptr_t to = (start + bytes) & ~(Huge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)v;
#endif
}
}  // namespace detail

class PackedRTree {
 public:
  static constexpr unsigned NodeSize = 16;
  static_assert(NodeSize <= 32, "a node's tests are gathered in 32 bits");

  PackedRTree() = default;

  // How the items are ordered before they are packed into nodes: along the
  // Hilbert curve through their box centres (quick to sort), or in tiles
  // (sort-tile-recursive: every node's items, and every node's children,
  // cut into slices along X and then along Y; the nodes are nearly square
  // and overlap less, which saves queries a third of their box tests at
  // some cost in the build).
  enum class Packing { Hilbert, Tiles };

  void Build(const std::vector<PlanBox>& boxes, Packing packing = Packing::Hilbert) {
    order_.clear();
    loose_.clear();
    boxes_.clear();
    levelStart_.clear();
    renumbered_ = false;
    double x0 = Inf, x1 = -Inf, y0 = Inf, y1 = -Inf;
    for (unsigned i = 0; i < boxes.size(); ++i) {
      const PlanBox& b = boxes[i];
      if (!Finite(b)) {
        loose_.push_back(i);
        continue;
      }
      x0 = std::min(x0, b.MinX);
      x1 = std::max(x1, b.MaxX);
      y0 = std::min(y0, b.MinY);
      y1 = std::max(y1, b.MaxY);
    }
    if (loose_.size() == boxes.size()) return;
    if (packing == Packing::Tiles) {
      TileOrder(boxes, x0, y0);
    } else {
      HilbertOrder(boxes, x0, x1, y0, y1);
    }
    // Level 0: the items' boxes in sorted order; each level above boxes
    // groups of NodeSize entries of the level below.
    // (Exactly: the rounding up of every level may pass n / (NodeSize - 1),
    // and a reserve one short would double the array.)
    std::size_t total = 0;
    for (std::size_t count = order_.size(); count > 1; count = (count + NodeSize - 1) / NodeSize)
      total += count;
    boxes_.reserve(total + 1);
    detail::AdviseLarge(boxes_);
    for (std::size_t k = 0; k < order_.size(); ++k) {
      // A scattered read: fetch ahead.
      if (k + 16 < order_.size()) __builtin_prefetch(&boxes[order_[k + 16]]);
      boxes_.push_back(boxes[order_[k]]);
    }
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

  // From now on the filed items are numbered by their place in the tree
  // (0 ... Filed() - 1) and the loose ones after them, in their old order.
  // Returns the old number of each new one, so that the caller can store
  // its items in the tree's order: a query then reads them one after the
  // other, as it reads the boxes.
  std::vector<unsigned> Renumber() {
    std::vector<unsigned> old = std::move(order_);
    order_.clear();
    const unsigned filed = static_cast<unsigned>(old.size());
    old.insert(old.end(), loose_.begin(), loose_.end());
    for (std::size_t k = 0; k < loose_.size(); ++k) loose_[k] = filed + static_cast<unsigned>(k);
    renumbered_ = true;
    return old;
  }
  std::size_t Filed() const noexcept { return levelStart_.empty() ? 0 : levelStart_[1]; }
  // The box of filed item `item` after Renumber.
  const PlanBox& ItemBox(unsigned item) const noexcept { return boxes_[item]; }
  // After Renumber: no query hands out filed item `item` any more (its box
  // becomes not-a-number, which meets nothing, not even an unbounded
  // window, and lies at no distance). The boxes above it stay as they are.
  void Hide(unsigned item) noexcept {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    boxes_[item] = {nan, nan, nan, nan};
  }

  // Calls visit(item) for every filed item whose box meets `query`, in no
  // particular order.
  template <class Visit>
  void Search(const PlanBox& query, Visit&& visit) const {
    SearchFetching(query, visit, [](unsigned) {});
  }

  // As Search, but fetch(item) is called for every item of a lowest node
  // before its boxes are tested: room for the caller to fetch what visit
  // will read while the boxes come in.
  template <class Visit, class Fetch>
  void SearchFetching(const PlanBox& query, Visit&& visit, Fetch&& fetch) const {
    // Without branches: near the edges of the window half the tests go
    // either way, and a mispredicted jump costs more than the test.
    SearchIfFetching(
        [&](const PlanBox& b) {
          return (b.MinX <= query.MaxX) & (query.MinX <= b.MaxX) & (b.MinY <= query.MaxY) &
                 (query.MinY <= b.MaxY);
        },
        visit, fetch);
  }

  // Calls visit(item) for every filed item whose box passes `meets`, in no
  // particular order. `meets` must pass every box that holds a box it
  // passes (as "meets a region" does): nodes are tested with it too.
  template <class Meets, class Visit>
  void SearchIf(Meets&& meets, Visit&& visit) const {
    SearchIfFetching(meets, visit, [](unsigned) {});
  }

  // SearchIf with fetch(item) called as SearchFetching calls it.
  template <class Meets, class Visit, class Fetch>
  void SearchIfFetching(Meets&& meets, Visit&& visit, Fetch&& fetch) const {
    if (Filed() == 0 || !meets(boxes_[levelStart_[Levels() - 1]])) return;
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
        visit(Item(e.index));
        continue;
      }
      const std::size_t first = e.index * NodeSize;
      const std::size_t last = std::min(LevelCount(e.level - 1), first + NodeSize);
      const PlanBox* child = &boxes_[levelStart_[e.level - 1]];
      if (e.level == 1)
        for (std::size_t k = first; k < last; ++k) fetch(Item(k));
      // All the children's tests first, then the ones that passed.
      unsigned passed = 0;
      for (std::size_t k = first; k < last; ++k)
        passed |= static_cast<unsigned>(meets(child[k])) << (k - first);
      for (; passed != 0; passed &= passed - 1) {
        const std::size_t k = first + static_cast<unsigned>(__builtin_ctz(passed));
        if (e.level == 1) {
          visit(Item(k));  // the items themselves, in place
          continue;
        }
        // Every node on the stack is read: fetch its children's boxes now.
        Prefetch(e.level - 1, k);
        stack[top++] = {e.level - 1, k};
      }
    }
  }

  // Branch and bound towards the plan point (px, py): calls leaf(item) for
  // filed items, nearest subtrees first, skipping every box whose squared
  // distance exceeds bound2() (read afresh at each step, so leaf may shrink
  // it). A good first bound (leaf called beforehand) saves most of the work.
  template <class Leaf, class Bound2>
  void Nearest(double px, double py, Leaf&& leaf, Bound2&& bound2) const {
    const auto none = [](unsigned, int) {};
    NearestSearch<false>(px, py, none, leaf, bound2);
  }

  // As Nearest, but the items of each lowest node come nearest box first
  // (equal distances in tree order); fetch(item, 0) is called for every
  // item of the node before its boxes are read, and fetch(item, 1) for
  // those within the bound before the first of them comes to leaf: room
  // for the caller to fetch what leaf will read, in two steps (the second
  // may read what the first fetched), so that the waits for memory
  // overlap.
  template <class Fetch, class Leaf, class Bound2>
  void NearestFetching(double px, double py, Fetch&& fetch, Leaf&& leaf, Bound2&& bound2) const {
    NearestSearch<true>(px, py, fetch, leaf, bound2);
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

  static bool Finite(const PlanBox& b) noexcept {
    return std::isfinite(b.MinX) && std::isfinite(b.MaxX) && std::isfinite(b.MinY) &&
           std::isfinite(b.MaxY);
  }

  void HilbertOrder(const std::vector<PlanBox>& boxes, double x0, double x1, double y0, double y1) {
    // Hilbert value (32 bits) above the item number: one radix sort by the
    // upper half orders by value, equal values in item order.
    std::vector<std::uint64_t> keyed;
    keyed.reserve(boxes.size() - loose_.size());
    const double sx = x1 > x0 ? 65535.0 / (x1 - x0) : 0.0;
    const double sy = y1 > y0 ? 65535.0 / (y1 - y0) : 0.0;
    for (unsigned i = 0; i < boxes.size(); ++i) {
      const PlanBox& b = boxes[i];
      if (!Finite(b)) continue;
      // Centres relative to the lower corner: no cancellation at grid coordinates.
      const double cx = ((b.MinX - x0) + (b.MaxX - x0)) * 0.5;
      const double cy = ((b.MinY - y0) + (b.MaxY - y0)) * 0.5;
      keyed.push_back(std::uint64_t{HilbertKey(GridCell(cx * sx), GridCell(cy * sy))} << 32 | i);
    }
    SortByUpperHalf(keyed);
    order_.resize(keyed.size());
    for (std::size_t k = 0; k < keyed.size(); ++k) order_[k] = static_cast<unsigned>(keyed[k]);
  }

  // A box centre, relative to the lower corner of all (single precision
  // serves for an order).
  struct Centre {
    float X, Y;
    unsigned Item;
  };

  // A centre offset (not negative) in single precision; beyond its range
  // infinite.
  static float Narrow(double v) noexcept {
    return v < std::numeric_limits<float>::max() ? static_cast<float>(v)
                                                 : std::numeric_limits<float>::infinity();
  }

  void TileOrder(const std::vector<PlanBox>& boxes, double x0, double y0) {
    std::vector<Centre> c;
    c.reserve(boxes.size() - loose_.size());
    detail::AdviseLarge(c);
    for (unsigned i = 0; i < boxes.size(); ++i) {
      const PlanBox& b = boxes[i];
      if (!Finite(b)) continue;
      c.push_back({Narrow(((b.MinX - x0) + (b.MaxX - x0)) * 0.5),
                   Narrow(((b.MinY - y0) + (b.MaxY - y0)) * 0.5), i});
    }
    // Items per child of the root: the least power of NodeSize whose
    // NodeSize-fold holds them all.
    std::size_t capacity = 1;
    while (capacity * NodeSize < c.size()) capacity *= NodeSize;
    std::vector<Centre> scratch;
    scratch.reserve(c.size());
    detail::AdviseLarge(scratch);
    scratch.resize(c.size());
    Tile(c.data(), scratch.data(), c.size(), capacity);
    order_.reserve(c.size());
    detail::AdviseLarge(order_);
    order_.resize(c.size());
    for (std::size_t k = 0; k < c.size(); ++k) order_[k] = c[k].Item;
  }

  // Orders n centres for a subtree whose children hold `capacity` items
  // each: slices along X of whole children, each cut along Y into the
  // children, each child ordered the same way. Every child but the last
  // is full, so that the groups the packing makes are these children.
  // The X cut moves the centres to scratch, the Y cuts bring them back.
  static void Tile(Centre* c, Centre* scratch, std::size_t n, std::size_t capacity) {
    if (capacity == 1 || n <= NodeSize) return;
    const std::size_t children = (n + capacity - 1) / capacity;
    std::size_t slices = 1;
    while (slices * slices < children) ++slices;
    const std::size_t perSlice = (children + slices - 1) / slices * capacity;
    Cut(c, scratch, n, perSlice, &Centre::X);
    for (std::size_t s = 0; s < n; s += perSlice) {
      const std::size_t end = std::min(n, s + perSlice);
      Cut(scratch + s, c + s, end - s, capacity, &Centre::Y);
      // The slice's part of scratch is free again: the children's.
      for (std::size_t t = s; t < end; t += capacity)
        Tile(c + t, scratch + t, std::min(end, t + capacity) - t, capacity / NodeSize);
    }
  }

  // Moves n centres from `from` to `to` so that at every multiple of
  // `part` none before it has a larger coordinate than any after it. A
  // count of the centres in buckets by the coordinate (no comparisons to
  // mispredict) finds the bucket of each cut; one pass then moves every
  // centre into its group (the buckets between two cuts, or a bucket with
  // a cut inside), a few places to write to instead of a place a bucket,
  // and a selection within each bucket with a cut does the rest.
  static void Cut(const Centre* from, Centre* to, std::size_t n, std::size_t part,
                  float Centre::*axis) {
    if (part >= n) {
      std::copy(from, from + n, to);
      return;
    }
    const auto less = [axis](const Centre& a, const Centre& b) { return a.*axis < b.*axis; };
    float lo = from[0].*axis, hi = lo;
    for (std::size_t i = 1; i < n; ++i) {
      lo = std::min(lo, from[i].*axis);
      hi = std::max(hi, from[i].*axis);
    }
    // About four centres a bucket.
    constexpr std::size_t MaxBuckets = 2048;
    const std::size_t buckets = std::clamp<std::size_t>(n / 4, 16, MaxBuckets);
    const double scale = hi > lo ? static_cast<double>(buckets - 1) / (static_cast<double>(hi) - lo) : 0.0;
    const double top = static_cast<double>(buckets - 1);
    const auto bucket = [&](const Centre& e) {
      // Centres may be infinite (boxes near the ends of the range), and
      // then their differences not a number: those go to the ends.
      const double v = (static_cast<double>(e.*axis) - lo) * scale;
      if (!(v > 0)) return std::size_t{0};
      return v >= top ? buckets - 1 : static_cast<std::size_t>(v);
    };
    std::size_t start[MaxBuckets + 1];
    std::fill(start, start + buckets + 1, std::size_t{0});
    for (std::size_t i = 0; i < n; ++i) ++start[bucket(from[i]) + 1];
    for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
    // A group starts at every bucket with a cut inside (each such bucket
    // a group of its own), after it, and at every bucket that a cut
    // starts.
    bool cutInside[MaxBuckets], cutBefore[MaxBuckets];
    std::fill(cutInside, cutInside + buckets, false);
    std::fill(cutBefore, cutBefore + buckets, false);
    for (std::size_t p = part; p < n; p += part) {
      const std::size_t b =
          static_cast<std::size_t>(std::upper_bound(start, start + buckets + 1, p) - start) - 1;
      if (start[b] < p)
        cutInside[b] = true;
      else
        cutBefore[b] = true;
    }
    unsigned short group[MaxBuckets];
    std::size_t next[MaxBuckets];
    std::size_t groups = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
      if (b == 0 || cutBefore[b] || cutInside[b] || cutInside[b - 1]) next[groups++] = start[b];
      group[b] = static_cast<unsigned short>(groups - 1);
    }
    for (std::size_t i = 0; i < n; ++i) to[next[group[bucket(from[i])]]++] = from[i];
    // Groups are ordered among themselves; a cut inside a bucket needs a
    // selection there (after the cut before it, in the same bucket).
    std::size_t done = 0;
    for (std::size_t p = part; p < n; p += part) {
      const std::size_t b =
          static_cast<std::size_t>(std::upper_bound(start, start + buckets + 1, p) - start) - 1;
      const std::size_t first = std::max(start[b], done);
      if (first < p && p < start[b + 1]) std::nth_element(to + first, to + p, to + start[b + 1], less);
      done = p;
    }
  }

  template <bool Fetching, class Fetch, class Leaf, class Bound2>
  void NearestSearch(double px, double py, const Fetch& fetch, Leaf& leaf, Bound2& bound2) const {
    if (Filed() == 0) return;
    QueueEntry stack[StackSize];
    int top = 0;
    stack[top++] = {0.0, Levels() - 1, 0};
    while (top > 0) {
      const QueueEntry e = stack[--top];
      if (e.d2 > bound2()) continue;
      if (e.level == 0) {
        leaf(Item(e.index));
        continue;
      }
      const std::size_t first = e.index * NodeSize;
      const std::size_t last = std::min(LevelCount(e.level - 1), first + NodeSize);
      const PlanBox* child = &boxes_[levelStart_[e.level - 1]];
      if (e.level == 1 && !Fetching) {
        // The items themselves, in place.
        for (std::size_t k = first; k < last; ++k)
          if (BoxDistance2(child[k], px, py) <= bound2()) leaf(Item(k));
        continue;
      }
      QueueEntry kids[NodeSize];
      unsigned nk = 0;
      const double limit = bound2();
      // The first step for every item of a lowest node before its boxes
      // are read: the two waits overlap.
      if (e.level == 1)
        for (std::size_t k = first; k < last; ++k) fetch(Item(k), 0);
      for (std::size_t k = first; k < last; ++k) {
        const double d2 = BoxDistance2(child[k], px, py);
        if (d2 <= limit) kids[nk++] = {d2, e.level - 1, k};
      }
      if (e.level == 1) {
        // Nearest first (stable: equal distances in tree order), each put
        // at its rank, counted without a jump: the distances are in no
        // order, and an insertion sort mispredicts half its steps.
        QueueEntry sorted[NodeSize];
        for (unsigned k = 0; k < nk; ++k) {
          unsigned rank = 0;
          for (unsigned j = 0; j < nk; ++j)
            rank += (kids[j].d2 < kids[k].d2) | ((kids[j].d2 == kids[k].d2) & (j < k));
          sorted[rank] = kids[k];
        }
        for (unsigned k = 0; k < nk; ++k) fetch(Item(sorted[k].index), 1);
        for (unsigned k = 0; k < nk; ++k)
          if (sorted[k].d2 <= bound2()) leaf(Item(sorted[k].index));
        continue;
      }
      if constexpr (Fetching) {
        // The nearest last onto the stack, so that it is looked at next;
        // the others as they come. Few of them pass the bound by the time
        // they are taken off, and ordering them all (all sixteen, on the
        // way down, before there is a bound) cost more than it saved.
        unsigned nearest = 0;
        for (unsigned k = 1; k < nk; ++k)
          if (kids[k].d2 < kids[nearest].d2) nearest = k;
        for (unsigned k = 0; k < nk; ++k)
          if (k != nearest) stack[top++] = kids[k];
        if (nk > 0) stack[top++] = kids[nearest];
        continue;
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

  // Fetches the children's boxes of node `index` of `level` (> 0).
  void Prefetch(unsigned level, std::size_t index) const noexcept {
    const char* p = reinterpret_cast<const char*>(&boxes_[levelStart_[level - 1] + index * NodeSize]);
    const std::size_t count = std::min<std::size_t>(NodeSize, LevelCount(level - 1) - index * NodeSize);
    for (std::size_t b = 0; b < count * sizeof(PlanBox); b += 64) __builtin_prefetch(p + b);
  }
  unsigned Item(std::size_t place) const noexcept {
    return renumbered_ ? static_cast<unsigned>(place) : order_[place];
  }
  unsigned Levels() const noexcept { return static_cast<unsigned>(levelStart_.size() - 1); }
  std::size_t LevelCount(unsigned level) const noexcept {
    return levelStart_[level + 1] - levelStart_[level];
  }

  std::vector<unsigned> order_;  // item of each level-0 entry
  std::vector<unsigned> loose_;
  std::vector<PlanBox> boxes_;
  std::vector<std::size_t> levelStart_;
  bool renumbered_ = false;
};

}  // namespace KelLib
