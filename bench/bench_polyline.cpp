// Polyline queries and measures on 100,000-vertex chains: point in outline,
// distance, interpolation and length, in nanoseconds per segment. With
// Boost.Geometry present, the point-in-outline test and the length are also
// measured against boost::geometry::within (winding strategy) and
// boost::geometry::length on the same vertices, and the ratio
// kellib time / Boost time is reported by the benchmark itself.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <benchmark/benchmark.h>
#include "BenchMain.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>
#include <algorithm>

#ifdef KELLIB_HAVE_BOOST
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/ring.hpp>
#include <boost/geometry/strategies/cartesian/point_in_poly_winding.hpp>
#endif

namespace {

using KelLib::Point3d;
using KelLib::PolyLine;

constexpr int kVertices = 100000;
constexpr int kQueries = 16;

// A wavy closed outline around the origin: its radius swings between 900 and
// 1100 seven times round, so a horizontal ray meets many segments. Listed
// counterclockwise, closed by repeating the first vertex.
std::vector<Point3d> OutlinePoints() {
  std::vector<Point3d> pts;
  pts.reserve(kVertices + 1);
  for (int i = 0; i < kVertices; ++i) {
    const double a = KelLib::TwoPi * i / kVertices;
    const double r = 1000.0 + 100.0 * std::sin(7.0 * a);
    pts.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
  }
  pts.push_back(pts.front());
  return pts;
}

// An open chain wandering east with heights, for lengths and stations.
std::vector<Point3d> ChainPoints() {
  std::vector<Point3d> pts;
  pts.reserve(kVertices);
  for (int i = 0; i < kVertices; ++i)
    pts.emplace_back(i * 1.5, 40.0 * std::sin(i * 0.01), 5.0 * std::cos(i * 0.003));
  return pts;
}

PolyLine MakePolyLine(const std::vector<Point3d>& pts) {
  PolyLine pl(static_cast<int>(pts.size()));
  for (const Point3d& p : pts) pl.Append(p);
  return pl;
}

// Query points inside the outline's box, so that no query is settled by the
// box alone: half well inside the outline, half beyond it towards the box's
// corners (radius 1130 on the diagonals, where the box reaches about 1550).
std::vector<Point3d> QueryPoints() {
  std::vector<Point3d> q;
  for (int i = 0; i < kQueries; ++i) {
    const double a = (i % 2 == 0) ? 0.37 + KelLib::TwoPi * i / kQueries
                                  : KelLib::Pi / 4 + (i / 2 % 4) * KelLib::Pi / 2 + 0.01 * i;
    const double r = (i % 2 == 0) ? 500.0 : 1130.0;
    q.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
  }
  return q;
}

const std::vector<Point3d>& Outline() {
  static const std::vector<Point3d> pts = OutlinePoints();
  return pts;
}
const std::vector<Point3d>& Chain() {
  static const std::vector<Point3d> pts = ChainPoints();
  return pts;
}

void SetPerSegment(benchmark::State& state, double segmentsPerIteration) {
  // Inverted rate: seconds per segment, printed with an SI prefix (n = ns).
  state.counters["time_per_segment"] = benchmark::Counter(
      segmentsPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                benchmark::Counter::kInvert);
}

// ---- kellib alone ------------------------------------------------------------

int KellibPointInPoly(const PolyLine& outline, const std::vector<Point3d>& queries) {
  int inside = 0;
  for (const Point3d& q : queries)
    inside += outline.PointInPoly(q, true, false) == KelLib::PointContainment::Inside;
  return inside;
}

void BM_PointInPoly(benchmark::State& state) {
  PolyLine outline = MakePolyLine(Outline());
  outline.CalcExtents();
  const std::vector<Point3d> queries = QueryPoints();
  for (auto _ : state) benchmark::DoNotOptimize(KellibPointInPoly(outline, queries));
  SetPerSegment(state, double(kQueries) * kVertices);
}
BENCHMARK(BM_PointInPoly);

void BM_PointInPolyOnBoundary(benchmark::State& state) {
  PolyLine outline = MakePolyLine(Outline());
  outline.CalcExtents();
  const std::vector<Point3d> queries = QueryPoints();
  for (auto _ : state) {
    int n = 0;
    for (const Point3d& q : queries)
      n += outline.PointInPoly(q, true, true) == KelLib::PointContainment::Inside;
    benchmark::DoNotOptimize(n);
  }
  SetPerSegment(state, double(kQueries) * kVertices);
}
BENCHMARK(BM_PointInPolyOnBoundary);

void BM_Distance(benchmark::State& state) {
  const PolyLine outline = MakePolyLine(Outline());
  const std::vector<Point3d> queries = QueryPoints();
  for (auto _ : state) {
    double sum = 0;
    for (const Point3d& q : queries) sum += outline.Distance(q);
    benchmark::DoNotOptimize(sum);
  }
  SetPerSegment(state, double(kQueries) * kVertices);
}
BENCHMARK(BM_Distance);

// Interpolate measures the whole chain and then walks to the point, so each
// call looks at between one and two times the chain's segments; the figure
// is per segment of the chain.
void BM_Interpolate(benchmark::State& state) {
  const PolyLine chain = MakePolyLine(Chain());
  const double fractions[] = {0.1, 0.35, 0.5, 0.8, 0.999};
  for (auto _ : state) {
    double sum = 0;
    for (double t : fractions) {
      unsigned index = 0;
      double place = 0;
      sum += chain.Interpolate(t, &index, &place, 0.0).X + place;
    }
    benchmark::DoNotOptimize(sum);
  }
  SetPerSegment(state, double(std::size(fractions)) * kVertices);
}
BENCHMARK(BM_Interpolate);

void BM_GeomLength(benchmark::State& state) {
  const PolyLine chain = MakePolyLine(Chain());
  for (auto _ : state) benchmark::DoNotOptimize(chain.GeomLength());
  SetPerSegment(state, kVertices);
}
BENCHMARK(BM_GeomLength);

#ifdef KELLIB_HAVE_BOOST
namespace bg = boost::geometry;
using BPoint2 = bg::model::d2::point_xy<double>;
using BPoint3 = bg::model::point<double, 3, bg::cs::cartesian>;
// Counterclockwise and closed, like the kellib outline.
using BRing = bg::model::ring<BPoint2, false, true>;
using BLine3 = bg::model::linestring<BPoint3>;
using Winding = bg::strategy::within::cartesian_winding<BPoint2, BPoint2>;

BRing BoostOutline() {
  BRing ring;
  for (const Point3d& p : Outline()) ring.emplace_back(p.X, p.Y);
  return ring;
}

BLine3 BoostChain() {
  BLine3 line;
  for (const Point3d& p : Chain()) line.emplace_back(p.X, p.Y, p.Z);
  return line;
}

std::vector<BPoint2> BoostQueries() {
  std::vector<BPoint2> q;
  for (const Point3d& p : QueryPoints()) q.emplace_back(p.X, p.Y);
  return q;
}

int BoostPointInPoly(const BRing& ring, const std::vector<BPoint2>& queries) {
  int inside = 0;
  const Winding winding;
  for (const BPoint2& q : queries) inside += bg::within(q, ring, winding) ? 1 : 0;
  return inside;
}

void BM_PointInPoly_Boost(benchmark::State& state) {
  const BRing ring = BoostOutline();
  const std::vector<BPoint2> queries = BoostQueries();
  for (auto _ : state) benchmark::DoNotOptimize(BoostPointInPoly(ring, queries));
  SetPerSegment(state, double(kQueries) * kVertices);
}
BENCHMARK(BM_PointInPoly_Boost);

void BM_GeomLength_Boost(benchmark::State& state) {
  const BLine3 line = BoostChain();
  for (auto _ : state) benchmark::DoNotOptimize(bg::length(line));
  SetPerSegment(state, kVertices);
}
BENCHMARK(BM_GeomLength_Boost);

// Runs `work` `calls` times and returns the wall-clock seconds per call. The
// ratio benchmarks alternate the two sides so that both see the same machine
// state.
using kellib_bench::SecondsPerCall;

// Ratio benchmarks: each iteration times a batch of kellib calls and a batch
// of Boost calls on the same data, alternating; the ratio of the summed times
// is reported as `ratio` (kellib / Boost; the target is at most 1.2), and the
// answers of both are checked to agree.
void BM_Ratio_PointInPoly(benchmark::State& state) {
  PolyLine outline = MakePolyLine(Outline());
  outline.CalcExtents();
  const std::vector<Point3d> queries = QueryPoints();
  const BRing ring = BoostOutline();
  const std::vector<BPoint2> bqueries = BoostQueries();
  if (KellibPointInPoly(outline, queries) != BoostPointInPoly(ring, bqueries)) {
    state.SkipWithError("kellib and Boost disagree on the point-in-outline answers");
    return;
  }
  double kellib = 0, boost = 0;
  for (auto _ : state) {
    kellib += SecondsPerCall([&] { return KellibPointInPoly(outline, queries); }, 4);
    boost += SecondsPerCall([&] { return BoostPointInPoly(ring, bqueries); }, 4);
  }
  state.counters["ratio"] = kellib / boost;
  state.counters["kellib_ns_per_segment"] =
      kellib / state.iterations() / (double(kQueries) * kVertices) * 1e9;
  state.counters["boost_ns_per_segment"] =
      boost / state.iterations() / (double(kQueries) * kVertices) * 1e9;
}
BENCHMARK(BM_Ratio_PointInPoly)->Unit(benchmark::kMillisecond);

void BM_Ratio_GeomLength(benchmark::State& state) {
  const PolyLine chain = MakePolyLine(Chain());
  const BLine3 line = BoostChain();
  const double a = chain.GeomLength(), b = bg::length(line);
  // Same sum of the same square roots in the same order, up to rounding.
  if (std::fabs(a - b) > 1e-9 * b) {
    state.SkipWithError("kellib and Boost disagree on the length");
    return;
  }
  double kellib = 0, boost = 0;
  for (auto _ : state) {
    kellib += SecondsPerCall([&] { return chain.GeomLength(); }, 16);
    boost += SecondsPerCall([&] { return bg::length(line); }, 16);
  }
  state.counters["ratio"] = kellib / boost;
  state.counters["kellib_ns_per_segment"] = kellib / state.iterations() / kVertices * 1e9;
  state.counters["boost_ns_per_segment"] = boost / state.iterations() / kVertices * 1e9;
}
BENCHMARK(BM_Ratio_GeomLength)->Unit(benchmark::kMillisecond);

// Area of closed noisy outlines at grid coordinates, 1e3 ... 1e6 vertices:
// kellib Area against boost::geometry::area on the same vertices. With
// cycle:1 the run cycles through distinct outlines (about 4e6 vertices in
// all, at least three), so that no call finds its data in cache and both
// sides stream from memory (kellib's vertices carry a height: 24 bytes
// against Boost's 16); cycle:0 repeats one outline, in cache.
struct AreaInputs {
  std::vector<PolyLine> kellib;
  std::vector<BRing> boost;
};

const AreaInputs& AreaOutlines(unsigned n, bool cycle) {
  static std::vector<std::pair<unsigned, AreaInputs>> made;
  const unsigned k = cycle ? kellib_bench::InputsToCycle(n) : 1;
  for (const auto& [size, inputs] : made)
    if (size == n && inputs.kellib.size() == k) return inputs;
  AreaInputs in;
  std::mt19937 rng(n);
  std::uniform_real_distribution<double> noise(-0.3, 0.3);
  const double r = n / KelLib::TwoPi;
  for (unsigned j = 0; j < k; ++j) {
    PolyLine pl(static_cast<int>(n + 1));
    BRing ring;
    ring.reserve(n + 1);
    const double x0 = 500000.0 + 1000.0 * j, y0 = 5400000.0 + 1000.0 * j;
    for (unsigned i = 0; i < n; ++i) {
      const double a = KelLib::TwoPi * i / n, rr = r + noise(rng);
      pl.Append(Point3d(x0 + rr * std::cos(a), y0 + rr * std::sin(a), 50.0));
      ring.emplace_back(pl[i].X, pl[i].Y);
    }
    pl.Append(pl[0]);
    ring.push_back(ring.front());
    in.kellib.push_back(std::move(pl));
    in.boost.push_back(std::move(ring));
  }
  made.emplace_back(n, std::move(in));
  return made.back().second;
}

void BM_Ratio_Area(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  const bool cycle = state.range(1) != 0;
  const AreaInputs& in = AreaOutlines(n, cycle);
  const unsigned k = static_cast<unsigned>(in.kellib.size());
  for (unsigned j = 0; j < k; ++j) {
    const double a = in.kellib[j].Area(), b = bg::area(in.boost[j]);
    // The same outline summed two ways, relative to different origins.
    if (!(std::fabs(a - b) <= 1e-9 * b)) {
      state.SkipWithError("kellib and Boost disagree on the area");
      return;
    }
  }
  const unsigned batch = std::max(1u, 100000u / n);
  const auto [tk, tb] = kellib_bench::Alternate(
      state, k, batch, [&](unsigned j) { return in.kellib[j].Area(); },
      [&](unsigned j) { return bg::area(in.boost[j]); });
  kellib_bench::Row(state, "Area vs Boost area (noisy outline)", std::to_string(n), tk, tb,
                    "<= 1.0",
                    cycle ? "cycles " + std::to_string(k) + " outlines (from memory)"
                          : "same outline (in cache)");
}
BENCHMARK(BM_Ratio_Area)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {1, 0}})
    ->ArgNames({"n", "cycle"})
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

KELLIB_BENCH_MAIN(
    "bench_polyline: polyline queries on 100,000-vertex chains, ns per segment.\n"
    "  ratio = kellib time / Boost time on the same vertices; below 1 kellib is faster.\n"
    "  Peer: Boost.Geometry (boost::geometry::within with the winding strategy,\n"
    "  boost::geometry::length, boost::geometry::area), when Boost is found.\n"
    "  Data: point in outline and length time the same 100,000-vertex chain every\n"
    "  repetition (warm cache); Area cycles through distinct outlines per size.\n");
