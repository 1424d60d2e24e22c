#pragma once
// LandXML geometry (parsed with pugixml): the CoordGeom of every Alignment
// becomes a chain (Line and Curve elements -> straight and arc segments of a
// polyarc; Spiral elements are stroked into chords within a stated
// tolerance, and each stroked spiral is reported in Drawing::notes), and the
// CoordGeom of every Parcel becomes a polygon. The layer is the element's
// name attribute. LandXML points are "northing easting [elevation]".
//
// Other elements of the file are not geometry this module takes and are
// ignored; CoordGeom members other than Line, Curve and Spiral (IrregularLine,
// Chain) are counted in Drawing::skipped.
#include <kellib/io/Shape.h>

#include <string>
#include <string_view>

namespace KelLib::Io {

Drawing ReadLandXml(std::string_view text, double spiralTolerance = 0.001);
// Chains as Alignments, polygons (their outer rings) as Parcels.
std::string WriteLandXml(const Drawing& drawing);

}  // namespace KelLib::Io
