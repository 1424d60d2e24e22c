// One shape index queried from several threads at once, between rounds of
// edits made with nobody querying: every thread must get the answers of a
// single-threaded run. Run under ThreadSanitizer by scripts/tsan_prepared.sh.
#include <kellib/drawing/ShapeIndex.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "drawing/RandomDrawing.h"

namespace {

using namespace KelLib;
using KelLibTest::RandomDrawing;

struct Answers {
  std::vector<std::vector<std::uint64_t>> boxes;
  std::vector<std::vector<std::uint64_t>> nearest;
  std::vector<std::uint64_t> snaps;
  std::vector<std::size_t> crossings;
  bool operator==(const Answers&) const = default;
};

Answers Ask(const ShapeIndex& index, const std::vector<Point3d>& points) {
  Answers a;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point3d& p = points[i];
    a.boxes.push_back(index.InBox(p.X - 20, p.Y - 20, p.X + 20, p.Y + 20));
    std::vector<std::uint64_t> ids;
    for (const ShapeHit& h : index.Nearest(p, 10)) ids.push_back(h.Id);
    a.nearest.push_back(ids);
    const SnapResult s = index.Snap(p, 5.0, SnapAll, &points[(i + 1) % points.size()]);
    a.snaps.push_back(s.Found ? s.Id * 16 + static_cast<unsigned>(s.Kind) : 0);
    a.crossings.push_back(
        index.Crossing(Line(p, points[(i + 1) % points.size()])).size());
  }
  return a;
}

TEST(ShapeIndexThreads, ConcurrentQueriesGetTheSingleThreadedAnswers) {
  RandomDrawing r(3, 512345.678, 5432109.876);
  ShapeIndex index;
  index.Build(r.Drawing(400));
  std::vector<Point3d> points;
  for (int i = 0; i < 60; ++i) points.push_back(r.P());
  std::uint64_t next = 1u << 30;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Edits with exclusive access, then a dynamic part to query as well.
    for (int i = 0; i < 50; ++i) index.Insert(next++, r.Any());
    const Answers expected = Ask(index, points);
    std::vector<Answers> got(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < got.size(); ++t)
      threads.emplace_back([&, t] { got[t] = Ask(index, points); });
    for (std::thread& th : threads) th.join();
    for (const Answers& a : got) EXPECT_TRUE(a == expected);
  }
}

}  // namespace
