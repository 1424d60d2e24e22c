/*
 * Tests the two free-space facades, one with integer positions and one-character types, the other
 * with double heights and text types. Writing a slice overwrites whatever lies in its range, cuts
 * the neighbours and joins touching slices of the same type; GetSlices returns a copy of the
 * resulting list. The native map is created on first use and again after Dispose. Failures are
 * provoked in two ways: ArrayAllocator refuses storage inside the map, and a replaced operator new
 * refuses the map itself.
 */
#include <kellib/facade/FreeSpace.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// The facade creates its native map with the non-throwing allocation; this
// replacement lets a test refuse the next such request.
namespace {
// Works for one request only: the operator below clears it when it refuses. A test that sets it
// must also trigger that request, or the next test would meet the failure.
bool refuseNextNothrowNew = false;
}  // namespace

// Replaces the global operator for the whole test program, so it has to stand outside the
// namespace. Apart from the refused request it must behave like the normal one.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  if (refuseNextNothrowNew) {
    refuseNextNothrowNew = false;
    return nullptr;
  }
  try {
    // Forwards to the ordinary operator new, so the usual delete fits the memory. Its exception
    // must be caught here, because leaving a noexcept function by a throw ends the program.
    return ::operator new(bytes);
  } catch (...) {
    return nullptr;
  }
}

namespace {

using KelLib::ArrayAllocator;
using KelLib::KelExpNoMem;
using KelLib::KelExpRange;
using KelLibNet::FreeSpace;
using KelLibNet::FreeSpace_Slice;
using KelLibNet::HeightFreeSpace;
using KelLibNet::HeightSlice;

struct IntSlice {
  char type;
  std::int64_t pos, size;
};

struct HeightRecord {
  const char* type;
  double pos, size;
};

void ExpectSlices(const std::vector<FreeSpace_Slice>& got, const std::vector<IntSlice>& want) {
  // Stops this helper when the counts differ, before the loop could index past the end of the
  // shorter list. The calling test continues.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(k);
    // The cast gives '\xe9' the value -23 whether plain char is signed or unsigned on the
    // platform.
    EXPECT_EQ(got[k].type, static_cast<signed char>(want[k].type));
    EXPECT_EQ(got[k].pos, want[k].pos);
    EXPECT_EQ(got[k].size, want[k].size);
  }
}

// Heights come out of double sums such as 9 - 8.6; 1e-9 is far above their
// rounding and far below the smallest difference the cases mean.
constexpr double kHeightTolerance = 1e-9;

// The overload for heights. Positions and sizes need a tolerance here, while the type must match
// exactly.
void ExpectSlices(const std::vector<HeightSlice>& got, const std::vector<HeightRecord>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(got[k].type, want[k].type);
    EXPECT_NEAR(got[k].pos, want[k].pos, kHeightTolerance);
    EXPECT_NEAR(got[k].size, want[k].size, kHeightTolerance);
  }
}

// ------------------------------------------------------------- FreeSpace

TEST(FreeSpaceFacade, NewObjectIsEmptyWithTraceOff) {
  FreeSpace fs;
  EXPECT_TRUE(fs.GetSlices().empty());
  EXPECT_FALSE(fs.get_bDoDebug());
}

TEST(FreeSpaceFacade, WritesGiveTheSliceListInMapOrder) {
  // A write cuts what it covers: 'a' at 1000 for 1000 inside 'f' 0 to 10000 leaves 'f' 0 to 1000
  // and 'f' from 2000 with size 8000. Touching slices of one type become one, so 500 + 500 and
  // 1000 + 1000 give 500 with size 1500. A write of size zero still splits the slice at its
  // position and stays in the list as an empty entry.
  struct Case {
    const char* what;
    std::vector<IntSlice> writes;
    std::vector<IntSlice> expected;
  } cases[] = {
      {"split", {{'f', 0, 10000}, {'a', 1000, 1000}},
       {{'f', 0, 1000}, {'a', 1000, 1000}, {'f', 2000, 8000}}},
      {"retype joins back", {{'f', 0, 10000}, {'a', 1000, 1000}, {'f', 1000, 1000}},
       {{'f', 0, 10000}}},
      {"overwrite across slices", {{'f', 0, 10000}, {'a', 1000, 2000}, {'a', 500, 4000}},
       {{'f', 0, 500}, {'a', 500, 4000}, {'f', 4500, 5500}}},
      {"touching joins", {{'f', 1000, 1000}, {'f', 500, 500}}, {{'f', 500, 1500}}},
      {"gap kept", {{'f', 1000, 1000}, {'f', 100, 100}}, {{'f', 100, 100}, {'f', 1000, 1000}}},
      {"zero size", {{'f', 0, 10000}, {'a', 500, 0}},
       {{'f', 0, 500}, {'a', 500, 0}, {'f', 500, 9500}}},
      {"high byte type", {{'\xe9', -50, 20}}, {{'\xe9', -50, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeSpace fs;
    for (const IntSlice& w : c.writes) fs.specifySlice(w.type, w.pos, w.size);
    ExpectSlices(fs.GetSlices(), c.expected);
  }
}

TEST(FreeSpaceFacade, GetSlicesIsASnapshot) {
  FreeSpace fs;
  fs.specifySlice('f', 0, 10000);
  // Held across the next write, to prove that the vector is a copy and does not follow the map.
  const std::vector<FreeSpace_Slice> before = fs.GetSlices();
  fs.specifySlice('a', 1000, 1000);
  ExpectSlices(before, {{'f', 0, 10000}});
  ExpectSlices(fs.GetSlices(), {{'f', 0, 1000}, {'a', 1000, 1000}, {'f', 2000, 8000}});
}

TEST(FreeSpaceFacade, DisposeReleasesTheMapAndTheObjectCanBeUsedAgain) {
  FreeSpace fs;
  fs.specifySlice('f', 0, 100);
  fs.set_bDoDebug(true);
  fs.Dispose();
  // The second call finds no map to release and must do nothing.
  fs.Dispose();  // harmless
  EXPECT_TRUE(fs.GetSlices().empty());
  // The trace flag belongs to the map, so it is lost with the old one and starts as false again.
  EXPECT_FALSE(fs.get_bDoDebug());  // a fresh map
  fs.specifySlice('a', 5, 5);
  ExpectSlices(fs.GetSlices(), {{'a', 5, 5}});

  // The move hands the map over together with its slices.
  FreeSpace moved(std::move(fs));
  ExpectSlices(moved.GetSlices(), {{'a', 5, 5}});
}

TEST(FreeSpaceFacade, NativeFailuresPassThroughAndLeaveTheMapAsItWas) {
  FreeSpace fs;
  fs.specifySlice('f', 0, 10000);
  fs.specifySlice('a', 1000, 1000);
  const std::vector<IntSlice> before = {{'f', 0, 1000}, {'a', 1000, 1000}, {'f', 2000, 8000}};

  // A negative size must be refused before the map is touched, as the unchanged list afterwards
  // shows.
  EXPECT_THROW(fs.specifySlice('b', 10, -1), KelExpRange);
  ExpectSlices(fs.GetSlices(), before);

  // Append slices with the next storage request refused: writes that fit in
  // the room already there succeed, the first one that needs more storage
  // raises, and the map then holds exactly the writes that succeeded.
  std::vector<IntSlice> expected = before;
  bool raised = false;
  // The limit of 1000 ends the loop even if no write ever needs more storage; the check on raised
  // then reports it.
  for (int k = 0; k < 1000 && !raised; ++k) {
    // Each slice starts 10 after the last but is only 5 long. The gaps keep equal types from
    // joining, so every successful write adds one entry.
    const IntSlice next{'b', 20000 + 10 * k, 5};
    // Renewed in each round, so it is the very first storage request of this write that fails.
    ArrayAllocator::FailureGuard guard(0);
    try {
      fs.specifySlice(next.type, next.pos, next.size);
      // Reached only when the write succeeded, which keeps the expected list in step with the map.
      expected.push_back(next);
    } catch (const KelExpNoMem&) {
      raised = true;
    }
  }
  EXPECT_TRUE(raised);
  ExpectSlices(fs.GetSlices(), expected);
}

TEST(FreeSpaceFacade, MapThatCannotBeCreatedRaisesOutOfMemory) {
  refuseNextNothrowNew = true;
  FreeSpace fs;  // creates nothing, so nothing is refused here
  // The flag is still set, which proves that the constructor did not ask for a map.
  EXPECT_TRUE(refuseNextNothrowNew);
  // Even reading the trace flag needs the map, so this first use meets the refused request. The
  // null result turns into the facade's own exception.
  EXPECT_THROW(fs.get_bDoDebug(), KelLibNet::OutOfMemoryException);
  EXPECT_FALSE(refuseNextNothrowNew);
  fs.specifySlice('f', 1, 2);  // the next use creates the map
  ExpectSlices(fs.GetSlices(), {{'f', 1, 2}});

  HeightFreeSpace hfs;
  refuseNextNothrowNew = true;
  EXPECT_THROW(hfs.GetSlices(), KelLibNet::OutOfMemoryException);
  // The failure is not remembered: the next call tries again and succeeds.
  EXPECT_TRUE(hfs.GetSlices().empty());
}

// -------------------------------------------------------- HeightFreeSpace

TEST(HeightFreeSpaceFacade, WritesGiveTheSliceListInMapOrder) {
  HeightFreeSpace hfs;
  EXPECT_TRUE(hfs.GetSlices().empty());
  hfs.specifySlice("L2", 0, 8.6);
  hfs.specifySlice("M0", 8.6, 63.6);
  // M0 reaches from 8.6 to 72.2. S1 from 9 to 19 leaves M0 with 0.4 before it and 72.2 - 19 = 53.2
  // after it.
  hfs.specifySlice("S1", 9, 10);
  const std::vector<HeightSlice> snapshot = hfs.GetSlices();
  // This slice runs from 10 to 21 and overlaps the first S1, so both become one from 9 with size
  // 12. M0 then keeps 72.2 - 21 = 51.2.
  hfs.specifySlice("S1", 10, 11);
  ExpectSlices(hfs.GetSlices(),
               {{"L2", 0, 8.6}, {"M0", 8.6, 0.4}, {"S1", 9, 12}, {"M0", 21, 51.2}});
  ExpectSlices(snapshot, {{"L2", 0, 8.6}, {"M0", 8.6, 0.4}, {"S1", 9, 10}, {"M0", 19, 53.2}});
}

TEST(HeightFreeSpaceFacade, NullTypeWritesTheEmptyText) {
  HeightFreeSpace hfs;
  // Null and empty text are the same type to the map. The slice ends at 3, where "T" begins, and
  // the two stay separate because their types differ.
  hfs.specifySlice(nullptr, 1, 2);  // a null host string
  const std::string named = "T";
  hfs.specifySlice(&named, 3, 1);
  ExpectSlices(hfs.GetSlices(), {{"", 1, 2}, {"T", 3, 1}});
}

TEST(HeightFreeSpaceFacade, BadNumbersPassThroughAndLeaveTheMapAsItWas) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN compares false with everything, so a plain test for size < 0 would let it through. The two
  // NaN rows make sure that it is refused as well.
  struct Case {
    const char* what;
    double pos, size;
  } cases[] = {{"negative size", 1, -0.5}, {"NaN position", nan, 1}, {"NaN size", 1, nan}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeightFreeSpace hfs;
    hfs.specifySlice("A", 0, 10);
    EXPECT_THROW(hfs.specifySlice("B", c.pos, c.size), KelExpRange);
    ExpectSlices(hfs.GetSlices(), {{"A", 0, 10}});
  }
}

TEST(HeightFreeSpaceFacade, DisposeReleasesTheMapAndTheObjectCanBeUsedAgain) {
  HeightFreeSpace hfs;
  hfs.specifySlice("A", 0, 1);
  hfs.Dispose();
  // Repeated on purpose, since disposing an object without a map has to be harmless.
  hfs.Dispose();
  EXPECT_TRUE(hfs.GetSlices().empty());
  EXPECT_FALSE(hfs.get_bDoDebug());
  hfs.specifySlice("B", 2, 1);
  ExpectSlices(hfs.GetSlices(), {{"B", 2, 1}});
}

// ---------------------------------------------------------- self-check

TEST(FreeSpaceSelfCheck, PassesSilentlyAndLeavesTheLastScenario) {
  FreeSpace fs;
  fs.specifySlice('z', 0, 1);  // lost: each scenario starts from an empty map
  testing::internal::CaptureStdout();
  // The result is kept in a variable and checked after the capture has ended, so that a failure
  // message is not swallowed by the capture.
  const bool passed = fs.RunSelfTest();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(passed);
  EXPECT_EQ(out, "");
  // The self-test works on this object's own map, so the slices of its final scenario remain
  // visible afterwards.
  ExpectSlices(fs.GetSlices(), {{'a', 100, 100}, {'f', 1000, 1000}});

  HeightFreeSpace hfs;
  testing::internal::CaptureStdout();
  const bool heightPassed = hfs.RunSelfTest();
  const std::string heightOut = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(heightPassed);
  EXPECT_EQ(heightOut, "");
  ExpectSlices(hfs.GetSlices(),
               {{"L2", 0, 8.6}, {"M0", 8.6, 0.4}, {"S1", 9, 12}, {"M0", 21, 51.2}});
}

TEST(FreeSpaceSelfCheck, TraceGoesToStandardOutputWhenAskedFor) {
  FreeSpace fs;
  // Has to be set before RunSelfTest, which writes nothing to standard output otherwise.
  fs.set_bDoDebug(true);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(fs.RunSelfTest());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(fs.get_bDoDebug());  // left as it was
  // The end address is inclusive: a slice at 0 with size 10000 ends at 0 + 10000 - 1 = 9999.
  const std::string head =
      "****************** test1 ******************\n"
      "Type   Start addr   End addr     Size\n"
      "f      00000000     00009999     00010000    (10000)\n";
  EXPECT_EQ(out.substr(0, head.size()), head);
  const std::string tail = "\n     Success: All 16 tests passed\n\n";
  // Without this check a shorter output would make the subtraction below wrap around, and substr
  // would throw.
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);

  HeightFreeSpace hfs;
  hfs.set_bDoDebug(true);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(hfs.RunSelfTest());
  // The height variant prints the scenario heading and the result but no slice table, so the whole
  // output can be compared.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "****************** test1 ******************\n"
            "\n     Success: All 1 tests passed\n\n");
}

// --------------------------------------------------------- conversions

TEST(FreeSpaceConversions, HostAndNativeStrings) {
  // The row with an embedded zero passes its length, 5, because a std::string made from the bare
  // literal would already stop at "ab".
  struct Case {
    std::string host;
    const char* native;
  } cases[] = {
      {"abc", "abc"},
      {"", ""},
      {std::string("ab\0cd", 5), "ab"},  // the native text ends at the first zero
      {"\xe9t\xe9", "\xe9t\xe9"},        // narrow bytes pass unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.native);
    const KelLib::StringBase<char> s = KelLibNet::GetVmString(c.host);
    EXPECT_EQ(s.View(), c.native);
    EXPECT_EQ(s.CodePage(), KelLib::ECodePage::Default);
    // The way back is compared with the native text and not with the host text, since whatever
    // followed a zero is gone.
    EXPECT_EQ(KelLibNet::GetManagedStringA(s), c.native);
  }
  // The cast gives the null a type, so that the overload taking a pointer is called. A null host
  // string becomes an empty native one.
  EXPECT_EQ(KelLibNet::GetVmString(static_cast<const std::string*>(nullptr)).Length(), 0u);

  // A native string holding a zero reads back up to it, as AsCharPtr does.
  KelLib::StringBase<char> withZero("a");
  // The native string now has three characters, but conversion goes through its C text and so ends
  // after "a".
  withZero.Append('\0');
  withZero.Append('b');
  EXPECT_EQ(KelLibNet::GetManagedStringA(withZero), "a");
  EXPECT_EQ(KelLibNet::GetManagedStringA(KelLib::StringBase<char>()), "");
}

TEST(FreeSpaceConversions, ConvertCopiesBothWays) {
  KelLib::HeightMapSlice native(KelLib::StringBase<char>("S1"), 9.0, 12.0);
  std::unique_ptr<HeightSlice> record;
  // With true the native slice is copied into the record, which is created here because the
  // pointer is still null.
  KelLibNet::Convert(record, native, true, -1);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->type, "S1");
  EXPECT_EQ(record->pos, 9.0);
  EXPECT_EQ(record->size, 12.0);

  // Remembers the address, so the later checks can tell a reused record from a newly created one.
  HeightSlice* same = record.get();
  record->type = "M0";
  record->pos = 1.5;
  record->size = 2.5;
  // With false the direction is reversed: the record's three values overwrite the native slice.
  KelLibNet::Convert(record, native, false, -1);
  EXPECT_EQ(record.get(), same);
  EXPECT_TRUE(native.type == KelLib::StringBase<char>("M0"));
  EXPECT_EQ(native.pos, 1.5);
  EXPECT_EQ(native.size, 2.5);

  KelLibNet::Convert(record, native, true, -1);  // an existing record is reused
  EXPECT_EQ(record.get(), same);
  EXPECT_EQ(record->type, "M0");

  // A failed type copy leaves the native slice as it was.
  record->type = "a longer type";
  {
    // Copying the longer type text needs storage, and that request is refused, so the native slice
    // must keep its old type.
    ArrayAllocator::FailureGuard guard(0);
    EXPECT_THROW(KelLibNet::Convert(record, native, false, -1), KelExpNoMem);
  }
  EXPECT_TRUE(native.type == KelLib::StringBase<char>("M0"));
  EXPECT_EQ(native.pos, 1.5);

  // Facade to native needs a record; a null one is refused, slice unchanged.
  std::unique_ptr<HeightSlice> none;
  EXPECT_THROW(KelLibNet::Convert(none, native, false, -1), std::invalid_argument);
  EXPECT_TRUE(native.type == KelLib::StringBase<char>("M0"));
}

// ------------------------------------------------------------- queries

TEST(FreeSpaceFacade, QueriesCopyTheNativeAnswers) {
  // The writes below leave five slices: 'f' 0 to 1000, 'a' to 2000, 'f' to 6000, 'a' to 6250 and
  // 'f' to 10000.
  FreeSpace fs;
  EXPECT_FALSE(fs.TypeAt(0).has_value());  // a new object: an empty map
  fs.specifySlice('f', 0, 10000);
  fs.specifySlice('a', 1000, 1000);
  fs.specifySlice('a', 6000, 250);
  ASSERT_TRUE(fs.TypeAt(1500).has_value());
  ExpectSlices({*fs.TypeAt(1500)}, {{'a', 1000, 1000}});
  // The end of a slice is exclusive, so position 10000 belongs to none.
  EXPECT_FALSE(fs.TypeAt(10000).has_value());
  // The range 1999 to 6001 touches three slices. They come back whole and are not cut to the
  // range.
  ExpectSlices(fs.SlicesIn(1999, 4002), {{'a', 1000, 1000}, {'f', 2000, 4000}, {'a', 6000, 250}});
  // The second argument is the least size. The first 'f' has only 1000, so the one with exactly
  // 4000 is found.
  ExpectSlices({*fs.FindFirst('f', 4000, 0)}, {{'f', 2000, 4000}});
  // The search starts at 2001, so the slice beginning at 2000 is skipped although much of it lies
  // beyond that point.
  ExpectSlices({*fs.FindFirst('f', 10, 2001)}, {{'f', 6250, 3750}});
  // The largest 'f' slice is 4000 long; free space is not added up across slices.
  EXPECT_FALSE(fs.FindFirst('f', 5000, 0).has_value());
  EXPECT_EQ(fs.TotalSize('f'), 10000u - 1250u);
  EXPECT_EQ(fs.TotalSize('a'), 1250u);
  EXPECT_THROW(fs.SlicesIn(0, -1), KelExpRange);
}

TEST(HeightFreeSpaceFacade, QueriesCopyTheNativeAnswers) {
  HeightFreeSpace hs;
  hs.specifySlice("topsoil", 0.0, 0.8);
  hs.specifySlice("clay", 0.8, 4.2);
  // Sand cuts the clay into 0.8 to 2.5 and 3.5 to 5.0, pieces of 1.7 and 1.5, which add up to the
  // total of 3.2 checked below.
  hs.specifySlice("sand", 2.5, 1.0);
  hs.specifySlice(nullptr, 5.0, 1.0);
  ExpectSlices({*hs.TypeAt(3.0)}, {{"sand", 2.5, 1.0}});
  ExpectSlices({*hs.TypeAt(5.5)}, {{"", 5.0, 1.0}});
  // The range ends at 0.5 + 2.0 = 2.5, exactly where the sand begins, so the sand is not included.
  ExpectSlices(hs.SlicesIn(0.5, 2.0), {{"topsoil", 0.0, 0.8}, {"clay", 0.8, 1.7}});  // to 2.5
  // The upper clay piece is long enough with 1.7 but starts before 1.0, so the lower one is
  // returned.
  ExpectSlices({*hs.FindFirst("clay", 1.5, 1.0)}, {{"clay", 3.5, 1.5}});
  // A null type searches for slices with the empty text, matching how such a slice was written.
  ExpectSlices({*hs.FindFirst(nullptr, 0.0, 0.0)}, {{"", 5.0, 1.0}});
  EXPECT_FALSE(hs.FindFirst("gravel", 0.0, 0.0).has_value());
  EXPECT_NEAR(hs.TotalSize("clay"), 3.2, kHeightTolerance);
  EXPECT_EQ(hs.TotalSize(nullptr), 1.0);
  EXPECT_THROW(hs.TypeAt(std::nan("")), KelExpRange);
}

TEST(FreeSpaceFacade, RecordsPrintAsTheNativeSlices) {
  FreeSpace_Slice a;
  a.type = 'a';
  a.pos = 1000;
  a.size = 1000;
  HeightSlice h;
  h.type = "M0";
  // The sum is not exactly 0.3 and needs 17 digits to be read back unchanged, while 8.6 must still
  // print in its short form.
  h.pos = 0.1 + 0.2;
  h.size = 8.6;
  std::ostringstream os;
  os << a << " " << h;
  EXPECT_EQ(os.str(), "Slice('a', 1000, 1000) Slice('M0', 0.30000000000000004, 8.6)");
}

}  // namespace
