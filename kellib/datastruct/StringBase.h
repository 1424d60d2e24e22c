#pragma once
// Narrow strings and string-keyed hash tables.
//
// StringBase<char> is an Array<char> that also records a code page. Its
// characters are the `length` bytes at `data`; the text is not kept
// zero-terminated, AsCharPtr() and Data() write the terminator on request.
// Equality is exact and ignores the code page; copies are deep. Storage goes
// through ArrayAllocator like every array, so its failure hook reaches
// strings too, and a failed operation leaves the string as it was.
//
// Hash<K, V> is a bucket table: an Array of LwArray<Pair, 4> buckets.
// StringHash<V> is the string-keyed Hash with the library's string hash.
// The library builds two of them, empty, at load time (LibraryStringTables()).
#include <kellib/Kel/KelExceptions.h>
#include <kellib/datastruct/Array.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace KelLib {

// The character set of a string's text. The library stores and copies it and
// never interprets it.
enum class ECodePage : std::int32_t { Default = 0 };
static_assert(sizeof(ECodePage) == 4, "the code page is a 32-bit value");

template <typename C>
class StringBase;

template <>
class KELLIB_API StringBase<char> : public Array<char> {
 public:
  // Empty string, unsigned character order (bytes 0 to 255), code page 0.
  StringBase() noexcept;
  // From text, signed character order (bytes 128 to 255 before 0 to 127).
  // A null text gives the empty string. The first `length` characters are
  // taken when length > 0 and the text is at least that long, else the whole
  // text up to its terminator. Storage is exactly n + 1 zero-filled bytes.
  // Serves constant and writable text alike.
  explicit StringBase(const char* text, int length = -1,
                      ECodePage codePage = ECodePage::Default);
  // As the array copy (same order, flags and step, the source's capacity),
  // plus the code page.
  StringBase(const StringBase& other);
  // Takes the other's storage; the other is left empty.
  StringBase(StringBase&& other) noexcept;
  // Storage of exactly the source's length. The old storage is released only
  // once the copy is made, so a failure leaves this string unchanged.
  StringBase& operator=(const StringBase& other);
  StringBase& operator=(StringBase&& other) noexcept;
  ~StringBase() override;

  // Same behaviour as the array's; declared again as the string's own.
  int IndexOf(const char& value) const override;

  using Array<char>::Data;  // the const form: the raw characters
  // Writes a terminator after the characters (growing the storage by one
  // when it is full) and returns them; the shared empty text for length 0,
  // which must not be written through.
  char* Data() override;

  // The text, zero-terminated: the shared empty text when there is no text,
  // the characters themselves when a zero already follows them in storage,
  // else writes one (growing the storage by one when it is full).
  const char* AsCharPtr();

  // The characters (`length` bytes), for readers that must not write a
  // terminator.
  std::string_view View() const noexcept {
    return data == nullptr ? std::string_view() : std::string_view(data, length);
  }

  ECodePage CodePage() const noexcept { return codePage; }
  void SetCodePage(ECodePage cp) noexcept { codePage = cp; }

  // Exact: equal lengths and equal characters; the code page is ignored.
  bool operator==(const StringBase& other) const noexcept;
  bool operator!=(const StringBase& other) const noexcept { return !(*this == other); }

  // The two character orders (-1/0/+1).
  static int CompareUnsigned(const char& a, const char& b) noexcept;
  static int CompareSigned(const char& a, const char& b) noexcept;

 private:
  // Makes room for a terminator after the characters and writes it.
  void WriteTerminator();

  ECodePage codePage = ECodePage::Default;
};

// The shared empty text returned for strings without text.
KELLIB_API const char* EmptyText() noexcept;

// The library's string hash: h = h + ((c_i + i) | ((h & 255) * 256)) over the
// characters, each taken as a signed byte, in wrapping 32-bit arithmetic.
// "" hashes to 0, "abc" to 75305.
KELLIB_API std::uint32_t StringHashValue(const StringBase<char>& key) noexcept;

// A small list with no capacity field: the block always has room for the
// count rounded up to the next multiple of N + 1, and grows by that many
// default entries at a time. Entries are moved, never copied as raw bytes,
// so any nothrow-movable type may be listed.
template <typename T, unsigned N>
class LwArray {
 public:
  static constexpr std::uint32_t Step = N + 1;
  static_assert(std::is_nothrow_move_constructible_v<T>, "entries are moved on growth");
  static_assert(std::is_nothrow_move_assignable_v<T>, "entries are moved into place");

  LwArray() noexcept = default;
  // Appends every entry of `other` in order. Built in a local list, so a
  // failure midway releases what was copied.
  LwArray(const LwArray& other) {
    LwArray copy;
    for (std::uint32_t k = 0; k < other.count; ++k) copy.Append(other.block[k]);
    Swap(copy);
  }
  LwArray(LwArray&& other) noexcept
      : count(std::exchange(other.count, 0)), block(std::exchange(other.block, nullptr)) {}
  // Builds the copy first, so a failure leaves this list unchanged.
  LwArray& operator=(const LwArray& other) {
    if (this != &other) {
      LwArray copy(other);
      Swap(copy);
    }
    return *this;
  }
  LwArray& operator=(LwArray&& other) noexcept {
    LwArray taken(std::move(other));
    Swap(taken);
    return *this;
  }
  ~LwArray() { Release(); }

  // Appends a copy of `item` (assigned into a fresh entry) and returns its
  // index. KelExpNoMem when the block cannot grow; the list is then unchanged.
  std::uint32_t Append(const T& item) {
    T staged;
    staged = item;  // may fail; nothing has changed yet
    if (count % Step == 0) Grow();
    block[count] = std::move(staged);
    return count++;
  }

  std::uint32_t Count() const noexcept { return count; }
  // Room in the block: the count rounded up to a multiple of Step.
  std::uint32_t Room() const noexcept { return RoomFor(count); }
  T& operator[](std::uint32_t k) noexcept { return block[k]; }
  const T& operator[](std::uint32_t k) const noexcept { return block[k]; }
  const T* Block() const noexcept { return block; }

  void Swap(LwArray& other) noexcept {
    std::swap(count, other.count);
    std::swap(block, other.block);
  }

 private:
  static std::uint32_t RoomFor(std::uint32_t n) noexcept { return (n + Step - 1) / Step * Step; }

  // A new block of count + Step entries: the old entries moved over, the new
  // ones default-constructed; the old block is released only on success.
  void Grow() {
    const std::uint32_t oldRoom = RoomFor(count);
    const std::uint32_t newRoom = count + Step;
    if (newRoom < count || newRoom > UINT32_MAX / sizeof(T))
      throw KelExpNoMem("", __LINE__, KELLIB_FILE);
    void* raw = ArrayAllocator::Allocate(std::size_t(newRoom) * sizeof(T),
                                         std::size_t(oldRoom) * sizeof(T), sizeof(T));
    if (raw == nullptr) throw KelExpNoMem("", __LINE__, KELLIB_FILE);
    T* fresh = static_cast<T*>(raw);
    std::uint32_t built = count;
    try {
      for (; built < newRoom; ++built) ::new (static_cast<void*>(fresh + built)) T();
    } catch (...) {
      for (std::uint32_t k = count; k < built; ++k) fresh[k].~T();
      ArrayAllocator::Free(raw, std::size_t(newRoom) * sizeof(T), sizeof(T));
      throw;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
      ::new (static_cast<void*>(fresh + k)) T(std::move(block[k]));
    }
    Release();
    block = fresh;
  }

  // Destroys every constructed entry and frees the block (count is kept).
  void Release() noexcept {
    if (block == nullptr) return;
    const std::uint32_t room = RoomFor(count);
    for (std::uint32_t k = 0; k < room; ++k) block[k].~T();
    ArrayAllocator::Free(block, std::size_t(room) * sizeof(T), sizeof(T));
    block = nullptr;
  }

  std::uint32_t count = 0;
  T* block = nullptr;
};

// The bucket array's element order and hash: the bucket's own bytes (the
// count, then the block address) as unsigned bytes in memory order. Padding
// between the two is left out, it holds no value.
template <typename T, unsigned N>
struct ArrayTraits<LwArray<T, N>> {
  static constexpr bool rawElements = false;
  static int Compare(const LwArray<T, N>& a, const LwArray<T, N>& b) noexcept {
    const std::uint32_t ca = a.Count(), cb = b.Count();
    int r = std::memcmp(&ca, &cb, sizeof ca);
    if (r == 0) {
      const T* pa = a.Block();
      const T* pb = b.Block();
      r = std::memcmp(&pa, &pb, sizeof pa);
    }
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  static unsigned Hash(const LwArray<T, N>* bucket) noexcept {
    unsigned char bytes[sizeof(std::uint32_t) + sizeof(const T*)];
    const std::uint32_t c = bucket->Count();
    const T* p = bucket->Block();
    std::memcpy(bytes, &c, sizeof c);
    std::memcpy(bytes + sizeof c, &p, sizeof p);
    unsigned h = 0;
    for (unsigned k = 0; k < sizeof bytes; ++k) h += unsigned{bytes[k]} * (k + 1u) * 7u;
    return h;
  }
};

// A bucket table of (expected / perBucket) * 3 + 1 buckets, each an empty
// LwArray. The library only builds and destroys these tables.
template <typename K, typename V>
class Hash {
 public:
  struct Pair {
    K key;
    V value{};
  };
  using Bucket = LwArray<Pair, 4>;
  using HashFunction = std::uint32_t (*)(const K&);

  // perBucket 0 would divide by zero: KelExpDivZero.
  Hash(unsigned expected, unsigned perBucket)
      : buckets(BucketCountFor(expected, perBucket)), secondArgument(perBucket) {
    buckets.SetLogicalLength(buckets.Capacity());
  }
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;
  // Each bucket destroys its pairs (keys included) and frees its block.
  ~Hash() { buckets.Clear(); }

  unsigned BucketCount() const noexcept { return buckets.Length(); }
  const Bucket& BucketAt(unsigned k) const noexcept { return buckets.At(k); }
  const Array<Bucket>& Buckets() const noexcept { return buckets; }
  unsigned EntryCount() const noexcept { return entryCount; }
  unsigned SecondArgument() const noexcept { return secondArgument; }
  HashFunction GetHashFunction() const noexcept { return hashFunction; }

 protected:
  static unsigned BucketCountFor(unsigned expected, unsigned perBucket) {
    if (perBucket == 0) throw KelExpDivZero("", __LINE__, KELLIB_FILE);
    const std::uint64_t c = std::uint64_t{expected / perBucket} * 3u + 1u;
    if (c > UINT32_MAX) throw KelExpNoMem("", __LINE__, KELLIB_FILE);
    return static_cast<unsigned>(c);
  }

  HashFunction hashFunction = nullptr;
  Array<Bucket> buckets;
  unsigned secondArgument;
  unsigned entryCount = 0;
};

template <typename C, typename V>
class StringHashBase : public Hash<StringBase<C>, V> {
 public:
  using Hash<StringBase<C>, V>::Hash;
};

template <typename V>
class StringHash : public StringHashBase<char, V> {
 public:
  StringHash(unsigned expected, unsigned perBucket) : StringHashBase<char, V>(expected, perBucket) {
    this->hashFunction = &StringHashValue;
  }
};

// The library-wide object built at load time and destroyed at unload.
struct StringTables {
  StringHash<StringHash<bool>*> stringSets{10, 10};
  StringHash<Array<StringBase<char>>*> stringLists{10, 10};
};

// The two tables, for inspection.
KELLIB_API const StringTables& LibraryStringTables() noexcept;

}  // namespace KelLib
