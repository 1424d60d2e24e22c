#pragma once
// The box that every geometry reports about itself.
#include <kellib/Export.h>
#include <kellib/GeomEnts/Point3d.h>

#include <algorithm>
#include <iosfwd>
#include <limits>

namespace KelLib {

// Axis-aligned box in single precision: min X, max X, min Y, max Y, min Z,
// max Z, in that order.
class BoundingBox {
 public:
  float MinX = 0.0f;
  float MaxX = 0.0f;
  float MinY = 0.0f;
  float MaxY = 0.0f;
  float MinZ = 0.0f;
  float MaxZ = 0.0f;

  constexpr BoundingBox() noexcept = default;
  // Each value is rounded to float.
  constexpr BoundingBox(double minX, double maxX, double minY, double maxY, double minZ,
                        double maxZ) noexcept
      : MinX(ToFloat(minX)),
        MaxX(ToFloat(maxX)),
        MinY(ToFloat(minY)),
        MaxY(ToFloat(maxY)),
        MinZ(ToFloat(minZ)),
        MaxZ(ToFloat(maxZ)) {}

  // Every min becomes the largest float and every max its negative, so the
  // first Extend sets them.
  constexpr void MakeEmpty() noexcept {
    constexpr float big = std::numeric_limits<float>::max();
    MinX = MinY = MinZ = big;
    MaxX = MaxY = MaxZ = -big;
  }

  // Grows the box to take in `p`; compared in double, stored rounded.
  constexpr void Extend(const Point3d& p) noexcept {
    ExtendAxis(MinX, MaxX, p.X);
    ExtendAxis(MinY, MaxY, p.Y);
    ExtendAxis(MinZ, MaxZ, p.Z);
  }

  // Grows the box to take in `other`.
  constexpr void Union(const BoundingBox& other) noexcept {
    MinX = std::min(MinX, other.MinX);
    MaxX = std::max(MaxX, other.MaxX);
    MinY = std::min(MinY, other.MinY);
    MaxY = std::max(MaxY, other.MaxY);
    MinZ = std::min(MinZ, other.MinZ);
    MaxZ = std::max(MaxZ, other.MaxZ);
  }

  // Plan containment with closed bounds; the point is rounded to float like
  // the box, so a box always contains the corners it was made from.
  constexpr bool ContainsXY(const Point3d& p) const noexcept {
    const float x = ToFloat(p.X);
    const float y = ToFloat(p.Y);
    return MinY <= y && y <= MaxY && MinX <= x && x <= MaxX;
  }

 private:
  // Rounds to float; values beyond the float range become infinities
  // instead of an undefined conversion.
  static constexpr float ToFloat(double v) noexcept {
    constexpr double big = std::numeric_limits<float>::max();
    if (v > big) return std::numeric_limits<float>::infinity();
    if (v < -big) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
  }
  static constexpr void ExtendAxis(float& lo, float& hi, double v) noexcept {
    if (static_cast<double>(lo) > v) lo = ToFloat(v);
    if (static_cast<double>(hi) < v) hi = ToFloat(v);
  }
};

static_assert(sizeof(BoundingBox) == 6 * sizeof(float), "BoundingBox is six packed floats");

// "[minX, maxX] x [minY, maxY] x [minZ, maxZ]", with shortest round-trip
// digits (floats as floats).
KELLIB_API std::ostream& operator<<(std::ostream& os, const BoundingBox& box);

}  // namespace KelLib

#if defined(__cpp_lib_format)
template <>
struct std::formatter<KelLib::BoundingBox>
    : KelLib::detail::StreamedFormatter<KelLib::BoundingBox> {};
#endif
