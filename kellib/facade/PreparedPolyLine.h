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

#include <memory>
#include <vector>

namespace KelLibNet {

// Station and offset of a point (PolyLine/PreparedPolyLine StationOffset).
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
  std::vector<int> NearestSegments(const Point3d& pt, unsigned k) const;
  StationOffsetResult StationOffset(const Point3d& pt) const {
    return StationOffsetResult(p->StationOffset(pt.WrappedObj()));
  }
  // ArgumentOutOfRangeException("station") for a station outside the chain
  // (unless extend) or not a number.
  Point3d PointAt(double station, double offset, bool extend) const;
  double get_StationLength() const { return p->StationLength(); }

  const KelLib::PreparedPolyLine& WrappedObj() const { return *p; }

 private:
  std::unique_ptr<KelLib::PolyLine> chain;  // the copy the index reads
  std::unique_ptr<KelLib::PreparedPolyLine> p;
};

}  // namespace KelLibNet
