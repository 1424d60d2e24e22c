// The format readers on arbitrary bytes. The first byte picks the reader
// (WKT, WKB, GeoJSON, LandXML); the rest is its input. Every input must
// either read or raise FormatError; what reads must write and read back.
// DXF is not read here: the DXF reader has targets of its own.
#include <kellib/io/GeoJson.h>
#include <kellib/io/LandXml.h>
#include <kellib/io/Wkb.h>
#include <kellib/io/Wkt.h>

#include <cstdint>
#include <string_view>

using namespace KelLib::Io;

namespace {
void WriteAndReadBack(const Shape& s) {
  (void)ReadWkt(WriteWkt(s));
  (void)ReadWkb(WriteWkb(s));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    switch (data[0] % 4) {
      case 0: WriteAndReadBack(ReadWkt(text)); break;
      case 1: WriteAndReadBack(ReadWkb({data + 1, size - 1})); break;
      case 2: {
        const Drawing d = ReadGeoJson(text);
        (void)ReadGeoJson(WriteGeoJson(d, 0.5));
        break;
      }
      case 3: {
        const Drawing d = ReadLandXml(text, 0.01);
        for (const auto& s : d.shapes) WriteAndReadBack(s);
        break;
      }
    }
  } catch (const FormatError&) {
  }
  return 0;
}
