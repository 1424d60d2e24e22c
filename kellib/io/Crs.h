#pragma once
// Coordinate reference systems of drawings, and reprojection through PROJ
// when the build found it (CanReproject()). A CRS is a text: "EPSG:N", WKT,
// or anything else PROJ takes ("OGC:CRS84", ...).
//
// Only vertices are transformed: an arc or a circle has no arc for its
// image, so each is stroked first, in the source grid, into chords within
// the given sagitta; straight segments stay straight between their
// transformed ends. Geographic CRSs are taken and given in longitude,
// latitude order (x east, y north), as every map and GeoJSON hold them.
#include <kellib/io/Shape.h>

#include <string>

namespace KelLib::Io {

// WGS 84 longitude/latitude, the only CRS GeoJSON holds.
inline constexpr const char* Wgs84LonLat = "OGC:CRS84";

// Whether this build reprojects (PROJ was found when it was configured).
bool CanReproject() noexcept;

// FormatError naming the text unless it is a CRS: with PROJ anything PROJ
// takes as a CRS; without, "EPSG:N" or a WKT text.
void CheckCrs(const std::string& crs);

// Gives the drawing the CRS a caller names (checked), with a note when the
// file said another.
void AssignCrs(Drawing& drawing, const std::string& crs);

// The drawing in toCrs (arcs and circles stroked within maxSagitta, see
// above), with a note saying so. FormatError when the drawing's CRS is not
// known, when this build has no PROJ, or when a point cannot be transformed
// (named with its coordinates). The same CRS text on both sides copies.
Drawing Reproject(const Drawing& drawing, const std::string& toCrs, double maxSagitta);

}  // namespace KelLib::Io
