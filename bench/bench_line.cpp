// Segment crossing speed: Line::Crossing2d over 1,000,000 random segment
// pairs, next to a plain orientation-test segment intersection run on the
// same pairs in the same program. At the end the program prints the time
// ratio of each Crossing2d variant to the baseline. Every benchmark also
// reports how many heap allocations it made per pair (expected: 0).
#include <kellib/GeomEnts/Line.h>

#include <benchmark/benchmark.h>
#include "BenchMain.h"

#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using KelLib::Line;
using KelLib::Point3d;
using KelLib::PointContainment;

constexpr std::size_t kPairs = 1'000'000;

// kPairs + 1 random segments in a 1000 x 1000 square, 1 to 100 long; pair i
// is segments i and i + 1. About one pair in a few hundred crosses, plus a
// share of exactly vertical and of shared-end pairs so every branch runs.
const std::vector<Line>& Segments() {
  static const std::vector<Line> segments = [] {
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> coord(0.0, 1000.0);
    std::uniform_real_distribution<double> length(1.0, 100.0);
    std::uniform_real_distribution<double> angle(-KelLib::Pi, KelLib::Pi);
    std::uniform_int_distribution<int> kind(0, 99);
    std::vector<Line> v;
    v.reserve(kPairs + 1);
    for (std::size_t i = 0; i <= kPairs; ++i) {
      const Point3d start(coord(rng), coord(rng), 0.0);
      const int k = kind(rng);
      if (k < 5) {  // vertical
        v.emplace_back(start, start + Point3d(0.0, length(rng), 0.0));
      } else if (k < 10 && !v.empty()) {  // starts where the previous one ends
        v.emplace_back(v.back().Point2(), angle(rng), length(rng), 0.0);
      } else {
        v.emplace_back(start, angle(rng), length(rng), 0.0);
      }
    }
    return v;
  }();
  return segments;
}

// The plain baseline: orientation signs decide a proper crossing, whose point
// is then interpolated; zero orientations with the point inside the other
// segment's box are contact. This is the textbook test, without tolerances.
enum class Hit { None, Proper, Touch };

inline double Orient(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}
inline bool InBox(double ax, double ay, double bx, double by, double px, double py) {
  return std::min(ax, bx) <= px && px <= std::max(ax, bx) && std::min(ay, by) <= py &&
         py <= std::max(ay, by);
}

inline Hit OrientationIntersection(const Line& a, const Line& b, Point3d& cp) {
  const double o1 = Orient(a.X1, a.Y1, a.X2, a.Y2, b.X1, b.Y1);
  const double o2 = Orient(a.X1, a.Y1, a.X2, a.Y2, b.X2, b.Y2);
  const double o3 = Orient(b.X1, b.Y1, b.X2, b.Y2, a.X1, a.Y1);
  const double o4 = Orient(b.X1, b.Y1, b.X2, b.Y2, a.X2, a.Y2);
  if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) {
    const double t = o3 / (o3 - o4);
    cp.X = a.X1 + t * (a.X2 - a.X1);
    cp.Y = a.Y1 + t * (a.Y2 - a.Y1);
    return Hit::Proper;
  }
  if (o1 == 0 && InBox(a.X1, a.Y1, a.X2, a.Y2, b.X1, b.Y1)) {
    cp.X = b.X1;
    cp.Y = b.Y1;
    return Hit::Touch;
  }
  if (o2 == 0 && InBox(a.X1, a.Y1, a.X2, a.Y2, b.X2, b.Y2)) {
    cp.X = b.X2;
    cp.Y = b.Y2;
    return Hit::Touch;
  }
  if (o3 == 0 && InBox(b.X1, b.Y1, b.X2, b.Y2, a.X1, a.Y1)) {
    cp.X = a.X1;
    cp.Y = a.Y1;
    return Hit::Touch;
  }
  if (o4 == 0 && InBox(b.X1, b.Y1, b.X2, b.Y2, a.X2, a.Y2)) {
    cp.X = a.X2;
    cp.Y = a.Y2;
    return Hit::Touch;
  }
  return Hit::None;
}

void ReportPerPair(benchmark::State& state, long long allocations) {
  const double pairs = static_cast<double>(state.iterations()) * kPairs;
  state.counters["pairs"] = benchmark::Counter(pairs, benchmark::Counter::kIsRate |
                                                          benchmark::Counter::kInvert);
  state.counters["allocs_per_pair"] = static_cast<double>(allocations) / pairs;
}

// Runs `test(segment i, segment i + 1, cp)` over all pairs each iteration,
// summing its results so that no call is optimised away, and reports the time
// and the allocations per pair. The test is a template argument, so it is
// inlined as a hand-written loop would be.
template <class PairTest>
void TimePairs(benchmark::State& state, PairTest test) {
  const std::vector<Line>& s = Segments();
  const long long before = KelLibBench::g_allocations.load();
  for (auto _ : state) {
    double sum = 0;
    Point3d cp;
    for (std::size_t i = 0; i < kPairs; ++i) sum += test(s[i], s[i + 1], cp);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(cp);
  }
  ReportPerPair(state, KelLibBench::g_allocations.load() - before);
}

template <bool WantBoundaries>
void BM_Crossing2d(benchmark::State& state) {
  TimePairs(state, [](const Line& a, const Line& b, Point3d& cp) {
    return a.Crossing2d(b, cp, WantBoundaries) != PointContainment::Outside;
  });
}

void BM_OrientationBaseline(benchmark::State& state) {
  TimePairs(state, [](const Line& a, const Line& b, Point3d& cp) {
    return OrientationIntersection(a, b, cp) != Hit::None;
  });
}

// The other per-segment tests of the polyline loops, on the same segments
// (one call per segment), for their allocation counts and cost.
void BM_PointOnLine2d(benchmark::State& state) {
  TimePairs(state,
            [](const Line& a, const Line& b, Point3d&) { return a.PointOnLine2d(b.Point1()); });
}

void BM_DownCrossing2d(benchmark::State& state) {
  TimePairs(state, [](const Line& a, const Line& b, Point3d& cp) {
    return a.DownCrossing2d(b.Point1(), cp, true) == PointContainment::Inside;
  });
}

void BM_SegmOfLineDistance(benchmark::State& state) {
  TimePairs(state, [](const Line& a, const Line& b, Point3d& cp) {
    int side = 0;
    double location = 0;
    const double d = a.SegmOfLineDistance(b.Point1(), &side, &location);
    cp.X += location;  // keeps the outputs live
    return d + side;
  });
}

BENCHMARK(BM_OrientationBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crossing2d<false>)
    ->Name("BM_Crossing2d/wantBoundaries:0")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crossing2d<true>)
    ->Name("BM_Crossing2d/wantBoundaries:1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointOnLine2d)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownCrossing2d)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmOfLineDistance)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!kellib_bench::Start(
          argc, argv,
          "bench_line: Line::Crossing2d over 1,000,000 random segment pairs.\n"
          "  ratio to baseline = Crossing2d time / time of a plain orientation-test segment\n"
          "  intersection on the same pairs in this program (no peer library); below 1 is\n"
          "  faster. allocs_per_pair counts heap allocations per pair (expected 0).\n"
          "  Data: the same 1,000,000 pairs every repetition, read from memory (they\n"
          "  exceed the caches).\n"))
    return 1;
  Segments();  // build the data before any timing
  KelLibBench::TimesReporter reporter(kellib_bench::ConsoleOptions());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& t = reporter.Times();
  const auto base = t.find("BM_OrientationBaseline");
  if (base == t.end() || base->second <= 0) return 0;
  const double unitsToNs = 1e6 / static_cast<double>(kPairs);  // times are in ms per 1e6 pairs
  std::printf("\nns per pair: orientation baseline %.2f\n", base->second * unitsToNs);
  for (const char* name : {"BM_Crossing2d/wantBoundaries:0", "BM_Crossing2d/wantBoundaries:1"}) {
    const auto it = t.find(name);
    if (it == t.end()) continue;
    std::printf("ns per pair: %s %.2f; ratio to baseline %.2f\n", name, it->second * unitsToNs,
                it->second / base->second);
  }
  return 0;
}
