/*
 * Encodes code points as UTF-8, checks byte sequences and reads the hex digits of escapes. The
 * checks work on bytes alone and build no code point; IsUtf8 walks a string by the lengths that
 * Utf8SequenceLength returns.
 */
#include <kellib/io/detail/Utf8.h>

namespace KelLib::detail {

// Checks nothing: surrogates and values above U+10FFFF must be kept out by the caller. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t avail, std::size_t& bad) noexcept {
  const unsigned char c = p[0];
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) n = 3, lo = 0xA0;  // no overlong forms
  else if (c == 0xED) n = 3, hi = 0x9F;  // no surrogates
  else if (c >= 0xE1 && c <= 0xEF) n = 3;
  else if (c == 0xF0) n = 4, lo = 0x90;
  else if (c == 0xF4) n = 4, hi = 0x8F;  // nothing above U+10FFFF
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else {
    // Continuation bytes, C0, C1, F5 and above cannot start a sequence, and ASCII lands here too.
    bad = 0;
    return 0;
  }
  for (std::size_t k = 1; k < n; ++k) {
    // The length test comes first, so a truncated sequence is never read past its end; bad then
    // equals avail.
    if (k >= avail || p[k] < (k == 1 ? lo : 0x80) || p[k] > (k == 1 ? hi : 0xBF)) {
      bad = k;
      return 0;
    }
  }
  return n;
}

bool IsUtf8(std::string_view s) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (std::size_t i = 0; i < s.size();) {
    // ASCII has to be skipped here, because Utf8SequenceLength refuses it.
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t bad;
    const std::size_t n = Utf8SequenceLength(p + i, s.size() - i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

long Hex4(std::string_view s, std::size_t i) noexcept {
  // Testing i first keeps the unsigned subtraction from wrapping.
  if (i > s.size() || s.size() - i < 4) return -1;
  long v = 0;
  for (std::size_t k = i; k < i + 4; ++k) {
    const char c = s[k];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace KelLib::detail
