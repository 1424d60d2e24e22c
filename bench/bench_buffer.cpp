// Buffers of 10,000-vertex chains against GEOSBuffer with round ends and
// joins at 8 segments a quadrant (GEOS's default). Two chains: a straight
// traverse meandering along X (GEOS gets the same vertices) and a road of
// straights and tangent arcs (GEOS gets the arcs as chords within 1 mm).
// Each benchmark reports the ratio kellib time / GEOS time and the vertex
// counts of both inputs and both results.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/regions/Buffer.h>

#include <benchmark/benchmark.h>
#include "BenchMain.h"

#include <cmath>
#include <string>

#ifdef KELLIB_HAVE_GEOS
#include <geos_c.h>
#endif

namespace {

using KelLib::Point3d;
using KelLib::PolyArc;

constexpr unsigned kVertices = 10000;
constexpr double kDistance = 10.0;
// The chord tolerance of the arcs handed to GEOS.
constexpr double kSagitta = 0.001;

// Vertices 25 m apart, heading swinging +-0.5 rad slowly about east, so the
// buffer's inside corners cut locally and the chain never comes back.
PolyArc Traverse() {
  PolyArc pa;
  Point3d p(500000.0, 6000000.0, 0.0);
  pa.Append(p, 0.0, false);
  for (unsigned k = 1; k < kVertices; ++k) {
    const double heading = 0.5 * std::sin(0.37 * k) + 0.2 * std::sin(1.3 * k);
    p = Point3d(p.X + 25.0 * std::cos(heading), p.Y + 25.0 * std::sin(heading), 0.0);
    pa.Append(p, 0.0, false);
  }
  return pa;
}

// Straights of 30 m and arcs of radius 200 m turning 0.15 rad left and right
// in turn, tangent throughout.
PolyArc Road() {
  PolyArc pa;
  Point3d p(500000.0, 6000000.0, 0.0);
  double heading = 0.0;
  pa.Append(p, 0.0, false);
  const double r = 200.0, phi = 0.15;
  for (unsigned k = 0; k + 1 < kVertices; ++k) {
    if (k % 2 == 0) {
      p = Point3d(p.X + 30.0 * std::cos(heading), p.Y + 30.0 * std::sin(heading), 0.0);
      pa.Append(p, 0.0, false);
      continue;
    }
    const double turn = (k / 2) % 2 == 0 ? phi : -phi;
    const double chord = 2.0 * r * std::sin(phi / 2.0);
    const double mean = heading + turn / 2.0;
    p = Point3d(p.X + chord * std::cos(mean), p.Y + chord * std::sin(mean), 0.0);
    pa.Append(p, 0.0, false);
    pa.SetBulgeAt(k, std::tan(turn / 4.0));
    heading += turn;
  }
  return pa;
}

#ifdef KELLIB_HAVE_GEOS
// The chain as chords: every arc cut into the fewest equal chords within
// kSagitta, straight segments as they are.
GEOSGeometry* Chords(GEOSContextHandle_t h, const PolyArc& pa, unsigned* count) {
  std::vector<Point3d> pts{pa[0]};
  for (unsigned i = 0; i + 1 < pa.Length(); ++i) {
    const KelLib::Arc arc = pa.ArcAt(i);
    if (arc.IsBent()) {
      const double step = 2.0 * std::acos(1.0 - kSagitta / arc.Radius());
      const auto k = static_cast<unsigned>(std::ceil(arc.CenterAngle() / step));
      for (unsigned j = 1; j < k; ++j) pts.push_back(arc.InterpolateDist(arc.Length() * j / k));
    }
    pts.push_back(pa[i + 1]);
  }
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(pts.size()), 2);
  for (unsigned i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(h, seq, i, pts[i].X, pts[i].Y);
  *count = static_cast<unsigned>(pts.size());
  return GEOSGeom_createLineString_r(h, seq);
}

unsigned VertexCount(const KelLib::Region& r) {
  unsigned n = 0;
  for (const PolyArc& ring : r.Rings()) n += ring.Length();
  return n;
}

void BM_Ratio_Buffer_GEOS(benchmark::State& state) {
  const bool arcs = state.range(0) == 1;
  const PolyArc chain = arcs ? Road() : Traverse();
  GEOSContextHandle_t h = GEOS_init_r();
  unsigned geosIn = 0;
  GEOSGeometry* line = Chords(h, chain, &geosIn);
  unsigned kellibOut = 0, geosOut = 0;
  const auto [tk, tg] = kellib_bench::Alternate(
      state, 1, 1,
      [&](unsigned) {
        const KelLib::Region r = KelLib::Buffer(chain, kDistance);
        kellibOut = VertexCount(r);
        return kellibOut;
      },
      [&](unsigned) {
        GEOSGeometry* b = GEOSBuffer_r(h, line, kDistance, 8);
        geosOut = static_cast<unsigned>(GEOSGetNumCoordinates_r(h, b));
        GEOSGeom_destroy_r(h, b);
        return geosOut;
      });
  state.counters["kellib_input_vertices"] = chain.Length();
  state.counters["geos_input_vertices"] = geosIn;
  state.counters["kellib_result_vertices"] = kellibOut;
  state.counters["geos_result_vertices"] = geosOut;
  kellib_bench::Row(state, arcs ? "buffer vs GEOSBuffer (road with arcs, 1 mm chords)"
                                : "buffer vs GEOSBuffer (straight traverse)",
                    std::to_string(kVertices), tk, tg, "<= 1.0", "the same chain every repetition");
  GEOSGeom_destroy_r(h, line);
  GEOS_finish_r(h);
}
BENCHMARK(BM_Ratio_Buffer_GEOS)->Arg(0)->Arg(1)->ArgName("arcs")->Unit(benchmark::kMillisecond);
#endif

// kellib alone, for a build without GEOS.
void BM_Buffer(benchmark::State& state) {
  const PolyArc chain = state.range(0) == 1 ? Road() : Traverse();
  for (auto _ : state) benchmark::DoNotOptimize(KelLib::Buffer(chain, kDistance));
}
BENCHMARK(BM_Buffer)->Arg(0)->Arg(1)->ArgName("arcs")->Unit(benchmark::kMillisecond);

}  // namespace

KELLIB_BENCH_MAIN(
    "bench_buffer:\n"
    "  Buffers of 10,000-vertex chains (10 m, round ends and joins) against\n"
    "  GEOSBuffer at 8 segments a quadrant: a straight traverse (GEOS gets the\n"
    "  same vertices) and a road of straights and tangent arcs (GEOS gets the\n"
    "  arcs as chords within 1 mm). ratio = kellib time / GEOS time; below 1\n"
    "  kellib is faster. The counters give both inputs' and results' vertices.\n"
    "  Data: every benchmark buffers the same chain every repetition (warm cache).\n");
