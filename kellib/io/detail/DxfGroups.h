#pragma once
// The group level of an ASCII DXF file: pairs of lines, a group code (an
// integer, right-aligned with leading blanks as writers do) and a value of
// the type the code fixes. Every number is parsed whole and finite when the
// group is read, so what comes out is a checked group or a FormatError
// naming the file's line and what was expected there.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

namespace KelLib::detail {

enum class DxfType : unsigned char { Text, Real, Integer };

// The type of a group code's value (0 ... 1071).
DxfType DxfTypeOf(int code) noexcept;

struct DxfGroup {
  int code = 0;
  std::string_view value;  // the value line as written (line end removed)
  std::size_t line = 0;    // of the group code
  double real = 0;         // Real groups
  std::int64_t integer = 0;  // Integer groups
};

[[noreturn]] void DxfFail(std::size_t line, const std::string& what);

// Reads the groups of a text held by the caller (views point into it), or
// of a stream read in pieces (views point into the reader's buffer and last
// until the next Next()). Comments (999) are passed over.
class DxfGroupReader {
 public:
  explicit DxfGroupReader(std::string_view text);
  // The stream is read `piece` bytes at a time (more for a longer line):
  // a file is never held whole.
  explicit DxfGroupReader(std::istream& in, std::size_t piece = std::size_t(1) << 20);

  // The next group; false at the end of the text (and only there). A code
  // line without its value line is refused.
  bool Next(DxfGroup& g);
  // Makes the next Next() return the group it returned last.
  void Unread() noexcept { unread_ = true; }
  // The line after the last one read (for messages at the end of the text).
  std::size_t Line() const noexcept { return line_ + 1; }
  // The bytes of the text seen so far (all of a text held by the caller).
  std::size_t BytesSeen() const noexcept { return dropped_ + text_.size(); }

 private:
  std::string_view text_;  // the caller's text, or the buffer's bytes
  std::istream* in_ = nullptr;  // while the stream has more
  std::string buffer_;
  std::size_t piece_ = 0, dropped_ = 0;  // bytes before the buffer's first
  std::size_t pos_ = 0;
  std::size_t line_ = 0;
  bool unread_ = false;
  DxfGroup last_;

  bool NextLine(std::string_view& out);
  bool Refill();
  void CheckStart();
};

// Shortest text that reads back as exactly v (finite).
void AppendDxfReal(std::string& out, double v);

}  // namespace KelLib::detail
