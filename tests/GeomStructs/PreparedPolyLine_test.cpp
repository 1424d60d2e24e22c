// The prepared polyline against the plain operations: over random outlines
// (wandering, on a coarse grid with shared vertices, level and vertical
// edges, and a star), at the origin and at grid coordinates, with points at
// random, on vertices, on edges and just inside and outside the tolerance
// bands, every answer must be the plain answer bit for bit.
#include <kellib/GeomStructs/PreparedPolyLine.h>

#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/Kel/KelExceptions.h>

#include "GeomStructs/PlainLoops.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using KelLib::Array;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PointContainment;
using KelLib::PolyLine;
using KelLib::PreparedPolyLine;
using KelLib::StationOffsetResult;
using KelLibTest::ExpectSameBits;
using KelLibTest::ExpectSameInts;
using KelLibTest::ExpectSamePoints;

// Shapes tells its two placements apart by X == 0, so this point must keep a zero X for the shape
// names and seeds to come out right.
const Point3d Origin(0, 0, 0);
using KelLibTest::kGridShift;

// Takes the chain by value, so the caller's own chain stays open and a temporary can be passed
// straight in.
PolyLine Closed(PolyLine pl) {
  pl.MakeClosed();
  return pl;
}

// Puts n corners at equal angles, each at its own random radius from 40 to 50; with n = 500 the
// corners are 0.72 degrees apart. The size n + 1 leaves room for the closing point. Heights rise
// by 0.01 per corner, so an answer that takes Z from the wrong corner differs in its bits.
PolyLine Star(std::mt19937& rng, unsigned n, Point3d at) {
  std::uniform_real_distribution<double> r(40.0, 50.0);
  PolyLine pl(static_cast<int>(n + 1));
  for (unsigned i = 0; i < n; ++i) {
    const double a = 6.283185307179586 * i / n;
    const double rad = r(rng);
    pl.Append(Point3d(at.X + rad * std::cos(a), at.Y + rad * std::sin(a), 0.01 * i));
  }
  pl.MakeClosed();
  return pl;
}

// Long thin spikes between two radii: a point between spikes lies in the
// boxes of thousands of them, its nearest spikes nearly at a tie.
PolyLine Spikes(unsigned n, Point3d at) {
  PolyLine pl(static_cast<int>(n + 1));
  for (unsigned i = 0; i < n; ++i) {
    // Even corners are tips at radius 50 and odd ones valleys at radius 5, so n has to be even for
    // the closing edge to join a valley to a tip. With n = 600 there are 300 spikes, one every 1.2
    // degrees.
    const double a = 6.283185307179586 * i / n;
    const double rad = i % 2 == 0 ? 50.0 : 5.0;
    pl.Append(Point3d(at.X + rad * std::cos(a), at.Y + rad * std::sin(a), 0.0));
  }
  pl.MakeClosed();
  return pl;
}

// Teeth of equal width and gaps on a spine: a point midway in a gap is at
// exactly the same distance from both teeth (the lower segment wins), and
// level with every tooth.
PolyLine Comb(unsigned teeth, Point3d at) {
  // Four points for each tooth, two for the spine's lower corners and one to close the ring: 303
  // for 75 teeth.
  PolyLine pl(static_cast<int>(4 * teeth + 3));
  for (unsigned t = 0; t < teeth; ++t) {
    // Tooth t covers x from 2t to 2t + 1, and the gap after it ends at 2t + 2. At the origin, x =
    // 1.5 is therefore exactly 0.5 from the sides at x = 1 and x = 2.
    const double x = at.X + 2.0 * t;
    pl.Append(Point3d(x, at.Y, 0.0));
    pl.Append(Point3d(x, at.Y + 40.0, 0.0));
    pl.Append(Point3d(x + 1.0, at.Y + 40.0, 0.0));
    pl.Append(Point3d(x + 1.0, at.Y, 0.0));
  }
  // The spine runs 2 below the feet of the teeth, from one gap beyond the last tooth back to x =
  // 0. For 75 teeth at the origin its corners are (150, -2) and (0, -2).
  pl.Append(Point3d(at.X + 2.0 * teeth, at.Y - 2.0, 0.0));
  pl.Append(Point3d(at.X, at.Y - 2.0, 0.0));
  pl.MakeClosed();
  return pl;
}

struct Shape {
  std::string name;
  PolyLine chain;
};

// Builds the shapes anew on each call from fixed seeds, so a test may fill a chain's cache without
// touching what another test sees.
std::vector<Shape> Shapes() {
  std::vector<Shape> out;
  for (const Point3d& at : {Origin, kGridShift}) {
    const std::string where = at.X == 0 ? " at origin" : " at grid";
    // The walk, the grid and the star draw from this one generator in turn, so a random shape put
    // in between changes those after it. The two placements have different seeds, so their random
    // outlines are not shifted copies of each other.
    std::mt19937 rng(at.X == 0 ? 11u : 12u);
    out.push_back({"walk" + where, Closed(KelLibTest::RandomWalk(rng, 400, 20.0, at))});
    out.push_back({"grid" + where, Closed(KelLibTest::GridWalk(rng, 300, 12, at))});
    // Left unclosed on purpose of coverage: the containment queries must agree on a chain whose
    // ends do not meet as well.
    out.push_back({"open walk" + where, KelLibTest::RandomWalk(rng, 200, 15.0, at)});
    out.push_back({"star" + where, Star(rng, 500, at)});
    out.push_back({"spikes" + where, Spikes(600, at)});
    out.push_back({"comb" + where, Comb(75, at)});
  }
  return out;
}

// Points that probe the answers where they change: random, every vertex, on
// edges, and around vertices and edges at distances just inside and outside
// the coincidence tolerance and the winding band.
std::vector<Point3d> Probes(const PolyLine& pl, std::mt19937& rng) {
  std::vector<Point3d> pts;
  const Point3d* v = pl.Data();
  const unsigned n = pl.Length();
  // Starts from the first vertex, so the chain must not be empty. The box comes from the vertices
  // alone, which leaves the chain's extents cache as the caller had it.
  double x0 = v[0].X, x1 = v[0].X, y0 = v[0].Y, y1 = v[0].Y;
  for (unsigned i = 0; i < n; ++i) {
    x0 = std::min(x0, v[i].X), x1 = std::max(x1, v[i].X);
    y0 = std::min(y0, v[i].Y), y1 = std::max(y1, v[i].Y);
  }
  // The margin of 3 on each side lets some of the random points fall outside the box.
  std::uniform_real_distribution<double> ux(x0 - 3, x1 + 3), uy(y0 - 3, y1 + 3), t(0.0, 1.0);
  for (int k = 0; k < 300; ++k) pts.emplace_back(ux(rng), uy(rng), 0.0);
  const double near[] = {0.0, 4e-8, 6e-8, 0.99e-4, 1.01e-4, -0.99e-4, -1.01e-4, 0.3};
  // The range has to match the eight entries of near; both change together.
  std::uniform_int_distribution<int> pick(0, 7);
  // The step of 3 runs against the comb's period of 4 vertices, so i meets each position on a
  // tooth. At i = 6 on the comb at the origin the four vertices are (3, 40), (3, 0), (4, 0) and
  // (4, 40), whose mean (3.5, 20) is 0.5 from both teeth.
  for (unsigned i = 0; i + 1 < n; i += 3) {
    pts.push_back(v[i]);
    const double s = t(rng);
    const Point3d on(v[i].X + s * (v[i + 1].X - v[i].X), v[i].Y + s * (v[i + 1].Y - v[i].Y), 0);
    pts.push_back(on);
    const double dx = v[i + 1].X - v[i].X, dy = v[i + 1].Y - v[i].Y;
    const double len = std::hypot(dx, dy);
    // Repeated vertices make an edge of length zero, which has no normal to divide out.
    if (len > 0) {
      const double o = near[pick(rng)];
      // (-dy, dx) / len is the unit normal to the left of the edge: on an edge from (0, 0) to (4,
      // 0), o = 0.3 moves the point up by 0.3, and a negative o moves it to the right-hand side.
      pts.emplace_back(on.X - o * dy / len, on.Y + o * dx / len, 0);
    }
    pts.emplace_back(v[i].X + near[pick(rng)], v[i].Y + near[pick(rng)], 0);
    // The mean of four vertices: in a comb's gap, at a tie between its teeth.
    if (i + 3 < n)
      pts.emplace_back((v[i].X + v[i + 1].X + v[i + 2].X + v[i + 3].X) * 0.25,
                       (v[i].Y + v[i + 1].Y + v[i + 2].Y + v[i + 3].Y) * 0.25, 0);
  }
  return pts;
}

// Station and Offset are compared by their bytes, which tells 0.0 from -0.0 and accepts a NaN only
// with the same bits, where == would do neither.
void ExpectSameStation(const StationOffsetResult& got, const StationOffsetResult& want) {
  EXPECT_EQ(want.Segment, got.Segment);
  EXPECT_EQ(want.Perpendicular, got.Perpendicular);
  EXPECT_EQ(0, std::memcmp(&want.Station, &got.Station, sizeof(double)));
  EXPECT_EQ(0, std::memcmp(&want.Offset, &got.Offset, sizeof(double)));
  ExpectSameBits(got.Foot, want.Foot);
}

// Runs each point query on both objects and compares the results. A failing ASSERT leaves only
// this function, so the calling test goes on with its next shape. StationOffset is called without
// a catch, so the chain must have something to station on; the degenerate chains have a loop of
// their own.
void ComparePointQueries(const PolyLine& pl, const PreparedPolyLine& prep,
                         const std::vector<Point3d>& pts) {
  for (const Point3d& p : pts) {
    SCOPED_TRACE(testing::Message() << "point (" << p.X << ", " << p.Y << ")");
    // The two low bits of mode are the two flags: mode 1 tests the bounds only, mode 2 asks for
    // the boundary only, and mode 3 does both.
    for (int mode = 0; mode < 4; ++mode) {
      const bool bounds = mode & 1, boundary = mode & 2;
      ASSERT_EQ(pl.PointInPoly(p, bounds, boundary), prep.PointInPoly(p, bounds, boundary))
          << "testBounds " << bounds << " wantOnBoundary " << boundary;
    }
    const double d = pl.Distance(p), pd = prep.Distance(p);
    ASSERT_EQ(0, std::memcmp(&d, &pd, sizeof d)) << d << " vs " << pd;
    // Both sides start from the same odd values, so an output that just one of them writes shows
    // up as a difference.
    double dist = -7, pdist = -7;
    int side = 9, pside = 9;
    ASSERT_EQ(pl.NearestLine(p, &dist, &side), prep.NearestLine(p, &pdist, &pside));
    EXPECT_EQ(0, std::memcmp(&dist, &pdist, sizeof dist));
    EXPECT_EQ(side, pside);
    ExpectSameStation(prep.StationOffset(p), pl.StationOffset(p));
  }
}

TEST(PreparedPolyLine, PointQueriesMatchThePlainOperations) {
  // The reference is not const because Center() is called on the chain further down.
  for (Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    std::mt19937 rng(5);
    const std::vector<Point3d> pts = Probes(s.chain, rng);
    {
      // A fresh chain has no extents cache, so the box tests are skipped ...
      const PreparedPolyLine prep(s.chain);
      ComparePointQueries(s.chain, prep, pts);
    }
    // ... and with the cache filled they reject what lies outside it.
    s.chain.Center();
    // Prepared again after the cache is filled, so that this object is built from the chain in its
    // new state.
    const PreparedPolyLine prep(s.chain);
    ComparePointQueries(s.chain, prep, pts);
  }
}

// Ranks all segments by brute force and expects NearestSegments to return the head of that list,
// with the same distances.
TEST(PreparedPolyLine, NearestSegmentsAreTheFirstOfAllSegmentsByDistance) {
  for (const Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    const PreparedPolyLine prep(s.chain);
    std::mt19937 rng(6);
    const std::vector<Point3d> pts = Probes(s.chain, rng);
    const Point3d* v = s.chain.Data();
    // Each point costs a distance to every segment and a sort, so only one point in seven is used.
    for (std::size_t q = 0; q < pts.size(); q += 7) {
      const Point3d& p = pts[q];
      std::vector<std::pair<double, int>> all;
      for (unsigned i = 0; i + 1 < s.chain.Length(); ++i)
        all.emplace_back(Line(v[i], v[i + 1]).SegmOfLineDistance(p, nullptr, nullptr), int(i));
      // Pairs sort by distance and then by index, so the lower segment comes first at a tie, as in
      // the gaps of the comb.
      std::sort(all.begin(), all.end());
      for (unsigned k : {1u, 5u, 40u}) {
        Array<int> idx;
        Array<double> dist;
        const unsigned got = prep.NearestSegments(p, k, idx, &dist);
        // This must be an ASSERT: the loop below reads got entries of all, which would overrun if
        // the count were too large.
        ASSERT_EQ(std::min<std::size_t>(k, all.size()), got);
        for (unsigned j = 0; j < got; ++j) {
          EXPECT_EQ(all[j].second, idx[j]) << "k " << k << " rank " << j;
          EXPECT_EQ(all[j].first, dist[j]);
        }
      }
    }
  }
}

// Test lines: random ones of all lengths, through vertices, vertical and
// level ones, and ones along edges. (In an Array: clang warns where a
// std::vector destroys a class with virtual functions, as Line is.)
KelLib::Array<Line> TestLines(const PolyLine& pl, std::mt19937& rng) {
  KelLib::Array<Line> lines;
  const Point3d* v = pl.Data();
  const unsigned n = pl.Length();
  // The chain needs at least two vertices, since the last case below takes a remainder by n - 1.
  std::uniform_int_distribution<unsigned> vi(0, n - 1);
  std::uniform_real_distribution<double> u(-1.0, 1.0), len(0.01, 30.0);
  for (int k = 0; k < 150; ++k) {
    const Point3d& a = v[vi(rng)];
    const double l = len(rng);
    const Point3d p(a.X + u(rng) * 5, a.Y + u(rng) * 5, 1.0);
    // The 150 lines are shared evenly, 30 to each kind.
    switch (k % 5) {
      case 0: lines.Append(Line(p, Point3d(p.X + l * u(rng), p.Y + l * u(rng), 2.0))); break;
      case 1: lines.Append(Line(p, Point3d(p.X, p.Y + l, 2.0))); break;        // vertical
      // A level line of length 2l with the vertex at its middle.
      case 2: lines.Append(Line(Point3d(a.X - l, a.Y, 0), Point3d(a.X + l, a.Y, 0))); break;
      case 3: lines.Append(Line(a, v[vi(rng)])); break;                          // vertex to vertex
      default: {
        // The remainder turns the last index, n - 1, into 0, so that v[i + 1] exists.
        const unsigned i = vi(rng) % (n - 1);
        lines.Append(Line(v[i], v[i + 1]));  // along an edge
      }
    }
  }
  return lines;
}

TEST(PreparedPolyLine, CrossingQueriesMatchThePlainOperations) {
  for (Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    // The order matters: Center() fills the cache of this same chain, so the pass without a cache
    // has to come first.
    for (bool cached : {false, true}) {
      if (cached) s.chain.Center();
      const PreparedPolyLine prep(s.chain);
      // Seeded anew in each pass, so both cache states are tried with the same lines.
      std::mt19937 rng(7);
      int k = 0;
      for (const Line& line : TestLines(s.chain, rng)) {
        SCOPED_TRACE(testing::Message() << "line " << k++);
        ASSERT_EQ(s.chain.Crosses(line), prep.Crosses(line));
        for (bool interp : {false, true}) {
          for (int start : {-2, -1, 0, 17}) {
            // The index is passed by address with a starting value and compared afterwards, so
            // both copies must start out equal.
            int idx = start, pidx = start;
            Point3d c(1, 2, 3), pc(1, 2, 3);
            const PointContainment want = s.chain.Crosses(line, c, interp, &idx);
            ASSERT_EQ(want, prep.Crosses(line, pc, interp, &pidx));
            EXPECT_EQ(idx, pidx);
            // The point is compared only when the plain operation reports a crossing; without one,
            // its content is not part of the comparison.
            if (want != PointContainment::Outside) ExpectSameBits(pc, c);
          }
          // The same call without an index.
          Point3d c(0, 0, 0), pc(0, 0, 0);
          ASSERT_EQ(s.chain.Crosses(line, c, interp, nullptr), prep.Crosses(line, pc, interp, nullptr));
        }
        for (bool boundary : {false, true})
          for (int from : {0, 1, 2}) {
            Array<int> idx, pidx;
            ExpectSamePoints(prep.CrossingPoints(line, &pidx, boundary, from),
                             s.chain.CrossingPoints(line, &idx, boundary, from));
            ExpectSameInts(pidx, idx);
            ExpectSamePoints(prep.CrossingPoints(line, nullptr, boundary, from),
                             s.chain.CrossingPoints(line, nullptr, boundary, from));
          }
      }
    }
  }
}

TEST(PreparedPolyLine, PointAtMatchesThePlainOperation) {
  for (const Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    const PreparedPolyLine prep(s.chain);
    // The prepared chain's own length sets the limits below, so the plain chain must accept
    // exactly the same range.
    const double total = prep.StationLength();
    std::mt19937 rng(8);
    // The range reaches a tenth of the length beyond each end, so about a sixth of the random
    // stations, some 33 of 200, lie off the chain.
    std::uniform_real_distribution<double> st(-0.1 * total, 1.1 * total), off(-3, 3);
    std::vector<double> stations = {0.0, total};
    for (unsigned i = 0; i + 1 < s.chain.Length(); i += 5) stations.push_back(prep.StationOffset(s.chain[i]).Station);
    for (int k = 0; k < 200; ++k) stations.push_back(st(rng));
    for (double station : stations) {
      SCOPED_TRACE(testing::Message() << "station " << station);
      const double o = off(rng);
      // With the third argument true, stations beyond the ends must give a point too.
      ExpectSameBits(prep.PointAt(station, o, true), s.chain.PointAt(station, o, true));
      // Both ends belong to the range: 0 and total themselves must give a point and not throw.
      if (station >= 0 && station <= total) {
        ExpectSameBits(prep.PointAt(station, o), s.chain.PointAt(station, o));
      } else {
        EXPECT_THROW(prep.PointAt(station, o), KelLib::KelExpRange);
        EXPECT_THROW(s.chain.PointAt(station, o), KelLib::KelExpRange);
      }
    }
  }
}

// Chains too short for some queries, and coordinates that are not numbers.
TEST(PreparedPolyLine, DegenerateChainsMatchThePlainOperations) {
  const double nan = std::nan("");
  // In order: no vertex, one vertex, a single segment, a segment there and back, an X that is not
  // a number, a Z that is not a number, and a ring with repeated vertices.
  const std::vector<std::vector<Point3d>> chains = {
      {},
      {{1, 2, 3}},
      {{0, 0, 0}, {1, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}},
      {{0, 0, 0}, {4, 0, 0}, {nan, 2, 0}, {0, 4, 0}, {0, 0, 0}},
      {{0, 0, 0}, {4, 0, 0}, {4, 4, nan}, {0, 4, 0}, {0, 0, 0}},
      {{0, 0, 0}, {0, 0, 0}, {3, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 0, 0}},
  };
  // The last point lies 0.00005 above the edge along the X axis that several of the chains share,
  // and the one before it has no valid X.
  const std::vector<Point3d> pts = {{1, 1, 0}, {0, 0, 0}, {4, 2, 0}, {-1, 5, 0}, {nan, 1, 0}, {2, 0.00005, 0}};
  for (std::size_t c = 0; c < chains.size(); ++c) {
    SCOPED_TRACE(testing::Message() << "chain " << c);
    PolyLine pl(0);
    for (const Point3d& p : chains[c]) pl.Append(p);
    const PreparedPolyLine prep(pl);
    for (const Point3d& p : pts) {
      for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ(pl.PointInPoly(p, mode & 1, mode & 2), prep.PointInPoly(p, mode & 1, mode & 2));
      const double d = pl.Distance(p), pd = prep.Distance(p);
      // NaN is unequal to itself, so d != d picks it out. Two NaNs count as agreement here
      // whatever their bits, unlike in ComparePointQueries.
      EXPECT_TRUE(d == pd || (d != d && pd != pd)) << d << " vs " << pd;
      double dist = -7, pdist = -7;
      int side = 9, pside = 9;
      EXPECT_EQ(pl.NearestLine(p, &dist, &side), prep.NearestLine(p, &pdist, &pside));
      EXPECT_TRUE(dist == pdist || (dist != dist && pdist != pdist));
      EXPECT_EQ(side, pside);
      bool threw = false;
      try {
        ExpectSameStation(prep.StationOffset(p), pl.StationOffset(p));
      } catch (const KelLib::KelExpRange&) {
        threw = true;
      }
      if (threw) {
        EXPECT_THROW(pl.StationOffset(p), KelLib::KelExpRange);
      }
      // A level line at half height: it meets the left and right sides of the rings, but passes
      // above the chains that stay on the X axis.
      const Line line(Point3d(-1, 0.5, 0), Point3d(5, 0.5, 0));
      EXPECT_EQ(pl.Crosses(line), prep.Crosses(line));
      ExpectSamePoints(prep.CrossingPoints(line, nullptr, true, 0), pl.CrossingPoints(line, nullptr, true, 0));
    }
  }
}

#ifndef NDEBUG
TEST(PreparedPolyLine, DebugBuildsRefuseAChangedChain) {
  // The walk takes its generator as an lvalue. Dereferencing the temporary pointer gives one, and
  // it lives until the end of this statement.
  PolyLine pl = KelLibTest::RandomWalk(*std::make_unique<std::mt19937>(3), 50, 10.0, Origin);
  pl.MakeClosed();
  const PreparedPolyLine prep(pl);
  EXPECT_TRUE(prep.MatchesChain());
  pl.Append(Point3d(100, 100, 0));
  EXPECT_FALSE(prep.MatchesChain());
  // Only builds without NDEBUG are expected to throw here, which is why the whole test sits inside
  // the #ifndef.
  EXPECT_THROW(prep.Distance(Point3d(0, 0, 0)), KelLib::KelExpInternal);
}
#endif

TEST(PreparedPolyLine, MatchesChainSeesAVertexMovedInPlace) {
  PolyLine pl = Closed(KelLibTest::RandomWalk(*std::make_unique<std::mt19937>(4), 50, 10.0, Origin));
  const PreparedPolyLine prep(pl);
  // The vertex count stays the same, so only a comparison of the coordinates can notice this. Near
  // the origin a step of 1e-9 is far above the spacing of doubles and is not rounded away.
  pl[7].X += 1e-9;
  EXPECT_FALSE(prep.MatchesChain());
  // Adding and subtracting may not restore the exact bits, so nothing is asserted after this.
  pl[7].X -= 1e-9;
}

}  // namespace
