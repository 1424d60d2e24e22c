#pragma once
// The main of every bench program: it prints the program's legend once at
// the top (which way each ratio reads and what each peer is), and writes
// colour codes only to a terminal, so redirected output stays plain text.
//   KELLIB_BENCH_MAIN("ratio = kellib time / baseline time; below 1 kellib is faster\n...")
// A program with its own reporter takes kellib_bench::ConsoleOptions() for
// it and calls kellib_bench::Start(argc, argv, legend) before running.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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
  std::printf("%s\n", legend);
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

inline int Main(int argc, char** argv, const char* legend) {
  if (!Start(argc, argv, legend)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kellib_bench

#define KELLIB_BENCH_MAIN(legend) \
  int main(int argc, char** argv) { return kellib_bench::Main(argc, argv, legend); }
