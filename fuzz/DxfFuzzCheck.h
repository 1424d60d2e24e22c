#pragma once
// Shared by the DXF fuzz targets: a drawing written and read back must give
// as many shapes, its points and circles bit for bit.
#include <FuzzInput.h>
#include <kellib/io/Dxf.h>

#include <string>
#include <string_view>

namespace kellib_fuzz {

inline void CheckReadsBack(const KelLib::Io::Drawing& d, const std::string& written) {
  using namespace KelLib::Io;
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
      Check(b.kind == ShapeKind::Circle && a.circle().Center() == b.circle().Center() &&
                a.circle().Radius() == b.circle().Radius(),
            "a circle changed");
  }
}

}  // namespace kellib_fuzz
