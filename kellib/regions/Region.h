#pragma once
// A plan region: a set of polygons, each one outer ring and any number of
// holes, every ring a closed polyarc (straight segments and circular arcs).
// Rings are kept normalised: outer rings run anticlockwise and holes
// clockwise; apart from a reversal a ring keeps its vertices as given.
//
// Measures and queries work along the true arcs, and each ring's area is
// summed relative to its own first vertex, so a region at grid coordinates
// keeps the digits it has at the origin.
//
// Construction checks what can be checked per ring (closed, finite); how the
// rings lie to each other (crossings, holes outside their outer ring, ...)
// is reported by IsValid, as a map being edited is often invalid for a while.
#include <kellib/Export.h>
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/index/PlanBox.h>
#include <kellib/regions/Buffer.h>

#include <string>
#include <vector>

namespace KelLib {

// A ring the region cannot take: too few vertices, not closed, or with a
// coordinate or curvature that is not finite. The message names the ring
// (its place in the list given) and the reason.
class KELLIB_API KelExpBadRing : public KelExpInternal {
 public:
  using KelExpInternal::KelExpInternal;
};

// One polygon of a region: the outer ring (anticlockwise) and its holes
// (clockwise).
struct RegionPolygon {
  PolyArc Outer;
  std::vector<PolyArc> Holes;
};

// ---- overlay ----
// A stretch of a chain cut by a region (Region::Clip): the piece itself,
// in the chain's direction with its arcs, and where it lies along the input
// chain (From and To: plan distances along it from its first vertex, along
// the arcs, From < To).
struct ClipPiece {
  PolyArc Chain;
  double From = 0.0;
  double To = 0.0;
};
// The pieces of a chain inside the region, outside it, and running along
// its boundary (within the coincidence tolerance), each list in chain
// order. Together they cover the chain from end to end.
struct RegionClip {
  std::vector<ClipPiece> Inside;
  std::vector<ClipPiece> Outside;
  std::vector<ClipPiece> Boundary;
};

class KELLIB_API Region {
 public:
  // The distance below which a point counts as on the boundary.
  static constexpr double BoundaryTolerance = CoincidenceTolerance;

  // The empty region.
  Region() = default;
  // One polygon: the outer ring and its holes, taken as they are meant
  // (no nesting is searched; IsValid says whether the holes lie inside).
  // KelExpBadRing for a ring that is not closed or not finite; ring 0 is the
  // outer ring, ring i the hole i - 1.
  explicit Region(const PolyArc& outer, const std::vector<PolyArc>& holes = {});

  // Rings in any order and orientation; the nesting is found by
  // containment, even-odd: a ring inside no other is an outer ring, a ring
  // whose nearest enclosing ring is an outer ring is one of its holes, and a
  // ring inside a hole is a new outer ring (an island). Polygons come in the
  // order of their outer rings in the list, holes in list order.
  // KelExpBadRing as the constructor. O(n^2) ring containment tests on the
  // rings whose boxes nest.
  static Region FromRings(const std::vector<PolyArc>& rings);

  // ---- access ----------------------------------------------------------------
  bool IsEmpty() const noexcept { return polygons.empty(); }
  unsigned PolygonCount() const noexcept { return static_cast<unsigned>(polygons.size()); }
  // KelExpRange unless i names a polygon.
  const RegionPolygon& PolygonAt(unsigned i) const;
  const std::vector<RegionPolygon>& Polygons() const noexcept { return polygons; }
  // Outer rings and holes together.
  unsigned RingCount() const noexcept;
  // Every ring, polygon by polygon, the outer ring first and then its holes
  // (the order of the exchange model's polygon rings).
  std::vector<PolyArc> Rings() const;

  // ---- measures and queries ---------------------------------------------------
  // The enclosed area along the arcs: outer rings less their holes.
  double Area() const;
  // The length of all rings along the arcs.
  double Perimeter() const;
  // OnBoundary within BoundaryTolerance of any ring, else Inside when inside
  // an outer ring and in none of its holes, else Outside.
  PointContainment Contains(const Point3d& pt) const;
  // The plan distance from pt to the nearest ring (0 on the boundary, also
  // for points inside); 0 for the empty region.
  double Distance(const Point3d& pt) const;
  // The plan box of the rings along the arcs, in double precision. The
  // empty region gives an empty box (MinX > MaxX).
  PlanBox Bounds() const noexcept;

  // ---- validity -----------------------------------------------------------------
  // Whether the region is one a cadastre can hold: no degenerate ring (an
  // area below BoundaryTolerance times its length), no ring crossing or
  // touching itself, every hole inside its outer ring, no holes that
  // overlap or nest, no outer rings that overlap, and no two rings that run
  // along each other. Rings may touch at single points, but not so that the
  // touches close a loop and cut a polygon's interior apart (a hole touching
  // its outer ring at two points, or holes touching each other in a chain
  // that leads from the outer ring back to it). When false and
  // reason is not null, *reason says which rule failed and for which rings.
  bool IsValid(std::string* reason = nullptr) const;
  // The region meant by rings that cross or touch themselves: every ring is
  // cut at its self-crossings (arcs into arcs of the same circle) into
  // simple loops, loops enclosing no area are dropped, and the loops of all
  // rings are nested again by even-odd (FromRings). A valid region comes
  // back with the same rings. Polygons that then still overlap or run along
  // each other are merged into their union (Union with the empty region),
  // and a polygon whose rings touch so that its interior falls apart is cut
  // into its connected parts.
  Region MakeValid() const;

  // ---- overlay ----
  // Boolean operations. Each result is a valid region whose segments lie
  // on the operands' segments (a straight one on its line, an arc on the
  // same circle) and whose vertices are input vertices or crossing points
  // (snapped together within the coincidence tolerance). Edges the operands
  // share vanish where they no longer bound the result, straight runs and
  // arcs of one circle are joined again where nothing meets them, rings that
  // touch at a point stay separate rings, and rings of no area (slivers)
  // are left out. Inside means a winding number above zero, so operands
  // whose polygons overlap count as their union. O((n + k) log n) for n
  // segments and k crossings. Safe to call from many threads at once; each
  // thread keeps its working arrays (at most 64 MB) for its next overlay,
  // as fresh memory costs an overlay nearly half its time.
  Region Union(const Region& other) const;
  Region Intersection(const Region& other) const;
  Region Difference(const Region& other) const;
  Region SymDifference(const Region& other) const;
  // The union of all the regions in one pass over all their rings (a
  // dissolve: shared edges of neighbouring parcels vanish).
  static Region UnionAll(const std::vector<Region>& regions);
  // The chain cut where it crosses or touches the region's boundary; see
  // RegionClip. The pieces keep the chain's arcs and vertices.
  RegionClip Clip(const PolyArc& chain) const;

  // ---- buffer ----
  // The region grown by dist (positive: the points within dist of it) or
  // shrunk by |dist| (negative: the points farther than |dist| inside it),
  // with the outside of corners joined as styled (ends do not apply). The
  // result is trimmed and valid; grown parts that meet are merged, shrunk
  // parts that vanish are dropped. |dist| below the coincidence tolerance
  // gives a copy. KelExpRange for a dist that is not finite or a mitre
  // limit that is negative or not finite.
  Region Buffer(double dist, const BufferStyle& style = {}) const;

 private:
  std::vector<RegionPolygon> polygons;
};

}  // namespace KelLib
