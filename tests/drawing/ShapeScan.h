/*
 * Answers box, nearest, crossing and snap queries by brute force over one public map of shapes,
 * which the caller fills directly. The queries are const and keep nothing between calls, so a
 * change to the map shows up in the next one. Each works on a view of the stored shape and leaves
 * the geometry to the detail functions; the code here decides which runs, pieces and pairs are
 * visited and how results are ordered and cut.
 */
#pragma once
// The plain scan the shape index must agree with: every shape, every
// segment, the same per-shape steps, no tree.
#include <kellib/drawing/ShapeIndex.h>
#include <kellib/drawing/detail/ShapeSteps.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace KelLibTest {

using namespace KelLib;

class ShapeScan {
 public:
  // The map iterates in ascending id, which gives InBox its result order and puts the smaller id
  // first in each pair Snap forms.
  std::map<std::uint64_t, DrawingShape> shapes;

  std::vector<std::uint64_t> InBox(double minX, double minY, double maxX, double maxY) const {
    std::vector<std::uint64_t> ids;
    // Written as a negated test so that a NaN bound, like an inverted box, gives an empty result.
    if (!(minX <= maxX && minY <= maxY)) return ids;
    const PlanBox box{minX, maxX, minY, maxY};
    for (const auto& [id, shape] : shapes) {
      const ShapeView v = shape.View();
      bool meets = false;
      // Runs flagged as centre do not count as part of the shape. After the first hit the
      // remaining runs are still visited, but the short circuit skips their box tests.
      detail::ForEachRun(v, [&](unsigned first, unsigned count, bool centre) {
        meets = meets || (!centre && detail::RunMeetsBox(v, first, count,
                                                         detail::RunBox(v, first, count), box));
      });
      if (meets) ids.push_back(id);
    }
    return ids;
  }

  std::vector<ShapeHit> Nearest(const Point3d& p, unsigned k, double maxDistance) const {
    std::vector<ShapeHit> all;
    for (const auto& [id, shape] : shapes) {
      const ShapeView v = shape.View();
      if (v.N == 0) continue;
      detail::RunNearest n;
      detail::ForEachRun(v, [&](unsigned first, unsigned count, bool centre) {
        if (!centre) n.Take(detail::NearestOnRun(v, first, count, detail::RunBox(v, first, count), p));
      });
      if (n.Found && n.Distance <= maxDistance) all.push_back({id, n.Distance, n.Segment, n.Foot});
    }
    // Sorting must come before the cut to k: with shapes 9 and 3 both at distance 2 and k = 1, the
    // tie on distance goes to id 3.
    std::sort(all.begin(), all.end(), [](const ShapeHit& a, const ShapeHit& b) {
      return a.Distance < b.Distance || (a.Distance == b.Distance && a.Id < b.Id);
    });
    if (all.size() > k) all.resize(k);
    return all;
  }

  std::vector<ShapeCrossing> Crossing(const DrawingShape& query) const {
    std::vector<ShapeCrossing> out;
    const ShapeView q = query.View();
    if (q.N == 0) return out;
    const unsigned qn = detail::PieceCount(q, q.SegmentCount());
    for (const auto& [id, shape] : shapes) {
      const ShapeView v = shape.View();
      if (v.N == 0) continue;
      const unsigned n = detail::PieceCount(v, v.SegmentCount());
      for (unsigned j = 0; j < qn; ++j)
        for (unsigned i = 0; i < n; ++i) {
          // PieceCrossings fills this buffer and returns how many entries are valid. The loop
          // indices count pieces, not segments, so the reported segment numbers are read from the
          // pieces themselves.
          Point3d points[2];
          const int found =
              detail::PieceCrossings(detail::PieceAt(v, 0, i), detail::PieceAt(q, 0, j), points);
          for (int m = 0; m < found; ++m)
            out.push_back({id, detail::PieceAt(v, 0, i).Segment, detail::PieceAt(q, 0, j).Segment,
                           points[m]});
        }
    }
    detail::OrderCrossings(out);
    return out;
  }

  SnapResult Snap(const Point3d& cursor, double radius, unsigned modes, const Point3d* from) const {
    SnapResult best;
    const detail::SnapQuery q{cursor, radius, modes, from};
    // Rejects a negative or NaN radius before any search.
    if (!(radius >= 0)) return best;
    for (const auto& [id, shape] : shapes) {
      const ShapeView v = shape.View();
      if (v.N == 0) continue;
      const unsigned n = v.SegmentCount();
      detail::SnapOnRun(v, id, 0, n, false, q, best);
      // Bent segments are offered a second time, each as a run of one with the flag set; best
      // carries the leading candidate from call to call.
      for (unsigned i = 0; i < n; ++i)
        if (detail::SegmentBent(v, i)) detail::SnapOnRun(v, id, i, 1, true, q, best);
    }
    // Every pair of shapes (ascending ids) of which a piece comes near
    // the cursor: a crossing farther away is out of reach anyway.
    const PlanBox near = detail::SnapBox(q);
    std::vector<std::pair<std::uint64_t, ShapeView>> close;
    for (const auto& [id, shape] : shapes) {
      const ShapeView v = shape.View();
      const unsigned n = detail::PieceCount(v, v.SegmentCount());
      for (unsigned i = 0; i < n; ++i)
        if (detail::PieceAt(v, 0, i).Box.Meets(near)) {
          // One near piece is enough. Without the break, a shape with two near pieces would be
          // listed twice and then paired with itself.
          close.emplace_back(id, v);
          break;
        }
    }
    // Starting b after a offers each pair once: ids 3, 5, 9 give (3, 5), (3, 9) and (5, 9). The
    // full segment ranges are passed, not just the near pieces.
    for (std::size_t a = 0; a < close.size(); ++a)
      for (std::size_t b = a + 1; b < close.size(); ++b)
        detail::SnapCrossings(close[a].second, close[a].first, 0, close[a].second.SegmentCount(),
                              close[b].second, close[b].first, 0,
                              close[b].second.SegmentCount(), q, best);
    return best;
  }
};

}  // namespace KelLibTest
