// GeoJSON: round trips of the linear types with layers, stroked arcs within
// the sagitta, skipped features counted, hostile input refused.
#include <kellib/io/GeoJson.h>
#include <kellib/io/Wkt.h>

#include "IoTestSupport.h"

#include <gtest/gtest.h>

using namespace KelLib;
using namespace KelLib::Io;

namespace {

TEST(GeoJson, LinearShapesAndLayersRoundTrip) {
  Drawing d;
  for (const char* wkt : {"POINT (1 2)", "LINESTRING Z (0 0 1, 10 0 2)",
                          "POLYGON ((0 0, 10 0, 10 10, 0 0), (1 1, 2 1, 2 2, 1 1))",
                          "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)))", "MULTILINESTRING ((0 0, 1 1))",
                          "MULTIPOINT ((3 4))", "GEOMETRYCOLLECTION (POINT (1 1), LINESTRING (0 0, 2 2))"}) {
    d.shapes.push_back(ReadWkt(wkt));
    d.shapes.back().layer = "parcels";
    // Each text goes in twice, as parsed on the layer "parcels" and as a copy at grid coordinates
    // with an empty layer name, so a named layer and a missing one both have to survive.
    Shape moved = d.shapes.back();
    IoTest::Translate(moved, IoTest::Grid);
    moved.layer = "";
    d.shapes.push_back(moved);
  }
  const Drawing back = ReadGeoJson(WriteGeoJson(d, 0.01));
  ASSERT_EQ(back.shapes.size(), d.shapes.size());
  for (std::size_t i = 0; i < d.shapes.size(); ++i) {
    SCOPED_TRACE(WriteWkt(d.shapes[i]));
    IoTest::ExpectSameShape(back.shapes[i], d.shapes[i]);  // bit for bit
    EXPECT_EQ(back.shapes[i].layer, d.shapes[i].layer);
  }
}

TEST(GeoJson, ArcsAreStrokedWithinTheSagitta) {
  Drawing d;
  Shape s;
  s.kind = ShapeKind::Arc;
  // A bow of 20 over a chord of 100 gives a radius of (50 * 50 + 20 * 20) / (2 * 20) = 72.5.
  s.arc = Arc(-20.0, Line(0, 0, 0, 100, 0, 0));  // bows right by 20 m
  IoTest::Translate(s, IoTest::Grid);
  d.shapes.push_back(s);
  const double sagitta = 0.01;
  const Drawing back = ReadGeoJson(WriteGeoJson(d, sagitta));
  ASSERT_EQ(back.shapes.size(), 1u);
  const PolyArc& c = back.shapes[0].chain;
  // With radius 72.5 a chord may span about 0.0332 rad before its sagitta passes 0.01, and the arc
  // spans about 1.52 rad, so at least 46 chords are needed and 10 is a loose floor.
  ASSERT_GT(c.Length(), 10u);
  // The ends must be the arc's own points exactly, or neighbouring features that share them would
  // no longer meet.
  EXPECT_EQ(c[0], s.arc.Point1());
  EXPECT_EQ(c[c.Length() - 1], s.arc.Point2());
  const Point3d centre = s.arc.Center();
  const double r = s.arc.Radius();
  for (unsigned i = 0; i + 1 < c.Length(); ++i) {
    // Every chord's middle lies inside the circle by at most the sagitta.
    const Point3d m{0.5 * (c[i].X + c[i + 1].X), 0.5 * (c[i].Y + c[i + 1].Y), 0};
    // Positive when the chord's middle is nearer the centre than the arc is. The small slacks
    // below absorb rounding at northings near 5.4e6.
    const double inside = r - std::hypot(m.X - centre.X, m.Y - centre.Y);
    EXPECT_LE(inside, sagitta * (1 + 1e-6));
    EXPECT_GE(inside, 0.0 - 1e-6);
  }
  EXPECT_THROW(WriteGeoJson(d, 0.0), FormatError);
  EXPECT_THROW(WriteGeoJson(d, 1e-300), FormatError);  // more chords than memory
}

TEST(GeoJson, SkippedFeaturesAreCountedAndBadInputRefused) {
  const Drawing d = ReadGeoJson(R"({"type":"FeatureCollection","features":[
    {"type":"Feature","geometry":null,"properties":{}},
    {"type":"Feature","geometry":{"type":"Curve","coordinates":[]},"properties":null},
    {"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},"properties":{"layer":"a"}}]})");
  // Only the Point is kept; the null geometry and the unknown type Curve are the two skipped
  // features.
  ASSERT_EQ(d.shapes.size(), 1u);
  EXPECT_EQ(d.shapes[0].layer, "a");
  EXPECT_EQ(d.SkippedCount(), 2u);
  EXPECT_EQ(d.skipped.at("Curve"), 1u);

  // Nesting this deep would exhaust the stack of a recursive parser without a depth limit, so it
  // has to end in an exception.
  std::string deep = std::string(100000, '[');
  // These cover too few and too many ordinates, a string for a number, a value beyond the range of
  // double, a cut-off array, and wrong or absent members at the top level.
  for (const std::string& bad :
       {std::string("{\"type\":\"Point\",\"coordinates\":[1]}"),
        std::string("{\"type\":\"Point\",\"coordinates\":[1,2,3,4]}"),
        std::string("{\"type\":\"Point\",\"coordinates\":[1,\"2\"]}"),
        std::string("{\"type\":\"Point\",\"coordinates\":[1,2e999]}"),
        std::string("{\"type\":\"LineString\",\"coordinates\":[[0,0],[1,1]"), std::string("{\"type\":7}"),
        std::string("[]"), std::string("{\"type\":\"FeatureCollection\"}"), deep}) {
    SCOPED_TRACE(bad.substr(0, 60));
    EXPECT_THROW(ReadGeoJson(bad), FormatError);
  }
}

}  // namespace
