// Array<T> against the standard library on the same data, in the same run.
// Each benchmark times the kellib operation and its baseline alternately in
// every iteration and reports both totals and their ratio as counters
// (ratio = kellib time / baseline time; lower is better).
#include <benchmark/benchmark.h>
#include "BenchMain.h"
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/datastruct/Array.h>
#include <kellib/datastruct/Ordering.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {

using KelLib::Array;
using KelLib::Point3d;
using Clock = std::chrono::steady_clock;

constexpr int kCount = 1000000;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Both arguments are sums in seconds over the whole run, so this is called after the timing loop,
// when state.iterations() covers every pass: 0.5 s over 100 iterations gives 5 ms. The ratio needs
// no such division, because both sums cover the same iterations.
void Report(benchmark::State& state, double kellib, double baseline) {
  state.counters["kellib_ms"] = benchmark::Counter(kellib * 1e3 / state.iterations());
  state.counters["baseline_ms"] = benchmark::Counter(baseline * 1e3 / state.iterations());
  state.counters["ratio"] = benchmark::Counter(kellib / baseline);
}

// The comparison both sides use: the default order of Array<double>.
int DoubleOrder(const double& a, const double& b) { return a == b ? 0 : (a > b ? 1 : -1); }

void BM_AppendPoints(benchmark::State& state) {
  double kellib = 0, baseline = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      // Nothing is reserved on either side, so growth is part of the cost. The inner blocks also
      // end each container's life before the next clock reading, so releasing its storage is timed
      // too.
      Array<Point3d> a;
      for (int i = 0; i < kCount; ++i) a.Append(Point3d(i, 0.5 * i, 2.0));
      benchmark::DoNotOptimize(a.Data());
      benchmark::ClobberMemory();
    }
    auto t1 = Clock::now();
    {
      std::vector<Point3d> v;
      for (int i = 0; i < kCount; ++i) v.push_back(Point3d(i, 0.5 * i, 2.0));
      benchmark::DoNotOptimize(v.data());
      benchmark::ClobberMemory();
    }
    auto t2 = Clock::now();
    kellib += Seconds(t0, t1);
    baseline += Seconds(t1, t2);
    // Only the kellib time goes to the library, so MinTime(2.0) counts that side alone and the
    // benchmark runs longer than that on the wall clock.
    state.SetIterationTime(Seconds(t0, t1));
  }
  Report(state, kellib, baseline);
}
BENCHMARK(BM_AppendPoints)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Times `sortArray` on an Array<double> and `sortVector` on a std::vector
// holding the same random doubles, alternately (the side going first
// swapping each iteration), and checks that both give the same elements.
// Every repetition draws fresh values, untimed, so no side sorts data that
// an earlier repetition left in cache or in order.
template <class SortArray, class SortVector>
void CompareSorts(benchmark::State& state, SortArray sortArray, SortVector sortVector,
                  const char* workload, const char* goal) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  std::mt19937_64 rng(20261222 + n);
  std::uniform_real_distribution<double> dist(-1e6, 1e6);
  std::vector<double> input(n);
  double kellib = 0, baseline = 0;
  bool kellibFirst = true;
  for (auto _ : state) {
    state.PauseTiming();
    for (double& d : input) d = dist(rng);
    Array<double> a(n);
    for (double d : input) a.Append(d);
    std::vector<double> v(input);
    state.ResumeTiming();
    auto timeArray = [&] {
      const auto t0 = Clock::now();
      sortArray(a);
      benchmark::ClobberMemory();
      return Seconds(t0, Clock::now());
    };
    auto timeVector = [&] {
      const auto t0 = Clock::now();
      sortVector(v);
      benchmark::ClobberMemory();
      return Seconds(t0, Clock::now());
    };
    double tk, tb;
    if (kellibFirst) {
      tk = timeArray();
      tb = timeVector();
    } else {
      tb = timeVector();
      tk = timeArray();
    }
    kellibFirst = !kellibFirst;
    if (a.Length() != v.size() || !std::equal(a.begin(), a.end(), v.begin()))
      state.SkipWithError("different results");
    kellib += tk;
    baseline += tb;
    state.SetIterationTime(tk);
  }
  Report(state, kellib, baseline);
  kellib_bench::Row(state, workload, std::to_string(n), kellib / state.iterations(),
                    baseline / state.iterations(), goal, "fresh per repetition");
}

// Turns the three-way result into the strict "less" that std::sort requires: 2 against 5 gives -1,
// hence true, while equal values give 0, hence false.
void SortWithSameComparison(std::vector<double>& v) {
  std::sort(v.begin(), v.end(),
            [](const double& x, const double& y) { return DoubleOrder(x, y) < 0; });
}

void BM_SortDoubles(benchmark::State& state) {
  CompareSorts(state, [](Array<double>& a) { a.Sort(); }, SortWithSameComparison,
               "Array::Sort vs std::sort (random doubles)", "<= 1.0");
}
BENCHMARK(BM_SortDoubles)
    ->RangeMultiplier(10)
    ->Range(1000, kCount)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

void BM_SortUniqueDoubles(benchmark::State& state) {
  CompareSorts(
      state, [](Array<double>& a) { a.SortUnique(); },
      [](std::vector<double>& v) {
        SortWithSameComparison(v);
        v.erase(std::unique(v.begin(), v.end(),
                            [](const double& x, const double& y) { return DoubleOrder(x, y) == 0; }),
                v.end());
      },
      "Array::SortUnique vs std::sort + std::unique (random doubles)", "-");
}
BENCHMARK(BM_SortUniqueDoubles)
    ->RangeMultiplier(10)
    ->Range(1000, kCount)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace

KELLIB_BENCH_MAIN(
    "bench_array: Array<T> against the C++ standard library on the same data.\n"
    "  ratio = kellib time / baseline time, both timed in the same iteration; below 1 kellib\n"
    "  is faster. Baselines: std::vector push_back (AppendPoints), std::sort with the same\n"
    "  comparison (SortDoubles), std::sort + std::unique (SortUniqueDoubles).\n"
    "  Data: the sorts draw fresh random doubles every repetition (untimed), the\n"
    "  same values for both sides; AppendPoints appends computed points.\n");
