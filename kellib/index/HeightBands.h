#pragma once
// Segments filed by height for the horizontal stabs of point-in-polygon
// tests.
//
// The heights are cut into bands of equal height. A short segment, whose
// range ends at most one band above the band of its low end, is filed once,
// in that band, those that reach into the next band last: a stab at height
// y reads the band of y and, just before it in memory, the ones of the band
// below that reach up into it, one contiguous run. A taller segment is
// filed in every band its range covers, in a list of its own. Each entry is
// a copy of what the queries read of the segment, so that a stab reads
// contiguous runs and no item numbers are kept. A stab hands out every
// segment whose range holds y, and some others; never one twice. Segments
// with a range that is not finite are kept apart, by number.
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
    shortStart_.assign(count_ + 1, 0);
    std::vector<std::uint32_t> reaching(count_, 0);
    std::vector<std::uint32_t> tallCount(count_ + 1, 0);
    bool anyTall = false;
    for (unsigned i = 0; i < n; ++i) {
      const auto [lo, hi] = range(i);
      if (!(std::isfinite(lo) && std::isfinite(hi))) continue;
      const unsigned b = Band(lo), e = Band(hi);
      if (e <= b + 1) {
        ++shortStart_[b + 1];
        if (e > b) ++reaching[b];
        continue;
      }
      anyTall = true;
      for (unsigned c = b; c <= e; ++c) ++tallCount[c + 1];
    }
    for (unsigned c = 0; c < count_; ++c) shortStart_[c + 1] += shortStart_[c];
    reachStart_.resize(count_);
    for (unsigned c = 0; c < count_; ++c) reachStart_[c] = shortStart_[c + 1] - reaching[c];
    short_.resize(shortStart_[count_]);
    if (anyTall) {
      for (unsigned c = 0; c < count_; ++c) tallCount[c + 1] += tallCount[c];
      tallStart_ = std::move(tallCount);
      tall_.resize(tallStart_[count_]);
    }
    std::vector<std::uint32_t> fillShort(shortStart_.begin(), shortStart_.end() - 1);
    std::vector<std::uint32_t>& fillReaching = reaching;
    fillReaching = reachStart_;
    std::vector<std::uint32_t> fillTall;
    if (anyTall) fillTall.assign(tallStart_.begin(), tallStart_.end() - 1);
    for (unsigned i = 0; i < n; ++i) {
      const auto [lo, hi] = range(i);
      if (!(std::isfinite(lo) && std::isfinite(hi))) continue;
      const unsigned b = Band(lo), e = Band(hi);
      if (e <= b + 1) {
        short_[e > b ? fillReaching[b]++ : fillShort[b]++] = entry(i);
        continue;
      }
      const Entry made = entry(i);
      for (unsigned c = b; c <= e; ++c) tall_[fillTall[c]++] = made;
    }
  }

  // Calls visit(entry) for every filed segment whose range may hold y (a
  // superset: the caller decides), each once, in no particular order.
  template <class Visit>
  void Stab(double y, Visit&& visit) const {
    if (count_ == 0) return;
    const unsigned c = Band(y);
    // The short ones of the band below that reach up into y's, then those
    // filed in y's band.
    for (std::uint32_t k = c > 0 ? reachStart_[c - 1] : 0; k < shortStart_[c + 1]; ++k)
      visit(short_[k]);
    if (!tallStart_.empty())
      for (std::uint32_t k = tallStart_[c]; k < tallStart_[c + 1]; ++k) visit(tall_[k]);
  }

  // Segments with a range that is not finite, by number, in ascending order.
  const std::vector<unsigned>& Loose() const noexcept { return loose_; }

  std::size_t MemoryBytes() const noexcept {
    return (short_.capacity() + tall_.capacity()) * sizeof(Entry) +
           (shortStart_.capacity() + reachStart_.capacity() + tallStart_.capacity()) *
               sizeof(std::uint32_t) +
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
  std::vector<std::uint32_t> shortStart_;  // count_ + 1 offsets into short_
  std::vector<std::uint32_t> reachStart_;  // where each band's reaching ones begin
  std::vector<Entry> short_;
  std::vector<std::uint32_t> tallStart_;   // empty when no segment is tall
  std::vector<Entry> tall_;
  std::vector<unsigned> loose_;
};

}  // namespace KelLib
