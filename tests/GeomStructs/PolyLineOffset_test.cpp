// Offsets of polylines, the insertion of crossings and the loop cut.
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArray.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/datastruct/Array.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "GeomStructs/Outlines.h"
#include "GeomStructs/PlainLoops.h"
#include "support/TestSupport.h"

namespace {

using KelLib::Array;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PolyArray;
using KelLib::PolyLine;
using KelLibTest::MakePolyLine;

using KelLibTest::kGridShift;
// Offsets of small coordinates: a few trigonometric evaluations each.
constexpr double kExact = 1e-9;
using KelLibTest::kPi;

// The shift is added vertex by vertex while building, so the chain is rounded once and no library
// move takes part in the input.
PolyLine FromPoints(const std::vector<Point3d>& pts, const Point3d& shift = Point3d()) {
  PolyLine pl(0);
  for (const Point3d& p : pts) pl.Append(p + shift);
  return pl;
}

// The sign of dist depends on the chain. On an open chain positive means right of travel; on a
// closed one positive means outward whichever way it winds, so both squares grow at 1 although
// outward is left of travel on the clockwise one.
struct OffsetCase {
  const char* name;
  std::vector<Point3d> in;
  double dist;
  std::vector<Point3d> out;
};

// Expected corners are where the shifted neighbouring segments meet. For the right-hand corner at
// distance 1, the first segment moves down to y = -1 and the second moves across to x = 11, giving
// (11, -1). Heights are taken over from the source vertex.
std::vector<OffsetCase> OffsetCases() {
  const std::vector<Point3d> ccw{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
  const std::vector<Point3d> cw{{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}};
  const std::vector<Point3d> outward{{-1, -1, 0}, {11, -1, 0}, {11, 11, 0}, {-1, 11, 0}, {-1, -1, 0}};
  const std::vector<Point3d> inward{{1, 1, 0}, {9, 1, 0}, {9, 9, 0}, {1, 9, 0}, {1, 1, 0}};
  const std::vector<Point3d> outwardCw{{-1, -1, 0}, {-1, 11, 0}, {11, 11, 0}, {11, -1, 0}, {-1, -1, 0}};
  const std::vector<Point3d> inwardCw{{1, 1, 0}, {1, 9, 0}, {9, 9, 0}, {9, 1, 0}, {1, 1, 0}};
  return {
      {"segment, right", {{0, 0, 0}, {10, 0, 0}}, 1, {{0, -1, 0}, {10, -1, 0}}},
      {"segment, left", {{0, 0, 0}, {10, 0, 0}}, -1, {{0, 1, 0}, {10, 1, 0}}},
      {"corner, right", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, 1,
       {{0, -1, 0}, {11, -1, 0}, {11, 10, 0}}},
      {"corner, left", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, -1,
       {{0, 1, 0}, {9, 1, 0}, {9, 10, 0}}},
      {"square ccw outward", ccw, 1, outward},
      {"square ccw inward", ccw, -1, inward},
      {"square cw outward", cw, 1, outwardCw},
      {"square cw inward", cw, -1, inwardCw},
      {"heights carried", {{0, 0, 3}, {10, 0, 7}}, 1, {{0, -1, 3}, {10, -1, 7}}},
  };
}

TEST(PolyLineOffset, TableOfOffsetsAlsoOnTheSurveyGrid) {
  for (const OffsetCase& c : OffsetCases()) {
    for (const Point3d& shift : {Point3d(), kGridShift}) {
      for (bool trim : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (shift.X != 0 ? " (grid)" : "") +
                     (trim ? " trimmed" : ""));
        const PolyArray pieces = FromPoints(c.in, shift).Offset(c.dist, trim);
        ASSERT_EQ(1u, pieces.Length());
        const PolyLine& got = *pieces[0];
        ASSERT_EQ(c.out.size(), got.Length());
        // Grid coordinates keep about 1e-9 of their 7 digits before the point.
        const double tol = shift.X != 0 ? 1e-8 : kExact;
        for (unsigned k = 0; k < got.Length(); ++k) {
          EXPECT_NEAR(c.out[k].X + shift.X, got[k].X, tol) << k;
          EXPECT_NEAR(c.out[k].Y + shift.Y, got[k].Y, tol) << k;
          EXPECT_EQ(c.out[k].Z, got[k].Z) << k;
        }
      }
    }
  }
}

// The offset vertex of a corner with opening angle a lies 1 / sin(a / 2) distances from the
// corner. At 10 degrees that is about 11.5 and is reached in full; at 2 degrees it would be about
// 57.3, so the limit of 25 applies.
TEST(PolyLineOffset, SharpCornersReachOutAtMostTwentyFiveTimesTheDistance) {
  for (double degrees : {10.0, 2.0}) {
    SCOPED_TRACE(degrees);
    const double a = degrees * kPi / 180;
    // The chain comes in along the direction at angle a, turns at the origin and leaves along the
    // x axis, which puts the corner at index 1 and makes its reach a plain distance from the
    // origin.
    const PolyLine pl = MakePolyLine({{10 * std::cos(a), 10 * std::sin(a), 0}, {0, 0, 0}, {10, 0, 0}});
    const PolyArray pieces = pl.Offset(-1, false);  // to the left: into the corner's outside
    const Point3d moved = (*pieces[0])[1];
    const double reach = std::hypot(moved.X, moved.Y);
    const double expected = std::min(1 / std::sin(a / 2), 25.0);
    EXPECT_NEAR(expected, reach, 1e-9);
    // Negating both coordinates turns the direction by half a circle, so a vertex at angle a / 2
    // gives a / 2 - pi, and adding pi brings back a / 2. Limiting the reach must shorten the move
    // without turning it.
    EXPECT_NEAR(-kPi + a / 2 + kPi, std::atan2(-moved.Y, -moved.X) + kPi, 1e-9);  // on the bisector
  }
}

// A distance of 0.00005 counts as no offset, yet the result must be an object of its own and not
// the source itself.
TEST(PolyLineOffset, TinyDistanceAndEmptyChains) {
  const PolyLine pl = MakePolyLine({{0, 0, 0}, {3, 4, 5}});
  const PolyArray same = pl.Offset(0.00005, true);
  ASSERT_EQ(1u, same.Length());
  EXPECT_TRUE(*same[0] == pl);
  EXPECT_NE(same[0], &pl);

  // An empty chain gives one empty piece untrimmed but no piece at all trimmed. Callers may
  // therefore take element 0 of an untrimmed result directly, while a trimmed result needs its
  // length checked first.
  const PolyLine empty(0);
  const PolyArray untrimmed = empty.Offset(1, false);
  ASSERT_EQ(1u, untrimmed.Length());
  EXPECT_EQ(0u, untrimmed[0]->Length());
  EXPECT_EQ(0u, empty.Offset(1, true).Length());
}

// No two segments that are not neighbours cross or touch.
void ExpectNoSelfCrossings(const PolyLine& pl) {
  // The count is unsigned, so the loop bounds add to the index; n - 1 would wrap around for an
  // empty chain. Starting j at i + 2 leaves out the next segment, which shares a vertex with
  // segment i.
  const unsigned n = pl.Length();
  for (unsigned i = 0; i + 1 < n; ++i)
    for (unsigned j = i + 2; j + 1 < n; ++j) {
      if (i == 0 && j + 2 == n) continue;  // closing neighbours
      Point3d p;
      EXPECT_EQ(KelLib::PointContainment::Outside,
                Line(pl[i], pl[i + 1]).Crossing2d(Line(pl[j], pl[j + 1]), p, false))
          << i << " " << j;
    }
}

// A square with a narrow tapering finger on its top edge: offset inward by more than
// half the finger's width, the raw offset crosses itself in the finger.
TEST(PolyLineOffset, TrimDropsTheReversedLoopOfANarrowNotch) {
  for (const Point3d& shift : {Point3d(), kGridShift}) {
    SCOPED_TRACE(shift.X);
    const PolyLine notched = FromPoints({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {6, 10, 0},
                                         {5.3, 16, 0}, {4.7, 16, 0}, {4, 10, 0}, {0, 10, 0},
                                         {0, 0, 0}},
                                        shift);
    const PolyArray raw = notched.Offset(-1, false);
    EXPECT_GT(raw[0]->CrossingPoints(*raw[0], nullptr).Length(), 0u);
    const PolyArray trimmed = notched.Offset(-1, true);
    ASSERT_EQ(1u, trimmed.Length());
    const PolyLine& main = *trimmed[0];
    EXPECT_TRUE(main.IsClosed());
    EXPECT_EQ(notched.GoesClockwise(), main.GoesClockwise());
    ExpectNoSelfCrossings(main);
    for (unsigned k = 0; k < main.Length(); ++k)
      EXPECT_GT(notched.Distance(main[k]), 1 - 1e-7) << k;
  }
}

// Every segment of an untrimmed offset of a convex outline is parallel to its
// source at the distance.
TEST(PolyLineOffset, ConvexOutlineOffsetsRunParallelAtTheDistance) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0, 1);
  for (const Point3d& shift : {Point3d(), kGridShift}) {
    for (double dist : {2.0, -0.75}) {
      PolyLine hull(0);
      const int n = 24;
      for (int i = 0; i < n; ++i) {
        const double t = 2 * kPi * (i + 0.8 * u(rng)) / n;
        hull.Append(Point3d(30 * std::cos(t), 20 * std::sin(t), 0) + shift);
      }
      hull.MakeClosed();
      const PolyLine off = *hull.Offset(dist, false)[0];
      ASSERT_EQ(hull.Length(), off.Length());
      for (unsigned i = 0; i + 1 < hull.Length(); ++i) {
        const Line src(hull[i], hull[i + 1]);
        // Distances relative to the segment: the local frame keeps digits.
        EXPECT_NEAR(std::fabs(dist), src.Distance(off[i]), 1e-9) << i;
        EXPECT_NEAR(std::fabs(dist), src.Distance(off[i + 1]), 1e-9) << i;
      }
    }
  }
}

// Vertices sit at equal angles with radii between 8 and 10, so the outline is jagged but runs
// counterclockwise once around its centre and cannot cross itself. The generator is taken by
// reference, so successive calls give different stars.
PolyLine RandomStar(std::mt19937& rng, int n, const Point3d& at) {
  std::uniform_real_distribution<double> r(8, 10);
  PolyLine star(0);
  for (int i = 0; i < n; ++i) {
    const double t = 2 * kPi * i / n;
    const double radius = r(rng);
    star.Append(Point3d(at.X + radius * std::cos(t), at.Y + radius * std::sin(t), 0));
  }
  star.MakeClosed();
  return star;
}

TEST(PolyLineOffset, TrimmedInwardOffsetOfAStarLiesInsideAtTheDistance) {
  std::mt19937 rng(17);
  for (const Point3d& shift : {Point3d(), kGridShift}) {
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(round);
      const PolyLine star = RandomStar(rng, 60, shift);
      const double dist = 0.6;
      const PolyArray pieces = star.Offset(-dist, true);
      ASSERT_GE(pieces.Length(), 1u);
      for (unsigned p = 0; p < pieces.Length(); ++p) {
        const PolyLine& piece = *pieces[p];
        ExpectNoSelfCrossings(piece);
        for (unsigned k = 0; k + 1 < piece.Length(); ++k) {
          const Point3d mid = Line(piece[k], piece[k + 1]).MidPoint();
          for (const Point3d& q : {piece[k], mid}) {
            EXPECT_EQ(KelLib::PointContainment::Inside, star.PointInPoly(q, false, true));
            EXPECT_GT(star.Distance(q), dist - 1e-7);
          }
        }
      }
    }
  }
}

// ---- the indexed trimming against the plain double loops --------------------

void ExpectPiecesAsPlain(const PolyArray& got, const std::vector<PolyLine>& want) {
  // A failed assertion leaves only this helper, not the calling test; here it keeps want[k] in
  // range.
  ASSERT_EQ(want.size(), got.Length());
  for (unsigned k = 0; k < got.Length(); ++k) KelLibTest::ExpectSamePoints(*got[k], want[k]);
}

// The whole trimmed offset rebuilt from the plain searches.
std::vector<PolyLine> PlainTrimmedOffset(const PolyLine& pl, double dist) {
  // The untrimmed offset comes from the library itself, so a comparison with this function tests
  // the trimming and not the placing of the corners.
  const PolyLine raw = *pl.Offset(dist, false)[0];
  PolyLine cut = KelLibTest::PlainInsertCrossings(raw, raw, nullptr, false, 0);
  // Crossings must be vertices before the split, and near-duplicates must be gone by then, as they
  // would change the pieces.
  cut.RemoveSuccessiveXYDups(1e-7);
  std::vector<PolyLine> pieces;
  KelLibTest::PlainSplitLoopsInto(cut, pieces);
  // A single piece is returned whatever its winding, so the filter below cannot drop the whole
  // result.
  if (pieces.size() == 1) return pieces;
  const bool closed = pl.IsClosed();
  // For a closed source the wanted winding is simply its own, and flag has no effect. For an open
  // one flag equals dist < 0, so 0.7 keeps clockwise loops and -0.7 keeps counterclockwise ones.
  const bool flag = (closed && pl.GoesClockwise()) != (dist < 0);
  const bool want = closed ? pl.GoesClockwise() : !flag;
  std::vector<PolyLine> kept;
  // Winding is judged only for closed pieces; open remainders and pieces of fewer than two
  // vertices stay, in their original order.
  for (const PolyLine& p : pieces)
    if (p.Length() < 2 || !p.IsClosed() || p.GoesClockwise() == want) kept.push_back(p);
  return kept;
}

// A closed outline whose radius swings every 12 to 16 vertices, its crests
// bending tighter than an inward offset of 2.5: a loop to cut at each crest.
PolyLine WavyOutline(std::mt19937& rng, unsigned n, const Point3d& at) {
  std::uniform_real_distribution<double> phase(0.0, 6.283185307179586), amp(5.0, 7.0);
  const double p0 = phase(rng), a = amp(rng), period = 12.0 + double(rng() % 5);
  PolyLine pl(0);
  const double r = n / 6.283185307179586;
  for (unsigned i = 0; i < n; ++i) {
    const double t = 6.283185307179586 * i / n;
    const double rr = r + a * std::sin(6.283185307179586 * i / period + p0);
    pl.Append(Point3d(at.X + rr * std::cos(t), at.Y + rr * std::sin(t), at.Z));
  }
  pl.MakeClosed();
  return pl;
}

std::vector<PolyLine> TrimCases(std::mt19937& rng, const Point3d& at) {
  std::vector<PolyLine> cases;
  cases.push_back(WavyOutline(rng, 400, at));
  for (int round = 0; round < 3; ++round) {
    cases.push_back(RandomStar(rng, 200, at));
    PolyLine walk = KelLibTest::RandomWalk(rng, 300, 15, at);
    cases.push_back(walk);
    walk.MakeClosed();
    cases.push_back(walk);
    cases.push_back(KelLibTest::GridWalk(rng, 200, 10, at));
  }
  return cases;
}

TEST(PolyLineOffset, IndexedTrimmingEqualsPlainLoops) {
  std::mt19937 rng(23);
  for (const Point3d& at : {Point3d(), kGridShift}) {
    for (const PolyLine& pl : TrimCases(rng, at)) {
      for (double dist : {0.7, -0.7, -2.5}) {
        SCOPED_TRACE(dist);
        const PolyLine raw = *pl.Offset(dist, false)[0];
        for (const bool withIdx : {false, true}) {
          Array<int> idx(0), plainIdx(0);
          const PolyLine got = raw.InsertCrossings(pl, withIdx ? &idx : nullptr, true, 2);
          const PolyLine want =
              KelLibTest::PlainInsertCrossings(raw, pl, withIdx ? &plainIdx : nullptr, true, 2);
          KelLibTest::ExpectSamePoints(got, want);
          KelLibTest::ExpectSameInts(idx, plainIdx);
        }
        PolyLine cut = raw.InsertCrossings(raw, nullptr, false, 0);
        PolyLine plainCut = cut;
        const PolyArray pieces = PolyLine::SplitLoops(cut);
        std::vector<PolyLine> plainPieces;
        KelLibTest::PlainSplitLoopsInto(plainCut, plainPieces);
        ExpectPiecesAsPlain(pieces, plainPieces);
        KelLibTest::ExpectSamePoints(cut, plainCut);  // what stays of the chain

        ExpectPiecesAsPlain(pl.Offset(dist, true), PlainTrimmedOffset(pl, dist));
      }
    }
  }
}

TEST(PolyLineOffset, WavyOutlineCutsALoopAtEveryCrest) {
  // The case of the differential test above that cuts the most loops: check
  // that it does cut them (400 vertices, at most 16 a crest).
  std::mt19937 rng(31);
  for (const Point3d& at : {Point3d(), kGridShift}) {
    const PolyLine pl = WavyOutline(rng, 400, at);
    const PolyLine raw = *pl.Offset(-2.5, false)[0];
    PolyLine cut = raw.InsertCrossings(raw, nullptr, false, 0);
    EXPECT_GE(PolyLine::SplitLoops(cut).Length(), 400u / 16u);
  }
}

// The vertex (2, 2) appears at indexes 4 and 7 and encloses a small triangle, while (2, 4) appears
// at 3, 8 and 10. One loop thus lies within another that starts and ends at (2, 4).
TEST(PolyLineSplitLoops, NestedAndRepeatedLoops) {
  // A figure with a loop inside a loop and a vertex visited three times.
  const PolyLine pl = MakePolyLine({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 4, 0}, {2, 2, 0},
                                    {3, 2, 0}, {3, 3, 0}, {2, 2, 0}, {2, 4, 0}, {0, 4, 0},
                                    {2, 4, 0}, {1, 5, 0}, {0, 0, 0}});
  PolyLine mine = pl, plain = pl;
  const PolyArray pieces = PolyLine::SplitLoops(mine);
  std::vector<PolyLine> want;
  KelLibTest::PlainSplitLoopsInto(plain, want);
  // Guards the reference result: with fewer pieces the figure would no longer exercise nested
  // loops.
  EXPECT_GE(want.size(), 3u);
  ExpectPiecesAsPlain(pieces, want);
  KelLibTest::ExpectSamePoints(mine, plain);
}

// Chains whose repeated vertices sit where the search for them is easily
// fooled: across X = 0 (and across the X at which column numbers cut to 32
// bits wrap, 2^32 columns of 0.0004), in a column of a hundred vertices
// level with each other, beside such a column, in two columns that share a
// 32-bit number, and with a vertex too far out for the grid.
TEST(PolyLineSplitLoops, RepeatsInAwkwardPlacesAsPlainLoops) {
  const double wrap = 4294967296.0 * 0.0004;  // where column numbers wrap
  auto loopAt = [](double x, double y, double dx) {
    // Out along a zigzag and back through (x, y), reached again dx away.
    return std::vector<Point3d>{{x - 3, y - 1, 0}, {x, y, 1}, {x + 2, y + 2, 0},
                                {x - 1, y + 3, 0}, {x + dx, y, 2}, {x + 3, y - 2, 0}};
  };
  std::vector<std::vector<Point3d>> cases;
  cases.push_back(loopAt(-0.00003, 7, 0.00006));
  cases.push_back(loopAt(wrap - 0.00003, 7, 0.00006));
  {
    // Up and down a vertical line at X = 0.00035, crossing itself at
    // Y = 20 and 40; the loop's far end lies in the next column.
    std::vector<Point3d> column;
    for (int k = 0; k < 60; ++k) column.push_back({0.00035, double(k), 0});
    for (int k = 59; k >= 20; k -= 3) column.push_back({0.00035 + 1e-5 * (k % 2), k + 0.5, 0});
    column.push_back({0.00035, 40, 3});
    column.push_back({0.00042, 30, 0});
    column.push_back({0.00042, 20.00005, 0});
    column.push_back({5, 20, 0});
    cases.push_back(column);
  }
  {
    // Columns 2^32 apart share a number: their vertices are compared but
    // do not coincide; the real repeat lies between them.
    std::vector<Point3d> alias = loopAt(wrap / 2, 1, 0.00005);
    for (int k = 0; k < 5; ++k) {
      alias.push_back({0.0001, double(k), 0});
      alias.push_back({wrap + 0.0001, double(k), 0});
    }
    cases.push_back(alias);
  }
  {
    std::vector<Point3d> far = loopAt(3, 3, 0.00002);
    far.push_back({2e10, 3, 0});
    far.push_back({2e10, 9, 0});
    far.push_back({2e10 + 0.00003, 3, 0});  // a loop out there too
    far.push_back({3.00001, 3.00001, 0});
    cases.push_back(far);
  }
  for (const Point3d& at : {Point3d(), kGridShift}) {
    for (std::size_t c = 0; c < cases.size(); ++c) {
      SCOPED_TRACE(c);
      PolyLine mine = FromPoints(cases[c], at), plain = mine;
      const PolyArray pieces = PolyLine::SplitLoops(mine);
      std::vector<PolyLine> want;
      KelLibTest::PlainSplitLoopsInto(plain, want);
      EXPECT_GE(want.size(), 2u);  // each case has a loop to cut
      ExpectPiecesAsPlain(pieces, want);
      KelLibTest::ExpectSamePoints(mine, plain);
    }
  }
}

// No particular shape is expected for these inputs, only agreement with the plain loops and a
// return from every call. They cover repeated points, segments that run back over themselves,
// coordinates that are not numbers, and a bend of 1e-9.
TEST(PolyLineOffset, DegenerateInputNeitherCrashesNorHangs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<Point3d>> inputs{
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{0, 0, 0}, {5, 0, 0}, {0, 0, 0}, {5, 0, 0}},
      {{0, 0, 0}, {5, 0, 0}, {2, 0, 0}, {7, 0, 0}, {7, 0, 0}, {7, 3, 0}, {0, 0, 0}},
      {{0, 0, 0}, {nan, 1, 0}, {3, 1, 0}, {3, nan, 0}, {0, 0, 0}},
      {{1, 1, 0}},
      {{0, 0, 0}, {1, 1e-9, 0}, {2, 0, 0}, {1, -1e-9, 0}, {0, 0, 0}},
  };
  for (const auto& in : inputs) {
    const PolyLine pl = FromPoints(in);
    for (double dist : {1.0, -1.0}) {
      const PolyArray pieces = pl.Offset(dist, true);
      ExpectPiecesAsPlain(pieces, PlainTrimmedOffset(pl, dist));
    }
  }
}

// A single vertex has no segment to cross, so whichever side it is on, the result equals the chain
// the call was made on.
TEST(PolyLineInsertCrossings, ShortChainsAreCopied) {
  const PolyLine one = MakePolyLine({{1, 1, 1}});
  const PolyLine two = MakePolyLine({{0, 0, 0}, {2, 2, 0}});
  EXPECT_TRUE(one.InsertCrossings(two, nullptr, false, 0) == one);
  EXPECT_TRUE(two.InsertCrossings(one, nullptr, false, 0) == two);
  // A crossing in the middle becomes a vertex; its position is reported.
  const PolyLine cross = MakePolyLine({{0, 2, 0}, {2, 0, 0}});
  Array<int> idx(0);
  // The diagonals meet at (1, 1), which goes between the two ends; the reported position 1 is its
  // index in the new chain, not in the old one.
  const PolyLine withCrossing = two.InsertCrossings(cross, &idx, false, 0);
  ASSERT_EQ(3u, withCrossing.Length());
  EXPECT_EQ(Point3d(1, 1, 0), withCrossing[1]);
  ASSERT_EQ(1u, idx.Length());
  EXPECT_EQ(1, idx[0]);
}

}  // namespace
