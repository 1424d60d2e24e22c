/*
 * Exercises the byte string StringBase<char>, the string hash, the list that serves as a hash
 * bucket, and the hash tables built from them. Storage requests go through ArrayAllocator, whose
 * request counter and FailureGuard are shared by the out-of-memory tests. Those tests count the
 * requests of a trial run, then repeat the operation with the k-th request refused and check that
 * nothing changed. A guard must therefore be created after the setup, since the setup makes
 * requests of its own. Capacities are checked as exact numbers, because they decide whether a
 * later call has to grow the storage.
 */
#include <kellib/datastruct/StringBase.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

using KelLib::ArrayAllocator;
using KelLib::ECodePage;
using KelLib::KelExpDivZero;
using KelLib::KelExpNoMem;
using String = KelLib::StringBase<char>;

// What a string holds, for comparing a string before and after an operation
// that failed.
struct Snapshot {
  // The text is an owned copy, so it still shows the old content if the string changes its
  // characters in place.
  std::string text;
  unsigned capacity;
  // An address only, not owned. It detects a move to another block even when the text there is the
  // same.
  const char* storage;
  ECodePage codePage;
  // Compares member by member, so storage is compared as a pointer and not as text.
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const String& s) {
  return {std::string(s.View()), s.Capacity(), s.Data(), s.CodePage()};
}

// ---------------------------------------------------------------- building

TEST(StringBase, ConstructionFromTextTakesTheRequestedPrefixOrTheWholeText) {
  // A length from 1 to the text's own length takes that prefix. Zero, negative and too large
  // lengths take the whole text: 3 gives "abc" with capacity 3 + 1 = 4, while 0, -1 and 10 give
  // all six characters with capacity 7. Empty and null text make no storage, hence capacity 0.
  struct Case {
    const char* text;
    int length;
    const char* expected;
    unsigned capacity;  // n + 1, or 0 when there is no text
  } cases[] = {
      {"abcdef", 3, "abc", 4},      {"abcdef", 6, "abcdef", 7},  {"abcdef", 0, "abcdef", 7},
      {"abcdef", -1, "abcdef", 7},  {"abcdef", 10, "abcdef", 7}, {"", 5, "", 0},
      {"", -1, "", 0},              {nullptr, 3, "", 0},
  };
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so the null row gets a readable name
    // instead.
    SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " / " + std::to_string(c.length));
    String s(c.text, c.length, ECodePage{7});
    EXPECT_EQ(s.View(), c.expected);
    EXPECT_EQ(s.Length(), std::strlen(c.expected));
    // Capacity is read before AsCharPtr, which may itself enlarge the storage to make room for the
    // terminator.
    EXPECT_EQ(s.Capacity(), c.capacity);
    EXPECT_EQ(s.CodePage(), ECodePage{7});
    EXPECT_TRUE(s.HasRawElements());
    EXPECT_EQ(s.Enlargement(), 5u);
    EXPECT_STREQ(s.AsCharPtr(), c.expected);
  }
}

TEST(StringBase, DefaultStringIsEmptyWithoutStorage) {
  String s;
  EXPECT_EQ(s.Length(), 0u);
  EXPECT_EQ(s.Capacity(), 0u);
  EXPECT_EQ(s.CodePage(), ECodePage::Default);
  EXPECT_EQ(s.Enlargement(), 5u);
  EXPECT_TRUE(s.HasRawElements());
  // Compares addresses: the empty string hands out the library's shared empty text and not a block
  // of its own.
  EXPECT_EQ(s.AsCharPtr(), KelLib::EmptyText());
  EXPECT_EQ(s.Capacity(), 0u);  // no storage was made for the empty text
}

// The default constructor orders bytes unsigned, the text constructors
// signed; only sorting the characters shows it.
TEST(StringBase, CharacterOrderDependsOnTheConstructor) {
  // As a signed byte \x80 is -128 and sorts before 'a' (97). As an unsigned byte it is 128 and
  // sorts after 'z' (122).
  String fromText("a\x80z");
  fromText.Sort();
  // The literal is split because 'a' is a hex digit: written together, "\x80az" would be read as
  // one longer escape.
  EXPECT_EQ(fromText.View(), std::string_view("\x80" "az"));

  String byDefault;
  // Built by Append, because constructing from the text would choose the signed order.
  for (char c : std::string_view("a\x80z")) byDefault.Append(c);
  byDefault.Sort();
  EXPECT_EQ(byDefault.View(), std::string_view("az\x80"));

  EXPECT_LT(String::CompareSigned('\x80', 'a'), 0);
  EXPECT_GT(String::CompareUnsigned('\x80', 'a'), 0);
  EXPECT_EQ(String::CompareSigned('q', 'q'), 0);
  EXPECT_EQ(String::CompareUnsigned('\xff', '\xff'), 0);
}

// ------------------------------------------------------------ zero ending

TEST(StringBase, AsCharPtrUsesTheTerminatorAlreadyInStorage) {
  // The text constructor reserves 3 + 1 characters, so the terminator fits and AsCharPtr can
  // return the string's own block without a request.
  String s("abc");
  ASSERT_EQ(s.Capacity(), 4u);
  const char* own = s.Data();
  EXPECT_EQ(s.AsCharPtr(), own);
  EXPECT_STREQ(s.AsCharPtr(), "abc");
  EXPECT_EQ(s.Capacity(), 4u);
}

TEST(StringBase, AsCharPtrGrowsAFullStringByOne) {
  String source("abc");
  String target;
  // A separate assignment is needed here. Initializing target from source would call the copy
  // constructor, which keeps capacity 4 and leaves nothing to grow.
  target = source;
  ASSERT_EQ(target.Capacity(), 3u);
  EXPECT_STREQ(target.AsCharPtr(), "abc");
  EXPECT_EQ(target.Capacity(), 4u);
  EXPECT_EQ(target.Length(), 3u);
}

TEST(StringBase, AsCharPtrOverwritesACharacterLeftAfterTheText) {
  String s("abcdef");
  // Only the length changes; the capacity stays 7. AsCharPtr has to write a zero at index 3, or
  // the C string would read on as "abcdef".
  s.SetLogicalLength(3);  // 'd' still follows in storage
  EXPECT_STREQ(s.AsCharPtr(), "abc");
  EXPECT_EQ(s.Capacity(), 7u);
}

TEST(StringBase, DataAlwaysTerminatesAndGivesTheSharedTextOnlyWhenEmpty) {
  String empty;
  EXPECT_EQ(empty.Data(), KelLib::EmptyText());
  String emptied("abc");
  // The string still owns its block of 4, yet with length 0 Data gives the shared text.
  emptied.SetLogicalLength(0);
  EXPECT_EQ(emptied.Data(), KelLib::EmptyText());

  const String xyz("xyz");
  String full;
  full = xyz;  // copy assignment: storage of exactly the length
  ASSERT_EQ(full.Capacity(), 3u);
  EXPECT_STREQ(full.Data(), "xyz");
  EXPECT_EQ(full.Capacity(), 4u);

  String roomy("abcdef");
  // Index 2 still holds 'c', which the terminator replaces. There is room, so the capacity stays
  // 7.
  roomy.SetLogicalLength(2);
  EXPECT_STREQ(roomy.Data(), "ab");
  EXPECT_EQ(roomy.Capacity(), 7u);
}

// ----------------------------------------------------------------- equality

TEST(StringBase, EqualityIsExactAndIgnoresTheCodePage) {
  // The rows are compared in both directions and with both operators, so a comparison that checks
  // only the left operand's length would fail on the "prefix" row.
  struct Case {
    String a, b;
    bool equal;
    const char* what;
  } cases[] = {
      {String("abc"), String("abc"), true, "same text"},
      {String("abc"), String("abcd"), false, "prefix"},
      {String("abc"), String("ABC"), false, "case"},
      {String("abc", -1, ECodePage{1252}), String("abc"), true, "code page"},
      {String(), String(nullptr), true, "two empty strings"},
      {String(), String("a"), false, "empty and one character"},
      {String("a\x80"), String("a\x80", 2), true, "high bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
  }
  // Different character orders, same bytes: still equal.
  String unsignedOrder;
  // Append on a default string keeps the unsigned order, whereas String("abc") has the signed one.
  for (char ch : std::string_view("abc")) unsignedOrder.Append(ch);
  EXPECT_TRUE(unsignedOrder == String("abc"));
}

// ------------------------------------------------------ copy and assignment

TEST(StringBase, CopyIsDeepAndKeepsCapacityOrderAndCodePage) {
  String source("abcdef", -1, ECodePage{65001});
  source.SetLogicalLength(3);  // capacity 7, text "abc"
  String copy(source);
  EXPECT_EQ(copy.View(), "abc");
  EXPECT_EQ(copy.Capacity(), 7u);
  EXPECT_EQ(copy.CodePage(), ECodePage{65001});
  // Compare without arguments returns the ordering in use, so equal results mean that the copy
  // sorts the same way.
  EXPECT_EQ(copy.Compare(), source.Compare());
  EXPECT_NE(copy.Data(), source.Data());

  // Writes to the copy after the addresses were found different. With a shared block, the source
  // would show the 'X' as well.
  copy.SetAt(0, 'X');
  copy.Append('!');
  EXPECT_EQ(source.View(), "abc");
  EXPECT_EQ(copy.View(), "Xbc!");
}

TEST(StringBase, AssignmentAllocatesExactlyTheLengthAndCopiesOrderAndCodePage) {
  String source("abc", -1, ECodePage{3});
  String target;  // unsigned order
  target = source;
  EXPECT_EQ(target.View(), "abc");
  // Unlike the copy constructor, assignment reserves no place for a terminator: three characters
  // give capacity 3.
  EXPECT_EQ(target.Capacity(), 3u);
  EXPECT_EQ(target.CodePage(), ECodePage{3});
  EXPECT_EQ(target.Compare(), source.Compare());

  target.SetAt(1, 'B');
  EXPECT_EQ(source.View(), "abc");

  String empty;
  // Assigning an empty string gives up the old storage and does not merely set the length to 0.
  target = empty;
  EXPECT_EQ(target.Length(), 0u);
  EXPECT_EQ(target.Capacity(), 0u);
  EXPECT_STREQ(target.AsCharPtr(), "");

  String self("keep");
  String& alias = self;
  // Self-assignment must change nothing. The capacity stays 5; an ordinary assignment would have
  // trimmed it to the length, 4.
  self = alias;
  EXPECT_EQ(self.View(), "keep");
  EXPECT_EQ(self.Capacity(), 5u);
}

TEST(StringBase, MoveTakesTheStorage) {
  String source("moved", -1, ECodePage{9});
  // The address is taken before the move, to prove that the same block passes through two strings
  // without a copy.
  const char* storage = source.Data();
  String target(std::move(source));
  EXPECT_EQ(target.View(), "moved");
  EXPECT_EQ(target.Data(), storage);
  EXPECT_EQ(target.CodePage(), ECodePage{9});
  String other("x");
  other = std::move(target);
  EXPECT_EQ(other.View(), "moved");
  EXPECT_EQ(other.Data(), storage);
}

// ----------------------------------------------------------- out of memory

// Each storage request a string makes can fail; the string is then exactly
// as it was.
const String& LongerText() {
  // A function-local static is built at the first call and then reused, so later calls make no
  // storage requests.
  static const String text("a longer text");
  return text;
}

TEST(StringBase, OutOfMemoryLeavesTheStringUnchanged) {
  LongerText();  // built before any request is counted
  struct Case {
    const char* what;
    // A plain function pointer accepts only lambdas without captures, which is why the longer text
    // comes from a function and not from a local variable.
    void (*operation)(String& s);
  } cases[] = {
      {"assignment", [](String& s) { s = LongerText(); }},
      {"AsCharPtr growth", [](String& s) { s.AsCharPtr(); }},
      {"Data growth", [](String& s) { s.Data(); }},
      {"append", [](String& s) { s.Append('z'); }},
  };
  // Gives a string with four characters and capacity 4. Without spare room, each operation in the
  // table has to request storage.
  const auto makeFull = [] {
    const String text("full", -1, ECodePage{5});
    String s;
    s = text;  // copy assignment: capacity == length, so any growth asks
    return s;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The trial run finds out how many requests the operation makes when none is refused.
    String probe = makeFull();
    const std::uint64_t start = ArrayAllocator::RequestCount();
    c.operation(probe);
    const std::uint64_t used = ArrayAllocator::RequestCount() - start;
    // With zero requests the loop below would not run and the case would pass without testing
    // anything.
    ASSERT_GT(used, 0u);
    for (unsigned k = 0; k < used; ++k) {
      SCOPED_TRACE(k);
      // Built before the guard exists, because makeFull makes requests that must not be counted
      // against k.
      String s = makeFull();
      const Snapshot before = Take(s);
      {
        // Lets k requests through and refuses the next. The inner block ends the guard before the
        // string is examined again.
        ArrayAllocator::FailureGuard guard(k);
        EXPECT_THROW(c.operation(s), KelExpNoMem);
      }
      EXPECT_EQ(Take(s), before);
    }
  }
}

TEST(StringBase, FailedGrowthReportsTheReallocation) {
  const String abc("abc");
  String s;
  s = abc;
  // Set only after the assignment has filled the string, so the first refused request is the
  // growth in AsCharPtr. That growth goes from 3 to 4 characters of one byte, which gives the "1*4
  // = 4 bytes" and the old size 3 in the message.
  ArrayAllocator::FailureGuard guard(0);
  try {
    s.AsCharPtr();
    // Reached only if AsCharPtr returned normally. FAIL records the failure and leaves the test
    // function without throwing.
    FAIL() << "no KelExpNoMem";
  } catch (const KelExpNoMem& e) {
    EXPECT_STREQ(e.Message(),
                 "Out of memory in KelLib::Array::_ReAllocate().\n"
                 "realloc() trying to allocate 1*4 = 4 bytes.\nOld size was 3 bytes.");
    EXPECT_STREQ(e.File(), "datastruct/Array.h");
  }
}

TEST(StringBase, FailedConstructionReportsTheAllocation) {
  ArrayAllocator::FailureGuard guard(0);
  try {
    String s("abc");
    FAIL() << "no KelExpNoMem";
  } catch (const KelExpNoMem& e) {
    // A new string asks for 3 + 1 bytes through the allocation path, not the reallocation path, so
    // the old size is 0.
    EXPECT_STREQ(e.Message(),
                 "Out of memory in KelLib::Array::_Allocate().\n"
                 "malloc() trying to allocate 1*4 = 4 bytes.\nOld size was 0 bytes.");
  }
}

// -------------------------------------------------------------- string hash

TEST(StringHashValue, FollowsTheLibraryFormula) {
  // The hashes are fixed numbers, so a change to the formula shows up here. For "\xff" the single
  // character is -1, which wraps to 2^32 - 1 = 4294967295.
  struct Case {
    std::string_view text;
    std::uint32_t hash;
  } cases[] = {
      {"", 0u},
      {"a", 97u},
      {"abc", 75305u},
      {"hello world", 282003u},
      // Characters are signed bytes, widened with their sign; sums wrap.
      {"\xff", 4294967295u},
      {"\xff\xff", 65279u},
      {"\x80" "a", 32738u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // The std::string copy supplies the terminating zero that a string_view does not promise. It
    // lives until the constructor has finished.
    String s(std::string(c.text).c_str(), static_cast<int>(c.text.size()));
    EXPECT_EQ(KelLib::StringHashValue(s), c.hash);
  }
}

// ------------------------------------------------------------------ LwArray

using Pair = KelLib::Hash<String, int*>::Pair;
using Bucket = KelLib::Hash<String, int*>::Bucket;

Pair MakePair(const char* key, int* value) { return Pair{String(key), value}; }

TEST(LwArray, AppendGrowsTheBlockFiveEntriesAtATime) {
  Bucket list;
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Room(), 0u);
  int values[12];
  // Indexes 0 to 4 fit the first block of five, index 5 raises the room to 10 and index 10 raises
  // it to 15.
  const unsigned expectedRoom[] = {5, 5, 5, 5, 5, 10, 10, 10, 10, 10, 15, 15};
  for (unsigned k = 0; k < 12; ++k) {
    const std::string key = "key" + std::to_string(k);
    // Append returns the index of the new entry, which equals the count before the call.
    EXPECT_EQ(list.Append(MakePair(key.c_str(), &values[k])), k);
    EXPECT_EQ(list.Room(), expectedRoom[k]);
  }
  // Read back only after the last growth, so entries that were carried over to a larger block are
  // covered too.
  for (unsigned k = 0; k < 12; ++k) {
    EXPECT_EQ(list[k].key.View(), "key" + std::to_string(k));
    EXPECT_EQ(list[k].value, &values[k]);
  }
  // Keys are assigned, so each holds exactly its length.
  EXPECT_EQ(list[3].key.Capacity(), 4u);
}

TEST(LwArray, CopiesAreDeepAndAssignmentReplacesTheContents) {
  int v1 = 1, v2 = 2;
  Bucket source;
  source.Append(MakePair("one", &v1));
  source.Append(MakePair("two", &v2));
  Bucket copy(source);
  ASSERT_EQ(copy.Count(), 2u);
  // Different addresses show that the keys were copied and not shared; the write below confirms it
  // from the other side.
  EXPECT_NE(copy[0].key.Data(), source[0].key.Data());
  copy[0].key.SetAt(0, 'O');
  EXPECT_EQ(source[0].key.View(), "one");

  Bucket target;
  // Seven entries bring the room to 10. After the assignment the room is 5, so the old block is
  // replaced and not reused.
  for (int k = 0; k < 7; ++k) target.Append(MakePair("old", nullptr));
  target = source;
  ASSERT_EQ(target.Count(), 2u);
  EXPECT_EQ(target.Room(), 5u);
  EXPECT_EQ(target[1].key.View(), "two");
  EXPECT_EQ(target[1].value, &v2);

  Bucket moved(std::move(target));
  EXPECT_EQ(moved.Count(), 2u);
  EXPECT_EQ(target.Count(), 0u);  // NOLINT(bugprone-use-after-move): moved-from is empty
}

TEST(LwArray, FailedGrowthRaisesAndLeavesTheListUnchanged) {
  int v = 0;
  Bucket list;
  // Five entries fill the first block, which forces the next Append to request a larger one.
  for (int k = 0; k < 5; ++k) list.Append(MakePair("k", &v));
  const Pair* block = list.Block();
  // Made outside the guards, so that its own key does not use up the counted requests.
  const Pair extra = MakePair("extra", &v);
  // Request 0 is the key copy, request 1 the new block: fail each in turn.
  for (unsigned k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    ArrayAllocator::FailureGuard guard(k);
    EXPECT_THROW(list.Append(extra), KelExpNoMem);
    EXPECT_EQ(list.Count(), 5u);
    EXPECT_EQ(list.Room(), 5u);
    EXPECT_EQ(list.Block(), block);
    EXPECT_EQ(list[4].key.View(), "k");
  }
  // With the guards gone the same Append succeeds and takes the next index, 5, so the failed
  // attempts left no trace.
  EXPECT_EQ(list.Append(extra), 5u);
}

// A copy that fails midway raises and keeps nothing (the sanitizer build
// would report a leaked block or key).
TEST(LwArray, FailedCopyRaisesAndReleasesWhatWasCopied) {
  Bucket source;
  for (int k = 0; k < 7; ++k) source.Append(MakePair("entry", nullptr));
  // The count is taken around a single copy. Seven entries need blocks for 5 and then 10, plus one
  // request for each key.
  const std::uint64_t start = ArrayAllocator::RequestCount();
  { Bucket probe(source); }
  const std::uint64_t used = ArrayAllocator::RequestCount() - start;
  ASSERT_EQ(used, 9u);  // seven keys and two blocks
  for (unsigned k = 0; k < used; ++k) {
    SCOPED_TRACE(k);
    ArrayAllocator::FailureGuard guard(k);
    EXPECT_THROW(Bucket copy(source), KelExpNoMem);
  }
  Bucket target;
  target.Append(MakePair("kept", nullptr));
  {
    // Refuses the fourth of the nine requests, partway through the copy. The old entry must
    // survive, so the target may give up its contents only once the new ones are complete.
    ArrayAllocator::FailureGuard guard(3);
    EXPECT_THROW(target = source, KelExpNoMem);
  }
  ASSERT_EQ(target.Count(), 1u);
  EXPECT_EQ(target[0].key.View(), "kept");
}

// ------------------------------------------------------------ hash tables

TEST(Hash, BucketCountFollowsTheConstructorArguments) {
  // The bucket counts follow 3 * (a / b) + 1 in integer division: 100/10 gives 31, 7/2 gives 3 * 3
  // + 1 = 10, and 9/10 gives 1. The enlargement is the bucket count, but at least 5.
  struct Case {
    unsigned a, b, buckets, enlargement;
  } cases[] = {{10, 10, 4, 5}, {0, 3, 1, 5}, {9, 10, 1, 5}, {100, 10, 31, 31}, {7, 2, 10, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + "/" + std::to_string(c.b));
    KelLib::Hash<String, int> table(c.a, c.b);
    EXPECT_EQ(table.BucketCount(), c.buckets);
    EXPECT_EQ(table.Buckets().Capacity(), c.buckets);
    EXPECT_EQ(table.Buckets().Enlargement(), c.enlargement);
    EXPECT_FALSE(table.Buckets().HasRawElements());
    EXPECT_EQ(table.EntryCount(), 0u);
    EXPECT_EQ(table.SecondArgument(), c.b);
    // A plain Hash starts without a hash function; StringHash below installs one.
    EXPECT_EQ(table.GetHashFunction(), nullptr);
    for (unsigned k = 0; k < table.BucketCount(); ++k) EXPECT_EQ(table.BucketAt(k).Count(), 0u);
  }
}

TEST(Hash, ZeroEntriesPerBucketIsADivisionByZero) {
  // The second argument is the divisor in the bucket count. The extra parentheses keep the comma
  // in the template arguments from splitting the macro call.
  EXPECT_THROW((KelLib::Hash<String, int>(10, 0)), KelExpDivZero);
}

TEST(Hash, FailedBucketStorageRaises) {
  ArrayAllocator::FailureGuard guard(0);
  EXPECT_THROW((KelLib::StringHash<int*>(10, 10)), KelExpNoMem);
}

// Only zero or non-zero is checked. A comparison of bytes says whether two buckets are identical,
// but its sign carries no useful order.
TEST(Hash, BucketOrderComparesTheBucketsOwnBytes) {
  KelLib::Hash<String, int> table(10, 10);
  const auto compare = table.Buckets().Compare();
  EXPECT_EQ(compare(table.BucketAt(0), table.BucketAt(1)), 0);  // two empty buckets
  KelLib::Hash<String, int>::Bucket filled;
  filled.Append({String("x"), 1});
  EXPECT_NE(compare(filled, table.BucketAt(0)), 0);
  EXPECT_EQ(compare(filled, filled), 0);
}

TEST(StringHash, UsesTheStringHash) {
  KelLib::StringHash<bool> table(10, 10);
  ASSERT_NE(table.GetHashFunction(), nullptr);
  // The same value as the "abc" row of the hash test, so the table uses that very formula.
  EXPECT_EQ(table.GetHashFunction()(String("abc")), 75305u);
}

// The library builds both tables when it is loaded.
TEST(LibraryStringTables, ExistWithFourEmptyBucketsEach) {
  const KelLib::StringTables& tables = KelLib::LibraryStringTables();
  // A generic lambda, so one set of checks can serve both tables even if their types differ. The
  // zero counts hold only as long as nothing in this program fills these shared tables.
  const auto check = [](const auto& table) {
    EXPECT_EQ(table.BucketCount(), 4u);
    EXPECT_EQ(table.EntryCount(), 0u);
    EXPECT_EQ(table.SecondArgument(), 10u);
    EXPECT_EQ(table.GetHashFunction(), &KelLib::StringHashValue);
    for (unsigned k = 0; k < table.BucketCount(); ++k) EXPECT_EQ(table.BucketAt(k).Count(), 0u);
  };
  check(tables.stringSets);
  check(tables.stringLists);
}

}  // namespace
