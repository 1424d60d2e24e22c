/*
 * Picks the reader or writer for a file format and moves bytes between it and a path or buffer.
 * Reading by path takes the format from the extension unless the caller gives one, then streams a
 * regular DXF file and loads other input whole. Both ways end in Labelled, which sets the caller's
 * CRS and makes each FormatError name the input. Writing builds the complete output in memory with
 * WriteBytes before WritePath hands it to AtomicFile. Calls share no state.
 */
#include <kellib/io/AtomicFile.h>
#include <kellib/io/Crs.h>
#include <kellib/io/Dxf.h>
#include <kellib/io/Files.h>
#include <kellib/io/GeoJson.h>
#include <kellib/io/LandXml.h>
#include <kellib/io/Wkb.h>
#include <kellib/io/Wkt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace KelLib::Io {

namespace {

// The whole file in one buffer of its size: read once, never copied (a
// stream buffer and its copy would cost twice the file before the parser
// sees a byte). A file whose size is not known (a pipe) grows the buffer.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw FormatError("cannot open " + path + ": " + std::system_category().message(errno));
  std::string bytes;
  std::error_code ec;
  // A size of 0 covers pipes, empty files and failed queries alike: the sized read is skipped and
  // the chunk loop does all the work.
  const auto size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
  if (!ec && size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Cuts the buffer to what arrived, in case the file shrank after its size was taken; the tail
    // would otherwise be zero bytes.
    bytes.resize(static_cast<std::size_t>(f.gcount()));
  }
  // Also runs after the sized read, to pick up bytes the file has gained since. The gcount test
  // keeps the last, short chunk: 70000 bytes from a pipe come as 65536 and then 4464, and that
  // second read reports failure although its bytes count.
  char chunk[65536];
  while (f.read(chunk, sizeof chunk) || f.gcount() > 0) bytes.append(chunk, static_cast<std::size_t>(f.gcount()));
  // Reaching the end sets eofbit and failbit as well, so only badbit tells a real read error.
  if (f.bad()) throw FormatError("cannot read " + path);
  return bytes;
}

std::string Lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
  // above 127 are where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Takes the extension without its dot, in any case. On false, format is left unset, so callers
// must throw before using it.
bool FormatOfExtension(const std::string& ext, FileFormat& format) {
  const std::string e = Lower(ext);
  if (e == "dxf") format = FileFormat::Dxf;
  else if (e == "wkt") format = FileFormat::Wkt;
  else if (e == "wkb") format = FileFormat::Wkb;
  else if (e == "geojson" || e == "json") format = FileFormat::GeoJson;
  else if (e == "xml" || e == "landxml") format = FileFormat::LandXml;
  else if (e == "svg") format = FileFormat::Svg;
  else return false;
  return true;
}

const char* const KnownExtensions = "dxf wkt wkb geojson json xml landxml svg";

// For WKB, which takes one geometry: a single shape goes out as itself, while none at all gives an
// empty collection. One part with Z marks the whole collection as having Z.
Shape AsOneShape(const Drawing& drawing) {
  if (drawing.shapes.size() == 1) return drawing.shapes[0];
  Shape all;
  all.kind = ShapeKind::Collection;
  all.parts() = drawing.shapes;
  all.hasZ = std::any_of(all.parts().begin(), all.parts().end(), [](const Shape& s) { return s.hasZ; });
  return all;
}

// Only paperSpace is carried over; the sagitta and the vertex limit keep the defaults of
// DxfReadOptions.
DxfReadOptions DxfOptions(const ReadOptions& options) {
  DxfReadOptions dxf;
  dxf.paperSpace = options.paperSpace;
  return dxf;
}

Drawing ReadByFormat(std::string_view bytes, FileFormat format, const ReadOptions& options) {
  switch (format) {
    case FileFormat::Dxf: return ReadDxf(bytes, DxfOptions(options));
    case FileFormat::Wkt: return ReadWktLines(bytes);
    case FileFormat::Wkb: {
      Drawing d;
      d.shapes.push_back(ReadWkb({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
      return d;
    }
    case FileFormat::GeoJson: return ReadGeoJson(bytes);
    case FileFormat::LandXml: return ReadLandXml(bytes, options);
    case FileFormat::Svg: throw FormatError("SVG files are written, not read");
  }
  return {};
}

// Messages name the file once.
[[noreturn]] void Rethrow(const FormatError& e, const std::string& name) {
  // An error that already holds the name, such as Slurp's "cannot open" with the path, passes
  // unchanged; a parser's message gets the name in front.
  const std::string what = e.what();
  if (what.find(name) != std::string::npos) throw e;
  throw FormatError(name + ": " + what);
}

}  // namespace

FileFormat FormatOfPath(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory: in "dir.v2/plan" the dot is at 3 and the
  // slash at 6, so the extension is empty and the path is refused.
  const std::string ext =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot + 1);
  FileFormat format;
  if (!FormatOfExtension(ext, format))
    throw FormatError("unknown file type \"" + ext + "\" of " + path +
                      " (known: .dxf .wkt .wkb .geojson .json .xml .landxml .svg)");
  return format;
}

FileFormat FormatOfName(const std::string& name) {
  FileFormat format;
  if (!FormatOfExtension(name, format))
    throw FormatError("unknown format \"" + name + "\" (known: " + KnownExtensions + ")");
  return format;
}

bool IsTextFormat(FileFormat format) noexcept { return format != FileFormat::Wkb; }

namespace {
// A reader's drawing with the caller's CRS; messages name the input.
template <class Read>
Drawing Labelled(const std::string& name, const ReadOptions& options, Read read) {
  try {
    Drawing d = read();
    // Inside the try, so that a FormatError about the CRS names the input too. An empty option
    // keeps whatever CRS the reader found.
    if (!options.crs.empty()) AssignCrs(d, options.crs);
    return d;
  } catch (const FormatError& e) {
    Rethrow(e, name);
  }
}
}  // namespace

Drawing ReadBytes(std::string_view bytes, FileFormat format, const std::string& name, const ReadOptions& options) {
  return Labelled(name, options, [&] { return ReadByFormat(bytes, format, options); });
}

Drawing ReadPath(const std::string& path, const ReadOptions& options) {
  return ReadPath(path, FormatOfPath(path), options);
}

Drawing ReadPath(const std::string& path, FileFormat format, const ReadOptions& options) {
  // Refused before the file is opened; ReadByFormat would do so only after the whole file had been
  // loaded.
  if (format == FileFormat::Svg) throw FormatError(path + ": SVG files are written, not read");
  std::error_code ec;
  // A DXF pipe or a missing path fails this test and goes on to Slurp, which reads the one and
  // reports the other.
  if (format == FileFormat::Dxf && std::filesystem::is_regular_file(path, ec)) {
    // In pieces: a DXF file of any size is never held whole.
    std::ifstream f(path, std::ios::binary);
    if (!f) throw FormatError("cannot open " + path + ": " + std::system_category().message(errno));
    const auto size = std::filesystem::file_size(path, ec);
    // ec now tells of file_size alone, and on failure the hint is 0, meaning unknown. The lambda
    // runs before Labelled returns, so its reference to f stays valid.
    return Labelled(path, options,
                    [&] { return ReadDxf(f, ec ? 0 : static_cast<std::size_t>(size), DxfOptions(options)); });
  }
  std::string bytes;
  try {
    bytes = Slurp(path);
  } catch (const FormatError& e) {
    Rethrow(e, path);
  }
  return ReadBytes(bytes, format, path, options);
}

std::string WriteBytes(const Drawing& drawing, FileFormat format, const WriteOptions& options) {
  switch (format) {
    case FileFormat::Dxf: {
      std::string out;
      // Uses the default DxfWriteOptions: neither linear nor maxSagitta of the caller's options
      // reaches the DXF writer.
      const DxfWriteReport dxf = WriteDxf(drawing, out);
      if (options.report != nullptr) {
        if (dxf.strokedChains > 0)
          options.report->notes.push_back("DXF: " + std::to_string(dxf.strokedChains) +
                                          " 3-D chain(s) with arcs written as 3-D POLYLINEs of chords");
        for (const auto& [from, to] : dxf.renamedLayers)
          options.report->notes.push_back("DXF: layer \"" + from + "\" written as \"" + to + "\"");
      }
      return out;
    }
    case FileFormat::Wkt: return WriteWktLines(drawing, options.linear);
    case FileFormat::Wkb: {
      const auto bytes = WriteWkb(AsOneShape(drawing), options.linear);
      return std::string(bytes.begin(), bytes.end());
    }
    case FileFormat::GeoJson: {
      // With linear 0.05 and maxSagitta 0.01 the chords keep within 0.05; with linear 0 they keep
      // within 0.01.
      const double sagitta = options.linear > 0 ? options.linear : options.maxSagitta;  // chords either way
      return WriteGeoJson(drawing, sagitta, options.report);
    }
    case FileFormat::LandXml: return WriteLandXml(drawing, options.linear, options.report);
    case FileFormat::Svg: {
      // A copy, as options is const; with linear at 0 the caller's own svg.linear stands.
      SvgOptions svg = options.svg;
      if (options.linear > 0) svg.linear = options.linear;
      return WriteSvg(drawing, svg);
    }
  }
  return {};
}

void WritePath(const Drawing& drawing, const std::string& path, const WriteOptions& options) {
  WritePath(drawing, path, FormatOfPath(path), options);
}

void WritePath(const Drawing& drawing, const std::string& path, FileFormat format, const WriteOptions& options) {
  // Everything that can fail before the first byte (a writer's refusal)
  // fails before the temporary file exists.
  const std::string bytes = WriteBytes(drawing, format, options);
  AtomicFile file(path);
  file.Write(bytes);
  // Must come last: when Write throws, this is not reached and the old file stays in place.
  file.Commit();
}

}  // namespace KelLib::Io
