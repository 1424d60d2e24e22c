// Crossings of a prepared polyarc along its arcs.
#include <kellib/GeomStructs/PreparedPolyArc.h>

namespace KelLib {

namespace detail {
struct ArcCrossingIndex {};
}  // namespace detail

PreparedPolyArc::~PreparedPolyArc() = default;

const detail::ArcCrossingIndex& PreparedPolyArc::ArcCrossings() const {
  std::call_once(arcCrossOnce_, [this] { arcCross_ = std::make_unique<detail::ArcCrossingIndex>(); });
  return *arcCross_;
}

// Until the arc crossing index exists: the polyarc's own walk.
Point3dArrayBase<Point3d> PreparedPolyArc::CrossingPoints(const Arc& arc, Array<int>* indices) const {
  CheckUnchanged(__LINE__);
  return chain_.CrossingPoints(arc, indices);
}

Point3dArrayBase<Point3d> PreparedPolyArc::CrossingPoints(const PolyArc& other,
                                                          Array<int>* indices) const {
  CheckUnchanged(__LINE__);
  return chain_.CrossingPoints(other, indices);
}

}  // namespace KelLib
