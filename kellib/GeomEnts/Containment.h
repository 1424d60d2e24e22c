#pragma once
// Result codes of containment and side tests. The core and the facade return
// the same numbers, so the facade passes them through unchanged.
#include <cstdint>

namespace KelLib {

enum class PointContainment : std::int32_t {
  Outside = 0,
  Inside = 1,
  OnBoundary = 2,
  PartlyContained = 3,
  OutsideAndOnBoundary = 4,
  InsideAndOnBoundary = 5,
};

// Side of a point seen along the direction of travel. Native side tests
// return these numbers as a plain int.
enum class LineSide : std::int32_t {
  LEFT = -1,
  ONLINE = 0,
  RIGHT = 1,
};

}  // namespace KelLib
