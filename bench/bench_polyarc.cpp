// Polyarc measures, queries, split and offset on chains of up to 100,000
// segments, half of them bent, in nanoseconds per segment; the queries also
// report how many array allocations one call makes (none expected).
//
// With GEOS (C API) present, the same geometry split into chords within a
// sagitta of 0.01 is handed to GEOS, and the ratios kellib time / GEOS time
// are reported by the benchmarks themselves, with the vertex counts each
// side works on: GEOSOffsetCurve against Offset, GEOSDistance against
// Distance, GEOSContains against PointInPoly.
//
// Data: distinct inputs cycled, so that no call finds the last call's chain
// in cache: 16 rings (rotated copies, 3.2 MB each), the queries of one call
// each on another ring; offsets on distinct (translated) alignments, about
// 1e6 segments in all per size, at least three.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/datastruct/Array.h>

#include <benchmark/benchmark.h>
#include "BenchMain.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#ifdef KELLIB_HAVE_GEOS
#include <geos_c.h>
#endif

namespace {

using KelLib::Point3d;
using KelLib::PolyArc;

constexpr unsigned kSegments = 100000;
constexpr int kQueries = 16;
// Rings cycled: together far beyond any cache; each query of a call reads
// another one.
constexpr unsigned kRings = 16;
// The chord tolerance of the split handed to the peer.
constexpr double kSagitta = 0.01;
// Every bent segment of the ring has this bulge (alternating sign), so all
// arcs share one radius and one angle step splits them all within kSagitta.
constexpr double kRingBulge = 0.1;
constexpr double kRingRadius = 16000.0;

// A closed ring of kSegments segments round the origin (counterclockwise),
// every even segment an arc bowing alternately out and in; copy j is turned
// by j / kRings of a segment, so that the copies share no vertex.
PolyArc Ring(unsigned j) {
  PolyArc pa;
  for (unsigned k = 0; k <= kSegments; ++k) {
    const double a = KelLib::TwoPi * ((k % kSegments) + double(j) / kRings) / kSegments;
    pa.Append(Point3d(kRingRadius * std::cos(a), kRingRadius * std::sin(a), 0.0), 0.0, false);
  }
  for (unsigned k = 0; k < kSegments; k += 2) pa.SetBulgeAt(k, (k / 2) % 2 == 0 ? kRingBulge : -kRingBulge);
  return pa;
}

// The angle step that keeps the chords of an arc of radius r within kSagitta.
double AngleStep(double r) { return 2.0 * std::acos(1.0 - kSagitta / r); }

// A road-like open chain: straights of 30 and arcs of radius 200 turning
// 0.15 rad left and right in turn, tangent throughout; `segments` long;
// copy j starts j * (1000.25, 500.125) from the origin.
PolyArc Alignment(unsigned segments, unsigned j) {
  PolyArc pa;
  Point3d p(1000.25 * j, 500.125 * j, 0);
  double heading = 0.0;
  pa.Append(p, 0.0, false);
  const double r = 200.0, phi = 0.15;
  for (unsigned k = 0; k < segments; ++k) {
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

const std::vector<PolyArc>& Rings() {
  static const std::vector<PolyArc> rings = [] {
    std::vector<PolyArc> r;
    for (unsigned j = 0; j < kRings; ++j) r.push_back(Ring(j));
    return r;
  }();
  return rings;
}

double RingArcRadius() { return Rings()[0].ArcAt(0).Radius(); }

// Distinct alignments of `segments` segments to cycle through.
unsigned AlignmentsToCycle(unsigned segments) {
  return kellib_bench::InputsToCycle(segments, std::size_t{1} << 20);
}

// Query points near the ring, half just inside and half just outside.
std::vector<Point3d> QueryPoints() {
  std::vector<Point3d> q;
  for (int i = 0; i < kQueries; ++i) {
    const double a = 0.1 + KelLib::TwoPi * i / kQueries;
    const double r = kRingRadius + (i % 2 == 0 ? -3.0 : 3.0);
    q.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
  }
  return q;
}

void SetPerSegment(benchmark::State& state, double segmentsPerIteration) {
  state.counters["time_per_segment"] = benchmark::Counter(
      segmentsPerIteration,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Array allocations made by one run of `work`.
template <typename F>
double AllocationsOf(F&& work) {
  const std::uint64_t before = KelLib::ArrayAllocator::RequestCount();
  benchmark::DoNotOptimize(work());
  return double(KelLib::ArrayAllocator::RequestCount() - before);
}

// Query q of a call on ring first + q (cycled).
int KellibInside(unsigned first, const std::vector<Point3d>& queries) {
  int inside = 0;
  for (unsigned q = 0; q < queries.size(); ++q)
    inside += Rings()[(first + q) % kRings].PointInPoly(queries[q], false, false) ==
              KelLib::PointContainment::Inside;
  return inside;
}

double KellibDistances(unsigned first, const std::vector<Point3d>& queries) {
  double sum = 0.0;
  for (unsigned q = 0; q < queries.size(); ++q) sum += Rings()[(first + q) % kRings].Distance(queries[q]);
  return sum;
}

// ---- kellib alone ------------------------------------------------------------

void BM_GeomLength(benchmark::State& state) {
  unsigned j = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Rings()[j++ % kRings].GeomLength());
  SetPerSegment(state, kSegments);
  state.counters["allocations"] = AllocationsOf([&] { return Rings()[0].GeomLength(); });
}
BENCHMARK(BM_GeomLength);

void BM_Area(benchmark::State& state) {
  unsigned j = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Rings()[j++ % kRings].Area());
  SetPerSegment(state, kSegments);
  state.counters["allocations"] = AllocationsOf([&] { return Rings()[0].Area(); });
}
BENCHMARK(BM_Area);

void BM_PointInPoly(benchmark::State& state) {
  const std::vector<Point3d> queries = QueryPoints();
  unsigned j = 0;
  for (auto _ : state) benchmark::DoNotOptimize(KellibInside(j++, queries));
  SetPerSegment(state, double(kQueries) * kSegments);
  state.counters["allocations"] = AllocationsOf([&] { return KellibInside(0, queries); });
}
BENCHMARK(BM_PointInPoly);

void BM_Distance(benchmark::State& state) {
  const std::vector<Point3d> queries = QueryPoints();
  unsigned j = 0;
  for (auto _ : state) benchmark::DoNotOptimize(KellibDistances(j++, queries));
  SetPerSegment(state, double(kQueries) * kSegments);
  state.counters["allocations"] = AllocationsOf([&] { return KellibDistances(0, queries); });
}
BENCHMARK(BM_Distance);

void BM_Split(benchmark::State& state) {
  const double step = AngleStep(RingArcRadius());
  unsigned vertices = 0, j = 0;
  for (auto _ : state) {
    const KelLib::PolyLine chords = Rings()[j++ % kRings].Split(step, true);
    vertices = chords.Length();
    benchmark::DoNotOptimize(vertices);
  }
  SetPerSegment(state, kSegments);
  state.counters["vertices"] = vertices;
}
BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond);

void BM_Offset(benchmark::State& state) {
  const auto segments = static_cast<unsigned>(state.range(0));
  std::vector<PolyArc> chains;
  for (unsigned j = 0; j < AlignmentsToCycle(segments); ++j) chains.push_back(Alignment(segments, j));
  unsigned j = 0;
  for (auto _ : state) benchmark::DoNotOptimize(chains[j++ % chains.size()].Offset(3.5).Length());
  SetPerSegment(state, segments);
  state.counters["inputs"] = double(chains.size());
}
BENCHMARK(BM_Offset)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

#ifdef KELLIB_HAVE_GEOS
// ---- against GEOS on the split chords ----------------------------------------------

using kellib_bench::SecondsPerCall;

class Geos {
 public:
  Geos() : h_(GEOS_init_r()) {}
  ~Geos() { GEOS_finish_r(h_); }
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;
  GEOSContextHandle_t h() const { return h_; }

  GEOSCoordSequence* Sequence(const KelLib::PolyLine& pl) const {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h_, pl.Length(), 2);
    for (unsigned i = 0; i < pl.Length(); ++i) GEOSCoordSeq_setXY_r(h_, seq, i, pl[i].X, pl[i].Y);
    return seq;
  }
  GEOSGeometry* LineString(const KelLib::PolyLine& pl) const {
    return GEOSGeom_createLineString_r(h_, Sequence(pl));
  }
  GEOSGeometry* Polygon(const KelLib::PolyLine& pl) const {
    return GEOSGeom_createPolygon_r(h_, GEOSGeom_createLinearRing_r(h_, Sequence(pl)), nullptr, 0);
  }
  std::vector<GEOSGeometry*> Points(const std::vector<Point3d>& pts) const {
    std::vector<GEOSGeometry*> out;
    for (const Point3d& p : pts) out.push_back(GEOSGeom_createPointFromXY_r(h_, p.X, p.Y));
    return out;
  }

 private:
  GEOSContextHandle_t h_;
};

// The chain as chords for the peer: every arc cut into the fewest equal
// chords whose sagitta stays within kSagitta (the polyarc's own Split
// leaves one chord of up to two steps, which would exceed it), straight
// segments as they are, no repeated vertices.
KelLib::PolyLine ChordsWithinSagitta(const PolyArc& pa) {
  KelLib::PolyLine pl(static_cast<int>(pa.Length()));
  if (pa.Length() > 0) pl.Append(pa[0]);
  for (unsigned i = 0; i + 1 < pa.Length(); ++i) {
    const KelLib::Arc arc = pa.ArcAt(i);
    if (arc.IsBent()) {
      const auto k = static_cast<unsigned>(std::ceil(arc.CenterAngle() / AngleStep(arc.Radius())));
      for (unsigned j = 1; j < k; ++j) pl.Append(arc.InterpolateDist(arc.Length() * j / k));
    }
    pl.Append(pa[i + 1]);
  }
  return pl;
}

// Every ring's chords handed to GEOS by `make` (a polygon or a line
// string); `vertices` gets the chord vertices of one ring (all have as many).
template <typename Make>
std::vector<GEOSGeometry*> RingChords(Make make, unsigned& vertices) {
  std::vector<GEOSGeometry*> out;
  for (const PolyArc& pa : Rings()) {
    const KelLib::PolyLine chords = ChordsWithinSagitta(pa);
    vertices = chords.Length();
    out.push_back(make(chords));
  }
  return out;
}

void ReportRatio(benchmark::State& state, double kellib, double geos, double segments) {
  state.counters["ratio"] = kellib / geos;
  state.counters["kellib_ns_per_segment"] = kellib / state.iterations() / segments * 1e9;
  state.counters["geos_ns_per_segment"] = geos / state.iterations() / segments * 1e9;
}

void BM_Ratio_PointInPoly_GEOS(benchmark::State& state) {
  const Geos g;
  unsigned chordVertices = 0;
  const std::vector<GEOSGeometry*> polys =
      RingChords([&](const KelLib::PolyLine& pl) { return g.Polygon(pl); }, chordVertices);
  const std::vector<Point3d> queries = QueryPoints();
  std::vector<GEOSGeometry*> pts = g.Points(queries);
  // Query q of a call on ring first + q, as on the kellib side.
  auto geosInside = [&](unsigned first) {
    int inside = 0;
    for (unsigned q = 0; q < pts.size(); ++q)
      inside += GEOSContains_r(g.h(), polys[(first + q) % kRings], pts[q]) == 1;
    return inside;
  };
  for (unsigned first = 0; first < kRings; ++first)
    if (geosInside(first) != KellibInside(first, queries)) state.SkipWithError("kellib and GEOS disagree");
  double kellib = 0, geos = 0;
  unsigned j = 0;
  for (auto _ : state) {
    kellib += SecondsPerCall([&] { return KellibInside(j++, queries); }, 2);
    geos += SecondsPerCall([&] { return geosInside(j++); }, 2);
  }
  ReportRatio(state, kellib, geos, double(kQueries) * kSegments);
  state.counters["kellib_vertices"] = Rings()[0].Length();
  state.counters["geos_vertices"] = chordVertices;
  for (GEOSGeometry* p : pts) GEOSGeom_destroy_r(g.h(), p);
  for (GEOSGeometry* p : polys) GEOSGeom_destroy_r(g.h(), p);
}
BENCHMARK(BM_Ratio_PointInPoly_GEOS)->Unit(benchmark::kMillisecond);

void BM_Ratio_Distance_GEOS(benchmark::State& state) {
  const Geos g;
  unsigned chordVertices = 0;
  const std::vector<GEOSGeometry*> lines =
      RingChords([&](const KelLib::PolyLine& pl) { return g.LineString(pl); }, chordVertices);
  const std::vector<Point3d> queries = QueryPoints();
  std::vector<GEOSGeometry*> pts = g.Points(queries);
  auto geosDistances = [&](unsigned first) {
    double sum = 0.0;
    for (unsigned q = 0; q < pts.size(); ++q) {
      double d = 0.0;
      GEOSDistance_r(g.h(), lines[(first + q) % kRings], pts[q], &d);
      sum += d;
    }
    return sum;
  };
  // The chords lie within the sagitta of the arcs.
  if (std::fabs(geosDistances(0) - KellibDistances(0, queries)) > kQueries * kSagitta)
    state.SkipWithError("kellib and GEOS disagree");
  double kellib = 0, geos = 0;
  unsigned j = 0;
  for (auto _ : state) {
    kellib += SecondsPerCall([&] { return KellibDistances(j++, queries); }, 2);
    geos += SecondsPerCall([&] { return geosDistances(j++); }, 2);
  }
  ReportRatio(state, kellib, geos, double(kQueries) * kSegments);
  state.counters["kellib_vertices"] = Rings()[0].Length();
  state.counters["geos_vertices"] = chordVertices;
  for (GEOSGeometry* p : pts) GEOSGeom_destroy_r(g.h(), p);
  for (GEOSGeometry* l : lines) GEOSGeom_destroy_r(g.h(), l);
}
BENCHMARK(BM_Ratio_Distance_GEOS)->Unit(benchmark::kMillisecond);

void BM_Ratio_Offset_GEOS(benchmark::State& state) {
  const auto segments = static_cast<unsigned>(state.range(0));
  const Geos g;
  std::vector<PolyArc> chains;
  std::vector<GEOSGeometry*> lines;
  unsigned chordVertices = 0;
  for (unsigned j = 0; j < AlignmentsToCycle(segments); ++j) {
    chains.push_back(Alignment(segments, j));
    const KelLib::PolyLine chords = ChordsWithinSagitta(chains.back());
    chordVertices = chords.Length();
    lines.push_back(g.LineString(chords));
  }
  // Round joins with 8 segments a quadrant, GEOS's default buffer style;
  // GEOS offsets to the left for a positive width, as kellib does.
  double kellib = 0, geos = 0;
  unsigned geosOut = 0, kellibOut = 0, j = 0;
  for (auto _ : state) {
    const unsigned at = j++ % chains.size();
    kellib += SecondsPerCall([&] { return kellibOut = chains[at].Offset(3.5).Length(); }, 1);
    geos += SecondsPerCall(
        [&] {
          GEOSGeometry* off = GEOSOffsetCurve_r(g.h(), lines[at], 3.5, 8, GEOSBUF_JOIN_ROUND, 5.0);
          geosOut = static_cast<unsigned>(GEOSGetNumCoordinates_r(g.h(), off));
          GEOSGeom_destroy_r(g.h(), off);
          return geosOut;
        },
        1);
  }
  ReportRatio(state, kellib, geos, segments);
  state.counters["kellib_vertices"] = chains[0].Length();
  state.counters["geos_vertices"] = chordVertices;
  state.counters["kellib_result_vertices"] = kellibOut;
  state.counters["geos_result_vertices"] = geosOut;
  state.counters["inputs"] = double(chains.size());
  for (GEOSGeometry* l : lines) GEOSGeom_destroy_r(g.h(), l);
}
BENCHMARK(BM_Ratio_Offset_GEOS)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

KELLIB_BENCH_MAIN(
    "bench_polyarc:\n"
    "  Polyarc measures, queries, split and offset on chains of up to 100,000\n"
    "  segments, half of them bent, in nanoseconds per segment; the queries also\n"
    "  report how many array allocations one call makes (none expected).\n"
    "  \n"
    "  With GEOS (C API) present, the same geometry split into chords within a\n"
    "  sagitta of 0.01 is handed to GEOS, and the ratios kellib time / GEOS time\n"
    "  are reported by the benchmarks themselves, with the vertex counts each\n"
    "  side works on: GEOSOffsetCurve against Offset, GEOSDistance against\n"
    "  Distance, GEOSContains against PointInPoly.\n"
    "  Data: distinct inputs cycled, so that no call finds the last call's chain\n"
    "  in cache: 16 rotated copies of the ring (3.2 MB each), each query of a call\n"
    "  on another ring; the offsets on distinct translated alignments, about 1e6\n"
    "  segments in all per size, at least three (counter `inputs`).\n");
