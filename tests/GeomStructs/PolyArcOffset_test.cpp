// PolyArc offset, crossings and split: the worked cases, offsets of
// tangent-continuous chains and rings checked point by point against the
// source (every point at plan distance |d|), degenerate input, and seeded
// random sweeps (the cases they once found are kept as named tests).
#include "GeomStructs/PolyArcTestShapes.h"
#include "support/TestSupport.h"

#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/Kel/KelExceptions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using KelLib::Arc;
using KelLib::Line;
using KelLib::Point3d;
using KelLibTest::kPi;
using KelLib::PolyArc;
using KelLib::PolyLine;
using KelLibTest::kGridShift;

PolyArc Make(const std::vector<Point3d>& pts, const std::vector<double>& curvatures = {}) {
  PolyArc pa;
  for (std::size_t i = 0; i < pts.size(); ++i)
    pa.Append(pts[i], i == 0 || curvatures.empty() ? 0.0 : curvatures[i - 1], false);
  return pa;
}

// Vertices and points sampled along every offset segment lie at plan
// distance |d| from the source. 1e-7: the crossings are solved in local
// coordinates; what remains is the rounding of centres and square roots.
void ExpectAtDistance(const PolyArc& source, const PolyArc& offset, double d, double tol = 1e-7) {
  ASSERT_GE(offset.Length(), 2u);
  for (unsigned i = 0; i < offset.Length(); ++i)
    EXPECT_NEAR(std::fabs(d), source.Distance(offset[i]), tol) << "vertex " << i;
  const double len = offset.GeomLength();
  for (int k = 0; k <= 200; ++k) {
    const Point3d q = offset.InterpolateDist(len * k / 200.0);
    EXPECT_NEAR(std::fabs(d), source.Distance(q), tol) << "sample " << k;
  }
}

// Offset and split points near the origin come from a few square roots and
// quotients of coordinates below 20: 1e-9 is far above their rounding. The
// ends of a chain moved to the grid are the moved ends themselves.
constexpr double kOffsetRounding = 1e-9;

using KelLibTest::ExpectPlanPointNear;

TEST(PolyArcOffset, StraightChains) {
  const PolyArc line = Make({{0, 0, 0}, {10, 0, 0}});
  const PolyArc left = line.Offset(1);
  ASSERT_EQ(2u, left.Length());
  ExpectPlanPointNear({0, 1, 0}, left[0], kOffsetRounding);
  ExpectPlanPointNear({10, 1, 0}, left[1], kOffsetRounding);
  const PolyArc right = line.Offset(-1);
  ExpectPlanPointNear({0, -1, 0}, right[0], kOffsetRounding);
  ExpectPlanPointNear({10, -1, 0}, right[1], kOffsetRounding);

  const PolyArc corner = Make({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  const PolyArc inner = corner.Offset(1);
  ASSERT_EQ(3u, inner.Length());
  ExpectPlanPointNear({0, 1, 0}, inner[0], kOffsetRounding);
  ExpectPlanPointNear({9, 1, 0}, inner[1], kOffsetRounding);
  ExpectPlanPointNear({9, 10, 0}, inner[2], kOffsetRounding);
  EXPECT_FALSE(inner.HasCurves());

  // Collinear segments: the vertex moves sideways by d.
  const PolyArc collinear = Make({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
  const PolyArc moved = collinear.Offset(2);
  ASSERT_EQ(3u, moved.Length());
  ExpectPlanPointNear({5, 2, 0}, moved[1], kOffsetRounding);
  // The same along a vertical (no slope) line.
  const PolyArc vertical = Make({{0, 0, 0}, {0, 5, 0}, {0, 10, 0}}).Offset(2);
  ASSERT_EQ(3u, vertical.Length());
  ExpectPlanPointNear({-2, 5, 0}, vertical[1], kOffsetRounding);
  // Heights come from the source vertices.
  const PolyArc high = Make({{0, 0, 3}, {10, 0, 4}}).Offset(1);
  EXPECT_EQ(3.0, high[0].Z);
  EXPECT_EQ(4.0, high[1].Z);
}

TEST(PolyArcOffset, ArcKeepsItsCentre) {
  const Arc bow(2.0, Line(Point3d(0, 0, 0), Point3d(10, 0, 0)));  // centre (5, -5.25), r 7.25
  for (const Point3d& shift : {Point3d(), kGridShift}) {
    PolyArc pa(bow);
    pa.Move(shift);
    for (double d : {1.0, -1.0}) {
      SCOPED_TRACE(d);
      const PolyArc off = pa.Offset(d);
      ASSERT_EQ(2u, off.Length());
      const Arc a = off.ArcAt(0);
      ExpectPlanPointNear(Point3d(5, -5.25, 0) + shift, a.Center(), 1e-8);
      EXPECT_NEAR(7.25 + d, a.Radius(), 1e-9);
      EXPECT_GT(a.Curvature(), 0.0);
      ExpectAtDistance(pa, off, d);
    }
  }
}

TEST(PolyArcOffset, TangentChainsStayAtTheDistance) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    const KelLibTest::BulgeChain chain = KelLibTest::RandomAlignment(seed);
    for (const Point3d& shift : {Point3d(), kGridShift}) {
      const PolyArc pa = chain.Build(shift);
      for (double d : {1.5, -3.5, 20.0}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " d " + std::to_string(d) +
                     (shift.X != 0 ? " on the grid" : ""));
        const PolyArc off = pa.Offset(d);
        // Every arc has a radius of 40 or more: the offset never collapses.
        EXPECT_EQ(pa.Length(), off.Length());
        ExpectAtDistance(pa, off, d, shift.X != 0 ? 1e-7 : 1e-8);
        // On the side asked for: left of travel for a positive distance.
        const Point3d mid = off.InterpolateDist(off.GeomLength() / 2);
        EXPECT_EQ(d > 0 ? -1 : 1, pa.Side(mid));
      }
    }
  }
}

TEST(PolyArcOffset, ClosedRingsGoInwardAndStayClosed) {
  const double w = 40, h = 25, r = 6, d = 2;
  const KelLibTest::BulgeChain rect = KelLibTest::RoundedRectangle(w, h, r);
  const double want = (w - 2 * d) * (h - 2 * d) - (4 - kPi) * (r - d) * (r - d);
  for (const Point3d& shift : {Point3d(), kGridShift}) {
    for (bool reversed : {false, true}) {
      for (double dist : {d, -d}) {
        SCOPED_TRACE(std::string(reversed ? "clockwise" : "counterclockwise") + " " +
                     std::to_string(dist));
        PolyArc pa = rect.Build(shift);
        if (reversed) pa.Reverse();
        const PolyArc off = pa.Offset(dist);
        EXPECT_TRUE(off.IsClosed());
        EXPECT_EQ(pa.Length(), off.Length());
        EXPECT_NEAR(want, off.Area(), 1e-9 * want);
        EXPECT_EQ(pa.GoesClockwise(), off.GoesClockwise());
        ExpectAtDistance(pa, off, d);
      }
    }
  }
  // A whole circle of two half circles: a smaller circle.
  PolyArc circle = Make({{-5, 0, 0}, {5, 0, 0}, {-5, 0, 0}});
  circle.SetBulgeAt(0, -1);
  circle.SetBulgeAt(1, -1);
  const PolyArc inner = circle.Offset(1.5);
  EXPECT_TRUE(inner.IsClosed());
  EXPECT_NEAR(kPi * 3.5 * 3.5, inner.Area(), 1e-9);
  ExpectAtDistance(circle, inner, 1.5);
}

TEST(PolyArcOffset, ShrunkArcsThatNoLongerMeetGetAHalfCircle) {
  // Two bumps, clockwise half circles of radius 5, meeting in a cusp at
  // (10, 0). Offset to the right (towards both centres) by 1 the circles of
  // radius 4 no longer meet: a half circle of radius 1 under the cusp.
  PolyArc bumps = Make({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  bumps.SetBulgeAt(0, -1);
  bumps.SetBulgeAt(1, -1);
  const PolyArc off = bumps.Offset(-1);
  ASSERT_EQ(4u, off.Length());
  ExpectPlanPointNear({1, 0, 0}, off[0], kOffsetRounding);
  ExpectPlanPointNear({9, 0, 0}, off[1], kOffsetRounding);
  ExpectPlanPointNear({11, 0, 0}, off[2], kOffsetRounding);
  ExpectPlanPointNear({19, 0, 0}, off[3], kOffsetRounding);
  EXPECT_NEAR(4.0, off.CurvatureAt(0), 1e-9);
  EXPECT_EQ(-1.0, off.CurvatureAt(1));
  EXPECT_NEAR(4.0, off.CurvatureAt(2), 1e-9);
  ExpectAtDistance(bumps, off, 1.0);
}

TEST(PolyArcOffset, DegenerateInput) {
  EXPECT_EQ(0u, PolyArc().Offset(1).Length());
  EXPECT_EQ(0u, Make({{1, 1, 0}}).Offset(1).Length());
  EXPECT_EQ(0u, Make({{1, 1, 0}, {1, 1 + 1e-8, 0}}).Offset(1).Length());
  const PolyArc pa = Make({{0, 0, 0}, {10, 0, 0}}, {2});
  EXPECT_THROW(pa.Offset(std::numeric_limits<double>::quiet_NaN()), KelLib::KelExpRange);
  EXPECT_THROW(pa.Offset(std::numeric_limits<double>::infinity()), KelLib::KelExpRange);
  // Below the coincidence tolerance: an unchanged copy.
  const PolyArc same = pa.Offset(0.00005);
  ASSERT_EQ(2u, same.Length());
  EXPECT_EQ(2.0, same.CurvatureAt(0));
  // Vertices closer than 1e-7 are one vertex; the zero-length arc goes.
  const PolyArc dup = Make({{0, 0, 0}, {0, 1e-8, 0}, {10, 0, 0}}, {5, 2});
  const PolyArc a = dup.Offset(1), b = pa.Offset(1);
  ASSERT_EQ(b.Length(), a.Length());
  for (unsigned i = 0; i < a.Length(); ++i) ExpectPlanPointNear(b[i], a[i], 1e-12);
  // A major arc (|bulge| > 1) keeps its centre too.
  PolyArc major = Make({{0, 0, 0}, {10, 0, 0}});
  major.SetBulgeAt(0, 2.5);
  ExpectAtDistance(major, major.Offset(1), 1);
  ExpectAtDistance(major, major.Offset(-1), 1);
  // Not-a-number vertices give some answer, never undefined behaviour.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  (void)Make({{0, 0, 0}, {nan, 5, 0}, {10, 0, 0}}, {1, 1}).Offset(1);
  (void)Make({{nan, 0, 0}, {10, 0, 0}, {10, 10, 0}}, {1, nan}).Offset(1);
}

// Random polyarcs of every kind (bulges beyond half circles, near-duplicate
// vertices, closed and open, tiny and large distances): the operations run
// to the end without undefined behaviour (the sanitizers watch), crossing
// points lie on both paths, and finite input gives finite output.
TEST(PolyArcOffset, RandomSweep) {
  std::mt19937 rng(20261223);
  std::uniform_real_distribution<double> coord(-50, 50), bulge(-3, 3), unit(0, 1);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    PolyArc pa, other;
    const int n = 2 + static_cast<int>(unit(rng) * 8);
    for (int k = 0; k < n; ++k) {
      Point3d p(coord(rng), coord(rng), 0);
      if (k > 0 && unit(rng) < 0.15) p = pa[pa.Length() - 1] + Point3d(1e-8, 0, 0);
      pa.Append(p, 0, false);
      other.Append(Point3d(coord(rng), coord(rng), 0), 0, false);
    }
    if (unit(rng) < 0.3) pa.MakeClosed();
    for (unsigned i = 0; i + 1 < pa.Length(); ++i)
      if (unit(rng) < 0.6) pa.SetBulgeAt(i, bulge(rng));
    for (unsigned i = 0; i + 1 < other.Length(); ++i)
      if (unit(rng) < 0.6) other.SetBulgeAt(i, bulge(rng));
    const double dist = (unit(rng) - 0.5) * (unit(rng) < 0.2 ? 200 : 10);
    const PolyArc off = pa.Offset(dist);
    for (unsigned i = 0; i < off.Length(); ++i) {
      EXPECT_TRUE(std::isfinite(off[i].X) && std::isfinite(off[i].Y));
      if (i + 1 < off.Length()) {
        EXPECT_TRUE(std::isfinite(off.CurvatureAt(i)));
      }
    }
    KelLib::Array<int> indices;
    const KelLib::Point3dArrayBase<Point3d> x = pa.CrossingPoints(other, &indices);
    ASSERT_EQ(x.Length(), indices.Length());
    for (unsigned k = 0; k < x.Length(); ++k) {
      // The crossing point lies on the arc it was found on and on `other`;
      // the tolerance allows for the chord band near arc ends.
      const Arc seg = pa.ArcAt(static_cast<unsigned>(indices[k]));
      EXPECT_LT(seg.SegmOfArcDistance(x[k], nullptr), 1e-6);
      EXPECT_LT(other.Distance(x[k]), 1e-6);
    }
    (void)pa.PointInPoly(Point3d(coord(rng), coord(rng), 0), true, true);
    (void)pa.NearestArc(Point3d(coord(rng), coord(rng), 0), nullptr, nullptr, nullptr);
  }
}

TEST(PolyArcCrossings, ArcsAndPolyarcs) {
  // Segment 2 is crossed twice by a wide arc.
  const PolyArc pa = Make({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  const Arc across(-3.0, Line(Point3d(-1, 12, 0), Point3d(11, 12, 0)));  // dips to y = 9
  KelLib::Array<int> indices;
  const auto x = pa.CrossingPoints(across, &indices);
  ASSERT_EQ(2u, x.Length());
  EXPECT_EQ(2, indices[0]);
  EXPECT_EQ(2, indices[1]);
  for (unsigned k = 0; k < 2; ++k) EXPECT_NEAR(10.0, x[k].Y, 1e-9);
  // The same far out on the grid.
  PolyArc far = pa;
  far.Move(kGridShift);
  Arc farAcross = across;
  farAcross.Move(kGridShift);
  KelLib::Array<int> farIndices;
  const auto fx = far.CrossingPoints(farAcross, &farIndices);
  ASSERT_EQ(2u, fx.Length());
  for (unsigned k = 0; k < 2; ++k) {
    EXPECT_EQ(indices[k], farIndices[k]);
    EXPECT_NEAR(x[k].X, fx[k].X - kGridShift.X, 1e-8);
    EXPECT_NEAR(x[k].Y, fx[k].Y - kGridShift.Y, 1e-8);
  }

  // Crossing itself finds the shared vertices of neighbouring segments.
  KelLib::Array<int> self;
  const auto own = pa.CrossingPoints(pa, &self);
  bool sawB = false;
  for (unsigned k = 0; k < own.Length(); ++k) sawB = sawB || own[k] == Point3d(10, 0, 0);
  EXPECT_TRUE(sawB);

  KelLib::Array<int> untouched;
  untouched.Append(7);
  EXPECT_EQ(0u, PolyArc().CrossingPoints(across, &untouched).Length());
  EXPECT_EQ(0u, Make({{1, 1, 0}}).CrossingPoints(pa, &untouched).Length());
  EXPECT_EQ(1u, untouched.Length());
  // The chords' crossings with a line stay available.
  EXPECT_EQ(1u, pa.CrossingPoints(Line(Point3d(5, -1, 0), Point3d(5, 1, 0)), nullptr, false, 0).Length());
}

TEST(PolyArcSplit, ChordsAlongTheArcs) {
  const PolyArc two = Make({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  const PolyLine s = two.Split(0.5, false);
  ASSERT_EQ(4u, s.Length());
  ExpectPlanPointNear({10, 0, 0}, s[1], kOffsetRounding);
  ExpectPlanPointNear({10, 0, 0}, s[2], kOffsetRounding);
  EXPECT_EQ(2u, Make({{0, 0, 0}, {1, 0, 0}}).Split(1000, false).Length());
  EXPECT_EQ(0u, Make({{0, 0, 0}}).Split(1, false).Length());

  // An arc run either way is split from its start; every vertex on the arc.
  for (double b : {0.6, -0.6}) {
    SCOPED_TRACE(b);
    PolyArc pa = Make({{0, 0, 0}, {10, 0, 0}, {20, 5, 0}});
    pa.SetBulgeAt(0, b);
    for (const Point3d& shift : {Point3d(), kGridShift}) {
      PolyArc moved = pa;
      moved.Move(shift);
      const PolyLine chords = moved.Split(0.25, false);
      ExpectPlanPointNear(Point3d(0, 0, 0) + shift, chords[0], kOffsetRounding);
      ExpectPlanPointNear(Point3d(20, 5, 0) + shift, chords[chords.Length() - 1],
                          kOffsetRounding);
      const Arc arc = moved.ArcAt(0);
      for (unsigned k = 0; k + 2 < chords.Length(); ++k)
        EXPECT_NEAR(arc.Radius(), chords[k].DistanceToXY(arc.Center()), 1e-8);
    }
  }
}

}  // namespace

namespace {

// Found by fuzzing: crossings on a long, nearly straight arc (radius about
// 1.6e7) and a major arc; every point lies on both paths. Within the
// coincidence tolerance: the circle crossing of a radius of 1.6e7 is good to
// a few 1e-5 only (an angle from acos, times the radius).
TEST(PolyArcCrossings, NearlyStraightArcAgainstAMajorArc) {
  PolyArc a = Make({{497.9375, -283.21875, 0},
                    {0, 0.15625, 0},
                    {3.984375, 0.296875, 0},
                    {-2.0625, -0.015625, 0},
                    {499.984375, -0.015625, 0}},
                   {19.970703125, -0.001953125, -0.001953125, -0.001953125});
  a.MakeClosed();
  const PolyArc b = Make({{-0.015625, -160.015625, 0}, {425.421875, 76, 0}, {-160.015625, -290.296875, 0}},
                         {-0.001953125, 53.177734375});
  KelLib::Array<int> indices;
  const auto x = a.CrossingPoints(b, &indices);
  ASSERT_EQ(4u, x.Length());
  for (unsigned k = 0; k < x.Length(); ++k) {
    EXPECT_LT(a.Distance(x[k]), KelLib::CoincidenceTolerance);
    EXPECT_LT(b.Distance(x[k]), KelLib::CoincidenceTolerance);
  }
}

}  // namespace
