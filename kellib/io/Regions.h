#pragma once
// Regions to and from the exchange model. A polygon of a file is one
// polygon of a region (its first ring the outer ring, the others its
// holes); a multipolygon and a set of closed chains are nested again by
// containment (Region::FromRings, even-odd), which gives a valid file's
// polygons back as they were. Arcs stay arcs both ways: the writers decide
// what their format can hold (WKT and WKB write CURVEPOLYGON and
// MULTISURFACE, GeoJSON strokes).
#include <kellib/io/Shape.h>
#include <kellib/regions/Region.h>

#include <vector>

namespace KelLib::Io {

// The shape holds an area: a polygon, a multipolygon, a circle, a closed
// chain, or a multichain or collection made of these only.
bool IsArea(const Shape& shape);

// The region of an area shape (IsArea). A ring whose last vertex does not
// repeat its first is closed by a straight segment (as the writers read
// polygon rings). FormatError naming the kind for any other shape, and for
// a ring the region refuses (too few vertices, not finite).
Region ToRegion(const Shape& shape);
// Every closed piece of the shapes (polygons' rings, closed chains,
// circles) nested into one region by containment; open chains and points
// are ignored.
Region GatherRegion(const std::vector<Shape>& shapes);

// A POLYGON for a region of one polygon, a MULTIPOLYGON for several, and
// POLYGON EMPTY for the empty region. hasZ when a vertex has a
// height other than 0.
Shape ToShape(const Region& region);

}  // namespace KelLib::Io
