#pragma once
// Facade prepared polyline: an object that owns one native
// KelLib::PreparedPolyLine, built over its own copy of the polyline given,
// so later edits of that polyline (or its release) never reach it. The
// answers are those of the PolyLine facade's members of the same names.
// Queries may run from several threads at once.
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/PreparedPolyLine.h>
#include <kellib/facade/Geometry.h>
#include <kellib/facade/Line.h>
#include <kellib/facade/Point3d.h>
#include <kellib/facade/PolyLine.h>
#include <kellib/facade/Runtime.h>
#include <kellib/facade/Station.h>

#include <memory>
#include <vector>

namespace KelLibNet {

namespace ChainFacade {

// NearestSegments of a native prepared chain: the indices of the k nearest
// segments, nearest first.
template <class NativePrepared>
std::vector<int> NearestSegmentsOf(const NativePrepared& prepared, const Point3d& pt, unsigned k) {
  KelLib::Array<int> found;
  prepared.NearestSegments(pt.WrappedObj(), k, found, nullptr);
  std::vector<int> out;
  out.reserve(found.Length());
  for (unsigned i = 0; i < found.Length(); ++i) out.push_back(found[i]);
  return out;
}

}  // namespace ChainFacade

class KELLIB_API PreparedPolyLine : public Object {
 public:
  explicit PreparedPolyLine(const PolyLine& pl);
  PreparedPolyLine(PreparedPolyLine&&) noexcept = default;
  ~PreparedPolyLine() override = default;

  PointContainment PointInPoly(const Point3d& testPoint, bool testBounds, bool wantOnBoundary) const {
    return p->PointInPoly(testPoint.WrappedObj(), testBounds, wantOnBoundary);
  }
  double Distance(const Point3d& pt) const { return p->Distance(pt.WrappedObj()); }
  PolyLine::NearestLineResult NearestLine(const Point3d& pt) const;
  LineSide Side(const Point3d& pt) const { return static_cast<LineSide>(p->Side(pt.WrappedObj())); }
  PointContainment Crosses(const Line& line) const { return p->Crosses(line.WrappedObj()); }
  std::vector<Point3d> CrossingPoints(const Line& testLine, ArrayList* indices,
                                      bool wantOnBoundaries, int interpolateFrom) const;
  // Indices of the k nearest segments, nearest first.
  std::vector<int> NearestSegments(const Point3d& pt, unsigned k) const {
    return ChainFacade::NearestSegmentsOf(*p, pt, k);
  }
  StationOffsetResult StationOffset(const Point3d& pt) const {
    return StationOffsetResult(p->StationOffset(pt.WrappedObj()));
  }
  // ArgumentOutOfRangeException("station") for a station outside the chain
  // (unless extend) or not a number; the native KelExpRange for a chain with
  // nothing to station on.
  Point3d PointAt(double station, double offset, bool extend) const {
    return ChainFacade::StationPoint(*p, station, offset, extend);
  }
  double get_StationLength() const { return p->StationLength(); }

  const KelLib::PreparedPolyLine& WrappedObj() const { return *p; }

 private:
  std::unique_ptr<KelLib::PolyLine> chain;  // the copy the index reads
  std::unique_ptr<KelLib::PreparedPolyLine> p;
};

}  // namespace KelLibNet
