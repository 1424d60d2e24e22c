// Free-space maps against Boost.ICL's interval_map (set() overwrites a range
// and joins equal neighbours, as specifySlice does), in one run.
//
// Writes (BM_Writes): random writes into maps of 1,000 to 1,000,000 slices,
// the same batch for the integer map, the height map and ICL, timed in turn
// in each iteration. Two patterns, both leaving the slice count unchanged:
//   retype:  a slice is written whole with a third type and then back;
//   split:   a range inside a slice is written with another type (two more
//            slices) and then with the slice's own type (joined back).
// BM_Sequential: a map filled from empty, each write just after the last.
// BM_TypeAt / BM_FindFirst: queries on 1,000,000 slices against ICL's find
// and against a scan of ICL's slices from the start position.
// BM_Memory: bytes per slice of the map's storage, of ICL's map, and of the
// contiguous slice list the maps used before (same slices).
#include <kellib/freespace/FreeSpace.h>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include "BenchMain.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#ifdef KELLIB_HAVE_BOOST
#include <boost/icl/interval_map.hpp>
#endif

namespace {

constexpr std::int64_t kSliceSize = 10;
constexpr int kPairsPerIteration = 64;

using Clock = std::chrono::steady_clock;
using KelLib::StringBase;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

char TypeOf(std::int64_t k) { return k % 2 == 0 ? 'a' : 'b'; }

// Pseudo-random numbers below n, the same for every map.
std::vector<std::int64_t> Targets(std::int64_t n, std::size_t count) {
  std::vector<std::int64_t> out(count);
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

// The pair of writes of one pattern for slice k.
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

const StringBase<char>& HeightType(char c) {
  static const StringBase<char> types[] = {StringBase<char>("a"), StringBase<char>("b"),
                                           StringBase<char>("c")};
  return types[c - 'a'];
}

double Height(std::int64_t v) { return 0.1 * static_cast<double>(v); }

#ifdef KELLIB_HAVE_BOOST
using Icl = boost::icl::interval_map<std::int64_t, char>;
using IclInterval = boost::icl::interval<std::int64_t>;
void IclSet(Icl& icl, std::int64_t pos, std::int64_t size, char type) {
  icl.set(std::make_pair(IclInterval::right_open(pos, pos + size), type));
}
#endif

void BM_Writes(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const bool split = state.range(1) != 0;
  KelLib::IntFreeSpaceMap map;
  KelLib::HeightFreeSpaceMap heights;
  for (std::int64_t k = 0; k < n; ++k) {
    map.specifySlice(TypeOf(k), k * kSliceSize, kSliceSize);
    heights.specifySlice(HeightType(TypeOf(k)), Height(k * kSliceSize), Height(kSliceSize));
  }
#ifdef KELLIB_HAVE_BOOST
  Icl icl;
  for (std::int64_t k = 0; k < n; ++k) IclSet(icl, k * kSliceSize, kSliceSize, TypeOf(k));
#endif
  const auto targets = Targets(n, kPairsPerIteration * 64);
  std::size_t next = 0;
  double kellib = 0, height = 0, baseline = 0;
  std::int64_t writes = 0;
  for (auto _ : state) {
    const std::size_t from = next;
    Write a, b;
    auto t0 = Clock::now();
    for (int p = 0; p < kPairsPerIteration; ++p) {
      PairFor(split, targets[(from + p) % targets.size()], a, b);
      map.specifySlice(a.type, a.pos, a.size);
      map.specifySlice(b.type, b.pos, b.size);
    }
    auto t1 = Clock::now();
    kellib += Seconds(t0, t1);
    state.SetIterationTime(Seconds(t0, t1));
    t0 = Clock::now();
    for (int p = 0; p < kPairsPerIteration; ++p) {
      PairFor(split, targets[(from + p) % targets.size()], a, b);
      heights.specifySlice(HeightType(a.type), Height(a.pos), Height(a.size));
      heights.specifySlice(HeightType(b.type), Height(b.pos), Height(b.size));
    }
    t1 = Clock::now();
    height += Seconds(t0, t1);
#ifdef KELLIB_HAVE_BOOST
    t0 = Clock::now();
    for (int p = 0; p < kPairsPerIteration; ++p) {
      PairFor(split, targets[(from + p) % targets.size()], a, b);
      IclSet(icl, a.pos, a.size, a.type);
      IclSet(icl, b.pos, b.size, b.type);
    }
    t1 = Clock::now();
    baseline += Seconds(t0, t1);
#endif
    next = (from + kPairsPerIteration) % targets.size();
    writes += 2 * kPairsPerIteration;
  }
  if (map.slices().Length() != static_cast<unsigned>(n) ||
      heights.slices().Length() != static_cast<unsigned>(n))
    state.SkipWithError("slice count changed");
  const double w = static_cast<double>(writes);
  state.counters["kellib_ns"] = kellib * 1e9 / w;
  state.counters["height_ns"] = height * 1e9 / w;
  state.counters["height/int"] = height / kellib;
#ifdef KELLIB_HAVE_BOOST
  if (icl.iterative_size() != static_cast<std::size_t>(n)) state.SkipWithError("ICL count changed");
  state.counters["icl_ns"] = baseline * 1e9 / w;
  state.counters["kellib/icl"] = kellib / baseline;
#endif
}

void BM_Sequential(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  double kellib = 0, baseline = 0;
  std::int64_t writes = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      KelLib::IntFreeSpaceMap map;
      for (std::int64_t k = 0; k < n; ++k) map.specifySlice(TypeOf(k), k * kSliceSize, kSliceSize);
      benchmark::DoNotOptimize(map.slices().Length());
    }
    auto t1 = Clock::now();
    kellib += Seconds(t0, t1);
    state.SetIterationTime(Seconds(t0, t1));
#ifdef KELLIB_HAVE_BOOST
    t0 = Clock::now();
    {
      Icl icl;
      for (std::int64_t k = 0; k < n; ++k) IclSet(icl, k * kSliceSize, kSliceSize, TypeOf(k));
      benchmark::DoNotOptimize(icl.iterative_size());
    }
    t1 = Clock::now();
    baseline += Seconds(t0, t1);
#endif
    writes += n;
  }
  const double w = static_cast<double>(writes);
  state.counters["kellib_ns"] = kellib * 1e9 / w;
#ifdef KELLIB_HAVE_BOOST
  state.counters["icl_ns"] = baseline * 1e9 / w;
  state.counters["kellib/icl"] = kellib / baseline;
#endif
}

// 1,000,000 slices: allocated ('a', size 10) between free ones ('f', sizes
// 1 to 64), with one free slice of 4096 in every 20,000 or so.
constexpr std::int64_t kQuerySlices = 1000000;
constexpr std::int64_t kBigFree = 4096;

template <class Emit>
void QuerySlices(Emit emit) {
  std::uint64_t x = 12345;
  std::int64_t at = 0;
  for (std::int64_t k = 0; k < kQuerySlices; ++k) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    std::int64_t size = 10;
    char type = 'a';
    if (k % 2 == 1) {
      type = 'f';
      size = (x >> 40) % 20000 == 0 ? kBigFree : 1 + static_cast<std::int64_t>((x >> 33) % 64);
    }
    emit(type, at, size);
    at += size;
  }
}

struct QueryMaps {
  KelLib::IntFreeSpaceMap map;
  std::int64_t end = 0;
#ifdef KELLIB_HAVE_BOOST
  Icl icl;
#endif
  QueryMaps() {
    QuerySlices([&](char type, std::int64_t pos, std::int64_t size) {
      map.specifySlice(type, pos, size);
#ifdef KELLIB_HAVE_BOOST
      IclSet(icl, pos, size, type);
#endif
      end = pos + size;
    });
  }
};

QueryMaps& Queries() {
  static QueryMaps maps;
  return maps;
}

void BM_TypeAt(benchmark::State& state) {
  QueryMaps& q = Queries();
  const auto at = Targets(q.end, 4096);
  double kellib = 0, baseline = 0;
  std::int64_t queries = 0, hits = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const std::int64_t p : at) hits += q.map.TypeAt(p)->type == 'f' ? 1 : 0;
    auto t1 = Clock::now();
    kellib += Seconds(t0, t1);
    state.SetIterationTime(Seconds(t0, t1));
#ifdef KELLIB_HAVE_BOOST
    t0 = Clock::now();
    for (const std::int64_t p : at) hits -= q.icl.find(p)->second == 'f' ? 1 : 0;
    t1 = Clock::now();
    baseline += Seconds(t0, t1);
#endif
    queries += static_cast<std::int64_t>(at.size());
  }
  benchmark::DoNotOptimize(hits);
  const double w = static_cast<double>(queries);
  state.counters["kellib_ns"] = kellib * 1e9 / w;
#ifdef KELLIB_HAVE_BOOST
  if (hits != 0) state.SkipWithError("TypeAt and ICL find disagree");
  state.counters["icl_find_ns"] = baseline * 1e9 / w;
  state.counters["kellib/icl"] = kellib / baseline;
#endif
}

void BM_FindFirst(benchmark::State& state) {
  QueryMaps& q = Queries();
  const auto from = Targets(q.end, 256);
  // The first query builds the per-subtree type summaries (a write marks the
  // ones above it stale; the next query rebuilds them).
  benchmark::DoNotOptimize(q.map.FindFirst('f', kBigFree, 0));
  double kellib = 0, baseline = 0;
  std::int64_t queries = 0, check = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const std::int64_t p : from) {
      const auto s = q.map.FindFirst('f', kBigFree, p);
      check += s ? s->pos : -1;
    }
    auto t1 = Clock::now();
    kellib += Seconds(t0, t1);
    state.SetIterationTime(Seconds(t0, t1));
#ifdef KELLIB_HAVE_BOOST
    t0 = Clock::now();
    for (const std::int64_t p : from) {
      // The scan a caller of ICL writes: from the interval at p onwards.
      std::int64_t found = -1;
      for (auto it = q.icl.lower_bound(IclInterval::right_open(p, p + 1)); it != q.icl.end(); ++it) {
        const std::int64_t lo = it->first.lower();
        if (it->second == 'f' && lo >= p && it->first.upper() - lo >= kBigFree) {
          found = lo;
          break;
        }
      }
      check -= found;
    }
    t1 = Clock::now();
    baseline += Seconds(t0, t1);
#endif
    queries += static_cast<std::int64_t>(from.size());
  }
  const double w = static_cast<double>(queries);
  state.counters["kellib_ns"] = kellib * 1e9 / w;
#ifdef KELLIB_HAVE_BOOST
  if (check != 0) state.SkipWithError("FindFirst and the scan disagree");
  state.counters["scan_ns"] = baseline * 1e9 / w;
  state.counters["kellib/scan"] = kellib / baseline;
#endif
}

// Heap bytes in use, small blocks and mapped large ones.
std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void BM_Memory(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const auto targets = Targets(n, static_cast<std::size_t>(n));
  for (auto _ : state) {
    const std::size_t h0 = HeapInUse();
    KelLib::IntFreeSpaceMap map;
    for (std::int64_t k = 0; k < n; ++k) map.specifySlice(TypeOf(k), k * kSliceSize, kSliceSize);
    const std::size_t h1 = HeapInUse();
    // The same slices after random splits and joins (leaves no longer full).
    for (const std::int64_t k : targets) {
      Write a, b;
      PairFor(true, k, a, b);
      map.specifySlice(a.type, a.pos, a.size);
      map.specifySlice(b.type, b.pos, b.size);
    }
    const std::size_t h2 = HeapInUse();
    KelLib::Array<KelLib::IntSlice> list;
    for (std::int64_t k = 0; k < n; ++k) list.Append(KelLib::IntSlice(TypeOf(k), k * kSliceSize, kSliceSize));
    const std::size_t h3 = HeapInUse();
    const double dn = static_cast<double>(n);
    state.counters["kellib_B"] = static_cast<double>(h1 - h0) / dn;
    state.counters["kellib_nodes_B"] = static_cast<double>(map.StorageBytes()) / dn;
    state.counters["kellib_after_writes_B"] = static_cast<double>(h2 - h0) / dn;
    state.counters["list_B"] = static_cast<double>(h3 - h2) / dn;
#ifdef KELLIB_HAVE_BOOST
    const std::size_t i0 = HeapInUse();
    {
      Icl icl;
      for (std::int64_t k = 0; k < n; ++k) IclSet(icl, k * kSliceSize, kSliceSize, TypeOf(k));
      state.counters["icl_B"] = static_cast<double>(HeapInUse() - i0) / dn;
    }
#endif
  }
}

void WriteSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"slices", "split"});
  for (int split : {0, 1})
    for (std::int64_t n : {1000, 10000, 100000, 1000000}) b->Args({n, split});
  b->UseManualTime();
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("slices");
  for (std::int64_t n : {1000, 10000, 100000, 1000000}) b->Arg(n);
}

BENCHMARK(BM_Writes)->Apply(WriteSizes);
BENCHMARK(BM_Sequential)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_TypeAt)->UseManualTime();
// A fixed count: the scan it is compared with takes far longer per query.
BENCHMARK(BM_FindFirst)->UseManualTime()->Iterations(8);
BENCHMARK(BM_Memory)->Apply(Sizes)->Iterations(1);

}  // namespace

KELLIB_BENCH_MAIN(
      "Free-space maps. Ratios are kellib time / peer time (below 1: kellib is faster).\n"
      "Peer: Boost.ICL interval_map<int64, char> with set() (absent when Boost is not found).\n"
      "height/int: the height map's time over the integer map's for the same writes.\n"
      "kellib/scan: FindFirst against a scan of ICL's slices from the start position.\n"
      "Memory: heap bytes per slice (kellib map, after random writes, ICL, contiguous list).\n"
      "Data: the writes cycle through a pool of distinct random targets (64 iterations'\n"
      "worth), so the maps keep changing between repetitions.\n\n");
