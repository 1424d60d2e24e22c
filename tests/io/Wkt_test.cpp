// WKT and WKB: round trips, GEOS as an independent reader and writer of the
// linear types, exact curves, and hostile input.
#include <kellib/io/Wkb.h>
#include <kellib/io/Wkt.h>

#include "IoTestSupport.h"

#ifdef KELLIB_IO_HAVE_GEOS
#include <geos_c.h>
#endif

#include <gtest/gtest.h>

using namespace KelLib;
using namespace KelLib::Io;
using IoTest::ExpectSameShape;
using IoTest::Grid;

namespace {

// Linear cases: GEOS must read and write each of them.
const char* const LinearCases[] = {
    "POINT (1 2)",
    "POINT Z (1 2 3)",
    "LINESTRING (0 0, 10 0, 10 5.25)",
    "LINESTRING Z (0 0 1, 10 0 2, 10 5.25 3)",
    "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 2 2))",
    "MULTIPOINT ((1 2), (3 4))",
    "MULTILINESTRING ((0 0, 1 1), (2 2, 3 3, 4 2))",
    "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5), (5.2 5.1, 5.8 5.1, 5.8 5.7, 5.2 5.1)))",
    "GEOMETRYCOLLECTION (POINT (1 2), LINESTRING (0 0, 0.1 0.2), GEOMETRYCOLLECTION (POINT (7 8)))",
    "GEOMETRYCOLLECTION Z (POINT Z (1 2 3), LINESTRING Z (0 0 0, 1 1 1))",
    "LINESTRING (0.1 0.7, 1e-7 3.3333333333333335)",
};

// Gives each case twice, as written and moved to the grid, where the sums need nearly all the
// digits of a double.
std::vector<Shape> LinearShapes() {
  std::vector<Shape> out;
  for (const char* text : LinearCases) {
    out.push_back(ReadWkt(text));
    Shape moved = out.back();
    IoTest::Translate(moved, Grid);
    out.push_back(moved);
  }
  return out;
}

TEST(Wkt, LinearRoundTripsThroughTextAndBinary) {
  for (const Shape& s : LinearShapes()) {
    const std::string text = WriteWkt(s);
    SCOPED_TRACE(text);
    // Zero tolerance means the text must carry enough digits to restore each double exactly.
    ExpectSameShape(ReadWkt(text), s);
    ExpectSameShape(ReadWkb(WriteWkb(s)), s);
  }
}

TEST(Wkt, ReadsTheUsualSpellings) {
  ExpectSameShape(ReadWkt("point(1 2 3)"), ReadWkt("POINT Z (1 2 3)"));
  ExpectSameShape(ReadWkt("MULTIPOINT (1 2, 3 4)"), ReadWkt("MULTIPOINT ((1 2), (3 4))"));
  const Shape e = ReadWkt("POINT EMPTY");
  EXPECT_TRUE(e.empty);
  EXPECT_EQ(ReadWkt("LINESTRING EMPTY").chain().Length(), 0u);
  EXPECT_EQ(ReadWkt("GEOMETRYCOLLECTION EMPTY").parts().size(), 0u);
  EXPECT_EQ(ReadWkt(" LINESTRING(+1 -2,3E2 4e-1)").chain()[1].X, 300.0);
}

#ifdef KELLIB_IO_HAVE_GEOS
struct Geos {
  GEOSContextHandle_t h = GEOS_init_r();
  ~Geos() { GEOS_finish_r(h); }
};

// GEOS reads kellib's text, writes ISO WKB that kellib reads back; GEOS
// reads kellib's WKB, writes full-precision WKT that kellib reads back. Both
// must give the original coordinates bit for bit.
TEST(Wkt, GeosReadsWhatKellibWritesAndTheOtherWayRound) {
  Geos g;
  GEOSWKTReader* wktIn = GEOSWKTReader_create_r(g.h);
  GEOSWKBReader* wkbIn = GEOSWKBReader_create_r(g.h);
  GEOSWKTWriter* wktOut = GEOSWKTWriter_create_r(g.h);
  GEOSWKTWriter_setTrim_r(g.h, wktOut, 1);
  // Fewer digits would round the coordinates, and the comparison with zero tolerance would fail.
  GEOSWKTWriter_setRoundingPrecision_r(g.h, wktOut, 17);
  // With two output dimensions the Z cases would lose their heights and fail on hasZ.
  GEOSWKTWriter_setOutputDimension_r(g.h, wktOut, 3);
  GEOSWKBWriter* wkbOut = GEOSWKBWriter_create_r(g.h);
  // ISO marks Z by adding 1000 to the type number, while the extended flavour sets a flag bit; the
  // flag form is covered by the Wkb test below.
  GEOSWKBWriter_setFlavor_r(g.h, wkbOut, GEOS_WKB_ISO);
  GEOSWKBWriter_setOutputDimension_r(g.h, wkbOut, 3);
  for (const Shape& s : LinearShapes()) {
    const std::string text = WriteWkt(s);
    SCOPED_TRACE(text);
    GEOSGeometry* fromText = GEOSWKTReader_read_r(g.h, wktIn, text.c_str());
    // GEOS reports a parse failure by a null pointer, so this has to stop the test before the
    // geometry is used.
    ASSERT_NE(fromText, nullptr);
    std::size_t size = 0;
    unsigned char* wkb = GEOSWKBWriter_write_r(g.h, wkbOut, fromText, &size);
    ExpectSameShape(ReadWkb({wkb, size}), s);
    // The buffer was allocated by GEOS, so it goes back through GEOSFree_r, and only after ReadWkb
    // has finished with it.
    GEOSFree_r(g.h, wkb);
    GEOSGeom_destroy_r(g.h, fromText);

    const auto bytes = WriteWkb(s);
    GEOSGeometry* fromWkb = GEOSWKBReader_read_r(g.h, wkbIn, bytes.data(), bytes.size());
    ASSERT_NE(fromWkb, nullptr);
    char* geosText = GEOSWKTWriter_write_r(g.h, wktOut, fromWkb);
    SCOPED_TRACE(geosText);
    ExpectSameShape(ReadWkt(geosText), s);
    GEOSFree_r(g.h, geosText);
    GEOSGeom_destroy_r(g.h, fromWkb);
  }
  GEOSWKTReader_destroy_r(g.h, wktIn);
  GEOSWKBReader_destroy_r(g.h, wkbIn);
  GEOSWKTWriter_destroy_r(g.h, wktOut);
  GEOSWKBWriter_destroy_r(g.h, wkbOut);
}
#endif

// A road: straight, a left-hand curve, straight, a right-hand curve.
PolyArc Road() {
  PolyArc road;
  road.Append({0, 0, 0}, 0.0, false);
  road.Append({120, 0, 0}, 0.0, false);
  road.Append({280.697, 58.489, 0}, 0.0, false);
  road.Append({395.604, 154.907, 0}, 0.0, false);
  road.Append({450, 160, 0}, 0.0, false);
  // A bulge is the tangent of a quarter of the turning angle: 40 degrees gives tan(10 degrees) =
  // 0.1763. The chord from vertex 1 to 2 is about 171.01 long, so the sagitta is 0.1763 * 85.5 =
  // 15.08 and the radius 250. Index i means the segment that leaves vertex i, so the end points
  // must be in place first.
  road.SetBulgeAt(1, std::tan(40.0 * Pi / 180 / 4));
  // The negative sign turns this curve to the right.
  road.SetBulgeAt(3, -0.05);
  return road;
}

TEST(Wkt, CurvesRoundTripWithoutStroking) {
  Shape chain;
  chain.kind = ShapeKind::Chain;
  chain.chain() = Road();
  Shape allArcs;
  allArcs.kind = ShapeKind::Chain;
  allArcs.chain().Append({0, 0, 0}, 0, false);
  allArcs.chain().Append({10, 0, 0}, 2.0, false);
  allArcs.chain().Append({20, 0, 0}, -1.0e-7, false);  // far flatter than any bulge rounding
  Shape arc;  // an arc reads back as a one-segment chain
  arc.kind = ShapeKind::Arc;
  arc.arc() = Arc(0.5, Line(0, 0, 0, 4, 3, 0));
  Shape arcChain;
  arcChain.kind = ShapeKind::Chain;
  arcChain.chain() = PolyArc(arc.arc());
  EXPECT_EQ(WriteWkt(arc), WriteWkt(arcChain));
  Shape circle;
  circle.kind = ShapeKind::Circle;
  circle.circle() = Circle({5, 6, 0}, 2.5);
  Shape polygon;
  polygon.kind = ShapeKind::Polygon;
  PolyArc outer = Road();
  outer.Append({0, 0, 0}, 0.0, false);
  polygon.rings().push_back(outer);
  polygon.rings().push_back(CircleAsChain(Circle({200, 20, 0}, 3), 0));
  Shape multi;
  multi.kind = ShapeKind::MultiChain;
  multi.parts() = {chain, allArcs};
  struct Case {
    const char* name;
    Shape shape;
    const char* type;
  } cases[] = {{"compound", chain, "COMPOUNDCURVE"},   {"circular", allArcs, "CIRCULARSTRING"},
               {"arc", arcChain, "CIRCULARSTRING"},         {"circle", circle, "CIRCULARSTRING"},
               {"polygon", polygon, "CURVEPOLYGON"}, {"multi", multi, "MULTICURVE"}};
  for (const auto& c : cases) {
    for (const Point3d& at : {Point3d(), Grid}) {
      Shape s = c.shape;
      IoTest::Translate(s, at);
      const std::string text = WriteWkt(s);
      SCOPED_TRACE(std::string(c.name) + ": " + text);
      EXPECT_EQ(text.rfind(c.type, 0), 0u);
      // Vertices bit for bit; a sagitta comes back from the rounded middle
      // point, to well under a nanometre at grid coordinates.
      ExpectSameShape(ReadWkt(text), s, 0.0, 1e-9);
      ExpectSameShape(ReadWkb(WriteWkb(s)), s, 0.0, 1e-9);
    }
  }
}

TEST(Wkt, BadTextGivesAClearError) {
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "GEOMETRYCOLLECTION (";
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "expected a geometry type"},
      {"LINESTRING (1 2, 3", "expected a number"},
      {"LINESTRING (1 2, 3 4", "expected ')'"},
      {"POINT (nan 1)", "not a finite number"},
      {"POINT (1e999 1)", "the number \"1e999\" is out of the range of a double"},
      {"POINT (1 1e309)", "out of the range of a double"},
      {"POINT (inf 1)", "not a finite number"},
      {"POINT M (1 2 3)", "measures (M)"},
      {"POINT (1 2 3 4)", "measures (M)"},
      {"LINESTRING (1 2, 3 4 5)", "different dimensions"},
      {"CIRCULARSTRING (0 0, 1 1)", "odd number of points"},
      {"CIRCULARSTRING (0 0, 1 1, 2 2, 3 3)", "odd number of points"},
      // Read as straight, the arc would be lost without a word.
      {"CIRCULARSTRING (-1e308 0, 0 1e308, 1e308 0)", "spans more than the range of a double"},
      {"TRIANGLE ((0 0, 1 0, 0 1, 0 0))", "unknown geometry type TRIANGLE"},
      {"POINT (1 2) x", "unexpected text after"},
      {deep, "nested too deeply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    try {
      ReadWkt(c.text);
      ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(Wkb, EveryTruncationAndForgedCountIsRefused) {
  // A collection with a point and a polygon puts headers, counts and coordinates at several
  // depths, so the cuts below fall inside each of them.
  Shape s = ReadWkt("GEOMETRYCOLLECTION Z (POINT Z (1 2 3), POLYGON Z ((0 0 0, 1 0 0, 1 1 0, 0 0 0)))");
  const auto bytes = WriteWkb(s);
  // Starts with no bytes at all and stops one short of the full length, which is the only valid
  // one.
  for (std::size_t n = 0; n < bytes.size(); ++n)
    EXPECT_THROW(ReadWkb({bytes.data(), n}), FormatError) << n << " bytes";
  // A linestring claiming four billion points in 13 bytes.
  const std::vector<std::uint8_t> huge = {1, 2, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0};
  // At 16 bytes a point the claimed count would need about 64 GiB, so it has to be checked against
  // the bytes left before memory is reserved for it.
  EXPECT_THROW(ReadWkb(huge), FormatError);
  const std::vector<std::uint8_t> badOrder = {7, 1, 0, 0, 0};
  EXPECT_THROW(ReadWkb(badOrder), FormatError);
  std::vector<std::uint8_t> deep;
  // The binary counterpart of the nested text above: 200 collection headers of 9 bytes are only
  // 1800 bytes of input.
  for (int i = 0; i < 200; ++i) deep.insert(deep.end(), {1, 7, 0, 0, 0, 1, 0, 0, 0});
  EXPECT_THROW(ReadWkb(deep), FormatError);
  // Big-endian input and the PostGIS Z flag with an SRID.
  const std::vector<std::uint8_t> ewkb = {0, 0xa0, 0, 0, 1, 0, 0, 0x10, 0xe6, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0,
                                          0x40, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x08, 0, 0, 0, 0, 0, 0};
  const Shape p = ReadWkb(ewkb);
  // The SRID stands between the type and the coordinates; a reader that did not step over it would
  // get wrong values for X, Y and Z.
  EXPECT_TRUE(p.hasZ);
  EXPECT_EQ(p.point.X, 1.0);
  EXPECT_EQ(p.point.Y, 2.0);
  EXPECT_EQ(p.point.Z, 3.0);
}

TEST(Wkt, FileOfLinesNamesTheBadLine) {
  // Comment and blank lines give no shape, and they are not kept, so writing the drawing back
  // yields two lines.
  const Drawing d = ReadWktLines("# survey\nPOINT (1 2)\n\nLINESTRING (0 0, 1 1)\n");
  ASSERT_EQ(d.shapes.size(), 2u);
  EXPECT_EQ(WriteWktLines(d), "POINT (1 2)\nLINESTRING (0 0, 1 1)\n");
  try {
    ReadWktLines("POINT (1 2)\nPOINT (1\n");
    ADD_FAILURE();
  } catch (const FormatError& e) {
    // The message must start with the line number, so that a user can find the bad line in a long
    // file.
    EXPECT_EQ(std::string(e.what()).rfind("line 2:", 0), 0u) << e.what();
  }
}

// A circular string whose ends (nearly) coincide is a (nearly) full
// circle: the middle point stays, as two arcs, never a line between the ends.
TEST(Wkt, CurvesNearTheRangeOfADoubleReadBackOrAreRefusedWhenWritten) {
  // A circle whose diameter exceeds half the range: its centre stays finite.
  const Shape circle = ReadWkt("CIRCULARSTRING (1.5e308 1, -1.5e308 1, 1.5e308 1)");
  ASSERT_EQ(circle.kind, ShapeKind::Circle);
  EXPECT_EQ(circle.circle().Center().X, 0.0);
  EXPECT_EQ(circle.circle().Radius(), 1.5e308);
  EXPECT_EQ(ReadWkt(WriteWkt(circle)).circle().Radius(), 1.5e308);
  // An arc whose measures overflow is refused, not read as straight.
  EXPECT_THROW(ReadWkt("CIRCULARSTRING (0 0, 5e307 5e307, 1e308 0)"), FormatError);
  // A circle whose diameter's ends overflow cannot be written as three
  // points: refused, not written as inf.
  Shape wide;
  wide.kind = ShapeKind::Circle;
  wide.circle() = Circle({1.7e308, 0, 0}, 1e308);
  EXPECT_THROW(WriteWkt(wide), FormatError);
  EXPECT_THROW(WriteWkb(wide), FormatError);
}

TEST(Wkt, ANearlyFullCircleKeepsItsMiddlePoint) {
  const struct {
    const char* text;
    Point3d at;
  } cases[] = {
      {"CIRCULARSTRING (0 0, 0 1, 1e-250 0)", {}},
      {"CIRCULARSTRING (0 0, 0 1, 0.00001 0)", {}},
      {"CIRCULARSTRING (0 0, 0 1, 0.00001 0)", Grid},  // the ends 1e-5 apart at grid coordinates
      {"CIRCULARSTRING (0 0, 0 1, -0.00001 0)", Grid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Shape s = ReadWkt(c.text);
    IoTest::Translate(s, c.at);
    Shape moved = ReadWkt(WriteWkt(s));
    for (const Shape* r : {&moved, &s}) {
      ASSERT_EQ(r->kind, ShapeKind::Chain);
      const PolyArc& chain = r->chain();
      ASSERT_EQ(chain.Length(), 3u);
      EXPECT_EQ(chain[1].X, c.at.X);
      EXPECT_EQ(chain[1].Y, 1 + c.at.Y);
      // A circle of diameter 1 less a gap of at most 1e-5: pi long, to the gap
      // and the rounding of grid coordinates.
      EXPECT_NEAR(chain.GeomLength(), Pi, 2e-5);
    }
    const Shape wkb = ReadWkb(WriteWkb(s));
    EXPECT_NEAR(wkb.chain().GeomLength(), Pi, 2e-5);
  }
  // The direction follows the points: the middle left of the ends' chord
  // goes round clockwise (the arcs bow left), right of it counterclockwise.
  EXPECT_GT(ReadWkt("CIRCULARSTRING (0 0, 0 1, 1e-6 0)").chain().CurvatureAt(0), 0.0);
  EXPECT_LT(ReadWkt("CIRCULARSTRING (0 0, 0 1, -1e-6 0)").chain().CurvatureAt(0), 0.0);
  // A circle through three points with the middle not opposite the start.
  const PolyArc quarter = ReadWkt("CIRCULARSTRING (0 0, 1 1, 1e-6 0)").chain();
  EXPECT_NEAR(quarter.GeomLength(), 2 * Pi, 1e-5);  // radius 1, centre (0 1)
}

TEST(Wkt, LinearOutputHasNoCurves) {
  Shape circle;
  circle.kind = ShapeKind::Circle;
  circle.circle() = Circle({5, 6, 0}, 2.5);
  Shape polygon = ReadWkt("CURVEPOLYGON (COMPOUNDCURVE (CIRCULARSTRING (0 0, 5 -5, 10 0), (10 0, 10 10, 0 0)))");
  Shape multi = ReadWkt("MULTICURVE (CIRCULARSTRING (0 0, 1 1, 2 0), (5 5, 6 6))");
  for (Shape s : {circle, polygon, multi}) {
    IoTest::Translate(s, Grid);
    const std::string text = WriteWkt(s, 0.001);
    SCOPED_TRACE(text.substr(0, 80));
    for (const char* curved : {"CIRCULAR", "COMPOUND", "CURVE", "SURFACE"})
      EXPECT_EQ(text.find(curved), std::string::npos);
    const Shape back = ReadWkt(text);
    const Shape fromWkb = ReadWkb(WriteWkb(s, 0.001));
    ExpectSameShape(fromWkb, back);
    std::vector<PolyArc> exact, chords;
    AppendChains(s, exact);
    AppendChains(back, chords);
    ASSERT_EQ(exact.size(), chords.size());
    for (std::size_t i = 0; i < exact.size(); ++i)  // chords are within the sagitta, so just short
      EXPECT_NEAR(chords[i].GeomLength(), exact[i].GeomLength(), 0.01 * exact[i].GeomLength());
#ifdef KELLIB_IO_HAVE_GEOS
    Geos g;
    GEOSWKTReader* r = GEOSWKTReader_create_r(g.h);
    GEOSGeometry* geom = GEOSWKTReader_read_r(g.h, r, text.c_str());
    EXPECT_NE(geom, nullptr);
    if (geom) GEOSGeom_destroy_r(g.h, geom);
    GEOSWKTReader_destroy_r(g.h, r);
#endif
  }
}

}  // namespace

// The writer writes an empty ring or member as EMPTY, as the grammar allows;
// the reader takes back what it wrote, in text and in binary.
TEST(Wkt, EmptyRingsAndMembersReadBack) {
  for (const char* text : {"POLYGON (EMPTY)", "POLYGON ((0 0, 1 0, 1 1, 0 0), EMPTY)",
                           "CURVEPOLYGON (EMPTY)",
                           "MULTICURVE (EMPTY, CIRCULARSTRING (0 0, 1 1, 2 0))",
                           "MULTILINESTRING (EMPTY, (0 0, 1 1))",
                           "MULTISURFACE (EMPTY, CURVEPOLYGON (COMPOUNDCURVE (CIRCULARSTRING (0 0, 1 1, 2 0), (2 0, 0 0))))"}) {
    SCOPED_TRACE(text);
    const Shape s = ReadWkt(text);
    ExpectSameShape(ReadWkt(WriteWkt(s)), s);
    ExpectSameShape(ReadWkb(WriteWkb(s)), s);
  }
}
