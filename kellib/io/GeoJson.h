#pragma once
// GeoJSON (RFC 7946). Linear types only: arcs and circles are written as
// chords whose sagitta is at most the given maximum. A feature's "layer"
// property is the shape's layer; its other properties are the shape's
// attributes (text, numbers, booleans), written back the same way.
//
// Coordinates: RFC 7946 holds WGS 84 longitude/latitude only. A drawing
// whose CRS is known is reprojected to it when written (Crs.h: arcs are
// stroked in the grid first, within the sagitta; a note in the report says
// so). A drawing without a CRS is written as it is, and the report's note
// says the coordinates are not WGS 84. The reader takes the crs member of
// older GeoJSON as the drawing's CRS, and leaves it unknown otherwise.
//
// The reader takes a FeatureCollection, a Feature or a bare geometry.
// Features without geometry, geometry types it does not know and
// properties that are null, arrays or objects are skipped and counted in
// Drawing::skipped; integers beyond 2^53 are kept as their digits (a
// note). The text is read in one pass, without a document tree, and
// members may come in any order. Malformed JSON (invalid UTF-8, a broken
// escape, a number JSON does not allow or out of the range of a double,
// ...) raises FormatError with the byte, line and column; so do
// coordinates that are not 2 or 3 finite numbers, members a type needs and
// nesting deeper than MaxJsonNesting. What a document holds is checked as
// it is read: a fault inside it may be named before a syntax error after it.
// An empty point of a MULTIPOINT has no GeoJSON position: the writer drops
// it with a note rather than invent one; text that is not UTF-8 and
// coordinates that are not finite are refused.
#include <kellib/io/Shape.h>

#include <string>
#include <string_view>

namespace KelLib::Io {

inline constexpr int MaxJsonNesting = 256;

Drawing ReadGeoJson(std::string_view text);
std::string WriteGeoJson(const Drawing& drawing, double maxSagitta, WriteReport* report = nullptr);

}  // namespace KelLib::Io
