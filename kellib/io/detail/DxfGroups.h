#pragma once
// The group level of an ASCII DXF file: pairs of lines, a group code (an
// integer, right-aligned with leading blanks as writers do) and a value of
// the type the code fixes. Every number is parsed whole and finite when the
// group is read, so what comes out is a checked group or a FormatError
// naming the file's line and what was expected there.
#include <cstddef>
#include <cstdint>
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

// Reads the groups of a text held by the caller (views point into it).
// Comments (999) are passed over.
class DxfGroupReader {
 public:
  explicit DxfGroupReader(std::string_view text);

  // The next group; false at the end of the text (and only there). A code
  // line without its value line is refused.
  bool Next(DxfGroup& g);
  // Makes the next Next() return the group it returned last.
  void Unread() noexcept { unread_ = true; }
  // The line after the last one read (for messages at the end of the text).
  std::size_t Line() const noexcept { return line_ + 1; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 0;
  bool unread_ = false;
  DxfGroup last_;

  bool NextLine(std::string_view& out);
};

// Shortest text that reads back as exactly v (finite).
void AppendDxfReal(std::string& out, double v);

}  // namespace KelLib::detail
