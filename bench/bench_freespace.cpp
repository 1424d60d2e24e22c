// Writes into free-space maps of 1,000, 10,000 and 100,000 slices.
//
// Each iteration makes the same batch of writes to the kellib map and, when
// Boost is available, to a boost::icl::interval_map holding the same slices
// (its set() overwrites a range and joins equal neighbours, as specifySlice
// does). Both are timed alternately in the same iteration; the counters give
// the time per write of each and their ratio (kellib / ICL; lower is better).
//
// Two write patterns, both leaving the slice count unchanged:
//   Retype:    a slice is written whole with a third type and then back; the
//              slice list keeps its shape (search plus constant work).
//   SplitJoin: a range inside a slice is written with another type (two more
//              slices) and then with the slice's own type (joined back); each
//              write also moves the slices after it in the contiguous list.
#include <kellib/freespace/FreeSpace.h>

#include <benchmark/benchmark.h>
#include "BenchMain.h"

#include <chrono>
#include <cstdint>
#include <vector>

#ifdef KELLIB_HAVE_BOOST
#include <boost/icl/interval_map.hpp>
#endif

namespace {

constexpr std::int64_t kSliceSize = 10;
constexpr int kPairsPerIteration = 64;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

char TypeOf(std::int64_t k) { return k % 2 == 0 ? 'a' : 'b'; }

// The same pseudo-random slice indexes for every map.
std::vector<std::int64_t> Targets(std::int64_t n) {
  std::vector<std::int64_t> out(kPairsPerIteration * 16);
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (auto& t : out) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    t = static_cast<std::int64_t>((x >> 33) % static_cast<std::uint64_t>(n));
  }
  return out;
}

struct Write {
  char type;
  std::int64_t pos, size;
};

// The pairs of writes of one pattern for slice k.
void PairFor(bool split, std::int64_t k, Write& first, Write& second) {
  const std::int64_t start = k * kSliceSize;
  if (split) {
    first = {'c', start + 3, 4};
    second = {TypeOf(k), start + 3, 4};
  } else {
    first = {'c', start, kSliceSize};
    second = {TypeOf(k), start, kSliceSize};
  }
}

void Report(benchmark::State& state, double kellib, double baseline, std::int64_t writes) {
  state.counters["kellib_ns_per_write"] = benchmark::Counter(kellib * 1e9 / writes);
  if (baseline > 0) {
    state.counters["icl_ns_per_write"] = benchmark::Counter(baseline * 1e9 / writes);
    state.counters["ratio"] = benchmark::Counter(kellib / baseline);
  }
  state.SetItemsProcessed(writes);
}

void BM_IntegerMapWrites(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const bool split = state.range(1) != 0;
  KelLib::IntFreeSpaceMap map;
  for (std::int64_t k = 0; k < n; ++k) map.specifySlice(TypeOf(k), k * kSliceSize, kSliceSize);
#ifdef KELLIB_HAVE_BOOST
  using Icl = boost::icl::interval_map<std::int64_t, char>;
  using Interval = boost::icl::interval<std::int64_t>;
  Icl icl;
  for (std::int64_t k = 0; k < n; ++k)
    icl.set(std::make_pair(Interval::right_open(k * kSliceSize, (k + 1) * kSliceSize), TypeOf(k)));
#endif
  const auto targets = Targets(n);
  std::size_t next = 0;
  double kellib = 0, baseline = 0;
  std::int64_t writes = 0;
  for (auto _ : state) {
    const std::size_t from = next;
    auto t0 = Clock::now();
    for (int p = 0; p < kPairsPerIteration; ++p) {
      Write a, b;
      PairFor(split, targets[(from + p) % targets.size()], a, b);
      map.specifySlice(a.type, a.pos, a.size);
      map.specifySlice(b.type, b.pos, b.size);
    }
    auto t1 = Clock::now();
    kellib += Seconds(t0, t1);
    state.SetIterationTime(Seconds(t0, t1));
#ifdef KELLIB_HAVE_BOOST
    t0 = Clock::now();
    for (int p = 0; p < kPairsPerIteration; ++p) {
      Write a, b;
      PairFor(split, targets[(from + p) % targets.size()], a, b);
      icl.set(std::make_pair(Interval::right_open(a.pos, a.pos + a.size), a.type));
      icl.set(std::make_pair(Interval::right_open(b.pos, b.pos + b.size), b.type));
    }
    t1 = Clock::now();
    baseline += Seconds(t0, t1);
#endif
    next = (from + kPairsPerIteration) % targets.size();
    writes += 2 * kPairsPerIteration;
  }
  if (map.slices().Length() != static_cast<unsigned>(n)) state.SkipWithError("slice count changed");
#ifdef KELLIB_HAVE_BOOST
  if (icl.iterative_size() != static_cast<std::size_t>(n))
    state.SkipWithError("ICL slice count changed");
#endif
  Report(state, kellib, baseline, writes);
}

// The height map has no peer here; its figures show how its cost grows.
void BM_HeightMapWrites(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const bool split = state.range(1) != 0;
  const KelLib::StringBase<char> types[] = {KelLib::StringBase<char>("a"),
                                            KelLib::StringBase<char>("b"),
                                            KelLib::StringBase<char>("c")};
  auto typeOf = [&](char c) -> const KelLib::StringBase<char>& { return types[c - 'a']; };
  KelLib::HeightFreeSpaceMap map;
  for (std::int64_t k = 0; k < n; ++k)
    map.specifySlice(typeOf(TypeOf(k)), 0.1 * static_cast<double>(k * kSliceSize),
                     0.1 * kSliceSize);
  const auto targets = Targets(n);
  std::size_t next = 0;
  double kellib = 0;
  std::int64_t writes = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int p = 0; p < kPairsPerIteration; ++p) {
      Write a, b;
      PairFor(split, targets[(next + p) % targets.size()], a, b);
      map.specifySlice(typeOf(a.type), 0.1 * static_cast<double>(a.pos),
                       0.1 * static_cast<double>(a.size));
      map.specifySlice(typeOf(b.type), 0.1 * static_cast<double>(b.pos),
                       0.1 * static_cast<double>(b.size));
    }
    const auto t1 = Clock::now();
    kellib += Seconds(t0, t1);
    next = (next + kPairsPerIteration) % targets.size();
    writes += 2 * kPairsPerIteration;
    state.SetIterationTime(Seconds(t0, t1));
  }
  Report(state, kellib, 0, writes);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"slices", "split"});
  for (int split : {0, 1})
    for (std::int64_t n : {1000, 10000, 100000}) b->Args({n, split});
  b->UseManualTime();
}

BENCHMARK(BM_IntegerMapWrites)->Apply(Sizes);
BENCHMARK(BM_HeightMapWrites)->Apply(Sizes);

}  // namespace

KELLIB_BENCH_MAIN(
    "bench_freespace: free-space writes on maps of 1,000 to 100,000 slices.\n"
    "  ratio = kellib ns per write / icl ns per write; below 1 kellib is faster.\n"
    "  Peer: boost::icl::interval_map (Boost.ICL) set() on the same slices, when Boost is\n"
    "  found; without it only the kellib times are shown.\n");
