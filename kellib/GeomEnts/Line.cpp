#include <kellib/GeomEnts/Line.h>

#include <ostream>

namespace KelLib {

// Declared with Point3d, which cannot see Line: shift the axis to the origin,
// rotate about its direction, shift back.
void Point3d::RotateAboutAxis(const Line& axis, double theta) noexcept {
  const Point3d base = axis.Point1();
  Point3d moved = *this - base;
  moved.RotateAboutAxis(axis.AsVector(), theta);
  *this = moved + base;
}

std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << l.Point1() << " -> " << l.Point2();
}

}  // namespace KelLib
