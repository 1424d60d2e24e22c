#pragma once
// Pieces shared by the benchmark programs. Include from exactly one source
// file per program: it replaces the global operator new and delete.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace KelLibBench {
// Heap allocations through operator new so far (array storage goes through
// KelLib::ArrayAllocator, which counts its own requests).
inline std::atomic<long long> g_allocations{0};
}  // namespace KelLibBench

// Replaced to count; kept out of line because GCC, seeing malloc and free
// through them, would take new and delete for a mismatched pair.
[[gnu::noinline]] void* operator new(std::size_t size) {
  KelLibBench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace KelLibBench {

// Console output as usual, and the real time per iteration of each run kept
// by benchmark name, for the closing ratio lines.
class TimesReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& Times() const { return times_; }

  // "ratio MINE / PEER = r" for two runs that both ran (peers are optional).
  void PrintRatio(const char* mine, const char* peer) const {
    const auto a = times_.find(mine), b = times_.find(peer);
    if (a != times_.end() && b != times_.end())
      std::printf("ratio %s / %s = %.3f\n", mine, peer, a->second / b->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace KelLibBench
