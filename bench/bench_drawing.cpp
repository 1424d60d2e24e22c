// The shape index over a drawing of 1,000,000 segments against
// Boost.Geometry's rtree and GEOS's STRtree (boxes only: neither knows arcs
// nor tests the geometry itself).
//
// The drawing: 1,000,000 straight segments (0.5 to 20 m) spread over a
// 10 km square at grid coordinates, each a shape of its own; for the build
// also the same segments as 1,000 chains of 1,000 vertices.
//     build: kellib ShapeIndex::Build vs the rtree's packing constructor
//         (quadratic<16>) over the segments' boxes (neither timed freeing
//         its input or the result);
//     window: 10,000 windows of 50 m, kellib InBox (ids whose geometry meets
//         the window, ascending, into one kept vector) vs the rtree's
//         intersects query (into one kept vector) and GEOS
//         GEOSSTRtree_query (candidates whose box meets it);
//     10-nearest: 10,000 points, kellib Nearest(p, 10) (true distances to
//         the segments) vs the rtree's nearest(p, 10) (distances to boxes);
//         GEOS's C API offers only the single nearest item
//         (GEOSSTRtree_nearest_generic), timed with kellib Nearest(p, 1);
//     update: one vertex of a 1,000-vertex chain moved in the
//         1,000,000-shape index (amortised, the repacks it causes included)
//         vs a full rebuild;
//     memory: heap bytes per segment of the index (which keeps the
//         geometry) and of the rtree (boxes and ids only), by mallinfo2
//         before and after.
// The closing lines give the ratios kellib time / baseline time measured in
// this run, and the memory per segment.
#include "BenchSupport.h"

#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/drawing/ShapeIndex.h>

#ifdef KELLIB_HAVE_BOOST
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#endif
#ifdef KELLIB_HAVE_GEOS
#include <geos_c.h>
#endif

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using KelLib::DrawingShape;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PolyLine;
using KelLib::ShapeIndex;

constexpr unsigned kSegments = 1000000;
constexpr unsigned kQueries = 10000;
constexpr double kX0 = 512345.678, kY0 = 5432109.876, kSide = 10000.0, kWindow = 50.0;

const std::vector<Line>& Segments() {
  static const std::vector<Line> s = [] {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0.0, kSide), len(0.5, 20.0), ang(0.0, 6.283185307179586);
    std::vector<Line> out;
    out.reserve(kSegments);
    for (unsigned i = 0; i < kSegments; ++i) {
      const Point3d a(kX0 + u(rng), kY0 + u(rng), 0.0);
      const double l = len(rng), t = ang(rng);
      out.emplace_back(a, Point3d(a.X + l * std::cos(t), a.Y + l * std::sin(t), 0.0));
    }
    return out;
  }();
  return s;
}

std::vector<std::pair<std::uint64_t, DrawingShape>> LineShapes() {
  std::vector<std::pair<std::uint64_t, DrawingShape>> out;
  out.reserve(kSegments);
  const auto& s = Segments();
  for (unsigned i = 0; i < kSegments; ++i) out.emplace_back(i + 1, s[i]);
  return out;
}

// 1,000 random walks of 1,000 vertices: the same number of segments in
// contours.
std::vector<std::pair<std::uint64_t, DrawingShape>> ChainShapes() {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0.0, kSide), turn(-0.4, 0.4), step(0.5, 20.0);
  std::vector<std::pair<std::uint64_t, DrawingShape>> out;
  for (unsigned c = 0; c < kSegments / 1000; ++c) {
    PolyLine pl(1001);
    Point3d p(kX0 + u(rng), kY0 + u(rng), 0.0);
    double heading = 0.0;
    for (int i = 0; i < 1001; ++i) {
      pl.Append(p);
      heading += turn(rng);
      const double d = step(rng);
      p = Point3d(p.X + d * std::cos(heading), p.Y + d * std::sin(heading), 0.0);
    }
    out.emplace_back(c + 1, pl);
  }
  return out;
}

const std::vector<Point3d>& QueryPoints() {
  static const std::vector<Point3d> q = [] {
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(0.0, kSide);
    std::vector<Point3d> out;
    for (unsigned i = 0; i < kQueries; ++i) out.emplace_back(kX0 + u(rng), kY0 + u(rng), 0.0);
    return out;
  }();
  return q;
}

// Heap bytes in use, large blocks (which malloc maps on their own) included.
std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

double g_kellibBytesPerSegment = 0, g_boostBytesPerSegment = 0;

const ShapeIndex& Index() {
  static const ShapeIndex* index = [] {
    // The shapes handed over are freed by Build: what is left is the index.
    const std::size_t before = HeapInUse();
    auto* idx = new ShapeIndex();
    idx->Build(LineShapes());
    g_kellibBytesPerSegment = static_cast<double>(HeapInUse() - before) / kSegments;
    return idx;
  }();
  return *index;
}

void BM_KellibBuild(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto shapes = LineShapes();
    ShapeIndex index;
    state.ResumeTiming();
    index.Build(shapes);
    benchmark::DoNotOptimize(index.Size());
    // Freeing the input and the index is not building: neither is timed
    // here nor for the rtree below.
    state.PauseTiming();
    {
      const auto input = std::move(shapes);
      ShapeIndex gone = std::move(index);
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KellibBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

double g_kellibChainBytesPerSegment = 0;

void BM_KellibBuildChains(benchmark::State& state) {
  if (g_kellibChainBytesPerSegment == 0) {
    const std::size_t before = HeapInUse();
    {
      ShapeIndex index;
      index.Build(ChainShapes());
      g_kellibChainBytesPerSegment = static_cast<double>(HeapInUse() - before) / kSegments;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto shapes = ChainShapes();
    ShapeIndex index;
    state.ResumeTiming();
    index.Build(std::move(shapes));
    benchmark::DoNotOptimize(index.Size());
  }
}
BENCHMARK(BM_KellibBuildChains)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KellibWindow(benchmark::State& state) {
  const ShapeIndex& index = Index();
  // One answer vector kept from query to query, as the peers' loops keep theirs.
  std::vector<std::uint64_t> ids;
  std::size_t found = 0;
  for (auto _ : state)
    for (const Point3d& p : QueryPoints()) {
      index.InBox(p.X, p.Y, p.X + kWindow, p.Y + kWindow, ids);
      found += ids.size();
    }
  state.counters["found/query"] = static_cast<double>(found) / (state.iterations() * kQueries);
}
BENCHMARK(BM_KellibWindow)->Unit(benchmark::kMillisecond);

// The candidate phase alone, what the peers answer: ids whose filed boxes
// meet the window, into a vector kept from query to query.
void BM_KellibWindowBoxes(benchmark::State& state) {
  const ShapeIndex& index = Index();
  std::vector<std::uint64_t> ids;
  std::size_t found = 0;
  for (auto _ : state)
    for (const Point3d& p : QueryPoints()) {
      ids.clear();
      index.BoxCandidates(p.X, p.Y, p.X + kWindow, p.Y + kWindow, ids);
      found += ids.size();
    }
  state.counters["found/query"] = static_cast<double>(found) / (state.iterations() * kQueries);
}
BENCHMARK(BM_KellibWindowBoxes)->Unit(benchmark::kMillisecond);

void BM_KellibNearest10(benchmark::State& state) {
  const ShapeIndex& index = Index();
  double sum = 0;
  for (auto _ : state)
    for (const Point3d& p : QueryPoints()) sum += index.Nearest(p, 10).back().Distance;
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_KellibNearest10)->Unit(benchmark::kMillisecond);

void BM_KellibNearest1(benchmark::State& state) {
  const ShapeIndex& index = Index();
  double sum = 0;
  for (auto _ : state)
    for (const Point3d& p : QueryPoints()) sum += index.Nearest(p, 1).front().Distance;
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_KellibNearest1)->Unit(benchmark::kMillisecond);

// The update bench: 999,000 lines and one 1,000-vertex chain.
void BM_KellibUpdate(benchmark::State& state) {
  auto shapes = LineShapes();
  shapes.resize(kSegments - 1000);
  std::vector<Point3d> chain;
  for (int i = 0; i < 1000; ++i) chain.emplace_back(kX0 + 5000 + i, kY0 + 5000 + (i % 7), 0.0);
  PolyLine pl;
  for (const Point3d& p : chain) pl.Append(p);
  shapes.emplace_back(kSegments + 1, pl);
  ShapeIndex index;
  index.Build(std::move(shapes));
  unsigned k = 0;
  for (auto _ : state) {
    // Drag vertex k: the editor hands over the changed chain.
    pl[k % 1000].Y += (k & 1) ? 0.5 : -0.5;
    index.Update(kSegments + 1, pl);
    ++k;
  }
}
BENCHMARK(BM_KellibUpdate)->Unit(benchmark::kMicrosecond);

#ifdef KELLIB_HAVE_BOOST
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BValue = std::pair<BBox, std::uint64_t>;
using BTree = bgi::rtree<BValue, bgi::quadratic<16>>;

std::vector<BValue> BoostValues() {
  std::vector<BValue> v;
  v.reserve(kSegments);
  const auto& s = Segments();
  for (unsigned i = 0; i < kSegments; ++i) {
    const Line& l = s[i];
    v.emplace_back(BBox(BPoint(std::min(l.X1, l.X2), std::min(l.Y1, l.Y2)),
                        BPoint(std::max(l.X1, l.X2), std::max(l.Y1, l.Y2))),
                   i + 1);
  }
  return v;
}

const BTree& BoostTree() {
  static const BTree* tree = [] {
    const auto values = BoostValues();
    const std::size_t before = HeapInUse();
    auto* t = new BTree(values.begin(), values.end());
    g_boostBytesPerSegment = static_cast<double>(HeapInUse() - before) / kSegments;
    return t;
  }();
  return *tree;
}

void BM_BoostBuild(benchmark::State& state) {
  const auto values = BoostValues();
  for (auto _ : state) {
    auto tree = std::make_unique<BTree>(values.begin(), values.end());
    benchmark::DoNotOptimize(tree->size());
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BoostBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BoostWindow(benchmark::State& state) {
  const BTree& tree = BoostTree();
  std::vector<BValue> out;
  std::size_t found = 0;
  for (auto _ : state)
    for (const Point3d& p : QueryPoints()) {
      out.clear();
      tree.query(bgi::intersects(BBox(BPoint(p.X, p.Y), BPoint(p.X + kWindow, p.Y + kWindow))),
                 std::back_inserter(out));
      found += out.size();
    }
  state.counters["found/query"] = static_cast<double>(found) / (state.iterations() * kQueries);
}
BENCHMARK(BM_BoostWindow)->Unit(benchmark::kMillisecond);

void BM_BoostNearest10(benchmark::State& state) {
  const BTree& tree = BoostTree();
  std::vector<BValue> out;
  for (auto _ : state)
    for (const Point3d& p : QueryPoints()) {
      out.clear();
      tree.query(bgi::nearest(BPoint(p.X, p.Y), 10), std::back_inserter(out));
      benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_BoostNearest10)->Unit(benchmark::kMillisecond);
#endif

#ifdef KELLIB_HAVE_GEOS
struct Geos {
  GEOSContextHandle_t ctx = GEOS_init_r();
  GEOSSTRtree* tree = GEOSSTRtree_create_r(ctx, 10);
  std::vector<GEOSGeometry*> boxes;
  Geos() {
    const auto& s = Segments();
    boxes.reserve(kSegments);
    for (unsigned i = 0; i < kSegments; ++i) {
      const Line& l = s[i];
      GEOSGeometry* g = GEOSGeom_createRectangle_r(ctx, std::min(l.X1, l.X2), std::min(l.Y1, l.Y2),
                                                   std::max(l.X1, l.X2), std::max(l.Y1, l.Y2));
      boxes.push_back(g);
      GEOSSTRtree_insert_r(ctx, tree, g, g);
    }
  }
};

Geos& GeosTree() {
  static Geos* g = new Geos();
  return *g;
}

void BM_GeosWindow(benchmark::State& state) {
  Geos& g = GeosTree();
  std::size_t found = 0;
  for (auto _ : state)
    for (const Point3d& p : QueryPoints()) {
      GEOSGeometry* w = GEOSGeom_createRectangle_r(g.ctx, p.X, p.Y, p.X + kWindow, p.Y + kWindow);
      GEOSSTRtree_query_r(
          g.ctx, g.tree, w, [](void*, void* n) { ++*static_cast<std::size_t*>(n); }, &found);
      GEOSGeom_destroy_r(g.ctx, w);
    }
  state.counters["found/query"] = static_cast<double>(found) / (state.iterations() * kQueries);
}
BENCHMARK(BM_GeosWindow)->Unit(benchmark::kMillisecond);

void BM_GeosNearest1(benchmark::State& state) {
  Geos& g = GeosTree();
  for (auto _ : state)
    for (const Point3d& p : QueryPoints()) {
      GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(g.ctx, p.X, p.Y);
      const void* item = GEOSSTRtree_nearest_generic_r(
          g.ctx, g.tree, pt, pt,
          [](const void* a, const void* b, double* d, void* ctx) {
            return GEOSDistance_r(static_cast<GEOSContextHandle_t>(ctx),
                                  static_cast<const GEOSGeometry*>(a),
                                  static_cast<const GEOSGeometry*>(b), d);
          },
          g.ctx);
      benchmark::DoNotOptimize(item);
      GEOSGeom_destroy_r(g.ctx, pt);
    }
}
BENCHMARK(BM_GeosNearest1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  KelLibBench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.Times();
  const auto ratio = [&](const char* mine, const char* peer) { reporter.PrintRatio(mine, peer); };
  ratio("BM_KellibBuild/iterations:3", "BM_BoostBuild/iterations:3");
  ratio("BM_KellibBuildChains/iterations:3", "BM_BoostBuild/iterations:3");
  ratio("BM_KellibWindow", "BM_BoostWindow");
  ratio("BM_KellibWindow", "BM_GeosWindow");
  ratio("BM_KellibWindowBoxes", "BM_BoostWindow");
  ratio("BM_KellibWindowBoxes", "BM_GeosWindow");
  ratio("BM_KellibNearest10", "BM_BoostNearest10");
  ratio("BM_KellibNearest1", "BM_GeosNearest1");
  // Update in microseconds, build in milliseconds.
  const auto u = t.find("BM_KellibUpdate"), b = t.find("BM_KellibBuild/iterations:3");
  if (u != t.end() && b != t.end())
    std::printf("ratio BM_KellibUpdate / BM_KellibBuild = %.6f\n", u->second * 1e-3 / b->second);
  if (g_kellibBytesPerSegment > 0)
    std::printf("memory per segment: kellib %.1f bytes (as 1,000-vertex chains %.1f)",
                g_kellibBytesPerSegment, g_kellibChainBytesPerSegment);
  if (g_boostBytesPerSegment > 0) std::printf(", Boost rtree %.1f bytes", g_boostBytesPerSegment);
  std::printf("\n");
  benchmark::Shutdown();
  return 0;
}
