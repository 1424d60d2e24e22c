// Prepared outline queries against GEOS's prepared geometries.
//
// One 100,000-vertex outline at grid coordinates (a wavy parcel with
// surveyed noise) and 1,000,000 query points over its box, the same for
// both libraries:
//     kellib PreparedPolyLine::PointInPoly vs GEOS GEOSPreparedContains
//         (its indexed point-in-area locator) on the polygon;
//     kellib PreparedPolyLine::Distance vs GEOS GEOSPreparedDistance
//         (its indexed facet distance) on the outline as a line string;
//     kellib PreparedPolyLine::StationOffset (no GEOS equivalent);
//     the same for PreparedPolyArc on the outline with every other segment
//         bent (bulge +-0.1, sagittas below 0.01 m: GEOS's chords are the
//         same vertices within that tolerance);
//     build of the prepared form and one PointInPoly and one Distance,
//         kellib vs GEOS (each builds some indexes on first use), with the
//         heap bytes per vertex each then holds.
// Each BM_* runs all 1,000,000 queries per iteration; the closing lines give
// the ratios kellib time / GEOS time measured in this run.
#include "BenchMain.h"
#include "BenchSupport.h"

#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/PreparedPolyArc.h>
#include <kellib/GeomStructs/PreparedPolyLine.h>

#ifdef KELLIB_HAVE_GEOS
#include <geos_c.h>
#endif

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using KelLib::Point3d;
using KelLib::PointContainment;
using KelLib::PolyArc;
using KelLib::PolyLine;
using KelLib::PreparedPolyArc;
using KelLib::PreparedPolyLine;

constexpr unsigned kVertices = 100000;
constexpr unsigned kQueries = 1000000;
constexpr double kX0 = 512345.678, kY0 = 5432109.876, kRadius = 2000.0;

const PolyLine& Outline() {
  static const PolyLine pl = [] {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    PolyLine p(static_cast<int>(kVertices + 1));
    for (unsigned i = 0; i < kVertices; ++i) {
      const double a = 6.283185307179586 * i / kVertices;
      const double r = kRadius * (1.0 + 0.1 * std::sin(7 * a) + 0.03 * std::sin(41 * a)) + noise(rng);
      p.Append(Point3d(kX0 + r * std::cos(a), kY0 + r * std::sin(a), 100.0 + 0.001 * i));
    }
    p.MakeClosed();
    // The extents cache filled, as any extents query leaves it: the
    // point-in-polygon test with testBounds then rejects points outside the
    // box, as GEOS rejects them by its envelope.
    p.Center();
    return p;
  }();
  return pl;
}

const std::vector<Point3d>& Queries() {
  static const std::vector<Point3d> q = [] {
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(-1.3 * kRadius, 1.3 * kRadius);
    std::vector<Point3d> pts;
    pts.reserve(kQueries);
    for (unsigned i = 0; i < kQueries; ++i) pts.emplace_back(kX0 + u(rng), kY0 + u(rng), 0.0);
    return pts;
  }();
  return q;
}

const PolyArc& ArcOutline() {
  static const PolyArc pa = [] {
    PolyArc p(Outline());
    for (unsigned i = 0; i + 1 < p.Length(); i += 2) p.SetBulgeAt(i, (i % 4 == 0) ? 0.1 : -0.1);
    return p;
  }();
  return pa;
}

// Heap bytes in use, as the C library counts them (GEOS allocates through
// it too): what a prepared form holds is the difference around it.
std::size_t HeapBytes() { return mallinfo2().uordblks; }

// The same four measurements for either prepared chain. The build, as
// GEOS's below, includes one point-in-polygon query and one distance (each
// side builds what those need on first use); bytes_per_vertex is the heap
// the prepared form holds after them.
template <class Prepared, class Chain>
void PreparedBuild(benchmark::State& state, const Chain& chain) {
  const Point3d probe(kX0, kY0, 0.0);
  std::size_t held = 0;
  for (auto _ : state) {
    const std::size_t before = HeapBytes();
    Prepared prep(chain);
    benchmark::DoNotOptimize(prep.PointInPoly(probe, true, false));
    benchmark::DoNotOptimize(prep.Distance(probe));
    held = HeapBytes() - before;
  }
  state.counters["ns_per_vertex"] =
      benchmark::Counter(kVertices, benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
  state.counters["bytes_per_vertex"] = double(held) / kVertices;
}

template <class Prepared, class Chain>
void PreparedPointInPoly(benchmark::State& state, const Chain& chain) {
  const Prepared prep(chain);
  for (auto _ : state) {
    unsigned inside = 0;
    for (const Point3d& p : Queries()) inside += prep.PointInPoly(p, true, false) == PointContainment::Inside;
    benchmark::DoNotOptimize(inside);
  }
}

template <class Prepared, class Chain>
void PreparedDistance(benchmark::State& state, const Chain& chain) {
  const Prepared prep(chain);
  for (auto _ : state) {
    double sum = 0;
    for (const Point3d& p : Queries()) sum += prep.Distance(p);
    benchmark::DoNotOptimize(sum);
  }
}

template <class Prepared, class Chain>
void PreparedStationOffset(benchmark::State& state, const Chain& chain) {
  const Prepared prep(chain);
  for (auto _ : state) {
    double sum = 0;
    for (const Point3d& p : Queries()) sum += prep.StationOffset(p).Station;
    benchmark::DoNotOptimize(sum);
  }
}

void BM_KellibBuild(benchmark::State& s) { PreparedBuild<PreparedPolyLine>(s, Outline()); }
void BM_KellibPointInPoly(benchmark::State& s) { PreparedPointInPoly<PreparedPolyLine>(s, Outline()); }
void BM_KellibDistance(benchmark::State& s) { PreparedDistance<PreparedPolyLine>(s, Outline()); }
void BM_KellibStationOffset(benchmark::State& s) { PreparedStationOffset<PreparedPolyLine>(s, Outline()); }
void BM_KellibArcBuild(benchmark::State& s) { PreparedBuild<PreparedPolyArc>(s, ArcOutline()); }
void BM_KellibArcPointInPoly(benchmark::State& s) { PreparedPointInPoly<PreparedPolyArc>(s, ArcOutline()); }
void BM_KellibArcDistance(benchmark::State& s) { PreparedDistance<PreparedPolyArc>(s, ArcOutline()); }
void BM_KellibArcStationOffset(benchmark::State& s) {
  PreparedStationOffset<PreparedPolyArc>(s, ArcOutline());
}
BENCHMARK(BM_KellibBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KellibPointInPoly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KellibDistance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KellibStationOffset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KellibArcBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KellibArcPointInPoly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KellibArcDistance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KellibArcStationOffset)->Unit(benchmark::kMillisecond);

#ifdef KELLIB_HAVE_GEOS
GEOSContextHandle_t Geos() {
  static GEOSContextHandle_t ctx = GEOS_init_r();
  return ctx;
}

GEOSCoordSequence* OutlineSequence() {
  const PolyLine& pl = Outline();
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(Geos(), pl.Length(), 2);
  for (unsigned i = 0; i < pl.Length(); ++i) GEOSCoordSeq_setXY_r(Geos(), seq, i, pl[i].X, pl[i].Y);
  return seq;
}

struct GeosGeometry {
  GEOSGeometry* g;
  ~GeosGeometry() { GEOSGeom_destroy_r(Geos(), g); }
};

const GEOSGeometry* GeosPolygon() {
  static const GeosGeometry g{GEOSGeom_createPolygon_r(
      Geos(), GEOSGeom_createLinearRing_r(Geos(), OutlineSequence()), nullptr, 0)};
  return g.g;
}

const GEOSGeometry* GeosLine() {
  static const GeosGeometry g{GEOSGeom_createLineString_r(Geos(), OutlineSequence())};
  return g.g;
}

const std::vector<GEOSGeometry*>& GeosPoints() {
  static const std::vector<GEOSGeometry*> pts = [] {
    std::vector<GEOSGeometry*> out;
    out.reserve(kQueries);
    for (const Point3d& p : Queries()) {
      GEOSCoordSequence* s = GEOSCoordSeq_create_r(Geos(), 1, 2);
      GEOSCoordSeq_setXY_r(Geos(), s, 0, p.X, p.Y);
      out.push_back(GEOSGeom_createPoint_r(Geos(), s));
    }
    return out;
  }();
  return pts;
}

struct GeosPrepared {
  const GEOSPreparedGeometry* p;
  explicit GeosPrepared(const GEOSGeometry* g) : p(GEOSPrepare_r(Geos(), g)) {}
  ~GeosPrepared() { GEOSPreparedGeom_destroy_r(Geos(), p); }
};

void BM_GeosBuild(benchmark::State& state) {
  // A probe inside the envelope: GEOS builds its point-in-area locator only
  // for a point that passes the envelope test.
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(Geos(), 1, 2);
  GEOSCoordSeq_setXY_r(Geos(), s, 0, kX0, kY0);
  const GeosGeometry probeGeom{GEOSGeom_createPoint_r(Geos(), s)};
  const GEOSGeometry* probe = probeGeom.g;
  std::size_t held = 0;
  for (auto _ : state) {
    const std::size_t before = HeapBytes();
    GeosPrepared area(GeosPolygon()), line(GeosLine());
    double d = 0;
    benchmark::DoNotOptimize(GEOSPreparedContains_r(Geos(), area.p, probe));
    benchmark::DoNotOptimize(GEOSPreparedDistance_r(Geos(), line.p, probe, &d));
    held = HeapBytes() - before;
  }
  state.counters["ns_per_vertex"] =
      benchmark::Counter(kVertices, benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
  state.counters["bytes_per_vertex"] = double(held) / kVertices;
}
BENCHMARK(BM_GeosBuild)->Unit(benchmark::kMillisecond);

void BM_GeosPreparedContains(benchmark::State& state) {
  const GeosPrepared area(GeosPolygon());
  for (auto _ : state) {
    unsigned inside = 0;
    for (const GEOSGeometry* p : GeosPoints()) inside += GEOSPreparedContains_r(Geos(), area.p, p) == 1;
    benchmark::DoNotOptimize(inside);
  }
}
BENCHMARK(BM_GeosPreparedContains)->Unit(benchmark::kMillisecond);

void BM_GeosPreparedDistance(benchmark::State& state) {
  const GeosPrepared line(GeosLine());
  for (auto _ : state) {
    double sum = 0;
    for (const GEOSGeometry* p : GeosPoints()) {
      double d = 0;
      GEOSPreparedDistance_r(Geos(), line.p, p, &d);
      sum += d;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_GeosPreparedDistance)->Unit(benchmark::kMillisecond);

// Prepared Distance on outlines where many segments are level with the
// query points, against GEOSPreparedDistance on the same vertices (as a
// line string): a spiky star (50,000 spikes), a comb (25,000 teeth), an
// Archimedean spiral (40 turns) and the smooth wavy outline above, each
// 100,000 vertices at grid coordinates. The queries are 20,000 distinct
// points over the shape's box, cycled; both sides alternate in batches.
// Every query's distance is checked against the plain chain's on a sample.
enum class Shape { Star, Comb, Spiral, Smooth };

PolyLine MakeShape(Shape shape) {
  if (shape == Shape::Smooth) return Outline();
  PolyLine p(static_cast<int>(kVertices + 1));
  if (shape == Shape::Star) {
    for (unsigned i = 0; i < kVertices; ++i) {
      const double a = 6.283185307179586 * i / kVertices;
      const double r = (i % 2 == 0) ? kRadius : 0.4 * kRadius;
      p.Append(Point3d(kX0 + r * std::cos(a), kY0 + r * std::sin(a), 0.0));
    }
    p.MakeClosed();
  } else if (shape == Shape::Comb) {
    // Teeth of 4 vertices along X, joined by a spine below.
    const unsigned teeth = (kVertices - 2) / 4;
    const double pitch = 2.0 * kRadius / teeth, width = 0.5 * pitch;
    for (unsigned t = 0; t < teeth; ++t) {
      const double x = kX0 - kRadius + t * pitch;
      p.Append(Point3d(x, kY0, 0.0));
      p.Append(Point3d(x, kY0 + 2.0 * kRadius, 0.0));
      p.Append(Point3d(x + width, kY0 + 2.0 * kRadius, 0.0));
      p.Append(Point3d(x + width, kY0, 0.0));
    }
    p.Append(Point3d(kX0 + kRadius, kY0 - 0.1 * kRadius, 0.0));
    p.Append(Point3d(kX0 - kRadius, kY0 - 0.1 * kRadius, 0.0));
    p.MakeClosed();
  } else {
    for (unsigned i = 0; i < kVertices; ++i) {
      const double a = 40.0 * 6.283185307179586 * i / kVertices;
      const double r = kRadius * (0.02 + double(i) / kVertices);
      p.Append(Point3d(kX0 + r * std::cos(a), kY0 + r * std::sin(a), 0.0));
    }
  }
  p.Center();
  return p;
}

const char* ShapeName(Shape shape) {
  switch (shape) {
    case Shape::Star: return "spiky star";
    case Shape::Comb: return "comb";
    case Shape::Spiral: return "spiral";
    default: return "smooth outline";
  }
}

void BM_Ratio_LevelDistance(benchmark::State& state) {
  const Shape shape = static_cast<Shape>(state.range(0));
  const PolyLine chain = MakeShape(shape);
  const PreparedPolyLine prep(chain);
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(Geos(), chain.Length(), 2);
  for (unsigned i = 0; i < chain.Length(); ++i)
    GEOSCoordSeq_setXY_r(Geos(), seq, i, chain[i].X, chain[i].Y);
  const GeosGeometry line{GEOSGeom_createLineString_r(Geos(), seq)};
  const GeosPrepared geos(line.g);
  constexpr unsigned kCount = 20000;
  std::mt19937 rng(3 + static_cast<unsigned>(shape));
  const Point3d lo = chain.ExtentsMinimum(), hi = chain.ExtentsMaximum();
  std::uniform_real_distribution<double> ux(lo.X, hi.X), uy(lo.Y, hi.Y);
  std::vector<Point3d> pts;
  struct Points {
    std::vector<GEOSGeometry*> g;
    ~Points() {
      for (GEOSGeometry* p : g) GEOSGeom_destroy_r(Geos(), p);
    }
  } geosPts;
  pts.reserve(kCount);
  geosPts.g.reserve(kCount);
  for (unsigned i = 0; i < kCount; ++i) {
    pts.emplace_back(ux(rng), uy(rng), 0.0);
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(Geos(), 1, 2);
    GEOSCoordSeq_setXY_r(Geos(), s, 0, pts.back().X, pts.back().Y);
    geosPts.g.push_back(GEOSGeom_createPoint_r(Geos(), s));
  }
  for (unsigned i = 0; i < kCount; i += 200)
    if (prep.Distance(pts[i]) != chain.Distance(pts[i])) {
      state.SkipWithError("prepared and plain distances differ");
      return;
    }
  const auto [tk, tg] = kellib_bench::Alternate(
      state, kCount, 1000, [&](unsigned i) { return prep.Distance(pts[i]); },
      [&](unsigned i) {
        double d = 0;
        GEOSPreparedDistance_r(Geos(), geos.p, geosPts.g[i], &d);
        return d;
      });
  kellib_bench::Row(state, std::string("prepared Distance vs GEOSPreparedDistance, ") +
                               ShapeName(shape),
                    "1e5", tk, tg, "<= 0.5", "20,000 distinct points, cycled");
}
BENCHMARK(BM_Ratio_LevelDistance)
    ->DenseRange(0, 3)
    ->ArgName("shape")
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  if (!kellib_bench::Start(
          argc, argv,
          "bench_prepared: prepared outline queries against GEOS's prepared geometries.\n"
          "  One 100,000-vertex outline at grid coordinates, prepared once (as a prepared\n"
          "  chain is used), and 1,000,000 distinct query points over its box per\n"
          "  repetition. Each BM_* runs all queries per iteration; the closing lines give\n"
          "  ratio = kellib time / GEOS time measured in this run; below 1 kellib is faster.\n"
          "  Peer: GEOS C API (GEOSPreparedContains, GEOSPreparedDistance). Both builds\n"
          "  include one query of each kind (each side builds some indexes on first use);\n"
          "  bytes_per_vertex: the heap the prepared forms then hold (mallinfo2).\n"))
    return 1;
  KelLibBench::TimesReporter reporter(kellib_bench::ConsoleOptions());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* mine, const char* peer) { reporter.PrintRatio(mine, peer); };
  ratio("BM_KellibPointInPoly", "BM_GeosPreparedContains");
  ratio("BM_KellibDistance", "BM_GeosPreparedDistance");
  ratio("BM_KellibBuild", "BM_GeosBuild");
  ratio("BM_KellibArcPointInPoly", "BM_GeosPreparedContains");
  ratio("BM_KellibArcDistance", "BM_GeosPreparedDistance");
  ratio("BM_KellibArcBuild", "BM_GeosBuild");
  benchmark::Shutdown();
  return 0;
}
