// The free-space maps: what writes do to the slice list, the dump, bad input
// and out-of-memory behaviour.
#include <kellib/freespace/FreeSpace.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using KelLib::ArrayAllocator;
using KelLib::HeightFreeSpaceMap;
using KelLib::IntFreeSpaceMap;
using KelLib::IntSlice;
using KelLib::KelExpNoMem;
using KelLib::KelExpRange;
using KelLib::StringBase;

struct IntRange {
  char type;
  std::int64_t pos;
  std::int64_t size;
};

std::vector<IntRange> Contents(const IntFreeSpaceMap& map) {
  std::vector<IntRange> out;
  for (const IntSlice& s : map.slices()) out.push_back({s.type, s.pos, s.size});
  return out;
}

bool operator==(const IntRange& a, const IntRange& b) {
  return a.type == b.type && a.pos == b.pos && a.size == b.size;
}

std::string Describe(const std::vector<IntRange>& v) {
  std::string out;
  for (const IntRange& s : v)
    out += "('" + std::string(1, s.type) + "', " + std::to_string(s.pos) + ", " +
           std::to_string(s.size) + ") ";
  return out;
}

struct IntCase {
  const char* what;
  std::vector<IntRange> writes;
  std::vector<IntRange> expected;
};

// Writes replayed on an empty map; the first write sets up the start.
const IntCase kIntCases[] = {
    {"split in three",
     {{'f', 0, 10000}, {'a', 1000, 1000}},
     {{'f', 0, 1000}, {'a', 1000, 1000}, {'f', 2000, 8000}}},
    {"same write again changes nothing",
     {{'f', 0, 10000}, {'a', 1000, 1000}, {'a', 1000, 1000}},
     {{'f', 0, 1000}, {'a', 1000, 1000}, {'f', 2000, 8000}}},
    {"retype joins both neighbours",
     {{'f', 0, 10000}, {'a', 1000, 1000}, {'f', 1000, 1000}},
     {{'f', 0, 10000}}},
    {"inside an earlier slice of another type",
     {{'f', 0, 10000}, {'a', 1000, 1000}, {'a', 500, 100}},
     {{'f', 0, 500}, {'a', 500, 100}, {'f', 600, 400}, {'a', 1000, 1000}, {'f', 2000, 8000}}},
    {"covers one slice and trims two",
     {{'f', 0, 10000}, {'a', 1000, 2000}, {'a', 500, 4000}},
     {{'f', 0, 500}, {'a', 500, 4000}, {'f', 4500, 5500}}},
    {"tail of the same type changes nothing",
     {{'f', 0, 10000}, {'f', 9000, 1000}},
     {{'f', 0, 10000}}},
    {"touching before, same type, joins", {{'f', 1000, 1000}, {'f', 500, 500}}, {{'f', 500, 1500}}},
    {"touching before, other type",
     {{'f', 1000, 1000}, {'a', 500, 500}},
     {{'a', 500, 500}, {'f', 1000, 1000}}},
    {"gap before, other type",
     {{'f', 1000, 1000}, {'a', 100, 100}},
     {{'a', 100, 100}, {'f', 1000, 1000}}},
    {"gap before, same type stays apart",
     {{'f', 1000, 1000}, {'f', 100, 100}},
     {{'f', 100, 100}, {'f', 1000, 1000}}},
    {"empty map takes the first slice anywhere", {{'q', -70, 5}}, {{'q', -70, 5}}},
    {"after the last slice, gap kept",
     {{'f', 0, 100}, {'a', 500, 10}},
     {{'f', 0, 100}, {'a', 500, 10}}},
    {"after the last slice, touching, same type, joins",
     {{'f', 0, 100}, {'f', 100, 10}},
     {{'f', 0, 110}}},
    {"zero size splits and stays",
     {{'f', 0, 10000}, {'a', 500, 0}},
     {{'f', 0, 500}, {'a', 500, 0}, {'f', 500, 9500}}},
    {"zero size of the same type changes nothing",
     {{'f', 0, 10000}, {'f', 500, 0}},
     {{'f', 0, 10000}}},
    {"same start, longer: covers and goes on",
     {{'f', 0, 100}, {'a', 100, 100}, {'f', 200, 100}, {'b', 100, 150}},
     {{'f', 0, 100}, {'b', 100, 150}, {'f', 250, 50}}},
    {"same start, shorter, other type: front replaced",
     {{'f', 0, 100}, {'a', 0, 40}},
     {{'a', 0, 40}, {'f', 40, 60}}},
    {"starts before, ends at its end: slice replaced",
     {{'f', 0, 100}, {'a', 100, 100}, {'b', 150, 50}, {'c', 120, 80}},
     {{'f', 0, 100}, {'a', 100, 20}, {'c', 120, 80}}},
    {"starts before, same type: slice widened",
     {{'f', 0, 100}, {'a', 200, 100}, {'a', 150, 100}},
     {{'f', 0, 100}, {'a', 150, 150}}},
    {"starts inside, other type, goes on: tail cut",
     {{'f', 0, 100}, {'a', 100, 100}, {'b', 50, 100}},
     {{'f', 0, 50}, {'b', 50, 100}, {'a', 150, 50}}},
    {"starts inside, same type, goes on: absorbed",
     {{'f', 0, 100}, {'a', 100, 100}, {'f', 50, 100}},
     {{'f', 0, 150}, {'a', 150, 50}}},
    {"over many slices at once",
     {{'a', 0, 10}, {'b', 10, 10}, {'a', 20, 10}, {'b', 30, 10}, {'a', 40, 10}, {'c', 5, 40}},
     {{'a', 0, 5}, {'c', 5, 40}, {'a', 45, 5}}},
    {"negative positions",
     {{'f', -1000, 500}, {'a', -800, 100}},
     {{'f', -1000, 200}, {'a', -800, 100}, {'f', -700, 200}}},
};

TEST(FreeSpaceIntegerMap, WritesGiveTheExpectedSlices) {
  for (const IntCase& c : kIntCases) {
    SCOPED_TRACE(c.what);
    IntFreeSpaceMap map;
    for (const IntRange& w : c.writes) map.specifySlice(w.type, w.pos, w.size);
    const auto got = Contents(map);
    EXPECT_TRUE(got == c.expected) << "got " << Describe(got) << "\nwant " << Describe(c.expected);
  }
}

TEST(FreeSpaceIntegerMap, NewMapIsEmptyAndQuiet) {
  IntFreeSpaceMap map;
  EXPECT_EQ(map.slices().Length(), 0u);
  EXPECT_FALSE(map.bDoDebug);
  ::testing::internal::CaptureStdout();
  map.specifySlice('a', 0, 10);
  map.specifySlice('b', 5, 10);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(FreeSpaceIntegerMap, PrintMapTable) {
  IntFreeSpaceMap map;
  ::testing::internal::CaptureStdout();
  map.printMap();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Type   Start addr   End addr     Size\n");

  map.specifySlice('f', 0, 10000);
  map.specifySlice('a', 1000, 1000);
  ::testing::internal::CaptureStdout();
  map.printMap();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Type   Start addr   End addr     Size\n"
            "f      00000000     00000999     00001000\n"
            "a      00001000     00001999     00001000\n"
            "f      00002000     00009999     00008000    (10000)\n");
}

// Bad input is refused before anything changes.
TEST(FreeSpaceIntegerMap, RefusesWritesItCannotRepresent) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Bad {
    const char* what;
    std::int64_t pos, size;
  } const cases[] = {
      {"negative size", 100, -1},
      {"end beyond the axis", kMax - 5, 10},
      // Starts before the slice ('a', 0, kMax) and ends inside it: the slice,
      // widened to start at -10, would need a size beyond the axis.
      {"widened slice beyond the axis", -10, 20},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.what);
    IntFreeSpaceMap map;
    map.specifySlice('a', 0, kMax);
    map.specifySlice('b', -50, 20);
    const auto before = Contents(map);
    EXPECT_THROW(map.specifySlice('a', b.pos, b.size), KelExpRange);
    EXPECT_TRUE(Contents(map) == before);
  }
}

TEST(FreeSpaceIntegerMap, ExtremePositionsThatFitAreAccepted) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  IntFreeSpaceMap map;
  map.specifySlice('a', kMin, kMax);  // ends at -1
  map.specifySlice('b', 0, kMax);
  map.specifySlice('c', kMin, 0);
  const std::vector<IntRange> want = {{'c', kMin, 0}, {'a', kMin, kMax}, {'b', 0, kMax}};
  EXPECT_TRUE(Contents(map) == want) << Describe(Contents(map));
  ::testing::internal::CaptureStdout();
  map.printMap();  // last positions and the total are printed without overflow
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("c      -9223372036854775808     9223372036854775807     00000000"),
            std::string::npos)
      << out;
}

// ---------------------------------------------------------------------------
// Height map

struct HeightRange {
  const char* type;
  double pos;
  double size;
};

void WriteAll(HeightFreeSpaceMap& map, const std::vector<HeightRange>& writes) {
  for (const HeightRange& w : writes) map.specifySlice(StringBase<char>(w.type), w.pos, w.size);
}

// Expected heights are written as decimals, so they are compared within 1e-12:
// well above the few ulps of rounding in a height of order 100, far below
// any difference that a wrong slice would show.
void ExpectSlices(const HeightFreeSpaceMap& map, const std::vector<HeightRange>& want) {
  ASSERT_EQ(map.slices().Length(), want.size());
  for (unsigned k = 0; k < want.size(); ++k) {
    SCOPED_TRACE("slice " + std::to_string(k));
    const auto& s = map.slices()[k];
    EXPECT_EQ(s.type.View(), want[k].type);
    if (std::isinf(want[k].pos) || std::isinf(want[k].size)) {  // no distance to infinity
      EXPECT_EQ(s.pos, want[k].pos);
      EXPECT_EQ(s.size, want[k].size);
      continue;
    }
    EXPECT_NEAR(s.pos, want[k].pos, 1e-12);
    EXPECT_NEAR(s.size, want[k].size, 1e-12);
  }
}

TEST(FreeSpaceHeightMap, LayersWithDecimalHeights) {
  HeightFreeSpaceMap map;
  WriteAll(map, {{"L2", 0, 8.6}, {"M0", 8.6, 63.6}, {"S1", 9, 10}, {"S1", 10, 11}});
  ExpectSlices(map, {{"L2", 0, 8.6}, {"M0", 8.6, 0.4}, {"S1", 9, 12}, {"M0", 21, 51.2}});
  // 9 - 8.6 is not 0.4 in doubles; the map keeps the computed value.
  EXPECT_EQ(map.slices()[1].size, 9 - 8.6);
  EXPECT_NE(map.slices()[1].size, 0.4);
}

// The tolerant equality decides the case, and the order of the tests matters:
// an end just below the slice's end leaves a thin remainder when the new
// range starts before the slice, and none when it starts inside it.
TEST(FreeSpaceHeightMap, EndJustBelowTheSliceEnd) {
  const double end = std::nextafter(10.0, 0.0);  // equal to 10 within tolerance
  {
    SCOPED_TRACE("starts before the slice");
    HeightFreeSpaceMap map;
    WriteAll(map, {{"A", 0, 10}, {"B", -1, end + 1}});
    ASSERT_EQ(map.slices().Length(), 2u);
    EXPECT_EQ(map.slices()[0].type.View(), "B");
    EXPECT_EQ(map.slices()[1].type.View(), "A");
    EXPECT_EQ(map.slices()[1].pos, end);
    EXPECT_EQ(map.slices()[1].size, 10 - end);
  }
  {
    SCOPED_TRACE("starts inside the slice");
    HeightFreeSpaceMap map;
    WriteAll(map, {{"A", 0, 10}, {"B", 5, end - 5}});
    ASSERT_EQ(map.slices().Length(), 2u);
    EXPECT_EQ(map.slices()[0].type.View(), "A");
    EXPECT_EQ(map.slices()[0].size, 5);
    EXPECT_EQ(map.slices()[1].type.View(), "B");
    EXPECT_EQ(map.slices()[1].pos, 5);
  }
}

TEST(FreeSpaceHeightMap, JoinsWithinTolerance) {
  HeightFreeSpaceMap map;
  // 0.1 + 0.2 is 0.30000000000000004: the second slice still touches.
  WriteAll(map, {{"A", 0.1, 0.2}, {"A", 0.3, 0.7}});
  ASSERT_EQ(map.slices().Length(), 1u);
  EXPECT_EQ(map.slices()[0].pos, 0.1);
  EXPECT_NEAR(map.slices()[0].size, 0.9, 1e-15);  // sum of two sizes, one rounding
}

TEST(FreeSpaceHeightMap, RefusesNotANumberAndNegativeInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Bad {
    const char* what;
    double pos, size;
  } const cases[] = {
      {"negative size", 1, -0.5},
      {"NaN position", nan, 1},
      {"NaN size", 1, nan},
      {"from -inf with infinite size: the end is -inf + inf", -inf, inf},
      {"negative infinite size", 1, -inf},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.what);
    HeightFreeSpaceMap map;
    WriteAll(map, {{"A", 0, 5}, {"B", 5, 5}});
    EXPECT_THROW(map.specifySlice(StringBase<char>("C"), b.pos, b.size), KelExpRange);
    ExpectSlices(map, {{"A", 0, 5}, {"B", 5, 5}});
  }
}

// Open-ended ranges: "from here upward". Infinite positions and sizes are
// accepted wherever the steps give no not-a-number.
TEST(FreeSpaceHeightMap, InfiniteRanges) {
  const double inf = std::numeric_limits<double>::infinity();
  const double big = std::numeric_limits<double>::max();
  {
    SCOPED_TRACE("upward layers");
    HeightFreeSpaceMap map;
    WriteAll(map, {{"A", 0, inf}, {"B", 5, 1}, {"B", 100, inf}});
    ExpectSlices(map, {{"A", 0, 5}, {"B", 5, 1}, {"A", 6, 94}, {"B", 100, inf}});
    EXPECT_EQ(map.TypeAt(1e300)->type.View(), "B");
    EXPECT_EQ(map.TotalSize(StringBase<char>("B")), inf);
    EXPECT_EQ(map.TotalSize(StringBase<char>("A")), 99);
  }
  {
    SCOPED_TRACE("sizes that overflow to infinity");
    HeightFreeSpaceMap map;
    WriteAll(map, {{"A", big, big}});
    EXPECT_EQ(map.slices()[0].size, big);
    EXPECT_TRUE(map.TypeAt(inf) == std::nullopt);  // [big, inf) does not hold inf
  }
  {
    SCOPED_TRACE("an infinite slice overwritten from the same start: inf - inf");
    HeightFreeSpaceMap map;
    WriteAll(map, {{"A", 0, inf}});
    EXPECT_THROW(map.specifySlice(StringBase<char>("B"), 0, inf), KelExpRange);
    ASSERT_EQ(map.slices().Length(), 1u);
    EXPECT_EQ(map.slices()[0].size, inf);
    // A finite front of it is fine: the rest keeps an infinite size.
    map.specifySlice(StringBase<char>("B"), 0, 5);
    ASSERT_EQ(map.slices().Length(), 2u);
    EXPECT_EQ(map.slices()[0].type.View(), "B");
    EXPECT_EQ(map.slices()[1].pos, 5);
    EXPECT_EQ(map.slices()[1].size, inf);
  }
  {
    SCOPED_TRACE("down from -inf");
    HeightFreeSpaceMap map;
    WriteAll(map, {{"A", 0, 10}, {"B", -inf, 5}});
    ASSERT_EQ(map.slices().Length(), 2u);
    EXPECT_EQ(map.slices()[0].pos, -inf);
    EXPECT_EQ(map.slices()[1].type.View(), "A");
  }
}

// The running per-type totals survive sums beyond the double range.
TEST(FreeSpaceHeightMap, TotalBeyondTheDoubleRange) {
  const double big = std::numeric_limits<double>::max();
  HeightFreeSpaceMap map;
  const StringBase<char> a("A"), b("B");
  map.specifySlice(a, -big, big);
  map.specifySlice(a, 1, big);
  EXPECT_EQ(map.TotalSize(a), std::numeric_limits<double>::infinity());
  map.specifySlice(b, 1, big);  // takes the second slice away again
  EXPECT_EQ(map.TotalSize(a), big);
  EXPECT_EQ(map.TotalSize(b), big);
}

// The written type may be a slice's own type, which the write replaces.
TEST(FreeSpaceHeightMap, TypeTakenFromTheMapItself) {
  HeightFreeSpaceMap map;
  WriteAll(map, {{"first", 0, 10}, {"second", 10, 10}});
  map.specifySlice(map.slices()[0].type, 5, 10);
  ExpectSlices(map, {{"first", 0, 15}, {"second", 15, 5}});
  map.specifySlice(map.slices()[1].type, 0, 20);
  ExpectSlices(map, {{"second", 0, 20}});
}

TEST(FreeSpaceHeightMap, SlicesOwnTheirTypes) {
  HeightFreeSpaceMap map;
  {
    StringBase<char> t("temporary");
    map.specifySlice(t, 0, 1);
  }
  EXPECT_EQ(map.slices()[0].type.View(), "temporary");
  HeightFreeSpaceMap copy(map);
  HeightFreeSpaceMap assigned;
  assigned.specifySlice(StringBase<char>("replaced"), 5, 1);
  assigned = map;
  map.specifySlice(StringBase<char>("other"), 0, 1);
  EXPECT_EQ(copy.slices()[0].type.View(), "temporary");
  ASSERT_EQ(assigned.slices().Length(), 1u);
  EXPECT_EQ(assigned.slices()[0].type.View(), "temporary");
  // Copies keep working as maps of their own.
  assigned.specifySlice(StringBase<char>("temporary"), 1, 1);
  ExpectSlices(assigned, {{"temporary", 0, 2}});
}

// ---------------------------------------------------------------------------
// Out of memory: a write either completes or leaves the map as it was. Each
// case is first run without failure to count its storage requests, then
// replayed with each of those requests refused in turn. A refused request
// must either fail the write with the map unchanged, or be one the write can
// do without (the container keeps a larger block instead of shrinking it).

template <class Map>
::testing::AssertionResult SameMap(const Map& got, const Map& want) {
  if (got.slices().Length() != want.slices().Length())
    return ::testing::AssertionFailure() << got.slices().Length() << " slices instead of "
                                         << want.slices().Length();
  for (unsigned i = 0; i < got.slices().Length(); ++i) {
    const auto& a = got.slices()[i];
    const auto& b = want.slices()[i];
    if (!(a.pos == b.pos && a.size == b.size && a.type == b.type))
      return ::testing::AssertionFailure() << "slice " << i << " differs";
  }
  return ::testing::AssertionSuccess();
}

template <class Map, class Write>
void CheckEveryFailurePoint(const Map& start, Write write, const char* what, bool mustAllocate) {
  SCOPED_TRACE(what);
  Map dry(start);
  const auto before = ArrayAllocator::RequestCount();
  write(dry);
  const auto used = static_cast<unsigned>(ArrayAllocator::RequestCount() - before);
  EXPECT_TRUE(!mustAllocate || used > 0) << "the write was expected to need storage";
  unsigned failures = 0;
  for (unsigned k = 0; k < used; ++k) {
    SCOPED_TRACE("request " + std::to_string(k) + " of " + std::to_string(used) + " refused");
    Map map(start);
    bool threw = false;
    {
      ArrayAllocator::FailureGuard guard(k);
      try {
        write(map);
      } catch (const KelExpNoMem&) {
        threw = true;
      }
    }
    if (threw) {
      ++failures;
      EXPECT_TRUE(SameMap(map, start));
      write(map);  // the map still works: the same write now succeeds
    }
    EXPECT_TRUE(SameMap(map, dry));
  }
  EXPECT_TRUE(!mustAllocate || failures > 0) << "no refused request failed the write";
}

TEST(FreeSpaceOutOfMemory, IntegerWritesAreAllOrNothing) {
  struct Case {
    const char* what;
    IntRange write;
    bool grows;  // the map needs room for more slices
  } const cases[] = {
      {"split (two more slices)", {'c', 150, 10}, true},
      {"front replaced", {'c', 100, 10}, true},
      {"retype whole slice", {'c', 100, 100}, false},
      {"over several slices", {'c', 50, 300}, false},
      {"appended after the last", {'c', 10000, 1}, true},
      {"joins both neighbours", {'b', 200, 100}, false},
      {"before the first", {'c', -100, 10}, true},
  };
  for (const Case& c : cases) {
    // Room for exactly the slices it has, so that any new slice needs more.
    IntFreeSpaceMap start;
    for (int k = 0; k < 5; ++k) start.specifySlice(k % 2 ? 'b' : 'a', k * 100, 100);
    CheckEveryFailurePoint(
        start, [&](IntFreeSpaceMap& m) { m.specifySlice(c.write.type, c.write.pos, c.write.size); },
        c.what, c.grows);
  }
}

TEST(FreeSpaceOutOfMemory, HeightWritesAreAllOrNothing) {
  struct Case {
    const char* what;
    HeightRange write;
  } const cases[] = {
      {"split (two more slices)", {"new", 1.5, 0.1}}, {"front replaced", {"new", 1, 0.1}},
      {"retype whole slice", {"new", 1, 1}},          {"over several slices", {"new", 0.5, 3}},
      {"appended after the last", {"new", 100, 1}},   {"joins both neighbours", {"L1", 2, 1}},
      {"widens the next slice", {"L1", 0.5, 1}},
  };
  for (const Case& c : cases) {
    HeightFreeSpaceMap start;
    for (int k = 0; k < 5; ++k)
      start.specifySlice(StringBase<char>(k % 2 ? "L1" : "L0"), k * 1.0, 1.0);
    const StringBase<char> type(c.write.type);
    CheckEveryFailurePoint(
        start, [&](HeightFreeSpaceMap& m) { m.specifySlice(type, c.write.pos, c.write.size); },
        c.what, true);  // every change copies a type
  }
}

}  // namespace
