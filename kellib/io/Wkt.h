#pragma once
// Well-known text and binary (ISO, with Z): POINT, LINESTRING, POLYGON, the
// MULTI types and GEOMETRYCOLLECTION; chains with arcs as CIRCULARSTRING,
// COMPOUNDCURVE, CURVEPOLYGON, MULTICURVE and MULTISURFACE, exact (an arc is
// written as its ends and its middle point, never as chords). A full circle
// is the three-point CIRCULARSTRING whose ends coincide.
//
// Readers accept ISO and PostGIS-extended binary (Z flag, SRID skipped) in
// either byte order, "POINT Z (1 2 3)" and "POINT (1 2 3)". Measures (M)
// are refused rather than dropped. Non-finite coordinates, truncated input,
// counts larger than the bytes that follow, and nesting deeper than
// MaxNesting raise FormatError with the byte offset.
#include <kellib/io/Shape.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace KelLib::Io {

// Collections nested deeper than this are refused (bounded recursion).
inline constexpr int MaxNesting = 64;

Shape ReadWkt(std::string_view text);
std::string WriteWkt(const Shape& shape);
// Appends to `out` (no allocation of a separate string per shape).
void WriteWkt(const Shape& shape, std::string& out);

Shape ReadWkb(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> WriteWkb(const Shape& shape);

// A WKT file: one geometry per line; blank lines and lines starting with
// '#' are skipped. Errors name the line.
Drawing ReadWktLines(std::string_view text);
std::string WriteWktLines(const Drawing& drawing);

}  // namespace KelLib::Io
