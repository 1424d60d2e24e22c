#pragma once
// LandXML geometry (parsed with pugixml). LandXML points are "northing
// easting [elevation]".
//
// Read: the CoordGeom of every Alignment and PlanFeature becomes a chain
// (Line and Curve elements -> straight and arc segments of a polyarc;
// Spiral elements are stroked into chords within a stated tolerance, each
// stroked spiral reported in Drawing::notes, and one file's spirals into at
// most ReadOptions::maxChords chords in all); the CoordGeom of every Parcel
// becomes a polygon (its first closed loop the boundary, any further closed
// loops its holes); every CgPoint with coordinates becomes a point whose
// attributes "name", "code" and "desc" are the CgPoint's. The layer is the
// element's name (for points, the name of their CgPoints group). An element
// that does not start where the one before it ends (within the coincidence
// tolerance) starts a new piece: such a chain is a MULTICHAIN, and a note
// names the gap's station; a parcel that does not close is read as open
// pieces, with a note. Nothing is bridged by an invented segment. The
// CoordinateSystem's epsgCode ("EPSG:N") or ogcWktCode is the drawing's CRS.
//
// Everything else is counted in Drawing::skipped: Surfaces and other
// top-level elements (Units, Project and Application carry no data and are
// not counted), members of Alignment, Parcel and PlanFeature other than
// CoordGeom (Profile, ...), CoordGeom members other than Line, Curve and
// Spiral (IrregularLine, Chain), CgPoints without coordinates.
//
// Written: chains as Alignments (a MULTICHAIN as one Alignment with its
// pieces in order), polygons as Parcels, lines, arcs and circles (two
// Curves) as PlanFeatures, points as CgPoints (name, code and desc from the
// attributes); multi-geometries and collections as their parts. Empty
// points and chains without a segment are counted in WriteReport::skipped.
// A polygon's holes follow its boundary in the Parcel's CoordGeom, each a
// closed loop of its own.
// Coordinates are written with the shortest digits that read back to the
// same double.
#include <kellib/io/Shape.h>

#include <string>
#include <string_view>

namespace KelLib::Io {

Drawing ReadLandXml(std::string_view text, const ReadOptions& options);
Drawing ReadLandXml(std::string_view text, double spiralTolerance = 0.001);
// `linear` > 0 writes arcs and circles as chords within that sagitta.
std::string WriteLandXml(const Drawing& drawing, double linear = 0.0, WriteReport* report = nullptr);

}  // namespace KelLib::Io
