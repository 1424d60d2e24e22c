#include <kellib/drawing/ShapeIndex.h>

#include <kellib/drawing/detail/ShapeSteps.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KelLib {

namespace {
// Sorts ids ascending and drops repeats. A window's answer is a few dozen
// ids in no order, where a comparison sort mispredicts half its jumps: a
// small one whose ids lie close together is ordered by rank instead (the
// count of smaller ids, on 32-bit offsets, eight a step without a jump),
// each id written to its place; repeats share a place.
void SortUnique(std::vector<std::uint64_t>& ids) {
  constexpr std::size_t Small = 64;
  const std::size_t n = ids.size();
  if (n < 2) return;
  std::uint64_t lo = ids[0], hi = ids[0];
  for (std::uint64_t id : ids) {
    lo = std::min(lo, id);
    hi = std::max(hi, id);
  }
  constexpr std::uint64_t Span = std::numeric_limits<std::int32_t>::max();
  if (n > Small || hi - lo >= Span) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return;
  }
  // Offsets, padded to whole steps with one that no offset exceeds.
  constexpr std::size_t Step = 8;
  const std::size_t padded = (n + Step - 1) / Step * Step;
  std::int32_t key[Small];
  for (std::size_t i = 0; i < n; ++i) key[i] = static_cast<std::int32_t>(ids[i] - lo);
  for (std::size_t i = n; i < padded; ++i) key[i] = static_cast<std::int32_t>(Span);
  std::uint64_t placed[Small];
  bool filled[Small] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t x = key[i];
    std::int32_t rank = 0;
    for (std::size_t j = 0; j < padded; ++j) rank += key[j] < x;
    placed[rank] = ids[i];
    filled[rank] = true;
  }
  std::size_t kept = 0;
  for (std::size_t r = 0; r < n; ++r)
    if (filled[r]) ids[kept++] = placed[r];
  ids.resize(kept);
}
}  // namespace

// Calls visit(run) for every live run whose box meets `box`, and for every
// loose run (the packed tree hides the runs that died since it was built).
template <class Visit>
void ShapeIndex::VisitRuns(const PlanBox& box, Visit&& visit) const {
  for (unsigned k : loose_) visit(k);
  // The ids of a lowest node's runs (two cache lines) are fetched while
  // its boxes are tested: most box queries read them.
  packed_.SearchFetching(box, visit, [this](unsigned k) { __builtin_prefetch(&runIds_[k]); });
  dynamic_.Search(box, visit);
}

void ShapeIndex::BoxCandidates(double minX, double minY, double maxX, double maxY,
                               std::vector<std::uint64_t>& ids) const {
  if (!(minX <= maxX && minY <= maxY)) return;
  VisitRuns(PlanBox{minX, maxX, minY, maxY}, [&](unsigned k) {
    if (!IsCentre(k)) ids.push_back(runIds_[k]);
  });
}

std::vector<std::uint64_t> ShapeIndex::InBox(double minX, double minY, double maxX,
                                             double maxY) const {
  std::vector<std::uint64_t> ids;
  InBox(minX, minY, maxX, maxY, ids);
  return ids;
}

void ShapeIndex::InBox(double minX, double minY, double maxX, double maxY,
                       std::vector<std::uint64_t>& ids) const {
  ids.clear();
  if (!(minX <= maxX && minY <= maxY)) return;
  const PlanBox box{minX, maxX, minY, maxY};
  // The runs on the window's edge are tested in batches: their records
  // fetched as they are found, their vertices for the whole batch before
  // the tests, so that the waits for memory overlap.
  constexpr unsigned Batch = 64;
  unsigned edge[Batch];
  unsigned edges = 0;
  const auto testEdges = [&]() {
    for (unsigned j = 0; j < edges; ++j) {
      const Run& r = runs_[edge[j]];
      __builtin_prefetch(&vertices_[std::size_t{r.FirstVertex} + r.First]);
    }
    for (unsigned j = 0; j < edges; ++j) {
      const unsigned k = edge[j];
      const Run& r = runs_[k];
      if (detail::RunMeetsBox(ViewOf(r), r.First, r.Count, BoxOf(k), box)) ids.push_back(runIds_[k]);
    }
    edges = 0;
  };
  VisitRuns(box, [&](unsigned k) {
    if (IsCentre(k)) return;
    // A run boxed inside the window has all its geometry there: only the
    // others read their records and vertices.
    const PlanBox& b = BoxOf(k);
    const bool inside =
        (box.MinX <= b.MinX) & (b.MaxX <= box.MaxX) & (box.MinY <= b.MinY) & (b.MaxY <= box.MaxY);
    if (inside) {
      ids.push_back(runIds_[k]);
      return;
    }
    __builtin_prefetch(&runs_[k]);
    edge[edges++] = k;
    if (edges == Batch) testEdges();
  });
  testEdges();
  SortUnique(ids);
}

std::vector<ShapeHit> ShapeIndex::Nearest(const Point3d& p, unsigned k, double maxDistance) const {
  std::vector<ShapeHit> out;
  if (k == 0 || !(maxDistance >= 0) || !std::isfinite(p.X) || !std::isfinite(p.Y)) return out;
  // The best so far, at most k, by (distance, id): on the call's stack for
  // the usual small k, so that the search allocates only its answer.
  constexpr unsigned Room = 32;
  ShapeHit fixed[Room + 1];
  std::vector<ShapeHit> heap;
  ShapeHit* best = fixed;
  if (k > Room) {
    heap.resize(std::size_t{k} + 1);
    best = heap.data();
  }
  std::size_t size = 0;
  const auto before = [](const ShapeHit& a, const ShapeHit& b) {
    return a.Distance < b.Distance || (a.Distance == b.Distance && a.Id < b.Id);
  };
  const auto place = [&](const ShapeHit& hit) {
    std::size_t at = size;
    while (at > 0 && before(hit, best[at - 1])) {
      best[at] = best[at - 1];
      --at;
    }
    best[at] = hit;
    ++size;
  };
  const auto offer = [&](unsigned runIndex) {
    if (IsCentre(runIndex)) return;
    const Run& r = runs_[runIndex];
    const detail::RunNearest n = detail::NearestOnRun(ViewOf(r), r.First, r.Count, BoxOf(runIndex), p);
    if (!n.Found || !(n.Distance <= maxDistance)) return;
    const std::uint64_t id = runIds_[runIndex];
    const ShapeHit hit{id, n.Distance, n.Segment, n.Foot};
    // The shape may be listed from another of its runs: keep the better.
    for (std::size_t j = 0; j < size; ++j) {
      if (best[j].Id != id) continue;
      if (hit.Distance < best[j].Distance ||
          (hit.Distance == best[j].Distance && hit.Segment < best[j].Segment)) {
        std::copy(best + j + 1, best + size, best + j);
        --size;
        place(hit);
      }
      return;
    }
    if (size == k && !before(hit, best[size - 1])) return;
    place(hit);
    if (size > k) --size;
  };
  // Squares rounded up a little, so that a box is skipped only when it lies
  // beyond the bound in real numbers too.
  constexpr double up = 1.0 + 4.0 * std::numeric_limits<double>::epsilon();
  const double max2 = maxDistance * maxDistance * up;
  const auto bound2 = [&]() {
    return size == k ? best[k - 1].Distance * best[k - 1].Distance * up : max2;
  };
  for (unsigned r : loose_) offer(r);
  packed_.NearestFetching(
      p.X, p.Y,
      [&](unsigned r, int step) {
        if (step == 0) {
          __builtin_prefetch(&runs_[r]);
        } else {
          const Run& run = runs_[r];
          __builtin_prefetch(&vertices_[std::size_t{run.FirstVertex} + run.First]);
        }
      },
      [&](unsigned r) {
        if (runs_[r].Live) offer(r);
      },
      bound2);
  dynamic_.Nearest(p.X, p.Y, offer, bound2);
  out.assign(best, best + size);
  return out;
}

std::vector<ShapeCrossing> ShapeIndex::Crossing(const DrawingShape& query) const {
  std::vector<ShapeCrossing> out;
  const ShapeView q = query.View();
  if (q.N == 0) return out;
  const unsigned queryCount = q.SegmentCount();
  const unsigned pieces = detail::PieceCount(q, queryCount);
  for (unsigned j = 0; j < pieces; ++j) {
    const detail::Piece qp = detail::PieceAt(q, 0, j);
    VisitRuns(qp.Box, [&](unsigned k) {
      if (IsCentre(k)) return;
      const Run& r = runs_[k];
      const ShapeView v = ViewOf(r);
      const unsigned n = detail::PieceCount(v, r.Count);
      for (unsigned i = 0; i < n; ++i) {
        const detail::Piece sp = detail::PieceAt(v, r.First, i);
        if (!sp.Box.Meets(qp.Box)) continue;
        Point3d points[2];
        const int found = detail::PieceCrossings(sp, qp, points);
        for (int m = 0; m < found; ++m)
          out.push_back({runIds_[k], sp.Segment, qp.Segment, points[m]});
      }
    });
  }
  detail::OrderCrossings(out);
  return out;
}

SnapResult ShapeIndex::Snap(const Point3d& cursor, double radius, unsigned modes,
                            const Point3d* from) const {
  SnapResult best;
  const detail::SnapQuery q{cursor, radius, modes, from};
  const PlanBox box = detail::SnapBox(q);
  if (!(box.MinX <= box.MaxX)) return best;
  // The runs near the cursor with finite boxes, to pair by a sweep along
  // X, and the loose ones, to pair with every other.
  std::vector<unsigned> near, loose;
  VisitRuns(box, [&](unsigned k) {
    const Run& r = runs_[k];
    detail::SnapOnRun(ViewOf(r), runIds_[k], r.First, r.Count, r.Centre, q, best);
    if (!r.Centre) (r.Loose ? loose : near).push_back(k);
  });
  if (!(modes & SnapCrossing)) return best;
  const auto pair = [&](unsigned ka, unsigned kb) {
    if (runIds_[ka] == runIds_[kb] || !BoxOf(ka).Meets(BoxOf(kb))) return;
    if (runIds_[ka] > runIds_[kb]) std::swap(ka, kb);
    const Run& ra = runs_[ka];
    const Run& rb = runs_[kb];
    detail::SnapCrossings(ViewOf(ra), runIds_[ka], ra.First, ra.Count, ViewOf(rb), runIds_[kb],
                          rb.First, rb.Count, q, best);
  };
  // Every pair of boxes that meet, once: by their left sides, each with
  // those that start before it ends. (A crowd near the cursor, such as
  // many lines through one point, no longer costs every pair.)
  std::sort(near.begin(), near.end(), [&](unsigned a, unsigned b) {
    const double xa = BoxOf(a).MinX, xb = BoxOf(b).MinX;
    return xa < xb || (xa == xb && a < b);
  });
  for (std::size_t a = 0; a < near.size(); ++a) {
    const double right = BoxOf(near[a]).MaxX;
    for (std::size_t b = a + 1; b < near.size() && BoxOf(near[b]).MinX <= right; ++b)
      pair(near[a], near[b]);
  }
  for (std::size_t a = 0; a < loose.size(); ++a) {
    for (std::size_t b = a + 1; b < loose.size(); ++b) pair(loose[a], loose[b]);
    for (unsigned k : near) pair(loose[a], k);
  }
  return best;
}

}  // namespace KelLib
