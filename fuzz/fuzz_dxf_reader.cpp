// The DXF reader on arbitrary bytes under the sanitizers: every input reads
// or raises FormatError, within bounded time and memory. What reads is
// written again, and the written file must read back to as many shapes with
// the same coordinates (where the writer accepts the names it got).
#include <DxfFuzzCheck.h>
#include <FuzzInput.h>
#include <kellib/io/Dxf.h>

#include <cstdint>
#include <string>
#include <string_view>

using namespace KelLib::Io;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DxfReadOptions options;
  options.paperSpace = size % 2 == 1;
  Drawing d;
  try {
    d = ReadDxf(text, options);
  } catch (const FormatError&) {
    return 0;
  }
  std::string written;
  try {
    WriteDxf(d, written);
  } catch (const FormatError&) {
    return 0;  // a name with a control character, an arc too curved for a bulge
  }
  kellib_fuzz::CheckReadsBack(d, written);
  return 0;
}
