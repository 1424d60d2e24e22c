#pragma once
// Items filed by height ranges, for horizontal stabs.
#include <kellib/Kel/KelExceptions.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace KelLib {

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

}  // namespace KelLib
