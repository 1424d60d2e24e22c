// Queries of the free-space maps (TypeAt, SlicesIn, FindFirst, TotalSize),
// printing of slices, and all-or-nothing writes on maps with several levels
// of storage nodes. The queries are also compared with plain scans on large
// random maps in FreeSpaceDifferential_test.cpp.
#include <kellib/freespace/FreeSpace.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using KelLib::ArrayAllocator;
using KelLib::HeightFreeSpaceMap;
using KelLib::IntFreeSpaceMap;
using KelLib::KelExpNoMem;
using KelLib::KelExpRange;
using KelLib::StringBase;

// An allocator's view of 1,000 addresses: ('f', 0, 100), ('a', 100, 50),
// ('f', 150, 10), ('a', 160, 40), ('f', 200, 300), a gap, ('f', 600, 400).
IntFreeSpaceMap Store() {
  IntFreeSpaceMap map;
  map.specifySlice('f', 0, 500);
  map.specifySlice('a', 100, 50);
  map.specifySlice('a', 160, 40);
  map.specifySlice('f', 600, 400);
  return map;
}

std::string Text(const std::optional<IntFreeSpaceMap::Ref>& s) {
  if (!s) return "none";
  std::ostringstream os;
  os << *s;
  return os.str();
}

TEST(FreeSpaceQueries, TypeAtFindsTheSliceHoldingAPosition) {
  const IntFreeSpaceMap map = Store();
  const struct {
    std::int64_t pos;
    const char* want;
  } cases[] = {
      {0, "Slice('f', 0, 100)"},    {99, "Slice('f', 0, 100)"},   {100, "Slice('a', 100, 50)"},
      {159, "Slice('f', 150, 10)"}, {499, "Slice('f', 200, 300)"}, {500, "none"},  // gap
      {-1, "none"},                 {999, "Slice('f', 600, 400)"}, {1000, "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(map.TypeAt(c.pos)), c.want) << c.pos;
  EXPECT_EQ(Text(IntFreeSpaceMap().TypeAt(0)), "none");
}

TEST(FreeSpaceQueries, ZeroSizeSlicesHoldNothing) {
  IntFreeSpaceMap map;
  map.specifySlice('f', 0, 100);
  map.specifySlice('a', 50, 0);  // kept as a slice of its own
  EXPECT_EQ(Text(map.TypeAt(50)), "Slice('f', 50, 50)");
  EXPECT_EQ(map.SlicesIn(40, 20).Length(), 3u);
}

TEST(FreeSpaceQueries, SlicesInGivesTheOverlappingSlicesInOrder) {
  const IntFreeSpaceMap map = Store();
  const struct {
    std::int64_t pos, size;
    const char* want;
  } cases[] = {
      {120, 35, "Slice('a', 100, 50) Slice('f', 150, 10) "},
      {100, 50, "Slice('a', 100, 50) "},  // ends where the next starts
      {149, 2, "Slice('a', 100, 50) Slice('f', 150, 10) "},
      {500, 100, ""},                     // the gap
      {450, 200, "Slice('f', 200, 300) Slice('f', 600, 400) "},
      {120, 0, "Slice('a', 100, 50) "},   // an empty range: the slice around it
      {150, 0, ""},                       // ... none at a border
      {-100, 5000,
       "Slice('f', 0, 100) Slice('a', 100, 50) Slice('f', 150, 10) Slice('a', 160, 40) "
       "Slice('f', 200, 300) Slice('f', 600, 400) "},
  };
  for (const auto& c : cases) {
    std::ostringstream os;
    const auto range = map.SlicesIn(c.pos, c.size);
    unsigned n = 0;
    for (const auto s : range) {
      os << s << " ";
      ++n;
    }
    EXPECT_EQ(os.str(), c.want) << c.pos << " " << c.size;
    EXPECT_EQ(range.Length(), n);
  }
}

TEST(FreeSpaceQueries, FindFirstIsTheAllocatorsQuestion) {
  const IntFreeSpaceMap map = Store();
  const struct {
    char type;
    std::int64_t minSize, from;
    const char* want;
  } cases[] = {
      {'f', 1, 0, "Slice('f', 0, 100)"},
      {'f', 150, 0, "Slice('f', 200, 300)"},
      {'f', 350, 0, "Slice('f', 600, 400)"},
      {'f', 401, 0, "none"},
      {'f', 1, 1, "Slice('f', 150, 10)"},  // starts at or after `from`
      {'f', 10, 150, "Slice('f', 150, 10)"},
      {'a', 45, 0, "Slice('a', 100, 50)"},
      {'a', 1, 101, "Slice('a', 160, 40)"},
      {'a', 0, 161, "none"},
      {'x', 0, 0, "none"},                 // a type the map never held
  };
  for (const auto& c : cases)
    EXPECT_EQ(Text(map.FindFirst(c.type, c.minSize, c.from)), c.want)
        << c.type << " " << c.minSize << " " << c.from;
}

// A free range far behind many slices of other types and small free ones:
// found through the per-subtree summaries, also after writes have made them
// stale and after the range is taken.
TEST(FreeSpaceQueries, FindFirstInALargeMap) {
  IntFreeSpaceMap map;
  for (std::int64_t k = 0; k < 20000; ++k) map.specifySlice(k % 2 ? 'f' : 'a', k * 10, 10);
  map.specifySlice('f', 170000, 4096);  // joins the free slices on both sides
  EXPECT_EQ(Text(map.FindFirst('f', 4096, 0)), "Slice('f', 169990, 4110)");
  map.specifySlice('a', 170000, 4096);
  EXPECT_EQ(Text(map.FindFirst('f', 4096, 0)), "none");
  map.specifySlice('f', 20, 8000);
  EXPECT_EQ(Text(map.FindFirst('f', 4096, 0)), "Slice('f', 10, 8010)");
  EXPECT_EQ(Text(map.FindFirst('f', 4096, 11)), "none");
  EXPECT_STREQ(map.CheckStorage(), "");
}

TEST(FreeSpaceQueries, TotalSizePerType) {
  IntFreeSpaceMap map = Store();
  EXPECT_EQ(map.TotalSize('f'), 100u + 10u + 300u + 400u);
  EXPECT_EQ(map.TotalSize('a'), 90u);
  EXPECT_EQ(map.TotalSize('x'), 0u);
  map.specifySlice('a', 0, 1000);
  EXPECT_EQ(map.TotalSize('f'), 0u);
  EXPECT_EQ(map.TotalSize('a'), 1000u);
  map.Clear();
  EXPECT_EQ(map.TotalSize('a'), 0u);
  // A map over the whole axis: the total is beyond the signed range.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  map.specifySlice('a', kMin, kMax);  // ends at -1
  map.specifySlice('b', -1, 1);
  map.specifySlice('a', 0, kMax);
  EXPECT_EQ(map.TotalSize('a'), 2u * static_cast<std::uint64_t>(kMax));
}

TEST(FreeSpaceQueries, HeightMap) {
  HeightFreeSpaceMap map;
  const StringBase<char> l2("L2"), m0("M0"), s1("S1");
  map.specifySlice(l2, 0, 8.6);
  map.specifySlice(m0, 8.6, 63.6);
  map.specifySlice(s1, 9, 10);
  map.specifySlice(s1, 10, 11);
  EXPECT_EQ(map.TypeAt(8.99)->type.View(), "M0");
  EXPECT_EQ(map.TypeAt(9)->type.View(), "S1");
  EXPECT_FALSE(map.TypeAt(73).has_value());
  EXPECT_EQ(map.SlicesIn(5, 10).Length(), 3u);
  EXPECT_EQ(map.FindFirst(m0, 1, 0)->pos, 21);
  EXPECT_FALSE(map.FindFirst(StringBase<char>("none"), 0, 0).has_value());
  // 0.4 (computed as 9 - 8.6) + 51.2 (72.2 - 21, as computed).
  EXPECT_NEAR(map.TotalSize(m0), 51.6, 1e-13);
  EXPECT_EQ(map.TotalSize(s1), 12);
  // At a survey-grid height the same layers give the same answers.
  HeightFreeSpaceMap grid;
  const double h0 = KelLibTest::kGridShift.Y;
  grid.specifySlice(l2, h0, 8.6);
  grid.specifySlice(m0, h0 + 8.6, 63.6);
  grid.specifySlice(s1, h0 + 9, 10);
  EXPECT_EQ(grid.TypeAt(h0 + 8.99)->type.View(), "M0");
  EXPECT_EQ(grid.TypeAt(h0 + 9.01)->type.View(), "S1");
  EXPECT_NEAR(grid.FindFirst(m0, 50, h0)->pos, h0 + 19, 1e-8);  // a few ulps of 5e6
}

TEST(FreeSpaceQueries, BadInputIsRefused) {
  const IntFreeSpaceMap map = Store();
  EXPECT_THROW(map.SlicesIn(0, -1), KelExpRange);
  EXPECT_THROW(map.FindFirst('f', -1, 0), KelExpRange);
  HeightFreeSpaceMap heights;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const StringBase<char> a("A");
  heights.specifySlice(a, 0, 1);
  EXPECT_THROW(heights.TypeAt(nan), KelExpRange);
  EXPECT_THROW(heights.SlicesIn(nan, 1), KelExpRange);
  EXPECT_THROW(heights.SlicesIn(0, nan), KelExpRange);
  EXPECT_THROW(heights.SlicesIn(-inf, inf), KelExpRange);  // the end is not a number
  EXPECT_THROW(heights.SlicesIn(0, -0.5), KelExpRange);
  EXPECT_THROW(heights.FindFirst(a, nan, 0), KelExpRange);
  EXPECT_THROW(heights.FindFirst(a, 0, nan), KelExpRange);
  // Infinite arguments are ordinary positions.
  EXPECT_EQ(heights.SlicesIn(-5, inf).Length(), 1u);
  EXPECT_EQ(heights.SlicesIn(-inf, 10).Length(), 0u);  // [-inf, -inf) is empty
  EXPECT_EQ(heights.FindFirst(a, 0, -inf)->pos, 0);
  EXPECT_FALSE(heights.TypeAt(inf).has_value());
}

// ---------------------------------------------------------------------------
// Printing: shortest text that reads back as the same value.

TEST(FreeSpacePrinting, SlicesPrintWithRoundTripDigits) {
  std::ostringstream os;
  os << KelLib::IntSlice('a', -1000, 9223372036854775807) << " "
     << KelLib::HeightMapSlice(StringBase<char>("M0"), 0.1 + 0.2, 1e-300) << " "
     << KelLib::HeightMapSlice(StringBase<char>(""), -std::numeric_limits<double>::infinity(), 5);
  EXPECT_EQ(os.str(),
            "Slice('a', -1000, 9223372036854775807) Slice('M0', 0.30000000000000004, 1e-300) "
            "Slice('', -inf, 5)");
  HeightFreeSpaceMap map;
  map.specifySlice(StringBase<char>("L2"), 0, 8.6);
  std::ostringstream one;
  one << map.slices()[0];
  EXPECT_EQ(one.str(), "Slice('L2', 0, 8.6)");
#if defined(__cpp_lib_format)
  EXPECT_EQ(std::format("{}", map.slices()[0]), "Slice('L2', 0, 8.6)");
#endif
}

// ---------------------------------------------------------------------------
// All or nothing on a map of several storage levels: every storage request
// of a write that splits leaves and inner nodes is refused in turn.

template <class Map>
bool SameMap(const Map& a, const Map& b) {
  if (a.slices().Length() != b.slices().Length()) return false;
  auto j = b.slices().begin();
  for (const auto s : a.slices()) {
    const auto t = *j;
    ++j;
    if (!(s.pos == t.pos && s.size == t.size && s.type == t.type)) return false;
  }
  return true;
}

TEST(FreeSpaceOutOfMemory, WritesThatSplitAndMergeNodes) {
  IntFreeSpaceMap start;
  // Full leaves and full inner nodes, so that a split runs up to the root.
  for (std::int64_t k = 0; k < 64 * 32 * 2; ++k) start.specifySlice(k % 2 ? 'b' : 'a', k * 10, 10);
  const struct {
    const char* what;
    char type;
    std::int64_t pos, size;
  } cases[] = {
      {"split in the first leaf", 'c', 3, 4},
      {"split in a middle leaf", 'c', 20003, 4},
      {"over many leaves", 'c', 1005, 15000},
      {"append after the last", 'c', 64 * 32 * 2 * 10 + 5, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IntFreeSpaceMap dry(start);
    const auto before = ArrayAllocator::RequestCount();
    dry.specifySlice(c.type, c.pos, c.size);
    const auto used = static_cast<unsigned>(ArrayAllocator::RequestCount() - before);
    for (unsigned k = 0; k < used; ++k) {
      SCOPED_TRACE("request " + std::to_string(k) + " refused");
      IntFreeSpaceMap map(start);
      bool threw = false;
      {
        ArrayAllocator::FailureGuard guard(k);
        try {
          map.specifySlice(c.type, c.pos, c.size);
        } catch (const KelExpNoMem&) {
          threw = true;
        }
      }
      if (threw) {
        EXPECT_TRUE(SameMap(map, start));
        EXPECT_STREQ(map.CheckStorage(), "");
        map.specifySlice(c.type, c.pos, c.size);
      }
      EXPECT_TRUE(SameMap(map, dry));
      EXPECT_STREQ(map.CheckStorage(), "");
    }
  }
  // A copy that runs out of storage half-way leaves nothing behind (the
  // sanitizer build checks for leaks) and the source unchanged.
  for (unsigned k : {0u, 3u, 40u}) {
    ArrayAllocator::FailureGuard guard(k);
    EXPECT_THROW(IntFreeSpaceMap copy(start), KelExpNoMem);
  }
  EXPECT_STREQ(start.CheckStorage(), "");
}

}  // namespace
