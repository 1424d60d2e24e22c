// Reading and writing a 1,000,000-vertex chain: WKT LINESTRING and DXF
// LWPOLYLINE (MB/s), and WKT parsing against GEOS's WKT reader on the same
// text in the same run.
#include <kellib/io/Dxf.h>
#include <kellib/io/Wkt.h>

#include "BenchMain.h"
#include "BenchSupport.h"

#ifdef KELLIB_HAVE_GEOS
#include <geos_c.h>
#endif

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace KelLib;
using namespace KelLib::Io;

namespace {

constexpr unsigned kVertices = 1000000;

// A wavy survey line at grid coordinates (every coordinate has its full
// complement of digits, as real data do).
const Shape& Line1M() {
  static const Shape s = [] {
    Shape r;
    r.kind = ShapeKind::Chain;
    for (unsigned i = 0; i < kVertices; ++i)
      r.chain.Append({512345.678 + i * 0.137, 5432109.876 + 50 * std::sin(i * 0.01), 0}, 0.0, false);
    return r;
  }();
  return s;
}
const std::string& WktText() {
  static const std::string t = WriteWkt(Line1M());
  return t;
}
const std::string& DxfPath() {
  static const std::string p = [] {
    const auto path = (std::filesystem::temp_directory_path() / "kellib_bench_io.dxf").string();
    Drawing d;
    d.shapes.push_back(Line1M());
    WriteDxfFile(d, path);
    return path;
  }();
  return p;
}

void BM_WktRead(benchmark::State& state) {
  const std::string& t = WktText();
  for (auto _ : state) benchmark::DoNotOptimize(ReadWkt(t));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}

void BM_WktWrite(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    WriteWkt(Line1M(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

#ifdef KELLIB_HAVE_GEOS
void BM_GeosWktRead(benchmark::State& state) {
  const std::string& t = WktText();
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSWKTReader* r = GEOSWKTReader_create_r(h);
  for (auto _ : state) {
    GEOSGeometry* g = GEOSWKTReader_read_r(h, r, t.c_str());
    benchmark::DoNotOptimize(g);
    GEOSGeom_destroy_r(h, g);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
  GEOSWKTReader_destroy_r(h, r);
  GEOS_finish_r(h);
}
BENCHMARK(BM_GeosWktRead)->Unit(benchmark::kMillisecond);
#endif

void BM_DxfRead(benchmark::State& state) {
  const std::string& p = DxfPath();
  for (auto _ : state) benchmark::DoNotOptimize(ReadDxfFile(p));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(p)));
}

void BM_DxfWrite(benchmark::State& state) {
  Drawing d;
  d.shapes.push_back(Line1M());
  const auto path = (std::filesystem::temp_directory_path() / "kellib_bench_io_out.dxf").string();
  for (auto _ : state) WriteDxfFile(d, path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}

BENCHMARK(BM_WktRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WktWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!kellib_bench::Start(argc, argv,
          "bench_io:\n"
          "  Reading and writing a 1,000,000-vertex chain: WKT LINESTRING and DXF\n"
          "  LWPOLYLINE (MB/s), and WKT parsing against GEOS's WKT reader on the same\n"
          "  text in the same run.\n"
          "  MB/s: file size / time, higher is faster. Peer: GEOS's WKT reader (C API),\n"
          "  when GEOS is found.\n"
          "  Data: the same 1,000,000-vertex text and file every repetition (tens of MB,\n"
          "  beyond the caches, so each pass reads from memory).\n"))
    return 1;
  WktText();  // build the data before any timing
  DxfPath();
  KelLibBench::TimesReporter reporter(kellib_bench::ConsoleOptions());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& t = reporter.Times();
  const double wktMB = WktText().size() / 1e6, dxfMB = std::filesystem::file_size(DxfPath()) / 1e6;
  std::printf("\n");
  auto rate = [&](const char* name, double mb) {
    const auto it = t.find(name);
    if (it != t.end() && it->second > 0) std::printf("%-16s %8.1f MB/s (%.1f MB)\n", name, mb / (it->second / 1e3), mb);
  };
  rate("BM_WktRead", wktMB);
  rate("BM_WktWrite", wktMB);
  rate("BM_GeosWktRead", wktMB);
  rate("BM_DxfRead", dxfMB);
  rate("BM_DxfWrite", dxfMB);
  const auto ours = t.find("BM_WktRead"), geos = t.find("BM_GeosWktRead");
  if (ours != t.end() && geos != t.end() && ours->second > 0)
    std::printf("WKT read: GEOS time / kellib time = %.2f (target at least 1)\n", geos->second / ours->second);
  std::filesystem::remove(DxfPath());
  return 0;
}
