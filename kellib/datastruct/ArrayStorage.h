#pragma once
// What every array and sorting routine shares below Array<T> itself: the
// storage allocator with its out-of-memory test hook, the per-element-type
// defaults (ArrayTraits, ArrayValueBytes) and the raw block handling
// (ArrayStorage). Users include datastruct/Array.h.
#include <kellib/Export.h>
#include <kellib/Kel/KelExceptions.h>

#include <algorithm>
#include <climits>
#include <compare>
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

static_assert(sizeof(int) == 4 && sizeof(unsigned) == 4, "32-bit int and unsigned are assumed");

// This header is part of the array module: its errors name that module.
inline constexpr const char* ArrayModuleFile = "datastruct/Array.h";

// ---------------------------------------------------------------------------
// The storage allocator shared by every array (malloc/realloc/free behind it).
class KELLIB_API ArrayAllocator {
 public:
  // A fresh block of `bytes`, or null.
  static void* Allocate(std::size_t bytes, std::size_t oldBytes, std::size_t elementSize) noexcept;
  // Releases a block obtained here (null is ignored).
  static void Free(void* block, std::size_t bytes, std::size_t elementSize) noexcept;
  // Resizes `block` (null: allocates). On failure returns null and leaves the
  // old block allocated and unchanged.
  static void* Reallocate(void* block, std::size_t newBytes, std::size_t oldBytes,
                          std::size_t elementSize) noexcept;

  // Test hook: the next `succeeding` requests succeed and the one after them
  // returns null (once). FailAfter(0) fails the very next request.
  static void FailAfter(unsigned succeeding) noexcept;
  // Disarms the hook.
  static void ResetFailure() noexcept;
  // Allocate and reallocate requests made so far on this thread (failed
  // ones included).
  static std::uint64_t RequestCount() noexcept;

  // Arms the hook for its lifetime and always disarms it on destruction.
  class FailureGuard {
   public:
    explicit FailureGuard(unsigned succeeding) noexcept { FailAfter(succeeding); }
    ~FailureGuard() { ResetFailure(); }
    FailureGuard(const FailureGuard&) = delete;
    FailureGuard& operator=(const FailureGuard&) = delete;
  };

 private:
  static bool ShouldFail() noexcept;
};

// Raises KelExpNoMem with the storage message of _Allocate (reallocate
// false) or _ReAllocate (true): the element size, the count and the byte
// counts, which are 64-bit products. A count beyond the largest int (the
// element count every array index is) is refused with a message that says
// so instead.
[[noreturn]] KELLIB_API void ThrowArrayNoMem(bool reallocate, unsigned elementSize, unsigned count,
                                  unsigned oldCount, int line, const char* file);
// The storage message itself (for tests and for the raise above): at most
// 299 characters plus the terminator written into `buffer` (300 characters).
KELLIB_API void FormatArrayNoMemMessage(char (&buffer)[300], bool reallocate, unsigned elementSize,
                             unsigned count, unsigned oldCount);

// ---------------------------------------------------------------------------
// Where an element's value lives, for the bytewise default order and hash.
// For a trivially copyable type it is the whole object. A type with a vtable
// is not: its vtable pointer says nothing about the value and differs between
// a base and a derived object, so such a type specialises this to name the
// bytes of its value (GeomEnts/Line.h does for Line):
//   template <> struct ArrayValueBytes<Line> {
//     static constexpr bool described = true;
//     static constexpr std::size_t size = 6 * sizeof(double);
//     static void Write(const Line& l, unsigned char* out) noexcept;  // `size` bytes
//   };
// Types that own resources (strings, maps) have no value bytes at all.
template <class T>
struct ArrayValueBytes {
  static constexpr bool described = std::is_trivially_copyable_v<T>;
  static constexpr std::size_t size = sizeof(T);
  static void Write(const T& value, unsigned char* out) noexcept {
    std::memcpy(out, static_cast<const void*>(std::addressof(value)), sizeof(T));
  }
};

// Per-element-type defaults. Specialise for a type whose defaults do not fit
// (a specialisation must provide all three members).
template <class T>
struct ArrayTraits {
  // Set: equality through `compare`, slots cleared as zero bytes.
  static constexpr bool rawElements =
      std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>;

  // The default element order, -1/0/+1: numeric for numbers, address order
  // for pointers, the value bytes as unsigned bytes in memory order for
  // everything else. A type without value bytes uses its own <=>; with none
  // either, the array needs an order of its caller's (SetCompare) and this
  // raises KelExpInternal.
  static int Compare(const T& a, const T& b) noexcept(!UsesOwnOrder()) {
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
      return a == b ? 0 : (a > b ? 1 : -1);
    } else if constexpr (std::is_pointer_v<T>) {
      const std::less<T> less;
      return less(b, a) ? 1 : (less(a, b) ? -1 : 0);
    } else if constexpr (ArrayValueBytes<T>::described) {
      unsigned char x[ArrayValueBytes<T>::size], y[ArrayValueBytes<T>::size];
      ArrayValueBytes<T>::Write(a, x);
      ArrayValueBytes<T>::Write(b, y);
      const int r = std::memcmp(x, y, sizeof x);
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    } else if constexpr (std::three_way_comparable<T>) {
      const auto r = a <=> b;
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    } else {
      throw KelExpInternal("no default order for this element type; give the array one",
                           __LINE__, ArrayModuleFile);
    }
  }

  // The default element hash: sum of byte * (k + 1) * 7 over the value bytes
  // k, read as unsigned in memory order, with 32-bit wrap-around. A type
  // without value bytes has no default hash (KelExpInternal).
  static unsigned Hash(const T* element) noexcept(ArrayValueBytes<T>::described) {
    if constexpr (ArrayValueBytes<T>::described) {
      unsigned char bytes[ArrayValueBytes<T>::size];
      ArrayValueBytes<T>::Write(*element, bytes);
      unsigned h = 0;
      for (unsigned k = 0; k < sizeof bytes; ++k) h += unsigned{bytes[k]} * (k + 1u) * 7u;
      return h;
    } else {
      throw KelExpInternal("no default hash for this element type; give HashValue one",
                           __LINE__, ArrayModuleFile);
    }
  }

 private:
  static constexpr bool UsesOwnOrder() noexcept {
    return !std::is_arithmetic_v<T> && !std::is_enum_v<T> && !std::is_pointer_v<T> &&
           !ArrayValueBytes<T>::described;
  }
};

// Raw block handling for one element type; used by Array and by the sorting
// routines so that every block comes from the same place with the same
// errors.
template <class T>
struct ArrayStorage {
  // Trivially copyable elements move as raw memory; others are constructed.
  static constexpr bool bitwise = std::is_trivially_copyable_v<T>;
  // Requests beyond this many elements are refused without asking: the
  // element count is an int everywhere. The byte counts are 64-bit.
  static constexpr unsigned countLimit = static_cast<unsigned>(INT_MAX);
  static_assert(SIZE_MAX / sizeof(T) >= std::uint64_t{INT_MAX},
                "byte counts of the largest array fit a size_t");

  // Uninitialised room for `count` elements (null for 0); KelExpNoMem with
  // the _Allocate message and the caller's `line` when refused.
  static T* Allocate(unsigned count, unsigned oldCount, int line) {
    if (count == 0) return nullptr;
    void* block = nullptr;
    if (count <= countLimit)
      block = ArrayAllocator::Allocate(std::size_t{count} * sizeof(T),
                                       std::size_t{oldCount} * sizeof(T), sizeof(T));
    if (block == nullptr) ThrowArrayNoMem(false, sizeof(T), count, oldCount, line, ArrayModuleFile);
    return static_cast<T*>(block);
  }

  // Resizes a bitwise block in place or by moving it (KelExpNoMem with the
  // _ReAllocate message; the old block stays intact then).
  static T* Reallocate(T* block, unsigned count, unsigned oldCount, int line) {
    static_assert(bitwise, "only raw-memory blocks are reallocated");
    void* result = nullptr;
    if (count <= countLimit)
      result = ArrayAllocator::Reallocate(block, std::size_t{count} * sizeof(T),
                                          std::size_t{oldCount} * sizeof(T), sizeof(T));
    if (result == nullptr) ThrowArrayNoMem(true, sizeof(T), count, oldCount, line, ArrayModuleFile);
    return static_cast<T*>(result);
  }

  // Fresh room for a block that replaces one of oldCount elements, for types
  // that cannot be realloc'ed: refused like a reallocation (the _ReAllocate
  // message), the old block untouched.
  static T* AllocateReplacement(unsigned count, unsigned oldCount, int line) {
    void* block = nullptr;
    if (count > 0 && count <= countLimit)
      block = ArrayAllocator::Allocate(std::size_t{count} * sizeof(T),
                                       std::size_t{oldCount} * sizeof(T), sizeof(T));
    if (block == nullptr) ThrowArrayNoMem(true, sizeof(T), count, oldCount, line, ArrayModuleFile);
    return static_cast<T*>(block);
  }

  // Releases the raw room (no destructors run).
  static void Free(T* block, unsigned count) noexcept {
    ArrayAllocator::Free(block, std::size_t{count} * sizeof(T), sizeof(T));
  }

  static void Destroy(T* first, unsigned n) noexcept {
    if constexpr (!std::is_trivially_destructible_v<T>) std::destroy_n(first, n);
  }

  // Destroys the `count` elements of a block and releases it.
  static void Release(T* block, unsigned count) noexcept {
    if (block == nullptr) return;
    Destroy(block, count);
    Free(block, count);
  }

  // Puts default elements into raw room: zero bytes when `zeroBytes` (raw
  // instances), value-initialised elements otherwise. Strong: on an
  // exception nothing stays constructed.
  static void ConstructDefault(T* first, unsigned n, bool zeroBytes) {
    if (n == 0) return;
    if constexpr (bitwise) {
      if (zeroBytes) {
        std::memset(static_cast<void*>(first), 0, std::size_t{n} * sizeof(T));
        return;
      }
    }
    if constexpr (std::is_trivially_destructible_v<T>)
      ConstructEach(first, n, [](T* slot) { ::new (static_cast<void*>(slot)) T(); });
    else
      std::uninitialized_value_construct_n(first, n);
  }

  // Sets already constructed slots back to the default value.
  static void ResetDefault(T* first, unsigned n, bool zeroBytes) {
    if (n == 0) return;
    if constexpr (bitwise) {
      if (zeroBytes) {
        std::memset(static_cast<void*>(first), 0, std::size_t{n} * sizeof(T));
        return;
      }
    }
    for (unsigned i = 0; i < n; ++i) first[i] = T();
  }

  // Copies n elements into raw room. Strong.
  static void CopyConstruct(const T* from, unsigned n, T* to) {
    if (n == 0) return;
    if constexpr (bitwise)
      std::memcpy(static_cast<void*>(to), from, std::size_t{n} * sizeof(T));
    else if constexpr (std::is_trivially_destructible_v<T>)
      ConstructEach(to, n, [&from](T* slot) { ::new (static_cast<void*>(slot)) T(*from++); });
    else
      std::uninitialized_copy_n(from, n, to);
  }

  // Moves n elements into raw room and destroys the sources. Strong: when an
  // element can only be copied and a copy throws, the sources are intact.
  static void Relocate(T* from, unsigned n, T* to) {
    if (n == 0) return;
    if constexpr (bitwise) {
      std::memcpy(static_cast<void*>(to), from, std::size_t{n} * sizeof(T));
    } else {
      if constexpr (std::is_trivially_destructible_v<T>) {
        T* source = from;
        ConstructEach(to, n, [&source](T* slot) {
          ::new (static_cast<void*>(slot)) T(std::move_if_noexcept(*source++));
        });
      } else if constexpr (std::is_nothrow_move_constructible_v<T>) {
        std::uninitialized_move_n(from, n, to);
      } else {
        std::uninitialized_copy_n(from, n, to);
      }
      Destroy(from, n);
    }
  }

  // Runs construct(slot) for each of n slots in order. Only for trivially
  // destructible types: when a construction throws, the slots built so far
  // need no destruction. (The standard uninitialized_* algorithms would name
  // the destructor of a type with a vtable, such as Line, on that path.)
  template <class Construct>
  static void ConstructEach(T* first, unsigned n, Construct construct) {
    static_assert(std::is_trivially_destructible_v<T>);
    for (unsigned i = 0; i < n; ++i) construct(first + i);
  }
};

}  // namespace KelLib
