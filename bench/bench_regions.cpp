// Boolean overlay of regions against GEOS (OverlayNG through the C API):
//   two 10,000-vertex straight outlines (wavy closed rings, one shifted so
//     that they cross some hundred times): Intersection and Union against
//     GEOSIntersection and GEOSUnion on the same vertices;
//   the same outlines with every side an arc: kellib works on the arcs, GEOS
//     on the arcs stroked to 1 mm sagitta (both vertex counts reported);
//   dissolve of a block of 100 x 100 parcels sharing their edges: UnionAll
//     against GEOSUnaryUnion of the same polygons.
// The BM_Ratio_* benchmarks time both sides alternately and report `ratio`
// = kellib time / GEOS time.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/regions/Region.h>

#include <benchmark/benchmark.h>
#include "BenchMain.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#ifdef KELLIB_HAVE_GEOS
#include <geos_c.h>
#endif

namespace {

using KelLib::Arc;
using KelLib::Point3d;
using KelLib::PolyArc;
using KelLib::Region;

// ---- data -------------------------------------------------------------------

// A closed wavy outline of n vertices around (cx, cy), radius about 1000 m
// with waves of a few metres to tens of metres; with `bulge` every side is
// an arc bowing out or in by that part of its chord, alternately.
PolyArc Outline(unsigned n, double cx, double cy, unsigned seed, double bulge) {
  // One seeded generator supplies the three wave phases and then the per-vertex jitter in a fixed
  // order, so the same seed gives the same ring and an added or moved draw changes every vertex
  // after it.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> phase(0.0, 6.283185307179586), jitter(-0.05, 0.05);
  const double p1 = phase(rng), p2 = phase(rng), p3 = phase(rng);
  PolyArc ring;
  Point3d first;
  // The loop runs n + 1 times: the last pass appends the first vertex again to close the ring, so
  // n = 10000 gives 10,001 vertices. That pass draws no jitter, and its r goes unused.
  for (unsigned i = 0; i <= n; ++i) {
    const double t = 6.283185307179586 * i / n;
    const double r =
        1000.0 * (1.0 + 0.05 * std::sin(7 * t + p1) + 0.01 * std::sin(61 * t + p2) +
                  0.002 * std::sin(613 * t + p3)) +
        (i == n ? 0.0 : jitter(rng));
    // Closing with a stored copy makes both ends bit for bit equal; recomputing at t = 2 pi would
    // be off by rounding and by a new jitter.
    const Point3d p = i == n ? first : Point3d(cx + r * std::cos(t), cy + r * std::sin(t), 0.0);
    if (i == 0) first = p;
    double curvature = 0.0;
    if (i > 0 && bulge != 0.0) {
      // The curvature appended with p belongs to the side that ends at p, hence the chord from the
      // previous vertex and none for i = 0. With n = 10000 a side is about 0.63 m, so a bulge of
      // 0.04 gives about 0.025 m, positive for odd i and negative for even i.
      const double chord = ring[i - 1].DistanceToXY(p);
      curvature = (i % 2 ? 1.0 : -1.0) * bulge * chord;
    }
    ring.Append(p, curvature, false);
  }
  return ring;
}

// A block of side x side parcels on a jittered 10 m grid at grid
// coordinates, each parcel a quadrilateral sharing its sides with its
// neighbours.
std::vector<Region> Block(int side, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jitter(-2.0, 2.0);
  std::vector<Point3d> v;
  // Corners are stored row by row, side + 1 to a row. Jitter below 2 m on a 10 m pitch keeps
  // neighbours in order, at least about 6 m apart. Border corners move only along the border, so
  // the block's outer edge stays a straight-sided rectangle.
  for (int j = 0; j <= side; ++j)
    for (int i = 0; i <= side; ++i)
      v.emplace_back(512000.0 + 10.0 * i + (i > 0 && i < side ? jitter(rng) : 0.0),
                     6812000.0 + 10.0 * j + (j > 0 && j < side ? jitter(rng) : 0.0), 0.0);
  std::vector<Region> lots;
  // Neighbouring parcels read the same stored corner, so their shared sides match exactly. With
  // side = 100, at(3, 2) is entry 2 * 101 + 3 = 205.
  const auto at = [&](int i, int j) { return v[static_cast<std::size_t>(j * (side + 1) + i)]; };
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      PolyArc ring;
      // Counterclockwise from the lower left corner, which is repeated to close the ring: five
      // vertices per parcel.
      for (const Point3d& p : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), at(i, j)})
        ring.Append(p, 0.0, false);
      lots.emplace_back(ring);
    }
  return lots;
}

#ifdef KELLIB_HAVE_GEOS
// ---- GEOS ---------------------------------------------------------------------

GEOSContextHandle_t Geos() {
  // One context is made on first use and kept for the rest of the run, because the cached inputs
  // below hold geometries created with it.
  static GEOSContextHandle_t h = GEOS_init_r();
  return h;
}

// The ring as chords: straight sides as they are, arcs stroked so that no
// chord leaves its arc by more than `sagitta`.
GEOSGeometry* Ring(const PolyArc& ring, double sagitta, std::size_t* vertices) {
  // Each side adds its inner stroke points and then its own end vertex, so only the ring's first
  // vertex has to be put in beforehand.
  std::vector<Point3d> pts{ring[0]};
  for (unsigned i = 0; i + 1 < ring.Length(); ++i) {
    const Arc a = ring.ArcAt(i);
    if (a.IsBent()) {
      const double r = a.Radius();
      const double theta = a.CenterAngle();
      // A chord spanning the angle s has sagitta r * (1 - cos(s / 2)), solved here for s. The
      // clamp keeps acos in its domain when the sagitta exceeds the diameter. For r = 2 and 0.001
      // the step is about 0.0632 rad, so theta = 0.3 needs ceil(4.74) = 5 chords.
      const double step = 2.0 * std::acos(std::max(-1.0, 1.0 - sagitta / r));
      // Rounding up makes the real step theta / n no larger than the permitted one; at least one
      // chord remains for very flat arcs.
      const int n = std::max(1, static_cast<int>(std::ceil(theta / step)));
      const Point3d c = a.Center();
      const double a0 = std::atan2(a.Y1 - c.Y, a.X1 - c.X);
      // Positive curvature sweeps clockwise from the start point, so the angle decreases; theta
      // supplies only the size of the sweep.
      const double dir = a.curvature > 0 ? -1.0 : 1.0;
      // Only the points strictly between the ends are computed. The ends come from the ring
      // itself, so stroking never shifts a vertex and the last point still equals the first, as
      // GEOS requires of a linear ring.
      for (int k = 1; k < n; ++k) {
        const double t = a0 + dir * theta * k / n;
        pts.emplace_back(c.X + r * std::cos(t), c.Y + r * std::sin(t), 0.0);
      }
    }
    pts.push_back(ring[i + 1]);
  }
  *vertices += pts.size();
  // The vertex total is added to, not set, so a caller can sum several rings but has to start it
  // at zero. The linear ring takes ownership of this sequence.
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(Geos(), static_cast<unsigned>(pts.size()), 2);
  for (unsigned i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(Geos(), seq, i, pts[i].X, pts[i].Y);
  return GEOSGeom_createLinearRing_r(Geos(), seq);
}

// Converts a region to GEOS geometry that the caller owns. A region without polygons becomes an
// empty multipolygon.
GEOSGeometry* Polygons(const Region& r, double sagitta, std::size_t* vertices) {
  std::vector<GEOSGeometry*> polys;
  for (const KelLib::RegionPolygon& p : r.Polygons()) {
    GEOSGeometry* shell = Ring(p.Outer, sagitta, vertices);
    std::vector<GEOSGeometry*> holes;
    for (const PolyArc& h : p.Holes) holes.push_back(Ring(h, sagitta, vertices));
    // The polygon takes over the shell and the holes; the vector only lends its array of pointers
    // for the call.
    polys.push_back(
        GEOSGeom_createPolygon_r(Geos(), shell, holes.data(), static_cast<unsigned>(holes.size())));
  }
  // A single polygon goes back bare, so GEOS is not handed a multipolygon of one.
  if (polys.size() == 1) return polys[0];
  return GEOSGeom_createCollection_r(Geos(), GEOS_MULTIPOLYGON, polys.data(),
                                     static_cast<unsigned>(polys.size()));
}

// ---- two outlines -------------------------------------------------------------

struct PairInputs {
  // Entry j of both vectors describes the same two outlines, so the two sides can be driven by one
  // index.
  std::vector<std::pair<Region, Region>> kellib;
  std::vector<std::pair<GEOSGeometry*, GEOSGeometry*>> geos;
  // Taken from the first pair only, both outlines together.
  std::size_t kellibVertices = 0, geosVertices = 0;
};

// Distinct pairs to cycle through (fresh data: they do not all fit in cache).
const PairInputs& Pairs(unsigned n, bool arcs) {
  // Inputs are built once per size and kind, so intersection and union run on the same pairs. Map
  // entries do not move when others are added, so the returned references stay valid.
  static std::map<std::pair<unsigned, bool>, PairInputs> made;
  auto [it, fresh] = made.try_emplace({n, arcs});
  if (!fresh) return it->second;
  const unsigned k = kellib_bench::InputsToCycle(n, std::size_t{1} << 18);
  const double bulge = arcs ? 0.04 : 0.0;
  for (unsigned j = 0; j < k; ++j) {
    // Seeds 2j + 1 and 2j + 2 never repeat: pair 0 uses 1 and 2, pair 1 uses 3 and 4. The shift of
    // about 43 m is small against the 1000 m radius, so the two outlines overlap widely.
    const Region a(Outline(n, 512000.0, 6812000.0, 2 * j + 1, bulge));
    const Region b(Outline(n, 512000.0 + 37.0, 6812000.0 + 21.0, 2 * j + 2, bulge));
    it->second.kellib.emplace_back(a, b);
    std::size_t count = 0;
    GEOSGeometry* ga = Polygons(a, 1e-3, &count);
    GEOSGeometry* gb = Polygons(b, 1e-3, &count);
    it->second.geos.emplace_back(ga, gb);
    if (j == 0) {
      it->second.kellibVertices = a.PolygonAt(0).Outer.Length() + b.PolygonAt(0).Outer.Length();
      it->second.geosVertices = count;
    }
  }
  return it->second;
}

// Runs one operation on both libraries over the cached pairs. The peer callable must return a new
// geometry, which is destroyed here. Both sides build, count and free their result within the
// callable handed to Alternate, so neither skips that work.
template <class Kellib, class Peer>
void PairBenchmark(benchmark::State& state, bool arcs, const char* workload, const char* goal,
                   Kellib&& kellib, Peer&& peer) {
  const unsigned n = static_cast<unsigned>(state.range(0));
  const PairInputs& in = Pairs(n, arcs);
  const unsigned k = static_cast<unsigned>(in.kellib.size());
  std::size_t resultVertices = 0;
  const auto [tk, tg] = kellib_bench::Alternate(
      state, k, 1,
      [&](unsigned j) {
        const Region r = kellib(in.kellib[j].first, in.kellib[j].second);
        // Counted on the polygons in place (Rings() would copy them).
        resultVertices = 0;
        for (const KelLib::RegionPolygon& p : r.Polygons()) {
          resultVertices += p.Outer.Length();
          for (const PolyArc& h : p.Holes) resultVertices += h.Length();
        }
        return resultVertices;
      },
      [&](unsigned j) {
        GEOSGeometry* r = peer(in.geos[j].first, in.geos[j].second);
        const int count = GEOSGetNumCoordinates_r(Geos(), r);
        GEOSGeom_destroy_r(Geos(), r);
        return count;
      });
  state.counters["kellib_vertices"] = double(in.kellibVertices);
  state.counters["geos_vertices"] = double(in.geosVertices);
  // The count restarts at zero in every call, so this is the result size of the last pair run, not
  // a sum.
  state.counters["kellib_result_vertices"] = double(resultVertices);
  kellib_bench::Row(state, workload, std::to_string(n) + " vertices each", tk, tg, goal,
                    "cycles " + std::to_string(k) + " pairs");
}

void BM_Ratio_IntersectionStraight(benchmark::State& state) {
  PairBenchmark(
      state, false, "intersection of straight outlines vs GEOSIntersection", "<= 1.0",
      [](const Region& a, const Region& b) { return a.Intersection(b); },
      [](GEOSGeometry* a, GEOSGeometry* b) { return GEOSIntersection_r(Geos(), a, b); });
}
void BM_Ratio_UnionStraight(benchmark::State& state) {
  PairBenchmark(
      state, false, "union of straight outlines vs GEOSUnion", "<= 1.0",
      [](const Region& a, const Region& b) { return a.Union(b); },
      [](GEOSGeometry* a, GEOSGeometry* b) { return GEOSUnion_r(Geos(), a, b); });
}
// The 1 mm in the label is the 1e-3 that Pairs passes to Polygons; change them together.
void BM_Ratio_IntersectionArcs(benchmark::State& state) {
  PairBenchmark(
      state, true, "intersection of arc outlines vs GEOSIntersection on 1 mm chords", "<= 0.5",
      [](const Region& a, const Region& b) { return a.Intersection(b); },
      [](GEOSGeometry* a, GEOSGeometry* b) { return GEOSIntersection_r(Geos(), a, b); });
}
void BM_Ratio_UnionArcs(benchmark::State& state) {
  PairBenchmark(
      state, true, "union of arc outlines vs GEOSUnion on 1 mm chords", "<= 0.5",
      [](const Region& a, const Region& b) { return a.Union(b); },
      [](GEOSGeometry* a, GEOSGeometry* b) { return GEOSUnion_r(Geos(), a, b); });
}
BENCHMARK(BM_Ratio_IntersectionStraight)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio_UnionStraight)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio_IntersectionArcs)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio_UnionArcs)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- dissolve -------------------------------------------------------------------

struct BlockInputs {
  std::vector<std::vector<Region>> kellib;
  std::vector<GEOSGeometry*> geos;  // a collection of the parcels
};

const BlockInputs& Blocks(int side) {
  static std::map<int, BlockInputs> made;
  auto [it, fresh] = made.try_emplace(side);
  if (!fresh) return it->second;
  // Five stored vertices per parcel: a side of 100 counts as 50,000 vertices per block.
  const unsigned k =
      kellib_bench::InputsToCycle(std::size_t(side) * std::size_t(side) * 5, std::size_t{1} << 18);
  for (unsigned j = 0; j < k; ++j) {
    std::vector<Region> lots = Block(side, 100 + j);
    std::vector<GEOSGeometry*> polys;
    // Needed only because Polygons adds to a counter; the total is not reported.
    std::size_t count = 0;
    for (const Region& l : lots) polys.push_back(Polygons(l, 1e-3, &count));
    it->second.geos.push_back(GEOSGeom_createCollection_r(
        Geos(), GEOS_MULTIPOLYGON, polys.data(), static_cast<unsigned>(polys.size())));
    // Moved last, since the GEOS copies above are made from these parcels.
    it->second.kellib.push_back(std::move(lots));
  }
  return it->second;
}

void BM_Ratio_Dissolve(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const BlockInputs& in = Blocks(side);
  const unsigned k = static_cast<unsigned>(in.kellib.size());
  unsigned polygons = 0;
  // The parcels tile their rectangle without gaps, so the exact union of a block is one polygon.
  // Both callables return their polygon count, and the kellib one also keeps it for the counter
  // below.
  const auto [tk, tg] = kellib_bench::Alternate(
      state, k, 1,
      [&](unsigned j) { return polygons = Region::UnionAll(in.kellib[j]).PolygonCount(); },
      [&](unsigned j) {
        GEOSGeometry* r = GEOSUnaryUnion_r(Geos(), in.geos[j]);
        const int count = GEOSGetNumGeometries_r(Geos(), r);
        GEOSGeom_destroy_r(Geos(), r);
        return count;
      });
  state.counters["parcels"] = double(side) * side;
  state.counters["kellib_polygons"] = polygons;
  kellib_bench::Row(state, "dissolve of parcels sharing edges vs GEOSUnaryUnion",
                    std::to_string(side * side) + " parcels", tk, tg, "<= 1.0",
                    "cycles " + std::to_string(k) + " blocks");
}
BENCHMARK(BM_Ratio_Dissolve)->Arg(100)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

// The sizes in this text repeat the Arg values, the 1e-3 sagitta and the 1 << 18 (262,144) vertex
// total above, so edit them together. Without KELLIB_HAVE_GEOS every benchmark above is compiled
// out.
KELLIB_BENCH_MAIN(
    "bench_regions:\n"
    "  Boolean overlay of regions against GEOS (C API, OverlayNG):\n"
    "  two 10,000-vertex wavy outlines crossing some hundred times, straight\n"
    "  (GEOS on the same vertices) and with every side an arc (GEOS on the arcs\n"
    "  stroked to 1 mm sagitta; kellib_vertices and geos_vertices say what each\n"
    "  side works on): Intersection and Union vs GEOSIntersection and GEOSUnion;\n"
    "  dissolve of a block of 100 x 100 parcels sharing edges: UnionAll vs\n"
    "  GEOSUnaryUnion.\n"
    "  ratio = kellib time / GEOS time; below 1 kellib is faster.\n"
    "  Data: every benchmark cycles through distinct inputs (about 2.6e5 vertices\n"
    "  in all), so they do not all sit in cache.\n")
