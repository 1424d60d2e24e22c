// The DXF reader on arbitrary bytes under the sanitizers: every input reads
// or raises FormatError, within bounded time and memory. What reads is
// written again, and the written file must read back to as many shapes with
// the same coordinates (where the writer accepts the names it got).
#include <FuzzInput.h>
#include <kellib/io/Dxf.h>

#include <cstdint>
#include <string>
#include <string_view>

using kellib_fuzz::Check;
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
  Drawing back;
  try {
    back = ReadDxf(std::string_view(written));
  } catch (const FormatError& e) {
    Check(false, e.what());
  }
  Check(back.shapes.size() == d.shapes.size(), "a written drawing reads back to another number of shapes");
  for (std::size_t i = 0; i < d.shapes.size(); ++i) {
    const Shape& a = d.shapes[i];
    const Shape& b = back.shapes[i];
    if (a.kind == ShapeKind::Point) Check(b.kind == ShapeKind::Point && a.point == b.point, "a point moved");
    if (a.kind == ShapeKind::Circle)
      Check(b.kind == ShapeKind::Circle && a.circle.Center() == b.circle.Center() &&
                a.circle.Radius() == b.circle.Radius(),
            "a circle changed");
  }
  return 0;
}
