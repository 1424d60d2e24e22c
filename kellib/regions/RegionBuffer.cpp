// A region grown or shrunk: every ring offset away from (or into) the
// region with exact joins, when those offsets stay simple and apart;
// otherwise the region united with, or less, the bands of its rings.
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/regions/Buffer.h>
#include <kellib/regions/Region.h>
#include <kellib/regions/detail/BufferSteps.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace KelLib {

namespace {

// The rings offset to their outside (grow) or inside; false when one
// cannot be made locally or turns inside out.
bool OffsetRings(const Region& region, double d, bool grow, const BufferStyle& style, Region& result) {
  std::vector<PolyArc> rings;
  rings.reserve(region.RingCount());
  for (const RegionPolygon& polygon : region.Polygons()) {
    for (std::size_t k = 0; k <= polygon.Holes.size(); ++k) {
      const PolyArc& ring = k == 0 ? polygon.Outer : polygon.Holes[k - 1];
      const detail::BufferChain bc = detail::BufferChainOf(ring, true);
      PolyArc out;
      // Outer rings run anticlockwise and holes clockwise: the region lies
      // to the left of every ring, so growing goes right.
      if (!detail::RingSideOutline(bc, d, !grow, style, out)) return false;
      if (out.GoesClockwise() != ring.GoesClockwise()) return false;
      rings.push_back(std::move(out));
    }
  }
  Region r = Region::FromRings(rings);
  if (r.PolygonCount() != region.PolygonCount() || !r.IsValid()) return false;
  result = std::move(r);
  return true;
}

}  // namespace

Region Region::Buffer(double dist, const BufferStyle& style) const {
  detail::CheckBufferArguments(dist, style);
  if (IsEmpty() || std::fabs(dist) < CoincidenceTolerance) return *this;
  const bool grow = dist > 0;
  const double d = std::fabs(dist);
  const PlanBox box = Bounds();
  const double width = box.MaxX - box.MinX, height = box.MaxY - box.MinY;
  // A point farther than d inside has a disc of radius d about it inside:
  // a box no wider than 2 d holds none.
  if (!grow && !(2.0 * d < std::min(width, height))) return Region();
  if (grow) detail::CheckBufferReach(std::max(width, height), d, style);
  Region result;
  if (OffsetRings(*this, d, grow, style, result)) return result;
  std::vector<Region> pieces;
  for (const RegionPolygon& polygon : polygons) {
    detail::BufferBands(detail::BufferChainOf(polygon.Outer, true), d, style, pieces);
    for (const PolyArc& h : polygon.Holes) detail::BufferBands(detail::BufferChainOf(h, true), d, style, pieces);
  }
  if (grow) return detail::UnionOfPieces(this, pieces);
  return Difference(detail::UnionOfPieces(nullptr, pieces));
}

}  // namespace KelLib
