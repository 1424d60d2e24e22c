// LandXML: alignments (lines, curves, a spiral) and parcels from a file
// written here after the LandXML 1.2 schema; kellib's own file reads back.
#include <kellib/io/LandXml.h>

#include "IoTestSupport.h"

#include <gtest/gtest.h>

using namespace KelLib;
using namespace KelLib::Io;

namespace {

// Points are "northing easting"; (N, E) = (y, x).
std::string Sample(const Point3d& at) {
  // Takes easting first but prints northing first: p(100, 0) at the origin gives "0 100".
  // Seventeen significant digits bring each double back exactly.
  auto p = [&](double e, double n) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.17g %.17g", n + at.Y, e + at.X);
    return std::string(buf);
  };
  // The spiral's end follows from its length 40 and end radius 200: it turns 40 / (2 * 200) = 0.1
  // rad, runs about 39.96 north and drifts about 1.332 east, hence (151.33238, 89.96002). The
  // parcel's curve gives no radius, so the reader has to get 15 from the start and the centre.
  return R"(<?xml version="1.0"?>
<LandXML xmlns="http://www.landxml.org/schema/LandXML-1.2" version="1.2">
 <Units><Metric linearUnit="meter" areaUnit="squareMeter" volumeUnit="cubicMeter"/></Units>
 <Alignments name="roads">
  <Alignment name="Main St" length="0" staStart="0">
   <CoordGeom>
    <Line><Start>)" + p(0, 0) + "</Start><End>" + p(100, 0) + R"(</End></Line>
    <Curve rot="ccw" radius="50"><Start>)" + p(100, 0) + "</Start><Center>" + p(100, 50) +
         "</Center><End>" + p(150, 50) + R"(</End></Curve>
    <Spiral length="40" radiusStart="INF" radiusEnd="200" rot="cw" spiType="clothoid"><Start>)" +
         p(150, 50) + "</Start><PI>" + p(150, 70) + "</PI><End>" + p(151.33238, 89.96002) + R"(</End></Spiral>
    <IrregularLine><Start>0 0</Start><End>1 1</End></IrregularLine>
   </CoordGeom>
  </Alignment>
 </Alignments>
 <Parcels>
  <Parcel name="Lot 7">
   <CoordGeom>
    <Line><Start>)" + p(0, 0) + "</Start><End>" + p(30, 0) + R"(</End></Line>
    <Curve rot="ccw"><Start>)" + p(30, 0) + "</Start><Center>" + p(30, 15) + "</Center><End>" + p(30, 30) + R"(</End></Curve>
    <Line><Start>)" + p(30, 30) + "</Start><End>" + p(0, 30) + R"(</End></Line>
    <Line><Start>)" + p(0, 30) + "</Start><End>" + p(0, 0) + R"(</End></Line>
   </CoordGeom>
  </Parcel>
 </Parcels>
</LandXML>)";
}

TEST(LandXml, AlignmentsAndParcelsBecomeChainsAndPolygons) {
  // The same geometry is read at the origin and at grid coordinates, where rounding is far
  // coarser.
  for (const Point3d& at : {Point3d(), IoTest::Grid}) {
    SCOPED_TRACE(at.X);
    const Drawing d = ReadLandXml(Sample(at), 0.001);
    ASSERT_EQ(d.shapes.size(), 2u);
    // An element the reader does not support is counted under its parent's name, and the rest of
    // the alignment is still built.
    EXPECT_EQ(d.skipped.at("CoordGeom IrregularLine"), 1u);
    ASSERT_EQ(d.notes.size(), 1u);
    // Replacing the spiral by chords is an approximation, so it is reported in a note that names
    // the alignment.
    EXPECT_NE(d.notes[0].find("spiral of length 40.000 in alignment Main St"), std::string::npos) << d.notes[0];
    const Shape& road = d.shapes[0];
    EXPECT_EQ(road.layer, "Main St");
    ASSERT_EQ(road.kind, ShapeKind::Chain);
    // The quarter circle: 100 + 25 pi, then the spiral's 40 m (its chords
    // are within 1 mm of the curve, so the length is a hair short).
    const PolyArc& c = road.chain;
    // Vertices 0 to 2 are the start, the end of the line and the end of the curve, so more than 4
    // vertices means the spiral became at least two chords.
    EXPECT_GT(c.Length(), 4u);
    // Vertex 2 ends the quarter circle. The tolerance grows with the northing, from 1e-9 at the
    // origin to about 5.4e-6 on the grid.
    EXPECT_NEAR(c.GeomLengthAtVertex(2), 100 + 25 * Pi, 1e-9 * std::max(1.0, at.Y / 1e3));
    EXPECT_LT(c.CurvatureAt(1), 0);  // counterclockwise: bows right
    // CurvatureAt gives a sagitta and not 1 / radius: for a quarter circle of radius 50 it is 50 -
    // 35.355 = 14.645.
    EXPECT_NEAR(std::fabs(c.CurvatureAt(1)), 50 - 50 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(c.GeomLength() - c.GeomLengthAtVertex(2), 40, 0.01);
    const Shape& lot = d.shapes[1];
    ASSERT_EQ(lot.kind, ShapeKind::Polygon);
    ASSERT_EQ(lot.rings.size(), 1u);
    // 30 x 30 plus a half disc of radius 15 bowing east.
    EXPECT_NEAR(lot.rings[0].Area(), 900 + Pi * 225 / 2, 1e-6);

    // The spiral is already chords in d, so it is written as plain vertices and these return bit
    // for bit. Only the sagittas of the true arcs are recomputed, hence the 1e-8.
    const Drawing back = ReadLandXml(WriteLandXml(d));
    ASSERT_EQ(back.shapes.size(), 2u);
    IoTest::ExpectSameShape(back.shapes[0], road, 0.0, 1e-8);
    IoTest::ExpectSameShape(back.shapes[1], lot, 0.0, 1e-8);
  }
}

TEST(LandXml, BadFilesAreRefused) {
  const std::string good = Sample({});
  // In order: a coordinate that is not a number, an unknown rotation, a point with one ordinate, a
  // foreign root element, and a document cut in half.
  for (const std::string& bad :
       {std::string("<LandXML><Alignments><Alignment><CoordGeom><Line><Start>1 nan</Start>"
                    "<End>1 2</End></Line></CoordGeom></Alignment></Alignments></LandXML>"),
        std::string("<LandXML><Parcels><Parcel><CoordGeom><Curve rot=\"left\"><Start>0 0</Start>"
                    "<Center>0 1</Center><End>1 1</End></Curve></CoordGeom></Parcel></Parcels></LandXML>"),
        std::string("<LandXML><Alignments><Alignment><CoordGeom><Line><Start>1</Start>"
                    "<End>1 2</End></Line></CoordGeom></Alignment></Alignments></LandXML>"),
        std::string("<Other/>"), good.substr(0, good.size() / 2)}) {
    SCOPED_TRACE(bad.substr(0, 80));
    EXPECT_THROW(ReadLandXml(bad), FormatError);
  }
  // With a tolerance of zero no finite number of chords would do for the spiral.
  EXPECT_THROW(ReadLandXml(good, 0.0), FormatError);
  EXPECT_THROW(ReadLandXml(good, 1e-300), FormatError);  // a forged tolerance: too many chords
}

}  // namespace
