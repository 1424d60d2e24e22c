#pragma once
// ASCII DXF, read and written by the module's own group reader and writer.
//
// Reading is strict: group codes are plain integers, every number parses
// whole and finite, counts agree with what follows, every section ends with
// ENDSEC and the file with EOF; anything else is a FormatError naming the
// line and what was expected there. Text is decoded to UTF-8 ($DWGCODEPAGE
// for files before R2007, UTF-8 from R2007 on, \U+XXXX escapes in both).
//
// What is read, in world coordinates: POINT, LINE, ARC, CIRCLE, LWPOLYLINE
// (bulges become curvatures; widths are not kept), 2-D POLYLINE (with its
// elevation) and 3-D POLYLINE, and INSERTs of blocks, expanded (insertion
// point, scale, rotation, extrusion, column and row arrays, nested blocks to
// MaxDxfBlockDepth; a block entity on layer 0 takes the INSERT's layer; the
// INSERT's ATTRIB values become text attributes of its shapes). Entity
// coordinate systems are applied for any extrusion; an ARC or CIRCLE that is
// an ellipse in plan is stroked within DxfReadOptions::maxSagitta and noted
// in Drawing::notes. Model space only unless paper space is asked for. Every
// other entity (TEXT, MTEXT, HATCH, SPLINE, DIMENSION, meshes, ...) and
// every paper-space entity not read is counted in Drawing::skipped by name.
//
// Written files are DXF R2007 (AC1021), the first version that stores UTF-8:
// layer names are kept as they are, but a name with a control character is
// refused and the characters DXF forbids in names (<>/\":;?*|=`) become '_'
// (listed in the report). Chains with one Z become
// LWPOLYLINE with that elevation, chains whose Z varies 3-D POLYLINE (arcs
// there stroked into chords within DxfWriteOptions::maxSagitta, counted in
// the report). Polygons are written ring by ring as closed chains,
// multi-geometries part by part. Every real is written in its shortest text
// that reads back exactly.
#include <kellib/io/Shape.h>

#include <cstddef>
#include <istream>
#include <map>
#include <string>
#include <string_view>

namespace KelLib::Io {

// INSERTs nested deeper than this are refused (a block inserting itself).
inline constexpr int MaxDxfBlockDepth = 16;

struct DxfReadOptions {
  // Also read paper-space entities (group 67 = 1, and the layout blocks).
  bool paperSpace = false;
  // Chords for ARCs and CIRCLEs that are ellipses in plan.
  double maxSagitta = 0.001;
  // The most vertices the expansion of INSERTs may produce; 0: 262144 plus
  // half the size of the file in bytes (memory follows what the file holds,
  // not what its array counts announce).
  std::size_t maxExpandedVertices = 0;
};

Drawing ReadDxf(std::string_view text, const DxfReadOptions& options = {});
// A stream (a file) is read in pieces of a MiB, never held whole: memory is
// the drawing's and one piece. `sizeHint` is the stream's size when known
// (it bounds INSERT expansion as the text's size does), else 0.
Drawing ReadDxf(std::istream& in, std::size_t sizeHint, const DxfReadOptions& options = {});
Drawing ReadDxfFile(const std::string& path, const DxfReadOptions& options = {});

struct DxfWriteOptions {
  // Chords for arcs of chains whose Z varies (3-D POLYLINEs have no bulges).
  double maxSagitta = 0.001;
};

struct DxfWriteReport {
  std::size_t strokedChains = 0;  // 3-D chains with arcs written as chords
  std::map<std::string, std::string> renamedLayers;  // layer -> name written
};

DxfWriteReport WriteDxf(const Drawing& drawing, std::string& out, const DxfWriteOptions& options = {});
// The file appears whole or not at all (written beside, then renamed).
DxfWriteReport WriteDxfFile(const Drawing& drawing, const std::string& path, const DxfWriteOptions& options = {});

}  // namespace KelLib::Io
