// The DXF reader on arbitrary bytes under the sanitizers: every input reads
// or raises FormatError, within bounded time and memory, alike whole and as
// a stream in pieces. What reads is
// written again, and the written file must read back to as many shapes with
// the same coordinates (where the writer accepts the names it got).
#include <DxfFuzzCheck.h>
#include <FuzzInput.h>
#include <kellib/io/Dxf.h>
#include <kellib/io/detail/DxfStream.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

using namespace KelLib::Io;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DxfReadOptions options;
  options.paperSpace = size % 2 == 1;
  Drawing d;
  std::string refused;
  try {
    d = ReadDxf(text, options);
  } catch (const FormatError& e) {
    refused = e.what();
  }
  // Read as a stream in small pieces (a boundary anywhere), the same bytes
  // give the same refusal or the same drawing.
  {
    std::istringstream in{std::string(text)};
    Drawing pieces;
    std::string piecesRefused;
    try {
      pieces = KelLib::detail::ReadDxfInPieces(in, size, options, 1 + size % 97);
    } catch (const FormatError& e) {
      piecesRefused = e.what();
    }
    kellib_fuzz::Check(piecesRefused == refused, "read in pieces, the file is refused otherwise");
    if (refused.empty()) kellib_fuzz::CheckSameDrawing(d, pieces);
  }
  if (!refused.empty()) return 0;
  std::string written;
  try {
    WriteDxf(d, written);
  } catch (const FormatError&) {
    return 0;  // a name with a control character, an arc too curved for a bulge
  }
  kellib_fuzz::CheckReadsBack(d, written);
  return 0;
}
