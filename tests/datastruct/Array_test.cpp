/*
 * These tests pin down the contract of Array and its iterator: growth, comparison, removal,
 * insertion, sorted lookup, copying, and what is left after storage is refused. Most build a small
 * array, apply one operation and compare elements, capacity and flags with worked-out values. The
 * refusal tests snapshot the array, run the operation while a FailureGuard makes the allocator
 * decline a chosen request, and compare again. Two things are shared across tests: the allocator's
 * request counter, which is read as a difference, and the static count of live Tracked objects,
 * which must be back at zero when a test ends. Point3d and Line stand for non-raw elements, int
 * and double for raw ones, and Tracked for elements that own memory.
 */
#include <gtest/gtest.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/datastruct/Array.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using KelLib::Array;
using KelLib::ArrayAllocator;
using KelLib::ArrayIterator;
using KelLib::KelExpNoMem;
using KelLib::KelExpRange;
using KelLib::Point3d;

// ---------------------------------------------------------------------------
// Helpers

// Everything an operation could change, every slot of the block included.
template <class T>
struct ArrayState {
  // Sized by capacity, not length, so a change in a spare slot is noticed too.
  std::vector<unsigned char> slotBytes;
  unsigned length = 0, capacity = 0, enlargement = 0;
  bool sorted = false, unique = false, raw = false;
  // Compared as an address: an operation that moved equal contents to another block counts as a
  // change.
  const T* data = nullptr;

  explicit ArrayState(const Array<T>& a)
      : length(a.Length()),
        capacity(a.Capacity()),
        enlargement(a.Enlargement()),
        sorted(a.IsSorted()),
        unique(a.IsUnique()),
        raw(a.HasRawElements()),
        data(a.Data()) {
    // An array of capacity 0 has a null block, and memcpy must not be given a null pointer even
    // for zero bytes.
    if (a.Data() != nullptr) {
      // The cast makes the product a size_t; five points of 24 bytes give 120.
      slotBytes.resize(std::size_t{capacity} * sizeof(T));
      std::memcpy(slotBytes.data(), static_cast<const void*>(a.Data()), slotBytes.size());
    }
  }
  // Memberwise comparison over bytes, counts, flags and block address, with no tolerance in it
  // even when T's own == is tolerant.
  bool operator==(const ArrayState&) const = default;
};

// Runs `op` on a fresh array from `make` once to count its storage requests,
// then once per request with that request refused: each run must raise
// KelExpNoMem and leave the array exactly as it was.
template <class Make, class Op>
void ExpectEachRefusalLeavesArrayUnchanged(Make make, Op op) {
  std::uint64_t used = 0;
  {
    auto a = make();
    // Read after make(), so the requests that build the array are not counted as the operation's.
    const auto before = ArrayAllocator::RequestCount();
    op(a);
    used = ArrayAllocator::RequestCount() - before;
  }
  // With no request the loop below would run zero times and the test would pass without checking
  // anything. ASSERT leaves just this helper; the calling test goes on.
  ASSERT_GT(used, 0u) << "the operation made no storage request";
  for (unsigned k = 0; k < used; ++k) {
    SCOPED_TRACE("refused request " + std::to_string(k));
    // A fresh array for each pass keeps one refusal from influencing the next.
    auto a = make();
    const ArrayState before(a);
    {
      // Armed after make() and the snapshot, so request k is counted from the start of op. The
      // enclosing block disarms it before the next array is built.
      ArrayAllocator::FailureGuard guard(k);
      EXPECT_THROW(op(a), KelExpNoMem);
    }
    EXPECT_TRUE(ArrayState(a) == before) << "array changed by a failed operation";
  }
}

// Copies the live elements alone; tests that care about spare slots read Data() up to Capacity()
// instead.
template <class T>
std::vector<T> Elements(const Array<T>& a) {
  return std::vector<T>(a.begin(), a.end());
}

// Appending one by one lets the default step of 5 decide the block: three values give length 3 and
// capacity 5, so two spare slots. Several tests below count on that spare room.
Array<int> IntArray(std::initializer_list<int> values) {
  Array<int> a;
  for (int v : values) a.Append(v);
  return a;
}

// Points compared exactly, bit for bit (the tolerant == would hide faults).
bool SameBits(const Point3d& a, const Point3d& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---------------------------------------------------------------------------
// Construction, per-instance defaults, growth

TEST(ArrayConstruction, InstanceDefaults) {
  Array<Point3d> points(0);
  EXPECT_FALSE(points.HasRawElements());
  // The growth step follows the requested capacity but has a floor: 0 and 3 both give 5, while 10
  // gives 10.
  EXPECT_EQ(points.Enlargement(), 5u);
  EXPECT_EQ(points.Capacity(), 0u);
  EXPECT_EQ(points.Data(), nullptr);

  Array<double> curvatures(10);  // as a polyarc builds it
  EXPECT_TRUE(curvatures.HasRawElements());
  EXPECT_EQ(curvatures.Enlargement(), 10u);
  EXPECT_EQ(curvatures.Capacity(), 10u);
  EXPECT_EQ(curvatures.Length(), 0u);
  // Length is still 0 here; reading through Data() shows that spare slots hold default values from
  // the moment the block exists.
  for (unsigned i = 0; i < 10; ++i) EXPECT_EQ(curvatures.Data()[i], 0.0);

  EXPECT_TRUE(Array<int>().HasRawElements());
  EXPECT_TRUE(Array<char>().HasRawElements());
  EXPECT_EQ(Array<char>().Enlargement(), 5u);
  // Pointers count as raw whatever they point to, while Point3d and Line do not.
  EXPECT_TRUE(Array<Point3d*>().HasRawElements());
  EXPECT_FALSE(Array<KelLib::Line>(10).HasRawElements());
  EXPECT_EQ(Array<int>(3).Enlargement(), 5u);  // at least 5
  EXPECT_EQ(Array<int>(3).Capacity(), 3u);
}

TEST(ArrayGrowth, LinearForEightStepsThenDoubling) {
  Array<Point3d> a(0);
  std::vector<unsigned> seen;
  // 161 appends are the fewest that reach the last expected capacity: the 161st no longer fits in
  // 160 slots and forces 320.
  for (int i = 0; i < 161; ++i) {
    a.Append(Point3d(i, 0, 0));
    // Records a capacity when it differs from the last one seen; the empty() test must come first
    // because back() on an empty vector is undefined.
    if (seen.empty() || seen.back() != a.Capacity()) seen.push_back(a.Capacity());
  }
  EXPECT_EQ(seen, (std::vector<unsigned>{5, 10, 15, 20, 25, 30, 35, 40, 80, 160, 320}));
  // Ten moves to larger blocks must not have lost or shifted an element.
  for (int i = 0; i < 161; ++i) EXPECT_EQ(a[i].X, i);
}

TEST(ArrayGrowth, EnlargementZeroMeansOne) {
  Array<int> a;
  // A step of 0 would add no room when the array is full, so it is taken as 1 and capacity goes 0,
  // 1, 2.
  a.SetEnlargement(0);
  EXPECT_EQ(a.Enlargement(), 1u);
  a.Append(1);
  EXPECT_EQ(a.Capacity(), 1u);
  a.Append(2);
  EXPECT_EQ(a.Capacity(), 2u);
}

TEST(ArrayGrowth, AppendOfOwnElementDuringGrowth) {
  // The value lives in the block that growth replaces.
  Array<Point3d> a(0);
  for (int i = 0; i < 5; ++i) a.Append(Point3d(i, i, i));
  // Without a full block the next Append would not grow, and the aliasing case would go untested.
  ASSERT_EQ(a.Length(), a.Capacity());
  a.Append(a[2]);
  EXPECT_TRUE(SameBits(a[5], Point3d(2, 2, 2)));
  // Capacity is 10 by now, so index 40 forces growth again while the argument still refers to the
  // old block.
  a.SetAt(40, a[1]);
  EXPECT_TRUE(SameBits(a[40], Point3d(1, 1, 1)));
}

// ---------------------------------------------------------------------------
// Default comparisons

TEST(ArrayCompare, DefaultOrders) {
  // The array is a temporary; auto stores the comparator by value, so it can be used after the
  // array is gone.
  const auto dcmp = Array<double>().Compare();
  EXPECT_EQ(dcmp(1.0, 2.0), -1);
  EXPECT_EQ(dcmp(2.0, 1.0), 1);
  EXPECT_EQ(dcmp(2.0, 2.0), 0);
  const auto icmp = Array<int>().Compare();
  EXPECT_EQ(icmp(-5, 3), -1);
  EXPECT_EQ(icmp(7, 3), 1);
  const auto ccmp = Array<char>().Compare();
  EXPECT_EQ(ccmp('a', 'b'), -1);
  EXPECT_EQ(ccmp('b', 'b'), 0);
  // Both pointers lie in one array, which is what gives their order a defined meaning in the
  // language.
  int cells[2] = {0, 0};
  const auto pcmp = Array<int*>().Compare();
  EXPECT_EQ(pcmp(&cells[0], &cells[1]), -1);
  EXPECT_EQ(pcmp(&cells[1], &cells[0]), 1);

  // Points: the 24 bytes as unsigned bytes in memory order, not numeric
  // order and not tolerant. On a little-endian machine 1.0 and -1.0 differ
  // first in their last (sign) byte, 0x3F against 0xBF.
  const auto pt = Array<Point3d>().Compare();
  EXPECT_EQ(pt(Point3d(1, 0, 0), Point3d(1, 0, 0)), 0);
  // Closer together than the 1.00005 that the tolerant == accepts in the next test, yet different
  // in their bytes.
  EXPECT_NE(pt(Point3d(1, 0, 0), Point3d(1.00001, 0, 0)), 0);
  EXPECT_EQ(pt(Point3d(1, 0, 0), Point3d(-1, 0, 0)), -1);
  EXPECT_EQ(pt(Point3d(-1, 0, 0), Point3d(1, 0, 0)), 1);
}

// Two notions of equality live side by side: == on point arrays goes through the tolerant element
// comparison, while IndexOf uses the bytewise order. Code that finds two arrays equal may
// therefore still fail to look up an element of one in the other.
TEST(ArrayCompare, PointEqualityIsTolerantButLookupIsBytewise) {
  Array<Point3d> a, b;
  a.Append(Point3d(1, 2, 3));
  a.Append(Point3d(4, 5, 6));
  b.Append(Point3d(1.00005, 2, 3));
  b.Append(Point3d(4, 5.00009, 6));
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_EQ(b.IndexOf(a[0]), -1);
  // The first two elements still match within tolerance; the extra length alone makes the arrays
  // unequal.
  b.Append(Point3d(7, 7, 7));
  EXPECT_TRUE(a != b);

  // A raw array compares through `compare`.
  Array<double> x, y;
  x.Append(1.0);
  // The gap of 1e-12 is far below what points tolerate, but doubles are compared exactly.
  y.Append(1.0 + 1e-12);
  EXPECT_FALSE(x == y);
}

// ---------------------------------------------------------------------------
// Remove

TEST(ArrayRemove, RangeErrorsChangeNothing) {
  struct Case {
    int index;
    unsigned count;
  };
  // With length 2, an index of 2 or more is refused even for a count of 0, -3 lies one before the
  // front, and a range may not run past the end: (1, 2) would end at 3, and (-1, 2) becomes (1, 2)
  // and fails the same way.
  const Case cases[] = {{2, 1}, {0, 3}, {-3, 1}, {1, 2}, {5, 0}, {2, 0}, {-1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Remove(" + std::to_string(c.index) + ", " + std::to_string(c.count) + ")");
    Array<int> a = IntArray({10, 20});
    const ArrayState before(a);
    try {
      a.Remove(c.index, c.count);
      ADD_FAILURE() << "no KelExpRange";
    } catch (const KelExpRange& e) {
      EXPECT_STREQ(e.message, "");
      EXPECT_STREQ(e.file, "datastruct/Array.h");
    }
    EXPECT_TRUE(ArrayState(a) == before);
  }
}

TEST(ArrayRemove, RemovesAndResetsSpareSlots) {
  struct Case {
    int index;
    unsigned count;
    std::vector<int> expected;
  };
  // A negative index counts from the end, -1 being the last element. Thus (-2, 2) starts at index
  // 3 and drops 4 and 5. Removing all five leaves exactly five spare slots, not more than the
  // step, so there are still slots to inspect.
  const Case cases[] = {
      {-1, 1, {1, 2, 3, 4}}, {0, 1, {2, 3, 4, 5}},    {1, 3, {1, 5}},
      {-2, 2, {1, 2, 3}},    {2, 0, {1, 2, 3, 4, 5}}, {0, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Remove(" + std::to_string(c.index) + ", " + std::to_string(c.count) + ")");
    Array<int> a = IntArray({1, 2, 3, 4, 5});
    a.Remove(c.index, c.count);
    EXPECT_EQ(Elements(a), c.expected);
    // Vacated slots must be back at the default value, since later growth of the length may expose
    // them as elements. Remove(1, 3) leaves length 2 and zeros in slots 2 to 4.
    for (unsigned i = a.Length(); i < a.Capacity(); ++i) EXPECT_EQ(a.Data()[i], 0) << "slot " << i;
  }
}

TEST(ArrayRemove, ShrinksWhenMoreThanAStepIsSpare) {
  Array<int> a;  // enlargement 5; 30 appends end at capacity 30
  for (int i = 0; i < 30; ++i) a.Append(i);
  ASSERT_EQ(a.Capacity(), 30u);
  ASSERT_EQ(a.Enlargement(), 5u);
  // Length falls to 10 and 20 slots become spare, more than the step of 5, so the block shrinks.
  a.Remove(5, 20);
  EXPECT_EQ(a.Length(), 10u);
  EXPECT_EQ(a.Capacity(), 15u);  // length plus 5
  EXPECT_EQ(Elements(a), (std::vector<int>{0, 1, 2, 3, 4, 25, 26, 27, 28, 29}));
  for (unsigned i = 10; i < 15; ++i) EXPECT_EQ(a.Data()[i], 0);

  // The step decides when to shrink (strictly more spare slots than it), the
  // five spare slots after shrinking do not depend on it.
  struct Case {
    unsigned enlargement, removed, capacity;
  };
  // Worked through from capacity 30: removing 7 leaves 7 spare, not more than 7; removing 8 leaves
  // 8 spare, so 22 + 5 = 27; with step 12, removing 13 leaves 17 elements and 17 + 5 = 22.
  const Case cases[] = {
      {7, 7, 30},  // exactly a step spare: kept
      {7, 8, 27},  // one more: length 22 plus 5, not plus the step
      {12, 13, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "enlargement " << c.enlargement << ", " << c.removed
                                    << " removed");
    Array<int> b(30);
    // The block already has room for all 30 values, so the step plays no part in the appends and
    // influences Remove alone.
    b.SetEnlargement(c.enlargement);
    for (int i = 0; i < 30; ++i) b.Append(i);
    ASSERT_EQ(b.Capacity(), 30u);
    b.Remove(0, c.removed);
    EXPECT_EQ(b.Length(), 30u - c.removed);
    EXPECT_EQ(b.Capacity(), c.capacity);
  }
}

TEST(ArrayRemove, RefusedShrinkKeepsTheLargerBlock) {
  // The removal has already succeeded; giving back room is optional.
  Array<int> a(30);
  for (int i = 0; i < 30; ++i) a.Append(i);
  {
    ArrayAllocator::FailureGuard guard(0);
    EXPECT_NO_THROW(a.Remove(0, 20));
  }
  EXPECT_EQ(a.Length(), 10u);
  EXPECT_EQ(a.Capacity(), 30u);
  EXPECT_EQ(a[0], 20);
  for (unsigned i = 10; i < 30; ++i) EXPECT_EQ(a.Data()[i], 0);
}

// ---------------------------------------------------------------------------
// InsertAt, Add, AddUnique, SetAt

TEST(ArrayInsertAt, Positions) {
  struct Case {
    int index;
    std::vector<int> expected;
  };
  // Here a negative index names a gap, not an element: -1 is the position after the last one. With
  // length 3, -1 maps to 3, -2 to 2 and -4 to 0, so -4 to 3 are valid. This is one off from
  // Remove, SetAt and Item, where -1 is the last element.
  const Case cases[] = {
      {0, {9, 1, 2, 3}},  {1, {1, 9, 2, 3}},  {3, {1, 2, 3, 9}},
      {-1, {1, 2, 3, 9}}, {-2, {1, 2, 9, 3}}, {-4, {9, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("InsertAt(" + std::to_string(c.index) + ")");
    Array<int> a = IntArray({1, 2, 3});
    a.InsertAt(c.index, 9);
    EXPECT_EQ(Elements(a), c.expected);
  }
}

TEST(ArrayInsertAt, OutsideTheArrayRaisesRangeAndChangesNothing) {
  // For length 3 the nearest refused positions are 4 and -5; the larger values check that distance
  // makes no difference.
  for (int index : {4, 100, -5, -100}) {
    SCOPED_TRACE(index);
    Array<int> a = IntArray({1, 2, 3});
    const ArrayState before(a);
    EXPECT_THROW(a.InsertAt(index, 9), KelExpRange);
    EXPECT_TRUE(ArrayState(a) == before);
  }
  Array<int> empty;
  EXPECT_THROW(empty.InsertAt(1, 9), KelExpRange);
  // On an empty array -1 resolves to position 0, the one gap there is.
  empty.InsertAt(-1, 9);
  EXPECT_EQ(Elements(empty), std::vector<int>{9});
}

TEST(ArrayInsertAt, UniqueArrayIgnoresPresentValue) {
  Array<int> a = IntArray({3, 1, 3});
  // Leaves (1, 3), because the last 3 survives, and sets the flag that InsertAt consults.
  a.RemoveDuplicates();
  ASSERT_TRUE(a.IsUnique());
  a.InsertAt(0, 3);
  EXPECT_EQ(Elements(a), (std::vector<int>{1, 3}));
  // The unique test comes before the position: a present value is ignored
  // at any index, only an absent one is checked against the range.
  EXPECT_NO_THROW(a.InsertAt(50, 3));
  EXPECT_NO_THROW(a.InsertAt(-50, 1));
  EXPECT_EQ(Elements(a), (std::vector<int>{1, 3}));
  EXPECT_THROW(a.InsertAt(50, 7), KelExpRange);
  a.InsertAt(0, 7);
  EXPECT_EQ(Elements(a), (std::vector<int>{7, 1, 3}));
}

TEST(ArrayInsertAt, GrowsIntoDefaultSlots) {
  Array<int> a;
  for (int i = 0; i < 5; ++i) a.Append(i + 1);
  ASSERT_EQ(a.Capacity(), 5u);
  a.InsertAt(2, 9);
  EXPECT_EQ(Elements(a), (std::vector<int>{1, 2, 9, 3, 4, 5}));
  // OpenGap asks for capacity + count, so a full array of 5 grows to 10.
  EXPECT_EQ(a.Capacity(), 10u);
  // Six elements in ten slots: the tail of the new block must hold defaults, not leftovers of the
  // shifted elements.
  for (unsigned i = 6; i < 10; ++i) EXPECT_EQ(a.Data()[i], 0);
}

TEST(ArrayAdd, SortedArrayKeepsOrder) {
  Array<int> a = IntArray({5, 1, 3});
  EXPECT_EQ(a.Add(4), 3);  // unsorted: appends
  a.Sort();
  ASSERT_TRUE(a.IsSorted());
  // Starting from (1, 3, 4, 5), Add returns the insertion position: 2 goes to index 1, 0 to the
  // front, and 9 to index 6 behind the six values then present.
  EXPECT_EQ(a.Add(2), 1);
  EXPECT_EQ(a.Add(0), 0);
  EXPECT_EQ(a.Add(9), 6);
  EXPECT_EQ(a.Add(3), 3);  // before the equal element
  EXPECT_TRUE(a.IsSorted());
  EXPECT_EQ(Elements(a), (std::vector<int>{0, 1, 2, 3, 3, 4, 5, 9}));
  // Append places the value at the end without regard to order, here a 1 after a 9, so the flag
  // has to go.
  a.Append(1);
  EXPECT_FALSE(a.IsSorted());
}

TEST(ArrayAdd, AddUniqueContainsCountOf) {
  Array<int> a = IntArray({4, 8, 4});
  // The returned index is where the value can be found, whether it was there already (8 at 1) or
  // has just been appended (5 at 3).
  EXPECT_EQ(a.AddUnique(8), 1);
  EXPECT_EQ(a.AddUnique(5), 3);
  EXPECT_TRUE(a.Contains(5));
  EXPECT_FALSE(a.Contains(6));
  EXPECT_EQ(a.CountOf(4), 2u);
  EXPECT_EQ(a.CountOf(6), 0u);
  EXPECT_EQ(a.IndexOf(4), 0);
  EXPECT_EQ(a.IndexOf(6), -1);
}

TEST(ArraySetAt, GrowsWithDefaultsAndCountsFromTheEnd) {
  Array<int> a;
  // Writing past the end extends the array: length becomes 8 and slots 0 to 6 hold the default.
  EXPECT_EQ(a.SetAt(7, 42), 7);
  EXPECT_EQ(a.Length(), 8u);
  EXPECT_EQ(Elements(a), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 42}));
  EXPECT_EQ(a.SetAt(-1, 5), 7);
  EXPECT_EQ(a.SetAt(-8, 6), 0);
  EXPECT_EQ(a[0], 6);
  EXPECT_EQ(a[7], 5);
  const ArrayState before(a);
  // Growth works in one direction only. With length 8, -8 is the first element and -9 has no slot
  // to map to, so it is a range error.
  EXPECT_THROW(a.SetAt(-9, 1), KelExpRange);
  EXPECT_TRUE(ArrayState(a) == before);

  Array<Point3d> pts;
  pts.SetAt(3, Point3d(1, 2, 3));
  // The skipped slots must match a default-constructed point bit for bit, not just within
  // tolerance.
  EXPECT_TRUE(SameBits(pts[0], Point3d()));
  EXPECT_TRUE(SameBits(pts[3], Point3d(1, 2, 3)));
}

TEST(ArrayItem, NegativeIndexCountsFromTheEnd) {
  Array<int> a = IntArray({1, 2, 3});
  EXPECT_EQ(a.Item(-1), 3);
  EXPECT_EQ(a.Item(-3), 1);
  EXPECT_EQ(a.Item(1), 2);
  // Item hands out a reference, so the assignment changes the array itself.
  a.Item(-1) = 7;
  EXPECT_EQ(a.At(2), 7);
  // Access through a const reference picks the const overload, which must resolve negative indices
  // the same way.
  const Array<int>& c = a;
  EXPECT_EQ(c.Item(-2), 2);
}

// ---------------------------------------------------------------------------
// RemoveDuplicates, Reverse, ForEach, HashValue

TEST(ArrayRemoveDuplicates, LastOccurrencesSurviveInTheirOrder) {
  struct Case {
    std::vector<int> input, expected;
  };
  // Survivors are ordered by where their last copy stood. In (4, 1, 4, 1, 4) the last 1 is at
  // index 3 and the last 4 at index 4, which gives (1, 4).
  const Case cases[] = {
      {{1, 2, 1, 3, 2}, {1, 3, 2}},  // (a, b, a, c, b) -> (a, c, b)
      {{5, 5, 5}, {5}},
      {{1, 2, 3}, {1, 2, 3}},
      {{}, {}},
      {{4, 1, 4, 1, 4}, {1, 4}},
  };
  for (const Case& c : cases) {
    Array<int> a;
    for (int v : c.input) a.Append(v);
    a.RemoveDuplicates();
    EXPECT_EQ(Elements(a), c.expected);
    EXPECT_TRUE(a.IsUnique());
  }

  // Once `unique` is set the duplicates are taken as gone: nothing is looked at.
  Array<int> a = IntArray({1, 3});
  a.RemoveDuplicates();
  // Append neither checks the unique flag nor clears it, so a duplicate can enter an array that
  // claims to have none.
  a.Append(3);
  a.RemoveDuplicates();
  EXPECT_EQ(Elements(a), (std::vector<int>{1, 3, 3}));
}

// SetAt, InsertAt and SetSorted may leave `sorted` set over contents that are
// out of order; the sorted lookup then misses present values. Lookups whose
// answer is used as a position still find the equal element (the first one,
// by a linear scan) and never hand on -1.
TEST(ArrayRemoveDuplicates, StaleSortedFlagLosesNothing) {
  const auto sortedThen = [](std::vector<int> values, auto edit) {
    // The returned factory outlives this call, so values and edit are captured by copy; references
    // to the parameters would dangle.
    return [values, edit] {
      Array<int> a;
      for (int v : values) a.Append(v);
      a.Sort();
      edit(a);
      return a;
    };
  };
  struct Case {
    const char* what;
    std::function<Array<int>()> make;
    std::vector<int> afterRemoveDuplicates;
    int present;      // a value the array contains
    int addUniqueAt;  // where AddUnique(present) finds it
  };
  // First case traced: sorting gives (1, 5, 9, 10), the two writes make it (1, 0, 0, 10), and the
  // sorted search for 0 misses because 0 is below the first element. The linear scan finds it at
  // index 1, and removing duplicates leaves (1, 0, 10).
  const Case cases[] = {
      {"SetAt(1, 0), SetAt(2, 0) after sorting (1, 5, 9, 10)",
       sortedThen({10, 1, 9, 5}, [](Array<int>& a) { a.SetAt(1, 0), a.SetAt(2, 0); }),
       {1, 0, 10}, 0, 1},
      {"SetAt(1, 0) after sorting (1, 5, 9, 10)",
       sortedThen({10, 1, 9, 5}, [](Array<int>& a) { a.SetAt(1, 0); }), {1, 0, 9, 10}, 0, 1},
      {"InsertAt(2, 0), InsertAt(4, 0) after sorting (1, 5, 9, 10)",
       sortedThen({10, 1, 9, 5}, [](Array<int>& a) { a.InsertAt(2, 0), a.InsertAt(4, 0); }),
       {1, 5, 9, 0, 10}, 0, 2},
      {"SetSorted(true) by hand on (2, 7, 0, 7, 1)",
       [] {
         Array<int> a = IntArray({2, 7, 0, 7, 1});
         a.SetSorted(true);
         return a;
       },
       {2, 0, 7, 1}, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Array<int> a = c.make();
    ASSERT_TRUE(a.IsSorted());
    // A case whose value the sorted search happened to find would not exercise the fallback, so
    // the miss is required first.
    ASSERT_EQ(a.IndexOf(c.present), -1) << "the case must make the sorted lookup miss";
    const std::vector<int> before = Elements(a);
    // Must run before RemoveDuplicates, as the expected index refers to the untouched contents.
    // Getting an index back with the elements unchanged shows that no second copy was appended.
    EXPECT_EQ(a.AddUnique(c.present), c.addUniqueAt);
    EXPECT_EQ(Elements(a), before);
    a.RemoveDuplicates();
    EXPECT_EQ(Elements(a), c.afterRemoveDuplicates);
  }
}

TEST(ArrayReverse, EvenAndOddLengths) {
  Array<int> odd = IntArray({1, 2, 3});
  odd.Reverse();
  EXPECT_EQ(Elements(odd), (std::vector<int>{3, 2, 1}));
  Array<int> even = IntArray({1, 2, 3, 4});
  even.Reverse();
  EXPECT_EQ(Elements(even), (std::vector<int>{4, 3, 2, 1}));
}

TEST(ArrayReverse, ASortedArrayStopsClaimingOrderAndIsStillSearchable) {
  Array<int> a = IntArray({5, 1, 4, 2, 3, 9, 7, 8, 6, 0, 11, 10});
  a.Sort();
  a.Reverse();
  EXPECT_FALSE(a.IsSorted());
  // The twelve values now run from 11 down to 0, so v stands at 11 - v. A search that still
  // assumed ascending order would miss most of them.
  for (int v = 0; v <= 11; ++v) EXPECT_EQ(11 - v, a.IndexOf(v)) << v;
  a.Add(12);  // unsorted Add appends
  EXPECT_EQ(12, a.Item(-1));

  Array<int> single = IntArray({1});
  single.Sort();
  single.Reverse();
  EXPECT_TRUE(single.IsSorted());  // one element is still in order
}

TEST(ArrayForEach, VisitsInIndexOrder) {
  // Static, so the lambda can reach it without a capture and remains convertible to a plain
  // function pointer.
  static std::vector<int> visited;
  // The vector outlives the test body, so a repeated run in the same process would otherwise start
  // with old entries.
  visited.clear();
  Array<int> a = IntArray({3, 1, 2});
  // The callback receives a pointer to the element, and what it writes stays in the array.
  a.ForEach([](int* e) {
    visited.push_back(*e);
    *e *= 10;
  });
  EXPECT_EQ(visited, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(Elements(a), (std::vector<int>{30, 10, 20}));
}

TEST(ArrayHashValue, DefaultAndGivenElementHash) {
  EXPECT_EQ(Array<int>().HashValue(nullptr), 0u);
  // int 1: byte 1 at k = 0 -> 7; int 2 -> 14. Positions weigh (i + 1) * 119.
  EXPECT_EQ(IntArray({1, 2}).HashValue(nullptr), 7u * 119u + 14u * 2u * 119u);
  Array<char> text;
  text.Append('a');
  EXPECT_EQ(text.HashValue(nullptr), 97u * 7u * 119u);
  // A given hash, with 32-bit wrap-around.
  Array<int> a = IntArray({1, 2, 3});
  const unsigned h = a.HashValue([](const int* e) -> unsigned { return 0x80000000u + *e; });
  // The high bit survives the odd factors 119 and 357 and drops out under the even 238. The two
  // remaining halves add up to 2^32 and vanish, leaving 119 + 476 + 1071 = 1666.
  EXPECT_EQ(h, (0x80000001u * 119u) + (0x80000002u * 2u * 119u) + (0x80000003u * 3u * 119u));
}

// ---------------------------------------------------------------------------
// Sorted lookup

TEST(ArraySortedLookup, FindsEveryElementAndNearestBracket) {
  Array<int> a = IntArray({10, 20, 30, 40, 50, 60, 70});
  a.Sort();
  for (unsigned i = 0; i < a.Length(); ++i) EXPECT_EQ(a.IndexOf(a[i]), static_cast<int>(i));
  struct Case {
    int value;
    int exact, nearest;
  };
  // With nearest set, a value between two elements yields the lower one: 25 gives 1, where 20
  // stands, and 65 gives 5. A value below the first gives 0. Because 75 also gives 0 rather than
  // 6, the result cannot serve as an insertion point without comparing against that element.
  const Case cases[] = {
      {5, -1, 0},  {15, -1, 0}, {25, -1, 1},
      {45, -1, 3}, {65, -1, 5}, {75, -1, 0},  // above the last element the search does not move
      {70, 6, 6},  {10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(a.SortedIndexOf(c.value, false), c.exact);
    EXPECT_EQ(a.SortedIndexOf(c.value, true), c.nearest);
    EXPECT_EQ(a.IndexOf(c.value), c.exact);
  }
  // There is no element to be near, so even the nearest search reports -1.
  EXPECT_EQ(Array<int>().SortedIndexOf(1, true), -1);

  // Among equal elements the search returns where its steps stop, not the
  // first of them.
  struct Duplicates {
    std::initializer_list<int> values;
    int value, index;
  };
  const Duplicates duplicates[] = {
      {{1, 2, 2, 2, 3}, 2, 2},  // lo moves to the middle one
      {{1, 2, 2}, 2, 2},        // the upper bound hi matches
      {{2, 2, 3}, 2, 0},        // lo matches at once
  };
  for (const Duplicates& d : duplicates) {
    Array<int> b = IntArray(d.values);
    b.Sort();
    SCOPED_TRACE(testing::Message() << "length " << b.Length());
    EXPECT_EQ(b.SortedIndexOf(d.value, false), d.index);
    // IndexOf takes the same sorted path and so inherits the position: in (1, 2, 2, 2, 3) it
    // returns 2, whereas a linear scan would return 1.
    EXPECT_EQ(b.IndexOf(d.value), d.index);
  }
}

// ---------------------------------------------------------------------------
// Iterators

TEST(ArrayIteratorTest, EmptyOneAndMany) {
  Array<int> empty;
  ArrayIterator<int> e(empty);
  EXPECT_FALSE(e.First());
  EXPECT_FALSE(e.Next());
  EXPECT_EQ(e.Seek(0), -1);

  Array<int> one = IntArray({7});
  auto it = one.CreateIterator();
  EXPECT_TRUE(it->First());
  EXPECT_FALSE(it->Next());
  // A failed Next leaves the iterator on its element, so Current remains valid.
  EXPECT_EQ(it->Current(), 7);
  EXPECT_FALSE(it->Prev());

  Array<int> many = IntArray({1, 2, 3});
  ArrayIterator<int> m(&many);
  // A new iterator already stands on the first element; calling Next before reading would skip it.
  std::vector<int> seen{m.Current()};
  while (++m) seen.push_back(m.Current());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  // The failed step that ended the loop did not move beyond the last element.
  EXPECT_EQ(m.Position(), 2);
  EXPECT_TRUE(--m);
  EXPECT_EQ(m.Current(), 2);
  EXPECT_EQ(m.Seek(0), 0);
  // Seek returns the new position, or -1 when it is out of range; the old position is then kept,
  // as the next line checks.
  EXPECT_EQ(m.Seek(3), -1);
  EXPECT_EQ(m.Position(), 0);
  // Unlike Item, the iterator does not count negative positions from the end.
  EXPECT_FALSE(m.GoTo(-1));
  EXPECT_TRUE(m.GoTo(1));
  EXPECT_TRUE(m.Prev());  // from 1 down to 0 ...
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(m.Current(), 1);
  EXPECT_FALSE(m.Prev());  // ... and no further
  EXPECT_EQ(m.Position(), 0);
  EXPECT_TRUE(m.GoTo(2));
  // Current refers into the array the iterator was built on, so the write shows up there.
  m.Current() = 9;
  EXPECT_EQ(many[2], 9);
}

TEST(ArrayInterface, OperationsThroughTheVectorBase) {
  Array<int> a = IntArray({3, 1, 2, 3});
  KelLib::Vector<int>& v = a;
  EXPECT_EQ(v.Length(), 4u);
  EXPECT_EQ(v.Amount(), 4u);
  v.SortUnique();
  EXPECT_EQ(Elements(a), (std::vector<int>{1, 2, 3}));
  // Called without a count, Remove takes out a single element and leaves (2, 3).
  v.Remove(0);
  EXPECT_EQ(v.Item(0), 2);
  auto it = v.CreateIterator();
  // Starting on the first element, one step reaches the 3.
  EXPECT_TRUE(it->Next());
  EXPECT_EQ(it->Current(), 3);
}

// ---------------------------------------------------------------------------
// Copy, assignment, capacity and length

TEST(ArrayCopy, CopyKeepsCapacityAssignmentTakesLength) {
  Array<double> src(20);
  src.Append(3);
  src.Append(1);
  src.Sort();
  Array<double> copy(src);
  EXPECT_EQ(copy.Capacity(), 20u);
  EXPECT_EQ(Elements(copy), (std::vector<double>{1, 3}));
  EXPECT_TRUE(copy.IsSorted());  // raw arrays copy as one block
  EXPECT_NE(copy.Data(), src.Data());

  Array<double> assigned;
  assigned.Append(9);
  assigned = src;
  // Assignment sizes the block by the two elements, dropping both the 20 slots of the source and
  // the five the target had. Copy construction above keeps the 20.
  EXPECT_EQ(assigned.Capacity(), 2u);
  EXPECT_EQ(Elements(assigned), (std::vector<double>{1, 3}));
  EXPECT_TRUE(assigned.IsSorted());
  assigned = static_cast<const Array<double>&>(assigned);  // self: nothing
  EXPECT_EQ(assigned.Capacity(), 2u);

  // Non-raw arrays append element by element, which clears `sorted`.
  Array<Point3d> pts;
  pts.Append(Point3d(1, 0, 0));
  pts.SetSorted(true);
  Array<Point3d> pcopy(pts);
  EXPECT_FALSE(pcopy.IsSorted());
  // The source grew to 5 slots for its single point, and the copy takes that capacity.
  EXPECT_EQ(pcopy.Capacity(), 5u);

  Array<int> empty;
  Array<int> ecopy(empty);
  // A source without a block yields a copy without one.
  EXPECT_EQ(ecopy.Data(), nullptr);
}

TEST(ArrayCopy, NonRawCopyKeepsSortedOnlyWhenNothingIsAppended) {
  // Copies of non-raw arrays append element by element; `sorted` is cleared
  // by those appends, so an empty source passes its flag on unchanged.
  for (const unsigned n : {0u, 2u}) {
    SCOPED_TRACE("source length " + std::to_string(n));
    Array<Point3d> src;
    for (unsigned i = 0; i < n; ++i) src.Append(Point3d(i, 0, 0));
    src.SetSorted(true);
    Array<Point3d> copy(src);
    Array<Point3d> assigned;
    assigned = src;
    EXPECT_EQ(copy.IsSorted(), n == 0);
    EXPECT_EQ(assigned.IsSorted(), n == 0);
  }
  // The kept flag shows: Add on the empty sorted copy keeps the order. The
  // default point order is bytewise, which puts (2, 0, 0) before (1, 0, 0).
  Array<Point3d> src;
  src.SetSorted(true);
  Array<Point3d> copy(src);
  const Point3d one(1, 0, 0), two(2, 0, 0);
  // On a little-endian machine 2.0 and 1.0 agree in their six low bytes and first differ in the
  // seventh, 0x00 against 0xF0, so 2 sorts first.
  ASSERT_LT(copy.Compare()(two, one), 0);
  copy.Add(one);
  // Index 0 proves the flag was in force; an unsorted Add would append and return 1.
  EXPECT_EQ(copy.Add(two), 0);
  EXPECT_TRUE(SameBits(copy[0], two));
}

TEST(ArrayCopy, MoveTakesTheStorage) {
  Array<int> a = IntArray({1, 2, 3});
  // The address is remembered before the move, because afterwards a no longer has it; finding it
  // in b shows that no elements were copied.
  const int* block = a.Data();
  Array<int> b(std::move(a));
  EXPECT_EQ(b.Data(), block);
  EXPECT_EQ(a.Length(), 0u);
  EXPECT_EQ(a.Data(), nullptr);
  Array<int> c = IntArray({9});
  c = std::move(b);
  EXPECT_EQ(Elements(c), (std::vector<int>{1, 2, 3}));
}

TEST(ArrayCapacity, SetCapacityAndLogicalLength) {
  Array<int> a = IntArray({1, 2, 3});
  a.SetCapacity(12);
  EXPECT_EQ(a.Capacity(), 12u);
  for (unsigned i = 3; i < 12; ++i) EXPECT_EQ(a.Data()[i], 0);
  // Cutting capacity below the length truncates the array, so the third element is lost.
  a.SetCapacity(2);
  EXPECT_EQ(a.Length(), 2u);
  EXPECT_EQ(Elements(a), (std::vector<int>{1, 2}));
  a.SetCapacity(0);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(a.Length(), 0u);

  Array<int> b = IntArray({4, 5, 6});
  // Shortening the logical length leaves the slots alone, unlike Remove, which resets them.
  // Lengthening it again brings the old values back.
  b.SetLogicalLength(1);
  b.SetLogicalLength(3);  // slots keep what they held
  EXPECT_EQ(Elements(b), (std::vector<int>{4, 5, 6}));
  // Seven is more than the five slots present, so the block grows and the new elements are
  // defaults.
  b.SetLogicalLength(7);
  EXPECT_EQ(b.Length(), 7u);
  EXPECT_EQ(b[6], 0);

  Array<int> c = IntArray({1});
  c.SetSorted(true);
  c.RemoveDuplicates();
  c.Clear();
  EXPECT_EQ(c.Capacity(), 0u);
  EXPECT_TRUE(c.IsSorted());  // flags survive Clear
  EXPECT_TRUE(c.IsUnique());
}

TEST(ArrayCapacity, OpenGapMovesSpareSlotsIn) {
  Array<int> a = IntArray({1, 2, 3});
  // Room is made but the length is not adjusted: elements 2 and 3 move to slots 3 and 4 while the
  // length stays 3. A caller has to fill the gap and raise the length itself.
  a.OpenGap(1, 2);
  EXPECT_EQ(a.Length(), 3u);
  EXPECT_EQ(a.Data()[0], 1);
  EXPECT_EQ(a.Data()[1], 0);
  EXPECT_EQ(a.Data()[2], 0);
  EXPECT_EQ(a.Data()[3], 2);
  EXPECT_EQ(a.Data()[4], 3);
  // Position 3, right behind the last element, is the highest a gap can start at.
  EXPECT_THROW(a.OpenGap(4, 1), KelExpRange);
}

// ---------------------------------------------------------------------------
// Out of memory

TEST(ArrayNoMem, MessagesAreExact) {
  char buffer[300];
  // The arguments after the buffer are the choice of malloc or realloc wording, element size, new
  // count and old count; 4 old slots of 24 bytes make the 96 in the text.
  KelLib::FormatArrayNoMemMessage(buffer, false, 24, 10, 4);
  EXPECT_STREQ(buffer,
               "Out of memory in KelLib::Array::_Allocate().\n"
               "malloc() trying to allocate 24*10 = 240 bytes.\nOld size was 96 bytes.");

  // Growth of a 4-slot point array to 10 slots.
  Array<Point3d> pts(4);
  // Declared after the array, whose own first block must still be granted.
  ArrayAllocator::FailureGuard guard(0);
  try {
    pts.SetCapacity(10);
    ADD_FAILURE() << "no KelExpNoMem";
  } catch (const KelExpNoMem& e) {
    EXPECT_STREQ(e.message,
                 "Out of memory in KelLib::Array::_ReAllocate().\n"
                 "realloc() trying to allocate 24*10 = 240 bytes.\nOld size was 96 bytes.");
    EXPECT_STREQ(e.file, "datastruct/Array.h");
    EXPECT_GT(e.line, 0);
    EXPECT_STREQ(e.Description(), "Out of memory");
  }
  EXPECT_EQ(pts.Capacity(), 4u);
}

TEST(ArrayNoMem, CopyRefusedGivesAllocateMessage) {
  // Room for 10 with one element in use: the 240 bytes expected below show that copying asks for
  // the source's capacity, not its length.
  Array<Point3d> src(10);
  src.Append(Point3d(1, 2, 3));
  ArrayAllocator::FailureGuard guard(0);
  try {
    Array<Point3d> copy(src);
    ADD_FAILURE() << "no KelExpNoMem";
  } catch (const KelExpNoMem& e) {
    EXPECT_STREQ(e.message,
                 "Out of memory in KelLib::Array::_Allocate().\n"
                 "malloc() trying to allocate 24*10 = 240 bytes.\nOld size was 0 bytes.");
  }
}

TEST(ArrayNoMem, OversizedRequestsFailWithoutAsking) {
  // Counts beyond the largest int are refused outright, with a message that
  // names the limit; nothing is asked of the allocator.
  Array<Point3d> a;
  const auto before = ArrayAllocator::RequestCount();
  try {
    // 2^31, one more than the largest int.
    a.SetCapacity(2147483648u);
    ADD_FAILURE() << "no KelExpNoMem";
  } catch (const KelExpNoMem& e) {
    EXPECT_STREQ(e.message,
                 "Out of memory in KelLib::Array::_ReAllocate().\n"
                 "2147483648 elements of 24 bytes asked for: an array holds at most 2147483647.\n"
                 "Old size was 0 bytes.");
  }
  EXPECT_EQ(ArrayAllocator::RequestCount(), before);
  EXPECT_EQ(a.Capacity(), 0u);
  Array<int> b;
  // Index 2147483647 needs one element more than that, which again passes the limit.
  EXPECT_THROW(b.SetAt(INT32_MAX, 1), KelExpNoMem);
  EXPECT_EQ(b.Length(), 0u);
}

TEST(ArrayNoMem, EveryStoragePointLeavesTheArrayUnchanged) {
  // Five points fill the five slots exactly, so adding even one element must ask for storage.
  auto full = [] {
    Array<Point3d> a;
    for (int i = 0; i < 5; ++i) a.Append(Point3d(i, -i, 2 * i));
    return a;
  };
  // Two elements in eight slots, sorted, so the comparison would also notice a lost flag or
  // disturbed spare slots.
  auto partly = [] {
    Array<double> a(8);
    a.Append(2);
    a.Append(1);
    a.Sort();
    return a;
  };
  using P = Array<Point3d>;
  using D = Array<double>;
  {
    SCOPED_TRACE("Append");
    ExpectEachRefusalLeavesArrayUnchanged(full, [](P& a) { a.Append(Point3d(9, 9, 9)); });
  }
  {
    SCOPED_TRACE("Add");
    ExpectEachRefusalLeavesArrayUnchanged(full, [](P& a) { a.Add(Point3d(9, 9, 9)); });
  }
  {
    SCOPED_TRACE("AddUnique");
    ExpectEachRefusalLeavesArrayUnchanged(full, [](P& a) { a.AddUnique(Point3d(9, 9, 9)); });
  }
  {
    SCOPED_TRACE("InsertAt");
    ExpectEachRefusalLeavesArrayUnchanged(full, [](P& a) { a.InsertAt(1, Point3d(9, 9, 9)); });
  }
  {
    SCOPED_TRACE("SetAt");
    // Index 30 is past the eight slots; an index inside them would make no request and trip the
    // helper's own check.
    ExpectEachRefusalLeavesArrayUnchanged(partly, [](D& a) { a.SetAt(30, 4.0); });
  }
  {
    SCOPED_TRACE("SetCapacity");
    // An explicit shrink also needs storage, and when refused it must raise and keep all eight
    // slots.
    ExpectEachRefusalLeavesArrayUnchanged(partly, [](D& a) { a.SetCapacity(3); });
  }
  {
    SCOPED_TRACE("EnsureCapacity");
    ExpectEachRefusalLeavesArrayUnchanged(partly, [](D& a) { a.EnsureCapacity(100); });
  }
  {
    SCOPED_TRACE("SetLogicalLength");
    // Nine is the smallest length that no longer fits.
    ExpectEachRefusalLeavesArrayUnchanged(partly, [](D& a) { a.SetLogicalLength(9); });
  }
  {
    SCOPED_TRACE("OpenGap");
    ExpectEachRefusalLeavesArrayUnchanged(full, [](P& a) { a.OpenGap(2, 3); });
  }
  {
    SCOPED_TRACE("assignment");
    ExpectEachRefusalLeavesArrayUnchanged(partly, [](D& a) {
      // Building the second array makes a request of its own, which is refused first; the array
      // under test must be intact in that run as well.
      D other;
      other.Append(5);
      a = other;
    });
  }
  {
    SCOPED_TRACE("copy construction");
    // Here the source is what must stay unchanged; the copy is discarded at once.
    ExpectEachRefusalLeavesArrayUnchanged(partly, [](D& a) { D copy(a); });
  }
}

// ---------------------------------------------------------------------------
// Elements that are not trivially copyable

// Counts live objects; carries a string so that bytewise moves would break.
struct Tracked {
  // Constructors add one and the destructor takes one away, so a leaked object leaves the count
  // high and a double destruction leaves it low.
  static inline int live = 0;
  std::string text;
  int key = 0;
  Tracked() { ++live; }
  explicit Tracked(int k) : text("value " + std::to_string(k)), key(k) { ++live; }
  Tracked(const Tracked& o) : text(o.text), key(o.key) { ++live; }
  // A moved-from object still exists until it is destroyed, so the new one is counted on top. It
  // keeps its key while its text is taken, which lets the text checks spot a moved-from object
  // left in a slot.
  Tracked(Tracked&& o) noexcept : text(std::move(o.text)), key(o.key) { ++live; }
  // Assignment creates and destroys no Tracked, so the defaults leave the count right.
  Tracked& operator=(const Tracked&) = default;
  Tracked& operator=(Tracked&&) noexcept = default;
  ~Tracked() { --live; }
  bool operator==(const Tracked& o) const { return key == o.key && text == o.text; }
  // Tracked has no operator<, so sorting and lookup need this order to be supplied.
  static int ByKey(const Tracked& a, const Tracked& b) {
    return a.key == b.key ? 0 : (a.key < b.key ? -1 : 1);
  }
};

std::vector<int> Keys(const Array<Tracked>& a) {
  std::vector<int> keys;
  for (const Tracked& t : a) {
    // Holds for objects built from a key; a default-constructed one has empty text and would be
    // reported, so arrays with such elements must not be passed here.
    EXPECT_EQ(t.text, "value " + std::to_string(t.key));
    keys.push_back(t.key);
  }
  return keys;
}

// OpenGap's result is that of rotating the spare slots into the gap, for
// every count (the block-move paths and the general one) and element kind.
// Spare slots are given distinct values first (a shrinking SetLogicalLength
// leaves them as they were), so the test sees where each one went.
template <class T, class Make, class Key>
void ExpectOpenGapIsARotation(Make make, Key key) {
  const unsigned counts[] = {1, 2, 4, 5, 16, 17, 40};
  // Front, middle and last of the ten elements.
  const unsigned positions[] = {0, 3, 9};
  for (unsigned count : counts) {
    for (unsigned position : positions) {
      SCOPED_TRACE(testing::Message() << "count " << count << ", position " << position);
      Array<T> a;
      // Raising the length first makes the later spare slots addressable as elements and ensures
      // there is room, so OpenGap need not grow.
      a.SetLogicalLength(10 + count);
      for (unsigned i = 0; i < 10 + count; ++i) a[i] = make(static_cast<int>(i));
      a.SetLogicalLength(10);
      std::vector<int> expected;
      for (unsigned i = 0; i < a.Capacity(); ++i) expected.push_back(key(a.Data()[i]));
      // For count 2 and position 3, the values 1 to 12 become 1, 2, 3, 11, 12, 4 to 10. Slots
      // beyond 10 + count must stay where they are.
      std::rotate(expected.begin() + position, expected.begin() + 10,
                  expected.begin() + 10 + count);
      a.OpenGap(position, count);
      std::vector<int> actual;
      for (unsigned i = 0; i < a.Capacity(); ++i) actual.push_back(key(a.Data()[i]));
      EXPECT_EQ(expected, actual);
    }
  }
}

TEST(ArrayCapacity, OpenGapEqualsRotationForEveryCount) {
  // Keys start at 1, so a written slot cannot be mistaken for a default one holding 0.
  ExpectOpenGapIsARotation<int>([](int i) { return i + 1; }, [](int v) { return v; });
  ASSERT_EQ(Tracked::live, 0);
  ExpectOpenGapIsARotation<Tracked>([](int i) { return Tracked(i + 1); },
                                    [](const Tracked& t) { return t.key; });
  EXPECT_EQ(Tracked::live, 0);
}

TEST(ArrayNonTrivial, EveryOperationKeepsObjectsAlive) {
  ASSERT_EQ(Tracked::live, 0);
  {
    Array<Tracked> a;
    a.SetCompare(&Tracked::ByKey);
    EXPECT_FALSE(a.HasRawElements());
    // 37 and 50 have no common factor, so the keys 0 to 49 appear once each, in scrambled order.
    for (int i = 0; i < 50; ++i) a.Append(Tracked((i * 37) % 50));
    // Every slot of the block is a live element, spare slots included.
    EXPECT_EQ(Tracked::live, static_cast<int>(a.Capacity()));
    a.InsertAt(0, Tracked(100));
    // Key 100 at the front has shifted the rest, so index 3 holds 2 * 37 mod 50 = 24. The argument
    // refers to a slot of the array being changed and must be read correctly even if elements
    // move.
    a.InsertAt(-1, a[3]);  // an element of the array itself
    a.SetAt(60, Tracked(101));
    EXPECT_EQ(a[59].text, "");
    // SetAt filled 52 to 59 with defaults and put 101 at 60; this drops those nine, and the next
    // line drops key 100, leaving 0 to 49 and the second 24.
    a.Remove(52, 9);
    a.Remove(0, 1);
    EXPECT_EQ(a.Length(), 51u);
    EXPECT_EQ(Tracked::live, static_cast<int>(a.Capacity()));

    Array<Tracked> copy(a);
    EXPECT_TRUE(copy == a);
    Array<Tracked> assigned;
    assigned = a;
    EXPECT_EQ(assigned.Capacity(), a.Length());
    EXPECT_EQ(Tracked::live,
              static_cast<int>(a.Capacity() + copy.Capacity() + assigned.Capacity()));

    a.Sort();
    std::vector<int> keys = Keys(a);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // No comparator was set on this copy, so the call relies on copying having carried over the
    // one from a.
    copy.SortUnique();
    EXPECT_EQ(Keys(copy).size(), 50u);  // key 24 was inserted twice
    assigned.SortByPointerTable(&Tracked::ByKey);
    EXPECT_EQ(Keys(assigned), keys);
    EXPECT_EQ(assigned.Capacity(), assigned.Length());
    // Also clears the sorted flag, so the duplicate 24 has to be found in descending contents.
    assigned.Reverse();
    assigned.RemoveDuplicates();
    EXPECT_EQ(assigned.Length(), 50u);
    // The elements beyond the tenth must be destroyed, not just forgotten, or the count below
    // would be too high.
    a.SetCapacity(10);
    EXPECT_EQ(a.Length(), 10u);
    copy.Clear();
    EXPECT_EQ(Tracked::live, static_cast<int>(a.Capacity() + assigned.Capacity()));
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(ArrayNonTrivial, RefusedStorageLeavesObjectsAsTheyWere) {
  auto make = [] {
    Array<Tracked> a;
    a.SetCompare(&Tracked::ByKey);
    // Keys run 5 down to 1, so a sort that had begun to reorder before failing would be visible.
    for (int i = 0; i < 5; ++i) a.Append(Tracked(5 - i));
    return a;
  };
  for (int op = 0; op < 5; ++op) {
    SCOPED_TRACE(op);
    // The number of requests is not known beforehand: k rises until the operation completes
    // without a refusal, which means it made k requests or fewer.
    for (unsigned k = 0;; ++k) {
      Array<Tracked> a = make();
      const std::vector<int> before = Keys(a);
      const unsigned capacity = a.Capacity();
      bool refused = false;
      {
        ArrayAllocator::FailureGuard guard(k);
        try {
          switch (op) {
            case 0:
              a.Append(Tracked(9));
              break;
            case 1:
              a.InsertAt(2, Tracked(9));
              break;
            case 2:
              a.SortUnique();
              break;
            case 3:
              a.SortByPointerTable(&Tracked::ByKey);
              break;
            default:
              a.SetCapacity(40);
              break;
          }
        } catch (const KelExpNoMem&) {
          refused = true;
        }
      }
      if (!refused) break;
      EXPECT_EQ(Keys(a), before);
      EXPECT_EQ(a.Capacity(), capacity);
      // Equal to the capacity of the one array, so a partly built new block has left no objects
      // behind.
      EXPECT_EQ(Tracked::live, static_cast<int>(capacity));
    }
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(ArrayNonTrivial, RefusedGrowthReportsAReallocation) {
  Array<Tracked> a;
  for (int i = 0; i < 5; ++i) a.Append(Tracked(i));
  ASSERT_EQ(a.Capacity(), 5u);
  char expected[300];
  // Growth from 5 to 10 slots must be worded as a reallocation for this element type too. The text
  // is built from sizeof because the size of std::string differs between libraries.
  KelLib::FormatArrayNoMemMessage(expected, true, sizeof(Tracked), 10, 5);
  ArrayAllocator::FailureGuard guard(0);
  try {
    a.Append(Tracked(5));
    ADD_FAILURE() << "no KelExpNoMem";
  } catch (const KelExpNoMem& e) {
    EXPECT_STREQ(e.message, expected);
  }
  EXPECT_EQ(Keys(a), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ArrayLines, PolymorphicSegmentsAreCopiedAndComparedByTheirBytes) {
  using KelLib::Line;
  Array<Line> lines(10);
  EXPECT_EQ(lines.Enlargement(), 10u);
  const Line a(0, 0, 0, 1, 1, 0), b(2, 0, 0, 3, 1, 0);
  // b takes the even positions and a the odd ones, hence index 1 and a count of 6. Twelve lines
  // exceed the ten slots, so segments also pass through a growth.
  for (int i = 0; i < 12; ++i) lines.Append(i % 2 ? a : b);
  EXPECT_EQ(lines.IndexOf(a), 1);
  EXPECT_EQ(lines.CountOf(b), 6u);
  lines.SortUnique();
  EXPECT_EQ(lines.Length(), 2u);
  // Two segments of length sqrt(2): only rounding separates the sums.
  EXPECT_NEAR(lines[0].Length() + lines[1].Length(), 2 * std::sqrt(2.0), 1e-12);
}

}  // namespace
