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
  // > 0: WKT, WKB, LandXML and SVG write arcs and circles as chords within
  // this sagitta (for readers without curves), and GeoJSON takes it for
  // maxSagitta; 0 keeps them exact.
  double linear = 0.0;
  // When not null, receives what the writer skipped or approximated.
  WriteReport* report = nullptr;
};

// Reads the file once, into one buffer of its size (DXF: dxflib reads it).
Drawing ReadPath(const std::string& path, const ReadOptions& options = {});
void WritePath(const Drawing& drawing, const std::string& path, const WriteOptions& options = {});

}  // namespace KelLib::Io
