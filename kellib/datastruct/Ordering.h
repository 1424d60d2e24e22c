#pragma once
// Sorting routines and comparators behind Array<T>::Sort and SortUnique and
// the point arrays derived from Array<Point3d>.
//
// Comparators are callables `int (const T&, const T&)` returning <0, 0, >0
// (the library's own return -1, 0, +1). Any of these serves:
//   FuncCompare<T>()                         the type's sorting order
//                                            (FuncCompare<Point3d> is
//                                            Point3d::Compare, tolerance 1e-4)
//   ComparisonWithPayloadBase<T, FuncCompare<T>>(fn, payload)
//                                            calls through a function pointer
//   a lambda, e.g. [](const Point3d& a, const Point3d& b) {
//                    return Point3d::CompareWithTolerance(a, b, 1e-9); }
//
// For a class derived from Array<T> the simplest entry points are the
// Array members (they only rearrange storage; set the flags yourself):
//   this->SortByPointerTable(FuncCompare<Point3d>());   // new block of exactly
//                                                       // length slots (two
//                                                       // elements: swapped
//                                                       // in place)
//   this->SortUniqueBy(cmp, UniqueKeepOne);             // unique merge sort
//   this->sorted = true;
// The free functions below are the same routines on raw blocks. Every block
// they allocate comes from ArrayAllocator; when a request is refused they
// raise KelExpNoMem and the caller's elements are left exactly as they were.
#include <kellib/datastruct/ArrayStorage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace KelLib {

// The comparison type of the sorting templates: the default order of T. A
// value type with an order of its own specialises it next to its definition
// (FuncCompare<Point3d>, the tolerant point order, is in GeomEnts/Point3d.h).
template <class T>
struct FuncCompare {
  static int Compare(const T& a, const T& b) noexcept(noexcept(ArrayTraits<T>::Compare(a, b))) {
    return ArrayTraits<T>::Compare(a, b);
  }
  int operator()(const T& a, const T& b) const noexcept(noexcept(Compare(a, b))) {
    return Compare(a, b);
  }
};

// A comparator object carrying a payload and the comparison function to call
// (an array passes its own `compare`); without a function it uses F's order.
template <class T, class F>
class ComparisonWithPayloadBase {
 public:
  using CompareFunction = int (*)(const T&, const T&);

  explicit ComparisonWithPayloadBase(CompareFunction fn = nullptr,
                                     void* payload_ = nullptr) noexcept
      : payload(payload_), function(fn != nullptr ? fn : &F::Compare) {}

  int operator()(const T& a, const T& b) const { return function(a, b); }

  void* payload;
  CompareFunction function;
};

// Relative equality of numbers; only the double form exists.
template <class T>
bool DoCompare(T a, T b) = delete;

// True when a and b agree within a relative 1e-15 (relative to b; no
// division when either is 0; a not-a-number difference gives false).
template <>
inline bool DoCompare<double>(double a, double b) {
  constexpr double relativeTolerance = 1e-15;
  double d = a - b;
  if (a != 0.0 && b != 0.0) d /= b;
  return d < relativeTolerance && -d < relativeTolerance;
}

// Modes of the unique merge sort.
inline constexpr int UniqueKeepAll = 0;  // equal elements are all kept
inline constexpr int UniqueKeepOne = 1;  // one element of each equal group

namespace detail {

// Median of three under cmp; with equal candidates any of them serves.
template <class T, class Comparator>
T* MedianOfThree(T* a, T* b, T* c, const Comparator& cmp) {
  if (cmp(*a, *b) < 0) {
    if (cmp(*b, *c) < 0) return b;
    return cmp(*a, *c) < 0 ? c : a;
  }
  if (cmp(*a, *c) < 0) return a;
  return cmp(*b, *c) < 0 ? c : b;
}

// The pivot: the middle element, or above 200 the median of five elements,
// two of them at random positions (r1 for the high side, r2 for the low).
template <class T, class Comparator>
T* ChoosePivot(T* e, int lo, int hi, const Comparator& cmp) {
  const int n = hi - lo;
  T* mid = e + static_cast<int>((std::int64_t{lo} + hi) / 2);
  if (n <= 200) return mid;
  const int r1 = std::rand();
  const int r2 = std::rand();
  return MedianOfThree(MedianOfThree(e + hi, e + lo, mid, cmp), e + lo + r2 % n, e + hi - r1 % n,
                       cmp);
}

// Hoare partition around a copy of the pivot; returns (i, j). The scans are
// kept inside lo ... hi, which changes nothing for a consistent comparison
// and keeps an inconsistent one (not-a-number doubles) in the block.
template <class T, class Comparator>
std::pair<int, int> Partition(T* e, int lo, int hi, const T& pivot, const Comparator& cmp) {
  using std::swap;
  int i = lo, j = hi;
  while (i <= j) {
    while (i < hi && cmp(e[i], pivot) < 0) ++i;
    while (j > lo && cmp(pivot, e[j]) < 0) --j;
    if (i > j) break;
    swap(e[i], e[j]);
    ++i;
    --j;
  }
  return {i, j};
}

// Merges two runs into `out` (room for p + q); returns the output count.
template <class T, class Comparator>
unsigned MergeRuns(T* left, unsigned p, T* right, unsigned q, T* out, int mode,
                   const Comparator& cmp) {
  unsigned i = 0, j = 0, k = 0;
  auto take = [&](T& element) {
    if (mode == UniqueKeepOne && k > 0 && cmp(element, out[k - 1]) == 0) return;
    out[k++] = std::move(element);
  };
  while (i < p || j < q) {
    if (i >= p) {
      take(right[j++]);
    } else if (j >= q) {
      take(left[i++]);
    } else {
      const int c = cmp(left[i], right[j]);
      if (c < 0) {
        take(left[i++]);
      } else if (c > 0) {
        take(right[j++]);
      } else if (mode == UniqueKeepAll) {
        take(left[i++]);
        take(right[j++]);
      } else {
        ++i;  // the left one is passed over
        take(right[j++]);
      }
    }
  }
  return k;
}

// Fewer than three elements, in place; returns the count.
template <class T, class Comparator>
unsigned SortSmall(T* e, unsigned n, int mode, const Comparator& cmp) {
  if (n < 2) return n;
  const int c = cmp(e[0], e[1]);
  if (c >= 1) {
    using std::swap;
    swap(e[0], e[1]);
  } else if (c == 0 && mode == UniqueKeepOne) {
    return 1;
  }
  return 2;
}

// Sorts the n elements at a; the result starts at a (intoB false) or at b
// (intoB true), b being scratch room of the same size. The split is the
// one of the recursive merge sort (first n / 2, then the rest), so the
// result is the same element for element; the two buffers replace a fresh
// block per merge.
template <class T, class Comparator>
unsigned MergeSortInto(T* a, T* b, unsigned n, bool intoB, int mode, const Comparator& cmp) {
  if (n < 3) {
    const unsigned m = SortSmall(a, n, mode, cmp);
    if (intoB)
      for (unsigned k = 0; k < m; ++k) b[k] = std::move(a[k]);
    return m;
  }
  const unsigned h = n / 2;
  const unsigned p = MergeSortInto(a, b, h, !intoB, mode, cmp);
  const unsigned q = MergeSortInto(a + h, b + h, n - h, !intoB, mode, cmp);
  T* src = intoB ? a : b;
  T* dst = intoB ? b : a;
  return MergeRuns(src, p, src + h, q, dst, mode, cmp);
}

// A block owned until released: `constructed` elements are destroyed and
// the room freed on unwinding.
template <class T>
struct ScopedBlock {
  T* block = nullptr;
  unsigned constructed = 0;
  unsigned slots = 0;
  ScopedBlock() = default;
  ScopedBlock(const ScopedBlock&) = delete;
  ScopedBlock& operator=(const ScopedBlock&) = delete;
  ~ScopedBlock() {
    if (block == nullptr) return;
    ArrayStorage<T>::Destroy(block, constructed);
    ArrayStorage<T>::Free(block, slots);
  }
  T* Release() noexcept { return std::exchange(block, nullptr); }
};

}  // namespace detail

// Insertion sort of lo ... hi: each element moves down while the element
// before it orders after it (> 0). Stable.
template <class T, class Comparator>
void InsertionSort(T* elements, int lo, int hi, const Comparator& cmp) {
  for (int k = lo + 1; k <= hi; ++k) {
    if (!(cmp(elements[k - 1], elements[k]) > 0)) continue;
    T moving(std::move(elements[k]));
    int j = k;
    do {
      elements[j] = std::move(elements[j - 1]);
      --j;
    } while (j > lo && cmp(elements[j - 1], moving) > 0);
    elements[j] = std::move(moving);
  }
}

// Quicksort with a comparison function (a function pointer, or any callable
// giving the same results) over the inclusive range lo ... hi. Index spans
// below 10 go to insertion sort, parts of at most 10 as well.
template <class T, class Comparator>
void QuickSortWithFunction(T* elements, Comparator compare, int hi, int lo) {
  for (;;) {
    if (hi <= lo || hi < 0) return;
    const int n = hi - lo;
    if (n < 10) {
      InsertionSort(elements, lo, hi, compare);
      return;
    }
    const T pivot(*detail::ChoosePivot(elements, lo, hi, compare));
    const auto [i, j] = detail::Partition(elements, lo, hi, pivot, compare);
    if (j - lo > 10)
      QuickSortWithFunction(elements, compare, j, lo);
    else if (lo < j)
      InsertionSort(elements, lo, j, compare);
    if (hi - i > 10) {
      lo = i;  // the right part, without another stack frame
      continue;
    }
    if (i < hi) InsertionSort(elements, i, hi, compare);
    return;
  }
}

// The template quicksort with a comparator object over lo ... hi; parts of
// at most 48 go to insertion sort.
template <class T, class Comparator>
void QuickSortWithComparator(T* elements, int hi, int lo, const Comparator& cmp) {
  for (;;) {
    if (hi <= lo || hi < 1) return;
    const T pivot(*detail::ChoosePivot(elements, lo, hi, cmp));
    const auto [i, j] = detail::Partition(elements, lo, hi, pivot, cmp);
    if (j - lo >= 49)
      QuickSortWithComparator(elements, j, lo, cmp);
    else if (lo < j)
      InsertionSort(elements, lo, j, cmp);
    if (hi - i > 48) {
      lo = i;
      continue;
    }
    if (i < hi) InsertionSort(elements, i, hi, cmp);
    return;
  }
}

// Pointer-table sort of the hi + 1 elements at *data (block of *capacity
// slots): sorts a table of pointers with the template quicksort, then
// copies the elements in order into a new block of exactly hi + 1 slots and
// releases the old block; *data and *capacity are replaced. Two elements
// are swapped in place instead. KelExpNoMem (empty message) when the table
// is refused, the _Allocate error when the new block is; the elements are
// unchanged then.
template <class T, class Comparator>
void PointerTableSort(T** data, int hi, unsigned* capacity, const Comparator& cmp) {
  using Storage = ArrayStorage<T>;
  if (hi < 1) return;
  T* elements = *data;
  if (hi == 1) {
    if (cmp(elements[1], elements[0]) < 0) {
      using std::swap;
      swap(elements[0], elements[1]);
    }
    return;
  }
  const auto count = static_cast<unsigned>(hi) + 1u;
  auto** table =
      static_cast<T**>(ArrayAllocator::Allocate(std::size_t{count} * sizeof(T*), 0, sizeof(T*)));
  if (table == nullptr) throw KelExpNoMem("", __LINE__, KELLIB_FILE);
  for (unsigned k = 0; k < count; ++k) table[k] = elements + k;
  QuickSortWithComparator(table, hi, 0, [&cmp](const T* a, const T* b) { return cmp(*a, *b); });
  T* block = nullptr;
  try {
    block = Storage::Allocate(count, *capacity, __LINE__);
  } catch (...) {
    ArrayAllocator::Free(table, std::size_t{count} * sizeof(T*), sizeof(T*));
    throw;
  }
  if constexpr (Storage::bitwise || std::is_nothrow_move_constructible_v<T>) {
    for (unsigned k = 0; k < count; ++k)
      ::new (static_cast<void*>(block + k)) T(std::move(*table[k]));
  } else {
    unsigned k = 0;
    try {
      for (; k < count; ++k) ::new (static_cast<void*>(block + k)) T(*table[k]);
    } catch (...) {
      Storage::Destroy(block, k);
      Storage::Free(block, count);
      ArrayAllocator::Free(table, std::size_t{count} * sizeof(T*), sizeof(T*));
      throw;
    }
  }
  ArrayAllocator::Free(table, std::size_t{count} * sizeof(T*), sizeof(T*));
  Storage::Release(elements, *capacity);
  *data = block;
  *capacity = count;
}

namespace detail {

// Numbers whose default order is a total order on their bit patterns once
// mapped to unsigned keys: integers of 32 or 64 bits and doubles.
template <class T>
inline constexpr bool RadixSortable =
    (std::is_integral_v<T> && !std::is_same_v<T, bool> && (sizeof(T) == 4 || sizeof(T) == 8)) ||
    std::is_same_v<T, double>;

template <class T>
using RadixKey = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

// The unsigned key whose order is the numeric order of the value (doubles:
// the sign bit flips the others, so -0 comes just before +0).
template <class T>
inline RadixKey<T> ToRadixKey(T value) noexcept {
  using K = RadixKey<T>;
  K k;
  std::memcpy(&k, &value, sizeof k);
  constexpr K top = K{1} << (8 * sizeof(K) - 1);
  if constexpr (std::is_same_v<T, double>)
    return (k & top) != 0 ? ~k : (k | top);
  else if constexpr (std::is_signed_v<T>)
    return k ^ top;
  else
    return k;
}

template <class T>
inline T FromRadixKey(RadixKey<T> k) noexcept {
  using K = RadixKey<T>;
  constexpr K top = K{1} << (8 * sizeof(K) - 1);
  if constexpr (std::is_same_v<T, double>)
    k = (k & top) != 0 ? (k & ~top) : ~k;
  else if constexpr (std::is_signed_v<T>)
    k ^= top;
  T value;
  std::memcpy(&value, &k, sizeof value);
  return value;
}

// Below this many elements the comparison sort is as quick.
inline constexpr unsigned RadixSortMinimum = 512;

// Least-significant-digit radix sort of n numbers in their default order,
// 11 bits a pass, passes where every key has the same digit skipped.
// Returns false (elements untouched) when its scratch room is refused.
template <class T>
bool RadixSort(T* e, unsigned n) {
  using K = RadixKey<T>;
  constexpr unsigned bits = 11, buckets = 1u << bits;
  constexpr unsigned passes = (8 * sizeof(K) + bits - 1) / bits;
  const std::size_t bytes = std::size_t{2} * n * sizeof(K);
  auto* keys = static_cast<K*>(ArrayAllocator::Allocate(bytes, 0, sizeof(K)));
  if (keys == nullptr) return false;
  K* src = keys;
  K* dst = keys + n;
  static thread_local unsigned count[passes][buckets];
  std::memset(count, 0, sizeof count);
  for (unsigned i = 0; i < n; ++i) {
    const K k = ToRadixKey(e[i]);
    src[i] = k;
    for (unsigned p = 0; p < passes; ++p) ++count[p][(k >> (p * bits)) & (buckets - 1)];
  }
  for (unsigned p = 0; p < passes; ++p) {
    unsigned* c = count[p];
    const unsigned digit = static_cast<unsigned>((src[0] >> (p * bits)) & (buckets - 1));
    if (c[digit] == n) continue;  // one digit everywhere: the pass moves nothing
    unsigned sum = 0;
    for (unsigned b = 0; b < buckets; ++b) {
      const unsigned here = c[b];
      c[b] = sum;
      sum += here;
    }
    for (unsigned i = 0; i < n; ++i) {
      const K k = src[i];
      dst[c[(k >> (p * bits)) & (buckets - 1)]++] = k;
    }
    std::swap(src, dst);
  }
  for (unsigned i = 0; i < n; ++i) e[i] = FromRadixKey<T>(src[i]);
  ArrayAllocator::Free(keys, bytes, sizeof(K));
  return true;
}

// Array<T>::Sort in the default order of a number type: a radix sort (or
// std::sort) where that order is total. Returns false, touching nothing,
// for doubles holding a not-a-number: they have no order, and the caller's
// quicksort stays inside the block for them. Equal numbers are
// indistinguishable apart from the two zeros of a floating type, so the
// result is the quicksort's but for where -0 and +0 stand among themselves.
template <class T>
bool SortNumbers(T* e, unsigned n) {
  if constexpr (std::is_floating_point_v<T>) {
    bool anyNaN = false;
    for (unsigned i = 0; i < n; ++i) anyNaN |= std::isnan(e[i]);
    if (anyNaN) return false;
  }
  if constexpr (RadixSortable<T>) {
    if (n >= RadixSortMinimum && RadixSort(e, n)) return true;
  }
  std::sort(e, e + n);
  return true;
}

}  // namespace detail

// Unique merge sort of `count` elements (block of `capacity` slots).
// Fewer than three are sorted in place (mode UniqueKeepOne: two equal ones
// become one) and `elements` is returned with newBlock false and the
// incoming capacity. Otherwise the result is a new block (newBlock true) of
// outCapacity slots holding outLength sorted elements followed by default
// elements; the caller releases the old block. KelExpNoMem (the _Allocate
// error) when a block is refused; the elements are unchanged then.
template <class T, class Comparator>
T* UniqueMergeSort(T* elements, unsigned count, unsigned capacity, unsigned& outLength,
                   unsigned& outCapacity, int mode, const Comparator& cmp, bool& newBlock) {
  using Storage = ArrayStorage<T>;
  using detail::ScopedBlock;
  if (count < 3) {
    outLength = detail::SortSmall(elements, count, mode, cmp);
    outCapacity = capacity;
    newBlock = false;
    return elements;
  }
  // Work on a copy, so that a refused request leaves the elements as they
  // were; the two halves are sorted there and merged into the result block.
  ScopedBlock<T> work, scratch, result;
  work.block = Storage::Allocate(count, 0, __LINE__);
  work.slots = count;
  Storage::CopyConstruct(elements, count, work.block);
  work.constructed = count;
  scratch.block = Storage::Allocate(count, 0, __LINE__);
  scratch.slots = count;
  if constexpr (!Storage::bitwise) {
    Storage::ConstructDefault(scratch.block, count, false);
    scratch.constructed = count;
  }
  const unsigned h = count / 2;
  const unsigned p = detail::MergeSortInto(work.block, scratch.block, h, false, mode, cmp);
  const unsigned q = detail::MergeSortInto(work.block + h, scratch.block + h, count - h,
                                                    false, mode, cmp);
  const unsigned slots = p + q;
  result.block = Storage::Allocate(slots, 0, __LINE__);
  result.slots = slots;
  if constexpr (!Storage::bitwise) {
    Storage::ConstructDefault(result.block, slots, false);
    result.constructed = slots;
  }
  const unsigned merged =
      detail::MergeRuns(work.block, p, work.block + h, q, result.block, mode, cmp);
  if constexpr (Storage::bitwise)
    Storage::ConstructDefault(result.block + merged, slots - merged, false);
  outLength = merged;
  outCapacity = slots;
  newBlock = true;
  return result.Release();
}

// ---------------------------------------------------------------------------
}  // namespace KelLib
