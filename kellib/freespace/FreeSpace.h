#pragma once
// Free-space maps: ordered maps of typed intervals ("slices") over an axis.
//
//   KelLib::IntFreeSpaceMap     FreeSpaceT<std::int64_t, char>
//   KelLib::HeightFreeSpaceMap  FreeSpaceT<double, StringBase<char>>
//
// A slice (`SliceT`: fields `size`, `pos`, `type`, built from (type, pos,
// size)) covers the half-open range [pos, pos + size). Writing a range with
// `specifySlice(type, pos, size)` overwrites whatever the range held: slices
// it overlaps are trimmed, split or removed, the new slice is inserted and is
// joined with a neighbour of the same type that touches it. Positions no write
// ever covered belong to no slice.
//
// Public API:
//   specifySlice(type, pos, size)   write a range. Raises KelExpRange, before
//                                   any change, for a negative size, for a
//                                   position or size that is not a finite
//                                   number (height map), and when the result
//                                   cannot be represented in the position
//                                   type (an end beyond the axis).
//   slices()                        the slices in ascending `pos` order, read
//                                   only: slices().Length(), slices()[i].
//   Clear()                         removes every slice.
//   bDoDebug                        when set, RunSelfTest and CheckMap write
//                                   their trace and reports to standard
//                                   output. specifySlice never prints.
//   RunSelfTest()                   replays the built-in scenarios on this
//                                   map (its slices are replaced by the last
//                                   scenario's) and returns true when all pass.
//   CheckMap(name, expected, n, counters)  compares the map with n expected
//                                   slices, counts the outcome in counters[0]
//                                   (passed) or counters[1] (failed).
//   printMap()                      integer map only: the slice table on
//                                   standard output.
//   RunTest(name, steps, n)         height map only: clears the map and
//                                   writes n steps.
//
// Guarantees: a write either completes or leaves the map exactly as it was
// (the new type is copied and all room is reserved before anything changes).
// A write finds the first slice it can touch by binary search, so it costs
// O(log n) comparisons plus the slices it overwrites and one block move; the
// result is the same as that of a scan from the first slice, including the
// tolerant comparisons of the height map. (A height map can hold neighbours
// whose starts or ends decrease by a few ulps, left by its tolerant joins
// next to slices of size about zero; each such pair costs one more binary
// search. Integer maps never have one.)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <kellib/Kel/KelExceptions.h>
#include <kellib/datastruct/Array.h>
#include <kellib/datastruct/Ordering.h>
#include <kellib/datastruct/StringBase.h>

namespace KelLib {

template <class PosT, class TypeT>
struct SliceT {
  PosT size;
  PosT pos;
  TypeT type;

  constexpr SliceT() : size(), pos(), type() {}
  constexpr SliceT(const TypeT& type, PosT pos, PosT size) : size(size), pos(pos), type(type) {}
};

namespace freespace_detail {

// How a position type is compared and combined. Integer positions compare
// exactly; heights compare equal within DoCompare's relative tolerance.
template <class PosT>
struct PositionRules;

template <>
struct PositionRules<std::int64_t> {
  static constexpr bool exactEquality = true;
  static bool Eq(std::int64_t a, std::int64_t b) noexcept { return a == b; }
  static bool Valid(std::int64_t) noexcept { return true; }
  // Overflow would be undefined behaviour: such a write is refused instead.
  static bool Add(std::int64_t a, std::int64_t b, std::int64_t& r) noexcept {
    return !__builtin_add_overflow(a, b, &r);
  }
  static bool Sub(std::int64_t a, std::int64_t b, std::int64_t& r) noexcept {
    return !__builtin_sub_overflow(a, b, &r);
  }
};

template <>
struct PositionRules<double> {
  static constexpr bool exactEquality = false;
  static bool Eq(double a, double b) noexcept { return DoCompare<double>(a, b); }
  static bool Valid(double v) noexcept { return std::isfinite(v); }
  // An infinite result would later turn into not-a-number slices.
  static bool Add(double a, double b, double& r) noexcept {
    r = a + b;
    return std::isfinite(r);
  }
  static bool Sub(double a, double b, double& r) noexcept {
    r = a - b;
    return std::isfinite(r);
  }
  // Every b with DoCompare(a, b) lies within this distance of a (DoCompare's
  // 1e-15 is relative to b, or absolute when one operand is 0; the factors
  // leave room for the rounding of its subtraction and division).
  static double EqRadius(double a) noexcept { return 4e-15 * std::fabs(a) + 2e-15; }
};

}  // namespace freespace_detail

template <class PosT, class TypeT>
class FreeSpaceT {
 public:
  using Slice = SliceT<PosT, TypeT>;
  using Position = PosT;
  using SliceType = TypeT;

  static constexpr bool kIsIntegerMap =
      std::is_same_v<PosT, std::int64_t> && std::is_same_v<TypeT, char>;
  static constexpr bool kIsHeightMap = std::is_same_v<PosT, double>;

  // Read by the self-check only.
  bool bDoDebug = false;

  FreeSpaceT() = default;
  // A copy holds the same slices and flag; the scratch storage of writes is
  // not part of a map's value and is not copied.
  FreeSpaceT(const FreeSpaceT& other)
      : bDoDebug(other.bDoDebug), slices_(other.slices_), outOfOrder_(other.outOfOrder_) {}
  FreeSpaceT(FreeSpaceT&&) noexcept = default;
  // Strong: on failure this map is unchanged.
  FreeSpaceT& operator=(const FreeSpaceT& other) {
    if (this != &other) {
      FreeSpaceT copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  FreeSpaceT& operator=(FreeSpaceT&&) noexcept = default;
  ~FreeSpaceT() = default;

  const Array<Slice>& slices() const noexcept { return slices_; }

  void Clear() noexcept {
    slices_.Clear();
    outOfOrder_.Clear();
  }

  void specifySlice(const TypeT& type, PosT pos, PosT size);

  void printMap() const
    requires kIsIntegerMap;

  void RunTest(const char* name, const Slice* ptests, int nTests)
    requires kIsHeightMap;

  // Returns true when the map matches the expected slices.
  bool CheckMap(const char* name, const Slice* ptests, int nTests, int* testCounters);

  bool RunSelfTest();

 private:
  using Rules = freespace_detail::PositionRules<PosT>;

  // A slice of the write's plan: the type is not copied while planning; it
  // points at the written type or at the type of an existing slice.
  struct Entry {
    PosT size;
    PosT pos;
    const TypeT* type;
  };

  static PosT End(const Slice& s) noexcept { return s.pos + s.size; }
  [[noreturn]] static void RangeError(const char* what, int line) {
    throw KelExpRange(what, line, KELLIB_FILE);
  }
  static PosT CheckedAdd(PosT a, PosT b, int line) {
    PosT r;
    if (!Rules::Add(a, b, r)) RangeError("specifySlice: the result lies beyond the axis", line);
    return r;
  }
  static PosT CheckedSub(PosT a, PosT b, int line) {
    PosT r;
    if (!Rules::Sub(a, b, r)) RangeError("specifySlice: the result lies beyond the axis", line);
    return r;
  }

  // A pair (i, i + 1) is out of order when slice i + 1 starts before slice i
  // or ends before it. The search needs starts and ends to be non-decreasing
  // and nothing more: neighbours that overlap by an ulp, as tolerant writes
  // and rounding leave them in height maps, are still in order. Integer maps
  // never have an out-of-order pair; height maps rarely (a slice of size
  // about zero just after such an overlap).
  bool PairOutOfOrder(unsigned i) const noexcept {
    const Slice& s = slices_[i];
    const Slice& t = slices_[i + 1];
    return !(s.pos <= t.pos && End(s) <= End(t));
  }

  unsigned FirstTouched(PosT pos) const noexcept;

  // ---- the plan: a view of the slices with the window [a_, next_) of
  // existing slices replaced by work_.
  unsigned VCount() const noexcept { return slices_.Length() - (next_ - a_) + work_.Length(); }
  void PullBack() {
    const Slice& s = slices_[next_];
    work_.Append(Entry{s.size, s.pos, &s.type});
    ++next_;
  }
  void InsertWork(unsigned vi, const Entry& e) { work_.InsertAt(static_cast<int>(vi - a_), e); }
  void RemoveWork(unsigned vi) { work_.Remove(static_cast<int>(vi - a_), 1); }

  void _specifySlice(const TypeT& type, PosT& pos, PosT& size, unsigned& i);
  void PlanJoins(const TypeT& type, unsigned i);
  void Commit();
  void UpdateOutOfOrder(unsigned a, unsigned removed, unsigned k) noexcept;

  Array<Slice> slices_;
  // Ascending indexes i of the out-of-order pairs (i, i + 1). Between them
  // starts and ends are non-decreasing, which is what the binary search needs.
  Array<int> outOfOrder_;

  // Scratch of one write, kept to reuse its storage.
  Array<Entry> work_;
  Array<Slice> stage_;
  unsigned a_ = 0;
  unsigned next_ = 0;
};

using IntSlice = SliceT<std::int64_t, char>;
using HeightMapSlice = SliceT<double, StringBase<char>>;
using IntFreeSpaceMap = FreeSpaceT<std::int64_t, char>;
using HeightFreeSpaceMap = FreeSpaceT<double, StringBase<char>>;

// The built-in scenarios live in FreeSpace.cpp.
template <>
bool FreeSpaceT<std::int64_t, char>::RunSelfTest();
template <>
bool FreeSpaceT<double, StringBase<char>>::RunSelfTest();

// ---------------------------------------------------------------------------

// The index at which a scan from the first slice would first do more than
// pass a slice by. For a range of size >= 0 the scan passes slice s exactly
// when s.pos < pos, s ends at or before pos, and not EQ(pos, s.pos); every
// other case of the scan changes or stops at s. Within a run whose starts and
// ends are non-decreasing, the first two conditions hold for a prefix of the
// run, found by binary search. EQ(pos, s.pos) can only hold for slices
// starting within EqRadius below pos, which form the end of that prefix and
// are checked one by one. Runs are searched in order.
template <class PosT, class TypeT>
unsigned FreeSpaceT<PosT, TypeT>::FirstTouched(PosT pos) const noexcept {
  const unsigned n = slices_.Length();
  const unsigned nRuns = outOfOrder_.Length() + 1;
  unsigned runStart = 0;
  for (unsigned r = 0; r < nRuns; ++r) {
    const unsigned runEnd =
        r + 1 < nRuns ? static_cast<unsigned>(outOfOrder_[r]) + 1 : n;  // exclusive
    unsigned lo = runStart, hi = runEnd;
    while (lo < hi) {
      const unsigned mid = lo + (hi - lo) / 2;
      const Slice& s = slices_[mid];
      if (s.pos < pos && End(s) <= pos)
        lo = mid + 1;
      else
        hi = mid;
    }
    const unsigned k = lo;
    if constexpr (!Rules::exactEquality) {
      const PosT near = pos - Rules::EqRadius(pos);
      unsigned m = runStart, mhi = k;
      while (m < mhi) {
        const unsigned mid = m + (mhi - m) / 2;
        if (slices_[mid].pos < near)
          m = mid + 1;
        else
          mhi = mid;
      }
      for (; m < k; ++m)
        if (Rules::Eq(pos, slices_[m].pos)) return m;
    }
    if (k < runEnd) return k;
    runStart = runEnd;
  }
  return n;
}

// The scan of the first stage, on the plan. At the top of the loop the scan
// index is always just past the window, so `s` is the next existing slice.
template <class PosT, class TypeT>
void FreeSpaceT<PosT, TypeT>::_specifySlice(const TypeT& type, PosT& pos, PosT& size,
                                            unsigned& i) {
  const PosT end = pos + size;  // validated by the caller
  i = a_;
  while (i < VCount()) {
    PullBack();
    const unsigned w = i - a_;
    Entry& s = work_[w];
    const PosT spos = s.pos;
    const PosT send = s.pos + s.size;
    const bool sameType = *s.type == type;
    if (Rules::Eq(pos, spos)) {
      if (Rules::Eq(size, s.size)) {  // A1
        if (!sameType) s.type = &type;
        return;
      }
      if (end <= send) {  // A2
        if (sameType) return;
        s.size = CheckedSub(send, end, __LINE__);
        s.pos = end;
        InsertWork(i, Entry{size, pos, &type});
        return;
      }
      RemoveWork(i);  // A3
      continue;
    }
    if (!(end > spos) && (Rules::Eq(end, spos) || spos > end)) {  // B
      InsertWork(i, Entry{size, pos, &type});
      return;
    }
    if (pos < spos) {
      if (end < send) {  // C1
        if (sameType) {
          s.size = CheckedSub(send, pos, __LINE__);
          s.pos = pos;
          return;
        }
        s.size = CheckedSub(send, end, __LINE__);
        s.pos = end;
        InsertWork(i, Entry{size, pos, &type});
        return;
      }
      RemoveWork(i);
      if (Rules::Eq(end, send)) {  // C2
        InsertWork(i, Entry{size, pos, &type});
        return;
      }
      continue;  // C3
    }
    if (pos >= send || pos <= spos) {  // D0
      ++i;
      continue;
    }
    if (Rules::Eq(end, send)) {  // D1
      if (sameType) return;
      s.size = CheckedSub(pos, spos, __LINE__);
      ++i;
      InsertWork(i, Entry{size, pos, &type});
      return;
    }
    if (end < send) {  // D2
      if (sameType) return;
      const Entry front{CheckedSub(pos, spos, __LINE__), spos, s.type};
      s.size = CheckedSub(send, end, __LINE__);
      s.pos = end;
      InsertWork(i, front);
      ++i;
      InsertWork(i, Entry{size, pos, &type});
      return;
    }
    if (sameType) {  // D3
      size = CheckedAdd(size, CheckedSub(pos, spos, __LINE__), __LINE__);
      pos = spos;
      RemoveWork(i);
      continue;
    }
    s.size = CheckedSub(pos, spos, __LINE__);
    ++i;
  }
  i = VCount();
  work_.Append(Entry{size, pos, &type});
}

// The joins of the second stage, on the plan. `i` is the plan index of the
// slice that holds the written range.
template <class PosT, class TypeT>
void FreeSpaceT<PosT, TypeT>::PlanJoins(const TypeT& type, unsigned i) {
  const PosT pos = work_[i - a_].pos;
  const PosT size = work_[i - a_].size;
  if (i > 0) {
    const bool prevInWindow = i - 1 >= a_;
    const PosT prevPos = prevInWindow ? work_[i - 1 - a_].pos : slices_[a_ - 1].pos;
    const PosT prevSize = prevInWindow ? work_[i - 1 - a_].size : slices_[a_ - 1].size;
    const TypeT& prevType = prevInWindow ? *work_[i - 1 - a_].type : slices_[a_ - 1].type;
    if (Rules::Eq(CheckedAdd(prevPos, prevSize, __LINE__), pos) && prevType == type) {
      if (!prevInWindow) {
        const Slice& p = slices_[a_ - 1];
        work_.InsertAt(0, Entry{p.size, p.pos, &p.type});
        --a_;
      }
      RemoveWork(i);
      work_[i - 1 - a_].size = CheckedAdd(prevSize, size, __LINE__);
      --i;
    }
  }
  if (i + 1 < VCount()) {
    const bool nextInWindow = i + 1 - a_ < work_.Length();
    const Slice* orig = nextInWindow ? nullptr : &slices_[next_];
    const PosT nextPos = nextInWindow ? work_[i + 1 - a_].pos : orig->pos;
    const PosT nextSize = nextInWindow ? work_[i + 1 - a_].size : orig->size;
    const TypeT& nextType = nextInWindow ? *work_[i + 1 - a_].type : orig->type;
    if (Rules::Eq(nextPos, CheckedAdd(pos, size, __LINE__)) && nextType == type) {
      work_[i - a_].size = CheckedAdd(work_[i - a_].size, nextSize, __LINE__);
      if (nextInWindow)
        RemoveWork(i + 1);
      else
        ++next_;  // the successor leaves the map with the window
    }
  }
}

// Replaces the window [a_, next_) by the plan's entries. Everything that can
// fail (copies of types, room for the slices and for the bookkeeping) is done
// before the first slice changes; what follows cannot fail.
template <class PosT, class TypeT>
void FreeSpaceT<PosT, TypeT>::Commit() {
  static_assert(std::is_nothrow_move_assignable_v<Slice>,
                "the slices are moved into place after the point of no failure");
  const unsigned k = work_.Length();
  const unsigned removed = next_ - a_;

  if (k == removed) {  // a write that changes nothing needs no copies
    bool same = true;
    for (unsigned t = 0; t < k && same; ++t) {
      const Entry& e = work_[t];
      const Slice& s = slices_[a_ + t];
      // Bit for bit (0.0 and -0.0 differ) and the slot's own type object.
      same = std::memcmp(&e.pos, &s.pos, sizeof(PosT)) == 0 &&
             std::memcmp(&e.size, &s.size, sizeof(PosT)) == 0 && e.type == &s.type;
    }
    if (same) return;
  }

  for (unsigned t = 0; t < k; ++t) {
    const Entry& e = work_[t];
    CheckedAdd(e.pos, e.size, __LINE__);
  }

  if (stage_.Length() < k) stage_.SetLogicalLength(k);
  for (unsigned t = 0; t < k; ++t) {
    const Entry& e = work_[t];
    Slice& st = stage_[t];
    st.type = *e.type;
    st.pos = e.pos;
    st.size = e.size;
  }
  outOfOrder_.EnsureCapacity(outOfOrder_.Length() + k + 1);

  if (k > removed) {
    const unsigned extra = k - removed;
    const unsigned len = slices_.Length();
    slices_.EnsureCapacity(len + extra);
    // Room is reserved, so opening the gap cannot fail; the slots it opens
    // are overwritten below.
    slices_.OpenGap(next_, extra);
    slices_.SetLogicalLength(len + extra);
  } else if (k < removed) {
    slices_.Remove(static_cast<int>(a_ + k), removed - k);
  }
  // Point of no failure.
  for (unsigned t = 0; t < k; ++t) slices_[a_ + t] = std::move(stage_[t]);
  UpdateOutOfOrder(a_, removed, k);
}

template <class PosT, class TypeT>
void FreeSpaceT<PosT, TypeT>::UpdateOutOfOrder(unsigned a, unsigned removed, unsigned k) noexcept {
  // Pairs (a - 1, a) … (a + removed - 1, a + removed) were replaced by the
  // pairs (a - 1, a) … (a + k - 1, a + k); later pairs shift by k - removed.
  const int shift = static_cast<int>(k) - static_cast<int>(removed);
  const int firstOld = static_cast<int>(a) - 1;
  const int lastOld = static_cast<int>(a + removed) - 1;
  const unsigned len = outOfOrder_.Length();
  unsigned e0 = 0;
  while (e0 < len && outOfOrder_[e0] < firstOld) ++e0;
  unsigned e1 = e0;
  while (e1 < len && outOfOrder_[e1] <= lastOld) ++e1;
  const unsigned n = slices_.Length();
  const int firstNew = std::max(firstOld, 0);
  const int lastNew = std::min(static_cast<int>(a + k) - 1, static_cast<int>(n) - 2);
  unsigned c = 0;
  for (int p = firstNew; p <= lastNew; ++p)
    if (PairOutOfOrder(static_cast<unsigned>(p))) ++c;
  const unsigned tail = len - e1;
  const unsigned dst = e0 + c;
  const unsigned newLen = dst + tail;
  // Room was reserved by Commit, so these length changes allocate nothing.
  if (newLen > len) outOfOrder_.SetLogicalLength(newLen);
  if (dst > e1) {
    for (unsigned t = tail; t-- > 0;) outOfOrder_[dst + t] = outOfOrder_[e1 + t] + shift;
  } else {
    for (unsigned t = 0; t < tail; ++t) outOfOrder_[dst + t] = outOfOrder_[e1 + t] + shift;
  }
  unsigned w = e0;
  for (int p = firstNew; p <= lastNew; ++p)
    if (PairOutOfOrder(static_cast<unsigned>(p))) outOfOrder_[w++] = p;
  outOfOrder_.SetLogicalLength(newLen);
}

template <class PosT, class TypeT>
void FreeSpaceT<PosT, TypeT>::specifySlice(const TypeT& type, PosT pos, PosT size) {
  if (!Rules::Valid(pos) || !Rules::Valid(size))
    RangeError("specifySlice: position or size is not a finite number", __LINE__);
  if (size < PosT()) RangeError("specifySlice: size is negative", __LINE__);
  CheckedAdd(pos, size, __LINE__);

  a_ = next_ = FirstTouched(pos);
  work_.SetLogicalLength(0);
  unsigned i = 0;
  _specifySlice(type, pos, size, i);
  PlanJoins(type, i);
  Commit();
}

template <class PosT, class TypeT>
void FreeSpaceT<PosT, TypeT>::printMap() const
  requires kIsIntegerMap
{
  std::printf("Type   Start addr   End addr     Size\n");
  // Unsigned arithmetic: the total of a map spanning most of the axis, and the
  // last position of an empty slice at the axis start, must not overflow.
  std::uint64_t total = 0;
  const unsigned n = slices_.Length();
  for (unsigned i = 0; i < n; ++i) {
    const Slice& s = slices_[i];
    total += static_cast<std::uint64_t>(s.size);
    const auto last = static_cast<long long>(static_cast<std::uint64_t>(s.pos) +
                                             static_cast<std::uint64_t>(s.size) - 1u);
    std::printf("%c      %08lld     %08lld     %08lld", s.type, static_cast<long long>(s.pos), last,
                static_cast<long long>(s.size));
    if (i + 1 == n) std::printf("    (%lld)", static_cast<long long>(total));
    std::printf("\n");
  }
}

template <class PosT, class TypeT>
void FreeSpaceT<PosT, TypeT>::RunTest(const char* name, const Slice* ptests, int nTests)
  requires kIsHeightMap
{
  Clear();
  if (bDoDebug) std::printf("****************** %s ******************\n", name);
  for (int t = 0; t < nTests; ++t) specifySlice(ptests[t].type, ptests[t].pos, ptests[t].size);
}

namespace freespace_detail {

inline void AppendReportEntry(std::string& out, const SliceT<std::int64_t, char>& s) {
  char buf[96];
  const int n = std::snprintf(buf, sizeof buf, "Slice('%c', %lld, %lld)", s.type,
                              static_cast<long long>(s.pos), static_cast<long long>(s.size));
  out.append(buf, static_cast<std::size_t>(n));
}

// The shortest text that reads back as the same double.
std::string HeightToText(double v);

inline void AppendReportEntry(std::string& out, const SliceT<double, StringBase<char>>& s) {
  out += "Slice('";
  const std::string_view text = s.type.View();
  out.append(text.data(), text.size());
  out += "', ";
  out += HeightToText(s.pos);
  out += ", ";
  out += HeightToText(s.size);
  out += ")";
}

}  // namespace freespace_detail

template <class PosT, class TypeT>
bool FreeSpaceT<PosT, TypeT>::CheckMap(const char* name, const Slice* ptests, int nTests,
                                       int* testCounters) {
  bool passed = static_cast<int>(slices_.Length()) == nTests;
  for (int t = 0; passed && t < nTests; ++t) {
    const Slice& s = slices_[static_cast<unsigned>(t)];
    passed = Rules::Eq(ptests[t].pos, s.pos) && Rules::Eq(ptests[t].size, s.size) &&
             ptests[t].type == s.type;
  }
  ++testCounters[passed ? 0 : 1];
  if (!passed && bDoDebug) {
    std::string found, expected;
    for (unsigned t = 0; t < slices_.Length(); ++t) {
      if (t > 0) found += ",";
      freespace_detail::AppendReportEntry(found, slices_[t]);
    }
    for (int t = 0; t < nTests; ++t) {
      if (t > 0) expected += ",";
      freespace_detail::AppendReportEntry(expected, ptests[t]);
    }
    std::printf("Test '%s' failed - expected:\n", name);
    std::printf("     %.*s\n", static_cast<int>(expected.size()), expected.data());
    std::printf("found:\n");
    std::printf("     %.*s\n", static_cast<int>(found.size()), found.data());
  }
  return passed;
}

}  // namespace KelLib
