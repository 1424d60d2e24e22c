// One prepared outline queried from several threads at once, from its very
// first query (so the crossing index is built while others query): every
// thread must get the single-threaded plain answers. Run under
// ThreadSanitizer by scripts/tsan_prepared.sh.
#include <kellib/GeomStructs/PreparedPolyArc.h>
#include <kellib/GeomStructs/PreparedPolyLine.h>

#include "GeomStructs/PlainLoops.h"
#include "GeomStructs/PolyArcTestShapes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace {

using KelLib::Array;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PointContainment;
using KelLib::PolyLine;
using KelLib::PreparedPolyLine;

// The answers for one query point. The tests fill it by position in braces, so the order of the
// fields must match the order of the calls there. curveCrossings has a default because the polyarc
// test leaves it out.
struct Expected {
  PointContainment inside;
  double distance;
  unsigned nearest;
  double station;
  PointContainment crosses;
  unsigned crossings;
  unsigned curveCrossings = 0;  // with an arc, a circle and a short chain
};

// Works out all plain answers on one thread first, then lets four threads put the same questions
// to one prepared chain and counts the differences.
TEST(PreparedPolyLineThreads, ConcurrentQueriesGetThePlainAnswers) {
  std::mt19937 rng(21);
  PolyLine pl = KelLibTest::RandomWalk(rng, 2000, 40.0, KelLibTest::kGridShift);
  pl.MakeClosed();
  // Reaches 2 beyond the walk's size of 40 on both sides, so that points outside are asked about
  // too.
  std::uniform_real_distribution<double> u(-2.0, 42.0);
  std::vector<Point3d> pts;
  KelLib::Array<Line> lines;  // not a std::vector: clang warns at its destruction of a Line
  std::vector<KelLib::Arc> arcs;
  std::vector<KelLib::Circle> circles;
  std::vector<PolyLine> chains;
  for (int k = 0; k < 300; ++k) {
    pts.emplace_back(KelLibTest::kGridShift.X + u(rng), KelLibTest::kGridShift.Y + u(rng), 0.0);
    const Point3d& p = pts.back();
    lines.Append(Line(p, Point3d(p.X + 3, p.Y - 2, 0)));
    arcs.emplace_back(1.5, Line(p, Point3d(p.X - 4, p.Y + 6, 0)));
    circles.emplace_back(p, 2.5);
    PolyLine chain(4);
    for (const Point3d& q : {p, Point3d(p.X + 5, p.Y + 1, 0), Point3d(p.X + 2, p.Y + 6, 0)})
      chain.Append(q);
    chains.push_back(chain);
  }
  // Generic in the chain, so the plain and the prepared object are counted by the same code.
  const auto curveCrossings = [&](const auto& chain, std::size_t k) {
    return chain.CrossingPoints(arcs[k], nullptr).Length() +
           chain.CrossingPoints(circles[k], nullptr).Length() +
           chain.CrossingPoints(chains[k], nullptr).Length();
  };
  std::vector<Expected> want;
  for (std::size_t k = 0; k < pts.size(); ++k) {
    double d = 0;
    const unsigned nearest = pl.NearestLine(pts[k], &d, nullptr);
    want.push_back({pl.PointInPoly(pts[k], false, true), pl.Distance(pts[k]), nearest,
                    pl.StationOffset(pts[k]).Station, pl.Crosses(lines[k]),
                    pl.CrossingPoints(lines[k], nullptr, true, 0).Length(), curveCrossings(pl, k)});
  }

  // No query is made on prep before the threads start. One made here would build an index early
  // and take away the concurrent first use that this test is about.
  const PreparedPolyLine prep(pl);
  // The threads only count; the single assertion comes after they have finished.
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  // t is captured by value because the loop changes it while threads are starting. Everything else
  // is captured by reference and must outlive the join below.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t j = 0; j < pts.size(); ++j) {
        // Thread t starts at index 37t, so at 0, 37, 74 and 111, and wraps round; each thread
        // still visits all 300 points.
        const std::size_t k = (j + 37 * t) % pts.size();  // each thread its own order
        double d = 0;
        Array<int> near;
        // Initialisers in braces are evaluated from left to right, so each thread makes its calls
        // in the order of the fields.
        const Expected got{prep.PointInPoly(pts[k], false, true), prep.Distance(pts[k]),
                           prep.NearestLine(pts[k], &d, nullptr), prep.StationOffset(pts[k]).Station,
                           prep.Crosses(lines[k]),
                           prep.CrossingPoints(lines[k], nullptr, true, 0).Length(),
                           curveCrossings(prep, k)};
        // Besides adding load, this ties two queries together: the first of the three nearest
        // segments must be the one NearestLine gives.
        prep.NearestSegments(pts[k], 3, near, nullptr);
        if (prep.MemoryBytes() == 0) ++mismatches;  // read while the indexes are built
        const Expected& w = want[k];
        // The doubles are compared exactly, with no tolerance, since the threads must get the
        // plain answers themselves.
        if (got.inside != w.inside || got.distance != w.distance || got.nearest != w.nearest ||
            got.station != w.station || got.crosses != w.crosses || got.crossings != w.crossings ||
            got.curveCrossings != w.curveCrossings ||
            near.Length() != 3 || static_cast<unsigned>(near[0]) != w.nearest)
          ++mismatches;
      }
    });
  // Joining comes before the count is read and before the locals that the threads refer to go out
  // of scope.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(0, mismatches.load());
}

// The same scheme as for the polyline, with arcs among the segments. Here crossings holds the
// count with an arc, not with a line, and curveCrossings stays 0 and is not compared.
TEST(PreparedPolyArcThreads, ConcurrentQueriesGetThePlainAnswers) {
  // The chords' and the arc crossings' indexes are built on first use,
  // here while other threads query.
  const KelLib::PolyArc pa = KelLibTest::RandomRing(17, 600).Build(KelLibTest::kGridShift);
  std::mt19937 rng(22);
  std::uniform_real_distribution<double> u(-125.0, 125.0);
  std::vector<Point3d> pts;
  KelLib::Array<Line> lines;
  std::vector<KelLib::Arc> arcs;
  for (int k = 0; k < 300; ++k) {
    pts.push_back(KelLibTest::kGridShift + Point3d(u(rng), u(rng), 0.0));
    lines.Append(Line(pts.back(), Point3d(pts.back().X + 30, pts.back().Y - 20, 0)));
    arcs.emplace_back(4.0, Line(pts.back(), Point3d(pts.back().X - 25, pts.back().Y + 35, 0)));
  }
  std::vector<Expected> want;
  for (std::size_t k = 0; k < pts.size(); ++k) {
    // along is requested so that NearestArc also works out the station; the value itself is not
    // compared.
    double d = 0, along = 0;
    const unsigned nearest = pa.NearestArc(pts[k], &d, &along, nullptr);
    want.push_back({pa.PointInPoly(pts[k], false, true), pa.Distance(pts[k]), nearest,
                    pa.StationOffset(pts[k]).Station, pa.Crosses(lines[k]),
                    pa.CrossingPoints(arcs[k], nullptr).Length()});
  }

  // As above, left unqueried until the threads run.
  const KelLib::PreparedPolyArc prep(pa);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t j = 0; j < pts.size(); ++j) {
        const std::size_t k = (j + 37 * t) % pts.size();
        double d = 0, along = 0;
        // Crosses with a line and CrossingPoints with an arc are both asked here, so the threads
        // can meet in the first use of either.
        const Expected got{prep.PointInPoly(pts[k], false, true), prep.Distance(pts[k]),
                           prep.NearestArc(pts[k], &d, &along, nullptr),
                           prep.StationOffset(pts[k]).Station, prep.Crosses(lines[k]),
                           prep.CrossingPoints(arcs[k], nullptr).Length()};
        const Expected& w = want[k];
        if (prep.MemoryBytes() == 0) ++mismatches;  // read while the indexes are built
        if (got.inside != w.inside || got.distance != w.distance || got.nearest != w.nearest ||
            got.station != w.station || got.crosses != w.crosses || got.crossings != w.crossings)
          ++mismatches;
      }
    });
  // All threads must be done before prep, want and the query arrays are destroyed.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(0, mismatches.load());
}

}  // namespace
