// Whether a region's rings lie as a cadastre needs them.
#include <kellib/regions/Region.h>
#include <kellib/regions/detail/RingSteps.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace KelLib {

namespace {

// Ring 0 is the outer ring and ring r > 0 is hole r - 1, the numbering every caller here uses:
// RingName(2, 1) gives "polygon 2 hole 0".
std::string RingName(std::size_t polygon, std::size_t hole) {
  std::string name = "polygon " + std::to_string(polygon);
  return hole == 0 ? name + " outer ring" : name + " hole " + std::to_string(hole - 1);
}

// The constant false lets a check end with "return Fail(...)"; a null reason drops the text and
// leaves the verdict the same.
bool Fail(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
  return false;
}

// Boxes that cannot hold a common point, with the boundary tolerance and
// the rounding at the coordinates' magnitude.
bool BoxesApart(const PlanBox& a, const PlanBox& b) {
  const double pad = Region::BoundaryTolerance +
                     MagnitudeSlack(Region::BoundaryTolerance,
                                    LargestMagnitude(a.MinX, a.MaxX, a.MinY, a.MaxY));
  // One axis with a gap wider than the pad is enough. With a pad of 0.5, boxes ending at X = 10
  // and starting at X = 10.4 still go on to the exact test, while a start at 10.6 settles the pair
  // here.
  return a.MaxX + pad < b.MinX || b.MaxX + pad < a.MinX || a.MaxY + pad < b.MinY ||
         b.MaxY + pad < a.MinY;
}

}  // namespace

// Stops at the first failure, so reason names one fault only, and it is left untouched when the
// region is valid. A region without polygons passes. The order matters: rings are checked singly,
// then holes against their own polygon, and only then polygons against each other, which relies on
// holes lying within their outer rings.
bool Region::IsValid(std::string* reason) const {
  // Single rings first: the relations between rings assume simple rings.
  for (std::size_t p = 0; p < polygons.size(); ++p) {
    const RegionPolygon& polygon = polygons[p];
    for (std::size_t r = 0; r <= polygon.Holes.size(); ++r) {
      const PolyArc& ring = r == 0 ? polygon.Outer : polygon.Holes[r - 1];
      const double length = ring.GeomLength();
      const auto degenerate = [&] {
        return Fail(reason, "degenerate ring: " + RingName(p, r) + " encloses no area");
      };
      // Written as a negated comparison so that a NaN length is rejected too; the area test below
      // does the same.
      if (!(length >= BoundaryTolerance)) return degenerate();
      // Crossings before the area: a figure of eight may enclose no net area.
      unsigned first = 0, second = 0;
      if (detail::RingSelfCrossing(ring, &first, &second))
        return Fail(reason, "ring self-crossing: " + RingName(p, r) + ", segments " +
                                std::to_string(first) + " and " + std::to_string(second));
      // Scaling by the length rejects slivers of any size: a strip 100 long and w wide has area
      // 100w and length about 200, so w must exceed about twice the tolerance.
      if (!(ring.Area() > BoundaryTolerance * length)) return degenerate();
    }
  }
  const auto along = [reason](std::size_t p1, std::size_t r1, std::size_t p2, std::size_t r2) {
    return Fail(reason, "rings touching along an edge: " + RingName(p1, r1) + " and " +
                            RingName(p2, r2));
  };
  for (std::size_t p = 0; p < polygons.size(); ++p) {
    const RegionPolygon& polygon = polygons[p];
    const PlanBox outerBox = detail::RingPlanBox(polygon.Outer);
    std::vector<PlanBox> holeBoxes;
    for (const PolyArc& h : polygon.Holes) holeBoxes.push_back(detail::RingPlanBox(h));
    for (std::size_t h = 0; h < polygon.Holes.size(); ++h) {
      // The hole is passed first, so AInsideB is the one good answer. Boxes that are apart skip
      // the costly crossing work and fail below as Apart.
      const detail::RingRelation rel =
          BoxesApart(holeBoxes[h], outerBox) ? detail::RingRelation::Apart
                                             : detail::RelateRings(polygon.Holes[h], polygon.Outer);
      if (rel == detail::RingRelation::AlongEdge) return along(p, h + 1, p, 0);
      if (rel == detail::RingRelation::Crossing)
        return Fail(reason, "hole outside its outer ring: " + RingName(p, h + 1) +
                                " crosses the outer ring");
      // Catches a hole wholly outside and also one that surrounds the outer ring (BInsideA).
      if (rel != detail::RingRelation::AInsideB)
        return Fail(reason, "hole outside its outer ring: " + RingName(p, h + 1));
    }
    for (std::size_t h = 0; h < polygon.Holes.size(); ++h)
      for (std::size_t k = h + 1; k < polygon.Holes.size(); ++k) {
        if (BoxesApart(holeBoxes[h], holeBoxes[k])) continue;
        const detail::RingRelation rel = detail::RelateRings(polygon.Holes[h], polygon.Holes[k]);
        if (rel == detail::RingRelation::AlongEdge) return along(p, h + 1, p, k + 1);
        // A hole nested in another fails here as well; holes that meet only at points count as
        // Apart and pass.
        if (rel != detail::RingRelation::Apart)
          return Fail(reason, "holes overlapping: " + RingName(p, h + 1) + " and " +
                                  RingName(p, k + 1));
      }
    // Rings touching at points may still cut the interior apart.
    const detail::PolygonTouches touches = detail::TouchesOf(polygon);
    if (touches.InteriorDisconnected()) {
      std::vector<unsigned> rings;
      for (const detail::RingTouch& t : touches.touches)
        if (t.closesLoop) rings.push_back(t.ring);
      // One ring may close several loops; sorting brings its repeats together, as std::unique
      // drops only adjacent ones.
      std::sort(rings.begin(), rings.end());
      rings.erase(std::unique(rings.begin(), rings.end()), rings.end());
      std::string names;
      // Rings 0, 1 and 3 are joined as "outer ring, hole 0 and hole 2", each with its polygon's
      // name.
      for (std::size_t k = 0; k < rings.size(); ++k)
        names += (k == 0 ? "" : k + 1 == rings.size() ? " and " : ", ") + RingName(p, rings[k]);
      return Fail(reason, "interior disconnected: " + names + " touch in a loop");
    }
  }
  // Polygons: apart, or one inside a hole of the other (an island).
  const auto inHoleOf = [](const PolyArc& ring, const RegionPolygon& other, bool* edge) {
    for (const PolyArc& h : other.Holes) {
      const detail::RingRelation rel = detail::RelateRings(ring, h);
      // The search goes on after a shared edge, and the flag matters to the caller only when no
      // hole holds the ring.
      if (rel == detail::RingRelation::AlongEdge) *edge = true;
      if (rel == detail::RingRelation::AInsideB) return true;
    }
    return false;
  };
  for (std::size_t p = 0; p < polygons.size(); ++p)
    for (std::size_t q = p + 1; q < polygons.size(); ++q) {
      const PolyArc& a = polygons[p].Outer;
      const PolyArc& b = polygons[q].Outer;
      if (BoxesApart(detail::RingPlanBox(a), detail::RingPlanBox(b))) continue;
      const detail::RingRelation rel = detail::RelateRings(a, b);
      if (rel == detail::RingRelation::Apart) continue;
      if (rel == detail::RingRelation::AlongEdge) return along(p, 0, q, 0);
      bool edge = false;
      // Lying inside the other outer ring is allowed only within one of its holes; a Crossing
      // matches neither test and falls through to the overlap failure.
      if (rel == detail::RingRelation::AInsideB && inHoleOf(a, polygons[q], &edge)) continue;
      if (rel == detail::RingRelation::BInsideA && inHoleOf(b, polygons[p], &edge)) continue;
      if (edge)
        return Fail(reason, "rings touching along an edge: the outer ring of polygon " +
                                std::to_string(rel == detail::RingRelation::AInsideB ? p : q) +
                                " and a hole of polygon " +
                                std::to_string(rel == detail::RingRelation::AInsideB ? q : p));
      return Fail(reason, "polygons overlapping: polygon " + std::to_string(p) + " and polygon " +
                              std::to_string(q));
    }
  return true;
}

}  // namespace KelLib
