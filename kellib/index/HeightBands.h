#pragma once
// Segments filed by height for the horizontal stabs of point-in-polygon
// tests.
//
// The heights are cut into bands of equal height. A short segment, whose
// range ends at most one band above the band of its low end, is filed once,
// in that band; a taller one is filed in every band its range covers. Each
// band keeps its short ones that end in it first, then its tall ones, then
// its short ones that reach into the next band: a stab at height y reads
// the band of y and, just before it in memory, the ones of the band below
// that reach up into it, one contiguous run whose ends one look-up gives.
// Each entry is a copy of what the queries read of the segment, so no item
// numbers are kept. A stab hands out every segment whose range holds y, and
// some others; never one twice. Segments with a range that is not finite
// are kept apart, by number.
#include <kellib/Kel/KelExceptions.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace KelLib {

template <class Entry>
class HeightBands {
 public:
  // range(i) = (low, high) of segment i and entry(i) its entry, i < n.
  template <class Range, class MakeEntry>
  void Build(unsigned n, Range&& range, MakeEntry&& entry) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double y0 = inf, y1 = -inf, sumH = 0;
    unsigned filed = 0;
    for (unsigned i = 0; i < n; ++i) {
      const auto [lo, hi] = range(i);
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
    // About one band per four segments, fewer when they are tall: at most
    // about four entries per segment in all.
    double cell = h > 0 && std::isfinite(h) ? 4.0 * h / filed : 1.0;
    const double limit = 4.0 * filed + 16.0;
    // Entry positions are 32-bit.
    if (limit > 4294967295.0) throw KelExpNoMem("", __LINE__, KELLIB_FILE);
    if (std::isfinite(h)) {
      while (sumH / cell + filed > limit) cell *= 2;
      count_ = static_cast<unsigned>(std::min(h / cell, double(filed) + 1.0)) + 1;
      perCell_ = 1.0 / cell;
    } else {
      count_ = 1;  // coordinates near the ends of the double range
      perCell_ = 0;
    }
    // Per band: its own short ones, its tall ones and its reaching ones.
    std::vector<std::uint32_t> own(count_, 0), tall(count_, 0), reaching(count_, 0);
    for (unsigned i = 0; i < n; ++i) {
      const auto [lo, hi] = range(i);
      if (!(std::isfinite(lo) && std::isfinite(hi))) continue;
      const unsigned b = Band(lo), e = Band(hi);
      if (e == b)
        ++own[b];
      else if (e == b + 1)
        ++reaching[b];
      else
        for (unsigned c = b; c <= e; ++c) ++tall[c];
    }
    std::vector<std::uint32_t> ownAt(count_), tallAt(count_), reachAt(count_);
    std::uint32_t at = 0;
    for (unsigned c = 0; c < count_; ++c) {
      ownAt[c] = at;
      tallAt[c] = at += own[c];
      reachAt[c] = at += tall[c];
      at += reaching[c];
    }
    runs_.resize(count_);
    for (unsigned c = 0; c < count_; ++c)
      runs_[c] = {c > 0 ? reachAt[c - 1] : 0, c + 1 < count_ ? ownAt[c + 1] : at};
    entries_.resize(at);
    for (unsigned i = 0; i < n; ++i) {
      const auto [lo, hi] = range(i);
      if (!(std::isfinite(lo) && std::isfinite(hi))) continue;
      const unsigned b = Band(lo), e = Band(hi);
      if (e == b) {
        entries_[ownAt[b]++] = entry(i);
      } else if (e == b + 1) {
        entries_[reachAt[b]++] = entry(i);
      } else {
        const Entry made = entry(i);
        for (unsigned c = b; c <= e; ++c) entries_[tallAt[c]++] = made;
      }
    }
  }

  // Calls visit(entry) for every filed segment whose range may hold y (a
  // superset: the caller decides), each once, in no particular order.
  template <class Visit>
  void Stab(double y, Visit&& visit) const {
    if (count_ == 0) return;
    const Run run = runs_[Band(y)];
    for (std::uint32_t k = run.begin; k < run.end; ++k) visit(entries_[k]);
  }

  // Segments with a range that is not finite, by number, in ascending order.
  const std::vector<unsigned>& Loose() const noexcept { return loose_; }

  std::size_t MemoryBytes() const noexcept {
    return entries_.capacity() * sizeof(Entry) + runs_.capacity() * sizeof(Run) +
           loose_.capacity() * sizeof(unsigned);
  }

 private:
  // Monotonic in y, so a range holding y has its low end's band at or
  // below y's and its high end's at or above.
  unsigned Band(double y) const noexcept {
    const double f = std::floor((y - y0_) * perCell_);
    if (!(f > 0)) return 0;
    if (f >= double(count_ - 1)) return count_ - 1;
    return static_cast<unsigned>(f);
  }

  double y0_ = 0, perCell_ = 0;
  unsigned count_ = 0;
  // Where a stab at a band reads: from the first of the band below's
  // reaching ones to the last of its own reaching ones.
  struct Run {
    std::uint32_t begin, end;
  };
  std::vector<Run> runs_;
  std::vector<Entry> entries_;
  std::vector<unsigned> loose_;
};

}  // namespace KelLib
