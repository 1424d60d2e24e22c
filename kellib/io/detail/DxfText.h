#pragma once
// Text in DXF files: the bytes of a name or value decoded to UTF-8 (the
// ANSI code page a pre-2007 file names in $DWGCODEPAGE, UTF-8 from R2007 on,
// \U+XXXX escapes in both), and UTF-8 names checked for an R2007 file
// (which stores UTF-8): no control character can break a group line.
#include <cstddef>
#include <string>
#include <string_view>

namespace KelLib::detail {

// How the strings of one file are stored.
struct DxfEncoding {
  bool utf8 = false;                  // R2007 and later
  const char16_t* codePage = nullptr; // bytes 0x80..0xFF; 0 where undefined
  std::string codePageName = "ANSI_1252";
};

// The encoding $DWGCODEPAGE names ("ANSI_1252", case ignored); a code page
// this reader has no table for decodes ASCII only and refuses other bytes.
DxfEncoding DxfEncodingOf(std::string_view acadVersion, std::string_view dwgCodePage);

// `raw` as UTF-8. FormatError naming `line` for a byte the encoding does not
// define, invalid UTF-8, a broken escape or a NUL.
std::string DecodeDxfText(std::string_view raw, const DxfEncoding& encoding, std::size_t line);

// Whether DecodeDxfText would return `raw` unchanged (ASCII, no escape).
bool DxfTextIsPlain(std::string_view raw) noexcept;

// A UTF-8 layer name as an R2007 file stores it ("0" for an empty one).
// FormatError for invalid UTF-8 and for control characters (a line break
// would start a group line); the characters DXF forbids in layer names
// (<>/\":;?*|=`) become '_', and `renamed` is set.
std::string DxfLayerName(std::string_view utf8, bool& renamed);

}  // namespace KelLib::detail
