#pragma once
// The coordinate value of the library, also used as a 3-D vector.
#include <kellib/Export.h>
#include <kellib/GeomEnts/Tolerances.h>

#include <cmath>
#include <iosfwd>
#include <type_traits>
#include <version>
#if defined(__cpp_lib_format)
#include <format>
#include <sstream>
#include <string_view>
#endif

namespace KelLib {

class Line;

class KELLIB_API Point3d {
 public:
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;

  constexpr Point3d() noexcept = default;
  constexpr Point3d(double x, double y, double z) noexcept : X(x), Y(y), Z(z) {}
  // The point at `length` from `base` in the plan direction `angleXY`,
  // raised by the elevation angle `angleZ`.
  Point3d(Point3d base, double length, double angleXY, double angleZ) noexcept
      : X(base.X + length * std::cos(angleXY) * std::cos(angleZ)),
        Y(base.Y + length * std::sin(angleXY) * std::cos(angleZ)),
        Z(base.Z + length * std::sin(angleZ)) {}

  // Index 0 is X, 1 is Y, anything larger is Z.
  constexpr double& operator[](unsigned index) noexcept {
    return index == 0 ? X : (index == 1 ? Y : Z);
  }
  constexpr const double& operator[](unsigned index) const noexcept {
    return index == 0 ? X : (index == 1 ? Y : Z);
  }

  constexpr Point3d operator+(const Point3d& o) const noexcept { return {X + o.X, Y + o.Y, Z + o.Z}; }
  constexpr Point3d operator-(const Point3d& o) const noexcept { return {X - o.X, Y - o.Y, Z - o.Z}; }
  constexpr Point3d operator*(double s) const noexcept { return {X * s, Y * s, Z * s}; }

  // Three-way comparison: 0 when every coordinate differs by less than
  // `tolerance`, otherwise the exact lexicographic order on (X, Y, Z).
  static constexpr int CompareWithTolerance(const Point3d& a, const Point3d& b,
                                            double tolerance) noexcept {
    const double dx = a.X - b.X;
    const double dy = a.Y - b.Y;
    const double dz = a.Z - b.Z;
    if ((dx < 0 ? -dx : dx) < tolerance && (dy < 0 ? -dy : dy) < tolerance &&
        (dz < 0 ? -dz : dz) < tolerance)
      return 0;
    if (a.X != b.X) return a.X < b.X ? -1 : 1;
    if (a.Y != b.Y) return a.Y < b.Y ? -1 : 1;
    return a.Z < b.Z ? -1 : 1;
  }
  // The library's point order, with the coincidence tolerance.
  static constexpr int Compare(const Point3d& a, const Point3d& b) noexcept {
    return CompareWithTolerance(a, b, CoincidenceTolerance);
  }

  constexpr bool operator==(const Point3d& o) const noexcept { return Compare(*this, o) == 0; }
  constexpr bool operator!=(const Point3d& o) const noexcept { return Compare(*this, o) != 0; }
  constexpr bool operator<(const Point3d& o) const noexcept { return Compare(*this, o) == -1; }
  constexpr bool operator>(const Point3d& o) const noexcept { return Compare(*this, o) == 1; }
  constexpr bool operator<=(const Point3d& o) const noexcept { return Compare(*this, o) != 1; }
  constexpr bool operator>=(const Point3d& o) const noexcept { return Compare(*this, o) != -1; }

  double DistanceTo(const Point3d& pt) const noexcept {
    const double dx = X - pt.X, dy = Y - pt.Y, dz = Z - pt.Z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  double DistanceToXY(const Point3d& pt) const noexcept {
    const double dx = X - pt.X, dy = Y - pt.Y;
    return std::sqrt(dx * dx + dy * dy);
  }
  // Plan direction towards `pt`, in (-pi, pi]; NoDirectionAngle when equal.
  double Angle(const Point3d& pt) const noexcept {
    if (*this == pt) return NoDirectionAngle;
    return std::atan2(pt.Y - Y, pt.X - X);
  }
  // Elevation of the direction towards `pt`; NoDirectionAngle when equal.
  double AngleZ(const Point3d& pt) const noexcept {
    if (*this == pt) return NoDirectionAngle;
    return std::atan2(pt.Z - Z, DistanceToXY(pt));
  }
  // Counterclockwise angle turned here from the direction towards `pt` to the
  // direction towards `center`, in [0, 2*pi) unless one has no direction.
  double Angle(const Point3d& pt, const Point3d& center) const noexcept {
    double r = Angle(center) - Angle(pt);
    if (r < 0) r += TwoPi;
    return r;
  }

  constexpr bool IsZero() const noexcept {
    return (X < 0 ? -X : X) < ZeroVectorThreshold && (Y < 0 ? -Y : Y) < ZeroVectorThreshold &&
           (Z < 0 ? -Z : Z) < ZeroVectorThreshold;
  }
  // Divides by the length in place; a zero vector gives not-a-number.
  void Normalize() noexcept {
    const double len = std::sqrt(X * X + Y * Y + Z * Z);
    X /= len;
    Y /= len;
    Z /= len;
  }
  // A unit copy, or the vector itself when it is zero.
  Point3d Normalized() const noexcept {
    Point3d r(*this);
    if (!r.IsZero()) r.Normalize();
    return r;
  }

  // Plan rotation by angleXY about the vertical through `base`, combined
  // with a tilt by angleZ (the horizontal offset scales by cos(angleZ)).
  void Rotate(const Point3d& base, double angleXY, double angleZ) noexcept {
    const double x = X - base.X, y = Y - base.Y, z = Z - base.Z;
    const double ca = std::cos(angleXY), sa = std::sin(angleXY);
    const double cb = std::cos(angleZ), sb = std::sin(angleZ);
    const double r = std::sqrt(x * x + y * y);
    X = base.X + ca * cb * x - sa * cb * y;
    Y = base.Y + sa * cb * x + ca * cb * y;
    Z = base.Z + sb * r + cb * z;
  }
  // Counterclockwise plan rotation about the origin.
  void Rotate(double angleXY) noexcept { Rotate(Point3d(), angleXY, 0.0); }
  // Right-handed rotation by theta about the axis through the origin with
  // direction `axisArg` (any non-zero length).
  void RotateAboutAxis(const Point3d& axisArg, double theta) noexcept {
    const double len =
        std::sqrt(axisArg.X * axisArg.X + axisArg.Y * axisArg.Y + axisArg.Z * axisArg.Z);
    const Point3d u(axisArg.X / len, axisArg.Y / len, axisArg.Z / len);
    const double c = std::cos(theta), s = std::sin(theta), t = 1.0 - c;
    const double x = X, y = Y, z = Z;
    X = (t * u.X * u.X + c) * x + (t * u.X * u.Y - s * u.Z) * y + (t * u.X * u.Z + s * u.Y) * z;
    Y = (t * u.X * u.Y + s * u.Z) * x + (t * u.Y * u.Y + c) * y + (t * u.Y * u.Z - s * u.X) * z;
    Z = (t * u.X * u.Z - s * u.Y) * x + (t * u.Y * u.Z + s * u.X) * y + (t * u.Z * u.Z + c) * z;
  }
  // Right-handed rotation by theta about `axis`: through its Point1, along
  // its AsVector. Defined with Line.
  void RotateAboutAxis(const Line& axis, double theta) noexcept;
};

// The sorting order of points (the comparison type of datastruct/Ordering.h):
// equal within 0.0001 in every coordinate, else exact lexicographic order on
// X, Y, Z.
template <class T>
struct FuncCompare;
template <>
struct FuncCompare<Point3d> {
  static constexpr int Compare(const Point3d& a, const Point3d& b) noexcept {
    return Point3d::Compare(a, b);
  }
  constexpr int operator()(const Point3d& a, const Point3d& b) const noexcept {
    return Compare(a, b);
  }
};

// Writes `value` with the fewest digits that read back as the same number
// (std::to_chars; "nan", "inf" and "-0" as they are), whatever the stream's
// precision. The printed forms of the geometry values use it.
KELLIB_API std::ostream& WriteShortest(std::ostream& os, double value);
KELLIB_API std::ostream& WriteShortest(std::ostream& os, float value);

// "(X, Y, Z)" with shortest round-trip digits, e.g. "(512345.678, 0.1, -0)".
KELLIB_API std::ostream& operator<<(std::ostream& os, const Point3d& p);

static_assert(sizeof(Point3d) == 3 * sizeof(double), "Point3d is three packed doubles");
static_assert(std::is_trivially_copyable_v<Point3d>, "arrays move points as raw memory");
static_assert(std::is_standard_layout_v<Point3d>, "the facade copies points as a block");

}  // namespace KelLib

#if defined(__cpp_lib_format)
namespace KelLib::detail {
// std::format of a geometry value: its operator<< text, then the usual
// string width, fill and alignment.
template <class T>
struct StreamedFormatter : std::formatter<std::string_view> {
  template <class Context>
  auto format(const T& value, Context& ctx) const {
    std::ostringstream text;
    text << value;
    return std::formatter<std::string_view>::format(text.str(), ctx);
  }
};
}  // namespace KelLib::detail

template <>
struct std::formatter<KelLib::Point3d> : KelLib::detail::StreamedFormatter<KelLib::Point3d> {};
#endif
