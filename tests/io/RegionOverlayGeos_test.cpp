// The overlay of random cadastral maps against GEOS (OverlayNG) on the same
// regions stroked into chords. Lots of a jittered, grid-snapped block share
// their edges, some of them arcs (both neighbours on one circle), some arcs
// nearly straight; operands are dissolved groups of lots and shifted copies.
// Each result is compared with GEOS's result on the strokes (symmetric
// difference within the stroking error), must be valid for GEOS once
// stroked, and must satisfy the exact area identities; everything is run at
// the origin and at grid coordinates.
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/regions/Region.h>

#ifdef KELLIB_IO_HAVE_GEOS
#include <geos_c.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace KelLib;

// The sagitta of the chords that stand for arcs: GEOS's overlay is exact
// on chords, and finer strokes only cost time.
constexpr double StrokeSagitta = 1e-5;

struct Stroked {
  std::vector<std::vector<Point3d>> rings;  // polygon by polygon: outer, holes
  std::vector<unsigned> ringsPerPolygon;
  double error = 0.0;  // the area between the arcs and their chords, summed
};

// Chords of at most StrokeSagitta along each arc, laid out from the arc's
// centre and angles.
std::vector<Point3d> StrokeRing(const PolyArc& ring, double* error) {
  std::vector<Point3d> out{ring[0]};
  for (unsigned i = 0; i + 1 < ring.Length(); ++i) {
    const Arc a = ring.ArcAt(i);
    if (!a.IsBent()) {
      out.push_back(ring[i + 1]);
      continue;
    }
    const double r = a.Radius();
    const double theta = a.CenterAngle();
    const double step = 2.0 * std::acos(std::max(-1.0, 1.0 - StrokeSagitta / r));
    const int n = std::max(1, static_cast<int>(std::ceil(theta / step)));
    const Point3d c = a.Center();
    const double a0 = std::atan2(a.Y1 - c.Y, a.X1 - c.X);
    // Bowing left of the chord the arc turns clockwise.
    const double dir = a.curvature > 0 ? -1.0 : 1.0;
    const std::size_t first = out.size() - 1;
    for (int k = 1; k < n; ++k) {
      const double t = a0 + dir * theta * k / n;
      out.emplace_back(c.X + r * std::cos(t), c.Y + r * std::sin(t), 0.0);
    }
    out.push_back(ring[i + 1]);
    // Lens between the arc and its chords: the arc's segment area less the
    // fan of chords over the arc's chord (local to its start).
    double fan = 0.0;
    for (std::size_t k = first + 1; k + 1 < out.size(); ++k)
      fan += (out[k].X - out[first].X) * (out[k + 1].Y - out[first].Y) -
             (out[k + 1].X - out[first].X) * (out[k].Y - out[first].Y);
    *error += std::fabs(a.Area() - 0.5 * std::fabs(fan));
  }
  return out;
}

// The area the library leaves out of a region's measure: an arc piece whose
// sagitta is below Arc::StraightCurvature counts as its chord, so the lens
// between them (about 2/3 chord x sagitta) is not in Area(). Cutting a
// nearly straight arc into pieces makes such pieces.
double UnmeasuredLenses(const Region& r) {
  double sum = 0.0;
  for (const PolyArc& ring : r.Rings())
    for (unsigned i = 0; i + 1 < ring.Length(); ++i) {
      const double s = std::fabs(ring.CurvatureAt(i));
      if (s > 0 && s < Arc::StraightCurvature)
        sum += 2.0 / 3.0 * ring[i].DistanceToXY(ring[i + 1]) * s;
    }
  return sum;
}

Stroked Stroke(const Region& r) {
  Stroked s;
  for (const RegionPolygon& p : r.Polygons()) {
    s.rings.push_back(StrokeRing(p.Outer, &s.error));
    for (const PolyArc& h : p.Holes) s.rings.push_back(StrokeRing(h, &s.error));
    s.ringsPerPolygon.push_back(static_cast<unsigned>(1 + p.Holes.size()));
  }
  return s;
}

// A block of nx x ny lots on a jittered grid snapped to the centimetre,
// with arcs on shared and outer edges.
struct Block {
  int nx, ny;
  std::vector<Point3d> v;        // (nx + 1) x (ny + 1)
  std::vector<double> horiz;     // sagitta of edge (i, j) -> (i + 1, j)
  std::vector<double> vert;      // sagitta of edge (i, j) -> (i, j + 1)

  Block(int nx_, int ny_, unsigned seed) : nx(nx_), ny(ny_) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-1.5, 1.5), pick(0.0, 1.0);
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i)
        v.emplace_back(std::round((10.0 * i + jitter(rng)) * 100) / 100,
                       std::round((10.0 * j + jitter(rng)) * 100) / 100, 0.0);
    const auto sagitta = [&]() {
      const double u = pick(rng);
      if (u < 0.6) return 0.0;
      if (u < 0.75) return (pick(rng) < 0.5 ? -1 : 1) * (2e-4 + 8e-4 * pick(rng));  // nearly straight
      return (pick(rng) < 0.5 ? -1 : 1) * (0.2 + 1.3 * pick(rng));
    };
    horiz.resize(static_cast<std::size_t>((nx + 1) * (ny + 1)));
    vert.resize(horiz.size());
    for (double& s : horiz) s = sagitta();
    for (double& s : vert) s = sagitta();
  }
  std::size_t Index(int i, int j) const { return static_cast<std::size_t>(j * (nx + 1) + i); }
  Region Lot(int i, int j, const Point3d& shift) const {
    PolyArc ring;
    const auto at = [&](int a, int b) { return v[Index(a, b)] + shift; };
    ring.Append(at(i, j), 0.0, false);
    ring.Append(at(i + 1, j), horiz[Index(i, j)], false);
    ring.Append(at(i + 1, j + 1), vert[Index(i + 1, j)], false);
    ring.Append(at(i, j + 1), -horiz[Index(i, j + 1)], false);
    ring.Append(at(i, j), -vert[Index(i, j)], false);
    return Region(ring);
  }
};

#ifdef KELLIB_IO_HAVE_GEOS
class Geos {
 public:
  Geos() : h_(GEOS_init_r()) {}
  ~Geos() { GEOS_finish_r(h_); }
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  GEOSGeometry* Make(const Stroked& s) const {
    std::vector<GEOSGeometry*> polys;
    std::size_t k = 0;
    for (const unsigned count : s.ringsPerPolygon) {
      GEOSGeometry* shell = Ring(s.rings[k++]);
      std::vector<GEOSGeometry*> holes;
      for (unsigned h = 1; h < count; ++h) holes.push_back(Ring(s.rings[k++]));
      polys.push_back(GEOSGeom_createPolygon_r(h_, shell, holes.data(),
                                               static_cast<unsigned>(holes.size())));
    }
    return GEOSGeom_createCollection_r(h_, GEOS_MULTIPOLYGON, polys.data(),
                                       static_cast<unsigned>(polys.size()));
  }
  GEOSContextHandle_t Handle() const { return h_; }
  double Area(const GEOSGeometry* g) const {
    double a = 0;
    GEOSArea_r(h_, g, &a);
    return a;
  }

 private:
  GEOSGeometry* Ring(const std::vector<Point3d>& pts) const {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(pts.size()), 2);
    for (unsigned i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(h_, seq, i, pts[i].X, pts[i].Y);
    return GEOSGeom_createLinearRing_r(h_, seq);
  }
  GEOSContextHandle_t h_;
};
#endif

enum class Op { Union, Intersection, Difference, SymDifference };

TEST(RegionOverlayGeos, RandomParcelsMatchGeosOnTheirStrokes) {
#ifndef KELLIB_IO_HAVE_GEOS
  GTEST_SKIP() << "GEOS (C API, libgeos-dev) was not found when configuring";
#else
  Geos geos;
  GEOSContextHandle_t h = geos.Handle();
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const Block block(5, 4, seed);
    for (const Point3d shift : {Point3d(0, 0, 0), Point3d(9.87e6, 9.99e6, 0)}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " at " + std::to_string(shift.X));
      std::mt19937 rng(seed * 17);
      std::vector<Region> groupA, groupB, all;
      for (int j = 0; j < block.ny; ++j)
        for (int i = 0; i < block.nx; ++i) {
          all.push_back(block.Lot(i, j, shift));
          if (rng() % 2) groupA.push_back(all.back());
          if (rng() % 3 == 0) groupB.push_back(all.back());
        }
      // The dissolve of the whole block is the block: one polygon, and
      // with the same area as the lots together.
      const Region whole = Region::UnionAll(all);
      double lots = 0.0;
      for (const Region& l : all) lots += l.Area();
      ASSERT_EQ(whole.PolygonCount(), 1u);
      EXPECT_TRUE(whole.PolygonAt(0).Holes.empty());
      EXPECT_NEAR(whole.Area(), lots, 1e-9 * lots);
      for (const PolyArc& ring : whole.Rings())
        for (unsigned k = 0; k + 1 < ring.Length(); ++k)
          EXPECT_NE(whole.Contains(ring[k]), PointContainment::Inside);

      const Region a = Region::UnionAll(groupA);
      // B: some lots (edges shared with A) and a shifted copy of A's lots
      // (arcs crossing arcs).
      std::vector<Region> bParts = groupB;
      for (const Region& l : groupA) {
        Region moved;
        std::vector<PolyArc> rings;
        for (PolyArc ring : l.Rings()) {
          PolyArc m;
          for (unsigned k = 0; k < ring.Length(); ++k)
            m.Append(ring[k] + Point3d(3.37, 2.11, 0), k == 0 ? 0.0 : ring.CurvatureAt(k - 1), false);
          rings.push_back(m);
        }
        if (rng() % 4 == 0) bParts.push_back(Region::FromRings(rings));
      }
      const Region b = Region::UnionAll(bParts);
      std::string why;
      ASSERT_TRUE(a.IsValid(&why)) << why;
      ASSERT_TRUE(b.IsValid(&why)) << why;

      const Stroked sa = Stroke(a), sb = Stroke(b);
      GEOSGeometry* ga = geos.Make(sa);
      GEOSGeometry* gb = geos.Make(sb);
      const double scale = a.Area() + b.Area();
      double areas[4] = {};
      double unmeasured = UnmeasuredLenses(a) + UnmeasuredLenses(b);
      for (const Op op : {Op::Union, Op::Intersection, Op::Difference, Op::SymDifference}) {
        SCOPED_TRACE(static_cast<int>(op));
        const Region r = op == Op::Union          ? a.Union(b)
                         : op == Op::Intersection ? a.Intersection(b)
                         : op == Op::Difference   ? a.Difference(b)
                                                  : a.SymDifference(b);
        areas[static_cast<int>(op)] = r.Area();
        unmeasured += UnmeasuredLenses(r);
        EXPECT_TRUE(r.IsValid(&why)) << why;
        GEOSGeometry* expected = op == Op::Union          ? GEOSUnion_r(h, ga, gb)
                                 : op == Op::Intersection ? GEOSIntersection_r(h, ga, gb)
                                 : op == Op::Difference   ? GEOSDifference_r(h, ga, gb)
                                                          : GEOSSymDifference_r(h, ga, gb);
        ASSERT_NE(expected, nullptr);
        const Stroked sr = Stroke(r);
        GEOSGeometry* got = geos.Make(sr);
        EXPECT_EQ(GEOSisValid_r(h, got), 1) << GEOSisValidReason_r(h, got);
        GEOSGeometry* diff = GEOSSymDifference_r(h, got, expected);
        ASSERT_NE(diff, nullptr);
        // Each chord leaves its arc by at most the lens between them: the
        // results differ by at most the lenses of the operands and of the
        // result, with GEOS's rounding on top.
        const double bound = sa.error + sb.error + sr.error + 1e-9 * scale;
        EXPECT_LE(geos.Area(diff), bound);
        GEOSGeom_destroy_r(h, diff);
        GEOSGeom_destroy_r(h, got);
        GEOSGeom_destroy_r(h, expected);
      }
      // Exact along the arcs, but for the lenses of pieces the library
      // measures as chords.
      const double tol = 1e-9 * scale + unmeasured;
      EXPECT_NEAR(areas[0] + areas[1], a.Area() + b.Area(), tol);
      EXPECT_NEAR(areas[2] + areas[1], a.Area(), tol);
      EXPECT_NEAR(areas[3], areas[0] - areas[1], tol);
      GEOSGeom_destroy_r(h, ga);
      GEOSGeom_destroy_r(h, gb);
    }
  }
#endif
}

}  // namespace
