#pragma once
// Well-known text (ISO, with Z): POINT, LINESTRING, POLYGON, the
// MULTI types and GEOMETRYCOLLECTION; chains with arcs as CIRCULARSTRING,
// COMPOUNDCURVE, CURVEPOLYGON, MULTICURVE and MULTISURFACE, exact (an arc is
// written as its ends and its middle point, never as chords). A full circle
// is the three-point CIRCULARSTRING whose ends coincide.
//
// The reader accepts "POINT Z (1 2 3)" and "POINT (1 2 3)". Measures (M)
// are refused rather than dropped. Non-finite coordinates, truncated input
// and nesting deeper than MaxNesting raise FormatError with the byte offset.
// The binary form is in Wkb.h.
#include <kellib/io/Shape.h>

#include <string>
#include <string_view>

namespace KelLib::Io {

Shape ReadWkt(std::string_view text);
std::string WriteWkt(const Shape& shape);
// Appends to `out` (no allocation of a separate string per shape).
void WriteWkt(const Shape& shape, std::string& out);

// A WKT file: one geometry per line; blank lines and lines starting with
// '#' are skipped. Errors name the line.
Drawing ReadWktLines(std::string_view text);
std::string WriteWktLines(const Drawing& drawing);

}  // namespace KelLib::Io
