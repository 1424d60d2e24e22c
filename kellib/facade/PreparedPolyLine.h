#pragma once
// Facade prepared polyline: an object that owns one native
// KelLib::PreparedPolyLine, built over its own copy of the polyline given,
// so later edits of that polyline (or its release) never reach it. The
// answers are those of the PolyLine facade's members of the same names.
// Queries may run from several threads at once. PreparedChain holds what it
// shares with the prepared polyarc facade.
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/PreparedPolyLine.h>
#include <kellib/facade/Geometry.h>
#include <kellib/facade/Line.h>
#include <kellib/facade/Point3d.h>
#include <kellib/facade/PolyLine.h>
#include <kellib/facade/Runtime.h>
#include <kellib/facade/Station.h>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace KelLibNet {

// What the prepared polyline and the prepared polyarc facades share: each
// owns its own copy of the chain it was built from and the native prepared
// form over that copy, and forwards to the native members of the same
// names. FacadeChain is the facade PolyLine or PolyArc.
template <class FacadeChain, class NativePrepared>
class PreparedChain : public Object {
 public:
  using NativeChain = std::remove_cvref_t<decltype(std::declval<const FacadeChain&>().WrappedObj())>;

  ~PreparedChain() override = default;

  PointContainment PointInPoly(const Point3d& testPoint, bool testBounds, bool wantOnBoundary) const {
    return p->PointInPoly(testPoint.WrappedObj(), testBounds, wantOnBoundary);
  }
  // Plan distance to the path (as the chain's Distance for an empty chain).
  double Distance(const Point3d& pt) const { return p->Distance(pt.WrappedObj()); }
  LineSide Side(const Point3d& pt) const { return static_cast<LineSide>(p->Side(pt.WrappedObj())); }

  // Crossing tests with the chords, as the chain's Crosses.
  PointContainment Crosses(const Line& line) const { return p->Crosses(line.WrappedObj()); }
  PointContainment Crosses(const Line& line, Point3d& crossPnt, bool interpPoly, int* idx) const {
    return p->Crosses(line.WrappedObj(), crossPnt.WrappedObj(), interpPoly, idx);
  }
  // Crossing points with the chords, as the chain's CrossingPoints with a
  // line: segment numbers appended to `indices` (may be null) after what it
  // holds.
  std::vector<Point3d> CrossingPoints(const Line& testLine, ArrayList* indices,
                                      bool wantOnBoundaries, int interpolateFrom) const {
    return ChainFacade::CrossingPointsOf(indices, [&](KelLib::Array<int>* found) {
      return p->CrossingPoints(testLine.WrappedObj(), found, wantOnBoundaries, interpolateFrom);
    });
  }

  // Indices of the k nearest segments, nearest first, equal distances by
  // index.
  std::vector<int> NearestSegments(const Point3d& pt, unsigned k) const {
    KelLib::Array<int> found;
    p->NearestSegments(pt.WrappedObj(), k, found, nullptr);
    std::vector<int> out;
    out.reserve(found.Length());
    for (unsigned i = 0; i < found.Length(); ++i) out.push_back(found[i]);
    return out;
  }

  // Stationing as the chain's StationOffset / PointAt (a polyarc along its
  // true arcs).
  StationOffsetResult StationOffset(const Point3d& pt) const {
    return StationOffsetResult(p->StationOffset(pt.WrappedObj()));
  }
  // ArgumentOutOfRangeException("station") for a station outside the chain
  // (unless extend) or not a number; the native KelExpRange for a chain with
  // nothing to station on.
  Point3d PointAt(double station, double offset, bool extend) const {
    return ChainFacade::StationPoint(*p, station, offset, extend);
  }
  // Plan length of the chain as the stationing measures it.
  double get_StationLength() const { return p->StationLength(); }

  const NativePrepared& WrappedObj() const { return *p; }

 protected:
  explicit PreparedChain(const FacadeChain& chainToCopy)
      : chain(std::make_unique<NativeChain>(chainToCopy.WrappedObj())),
        p(std::make_unique<NativePrepared>(*chain)) {}
  PreparedChain(PreparedChain&&) noexcept = default;

  // The copy the index reads; declared first, so that it outlives the index.
  std::unique_ptr<NativeChain> chain;
  std::unique_ptr<NativePrepared> p;
};

class KELLIB_API PreparedPolyLine : public PreparedChain<PolyLine, KelLib::PreparedPolyLine> {
 public:
  explicit PreparedPolyLine(const PolyLine& pl) : PreparedChain(pl) {}
  PreparedPolyLine(PreparedPolyLine&&) noexcept = default;
  ~PreparedPolyLine() override = default;

  PolyLine::NearestLineResult NearestLine(const Point3d& pt) const;
};

}  // namespace KelLibNet
