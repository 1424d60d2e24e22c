// Thinning of polylines.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeomStructs/Outlines.h"
#include "support/TestSupport.h"

namespace {

using KelLib::Point3d;
using KelLib::PolyLine;

using KelLibTest::kGridShift;

// One row of the table: simplifying `in` with these settings must leave the vertices of `out`.
// Both lists are written relative to the origin, and the test adds its shift to each.
struct SimplifyCase {
  const char* name;
  std::vector<Point3d> in;
  // The angle limit is in radians. A `maxLen` of 0 sets no spacing limit; with 1.5 the straight
  // chain of unit steps still keeps only x = 0, 2 and 4, so a kept span can exceed it.
  double maxDeclination, maxLen;
  bool checkVertical;
  std::vector<Point3d> out;
};

std::vector<SimplifyCase> Cases() {
  // In plan this chain is straight along X, so its bend from a 45 degree climb to level shows only
  // when `checkVertical` is set.
  const std::vector<Point3d> grade{{0, 0, 0}, {1, 0, 1}, {2, 0, 2},
                                   {3, 0, 2}, {4, 0, 2}, {5, 0, 2}};
  const std::vector<Point3d> straight{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  // Against the limit of 0.1, the wiggle turns by about 0.01, 0.02 and 0.01 and vanishes, while
  // the corner turns by about 1.57 and stays.
  return {
      {"small wiggle", {{0, 0, 0}, {1, 0, 0}, {2, 0.01, 0}, {3, 0, 0}, {4, 0, 0}}, 0.1, 0, false,
       {{0, 0, 0}, {4, 0, 0}}},
      {"corner", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}}, 0.1, 0, false,
       {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}},
      {"spacing limit", straight, 0.1, 1.5, false, {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}},
      // Both turns are turn-backs (pi), so both inner vertices stay.
      {"turning back", {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}}, 0.1, 0, false,
       {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}}},
      {"grade change ignored", grade, 0.1, 0, false, {{0, 0, 0}, {5, 0, 2}}},
      {"grade change kept", grade, 0.1, 0, true, {{0, 0, 0}, {3, 0, 2}, {5, 0, 2}}},
      {"all in one place", {{1, 1, 0}, {1, 1 + 1e-8, 5}, {1 + 5e-8, 1, 9}}, 0.1, 0, false,
       {{1, 1, 0}, {1, 1, 0}}},
      {"two coinciding vertices", {{1, 1, 0}, {1, 1, 0}}, 0.1, 0, false, {{1, 1, 0}, {1, 1, 0}}},
  };
}

TEST(PolyLineSimplify, TableOfCasesAlsoOnTheSurveyGrid) {
  for (const SimplifyCase& c : Cases()) {
    for (const Point3d& shift : {Point3d(), kGridShift}) {
      SCOPED_TRACE(std::string(c.name) + (shift.X != 0 ? " (grid)" : ""));
      PolyLine pl(0);
      for (const Point3d& p : c.in) pl.Append(p + shift);
      // With no hook, nothing can veto a drop. The return value is the number of vertices left.
      const int n = pl.Simplify(c.maxDeclination, c.maxLen, c.checkVertical, nullptr, nullptr);
      ASSERT_EQ(static_cast<int>(c.out.size()), n);
      // Must stop the test on a mismatch, because the loop below indexes `c.out` up to the chain's
      // own length.
      ASSERT_EQ(c.out.size(), pl.Length());
      for (unsigned k = 0; k < pl.Length(); ++k) EXPECT_EQ(c.out[k] + shift, pl[k]) << k;
    }
  }
}

// The approval hook is asked once per removable vertex, in order, with the
// caller's context; refusing every time keeps every vertex.
TEST(PolyLineSimplify, ApprovalDecidesEachDrop) {
  const std::vector<Point3d> in{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0.01, 0}, {3, 0, 0}, {4, 0, 0}};
  struct Log {
    std::vector<Point3d> asked;
    bool answer;
  };
  // Captures nothing, so its state has to arrive through `ctx`. Returning true lets the vertex go,
  // false keeps it.
  auto hook = [](const Point3d& p, void* ctx) {
    Log* log = static_cast<Log*>(ctx);
    log->asked.push_back(p);
    return log->answer;
  };
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    PolyLine pl(0), plain(0);
    for (const Point3d& p : in) {
      pl.Append(p);
      plain.Append(p);
    }
    Log log{{}, answer};
    pl.Simplify(0.1, 0, false, hook, &log);
    plain.Simplify(0.1, 0, false, nullptr, nullptr);
    // Six vertices less the two ends and the repeated one leave three questions.
    ASSERT_EQ(3u, log.asked.size());
    EXPECT_EQ(Point3d(1, 0, 0), log.asked[0]);
    EXPECT_EQ(Point3d(3, 0, 0), log.asked[2]);
    if (answer) {
      EXPECT_TRUE(pl == plain);
    } else {
      EXPECT_EQ(5u, pl.Length());  // only the repeated (1, 0) went
    }
  }
}

TEST(PolyLineSimplify, ShortChainsAreLeftAlone) {
  PolyLine one = KelLibTest::MakePolyLine({{1, 2, 3}});
  EXPECT_EQ(1, one.Simplify(0.1, 0));
  PolyLine empty(0);
  EXPECT_EQ(0, empty.Simplify(0.1, 0));
}

}  // namespace
