// Reading and writing a 1,000,000-vertex chain: WKT LINESTRING, DXF
// LWPOLYLINE and GeoJSON LineString (MB/s), WKT parsing against GEOS's WKT
// reader on the same text, DXF and GeoJSON per vertex against WKT per
// vertex, DXF against ezdxf reading the same file, and the memory a read
// drawing takes per vertex and per survey point, in one run.
#include <kellib/io/Dxf.h>
#include <kellib/io/GeoJson.h>
#include <kellib/io/Wkt.h>

#include "BenchMain.h"
#include "BenchSupport.h"

#ifdef KELLIB_HAVE_GEOS
#include <geos_c.h>
#endif

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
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
      r.chain().Append({512345.678 + i * 0.137, 5432109.876 + 50 * std::sin(i * 0.01), 0}, 0.0, false);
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

// The string lives outside the loop and is cleared on each pass, so it holds exactly one text when
// its size is taken for the byte count, and later passes can reuse its capacity.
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
  // The context and reader are set up and torn down outside the loop, so only parsing and freeing
  // the geometry are timed. The reader is destroyed before the context it was created in.
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSWKTReader* r = GEOSWKTReader_create_r(h);
  for (auto _ : state) {
    GEOSGeometry* g = GEOSWKTReader_read_r(h, r, t.c_str());
    benchmark::DoNotOptimize(g);
    // The caller owns each geometry, so without this every pass would leak a million-vertex line.
    GEOSGeom_destroy_r(h, g);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
  GEOSWKTReader_destroy_r(h, r);
  GEOS_finish_r(h);
}
BENCHMARK(BM_GeosWktRead)->Unit(benchmark::kMillisecond);
#endif

const std::string& DxfText() {
  static const std::string t = [] {
    std::ifstream f(DxfPath(), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }();
  return t;
}

const Drawing& Line1MDrawing() {
  static const Drawing d = [] {
    Drawing r;
    r.shapes.push_back(Line1M());
    return r;
  }();
  return d;
}
const std::string& GeoJsonText() {
  static const std::string t = WriteGeoJson(Line1MDrawing(), 0.01);
  return t;
}

// The same coordinates as BM_WktRead, as one GeoJSON feature.
void BM_GeoJsonRead(benchmark::State& state) {
  const std::string& t = GeoJsonText();
  for (auto _ : state) benchmark::DoNotOptimize(ReadGeoJson(t));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}

void BM_GeoJsonWrite(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string out = WriteGeoJson(Line1MDrawing(), 0.01);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// From a file: what a user's read costs.
void BM_DxfRead(benchmark::State& state) {
  const std::string& p = DxfPath();
  for (auto _ : state) benchmark::DoNotOptimize(ReadDxfFile(p));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(p)));
}

// From text in memory, as BM_WktRead: the per-vertex comparison.
void BM_DxfReadText(benchmark::State& state) {
  const std::string& t = DxfText();
  for (auto _ : state) benchmark::DoNotOptimize(ReadDxf(std::string_view(t)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}

// Into a string, as BM_WktWrite.
void BM_DxfWrite(benchmark::State& state) {
  Drawing d;
  d.shapes.push_back(Line1M());
  std::string out;
  for (auto _ : state) {
    WriteDxf(d, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

// ezdxf reading the same file and saving it again, timed by the
// interpreter itself (start-up and import excluded): seconds, or negative
// values without ezdxf.
struct EzdxfTimes {
  double read = -1, write = -1;
};
EzdxfTimes EzdxfSeconds(const std::string& path) {
  const std::string out = path + ".ezdxf.dxf";
  const std::string cmd = "/usr/bin/python3 -c \"import sys, time\n"
                          "try:\n import ezdxf\n"
                          "except ImportError:\n print(-1, -1); sys.exit(0)\n"
                          "t = time.perf_counter(); doc = ezdxf.readfile(sys.argv[1]); r = time.perf_counter() - t\n"
                          "t = time.perf_counter(); doc.saveas(sys.argv[2]); print(r, time.perf_counter() - t)\" '" +
                          path + "' '" + out + "' 2>/dev/null";
  EzdxfTimes e;
  {
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    if (p && std::fscanf(p.get(), "%lf %lf", &e.read, &e.write) != 2) e = {};
  }
  std::filesystem::remove(out);
  return e;
}

// The heap in use: small blocks and the large ones the allocator maps apart.
std::size_t HeapBytes() {
  const auto m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Heap bytes a drawing read from the text holds, per vertex.
double DxfBytesPerVertex() {
  const std::size_t before = HeapBytes();
  const Drawing d = ReadDxf(std::string_view(DxfText()));
  const std::size_t after = HeapBytes();
  return static_cast<double>(after - before) / d.shapes[0].chain().Length();
}

BENCHMARK(BM_WktRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeoJsonRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WktWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeoJsonWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfReadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfWrite)->Unit(benchmark::kMillisecond);

// Survey points, one shape each: the heap bytes a drawing read from the
// text holds per point, for the same points in three formats.
constexpr unsigned kPoints = 1000000;
Drawing SurveyPoints() {
  Drawing d;
  d.shapes.reserve(kPoints);
  for (unsigned i = 0; i < kPoints; ++i) {
    Shape s;
    s.point = {512345.678 + (i % 1000) * 1.037, 5432109.876 + (i / 1000) * 0.913, 312.25 + (i % 37) * 0.01};
    s.hasZ = true;
    s.layer = "SURVEY";
    d.shapes.push_back(std::move(s));
  }
  return d;
}
// Lines, arcs and circles, one shape each, spread over the same grid.
constexpr unsigned kCurves = 250000;
Drawing SurveyCurves(ShapeKind kind) {
  Drawing d;
  d.shapes.reserve(kCurves);
  for (unsigned i = 0; i < kCurves; ++i) {
    const Point3d from{512345.678 + (i % 500) * 2.037, 5432109.876 + (i / 500) * 1.913, 312.25 + (i % 37) * 0.01};
    const Point3d to = from + Point3d(1.25, 0.75, 0.0);
    Shape s;
    s.kind = kind;
    s.hasZ = true;
    s.layer = "SURVEY";
    if (kind == ShapeKind::Circle)
      s.circle() = Circle(from, 0.5 + (i % 7) * 0.125);
    else
      s.arc() = Arc(kind == ShapeKind::Arc ? -0.125 : 0.0, Line(from, to));
    d.shapes.push_back(std::move(s));
  }
  return d;
}
// Heap bytes a drawing read from the text holds, per shape.
template <class Read>
double BytesPerShape(const std::string& text, Read read) {
  const std::size_t before = HeapBytes();
  const Drawing d = read(text);
  const std::size_t after = HeapBytes();
  return static_cast<double>(after - before) / static_cast<double>(d.shapes.size());
}

}  // namespace

int main(int argc, char** argv) {
  // Freed memory stays with the process: every reader then fills memory it
  // had before, so that the times compare the parsers, not the page faults
  // of whichever benchmark first grows the heap (which moved WKT's time
  // between 60 and 118 ms from one order of the benchmarks to another).
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, -1);
  if (!kellib_bench::Start(argc, argv,
          "bench_io:\n"
          "  Reading and writing a 1,000,000-vertex chain: WKT LINESTRING, DXF\n"
          "  LWPOLYLINE and GeoJSON LineString (MB/s), and WKT parsing against GEOS's\n"
          "  WKT reader on the same text in the same run.\n"
          "  MB/s: file size / time, higher is faster. Peer: GEOS's WKT reader (C API),\n"
          "  when GEOS is found. DXF speed per vertex / WKT speed per vertex: at least\n"
          "  0.5 is the goal. ezdxf time / kellib time: above 1 kellib is faster (ezdxf\n"
          "  timed inside python3, without start-up, on the same file). GeoJSON time /\n"
          "  WKT time on the same coordinates: at most 1.5 is the goal. Memory: heap\n"
          "  bytes a read drawing holds per vertex and per survey point.\n"
          "  Data: the same 1,000,000-vertex text and file every repetition (tens of MB,\n"
          "  beyond the caches, so each pass reads from memory).\n"))
    return 1;
  WktText();  // build the data before any timing
  DxfText();
  GeoJsonText();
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
  rate("BM_DxfReadText", dxfMB);
  rate("BM_DxfWrite", dxfMB);
  rate("BM_GeoJsonRead", GeoJsonText().size() / 1e6);
  rate("BM_GeoJsonWrite", GeoJsonText().size() / 1e6);
  const auto ours = t.find("BM_WktRead"), geos = t.find("BM_GeosWktRead");
  if (ours != t.end() && geos != t.end() && ours->second > 0)
    std::printf("WKT read: GEOS time / kellib time = %.2f (target at least 1)\n", geos->second / ours->second);
  // Per vertex: the same chain in both formats, so the times compare directly.
  auto perVertex = [&](const char* what, const char* dxf, const char* wkt) {
    const auto d = t.find(dxf), w = t.find(wkt);
    if (d != t.end() && w != t.end() && d->second > 0)
      std::printf("%s: %.1f ns per vertex, WKT %.1f; DXF speed / WKT speed = %.2f (goal at least 0.5)\n", what,
                  d->second * 1e6 / kVertices, w->second * 1e6 / kVertices, w->second / d->second);
  };
  perVertex("DXF read", "BM_DxfReadText", "BM_WktRead");
  perVertex("DXF write", "BM_DxfWrite", "BM_WktWrite");
  // GeoJSON against WKT on the same coordinates: time / time, 1.5 at most is the goal.
  auto againstWkt = [&](const char* what, const char* geo, const char* wkt) {
    const auto g = t.find(geo), w = t.find(wkt);
    if (g != t.end() && w != t.end() && w->second > 0)
      std::printf("%s: %.1f ns per vertex, WKT %.1f; GeoJSON time / WKT time = %.2f (goal at most 1.5)\n", what,
                  g->second * 1e6 / kVertices, w->second * 1e6 / kVertices, g->second / w->second);
  };
  againstWkt("GeoJSON read", "BM_GeoJsonRead", "BM_WktRead");
  againstWkt("GeoJSON write", "BM_GeoJsonWrite", "BM_WktWrite");
  const auto file = t.find("BM_DxfRead"), write = t.find("BM_DxfWrite");
  const EzdxfTimes ez = EzdxfSeconds(DxfPath());
  if (ez.read > 0 && file != t.end() && file->second > 0)
    std::printf("DXF read of the file: ezdxf %.0f ms, kellib %.0f ms; ezdxf time / kellib time = %.1f\n", ez.read * 1e3,
                file->second, ez.read * 1e3 / file->second);
  else
    std::printf("DXF read: ezdxf (python3-ezdxf) not found, no comparison\n");
  if (ez.write > 0 && write != t.end() && write->second > 0)
    std::printf("DXF write (ezdxf saves the file it read, kellib its drawing): ezdxf %.0f ms, kellib %.0f ms; "
                "ezdxf time / kellib time = %.1f\n",
                ez.write * 1e3, write->second, ez.write * 1e3 / write->second);
  std::printf("DXF read: %.1f heap bytes per vertex held by the drawing (file: %.1f bytes per vertex)\n",
              DxfBytesPerVertex(), static_cast<double>(DxfText().size()) / kVertices);
  {
    const Drawing points = SurveyPoints();
    std::string dxf;
    WriteDxf(points, dxf);
    const std::string wkt = WriteWktLines(points), geojson = WriteGeoJson(points, 0.01);
    std::printf("1,000,000 survey points read, heap bytes per point held by the drawing (24 of coordinates): "
                "DXF %.1f, WKT %.1f, GeoJSON %.1f\n",
                BytesPerShape(dxf, [](const std::string& x) { return ReadDxf(std::string_view(x)); }),
                BytesPerShape(wkt, [](const std::string& x) { return ReadWktLines(x); }),
                BytesPerShape(geojson, [](const std::string& x) { return ReadGeoJson(x); }));
  }
  {
    // Coordinates: a line's two ends (48 bytes), an arc's and its sagitta
    // (56), a circle's centre and radius (32).
    struct Curve {
      const char* name;
      ShapeKind kind;
      double coordinates;
    };
    const Curve curves[] = {{"line", ShapeKind::Line, 48}, {"arc", ShapeKind::Arc, 56}, {"circle", ShapeKind::Circle, 32}};
    std::printf("DXF lines, arcs and circles read, heap bytes per shape held by the drawing:");
    for (const Curve& c : curves) {
      std::string dxf;
      WriteDxf(SurveyCurves(c.kind), dxf);
      const double bytes = BytesPerShape(dxf, [](const std::string& x) { return ReadDxf(std::string_view(x)); });
      std::printf(" %s %.1f (%.0f of coordinates, %.2f times)", c.name, bytes, c.coordinates, bytes / c.coordinates);
    }
    std::printf("\n");
  }
  std::filesystem::remove(DxfPath());
  return 0;
}
