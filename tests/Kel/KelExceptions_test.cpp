/*
 * Checks how kellib's exceptions carry their text, line and file, and how they are caught. Most
 * tests build or throw an exception directly and read its fields back. The divisor test instead
 * provokes the throw inside the library, which also shows what file path is recorded there. The
 * report test captures standard output, since that function prints and does not throw.
 */
#include <kellib/Kel/KelExceptions.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace KelLib;

namespace {

TEST(KelExceptionsTest, LongMessageIsCutTo2047Characters) {
  const std::string text(5000, 'x');
  const KelExpRange e(text.c_str(), 12, "datastruct/Array.h");
  EXPECT_EQ(2047u, std::strlen(e.message));
  EXPECT_EQ(std::string(2047, 'x'), e.message);
  // A null text is accepted and stored as an empty string, so handlers can print the message
  // without testing it.
  const KelExpRange empty(nullptr, 1, "x");
  EXPECT_STREQ("", empty.message);
}

TEST(KelExceptionsTest, HierarchyCatchesAsDocumented) {
  auto caught_as_internal = [](auto thrower) {
    try {
      thrower();
    } catch (const KelExpInternal&) {
      return true;
    }
    return false;
  };
  EXPECT_TRUE(caught_as_internal([] { throw KelExpNoMem("", 1, "f"); }));
  EXPECT_TRUE(caught_as_internal([] { throw KelExpRange("", 1, "f"); }));
  EXPECT_TRUE(caught_as_internal([] { throw KelExpDivZero("", 1, "f"); }));

  // Both types derive from KelExpInternal but are siblings. The flag becomes true if the inner
  // handler lets the range error pass to the outer one.
  bool range_escaped_nomem_handler = false;
  try {
    try {
      throw KelExpRange("", 1, "f");
    } catch (const KelExpNoMem&) {
    }
  } catch (const KelExpRange&) {
    range_escaped_nomem_handler = true;
  }
  EXPECT_TRUE(range_escaped_nomem_handler);
}

TEST(KelExceptionsTest, CopyKeepsMessageLineAndFile) {
  const KelExpNoMem original("some text", 77, "GeomStructs/PolyLine.cpp");
  const KelExpNoMem copy(original);
  EXPECT_STREQ("some text", copy.message);
  EXPECT_EQ(77, copy.line);
  // This compares pointers, not characters: the copy refers to the same file name.
  EXPECT_EQ(original.file, copy.file);
  EXPECT_STREQ("Out of memory", copy.Description());
}

TEST(KelExceptionsTest, DivisorCheckAndModulePath) {
  EXPECT_EQ(2.5, CheckDivisor(2.5));
  try {
    CheckDivisor(0.0);
    FAIL() << "zero divisor accepted";
  } catch (const KelExpDivZero& e) {
    EXPECT_STREQ("", e.message);
    EXPECT_STREQ("Kel/KelExceptions.cpp", e.file);
    EXPECT_GT(e.line, 0);
  }
  // Comparing six characters takes in the terminator after the five of "x/Y.h". The path must
  // therefore be cut after the last "kellib/", not the first.
  static_assert(std::char_traits<char>::compare(ModulePath("/a/kellib/kellib/x/Y.h"), "x/Y.h", 6) == 0);
}

TEST(KelExceptionsTest, ConsistencyReportFormat) {
  testing::internal::CaptureStdout();
  ReportShouldntHappen("GeomEnts/Arc.cpp", 321);
  EXPECT_EQ("Shouldn't happen GeomEnts/Arc.cpp:321.\n", testing::internal::GetCapturedStdout());
}

}  // namespace
