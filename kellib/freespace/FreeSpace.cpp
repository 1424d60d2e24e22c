// The built-in scenarios of the free-space maps' self-check.
#include <kellib/freespace/FreeSpace.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

namespace KelLib {

namespace detail {

namespace {

// Needs no terminator or error check: 64 characters exceed the longest 64-bit integer or shortest
// round-trip double, and r.ptr marks the end of the digits written.
template <class V>
void AppendNumber(std::string& out, V v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Both public overloads end here, so integer and double slices share one layout: type f, pos 0 and
// size 1500 give Slice('f', 0, 1500).
template <class V>
void AppendSlice(std::string& out, std::string_view type, V pos, V size) {
  out += "Slice('";
  out.append(type.data(), type.size());
  out += "', ";
  AppendNumber(out, pos);
  out += ", ";
  AppendNumber(out, size);
  out += ")";
}

// Adds x to the double-double (hi, lo); false when the sum leaves the
// double range.
bool AddTwo(double& hi, double& lo, double x) noexcept {
  // Recovers what rounding drops from hi + x. With hi = 1e16 and x = 1, s stays 1e16, bp is 0 and
  // err is 1, so lo keeps the lost 1. This relies on the operations running exactly as written;
  // floating-point reordering would cancel err to 0.
  const double s = hi + x;
  // Returns before either half is written, so a failed addition leaves the previous sum intact.
  if (!std::isfinite(s)) return false;
  const double bp = s - hi;
  const double err = (hi - (s - bp)) + (x - bp);
  const double l = lo + err;
  // Renormalizes the pair: hi takes the rounded total and lo only the remainder that does not fit
  // in it.
  const double t = s + l;
  lo = l - (t - s);
  hi = t;
  return true;
}

}  // namespace

void AppendSliceText(std::string& out, std::string_view type, std::int64_t pos,
                     std::int64_t size) {
  AppendSlice(out, type, pos, size);
}

void AppendSliceText(std::string& out, std::string_view type, double pos, double size) {
  AppendSlice(out, type, pos, size);
}

// ------------------------------------------------- the height map's types

TypeTable<StringBase<char>>::TypeTable(const TypeTable& other) {
  if (other.n_ == 0) return;
  texts_ = ArrayStorage<StringBase<char>>::Allocate(other.n_, 0, __LINE__);
  stats_ = ArrayStorage<Stats>::Allocate(other.n_, 0, __LINE__);
  room_ = other.n_;
  try {
    // n_ itself is the loop counter, so if copying a string throws, it equals the number of
    // strings already built and Release destroys just those.
    for (; n_ < other.n_; ++n_) {
      ::new (static_cast<void*>(texts_ + n_)) StringBase<char>(other.texts_[n_]);
      stats_[n_] = other.stats_[n_];
    }
  } catch (...) {
    // No destructor runs for an object whose constructor throws, so both arrays must be given back
    // here.
    Release();
    throw;
  }
}

// Overwrites this table's pointers without freeing them, so whatever it held must have been
// released before. The source ends up empty, and its own Release then has nothing to free.
void TypeTable<StringBase<char>>::Take(TypeTable& other) noexcept {
  texts_ = other.texts_;
  stats_ = other.stats_;
  n_ = other.n_;
  room_ = other.room_;
  other.texts_ = nullptr;
  other.stats_ = nullptr;
  other.n_ = other.room_ = 0;
}

void TypeTable<StringBase<char>>::Release() noexcept {
  if (texts_ != nullptr) {
    // Only the first n_ slots hold live strings, while the allocation spans room_ slots; the two
    // counts must not be swapped.
    ArrayStorage<StringBase<char>>::Destroy(texts_, n_);
    ArrayStorage<StringBase<char>>::Free(texts_, room_);
  }
  if (stats_ != nullptr) ArrayStorage<Stats>::Free(stats_, room_);
  texts_ = nullptr;
  stats_ = nullptr;
  n_ = room_ = 0;
}

// Linear search; a key is simply the index of the text. It also finds texts whose count is 0, and
// on a miss key is left unwritten.
bool TypeTable<StringBase<char>>::Find(const StringBase<char>& type, Key& key) const noexcept {
  for (std::uint32_t k = 0; k < n_; ++k) {
    if (texts_[k] == type) {
      key = k;
      return true;
    }
  }
  return false;
}

// Room goes 0, 4, 8, 16 and so on. Both new arrays are obtained before the old ones are touched,
// so a failed allocation leaves the table as it was. Entries keep their indexes, so keys already
// handed out stay valid.
void TypeTable<StringBase<char>>::Grow() {
  const std::uint32_t room = room_ < 4 ? 4u : room_ * 2u;
  StringBase<char>* texts = ArrayStorage<StringBase<char>>::Allocate(room, room_, __LINE__);
  Stats* stats = nullptr;
  try {
    stats = ArrayStorage<Stats>::Allocate(room, room_, __LINE__);
  } catch (...) {
    ArrayStorage<StringBase<char>>::Free(texts, room);
    throw;
  }
  // Moving a string takes its storage and cannot fail.
  ArrayStorage<StringBase<char>>::Relocate(texts_, n_, texts);
  // The test keeps null pointers away from memcpy when the table has no storage yet.
  if (n_ > 0) std::memcpy(stats, stats_, n_ * sizeof(Stats));
  if (texts_ != nullptr) ArrayStorage<StringBase<char>>::Free(texts_, room_);
  if (stats_ != nullptr) ArrayStorage<Stats>::Free(stats_, room_);
  texts_ = texts;
  stats_ = stats;
  room_ = room;
}

// Gives a key but does not count a slice, so Add must follow before another text is registered.
// Otherwise the slot still has count 0: "M0" gets key 0, and a following "S1" would replace it and
// get key 0 too.
TypeTable<StringBase<char>>::Key TypeTable<StringBase<char>>::Register(
    const StringBase<char>& type) {
  Key key;
  if (Find(type, key)) return key;
  // A text no slice uses any more is replaced.
  for (std::uint32_t k = 0; k < n_; ++k) {
    if (stats_[k].count == 0) {
      // The copy is made first because it can throw; the old text is then still in place.
      StringBase<char> copy(type);
      texts_[k] = std::move(copy);
      stats_[k] = Stats{0, 0, 0.0, 0.0, false};
      return k;
    }
  }
  if (n_ == room_) Grow();
  ::new (static_cast<void*>(texts_ + n_)) StringBase<char>(type);
  stats_[n_] = Stats{0, 0, 0.0, 0.0, false};
  // n_ rises last, so a string constructor that throws leaves no half-built entry counted.
  return n_++;
}

// Infinite sizes are counted instead of summed, because infinity minus infinity is not a number
// and a later Remove could not restore the finite part.
void TypeTable<StringBase<char>>::Add(Key key, double size) noexcept {
  Stats& s = stats_[key];
  ++s.count;
  if (std::isinf(size))
    ++s.infinite;
  else if (!s.overflow && !AddTwo(s.hi, s.lo, size))
    s.overflow = true;
}

// Expects the size that was passed to Add for the same slice; a different one would skew the sum
// or the infinite count.
void TypeTable<StringBase<char>>::Remove(Key key, double size) noexcept {
  Stats& s = stats_[key];
  --s.count;
  if (std::isinf(size))
    --s.infinite;
  else if (!s.overflow && !AddTwo(s.hi, s.lo, -size))
    s.overflow = true;
  // Dropping the last slice clears leftover rounding and the overflow mark, which otherwise stays
  // set, and frees the slot for Register.
  if (s.count == 0) s = Stats{0, 0, 0.0, 0.0, false};
}

// After an overflow the answer stays infinity, even if the remaining sizes would fit, until the
// entry's statistics are reset.
double TypeTable<StringBase<char>>::Sum(Key key) const noexcept {
  const Stats& s = stats_[key];
  if (s.infinite > 0) return std::numeric_limits<double>::infinity();
  if (s.overflow) return std::numeric_limits<double>::infinity();
  return s.hi + s.lo;
}

// Texts and storage stay, so Find still returns the old keys, but with count 0 each slot may be
// taken over by the next new text.
void TypeTable<StringBase<char>>::Clear() noexcept {
  for (std::uint32_t k = 0; k < n_; ++k) stats_[k] = Stats{0, 0, 0.0, 0.0, false};
}

}  // namespace detail

namespace {

// Steps are applied in order to an empty map; expected is the whole map after the last step. The
// pointers refer to the static arrays below.
struct IntScenario {
  const char* name;
  const IntSlice* steps;
  int nSteps;
  const IntSlice* expected;
  int nExpected;
};

// Every slice is written (type, pos, size).
constexpr IntSlice kSteps1[] = {
    {'f', 0, 10000}, {'a', 1000, 1000}, {'a', 1000, 1000}, {'f', 1000, 1000}};
// Setting 1000 to 2000 to 'a' twice needs just one 'f' to undo: a later slice overwrites and
// nothing is counted. Equal neighbours then join into one slice.
constexpr IntSlice kExpect1[] = {{'f', 0, 10000}};
constexpr IntSlice kSteps2[] = {{'f', 0, 10000}, {'a', 1000, 1000}, {'f', 1000, 2000}};
constexpr IntSlice kExpect2[] = {{'f', 0, 10000}};
constexpr IntSlice kSteps3[] = {
    {'f', 0, 10000}, {'a', 1000, 1000}, {'a', 1000, 100}, {'f', 1000, 500}};
// The second 'a' lies inside the first and changes nothing; the 'f' from 1000 to 1500 then cuts
// its front, leaving 1500 to 2000.
constexpr IntSlice kExpect3[] = {{'f', 0, 1500}, {'a', 1500, 500}, {'f', 2000, 8000}};
constexpr IntSlice kSteps4[] = {{'f', 0, 10000}, {'a', 1000, 1000}, {'a', 500, 500}};
constexpr IntSlice kExpect4[] = {{'f', 0, 500}, {'a', 500, 1500}, {'f', 2000, 8000}};
constexpr IntSlice kSteps5[] = {{'f', 0, 10000}, {'a', 1000, 1000}, {'a', 500, 100}};
// The new 'a' ends at 600, short of 1000, so the 'f' between them survives and nothing joins.
constexpr IntSlice kExpect5[] = {
    {'f', 0, 500}, {'a', 500, 100}, {'f', 600, 400}, {'a', 1000, 1000}, {'f', 2000, 8000}};
constexpr IntSlice kSteps6[] = {{'f', 0, 10000}, {'a', 1000, 1000}, {'a', 500, 1500}};
constexpr IntSlice kExpect6[] = {{'f', 0, 500}, {'a', 500, 1500}, {'f', 2000, 8000}};
constexpr IntSlice kSteps7[] = {{'f', 0, 10000}, {'a', 1000, 2000}, {'f', 500, 1000}};
constexpr IntSlice kExpect7[] = {{'f', 0, 1500}, {'a', 1500, 1500}, {'f', 3000, 7000}};
constexpr IntSlice kSteps8[] = {{'f', 0, 10000}, {'a', 1000, 2000}, {'a', 500, 1000}};
constexpr IntSlice kExpect8[] = {{'f', 0, 500}, {'a', 500, 2500}, {'f', 3000, 7000}};
constexpr IntSlice kSteps9[] = {{'f', 0, 10000}, {'a', 1000, 2000}, {'a', 500, 4000}};
constexpr IntSlice kExpect9[] = {{'f', 0, 500}, {'a', 500, 4000}, {'f', 4500, 5500}};
constexpr IntSlice kSteps10[] = {{'f', 0, 10000}, {'a', 1000, 2000}, {'f', 500, 4000}};
constexpr IntSlice kExpect10[] = {{'f', 0, 10000}};
constexpr IntSlice kSteps11[] = {{'f', 0, 10000}, {'f', 1000, 1000}};
constexpr IntSlice kExpect11[] = {{'f', 0, 10000}};
constexpr IntSlice kSteps12[] = {{'f', 0, 10000}, {'f', 9000, 1000}};
constexpr IntSlice kExpect12[] = {{'f', 0, 10000}};
constexpr IntSlice kSteps13[] = {{'f', 1000, 1000}, {'f', 500, 500}};
// Starts from an empty map without a slice at 0: 500 to 1000 touches 1000 to 2000 and joins into
// size 1500.
constexpr IntSlice kExpect13[] = {{'f', 500, 1500}};
constexpr IntSlice kSteps14[] = {{'f', 1000, 1000}, {'a', 500, 500}};
constexpr IntSlice kExpect14[] = {{'a', 500, 500}, {'f', 1000, 1000}};
constexpr IntSlice kSteps15[] = {{'f', 1000, 1000}, {'f', 100, 100}};
// Positions 200 to 1000 were never specified, so they stay a gap, and equal types on either side
// of it do not join.
constexpr IntSlice kExpect15[] = {{'f', 100, 100}, {'f', 1000, 1000}};
constexpr IntSlice kSteps16[] = {{'f', 1000, 1000}, {'a', 100, 100}};
constexpr IntSlice kExpect16[] = {{'a', 100, 100}, {'f', 1000, 1000}};

// Takes both lengths from the arrays, so adding a step or an expected slice needs no count changed
// by hand.
#define KELLIB_SCENARIO(name, n)                                                         \
  IntScenario {                                                                          \
    name, kSteps##n, static_cast<int>(std::size(kSteps##n)), kExpect##n,                 \
        static_cast<int>(std::size(kExpect##n))                                          \
  }

const IntScenario kIntScenarios[] = {
    KELLIB_SCENARIO("test1", 1),   KELLIB_SCENARIO("test2", 2),   KELLIB_SCENARIO("test3", 3),
    KELLIB_SCENARIO("test4", 4),   KELLIB_SCENARIO("test5", 5),   KELLIB_SCENARIO("test6", 6),
    KELLIB_SCENARIO("test7", 7),   KELLIB_SCENARIO("test8", 8),   KELLIB_SCENARIO("test9", 9),
    KELLIB_SCENARIO("test10", 10), KELLIB_SCENARIO("test11", 11), KELLIB_SCENARIO("test12", 12),
    KELLIB_SCENARIO("test13", 13), KELLIB_SCENARIO("test14", 14), KELLIB_SCENARIO("test15", 15),
    KELLIB_SCENARIO("test16", 16),
};

#undef KELLIB_SCENARIO

// Entry 0 is the number of passed tests and entry 1 the number of failed ones.
void PrintSummary(const int* testCounters) {
  if (testCounters[1] == 0)
    std::printf("\n     Success: All %d tests passed\n\n", testCounters[0]);
  else
    std::printf("\n     %d test(s) passed, %d test(s) FAILED\n\n", testCounters[0],
                testCounters[1]);
}

}  // namespace

// Runs on this very map and discards its contents. The result is returned whether or not bDoDebug
// is set; only the printing depends on it.
template <>
bool FreeSpaceT<std::int64_t, char>::RunSelfTest() {
  int testCounters[2] = {0, 0};
  for (const IntScenario& sc : kIntScenarios) {
    Clear();
    if (bDoDebug) std::printf("****************** %s ******************\n", sc.name);
    for (int t = 0; t < sc.nSteps; ++t) {
      specifySlice(sc.steps[t].type, sc.steps[t].pos, sc.steps[t].size);
      if (bDoDebug) printMap();
    }
    // Checked once per scenario, after its last step, so intermediate maps are only seen in the
    // debug print.
    CheckMap(sc.name, sc.expected, sc.nExpected, testCounters);
  }
  if (bDoDebug) PrintSummary(testCounters);
  return testCounters[1] == 0;
}

template <>
bool FreeSpaceT<double, StringBase<char>>::RunSelfTest() {
  int testCounters[2] = {0, 0};
  const StringBase<char> l2("L2"), m0("M0"), s1("S1");
  const HeightMapSlice steps[] = {{l2, 0, 8.6}, {m0, 8.6, 63.6}, {s1, 9, 10}, {s1, 10, 11}};
  // M0 spans 8.6 to 72.2. The S1 slices 9 to 19 and 10 to 21 join into 9 to 21, size 12, which
  // splits M0 into 0.4 before and 51.2 after.
  const HeightMapSlice expected[] = {{l2, 0, 8.6}, {m0, 8.6, 0.4}, {s1, 9, 12}, {m0, 21, 51.2}};
  RunTest("test1", steps, static_cast<int>(std::size(steps)));
  CheckMap("test1", expected, static_cast<int>(std::size(expected)), testCounters);
  if (bDoDebug) PrintSummary(testCounters);
  return testCounters[1] == 0;
}

}  // namespace KelLib
