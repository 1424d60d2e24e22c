#pragma once
// Reading and writing files by their extension: .dxf, .wkt (one geometry
// per line), .wkb (one geometry; several shapes are written as a
// GEOMETRYCOLLECTION), .geojson / .json, .xml / .landxml (LandXML geometry),
// and .svg (write only).
#include <kellib/io/Shape.h>
#include <kellib/io/Svg.h>

#include <string>

namespace KelLib::Io {

enum class FileFormat { Dxf, Wkt, Wkb, GeoJson, LandXml, Svg };

// FormatError for an extension this module does not know.
FileFormat FormatOfPath(const std::string& path);

struct WriteOptions {
  double maxSagitta = 0.01;  // GeoJSON: arcs become chords within this
  SvgOptions svg;
};

Drawing ReadPath(const std::string& path);
void WritePath(const Drawing& drawing, const std::string& path, const WriteOptions& options = {});

}  // namespace KelLib::Io
