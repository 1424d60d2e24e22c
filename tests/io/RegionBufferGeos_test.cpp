// Buffers of random chains and parcels (straight and curved sides, all join
// and end styles) against GEOS's buffer of the same input stroked into
// chords. GEOS is an outside oracle here: it never sees an arc, only chords
// laid out from each segment's own bulge (centre and angles worked out
// here). Each kellib result, stroked the same way, must be valid for GEOS
// and differ from GEOS's buffer by no more area than the stroking explains.
// Every case is also run at grid coordinates and compared shifted back.
#include <kellib/regions/Buffer.h>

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

// Chords leave their arc by at most this (GEOS's buffer drops concave arcs
// stroked much finer).
constexpr double Sagitta = 2e-5;

// A chain as vertices and DXF bulges (tan of a quarter of the signed
// central angle, positive anticlockwise).
struct Chain {
  std::vector<Point3d> pts;
  std::vector<double> bulges;  // one per segment

  PolyArc Build(const Point3d& shift) const {
    PolyArc pa;
    for (const Point3d& p : pts) pa.Append(p + shift, 0.0, false);
    for (unsigned i = 0; i < bulges.size(); ++i) pa.SetBulgeAt(i, bulges[i]);
    return pa;
  }
  std::vector<Point3d> Stroke() const;
};

// The segment from a to b with bulge as chords, b included, a not.
void StrokeSegment(const Point3d& a, const Point3d& b, double bulge, std::vector<Point3d>& out) {
  if (bulge == 0.0) {
    out.push_back(b);
    return;
  }
  const double theta = 4.0 * std::atan(bulge);
  const double L = a.DistanceToXY(b);
  const double ux = (b.X - a.X) / L, uy = (b.Y - a.Y) / L;
  const double h = (L / 2) / std::tan(theta / 2);
  const double cx = (a.X + b.X) / 2 - uy * h, cy = (a.Y + b.Y) / 2 + ux * h;
  const double a0 = std::atan2(a.Y - cy, a.X - cx), r = std::hypot(a.X - cx, a.Y - cy);
  const double step = 2.0 * std::acos(std::max(-1.0, 1.0 - Sagitta / r));
  const int chords = std::max(1, static_cast<int>(std::ceil(std::fabs(theta) / step)));
  for (int k = 1; k < chords; ++k) {
    const double t = a0 + theta * k / chords;
    out.push_back({cx + r * std::cos(t), cy + r * std::sin(t), 0});
  }
  out.push_back(b);
}

std::vector<Point3d> Chain::Stroke() const {
  std::vector<Point3d> out{pts[0]};
  for (std::size_t i = 0; i < bulges.size(); ++i) StrokeSegment(pts[i], pts[i + 1], bulges[i], out);
  return out;
}

// A kellib ring (curvatures read back as bulges), less `shift`, as chords.
std::vector<Point3d> StrokeRing(const PolyArc& ring, const Point3d& shift) {
  std::vector<Point3d> out{ring[0] - shift};
  for (unsigned i = 0; i + 1 < ring.Length(); ++i)
    StrokeSegment(ring[i] - shift, ring[i + 1] - shift, ring.BulgeAt(i), out);
  return out;
}

// Judged by the distance to the chain, with a margin well above the
// stroking (patches that are no stroking sliver are wider than it).
constexpr double VerdictMargin = 1e-3;

#ifdef KELLIB_IO_HAVE_GEOS
class Geos {
 public:
  Geos() : h(GEOS_init_r()) {}
  ~Geos() { GEOS_finish_r(h); }
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  GEOSGeometry* Ring(const std::vector<Point3d>& pts) const {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(pts.size()), 2);
    for (unsigned i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(h, seq, i, pts[i].X, pts[i].Y);
    return GEOSGeom_createLinearRing_r(h, seq);
  }
  GEOSGeometry* LineString(const std::vector<Point3d>& pts) const {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(pts.size()), 2);
    for (unsigned i = 0; i < pts.size(); ++i) GEOSCoordSeq_setXY_r(h, seq, i, pts[i].X, pts[i].Y);
    return GEOSGeom_createLineString_r(h, seq);
  }
  // The region stroked, as a (multi)polygon.
  GEOSGeometry* Stroked(const Region& r, const Point3d& shift) const {
    std::vector<GEOSGeometry*> polys;
    for (const RegionPolygon& p : r.Polygons()) {
      std::vector<GEOSGeometry*> holes;
      for (const PolyArc& hole : p.Holes) holes.push_back(Ring(StrokeRing(hole, shift)));
      polys.push_back(GEOSGeom_createPolygon_r(h, Ring(StrokeRing(p.Outer, shift)), holes.data(),
                                               static_cast<unsigned>(holes.size())));
    }
    return GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, polys.data(), static_cast<unsigned>(polys.size()));
  }
  GEOSGeometry* Buffer(const GEOSGeometry* g, double d, const BufferStyle& style) const {
    GEOSBufferParams* params = GEOSBufferParams_create_r(h);
    GEOSBufferParams_setQuadrantSegments_r(h, params, 512);
    GEOSBufferParams_setEndCapStyle_r(h, params,
                                      style.Ends == BufferEnds::Round ? GEOSBUF_CAP_ROUND : GEOSBUF_CAP_FLAT);
    GEOSBufferParams_setJoinStyle_r(h, params,
                                    style.Joins == BufferJoins::Round   ? GEOSBUF_JOIN_ROUND
                                    : style.Joins == BufferJoins::Mitre ? GEOSBUF_JOIN_MITRE
                                                                        : GEOSBUF_JOIN_BEVEL);
    GEOSBufferParams_setMitreLimit_r(h, params, style.MitreLimit);
    GEOSGeometry* out = GEOSBufferWithParams_r(h, g, params, d);
    GEOSBufferParams_destroy_r(h, params);
    return out;
  }
  double Area(const GEOSGeometry* g) const {
    double a = 0.0;
    GEOSArea_r(h, g, &a);
    return a;
  }
  double SymDifferenceArea(const GEOSGeometry* a, const GEOSGeometry* b) const {
    GEOSGeometry* x = GEOSSymDifference_r(h, a, b);
    const double area = x ? Area(x) : -1.0;
    GEOSGeom_destroy_r(h, x);
    return area;
  }
  // The area where the two differ that the distances do not settle in
  // kellib's favour. GEOS's buffer of chords that cross themselves is now
  // and then wrong by whole patches (it keeps points farther than d from
  // the chain); each patch of the difference is judged at a point inside
  // it: inBuffer(p) says whether p belongs to the buffer by its distance. Patches thinner than the stroking are never settled.
  template <class InBuffer>
  double UnsettledArea(const GEOSGeometry* mine, const GEOSGeometry* theirs, InBuffer&& inBuffer) const {
    double unsettled = 0.0;
    for (const bool onlyMine : {true, false}) {
      GEOSGeometry* diff = onlyMine ? GEOSDifference_r(h, mine, theirs) : GEOSDifference_r(h, theirs, mine);
      if (diff == nullptr) return 1e300;
      const int parts = GEOSGetNumGeometries_r(h, diff);
      for (int k = 0; k < parts; ++k) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(h, diff, k);
        const double area = Area(part);
        // A point inside the patch; when it lies too near the buffer's
        // edge to judge, one inside the patch eroded by twice the margin.
        auto inside = [&](const GEOSGeometry* g, double& x, double& y) {
          GEOSGeometry* pt = GEOSPointOnSurface_r(h, g);
          const bool ok = pt != nullptr && GEOSisEmpty_r(h, pt) == 0 && GEOSGeomGetX_r(h, pt, &x) == 1 &&
                          GEOSGeomGetY_r(h, pt, &y) == 1;
          GEOSGeom_destroy_r(h, pt);
          return ok;
        };
        double x = 0, y = 0;
        int verdict = inside(part, x, y) ? inBuffer(Point3d(x, y, 0)) : 0;  // 1 in, -1 out, 0 unsure
        if (verdict == 0) {
          GEOSGeometry* core = GEOSBuffer_r(h, part, -2 * VerdictMargin, 2);
          if (core != nullptr && inside(core, x, y)) verdict = inBuffer(Point3d(x, y, 0));
          GEOSGeom_destroy_r(h, core);
        }
        // kellib is right where it has a patch inside the buffer or lacks
        // one outside it.
        if (!(verdict == (onlyMine ? 1 : -1))) unsettled += area;
      }
      GEOSGeom_destroy_r(h, diff);
    }
    return unsettled;
  }
  bool Valid(const GEOSGeometry* g) const { return GEOSisValid_r(h, g) == 1; }
  void Destroy(GEOSGeometry* g) const { GEOSGeom_destroy_r(h, g); }

  GEOSContextHandle_t h;
};

// The area two outlines of perimeter `perimeter` may differ by: each of
// the input's chords, GEOS's round joins (512 segments a quadrant) and our
// result's chords moves the boundary by at most its sagitta; twice that
// for slack.
double StrokingBound(double perimeter, double d) {
  const double geosSagitta = d * (1.0 - std::cos(Pi / 4 / 512));
  return 2.0 * perimeter * (2 * Sagitta + geosSagitta) + 1e-9 * perimeter * perimeter;
}
#endif

int ByDistance(double distance, double d) {
  if (distance < d - VerdictMargin) return 1;
  if (distance > d + VerdictMargin) return -1;
  return 0;
}

// How a random chain walks: segment counts, lengths (in distances), the
// largest turn, the share of arcs and their largest bulge.
struct Walk {
  int fewest, more;            // fewest + [0, more) segments
  double shortest, longer;     // length d * (shortest + [0, longer))
  double turns;                // heading change in [-turns / 2, turns / 2)
  double arcShare, bulges;     // arcs, with bulges in [-bulges / 2, bulges / 2)
};
// A winding road: 3 to 7 segments, a third of them arcs, turning gently
// and running on.
constexpr Walk Road{3, 5, 4.0, 8.0, 1.6, 0.35, 0.5};
// A chain that turns hard and comes back on itself: 3 to 12 segments from
// a fifth of the distance to four times it, turns up to 160 degrees, arcs
// up to half circles.
constexpr Walk Tangle{3, 10, 0.2, 3.8, 5.6, 0.4, 2.0};
// A long chain, 70 to 99 segments, turning up to 80 degrees now and then:
// its outline goes wrong in stretches (the buffer is glued around them,
// or the bands united).
constexpr Walk Traverse{70, 30, 0.4, 4.0, 2.8, 0.3, 1.0};

// A random chain walking so, vertices snapped to a 0.01 grid.
Chain RandomChain(std::mt19937& rng, double d, const Walk& w) {
  std::uniform_real_distribution<double> unit(0, 1);
  const int n = w.fewest + static_cast<int>(unit(rng) * w.more);
  Chain c;
  double x = 0, y = 0, heading = 2 * Pi * unit(rng);
  c.pts.push_back({0, 0, 0});
  for (int k = 0; k < n; ++k) {
    const double length = d * (w.shortest + w.longer * unit(rng));
    heading += w.turns * (unit(rng) - 0.5);
    const double nx = std::round((x + length * std::cos(heading)) * 100) / 100;
    const double ny = std::round((y + length * std::sin(heading)) * 100) / 100;
    if (nx == x && ny == y) continue;
    x = nx;
    y = ny;
    c.pts.push_back({x, y, 0});
    const double bend = unit(rng) < w.arcShare ? w.bulges * (unit(rng) - 0.5) : 0.0;
    c.bulges.push_back(bend);
  }
  return c;
}

// A lot of 4 to 6 corners around the origin, 20 to 50 m out,
// counterclockwise, with some curved sides bowing out or in.
Chain RandomParcel(std::mt19937& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  const int n = 4 + static_cast<int>(unit(rng) * 3);
  Chain p;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * Pi * (k + 0.15 + 0.7 * unit(rng)) / n;
    const double r = 20 + 30 * unit(rng);
    p.pts.push_back({std::round(r * std::cos(a) * 100) / 100, std::round(r * std::sin(a) * 100) / 100, 0});
    p.bulges.push_back(unit(rng) < 0.4 ? 0.3 * (unit(rng) - 0.5) : 0.0);
  }
  p.pts.push_back(p.pts[0]);
  return p;
}

const BufferStyle Styles[] = {
    {},
    {BufferEnds::Flat, BufferJoins::Round, 5.0},
    {BufferEnds::Round, BufferJoins::Mitre, 5.0},
    {BufferEnds::Flat, BufferJoins::Mitre, 1.5},
    {BufferEnds::Round, BufferJoins::Bevel, 5.0},
};

const Point3d Shifts[] = {{0, 0, 0}, {512345.0, 9876543.0, 0}};

TEST(RegionBufferGeos, ChainBuffersMatchGeos) {
#ifndef KELLIB_IO_HAVE_GEOS
  GTEST_SKIP() << "GEOS (C API, libgeos-dev) was not found when configuring: the comparison needs it";
#else
  Geos geos;
  std::mt19937 rng(20270103);
  std::uniform_real_distribution<double> unit(0, 1);
  int compared = 0;
  for (int t = 0; t < 60; ++t) {
    const double d = 0.5 + 4.5 * unit(rng);
    const Chain chain = RandomChain(rng, d, Road);
    const BufferStyle& style = Styles[t % 5];
    GEOSGeometry* line = geos.LineString(chain.Stroke());
    GEOSGeometry* theirs = geos.Buffer(line, d, style);
    for (const Point3d& shift : Shifts) {
      SCOPED_TRACE("case " + std::to_string(t) + (shift.X != 0 ? " at grid coordinates" : ""));
      const Region ours = Buffer(chain.Build(shift), d, style);
      GEOSGeometry* mine = geos.Stroked(ours, shift);
      EXPECT_TRUE(geos.Valid(mine));
      EXPECT_LE(geos.SymDifferenceArea(mine, theirs), StrokingBound(ours.Perimeter(), d))
          << "areas " << ours.Area() << " and " << geos.Area(theirs);
      geos.Destroy(mine);
      ++compared;
    }
    geos.Destroy(theirs);
    geos.Destroy(line);
  }
  EXPECT_EQ(compared, 120);
#endif
}

TEST(RegionBufferGeos, TangledChainBuffersMatchGeos) {
#ifndef KELLIB_IO_HAVE_GEOS
  GTEST_SKIP() << "GEOS (C API, libgeos-dev) was not found when configuring: the comparison needs it";
#else
  Geos geos;
  struct Kind {
    const char* name;
    Walk walk;
    unsigned seed;
    int count;
  };
  const Kind kinds[] = {{"tangle", Tangle, 31, 60}, {"long traverse", Traverse, 47, 30}};
  for (const Kind& kind : kinds) {
    std::mt19937 rng(kind.seed);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int t = 0; t < kind.count; ++t) {
      const double d = 0.5 + 4.5 * unit(rng);
      const Chain chain = RandomChain(rng, d, kind.walk);
      if (chain.pts.size() < 2) continue;
      // Round ends and joins: then a point belongs to the buffer exactly when
      // it lies within d of the chain, which settles where GEOS differs.
      const BufferStyle style{};
      GEOSGeometry* line = geos.LineString(chain.Stroke());
      GEOSGeometry* theirs = geos.Buffer(line, d, style);
      for (const Point3d& shift : Shifts) {
        SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(t) +
                     (shift.X != 0 ? " at grid coordinates" : ""));
        const Region ours = Buffer(chain.Build(shift), d, style);
        std::string why;
        EXPECT_TRUE(ours.IsValid(&why)) << why;
        GEOSGeometry* mine = geos.Stroked(ours, shift);
        EXPECT_TRUE(geos.Valid(mine));
        const PolyArc atOrigin = chain.Build(Point3d());
        const double unsettled =
            geos.UnsettledArea(mine, theirs, [&](const Point3d& p) { return ByDistance(atOrigin.Distance(p), d); });
        EXPECT_LE(unsettled, StrokingBound(ours.Perimeter() + 100.0 * d, d))
            << "areas " << ours.Area() << " and " << geos.Area(theirs) << ", differing by "
            << geos.SymDifferenceArea(mine, theirs);
        geos.Destroy(mine);
      }
      geos.Destroy(theirs);
      geos.Destroy(line);
    }
  }
#endif
}

TEST(RegionBufferGeos, ParcelBuffersMatchGeos) {
#ifndef KELLIB_IO_HAVE_GEOS
  GTEST_SKIP() << "GEOS (C API, libgeos-dev) was not found when configuring: the comparison needs it";
#else
  Geos geos;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int t = 0; t < 60; ++t) {
    const Chain parcel = RandomParcel(rng);
    // Up to 20 m: parcels shrink apart or vanish, bays close into holes.
    const bool far = t % 3 == 0;
    const double d = (t % 2 == 0 ? 1.0 : -1.0) * (0.5 + (far ? 19.5 : 4.5) * unit(rng));
    // Far buffers are round: a mitre's reach past a curved side follows the
    // side's circle here and its last chord in GEOS, apart by ~ reach^3 / r.
    const BufferStyle& style = far ? Styles[0] : Styles[t % 5];
    GEOSGeometry* poly = GEOSGeom_createPolygon_r(geos.h, geos.Ring(parcel.Stroke()), nullptr, 0);
    GEOSGeometry* theirs = geos.Buffer(poly, d, style);
    for (const Point3d& shift : Shifts) {
      SCOPED_TRACE("parcel " + std::to_string(t) + (shift.X != 0 ? " at grid coordinates" : ""));
      const Region ours = Region(parcel.Build(shift)).Buffer(d, style);
      std::string why;
      EXPECT_TRUE(ours.IsValid(&why)) << why;
      GEOSGeometry* mine = geos.Stroked(ours, shift);
      EXPECT_TRUE(geos.Valid(mine));
      const Region atOrigin(parcel.Build(Point3d()));
      // Grown: the parcel and what lies within d of it; shrunk: what lies
      // inside it farther than |d| from its boundary.
      const auto inBuffer = [&](const Point3d& p) {
        if (!far) return 0;  // only round buffers are settled by distance
        const bool inside = atOrigin.Contains(p) == PointContainment::Inside;
        const double e = atOrigin.Distance(p);
        if (d > 0) return inside ? 1 : ByDistance(e, d);
        return inside ? -ByDistance(e, -d) : -1;
      };
      EXPECT_LE(geos.UnsettledArea(mine, theirs, inBuffer), StrokingBound(ours.Perimeter() + 300.0, std::fabs(d)))
          << "areas " << ours.Area() << " and " << geos.Area(theirs) << ", differing by "
          << geos.SymDifferenceArea(mine, theirs);
      geos.Destroy(mine);
    }
    geos.Destroy(theirs);
    geos.Destroy(poly);
  }
#endif
}

}  // namespace
