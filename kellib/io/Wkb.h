#pragma once
// Well-known binary (ISO, with Z): the geometry types of the text form
// (Wkt.h), arcs exact as CIRCULARSTRING, COMPOUNDCURVE, CURVEPOLYGON,
// MULTICURVE and MULTISURFACE.
//
// The reader accepts ISO and PostGIS-extended binary (Z flag, SRID skipped)
// in either byte order. Measures (M) are refused rather than dropped.
// Non-finite coordinates, truncated input, counts larger than the bytes that
// follow, and nesting deeper than MaxNesting raise FormatError with the byte
// offset.
#include <kellib/io/Shape.h>

#include <cstdint>
#include <span>
#include <vector>

namespace KelLib::Io {

Shape ReadWkb(std::span<const std::uint8_t> bytes);
// `linear` > 0 writes arcs and circles as chords within that sagitta
// (linear types only, for readers without curves); 0 keeps them exact.
std::vector<std::uint8_t> WriteWkb(const Shape& shape, double linear = 0.0);

}  // namespace KelLib::Io
