#pragma once
// The main of every bench program: it prints the program's legend once at
// the top (which way each ratio reads and what each peer is), and writes
// colour codes only to a terminal, so redirected output stays plain text.
//   KELLIB_BENCH_MAIN("ratio = kellib time / baseline time; below 1 kellib is faster\n...")
// A program with its own reporter takes kellib_bench::ConsoleOptions() for
// it and calls kellib_bench::Start(argc, argv, legend) before running.
// A comparison that belongs in the closing table of scripts/bench.sh reports
// itself with kellib_bench::Row.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace kellib_bench {

inline bool ColourTerminal() {
  const char* term = std::getenv("TERM");
  return isatty(fileno(stdout)) != 0 && term != nullptr && std::strcmp(term, "dumb") != 0;
}

// Options for a ConsoleReporter made by the program itself (the library's
// own reporter follows --benchmark_color, which Start sets).
inline benchmark::ConsoleReporter::OutputOptions ConsoleOptions() {
  return ColourTerminal() ? benchmark::ConsoleReporter::OO_ColorTabular
                          : benchmark::ConsoleReporter::OO_Tabular;
}

// Debian builds its Google Benchmark library in debug mode, and the library
// says so about itself on every run.
inline constexpr const char* DebugWarningNote =
    "Note: a \"Library was built as DEBUG\" warning below comes from Debian's Google\n"
    "  Benchmark library describing its own build; kellib and this program are\n"
    "  built with optimisation (Release, bench preset).\n";

// Prints the legend and initialises the library; colour off unless asked
// for or writing to a terminal. Returns false on an unknown argument.
inline bool Start(int& argc, char**& argv, const char* legend) {
  static std::vector<char*> args;
  static std::string colour = "--benchmark_color=false";
  args.assign(argv, argv + argc);
  bool colourGiven = false;
  for (int i = 1; i < argc; ++i)
    colourGiven = colourGiven || std::strncmp(argv[i], "--benchmark_color", 17) == 0;
  if (!colourGiven && !ColourTerminal()) args.insert(args.begin() + 1, colour.data());
  args.push_back(nullptr);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  std::printf("%s\n%s\n", legend, DebugWarningNote);
  std::fflush(stdout);
  benchmark::Initialize(&argc, argv);
  return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

// Wall-clock seconds per call of work(), over `calls` calls: for ratio
// benchmarks that time both sides alternately on the same data.
template <typename F>
double SecondsPerCall(F&& work, int calls) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) benchmark::DoNotOptimize(work());
  return std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

// One row of the closing table of scripts/bench.sh: kellib's and the peer's
// time per call, their ratio, and the row's workload, size, goal and data
// (how fresh the inputs are) in the label, "row|workload|size|goal|data".
inline void Row(benchmark::State& state, const std::string& workload, const std::string& size,
                double kellibSeconds, double peerSeconds, const std::string& goal,
                const std::string& data) {
  state.counters["kellib_us"] = kellibSeconds * 1e6;
  state.counters["peer_us"] = peerSeconds * 1e6;
  state.counters["ratio"] = peerSeconds > 0 ? kellibSeconds / peerSeconds : 0.0;
  state.SetLabel("row|" + workload + "|" + size + "|" + goal + "|" + data);
}

// Distinct inputs to cycle through so that n-element inputs are not all
// in cache at once: about `budget` elements in all, at least `least`.
inline unsigned InputsToCycle(std::size_t n, std::size_t budget = std::size_t{1} << 22,
                              unsigned least = 3) {
  const std::size_t k = n == 0 ? least : budget / n;
  return static_cast<unsigned>(k < least ? least : (k > 4096 ? 4096 : k));
}

// Times kellib(i) and peer(i) alternately on inputs i = 0, 1, ... (modulo
// `inputs`), in batches of `batch` calls, the side going first swapping each
// iteration; returns the seconds per call of each.
template <typename K, typename P>
std::pair<double, double> Alternate(benchmark::State& state, unsigned inputs, unsigned batch,
                                    K&& kellib, P&& peer) {
  using Clock = std::chrono::steady_clock;
  double tk = 0, tp = 0;
  std::size_t calls = 0;
  unsigned next = 0;
  bool kellibFirst = true;
  for (auto _ : state) {
    const unsigned first = next;
    auto timeSide = [&](auto& fn) {
      const auto t0 = Clock::now();
      for (unsigned b = 0; b < batch; ++b) benchmark::DoNotOptimize(fn((first + b) % inputs));
      return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    if (kellibFirst) {
      tk += timeSide(kellib);
      tp += timeSide(peer);
    } else {
      tp += timeSide(peer);
      tk += timeSide(kellib);
    }
    kellibFirst = !kellibFirst;
    next = (first + batch) % inputs;
    calls += batch;
  }
  return {tk / double(calls), tp / double(calls)};
}

inline int Main(int argc, char** argv, const char* legend) {
  if (!Start(argc, argv, legend)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kellib_bench

#define KELLIB_BENCH_MAIN(legend) \
  int main(int argc, char** argv) { return kellib_bench::Main(argc, argv, legend); }
