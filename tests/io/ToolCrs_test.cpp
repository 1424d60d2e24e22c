// The kellib tool's coordinate systems, linear output and spiral bound:
// --crs, --to-crs, --linear, --max-chords, and the notes it prints.
#include <kellib/io/Crs.h>
#include <kellib/io/Files.h>

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

using namespace KelLib;
using namespace KelLib::Io;

namespace {

using IoTest::P;
using IoTest::Tool;

TEST(ToolCrs, OptionsReachTheReadersAndWriters) {
  IoTest::WriteFile(IoTest::Scratch("utm.wkt"),
                    "POINT (500000 5400000)\nCIRCULARSTRING (500000 5400000, 500050 5400020, 500100 5400000)\n");
  std::string spiral = "<LandXML><Alignments><Alignment name=\"S\"><CoordGeom><Spiral length=\"1000\" "
                       "radiusStart=\"INF\" radiusEnd=\"1\" rot=\"cw\"><Start>0 0</Start><PI>10 0</PI>"
                       "<End>20 1</End></Spiral></CoordGeom></Alignment></Alignments></LandXML>";
  IoTest::WriteFile(IoTest::Scratch("spiral.xml"), spiral);
  const bool proj = CanReproject();
  IoTest::ExpectToolCases({
      {"convert " + P("utm.wkt") + " " + P("plain.geojson"), 0, "not as WGS 84 longitude/latitude"},
      {"convert --linear 0.01 " + P("utm.wkt") + " " + P("linear.wkt"), 0, ""},
      {"convert --linear 0 " + P("utm.wkt") + " " + P("linear.wkt"), 2, "--linear must be positive"},
      {"info --crs NOT-A-CRS " + P("utm.wkt"), 2, "--crs: "},
      {"info --to-crs EPSG:4326 " + P("utm.wkt"), 2, "unknown option --to-crs for info"},
      {"convert --to-crs EPSG:4326 " + P("utm.wkt") + " " + P("x.wkt"), 1, "not known"},
      {"info --max-chords 5000 " + P("spiral.xml"), 1, "more than 5000 chords in all"},
      {"info --max-chords 1.5 " + P("spiral.xml"), 2, "--max-chords needs a whole number"},
      {"info --max-chords 20000 " + P("spiral.xml"), 0, "stroked into 11181 chords"},
  });
  const std::string linear = IoTest::ReadFile(IoTest::Scratch("linear.wkt"));
  EXPECT_EQ(linear.find("CIRCULARSTRING"), std::string::npos) << linear;
  EXPECT_NE(linear.find("LINESTRING"), std::string::npos) << linear;

  if (!proj) GTEST_SKIP() << "built without PROJ";
  int status = -1;
  std::string out = Tool("convert --crs EPSG:25832 " + P("utm.wkt") + " " + P("wgs.geojson"), &status);
  EXPECT_EQ(status, 0) << out;
  const Drawing wgs = ReadPath(IoTest::Scratch("wgs.geojson").string());
  ASSERT_EQ(wgs.shapes.size(), 2u);
  EXPECT_NEAR(wgs.shapes[0].point.X, 9.0, 1e-9);  // 0.1 mm in degrees
  // Reprojected to the next UTM zone (the same datum: no datum shift to
  // blur the round trip) and written as LandXML with its CRS.
  out = Tool("convert --crs EPSG:25832 --to-crs EPSG:25833 " + P("utm.wkt") + " " + P("gk.xml"), &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("reprojected"), std::string::npos) << out;
  const Drawing gk = ReadPath(IoTest::Scratch("gk.xml").string());
  EXPECT_EQ(gk.crs, "EPSG:25833");
  ASSERT_EQ(gk.shapes.size(), 2u);
  EXPECT_LT(gk.shapes[0].point.X, 3e5);  // 6 degrees west of zone 33's meridian
  // The LandXML file's CRS drives the GeoJSON without --crs.
  out = Tool("convert " + P("gk.xml") + " " + P("gk.geojson"), &status);
  EXPECT_EQ(status, 0) << out;
  const Drawing back = ReadPath(IoTest::Scratch("gk.geojson").string());
  ASSERT_EQ(back.shapes.size(), 2u);
  EXPECT_NEAR(back.shapes[0].point.X, 9.0, 1e-8);
}

}  // namespace
