#include <kellib/io/Dxf.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace KelLib::Io {

Drawing ReadDxf(std::istream& in, std::size_t sizeHint, const DxfReadOptions& options) {
  std::string text;
  text.reserve(sizeHint);
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) throw FormatError("DXF: the input could not be read");
  return ReadDxf(std::string_view(text), options);
}

Drawing ReadDxfFile(const std::string& path, const DxfReadOptions& options) {
  // The file is held once, as read; shapes are built from views into it.
  std::string text;
  {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw FormatError("cannot open " + path);
    f.seekg(0, std::ios::end);
    const auto size = f.tellg();
    if (size < 0) throw FormatError("cannot read " + path);
    f.seekg(0);
    text.resize(static_cast<std::size_t>(size));
    f.read(text.data(), static_cast<std::streamsize>(size));
    if (f.gcount() != static_cast<std::streamsize>(size)) throw FormatError("cannot read " + path);
  }
  try {
    return ReadDxf(std::string_view(text), options);
  } catch (const FormatError& e) {
    throw FormatError(path + ": " + e.what());
  }
}

DxfWriteReport WriteDxfFile(const Drawing& drawing, const std::string& path, const DxfWriteOptions& options) {
  std::string text;
  const DxfWriteReport report = WriteDxf(drawing, text, options);
  // Written beside the target and renamed over it: a failure leaves no
  // partial file.
  const std::string temp = path + ".kellib-partial";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) throw FormatError("cannot write " + path);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    f.close();
    if (!f) {
      std::remove(temp.c_str());
      throw FormatError("cannot write " + path);
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::remove(temp.c_str());
    throw FormatError("cannot write " + path + ": " + ec.message());
  }
  return report;
}

}  // namespace KelLib::Io
