/*
 * Passes each crossing query to the native prepared polyarc inside a lambda, so that
 * ChainFacade::CrossingPointsOf supplies the native index list and deals with the caller's
 * `indices`.
 */
#include <kellib/facade/PreparedPolyArc.h>

namespace KelLibNet {

std::vector<Point3d> PreparedPolyArc::CrossingPoints(const Arc& arc, ArrayList* indices) const {
  return ChainFacade::CrossingPointsOf(indices, [&](KelLib::Array<int>* found) {
    return p->CrossingPoints(arc.WrappedObj(), found);
  });
}

std::vector<Point3d> PreparedPolyArc::CrossingPoints(const PolyArc& other,
                                                     ArrayList* indices) const {
  return ChainFacade::CrossingPointsOf(indices, [&](KelLib::Array<int>* found) {
    return p->CrossingPoints(other.WrappedObj(), found);
  });
}

}  // namespace KelLibNet
