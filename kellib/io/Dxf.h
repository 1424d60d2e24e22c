#pragma once
// ASCII DXF through dxflib: POINT, LINE, ARC, CIRCLE, LWPOLYLINE (bulges ->
// polyarc curvatures, closed flag, constant elevation) and POLYLINE (2-D
// with bulges, 3-D); every entity keeps its layer. Other model-space
// entities, and entities inside block definitions, are counted in
// Drawing::skipped by name.
//
// Written files are DXF R2000 (AC1015) with the tables, blocks and objects
// a CAD program expects. Chains with one Z become LWPOLYLINE with that
// elevation; chains whose Z varies become 3-D POLYLINE (arcs there are
// refused: a 3-D polyline has no bulges). Polygons are written ring by ring
// as closed chains, multi-geometries part by part.
#include <kellib/io/Shape.h>

#include <istream>
#include <string>

namespace KelLib::Io {

Drawing ReadDxf(std::istream& in, std::size_t sizeHint);
Drawing ReadDxfFile(const std::string& path);
void WriteDxfFile(const Drawing& drawing, const std::string& path);

}  // namespace KelLib::Io
