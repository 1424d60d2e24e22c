// The maps' built-in self-check: its result, its trace and its reports.
#include <kellib/freespace/FreeSpace.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using KelLib::HeightFreeSpaceMap;
using KelLib::HeightMapSlice;
using KelLib::IntFreeSpaceMap;
using KelLib::IntSlice;
using KelLib::StringBase;

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// compare clamps the prefix length to what s holds, so an s shorter than the prefix just compares
// unequal and needs no length test.
bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}
bool EndsWith(const std::string& s, const std::string& suffix) {
  // The length test has to come first: for a shorter s the unsigned subtraction below would wrap,
  // and compare throws for a start beyond the end.
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
unsigned Count(const std::string& s, const std::string& what) {
  unsigned n = 0;
  // The search resumes one character after each hit, so overlapping hits count too: "aa" is found
  // twice in "aaa".
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(FreeSpaceSelfTest, QuietRunPassesAndPrintsNothing) {
  IntFreeSpaceMap imap;
  HeightFreeSpaceMap hmap;
  // One capture spans both runs. Only one stdout capture may be open at a time, so each
  // CaptureStdout needs its GetCapturedStdout before the next.
  CaptureStdout();
  EXPECT_TRUE(imap.RunSelfTest());
  EXPECT_TRUE(hmap.RunSelfTest());
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_FALSE(imap.bDoDebug);
  EXPECT_FALSE(hmap.bDoDebug);
}

// The map is the test bed: earlier slices are gone, the last scenario's stay.
TEST(FreeSpaceSelfTest, LeavesTheLastScenarioInTheMap) {
  IntFreeSpaceMap imap;
  // Covers -5 to -3, clear of both slices expected below, so if it survived the run it would show
  // up as a third slice.
  imap.specifySlice('z', -5, 3);
  ASSERT_TRUE(imap.RunSelfTest());
  // ASSERT rather than EXPECT, because the indexing below relies on there being two slices.
  ASSERT_EQ(imap.slices().Length(), 2u);
  EXPECT_EQ(imap.slices()[0].type, 'a');
  EXPECT_EQ(imap.slices()[0].pos, 100);
  EXPECT_EQ(imap.slices()[0].size, 100);
  EXPECT_EQ(imap.slices()[1].type, 'f');
  EXPECT_EQ(imap.slices()[1].pos, 1000);
  EXPECT_EQ(imap.slices()[1].size, 1000);

  HeightFreeSpaceMap hmap;
  hmap.specifySlice(StringBase<char>("old"), -100, 1);
  ASSERT_TRUE(hmap.RunSelfTest());
  const char* types[] = {"L2", "M0", "S1", "M0"};
  const double pos[] = {0, 8.6, 9, 21};
  ASSERT_EQ(hmap.slices().Length(), 4u);
  for (unsigned k = 0; k < 4; ++k) {
    EXPECT_EQ(hmap.slices()[k].type.View(), types[k]);
    // The map's own result: 9 - 8.6 and friends, a few ulps from the decimals.
    EXPECT_NEAR(hmap.slices()[k].pos, pos[k], 1e-12);
  }
}

TEST(FreeSpaceSelfTest, IntegerTrace) {
  IntFreeSpaceMap map;
  map.bDoDebug = true;
  CaptureStdout();
  EXPECT_TRUE(map.RunSelfTest());
  const std::string out = GetCapturedStdout();
  EXPECT_TRUE(map.bDoDebug);
  // End addresses are inclusive (0 + 10000 - 1 = 9999). The number in brackets on a dump's last
  // row is the sum of its sizes: 1000 + 1000 + 8000 = 10000.
  EXPECT_TRUE(StartsWith(out,
                         "****************** test1 ******************\n"
                         "Type   Start addr   End addr     Size\n"
                         "f      00000000     00009999     00010000    (10000)\n"
                         "Type   Start addr   End addr     Size\n"
                         "f      00000000     00000999     00001000\n"
                         "a      00001000     00001999     00001000\n"
                         "f      00002000     00009999     00008000    (10000)\n"))
      << out;
  // The sum leaves out the gap from 200 to 999: 100 + 1000 = 1100.
  EXPECT_TRUE(EndsWith(out,
                       "****************** test16 ******************\n"
                       "Type   Start addr   End addr     Size\n"
                       "f      00001000     00001999     00001000    (1000)\n"
                       "Type   Start addr   End addr     Size\n"
                       "a      00000100     00000199     00000100\n"
                       "f      00001000     00001999     00001000    (1100)\n"
                       "\n     Success: All 16 tests passed\n\n"))
      << out;
  // The newline in the pattern limits it to the closing row of stars; the opening row is followed
  // by a space.
  EXPECT_EQ(Count(out, "******************\n"), 16u);
  // One dump per step: 4+3+4+3+3+3+3+3+3+3+2+2+2+2+2+2 steps.
  EXPECT_EQ(Count(out, "Type   Start addr"), 44u);
  EXPECT_EQ(Count(out, "failed"), 0u);
}

TEST(FreeSpaceSelfTest, HeightTrace) {
  HeightFreeSpaceMap map;
  map.bDoDebug = true;
  CaptureStdout();
  EXPECT_TRUE(map.RunSelfTest());
  // This trace has no slice dumps, so it is short enough to compare whole.
  EXPECT_EQ(GetCapturedStdout(),
            "****************** test1 ******************\n"
            "\n     Success: All 1 tests passed\n\n");
}

// CheckMap's failure report, through a deliberately wrong expectation.
TEST(FreeSpaceSelfTest, IntegerFailureReport) {
  IntFreeSpaceMap map;
  map.specifySlice('f', 0, 10000);
  map.specifySlice('a', 1000, 1000);
  // Wrong in two ways: the second size is 999 instead of 1000, and the slice at 2000 is left out.
  const IntSlice wrong[] = {{'f', 0, 1000}, {'a', 1000, 999}};
  // CheckMap adds to these: passes in [0], failures in [1]. They carry over from call to call.
  int counters[2] = {0, 0};

  CaptureStdout();
  // With bDoDebug still off, the mismatch is counted but not printed.
  EXPECT_FALSE(map.CheckMap("quiet", wrong, 2, counters));
  EXPECT_EQ(GetCapturedStdout(), "");

  map.bDoDebug = true;
  CaptureStdout();
  EXPECT_FALSE(map.CheckMap("mine", wrong, 2, counters));
  EXPECT_EQ(GetCapturedStdout(),
            "Test 'mine' failed - expected:\n"
            "     Slice('f', 0, 1000),Slice('a', 1000, 999)\n"
            "found:\n"
            "     Slice('f', 0, 1000),Slice('a', 1000, 1000),Slice('f', 2000, 8000)\n");
  EXPECT_EQ(counters[0], 0);
  // The quiet failure and the printed one.
  EXPECT_EQ(counters[1], 2);

  const IntSlice right[] = {{'f', 0, 1000}, {'a', 1000, 1000}, {'f', 2000, 8000}};
  CaptureStdout();
  // Debug output is still on here, yet a matching map prints nothing.
  EXPECT_TRUE(map.CheckMap("mine", right, 3, counters));
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(counters[0], 1);
  EXPECT_EQ(counters[1], 2);
}

// A type text is data: format directives in it are printed, not obeyed.
TEST(FreeSpaceSelfTest, HeightFailureReportPrintsTypeTextVerbatim) {
  HeightFreeSpaceMap map;
  map.bDoDebug = true;
  // Used as a printf format, %s and %n would each take a pointer argument that was never passed.
  const StringBase<char> odd("%s%n%d"), plain("M0");
  map.specifySlice(odd, 0, 8.6);
  map.specifySlice(plain, 8.6, 0.5);
  // The first slice matches; the absent M0 slice alone makes the check fail and brings out the
  // report.
  const HeightMapSlice wrong[] = {{odd, 0, 8.6}};
  int counters[2] = {0, 0};
  CaptureStdout();
  EXPECT_FALSE(map.CheckMap("h%s", wrong, 1, counters));
  EXPECT_EQ(GetCapturedStdout(),
            "Test 'h%s' failed - expected:\n"
            "     Slice('%s%n%d', 0, 8.6)\n"
            "found:\n"
            "     Slice('%s%n%d', 0, 8.6),Slice('M0', 8.6, 0.5)\n");
  EXPECT_EQ(counters[1], 1);
}

// Heights are compared with the tolerant equality, expected value first.
TEST(FreeSpaceSelfTest, HeightCheckIsTolerant) {
  HeightFreeSpaceMap map;
  // In doubles 9 - 8.6 is about 3e-16 above 0.4, so an exact comparison with the 0.4 below would
  // fail.
  map.specifySlice(StringBase<char>("M0"), 8.6, 9 - 8.6);
  int counters[2] = {0, 0};
  const HeightMapSlice close[] = {{StringBase<char>("M0"), 8.6, 0.4}};
  EXPECT_TRUE(map.CheckMap("close", close, 1, counters));
  // Off by 1e-7, far more than rounding, so it must be refused.
  const HeightMapSlice far[] = {{StringBase<char>("M0"), 8.6, 0.4000001}};
  EXPECT_FALSE(map.CheckMap("far", far, 1, counters));
  // Position and size are those of the passing case, so only the type can cause this failure.
  const HeightMapSlice otherType[] = {{StringBase<char>("M1"), 8.6, 0.4}};
  EXPECT_FALSE(map.CheckMap("type", otherType, 1, counters));
  EXPECT_EQ(counters[0], 1);
  EXPECT_EQ(counters[1], 2);
}

}  // namespace
