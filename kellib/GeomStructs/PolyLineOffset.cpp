// Parallel curves of a polyline, with the trimming of the loops that an
// inward offset makes: self-crossings become vertices, the chain is cut at
// vertices it visits again, and loops running the wrong way are dropped.
//
// Both searches of the trimming are indexed rather than quadratic: the
// crossing search visits only the segments whose boxes meet (found through
// a tree over runs of neighbouring segments), and the search for a vertex that repeats an earlier one looks it up in a
// grid of plan cells. Both give the answers of the plain double loops.
#include <kellib/GeomStructs/PolyArray.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/detail/CrossingLoops.h>
#include <kellib/index/CurveOrder.h>
#include <kellib/index/PackedRTree.h>
#include <kellib/index/PlanBox.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/datastruct/Ordering.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace KelLib {

namespace {

// A corner vertex moves at most this many times the distance.
constexpr double CornerLimit = 25.0;
// The least growth step of the chain with inserted crossings.
constexpr unsigned InsertStep = 20;

// Plan coincidence of two vertices for the loop search (strict, 0.0001).
inline bool CoincideXY(const Point3d& a, const Point3d& b) noexcept {
  return std::fabs(a.X - b.X) < CoincidenceTolerance && std::fabs(a.Y - b.Y) < CoincidenceTolerance;
}

// Finds, for a vertex, the first later vertex that coincides with it in plan.
// Vertices are filed in square cells twice the tolerance wide, so any vertex
// within the tolerance lies in the cell of the query or the one beside it on
// each axis: at most two cells a side, three only where rounding at large
// coordinates widens the window past a cell. A hash of the occupied cells
// gives each cell's vertices as an ascending run of indices, filed in vertex
// order without a sort. Vertices with a coordinate that is not
// finite coincide with nothing; vertices too far out for exact cell numbers
// (and their queries) fall back to a plain scan.
class CoincidenceGrid {
 public:
  // Files the vertices with filed[i] set (all when filed is empty); a query
  // finds only filed vertices and must come from one.
  CoincidenceGrid(const Point3d* v, unsigned n, const std::vector<std::uint8_t>& filed) : v_(v) {
    const unsigned m = filed.empty()
                           ? n
                           : static_cast<unsigned>(std::count(filed.begin(), filed.end(), 1));
    unsigned slots = 16;
    while (slots < std::uint64_t{2} * m && slots < (1u << 31)) slots *= 2;
    mask_ = slots - 1;
    table_.assign(slots, 0);
    unsigned filterSlots = 64;
    while (filterSlots < std::uint64_t{4} * m && filterSlots < (1u << 31)) filterSlots *= 2;
    filterMask_ = filterSlots - 1;
    filter_.assign(filterSlots, 0);
    std::vector<unsigned> cellOf(n, Empty);
    for (unsigned i = 0; i < n; ++i) {
      if (!filed.empty() && filed[i] == 0) continue;
      if (!std::isfinite(v[i].X) || !std::isfinite(v[i].Y)) continue;
      if (!Gridded(v[i])) {
        farOut_.push_back(i);
        continue;
      }
      const std::int64_t cx = CellOf(v[i].X), cy = CellOf(v[i].Y);
      unsigned h = Hash(cx, cy);
      while (table_[h] != 0 && (cells_[table_[h] - 1].cx != cx || cells_[table_[h] - 1].cy != cy))
        h = (h + 1) & mask_;
      if (table_[h] == 0) {
        cells_.push_back({cx, cy, 0, 0});
        table_[h] = static_cast<unsigned>(cells_.size());
      }
      ++cells_[table_[h] - 1].count;
      cellOf[i] = table_[h] - 1;
      std::uint8_t& seen = filter_[FilterSlot(cx, cy)];
      if (seen < 255) ++seen;
    }
    // Each cell's run ends where the next begins; filled from the back in
    // descending vertex order, so every run ends up ascending.
    unsigned end = 0;
    for (Cell& c : cells_) {
      end += c.count;
      c.start = end;
    }
    indices_.resize(end);
    for (unsigned i = n; i-- > 0;)
      if (cellOf[i] != Empty) indices_[--cells_[cellOf[i]].start] = i;
  }

  // The smallest index k with from <= k < below whose vertex coincides with
  // vertex `of`, or `below` when there is none.
  unsigned FirstCoinciding(unsigned of, unsigned from, unsigned below) const {
    const Point3d& p = v_[of];
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return below;
    unsigned best = below;
    if (!Gridded(p)) {
      for (unsigned k = from; k < below; ++k)
        if (CoincideXY(v_[k], p)) return k;
      return below;
    }
    // A coinciding vertex's scaled coordinate is within half a cell of the
    // query's, give or take the rounding of both products.
    const double sx = p.X * CellsPerUnit, sy = p.Y * CellsPerUnit;
    const std::int64_t x0 = Floor(sx - Reach), x1 = Floor(sx + Reach);
    const std::int64_t y0 = Floor(sy - Reach), y1 = Floor(sy + Reach);
    const std::int64_t ownX = CellOf(p.X), ownY = CellOf(p.Y);
    for (std::int64_t cx = x0; cx <= x1; ++cx) {
      for (std::int64_t cy = y0; cy <= y1; ++cy) {
        // The query vertex itself is filed in its own cell: a cell holds
        // another vertex only if its filter count says more than that.
        const unsigned own = cx == ownX && cy == ownY ? 1 : 0;
        if (filter_[FilterSlot(cx, cy)] <= own) continue;
        unsigned h = Hash(cx, cy);
        while (table_[h] != 0 && (cells_[table_[h] - 1].cx != cx || cells_[table_[h] - 1].cy != cy))
          h = (h + 1) & mask_;
        if (table_[h] == 0) continue;
        const Cell& s = cells_[table_[h] - 1];
        const unsigned* first = indices_.data() + s.start;
        const unsigned* last = first + s.count;
        const unsigned* it =
            s.count > 8 ? std::lower_bound(first, last, from) : first;
        for (; it != last && *it < best; ++it) {
          if (*it < from) continue;
          if (CoincideXY(v_[*it], p)) {
            best = *it;
            break;
          }
        }
      }
    }
    for (unsigned k : farOut_) {
      if (k >= best) break;
      if (k >= from && CoincideXY(v_[k], p)) best = k;
    }
    return best;
  }

 public:
  // Beyond this magnitude the scaled coordinate's rounding nears a cell.
  static constexpr double GridLimit = 1e10;
  static bool Gridded(const Point3d& p) noexcept {
    return std::fabs(p.X) < GridLimit && std::fabs(p.Y) < GridLimit;
  }

 private:
  struct Cell {
    std::int64_t cx, cy;
    unsigned start, count;  // the cell's run in indices_
  };
  static constexpr unsigned Empty = std::numeric_limits<unsigned>::max();
  // Cells per coordinate unit: cells are twice the tolerance wide.
  static constexpr double CellsPerUnit = 0.5 / CoincidenceTolerance;
  // Half a cell plus a margin for the rounding of the scaled coordinates
  // (below GridLimit their spacing is at most 1/128 of a cell).
  static constexpr double Reach = 0.5 + 1.0 / 16.0;

  static std::int64_t Floor(double scaled) noexcept {
    return static_cast<std::int64_t>(std::floor(scaled));
  }
  static std::int64_t CellOf(double c) noexcept { return Floor(c * CellsPerUnit); }
  // The cell numbers mixed through every bit (the finaliser of splitmix64),
  // so that the cells along a chain spread over the table.
  static std::uint64_t Mix(std::int64_t cx, std::int64_t cy) noexcept {
    std::uint64_t k = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull +
                      static_cast<std::uint64_t>(cy);
    k ^= k >> 30;
    k *= 0xBF58476D1CE4E5B9ull;
    k ^= k >> 27;
    k *= 0x94D049BB133111EBull;
    k ^= k >> 31;
    return k;
  }
  unsigned Hash(std::int64_t cx, std::int64_t cy) const noexcept {
    return static_cast<unsigned>(Mix(cx, cy)) & mask_;
  }
  std::size_t FilterSlot(std::int64_t cx, std::int64_t cy) const noexcept {
    return static_cast<std::size_t>(Mix(cx, cy) >> 32) & filterMask_;
  }

  const Point3d* v_;
  unsigned mask_ = 0;
  std::size_t filterMask_ = 0;
  // Vertices filed per hashed cell (saturating; cells may share a count): a
  // small table that settles most queries, which find nothing, without a
  // look into the large ones.
  std::vector<std::uint8_t> filter_;
  std::vector<unsigned> table_;  // open addressing: 1 + the cell's number, 0 when free
  std::vector<Cell> cells_;
  std::vector<unsigned> indices_;  // the cells' runs, each ascending
  std::vector<unsigned> farOut_;   // ascending
};

// The segments of a chain in runs of RunLength consecutive ones, with a
// packed R-tree over the runs' boxes. Neighbours along a chain lie near each
// other, so a run's box is little larger than its segments' and the tree
// holds a fraction of the entries of one over every segment: it stays in
// cache where that one does not. A search asks the tree once per run of
// queries and then tests the boxes of the segments of the runs it found.
// A segment whose reach is not finite (a steep one reaches down without
// limit) is a candidate of every query, as it is for the tree over
// segments; so is every run that holds one.
class ChainRuns {
 public:
  static constexpr unsigned RunLength = 16;
  static_assert(RunLength <= 32, "a run's tests are gathered in 32 bits");

  ChainRuns() = default;
  ChainRuns(const Point3d* v, unsigned segments) : reach_(segments) {
    for (unsigned j = 0; j < segments; ++j) reach_[j] = PlanBox::Reach(v[j], v[j + 1]);
    const unsigned count = (segments + RunLength - 1) / RunLength;
    runBox_.resize(count);
    for (unsigned r = 0; r < count; ++r) {
      const unsigned first = r * RunLength, last = std::min(segments, first + RunLength);
      PlanBox u = reach_[first];
      for (unsigned j = first + 1; j < last; ++j) {
        const PlanBox& b = reach_[j];
        u.MinX = std::min(u.MinX, b.MinX);
        u.MaxX = std::max(u.MaxX, b.MaxX);
        u.MinY = std::min(u.MinY, b.MinY);
        u.MaxY = std::max(u.MaxY, b.MaxY);
      }
      runBox_[r] = u;
    }
    tree_.Build(runBox_);
  }

  const PlanBox& Reach(unsigned segment) const noexcept { return reach_[segment]; }
  const PlanBox& RunBox(unsigned run) const noexcept { return runBox_[run]; }

  // The runs whose box meets `query`, and those not filed, ascending.
  void RunsNear(const PlanBox& query, std::vector<unsigned>& out) const {
    out.assign(tree_.Loose().begin(), tree_.Loose().end());
    tree_.Search(query, [&](unsigned r) { out.push_back(r); });
    std::sort(out.begin(), out.end());
  }

  // visit(j), ascending, for every segment j of the runs `near` (which must
  // hold every run whose box meets `query`) whose reach meets `query` or is
  // not finite.
  template <class Visit>
  void Candidates(const PlanBox& query, const std::vector<unsigned>& near, Visit&& visit) const {
    const unsigned segments = static_cast<unsigned>(reach_.size());
    for (unsigned r : near) {
      const unsigned first = r * RunLength, last = std::min(segments, first + RunLength);
      const bool bounded = Finite(runBox_[r]);
      if (bounded && !runBox_[r].Meets(query)) continue;
      // All the run's tests first, without branches, then the ones passed.
      std::uint32_t passed = 0;
      for (unsigned j = first; j < last; ++j) {
        const PlanBox& b = reach_[j];
        const bool meets = (b.MinX <= query.MaxX) & (query.MinX <= b.MaxX) &
                           (b.MinY <= query.MaxY) & (query.MinY <= b.MaxY);
        passed |= static_cast<std::uint32_t>(meets || (!bounded && !Finite(b))) << (j - first);
      }
      for (; passed != 0; passed &= passed - 1) visit(first + static_cast<unsigned>(__builtin_ctz(passed)));
    }
  }

 private:
  static bool Finite(const PlanBox& b) noexcept {
    return std::isfinite(b.MinX) && std::isfinite(b.MaxX) && std::isfinite(b.MinY) &&
           std::isfinite(b.MaxY);
  }

  std::vector<PlanBox> reach_;
  std::vector<PlanBox> runBox_;
  PackedRTree tree_;
};

// Marks (1) the vertices that coincide in plan with no other vertex, as
// most of a chain's do, so that the loop search need not look them up in
// the grid, whose lookups are scattered over memory. The vertices are put
// into columns four tolerances wide (a coinciding vertex lies in the same
// column or the next) by one radix sort of the column numbers cut to 32
// bits (columns that share a number only make a group larger), and each is
// compared with the rest of its column and the next column's. A column too
// crowded for that leaves its vertices and those beside it unmarked (they
// go to the grid), and so do all vertices when one lies too far out for
// the grid's cells.
std::vector<std::uint8_t> LonelyVertices(const Point3d* v, unsigned n) {
  // Columns per coordinate unit: four tolerances wide.
  constexpr double ColumnsPerUnit = 0.25 / CoincidenceTolerance;
  // A larger column goes to the grid without pairwise tests.
  constexpr std::size_t Crowded = 64;
  std::vector<std::uint8_t> lonely(n, 1);
  std::vector<std::uint64_t> keyed;
  keyed.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    if (!std::isfinite(v[i].X) || !std::isfinite(v[i].Y)) continue;  // coincides with nothing
    if (!CoincidenceGrid::Gridded(v[i])) return std::vector<std::uint8_t>(n, 0);
    const auto column = static_cast<std::int64_t>(std::floor(v[i].X * ColumnsPerUnit));
    keyed.push_back(std::uint64_t{static_cast<std::uint32_t>(column)} << 32 | i);
  }
  if (keyed.empty()) return lonely;
  SortByUpperHalf(keyed);
  // The groups of equal column numbers: starts, and one past the last.
  std::vector<std::size_t> start;
  for (std::size_t k = 0; k < keyed.size(); ++k)
    if (k == 0 || keyed[k] >> 32 != keyed[k - 1] >> 32) start.push_back(k);
  const std::size_t groups = start.size();
  start.push_back(keyed.size());
  auto item = [&](std::size_t k) { return static_cast<unsigned>(keyed[k]); };
  auto column = [&](std::size_t g) { return static_cast<std::uint32_t>(keyed[start[g]] >> 32); };
  auto size = [&](std::size_t g) { return start[g + 1] - start[g]; };
  auto unmark = [&](std::size_t g) {
    for (std::size_t k = start[g]; k < start[g + 1]; ++k) lonely[item(k)] = 0;
  };
  auto pair = [&](std::size_t a, std::size_t b) {
    if (CoincideXY(v[item(a)], v[item(b)])) lonely[item(a)] = lonely[item(b)] = 0;
  };
  for (std::size_t g = 0; g < groups; ++g) {
    // The next column, cyclically (the numbers wrap at 32 bits).
    const std::size_t next = g + 1 < groups ? g + 1 : 0;
    const bool adjacent = next != g && static_cast<std::uint32_t>(column(g) + 1) == column(next);
    if (size(g) > Crowded) {
      unmark(g);
      unmark(g > 0 ? g - 1 : groups - 1);
      unmark(next);
      continue;
    }
    for (std::size_t a = start[g]; a < start[g + 1]; ++a)
      for (std::size_t b = a + 1; b < start[g + 1]; ++b) pair(a, b);
    if (adjacent && size(next) <= Crowded)
      for (std::size_t a = start[g]; a < start[g + 1]; ++a)
        for (std::size_t b = start[next]; b < start[next + 1]; ++b) pair(a, b);
  }
  return lonely;
}

// A new polyline of the vertices v[idx] for the given indices.
std::unique_ptr<PolyLine> PieceOf(const Point3d* v, const std::vector<unsigned>& idx,
                                  int enlargement) {
  if (idx.empty()) return std::make_unique<PolyLine>(enlargement);
  // Room for exactly the piece; the growth step is the one the constructor
  // would give, without first taking (and clearing) that many slots.
  auto piece = std::make_unique<PolyLine>(0);
  piece->SetCapacity(static_cast<unsigned>(idx.size()));
  piece->SetEnlargement(enlargement < 5 ? 5u : static_cast<unsigned>(enlargement));
  for (unsigned k : idx) piece->Append(v[k]);
  return piece;
}

}  // namespace

PolyLine PolyLine::InsertCrossings(const PolyLine& other, Array<int>* idx, bool wantOnBoundaries,
                                   int interpolateFrom) const {
  if (length < 2 || other.length < 2) return PolyLine(*this);
  PolyLine work(static_cast<int>(std::max(other.length, InsertStep)));
  const unsigned firstStored = idx != nullptr ? idx->Length() : 0;
  // The points to insert, with the segment each goes into, found first so
  // that the working chain is allocated once at its final size.
  std::vector<std::pair<unsigned, Point3d>> inserts;

  // Neighbouring segments of a chain lie near each other, so other's
  // segments are indexed in runs (ChainRuns): the tree is a small fraction
  // of one over every segment, and one query serves a run of this chain's
  // segments. Each segment's candidates come in ascending order, as a
  // plain loop over all segments would meet them.
  const ChainRuns runs(other.data, other.length - 1);
  const bool self = &other == this;
  const ChainRuns ownRuns = self ? ChainRuns() : ChainRuns(data, length - 1);
  const ChainRuns& queries = self ? runs : ownRuns;
  std::vector<unsigned> nearRuns;
  Point3dArrayBase<Point3d> found(10);
  std::vector<std::pair<double, unsigned>> order;
  for (unsigned i = 0; i + 1 < length; ++i) {
    const Point3d& a = data[i];
    const Point3d& b = data[i + 1];
    const Line seg(a, b);
    if (i % ChainRuns::RunLength == 0) runs.RunsNear(queries.RunBox(i / ChainRuns::RunLength), nearRuns);
    // other.CrossingPoints(seg, nullptr, wantOnBoundaries, interpolateFrom),
    // visiting only the segments of `other` that can meet seg.
    found.SetLogicalLength(0);
    detail::SegmentCrossingScan scan(other.data, seg, wantOnBoundaries, interpolateFrom, nullptr,
                                     found);
    runs.Candidates(queries.Reach(i), nearRuns, [&](unsigned j) { scan.Visit(j); });
    if (found.Length() >= 2) found.SortUniqueBy(detail::ComparePlan, UniqueKeepOne);

    // Along the segment: by 3-D distance from its start, ties in plan order.
    order.clear();
    for (unsigned k = 0; k < found.Length(); ++k) order.emplace_back(a.DistanceTo(found[k]), k);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& entry : order) {
      const Point3d p = found[entry.second];
      if (p == a || p == b) continue;
      inserts.emplace_back(i, p);
    }
  }
  const std::uint64_t total = std::uint64_t{length} + inserts.size();
  if (total <= std::numeric_limits<unsigned>::max()) work.SetCapacity(static_cast<unsigned>(total));
  auto next = inserts.begin();
  for (unsigned i = 0; i + 1 < length; ++i) {
    work.Append(data[i]);
    for (; next != inserts.end() && next->first == i; ++next) {
      const int at = work.Append(next->second);
      if (idx != nullptr) idx->Append(at);
    }
  }
  work.Append(data[length - 1]);
  if (inserts.empty()) return work;

  if (idx == nullptr) {
    // No indices to map: thinning the working chain itself gives the copy's
    // vertices without making the copy.
    work.RemoveSuccessiveXYDups(CoincidenceTolerance);
    return work;
  }
  PolyLine thinned(work);
  thinned.RemoveSuccessiveXYDups(CoincidenceTolerance);
  if (idx != nullptr && thinned.length != work.length) {
    for (unsigned k = firstStored; k < idx->Length(); ++k) {
      const int foundAt = thinned.IndexOf(work[static_cast<unsigned>((*idx)[k])]);
      (*idx)[k] = foundAt < 0 ? 0 : foundAt;
    }
  }
  return thinned;
}

PolyArray PolyLine::SplitLoops(PolyLine& pl) {
  PolyArray result(0);
  const unsigned n = pl.length;
  if (n == 0) return result;
  const Point3d* v = pl.data;
  std::vector<std::uint8_t> filed = LonelyVertices(v, n);
  for (std::uint8_t& f : filed) f ^= 1;
  const CoincidenceGrid grid(v, n, filed);
  const int step = static_cast<int>(pl.Enlargement());

  // The cut works on index ranges of the original vertices: a loop from
  // vertex a back to vertex b is the range a … b, cut the same way in turn,
  // and what a range keeps is an ascending list of its indices. The nesting
  // is kept on an explicit stack, since loops can nest as deep as the chain
  // is long.
  //
  // In each range the scan takes anchors s = lo, lo + 1, … and compares the
  // anchor with the vertices at distances d = 1, 2, … after it, never with
  // the range's last vertex. When vertex a + d repeats the anchor a, the loop
  // a … a + d is cut out, a + d becomes the anchor and the scan goes on with
  // distance d + 1 from it.
  struct Range {
    unsigned lo, last;
    unsigned s, a, d;
    bool scanning;
    std::vector<unsigned> kept;
  };
  std::vector<Range> stack;
  stack.push_back({0, n - 1, 0, 0, 1, false, {}});
  std::unique_ptr<PolyLine> remainder;
  while (!stack.empty()) {
    Range& r = stack.back();
    bool descended = false;
    for (;;) {
      if (!r.scanning) {
        if (r.s >= r.last) break;
        r.a = r.s;
        r.d = 1;
        r.scanning = true;
      }
      const unsigned from = r.a + r.d;
      const unsigned hit =
          from < r.last && filed[r.a] != 0 ? grid.FirstCoinciding(r.a, from, r.last) : r.last;
      if (hit == r.last) {
        r.kept.push_back(r.a);
        r.s = r.a + 1;
        r.scanning = false;
        continue;
      }
      const unsigned loopStart = r.a;
      r.d = hit - loopStart + 1;
      r.a = hit;
      stack.push_back({loopStart, hit, loopStart, 0, 1, false, {}});  // r is stale now
      descended = true;
      break;
    }
    if (descended) continue;
    for (unsigned k = r.s; k <= r.last; ++k) r.kept.push_back(k);
    std::unique_ptr<PolyLine> piece = PieceOf(v, r.kept, step);
    if (stack.size() == 1) {
      // The outermost range is what stays of pl itself.
      unsigned m = 0;
      for (unsigned k : r.kept) pl.data[m++] = pl.data[k];  // k >= m: nothing read is overwritten
      pl.InvalidateExtents();
      std::memset(static_cast<void*>(pl.data + m), 0, std::size_t{n - m} * sizeof(Point3d));
      pl.length = m;
      remainder = std::move(piece);
    } else {
      result.Adopt(piece.release());
    }
    stack.pop_back();
  }
  if (remainder && remainder->Length() > 0) result.Adopt(remainder.release());
  return result;
}

PolyArray PolyLine::Offset(double dist, bool trim) const {
  PolyArray result(0);
  if (std::fabs(dist) < CoincidenceTolerance) {
    result.Adopt(new PolyLine(*this));
    return result;
  }
  const bool closed = IsClosed();
  // The vertices without successive plan duplicates; most chains have none,
  // and then they are read in place rather than from a copy.
  bool dups = false;
  for (unsigned i = 1; i < length && !dups; ++i)
    dups = !(std::fabs(data[i].X - data[i - 1].X) >= PlanDuplicateTolerance ||
             std::fabs(data[i].Y - data[i - 1].Y) >= PlanDuplicateTolerance);
  PolyLine copy(0);
  if (dups) {
    copy = *this;
    copy.RemoveSuccessiveXYDups(PlanDuplicateTolerance);
  }
  const Point3d* v = dups ? copy.data : data;
  const unsigned kept = dups ? copy.length : length;
  const unsigned n = closed && kept > 0 ? kept - 1 : kept;
  // Side flag: 0 offsets to the right of travel, 1 to the left. Closed
  // outlines go outward for a positive distance, whichever way they run.
  const int side = ((closed && GoesClockwise()) != (dist < 0)) ? 1 : 0;
  const double d = std::fabs(dist);

  PolyLine raw(static_cast<int>(n + 1));
  for (unsigned i = 0; i < n; ++i) {
    const Point3d& p = v[i];
    const double rawPrev = p.Angle(v[(i + n - 1) % n]);
    const double rawNext = p.Angle(v[(i + 1) % n]);
    double aPrev = rawPrev < 0 ? rawPrev + TwoPi : rawPrev;
    double aNext = rawNext < 0 ? rawNext + TwoPi : rawNext;
    double sweep = rawNext - rawPrev;
    if (sweep < 0) sweep += TwoPi;
    double half = sweep * 0.5;
    if (!closed && i == 0) {
      // An open chain's ends move at right angles to their one segment.
      aPrev = aNext;
      half = side == 0 ? -Pi / 2 : Pi / 2;
    } else if (!closed && i == n - 1) {
      aNext = aPrev;
      half = side == 0 ? Pi / 2 : -Pi / 2;
    }
    const double dir = side == 0 ? aPrev + half : aNext + Pi - half;
    double len = d / std::fabs(std::sin(half));
    if (len >= CornerLimit * d) len = CornerLimit * d;
    raw.Append(Point3d(p, len, dir, 0.0));
  }
  if (closed && raw.length > 0) {
    const Point3d first = raw.data[0];
    raw.Append(first);
  }
  if (!trim) {
    result.Adopt(new PolyLine(raw));
    return result;
  }

  PolyLine cut = raw.InsertCrossings(raw, nullptr, false, 0);
  cut.RemoveSuccessiveXYDups(PlanDuplicateTolerance);
  PolyArray pieces = SplitLoops(cut);
  if (pieces.Length() == 1) return pieces;

  const bool wantClockwise = closed ? GoesClockwise() : side == 0;
  for (unsigned k = 0; k < pieces.Length(); ++k) {
    PolyLine* piece = pieces[k];
    const bool open = piece->Length() < 2 || !piece->IsClosed();
    if (open || piece->GoesClockwise() == wantClockwise) {
      pieces[k] = nullptr;  // handed over: Adopt owns it, also if it fails
      result.Adopt(piece);
    }
  }
  return result;
}

}  // namespace KelLib
