// PolyLine storage and editing: closedness, segments, the joins with their
// common-point modes, insertion of chains, thinning, moves and rotations,
// the virtual slots a polyarc relies on, and out-of-memory behaviour.
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/Kel/KelExceptions.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using KelLib::ArrayAllocator;
using KelLib::KelExpNoMem;
using KelLib::KelExpRange;
using KelLib::Line;
using KelLib::Point3d;
using KelLibTest::kPi;
using KelLib::PolyLine;
using Pts = std::vector<Point3d>;

// Vertices are appended one at a time, so the block grows by the chain's own step. With the
// default step of 5, a chain of five vertices is exactly full, which the tests of growth and of
// failing memory build on.
PolyLine Make(const Pts& pts, int enlargement = 0) {
  PolyLine p(enlargement);
  for (const Point3d& v : pts) p.Append(v);
  return p;
}

// Editing only moves vertices around, so exact equality is expected unless
// a tolerance is given (rotations: a few ulps of sin/cos on unit values).
void ExpectVertices(const Pts& expected, const PolyLine& p, double tolerance = 0.0) {
  // A wrong count ends this helper before the loop could read past expected, but the calling test
  // goes on.
  ASSERT_EQ(expected.size(), p.Length());
  for (unsigned i = 0; i < p.Length(); ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    EXPECT_NEAR(expected[i].X, p[i].X, tolerance);
    EXPECT_NEAR(expected[i].Y, p[i].Y, tolerance);
    EXPECT_NEAR(expected[i].Z, p[i].Z, tolerance);
  }
}

// Compares coordinate by coordinate and exactly, so no tolerance of a Line or Point3d comparison
// can hide a difference.
void ExpectLine(const Line& expected, const Line& actual) {
  EXPECT_EQ(expected.Point1().X, actual.Point1().X);
  EXPECT_EQ(expected.Point1().Y, actual.Point1().Y);
  EXPECT_EQ(expected.Point1().Z, actual.Point1().Z);
  EXPECT_EQ(expected.Point2().X, actual.Point2().X);
  EXPECT_EQ(expected.Point2().Y, actual.Point2().Y);
  EXPECT_EQ(expected.Point2().Z, actual.Point2().Z);
}

// The growth step never falls below 5 in these cases, while the reserved room follows the
// argument: 3 gives a step of 5 but room for 3. A negative argument acts like 0 and reserves
// nothing.
TEST(PolyLineConstruction, EnlargementAndReservedRoom) {
  struct Case {
    int enlargement;
    unsigned step, capacity;
  };
  const Case cases[] = {{0, 5, 0}, {3, 5, 3}, {20, 20, 20}, {-4, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enlargement);
    const PolyLine p(c.enlargement);
    EXPECT_EQ(c.step, p.Enlargement());
    EXPECT_EQ(c.capacity, p.Capacity());
    EXPECT_EQ(0u, p.Length());
    EXPECT_TRUE(p.HasRawElements());
  }
}

// Copy construction and assignment differ on purpose here: the copy starts without valid extents,
// the assigned chain keeps them. FreshCenter below depends on the first, since its copy has to
// work out the box anew.
TEST(PolyLineConstruction, CopiesKeepVerticesAndFlagsButStartWithoutExtents) {
  PolyLine source = Make({{3, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 7);
  source.Sort();
  source.CalcExtents();
  const PolyLine copy(source);
  ExpectVertices({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, copy);
  EXPECT_TRUE(copy.IsSorted());
  EXPECT_EQ(7u, copy.Enlargement());
  EXPECT_FALSE(copy.HasValidExtents());

  KelLib::Array<Point3d> plain;
  // The two points differ by 5e-7 in Z, so a bytewise comparison would count one of them and the
  // vertex comparison counts both.
  plain.Append({1, 1, 1});
  plain.Append({1, 1, 1 + 5e-7});
  const PolyLine fromPlain(plain);
  // The plain array compared bytewise; the polyline uses the vertex comparison.
  EXPECT_EQ(2u, fromPlain.CountOf({1, 1, 1}));

  PolyLine assigned;
  assigned = source;
  EXPECT_TRUE(assigned.HasValidExtents());
  ExpectVertices({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, assigned);
}

TEST(PolyLineConstruction, MovingTakesVerticesAndExtents) {
  PolyLine source = Make({{0, 0, 0}, {2, 4, 6}});
  source.CalcExtents();
  PolyLine moved(std::move(source));
  ExpectVertices({{0, 0, 0}, {2, 4, 6}}, moved);
  EXPECT_TRUE(moved.HasValidExtents());
  // A moved-from chain must be empty, without valid extents, and still usable: the Append that
  // follows has to give a chain of exactly one vertex.
  EXPECT_EQ(0u, source.Length());  // NOLINT(bugprone-use-after-move): checked on purpose
  EXPECT_FALSE(source.HasValidExtents());
  source.Append({1, 1, 1});
  ExpectVertices({{1, 1, 1}}, source);
  PolyLine target = Make({{9, 9, 9}});
  target = std::move(moved);
  ExpectVertices({{0, 0, 0}, {2, 4, 6}}, target);
  // The maximum is 6 from the moved vertices, not 9 from the vertex that target held before.
  EXPECT_EQ(6.0, target.ExtentsMaximum().Z);
  EXPECT_TRUE(target.HasValidExtents());
  EXPECT_TRUE(target.HasRawElements());
}

// A chain needs at least two vertices to be closed; two equal ones are enough. The ends may differ
// by less than 0.0001, and Z counts, so a gap of 0.5 in height alone leaves the chain open.
TEST(PolyLineQueries, IsClosed) {
  struct Case {
    Pts pts;
    bool closed;
  };
  const Case cases[] = {
      {{}, false},
      {{{1, 1, 1}}, false},
      {{{1, 1, 1}, {1, 1, 1}}, true},
      {{{0, 0, 0}, {1, 0, 0}, {0.00005, 0, 0}}, true},
      {{{0, 0, 0}, {1, 0, 0}, {0.0001, 0, 0}}, false},  // the tolerance is strict
      {{{0, 0, 0}, {1, 0, 0}, {0, 0, 0.5}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pts.size() << " vertices");
    EXPECT_EQ(c.closed, Make(c.pts).IsClosed());
  }
}

// A closed chain of four vertices answers to the indices 0 to 3, where 3 runs from the last vertex
// back to the first. An open chain stops one earlier. Any other index gives a default Line instead
// of raising, and a negative one does not count from the end as it does in MergeAt.
TEST(PolyLineQueries, LineAtOnClosedAndOpenChains) {
  const Line none;
  const PolyLine closed = Make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}});
  const PolyLine open = Make({{0, 0, 0}, {1, 0, 0}});
  struct Case {
    const PolyLine* p;
    int idx;
    Line expected;
  };
  const Case cases[] = {
      {&closed, 0, Line(0, 0, 0, 1, 0, 0)},
      {&closed, 2, Line(1, 1, 0, 0, 0, 0)},
      {&closed, 3, Line(0, 0, 0, 0, 0, 0)},  // closing segment, zero length
      {&closed, 4, none},
      {&closed, -1, none},
      {&open, 0, Line(0, 0, 0, 1, 0, 0)},
      {&open, 1, none},
      {&open, -1, none},
      {&open, 1000, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.p == &closed ? "closed " : "open ") << c.idx);
    ExpectLine(c.expected, c.p->LineAt(c.idx));
  }
  // The zero-length closing segment that LineAt(3) returns is left out here, so four vertices give
  // three lines.
  EXPECT_EQ(3u, closed.AsLineArray().Length());
  ExpectLine(Line(1, 1, 0, 0, 0, 0), closed.AsLineArray()[2]);
  EXPECT_EQ(1u, open.AsLineArray().Length());
  EXPECT_EQ(0u, Make({{1, 2, 3}}).AsLineArray().Length());
  // Long chains get room for every segment in one block.
  PolyLine many;
  for (int i = 0; i < 50; ++i) many.Append({double(i), 0, 0});
  const auto lines = many.AsLineArray();
  EXPECT_EQ(49u, lines.Length());
  EXPECT_EQ(10u, lines.Enlargement());
  ExpectLine(Line(48, 0, 0, 49, 0, 0), lines[48]);
}

// EndsAt with removeLast set takes the last vertex off, but on a match alone: the failed call for
// (0, 0, 0) leaves all three vertices, the later one for (2, 0, 0) leaves two. Both queries answer
// false on an empty chain.
TEST(PolyLineQueries, StartsAtAndEndsAt) {
  PolyLine p = Make({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  EXPECT_TRUE(p.StartsAt({0.00009, 0, 0}));
  EXPECT_FALSE(p.StartsAt({1, 0, 0}));
  EXPECT_FALSE(p.EndsAt({0, 0, 0}, true));
  EXPECT_TRUE(p.EndsAt({2, 0, 0.00005}, false));
  EXPECT_EQ(3u, p.Length());
  EXPECT_TRUE(p.EndsAt({2, 0, 0}, true));
  ExpectVertices({{0, 0, 0}, {1, 0, 0}}, p);
  PolyLine empty;
  EXPECT_FALSE(empty.StartsAt({0, 0, 0}));
  EXPECT_FALSE(empty.EndsAt({0, 0, 0}, true));
}

// The limit of the vertex comparison lies between the two cases shown: 5e-7 still counts as equal
// and 2e-6 does not. Chains of different length are unequal even if the shorter one matches the
// start of the longer.
TEST(PolyLineQueries, EqualityUsesTheVertexComparison) {
  const PolyLine a = Make({{0, 0, 0}, {1, 1, 1}});
  struct Case {
    Pts other;
    bool equal;
  };
  const Case cases[] = {
      {{{0, 0, 0}, {1, 1, 1 + 5e-7}}, true},
      {{{0, 0, 0}, {1, 1 - 2e-6, 1}}, false},  // Point3d equality would say equal
      {{{0, 0, 0}}, false},
      {{{0, 0, 0}, {1, 1, 1}, {1, 1, 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.other.size() << " vertices");
    const PolyLine b = Make(c.other);
    EXPECT_EQ(c.equal, a == b);
    EXPECT_EQ(!c.equal, a != b);
  }
}

TEST(PolyLineEdit, MakeClosed) {
  PolyLine p = Make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  // Appends a copy of the first vertex. The second call finds the chain closed and adds nothing,
  // and chains of fewer than two vertices are left as they are.
  p.MakeClosed();
  ExpectVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, p);
  p.MakeClosed();
  EXPECT_EQ(4u, p.Length());
  PolyLine empty;
  empty.MakeClosed();
  EXPECT_EQ(0u, empty.Length());
  PolyLine single = Make({{2, 2, 2}});
  single.MakeClosed();
  EXPECT_EQ(1u, single.Length());
  // At full capacity the copied first vertex survives the growth of the block.
  PolyLine full = Make({{7, 8, 9}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  // Without a full block MakeClosed would not have to grow it, and the case would show nothing
  // about the copied vertex.
  ASSERT_EQ(full.Length(), full.Capacity());
  full.MakeClosed();
  ExpectVertices({{7, 8, 9}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {7, 8, 9}}, full);
}

TEST(PolyLineEdit, PrependPoint) {
  PolyLine p = Make({{1, 0, 0}});
  p.Prepend(Point3d{0, 0, 0});
  ExpectVertices({{0, 0, 0}, {1, 0, 0}}, p);
}

// One join of a line to a chain. mode chooses how common points are looked for: 0 not at all, 1 at
// the line's Point1, 2 at Point2 as well. AddLine takes no mode, so its table fills in 0 and the
// field is not read.
struct JoinCase {
  const char* name;
  Pts start;
  Line line;
  int mode;
  Pts expected;
};

// When no common point is found, modes 1 and 2 put the nearer end first. A common point keeps the
// chain's own vertex: with Point1 at (2, 0, 0.00005) the result still holds (2, 0, 0). In the 3-D
// case Point2 lies right above the chain's end in plan, but its distance is 3 against 1, so Point1
// goes first.
TEST(PolyLineEdit, MergeLine) {
  const JoinCase cases[] = {
      {"mode 1, nearer end first", {{0, 0, 0}, {1, 0, 0}}, Line(5, 0, 0, 2, 0, 0), 1,
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 0, 0}}},
      {"mode 0 keeps the line's order", {{0, 0, 0}, {1, 0, 0}}, Line(5, 0, 0, 2, 0, 0), 0,
       {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {2, 0, 0}}},
      {"mode 2, common Point2", {{0, 0, 0}, {2, 0, 0}}, Line(5, 0, 0, 2, 0, 0), 2,
       {{0, 0, 0}, {2, 0, 0}, {5, 0, 0}}},
      {"mode 1 ignores a common Point2", {{0, 0, 0}, {2, 0, 0}}, Line(5, 0, 0, 2, 0, 0), 1,
       {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {5, 0, 0}}},
      {"mode 1, common Point1", {{0, 0, 0}, {2, 0, 0}}, Line(2, 0, 0.00005, 3, 0, 0), 1,
       {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
      {"tie: Point2 first", {{0, 0, 0}}, Line(0, 1, 0, 0, -1, 0), 1,
       {{0, 0, 0}, {0, -1, 0}, {0, 1, 0}}},
      {"distances are 3-D", {{0, 0, 0}}, Line(1, 0, 0, 0, 0, 3), 1,
       {{0, 0, 0}, {1, 0, 0}, {0, 0, 3}}},
      {"empty chain", {}, Line(5, 0, 0, 2, 0, 0), 2, {{5, 0, 0}, {2, 0, 0}}},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    PolyLine p = Make(c.start);
    p.Merge(c.line, c.mode);
    ExpectVertices(c.expected, p);
  }
}

TEST(PolyLineEdit, PrependLine) {
  const JoinCase cases[] = {
      {"mode 0", {{5, 0, 0}, {6, 0, 0}}, Line(1, 0, 0, 2, 0, 0), 0,
       {{2, 0, 0}, {1, 0, 0}, {5, 0, 0}, {6, 0, 0}}},
      {"mode 1, nearer end next to the old start", {{5, 0, 0}, {6, 0, 0}},
       Line(1, 0, 0, 2, 0, 0), 1, {{1, 0, 0}, {2, 0, 0}, {5, 0, 0}, {6, 0, 0}}},
      {"mode 1, other orientation", {{5, 0, 0}, {6, 0, 0}}, Line(2, 0, 0, 1, 0, 0), 1,
       {{1, 0, 0}, {2, 0, 0}, {5, 0, 0}, {6, 0, 0}}},
      {"common Point1", {{5, 0, 0}, {6, 0, 0}}, Line(5, 0, 0, 4, 0, 0), 1,
       {{4, 0, 0}, {5, 0, 0}, {6, 0, 0}}},
      {"mode 2, common Point2", {{5, 0, 0}, {6, 0, 0}}, Line(4, 0, 0, 5, 0, 0), 2,
       {{4, 0, 0}, {5, 0, 0}, {6, 0, 0}}},
      {"tie: Point2 next to the old start", {{0, 0, 0}}, Line(0, 1, 0, 0, -1, 0), 1,
       {{0, 1, 0}, {0, -1, 0}, {0, 0, 0}}},
      {"empty chain", {}, Line(1, 0, 0, 2, 0, 0), 1, {{2, 0, 0}, {1, 0, 0}}},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    PolyLine p = Make(c.start);
    p.Prepend(c.line, c.mode);
    ExpectVertices(c.expected, p);
  }
}

// The line goes to whichever chain end it is nearer to, turned so that its nearer end touches the
// chain. In the tie, (5, 3) is sqrt(34) away from both (0, 0) and (10, 0); the start wins, and (5,
// 3) is placed next to it.
TEST(PolyLineEdit, AddLineAttachesAtTheNearerEnd) {
  const JoinCase cases[] = {
      {"before the start", {{0, 0, 0}, {10, 0, 0}}, Line(-2, 0, 0, -1, 0, 0), 0,
       {{-2, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {10, 0, 0}}},
      {"after the end", {{0, 0, 0}, {10, 0, 0}}, Line(11, 0, 0, 12, 0, 0), 0,
       {{0, 0, 0}, {10, 0, 0}, {11, 0, 0}, {12, 0, 0}}},
      {"after the end, reversed line", {{0, 0, 0}, {10, 0, 0}}, Line(12, 0, 0, 11, 0, 0), 0,
       {{0, 0, 0}, {10, 0, 0}, {11, 0, 0}, {12, 0, 0}}},
      {"equally far: prepended, nearer end next to the start", {{0, 0, 0}, {10, 0, 0}},
       Line(5, 3, 0, 5, 4, 0), 0, {{5, 4, 0}, {5, 3, 0}, {0, 0, 0}, {10, 0, 0}}},
      {"sharing the end", {{0, 0, 0}, {10, 0, 0}}, Line(11, 0, 0, 10, 0, 0), 0,
       {{0, 0, 0}, {10, 0, 0}, {11, 0, 0}}},
      {"one vertex: merged with both ends checked", {{0, 0, 0}}, Line(3, 0, 0, 0, 0, 0), 0,
       {{0, 0, 0}, {3, 0, 0}}},
      {"empty chain", {}, Line(3, 0, 0, 4, 0, 0), 0, {{3, 0, 0}, {4, 0, 0}}},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    PolyLine p = Make(c.start);
    p.AddLine(c.line);
    ExpectVertices(c.expected, p);
  }
}

// On a common point the chain's own last vertex is dropped and the other chain is added whole, so
// the surviving copy is the other's: Z becomes 0 rather than 0.00005. This is the reverse of
// merging a line, where the chain's vertex stays. Without a common point the other chain is
// appended in its given order, whatever the distances.
TEST(PolyLineEdit, MergePolyLine) {
  struct Case {
    const char* name;
    Pts start, other;
    int mode;
    Pts expected;
  };
  const Case cases[] = {
      {"mode 1, shared point kept once", {{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {2, 0, 0}}, 1,
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {"mode 0 keeps both copies", {{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {2, 0, 0}}, 0,
       {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {"mode 2 reverses to join", {{0, 0, 0}, {1, 0, 0}}, {{2, 0, 0}, {1, 0, 0}}, 2,
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {"mode 1 has no nearest-end fallback", {{0, 0, 0}, {1, 0, 0}}, {{2, 0, 0}, {1, 0, 0}}, 1,
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}}},
      {"the shared point comes from the other chain", {{0, 0, 0}, {1, 0, 0.00005}},
       {{1, 0, 0}, {2, 0, 0}}, 1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {"empty other", {{0, 0, 0}}, {}, 2, {{0, 0, 0}}},
      {"empty chain", {}, {{1, 0, 0}, {2, 0, 0}}, 2, {{1, 0, 0}, {2, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolyLine p = Make(c.start);
    p.Merge(Make(c.other), c.mode);
    ExpectVertices(c.expected, p);
  }
}

TEST(PolyLineEdit, MergeWithItselfWorksFromASnapshot) {
  PolyLine loop = Make({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}});
  // The last vertex equals the first, so it is dropped before the chain is added: 3 - 1 + 3 = 5
  // vertices. Reading from the live chain instead of a snapshot would lose that vertex from the
  // source too.
  loop.Merge(loop, 1);
  ExpectVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, loop);
  PolyLine p = Make({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  ASSERT_EQ(p.Length(), p.Capacity());  // the insertion has to grow the block
  // All five old vertices go in before index 2: first 0, 1, then the full copy 0 to 4, then the
  // remaining 2, 3, 4.
  p.MergeAt(p, 2);
  ExpectVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0},
                  {4, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}},
                 p);
}

// A position from 0 to the length inserts before that vertex, the length itself meaning the end.
// Negative positions count back from the end: with three vertices, -1 is position 3, -2 is
// position 2 and -4 is position 0.
TEST(PolyLineEdit, MergeAtPositions) {
  const Pts start = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const Pts other = {{7, 0, 0}, {8, 0, 0}};
  struct Case {
    int at;
    Pts expected;
  };
  const Case cases[] = {
      {0, {{7, 0, 0}, {8, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {-1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {7, 0, 0}, {8, 0, 0}}},
      {-2, {{0, 0, 0}, {1, 0, 0}, {7, 0, 0}, {8, 0, 0}, {2, 0, 0}}},
      {3, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {7, 0, 0}, {8, 0, 0}}},
      {-4, {{7, 0, 0}, {8, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    PolyLine p = Make(start);
    p.MergeAt(Make(other), c.at);
    ExpectVertices(c.expected, p);
    // Slots past the end still hold the default value.
    for (unsigned i = p.Length(); i < p.Capacity(); ++i) EXPECT_EQ(0.0, p.Data()[i].X);
  }
  PolyLine p = Make(start);
  p.MergeAt(PolyLine(), 1);
  ExpectVertices(start, p);
}

// With three vertices the valid range is -4 to 3, so 4 and -5 are the first values outside it. The
// range is checked even when the chain to insert is empty, and a refused call must keep the
// extents valid too.
TEST(PolyLineEdit, MergeAtOutsideTheChainRaisesAndChangesNothing) {
  for (const int at : {4, 100, -5, -1000}) {
    SCOPED_TRACE(at);
    PolyLine p = Make({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    p.CalcExtents();
    EXPECT_THROW(p.MergeAt(Make({{9, 9, 9}}), at), KelExpRange);
    EXPECT_THROW(p.MergeAt(PolyLine(), at), KelExpRange);
    ExpectVertices({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, p);
    EXPECT_TRUE(p.HasValidExtents());
  }
}

TEST(PolyLineEdit, InsertingChainsAndRotatingDropTheSortedFlag) {
  // A stale sorted flag would send IndexOf into a binary search over
  // vertices that are no longer in order, and it would miss them.
  struct Case {
    const char* name;
    std::function<void(PolyLine&)> apply;
    Point3d present;
  };
  // Each edit puts a vertex out of order: 50 ahead of 0, -50 behind 39, or a half turn that makes
  // the values fall. The turn takes (30, 0, 0) to about (-30, 4e-15, 0), so finding it also needs
  // the tolerance of the vertex comparison.
  const Case cases[] = {
      {"MergeAt front", [](PolyLine& p) { p.MergeAt(Make({{50, 0, 0}}), 0); }, {50, 0, 0}},
      {"Merge polyline", [](PolyLine& p) { p.Merge(Make({{-50, 0, 0}}), 0); }, {-50, 0, 0}},
      {"Rotate", [](PolyLine& p) { p.Rotate(kPi); }, {-30, 0, 0}},
      {"RotateAboutAxis", [](PolyLine& p) { p.RotateAboutAxis(Point3d{0, 0, 1}, kPi); },
       {-30, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolyLine p;
    for (int i = 0; i < 40; ++i) p.Append({double(i), 0, 0});
    p.Sort();
    ASSERT_TRUE(p.IsSorted());
    c.apply(p);
    EXPECT_FALSE(p.IsSorted());
    EXPECT_GE(p.IndexOf(c.present), 0);
  }
}

TEST(PolyLineEdit, ReverseReversesInPlace) {
  PolyLine p = Make({{0, 0, 0}, {1, 0, 0}, {2, 5, 0}});
  p.Reverse();
  ExpectVertices({{2, 5, 0}, {1, 0, 0}, {0, 0, 0}}, p);
}

// Each vertex is compared with the last one kept, not with its neighbour: 0.12 is only 0.03 past
// 0.09 but 0.12 from the kept 0, so it stays. X and Y are compared separately: (0.09, 0.05) is
// about 0.103 away from the origin, yet goes at a tolerance of 0.1 because both differences are
// below it.
TEST(PolyLineEdit, RemoveSuccessiveXYDups) {
  struct Case {
    const char* name;
    Pts start;
    double tolerance;
    Pts expected;
  };
  const Case cases[] = {
      {"creeping run collapses to its first vertex",
       {{0, 0, 0}, {0.05, 0, 5}, {0.09, 0.05, 0}, {0.12, 0, 0}}, 0.1,
       {{0, 0, 0}, {0.12, 0, 0}}},
      {"a difference of exactly the tolerance stays", {{0, 0, 0}, {0.5, 0, 0}, {0.5, 0.25, 0}},
       0.5, {{0, 0, 0}, {0.5, 0, 0}}},
      {"Z is not looked at", {{1, 1, 0}, {1, 1, 9}, {1, 1, -9}}, 0.001, {{1, 1, 0}}},
      {"nothing to remove", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0.1,
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
      {"single vertex", {{3, 3, 3}}, 1.0, {{3, 3, 3}}},
      {"empty", {}, 1.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolyLine p = Make(c.start);
    const unsigned capacity = p.Capacity();
    p.RemoveSuccessiveXYDups(c.tolerance);
    ExpectVertices(c.expected, p);
    // Thinning works within the existing block: the capacity stays, and the vacated slots must go
    // back to the default value.
    EXPECT_EQ(capacity, p.Capacity());
    for (unsigned i = p.Length(); i < p.Capacity(); ++i) EXPECT_EQ(0.0, p.Data()[i].Z);
  }
}

// Centre of the box computed from scratch, for comparison with the cache.
Point3d FreshCenter(const PolyLine& p) { return PolyLine(p).Center(); }

TEST(PolyLineEdit, MoveAndSetZKeepTheExtentsExact) {
  PolyLine p = Make({{0, 0, 0}, {4, 2, 0}, {2, 6, 8}});
  // Called for its side effect: working out the centre fills the extents cache that Move and SetZ
  // then have to keep up to date.
  p.Center();
  ASSERT_TRUE(p.HasValidExtents());
  p.Move({1, 2, 3});
  EXPECT_TRUE(p.HasValidExtents());
  // The box from (0, 0, 0) to (4, 6, 8) has its centre at (2, 3, 4), and the move by (1, 2, 3)
  // takes it to (3, 5, 7). Wrapping the point in a chain of one vertex lets ExpectVertices compare
  // it exactly.
  ExpectVertices({{3, 5, 7}}, Make({p.Center()}));
  ExpectVertices({FreshCenter(p)}, Make({p.Center()}));
  p.SetZ(-2);
  EXPECT_TRUE(p.HasValidExtents());
  ExpectVertices({{3, 5, -2}}, Make({p.Center()}));
  ExpectVertices({{1, 2, -2}, {5, 4, -2}, {3, 8, -2}}, p);
  // Appending a vertex then gives the centre of the new box.
  p.Append({11, 8, -2});
  ExpectVertices({{6, 5, -2}}, Make({p.Center()}));
  // Without a valid cache both leave it invalid.
  PolyLine q = Make({{0, 0, 0}, {1, 1, 1}});
  // Moving must not mark a cache as valid that was never worked out, or Center would answer from
  // an empty box.
  q.Move({1, 1, 1});
  q.SetZ(0);
  EXPECT_FALSE(q.HasValidExtents());
}

// The cache is filled first so that each edit has something to invalidate. The flag has to be read
// before Center is called again, since that call makes the cache valid once more; the two centres
// then show that the new box fits the edited vertices.
TEST(PolyLineEdit, EditsThatChangeVerticesInvalidateTheExtents) {
  struct Mutation {
    const char* name;
    std::function<void(PolyLine&)> apply;
  };
  const Mutation mutations[] = {
      {"Prepend point", [](PolyLine& p) { p.Prepend(Point3d{-50, 0, 0}); }},
      {"MakeClosed", [](PolyLine& p) { p.MakeClosed(); }},
      {"Merge line", [](PolyLine& p) { p.Merge(Line(0, 0, 0, 90, 90, 90), 1); }},
      {"Prepend line", [](PolyLine& p) { p.Prepend(Line(0, 0, 0, 90, 90, 90), 1); }},
      {"AddLine", [](PolyLine& p) { p.AddLine(Line(-20, 0, 0, -30, 0, 0)); }},
      {"Merge polyline", [](PolyLine& p) { p.Merge(Make({{2, 2, 0}, {9, 9, 9}}), 1); }},
      {"MergeAt", [](PolyLine& p) { p.MergeAt(Make({{-9, 9, 9}}), 0); }},
      {"EndsAt removing", [](PolyLine& p) { p.EndsAt({2, 2, 0}, true); }},
      {"Reverse", [](PolyLine& p) { p.Reverse(); }},
      {"RemoveSuccessiveXYDups", [](PolyLine& p) { p.RemoveSuccessiveXYDups(5); }},
      {"Rotate", [](PolyLine& p) { p.Rotate(kPi / 3); }},
      {"Rotate about a base", [](PolyLine& p) { p.Rotate({1, 1, 0}, 1.0, 0.5); }},
      {"RotateAboutAxis vector", [](PolyLine& p) { p.RotateAboutAxis(Point3d{1, 0, 0}, 1.0); }},
      {"RotateAboutAxis line",
       [](PolyLine& p) { p.RotateAboutAxis(Line(0, 5, 0, 1, 5, 1), 2.0); }},
  };
  for (const Mutation& m : mutations) {
    SCOPED_TRACE(m.name);
    PolyLine p = Make({{0, 0, 0}, {1, 0, 0}, {2, 2, 0}});
    p.Center();
    ASSERT_TRUE(p.HasValidExtents());
    m.apply(p);
    EXPECT_FALSE(p.HasValidExtents());
    const Point3d fresh = FreshCenter(p);
    const Point3d cached = p.Center();
    EXPECT_EQ(fresh.X, cached.X);
    EXPECT_EQ(fresh.Y, cached.Y);
    EXPECT_EQ(fresh.Z, cached.Z);
  }
}

TEST(PolyLineEdit, Rotations) {
  // sin/cos of multiples of pi/2 leave residues of about 1e-16 per unit.
  constexpr double rounding = 1e-12;
  // A positive angle turns counterclockwise in plan, so (1, 0) goes to (0, 1). The half turn about
  // (0, 1) that follows leaves that vertex alone and takes (0, 2) to (0, 0).
  PolyLine p = Make({{1, 0, 0}, {2, 0, 0}});
  p.Rotate(kPi / 2);
  ExpectVertices({{0, 1, 0}, {0, 2, 0}}, p, rounding);
  p.Rotate({0, 1, 0}, kPi, 0);
  ExpectVertices({{0, 1, 0}, {0, 0, 0}}, p, rounding);
  PolyLine q = Make({{1, 0, 0}, {0, 1, 0}});
  // The axis vector has length 5: its direction matters and its length must not scale the result.
  q.RotateAboutAxis(Point3d{0, 0, 5}, kPi / 2);
  ExpectVertices({{0, 1, 0}, {-1, 0, 0}}, q, rounding);
  // About a vertical line through (1, 0): the vertex on it stays put.
  q = Make({{1, 0, 0}, {2, 0, 0}});
  q.RotateAboutAxis(Line(1, 0, 0, 1, 0, 3), kPi / 2);
  ExpectVertices({{1, 0, 0}, {1, 1, 0}}, q, rounding);
  // A base that is one of the vertices is read before anything moves.
  PolyLine r = Make({{1, 1, 0}, {2, 1, 0}});
  r.Rotate(r[0], kPi / 2, 0);
  ExpectVertices({{1, 1, 0}, {1, 2, 0}}, r, rounding);
  PolyLine s = Make({{1, 1, 0}, {2, 1, 0}});
  // The shift is a reference to the first vertex, which the move itself changes. Read once
  // beforehand it is (1, 1) and takes (2, 1) to (3, 2); read again after the first vertex has
  // moved it would be (2, 2) and give (4, 3).
  s.Move(s[0]);
  ExpectVertices({{2, 2, 0}, {3, 2, 0}}, s);
}

// A chain that records every vertex removal made through its EndsAt slot,
// as a polyarc keeping one value per segment would need to see them.
class TrackingPolyLine : public PolyLine {
 public:
  using PolyLine::PolyLine;
  std::vector<Point3d> removed;
  bool EndsAt(const Point3d& pt, bool removeLast) override {
    // Read before the base call, which may take this vertex away. An empty chain has no last item,
    // so a default point stands in and is never recorded, because EndsAt answers false there.
    const Point3d last = Length() > 0 ? Item(-1) : Point3d();
    const bool ends = PolyLine::EndsAt(pt, removeLast);
    if (ends && removeLast) removed.push_back(last);
    return ends;
  }
};

TEST(PolyLineEdit, MergeDropsTheSharedEndThroughTheVirtualEndsAt) {
  struct Case {
    const char* name;
    Pts other;
    int mode;
    Pts expected;
  };
  const Case cases[] = {
      {"common first vertex", {{1, 0, 0.00005}, {2, 0, 0}}, 1,
       {{0, 0, 0}, {1, 0, 0.00005}, {2, 0, 0}}},
      {"common last vertex, reversed", {{2, 0, 0}, {1, 0, 0.00005}}, 2,
       {{0, 0, 0}, {1, 0, 0.00005}, {2, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackingPolyLine p;
    p.Append({0, 0, 0});
    p.Append({1, 0, 0});
    // Merging through a base reference, as code that knows just PolyLine would, must still reach
    // the override in TrackingPolyLine.
    PolyLine& asChain = p;
    asChain.Merge(Make(c.other), c.mode);
    ExpectVertices(c.expected, p);
    // One recorded removal with Z = 0 shows that the chain's own vertex was dropped, not the other
    // chain's copy at 0.00005, and that the reversed join takes the same route.
    ASSERT_EQ(1u, p.removed.size());
    EXPECT_EQ(1.0, p.removed[0].X);
    EXPECT_EQ(0.0, p.removed[0].Z);
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Byte offset of a virtual member in the vtable. In the Itanium C++ ABI a
// pointer to a virtual member function holds 1 + that offset.
template <class Member>
std::ptrdiff_t VtableOffset(Member member) {
  // Mirrors the two words of a member function pointer in this ABI. The size check stops the build
  // where the layout differs, and memcpy reads the bits without an invalid cast.
  struct Representation {
    std::uintptr_t ptr;
    std::ptrdiff_t adjustment;
  };
  static_assert(sizeof(Member) == sizeof(Representation));
  Representation r;
  std::memcpy(&r, &member, sizeof r);
  return static_cast<std::ptrdiff_t>(r.ptr) - 1;
}

// The chain's own two slots follow the array interface, MakeClosed first and
// EndsAt after it, so that a derived chain overrides them where callers of
// the class tree expect them.
TEST(PolyLineEdit, ClosingSlotsComeAfterTheArrayInterfaceInOrder) {
  // The cast picks the overload of Data that returns a non-const pointer. The test takes it as the
  // last slot of the array interface, so MakeClosed must be one pointer size further on and EndsAt
  // two.
  const auto data = VtableOffset(static_cast<Point3d* (PolyLine::*)()>(&PolyLine::Data));
  const auto makeClosed = VtableOffset(&PolyLine::MakeClosed);
  const auto endsAt = VtableOffset(&PolyLine::EndsAt);
  const auto slot = static_cast<std::ptrdiff_t>(sizeof(void*));
  EXPECT_EQ(data + slot, makeClosed);
  EXPECT_EQ(makeClosed + slot, endsAt);
}
#endif

// Running out of memory at any request of these operations leaves the chain
// exactly as it was (vertices, count and capacity).
TEST(PolyLineEdit, OutOfMemoryLeavesTheChainUnchanged) {
  struct Case {
    const char* name;
    std::function<void(PolyLine&)> apply;
  };
  const Case cases[] = {
      {"Append", [](PolyLine& p) { p.Append({9, 9, 9}); }},
      {"Prepend point", [](PolyLine& p) { p.Prepend(Point3d{9, 9, 9}); }},
      {"MakeClosed", [](PolyLine& p) { p.MakeClosed(); }},
      {"Merge line, mode 0", [](PolyLine& p) { p.Merge(Line(7, 0, 0, 8, 0, 0), 0); }},
      {"Merge line, nearest end", [](PolyLine& p) { p.Merge(Line(7, 0, 0, 8, 0, 0), 1); }},
      {"Merge line, common point", [](PolyLine& p) { p.Merge(Line(4, 0, 0, 8, 0, 0), 1); }},
      {"Prepend line, mode 0", [](PolyLine& p) { p.Prepend(Line(7, 0, 0, 8, 0, 0), 0); }},
      {"Prepend line, nearest end", [](PolyLine& p) { p.Prepend(Line(7, 0, 0, 8, 0, 0), 2); }},
      {"AddLine", [](PolyLine& p) { p.AddLine(Line(-7, 0, 0, -8, 0, 0)); }},
      {"Merge polyline, mode 0", [](PolyLine& p) { p.Merge(Make({{5, 0, 0}, {6, 0, 0}}), 0); }},
      {"Merge polyline, shared end dropped",
       [](PolyLine& p) { p.Merge(Make({{4, 0, 0}, {5, 0, 0}, {6, 0, 0}}), 1); }},
      {"Merge polyline, reversed",
       [](PolyLine& p) { p.Merge(Make({{6, 0, 0}, {5, 0, 0}, {4, 0, 0}}), 2); }},
      {"Merge with itself", [](PolyLine& p) { p.Merge(p, 1); }},
      {"MergeAt front", [](PolyLine& p) { p.MergeAt(Make({{5, 0, 0}, {6, 0, 0}}), 0); }},
      {"assignment", [](PolyLine& p) { p = Make({{5, 0, 0}, {6, 0, 0}, {7, 0, 0}}, 3); }},
      {"Sort", [](PolyLine& p) { p.Sort(); }},
  };
  // Five vertices fill the default block exactly, and they are out of order so that Sort has
  // something to change.
  const Pts start = {{0, 0, 0}, {3, 0, 0}, {1, 0, 0}, {2, 0, 0}, {4, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned thrown = 0;
    PolyLine probe = Make(start);
    ASSERT_EQ(probe.Length(), probe.Capacity());  // every addition must grow the block
    // A first run without failures counts the requests the operation makes. The loop then repeats
    // it once per request, refusing a different one each time. Chains built inside the lambda
    // count as well, so some refusals hit the argument before the operation starts.
    const auto before = ArrayAllocator::RequestCount();
    c.apply(probe);
    const auto used = static_cast<unsigned>(ArrayAllocator::RequestCount() - before);
    for (unsigned k = 0; k < used; ++k) {
      SCOPED_TRACE("failing request " + std::to_string(k));
      // Built before the guard exists, so its own requests are neither refused nor counted towards
      // k.
      PolyLine p = Make(start);
      {
        // Lives until the end of this inner block, so the refusal is over before the chain is
        // checked.
        ArrayAllocator::FailureGuard guard(k);
        bool threw = false;
        try {
          c.apply(p);
        } catch (const KelExpNoMem&) {
          threw = true;
        }
        if (!threw) continue;  // a refused request the operation could do without
      }
      ++thrown;
      // Operations that drop a shared end or shift vertices must have their memory before they
      // touch the chain; otherwise a vertex would be missing or moved here.
      ExpectVertices(start, p);
      EXPECT_EQ(start.size(), p.Capacity());
    }
    // If no refusal ever surfaced as an exception, the checks above never ran and the case would
    // pass without showing anything.
    EXPECT_GT(thrown, 0u);
  }
}

}  // namespace
