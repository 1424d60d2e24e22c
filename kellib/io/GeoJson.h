#pragma once
// GeoJSON (RFC 7946 geometry, without its WGS 84 restriction: survey grid
// coordinates pass through unchanged). Linear types only: arcs and circles
// are written as chords whose sagitta is at most the given maximum. A
// feature's "layer" property is the shape's layer.
//
// The reader takes a FeatureCollection, a Feature or a bare geometry.
// Features without geometry and geometry types it does not know are skipped
// and counted in Drawing::skipped; malformed JSON, coordinates that are not
// 2 or 3 finite numbers and nesting deeper than MaxJsonNesting raise
// FormatError.
#include <kellib/io/Shape.h>

#include <string>
#include <string_view>

namespace KelLib::Io {

inline constexpr int MaxJsonNesting = 256;

Drawing ReadGeoJson(std::string_view text);
std::string WriteGeoJson(const Drawing& drawing, double maxSagitta);

}  // namespace KelLib::Io
