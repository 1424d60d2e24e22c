/*
 * Streams a box as text, one bracketed min-max pair per axis through a shared lambda.
 */
#include <kellib/GeomEnts/BoundingBox.h>

#include <ostream>

namespace KelLib {

std::ostream& operator<<(std::ostream& os, const BoundingBox& box) {
  // The bounds stay float because, widened to double, 0.1f would need the digits
  // 0.10000000149011612.
  const auto axis = [&os](float lo, float hi) -> std::ostream& {
    os << '[';
    WriteShortest(os, lo) << ", ";
    return WriteShortest(os, hi) << ']';
  };
  axis(box.MinX, box.MaxX) << " x ";
  axis(box.MinY, box.MaxY) << " x ";
  return axis(box.MinZ, box.MaxZ);
}

}  // namespace KelLib
