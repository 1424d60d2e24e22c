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
  // Arguments come easting first, the text northing first: p(100, 0) at the origin gives "0 100".
  // Seventeen significant digits bring a double back bit for bit, so the reader sees exactly the
  // sums formed here.
  auto p = [&](double e, double n) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.17g %.17g", n + at.Y, e + at.X);
    return std::string(buf);
  };
  // The road runs 100 m east, turns left through a quarter circle about (100, 50) and leaves (150,
  // 50) heading north into the spiral. The spiral's end follows from the clothoid series: 40^2 /
  // (6 * 200) = 1.333 m to the right and 40 - 40^3 / (40 * 200^2) = 39.96 m ahead. The parcel's
  // curve gives no radius, so both ways of writing a curve are read.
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
  // The same checks run at the origin and at grid size, where the rounding of large coordinates
  // shows.
  for (const Point3d& at : {Point3d(), IoTest::Grid}) {
    SCOPED_TRACE(at.X);
    const Drawing d = ReadLandXml(Sample(at), 0.001);
    ASSERT_EQ(d.shapes.size(), 2u);
    // Elements that are not converted are counted under their parent's name and their own.
    EXPECT_EQ(d.skipped.at("CoordGeom IrregularLine"), 1u);
    // The spiral is the one element replaced by an approximation, and the one that leaves a note.
    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_NE(d.notes[0].find("spiral of length 40.000 in alignment Main St"), std::string::npos) << d.notes[0];
    const Shape& road = d.shapes[0];
    EXPECT_EQ(road.layer, "Main St");
    ASSERT_EQ(road.kind, ShapeKind::Chain);
    // The quarter circle: 100 + 25 pi, then the spiral's 40 m (its chords
    // are within 1 mm of the curve, so the length is a hair short).
    const PolyArc& c = road.chain();
    // Line and curve give vertices 0 to 2 and a single chord would add just vertex 3, so more than
    // four means the spiral was really divided.
    EXPECT_GT(c.Length(), 4u);
    // Vertex 2 is the end of the curve. The tolerance grows with the northing, from 1e-9 at the
    // origin to about 5.4e-6 on the grid.
    EXPECT_NEAR(c.GeomLengthAtVertex(2), 100 + 25 * Pi, 1e-9 * std::max(1.0, at.Y / 1e3));
    EXPECT_LT(c.CurvatureAt(1), 0);  // counterclockwise: bows right
    // The curvature is the height of the arc over its chord. For a quarter circle that is r - r
    // cos 45° = 50 - 35.355 = 14.645.
    EXPECT_NEAR(std::fabs(c.CurvatureAt(1)), 50 - 50 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(c.GeomLength() - c.GeomLengthAtVertex(2), 40, 0.01);
    const Shape& lot = d.shapes[1];
    ASSERT_EQ(lot.kind, ShapeKind::Polygon);
    ASSERT_EQ(lot.rings().size(), 1u);
    // 30 x 30 plus a half disc of radius 15 bowing east.
    EXPECT_NEAR(lot.rings()[0].Area(), 900 + Pi * 225 / 2, 1e-6);

    // Writing and reading again must keep the vertices bit for bit, the spiral's chord ends
    // included; just the curvatures get a tolerance, as they are worked out anew from the curve.
    const Drawing back = ReadLandXml(WriteLandXml(d));
    ASSERT_EQ(back.shapes.size(), 2u);
    IoTest::ExpectSameShape(back.shapes[0], road, 0.0, 1e-8);
    IoTest::ExpectSameShape(back.shapes[1], lot, 0.0, 1e-8);
  }
}

TEST(LandXml, BadFilesAreRefused) {
  const std::string good = Sample({});
  // In order: a coordinate that is not a finite number, an unknown turning direction, a point with
  // one coordinate, a foreign root element, and a document cut off halfway.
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
  // The document reads well with a usable tolerance, so the refusals here come from the tolerance
  // alone.
  EXPECT_THROW(ReadLandXml(good, 0.0), FormatError);
  EXPECT_THROW(ReadLandXml(good, 1e-300), FormatError);  // a forged tolerance: too many chords
}

// A LandXML document around `body`; points "northing easting" offset by `at`.
std::string Doc(const std::string& body) {
  // Adds just the declaration and the root element; coordinates in the body must already carry
  // their offset, as P and LineXml write them.
  return "<?xml version=\"1.0\"?>\n<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" version=\"1.2\">\n" +
         body + "</LandXML>\n";
}
std::string P(const Point3d& at, double e, double n) {
  // A double printed this way takes at most 24 characters, so two with a space and the final zero
  // need 50 of the 96.
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.17g %.17g", n + at.Y, e + at.X);
  return buf;
}
std::string LineXml(const Point3d& at, double e0, double n0, double e1, double n1) {
  return "<Line><Start>" + P(at, e0, n0) + "</Start><End>" + P(at, e1, n1) + "</End></Line>";
}

TEST(LandXml, AGapStartsANewPieceAndIsNeverBridged) {
  for (const Point3d& at : {Point3d(), IoTest::Grid}) {
    SCOPED_TRACE(at.X);
    // The first line ends at x = 100 and the next starts at x = 200, while the third starts
    // exactly where the second ends.
    const Drawing d = ReadLandXml(Doc("<Alignments><Alignment name=\"Gap Rd\" staStart=\"1000\"><CoordGeom>" +
                                      LineXml(at, 0, 0, 100, 0) + LineXml(at, 200, 0, 300, 0) +
                                      LineXml(at, 300, 0, 300, 50) + "</CoordGeom></Alignment></Alignments>"));
    ASSERT_EQ(d.shapes.size(), 1u);
    const Shape& s = d.shapes[0];
    ASSERT_EQ(s.kind, ShapeKind::MultiChain);
    ASSERT_EQ(s.parts().size(), 2u);
    EXPECT_EQ(s.parts()[0].chain().Length(), 2u);
    // Two lines that meet share a vertex, so they give three vertices and not four.
    EXPECT_EQ(s.parts()[1].chain().Length(), 3u);
    // Nothing between the pieces: 100 m + 150 m of road, not 350 m.
    EXPECT_NEAR(s.parts()[0].chain().GeomLength() + s.parts()[1].chain().GeomLength(), 250.0, 1e-9);
    ASSERT_EQ(d.notes.size(), 1u);
    // The station is the start station plus the length up to the gap: 1000 + 100 = 1100.
    EXPECT_NE(d.notes[0].find("alignment Gap Rd: a gap of 100.0000 m at station 1100.0000"), std::string::npos)
        << d.notes[0];
    // A parcel that does not close stays open, not closed by a segment.
    const Drawing open = ReadLandXml(Doc("<Parcels><Parcel name=\"Lot 3\"><CoordGeom>" + LineXml(at, 0, 0, 10, 0) +
                                         LineXml(at, 10, 0, 10, 10) + "</CoordGeom></Parcel></Parcels>"));
    ASSERT_EQ(open.shapes.size(), 1u);
    // Being a parcel is not enough to become a polygon; the boundary has to return to its start,
    // and here it stops at (10, 10).
    EXPECT_EQ(open.shapes[0].kind, ShapeKind::Chain);
    EXPECT_EQ(open.shapes[0].chain().Length(), 3u);
    ASSERT_EQ(open.notes.size(), 1u);
    EXPECT_NE(open.notes[0].find("parcel Lot 3: the boundary does not close"), std::string::npos) << open.notes[0];
    // Written back as one alignment, read back as the same two pieces.
    const Drawing back = ReadLandXml(WriteLandXml(d));
    ASSERT_EQ(back.shapes.size(), 1u);
    // With the default tolerances of zero, the pieces must match bit for bit, curvatures included.
    IoTest::ExpectSameShape(back.shapes[0], s);
  }
}

TEST(LandXml, PointsPlanFeaturesAndTheCoordinateSystemAreReadAndTheRestCounted) {
  for (const Point3d& at : {Point3d(), IoTest::Grid}) {
    SCOPED_TRACE(at.X);
    const Drawing d = ReadLandXml(Doc(
        "<Units><Metric linearUnit=\"meter\"/></Units>\n"
        "<CoordinateSystem name=\"ETRS89 / UTM 32N\" epsgCode=\"25832\"/>\n"
        "<Application name=\"test\"/>\n"
        "<CgPoints name=\"control\"><CgPoint name=\"101\" code=\"IP\" desc=\"iron pin\">" + P(at, 10, 20) +
        " 312.5</CgPoint><CgPoint name=\"102\">" + P(at, 11, 21) +
        "</CgPoint><CgPoint name=\"103\" pntRef=\"101\"/></CgPoints>\n"
        "<PlanFeatures name=\"site\"><PlanFeature name=\"fence\"><CoordGeom>" + LineXml(at, 0, 0, 5, 0) +
        "<Curve rot=\"ccw\"><Start>" + P(at, 5, 0) + "</Start><Center>" + P(at, 5, 5) + "</Center><End>" +
        P(at, 10, 5) + "</End></Curve></CoordGeom><Location/></PlanFeature></PlanFeatures>\n"
        "<Surfaces><Surface name=\"ground\"/></Surfaces>\n<Roadways/>\n"));
    // The system is taken from the EPSG code, not from the name beside it.
    EXPECT_EQ(d.crs, "EPSG:25832");
    ASSERT_EQ(d.shapes.size(), 3u);
    const Shape& pin = d.shapes[0];
    ASSERT_EQ(pin.kind, ShapeKind::Point);
    EXPECT_TRUE(pin.hasZ);
    // Exact equality is fair here: P printed the same sums with enough digits to restore them. The
    // third number in the point's text becomes Z.
    EXPECT_EQ(pin.point, Point3d(at.X + 10, at.Y + 20, 312.5));
    EXPECT_EQ(pin.layer, "control");
    // Attributes are variants, and std::get throws if one was stored as something other than text.
    EXPECT_EQ(std::get<std::string>(pin.attributes().at("name")), "101");
    EXPECT_EQ(std::get<std::string>(pin.attributes().at("code")), "IP");
    EXPECT_EQ(std::get<std::string>(pin.attributes().at("desc")), "iron pin");
    EXPECT_FALSE(d.shapes[1].hasZ);
    // Point 102 has neither code nor description, so its name is the single attribute; absent ones
    // are not stored as empty text.
    EXPECT_EQ(d.shapes[1].attributes().size(), 1u);
    const Shape& fence = d.shapes[2];
    ASSERT_EQ(fence.kind, ShapeKind::Chain);
    EXPECT_EQ(fence.layer, "fence");
    // Five metres of line and a quarter circle of radius 5, 2.5 pi = 7.854 m, make 12.854 m.
    EXPECT_NEAR(fence.chain().GeomLength(), 5 + 2.5 * Pi, 1e-9 * std::max(1.0, at.Y / 1e3));
    EXPECT_EQ(d.skipped.at("Surfaces"), 1u);
    EXPECT_EQ(d.skipped.at("Roadways"), 1u);
    // Point 103 merely refers to 101. The reference is not followed, and the point is counted as
    // skipped.
    EXPECT_EQ(d.skipped.at("CgPoint without coordinates"), 1u);
    EXPECT_EQ(d.skipped.at("PlanFeature Location"), 1u);
    EXPECT_EQ(d.SkippedCount(), 4u);  // Units, CoordinateSystem and Application are taken
  }
}

TEST(LandXml, EveryKindIsWrittenWithTheShortestDigits) {
  Drawing d;
  d.crs = "EPSG:25832";
  Shape pin;
  pin.point = {512345.678, 5432209.876, 0};
  // The description is a number on purpose: attributes are written as text, so it is expected back
  // as the string "7.5".
  pin.attributes() = {{"name", std::string("101")}, {"code", std::string("IP")}, {"desc", 7.5}};
  Shape empty;
  empty.empty = true;
  Shape line;
  line.kind = ShapeKind::Line;
  line.arc() = Arc(0.0, Line(512300.1, 5432200.2, 0, 512400.3, 5432200.2, 0));
  line.layer = "kerb";
  // The copy keeps the layer kerb, which is why two chains of that name are expected at the end.
  Shape arc = line;
  arc.kind = ShapeKind::Arc;
  // A height of 20 over the 100.2 m chord gives a radius of (50.1^2 + 20^2) / 40 = 72.75 m; the
  // minus sign sets the side it bows to.
  arc.arc().SetCurvature(-20.0);
  Shape circle;
  circle.kind = ShapeKind::Circle;
  circle.circle() = Circle({512350.5, 5432250.25, 0}, 3.5);
  Shape lot;
  lot.kind = ShapeKind::Polygon;
  lot.rings().push_back(PolyArc());
  for (const Point3d& p : {Point3d(0, 0, 0), Point3d(10, 0, 0), Point3d(10, 10, 0), Point3d(0, 0, 0)})
    lot.rings()[0].Append(p + IoTest::Grid, 0.0, false);
  Shape multi;
  multi.kind = ShapeKind::MultiPoint;
  multi.parts() = {pin, pin};
  // Just the copies inside the multipoint get the layer, so the single pin stays without one and
  // can be told apart after reading.
  for (Shape& p : multi.parts()) p.layer = "control";
  d.shapes = {pin, empty, line, arc, circle, lot, multi};
  WriteReport report;
  const std::string xml = WriteLandXml(d, 0.0, &report);
  EXPECT_NE(xml.find("5432209.876 512345.678"), std::string::npos) << xml;
  // This is the same double printed with seventeen digits; the shorter text reads back to the same
  // value.
  EXPECT_EQ(xml.find("5432209.8760000002"), std::string::npos);
  EXPECT_NE(xml.find("epsgCode=\"25832\""), std::string::npos);
  EXPECT_EQ(report.skipped.at("LandXML: POINT EMPTY"), 1u);
  EXPECT_EQ(report.SkippedCount(), 1u);

  const Drawing back = ReadLandXml(xml);
  EXPECT_EQ(back.crs, "EPSG:25832");
  // Pin, line, arc, circle and lot make five and the multipoint two more; the empty point was left
  // out when writing.
  ASSERT_EQ(back.shapes.size(), 7u);  // the multipoint as its two points
  std::map<ShapeKind, int> kinds;
  for (const Shape& s : back.shapes) ++kinds[s.kind];
  EXPECT_EQ(kinds[ShapeKind::Point], 3);
  EXPECT_EQ(kinds[ShapeKind::Chain], 3);  // line, arc and circle as PlanFeatures
  EXPECT_EQ(kinds[ShapeKind::Polygon], 1);
  const Shape* point = nullptr;
  for (const Shape& s : back.shapes)
    if (s.kind == ShapeKind::Point && point == nullptr) point = &s;
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->point, pin.point);
  EXPECT_EQ(point->layer, "");
  // Points in a CgPoints group per layer; plan features named by theirs.
  std::map<std::string, int> layers;
  // The key joins kind and layer with a space, so a point without a layer is counted under "POINT
  // " with the space at its end.
  for (const Shape& s : back.shapes) ++layers[KindName(s.kind) + std::string(" ") + s.layer];
  EXPECT_EQ(layers["POINT control"], 2);
  EXPECT_EQ(layers["POINT "], 1);
  EXPECT_EQ(layers["CHAIN kerb"], 2);
  EXPECT_EQ(std::get<std::string>(point->attributes().at("desc")), "7.5");
  for (const Shape& s : back.shapes) {
    if (s.kind != ShapeKind::Chain) continue;
    // The three chains are told apart by form: the closed one is the circle, an open one with
    // curvature is the arc, and the straight line passes without further checks.
    if (s.chain().IsClosed()) {
      EXPECT_NEAR(std::fabs(s.chain().Area()), Pi * 3.5 * 3.5, 1e-6);  // the circle, exact as two curves
    } else if (s.chain().CurvatureAt(0) != 0.0) {
      EXPECT_NEAR(s.chain().CurvatureAt(0), -20.0, 1e-6);
      EXPECT_EQ(s.layer, "kerb");
    }
  }
  // Arcs as chords when asked: no Curve element left.
  const std::string linear = WriteLandXml(d, 0.01);
  EXPECT_EQ(linear.find("<Curve"), std::string::npos);
  // The features are still there, so the curves were turned into chords and not dropped.
  EXPECT_NE(linear.find("<PlanFeature"), std::string::npos);
}

// A parcel's holes are further closed loops of its CoordGeom, read back as
// the polygon's holes (the step from one loop to the next is no gap).
TEST(LandXml, AnAlignmentLongerThanTheDoublesHasTheSchemasInfiniteLength) {
  Drawing d;
  Shape line;
  line.kind = ShapeKind::Chain;
  // Both ends are finite doubles, but their distance of 3.4e308 exceeds the largest double, about
  // 1.8e308, and overflows to infinity.
  line.chain().Append({-1.7e308, 0, 0}, 0.0, false);
  line.chain().Append({1.7e308, 0, 0}, 0.0, false);
  d.shapes.push_back(line);
  const std::string xml = WriteLandXml(d);
  EXPECT_NE(xml.find("length=\"INF\""), std::string::npos) << xml;
  const Drawing back = ReadLandXml(xml);
  ASSERT_EQ(back.shapes.size(), 1u);
  // The coordinates must survive unchanged even though the length written beside them is infinite.
  EXPECT_EQ(back.shapes[0].chain()[1].X, 1.7e308);
}

TEST(LandXml, HolesAreKeptAsFurtherLoops) {
  Drawing d;
  Shape lot;
  lot.kind = ShapeKind::Polygon;
  lot.layer = "Lot 9";
  PolyArc outer, hole;
  for (const Point3d& p : {Point3d(0, 0, 0), Point3d(10, 0, 0), Point3d(10, 10, 0), Point3d(0, 10, 0), Point3d(0, 0, 0)})
    outer.Append(p, 0.0, false);
  // The hole runs clockwise and the outer ring counterclockwise.
  for (const Point3d& p : {Point3d(1, 1, 0), Point3d(1, 2, 0), Point3d(2, 1, 0), Point3d(1, 1, 0)}) hole.Append(p, 0.0, false);
  lot.rings() = {outer, hole};
  d.shapes.push_back(lot);
  const Drawing back = ReadLandXml(WriteLandXml(d));
  ASSERT_EQ(back.shapes.size(), 1u);
  EXPECT_EQ(back.shapes[0].kind, ShapeKind::Polygon);
  EXPECT_EQ(back.shapes[0].layer, "Lot 9");
  ASSERT_EQ(back.shapes[0].rings().size(), 2u);
  // Four vertices are the hole's, five the outer ring's, so this also checks the order of the
  // rings.
  EXPECT_EQ(back.shapes[0].rings()[1].Length(), 4u);
  // The message is evaluated just when the check fails, and then there is a first note to show.
  EXPECT_TRUE(back.notes.empty()) << back.notes[0];
}

// Spirals of a tight radius need many chords; one file's are bounded in all.
TEST(LandXml, TheChordsOfAFilesSpiralsAreBoundedInAll) {
  std::string spirals;
  for (int i = 0; i < 3; ++i) {
    const double n = 1000.0 * i;
    spirals += "<Alignment name=\"S" + std::to_string(i) + "\"><CoordGeom><Spiral length=\"1000\" radiusStart=\"INF\" "
               "radiusEnd=\"1\" rot=\"cw\"><Start>" + P({}, 0, n) + "</Start><PI>" + P({}, 0, n + 10) +
               "</PI><End>" + P({}, 1, n + 20) + "</End></Spiral></CoordGeom></Alignment>";
  }
  const std::string xml = Doc("<Alignments>" + spirals + "</Alignments>");
  ReadOptions o;  // each spiral: 1000 * sqrt(1 / 0.008) = 11181 chords
  // Two spirals take 22362 chords and fit; the third brings the sum to 33543, so the refusal must
  // name S2, the last one.
  o.maxChords = 30000;
  try {
    (void)ReadLandXml(xml, o);
    // Reached just when the reader did not throw; without it a lost limit would pass unnoticed.
    ADD_FAILURE() << "no limit";
  } catch (const FormatError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("more than 30000 chords in all"), std::string::npos) << what;
    EXPECT_NE(what.find("alignment S2"), std::string::npos) << what;
    EXPECT_NE(what.find("--max-chords N"), std::string::npos) << what;
  }
  // The same file needs 33543 chords, so under this limit it is read in full.
  o.maxChords = 40000;
  EXPECT_EQ(ReadLandXml(xml, o).shapes.size(), 3u);
  // A small file of 100 spirals, each just within what one spiral may take:
  // refused at the second, not stroked into a hundred million chords.
  std::string many;
  // By the formula above each spiral takes 100 * sqrt(1 / 3.2e-8), about 559017 chords: one stays
  // under the default limit of a million, and the second, T1, passes it.
  for (int i = 0; i < 100; ++i)
    many += "<Alignment name=\"T" + std::to_string(i) + "\"><CoordGeom><Spiral length=\"100\" radiusEnd=\"0.000004\" "
            "rot=\"cw\"><Start>0 0</Start><PI>1 0</PI><End>2 1</End></Spiral></CoordGeom></Alignment>";
  try {
    (void)ReadLandXml(Doc("<Alignments>" + many + "</Alignments>"));
    ADD_FAILURE() << "no limit";
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("more than 1000000 chords in all (reached at a spiral of length 100 in "
                                         "alignment T1)"),
              std::string::npos)
        << e.what();
  }
  // 1e309 is beyond the range of a double and must be refused, not read as infinity.
  EXPECT_THROW(ReadLandXml(Doc("<CgPoints><CgPoint>1e309 2</CgPoint></CgPoints>")), FormatError);
}

}  // namespace
