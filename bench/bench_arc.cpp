// Arc and circle speed: crossings with segments and arcs and the point
// distance over 1,000,000 random cases each, and Split into 1,000,000
// chords next to a plain cos/sin loop producing the same points. Every
// benchmark reports array storage requests and heap allocations per case;
// at the end the program prints ns per case and the Split ratio.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/datastruct/Array.h>

#include <benchmark/benchmark.h>
#include "BenchMain.h"

#include "BenchSupport.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using KelLib::Arc;
using KelLib::Circle;
using KelLib::Line;
using KelLib::Point3d;

constexpr std::size_t kCases = 1'000'000;
constexpr unsigned kSplitChords = 1'000'000;

struct Case {
  Arc arc;
  Arc other;
  Line line;
  Point3d point;
};

// Arcs in a 1000 x 1000 square with chords 1 to 100 and curvatures of both
// signs up to one and a half half-circles; each case's segment, second arc
// and point are placed near its arc so that about half the cases meet it.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = [] {
    std::mt19937_64 rng(20261223);
    std::uniform_real_distribution<double> coord(0.0, 1000.0), len(1.0, 100.0);
    std::uniform_real_distribution<double> angle(-KelLib::Pi, KelLib::Pi), unit(-1.0, 1.0);
    auto randomArc = [&](const Point3d& near, double spread) {
      const Point3d start = near + Point3d(unit(rng) * spread, unit(rng) * spread, 0.0);
      const Line chord(start, angle(rng), len(rng), 0.0);
      return Arc(unit(rng) * 0.75 * chord.Length2d(), chord);
    };
    std::vector<Case> v;
    v.reserve(kCases);
    for (std::size_t i = 0; i < kCases; ++i) {
      const Arc a = randomArc(Point3d(coord(rng), coord(rng), 0.0), 0.0);
      const Point3d mid = a.Interpolate(0.5);
      const double r = std::fmin(a.Radius(), 100.0);
      const Line l(mid + Point3d(unit(rng) * r, unit(rng) * r, 0.0), angle(rng), 2 * len(rng), 0.0);
      const Arc b = randomArc(mid, r);
      v.push_back({a, b, l, mid + Point3d(unit(rng) * r, unit(rng) * r, 0.0)});
    }
    return v;
  }();
  return cases;
}

void ReportPerCase(benchmark::State& state, double casesPerIteration, long long heap,
                   std::uint64_t arrays) {
  const double n = static_cast<double>(state.iterations()) * casesPerIteration;
  state.counters["cases"] =
      benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["array_allocs_per_case"] = static_cast<double>(arrays) / n;
  state.counters["heap_allocs_per_case"] = static_cast<double>(heap) / n;
}

// Runs `test(case)` over all cases each iteration, summing its results.
template <class Test>
void TimeCases(benchmark::State& state, Test test) {
  const std::vector<Case>& cs = Cases();
  const long long heapBefore = KelLibBench::g_allocations.load();
  const std::uint64_t arraysBefore = KelLib::ArrayAllocator::RequestCount();
  for (auto _ : state) {
    double sum = 0;
    for (const Case& c : cs) sum += test(c);
    benchmark::DoNotOptimize(sum);
  }
  ReportPerCase(state, kCases, KelLibBench::g_allocations.load() - heapBefore,
                KelLib::ArrayAllocator::RequestCount() - arraysBefore);
}

double SumOf(const KelLib::Point3dArrayBase<Point3d>& pts) {
  double s = static_cast<double>(pts.Length());
  for (const Point3d& p : pts) s += p.X;
  return s;
}

void BM_ArcCrossingLine(benchmark::State& state) {
  TimeCases(state, [](const Case& c) { return SumOf(c.arc.Crossing(c.line)); });
}
void BM_ArcCrossingArc(benchmark::State& state) {
  TimeCases(state, [](const Case& c) { return SumOf(c.arc.Crossing(c.other)); });
}
void BM_CircleCrossingLine(benchmark::State& state) {
  TimeCases(state, [](const Case& c) { return SumOf(Circle(c.arc).Crossing(c.line)); });
}
// The allocation-free forms, for loops that keep their own storage.
void BM_ArcCrossingLinePair(benchmark::State& state) {
  TimeCases(state, [](const Case& c) {
    Point3d pts[2];
    const int n = c.arc.Crossing(c.line, pts);
    return n + (n > 0 ? pts[0].X : 0.0);
  });
}
void BM_SegmOfArcDistance(benchmark::State& state) {
  TimeCases(state, [](const Case& c) {
    double station = 0;
    return c.arc.SegmOfArcDistance(c.point, &station) + station;
  });
}

// ---- Split against the plain loop -------------------------------------------

// A half circle of radius 1000 at survey-grid coordinates, and the angle
// step that makes exactly kSplitChords chords.
const Arc kSplitArc(-1000.0, Line(512000.0, 5432000.0, 0.0, 514000.0, 5432000.0, 50.0));
const double kSplitStep = KelLib::Pi / (kSplitChords + 1.0);

void BM_Split(benchmark::State& state) {
  const long long heapBefore = KelLibBench::g_allocations.load();
  const std::uint64_t arraysBefore = KelLib::ArrayAllocator::RequestCount();
  for (auto _ : state) {
    const KelLib::PolyLine p = kSplitArc.Split(kSplitStep, true);
    if (p.Length() != kSplitChords + 1) state.SkipWithError("unexpected chord count");
    benchmark::DoNotOptimize(p.Data());
  }
  ReportPerCase(state, kSplitChords, KelLibBench::g_allocations.load() - heapBefore,
                KelLib::ArrayAllocator::RequestCount() - arraysBefore);
}

// The same vertices from a plain loop: centre + R (cos a, sin a) with the
// height along the angle, into a vector sized once.
void BM_CosSinLoop(benchmark::State& state) {
  const Point3d c = kSplitArc.Center();
  const double r = kSplitArc.Radius();
  const double a0 = std::atan2(kSplitArc.Y2 - c.Y, kSplitArc.X2 - c.X);
  const double z0 = kSplitArc.Z2, dz = (kSplitArc.Z1 - kSplitArc.Z2) / KelLib::Pi;
  const long long heapBefore = KelLibBench::g_allocations.load();
  for (auto _ : state) {
    std::vector<Point3d> v(kSplitChords + 1);
    for (unsigned i = 0; i <= kSplitChords; ++i) {
      const double turned = kSplitStep * i;
      const double a = a0 - turned;
      v[kSplitChords - i] = Point3d(c.X + r * std::cos(a), c.Y + r * std::sin(a), z0 + dz * turned);
    }
    benchmark::DoNotOptimize(v.data());
  }
  ReportPerCase(state, kSplitChords, KelLibBench::g_allocations.load() - heapBefore, 0);
}

BENCHMARK(BM_ArcCrossingLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArcCrossingLinePair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArcCrossingArc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CircleCrossingLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmOfArcDistance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CosSinLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!kellib_bench::Start(argc, argv,
          "bench_arc:\n"
          "  Arc and circle speed: crossings with segments and arcs and the point\n"
          "  distance over 1,000,000 random cases each, and Split into 1,000,000\n"
          "  chords next to a plain cos/sin loop producing the same points. Every\n"
          "  benchmark reports array storage requests and heap allocations per case;\n"
          "  at the end the program prints ns per case and the Split ratio.\n"
          "  Split ratio = Split time / plain cos-sin loop time (no peer library);\n"
          "  below 1 Split is faster.\n"
          "  Data: the same 1,000,000 cases every repetition, read from memory (they\n"
          "  exceed the caches).\n"))
    return 1;
  Cases();  // build the data before any timing
  KelLibBench::TimesReporter reporter(kellib_bench::ConsoleOptions());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& t = reporter.Times();
  const double msToNsPerCase = 1e6 / static_cast<double>(kCases);  // both sizes are 1e6
  std::printf("\n");
  for (const auto& [name, ms] : t) std::printf("ns per case: %-26s %.2f\n", name.c_str(), ms * msToNsPerCase);
  const auto split = t.find("BM_Split"), loop = t.find("BM_CosSinLoop");
  if (split != t.end() && loop != t.end() && loop->second > 0)
    std::printf("Split / plain cos-sin loop: %.2f (target at most 1.5)\n", split->second / loop->second);
  return 0;
}
