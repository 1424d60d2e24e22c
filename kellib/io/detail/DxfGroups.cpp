/*
 * Turns ASCII DXF text into checked groups, one code line and one value line at a time. Next takes
 * lines from NextLine, which asks Refill for more bytes when the buffer holds no complete line,
 * then parses the value by the type that the Ranges table gives the code. Text in memory and a
 * stream share this path, since text_ views either the caller's bytes or buffer_. Refill moves the
 * buffer's bytes, so views from earlier lines do not survive it. Errors go through DxfFail with a
 * line number counted from 1.
 */
#include <kellib/io/detail/DxfGroups.h>

#include <kellib/io/Shape.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace KelLib::detail {

namespace {

// The largest group code (1071: extended data, a 32-bit integer).
constexpr int MaxGroupCode = 1071;
// Values shown in messages are cut to this many bytes.
constexpr std::size_t ShownBytes = 40;

std::string Shown(std::string_view v) {
  std::string s;
  for (char c : v.substr(0, ShownBytes)) {
    // Unsigned, so that UTF-8 bytes above 0x7F are not negative and pass through unescaped; a tab,
    // for example, becomes \x09.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      s += hex;
    } else {
      s += c;
    }
  }
  if (v.size() > ShownBytes) s += "...";
  return "\"" + s + "\"";
}

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view v) noexcept {
  while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
  while (!v.empty() && IsBlank(v.back())) v.remove_suffix(1);
  return v;
}

// Both bounds are inclusive; min and max are checked for Integer ranges only, so Real rows leave
// them 0.
struct Range {
  int lo, hi;
  DxfType type;
  std::int64_t min, max;
};
// The lowest value of each width is written as -I - 1, which avoids negating a number the type
// cannot hold.
constexpr std::int64_t I16 = 32767, I32 = 2147483647, I64 = std::numeric_limits<std::int64_t>::max();
constexpr Range Ranges[] = {
    {10, 59, DxfType::Real, 0, 0},        {60, 79, DxfType::Integer, -I16 - 1, I16},
    {90, 99, DxfType::Integer, -I32 - 1, I32}, {110, 149, DxfType::Real, 0, 0},
    {160, 169, DxfType::Integer, -I64 - 1, I64}, {170, 179, DxfType::Integer, -I16 - 1, I16},
    {210, 239, DxfType::Real, 0, 0},      {270, 289, DxfType::Integer, -I16 - 1, I16},
    {290, 299, DxfType::Integer, -I16 - 1, I16}, {370, 389, DxfType::Integer, -I16 - 1, I16},
    {400, 409, DxfType::Integer, -I16 - 1, I16}, {420, 429, DxfType::Integer, -I32 - 1, I32},
    {440, 459, DxfType::Integer, -I32 - 1, I32}, {460, 469, DxfType::Real, 0, 0},
    {1010, 1059, DxfType::Real, 0, 0},    {1060, 1070, DxfType::Integer, -I16 - 1, I16},
    {1071, 1071, DxfType::Integer, -I32 - 1, I32},
};

// For every code, 1 + the index of its range in Ranges (0: text), so that
// each group finds its type without a search.
constexpr auto RangeIndex = [] {
  std::array<unsigned char, MaxGroupCode + 1> index{};
  for (std::size_t i = 0; i < std::size(Ranges); ++i)
    for (int code = Ranges[i].lo; code <= Ranges[i].hi; ++code) index[code] = static_cast<unsigned char>(i + 1);
  return index;
}();

// Null means text, whether the code lies in a gap of the table or outside 0 ... 1071. Code 70 has
// index 2, hence Ranges[1].
const Range* RangeOf(int code) noexcept {
  const unsigned i = code >= 0 && code <= MaxGroupCode ? RangeIndex[code] : 0u;
  return i ? &Ranges[i - 1] : nullptr;
}

}  // namespace

DxfType DxfTypeOf(int code) noexcept {
  const Range* r = RangeOf(code);
  return r ? r->type : DxfType::Text;
}

void DxfFail(std::size_t line, const std::string& what) {
  throw Io::FormatError("DXF: line " + std::to_string(line) + ": " + what);
}

DxfGroupReader::DxfGroupReader(std::string_view text) : text_(text) { CheckStart(); }

// A piece of at least 1 keeps Refill from asking for zero bytes, which would look like the end of
// the stream.
DxfGroupReader::DxfGroupReader(std::istream& in, std::size_t piece) : in_(&in), piece_(std::max<std::size_t>(piece, 1)) {
  // Enough of the start to know a binary file or a byte order mark.
  while (text_.size() < 32 && Refill()) {
  }
  CheckStart();
}

void DxfGroupReader::CheckStart() {
  static constexpr std::string_view Binary = "AutoCAD Binary DXF";
  if (text_.substr(0, Binary.size()) == Binary)
    DxfFail(1, "a binary DXF file (this reader reads ASCII DXF; save the drawing as ASCII DXF)");
  // A UTF-8 byte order mark before the first group.
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

// Moves what is not read yet to the front of the buffer and appends the
// next piece of the stream (the buffer doubles for a line longer than it).
// False when the stream has nothing more.
bool DxfGroupReader::Refill() {
  if (in_ == nullptr) return false;
  const std::size_t rest = text_.size() - pos_;
  if (pos_ > 0) std::memmove(buffer_.data(), buffer_.data() + pos_, rest);
  // Keeps BytesSeen right once the consumed bytes leave the buffer.
  dropped_ += pos_;
  pos_ = 0;
  std::size_t size = std::max(buffer_.size(), piece_);
  // Doubling when the unread rest fills more than half leaves room for at least one byte to read:
  // with a size of 100, a rest of 60 gives 200, while a rest of 50 leaves 50 free.
  if (rest * 2 > size) size *= 2;
  buffer_.resize(size);
  in_->read(buffer_.data() + rest, static_cast<std::streamsize>(size - rest));
  const auto got = static_cast<std::size_t>(in_->gcount());
  // A short last read sets only eof and fail, which is no error here; bad is a real read failure.
  if (in_->bad()) throw Io::FormatError("DXF: the input could not be read");
  text_ = std::string_view(buffer_.data(), rest + got);
  if (got == 0) in_ = nullptr;
  return got > 0;
}

bool DxfGroupReader::NextLine(std::string_view& out) {
  const void* nl = nullptr;
  for (;;) {
    // The search restarts at pos_ after each Refill because the bytes have moved and an older
    // pointer would be stale.
    if (pos_ < text_.size()) nl = std::memchr(text_.data() + pos_, '\n', text_.size() - pos_);
    if (nl != nullptr || !Refill()) break;  // a whole line, or the last one
  }
  // Nothing after the last line feed is not a line, so "0\nEOF\n" has two lines, as does "0\nEOF".
  if (pos_ >= text_.size()) return false;
  const char* begin = text_.data() + pos_;
  const std::size_t rest = text_.size() - pos_;
  std::size_t len = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - begin) : rest;
  pos_ += nl ? len + 1 : len;
  ++line_;
  if (len > 0 && begin[len - 1] == '\r') --len;
  out = std::string_view(begin, len);
  if (std::memchr(begin, '\r', len) != nullptr)
    DxfFail(line_, "a carriage return inside the line (lines end in LF or CR LF; CR-only line ends are not read)");
  return true;
}

bool DxfGroupReader::Next(DxfGroup& g) {
  if (unread_) {
    unread_ = false;
    // The view in last_ still holds, since no line was read after that group.
    g = last_;
    return true;
  }
  for (;;) {
    std::string_view codeLine;
    if (!NextLine(codeLine)) return false;
    const std::size_t codeAt = line_;
    // Right-aligned digits: blanks before, nothing after, no sign.
    std::size_t k = 0;
    while (k < codeLine.size() && codeLine[k] == ' ') ++k;
    const std::size_t digits = codeLine.size() - k;
    // At most four digits, so code cannot overflow; -1 marks a bad line and ends the loop.
    int code = digits == 0 || digits > 4 ? -1 : 0;
    for (; code >= 0 && k < codeLine.size(); ++k) {
      // Characters below '0' wrap to large unsigned values, so one comparison rejects all
      // non-digits.
      const unsigned d = static_cast<unsigned char>(codeLine[k]) - unsigned('0');
      code = d <= 9 ? code * 10 + static_cast<int>(d) : -1;
    }
    if (code < 0 || code > MaxGroupCode)
      DxfFail(codeAt, "expected a group code (an integer 0 ... 1071 written plainly), found " + Shown(codeLine));
    std::string_view value;
    if (!NextLine(value)) DxfFail(codeAt + 1, "expected the value of group " + std::to_string(code) + ", found the end of the file");
    // Skipped only after its value line is read, which keeps codes and values paired.
    if (code == 999) continue;  // a comment
    g.code = code;
    g.value = value;
    g.line = codeAt;
    // Only the field of the code's type is set; real and integer otherwise keep what the caller's
    // group held before.
    if (const Range* r = RangeOf(code)) {
      const std::string_view v = TrimBlanks(value);
      const char* b = v.data();
      const char* e = v.data() + v.size();
      // from_chars accepts a minus but no plus sign.
      if (b != e && *b == '+') ++b;  // some writers sign positive values
      if (r->type == DxfType::Real) {
        double d = 0;
        const auto res = std::from_chars(b, e, d);
        // The end check refuses trailing characters as in "1.5x", and isfinite refuses "inf" and
        // "nan", which from_chars parses.
        if (b == e || res.ec != std::errc() || res.ptr != e || !std::isfinite(d))
          DxfFail(codeAt + 1, "expected a finite number for group " + std::to_string(code) + ", found " + Shown(value));
        g.real = d;
      } else {
        std::int64_t n = 0;
        const auto res = std::from_chars(b, e, n);
        if (b == e || res.ec != std::errc() || res.ptr != e || n < r->min || n > r->max)
          DxfFail(codeAt + 1, "expected an integer " + std::to_string(r->min) + " ... " + std::to_string(r->max) +
                                  " for group " + std::to_string(code) + ", found " + Shown(value));
        g.integer = n;
      }
    }
    last_ = g;
    return true;
  }
}

void AppendDxfReal(std::string& out, double v) {
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // the buffer suffices.
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

}  // namespace KelLib::detail
