#include <kellib/io/Crs.h>
#include <kellib/io/Dxf.h>
#include <kellib/io/Files.h>
#include <kellib/io/GeoJson.h>
#include <kellib/io/LandXml.h>
#include <kellib/io/Wkb.h>
#include <kellib/io/Wkt.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace KelLib::Io {

namespace {

// The whole file in one buffer of its size: read once, never copied (a
// stream buffer and its copy would cost twice the file before the parser
// sees a byte). A file whose size is not known (a pipe) grows the buffer.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw FormatError("cannot open " + path);
  std::string bytes;
  std::error_code ec;
  const auto size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
  if (!ec && size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(f.gcount()));
  }
  char chunk[65536];
  while (f.read(chunk, sizeof chunk) || f.gcount() > 0) bytes.append(chunk, static_cast<std::size_t>(f.gcount()));
  if (f.bad()) throw FormatError("cannot read " + path);
  return bytes;
}

void Spill(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw FormatError("cannot write " + path);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) throw FormatError("cannot write " + path);
}

}  // namespace

FileFormat FormatOfPath(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == "dxf") return FileFormat::Dxf;
  if (ext == "wkt") return FileFormat::Wkt;
  if (ext == "wkb") return FileFormat::Wkb;
  if (ext == "geojson" || ext == "json") return FileFormat::GeoJson;
  if (ext == "xml" || ext == "landxml") return FileFormat::LandXml;
  if (ext == "svg") return FileFormat::Svg;
  throw FormatError("unknown file type \"" + ext + "\" of " + path +
                    " (known: .dxf .wkt .wkb .geojson .json .xml .landxml .svg)");
}

namespace {
Drawing ReadByFormat(const std::string& path, const ReadOptions& options) {
  switch (FormatOfPath(path)) {
    case FileFormat::Dxf: return ReadDxfFile(path);
    case FileFormat::Wkt: return ReadWktLines(Slurp(path));
    case FileFormat::Wkb: {
      const std::string bytes = Slurp(path);
      Drawing d;
      d.shapes.push_back(ReadWkb({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
      return d;
    }
    case FileFormat::GeoJson: return ReadGeoJson(Slurp(path));
    case FileFormat::LandXml: return ReadLandXml(Slurp(path), options);
    case FileFormat::Svg: throw FormatError("SVG files are written, not read");
  }
  return {};
}
}  // namespace

Drawing ReadPath(const std::string& path, const ReadOptions& options) {
  try {
    Drawing d = ReadByFormat(path, options);
    if (!options.crs.empty()) AssignCrs(d, options.crs);
    return d;
  } catch (const FormatError& e) {
    const std::string what = e.what();
    if (what.find(path) != std::string::npos) throw;
    throw FormatError(path + ": " + what);
  }
  return {};
}

void WritePath(const Drawing& drawing, const std::string& path, const WriteOptions& options) {
  switch (FormatOfPath(path)) {
    case FileFormat::Dxf: WriteDxfFile(drawing, path); return;
    case FileFormat::Wkt: Spill(path, WriteWktLines(drawing, options.linear)); return;
    case FileFormat::Wkb: {
      Shape all;
      if (drawing.shapes.size() == 1) {
        all = drawing.shapes[0];
      } else {
        all.kind = ShapeKind::Collection;
        all.parts = drawing.shapes;
        all.hasZ = std::any_of(all.parts.begin(), all.parts.end(), [](const Shape& s) { return s.hasZ; });
      }
      const auto bytes = WriteWkb(all, options.linear);
      Spill(path, std::string(bytes.begin(), bytes.end()));
      return;
    }
    case FileFormat::GeoJson: {
      const double sagitta = options.linear > 0 ? options.linear : options.maxSagitta;  // chords either way
      Spill(path, WriteGeoJson(drawing, sagitta, options.report));
      return;
    }
    case FileFormat::LandXml: Spill(path, WriteLandXml(drawing, options.linear, options.report)); return;
    case FileFormat::Svg: {
      SvgOptions svg = options.svg;
      if (options.linear > 0) svg.linear = options.linear;
      Spill(path, WriteSvg(drawing, svg));
      return;
    }
  }
}

}  // namespace KelLib::Io
