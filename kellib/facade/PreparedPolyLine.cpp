/*
 * Answers the nearest-segment query from the native prepared polyline and packs its three outputs
 * into one facade result.
 */
#include <kellib/facade/PreparedPolyLine.h>

namespace KelLibNet {

PolyLine::NearestLineResult PreparedPolyLine::NearestLine(const Point3d& pt) const {
  double distance = 0.0;
  int side = 0;
  const unsigned idx = p->NearestLine(pt.WrappedObj(), &distance, &side);
  return PolyLine::NearestLineResult(idx, distance, static_cast<LineSide>(side));
}

}  // namespace KelLibNet
