#pragma once
// Facade prepared polyarc: an object that owns one native
// KelLib::PreparedPolyArc, built over its own copy of the polyarc given, so
// later edits of that polyarc (or its release) never reach it. The answers
// are those of the PolyArc facade's members of the same names, along the
// arcs. Queries may run from several threads at once.
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PreparedPolyArc.h>
#include <kellib/facade/Arc.h>
#include <kellib/facade/Point3d.h>
#include <kellib/facade/PolyArc.h>
#include <kellib/facade/PreparedPolyLine.h>
#include <kellib/facade/Runtime.h>

#include <vector>

namespace KelLibNet {

class KELLIB_API PreparedPolyArc : public PreparedChain<PolyArc, KelLib::PreparedPolyArc> {
 public:
  explicit PreparedPolyArc(const PolyArc& pa) : PreparedChain(pa) {}
  PreparedPolyArc(PreparedPolyArc&&) noexcept = default;
  ~PreparedPolyArc() override = default;

  PolyArc::NearestArcResult NearestArc(const Point3d& point) const {
    return ChainFacade::NearestArcOf(*p, point);
  }

  using PreparedChain::CrossingPoints;  // with a line, along the arcs
  // Crossing points along the arcs, as PolyArc::CrossingPoints; segment
  // numbers appended to `indices` (may be null) after what it holds.
  std::vector<Point3d> CrossingPoints(const Arc& arc, ArrayList* indices) const;
  std::vector<Point3d> CrossingPoints(const PolyArc& other, ArrayList* indices) const;
};

}  // namespace KelLibNet
