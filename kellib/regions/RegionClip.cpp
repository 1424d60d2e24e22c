// A chain cut by a region into the pieces inside, outside and along it.
#include <kellib/regions/Region.h>
#include <kellib/regions/detail/Overlay.h>
#include <kellib/regions/detail/RingSteps.h>

#include <algorithm>

namespace KelLib {

// Puts the region's rings and the chain into one overlay graph, whose box spans both, and sorts
// the resulting chain pieces by the sign of Where. Rings and chain must be added before Build, and
// the pieces are read after it. A chain of fewer than two vertices gives three empty lists.
RegionClip Region::Clip(const PolyArc& chain) const {
  RegionClip result;
  if (chain.Length() < 2) return result;
  const PlanBox own = Bounds();
  const PlanBox along = detail::RingPlanBox(chain);
  const PlanBox box = IsEmpty() ? along
                                : PlanBox{std::min(own.MinX, along.MinX), std::max(own.MaxX, along.MaxX),
                                          std::min(own.MinY, along.MinY), std::max(own.MaxY, along.MaxY)};
  detail::OverlayGraph graph(box);
  for (const RegionPolygon& p : polygons) {
    graph.AddRing(p.Outer, 0);
    for (const PolyArc& h : p.Holes) graph.AddRing(h, 0);
  }
  graph.AddChain(chain);
  graph.Build();
  for (detail::OverlayGraph::ChainPiece& piece : graph.ChainPieces()) {
    std::vector<ClipPiece>& into =
        piece.Where > 0 ? result.Inside : (piece.Where < 0 ? result.Outside : result.Boundary);
    // Moves the chain out of the graph's piece, which is not read again.
    into.push_back({std::move(piece.Chain), piece.From, piece.To});
  }
  return result;
}

}  // namespace KelLib
