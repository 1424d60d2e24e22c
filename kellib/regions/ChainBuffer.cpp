// The buffer of a chain: its outline when that is a simple ring, else the
// union of the per-segment pieces.
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/regions/Buffer.h>
#include <kellib/regions/detail/BufferSteps.h>
#include <kellib/regions/detail/RingSteps.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace KelLib {

namespace detail {

bool OutlineBuffer(const BufferChain& chain, double d, const BufferStyle& style, Region& result) {
  if (!chain.closed) {
    PolyArc ring;
    if (!OpenChainOutline(chain, d, style, ring)) return false;
    result = Region(ring);
    return true;
  }
  // A ring: the side away from its inside is the outer ring, the other
  // side the hole (when the ring is wider than the band).
  PolyArc left, right;
  if (!RingSideOutline(chain, d, true, style, left) || !RingSideOutline(chain, d, false, style, right))
    return false;
  double signedArea = 0.0;  // of the chain, relative to its origin
  for (const BufferSegment& g : chain.segs) {
    signedArea += 0.5 * (g.a.X * g.b.Y - g.b.X * g.a.Y);
    if (g.bent) signedArea += (g.ccw ? 0.5 : -0.5) * g.r * g.r * (g.sweep - std::sin(g.sweep));
  }
  const bool ccw = signedArea > 0;
  PolyArc& outer = ccw ? right : left;
  PolyArc& inner = ccw ? left : right;
  // The inside offset keeps the ring's way round unless it turned inside out.
  if (inner.GoesClockwise() == ccw || !(inner.Area() < outer.Area())) return false;
  if (RelateRings(inner, outer) != RingRelation::AInsideB) return false;
  result = Region(outer, {inner});
  return true;
}

double PlanSize(const BufferChain& chain) {
  double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
  const auto take = [&](double x, double y, double grow) {
    x0 = std::min(x0, x - grow);
    x1 = std::max(x1, x + grow);
    y0 = std::min(y0, y - grow);
    y1 = std::max(y1, y + grow);
  };
  for (const BufferSegment& g : chain.segs) {
    take(g.b.X, g.b.Y, 0.0);
    if (g.bent) take(g.c.X, g.c.Y, g.r);  // the whole circle: enough for a bound
  }
  return std::max(x1 - x0, y1 - y0);
}

Region UnionOfPieces(const Region* base, std::vector<Region>& pieces) {
  if (base != nullptr) pieces.push_back(*base);
  return Region::UnionAll(pieces);
}

}  // namespace detail

Region Buffer(const PolyArc& chain, double dist, const BufferStyle& style) {
  detail::CheckBufferArguments(dist, style);
  const bool closed = chain.Length() >= 3 && chain.IsClosed();
  const detail::BufferChain bc = detail::BufferChainOf(chain, closed);
  if (!(dist >= CoincidenceTolerance)) return Region();
  detail::CheckBufferReach(detail::PlanSize(bc), dist, style);
  Region result;
  if (detail::OutlineBuffer(bc, dist, style, result)) return result;
  if (detail::SplicedBuffer(bc, dist, style, result)) return result;
  std::vector<Region> bands;
  detail::BufferBands(bc, dist, style, bands);
  return detail::UnionOfPieces(nullptr, bands);
}

}  // namespace KelLib
