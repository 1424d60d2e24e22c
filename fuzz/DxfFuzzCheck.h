/*
 * Turns differences between two drawings into an abort, by way of Check, so the fuzzer keeps the
 * input. One entry point reads written text back and compares it loosely with its source drawing;
 * the other compares two drawings strictly, descending from drawing to shape to nested parts. In
 * both, sizes are compared before elements, because the loops index both sides by one side's
 * count.
 */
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
    // A FormatError here means the reader rejected the writer's own output; Check(false) aborts,
    // so the comparisons below never see an unfilled drawing.
    Check(false, e.what());
  }
  Check(back.shapes.size() == d.shapes.size(), "a written drawing reads back to another number of shapes");
  for (std::size_t i = 0; i < d.shapes.size(); ++i) {
    const Shape& a = d.shapes[i];
    const Shape& b = back.shapes[i];
    // Kinds other than Point and Circle are only counted. The kind test comes first, so circle()
    // is read from b only when b is a circle too.
    if (a.kind == ShapeKind::Point) Check(b.kind == ShapeKind::Point && a.point == b.point, "a point moved");
    if (a.kind == ShapeKind::Circle)
      Check(b.kind == ShapeKind::Circle && a.circle().Center() == b.circle().Center() &&
                a.circle().Radius() == b.circle().Radius(),
            "a circle changed");
  }
}

// Two readings of the same bytes: the same shapes bit for bit, with their
// layers and attributes.
inline void CheckSameShape(const KelLib::Io::Shape& a, const KelLib::Io::Shape& b) {
  Check(a.kind == b.kind && a.hasZ == b.hasZ && a.empty == b.empty && a.layer == b.layer && a.point == b.point &&
            a.attributes() == b.attributes() && a.circle().Center() == b.circle().Center() &&
            a.circle().Radius() == b.circle().Radius() && a.arc().Point1() == b.arc().Point1() &&
            a.arc().Point2() == b.arc().Point2() && a.arc().Curvature() == b.arc().Curvature(),
        "two readings of the same bytes differ in a shape");
  const KelLib::PolyArc &ca = a.chain(), &cb = b.chain();
  Check(ca.Length() == cb.Length(), "two readings of the same bytes differ in a chain's length");
  // Curvature belongs to the segment from vertex i to i + 1, so the last vertex is compared by
  // position alone: 3 vertices give curvatures 0 and 1.
  for (unsigned i = 0; i < ca.Length(); ++i)
    Check(ca[i] == cb[i] && (i + 1 == ca.Length() || ca.CurvatureAt(i) == cb.CurvatureAt(i)),
          "two readings of the same bytes differ in a vertex");
  // Parts are shapes themselves; the recursion ends at shapes without parts.
  Check(a.parts().size() == b.parts().size(), "two readings of the same bytes differ in parts");
  for (std::size_t i = 0; i < a.parts().size(); ++i) CheckSameShape(a.parts()[i], b.parts()[i]);
}

inline void CheckSameDrawing(const KelLib::Io::Drawing& a, const KelLib::Io::Drawing& b) {
  Check(a.shapes.size() == b.shapes.size() && a.skipped == b.skipped && a.notes == b.notes,
        "two readings of the same bytes differ in what they hold");
  for (std::size_t i = 0; i < a.shapes.size(); ++i) CheckSameShape(a.shapes[i], b.shapes[i]);
}

}  // namespace kellib_fuzz
