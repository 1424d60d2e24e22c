// Regions to and from the exchange model's polygons and closed chains.
#include <kellib/io/Regions.h>

#include <algorithm>
#include <string>
#include <utility>

namespace KelLib::Io {

namespace {

// A ring left open gets its first vertex again at the end with curvature 0, a straight closing
// edge: (0,0), (4,0), (4,3) gains a fourth vertex (0,0). Closed rings and those of fewer than two
// vertices come back as plain copies.
PolyArc ClosedRing(const PolyArc& ring) {
  PolyArc closed(ring);
  if (closed.Length() >= 2 && !closed.IsClosed()) closed.Append(closed[0], 0.0, false);
  return closed;
}

// The closed pieces of an area shape, in file order; false when the shape
// holds something else (an open chain, a point).
bool AppendRings(const Shape& s, std::vector<PolyArc>& out, bool openAllowed, int depth) {
  switch (s.kind) {
    case ShapeKind::Polygon:
      for (const PolyArc& r : s.rings()) out.push_back(ClosedRing(r));
      return true;
    case ShapeKind::Circle:
      out.push_back(CircleAsChain(s.circle(), s.circle().Center().Z));
      return true;
    case ShapeKind::Chain:
      if (s.chain().Length() >= 2 && s.chain().IsClosed()) {
        out.push_back(s.chain());
        return true;
      }
      // The open chain is left out of the rings either way; the flag only decides whether it makes
      // the whole shape fail.
      return openAllowed;
    case ShapeKind::MultiPolygon:
    case ShapeKind::MultiChain:
    case ShapeKind::Collection: {
      if (depth >= MaxNesting) return false;
      bool all = true;
      // The recursive call stands left of &&, so later parts still add their rings after one has
      // failed.
      for (const Shape& p : s.parts()) all = AppendRings(p, out, openAllowed, depth + 1) && all;
      return all;
    }
    default:
      return openAllowed;
  }
}

// The region must be built inside the callable: only there does a KelExpBadRing become a
// FormatError that names the kind.
template <class Make>
Region Refusing(const char* kind, Make&& make) {
  try {
    return make();
  } catch (const KelExpBadRing& e) {
    throw FormatError(std::string(kind) + " as a region: " + e.Message());
  }
}

}  // namespace

// An empty polygon or collection counts as an area, since no part of it fails.
bool IsArea(const Shape& shape) {
  std::vector<PolyArc> rings;
  return shape.kind != ShapeKind::Point && AppendRings(shape, rings, false, 0);
}

Region ToRegion(const Shape& shape) {
  const char* kind = KindName(shape.kind);
  if (shape.kind == ShapeKind::Polygon) {
    // Without this return, size() - 1 below would wrap around and rings()[0] would not exist.
    if (shape.rings().empty()) return Region();
    // The holes as the file gives them: IsValid says whether they lie inside.
    return Refusing(kind, [&] {
      std::vector<PolyArc> holes;
      holes.reserve(shape.rings().size() - 1);
      for (std::size_t i = 1; i < shape.rings().size(); ++i) holes.push_back(ClosedRing(shape.rings()[i]));
      return Region(ClosedRing(shape.rings()[0]), holes);
    });
  }
  std::vector<PolyArc> rings;
  if (shape.kind == ShapeKind::Point || !AppendRings(shape, rings, false, 0))
    throw FormatError(std::string("a ") + kind + " is not a region (only polygons, circles and closed chains are)");
  return Refusing(kind, [&] { return Region::FromRings(rings); });
}

Region GatherRegion(const std::vector<Shape>& shapes) {
  std::vector<PolyArc> rings;
  // Rings of all shapes are pooled before nesting, so a small closed chain inside another shape's
  // ring becomes its hole.
  for (const Shape& s : shapes) AppendRings(s, rings, true, 0);
  return Refusing("the closed chains", [&] { return Region::FromRings(rings); });
}

Shape ToShape(const Region& region) {
  const auto polygon = [](const RegionPolygon& p) {
    Shape s;
    s.kind = ShapeKind::Polygon;
    s.rings().reserve(p.Holes.size() + 1);
    s.rings().push_back(p.Outer);
    s.rings().insert(s.rings().end(), p.Holes.begin(), p.Holes.end());
    for (const PolyArc& r : s.rings())
      s.hasZ = s.hasZ || std::any_of(r.Data(), r.Data() + r.Length(), [](const Point3d& v) { return v.Z != 0.0; });
    return s;
  };
  if (region.PolygonCount() == 1) return polygon(region.PolygonAt(0));
  Shape s;
  // A polygon without rings stands for the empty region, and ToRegion turns it back into one.
  if (region.IsEmpty()) {
    s.kind = ShapeKind::Polygon;
    return s;
  }
  s.kind = ShapeKind::MultiPolygon;
  for (const RegionPolygon& p : region.Polygons()) {
    s.parts().push_back(polygon(p));
    s.hasZ = s.hasZ || s.parts().back().hasZ;
  }
  return s;
}

}  // namespace KelLib::Io
