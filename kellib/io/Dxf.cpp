#include <kellib/io/Dxf.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace KelLib::Io {

Drawing ReadDxfFile(const std::string& path, const DxfReadOptions& options) {
  // Read in pieces: the file is never held whole, nor twice.
  std::ifstream f(path, std::ios::binary);
  if (!f) throw FormatError("cannot open " + path);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  try {
    return ReadDxf(f, ec ? 0 : static_cast<std::size_t>(size), options);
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
