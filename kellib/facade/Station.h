#pragma once
// Facade stationing: the station-and-offset record of the chain facades and
// their prepared forms, and the one error rule of their PointAt members.
#include <kellib/GeomStructs/Station.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/facade/Point3d.h>
#include <kellib/facade/Runtime.h>

namespace KelLibNet {

// Station and offset of a point (StationOffset of the chains and the
// prepared chains).
class KELLIB_API StationOffsetResult : public Object {
 public:
  explicit StationOffsetResult(const KelLib::StationOffsetResult& r)
      : Station(r.Station),
        Offset(r.Offset),
        Segment(r.Segment),
        Foot(r.Foot),
        Perpendicular(r.Perpendicular) {}

  // Plan length along the chain to the foot point.
  double Station;
  // Signed plan distance from the foot point, positive right of travel.
  double Offset;
  unsigned Segment;
  // Foot point, height interpolated along the segment.
  Point3d Foot;
  // False when the nearest place is a vertex (a corner's dead zone or
  // beyond an end of an open chain).
  bool Perpendicular;
};

namespace ChainFacade {

// PointAt of a native chain or prepared chain, as a new facade point. A
// station that is not a number, or (without extend) lies outside the chain,
// raises ArgumentOutOfRangeException("station"). A chain with nothing to
// station on (no segment of plan length) is the chain's fault, not the
// argument's: its native KelExpRange passes through, whatever the station,
// as the facade's other native range errors do.
template <class NativeChain>
Point3d StationPoint(const NativeChain& chain, double station, double offset, bool extend) {
  try {
    return Point3d(chain.PointAt(station, offset, extend));
  } catch (const KelLib::KelExpRange&) {
    // The native raises the same error for both causes. Station 0, extended,
    // passes every station check, so only a chain with nothing to station on
    // raises again here.
    (void)chain.PointAt(0.0, 0.0, true);
    throw ArgumentOutOfRangeException("station");
  }
}

}  // namespace ChainFacade

}  // namespace KelLibNet
