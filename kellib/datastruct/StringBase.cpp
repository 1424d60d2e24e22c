#include <kellib/datastruct/StringBase.h>

namespace KelLib {

namespace {

// The text every string without text hands out. Writable only because
// Data() returns a writable pointer; nothing writes through it.
char sharedEmptyText[1] = {'\0'};

// Built when the library is loaded (stringSets first, then stringLists) and
// destroyed in the reverse order when it is unloaded.
const StringTables libraryStringTables;

}  // namespace

const char* EmptyText() noexcept { return sharedEmptyText; }

const StringTables& LibraryStringTables() noexcept { return libraryStringTables; }

int StringBase<char>::CompareUnsigned(const char& a, const char& b) noexcept {
  const auto x = static_cast<unsigned char>(a);
  const auto y = static_cast<unsigned char>(b);
  return x == y ? 0 : (x > y ? 1 : -1);
}

int StringBase<char>::CompareSigned(const char& a, const char& b) noexcept {
  const auto x = static_cast<signed char>(a);
  const auto y = static_cast<signed char>(b);
  return x == y ? 0 : (x > y ? 1 : -1);
}

StringBase<char>::StringBase() noexcept : Array<char>(0) {
  rawElements = true;
  compare = &CompareUnsigned;
}

StringBase<char>::StringBase(const char* text, int textLength, ECodePage cp)
    : Array<char>(0), codePage(cp) {
  rawElements = true;
  compare = &CompareSigned;
  if (text == nullptr) return;
  // The first textLength characters when the text has that many before its
  // terminator, the whole text otherwise (a shorter text stops the count at
  // its terminator, which is the whole text). Never reads past the terminator.
  unsigned n = 0;
  if (textLength > 0) {
    while (n < static_cast<unsigned>(textLength) && text[n] != '\0') ++n;
  } else {
    n = static_cast<unsigned>(std::strlen(text));
  }
  if (n == 0) return;
  // A fresh block of exactly n + 1 characters, zero-filled, so the
  // terminator is already in place.
  char* block = _Allocate(n + 1, 0, __LINE__);
  std::memset(block, 0, n + 1);
  std::memcpy(block, text, n);
  data = block;
  capacity = n + 1;
  length = n;
}

StringBase<char>::StringBase(const StringBase& other)
    : Array<char>(other), codePage(other.codePage) {}

StringBase<char>::StringBase(StringBase&& other) noexcept
    : Array<char>(std::move(other)), codePage(other.codePage) {}

StringBase<char>& StringBase<char>::operator=(const StringBase& other) {
  if (this == &other) return *this;
  Array<char>::operator=(other);  // strong: the copy is made before the release
  codePage = other.codePage;
  return *this;
}

StringBase<char>& StringBase<char>::operator=(StringBase&& other) noexcept {
  if (this == &other) return *this;
  Array<char>::operator=(std::move(other));
  codePage = other.codePage;
  return *this;
}

StringBase<char>::~StringBase() = default;

int StringBase<char>::IndexOf(const char& value) const { return Array<char>::IndexOf(value); }

void StringBase<char>::WriteTerminator() {
  if (length == capacity) SetCapacity(length + 1);  // raises with nothing changed
  data[length] = '\0';
}

const char* StringBase<char>::AsCharPtr() {
  if (data == nullptr || length == 0) return sharedEmptyText;
  if (length < capacity && data[length] == '\0') return data;
  WriteTerminator();
  return data;
}

char* StringBase<char>::Data() {
  if (length == 0) return sharedEmptyText;
  WriteTerminator();
  return data;
}

bool StringBase<char>::operator==(const StringBase& other) const noexcept {
  if (length != other.length) return false;
  // Both character orders call two characters equal exactly when their bytes
  // are equal, so a byte comparison gives the same answer.
  return length == 0 || std::memcmp(data, other.data, length) == 0;
}

std::uint32_t StringHashValue(const StringBase<char>& key) noexcept {
  const std::string_view text = key.View();
  std::uint32_t h = 0;
  for (std::uint32_t i = 0; i < text.size(); ++i) {
    // The character as a signed byte, widened with its sign.
    const auto c = static_cast<std::uint32_t>(static_cast<int>(static_cast<signed char>(text[i])));
    h += (c + i) | ((h & 255u) * 256u);
  }
  return h;
}

}  // namespace KelLib
