/*
 * Checks the array sorts and comparators by running small hand-made inputs and larger generated
 * ones through them and comparing the result with known values or with std::sort. The helpers at
 * the top build arrays, copy them out and supply comparators. Beyond order, the tests pin down
 * which of several equal points survives, how large the block is afterwards and what the slots
 * past the length hold. The last group makes allocation fail at a chosen request and expects the
 * array to come through unchanged.
 */
#include <gtest/gtest.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/datastruct/Array.h>
#include <kellib/datastruct/Ordering.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using KelLib::Array;
using KelLib::ArrayAllocator;
using KelLib::FuncCompare;
using KelLib::KelExpNoMem;
using KelLib::Point3d;

// Copies just the range from begin() to end(), so spare slots past the length don't take part in a
// comparison; tests that care about those read Data() directly.
template <class T>
std::vector<T> Elements(const Array<T>& a) {
  return std::vector<T>(a.begin(), a.end());
}

Array<double> DoubleArray(const std::vector<double>& values) {
  Array<double> a;
  for (double v : values) a.Append(v);
  return a;
}

// Compares with < instead of returning a - b, which could overflow for values far apart.
int CompareInts(const int& a, const int& b) { return a == b ? 0 : (a < b ? -1 : 1); }

// Points compared bit for bit, to see which of two tolerantly equal points
// a routine kept.
bool SameBits(const Point3d& a, const Point3d& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The tolerance is fixed inside a plain function so that its address can be passed as a
// two-argument comparator.
int PointOrder1e9(const Point3d& a, const Point3d& b) {
  return Point3d::CompareWithTolerance(a, b, 1e-9);
}

// Inputs that exercise the insertion-sort thresholds (spans 10 and 48), the
// random pivots (span above 200) and the usual hard shapes.
std::vector<std::vector<int>> SortInputs() {
  std::vector<std::vector<int>> inputs;
  // The fixed seed gives the same inputs on each run, so a failing size can be reproduced.
  std::mt19937 rng(12345);
  // The sizes sit on both sides of each threshold, whether it counts elements or the distance
  // between end indices: 201 elements have indices 0 to 200, a distance of 200. The 17 sizes with
  // five shapes each give 85 inputs.
  for (int n : {0, 1, 2, 3, 9, 10, 11, 12, 48, 49, 50, 51, 200, 201, 202, 1000, 5000}) {
    std::vector<int> random(n), few(n), ascending(n), descending(n), equal(n, 7);
    for (int i = 0; i < n; ++i) {
      random[i] = static_cast<int>(rng() % 100000);
      // Only the values 0 to 3 occur, so long inputs are full of duplicates.
      few[i] = static_cast<int>(rng() % 4);
      ascending[i] = i;
      descending[i] = n - i;
    }
    for (auto* v : {&random, &few, &ascending, &descending, &equal}) inputs.push_back(*v);
  }
  return inputs;
}

// ---------------------------------------------------------------------------

TEST(OrderingArraySort, SmallCases) {
  Array<double> a = DoubleArray({3, 1, 2});
  a.Sort();
  EXPECT_EQ(Elements(a), (std::vector<double>{1, 2, 3}));
  EXPECT_TRUE(a.IsSorted());

  Array<double> u = DoubleArray({2, 1, 2, 3, 1});
  u.SortUnique();
  EXPECT_EQ(Elements(u), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(u.Length(), 3u);
  EXPECT_TRUE(u.IsSorted());
  EXPECT_TRUE(u.IsUnique());

  struct Case {
    std::vector<double> input, expected;
  };
  const Case cases[] = {{{4, 4}, {4}}, {{4}, {4}}, {{}, {}}, {{5, 4}, {4, 5}}};
  for (const Case& c : cases) {
    Array<double> s = DoubleArray(c.input);
    s.SortUnique();
    EXPECT_EQ(Elements(s), c.expected);
    EXPECT_TRUE(s.IsSorted() && s.IsUnique());
    // Slots freed by dropping duplicates must read as zero, as must spare capacity: {4, 4} shrinks
    // to one element and the second 4 may not linger.
    for (unsigned i = s.Length(); i < s.Capacity(); ++i) EXPECT_EQ(s.Data()[i], 0.0);
  }
}

TEST(OrderingArraySort, AgreesWithStdSortOnManyShapes) {
  for (const auto& input : SortInputs()) {
    SCOPED_TRACE("n = " + std::to_string(input.size()));
    std::vector<int> expected = input;
    std::sort(expected.begin(), expected.end());
    std::vector<int> expectedUnique = expected;
    expectedUnique.erase(std::unique(expectedUnique.begin(), expectedUnique.end()),
                         expectedUnique.end());

    Array<int> byDefault;
    for (int v : input) byDefault.Append(v);
    // The copies are taken before anything is sorted, so each route starts from the same unsorted
    // input.
    Array<int> byFunction(byDefault), unique(byDefault), table(byDefault);
    byDefault.Sort();
    EXPECT_EQ(Elements(byDefault), expected);
    byFunction.SetCompare(&CompareInts);  // the function-pointer path
    byFunction.Sort();
    EXPECT_EQ(Elements(byFunction), expected);
    unique.SortUnique();
    EXPECT_EQ(Elements(unique), expectedUnique);
    table.SortByPointerTable(FuncCompare<int>());
    EXPECT_EQ(Elements(table), expected);

    std::vector<int> raw = input;
    // The size is cast to int before 1 is subtracted, so an empty input passes -1 as its last
    // index instead of a wrapped unsigned value.
    KelLib::QuickSortWithComparator(raw.data(), static_cast<int>(raw.size()) - 1, 0,
                                    FuncCompare<int>());
    EXPECT_EQ(raw, expected);
  }
}

TEST(OrderingArraySort, CustomCompareDescending) {
  Array<double> a = DoubleArray({1, 5, 3, 5, 2});
  // Returning -1 when x is the larger puts larger values first. The comparator stays with the
  // array, so the later SortUnique call also works in descending order.
  a.SetCompare([](const double& x, const double& y) { return x == y ? 0 : (x > y ? -1 : 1); });
  a.Sort();
  EXPECT_EQ(Elements(a), (std::vector<double>{5, 5, 3, 2, 1}));
  a.SortUnique();
  EXPECT_EQ(Elements(a), (std::vector<double>{5, 3, 2, 1}));
}

TEST(OrderingArraySort, NotANumberStaysInsideTheBlock) {
  // No order exists with NaN; the sort must still neither read nor write
  // outside the block, and keep every element.
  std::mt19937 rng(7);
  std::vector<double> input(3000);
  for (std::size_t i = 0; i < input.size(); ++i)
    input[i] = (rng() % 5 == 0) ? std::numeric_limits<double>::quiet_NaN() : double(rng() % 100);
  Array<double> a = DoubleArray(input);
  a.Sort();
  EXPECT_EQ(a.Length(), input.size());
  const auto nans = [](auto first, auto last) {
    // NaN is unequal to itself, so comparing elements would fail even for a correct result;
    // counting NaNs shows whether any were lost or duplicated.
    return std::count_if(first, last, [](double d) { return std::isnan(d); });
  };
  EXPECT_EQ(nans(a.begin(), a.end()), nans(input.begin(), input.end()));
  // This sorts input in place, so it has to come after the checks that use input as the reference
  // for a.
  KelLib::QuickSortWithComparator(input.data(), static_cast<int>(input.size()) - 1, 0,
                                  FuncCompare<double>());
  EXPECT_EQ(nans(input.begin(), input.end()), nans(a.begin(), a.end()));
}

TEST(OrderingInsertionSort, IsStable) {
  struct Item {
    int key, seq;
  };
  std::vector<Item> items;
  // The keys run 0, 3, 2, 1, 0, ... while seq rises, so equal keys start out in seq order and a
  // stable sort must keep them so. With keys from 0 to 3 the subtraction in the comparator can't
  // overflow.
  for (int i = 0; i < 30; ++i) items.push_back({(i * 7) % 4, i});
  KelLib::InsertionSort(items.data(), 0, static_cast<int>(items.size()) - 1,
                        [](const Item& a, const Item& b) { return a.key - b.key; });
  for (std::size_t i = 1; i < items.size(); ++i) {
    ASSERT_LE(items[i - 1].key, items[i].key);
    if (items[i - 1].key == items[i].key) {
      EXPECT_LT(items[i - 1].seq, items[i].seq);
    }
  }
}

// ---------------------------------------------------------------------------
// Point arrays: pointer-table sort and the 1e-9 unique merge sort

TEST(OrderingPointSort, PointerTableSortWithPointOrder) {
  Array<Point3d> a;
  a.Append(Point3d(1, 0, 0));
  a.Append(Point3d(0.00005, 5, 0));
  a.Append(Point3d(0, 0, 0));
  // Three appends leave spare room. This has to hold first, or the later check that capacity
  // equals length would not show that the sort moved the points into a block of exact size.
  ASSERT_EQ(a.Capacity(), 5u);
  a.SortByPointerTable(FuncCompare<Point3d>());
  ASSERT_EQ(a.Length(), 3u);
  EXPECT_TRUE(SameBits(a[0], Point3d(0, 0, 0)));
  EXPECT_TRUE(SameBits(a[1], Point3d(0.00005, 5, 0)));
  EXPECT_TRUE(SameBits(a[2], Point3d(1, 0, 0)));
  EXPECT_EQ(a.Capacity(), a.Length());

  // Two elements are swapped in place: the block stays.
  Array<Point3d> two;
  two.Append(Point3d(2, 0, 0));
  two.Append(Point3d(1, 0, 0));
  const Point3d* block = two.Data();
  two.SortByPointerTable(FuncCompare<Point3d>());
  EXPECT_EQ(two.Data(), block);
  EXPECT_EQ(two.Capacity(), 5u);
  EXPECT_TRUE(SameBits(two[0], Point3d(1, 0, 0)));
}

TEST(OrderingPointSort, UniqueMergeSortWithFineTolerance) {
  struct Case {
    Point3d a, b;
    unsigned kept;
  };
  // The first gap, 1e-10, is below the tolerance of 1e-9, so one point is left. The second, 1e-5,
  // is above it and both stay, although the default point order would treat them as equal.
  const Case cases[] = {
      {Point3d(0, 0, 0), Point3d(1e-10, 0, 0), 1},
      {Point3d(0, 0, 0), Point3d(0.00001, 0, 0), 2},
  };
  for (const Case& c : cases) {
    Array<Point3d> a;
    // The larger point goes in first, so the sort has to reorder the pair as well as compare it.
    a.Append(c.b);
    a.Append(c.a);
    a.SortUniqueBy(&PointOrder1e9);
    EXPECT_EQ(a.Length(), c.kept);
  }
}

TEST(OrderingPointSort, MergeKeepsTheRightHandElementOfAnEqualGroup) {
  // Three points equal under the coarse point order but distinct in their
  // bits: the split (1 | 2), the in-place pair and the merge rule ("pass
  // over the left one, take the right one") decide which one survives.
  const Point3d p(0, 0, 0), q(0.00002, 0, 0), r(0.00004, 0, 0);
  Array<Point3d> a;
  a.Append(p);
  a.Append(q);
  a.Append(r);
  a.SortUniqueBy(FuncCompare<Point3d>());
  ASSERT_EQ(a.Length(), 1u);
  EXPECT_TRUE(SameBits(a[0], q));  // (q, r) keeps q, then q beats p

  // Mode 0 keeps them all.
  Array<Point3d> b;
  // r goes in twice, so even a bit-identical duplicate has to survive in this mode.
  for (const Point3d& x : {r, p, q, r}) b.Append(x);
  b.SortUniqueBy(FuncCompare<Point3d>(), KelLib::UniqueKeepAll);
  EXPECT_EQ(b.Length(), 4u);

  // A non-transitive chain, s ~ t and t ~ u but not s ~ u, plus a far point
  // f: input (u, s, t, f) gives runs (s, u) and (t, f); s is passed over for
  // t, then u is equal to the last output t and is dropped.
  const Point3d s(0, 0, 0), t(0.00006, 0, 0), u(0.00012, 0, 0), f(1, 0, 0);
  Array<Point3d> c;
  // The input order matters: it pairs u with s, which are not equal, so neither is dropped before
  // the merge.
  for (const Point3d& x : {u, s, t, f}) c.Append(x);
  c.SortUniqueBy(FuncCompare<Point3d>());
  ASSERT_EQ(c.Length(), 2u);
  EXPECT_TRUE(SameBits(c[0], t));
  EXPECT_TRUE(SameBits(c[1], f));
}

TEST(OrderingPointSort, UniqueMergeSortBlockHoldsBothRuns) {
  // Runs (1, 3) and (2, 3) merge into a block of 2 + 2 slots.
  Array<int> a;
  for (int v : {3, 1, 3, 2}) a.Append(v);
  a.SortUnique();
  EXPECT_EQ(Elements(a), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(a.Capacity(), 4u);  // the merged block holds p + q slots
  // The merge writes three values into four slots, since one 3 is dropped, and the slot left over
  // must be zero.
  EXPECT_EQ(a.Data()[3], 0);
}

// ---------------------------------------------------------------------------
// Comparators and DoCompare

TEST(OrderingComparators, FuncCompareAndPayloadComparator) {
  EXPECT_EQ(FuncCompare<Point3d>()(Point3d(1, 2, 3), Point3d(1.00009, 2, 3)), 0);
  // Tolerance only decides whether whole points are equal. Here Y differs by 5, so they are not,
  // and then the larger X gives 1, although an X gap of 0.00005 alone would pass as equal.
  // Comparing Y would have given -1.
  EXPECT_EQ(FuncCompare<Point3d>::Compare(Point3d(1.00005, 0, 0), Point3d(1, 5, 0)), 1);
  EXPECT_EQ(FuncCompare<double>()(1.0, 2.0), -1);

  using Cmp = KelLib::ComparisonWithPayloadBase<int, FuncCompare<int>>;
  const Cmp byDefault;
  EXPECT_EQ(byDefault(1, 2), -1);
  EXPECT_EQ(byDefault(2, 2), 0);
  int payload = 0;
  // The lambda swaps its arguments, so 1 against 2 gives 1. The payload is checked by address, not
  // by value.
  const Cmp reversed([](const int& x, const int& y) { return CompareInts(y, x); }, &payload);
  EXPECT_EQ(reversed(1, 2), 1);
  EXPECT_EQ(reversed.payload, &payload);
}

TEST(OrderingDoCompare, RelativeTolerance) {
  struct Case {
    double a, b;
    bool equal;
  };
  // Near 1 the cutoff lies between about 4e-16 and 2e-15. The pair 1e-20 and 2e-20 differs by far
  // less than that, yet relative to 2e-20 the difference is 0.5, so the two are unequal. NaN
  // equals nothing.
  const Case cases[] = {
      {1.0, 1.0000000000000004, true},
      {1.0, 1.000000000000002, false},
      {0.0, 1e-16, true},  // no division when an operand is 0
      {0.0, 1e-14, false},
      {1e-20, 2e-20, false},  // relative to the second operand
      {-3.0, -3.0, true},
      {std::nan(""), 1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
    EXPECT_EQ(KelLib::DoCompare<double>(c.a, c.b), c.equal);
  }
}

// ---------------------------------------------------------------------------
// Out of memory in the sorts

TEST(OrderingNoMem, PointerTableRefusedRaisesEmptyMessage) {
  Array<Point3d> a;
  // The X values go in as 4, 3, 2, 1, so any partial sort would show in the final check. The array
  // is filled before a guard exists, so its own growth is not refused.
  for (int i = 0; i < 4; ++i) a.Append(Point3d(4 - i, 0, 0));
  const Point3d* block = a.Data();
  {
    ArrayAllocator::FailureGuard guard(0);  // the table
    try {
      a.SortByPointerTable(FuncCompare<Point3d>());
      ADD_FAILURE() << "no KelExpNoMem";
    } catch (const KelExpNoMem& e) {
      EXPECT_STREQ(e.message, "");
      EXPECT_STREQ(e.file, "datastruct/Ordering.h");
    }
  }
  {
    // One request is let through, the table, and the next is refused. The message gives 24 bytes
    // for each of 4 points, 96 in all, against an old block of 5 slots, 120 bytes.
    ArrayAllocator::FailureGuard guard(1);  // the new block
    try {
      a.SortByPointerTable(FuncCompare<Point3d>());
      ADD_FAILURE() << "no KelExpNoMem";
    } catch (const KelExpNoMem& e) {
      EXPECT_STREQ(e.message,
                   "Out of memory in KelLib::Array::_Allocate().\n"
                   "malloc() trying to allocate 24*4 = 96 bytes.\nOld size was 120 bytes.");
      EXPECT_STREQ(e.file, "datastruct/Array.h");
    }
  }
  EXPECT_EQ(a.Data(), block);
  EXPECT_EQ(a.Capacity(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i].X, 4 - i);
}

TEST(OrderingNoMem, EveryMergeSortRequestLeavesTheArrayUnchanged) {
  const std::vector<double> input{5, 3, 5, 1, 4, 2, 2, 8, 7};
  unsigned requests = 0;
  // Round k lets k requests through and refuses the next, so each allocation of the sort fails
  // once. The loop has no upper bound: it ends at the first round in which the sort completes.
  for (unsigned k = 0;; ++k) {
    Array<double> a = DoubleArray(input);
    const double* block = a.Data();
    const unsigned capacity = a.Capacity();
    bool refused = false;
    {
      // The guard lives in an inner scope so that it is gone before the next round builds its
      // array.
      ArrayAllocator::FailureGuard guard(k);
      try {
        a.SortUnique();
      } catch (const KelExpNoMem& e) {
        refused = true;
        // rfind with position 0 tests for a prefix. The byte counts after it can differ from
        // request to request, so they are left out.
        EXPECT_EQ(std::string(e.message).rfind("Out of memory in KelLib::Array::_Allocate().", 0),
                  0u);
      }
    }
    if (!refused) break;
    ++requests;
    EXPECT_EQ(Elements(a), input);
    EXPECT_EQ(a.Data(), block);
    EXPECT_EQ(a.Capacity(), capacity);
    // A failed sort must not leave the sorted or unique state set; the input is unordered and
    // holds 5 and 2 twice.
    EXPECT_FALSE(a.IsSorted());
    EXPECT_FALSE(a.IsUnique());
  }
  // Without this, a sort that made no guarded request would end the loop at once and pass with
  // nothing checked.
  EXPECT_GT(requests, 0u);
}

}  // namespace
