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
// Writes:
//   specifySlice(type, pos, size)   write a range. Raises KelExpRange, before
//                                   any change, for a negative size, a
//                                   not-a-number position or size, and a
//                                   write whose result cannot be represented:
//                                   beyond the 64-bit axis (integer map), or
//                                   a position, size or end that would be
//                                   not-a-number (height map: infinite
//                                   positions and sizes are accepted, but not
//                                   for example a slice from -inf of size
//                                   +inf, nor a write that takes inf - inf).
//   Clear()                         removes every slice.
//
// Reads (n slices, k slices reported, t types present):
//   slices()            the slices in ascending `pos` order, read only:
//                       Length(), [i] (O(log n)), forward iteration (O(1) per
//                       step). Elements are `SliceRef`s: `size`, `pos` and a
//                       reference `type`, valid until the next write.
//   TypeAt(pos)         the first slice holding pos (pos <= p < pos + size),
//                       or none. O(log n).
//   SlicesIn(pos, size) the slices overlapping [pos, pos + size) (a slice s
//                       with s.pos < pos + size and s.pos + s.size > pos), in
//                       map order, as a range (Length() counts them: O(k)).
//                       O(log n + k).
//   FindFirst(type, minSize, from)
//                       the first slice of `type` with size >= minSize that
//                       starts at or after `from`, or none; what an allocator
//                       asks ("the first free range of 4096"). O(log n) when
//                       no subtree holds more than four types; writes mark
//                       the summaries it reads stale, and the next query
//                       rebuilds those it needs (each at most once).
//   TotalSize(type)     the sum of the sizes of the slices of `type`: exact
//                       in the integer map (an unsigned 64-bit total), the
//                       correctly rounded sum within about 1e-30 relative in
//                       the height map (+inf when a size is infinite). O(1)
//                       (integer map) or O(t).
//   Queries raise KelExpRange for a not-a-number argument, a negative size
//   and a range whose end is not-a-number.
//
// Self-check and debug:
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
// Printing: `os << slice` writes Slice('a', 1000, 1000) with the shortest
// digits that read back as the same value (std::formatter too, where the
// standard library has <format>).
//
// Guarantees: a write either completes or leaves the map exactly as it was
// (types are registered and all storage is reserved before anything
// changes). Its result is bit for bit that of a scan from the first slice,
// including the tolerant comparisons of the height map. The slices live in a
// B+-tree (freespace/detail/SliceTree.h); a write finds the first slice it can touch
// through the largest starts and ends kept per subtree, so it costs O(log n)
// plus the slices it overwrites. The height map keeps each distinct type text
// once; its slices refer to it, so no write copies or moves a string.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#if __has_include(<version>)
#include <version>
#endif
#if defined(__cpp_lib_format)
#include <format>
#endif

#include <kellib/Kel/KelExceptions.h>
#include <kellib/datastruct/Array.h>
#include <kellib/datastruct/Ordering.h>
#include <kellib/datastruct/StringBase.h>
#include <kellib/freespace/detail/SliceTree.h>

namespace KelLib {

template <class PosT, class TypeT>
struct SliceT {
  PosT size;
  PosT pos;
  TypeT type;

  constexpr SliceT() : size(), pos(), type() {}
  constexpr SliceT(const TypeT& sliceType, PosT slicePos, PosT sliceSize)
      : size(sliceSize), pos(slicePos), type(sliceType) {}
};

// A slice as a map shows it: copies of size and pos, the type by reference
// into the map (valid until the next write).
template <class PosT, class TypeT>
struct SliceRef {
  PosT size;
  PosT pos;
  const TypeT& type;

  // A slice of its own (copies the type).
  operator SliceT<PosT, TypeT>() const { return SliceT<PosT, TypeT>(type, pos, size); }
};

namespace detail {

// How a position type is compared and combined. Integer positions compare
// exactly; heights compare equal within DoCompare's relative tolerance.
template <class PosT>
struct PositionRules;

template <>
struct PositionRules<std::int64_t> {
  static constexpr bool exactEquality = true;
  static bool Eq(std::int64_t a, std::int64_t b) noexcept { return a == b; }
  static bool IsNaN(std::int64_t) noexcept { return false; }
  // Overflow would be undefined behaviour: such a write is refused instead.
  static bool Add(std::int64_t a, std::int64_t b, std::int64_t& r) noexcept {
    return !__builtin_add_overflow(a, b, &r);
  }
  static bool Sub(std::int64_t a, std::int64_t b, std::int64_t& r) noexcept {
    return !__builtin_sub_overflow(a, b, &r);
  }
  static std::int64_t Below(std::int64_t a) noexcept { return a; }
};

template <>
struct PositionRules<double> {
  static constexpr bool exactEquality = false;
  static bool Eq(double a, double b) noexcept { return DoCompare<double>(a, b); }
  static bool IsNaN(double v) noexcept { return std::isnan(v); }
  // Infinite results are fine; a not-a-number one would make slices that
  // no comparison can place.
  static bool Add(double a, double b, double& r) noexcept {
    r = a + b;
    return !std::isnan(r);
  }
  static bool Sub(double a, double b, double& r) noexcept {
    r = a - b;
    return !std::isnan(r);
  }
  // A value at or below every b with DoCompare(a, b): DoCompare's 1e-15 is
  // relative to b, or absolute when one operand is 0; the factors leave room
  // for the rounding of its subtraction and division. An infinite a equals
  // nothing.
  static double Below(double a) noexcept {
    return std::isfinite(a) ? a - (4e-15 * std::fabs(a) + 2e-15) : a;
  }
};

// The types of a map. The integer map's type is its own key. The height map
// keeps each distinct text once, with a 32-bit key, and sums the sizes per
// type.
template <class TypeT>
class TypeTable;

template <>
class TypeTable<char> {
 public:
  using Key = char;
  using Total = std::uint64_t;

  static bool Find(char type, Key& key) noexcept {
    key = type;
    return true;
  }
  static Key Register(char type) noexcept { return type; }
  static const char& TypeOf(const Key& key) noexcept { return key; }
  void Add(Key key, std::int64_t size) noexcept { sums_[Index(key)] += static_cast<Total>(size); }
  void Remove(Key key, std::int64_t size) noexcept {
    sums_[Index(key)] -= static_cast<Total>(size);
  }
  Total Sum(Key key) const noexcept { return sums_[Index(key)]; }
  void Clear() noexcept {
    for (Total& t : sums_) t = 0;
  }

 private:
  static unsigned Index(char c) noexcept { return static_cast<unsigned char>(c); }
  Total sums_[256] = {};
};

template <>
class KELLIB_API TypeTable<StringBase<char>> {
 public:
  using Key = std::uint32_t;
  using Total = double;

  TypeTable() noexcept = default;
  TypeTable(const TypeTable& other);
  TypeTable& operator=(const TypeTable&) = delete;
  TypeTable(TypeTable&& other) noexcept { Take(other); }
  TypeTable& operator=(TypeTable&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  ~TypeTable() { Release(); }

  // The key of a text already held.
  bool Find(const StringBase<char>& type, Key& key) const noexcept;
  // The key of the text, held from now on (a copy is made when it is new:
  // KelExpNoMem leaves the table as it was).
  Key Register(const StringBase<char>& type);
  const StringBase<char>& TypeOf(Key key) const noexcept { return texts_[key]; }

  void Add(Key key, double size) noexcept;
  void Remove(Key key, double size) noexcept;
  double Sum(Key key) const noexcept;
  // The running sum went beyond the double range; only a fresh sum is right.
  bool SumNeedsRescan(Key key) const noexcept { return stats_[key].overflow; }
  // Forgets the sums and counts; the texts stay for reuse.
  void Clear() noexcept;

 private:
  struct Stats {
    std::uint64_t count;     // slices of the type
    std::uint64_t infinite;  // of them with an infinite size
    double hi, lo;           // the finite sizes, summed as a double-double
    bool overflow;
  };
  void Take(TypeTable& other) noexcept;
  void Release() noexcept;
  void Grow();

  StringBase<char>* texts_ = nullptr;
  Stats* stats_ = nullptr;
  std::uint32_t n_ = 0;
  std::uint32_t room_ = 0;
};

// Text of a slice, "Slice('t', pos, size)" with shortest round-trip digits.
KELLIB_API void AppendSliceText(std::string& out, std::string_view type, std::int64_t pos, std::int64_t size);
KELLIB_API void AppendSliceText(std::string& out, std::string_view type, double pos, double size);

inline std::string_view TypeText(const char& c) noexcept { return std::string_view(&c, 1); }
inline std::string_view TypeText(const StringBase<char>& s) noexcept { return s.View(); }

}  // namespace detail

template <class PosT, class TypeT>
std::ostream& operator<<(std::ostream& os, const SliceRef<PosT, TypeT>& s) {
  std::string text;
  detail::AppendSliceText(text, detail::TypeText(s.type), s.pos, s.size);
  return os << text;
}

template <class PosT, class TypeT>
std::ostream& operator<<(std::ostream& os, const SliceT<PosT, TypeT>& s) {
  return os << SliceRef<PosT, TypeT>{s.size, s.pos, s.type};
}

template <class PosT, class TypeT>
class FreeSpaceT {
 public:
  using Slice = SliceT<PosT, TypeT>;
  using Ref = SliceRef<PosT, TypeT>;
  using Position = PosT;
  using SliceType = TypeT;

  static constexpr bool kIsIntegerMap =
      std::is_same_v<PosT, std::int64_t> && std::is_same_v<TypeT, char>;
  static constexpr bool kIsHeightMap = std::is_same_v<PosT, double>;

 private:
  using Types = detail::TypeTable<TypeT>;
  using Key = typename Types::Key;
  using Tree = detail::SliceTree<PosT, Key>;
  using Record = typename Tree::Record;
  using Cursor = typename Tree::Cursor;
  using Leaf = typename Tree::Leaf;
  using Inner = typename Tree::Inner;

 public:
  using Total = typename Types::Total;

  // Read by the self-check only.
  bool bDoDebug = false;

  // The slices in order, read only.
  class SliceList {
   public:
    class Iterator {
     public:
      using iterator_concept = std::forward_iterator_tag;
      using iterator_category = std::input_iterator_tag;
      using value_type = Slice;
      using difference_type = std::ptrdiff_t;
      using reference = Ref;

      Iterator() noexcept = default;
      Ref operator*() const noexcept { return map_->RefAt(c_); }
      Iterator& operator++() noexcept {
        Tree::Next(c_);
        return *this;
      }
      Iterator operator++(int) noexcept {
        Iterator old = *this;
        ++*this;
        return old;
      }
      bool operator==(const Iterator& o) const noexcept {
        return c_.leaf == o.c_.leaf && c_.off == o.c_.off;
      }

     private:
      friend class FreeSpaceT;
      Iterator(const FreeSpaceT* map, Cursor c) noexcept : map_(map), c_(c) {}
      const FreeSpaceT* map_ = nullptr;
      Cursor c_;
    };

    unsigned Length() const noexcept { return map_->tree_.Size(); }
    Ref operator[](unsigned i) const noexcept { return map_->RefAt(map_->tree_.At(i)); }
    Iterator begin() const noexcept {
      return Iterator(map_, Cursor{map_->tree_.FirstLeaf(), 0});
    }
    Iterator end() const noexcept { return Iterator(map_, Cursor{}); }

   private:
    friend class FreeSpaceT;
    explicit SliceList(const FreeSpaceT* map) noexcept : map_(map) {}
    const FreeSpaceT* map_;
  };

  // The slices of SlicesIn, in order.
  class SliceRange {
   public:
    class Iterator {
     public:
      using iterator_concept = std::forward_iterator_tag;
      using iterator_category = std::input_iterator_tag;
      using value_type = Slice;
      using difference_type = std::ptrdiff_t;
      using reference = Ref;

      Iterator() noexcept = default;
      Ref operator*() const noexcept { return range_->map_->RefAt(c_); }
      Iterator& operator++() noexcept {
        if (c_.leaf == range_->last_.leaf && c_.off == range_->last_.off) {
          c_ = Cursor{};
          return *this;
        }
        Tree::Next(c_);
        Settle();
        return *this;
      }
      Iterator operator++(int) noexcept {
        Iterator old = *this;
        ++*this;
        return old;
      }
      bool operator==(const Iterator& o) const noexcept {
        return c_.leaf == o.c_.leaf && c_.off == o.c_.off;
      }

     private:
      friend class SliceRange;
      Iterator(const SliceRange* range, Cursor c) noexcept : range_(range), c_(c) {}
      // Passes the slices between the first and the last overlapping one
      // that do not overlap (only a height map's neighbours that overlap
      // each other can leave such).
      void Settle() noexcept {
        while (!range_->map_->Overlaps(c_, range_->pos_, range_->end_)) Tree::Next(c_);
      }
      const SliceRange* range_ = nullptr;
      Cursor c_;
    };

    Iterator begin() const noexcept { return Iterator(this, first_); }
    Iterator end() const noexcept { return Iterator(); }
    unsigned Length() const noexcept {
      unsigned n = 0;
      for (Iterator it = begin(); it != end(); ++it) ++n;
      return n;
    }

   private:
    friend class FreeSpaceT;
    SliceRange(const FreeSpaceT* map, Cursor first, Cursor last, PosT pos, PosT end) noexcept
        : map_(map), first_(first), last_(last), pos_(pos), end_(end) {}
    const FreeSpaceT* map_;
    Cursor first_, last_;
    PosT pos_, end_;
  };

  FreeSpaceT() = default;
  // A copy holds the same slices and flag; the scratch storage of writes is
  // not part of a map's value and is not copied.
  FreeSpaceT(const FreeSpaceT& other);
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

  SliceList slices() const noexcept { return SliceList(this); }

  void Clear() noexcept {
    tree_.Clear();
    types_.Clear();
  }

  void specifySlice(const TypeT& type, PosT pos, PosT size);

  std::optional<Ref> TypeAt(PosT pos) const;
  SliceRange SlicesIn(PosT pos, PosT size) const;
  std::optional<Ref> FindFirst(const TypeT& type, PosT minSize, PosT from) const;
  Total TotalSize(const TypeT& type) const;

  // Bytes of storage the slices take (nodes of the tree, spare ones
  // included), for comparisons of memory per slice.
  std::size_t StorageBytes() const noexcept { return tree_.Bytes(); }
  // The storage's own consistency check, for tests: empty when it holds.
  const char* CheckStorage() const noexcept { return tree_.CheckStructure(); }

  void printMap() const
    requires kIsIntegerMap;

  void RunTest(const char* name, const Slice* ptests, int nTests)
    requires kIsHeightMap;

  // Returns true when the map matches the expected slices.
  bool CheckMap(const char* name, const Slice* ptests, int nTests, int* testCounters);

  bool RunSelfTest();

 private:
  using Rules = detail::PositionRules<PosT>;

  static bool Overlaps(const Cursor& c, PosT pos, PosT end) noexcept {
    return c.leaf->pos[c.off] < end && Tree::End(c.leaf, c.off) > pos;
  }
  Ref RefAt(const Cursor& c) const noexcept {
    return Ref{c.leaf->size[c.off], c.leaf->pos[c.off], types_.TypeOf(c.leaf->key[c.off])};
  }

  [[noreturn]] static void RangeError(const char* what, int line) {
    throw KelExpRange(what, line, KELLIB_FILE);
  }
  static PosT CheckedAdd(PosT a, PosT b, int line) {
    PosT r;
    if (!Rules::Add(a, b, r)) RangeError("specifySlice: the result cannot be represented", line);
    return r;
  }
  static PosT CheckedSub(PosT a, PosT b, int line) {
    PosT r;
    if (!Rules::Sub(a, b, r)) RangeError("specifySlice: the result cannot be represented", line);
    return r;
  }

  void FirstTouched(PosT pos, PosT end);
  Cursor FirstEndingAfter(PosT pos) const;

  // ---- the plan: a view of the slices with the window [a_, next_) of
  // existing slices replaced by work_.
  unsigned VCount() const noexcept { return tree_.Size() - (next_ - a_) + work_.Length(); }
  void PullBack() {
    work_.Append(Tree::Get(nextCur_));
    Tree::Next(nextCur_);
    ++next_;
  }
  void InsertWork(unsigned vi, const Record& e) { work_.InsertAt(static_cast<int>(vi - a_), e); }
  void RemoveWork(unsigned vi) { work_.Remove(static_cast<int>(vi - a_), 1); }
  Cursor Before(Cursor c) const noexcept {
    if (c.leaf == nullptr) return Cursor{tree_.LastLeaf(), tree_.LastLeaf()->count - 1};
    Tree::Prev(c);
    return c;
  }

  void _specifySlice(Key key, PosT& pos, PosT& size, unsigned& i);
  void PlanJoins(Key key, unsigned i);
  void Commit();

  Tree tree_;
  Types types_;

  // Scratch of one write, kept to reuse its storage.
  Array<Record> work_;
  unsigned a_ = 0;
  unsigned next_ = 0;
  Cursor aCur_;
  Cursor nextCur_;
};

using IntSlice = SliceT<std::int64_t, char>;
using HeightMapSlice = SliceT<double, StringBase<char>>;
using IntFreeSpaceMap = FreeSpaceT<std::int64_t, char>;
using HeightFreeSpaceMap = FreeSpaceT<double, StringBase<char>>;

// The built-in scenarios live in FreeSpace.cpp.
template <>
KELLIB_API bool FreeSpaceT<std::int64_t, char>::RunSelfTest();
template <>
KELLIB_API bool FreeSpaceT<double, StringBase<char>>::RunSelfTest();

// ---------------------------------------------------------------------------

template <class PosT, class TypeT>
FreeSpaceT<PosT, TypeT>::FreeSpaceT(const FreeSpaceT& other)
    : bDoDebug(other.bDoDebug), types_(other.types_) {
  for (Cursor c{other.tree_.FirstLeaf(), 0}; c.leaf != nullptr; Tree::Next(c))
    tree_.Append(Tree::Get(c));
}

// Sets a_ (and aCur_) to the index at which a scan from the first slice
// would first do more than pass a slice by. The scan passes s exactly when
// none of its cases but the continue of D0 applies; a slice it does not pass
// starts at or above Below(pos) or ends after pos, so only subtrees whose
// largest start or end says so are visited.
template <class PosT, class TypeT>
void FreeSpaceT<PosT, TypeT>::FirstTouched(PosT pos, PosT end) {
  const PosT low = Rules::Below(pos);
  auto nodeTest = [&](const Inner* n, unsigned j) {
    return n->maxPos[j] >= low || n->maxEnd[j] > pos;
  };
  auto touches = [&](const Leaf* l, unsigned k) {
    const PosT spos = l->pos[k];
    const PosT send = Tree::End(l, k);
    if (!(spos >= low || send > pos)) return false;
    if (Rules::Eq(pos, spos)) return true;
    if (!(end > spos) && (Rules::Eq(end, spos) || spos > end)) return true;
    if (pos < spos) return true;
    return !(pos >= send || pos <= spos);
  };
  Cursor c;
  // Exact positions keep slices in order without overlap: starts and ends
  // never decrease, nor do the bounds of neighbouring subtrees.
  if (tree_.template Search<Rules::exactEquality>(nodeTest, touches, c)) {
    aCur_ = c;
    a_ = tree_.IndexOf(c);
  } else {
    aCur_ = Cursor{};
    a_ = tree_.Size();
  }
}

// The scan of the first stage, on the plan. At the top of the loop the scan
// index is always just past the window, so the pulled entry is the next
// existing slice.
template <class PosT, class TypeT>
void FreeSpaceT<PosT, TypeT>::_specifySlice(Key key, PosT& pos, PosT& size, unsigned& i) {
  const PosT end = pos + size;  // validated by the caller
  i = a_;
  while (i < VCount()) {
    PullBack();
    const unsigned w = i - a_;
    Record& s = work_[w];
    const PosT spos = s.pos;
    const PosT send = s.pos + s.size;
    const bool sameType = s.key == key;
    if (Rules::Eq(pos, spos)) {
      if (Rules::Eq(size, s.size)) {  // A1
        if (!sameType) s.key = key;
        return;
      }
      if (end <= send) {  // A2
        if (sameType) return;
        s.size = CheckedSub(send, end, __LINE__);
        s.pos = end;
        InsertWork(i, Record{size, pos, key});
        return;
      }
      RemoveWork(i);  // A3
      continue;
    }
    if (!(end > spos) && (Rules::Eq(end, spos) || spos > end)) {  // B
      InsertWork(i, Record{size, pos, key});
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
        InsertWork(i, Record{size, pos, key});
        return;
      }
      RemoveWork(i);
      if (Rules::Eq(end, send)) {  // C2
        InsertWork(i, Record{size, pos, key});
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
      InsertWork(i, Record{size, pos, key});
      return;
    }
    if (end < send) {  // D2
      if (sameType) return;
      const Record front{CheckedSub(pos, spos, __LINE__), spos, s.key};
      s.size = CheckedSub(send, end, __LINE__);
      s.pos = end;
      InsertWork(i, front);
      ++i;
      InsertWork(i, Record{size, pos, key});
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
  work_.Append(Record{size, pos, key});
}

// The joins of the second stage, on the plan. `i` is the plan index of the
// slice that holds the written range.
template <class PosT, class TypeT>
void FreeSpaceT<PosT, TypeT>::PlanJoins(Key key, unsigned i) {
  const PosT pos = work_[i - a_].pos;
  const PosT size = work_[i - a_].size;
  if (i > 0) {
    const bool prevInWindow = i - 1 >= a_;
    Cursor pc{};
    Record prev;
    if (prevInWindow) {
      prev = work_[i - 1 - a_];
    } else {
      pc = Before(aCur_);
      prev = Tree::Get(pc);
    }
    if (Rules::Eq(CheckedAdd(prev.pos, prev.size, __LINE__), pos) && prev.key == key) {
      if (!prevInWindow) {
        work_.InsertAt(0, prev);
        --a_;
        aCur_ = pc;
      }
      RemoveWork(i);
      work_[i - 1 - a_].size = CheckedAdd(prev.size, size, __LINE__);
      --i;
    }
  }
  if (i + 1 < VCount()) {
    const bool nextInWindow = i + 1 - a_ < work_.Length();
    const Record next = nextInWindow ? work_[i + 1 - a_] : Tree::Get(nextCur_);
    if (Rules::Eq(next.pos, CheckedAdd(pos, size, __LINE__)) && next.key == key) {
      work_[i - a_].size = CheckedAdd(work_[i - a_].size, next.size, __LINE__);
      if (nextInWindow) {
        RemoveWork(i + 1);
      } else {
        Tree::Next(nextCur_);  // the successor leaves the map with the window
        ++next_;
      }
    }
  }
}

// Replaces the window [a_, next_) by the plan's entries. Everything that can
// fail (room for the slices) is done before the first slice changes; what
// follows cannot fail.
template <class PosT, class TypeT>
void FreeSpaceT<PosT, TypeT>::Commit() {
  const unsigned k = work_.Length();
  const unsigned removed = next_ - a_;

  if (k == removed) {  // a write that changes nothing needs no storage
    bool same = true;
    Cursor c = aCur_;
    for (unsigned t = 0; t < k && same; ++t, Tree::Next(c)) {
      const Record& e = work_[t];
      const Record s = Tree::Get(c);
      // Bit for bit (0.0 and -0.0 differ).
      same = std::memcmp(&e.pos, &s.pos, sizeof(PosT)) == 0 &&
             std::memcmp(&e.size, &s.size, sizeof(PosT)) == 0 && e.key == s.key;
    }
    if (same) return;
  }

  // Every slice left in the map has an end that later writes can compute.
  for (unsigned t = 0; t < k; ++t) CheckedAdd(work_[t].pos, work_[t].size, __LINE__);

  if (!tree_.FitsInLeaf(aCur_, removed, k)) tree_.Reserve(k);
  // Point of no failure.
  Cursor c = aCur_;
  for (unsigned t = 0; t < removed; ++t, Tree::Next(c))
    types_.Remove(c.leaf->key[c.off], c.leaf->size[c.off]);
  for (unsigned t = 0; t < k; ++t) types_.Add(work_[t].key, work_[t].size);
  tree_.Replace(aCur_, a_, removed, k == 0 ? nullptr : &work_[0], k);
}

template <class PosT, class TypeT>
void FreeSpaceT<PosT, TypeT>::specifySlice(const TypeT& type, PosT pos, PosT size) {
  if (Rules::IsNaN(pos) || Rules::IsNaN(size))
    RangeError("specifySlice: position or size is not a number", __LINE__);
  if (size < PosT()) RangeError("specifySlice: size is negative", __LINE__);
  const PosT end = CheckedAdd(pos, size, __LINE__);

  // The type is held before planning: it may be the map's own text, which
  // the write could otherwise take away.
  const Key key = types_.Register(type);
  FirstTouched(pos, end);
  nextCur_ = aCur_;
  next_ = a_;
  work_.SetLogicalLength(0);
  unsigned i = 0;
  _specifySlice(key, pos, size, i);
  PlanJoins(key, i);
  Commit();
}

// ---------------------------------------------------------------------------
// Queries

template <class PosT, class TypeT>
typename FreeSpaceT<PosT, TypeT>::Cursor FreeSpaceT<PosT, TypeT>::FirstEndingAfter(
    PosT pos) const {
  Cursor c;
  auto nodeTest = [&](const Inner* n, unsigned j) { return n->maxEnd[j] > pos; };
  auto sliceTest = [&](const Leaf* l, unsigned k) { return Tree::End(l, k) > pos; };
  if (!tree_.template Search<Rules::exactEquality>(nodeTest, sliceTest, c)) c = Cursor{};
  return c;
}

template <class PosT, class TypeT>
auto FreeSpaceT<PosT, TypeT>::TypeAt(PosT pos) const -> std::optional<Ref> {
  if (Rules::IsNaN(pos)) RangeError("TypeAt: position is not a number", __LINE__);
  if constexpr (Rules::exactEquality) {
    // Slices in order: the first one ending after pos holds it, or none does.
    const Cursor c = FirstEndingAfter(pos);
    if (c.leaf != nullptr && !(c.leaf->pos[c.off] > pos)) return RefAt(c);
    return std::nullopt;
  } else {
    auto nodeTest = [&](const Inner* n, unsigned j) {
      return n->maxEnd[j] > pos && !(n->minPos[j] > pos);
    };
    auto sliceTest = [&](const Leaf* l, unsigned k) {
      return !(l->pos[k] > pos) && Tree::End(l, k) > pos;
    };
    Cursor c;
    if (tree_.Search(nodeTest, sliceTest, c)) return RefAt(c);
    return std::nullopt;
  }
}

template <class PosT, class TypeT>
auto FreeSpaceT<PosT, TypeT>::SlicesIn(PosT pos, PosT size) const -> SliceRange {
  if (Rules::IsNaN(pos) || Rules::IsNaN(size))
    RangeError("SlicesIn: position or size is not a number", __LINE__);
  if (size < PosT()) RangeError("SlicesIn: size is negative", __LINE__);
  PosT end;
  if (!Rules::Add(pos, size, end)) RangeError("SlicesIn: the end cannot be represented", __LINE__);
  // Subtrees that may hold an overlapping slice: one ending after pos and
  // one starting before the end.
  auto nodeTest = [&](const Inner* n, unsigned j) {
    return n->maxEnd[j] > pos && n->minPos[j] < end;
  };
  auto sliceTest = [&](const Leaf* l, unsigned k) {
    return l->pos[k] < end && Tree::End(l, k) > pos;
  };
  Cursor first, last;
  if (!tree_.Search(nodeTest, sliceTest, first)) return SliceRange(this, Cursor{}, Cursor{}, pos, end);
  tree_.SearchLast(nodeTest, sliceTest, last);
  return SliceRange(this, first, last, pos, end);
}

template <class PosT, class TypeT>
auto FreeSpaceT<PosT, TypeT>::FindFirst(const TypeT& type, PosT minSize, PosT from) const
    -> std::optional<Ref> {
  if (Rules::IsNaN(minSize) || Rules::IsNaN(from))
    RangeError("FindFirst: size or position is not a number", __LINE__);
  if (minSize < PosT()) RangeError("FindFirst: size is negative", __LINE__);
  Key key;
  if (!types_.Find(type, key)) return std::nullopt;
  auto nodeTest = [&](Inner* n, unsigned j) {
    return n->maxPos[j] >= from && Tree::TypesOf(n, j).MayHold(key, minSize);
  };
  auto sliceTest = [&](const Leaf* l, unsigned k) {
    return l->key[k] == key && l->size[k] >= minSize && l->pos[k] >= from;
  };
  Cursor c;
  if (tree_.Search(nodeTest, sliceTest, c)) return RefAt(c);
  return std::nullopt;
}

template <class PosT, class TypeT>
auto FreeSpaceT<PosT, TypeT>::TotalSize(const TypeT& type) const -> Total {
  Key key;
  if (!types_.Find(type, key)) return Total();
  if constexpr (kIsHeightMap) {
    if (types_.SumNeedsRescan(key)) {
      // The running sum went past the largest double on the way; a fresh sum
      // decides (a rare case: sizes near the largest double).
      Types fresh;
      const Key k0 = fresh.Register(type);
      for (Cursor c{tree_.FirstLeaf(), 0}; c.leaf != nullptr; Tree::Next(c))
        if (c.leaf->key[c.off] == key) fresh.Add(k0, c.leaf->size[c.off]);
      return fresh.Sum(k0);
    }
  }
  return types_.Sum(key);
}

// ---------------------------------------------------------------------------

template <class PosT, class TypeT>
void FreeSpaceT<PosT, TypeT>::printMap() const
  requires kIsIntegerMap
{
  std::printf("Type   Start addr   End addr     Size\n");
  // Unsigned arithmetic: the total of a map spanning most of the axis, and the
  // last position of an empty slice at the axis start, must not overflow.
  std::uint64_t total = 0;
  const unsigned n = tree_.Size();
  unsigned i = 0;
  for (const Ref s : slices()) {
    total += static_cast<std::uint64_t>(s.size);
    const auto last = static_cast<long long>(static_cast<std::uint64_t>(s.pos) +
                                             static_cast<std::uint64_t>(s.size) - 1u);
    std::printf("%c      %08lld     %08lld     %08lld", s.type, static_cast<long long>(s.pos), last,
                static_cast<long long>(s.size));
    if (++i == n) std::printf("    (%lld)", static_cast<long long>(total));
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

template <class PosT, class TypeT>
bool FreeSpaceT<PosT, TypeT>::CheckMap(const char* name, const Slice* ptests, int nTests,
                                       int* testCounters) {
  bool passed = static_cast<int>(tree_.Size()) == nTests;
  {
    int t = 0;
    for (auto it = slices().begin(); passed && t < nTests; ++it, ++t) {
      const Ref s = *it;
      passed = Rules::Eq(ptests[t].pos, s.pos) && Rules::Eq(ptests[t].size, s.size) &&
               ptests[t].type == s.type;
    }
  }
  ++testCounters[passed ? 0 : 1];
  if (!passed && bDoDebug) {
    using detail::AppendSliceText;
    using detail::TypeText;
    std::string found, expected;
    for (const Ref s : slices()) {
      if (!found.empty()) found += ",";
      AppendSliceText(found, TypeText(s.type), s.pos, s.size);
    }
    for (int t = 0; t < nTests; ++t) {
      if (t > 0) expected += ",";
      AppendSliceText(expected, TypeText(ptests[t].type), ptests[t].pos, ptests[t].size);
    }
    std::printf("Test '%s' failed - expected:\n", name);
    std::printf("     %.*s\n", static_cast<int>(expected.size()), expected.data());
    std::printf("found:\n");
    std::printf("     %.*s\n", static_cast<int>(found.size()), found.data());
  }
  return passed;
}

}  // namespace KelLib

#if defined(__cpp_lib_format)
// std::format("{}", slice) gives the text of operator<<.
template <class PosT, class TypeT>
struct std::formatter<KelLib::SliceRef<PosT, TypeT>> : std::formatter<std::string_view> {
  template <class Context>
  auto format(const KelLib::SliceRef<PosT, TypeT>& s, Context& ctx) const {
    std::string text;
    KelLib::detail::AppendSliceText(text, KelLib::detail::TypeText(s.type),
                                              s.pos, s.size);
    return std::formatter<std::string_view>::format(text, ctx);
  }
};
template <class PosT, class TypeT>
struct std::formatter<KelLib::SliceT<PosT, TypeT>> : std::formatter<KelLib::SliceRef<PosT, TypeT>> {
  template <class Context>
  auto format(const KelLib::SliceT<PosT, TypeT>& s, Context& ctx) const {
    return std::formatter<KelLib::SliceRef<PosT, TypeT>>::format(
        KelLib::SliceRef<PosT, TypeT>{s.size, s.pos, s.type}, ctx);
  }
};
#endif
