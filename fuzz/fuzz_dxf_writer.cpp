// The DXF writer on arbitrary drawings: coordinates of every kind (grid
// values, tiny, huge, NaN, infinities), arcs with tiny chords and huge
// bulges, layer names of arbitrary bytes. Writing either succeeds or raises
// FormatError; what is written reads back to as many shapes, points and
// circles bit for bit.
#include <DxfFuzzCheck.h>
#include <FuzzInput.h>
#include <kellib/io/Dxf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

using kellib_fuzz::FuzzInput;
using namespace KelLib;
using namespace KelLib::Io;

namespace {
Point3d ReadPoint(FuzzInput& in, Point3d& previous) {
  previous.X = in.Coordinate(previous.X);
  previous.Y = in.Coordinate(previous.Y);
  previous.Z = in.Byte() % 2 ? in.Coordinate(previous.Z) : previous.Z;
  return previous;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  Drawing d;
  Point3d prev;
  const int shapes = static_cast<int>(in.Int(0, 8));
  for (int k = 0; k < shapes; ++k) {
    Shape s;
    const int nameBytes = static_cast<int>(in.Int(0, 6));
    for (int b = 0; b < nameBytes; ++b) s.layer += static_cast<char>(in.Byte());
    switch (in.Int(0, 4)) {
      case 0:
        s.kind = ShapeKind::Point;
        s.point = ReadPoint(in, prev);
        break;
      case 1:
        s.kind = ShapeKind::Line;
        s.arc() = Arc(0.0, Line(ReadPoint(in, prev), ReadPoint(in, prev)));
        break;
      case 2: {
        s.kind = ShapeKind::Arc;
        const Point3d a = ReadPoint(in, prev);
        Point3d b = ReadPoint(in, prev);
        b.Z = a.Z;
        s.arc() = Arc(in.Coordinate(), Line(a, b));
        break;
      }
      case 3:
        s.kind = ShapeKind::Circle;
        s.circle() = Circle(ReadPoint(in, prev), in.Coordinate());
        break;
      default: {
        s.kind = ShapeKind::Chain;
        const int n = static_cast<int>(in.Int(1, 12));
        for (int i = 0; i < n; ++i) s.chain().Append(ReadPoint(in, prev), in.Byte() % 3 ? 0.0 : in.Coordinate(), false);
      }
    }
    d.shapes.push_back(std::move(s));
  }
  std::string text;
  // Chords within a sagitta that grows with the drawing, so that a huge arc
  // of a 3-D chain is a few hundred chords, not millions (which is right,
  // but slow under the sanitizers).
  double extent = 0;
  for (const auto& s : d.shapes)
    for (unsigned i = 0; i < s.chain().Length(); ++i)
      extent = std::max({extent, std::fabs(s.chain()[i].X), std::fabs(s.chain()[i].Y), std::fabs(s.chain()[i].Z),
                         i + 1 < s.chain().Length() ? std::fabs(s.chain().CurvatureAt(i)) : 0.0});
  DxfWriteOptions options;
  options.maxSagitta = std::isfinite(extent) ? std::max(1e-3, 1e-4 * extent) : 1e-3;
  try {
    WriteDxf(d, text, options);
  } catch (const FormatError&) {
    return 0;
  }
  kellib_fuzz::CheckReadsBack(d, text);
  return 0;
}
