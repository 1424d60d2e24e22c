// Buffers of 10,000-vertex chains against GEOSBuffer with round ends and
// joins at 8 segments a quadrant (GEOS's default). Three chains: a straight
// traverse meandering along X (GEOS gets the same vertices), a road of
// straights and tangent arcs (GEOS gets the arcs as chords within 1 mm),
// and the traverse with a switchback, whose outline crosses itself.
// Outline_Pieces times the offset outline against the union of
// per-segment pieces on the same chain.
// Each benchmark reports the ratio kellib time / GEOS time and the vertex
// counts of both inputs and both results.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/regions/Buffer.h>
#include <kellib/regions/detail/BufferSteps.h>

#include <benchmark/benchmark.h>
#include "BenchMain.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

// The traverse with a switchback halfway: it runs 50 m back 8 m beside
// itself and turns on again, so the outline crosses itself there and the
// buffer is the union of the outlines of the parts that have a simple one.
PolyArc SwitchbackTraverse() {
  const PolyArc t = Traverse();
  PolyArc pa;
  const unsigned half = kVertices / 2;
  for (unsigned k = 0; k <= half; ++k) pa.Append(t[k], 0.0, false);
  const Point3d p = t[half];
  const Point3d shift(0.0, 16.0, 0.0);
  pa.Append(Point3d(p.X, p.Y + 8.0, 0.0), 0.0, false);
  pa.Append(Point3d(p.X - 50.0, p.Y + 8.0, 0.0), 0.0, false);
  pa.Append(Point3d(p.X - 50.0, p.Y + 16.0, 0.0), 0.0, false);
  for (unsigned k = half; k + 4 < kVertices; ++k) pa.Append(t[k] + shift, 0.0, false);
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

PolyArc ChainOf(std::int64_t kind) { return kind == 1 ? Road() : kind == 2 ? SwitchbackTraverse() : Traverse(); }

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
  const PolyArc chain = ChainOf(state.range(0));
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
  const char* what[] = {"buffer vs GEOSBuffer (straight traverse)",
                        "buffer vs GEOSBuffer (road with arcs, 1 mm chords)",
                        "buffer vs GEOSBuffer (traverse with a switchback)"};
  kellib_bench::Row(state, what[state.range(0)],
                    std::to_string(kVertices), tk, tg, "<= 1.0", "the same chain every repetition");
  GEOSGeom_destroy_r(h, line);
  GEOS_finish_r(h);
}
BENCHMARK(BM_Ratio_Buffer_GEOS)->Arg(0)->Arg(1)->Arg(2)->ArgName("chain")->Unit(benchmark::kMillisecond);
#endif

// kellib alone, for a build without GEOS.
void BM_Buffer(benchmark::State& state) {
  const PolyArc chain = ChainOf(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(KelLib::Buffer(chain, kDistance));
}
BENCHMARK(BM_Buffer)->Arg(0)->Arg(1)->Arg(2)->ArgName("chain")->Unit(benchmark::kMillisecond);

// The two constructions on the same chain: the offset outline (taken when
// it is simple, as here) against the union of the per-segment pieces that
// serves when it is not.
void BM_Ratio_Outline_Pieces(benchmark::State& state) {
  const PolyArc chain = ChainOf(state.range(0));
  const KelLib::detail::BufferChain bc = KelLib::detail::BufferChainOf(chain, false);
  const auto [to, tp] = kellib_bench::Alternate(
      state, 1, 1,
      [&](unsigned) {
        KelLib::Region r;
        KelLib::detail::OutlineBuffer(bc, kDistance, {}, r);
        return r.Area();
      },
      [&](unsigned) {
        std::vector<KelLib::Region> pieces;
        KelLib::detail::BufferPieces(bc, kDistance, {}, pieces);
        return KelLib::detail::UnionOfPieces(nullptr, pieces).Area();
      });
  state.counters["outline_ms"] = to * 1e3;
  state.counters["pieces_ms"] = tp * 1e3;
  state.counters["ratio"] = to / tp;
}
BENCHMARK(BM_Ratio_Outline_Pieces)->Arg(0)->Arg(1)->ArgName("chain")->Unit(benchmark::kMillisecond);

// The switchback traverse two ways: the simple prefix and suffix glued to
// the united middle, against the union of the bands of the whole chain
// (what serves when the gluing does not).
void BM_Ratio_Glued_Bands(benchmark::State& state) {
  const PolyArc chain = SwitchbackTraverse();
  const KelLib::detail::BufferChain bc = KelLib::detail::BufferChainOf(chain, false);
  const auto [tg, tb] = kellib_bench::Alternate(
      state, 1, 1,
      [&](unsigned) {
        KelLib::Region r;
        KelLib::detail::SplicedBuffer(bc, kDistance, {}, r);
        return r.Area();
      },
      [&](unsigned) {
        std::vector<KelLib::Region> bands;
        KelLib::detail::BufferBands(bc, kDistance, {}, bands);
        return KelLib::detail::UnionOfPieces(nullptr, bands).Area();
      });
  state.counters["glued_ms"] = tg * 1e3;
  state.counters["bands_ms"] = tb * 1e3;
  state.counters["ratio"] = tg / tb;
}
BENCHMARK(BM_Ratio_Glued_Bands)->Unit(benchmark::kMillisecond);

}  // namespace

KELLIB_BENCH_MAIN(
    "bench_buffer:\n"
    "  Buffers of 10,000-vertex chains (10 m, round ends and joins) against\n"
    "  GEOSBuffer at 8 segments a quadrant: chain 0 a straight traverse (GEOS\n"
    "  gets the same vertices), 1 a road of straights and tangent arcs (GEOS\n"
    "  gets the arcs as chords within 1 mm), 2 the traverse with a switchback\n"
    "  whose outline crosses itself. ratio = kellib time / GEOS time; below 1\n"
    "  kellib is faster. The counters give both inputs' and results' vertices.\n"
    "  Outline_Pieces: the offset outline against the union of per-segment\n"
    "  pieces on the same chains (ratio = outline time / pieces time).\n"
    "  Glued_Bands: the switchback traverse glued from its simple prefix and\n"
    "  suffix and the united middle, against the union of the bands of the\n"
    "  whole chain (ratio = glued time / bands time).\n"
    "  Data: every benchmark buffers the same chain every repetition (warm cache).\n");
