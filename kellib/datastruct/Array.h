#pragma once
// Array<T>: the library's one growable sequence, with its root classes
// Container<T> and Vector<T>, its iterators and the shared storage allocator.
//
// Usage notes for code built on it
// --------------------------------
// * Per-type defaults come from ArrayTraits<T> (specialise it for a new
//   element type if the defaults do not fit): `rawElements` (arithmetic,
//   enum and pointer types), the default `compare` (numeric -1/0/+1 for
//   arithmetic types, pointer order for pointers, the object's bytes as
//   unsigned bytes in memory order for everything else, Point3d included)
//   and the default element hash used by HashValue(nullptr).
// * A derived class changes the order by assigning the protected field
//   `compare` in its constructor (or through SetCompare), and switches raw
//   equality/zero-filled slots on by setting the protected field
//   `rawElements`. Example:
//       Point3dArrayBase() { this->compare = &MyCompare; this->rawElements = true; }
//   `sorted`, `unique`, `length`, `enlargement`, `capacity` and `data` are
//   protected as well; keep `length <= capacity` and keep every slot of the
//   block a valid element (spare slots hold the default value).
// * Trivially copyable element types are moved and copied as raw memory.
//   Other types (strings, records holding strings) are constructed,
//   move-constructed and destroyed properly; their blocks are never
//   realloc'ed, growth allocates a new block and moves the elements over.
// * Storage errors raise KelExpNoMem and leave the array exactly as it was.
//
// Out-of-memory test hook
// -----------------------
// All storage goes through ArrayAllocator. Tests make a chosen request fail:
//     const auto before = ArrayAllocator::RequestCount();
//     array.Append(v);                                  // dry run: how many?
//     const auto used = ArrayAllocator::RequestCount() - before;
//     for (unsigned k = 0; k < used; ++k) {
//       ArrayAllocator::FailureGuard guard(k);          // k requests succeed,
//       EXPECT_THROW(other.Append(v), KelExpNoMem);     // the next one fails
//     }                                                 // guard resets the hook
// FailAfter(k) arms the hook by hand (k = 0: the very next request fails);
// it fails exactly one request, then disarms itself. ResetFailure() disarms.
// Only allocate and reallocate requests are counted, never frees. The hook
// state is per thread.
#include <kellib/Kel/KelExceptions.h>
#include <kellib/datastruct/ArrayStorage.h>
#include <kellib/datastruct/Ordering.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace KelLib {

// ---------------------------------------------------------------------------
template <class T>
class Array;
template <class T>
class ArrayIterator;

// Root of the container family; no data, no operations.
template <class T>
class Container {
 protected:
  Container() noexcept = default;
  ~Container() = default;
};

// The interface of the sequence; Array<T> is its implementation.
template <class T>
class Vector : public Container<T> {
 public:
  using ForEachFunction = void (*)(T* element);

  // Slots 0 to 15, in this order.
  virtual void ForEach(ForEachFunction fn) = 0;
  virtual void Clear() = 0;
  virtual bool Contains(const T& value) const = 0;
  virtual std::unique_ptr<ArrayIterator<T>> CreateIterator() = 0;
  virtual int Add(const T& value) = 0;
  virtual int AddUnique(const T& value) = 0;
  virtual int SetAt(int index, const T& value) = 0;
  virtual void InsertAt(int index, const T& value) = 0;
  virtual void Remove(int index, unsigned count = 1) = 0;
  virtual int IndexOf(const T& value) const = 0;
  virtual unsigned CountOf(const T& value) const = 0;
  virtual void Sort() = 0;
  virtual void SortUnique() {
    Sort();
    RemoveDuplicates();
  }
  virtual void RemoveDuplicates() = 0;
  virtual void Reverse() = 0;
  virtual T& Item(int index) = 0;
  // Slot 16.
  virtual ~Vector() = default;

  // The logical length (both names).
  unsigned Length() const noexcept;
  unsigned Amount() const noexcept { return Length(); }

 private:
  // Array<T> is the only implementation, which Length() relies on.
  Vector() noexcept = default;
  Vector(const Vector&) noexcept = default;
  Vector& operator=(const Vector&) noexcept = default;
  friend class Array<T>;
};

// Iterator interface: slots 0 to 3.
template <class T>
class IteratorBase {
 public:
  virtual T& Current() = 0;
  virtual bool Next() = 0;
  virtual bool First() = 0;
  virtual bool operator++() { return Next(); }
  virtual ~IteratorBase() = default;
};

// A position on an array (not owned), starting at 0.
template <class T>
class ArrayIterator : public IteratorBase<T> {
 public:
  explicit ArrayIterator(Array<T>* array) noexcept : array_(array) {}
  explicit ArrayIterator(Array<T>& array) noexcept : array_(&array) {}

  T& Current() override;  // the array's Item(position)
  bool Next() override;   // false at the last element
  bool First() override { return GoTo(0); }
  virtual bool Prev();           // false at position 0
  virtual bool GoTo(int index);  // false outside 0 ... length - 1
  virtual int Seek(int index) { return GoTo(index) ? index : -1; }
  virtual bool operator--() { return Prev(); }
  virtual int Position() const { return position_; }

 private:
  Array<T>* array_;
  int position_ = 0;
};

// ---------------------------------------------------------------------------
template <class T>
class Array : public Vector<T> {
 public:
  using CompareFunction = int (*)(const T&, const T&);
  using HashFunction = unsigned (*)(const T* element);
  using ForEachFunction = typename Vector<T>::ForEachFunction;
  using value_type = T;

  // Reserves n slots when n > 0; the growth step is max(n, 5).
  explicit Array(unsigned n = 0)
      : rawElements(ArrayTraits<T>::rawElements),
        compare(&ArrayTraits<T>::Compare),
        sorted(false),
        unique(false),
        length(0),
        enlargement(n < 5 ? 5u : n),
        capacity(0),
        data(nullptr) {
    if (n > 0) {
      T* block = _Allocate(n, 0, __LINE__);
      try {
        Storage::ConstructDefault(block, n, rawElements);
      } catch (...) {
        Storage::Free(block, n);
        throw;
      }
      data = block;
      capacity = n;
    }
  }

  // Same comparison, flags and step; exactly the source's capacity. Raw
  // arrays copy their elements as one block; the others append them one by
  // one, which clears `sorted` (an empty source appends nothing and keeps it).
  Array(const Array& other)
      : Vector<T>(),
        rawElements(other.rawElements),
        compare(other.compare),
        sorted(other.sorted),
        unique(other.unique),
        length(0),
        enlargement(other.enlargement),
        capacity(0),
        data(nullptr) {
    data = CopyBlock(other, other.capacity);
    capacity = other.capacity;
    length = other.length;
    if (!rawElements && length > 0) sorted = false;
  }

  // Takes the storage; the source is left empty with its flags.
  Array(Array&& other) noexcept
      : Vector<T>(),
        rawElements(other.rawElements),
        compare(other.compare),
        sorted(other.sorted),
        unique(other.unique),
        length(std::exchange(other.length, 0u)),
        enlargement(other.enlargement),
        capacity(std::exchange(other.capacity, 0u)),
        data(std::exchange(other.data, nullptr)) {}

  // Same comparison, flags and step; exactly the source's length in slots.
  // The old storage is released only once the copy is complete.
  Array& operator=(const Array& other) {
    if (this == &other) return *this;
    T* block = CopyBlock(other, other.length);
    Storage::Release(data, capacity);
    data = block;
    capacity = other.length;
    length = other.length;
    rawElements = other.rawElements;
    compare = other.compare;
    sorted = other.rawElements || other.length == 0 ? other.sorted : false;
    unique = other.unique;
    enlargement = other.enlargement;
    return *this;
  }

  Array& operator=(Array&& other) noexcept {
    if (this == &other) return *this;
    Storage::Release(data, capacity);
    rawElements = other.rawElements;
    compare = other.compare;
    sorted = other.sorted;
    unique = other.unique;
    enlargement = other.enlargement;
    length = std::exchange(other.length, 0u);
    capacity = std::exchange(other.capacity, 0u);
    data = std::exchange(other.data, nullptr);
    return *this;
  }

  // ---- virtual operations, slots 0 to 18 ----
  void ForEach(ForEachFunction fn) override {
    for (unsigned i = 0; i < length; ++i) fn(data + i);
  }

  void Clear() override {
    Storage::Release(data, capacity);
    data = nullptr;
    length = 0;
    capacity = 0;
  }

  bool Contains(const T& value) const override {
    for (unsigned i = 0; i < length; ++i)
      if (compare(value, data[i]) == 0) return true;
    return false;
  }

  std::unique_ptr<ArrayIterator<T>> CreateIterator() override {
    return std::make_unique<ArrayIterator<T>>(this);
  }

  // Appends, or keeps the order when `sorted` is set.
  int Add(const T& value) override {
    if (!sorted) return Append(value);
    unsigned pos = 0;
    while (pos < length && compare(value, data[pos]) == 1) ++pos;
    InsertAt(static_cast<int>(pos), value);
    return static_cast<int>(pos);
  }

  // The index of the equal element found by PositionOf: IndexOf's answer,
  // never -1 for a value that Contains finds (even under a stale `sorted`).
  int AddUnique(const T& value) override {
    if (Contains(value)) return PositionOf(value);
    return Append(value);
  }

  // A negative index counts from the end; a position at or past the end
  // grows the array. KelExpRange when the position is still negative.
  int SetAt(int index, const T& value) override {
    const std::int64_t pos = index < 0 ? std::int64_t{index} + length : std::int64_t{index};
    if (pos < 0) throw KelExpRange("", __LINE__, KELLIB_FILE);
    const auto upos = static_cast<unsigned>(pos);
    if (upos >= length) {
      T copy(value);  // `value` may live in the block that growth replaces
      EnsureCapacity(upos + 1);
      data[upos] = std::move(copy);
      length = upos + 1;
    } else {
      data[upos] = value;
    }
    return static_cast<int>(upos);
  }

  // Does nothing when `unique` is set and the value is already there (tested
  // first, whatever the index). Otherwise inserts at position index
  // (index >= 0) or length + index + 1 (index < 0); raises KelExpRange,
  // leaving the array unchanged, outside 0 ... length.
  void InsertAt(int index, const T& value) override {
    if (unique && Contains(value)) return;
    const std::int64_t pos = index >= 0 ? std::int64_t{index} : std::int64_t{length} + index + 1;
    if (pos < 0 || pos > std::int64_t{length}) throw KelExpRange("", __LINE__, KELLIB_FILE);
    T copy(value);
    OpenGap(static_cast<unsigned>(pos), 1);
    data[pos] = std::move(copy);
    ++length;
  }

  // Removes `count` elements from index (negative: from the end). Raises
  // KelExpRange before any change when the range leaves the array.
  void Remove(int index, unsigned count = 1) override {
    const std::int64_t pos = index < 0 ? std::int64_t{index} + length : std::int64_t{index};
    if (pos < 0 || pos + count > std::int64_t{length}) throw KelExpRange("", __LINE__, KELLIB_FILE);
    if (pos >= std::int64_t{length}) throw KelExpRange("", __LINE__, KELLIB_FILE);
    const auto upos = static_cast<unsigned>(pos);
    if constexpr (Storage::bitwise)
      std::memmove(static_cast<void*>(data + upos), data + upos + count,
                   std::size_t{length - upos - count} * sizeof(T));
    else
      std::move(data + upos + count, data + length, data + upos);
    Storage::ResetDefault(data + length - count, count, rawElements);
    length -= count;
    // Give back room once more than a step is spare. The removal itself has
    // succeeded, so a refused request here just keeps the larger block.
    if (capacity - length > enlargement) ResizeBlock(length + 5, __LINE__, false);
  }

  int IndexOf(const T& value) const override {
    if (sorted) return SortedIndexOf(value, false);
    return FirstEqualIndex(value);
  }

  // An index that is safe to use as the position of an element equal to
  // `value` (compare gives 0): IndexOf's answer when it names one, else the
  // first equal element by a linear scan; -1 only when there is none. The
  // sorted lookup trusts `sorted`, which SetAt, InsertAt and SetSorted may
  // leave set over contents that are no longer in order; a miss there must
  // not turn into Remove(-1, ...) or an index of -1 for a present value.
  int PositionOf(const T& value) const {
    const int found = IndexOf(value);
    if (found >= 0 && static_cast<unsigned>(found) < length && compare(value, data[found]) == 0)
      return found;
    return FirstEqualIndex(value);
  }

  // The first index i with compare(value, element i) = 0, or -1.
  int FirstEqualIndex(const T& value) const {
    for (unsigned i = 0; i < length; ++i)
      if (compare(value, data[i]) == 0) return static_cast<int>(i);
    return -1;
  }

  unsigned CountOf(const T& value) const override {
    unsigned n = 0;
    for (unsigned i = 0; i < length; ++i)
      if (compare(value, data[i]) == 0) ++n;
    return n;
  }

  // Defined with the sorting routines (Ordering.h).
  void Sort() override;
  void SortUnique() override;

  // The last occurrence of each value survives, in the order of the last
  // occurrences. The element removed is always one equal to element i
  // (PositionOf), so a stale `sorted` flag cannot remove another value.
  void RemoveDuplicates() override {
    if (unique) return;
    for (unsigned i = 0; i < length; ++i) {
      while (CountOf(data[i]) > 1) Remove(PositionOf(data[i]), 1);
    }
    unique = true;
  }

  // Reversed contents are no longer ascending, so `sorted` is cleared (a
  // stale flag would send IndexOf and Add down the sorted lookup).
  void Reverse() override {
    using std::swap;
    for (unsigned i = 0; i < length / 2; ++i) swap(data[i], data[length - 1 - i]);
    if (length > 1) sorted = false;
  }

  // A negative index counts from the end. Unchecked (asserted in debug).
  T& Item(int index) override { return data[CheckedIndex(index)]; }
  const T& Item(int index) const { return data[CheckedIndex(index)]; }

  ~Array() override { Storage::Release(data, capacity); }

  // Sum of fn(element i) * (i + 1) * 119 with 32-bit wrap-around; null fn
  // means the default element hash of ArrayTraits.
  virtual unsigned HashValue(HashFunction fn) const {
    if (fn == nullptr) fn = &ArrayTraits<T>::Hash;
    unsigned h = 0;
    for (unsigned i = 0; i < length; ++i) h += fn(data + i) * (i + 1u) * 119u;
    return h;
  }

  // The storage (null when there is none).
  virtual T* Data() { return data; }

  // ---- non-virtual operations ----
  // Clears `sorted`, grows by the growth rule when full, returns the index.
  int Append(const T& value) {
    if (length < capacity) {
      data[length] = value;
      sorted = false;
      return static_cast<int>(length++);
    }
    return AppendGrowing(value);
  }

  // Unchecked (asserted in debug); no negative indexes.
  T& At(unsigned index) noexcept {
    assert(index < length);
    return data[index];
  }
  const T& At(unsigned index) const noexcept {
    assert(index < length);
    return data[index];
  }
  T& operator[](unsigned index) noexcept { return At(index); }
  const T& operator[](unsigned index) const noexcept { return At(index); }

  unsigned Length() const noexcept { return length; }
  unsigned Amount() const noexcept { return length; }
  unsigned Capacity() const noexcept { return capacity; }
  unsigned Enlargement() const noexcept { return enlargement; }
  bool IsSorted() const noexcept { return sorted; }
  bool IsUnique() const noexcept { return unique; }
  bool HasRawElements() const noexcept { return rawElements; }
  CompareFunction Compare() const noexcept { return compare; }
  const T* Data() const noexcept { return data; }

  // Replaces the element order (null restores the type's default).
  void SetCompare(CompareFunction fn) noexcept { compare = fn ? fn : &ArrayTraits<T>::Compare; }
  // Declares the contents sorted (or not) in `compare` order.
  void SetSorted(bool value) noexcept { sorted = value; }

  // The growth step; 0 means 1.
  void SetEnlargement(unsigned n) noexcept { enlargement = n == 0 ? 1u : n; }

  // Grows to at least n slots when needed; elements coming into use hold
  // whatever their slots held.
  void SetLogicalLength(unsigned n) {
    if (capacity < n) EnsureCapacity(n);
    length = n;
  }

  // Exactly n slots (0 releases the storage); new slots hold the default
  // value; `length` is cut to n.
  void SetCapacity(unsigned n) {
    if (n == 0) {
      Clear();
      return;
    }
    ResizeBlock(n, __LINE__, true);
  }

  // Growth rule: at least n slots; the step is `enlargement` while the
  // capacity is below eight steps, and the capacity itself from then on.
  void EnsureCapacity(unsigned n) {
    if (n <= capacity) return;
    const std::uint64_t step =
        std::uint64_t{capacity} < std::uint64_t{8} * enlargement ? enlargement : capacity;
    std::uint64_t wanted = std::max<std::uint64_t>(n, capacity + step);
    // Doubling stops at the largest count an array holds; a request beyond
    // it is refused as asked.
    if (wanted > Storage::countLimit) wanted = std::max<std::uint64_t>(n, Storage::countLimit);
    ResizeBlock(static_cast<unsigned>(wanted), __LINE__, true);
  }

  // Opens `count` slots at `position` (0 ... length) by moving the spare
  // slots there; `length` is unchanged. KelExpRange outside 0 ... length.
  void OpenGap(unsigned position, unsigned count) {
    if (position > length) throw KelExpRange("", __LINE__, KELLIB_FILE);
    if (capacity - length < count) {
      if (std::uint64_t{capacity} + count > UINT_MAX)
        ThrowArrayNoMem(true, sizeof(T), UINT_MAX, capacity, __LINE__, KELLIB_FILE);
      EnsureCapacity(capacity + count);
    }
    if (length == 0 || length == position || count == 0) return;
    MoveSpareSlotsInto(position, count);
  }

 private:
  // Moves the `count` spare slots at `length` down into a gap at `position`,
  // shifting position … length - 1 up: one block move instead of the three
  // moves per element of a rotation.
  void MoveSpareSlotsInto(unsigned position, unsigned count) noexcept {
    constexpr unsigned BufferedSlots = 16;
    T* const gap = data + position;
    const std::size_t tail = std::size_t{length} - position;
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (count <= BufferedSlots) {
        alignas(T) unsigned char spare[BufferedSlots * sizeof(T)];
        std::memcpy(spare, static_cast<const void*>(data + length), count * sizeof(T));
        std::memmove(static_cast<void*>(gap + count), static_cast<const void*>(gap),
                     tail * sizeof(T));
        std::memcpy(static_cast<void*>(gap), spare, count * sizeof(T));
        return;
      }
    } else if constexpr (std::is_nothrow_move_constructible_v<T> &&
                         std::is_nothrow_move_assignable_v<T>) {
      constexpr unsigned MovedSlots = 4;
      if (count <= MovedSlots) {
        alignas(T) unsigned char raw[MovedSlots * sizeof(T)];
        T* const spare = reinterpret_cast<T*>(raw);
        for (unsigned i = 0; i < count; ++i) ::new (spare + i) T(std::move(data[length + i]));
        std::move_backward(gap, data + length, data + length + count);
        for (unsigned i = 0; i < count; ++i) {
          gap[i] = std::move(spare[i]);
          Storage::Destroy(spare + i, 1);
        }
        return;
      }
    }
    std::rotate(gap, data + length, data + length + count);
  }

 public:

  // The sorted lookup: index of an element equal to `value`, or -1 (with
  // `nearest`: the lower bracket of where it would be).
  int SortedIndexOf(const T& value, bool nearest) const {
    if (length == 0) return -1;
    unsigned lo = 0, hi = length - 1;
    if (compare(data[hi], value) >= 1) {
      while (compare(data[hi], value) >= 1) {
        if (compare(value, data[lo]) < 1 || hi - lo < 2) break;
        const unsigned mid = lo + (hi - lo) / 2;
        if (compare(data[mid], value) < 1)
          lo = mid;
        else
          hi = mid;
      }
    }
    if (compare(data[lo], value) == 0) return static_cast<int>(lo);
    if (compare(data[hi], value) == 0) return static_cast<int>(hi);
    return nearest ? static_cast<int>(lo) : -1;
  }

  // Same length and equal elements: through `compare` for raw arrays, the
  // element type's == otherwise (tolerant for points).
  bool operator==(const Array& other) const {
    if (length != other.length) return false;
    for (unsigned i = 0; i < length; ++i) {
      if (rawElements || !std::equality_comparable<T>) {
        if (compare(data[i], other.data[i]) != 0) return false;
      } else if constexpr (std::equality_comparable<T>) {
        if (!(data[i] == other.data[i])) return false;
      }
    }
    return true;
  }
  bool operator!=(const Array& other) const { return !(*this == other); }

  // Sorting with an explicit comparator, for derived arrays (see Ordering.h):
  // the pointer-table sort (block replaced by exactly `length` slots) and
  // the unique merge sort (mode 1 keeps one element of each equal group,
  // mode 0 keeps them all). Neither touches the flags.
  template <class Comparator>
  void SortByPointerTable(const Comparator& cmp);
  template <class Comparator>
  void SortUniqueBy(const Comparator& cmp, int mode = 1);

  // Range-for over the elements in use.
  T* begin() noexcept { return data; }
  T* end() noexcept { return data + length; }
  const T* begin() const noexcept { return data; }
  const T* end() const noexcept { return data + length; }

 protected:
  using Storage = ArrayStorage<T>;

  // Uninitialised room for `count` elements; KelExpNoMem with the caller's
  // line when refused.
  T* _Allocate(unsigned count, unsigned oldCount, int line) {
    return Storage::Allocate(count, oldCount, line);
  }

  // Resizes the block at `block` (oldCount valid elements) to `count` slots.
  // The first min(count, oldCount) elements are kept, any further slots are
  // uninitialised room, and the old block is gone. KelExpNoMem (old block
  // intact) when refused.
  T* _ReAllocate(T* block, unsigned count, unsigned oldCount, int line) {
    if constexpr (Storage::bitwise) {
      return Storage::Reallocate(block, count, oldCount, line);
    } else {
      T* fresh = Storage::AllocateReplacement(count, oldCount, line);
      const unsigned keep = std::min(count, oldCount);
      try {
        Storage::Relocate(block, keep, fresh);
      } catch (...) {
        Storage::Free(fresh, count);
        throw;
      }
      Storage::Destroy(block + keep, oldCount - keep);
      Storage::Free(block, oldCount);
      return fresh;
    }
  }

  // Fields, in this order.
  bool rawElements;
  CompareFunction compare;
  bool sorted;
  bool unique;
  unsigned length;
  unsigned enlargement;
  unsigned capacity;
  T* data;

 private:
  friend class Vector<T>;

  unsigned CheckedIndex(int index) const noexcept {
    const std::int64_t pos = index < 0 ? std::int64_t{index} + length : std::int64_t{index};
    assert(pos >= 0 && pos < std::int64_t{length});
    return static_cast<unsigned>(pos);
  }

  int AppendGrowing(const T& value) {
    T copy(value);  // `value` may live in the block that growth replaces
    EnsureCapacity(length + 1);
    data[length] = std::move(copy);
    sorted = false;
    return static_cast<int>(length++);
  }

  // A new block of `slots` holding copies of the source's elements and
  // default elements after them.
  T* CopyBlock(const Array& other, unsigned slots) {
    if (slots == 0) return nullptr;
    T* block = _Allocate(slots, 0, __LINE__);
    try {
      Storage::CopyConstruct(other.data, other.length, block);
    } catch (...) {
      Storage::Free(block, slots);
      throw;
    }
    try {
      Storage::ConstructDefault(block + other.length, slots - other.length, other.rawElements);
    } catch (...) {
      Storage::Release(block, other.length);
      throw;
    }
    return block;
  }

  // Gives the block exactly n slots: elements up to n are kept, new slots
  // get the default value, `length` is cut to n. With `raise` false a
  // refused request leaves everything as it was and returns false.
  bool ResizeBlock(unsigned n, int line, bool raise) {
    if (n == capacity) return true;
    if constexpr (Storage::bitwise) {
      T* block;
      if (raise) {
        block = _ReAllocate(data, n, capacity, line);
      } else {
        if (n > Storage::countLimit) return false;
        block = static_cast<T*>(ArrayAllocator::Reallocate(
            data, std::size_t{n} * sizeof(T), std::size_t{capacity} * sizeof(T), sizeof(T)));
        if (block == nullptr) return false;
      }
      if (n > capacity) {
        // Cannot throw for raw memory: zero bytes or value-initialised
        // trivially copyable elements.
        Storage::ConstructDefault(block + capacity, n - capacity, rawElements);
      }
      data = block;
    } else {
      T* block;
      if (raise) {
        block = Storage::AllocateReplacement(n, capacity, line);
      } else {
        if (n > Storage::countLimit) return false;
        if constexpr (!std::is_nothrow_move_constructible_v<T>) return false;
        block = static_cast<T*>(ArrayAllocator::Allocate(
            std::size_t{n} * sizeof(T), std::size_t{capacity} * sizeof(T), sizeof(T)));
        if (block == nullptr) return false;
      }
      const unsigned keep = std::min(n, capacity);
      try {
        Storage::ConstructDefault(block + keep, n - keep, rawElements);
      } catch (...) {
        Storage::Free(block, n);
        throw;
      }
      try {
        Storage::Relocate(data, keep, block);
      } catch (...) {
        Storage::Destroy(block + keep, n - keep);
        Storage::Free(block, n);
        throw;
      }
      Storage::Destroy(data + keep, capacity - keep);
      Storage::Free(data, capacity);
      data = block;
    }
    capacity = n;
    if (length > n) length = n;
    return true;
  }
};

// ---------------------------------------------------------------------------
template <class T>
unsigned Vector<T>::Length() const noexcept {
  return static_cast<const Array<T>&>(*this).length;
}

template <class T>
T& ArrayIterator<T>::Current() {
  return array_->Item(position_);
}

template <class T>
bool ArrayIterator<T>::Next() {
  if (static_cast<std::int64_t>(position_) + 1 < std::int64_t{array_->Length()}) {
    ++position_;
    return true;
  }
  return false;
}

template <class T>
bool ArrayIterator<T>::Prev() {
  if (position_ >= 1) {
    --position_;
    return true;
  }
  return false;
}

template <class T>
bool ArrayIterator<T>::GoTo(int index) {
  if (index >= 0 && static_cast<unsigned>(index) < array_->Length()) {
    position_ = index;
    return true;
  }
  return false;
}

// Array<T> members that sort.

namespace detail {
// The type's default order as an inlinable call: used when an array's
// `compare` is that default, with identical results.
template <class T>
struct DefaultOrder {
  int operator()(const T& a, const T& b) const noexcept(noexcept(ArrayTraits<T>::Compare(a, b))) {
    return ArrayTraits<T>::Compare(a, b);
  }
};
}  // namespace detail

template <class T>
void Array<T>::Sort() {
  if (length > 1) {
    const int hi = static_cast<int>(length) - 1;
    if constexpr (std::is_arithmetic_v<T>) {
      if (compare == &ArrayTraits<T>::Compare && detail::SortNumbers(data, length)) {
        sorted = true;
        return;
      }
    }
    if (compare == &ArrayTraits<T>::Compare)
      QuickSortWithFunction(data, detail::DefaultOrder<T>(), hi, 0);
    else
      QuickSortWithFunction(data, compare, hi, 0);
  }
  sorted = true;
}

template <class T>
void Array<T>::SortUnique() {
  if (compare == &ArrayTraits<T>::Compare)
    SortUniqueBy(detail::DefaultOrder<T>(), UniqueKeepOne);
  else
    SortUniqueBy(ComparisonWithPayloadBase<T, FuncCompare<T>>(compare), UniqueKeepOne);
  sorted = true;
  unique = true;
}

template <class T>
template <class Comparator>
void Array<T>::SortByPointerTable(const Comparator& cmp) {
  PointerTableSort(&data, static_cast<int>(length) - 1, &capacity, cmp);
}

template <class T>
template <class Comparator>
void Array<T>::SortUniqueBy(const Comparator& cmp, int mode) {
  unsigned outLength = 0, outCapacity = 0;
  bool fresh = false;
  T* result = UniqueMergeSort(data, length, capacity, outLength, outCapacity, mode, cmp, fresh);
  if (fresh) {
    Storage::Release(data, capacity);
    data = result;
    capacity = outCapacity;
    Storage::ResetDefault(data + outLength, outCapacity - outLength, rawElements);
  } else if (outLength < length) {
    Storage::ResetDefault(data + outLength, length - outLength, rawElements);
  }
  length = outLength;
}

}  // namespace KelLib
