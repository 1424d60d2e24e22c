// The point array under the polylines: its 1e-6 vertex comparison,
// nearest-vertex lookup, sorting, and the extents cache that must never
// describe other points than the current ones.
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/Kel/KelExceptions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using KelLib::Array;
using KelLib::ArrayAllocator;
using KelLib::KelExpNoMem;
using KelLib::Point3d;
using Points = KelLib::Point3dArrayBase<Point3d>;

Points Make(const std::vector<Point3d>& pts) {
  Points a;
  for (const Point3d& p : pts) a.Append(p);
  return a;
}

std::vector<Point3d> Contents(const Points& a) {
  return std::vector<Point3d>(a.begin(), a.end());
}

// Exact coordinates: these tests move points around, they compute nothing.
void ExpectSameExact(const std::vector<Point3d>& expected, const Points& a) {
  ASSERT_EQ(expected.size(), a.Length());
  for (unsigned i = 0; i < a.Length(); ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    EXPECT_EQ(expected[i].X, a[i].X);
    EXPECT_EQ(expected[i].Y, a[i].Y);
    EXPECT_EQ(expected[i].Z, a[i].Z);
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Point3dArrayBase, VertexComparisonUsesOneMillionthNotTheCoincidenceTolerance) {
  struct Case {
    Point3d a, b;
    int expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, 0},
      {{0, 0, 0}, {9e-7, -9e-7, 9e-7}, 0},
      {{0, 0, 0}, {2e-6, 0, 0}, -1},
      {{2e-6, 0, 0}, {0, 0, 0}, 1},
      // Equal within Point3d's 0.0001, distinct as vertices.
      {{1, 2, 3}, {1, 2, 3.00005}, -1},
      // X within 1e-6 does not decide, Y does, although X differs exactly.
      {{5e-7, 0, 0}, {0, 1, 0}, -1},
      {{0, 0, 1}, {5e-7, 0, 0}, 1},
      // A not-a-number coordinate equals nothing, not even itself.
      {{kNaN, kNaN, kNaN}, {0, 0, 0}, 1},
      {{0, 0, 0}, {kNaN, kNaN, kNaN}, 1},
      {{kNaN, 0, 0}, {kNaN, 0, 0}, 1},
      {{1, 2, kNaN}, {1, 2, 3}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.X << "," << c.a.Y << "," << c.a.Z << " vs " << c.b.X
                                    << "," << c.b.Y << "," << c.b.Z);
    EXPECT_EQ(c.expected, Points::CompareVertices(c.a, c.b));
  }
}

TEST(Point3dArrayBase, ArrayOperationsUseTheVertexComparisonAndRawCopies) {
  Points a = Make({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}});
  EXPECT_TRUE(a.HasRawElements());
  EXPECT_TRUE(a.Contains({1 + 5e-7, 0, 0}));
  EXPECT_FALSE(a.Contains({1 + 2e-6, 0, 0}));
  EXPECT_EQ(2u, a.CountOf({1, 5e-7, 0}));
  // A copy of a plain point array takes the point settings too.
  Array<Point3d> plain;
  plain.Append({1, 2, 3});
  const Points fromPlain(plain);
  EXPECT_TRUE(fromPlain.HasRawElements());
  EXPECT_EQ(Array<Point3d>::CompareFunction(&Points::CompareVertices), fromPlain.Compare());
  EXPECT_FALSE(fromPlain.HasValidExtents());
}

// A vertex with not-a-number coordinates is no duplicate of anything, so
// removing duplicates keeps every vertex.
TEST(Point3dArrayBase, NotANumberVertexIsNoDuplicate) {
  const Point3d nan(kNaN, kNaN, kNaN);
  Points a = Make({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, nan});
  EXPECT_FALSE(a.Contains(nan));
  EXPECT_EQ(0u, a.CountOf(nan));
  EXPECT_EQ(1u, a.CountOf({0, 0, 0}));
  a.RemoveDuplicates();
  ASSERT_EQ(4u, a.Length());
  EXPECT_EQ(10, a[2].Y);
  EXPECT_TRUE(std::isnan(a[3].X));
  EXPECT_FALSE(Make({nan}) == Make({nan}));
}

TEST(Point3dArrayBase, IndexOfFindsTheNearestVertexWhenItCoincides) {
  const Points a = Make({{0, 0, 0}, {1, 0, 0}, {1.00005, 0, 0}, {3, 0, 0}, {1, 0, 0}});
  struct Case {
    Point3d query;
    int expected;
  };
  const Case cases[] = {
      {{1.00004, 0, 0}, 2},  // nearer to vertex 2 than to vertex 1
      {{1, 0, 0}, 1},        // exact tie with vertex 4: the first wins
      {{0.99995, 0, 0}, 1},  // within 0.0001, not within 1e-6
      {{3.0002, 0, 0}, -1},  // nearest vertex is 3, but not equal
      {{-7, 0, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "query x " << c.query.X);
    EXPECT_EQ(c.expected, a.IndexOf(c.query));
  }
  EXPECT_EQ(-1, Points().IndexOf({0, 0, 0}));
}

TEST(Point3dArrayBase, IndexOfOnASortedArraySearchesAroundTheInsertionPoint) {
  Points a;
  for (int i = 0; i < 40; ++i) a.Append({static_cast<double>(i), 0, 0});
  a.Sort();
  ASSERT_TRUE(a.IsSorted());
  EXPECT_EQ(17, a.IndexOf({17, 0, 0}));
  // Within 0.0001 but beyond the 1e-6 of the binary search: found nearby.
  EXPECT_EQ(17, a.IndexOf({17.00005, 0, 0}));
  EXPECT_EQ(39, a.IndexOf({38.99996, 0, 0}));
  EXPECT_EQ(-1, a.IndexOf({17.5, 0, 0}));
  EXPECT_EQ(-1, a.IndexOf({-100, 0, 0}));
}

TEST(Point3dArrayBase, SortUsesPointOrderAndShrinksTheBlock) {
  Points a(20);
  for (const Point3d& p : {Point3d{1, 0, 0}, Point3d{0.00005, 5, 0}, Point3d{0, 0, 0}})
    a.Append(p);
  a.Sort();
  ExpectSameExact({{0, 0, 0}, {0.00005, 5, 0}, {1, 0, 0}}, a);
  EXPECT_EQ(a.Length(), a.Capacity());
  EXPECT_TRUE(a.IsSorted());
  EXPECT_FALSE(a.IsUnique());
}

// Two points equal within the point tolerance keep their order: the sort of
// two elements swaps only a pair that is out of order.
TEST(Point3dArrayBase, SortOfTwoEqualPointsKeepsTheirOrder) {
  Points a = Make({{1.00005, 0, 0}, {1, 0, 0}});
  a.Sort();
  ExpectSameExact({{1.00005, 0, 0}, {1, 0, 0}}, a);
  Points b = Make({{2, 0, 0}, {1, 0, 0}});
  b.Sort();
  ExpectSameExact({{1, 0, 0}, {2, 0, 0}}, b);
}

TEST(Point3dArrayBase, SortUniqueDropsPointsEqualWithinOneBillionth) {
  struct Case {
    std::vector<Point3d> input;
    std::vector<Point3d> expected;
  };
  const Case cases[] = {
      {{{0, 0, 0}, {1e-10, 0, 0}}, {{0, 0, 0}}},
      {{{0, 0, 0}, {0.00001, 0, 0}}, {{0, 0, 0}, {0.00001, 0, 0}}},
      {{{3, 0, 0}, {1, 0, 0}, {3, 0, 0}, {2, 0, 0}, {1, 1e-12, 0}},
       {{1, 1e-12, 0}, {2, 0, 0}, {3, 0, 0}}},
      {{{4, 4, 4}}, {{4, 4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.input.size() << " points");
    Points a = Make(c.input);
    a.SortUnique();
    ASSERT_EQ(c.expected.size(), a.Length());
    for (unsigned i = 0; i < a.Length(); ++i) {
      // The kept member of a group may be either one; 1e-9 is the group width.
      EXPECT_NEAR(c.expected[i].X, a[i].X, 1e-9);
      EXPECT_NEAR(c.expected[i].Y, a[i].Y, 1e-9);
      EXPECT_NEAR(c.expected[i].Z, a[i].Z, 1e-9);
    }
    EXPECT_TRUE(a.IsSorted());
    EXPECT_FALSE(a.IsUnique());
  }
}

TEST(Point3dArrayBase, SortThatRunsOutOfMemoryLeavesThePointsAsTheyWere) {
  const std::vector<Point3d> input = {{5, 0, 0}, {1, 0, 0}, {4, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  for (const bool unique : {false, true}) {
    SCOPED_TRACE(unique ? "SortUnique" : "Sort");
    Points probe = Make(input);
    const auto before = ArrayAllocator::RequestCount();
    unique ? probe.SortUnique() : probe.Sort();
    const auto used = static_cast<unsigned>(ArrayAllocator::RequestCount() - before);
    ASSERT_GT(used, 0u);
    for (unsigned k = 0; k < used; ++k) {
      SCOPED_TRACE("failing request " + std::to_string(k));
      Points a = Make(input);
      a.CalcExtents();
      {
        ArrayAllocator::FailureGuard guard(k);
        EXPECT_THROW(unique ? a.SortUnique() : a.Sort(), KelExpNoMem);
      }
      ExpectSameExact(input, a);
      EXPECT_FALSE(a.IsSorted());
    }
  }
}

TEST(Point3dArrayBase, ClearForgetsTheExtents) {
  Points a = Make({{1, 2, 3}, {4, 5, 6}});
  a.CalcExtents();
  ASSERT_TRUE(a.HasValidExtents());
  a.Clear();
  EXPECT_FALSE(a.HasValidExtents());
  EXPECT_EQ(0u, a.Capacity());
  EXPECT_EQ(0.0, a.ExtentsMaximum().X);
  EXPECT_EQ(0.0, a.ExtentsMinimum().Z);
  // With no points the corners are zero and the cache stays invalid.
  a.CalcExtents();
  EXPECT_FALSE(a.HasValidExtents());
}

TEST(Point3dArrayBase, CalcExtentsTakesEachCoordinateSeparately) {
  const Points a = Make({{1, -2, 3}, {-4, 5, 0}, {2, 0, -6}});
  a.CalcExtents();
  ASSERT_TRUE(a.HasValidExtents());
  ExpectSameExact({{2, 5, 3}}, Make({a.ExtentsMaximum()}));
  ExpectSameExact({{-4, -2, -6}}, Make({a.ExtentsMinimum()}));
}

// Every way of changing points through the array's interface: afterwards
// the cache must not claim to be valid, and a fresh computation must
// describe the points as they now are.
TEST(Point3dArrayBase, EveryChangingOperationLeavesNoStaleExtents) {
  const Point3d far{100, -100, 50};
  struct Mutation {
    const char* name;
    std::function<void(Points&)> apply;
  };
  const Mutation mutations[] = {
      {"Append", [&](Points& a) { a.Append(far); }},
      {"Add", [&](Points& a) { a.Add(far); }},
      {"AddUnique", [&](Points& a) { a.AddUnique(far); }},
      {"SetAt inside", [&](Points& a) { a.SetAt(1, far); }},
      {"SetAt beyond the end", [&](Points& a) { a.SetAt(5, far); }},
      {"InsertAt", [&](Points& a) { a.InsertAt(0, far); }},
      {"Remove", [](Points& a) { a.Remove(0, 1); }},
      {"Remove last", [](Points& a) { a.Remove(-1, 1); }},
      {"Item write", [&](Points& a) { a.Item(-1) = far; }},
      {"At write", [&](Points& a) { a.At(0) = far; }},
      {"[] write", [&](Points& a) { a[2] = far; }},
      {"Data write", [&](Points& a) { a.Data()[1] = far; }},
      {"begin write", [&](Points& a) { *a.begin() = far; }},
      {"range-for write", [](Points& a) {
         for (Point3d& p : a) p.Z += 1000;
       }},
      {"iterator write", [&](Points& a) {
         auto it = a.CreateIterator();
         it->First();
         it->Current() = far;
       }},
      {"ForEach", [](Points& a) { a.ForEach([](Point3d* p) { p->X *= 10; }); }},
      {"SetLogicalLength", [](Points& a) { a.SetLogicalLength(1); }},
      {"SetCapacity", [](Points& a) { a.SetCapacity(2); }},
      {"OpenGap", [](Points& a) { a.OpenGap(0, 1); }},
      {"Reverse", [](Points& a) { a.Reverse(); }},
      {"Sort", [](Points& a) { a.Sort(); }},
      {"SortUnique", [](Points& a) { a.SortUnique(); }},
      {"RemoveDuplicates", [](Points& a) { a.RemoveDuplicates(); }},
      {"assignment", [&](Points& a) { a = Make({far}); }},
      {"Append through a plain array", [&](Points& a) {
         static_cast<Array<Point3d>&>(a).Append(far);
       }},
      {"Remove through a plain array", [](Points& a) {
         static_cast<Array<Point3d>&>(a).Remove(0, 2);
       }},
  };
  for (const Mutation& m : mutations) {
    SCOPED_TRACE(m.name);
    Points a = Make({{0, 0, 0}, {1, 2, 3}, {-1, 5, 2}, {1, 2, 3}});
    a.CalcExtents();
    ASSERT_TRUE(a.HasValidExtents());
    m.apply(a);
    EXPECT_FALSE(a.HasValidExtents());
    a.CalcExtents();
    if (a.Length() == 0) continue;
    Point3d lo = a[0], hi = a[0];
    for (const Point3d& p : Contents(a)) {
      lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
      hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
    }
    ExpectSameExact({lo, hi}, Make({a.ExtentsMinimum(), a.ExtentsMaximum()}));
  }
}

TEST(Point3dArrayBase, ReadingThroughAConstArrayKeepsTheExtents) {
  Points a = Make({{0, 0, 0}, {1, 2, 3}});
  a.CalcExtents();
  const Points& view = a;
  double sum = view[0].X + view.At(1).Y + view.Item(-1).Z + view.Data()[0].Z;
  for (const Point3d& p : view) sum += p.X;
  EXPECT_EQ(6.0, sum);
  EXPECT_TRUE(a.HasValidExtents());
  // Lookups do not change anything either.
  EXPECT_EQ(1, a.IndexOf({1, 2, 3}));
  EXPECT_TRUE(a.Contains({0, 0, 0}));
  EXPECT_TRUE(a.HasValidExtents());
}

TEST(Point3dArrayBase, AssignmentCopiesTheExtentsCacheAndCopyConstructionDoesNot) {
  Points source = Make({{0, 0, 0}, {2, 4, 6}});
  source.CalcExtents();
  Points assigned;
  assigned = source;
  EXPECT_TRUE(assigned.HasValidExtents());
  EXPECT_EQ(2.0, assigned.ExtentsMaximum().X);
  const Points copied(source);
  EXPECT_FALSE(copied.HasValidExtents());
}

}  // namespace
