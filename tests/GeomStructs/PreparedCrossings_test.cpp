// Crossing points of the prepared chains with arcs, circles and other chains
// against the plain operations, point for point, bit for bit and index for
// index: over wandering chains, chains on a coarse grid (shared vertices,
// arcs and circles through vertices and tangent to edges), chains of tiny
// and of long segments, heights that vary, coordinates that are not finite,
// and copies of all of them at grid coordinates.
#include <kellib/GeomStructs/PreparedPolyArc.h>
#include <kellib/GeomStructs/PreparedPolyLine.h>

#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/Kel/KelExceptions.h>

#include "GeomStructs/Outlines.h"
#include "GeomStructs/PlainLoops.h"
#include "GeomStructs/PolyArcTestShapes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using KelLib::Arc;
using KelLib::Array;
using KelLib::Circle;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PolyArc;
using KelLib::PolyLine;
using KelLib::PreparedPolyArc;
using KelLib::PreparedPolyLine;
using KelLibTest::ExpectSameInts;
using KelLibTest::ExpectSamePoints;

const Point3d Origin(0, 0, 0);
using KelLibTest::kGridShift;
using KelLibTest::kPi;
const double Nan = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// An arc by its parts (a std::vector would destroy Arcs, which clang warns
// about for a class with virtual functions).
struct ArcSpec {
  Point3d a, b;
  double curvature;
  Arc Make() const { return Arc(curvature, Line(a, b)); }
};

struct Shape {
  std::string name;
  PolyLine chain;
  double cell;  // the grid step of a grid shape, 0 otherwise
};

// The chain with a vertex that is not a number and one at infinity.
PolyLine WithNonFinite(PolyLine pl) {
  pl.InsertAt(4, Point3d(Nan, pl[3].Y, 0));
  pl.InsertAt(10, Point3d(pl[9].X, Inf, 0));
  return pl;
}

std::vector<Shape> Shapes() {
  std::vector<Shape> out;
  for (const Point3d& at : {Origin, kGridShift}) {
    const std::string where = at.X == 0 ? " at origin" : " at grid";
    std::mt19937 rng(at.X == 0 ? 21u : 22u);
    out.push_back({"walk" + where, KelLibTest::RandomWalk(rng, 300, 20.0, at), 0});
    out.push_back({"grid" + where, KelLibTest::GridWalk(rng, 300, 12, at), 0.5});
    out.push_back({"tiny chords" + where, KelLibTest::RandomWalk(rng, 300, 0.05, at, 0.002), 0});
    out.push_back({"long chords" + where, KelLibTest::RandomWalk(rng, 60, 800.0, at, 60.0), 0});
    out.push_back(
        {"not finite" + where, WithNonFinite(KelLibTest::RandomWalk(rng, 100, 10.0, at)), 0});
  }
  return out;
}

struct Span {
  double x0, x1, y0, y1, size;
};

Span SpanOf(const PolyLine& pl) {
  Span s{Inf, -Inf, Inf, -Inf, 0};
  for (unsigned i = 0; i < pl.Length(); ++i) {
    if (!std::isfinite(pl[i].X) || !std::isfinite(pl[i].Y)) continue;
    s.x0 = std::min(s.x0, pl[i].X), s.x1 = std::max(s.x1, pl[i].X);
    s.y0 = std::min(s.y0, pl[i].Y), s.y1 = std::max(s.y1, pl[i].Y);
  }
  s.size = std::max(s.x1 - s.x0, s.y1 - s.y0);
  return s;
}

// A finite vertex of the chain, at random.
Point3d AnyVertex(const PolyLine& pl, std::mt19937& rng) {
  std::uniform_int_distribution<unsigned> vi(0, pl.Length() - 1);
  for (;;) {
    const Point3d p = pl[vi(rng)];
    if (std::isfinite(p.X) && std::isfinite(p.Y)) return p;
  }
}

// Arcs where the answers change: ordinary bows of every size (more than a
// half circle too), nearly straight long arcs just above the straightness
// bound and straight ones just below it, tiny chords, arcs through three
// vertices, arcs on the grid (centre and ends on grid points, so the circle
// runs through vertices and touches edges), heights that differ, and
// coordinates that are not finite.
template <class S>
std::vector<ArcSpec> TestArcs(const S& s, std::mt19937& rng) {
  std::vector<ArcSpec> arcs;
  const Span span = SpanOf(s.chain);
  std::uniform_real_distribution<double> u(-1.0, 1.0), unit(0.0, 1.0);
  const double size = std::max(span.size, 1e-3);
  for (int k = 0; k < 60; ++k) {
    const Point3d p = AnyVertex(s.chain, rng);
    const double a = kPi * u(rng);
    const Point3d dir(std::cos(a), std::sin(a), 0);
    const double len = size * (0.05 + unit(rng));
    const Point3d from(p.X - dir.X * len * unit(rng), p.Y - dir.Y * len * unit(rng), 10 * u(rng));
    const Point3d to(from.X + dir.X * len, from.Y + dir.Y * len, 10 * u(rng));
    const double bows[] = {0.05, 0.5, 1.0, 2.5, 1.00001e-4, 1.5e-4, 0.99e-4, 0.0};
    const double c = bows[k % 8];
    const double h = 0.5 * len;
    const double curvature = (c >= 0.05 ? c * h : c) * (k % 3 == 0 ? -1.0 : 1.0);
    arcs.push_back({from, to, curvature});
  }
  // Nearly straight and long, through a vertex: the kept part of the circle
  // reaches far beyond the ends.
  for (int k = 0; k < 12; ++k) {
    const Point3d p = AnyVertex(s.chain, rng);
    const double a = kPi * u(rng);
    // (A chord of 9 km gives a radius of about 1e11.)
    const double len = k % 4 == 3 ? 9000.0 : std::max(100.0, 2 * size) * (1 + unit(rng));
    const Point3d d(std::cos(a) * len * 0.5, std::sin(a) * len * 0.5, 0);
    arcs.push_back({p - d, p + d, (k % 2 ? 1.0 : -1.0) * (1.0001e-4 + 1e-6 * (k % 3))});
  }
  // Tiny chords: the band beyond the chord holds the whole circle.
  for (int k = 0; k < 12; ++k) {
    const Point3d p = AnyVertex(s.chain, rng);
    const double len = 1e-4 * (1 + 100 * unit(rng));
    const Point3d q(p.X + len * u(rng), p.Y + len * u(rng), 0);
    arcs.push_back({p, q, (k % 2 ? 1.0 : -1.0) * len * (0.001 + unit(rng))});
  }
  // Through three vertices.
  for (int k = 0; k < 20; ++k) {
    const Point3d a = AnyVertex(s.chain, rng), b = AnyVertex(s.chain, rng),
                  m = AnyVertex(s.chain, rng);
    try {
      const Arc arc(Line(a, b), m);
      arcs.push_back({arc.Point1(), arc.Point2(), arc.curvature});
    } catch (const KelLib::KelExpDivZero&) {
    }
  }
  if (s.cell > 0) {
    // Centre on a grid point, ends on grid points at the same distance:
    // the circle runs through vertices and touches level and upright edges.
    std::uniform_int_distribution<int> step(-3, 3);
    for (int k = 0; k < 40; ++k) {
      const Point3d c = AnyVertex(s.chain, rng);
      const double px = s.cell * step(rng), py = s.cell * step(rng);
      if (px == 0 && py == 0) continue;
      const Point3d from(c.X + px, c.Y + py, 0);
      const Point3d ends[] = {
          {c.X - py, c.Y + px, 0}, {c.X - px, c.Y - py, 0}, {c.X + py, c.Y - px, 0}};
      const Point3d to = ends[k % 3];
      arcs.push_back({from, to, Arc(c, Line(from, to), k % 2 == 0).curvature});
    }
    // A quarter circle about a grid point whose middle faces along an axis,
    // with a radius just short of a grid step: the edge one step away is
    // within the tangent tolerance, and its point lies outside the circle.
    for (int k = 0; k < 16; ++k) {
      const Point3d c = AnyVertex(s.chain, rng);
      const double r = s.cell * (1 + k % 3) - 5e-5;
      const double mid = 1.5707963267948966 * (k % 4), q = 0.7853981633974483;
      const Point3d from(c.X + r * std::cos(mid - q), c.Y + r * std::sin(mid - q), 0);
      const Point3d to(c.X + r * std::cos(mid + q), c.Y + r * std::sin(mid + q), 0);
      arcs.push_back({from, to, -r * (1 - std::cos(q))});
    }
  }
  // From far away to a vertex: straight, and bowed a little (a circle
  // thousands of kilometres across).
  const Point3d p = AnyVertex(s.chain, rng);
  const Point3d far(p.X + 3e6, p.Y - 7e6, 0);
  arcs.push_back({far, p, 0.0});
  arcs.push_back({far, p, 2e-4});
  arcs.push_back({p, far, -0.5});
  // Coordinates and curvatures that are not finite.
  const Point3d q(p.X + 3, p.Y + 1, 0);
  arcs.push_back({Point3d(Nan, p.Y, 0), q, 0.5});
  arcs.push_back({p, Point3d(q.X, Inf, 0), 0.5});
  arcs.push_back({p, q, Nan});
  arcs.push_back({Point3d(p.X, p.Y, Nan), q, 0.5});  // its centre's height
  arcs.push_back({p, q, Inf});
  arcs.push_back({p, Point3d(q.X, Nan, 0), 0.0});
  return arcs;
}

// Circles where the answers change: at random, through vertices, tangent to
// edges, centred on vertices, very large ones through the chain, on the grid,
// and negative, zero or not finite radii and centres.
std::vector<Circle> TestCircles(const Shape& s, std::mt19937& rng) {
  std::vector<Circle> circles;
  const Span span = SpanOf(s.chain);
  const double size = std::max(span.size, 1e-3);
  std::uniform_real_distribution<double> u(-1.0, 1.0), unit(0.0, 1.0);
  for (int k = 0; k < 40; ++k) {
    const Point3d p = AnyVertex(s.chain, rng);
    const Point3d c(p.X + size * 0.3 * u(rng), p.Y + size * 0.3 * u(rng), 5 * u(rng));
    switch (k % 4) {
      case 0:
        circles.emplace_back(c, size * 0.5 * unit(rng));
        break;
      case 1:
        circles.emplace_back(c, c.DistanceToXY(AnyVertex(s.chain, rng)));
        break;
      case 2:
        circles.emplace_back(p, size * 0.2 * unit(rng));
        break;
      default: {
        // Tangent to the line of a segment, touching it at its foot point.
        const unsigned i = std::uniform_int_distribution<unsigned>(0, s.chain.Length() - 2)(rng);
        const Point3d a = s.chain[i], b = s.chain[i + 1];
        const double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
        if (!(len > 0) || !std::isfinite(len)) break;
        const double t = unit(rng), r = size * 0.3 * unit(rng);
        circles.emplace_back(Point3d(a.X + t * dx - r * dy / len, a.Y + t * dy + r * dx / len, 0),
                             r);
      }
    }
  }
  for (double big : {1e4, 1e7}) {
    const Point3d p = AnyVertex(s.chain, rng);
    const double a = 6.283185307179586 * unit(rng);
    circles.emplace_back(Point3d(p.X + big * std::cos(a), p.Y + big * std::sin(a), 0), big);
  }
  if (s.cell > 0)
    for (int k = 0; k < 20; ++k)  // through vertices, touching edges (from outside too)
      circles.emplace_back(AnyVertex(s.chain, rng),
                           s.cell * (1 + k % 4) - (k % 3 == 0 ? 5e-5 : 0.0));
  const Point3d p = AnyVertex(s.chain, rng);
  circles.emplace_back(p, -2.0);
  circles.emplace_back(p, 0.0);
  circles.emplace_back(p, Nan);
  circles.emplace_back(Point3d(Nan, p.Y, 0), 1.0);
  circles.emplace_back(Point3d(p.X, Inf, 0), 1.0);
  circles.emplace_back(p, Inf);
  return circles;
}

template <class Curve>
void ExpectSameCrossings(const PolyLine& pl, const PreparedPolyLine& prep, const Curve& curve) {
  Array<int> idx, pidx;
  ExpectSamePoints(prep.CrossingPoints(curve, &pidx), pl.CrossingPoints(curve, &idx));
  ExpectSameInts(pidx, idx);
  ExpectSamePoints(prep.CrossingPoints(curve, nullptr), pl.CrossingPoints(curve, nullptr));
}

TEST(PreparedPolyLineCrossings, ArcsAndCirclesMatchThePlainOperations) {
  for (const Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    const PreparedPolyLine prep(s.chain);
    std::mt19937 rng(31);
    int k = 0;
    for (const ArcSpec& a : TestArcs(s, rng)) {
      SCOPED_TRACE(testing::Message() << "arc " << k++ << " curvature " << a.curvature);
      ExpectSameCrossings(s.chain, prep, a.Make());
    }
    k = 0;
    for (const Circle& c : TestCircles(s, rng)) {
      SCOPED_TRACE(testing::Message() << "circle " << k++ << " radius " << c.radius);
      ExpectSameCrossings(s.chain, prep, c);
    }
  }
}

// Each shape's prepared chain against every shape (the ones at the other
// place are far apart and must give nothing), itself (overlaps everywhere)
// and a copy of itself moved by half a grid cell.
template <class Prepared, class Shapes>
void CompareChainCrossings(const Shapes& shapes) {
  for (const auto& s : shapes) {
    const Prepared prep(s.chain);
    auto moved = s.chain;
    for (unsigned i = 0; i < moved.Length(); ++i) moved[i] = moved[i] + Point3d(0.25, 0.0, 1.0);
    std::vector<const decltype(moved)*> others;
    for (const auto& o : shapes) others.push_back(&o.chain);
    others.push_back(&moved);
    for (std::size_t k = 0; k < others.size(); ++k) {
      SCOPED_TRACE(testing::Message() << s.name << " against chain " << k);
      Array<int> idx, pidx;
      ExpectSamePoints(prep.CrossingPoints(*others[k], &pidx),
                       s.chain.CrossingPoints(*others[k], &idx));
      ExpectSameInts(pidx, idx);
      ExpectSamePoints(prep.CrossingPoints(*others[k], nullptr),
                       s.chain.CrossingPoints(*others[k], nullptr));
    }
  }
}

TEST(PreparedPolyLineCrossings, ChainsMatchThePlainOperation) {
  CompareChainCrossings<PreparedPolyLine>(Shapes());
}

// Chains too short to cross anything give what the plain operations give.
TEST(PreparedPolyLineCrossings, ShortChainsMatchThePlainOperations) {
  const Arc arc(0.5, Line(Point3d(-1, 0, 0), Point3d(1, 0, 0)));
  const Circle circle(Point3d(0, 0, 0), 1.0);
  const PolyLine other = KelLibTest::MakePolyLine({{-2, -2, 0}, {2, 2, 0}});
  for (const auto& pts :
       std::vector<std::vector<Point3d>>{{}, {{0, 1, 0}}, {{0, 1, 0}, {0, 1, 0}}}) {
    PolyLine pl(0);
    for (const Point3d& p : pts) pl.Append(p);
    const PreparedPolyLine prep(pl);
    ExpectSameCrossings(pl, prep, arc);
    ExpectSameCrossings(pl, prep, circle);
    ExpectSamePoints(prep.CrossingPoints(other, nullptr), pl.CrossingPoints(other, nullptr));
    ExpectSamePoints(PreparedPolyLine(other).CrossingPoints(pl, nullptr),
                     other.CrossingPoints(pl, nullptr));
  }
}

// ---- polyarcs ---------------------------------------------------------------

struct ArcShape {
  std::string name;
  PolyArc chain;
  double cell;  // the grid step of a grid shape, 0 otherwise
};

// The vertices of a polyline with curvatures from `bows` (fractions of half
// the chord, or absolute values below 0.01), picked at random per segment.
PolyArc Bowed(const PolyLine& pl, std::mt19937& rng, const std::vector<double>& bows) {
  std::uniform_int_distribution<std::size_t> pick(0, bows.size() - 1);
  PolyArc pa;
  for (unsigned i = 0; i < pl.Length(); ++i) pa.Append(pl[i], 0.0, false);
  for (unsigned i = 0; i + 1 < pa.Length(); ++i) {
    const double b = bows[pick(rng)];
    const double h = 0.5 * pa[i].DistanceToXY(pa[i + 1]);
    pa.SetCurvatureAt(i, std::fabs(b) < 0.01 || !std::isfinite(h) ? b : b * h);
  }
  return pa;
}

PolyArc Flat(PolyArc pa) {
  for (unsigned i = 0; i < pa.Length(); ++i) pa[i].Z = 0.0;
  return pa;
}

std::vector<ArcShape> ArcShapes() {
  std::vector<ArcShape> out;
  const std::vector<double> bows = {0.0, 0.3, -0.3, 1.0, -1.0, 2.5, -0.05, 1.00001e-4, -0.99e-4};
  for (const Point3d& at : {Origin, kGridShift}) {
    const std::string where = at.X == 0 ? " at origin" : " at grid";
    std::mt19937 rng(at.X == 0 ? 41u : 42u);
    // Wandering, heights at random: the arc-arc crossings measure the
    // centres' distance in 3-D.
    out.push_back(
        {"walk" + where, Bowed(KelLibTest::RandomWalk(rng, 200, 20.0, at), rng, bows), 0});
    // On a coarse grid, flat and with heights.
    const PolyArc grid =
        Bowed(KelLibTest::GridWalk(rng, 200, 12, at), rng, {0.0, 1.0, -1.0, 0.5, -2.0});
    out.push_back({"grid" + where, Flat(grid), 0.5});
    out.push_back({"grid with heights" + where, grid, 0.5});
    out.push_back({"tiny chords" + where,
                   Bowed(KelLibTest::RandomWalk(rng, 200, 0.05, at, 0.002), rng, bows), 0});
    // Nearly straight long arcs: radii of tens of kilometres.
    out.push_back(
        {"nearly straight" + where,
         Bowed(KelLibTest::RandomWalk(rng, 40, 1000.0, at, 150.0), rng, {1.00001e-4, -1.2e-4}), 0});
    out.push_back({"ring" + where, KelLibTest::RandomRing(5, 120).Build(at), 0});
    out.push_back({"alignment" + where, KelLibTest::RandomAlignment(6, 40).Build(at), 0});
    // A vertex and a height that are not numbers, a vertex at infinity, a
    // curvature that is not a number.
    PolyArc odd = Bowed(KelLibTest::RandomWalk(rng, 80, 10.0, at), rng, bows);
    odd[5] = Point3d(Nan, odd[5].Y, 0);
    odd[20].Z = Nan;
    odd[40] = Point3d(odd[40].X, Inf, 0);
    odd.SetCurvatureAt(60, Nan);
    out.push_back({"not finite" + where, odd, 0});
  }
  return out;
}

// Arcs that meet the chain's own arcs where the arc-arc answers change: the
// chain's segments themselves, concentric ones, and ones touching a
// segment's circle from outside, at the same height and at heights that
// move the centres' 3-D distance across the tangency tolerance.
std::vector<ArcSpec> ArcsOnTheChain(const PolyArc& pa, std::mt19937& rng) {
  std::vector<ArcSpec> arcs;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double lifts[] = {0.0, 3e-5, 0.5, 2.0};
  for (unsigned i = 0; i + 1 < pa.Length(); i += 7) {
    const Arc a = pa.ArcAt(i);
    arcs.push_back({a.Point1(), a.Point2(), a.curvature});
    if (!a.IsBent() || !std::isfinite(a.Radius()) ||
        !std::isfinite(a.X1 + a.Y1 + a.X2 + a.Y2 + a.Z1))
      continue;
    const Point3d c = a.Center();
    const double r = a.Radius();
    for (int k = 0; k < 4; ++k) {
      const double dir = 6.283185307179586 * unit(rng);
      const double r2 = r * (0.2 + unit(rng));
      const double gap = k == 0 ? r2 - 0.3 * r : r + r2;  // concentric-ish or touching
      const Point3d c2(c.X + gap * std::cos(dir), c.Y + gap * std::sin(dir), c.Z + lifts[k]);
      // A half circle of the second circle facing the first.
      const double back = dir + kPi;
      const Point3d from(c2.X + r2 * std::cos(back - 1.5707963267948966),
                         c2.Y + r2 * std::sin(back - 1.5707963267948966), c2.Z);
      const Point3d to(c2.X + r2 * std::cos(back + 1.5707963267948966),
                       c2.Y + r2 * std::sin(back + 1.5707963267948966), c2.Z);
      arcs.push_back({from, to, -r2});
      arcs.push_back({from, to, r2 * 0.3});
    }
  }
  return arcs;
}

TEST(PreparedPolyArcCrossings, ArcsMatchThePlainOperation) {
  for (const ArcShape& s : ArcShapes()) {
    SCOPED_TRACE(s.name);
    const PreparedPolyArc prep(s.chain);
    std::mt19937 rng(51);
    std::vector<ArcSpec> arcs = TestArcs(s, rng);
    for (const ArcSpec& a : ArcsOnTheChain(s.chain, rng)) arcs.push_back(a);
    int k = 0;
    for (const ArcSpec& a : arcs) {
      SCOPED_TRACE(testing::Message() << "arc " << k++ << " curvature " << a.curvature);
      const Arc arc = a.Make();
      Array<int> idx, pidx;
      ExpectSamePoints(prep.CrossingPoints(arc, &pidx), s.chain.CrossingPoints(arc, &idx));
      ExpectSameInts(pidx, idx);
      ExpectSamePoints(prep.CrossingPoints(arc, nullptr), s.chain.CrossingPoints(arc, nullptr));
    }
  }
}

TEST(PreparedPolyArcCrossings, HugeHeightDifferencesAndTinyChordsMatchThePlainOperation) {
  // The arc crossing measures the distance between centres in 3-D, so a
  // curved segment at a height of 1e193 widens the query's region by as
  // much; so does a side band of 0.01 / chord for a chord of 1e-200. Both
  // must leave every segment a candidate rather than an overflowing region
  // that holds none.
  for (const Point3d& at : {Origin, kGridShift}) {
    SCOPED_TRACE(testing::Message() << "at " << at.X);
    PolyArc pa;
    for (const Point3d& p : {Point3d(-4, 8, 2), Point3d(7, -3, 5), Point3d(30, 40, -1.2e193),
                             Point3d(60, 45, 0), Point3d(60, 45 + 1e-200, 0), Point3d(80, 20, 0)})
      pa.Append(p + at, 0.0, false);
    for (unsigned i = 0; i < 5; ++i) pa.SetCurvatureAt(i, i % 2 == 0 ? -4.75 : 0.5);
    const PreparedPolyArc prep(pa);
    const Arc arcs[] = {Arc(0.00045, Line(at + Point3d(169.75, 4, 10.5), at + Point3d(0, 4, 0))),
                        Arc(1e-200, Line(at + Point3d(60, 45, 0), at + Point3d(60, 45 + 1e-200, 0))),
                        Arc(3.0, Line(at + Point3d(-10, 2, 1e300), at + Point3d(90, 30, 0)))};
    for (const Arc& arc : arcs) {
      Array<int> idx, pidx;
      ExpectSamePoints(prep.CrossingPoints(arc, &pidx), pa.CrossingPoints(arc, &idx));
      ExpectSameInts(pidx, idx);
    }
    EXPECT_GT(pa.CrossingPoints(arcs[0], nullptr).Length(), 0u);
  }
}

TEST(PreparedPolyArcCrossings, PolyarcsMatchThePlainOperation) {
  CompareChainCrossings<PreparedPolyArc>(ArcShapes());
}

TEST(PreparedPolyArcCrossings, ShortChainsMatchThePlainOperation) {
  const Arc arc(0.5, Line(Point3d(-1, 0, 0), Point3d(1, 0, 0)));
  PolyArc other;
  other.Append(Point3d(-2, -2, 0), 0.0, false);
  other.Append(Point3d(2, 2, 0), 0.7, false);
  for (unsigned n = 0; n < 3; ++n) {
    PolyArc pa;
    for (unsigned i = 0; i < n; ++i) pa.Append(Point3d(0, 1, 0), 0.5, false);
    const PreparedPolyArc prep(pa);
    ExpectSamePoints(prep.CrossingPoints(arc, nullptr), pa.CrossingPoints(arc, nullptr));
    ExpectSamePoints(prep.CrossingPoints(other, nullptr), pa.CrossingPoints(other, nullptr));
    ExpectSamePoints(PreparedPolyArc(other).CrossingPoints(pa, nullptr),
                     other.CrossingPoints(pa, nullptr));
  }
}

}  // namespace
