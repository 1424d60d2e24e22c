#pragma once
// UTF-8 as the text formats need it: encoding a code point, checking
// sequences as RFC 3629 defines them (no overlong forms, no surrogates,
// nothing above U+10FFFF), and the hex digits of escapes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace KelLib::detail {

void AppendUtf8(std::string& out, std::uint32_t cp);

// The length of the well-formed sequence at p (avail bytes there, the first
// not ASCII), or 0; then `bad` is the offset of the byte that breaks it.
std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t avail, std::size_t& bad) noexcept;

bool IsUtf8(std::string_view s) noexcept;

// The value of the four hex digits at s[i] (the code point of a \uXXXX or
// \U+XXXX escape), or -1 when there are not four there.
long Hex4(std::string_view s, std::size_t i) noexcept;

}  // namespace KelLib::detail
