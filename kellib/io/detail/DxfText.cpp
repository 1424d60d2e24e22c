/*
 * Turns the raw bytes of DXF strings into UTF-8 and makes layer names fit to be written.
 * DxfEncodingOf picks the encoding that DecodeDxfText then applies to each value, and
 * DxfTextIsPlain tells beforehand when that decoding would change nothing. DxfLayerName serves the
 * writing side and needs no encoding. Both directions step through UTF-8 with NextUtf8, and input
 * that cannot be represented ends in a FormatError, not in a replacement character.
 */
#include <kellib/io/detail/DxfText.h>
#include <kellib/io/detail/Utf8.h>

#include <kellib/io/Shape.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace KelLib::detail {

namespace {

// The single-byte ANSI code pages, upper halves (0x80..0xFF), generated
// from the code page definitions; 0 marks an undefined byte.
struct CodePage {
  int number;
  // Indexed by the byte minus 0x80, so byte 0xE9 is entry 105.
  char16_t upper[128];
};

// DxfEncoding::codePage points into this array, which lives as long as the program, so copies of
// an encoding stay valid.
const CodePage CodePages[] = {
#include "DxfCodePages.inc"
};

[[noreturn]] void Fail(std::size_t line, const std::string& what) {
  throw Io::FormatError("DXF: line " + std::to_string(line) + ": " + what);
}

// One UTF-8 sequence at s[i]; advances i. Returns false for an invalid one
// (overlong, surrogate, above U+10FFFF, truncated).
bool NextUtf8(std::string_view s, std::size_t& i, std::uint32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int extra;
  std::uint32_t min;
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    // min is the smallest code point that needs this length: C0 AF decodes to 0x2F, below 0x80,
    // and is refused as overlong at the end.
    extra = 1, cp = b0 & 0x1Fu, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0Fu, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07u, min = 0x10000;
  } else {
    return false;
  }
  // i does not move on a failing path, so callers can still report where the sequence starts.
  if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += static_cast<std::size_t>(extra) + 1;
  return true;
}

// \U+XXXX at s[i] (four hex digits); -1 when s[i] does not start one.
long Escape(std::string_view s, std::size_t i) {
  if (i + 7 > s.size() || s[i] != '\\' || (s[i + 1] != 'U' && s[i + 1] != 'u') || s[i + 2] != '+') return -1;
  return Hex4(s, i + 3);
}

}  // namespace

DxfEncoding DxfEncodingOf(std::string_view acadVersion, std::string_view dwgCodePage) {
  DxfEncoding e;
  // AC1021 (R2007) and later store UTF-8.
  if (acadVersion.size() == 6 && acadVersion.substr(0, 2) == "AC" && acadVersion >= "AC1021") {
    // With six characters on both sides the text comparison orders versions by number: AC1015
    // sorts below AC1021, AC1032 above.
    e.utf8 = true;
    e.codePageName = "UTF-8";
    return e;
  }
  std::string name(dwgCodePage);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (name.empty()) name = "ANSI_1252";
  e.codePageName = name;
  if (name.rfind("ANSI_", 0) == 0) {
    const std::string digits = name.substr(5);
    // Without a match codePage stays null, and DecodeDxfText then refuses bytes from 0x80 up,
    // naming the code page kept in codePageName.
    for (const auto& p : CodePages)
      if (digits == std::to_string(p.number)) e.codePage = p.upper;
  }
  return e;
}

// Errs towards false: a backslash that starts no escape fails here although decoding would copy it
// unchanged. A NUL fails so that DecodeDxfText gets to refuse it.
bool DxfTextIsPlain(std::string_view raw) noexcept {
  for (char c : raw)
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\\' || c == '\0') return false;
  return true;
}

std::string DecodeDxfText(std::string_view raw, const DxfEncoding& encoding, std::size_t line) {
  std::string out;
  out.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    // Escapes are tried first, under either encoding. A backslash that starts no complete escape
    // falls through and is copied as a plain character.
    const long esc = Escape(raw, i);
    if (esc >= 0) {
      std::uint32_t cp = static_cast<std::uint32_t>(esc);
      i += 7;
      if (cp >= 0xD800 && cp <= 0xDBFF) {  // a high surrogate: its low half must follow
        const long low = Escape(raw, i);
        // A missing escape gives -1, which this range test refuses too. i is already past the
        // escape, so its digits start at i - 4.
        if (low < 0xDC00 || low > 0xDFFF) Fail(line, "an escape \\U+" + std::string(raw.substr(i - 4, 4)) + " without its low surrogate");
        // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
        i += 7;
      } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
        Fail(line, "a lone low surrogate escape \\U+" + std::string(raw.substr(i - 4, 4)));
      }
      if (cp == 0) Fail(line, "an escape of the NUL character");
      AppendUtf8(out, cp);
      continue;
    }
    const auto b = static_cast<unsigned char>(raw[i]);
    if (b == 0) Fail(line, "a NUL byte in a text value");
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
    } else if (encoding.utf8) {
      std::uint32_t cp;
      const std::size_t at = i;
      if (!NextUtf8(raw, i, cp)) Fail(line, "invalid UTF-8 at byte " + std::to_string(at + 1) + " of a text value");
      out.append(raw.substr(at, i - at));
    } else {
      // A missing table and an undefined byte both give 0 and share the error below.
      const char16_t cp = encoding.codePage ? encoding.codePage[b - 0x80] : 0;
      if (cp == 0) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", b);
        Fail(line, std::string("byte ") + hex + " has no character in code page " + encoding.codePageName +
                       (encoding.codePage ? "" : " (a code page this reader does not decode)"));
      }
      AppendUtf8(out, cp);
      ++i;
    }
  }
  return out;
}

// renamed is only ever set to true, so the caller must clear it first. Different names can become
// the same: a/b and a:b both give a_b.
std::string DxfLayerName(std::string_view utf8, bool& renamed) {
  static constexpr std::string_view Forbidden = "<>/\\\":;?*|=`";
  if (utf8.empty()) return "0";
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::uint32_t cp;
    const std::size_t at = i;
    if (!NextUtf8(utf8, i, cp))
      throw Io::FormatError("DXF: the layer name \"" + std::string(utf8) + "\" is not valid UTF-8 (byte " +
                            std::to_string(at + 1) + ")");
    if (cp < 0x20 || cp == 0x7F) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
      throw Io::FormatError("DXF: the layer name \"" + std::string(utf8.substr(0, at)) + "...\" holds the control character " +
                            hex + ", which a DXF name cannot hold");
    }
    // The test for ASCII comes before the cast, which would otherwise cut U+013C down to 0x3C and
    // take it for a less-than sign.
    if (cp < 0x80 && Forbidden.find(static_cast<char>(cp)) != std::string_view::npos) {
      out += '_';
      renamed = true;
    } else {
      out.append(utf8.substr(at, i - at));
    }
  }
  return out;
}

}  // namespace KelLib::detail
