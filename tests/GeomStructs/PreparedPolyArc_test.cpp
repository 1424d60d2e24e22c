// The prepared polyarc against the plain operations: over random outlines
// and alignments (wavy rings, tangent road chains with heights, chains on a
// coarse grid with major arcs and shared vertices, nearly straight long
// arcs, a circle of two halves), at the origin and at grid coordinates,
// with points at random, on vertices, on arcs, at arc centres and just
// inside and outside the tolerance bands, every answer must be the plain
// answer bit for bit.
#include <kellib/GeomStructs/PreparedPolyArc.h>

#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/detail/PolyArcQuerySteps.h>
#include <kellib/Kel/KelExceptions.h>

#include "GeomStructs/PlainLoops.h"
#include "GeomStructs/PolyArcTestShapes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using KelLib::Array;
using KelLib::Point3d;
using KelLib::PointContainment;
using KelLib::PolyArc;
using KelLib::PreparedPolyArc;
using KelLib::StationOffsetResult;
using KelLibTest::ExpectSameBits;
using KelLibTest::kGridShift;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A walk on a grid of 5 m cells: shared and touching vertices, level and
// upright chords, bulges up to 2 (arcs larger than a half circle).
PolyArc GridChain(std::mt19937& rng, unsigned n, const Point3d& at) {
  std::uniform_int_distribution<int> cell(0, 12);
  const double bulges[] = {0.0, 0.0, 0.2, -0.2, 1.0, -1.0, 2.0, -0.5};
  std::uniform_int_distribution<int> pick(0, 7);
  PolyArc pa;
  for (unsigned i = 0; i < n; ++i)
    pa.Append(Point3d(at.X + 5.0 * cell(rng), at.Y + 5.0 * cell(rng), 0.5 * i), 0.0, false);
  pa.MakeClosed();
  for (unsigned i = 0; i + 1 < pa.Length(); ++i)
    if (pa[i].DistanceToXY(pa[i + 1]) > 0) pa.SetBulgeAt(i, bulges[pick(rng)]);
  return pa;
}

// A long chain of nearly straight arcs (curvature just above the bent
// limit on chords of 150 … 250: radii of tens of kilometres).
PolyArc NearlyStraight(std::mt19937& rng, unsigned n, const Point3d& at) {
  std::uniform_real_distribution<double> len(150.0, 250.0), turn(-0.3, 0.3);
  PolyArc pa;
  Point3d p = at;
  double heading = 0.4;
  pa.Append(p, 0.0, false);
  for (unsigned i = 0; i < n; ++i) {
    heading += turn(rng);
    const double l = len(rng);
    p = Point3d(p.X + l * std::cos(heading), p.Y + l * std::sin(heading), p.Z + 0.1);
    pa.Append(p, 0.0, false);
    pa.SetCurvatureAt(i, (i % 2 == 0 ? 1.0 : -1.0) * 1.5e-4);
  }
  return pa;
}

PolyArc WithHeights(PolyArc pa) {
  for (unsigned i = 0; i < pa.Length(); ++i) pa[i].Z = 100.0 + 0.3 * i;
  return pa;
}

struct Shape {
  std::string name;
  PolyArc chain;
};

std::vector<Shape> Shapes() {
  std::vector<Shape> out;
  // The origin, a survey grid, and a northing near 1e7.
  const Point3d& farNorth = KelLibTest::kFarNorthShift;
  for (const Point3d& at : {Point3d(), kGridShift, farNorth}) {
    const std::string where =
        at.X == 0 ? " at origin" : (at.Y == farNorth.Y ? " far north" : " at grid");
    std::mt19937 rng(at.X == 0 ? 31u : (at.Y == farNorth.Y ? 33u : 32u));
    out.push_back({"ring" + where, KelLibTest::RandomRing(5, 400).Build(at)});
    out.push_back({"alignment" + where, WithHeights(KelLibTest::RandomAlignment(6, 150).Build(at))});
    out.push_back({"grid" + where, GridChain(rng, 150, at)});
    out.push_back({"nearly straight" + where, NearlyStraight(rng, 60, at)});
    out.push_back({"rounded rectangle" + where, KelLibTest::RoundedRectangle(40, 20, 5).Build(at)});
    PolyArc circle;  // two half circles
    circle.Append(at + Point3d(-10, 0, 0), 0.0, false);
    circle.Append(at + Point3d(10, 0, 0), 0.0, false);
    circle.Append(at + Point3d(-10, 0, 0), 0.0, false);
    circle.SetBulgeAt(0, 1.0);
    circle.SetBulgeAt(1, 1.0);
    out.push_back({"circle" + where, circle});
  }
  return out;
}

// Points that probe the answers where they change: random, every vertex, on
// the arcs, at the arcs' centres, and beside vertices and arcs at distances
// just inside and outside the coincidence tolerance and the winding band.
std::vector<Point3d> Probes(const PolyArc& pa, std::mt19937& rng) {
  std::vector<Point3d> pts;
  const KelLib::BoundingBox box = pa.GetBoundingBox();
  std::uniform_real_distribution<double> ux(box.MinX - 5, box.MaxX + 5),
      uy(box.MinY - 5, box.MaxY + 5), t(0.0, 1.0);
  for (int k = 0; k < 250; ++k) pts.emplace_back(ux(rng), uy(rng), 0.0);
  const double near[] = {0.0, 4e-8, -6e-8, 0.99e-4, 1.01e-4, -0.99e-4, -1.01e-4, 0.3};
  std::uniform_int_distribution<int> pick(0, 7);
  const double total = 0.999 * pa.GeomLength();
  for (unsigned i = 0; i + 1 < pa.Length(); i += 2) {
    pts.push_back(pa[i]);
    pts.emplace_back(pa[i].X + near[pick(rng)], pa[i].Y + near[pick(rng)], 0);
    if (pa.IsBent(i)) pts.push_back(pa.ArcAt(i).Center());
  }
  // On and about the sides of the box, which arcs bulging beyond their
  // vertices set: the bounds test decides there.
  for (int k = 0; k < 40; ++k) {
    const double x = box.MinX + t(rng) * (box.MaxX - box.MinX);
    const double y = box.MinY + t(rng) * (box.MaxY - box.MinY);
    const double o = near[pick(rng)];
    pts.emplace_back(double(box.MinX) - o, y, 0.0);
    pts.emplace_back(double(box.MaxX) + o, y, 0.0);
    pts.emplace_back(x, double(box.MinY) - o, 0.0);
    pts.emplace_back(x, double(box.MaxY) + o, 0.0);
  }
  if (total > 0)
    for (int k = 0; k < 150; ++k) {
      const double s = t(rng) * total;
      pts.push_back(pa.PointAt(s, 0.0));
      pts.push_back(pa.PointAt(s, near[pick(rng)]));
    }
  return pts;
}

void ExpectSameStation(const StationOffsetResult& got, const StationOffsetResult& want) {
  EXPECT_EQ(want.Segment, got.Segment);
  EXPECT_EQ(want.Perpendicular, got.Perpendicular);
  EXPECT_TRUE(SameBits(want.Station, got.Station)) << want.Station << " vs " << got.Station;
  EXPECT_TRUE(SameBits(want.Offset, got.Offset)) << want.Offset << " vs " << got.Offset;
  ExpectSameBits(got.Foot, want.Foot);
}

// The k nearest segments by walking them all (the distance of Distance).
std::vector<std::pair<double, unsigned>> AllByDistance(const PolyArc& pa, const Point3d& p) {
  std::vector<std::pair<double, unsigned>> all;
  const KelLib::detail::CurvatureView curv{
      pa.Curvatures().Length() > 0 ? &pa.Curvatures()[0] : nullptr, pa.Curvatures().Length()};
  for (unsigned i = 0; i + 1 < pa.Length(); ++i) {
    const double d = KelLib::detail::ArcSegmentDistance(
        KelLib::detail::LocalArcSegment(pa.Data(), curv, i, p), nullptr);
    if (d == d) all.emplace_back(d, i);
  }
  std::sort(all.begin(), all.end());
  return all;
}

void ComparePointQueries(const PolyArc& pa, const PreparedPolyArc& prep,
                         const std::vector<Point3d>& pts) {
  for (const Point3d& p : pts) {
    SCOPED_TRACE(testing::Message() << "point (" << p.X << ", " << p.Y << ")");
    for (int mode = 0; mode < 4; ++mode) {
      const bool bounds = mode & 1, boundary = mode & 2;
      ASSERT_EQ(pa.PointInPoly(p, bounds, boundary), prep.PointInPoly(p, bounds, boundary))
          << "testBounds " << bounds << " wantOnBoundary " << boundary;
    }
    const double d = pa.Distance(p), pd = prep.Distance(p);
    ASSERT_TRUE(SameBits(d, pd)) << d << " vs " << pd;
    double dist = -7, pdist = -7, station = -7, pstation = -7;
    int side = 9, pside = 9;
    ASSERT_EQ(pa.NearestArc(p, &dist, &station, &side), prep.NearestArc(p, &pdist, &pstation, &pside));
    EXPECT_TRUE(SameBits(dist, pdist));
    EXPECT_TRUE(SameBits(station, pstation));
    EXPECT_EQ(side, pside);
    EXPECT_EQ(pa.Side(p), prep.Side(p));
    bool plainThrows = false;
    StationOffsetResult want;
    try {
      want = pa.StationOffset(p);
    } catch (const KelLib::KelExpRange&) {
      plainThrows = true;  // nothing to station on
    }
    if (plainThrows) {
      EXPECT_THROW(prep.StationOffset(p), KelLib::KelExpRange);
    } else {
      ExpectSameStation(prep.StationOffset(p), want);
    }
  }
}

TEST(PreparedPolyArc, PointQueriesMatchThePlainOperations) {
  for (const Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    std::mt19937 rng(77);
    const PreparedPolyArc prep(s.chain);
    ComparePointQueries(s.chain, prep, Probes(s.chain, rng));
    EXPECT_TRUE(prep.MatchesChain());
  }
}

TEST(PreparedPolyArc, ExtentsCacheDoesNotChangeTheAnswers) {
  // The plain box test reads the bounding box, which a filled extents
  // cache must not change; prepared before and after filling it.
  PolyArc pa = KelLibTest::RandomRing(9, 200).Build(kGridShift);
  std::mt19937 rng(3);
  const std::vector<Point3d> pts = Probes(pa, rng);
  const PreparedPolyArc before(pa);
  ComparePointQueries(pa, before, pts);
  pa.CalcExtents();
  const PreparedPolyArc after(pa);
  ComparePointQueries(pa, after, pts);
}

TEST(PreparedPolyArc, NearestSegmentsAreTheFirstOfAllSegmentsByDistance) {
  for (const Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    std::mt19937 rng(5);
    const PreparedPolyArc prep(s.chain);
    const std::vector<Point3d> pts = Probes(s.chain, rng);
    for (std::size_t j = 0; j < pts.size(); j += 7) {
      const auto all = AllByDistance(s.chain, pts[j]);
      for (unsigned k : {1u, 3u, 12u, 100000u}) {
        Array<int> idx;
        Array<double> dist;
        const unsigned got = prep.NearestSegments(pts[j], k, idx, &dist);
        ASSERT_EQ(std::min<std::size_t>(k, all.size()), got);
        for (unsigned m = 0; m < got; ++m) {
          EXPECT_EQ(static_cast<int>(all[m].second), idx[m]) << "k " << k << " rank " << m;
          EXPECT_TRUE(SameBits(all[m].first, dist[m]));
        }
      }
    }
  }
}

TEST(PreparedPolyArc, PointAtMatchesThePlainOperation) {
  for (const Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    const PreparedPolyArc prep(s.chain);
    const double total = prep.StationLength();
    // The plain walk's own length: its last station still places a point.
    ASSERT_NO_THROW(s.chain.PointAt(total, 0.0));
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(-0.1, 1.1), off(-6.0, 6.0);
    std::vector<double> stations = {0.0, total, std::nextafter(total, 0.0)};
    for (int k = 0; k < 200; ++k) stations.push_back(u(rng) * total);
    for (unsigned i = 0; i + 1 < s.chain.Length(); ++i)
      stations.push_back(s.chain.StationOffset(s.chain[i]).Station);  // at vertices
    for (const double st : stations)
      for (const bool extend : {false, true}) {
        const double o = off(rng);
        const bool inside = st >= 0 && st <= total;
        if (!inside && !extend) {
          EXPECT_THROW(prep.PointAt(st, o, extend), KelLib::KelExpRange);
          continue;
        }
        ExpectSameBits(prep.PointAt(st, o, extend), s.chain.PointAt(st, o, extend));
      }
  }
}

TEST(PreparedPolyArc, ChordQueriesMatchThePolyarcsOwn) {
  // Crosses and the crossing points with a line, a circle and a polyline
  // work on the chords, as the polyarc's inherited operations do.
  const PolyArc pa = KelLibTest::RandomRing(4, 120).Build(kGridShift);
  const PreparedPolyArc prep(pa);
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> u(-130.0, 130.0);
  for (int k = 0; k < 100; ++k) {
    const Point3d a = kGridShift + Point3d(u(rng), u(rng), 0),
                  b = kGridShift + Point3d(u(rng), u(rng), 0);
    const KelLib::Line line(a, b);
    EXPECT_EQ(pa.Crosses(line), prep.Crosses(line));
    Array<int> want, got;
    KelLibTest::ExpectSamePoints(prep.CrossingPoints(line, &got, true, 0),
                                 pa.CrossingPoints(line, &want, true, 0));
    KelLibTest::ExpectSameInts(got, want);
    const KelLib::Circle circle(a, 40.0);
    KelLibTest::ExpectSamePoints(prep.CrossingPoints(circle, nullptr), pa.CrossingPoints(circle, nullptr));
  }
}

TEST(PreparedPolyArc, DegenerateChainsMatchThePlainOperations) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<PolyArc> chains(5);
  chains[1].Append(Point3d(3, 4, 0), 0.0, false);
  chains[2].Append(Point3d(3, 4, 0), 0.0, false);
  chains[2].Append(Point3d(8, 4, 1), 0.0, false);
  chains[2].SetBulgeAt(0, 0.5);
  chains[3] = KelLibTest::RandomRing(2, 30).Build();
  chains[3][7] = Point3d(nan, 2.0, 0.0);  // a vertex that is not a number
  chains[4].Append(Point3d(1, 1, 0), 0.0, false);  // no segment with a direction
  chains[4].Append(Point3d(1, 1, 0), 0.0, false);
  const std::vector<Point3d> pts = {Point3d(), Point3d(5, 4, 0), Point3d(3, 4, 0),
                                    Point3d(100, -50, 0), Point3d(nan, 0, 0)};
  for (std::size_t c = 0; c < chains.size(); ++c) {
    SCOPED_TRACE(testing::Message() << "chain " << c);
    const PolyArc& pa = chains[c];
    const PreparedPolyArc prep(pa);
    ComparePointQueries(pa, prep, pts);
  }
}

TEST(PreparedPolyArc, MemoryCountsTheIndexesBuiltOnFirstUse) {
  const PolyArc pa = KelLibTest::RandomRing(3, 200).Build(kGridShift);
  const PreparedPolyArc prep(pa);
  const std::size_t first = prep.MemoryBytes();
  EXPECT_GT(first, 0u);
  // The crossings along the arcs build their index, the chords theirs.
  (void)prep.Crosses(KelLib::Line(kGridShift, kGridShift + Point3d(200, 10, 0)));
  const std::size_t withCrossings = prep.MemoryBytes();
  EXPECT_GT(withCrossings, first);
  (void)prep.Chords();
  EXPECT_GT(prep.MemoryBytes(), withCrossings);
}

#ifndef NDEBUG
TEST(PreparedPolyArc, DebugBuildsRefuseAChangedChain) {
  PolyArc pa = KelLibTest::RandomRing(3, 20).Build();
  const PreparedPolyArc prep(pa);
  EXPECT_NO_THROW(prep.Distance(Point3d()));
  pa.Append(Point3d(1, 2, 0), 0.0, false);
  EXPECT_THROW(prep.Distance(Point3d()), KelLib::KelExpInternal);
}
#endif

TEST(PreparedPolyArc, MatchesChainSeesACurvatureChangedInPlace) {
  PolyArc pa = KelLibTest::RandomRing(3, 20).Build();
  const PreparedPolyArc prep(pa);
  EXPECT_TRUE(prep.MatchesChain());
  pa.SetCurvatureAt(3, pa.CurvatureAt(3) + 0.5);
  EXPECT_FALSE(prep.MatchesChain());
}

}  // namespace
