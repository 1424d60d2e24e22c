#include <kellib/facade/PreparedPolyLine.h>

#include <kellib/facade/Conv.h>

namespace KelLibNet {

PreparedPolyLine::PreparedPolyLine(const PolyLine& pl)
    : chain(std::make_unique<KelLib::PolyLine>(pl.WrappedObj())),
      p(std::make_unique<KelLib::PreparedPolyLine>(*chain)) {}

PolyLine::NearestLineResult PreparedPolyLine::NearestLine(const Point3d& pt) const {
  double distance = 0.0;
  int side = 0;
  const unsigned idx = p->NearestLine(pt.WrappedObj(), &distance, &side);
  return PolyLine::NearestLineResult(idx, distance, static_cast<LineSide>(side));
}

std::vector<Point3d> PreparedPolyLine::CrossingPoints(const Line& testLine, ArrayList* indices,
                                                      bool wantOnBoundaries,
                                                      int interpolateFrom) const {
  return ChainFacade::CrossingPointsOf(indices, [&](KelLib::Array<int>* found) {
    return p->CrossingPoints(testLine.WrappedObj(), found, wantOnBoundaries, interpolateFrom);
  });
}

}  // namespace KelLibNet
