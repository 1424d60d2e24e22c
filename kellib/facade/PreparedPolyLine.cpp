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

std::vector<int> PreparedPolyLine::NearestSegments(const Point3d& pt, unsigned k) const {
  KelLib::Array<int> found;
  p->NearestSegments(pt.WrappedObj(), k, found, nullptr);
  std::vector<int> out;
  out.reserve(found.Length());
  for (unsigned i = 0; i < found.Length(); ++i) out.push_back(found[i]);
  return out;
}

Point3d PreparedPolyLine::PointAt(double station, double offset, bool extend) const {
  if (station != station || (!extend && !(station >= 0.0 && station <= p->StationLength())))
    throw ArgumentOutOfRangeException("station");
  return Point3d(p->PointAt(station, offset, extend));
}

}  // namespace KelLibNet
