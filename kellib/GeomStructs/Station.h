#pragma once
// Alignment stationing of a chain in plan: the chainage of a point and its
// true lateral offset, and the point at a chainage and offset.
//
// Stations are plan lengths along the chain from its first vertex; offsets
// are plan distances measured perpendicular to the chain, positive to the
// right of travel. Segments shorter in plan than
// StationDegenerateLength carry no direction and are passed over: the
// segments beside them cover the same points.
#include <kellib/GeomEnts/Point3d.h>

namespace KelLib {

// Segments shorter than this in plan are passed over by the stationing
// (the plan length below which a segment's distance treats it as a point).
inline constexpr double StationDegenerateLength = 1e-8;

struct StationOffsetResult {
  // Plan length along the chain to the foot point.
  double Station = 0.0;
  // Signed plan distance from the foot point, positive right of travel.
  double Offset = 0.0;
  // The segment the foot point lies on (segment i runs from vertex i).
  unsigned Segment = 0;
  // The foot point, with the height interpolated along the segment.
  Point3d Foot{0.0, 0.0, 0.0};
  // True when the foot is a perpendicular foot on the segment; false when
  // the nearest place is a vertex (a corner's dead zone, or beyond an end
  // of an open chain), where Offset is the plan distance to that vertex,
  // signed by the side of the chain the point lies on.
  bool Perpendicular = true;
};

}  // namespace KelLib
