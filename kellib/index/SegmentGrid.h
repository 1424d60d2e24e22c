#pragma once
// A uniform grid over the crossing reach of the segments of one chain.
//
// The grid files the segments' reach boxes (PlanBox::Reach); a query
// collects the segments filed in the cells it covers and hands them out in
// ascending order: exactly the order of a plain loop over all segments, with
// the segments that cannot meet the query left out. Segments that reach down
// without limit are kept ordered by X rather than in the grid.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/index/PlanBox.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace KelLib {

class SegmentGrid {
 public:
  // Indexes the segments v[i] -> v[i + 1], i = 0 … n - 2.
  SegmentGrid(const Point3d* v, unsigned n) : segments_(n < 2 ? 0 : n - 1) {
    reach_.reserve(segments_);
    for (unsigned i = 0; i < segments_; ++i) reach_.push_back(PlanBox::Reach(v[i], v[i + 1]));
    BuildGrid();
    stamp_.assign(segments_, 0);
  }

  // Calls visit(i) for every segment i whose reach meets `query`, in
  // ascending order of i. Not reentrant: one query at a time.
  template <class Visit>
  void ForEachCandidate(const PlanBox& query, Visit&& visit) {
    if (!Bounded(query)) {
      // Unbounded on a side other than the bottom: look at every segment.
      for (unsigned i = 0; i < segments_; ++i)
        if (reach_[i].Meets(query)) visit(i);
      return;
    }
    found_.clear();
    if (++query_ == 0) {  // the stamps wrapped round: start them afresh
      std::fill(stamp_.begin(), stamp_.end(), 0u);
      query_ = 1;
    }
    if (query.MaxX >= x0_ && query.MinX <= x1_ && query.MaxY >= y0_ && query.MinY <= y1_) {
      const unsigned cx0 = Column(query.MinX), cx1 = Column(query.MaxX);
      const unsigned cy0 = Row(query.MinY), cy1 = Row(query.MaxY);
      for (unsigned cy = cy0; cy <= cy1; ++cy)
        for (unsigned cx = cx0; cx <= cx1; ++cx) {
          const std::size_t c = std::size_t{cy} * nx_ + cx;
          for (std::size_t k = start_[c]; k < start_[c + 1]; ++k) Consider(entries_[k], query);
        }
    }
    for (unsigned i : loose_) Consider(i, query);
    // Segments reaching down without limit, by their left edge.
    auto tall = std::lower_bound(tall_.begin(), tall_.end(), query.MinX - tallWidth_,
                                 [&](unsigned i, double x) { return reach_[i].MinX < x; });
    for (; tall != tall_.end() && reach_[*tall].MinX <= query.MaxX; ++tall) Consider(*tall, query);
    std::sort(found_.begin(), found_.end());
    for (unsigned i : found_) visit(i);
  }

 private:
  // A query box that is finite except, perhaps, for an unlimited bottom.
  static bool Bounded(const PlanBox& b) noexcept {
    return std::isfinite(b.MinX) && std::isfinite(b.MaxX) && std::isfinite(b.MaxY) &&
           !std::isnan(b.MinY);
  }

  // Filed in the grid: finite on every side.
  static bool Filed(const PlanBox& b) noexcept { return Bounded(b) && std::isfinite(b.MinY); }

  void Consider(unsigned i, const PlanBox& query) {
    if (stamp_[i] == query_) return;
    stamp_[i] = query_;
    if (reach_[i].Meets(query)) found_.push_back(i);
  }

  unsigned Column(double x) const noexcept { return Cell(x, x0_, nx_); }
  unsigned Row(double y) const noexcept { return Cell(y, y0_, ny_); }
  unsigned Cell(double c, double origin, unsigned count) const noexcept {
    const double f = std::floor((c - origin) * perCell_);
    if (!(f > 0)) return 0;
    if (f >= double(count - 1)) return count - 1;
    return static_cast<unsigned>(f);
  }

  // A uniform grid over the reach boxes, with about one cell per segment and
  // cells no smaller than a typical segment; each segment is filed in every
  // cell its reach box covers. The segments that reach down without limit
  // are kept in a list ordered by their left edge instead, and segments with
  // a box unbounded in any other direction are looked at for every query.
  void BuildGrid() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    x0_ = y0_ = inf;
    x1_ = y1_ = -inf;
    double sumW = 0, sumH = 0;
    unsigned gridded = 0;
    for (unsigned i = 0; i < segments_; ++i) {
      const PlanBox& b = reach_[i];
      if (!Bounded(b)) {
        loose_.push_back(i);
        continue;
      }
      if (!std::isfinite(b.MinY)) {
        tall_.push_back(i);
        tallWidth_ = std::max(tallWidth_, b.MaxX - b.MinX);
        continue;
      }
      x0_ = std::min(x0_, b.MinX);
      x1_ = std::max(x1_, b.MaxX);
      y0_ = std::min(y0_, b.MinY);
      y1_ = std::max(y1_, b.MaxY);
      sumW += b.MaxX - b.MinX;
      sumH += b.MaxY - b.MinY;
      ++gridded;
    }
    std::stable_sort(tall_.begin(), tall_.end(),
                     [&](unsigned a, unsigned b) { return reach_[a].MinX < reach_[b].MinX; });
    if (gridded == 0) return;
    const double w = x1_ - x0_, h = y1_ - y0_;
    if (!std::isfinite(w) || !std::isfinite(h)) {
      // Coordinates near the ends of the double range: one cell holds all.
      perCell_ = 0;
      nx_ = ny_ = 1;
      cells_ = 1;
      FileSegments();
      return;
    }
    const double typical = std::max(sumW, sumH) / gridded;
    double cell = std::sqrt(w * h / gridded);
    if (!(cell >= typical)) cell = typical;
    if (!(cell > 0) || !std::isfinite(cell)) cell = std::max({w, h, 1.0});
    // At most about four cells per segment, whatever the spread.
    const double limit = 4.0 * gridded + 16.0;
    while ((std::floor(w / cell) + 1) * (std::floor(h / cell) + 1) > limit) cell *= 2;
    perCell_ = 1.0 / cell;
    nx_ = static_cast<unsigned>(std::floor(w / cell)) + 1;
    ny_ = static_cast<unsigned>(std::floor(h / cell)) + 1;
    cells_ = std::size_t{nx_} * ny_;
    FileSegments();
  }

  void FileSegments() {
    // Counting pass, then filing in ascending segment order; each gridded
    // segment's cell range is worked out once.
    struct Span {
      unsigned cx0, cx1, cy0, cy1;
    };
    std::vector<Span> spans(segments_);
    start_.assign(cells_ + 1, 0);
    for (unsigned i = 0; i < segments_; ++i) {
      const PlanBox& b = reach_[i];
      if (!Filed(b)) continue;
      Span& sp = spans[i];
      sp = {Column(b.MinX), Column(b.MaxX), Row(b.MinY), Row(b.MaxY)};
      for (unsigned cy = sp.cy0; cy <= sp.cy1; ++cy)
        for (unsigned cx = sp.cx0; cx <= sp.cx1; ++cx) ++start_[std::size_t{cy} * nx_ + cx + 1];
    }
    for (std::size_t c = 0; c < cells_; ++c) start_[c + 1] += start_[c];
    entries_.resize(start_[cells_]);
    std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
    for (unsigned i = 0; i < segments_; ++i) {
      if (!Filed(reach_[i])) continue;
      const Span& sp = spans[i];
      for (unsigned cy = sp.cy0; cy <= sp.cy1; ++cy)
        for (unsigned cx = sp.cx0; cx <= sp.cx1; ++cx) entries_[fill[std::size_t{cy} * nx_ + cx]++] = i;
    }
  }

  unsigned segments_;
  std::vector<PlanBox> reach_;
  double x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0, perCell_ = 1;
  unsigned nx_ = 0, ny_ = 0;
  std::size_t cells_ = 0;
  std::vector<std::size_t> start_;
  std::vector<unsigned> entries_;
  std::vector<unsigned> loose_;
  std::vector<unsigned> tall_;  // by reach MinX
  double tallWidth_ = 0;
  std::vector<unsigned> stamp_;
  unsigned query_ = 0;
  std::vector<unsigned> found_;
};

}  // namespace KelLib
