// Boolean overlay of regions and the clipping of chains: each case is run
// at the origin and at grid coordinates, and every result is checked for
// validity, the exact area identities, segments lying on the operands'
// segments (arcs on the same circles) and containment at sample points.
#include <kellib/regions/Region.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace KelLib;

namespace {

// A vertex and the curvature (signed sagitta) of the segment that leaves it.
struct V {
  double x, y, curv = 0.0;
};
using RingSpec = std::vector<V>;

PolyArc MakeRing(const RingSpec& spec, double dx, double dy) {
  PolyArc ring;
  ring.Append(Point3d(spec[0].x + dx, spec[0].y + dy, 0.0), 0.0, false);
  for (std::size_t i = 1; i < spec.size(); ++i)
    ring.Append(Point3d(spec[i].x + dx, spec[i].y + dy, 0.0), spec[i - 1].curv, false);
  ring.Append(Point3d(spec[0].x + dx, spec[0].y + dy, 0.0), spec.back().curv, false);
  return ring;
}

RingSpec Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}
// A circle of two half arcs (anticlockwise: each bows to the right).
RingSpec Circle(double cx, double cy, double r) { return {{cx - r, cy, -r}, {cx + r, cy, -r}}; }
// The same circle with its vertices at the top and bottom: the extremes in
// X lie in the middle of the arcs.
RingSpec CircleNS(double cx, double cy, double r) { return {{cx, cy + r, -r}, {cx, cy - r, -r}}; }

struct Shape {
  std::vector<RingSpec> rings;  // nested by containment
  Region At(double dx, double dy) const {
    std::vector<PolyArc> r;
    for (const RingSpec& s : rings) r.push_back(MakeRing(s, dx, dy));
    return Region::FromRings(r);
  }
};

enum class Op { Union, Intersection, Difference, SymDifference };
const Op AllOps[] = {Op::Union, Op::Intersection, Op::Difference, Op::SymDifference};

Region Apply(Op op, const Region& a, const Region& b) {
  switch (op) {
    case Op::Union: return a.Union(b);
    case Op::Intersection: return a.Intersection(b);
    case Op::Difference: return a.Difference(b);
    default: return a.SymDifference(b);
  }
}
bool Predicate(Op op, bool inA, bool inB) {
  switch (op) {
    case Op::Union: return inA || inB;
    case Op::Intersection: return inA && inB;
    case Op::Difference: return inA && !inB;
    default: return inA != inB;
  }
}
const char* Name(Op op) {
  switch (op) {
    case Op::Union: return "union";
    case Op::Intersection: return "intersection";
    case Op::Difference: return "difference";
    default: return "symdifference";
  }
}

// Every segment of `result` lies on a segment of an operand: its middle on
// an operand's boundary, and an arc on the circle of an operand's arc. The
// slack covers the rounding of distances at grid coordinates.
void ExpectOnInputs(const Region& result, const std::vector<const Region*>& inputs) {
  std::vector<Arc> inputArcs;
  for (const Region* r : inputs)
    for (const PolyArc& ring : r->Rings())
      for (unsigned i = 0; i + 1 < ring.Length(); ++i)
        if (ring.IsBent(i)) inputArcs.push_back(ring.ArcAt(i));
  const auto boundaryDistance = [&](const Point3d& p) {
    double d = 1e300;
    for (const Region* r : inputs)
      if (!r->IsEmpty()) d = std::min(d, r->Distance(p));
    return d;
  };
  for (const PolyArc& ring : result.Rings()) {
    for (unsigned i = 0; i + 1 < ring.Length(); ++i) {
      const Arc seg = ring.ArcAt(i);
      EXPECT_LT(boundaryDistance(ring[i]), 1e-4) << "vertex " << i;
      EXPECT_LT(boundaryDistance(seg.InterpolateDist(0.5 * seg.Length())), 1e-6) << "segment " << i;
      if (!seg.IsBent()) continue;
      const Point3d c = seg.Center();
      const double r = seg.Radius();
      const bool found = std::any_of(inputArcs.begin(), inputArcs.end(), [&](const Arc& a) {
        const Point3d ac = a.Center();
        return std::hypot(ac.X - c.X, ac.Y - c.Y) < 1e-6 * std::max(1.0, r) &&
               std::fabs(a.Radius() - r) < 1e-6 * std::max(1.0, r);
      });
      EXPECT_TRUE(found) << "arc " << i << " centre " << c.X << " " << c.Y << " radius " << r;
    }
  }
}

// Containment at random points away from both boundaries agrees with the
// operation's predicate.
void ExpectContainment(Op op, const Region& result, const Region& a, const Region& b) {
  const PlanBox ba = a.Bounds(), bb = b.Bounds();
  const PlanBox box{std::min(ba.MinX, bb.MinX), std::max(ba.MaxX, bb.MaxX),
                    std::min(ba.MinY, bb.MinY), std::max(ba.MaxY, bb.MaxY)};
  if (!(box.MinX <= box.MaxX)) return;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> ux(box.MinX, box.MaxX), uy(box.MinY, box.MaxY);
  for (int k = 0; k < 300; ++k) {
    const Point3d p(ux(rng), uy(rng), 0.0);
    if ((!a.IsEmpty() && a.Distance(p) < 1e-3) || (!b.IsEmpty() && b.Distance(p) < 1e-3)) continue;
    const bool inA = a.Contains(p) == PointContainment::Inside;
    const bool inB = b.Contains(p) == PointContainment::Inside;
    EXPECT_EQ(result.Contains(p) == PointContainment::Inside, Predicate(op, inA, inB))
        << "at " << p.X << " " << p.Y;
  }
}

struct PairCase {
  const char* name;
  Shape a, b;
};

const double Grid[][2] = {{0.0, 0.0}, {9.87e6, 9.99e6}, {512345.678, 6812345.25}};

std::vector<PairCase> PairCases() {
  return {
      {"overlapping squares", {{Rect(0, 0, 10, 10)}}, {{Rect(5, 5, 15, 15)}}},
      {"shared edge", {{Rect(0, 0, 10, 10)}}, {{Rect(10, 0, 20, 10)}}},
      {"shared part of an edge", {{Rect(0, 0, 10, 10)}}, {{Rect(10, 4, 20, 7)}}},
      {"touching corners", {{Rect(0, 0, 10, 10)}}, {{Rect(10, 10, 20, 20)}}},
      {"vertex on an edge", {{Rect(0, 0, 10, 10)}}, {{{{10, 5}, {15, 0}, {15, 10}}}}},
      {"identical", {{Rect(0, 0, 10, 10)}}, {{Rect(0, 0, 10, 10)}}},
      {"one inside the other", {{Rect(0, 0, 10, 10)}}, {{Rect(2, 2, 4, 4)}}},
      {"inside, sharing two edges", {{Rect(0, 0, 10, 10)}}, {{Rect(0, 0, 4, 4)}}},
      {"apart", {{Rect(0, 0, 10, 10)}}, {{Rect(20, 0, 30, 10)}}},
      {"empty operand", {{Rect(0, 0, 10, 10)}}, {}},
      {"circle over a square", {{Rect(0, 0, 10, 10)}}, {{Circle(10, 5, 4)}}},
      {"two circles", {{Circle(0, 0, 5)}}, {{Circle(6, 0, 5)}}},
      {"circles touching", {{Circle(0, 0, 5)}}, {{Circle(10, 0, 5)}}},
      {"arc sides on one circle",
       // Two pieces of a disc of radius 5 cut by a chord, and the disc's
       // upper half: the arcs lie on one circle but end at other points.
       {{{{-5, 0, -5}, {5, 0}}}},
       {{{{-3, 4, -1}, {3, 4}}}}},
      {"hole touching its outer ring",
       {{Rect(0, 0, 10, 10), {{0, 5}, {3, 3}, {3, 7}}}},
       {{Rect(2, 4, 8, 6)}}},
      {"arcs larger than a half circle",
       // A ray from the middle of such an arc (towards the far box side)
       // may meet the arc again.
       {{{{0, 0}, {2, 0, -3}, {0, 2}}}},
       {{Rect(5, -1, 14, 3)}}},
      {"hole touching in the middle of an arc",
       {{CircleNS(0.1, 0.3, 5)}},
       {{{{0.1 + 5.0, 0.3}, {2, 1.3}, {2, -0.7}}}}},
      {"square with a hole and an island",
       {{Rect(0, 0, 20, 20), Rect(5, 5, 15, 15), Rect(8, 8, 12, 12)}},
       {{Rect(10, -1, 21, 21)}}},
      {"nearly straight arcs",
       {{{{0, 0, 0.002}, {50, 0}, {50, 30, -0.0003}, {0, 30}}}},
       {{{{25, -5}, {75, -5}, {75, 25}, {25, 25}}}}},
      {"arc sides crossing a shared edge",
       {{{{0, 0}, {10, 0, 2}, {10, 10}, {0, 10}}}},
       {{{{10, 0, -2}, {20, 0}, {20, 10}, {10, 10}}}}},
  };
}

TEST(RegionOverlay, PairsHoldTheIdentitiesAndLieOnTheirInputs) {
  for (const PairCase& c : PairCases()) {
    for (const auto& g : Grid) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(g[0]));
      const Region a = c.a.At(g[0], g[1]);
      const Region b = c.b.At(g[0], g[1]);
      const double areaA = a.Area(), areaB = b.Area();
      const double scale = std::max(1.0, areaA + areaB);
      double areas[4] = {};
      for (const Op op : AllOps) {
        SCOPED_TRACE(Name(op));
        const Region r = Apply(op, a, b);
        std::string why;
        EXPECT_TRUE(r.IsValid(&why)) << why;
        ExpectOnInputs(r, {&a, &b});
        ExpectContainment(op, r, a, b);
        areas[static_cast<int>(op)] = r.Area();
      }
      // Exact along the arcs: the identities hold to rounding.
      const double tol = 1e-9 * scale;
      EXPECT_NEAR(areas[0] + areas[1], areaA + areaB, tol);
      EXPECT_NEAR(areas[2] + areas[1], areaA, tol);
      EXPECT_NEAR(areas[3], areas[0] - areas[1], tol);
      // The same answer at the origin and translated.
      if (g[0] != 0.0) {
        const Region a0 = c.a.At(0, 0), b0 = c.b.At(0, 0);
        for (const Op op : AllOps) {
          const Region r0 = Apply(op, a0, b0);
          const Region r = Apply(op, a, b);
          ASSERT_EQ(r.RingCount(), r0.RingCount()) << Name(op);
          const std::vector<PolyArc> rings0 = r0.Rings(), rings = r.Rings();
          for (std::size_t k = 0; k < rings.size(); ++k) {
            ASSERT_EQ(rings[k].Length(), rings0[k].Length());
            for (unsigned v = 0; v < rings[k].Length(); ++v) {
              // Rounding of grid coordinates near 1e7 is about 2e-9.
              EXPECT_NEAR(rings[k][v].X - g[0], rings0[k][v].X, 1e-7);
              EXPECT_NEAR(rings[k][v].Y - g[1], rings0[k][v].Y, 1e-7);
              if (v + 1 < rings[k].Length()) {
                EXPECT_NEAR(rings[k].CurvatureAt(v), rings0[k].CurvatureAt(v), 1e-7);
              }
            }
          }
        }
      }
    }
  }
}

// The cadastral answers, with the exact shape of the result.
TEST(RegionOverlay, CadastralCasesGiveTheExpectedShapes) {
  for (const auto& g : Grid) {
    SCOPED_TRACE(g[0]);
    const double dx = g[0], dy = g[1];
    const auto at = [&](const RingSpec& s) { return Region(MakeRing(s, dx, dy)); };
    // Shared edge: one rectangle of four corners (the edge vanishes and
    // the straight runs through its ends are joined).
    const Region joined = at(Rect(0, 0, 10, 10)).Union(at(Rect(10, 0, 20, 10)));
    ASSERT_EQ(joined.PolygonCount(), 1u);
    EXPECT_EQ(joined.PolygonAt(0).Outer.Length(), 5u);
    EXPECT_TRUE(joined.PolygonAt(0).Holes.empty());
    EXPECT_NEAR(joined.Area(), 200.0, 1e-9 * 200);
    // Touching corners: two polygons.
    EXPECT_EQ(at(Rect(0, 0, 10, 10)).Union(at(Rect(10, 10, 20, 20))).PolygonCount(), 2u);
    // A region with itself.
    const Region a = at(Rect(0, 0, 10, 10));
    EXPECT_NEAR(a.Union(a).Area(), 100.0, 1e-7);
    EXPECT_EQ(a.Union(a).PolygonAt(0).Outer.Length(), 5u);
    EXPECT_NEAR(a.Intersection(a).Area(), 100.0, 1e-7);
    EXPECT_TRUE(a.Difference(a).IsEmpty());
    EXPECT_TRUE(a.SymDifference(a).IsEmpty());
    // Empty operands.
    EXPECT_NEAR(a.Union(Region()).Area(), 100.0, 1e-7);
    EXPECT_NEAR(Region().Union(a).Area(), 100.0, 1e-7);
    EXPECT_TRUE(a.Intersection(Region()).IsEmpty());
    EXPECT_TRUE(Region().Difference(a).IsEmpty());
    EXPECT_TRUE(Region().Union(Region()).IsEmpty());
    // A frame minus its inner part: a polygon with a hole.
    const Region frame = a.Difference(at(Rect(2, 2, 8, 8)));
    ASSERT_EQ(frame.PolygonCount(), 1u);
    EXPECT_EQ(frame.PolygonAt(0).Holes.size(), 1u);
    EXPECT_NEAR(frame.Area(), 64.0, 1e-7);
    // A hole touching the outer ring at a point stays a hole touching it.
    const Region notch = a.Difference(at({{0, 5}, {4, 3}, {4, 7}}));
    std::string why;
    EXPECT_TRUE(notch.IsValid(&why)) << why;
    EXPECT_NEAR(notch.Area(), 100.0 - 8.0, 1e-7);
    // Circles: the lens of two unit-radius-5 circles 6 apart keeps two
    // arcs of radius 5.
    const Region lens = at(Circle(0, 0, 5)).Intersection(at(Circle(6, 0, 5)));
    ASSERT_EQ(lens.PolygonCount(), 1u);
    const PolyArc& ring = lens.PolygonAt(0).Outer;
    EXPECT_EQ(ring.Length(), 3u);
    for (unsigned i = 0; i + 1 < ring.Length(); ++i) EXPECT_NEAR(ring.ArcAt(i).Radius(), 5.0, 1e-9);
    const double half = std::acos(3.0 / 5.0);
    EXPECT_NEAR(lens.Area(), 2 * (25 * half - 3 * 4), 1e-8);
  }
}

// A parcel cut into lots along straight lines and an arc gives the parcel
// back as one polygon: no vertex of the dissolve lies inside it.
TEST(RegionOverlay, UnionAllOfLotsGivesTheParcelBack) {
  for (const auto& g : Grid) {
    SCOPED_TRACE(g[0]);
    const double dx = g[0], dy = g[1];
    // The parcel: 0..30 x 0..20, its top side an arc bowing up by 2.
    std::vector<Region> lots;
    const double xs[] = {0, 10, 20, 30};
    for (int i = 0; i < 3; ++i) {
      // Lower lots: plain rectangles 0..10 high.
      lots.emplace_back(MakeRing(Rect(xs[i], 0, xs[i + 1], 10), dx, dy));
    }
    // The upper strip 10..20 with the arc on top, cut at x = 15: its arc
    // sides are the two halves of the arc through (0, 20), (15, 22),
    // (30, 20), radius r with (r - 2)^2 + 15^2 = r^2.
    const double r = (225.0 + 4.0) / 4.0;
    const double sag = r * (1 - std::cos(std::asin(15.0 / r) / 2.0));
    lots.emplace_back(MakeRing({{0, 10}, {15, 10}, {15, 22, -sag}, {0, 20}}, dx, dy));
    lots.emplace_back(MakeRing({{15, 10}, {30, 10}, {30, 20, -sag}, {15, 22}}, dx, dy));
    const Region parcel = Region::UnionAll(lots);
    std::string why;
    EXPECT_TRUE(parcel.IsValid(&why)) << why;
    ASSERT_EQ(parcel.PolygonCount(), 1u);
    EXPECT_TRUE(parcel.PolygonAt(0).Holes.empty());
    double sum = 0;
    for (const Region& l : lots) sum += l.Area();
    EXPECT_NEAR(parcel.Area(), sum, 1e-9 * sum);
    // Corners (0,0), (30,0), (30,20), (0,20) and the arc as one segment.
    const PolyArc& outer = parcel.PolygonAt(0).Outer;
    EXPECT_EQ(outer.Length(), 5u);
    for (unsigned v = 0; v + 1 < outer.Length(); ++v)
      EXPECT_NE(parcel.Contains(outer[v]), PointContainment::Inside);
    ExpectOnInputs(parcel, {&lots[0], &lots[1], &lots[2], &lots[3], &lots[4]});
  }
}

// Many overlapping arc-bounded pieces (as a buffer's capsules) dissolve
// into a valid region whose area matches sampling.
TEST(RegionOverlay, UnionAllOfOverlappingDiscs) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0.0, 40.0), ur(1.0, 6.0);
  for (const auto& g : Grid) {
    SCOPED_TRACE(g[0]);
    std::mt19937 local(11);
    std::vector<Region> discs;
    for (int k = 0; k < 60; ++k) {
      const double cx = std::round(u(local) * 4) / 4, cy = std::round(u(local) * 4) / 4;
      discs.emplace_back(MakeRing(Circle(cx, cy, std::round(ur(local) * 2) / 2), g[0], g[1]));
    }
    const Region all = Region::UnionAll(discs);
    std::string why;
    EXPECT_TRUE(all.IsValid(&why)) << why;
    std::uniform_real_distribution<double> sx(-6.0, 46.0);
    for (int k = 0; k < 400; ++k) {
      const Point3d p(sx(rng) + g[0], sx(rng) + g[1], 0.0);
      bool in = false, near = false;
      for (const Region& d : discs) {
        if (d.Distance(p) < 1e-3) near = true;
        if (d.Contains(p) == PointContainment::Inside) in = true;
      }
      if (near) continue;
      EXPECT_EQ(all.Contains(p) == PointContainment::Inside, in) << p.X << " " << p.Y;
    }
  }
}

// Two arc-sided pieces on one circle, touching at a vertex, and a lens over
// both: the union has a hole that touches its outer ring at a point inside
// an arc joined from the two pieces, where that ring's box along the arc is
// rounded just short of the hole's vertex (found by the fuzz target).
TEST(RegionOverlay, HoleTouchingAJoinedArcStaysAHole) {
  const RingSpec first = {{-2, -2, -0.58578643762690497}, {-4, 0}, {-3, -1.5}};
  const RingSpec second = {{-4, -4, -0.58578643762690497}, {-2, -2, -1}};
  const RingSpec lens = {{-3.6575875486381322, 1.4785992217898833}, {-4, -4, -0.82065482760290398}};
  for (const auto& g : Grid) {
    SCOPED_TRACE(g[0]);
    const Region a = Region::FromRings({MakeRing(first, g[0], g[1]), MakeRing(second, g[0], g[1])});
    const Region b(MakeRing(lens, g[0], g[1]));
    for (const Region& u : {a.Union(b), Region::UnionAll({Region(MakeRing(first, g[0], g[1])),
                                                         Region(MakeRing(second, g[0], g[1])), b})}) {
      std::string why;
      EXPECT_TRUE(u.IsValid(&why)) << why;
      ASSERT_EQ(u.PolygonCount(), 1u);
      EXPECT_EQ(u.PolygonAt(0).Holes.size(), 1u);
      ExpectContainment(Op::Union, u, a, b);
    }
  }
}

// A disc cut along a diameter by a rectangle whose corners lie off the
// circle by rounding (1e-10, as vertices made at grid coordinates do):
// the half circle kept is the circle's, not one bent to the corners'
// chord, whose sagitta moves by the square root of their offset.
TEST(RegionOverlay, HalfCircleThroughCornersOffByRounding) {
  const double r = 3.7, w = 6.0;
  for (const double off : {0.0, 1e-10, -1e-10}) {
    for (const double angle : {0.0, 0.46, 1.2}) {
      const double ux = std::cos(angle), uy = std::sin(angle);
      const double e = r + off;  // the corners' distance from the centre
      const RingSpec rect = {{-e * ux, -e * uy},
                             {e * ux, e * uy},
                             {e * ux - w * uy, e * uy + w * ux},
                             {-e * ux - w * uy, -e * uy + w * ux}};
      const double want = 2 * e * w + 0.5 * 3.141592653589793 * r * r;
      for (const auto& g : Grid) {
        SCOPED_TRACE(testing::Message() << "offset " << off << " angle " << angle << " at " << g[0]);
        const Region a(MakeRing(rect, g[0], g[1])), b(MakeRing(Circle(0, 0, r), g[0], g[1]));
        const Region u = a.Union(b);
        std::string why;
        EXPECT_TRUE(u.IsValid(&why)) << why;
        EXPECT_EQ(u.PolygonCount(), 1u);
        EXPECT_NEAR(u.Area(), want, 1e-9 * want);
        EXPECT_NEAR(b.Difference(a).Area(), 0.5 * 3.141592653589793 * r * r, 1e-9 * want);
        ExpectOnInputs(u, {&a, &b});
      }
    }
  }
}

// A disc whose vertex lies within the tolerance of a corner and whose
// circle grazes the nearly straight arc leaving that corner (overlapping
// it by 1e-8): the circles part just beyond the tolerance from the corner,
// nearer the disc's vertex. That point must stay a node though the vertex
// is snapped to the corner, or the two run along each other unjoined.
TEST(RegionOverlay, DiscGrazingACornerWithinTheTolerance) {
  const RingSpec side = {{0.49999999437568476, -4.0000749999995779, -0.00030000562499996823},
                         {0.49999999437568476, 4.0000749999995762},
                         {-1, 4},
                         {-1, -4}};
  for (const auto& g : Grid) {
    SCOPED_TRACE(g[0]);
    const Region a(MakeRing(side, g[0], g[1])), b(MakeRing(Circle(1, -4, 0.5), g[0], g[1]));
    for (const Region& u : {a.Union(b), Region::UnionAll({a, b})}) {
      std::string why;
      EXPECT_TRUE(u.IsValid(&why)) << why;
      EXPECT_EQ(u.PolygonCount(), 1u);
      const double want = a.Area() + b.Area();  // the lens is below 1e-11
      EXPECT_NEAR(u.Area(), want, 1e-9 * want);
      // (The disc's arcs end at the corner now: their circle moves by the
      // vertex's snap, so they are not checked against the input circle.)
      ExpectContainment(Op::Union, u, a, b);
    }
  }
}

// Points closer than the tolerance are one vertex, whichever way they come
// together: a vertex near a vertex of the other operand, the two ends of a
// segment shorter than the tolerance, a crossing near a vertex of a ring
// that takes no part in it. Each case is run beside its exact twin (the
// near point moved onto the other) and must give the same polygons with
// the same vertex counts.
TEST(RegionOverlay, PointsWithinTheToleranceAreOneVertex) {
  const double e = 0.4e-4;  // each offset; together below the tolerance (1e-4)
  struct Case {
    const char* name;
    Shape a, b, aExact, bExact;
  };
  const Case cases[] = {
      {"corner near a corner",
       {{Rect(0, 0, 10, 10)}},
       {{{{10 + e, 10 - e}, {20, 5}, {20, 20}, {5, 20}}}},
       {{Rect(0, 0, 10, 10)}},
       {{{{10, 10}, {20, 5}, {20, 20}, {5, 20}}}}},
      {"segment shorter than the tolerance",
       {{{{0, 0}, {10, 0}, {10, 10}, {10 - e, 10 + e}, {0, 10}}}},
       {{Rect(5, 5, 15, 15)}},
       {{Rect(0, 0, 10, 10)}},
       {{Rect(5, 5, 15, 15)}}},
      {"crossing near a vertex of another ring",
       {{Rect(0, 0, 10, 10)}},
       {{{{5, 8}, {7, 12}, {5, 12}}, {{5 - e, 10 + e}, {1, 14}, {1, 11}}}},
       {{Rect(0, 0, 10, 10)}},
       {{{{5, 8}, {7, 12}, {5, 12}}, {{5, 10}, {1, 14}, {1, 11}}}}},
  };
  const auto counts = [](const Region& r) {
    std::vector<unsigned> n;
    for (const RegionPolygon& p : r.Polygons()) {
      n.push_back(p.Outer.Length());
      for (const PolyArc& h : p.Holes) n.push_back(h.Length());
    }
    std::sort(n.begin(), n.end());
    return n;
  };
  for (const Case& c : cases) {
    for (const auto& g : Grid) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(g[0]));
      const Region a = c.a.At(g[0], g[1]), b = c.b.At(g[0], g[1]);
      const Region a0 = c.aExact.At(g[0], g[1]), b0 = c.bExact.At(g[0], g[1]);
      for (const Op op : AllOps) {
        SCOPED_TRACE(Name(op));
        const Region r = Apply(op, a, b), r0 = Apply(op, a0, b0);
        std::string why;
        EXPECT_TRUE(r.IsValid(&why)) << why;
        EXPECT_EQ(counts(r), counts(r0));
        // A point moved by the offsets moves the area by them times the
        // sides it ends (10 to 15 long).
        EXPECT_NEAR(r.Area(), r0.Area(), 30 * e);
      }
    }
  }
}

// Two arcs leaving one corner cross near it: the two pieces between the
// crossing and the corner bow apart by more than the tolerance, each by
// less than the straight limit of Arc. A ring carries both as the same
// chord, so they must be one edge: the symmetric difference put them in two
// polygons that ran along each other there.
TEST(RegionOverlay, ArcPiecesCarriedAsOneChordAreOneEdge) {
  const RingSpec a = {{-2.9494867235675741, -1.8989734471351483},
                      {-3.5, -3, -0.0071507391906922213},
                      {-3.2539466773550512, -3.0600823006193787, 0.0094231482483184189},
                      {-3.5, -3.5, -0.014075061014003859},
                      {-3.1065018930487502, -3.0690858089535871, -0.18244679304960321},
                      {-2.0805208504523032, -2.3936328435275716, -0.0053387827727829898},
                      {-1.954032522475023, -2.2844756081437327},
                      {-2.0242219402225574, -2.2318335448330817, -0.042246163982026262},
                      {-2.0341640786499875, -1.6211145618000167},
                      {-2.3528681572335475, -1.1961757903552701, 0.0020203829923646642},
                      {-2.2523388434732832, -1.2181880595490955, -0.012170506971300508},
                      {-2.5, -1},
                      {-2.5103268691507559, -1, -0.21280834972253423},
                      {-3.5, 1, -9.7951275216553348e-05},
                      {-2.9288770699500501, -1},
                      {-3, -1, 0.0068139962820918396},
                      {-2.9459698428251646, -1.4252915700443787, 0.0043214831671257656},
                      {-2.8369229534118858, -1.3217451472685298, -1.2291181069668638e-06},
                      {-2.7728824701700741, -1.5457649403401481},
                      {-2.8181818181818183, -1.6363636363636367},
                      {-2.9405845120923413, -1.544561615930744, 0.0046582886696343523}};
  const RingSpec b = {{-4, -2.5},
                      {-4, -4},
                      {-1, -4},
                      {1, -3, -0.99999999999999978},
                      {-1, -2.5, -0.24999999999999997},
                      {-3.5, -3.5, 0.00029999999999999997},
                      {-3, 2.5}};
  for (const auto& g : Grid) {
    SCOPED_TRACE(g[0]);
    const Region ra(MakeRing(a, g[0], g[1])), rb(MakeRing(b, g[0], g[1]));
    for (const Op op : AllOps) {
      SCOPED_TRACE(Name(op));
      std::string why;
      EXPECT_TRUE(Apply(op, ra, rb).IsValid(&why)) << why;
    }
  }
}

// a's bulging arc from (-3.43, -3.04) to (1, -3) cuts b's flat arc near
// (-3, -3.9), and the piece from there to b's corner at (-3, -4) bows by
// 4e-5: a ring carries it as a chord, and that chord crosses b's arc leaving
// the same corner, which the piece itself does not. The results are valid,
// and the same at the origin and translated. (The chord is not on b's arc:
// the area identities hold only to its lens.)
TEST(RegionOverlay, ArcPiecesFlatterThanTheStraightLimitAreChords) {
  const RingSpec a = {{-0.89323927394764713, -2.7633450907565438, -0.51532494264638939},
                      {1, 1, -0.86412460712394468},
                      {-3.3843186776169256, -2.5456903168903091, 0.00025257189511971375},
                      {-3.5, -2.5, -0.0069341326549162271},
                      {-3.4677205846347423, -2.8539966546638462, -0.00055553222285400106},
                      {-3.5, -3},
                      {-3.4291252042189853, -3.0354373978905071, -1.7339839846603649},
                      {1, -3},
                      {0.63101135282494303, -2.9538764191031177, 0.013156123254609749},
                      {-0.26116225944715055, -3.0495135488898732},
                      {0.16279069767441867, -2.8953488372093021}};
  const RingSpec b = {{-3.9029102029598901, -4.1214089867181665, -0.67606574784183504},
                      {-3.0112412725844839, -3.1591137549139896, 0.0027081977600745912},
                      {-3.000000116456718, -3.9997586944978476, -0.24999999999999994},
                      {-3.5, -4, 0.027715280109428947}};
  const Region a0(MakeRing(a, 0, 0)), b0(MakeRing(b, 0, 0));
  for (const auto& g : Grid) {
    SCOPED_TRACE(g[0]);
    const Region ra(MakeRing(a, g[0], g[1])), rb(MakeRing(b, g[0], g[1]));
    for (const Op op : AllOps) {
      SCOPED_TRACE(Name(op));
      const Region r = Apply(op, ra, rb);
      std::string why;
      EXPECT_TRUE(r.IsValid(&why)) << why;
      const Region r0 = Apply(op, a0, b0);
      EXPECT_EQ(r.RingCount(), r0.RingCount());
      EXPECT_NEAR(r.Area(), r0.Area(), 1e-9 * (ra.Area() + rb.Area()));
    }
    const double lens = 1e-5;
    EXPECT_NEAR(ra.Union(rb).Area() + ra.Intersection(rb).Area(), ra.Area() + rb.Area(), lens);
  }
}

// MakeValid merges polygons of one region that overlap or share edges,
// through the overlay; a valid region keeps its rings.
TEST(RegionOverlay, MakeValidMergesOverlappingPolygons) {
  struct Case {
    const char* name;
    std::vector<RingSpec> rings;
    unsigned polygons;
    double area;
  };
  const Case cases[] = {
      {"overlapping squares", {Rect(0, 0, 10, 10), Rect(5, 5, 15, 15)}, 1, 175.0},
      {"parcels sharing an edge", {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)}, 1, 200.0},
      {"discs overlapping", {Circle(0, 0, 5), Circle(6, 0, 5)}, 1,
       2 * Pi * 25 - 2 * (25 * std::acos(0.6) - 12)},
      {"apart, already valid", {Rect(0, 0, 10, 10), Rect(20, 0, 30, 10)}, 2, 200.0},
  };
  for (const Case& c : cases)
    for (const auto& g : Grid) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(g[0]));
      std::vector<PolyArc> rings;
      for (const RingSpec& r : c.rings) rings.push_back(MakeRing(r, g[0], g[1]));
      const Region given = Region::FromRings(rings);
      const Region fixed = given.MakeValid();
      std::string why;
      EXPECT_TRUE(fixed.IsValid(&why)) << why;
      EXPECT_EQ(fixed.PolygonCount(), c.polygons);
      EXPECT_NEAR(fixed.Area(), c.area, 1e-9 * c.area);
      if (given.IsValid()) {
        // Kept as given: the very same vertices.
        const std::vector<PolyArc> before = given.Rings(), after = fixed.Rings();
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t k = 0; k < before.size(); ++k) EXPECT_EQ(after[k].Length(), before[k].Length());
      }
    }
}

// Point touches that would cut a polygon's interior apart: the overlay
// gives such a shape as separate polygons, one for each part.
TEST(RegionOverlay, TouchesThatDisconnectTheInteriorGiveSeparatePolygons) {
  struct Case {
    const char* name;
    std::vector<RingSpec> holes;  // in the square 0..10
    bool connected;
  };
  const Case cases[] = {
      {"hole touching the outer ring once", {{{0, 5}, {5, 2}, {6, 5}, {5, 8}}}, true},
      {"hole touching the outer ring twice", {{{0, 5}, {5, 2}, {10, 5}, {5, 8}}}, false},
      {"holes touching each other once", {{{1, 5}, {3, 3}, {5, 5}, {3, 7}}, {{5, 5}, {7, 3}, {9, 5}, {7, 7}}},
       true},
      {"holes touching each other and the outer ring", {{{0, 5}, {3, 3}, {5, 5}, {3, 7}}, {{5, 5}, {7, 3}, {10, 5}, {7, 7}}},
       false},
  };
  for (const Case& c : cases)
    for (const auto& g : Grid) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(g[0]));
      const PolyArc outer = MakeRing(Rect(0, 0, 10, 10), g[0], g[1]);
      std::vector<PolyArc> holes;
      std::vector<Region> cut;
      for (const RingSpec& h : c.holes) {
        holes.push_back(MakeRing(h, g[0], g[1]));
        cut.emplace_back(holes.back());
      }
      std::string why;
      const Region made = Region(outer).Difference(Region::UnionAll(cut));
      EXPECT_TRUE(made.IsValid(&why)) << why;
      EXPECT_EQ(made.PolygonCount(), c.connected ? 1u : 2u);
      EXPECT_NEAR(made.Area(), Region(outer, holes).Area(), 1e-9);
    }
}

TEST(RegionOverlay, ClipKeepsStationsAndArcs) {
  for (const auto& g : Grid) {
    SCOPED_TRACE(g[0]);
    const double dx = g[0], dy = g[1];
    const Region square(MakeRing(Rect(0, 0, 10, 10), dx, dy));
    // A road from (-5, 5) to (15, 5): inside from 5 to 15 along it.
    PolyArc road;
    road.Append(Point3d(-5 + dx, 5 + dy, 0), 0.0, false);
    road.Append(Point3d(15 + dx, 5 + dy, 0), 0.0, false);
    RegionClip c = square.Clip(road);
    ASSERT_EQ(c.Inside.size(), 1u);
    ASSERT_EQ(c.Outside.size(), 2u);
    EXPECT_TRUE(c.Boundary.empty());
    EXPECT_NEAR(c.Inside[0].From, 5.0, 1e-9);
    EXPECT_NEAR(c.Inside[0].To, 15.0, 1e-9);
    EXPECT_NEAR(c.Outside[0].From, 0.0, 1e-9);
    EXPECT_NEAR(c.Outside[1].To, 20.0, 1e-9);
    EXPECT_NEAR(c.Inside[0].Chain[0].X - dx, 0.0, 1e-9);
    // A chain running along an edge and then inside, with an arc.
    PolyArc along;
    along.Append(Point3d(-2 + dx, 0 + dy, 0), 0.0, false);
    along.Append(Point3d(4 + dx, 0 + dy, 0), 0.0, false);
    along.Append(Point3d(8 + dx, 0 + dy, 0), 1.0, false);  // bows to the left, into the square
    c = square.Clip(along);
    ASSERT_EQ(c.Outside.size(), 1u);
    ASSERT_EQ(c.Boundary.size(), 1u);
    ASSERT_EQ(c.Inside.size(), 1u);
    EXPECT_NEAR(c.Boundary[0].From, 2.0, 1e-9);
    EXPECT_NEAR(c.Boundary[0].To, 6.0, 1e-9);
    const Arc arc = c.Inside[0].Chain.ArcAt(0);
    EXPECT_NEAR(arc.curvature, 1.0, 1e-12);
    EXPECT_NEAR(c.Inside[0].To - c.Inside[0].From, arc.Length(), 1e-9);
    // A circle road through a circle region: the arcs keep their circle.
    const Region disc(MakeRing(Circle(0, 0, 5), dx, dy));
    PolyArc ring = MakeRing(Circle(5, 0, 5), dx, dy);
    // It starts at the disc's centre: the inside part is cut at the
    // chain's ends into two pieces (stations run along the input).
    c = disc.Clip(ring);
    ASSERT_EQ(c.Inside.size(), 2u);
    ASSERT_EQ(c.Outside.size(), 1u);
    double total = 0;
    for (const auto* list : {&c.Inside, &c.Outside, &c.Boundary})
      for (const ClipPiece& p : *list) {
        total += p.To - p.From;
        for (unsigned i = 0; i + 1 < p.Chain.Length(); ++i)
          EXPECT_NEAR(p.Chain.ArcAt(i).Radius(), 5.0, 1e-8);
      }
    EXPECT_NEAR(total, ring.GeomLength(), 1e-8);
    // The inside third of the circle: 120 degrees.
    EXPECT_NEAR(c.Inside[0].From, 0.0, 1e-12);
    EXPECT_NEAR(c.Inside[1].To, ring.GeomLength(), 1e-8);
    EXPECT_NEAR(c.Inside[0].To - c.Inside[0].From + c.Inside[1].To - c.Inside[1].From,
                2 * Pi * 5 / 3, 1e-8);
    // Outside an empty region.
    c = Region().Clip(road);
    ASSERT_EQ(c.Outside.size(), 1u);
    EXPECT_NEAR(c.Outside[0].To, 20.0, 1e-9);
  }
}

}  // namespace

// The overlay keeps working arrays for the thread's next one: nothing of an
// earlier overlay (larger, with arcs, a clip, a many-region union) may show
// in a later answer, to the last bit.
TEST(RegionOverlay, AnOverlayCarriesNothingIntoTheNext) {
  const auto bits = [](const Region& r) {
    std::vector<double> out;
    for (const PolyArc& ring : r.Rings())
      for (unsigned i = 0; i < ring.Length(); ++i) {
        out.push_back(ring[i].X);
        out.push_back(ring[i].Y);
        if (i + 1 < ring.Length()) out.push_back(ring.CurvatureAt(i));
      }
    return out;
  };
  const double dx = 512000.0, dy = 6812000.0;
  const auto region = [&](const std::vector<RingSpec>& rings) {
    std::vector<PolyArc> r;
    for (const RingSpec& spec : rings) r.push_back(MakeRing(spec, dx, dy));
    return Region::FromRings(r);
  };
  const Region a = region({Rect(0, 0, 10, 10), CircleNS(5, 5, 2)});
  const Region b = region({CircleNS(10, 5, 4)});
  const std::vector<double> first = bits(a.Union(b));
  ASSERT_FALSE(first.empty());
  // A larger overlay in between: a wavy outline of many arcs against a disc.
  RingSpec wavy;
  for (int i = 0; i < 400; ++i) {
    const double t = 6.283185307179586 * i / 400;
    const double r = 30.0 + 2.0 * std::sin(13 * t);
    wavy.push_back({r * std::cos(t), r * std::sin(t), (i % 2 ? 0.05 : -0.05)});
  }
  const Region big = region({wavy});
  const Region disc = region({CircleNS(20, 0, 15)});
  EXPECT_FALSE(big.SymDifference(disc).IsEmpty());
  PolyArc road;
  road.Append(Point3d(-40 + dx, 1 + dy, 0), 0.0, false);
  road.Append(Point3d(40 + dx, 1 + dy, 0), 0.0, false);
  EXPECT_FALSE(big.Clip(road).Inside.empty());
  EXPECT_FALSE(Region::UnionAll({a, b, big, disc}).IsEmpty());
  EXPECT_EQ(bits(a.Union(b)), first);
}
