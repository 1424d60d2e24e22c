#pragma once
// Well-known text (ISO, with Z): POINT, LINESTRING, POLYGON, the
// MULTI types and GEOMETRYCOLLECTION; chains with arcs as CIRCULARSTRING,
// COMPOUNDCURVE, CURVEPOLYGON, MULTICURVE and MULTISURFACE, exact (an arc is
// written as its ends and its middle point, never as chords). A full circle
// is the three-point CIRCULARSTRING whose ends coincide.
//
// A circular string whose ends coincide within the coincidence tolerance
// but are not one point (a nearly full circle) keeps its middle point: two
// arcs on the circle through its three points.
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
// `linear` > 0 writes arcs and circles as chords within that sagitta
// (linear types only, for readers without curves); 0 keeps them exact.
std::string WriteWkt(const Shape& shape, double linear = 0.0);
// Appends to `out` (no allocation of a separate string per shape).
void WriteWkt(const Shape& shape, std::string& out, double linear = 0.0);

// A WKT file: one geometry per line; blank lines and lines starting with
// '#' are skipped. Errors name the line.
Drawing ReadWktLines(std::string_view text);
std::string WriteWktLines(const Drawing& drawing, double linear = 0.0);

}  // namespace KelLib::Io
