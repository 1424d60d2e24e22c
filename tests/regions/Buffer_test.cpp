// Buffers of chains and regions: exact areas of the offset shapes (bands,
// round, mitred and bevelled corners, arcs), the outline lying at the
// distance from its chain, few vertices, refusals, and every case again at
// grid coordinates.
#include <kellib/regions/Buffer.h>

#include <kellib/Kel/KelExceptions.h>
#include <kellib/regions/detail/BufferSteps.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace KelLib;

namespace {

constexpr double Pi = 3.141592653589793;

// A vertex and the curvature (signed sagitta) of the segment that leaves it.
struct V {
  double x, y, curv = 0.0;
};
using Spec = std::vector<V>;

PolyArc MakeChain(const Spec& spec, double dx, double dy, bool close = false) {
  PolyArc chain;
  chain.Append(Point3d(spec[0].x + dx, spec[0].y + dy, 0.0), 0.0, false);
  for (std::size_t i = 1; i < spec.size(); ++i)
    chain.Append(Point3d(spec[i].x + dx, spec[i].y + dy, 0.0), spec[i - 1].curv, false);
  if (close) chain.Append(Point3d(spec[0].x + dx, spec[0].y + dy, 0.0), spec.back().curv, false);
  return chain;
}

// The sagitta of an arc of radius r sweeping `angle`.
double Sagitta(double r, double angle) { return r * (1.0 - std::cos(angle / 2)); }

// Where buffers are compared: at the origin and at grid coordinates.
struct Place {
  double dx, dy;
};
const Place Places[] = {{0.0, 0.0}, {512345.25, 9987654.5}};

// The area bound: 1e-9 relative (the outline is built from exact formulas;
// at grid coordinates the vertices carry about 1e-9 of rounding).
void ExpectArea(double got, double want) { EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, want)); }

// Every boundary point of a round-styled buffer lies at the distance from
// its chain: vertices and points along every segment (arcs sampled along
// the arc). The bound covers the rounding at grid coordinates.
void ExpectAtDistance(const Region& r, const PolyArc& chain, double d) {
  for (const PolyArc& ring : r.Rings()) {
    const double length = ring.GeomLength();
    const int samples = 8 * static_cast<int>(ring.Length());
    for (int k = 0; k <= samples; ++k) {
      const Point3d p = ring.InterpolateDist(length * k / samples);
      ASSERT_NEAR(chain.Distance(p), d, 1e-6) << "at (" << p.X << ", " << p.Y << ")";
    }
  }
}

const double TurnSharp = std::atan2(4.0, -8.0);  // the turn at (10, 0) of the sharp corner

struct ChainCase {
  const char* name;
  Spec chain;
  bool closed;
  double d;
  BufferStyle style;
  double area;
};

std::vector<ChainCase> ChainCases() {
  const double th = TurnSharp;
  const double L2 = std::sqrt(80.0);
  const double h = 1.0 / std::cos(th / 2) - 2.0;  // beyond the mitre limit 2
  const BufferStyle round{}, flat{BufferEnds::Flat, BufferJoins::Round, 5.0};
  const BufferStyle mitre{BufferEnds::Round, BufferJoins::Mitre, 5.0};
  const BufferStyle mitre2{BufferEnds::Round, BufferJoins::Mitre, 2.0};
  const BufferStyle bevel{BufferEnds::Round, BufferJoins::Bevel, 5.0};
  const BufferStyle flatMitre{BufferEnds::Flat, BufferJoins::Mitre, 5.0};
  const Spec line{{0, 0}, {100, 0}};
  const Spec corner{{0, 0}, {10, 0}, {10, 10}};
  const Spec sharp{{0, 0}, {10, 0}, {2, 4}};
  // A half circle of radius 10 (bowing right of its chord: anticlockwise).
  const Spec half{{10, 0, -10}, {-10, 0}};
  // A line running into a quarter circle of radius 20 and on, tangent.
  const Spec road{{-30, 0}, {0, 0, Sagitta(20, Pi / 2)}, {20, -20}, {20, -50}};
  // An S: two half circles of radius 5, tangent where they meet.
  const Spec s{{0, 0, -5}, {10, 0, 5}, {20, 0}};
  const Spec square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Spec circle{{5, 0, -5}, {-5, 0, -5}};
  return {
      {"segment, round", line, false, 2.0, round, 400.0 + 4.0 * Pi},
      {"segment, flat", line, false, 2.0, flat, 400.0},
      {"right angle, round", corner, false, 1.0, round, 39.0 + 1.25 * Pi},
      {"right angle, mitre", corner, false, 1.0, mitre, 40.0 + Pi},
      {"right angle, bevel", corner, false, 1.0, bevel, 39.5 + Pi},
      {"right angle, flat ends, mitre", corner, false, 1.0, flatMitre, 40.0},
      {"sharp corner, round", sharp, false, 1.0, round, 2 * (10 + L2) + Pi + th / 2 - std::tan(th / 2)},
      {"sharp corner, mitre", sharp, false, 1.0, mitre, 2 * (10 + L2) + Pi},
      {"sharp corner, mitre cut at 2", sharp, false, 1.0, mitre2,
       2 * (10 + L2) + Pi - h * h / std::tan(th / 2)},
      {"sharp corner, bevel", sharp, false, 1.0, bevel,
       2 * (10 + L2) + Pi + 0.5 * std::sin(th) - std::tan(th / 2)},
      {"half circle, round", half, false, 1.0, round, 2 * 10 * Pi + Pi},
      {"half circle, flat", half, false, 1.0, flat, 2 * 10 * Pi},
      {"half circle wider than the band", half, false, 4.0, round, 8 * 10 * Pi + 16 * Pi},
      {"road with a curve", road, false, 3.0, round, 6 * (30 + 10 * Pi + 30) + 9 * Pi},
      {"tangent S", s, false, 1.0, round, 2 * 10 * Pi + Pi},
      {"square ring band", square, true, 1.0, round, (140.0 + Pi) - 64.0},
      {"square ring band, mitre", square, true, 1.0, mitre, 144.0 - 64.0},
      {"circle band", circle, true, 1.0, round, 20 * Pi},
  };
}

// The answer at grid coordinates is the answer at the origin translated,
// vertex for vertex (the bound: a few hundred roundings at 1e7).
void ExpectTranslated(const Region& got, const Region& origin, const Place& at) {
  const std::vector<PolyArc> a = got.Rings(), b = origin.Rings();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    ASSERT_EQ(a[k].Length(), b[k].Length());
    for (unsigned i = 0; i < a[k].Length(); ++i) {
      EXPECT_NEAR(a[k][i].X - at.dx, b[k][i].X, 1e-6);
      EXPECT_NEAR(a[k][i].Y - at.dy, b[k][i].Y, 1e-6);
      if (i + 1 < a[k].Length()) {
        EXPECT_NEAR(a[k].CurvatureAt(i), b[k].CurvatureAt(i), 1e-6);
      }
    }
  }
}

TEST(Buffer, ChainAreasJoinsAndEnds) {
  for (const ChainCase& c : ChainCases()) {
    Region atOrigin;
    for (const Place& at : Places) {
      SCOPED_TRACE(std::string(c.name) + (at.dx != 0 ? " at grid coordinates" : ""));
      const PolyArc chain = MakeChain(c.chain, at.dx, at.dy, c.closed);
      const Region r = Buffer(chain, c.d, c.style);
      if (at.dx == 0)
        atOrigin = r;
      else
        ExpectTranslated(r, atOrigin, at);
      std::string why;
      EXPECT_TRUE(r.IsValid(&why)) << why;
      ExpectArea(r.Area(), c.area);
      EXPECT_EQ(r.PolygonCount(), 1u);
      if (c.style.Ends == BufferEnds::Round && c.style.Joins == BufferJoins::Round)
        ExpectAtDistance(r, chain, c.d);
    }
  }
}

// Arcs stay arcs: a ring's band is two circles, a road's buffer has a few
// vertices per vertex of the road.
TEST(Buffer, ArcsStayArcs) {
  const PolyArc circle = MakeChain({{5, 0, -5}, {-5, 0, -5}}, 0, 0, true);
  const Region band = Buffer(circle, 1.0);
  ASSERT_EQ(band.PolygonCount(), 1u);
  const RegionPolygon& p = band.PolygonAt(0);
  ASSERT_EQ(p.Holes.size(), 1u);
  for (unsigned i = 0; i < p.Outer.Length(); ++i) EXPECT_NEAR(p.Outer[i].DistanceToXY(Point3d()), 6.0, 1e-12);
  for (unsigned i = 0; i < p.Holes[0].Length(); ++i)
    EXPECT_NEAR(p.Holes[0][i].DistanceToXY(Point3d()), 4.0, 1e-12);
  EXPECT_LE(p.Outer.Length(), 4u);

  // A kilometre of road with three curves, 10 m either side.
  const Spec road{{0, 0},
                  {300, 0, Sagitta(100, Pi / 3)},
                  {300 + 100 * std::sin(Pi / 3), 100 * (1 - std::cos(Pi / 3))},
                  {450, 140, -Sagitta(150, Pi / 4)},
                  {600, 200},
                  {900, 250}};
  const PolyArc chain = MakeChain(road, 0, 0);
  const Region r = Buffer(chain, 10.0);
  ASSERT_EQ(r.PolygonCount(), 1u);
  EXPECT_LE(r.PolygonAt(0).Outer.Length(), 2 * chain.Length() + 6);
  ExpectAtDistance(r, chain, 10.0);
}

struct RegionCase {
  const char* name;
  Spec outer;
  std::vector<Spec> holes;
  double d;
  BufferStyle style;
  double area;
};

TEST(Buffer, RegionGrowsAndShrinks) {
  const Spec square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Spec hole{{3, 3}, {3, 7}, {7, 7}, {7, 3}};
  const Spec disc{{5, 0, -5}, {-5, 0, -5}};
  // A square with a half circle of radius 5 cut into its top edge.
  const Spec bay{{-10, -10}, {10, -10}, {10, 0}, {5, 0, 5}, {-5, 0}, {-10, 0}};
  const BufferStyle round{}, mitre{BufferEnds::Round, BufferJoins::Mitre, 5.0};
  const BufferStyle bevel{BufferEnds::Round, BufferJoins::Bevel, 5.0};
  const RegionCase cases[] = {
      {"square grown, round", square, {}, 1.0, round, 140.0 + Pi},
      {"square grown, mitre", square, {}, 1.0, mitre, 144.0},
      {"square grown, bevel", square, {}, 1.0, bevel, 142.0},
      {"square shrunk", square, {}, -1.0, round, 64.0},
      {"square with a hole grown", square, {hole}, 1.0, round, 140.0 + Pi - 4.0},
      {"square with a hole shrunk", square, {hole}, -1.0, round, 64.0 - (16.0 + 16.0 + Pi)},
      {"disc grown", disc, {}, 2.0, round, 49 * Pi},
      {"disc shrunk", disc, {}, -2.0, round, 9 * Pi},
      // The rectangle [-9, 9] x [-9, -1] less the bay widened to a disc of
      // radius 6: its part below y = -1.
      {"bay shrunk", bay, {}, -1.0, round, 144.0 - 36.0 * std::acos(1.0 / 6.0) + std::sqrt(35.0)},
  };
  for (const RegionCase& c : cases) {
    for (const Place& at : Places) {
      SCOPED_TRACE(std::string(c.name) + (at.dx != 0 ? " at grid coordinates" : ""));
      std::vector<PolyArc> holes;
      for (const Spec& h : c.holes) holes.push_back(MakeChain(h, at.dx, at.dy, true));
      const Region region(MakeChain(c.outer, at.dx, at.dy, true), holes);
      const Region r = region.Buffer(c.d, c.style);
      std::string why;
      EXPECT_TRUE(r.IsValid(&why)) << why;
      ExpectArea(r.Area(), c.area);
    }
  }
}

// Cases the offset outline cannot resolve by itself (it would cross
// itself, a corner cannot be cut locally, a side shrinks to nothing): the
// union of the pieces answers them.
TEST(Buffer, OverlappingSidesAreUnited) {
  const BufferStyle round{}, mitre{BufferEnds::Round, BufferJoins::Mitre, 5.0};
  const double lens = 8 * Pi / 3 - 2 * std::sqrt(3.0);  // two circles of radius 2, 2 apart
  const ChainCase chains[] = {
      // Back along itself: the band of the segment.
      {"reversal", {{0, 0}, {10, 0}, {0, 0}}, false, 1.0, round, 20.0 + Pi},
      // A U-turn narrower than the band: the rectangle of both legs, mitred
      // square at the turns, and the left halves of two unit discs 1 apart.
      {"narrow U-turn", {{0, 0}, {10, 0}, {10, 1}, {0, 1}}, false, 1.0, mitre,
       33.0 + 2 * Pi / 3 + std::sqrt(3.0) / 4},
      // A half circle of radius 1 buffered by 2: the upper half disc of
      // radius 3 and the end discs below.
      {"arc tighter than the distance", {{1, 0, -1}, {-1, 0}}, false, 2.0, round,
       4.5 * Pi + 4 * Pi - lens / 2},
      // A ring narrower than the band: the full disc.
      {"ring narrower than the band", {{1, 0, -1}, {-1, 0, -1}}, true, 2.0, round, 9 * Pi},
  };
  for (const ChainCase& c : chains) {
    for (const Place& at : Places) {
      SCOPED_TRACE(std::string(c.name) + (at.dx != 0 ? " at grid coordinates" : ""));
      const PolyArc chain = MakeChain(c.chain, at.dx, at.dy, c.closed);
      const Region r = Buffer(chain, c.d, c.style);
      std::string why;
      EXPECT_TRUE(r.IsValid(&why)) << why;
      EXPECT_EQ(r.PolygonCount(), 1u);
      EXPECT_NEAR(r.Area(), c.area, 1e-7 * c.area);
    }
  }
  const Spec square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Two 10 x 10 rooms joined by a corridor 1 wide.
  const Spec rooms{{0, 0}, {10, 0}, {10, 4.5}, {20, 4.5}, {20, 0}, {30, 0}, {30, 10}, {20, 10},
                   {20, 5.5}, {10, 5.5}, {10, 10}, {0, 10}};
  struct Case {
    const char* name;
    std::vector<Spec> outers;
    std::vector<Spec> holes;  // of the first outer
    double d;
    BufferStyle style;
    double area;
    unsigned polygons, holeCount;
  };
  const Case cases[] = {
      {"shrunk to nothing", {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, {}, -1.5, round, 0.0, 0, 0},
      // Each room's 8 x 8 core, with a sliver bulging into the corridor's
      // mouth between the unit circles about its corners.
      {"shrunk apart at a neck", {rooms}, {}, -1.0, round, 128.0 + 2 * (1 - std::sqrt(3.0) / 4 - Pi / 6), 2,
       0},
      {"grown together", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{2, 0}, {3, 0}, {3, 1}, {2, 1}}}, {}, 1.0, mitre,
       15.0, 1, 0},
      {"hole grown shut", {square}, {{{4, 4}, {4, 6}, {6, 6}, {6, 4}}}, 1.5, round, 160.0 + 2.25 * Pi, 1, 0},
  };
  for (const Case& c : cases) {
    for (const Place& at : Places) {
      SCOPED_TRACE(std::string(c.name) + (at.dx != 0 ? " at grid coordinates" : ""));
      std::vector<PolyArc> rings;
      for (const Spec& o : c.outers) rings.push_back(MakeChain(o, at.dx, at.dy, true));
      for (const Spec& h : c.holes) rings.push_back(MakeChain(h, at.dx, at.dy, true));
      const Region r = Region::FromRings(rings).Buffer(c.d, c.style);
      std::string why;
      EXPECT_TRUE(r.IsValid(&why)) << why;
      EXPECT_EQ(r.PolygonCount(), c.polygons);
      unsigned holes = 0;
      for (const RegionPolygon& p : r.Polygons()) holes += static_cast<unsigned>(p.Holes.size());
      EXPECT_EQ(holes, c.holeCount);
      EXPECT_NEAR(r.Area(), c.area, 1e-7 * std::max(1.0, c.area));
    }
  }
}

// The pieces that serve when an outline does not, with round ends and
// joins, are exactly the points within d of their chain: random chains of
// one to three segments (arcs tighter and wider than d, up to almost full
// circles, short and long), tested at random points near them. Points
// within the coincidence tolerance of the boundary are not judged: the
// overlay snaps crossings that close.
TEST(Buffer, PiecesHoldThePointsWithinTheDistance) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0, 1);
  int judged = 0;
  for (int t = 0; t < 150; ++t) {
    const double d = 0.5 + 3 * unit(rng);
    Spec spec{{0, 0}};
    const int segments = 1 + t % 3;
    double heading = 0;
    for (int k = 0; k < segments; ++k) {
      heading += 3 * (unit(rng) - 0.5);
      const double length = d * (0.3 + 5 * unit(rng));
      // Bulges up to nearly full circles, a third of the segments straight.
      const double sweep = t % 3 == 0 ? 0.0 : 6.2 * (unit(rng) - 0.5);
      spec.back().curv = -length / 2 * std::tan(sweep / 4);
      spec.push_back({spec.back().x + length * std::cos(heading), spec.back().y + length * std::sin(heading)});
      heading += sweep;
    }
    const PolyArc chain = MakeChain(spec, 0, 0);
    std::vector<Region> pieces;
    detail::BufferPieces(detail::BufferChainOf(chain, false), d, {}, pieces);
    const Region r = Region::UnionAll(pieces);
    const PlanBox box = r.Bounds();
    for (int k = 0; k < 100; ++k) {
      const Point3d p(box.MinX + (box.MaxX - box.MinX) * unit(rng), box.MinY + (box.MaxY - box.MinY) * unit(rng), 0);
      const double e = chain.Distance(p);
      if (std::fabs(e - d) < CoincidenceTolerance) continue;
      ++judged;
      bool inPiece = false;
      for (const Region& piece : pieces) inPiece = inPiece || piece.Contains(p) != PointContainment::Outside;
      ASSERT_EQ(r.Contains(p) == PointContainment::Inside, e < d)
          << "case " << t << " at (" << p.X << ", " << p.Y << "), " << e << " from the chain, d " << d
          << (inPiece ? ", in a piece" : ", in no piece");
    }
  }
  EXPECT_GT(judged, 10000);
}

// Long chains whose outlines cross themselves in places: the buffer glued
// from a simple prefix and suffix and the united middle is the union of
// the bands of the whole chain, up to rounding. A switchback halfway along
// a traverse (running back beside itself within the band) is glued; where
// the chain comes back across all of itself the gluing gives way to the
// union.
TEST(Buffer, GluedBufferIsTheUnionOfTheBands) {
  // A traverse of 25 m legs swinging about east, with arcs on every fifth.
  const auto traverse = [](int n, double y0) {
    Spec spec;
    double x = 0, y = y0;
    for (int k = 0; k < n; ++k) {
      spec.push_back({x, y, k % 5 == 3 ? 1.5 : 0.0});
      const double heading = 0.5 * std::sin(0.37 * k) + 0.2 * std::sin(1.3 * k);
      x += 25 * std::cos(heading);
      y += 25 * std::sin(heading);
    }
    return spec;
  };
  const auto joined = [](Spec a, const Spec& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  Spec switchback = traverse(100, 0);
  const V end = switchback.back();
  switchback.back().curv = 0;
  switchback.push_back({end.x, end.y + 8});
  switchback.push_back({end.x - 50, end.y + 8});
  switchback.push_back({end.x - 50, end.y + 16});
  for (V v : traverse(100, 0)) switchback.push_back({v.x + end.x, v.y + end.y + 16, v.curv});
  // Two switchbacks: the middle holds both.
  Spec twice = switchback;
  const V end2 = twice.back();
  twice.back().curv = 0;
  twice.push_back({end2.x - 40, end2.y + 6});
  for (V v : traverse(80, 0)) twice.push_back({v.x + end2.x - 30, v.y + end2.y + 12, v.curv});
  // Out and back 6 m beside itself all the way.
  Spec hairpin = traverse(70, 0);
  const Spec back = traverse(70, 6);
  for (auto v = back.rbegin(); v != back.rend(); ++v) hairpin.push_back({v->x, v->y});
  hairpin = joined(hairpin, {{-30, 3}});
  struct Case {
    const char* name;
    Spec chain;
    BufferStyle style;
    bool glued;
  };
  const Case cases[] = {
      {"switchback, round", switchback, {}, true},
      {"switchback, flat ends, mitre", switchback, {BufferEnds::Flat, BufferJoins::Mitre, 3.0}, true},
      {"switchback, bevel", switchback, {BufferEnds::Round, BufferJoins::Bevel, 5.0}, true},
      {"two switchbacks", twice, {}, true},
      {"hairpin", hairpin, {}, false},
  };
  for (const Case& c : cases) {
    for (const Place& at : Places) {
      SCOPED_TRACE(std::string(c.name) + (at.dx != 0 ? " at grid coordinates" : ""));
      const PolyArc chain = MakeChain(c.chain, at.dx, at.dy);
      const detail::BufferChain bc = detail::BufferChainOf(chain, false);
      PolyArc outline;
      ASSERT_FALSE(detail::OpenChainOutline(bc, 10.0, c.style, outline));
      Region glued;
      ASSERT_EQ(detail::SplicedBuffer(bc, 10.0, c.style, glued), c.glued);
      const Region r = Buffer(chain, 10.0, c.style);
      std::vector<Region> bands;
      detail::BufferBands(bc, 10.0, c.style, bands);
      const Region united = Region::UnionAll(bands);
      std::string why;
      EXPECT_TRUE(r.IsValid(&why)) << why;
      EXPECT_EQ(r.PolygonCount(), united.PolygonCount());
      EXPECT_NEAR(r.Area(), united.Area(), 1e-9 * united.Area());
      EXPECT_LT(r.SymDifference(united).Area(), 1e-9 * united.Area());
    }
  }
}

// Two pieces of a buffer: the annular sector of an arc and the disc about
// the arc's start, whose circle passes through both corners of the
// sector's radial edge there (and touches its inner arc). Their union is
// the sector and the half disc outside it. Made at grid coordinates, as
// here, the corners are off the circle by about 1e-10; the half circle
// kept must not take its sagitta from that chord (it lost 1.7e-4 of area).
TEST(Buffer, UnionOfPiecesTouchingWithinRounding) {
  // As the buffer makes them at (512345, 9876543), less that corner.
  const double d = 3.7106816953489394;
  const Spec sector{{14.507152610283811, 2.6330867446959019, -5.180218245538577},
                    {-3.3172468720586039, 1.6628384869545698, 0},
                    {3.3172468720586039, -1.6628384869545698, 1.4402219971064132},
                    {8.272847389744129, -1.3930867463350296, 0}};
  const Spec disc{{3.7106816953746602, 0, -d}, {-3.7106816953746602, 0, -d}};
  const double sectorArea = Region(MakeChain(sector, 0, 0, true)).Area();
  for (const Place& at : {Place{0.0, 0.0}, Place{512345.0, 9876543.0}}) {
    SCOPED_TRACE(at.dx != 0 ? "at grid coordinates" : "at the origin");
    const Region a(MakeChain(sector, at.dx, at.dy, true)), b(MakeChain(disc, at.dx, at.dy, true));
    EXPECT_NEAR(a.Union(b).Area(), sectorArea + 0.5 * Pi * d * d, 1e-9 * sectorArea);
  }
}

// Two bands of a buffer (found by the fuzz target): the band of a nearly
// straight arc (radius about 26,667, sagitta 3e-4) cut square at its ends,
// and the disc about a vertex of the chain whose circle grazes the band's
// corner within 1e-8, overlapping it in a lens 1e-4 long and 5e-9 thick.
// Their union is one polygon (the two used to come out touching along an
// edge: the point where the circles part was lost in snapping).
TEST(Buffer, UnionOfBandAndGrazingDisc) {
  const Spec band{{0.49999999437568476, -4.0000749999995779, -0.00030000562499996823},
                  {0.49999999437568476, 4.0000749999995762, -0.38508704321240694},
                  {-0.44721359549995787, 4.2236067977499783, 0},
                  {-4.4472135954999583, -3.7763932022500208, 0},
                  {-3.5527864045000421, -4.2236067977499792, 0},
                  {-0.49976644289254502, 1.8824331254650133, 0.00016220055882940431},
                  {-0.49999999437568476, -3.9999250000004221, 0}};
  const Spec disc{{1.5, -4, -0.5}, {0.5, -4, -0.5}};
  const Region a(MakeChain(band, 0, 0, true)), b(MakeChain(disc, 0, 0, true));
  ASSERT_TRUE(a.IsValid());
  ASSERT_TRUE(b.IsValid());
  const Region u = a.Union(b);
  std::string why;
  EXPECT_TRUE(u.IsValid(&why)) << why;
  EXPECT_EQ(u.PolygonCount(), 1u);
}

// A thin band (1 mm) of a chain that comes back across its own arc (found
// by the fuzz target): the outline crosses itself, so the buffer is the
// union of the bands of its parts. The arc's band is cut where the last
// segment's band crosses it into a piece 2 mm long bowing 1e-7 off its
// chord; the ray that found the winding numbers there took that chord as
// ahead of the piece's middle and the lens as behind it, so the last
// segment's band fell out of the union. The buffer holds the whole chain
// and has the area of a band 2 mm wide along it, less the overlaps (of
// the distance squared's order).
TEST(Buffer, ThinBandCrossingItsOwnArc) {
  const Spec spec{{0, -4, -2}, {4, 4}, {0, 4}, {0, -1}, {9, -4}};
  const double d = 1e-3;
  const double arc = 12.0 * std::asin(std::sqrt(20.0) / 6.0);  // radius 6, chord sqrt(80)
  const double length = arc + 4.0 + 5.0 + std::sqrt(90.0);
  for (const BufferJoins joins : {BufferJoins::Round, BufferJoins::Mitre, BufferJoins::Bevel})
    for (const BufferEnds ends : {BufferEnds::Round, BufferEnds::Flat})
      for (const Place& at : Places) {
        SCOPED_TRACE(std::string("joins ") + std::to_string(static_cast<int>(joins)) + ", ends " +
                     std::to_string(static_cast<int>(ends)) + (at.dx != 0 ? " at grid coordinates" : ""));
        const PolyArc chain = MakeChain(spec, at.dx, at.dy);
        const Region r = Buffer(chain, d, {ends, joins, 5.0});
        std::string why;
        EXPECT_TRUE(r.IsValid(&why)) << why;
        for (int k = 0; k <= 200; ++k) {
          const Point3d p = chain.InterpolateDist(chain.GeomLength() * k / 200);
          ASSERT_NE(r.Contains(p), PointContainment::Outside) << "at (" << p.X << ", " << p.Y << ")";
        }
        EXPECT_NEAR(r.Area(), 2 * d * length, 20 * d * d);
      }
}

// A ring of two major arcs on one chord (found by the fuzz target): the
// boundary of two overlapping discs, buffered wider than the discs' inner
// room, so the band is the union of the arcs' annular sectors and the
// discs about the two corners, with a hole in each disc. The union's
// outer ring comes out as two half circles that meet on the chord's line,
// and the ray finding the winding numbers of a corner disc's arc ran along
// that line: neither half's lens was counted, the numbers came out one
// low, and the holes were lost. Every point within the distance of the
// chain is inside the buffer, every point beyond it outside.
TEST(Buffer, RingOfTwoMajorArcsOnOneChord) {
  const Spec ring{{0, 0.5, -2}, {0, -0.5, -2}};
  const double d = 0.75;
  for (const Place& at : Places) {
    SCOPED_TRACE(at.dx != 0 ? "at grid coordinates" : "at the origin");
    const PolyArc chain = MakeChain(ring, at.dx, at.dy, true);
    const Region r = Buffer(chain, d);
    std::string why;
    EXPECT_TRUE(r.IsValid(&why)) << why;
    ASSERT_EQ(r.PolygonCount(), 1u);
    EXPECT_EQ(r.Polygons().front().Holes.size(), 2u);
    const PlanBox box = r.Bounds();
    for (int i = 0; i <= 60; ++i)
      for (int j = 0; j <= 60; ++j) {
        const Point3d p(box.MinX + (box.MaxX - box.MinX) * i / 60, box.MinY + (box.MaxY - box.MinY) * j / 60, 0);
        const double e = chain.Distance(p);
        if (std::fabs(e - d) < 1e-6) continue;
        ASSERT_EQ(r.Contains(p) == PointContainment::Inside, e < d)
            << "at (" << p.X - at.dx << ", " << p.Y - at.dy << "), " << e << " from the chain";
      }
  }
}

// A mitre's legs run on along straight sides: the outline has a vertex
// where the mitre point (or its square cut) is, none where a side meets
// its leg. Each ring's distinct vertices are counted, and no three
// successive ones on straight segments lie in line.
TEST(Buffer, MitresLeaveNoVerticesInLine) {
  const Spec corner{{0, 0}, {10, 0}, {10, 10}};
  const Spec square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // An arc on to a corner: the leg on the arc's side is a tangent of its
  // own, the one on the straight side runs on.
  const Spec arcCorner{{0, 0, -2}, {10, 0}, {10, 10}};
  struct Case {
    const char* name;
    Spec chain;
    bool closed, region;
    double d, limit;
    std::vector<unsigned> vertices;  // per ring
    double area;  // 0: not measured
  };
  const Case cases[] = {
      // Right side (0,-1) (11,-1) (11,10), flat end, left side back.
      {"corner", corner, false, false, 1.0, 5.0, {6}, 40.0},
      // The mitre cut square at 1.2 from the corner: two vertices there.
      {"corner cut square", corner, false, false, 1.0, 1.2, {7}, 40.0 - std::pow(std::sqrt(2.0) - 1.2, 2)},
      {"square grown", square, true, true, 1.0, 5.0, {4}, 144.0},
      {"square's band", square, true, false, 1.0, 5.0, {4, 4}, 144.0 - 64.0},
      {"arc onto a corner", arcCorner, false, false, 1.0, 5.0, {7}, 0.0},
  };
  for (const Case& c : cases) {
    for (const Place& at : Places) {
      SCOPED_TRACE(std::string(c.name) + (at.dx != 0 ? " at grid coordinates" : ""));
      const BufferStyle style{BufferEnds::Flat, BufferJoins::Mitre, c.limit};
      const PolyArc chain = MakeChain(c.chain, at.dx, at.dy, c.closed);
      const Region r = c.region ? Region(chain).Buffer(c.d, style) : Buffer(chain, c.d, style);
      const std::vector<PolyArc> rings = r.Rings();
      ASSERT_EQ(rings.size(), c.vertices.size());
      for (std::size_t k = 0; k < rings.size(); ++k) {
        const PolyArc& ring = rings[k];
        const unsigned n = ring.Length() - 1;
        EXPECT_EQ(n, c.vertices[k]);
        for (unsigned i = 0; i < n; ++i) {
          const unsigned j = (i + 1) % n;
          if (ring.CurvatureAt((i + n - 1) % n) != 0.0 || ring.CurvatureAt(i) != 0.0) continue;
          const Point3d& a = ring[(i + n - 1) % n];
          const Point3d& b = ring[i];
          const Point3d& e = ring[j];
          const double cross = (b.X - a.X) * (e.Y - b.Y) - (b.Y - a.Y) * (e.X - b.X);
          EXPECT_GT(std::fabs(cross), 1e-6) << "vertex " << i << " at (" << b.X << ", " << b.Y << ") lies in line";
        }
      }
      if (c.area > 0) ExpectArea(r.Area(), c.area);
    }
  }
}

TEST(Buffer, RefusesBadInput) {
  const PolyArc chain = MakeChain({{0, 0}, {10, 0}}, 0, 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_THROW(Buffer(chain, nan), KelExpRange);
  EXPECT_THROW(Buffer(chain, inf), KelExpRange);
  EXPECT_THROW(Buffer(chain, 1.0, {BufferEnds::Round, BufferJoins::Mitre, -1.0}), KelExpRange);
  EXPECT_THROW(Buffer(chain, 1.0, {BufferEnds::Round, BufferJoins::Mitre, nan}), KelExpRange);
  EXPECT_THROW(Buffer(PolyArc(), 1.0), KelExpRange);
  EXPECT_THROW(Buffer(MakeChain({{1, 1}}, 0, 0), 1.0), KelExpRange);
  EXPECT_THROW(Buffer(MakeChain({{1, 1}, {1, 1 + 1e-9}}, 0, 0), 1.0), KelExpRange);
  EXPECT_THROW(Buffer(MakeChain({{0, 0}, {nan, 1}}, 0, 0), 1.0), KelExpRange);
  EXPECT_THROW(Buffer(MakeChain({{0, 0, nan}, {1, 1}}, 0, 0), 1.0), KelExpRange);
  // Bad input is refused whatever the distance.
  EXPECT_THROW(Buffer(PolyArc(), 0.0), KelExpRange);
  const Region square(MakeChain({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 0, true));
  EXPECT_THROW(square.Buffer(nan), KelExpRange);
  EXPECT_THROW(square.Buffer(1.0, {BufferEnds::Round, BufferJoins::Mitre, inf}), KelExpRange);
}

// A distance whose buffer has no finite area is refused, naming it; one
// just short of that gives the disc-like region it should; shrinking by
// far more than the region's size gives nothing.
TEST(Buffer, HugeDistances) {
  const BufferStyle mitre{BufferEnds::Round, BufferJoins::Mitre, 1e6};
  const Region square(MakeChain({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 0, true));
  for (const Place& at : Places) {
    SCOPED_TRACE(at.dx != 0 ? "at grid coordinates" : "at the origin");
    const PolyArc chain = MakeChain({{0, 0}, {10, 0, 2}, {10, 10}}, at.dx, at.dy);
    const Region region(MakeChain({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, at.dx, at.dy, true));
    for (const double d : {1e300, 1e160}) {
      try {
        Buffer(chain, d);
        ADD_FAILURE() << "a buffer at " << d << " is refused";
      } catch (const KelExpRange& e) {
        EXPECT_NE(std::string(e.Message()).find(d == 1e300 ? "1e+300" : "1e+160"), std::string::npos) << e.Message();
      }
      EXPECT_THROW(region.Buffer(d), KelExpRange);
      EXPECT_TRUE(region.Buffer(-d).IsEmpty());
    }
    // A mitre's reach counts: the limit times the distance.
    EXPECT_THROW(Buffer(chain, 1e149, mitre), KelExpRange);
    for (const double d : {1e100, 1e150}) {
      const Region r = Buffer(chain, d);
      EXPECT_NEAR(r.Area(), Pi * d * d, 1e-9 * Pi * d * d);
      EXPECT_NEAR(region.Buffer(d).Area(), Pi * d * d, 1e-9 * Pi * d * d);
    }
    EXPECT_TRUE(region.Buffer(-5.0).IsEmpty());
    EXPECT_GT(region.Buffer(-4.9).Area(), 0.0);
  }
  EXPECT_NEAR(square.Buffer(-4.0).Area(), 4.0, 1e-9);
}

TEST(Buffer, ZeroAndNegativeDistances) {
  const PolyArc chain = MakeChain({{0, 0}, {10, 0}}, 0, 0);
  EXPECT_TRUE(Buffer(chain, 0.0).IsEmpty());
  EXPECT_TRUE(Buffer(chain, -1.0).IsEmpty());
  const Region square(MakeChain({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 0, true));
  EXPECT_EQ(square.Buffer(0.0).Area(), 100.0);
  EXPECT_TRUE(Region().Buffer(1.0).IsEmpty());
}

}  // namespace
