// Polyline crossings, thinning and offsets at 1,000, 10,000 and 100,000
// vertices, in nanoseconds per vertex, against the peers of the field when
// they are present:
//   crossings of two wandering chains (a few crossings per 100 segments)
//     kellib CrossingPoints(PolyLine) vs GEOS GEOSIntersection of the two
//     LineStrings and Boost.Geometry intersection into points;
//   noisy and wavy closed outlines offset inward with trimming, 1e3 ... 1e6
//     vertices (the wavy ones with a loop to cut at every crest)
//     kellib Offset(-d, true) vs GEOS GEOSOffsetCurve with mitre joins;
//   thinning of a noisy surveyed line
//     kellib Simplify (one pass) vs Boost.Geometry simplify (Douglas-Peucker),
//     and kellib's own Douglas-Peucker (SimplifyMaxDeviation) against it at
//     the same maximum deviation, with both vertex counts.
// The BM_Ratio_* benchmarks time both sides alternately on the same data and
// report `ratio` = kellib time / time of the faster peer (target: at most 1).
// BM_Ratio_OffsetTrimmed cycles through distinct outlines; the others time
// the same data every repetition (the program's legend says so).
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArray.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/PreparedPolyLine.h>

#include <benchmark/benchmark.h>
#include "BenchMain.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <random>
#include <vector>

#ifdef KELLIB_HAVE_BOOST
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#endif
#ifdef KELLIB_HAVE_GEOS
#include <geos_c.h>
#endif

namespace {

using KelLib::Point3d;
using KelLib::PolyArray;
using KelLib::PolyLine;

// ---- data -------------------------------------------------------------------

// A chain of unit steps whose heading drifts, kept in a square whose side
// grows with the square root of n, so that two such chains cross a few times
// per 100 segments at every size.
std::vector<Point3d> Wander(unsigned n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> turn(0.0, 0.1);
  const double side = 4.6 * std::sqrt(double(n));
  std::vector<Point3d> pts;
  pts.reserve(n);
  double x = u(rng) * side, y = u(rng) * side, h = u(rng) * KelLib::TwoPi;
  for (unsigned i = 0; i < n; ++i) {
    pts.emplace_back(500000.0 + x, 5400000.0 + y, 100.0 + u(rng));
    h += turn(rng);
    double nx = x + std::cos(h), ny = y + std::sin(h);
    if (nx < 0 || nx > side || ny < 0 || ny > side) {
      h += KelLib::Pi;
      nx = x + std::cos(h);
      ny = y + std::sin(h);
    }
    x = nx;
    y = ny;
  }
  return pts;
}

// A closed counterclockwise outline of n vertices about one unit apart round
// a circle, with radial noise; its inward offset by 2 crosses itself at the
// dents.
std::vector<Point3d> NoisyOutline(unsigned n, unsigned seed = 99) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> noise(-0.3, 0.3);
  const double r = n / KelLib::TwoPi;
  std::vector<Point3d> pts;
  pts.reserve(n + 1);
  for (unsigned i = 0; i < n; ++i) {
    const double a = KelLib::TwoPi * i / n;
    const double rr = r + noise(rng);
    pts.emplace_back(500000.0 + rr * std::cos(a), 5400000.0 + rr * std::sin(a), 50.0);
  }
  pts.push_back(pts.front());
  return pts;
}
constexpr double kOffset = 2.0;

// A closed counterclockwise outline of n vertices about one unit apart whose
// radius swings by 6 every 16 vertices: the crests bend tighter than the
// offset, so the inward offset makes a loop to cut at every crest (n / 16
// loops, all dropped). The phase and a little noise vary with the seed.
std::vector<Point3d> WavyOutline(unsigned n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> noise(-0.02, 0.02), phase(0.0, KelLib::TwoPi);
  const double r = n / KelLib::TwoPi, p0 = phase(rng);
  std::vector<Point3d> pts;
  pts.reserve(n + 1);
  for (unsigned i = 0; i < n; ++i) {
    const double a = KelLib::TwoPi * i / n;
    const double rr = r + 6.0 * std::sin(KelLib::TwoPi * i / 16.0 + p0) + noise(rng);
    pts.emplace_back(500000.0 + rr * std::cos(a), 5400000.0 + rr * std::sin(a), 50.0);
  }
  pts.push_back(pts.front());
  return pts;
}

// A surveyed line: a gentle curve measured every half unit with 2 cm noise.
std::vector<Point3d> SurveyedLine(unsigned n, unsigned seed = 5) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 0.02);
  std::vector<Point3d> pts;
  pts.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    const double s = 0.5 * i;
    pts.emplace_back(500000.0 + s, 5400000.0 + 30.0 * std::sin(s / 200.0) + noise(rng),
                     80.0 + 0.01 * s);
  }
  return pts;
}
constexpr double kThinTolerance = 0.05;

PolyLine ToPolyLine(const std::vector<Point3d>& pts) {
  PolyLine pl(static_cast<int>(pts.size()));
  for (const Point3d& p : pts) pl.Append(p);
  return pl;
}

void PerVertex(benchmark::State& state, double vertices) {
  state.counters["time_per_vertex"] = benchmark::Counter(
      vertices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

using kellib_bench::SecondsPerCall;

// ---- kellib -----------------------------------------------------------------

unsigned KellibCrossings(const PolyLine& a, const PolyLine& b) {
  return a.CrossingPoints(b, nullptr).Length();
}
unsigned KellibOffset(const PolyLine& outline) {
  const PolyArray pieces = outline.Offset(-kOffset, true);
  unsigned n = 0;
  for (unsigned k = 0; k < pieces.Length(); ++k) n += pieces[k]->Length();
  return n;
}
int KellibSimplify(const PolyLine& line) {
  PolyLine copy(line);
  return copy.Simplify(kThinTolerance, 0.0);
}

void BM_Crossings(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  const PolyLine a = ToPolyLine(Wander(n, 1)), b = ToPolyLine(Wander(n, 2));
  for (auto _ : state) benchmark::DoNotOptimize(KellibCrossings(a, b));
  state.counters["crossings_per_100_segments"] = 100.0 * KellibCrossings(a, b) / n;
  PerVertex(state, 2.0 * n);
}
BENCHMARK(BM_Crossings)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_OffsetTrimmed(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  const PolyLine outline = ToPolyLine(NoisyOutline(n));
  for (auto _ : state) benchmark::DoNotOptimize(KellibOffset(outline));
  PerVertex(state, n);
}
BENCHMARK(BM_OffsetTrimmed)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Simplify(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  const PolyLine line = ToPolyLine(SurveyedLine(n));
  for (auto _ : state) benchmark::DoNotOptimize(KellibSimplify(line));
  state.counters["kept"] = KellibSimplify(line);
  PerVertex(state, n);
}
BENCHMARK(BM_Simplify)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// ---- peers ------------------------------------------------------------------

#ifdef KELLIB_HAVE_BOOST
namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;

BLine ToBoost(const std::vector<Point3d>& pts) {
  BLine l;
  l.reserve(pts.size());
  for (const Point3d& p : pts) l.emplace_back(p.X, p.Y);
  return l;
}
std::size_t BoostCrossings(const BLine& a, const BLine& b) {
  std::vector<BPoint> out;
  bg::intersection(a, b, out);
  return out.size();
}
std::size_t BoostSimplify(const BLine& l) {
  BLine out;
  bg::simplify(l, out, kThinTolerance);
  return out.size();
}

void BM_Crossings_Boost(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  const BLine a = ToBoost(Wander(n, 1)), b = ToBoost(Wander(n, 2));
  for (auto _ : state) benchmark::DoNotOptimize(BoostCrossings(a, b));
  state.counters["crossings"] = double(BoostCrossings(a, b));
  PerVertex(state, 2.0 * n);
}
BENCHMARK(BM_Crossings_Boost)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Simplify_Boost(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  const BLine l = ToBoost(SurveyedLine(n));
  for (auto _ : state) benchmark::DoNotOptimize(BoostSimplify(l));
  state.counters["kept"] = double(BoostSimplify(l));
  PerVertex(state, n);
}
BENCHMARK(BM_Simplify_Boost)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
#endif

#ifdef KELLIB_HAVE_GEOS
// One GEOS context for the program; geometries are built once per benchmark.
GEOSContextHandle_t Geos() {
  static GEOSContextHandle_t ctx = GEOS_init_r();
  return ctx;
}
struct GeosGeom {
  GEOSGeometry* g = nullptr;
  explicit GeosGeom(GEOSGeometry* geom) : g(geom) {}
  GeosGeom(const GeosGeom&) = delete;
  GeosGeom(GeosGeom&& o) noexcept : g(std::exchange(o.g, nullptr)) {}
  GEOSGeometry* release() noexcept { return std::exchange(g, nullptr); }
  GeosGeom& operator=(const GeosGeom&) = delete;
  ~GeosGeom() {
    if (g) GEOSGeom_destroy_r(Geos(), g);
  }
};
GeosGeom ToGeos(const std::vector<Point3d>& pts) {
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(Geos(), static_cast<unsigned>(pts.size()), 2);
  for (unsigned i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(Geos(), seq, i, pts[i].X, pts[i].Y);
  return GeosGeom(GEOSGeom_createLineString_r(Geos(), seq));
}
int GeosCount(GEOSGeometry* g) {
  if (g == nullptr) return -1;
  const int n = GEOSGetNumCoordinates_r(Geos(), g);
  GEOSGeom_destroy_r(Geos(), g);
  return n;
}
int GeosCrossings(const GeosGeom& a, const GeosGeom& b) {
  return GeosCount(GEOSIntersection_r(Geos(), a.g, b.g));
}
// Positive widths go to the left; the outline runs counterclockwise, so its
// inside is on the left. The mitre limit matches kellib's corner limit.
int GeosOffset(const GeosGeom& outline) {
  return GeosCount(GEOSOffsetCurve_r(Geos(), outline.g, kOffset, 8, GEOSBUF_JOIN_MITRE, 25.0));
}

void BM_Crossings_Geos(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  const GeosGeom a = ToGeos(Wander(n, 1)), b = ToGeos(Wander(n, 2));
  for (auto _ : state) benchmark::DoNotOptimize(GeosCrossings(a, b));
  state.counters["crossings"] = GeosCrossings(a, b);
  PerVertex(state, 2.0 * n);
}
BENCHMARK(BM_Crossings_Geos)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Offset_Geos(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  const GeosGeom outline = ToGeos(NoisyOutline(n));
  for (auto _ : state) benchmark::DoNotOptimize(GeosOffset(outline));
  PerVertex(state, n);
}
BENCHMARK(BM_Offset_Geos)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
#endif

// ---- ratios at n = 100,000 --------------------------------------------------

constexpr unsigned kRatioN = 100000;

#if defined(KELLIB_HAVE_BOOST) || defined(KELLIB_HAVE_GEOS)
// Times kellib and each peer alternately; `ratio` is kellib over the faster
// peer, with each side's time per vertex alongside.
template <class K, class P1, class P2>
void ReportRatio(benchmark::State& state, double vertices, K&& kellib, P1&& peer1, P2&& peer2,
                 const char* name1, const char* name2) {
  double tk = 0, t1 = 0, t2 = 0;
  for (auto _ : state) {
    tk += SecondsPerCall(kellib, 1);
    t1 += peer1 ? SecondsPerCall(*peer1, 1) : 0;
    t2 += peer2 ? SecondsPerCall(*peer2, 1) : 0;
  }
  const double it = double(state.iterations());
  double best = std::numeric_limits<double>::infinity();
  if (peer1) best = std::min(best, t1);
  if (peer2) best = std::min(best, t2);
  state.counters["ratio"] = tk / best;
  state.counters["kellib_ns_per_vertex"] = tk / it / vertices * 1e9;
  if (peer1) state.counters[name1] = t1 / it / vertices * 1e9;
  if (peer2) state.counters[name2] = t2 / it / vertices * 1e9;
}
#endif

#if defined(KELLIB_HAVE_BOOST) || defined(KELLIB_HAVE_GEOS)
void BM_Ratio_Crossings(benchmark::State& state) {
  const std::vector<Point3d> pa = Wander(kRatioN, 1), pb = Wander(kRatioN, 2);
  const PolyLine a = ToPolyLine(pa), b = ToPolyLine(pb);
  auto kellib = [&] { return KellibCrossings(a, b); };
#ifdef KELLIB_HAVE_GEOS
  const GeosGeom ga = ToGeos(pa), gb = ToGeos(pb);
  auto geosFn = [&] { return GeosCrossings(ga, gb); };
  const auto* geos = &geosFn;
#else
  const std::function<int()>* geos = nullptr;
#endif
#ifdef KELLIB_HAVE_BOOST
  const BLine ba = ToBoost(pa), bb = ToBoost(pb);
  auto boostFn = [&] { return BoostCrossings(ba, bb); };
  const auto* boost = &boostFn;
#else
  const std::function<std::size_t()>* boost = nullptr;
#endif
  ReportRatio(state, 2.0 * kRatioN, kellib, geos, boost, "geos_ns_per_vertex",
              "boost_ns_per_vertex");
}
BENCHMARK(BM_Ratio_Crossings)->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

#ifdef KELLIB_HAVE_GEOS
// Trimmed offsets of noisy (shape 0) and wavy (shape 1) outlines, 1e3 ... 1e6
// vertices, kellib against GEOS with mitre joins, alternately on the same
// outlines; the run cycles through distinct outlines (about 4e6 vertices in
// all, at least three per size), so that no call finds the last call's data.
struct OffsetInputs {
  std::vector<PolyLine> kellib;
  std::vector<std::unique_ptr<GeosGeom>> geos;
};

const OffsetInputs& OffsetOutlines(unsigned n, int shape) {
  static std::map<std::pair<unsigned, int>, OffsetInputs> made;
  auto [it, fresh] = made.try_emplace({n, shape});
  if (!fresh) return it->second;
  const unsigned k = kellib_bench::InputsToCycle(n);
  for (unsigned j = 0; j < k; ++j) {
    const std::vector<Point3d> pts = shape == 0 ? NoisyOutline(n, 1000 + j) : WavyOutline(n, j);
    it->second.kellib.push_back(ToPolyLine(pts));
    it->second.geos.push_back(std::make_unique<GeosGeom>(ToGeos(pts).release()));
  }
  return it->second;
}

void BM_Ratio_OffsetTrimmed(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  const int shape = static_cast<int>(state.range(1));
  const OffsetInputs& in = OffsetOutlines(n, shape);
  const unsigned k = static_cast<unsigned>(in.kellib.size());
  const unsigned batch = std::max(1u, 100000u / n);
  const auto [tk, tg] = kellib_bench::Alternate(
      state, k, batch, [&](unsigned j) { return KellibOffset(in.kellib[j]); },
      [&](unsigned j) { return GeosOffset(*in.geos[j]); });
  {
    // Loops cut: pieces of the raw offset before the wrong-way ones go.
    PolyLine cut = in.kellib[0].Offset(-kOffset, false)[0]->InsertCrossings(
        *in.kellib[0].Offset(-kOffset, false)[0], nullptr, false, 0);
    state.counters["loops_cut"] = double(PolyLine::SplitLoops(cut).Length() - 1);
  }
  state.counters["kellib_ns_per_vertex"] = tk / n * 1e9;
  state.counters["geos_ns_per_vertex"] = tg / n * 1e9;
  kellib_bench::Row(state,
                    shape == 0 ? "trimmed offset vs GEOS mitre (noisy outline)"
                               : "trimmed offset vs GEOS mitre (wavy outline)",
                    std::to_string(n), tk, tg, "<= 1.0, growth <= GEOS's",
                    "cycles " + std::to_string(k) + " outlines");
}
BENCHMARK(BM_Ratio_OffsetTrimmed)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"n", "shape"})
    ->Unit(benchmark::kMillisecond);
#endif

#ifdef KELLIB_HAVE_BOOST
void BM_Ratio_Simplify(benchmark::State& state) {
  const std::vector<Point3d> pts = SurveyedLine(kRatioN);
  const PolyLine line = ToPolyLine(pts);
  const BLine l = ToBoost(pts);
  auto kellib = [&] { return KellibSimplify(line); };
  auto boostFn = [&] { return BoostSimplify(l); };
  const std::function<int()>* none = nullptr;
  ReportRatio(state, kRatioN, kellib, &boostFn, none, "boost_ns_per_vertex", "unused");
}
BENCHMARK(BM_Ratio_Simplify)->Unit(benchmark::kMillisecond)->Iterations(20);

// Douglas-Peucker on both sides at the same maximum deviation: kellib
// SimplifyMaxDeviation (a copy of the chain as a polyarc of straight
// segments, thinned in place) against Boost.Geometry simplify into a new
// line, on distinct surveyed lines cycled. Both keep every dropped vertex
// within the tolerance; the counters give the vertices each keeps and the
// largest deviation each result shows (measured on the first line).
double LargestDeviation(const std::vector<Point3d>& pts, const PolyLine& thinned) {
  double worst = 0;
  const KelLib::PreparedPolyLine prep(thinned);
  for (const Point3d& p : pts) worst = std::max(worst, prep.Distance(p));
  return worst;
}

void BM_Ratio_SimplifyMaxDeviation(benchmark::State& state) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  const unsigned k = std::min(8u, kellib_bench::InputsToCycle(n));
  std::vector<std::vector<Point3d>> pts;
  std::vector<KelLib::PolyArc> chains;
  std::vector<BLine> lines;
  for (unsigned j = 0; j < k; ++j) {
    pts.push_back(SurveyedLine(n, 5 + j));
    chains.emplace_back(ToPolyLine(pts.back()));
    lines.push_back(ToBoost(pts.back()));
  }
  auto kellib = [&](unsigned j) {
    KelLib::PolyArc copy(chains[j]);
    return copy.SimplifyMaxDeviation(kThinTolerance);
  };
  auto boostFn = [&](unsigned j) { return BoostSimplify(lines[j]); };
  {
    KelLib::PolyArc thinned(chains[0]);
    thinned.SimplifyMaxDeviation(kThinTolerance);
    PolyLine kept(static_cast<int>(thinned.Length()));
    for (unsigned i = 0; i < thinned.Length(); ++i) kept.Append(thinned[i]);
    BLine out;
    bg::simplify(lines[0], out, kThinTolerance);
    PolyLine boostKept(static_cast<int>(out.size()));
    for (const BPoint& b : out) boostKept.Append(Point3d(b.x(), b.y(), 0.0));
    state.counters["kellib_kept"] = kept.Length();
    state.counters["boost_kept"] = double(out.size());
    state.counters["kellib_max_dev"] = LargestDeviation(pts[0], kept);
    state.counters["boost_max_dev"] = LargestDeviation(pts[0], boostKept);
  }
  const auto [tk, tb] = kellib_bench::Alternate(state, k, 1, kellib, boostFn);
  // The copy that the thinning in place needs, part of kellib's time.
  double copy = 0;
  for (unsigned j = 0; j < k; ++j)
    copy += kellib_bench::SecondsPerCall([&] { return KelLib::PolyArc(chains[j]).Length(); }, 20);
  state.counters["kellib_copy_us"] = copy / k * 1e6;
  kellib_bench::Row(state, "Douglas-Peucker at equal maximum deviation vs Boost simplify",
                    std::to_string(n), tk, tb, "-, report both vertex counts",
                    "cycles " + std::to_string(k) + " lines");
}
BENCHMARK(BM_Ratio_SimplifyMaxDeviation)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("n")
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace

KELLIB_BENCH_MAIN(
    "bench_polyline_ops:\n"
    "  Polyline crossings, thinning and offsets at 1,000, 10,000 and 100,000\n"
    "  vertices, in nanoseconds per vertex, against the peers of the field when\n"
    "  they are present:\n"
    "  crossings of two wandering chains (a few crossings per 100 segments)\n"
    "  kellib CrossingPoints(PolyLine) vs GEOS GEOSIntersection of the two\n"
    "  LineStrings and Boost.Geometry intersection into points;\n"
    "  noisy (shape 0) and wavy (shape 1, a loop to cut at every crest) closed\n"
    "  outlines offset inward with trimming, 1e3 ... 1e6 vertices\n"
    "  kellib Offset(-d, true) vs GEOS GEOSOffsetCurve with mitre joins;\n"
    "  thinning of a noisy surveyed line\n"
    "  kellib Simplify (one pass) vs Boost.Geometry simplify (Douglas-Peucker).\n"
    "  The BM_Ratio_* benchmarks time both sides alternately on the same data and\n"
    "  report `ratio` = kellib time / time of the faster peer (target: at most 1).\n"
    "  Data: BM_Ratio_OffsetTrimmed cycles through distinct outlines (about 4e6\n"
    "  vertices in all, at least three per size); the other benchmarks time the\n"
    "  same chains every repetition (in cache up to 1e5 vertices), except\n"
    "  BM_Ratio_SimplifyMaxDeviation, which cycles through distinct lines. The\n"
    "  one-pass simplify ratio compares equal tolerances, not equal maximum\n"
    "  deviation, and its vertex counts differ (kept counters); the\n"
    "  Douglas-Peucker row compares equal maximum deviation (kellib_kept,\n"
    "  boost_kept, and each result's largest deviation); kellib's time includes\n"
    "  the copy of the chain that its thinning in place needs (kellib_copy_us).\n");
