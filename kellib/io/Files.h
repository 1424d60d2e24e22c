#pragma once
// Reading and writing files by their extension: .dxf, .wkt (one geometry
// per line), .wkb (one geometry; several shapes are written as a
// GEOMETRYCOLLECTION), .geojson / .json, .xml / .landxml (LandXML geometry),
// and .svg (write only).
//
// Every file is written whole or not at all (AtomicFile.h): a writer that
// refuses a shape, a full disk or a missing permission leaves the old file
// as it was and no temporary file behind, and the message gives the reason.
#include <kellib/io/Shape.h>
#include <kellib/io/Svg.h>

#include <string>
#include <string_view>

namespace KelLib::Io {

enum class FileFormat { Dxf, Wkt, Wkb, GeoJson, LandXml, Svg };

// FormatError for an extension this module does not know.
FileFormat FormatOfPath(const std::string& path);
// The format an extension names without its dot ("dxf", "wkt", "wkb",
// "geojson", "json", "xml", "landxml", "svg"; any case), for data that has
// no file name (standard input and output). FormatError for other names.
FileFormat FormatOfName(const std::string& name);
// Text formats, which a writer can give fewer decimals (not WKB).
bool IsTextFormat(FileFormat format) noexcept;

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

// Reads the file once: a DXF file in pieces (never held whole), the others
// into one buffer of their size. A CRS in `options` replaces the file's own.
Drawing ReadPath(const std::string& path, const ReadOptions& options = {});
void WritePath(const Drawing& drawing, const std::string& path, const WriteOptions& options = {});
// The same in a format given apart from the path's extension.
Drawing ReadPath(const std::string& path, FileFormat format, const ReadOptions& options = {});
void WritePath(const Drawing& drawing, const std::string& path, FileFormat format, const WriteOptions& options = {});

// The same on bytes in memory (a pipe). `name` labels messages.
Drawing ReadBytes(std::string_view bytes, FileFormat format, const std::string& name,
                  const ReadOptions& options = {});
std::string WriteBytes(const Drawing& drawing, FileFormat format, const WriteOptions& options = {});

}  // namespace KelLib::Io
