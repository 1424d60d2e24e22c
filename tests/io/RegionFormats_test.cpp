// Regions through every format: polygons with holes and arcs written and
// read back as the same region (arcs kept where the format has them), the
// types chosen for them, the shapes that are not regions refused, and the
// README's picture of a parcel, its setback and a union.
#include <kellib/io/Dxf.h>
#include <kellib/io/GeoJson.h>
#include <kellib/io/LandXml.h>
#include <kellib/io/Regions.h>
#include <kellib/io/Svg.h>
#include <kellib/io/Wkb.h>
#include <kellib/io/Wkt.h>

#include "IoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

using namespace KelLib;
using namespace KelLib::Io;

namespace {

// Each vertex with the curvature of the segment that reaches it.
PolyArc Ring(std::initializer_list<std::pair<Point3d, double>> vertices, const Point3d& at) {
  PolyArc r;
  for (const auto& [p, curvature] : vertices) r.Append(p + at, curvature, false);
  return r;
}

// A lot whose frontage bows out, with a round pond (two half circles), and
// a separate square lot: two polygons, one hole, arcs on both kinds of ring.
Region Lots(const Point3d& at) {
  const PolyArc lot = Ring({{{0, 0, 0}, 0.0}, {{40, 0, 0}, 0.0}, {{40, 30, 0}, 0.0}, {{0, 30, 0}, -3.0}, {{0, 0, 0}, 0.0}}, at);
  const PolyArc pond = Ring({{{10, 10, 0}, 0.0}, {{14, 10, 0}, 2.0}, {{10, 10, 0}, 2.0}}, at);
  const PolyArc square = Ring({{{50, 0, 0}, 0.0}, {{60, 0, 0}, 0.0}, {{60, 10, 0}, 0.0}, {{50, 10, 0}, 0.0}, {{50, 0, 0}, 0.0}}, at);
  return Region::FromRings({lot, pond, square});
}

std::vector<Shape> Shapes(const Region& r) { return {ToShape(r)}; }

TEST(RegionFormats, RoundTripsKeepHolesAndArcs) {
  const double arcLength = Lots({}).Perimeter();
  const struct {
    const char* format;
    // The region written and read back.
    std::function<Region(const Region&)> through;
    bool arcs;      // the format keeps arcs as arcs
    double areaTol; // what the format may change
  } cases[] = {
      // Arcs travel as three points (or a centre) and their sagittas are
      // recomputed at the coordinates' rounding.
      {"WKT", [](const Region& r) { return ToRegion(ReadWkt(WriteWkt(ToShape(r)))); }, true, 1e-6},
      {"WKB",
       [](const Region& r) {
         const auto bytes = WriteWkb(ToShape(r));
         return ToRegion(ReadWkb(bytes));
       },
       true, 1e-6},
      {"LandXML",
       [](const Region& r) {
         Drawing d;
         d.shapes = Shapes(r);
         return GatherRegion(ReadLandXml(WriteLandXml(d)).shapes);
       },
       true, 1e-6},
      {"DXF",
       [](const Region& r) {
         Drawing d;
         d.shapes = Shapes(r);
         std::string text;
         WriteDxf(d, text);
         return GatherRegion(ReadDxf(text).shapes);
       },
       true, 1e-6},
      // Chords within 1 mm lose at most the sagitta along each arc.
      {"GeoJSON",
       [](const Region& r) {
         Drawing d;
         d.shapes = Shapes(r);
         const Drawing back = ReadGeoJson(WriteGeoJson(d, 0.001));
         return ToRegion(back.shapes.at(0));
       },
       false, 0.001 * arcLength},
  };
  for (const auto& c : cases) {
    for (const Point3d& at : {Point3d(), IoTest::Grid}) {
      SCOPED_TRACE(std::string(c.format) + (at.X == 0 ? " at the origin" : " at grid coordinates"));
      const Region r = Lots(at);
      const Region back = c.through(r);
      ASSERT_EQ(back.PolygonCount(), 2u);
      EXPECT_EQ(back.PolygonAt(0).Holes.size(), 1u);
      EXPECT_EQ(back.PolygonAt(1).Holes.size(), 0u);
      EXPECT_NEAR(back.Area(), r.Area(), c.areaTol);
      EXPECT_EQ(back.PolygonAt(0).Outer.HasCurves(), c.arcs);
      EXPECT_EQ(back.PolygonAt(0).Holes[0].HasCurves(), c.arcs);
      std::string why;
      EXPECT_TRUE(back.IsValid(&why)) << why;
      // Inside the lot, in the pond, beyond the bowed frontage.
      EXPECT_EQ(back.Contains(at + Point3d(5, 5, 0)), PointContainment::Inside);
      EXPECT_EQ(back.Contains(at + Point3d(12, 10, 0)), PointContainment::Outside);
      EXPECT_EQ(back.Contains(at + Point3d(20, 32, 0)), PointContainment::Inside);
    }
  }
}

// A hole touching its outer ring at the ring's first vertex: LandXML's
// loops follow each other, and a loop starting where the one before it
// ends must not be read as its continuation.
TEST(RegionFormats, LandXmlKeepsAHoleTouchingTheBoundaryAtItsStart) {
  for (const Point3d& at : {Point3d(), IoTest::Grid}) {
    SCOPED_TRACE(at.X == 0 ? "at the origin" : "at grid coordinates");
    const PolyArc outer = Ring({{{0, 0, 0}, 0.0}, {{10, 0, 0}, 0.0}, {{10, 10, 0}, 0.0}, {{0, 10, 0}, 0.0}, {{0, 0, 0}, 0.0}}, at);
    const PolyArc hole = Ring({{{0, 0, 0}, 0.0}, {{3, 1, 0}, 0.5}, {{1, 3, 0}, 0.0}, {{0, 0, 0}, 0.0}}, at);
    const Region r(outer, {hole});
    ASSERT_TRUE(r.IsValid());
    Drawing d;
    d.shapes = Shapes(r);
    const Drawing back = ReadLandXml(WriteLandXml(d));
    ASSERT_EQ(back.shapes.size(), 1u);
    ASSERT_EQ(back.shapes[0].rings().size(), 2u);
    const Region got = ToRegion(back.shapes[0]);
    EXPECT_TRUE(got.IsValid());
    EXPECT_NEAR(got.Area(), r.Area(), 1e-6);
    EXPECT_TRUE(got.PolygonAt(0).Holes[0].HasCurves());
  }
}

TEST(RegionFormats, TheTypeFollowsThePolygonsAndTheirArcs) {
  const PolyArc square = Ring({{{0, 0, 0}, 0.0}, {{1, 0, 0}, 0.0}, {{1, 1, 0}, 0.0}, {{0, 1, 0}, 0.0}, {{0, 0, 0}, 0.0}}, {});
  const PolyArc bowed = Ring({{{5, 0, 0}, 0.0}, {{6, 0, 0}, 0.0}, {{6, 1, 0}, 0.2}, {{5, 1, 0}, 0.0}, {{5, 0, 0}, 0.0}}, {});
  const struct {
    const char* name;
    Region region;
    const char* wkt;  // the start of the text
  } cases[] = {
      {"empty", Region(), "POLYGON EMPTY"},
      {"one straight polygon", Region(square), "POLYGON (("},
      {"one curved polygon", Region(bowed), "CURVEPOLYGON (COMPOUNDCURVE"},
      {"two straight polygons", Region::FromRings({square, Ring({{{3, 0, 0}, 0.0}, {{4, 0, 0}, 0.0}, {{4, 1, 0}, 0.0}, {{3, 0, 0}, 0.0}}, {})}),
       "MULTIPOLYGON ((("},
      {"a straight and a curved polygon", Region::FromRings({square, bowed}), "MULTISURFACE ((("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = WriteWkt(ToShape(c.region));
    EXPECT_EQ(text.rfind(c.wkt, 0), 0u) << text;
    const Region back = ToRegion(ReadWkt(text));
    EXPECT_EQ(back.PolygonCount(), c.region.PolygonCount());
    EXPECT_NEAR(back.Area(), c.region.Area(), 1e-9);
  }
}

// What files hold as areas: rings in any orientation, closed chains and
// circles nested by containment (an island in a pond is a polygon of its
// own), and rings whose last vertex does not repeat the first.
TEST(RegionFormats, AreasFromEveryKindOfShape) {
  const struct {
    const char* text;
    unsigned polygons;
    unsigned holes;  // in all
    double area;
  } cases[] = {
      // A clockwise outer ring and an anticlockwise hole: normalised.
      {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))", 1, 1, 96},
      {"MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 8 2, 8 8, 2 8, 2 2)), ((4 4, 6 4, 6 6, 4 6, 4 4)))", 2, 1,
       100 - 36 + 4},
      {"GEOMETRYCOLLECTION (LINESTRING (0 0, 10 0, 10 10, 0 10, 0 0), CIRCULARSTRING (3 5, 7 5, 3 5))", 1, 1,
       100 - 4 * Pi},
      {"MULTILINESTRING ((0 0, 1 0, 1 1, 0 0), (5 5, 6 5, 6 6, 5 5))", 2, 0, 1.0},
  };
  for (const auto& c : cases) {
    for (const Point3d& at : {Point3d(), IoTest::Grid}) {
      SCOPED_TRACE(std::string(c.text) + (at.X == 0 ? "" : " at grid coordinates"));
      Shape s = ReadWkt(c.text);
      IoTest::Translate(s, at);
      ASSERT_TRUE(IsArea(s));
      const Region r = ToRegion(s);
      EXPECT_EQ(r.PolygonCount(), c.polygons);
      unsigned holes = 0;
      for (const RegionPolygon& p : r.Polygons()) holes += static_cast<unsigned>(p.Holes.size());
      EXPECT_EQ(holes, c.holes);
      // Rounding of the vertices at grid coordinates, times the perimeter.
      EXPECT_NEAR(r.Area(), c.area, 1e-8);
    }
  }
  // A GeoJSON ring is closed by its last position; one left open is closed
  // by a straight segment.
  Shape open;
  open.kind = ShapeKind::Polygon;
  open.rings().push_back(Ring({{{0, 0, 0}, 0.0}, {{4, 0, 0}, 0.0}, {{4, 3, 0}, 0.0}}, IoTest::Grid));
  EXPECT_NEAR(ToRegion(open).Area(), 6.0, 1e-8);
}

TEST(RegionFormats, ShapesThatAreNotRegionsAreRefused) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"POINT (1 2)", "a POINT is not a region"},
      {"LINESTRING (0 0, 1 0, 1 1)", "a CHAIN is not a region"},
      {"GEOMETRYCOLLECTION (POLYGON ((0 0, 1 0, 1 1, 0 0)), LINESTRING (5 5, 6 6))", "a COLLECTION is not a region"},
      {"POLYGON ((0 0, 1 0, 1 1, 0 0), (3 3))", "ring 1: a ring needs at least two vertices"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Shape s = ReadWkt(c.text);
    EXPECT_FALSE(IsArea(s) && s.kind != ShapeKind::Polygon);
    try {
      (void)ToRegion(s);
      ADD_FAILURE() << "taken as a region";
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Gathering takes the closed pieces and leaves the rest.
  const Drawing d = ReadWktLines("LINESTRING (0 0, 1 0, 1 1)\nPOINT (3 3)\nPOLYGON ((0 0, 2 0, 2 2, 0 2, 0 0))\n");
  EXPECT_NEAR(GatherRegion(d.shapes).Area(), 4.0, 1e-12);
}

// The README's picture (docs/regions.svg), drawn by the library: a parcel
// whose frontage bows out, its 3 m setback (a negative buffer), and, to the
// right, the parcel and its neighbour (with a pond) dissolved into one.
std::string RegionPicture() {
  const Point3d at = IoTest::Grid;
  const auto lots = [&](double east) {
    const Point3d to = at + Point3d(east, 0, 0);
    const Region parcel(Ring({{{0, 0, 0}, 0.0}, {{30, 0, 0}, -2.0}, {{30, 40, 0}, 0.0}, {{0, 40, 0}, 0.0}, {{0, 0, 0}, 0.0}}, to));
    const Region neighbour(
        Ring({{{30, 0, 0}, 0.0}, {{55, 0, 0}, 0.0}, {{55, 40, 0}, 0.0}, {{30, 40, 0}, 0.0}, {{30, 0, 0}, 0.0}}, to),
        {Ring({{{41, 25, 0}, 0.0}, {{49, 25, 0}, 4.0}, {{41, 25, 0}, 4.0}}, to)});
    return std::pair{parcel, neighbour};
  };
  const auto [parcel, neighbour] = lots(0);
  const auto [east, eastNeighbour] = lots(70);
  Drawing d;
  const auto add = [&d](const Region& r, const char* layer) {
    d.shapes.push_back(ToShape(r));
    d.shapes.back().layer = layer;
  };
  add(parcel, "parcel");
  add(parcel.Buffer(-3.0), "setback");
  add(east.Union(eastNeighbour), "union");
  SvgOptions o;
  o.width = 640;
  o.strokeWidth = 2.0;
  o.fillOpacity = 0.3;
  o.layerColours = {{"parcel", "#3465a4"}, {"setback", "#4e9a06"}, {"union", "#cc0000"}};
  return WriteSvg(d, o);
}

// The committed picture is what the library draws now (KELLIB_WRITE_PICTURES=1
// rewrites it), and an outside renderer draws it.
TEST(RegionFormats, TheReadmePictureIsTheLibrarysAndRenders) {
  const std::string path = std::string(KELLIB_IO_TEST_DIR) + "/../../docs/regions.svg";
  const std::string svg = RegionPicture();
  if (std::getenv("KELLIB_WRITE_PICTURES") != nullptr) IoTest::WriteFile(path, svg);
  EXPECT_EQ(IoTest::ReadFile(path), svg) << "docs/regions.svg is stale: run this test with KELLIB_WRITE_PICTURES=1";
  if (std::string(KELLIB_IO_RSVG).empty()) GTEST_SKIP() << "rsvg-convert not found";
  const auto png = IoTest::Scratch("regions.png");
  std::filesystem::remove(png);
  ASSERT_EQ(IoTest::Run(std::string(KELLIB_IO_RSVG) + " -o " + IoTest::Quote(png.string()) + " " +
                        IoTest::Quote(path) + " 2>&1"),
            0);
  const std::string bytes = IoTest::ReadFile(png);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

}  // namespace
