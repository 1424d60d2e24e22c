// GeoJSON: round trips of the linear types with layers, stroked arcs within
// the sagitta, skipped features counted, hostile input refused.
#include <kellib/io/Crs.h>
#include <kellib/io/GeoJson.h>
#include <kellib/io/Wkt.h>

#include "IoTestSupport.h"

#include <gtest/gtest.h>

using namespace KelLib;
using namespace KelLib::Io;

namespace {

// Seven WKT texts give fourteen shapes: each goes in once near the origin on layer "parcels" and
// once shifted by IoTest::Grid on no layer. The comparison goes index by index, so the order of
// the features must survive as well.
TEST(GeoJson, LinearShapesAndLayersRoundTrip) {
  Drawing d;
  for (const char* wkt : {"POINT (1 2)", "LINESTRING Z (0 0 1, 10 0 2)",
                          "POLYGON ((0 0, 10 0, 10 10, 0 0), (1 1, 2 1, 2 2, 1 1))",
                          "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)))", "MULTILINESTRING ((0 0, 1 1))",
                          "MULTIPOINT ((3 4))", "GEOMETRYCOLLECTION (POINT (1 1), LINESTRING (0 0, 2 2))"}) {
    d.shapes.push_back(ReadWkt(wkt));
    d.shapes.back().layer = "parcels";
    // A copy, not a reference: moving it must leave the first shape as it is, and the push_back
    // below may reallocate the vector.
    Shape moved = d.shapes.back();
    IoTest::Translate(moved, IoTest::Grid);
    // The copy has taken over "parcels", so it is cleared here; an empty layer has to come back
    // empty and not as some default name.
    moved.layer = "";
    d.shapes.push_back(moved);
  }
  // None of these shapes holds an arc, so the 0.01 has nothing to stroke and exact equality can be
  // asked for below.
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
  // With a chord of 100 and a bow of 20 the radius is (50² + 20²) / (2 * 20) = 72.5.
  s.arc() = Arc(-20.0, Line(0, 0, 0, 100, 0, 0));  // bows right by 20 m
  IoTest::Translate(s, IoTest::Grid);
  d.shapes.push_back(s);
  const double sagitta = 0.01;
  const Drawing back = ReadGeoJson(WriteGeoJson(d, sagitta));
  ASSERT_EQ(back.shapes.size(), 1u);
  // GeoJSON has no arc geometry, so the arc comes back as a chain of straight pieces and its kind
  // is no longer Arc.
  const PolyArc& c = back.shapes[0].chain();
  // A loose lower bound: at radius 72.5 a chord with sagitta 0.01 spans about 0.0332 rad, and the
  // arc spans 4 * atan(0.4) = 1.522 rad, so at least 46 chords are needed.
  ASSERT_GT(c.Length(), 10u);
  // Exact equality on both ends: stroking may compute the vertices in between, but neighbouring
  // shapes that share an end point must still meet there.
  EXPECT_EQ(c[0], s.arc().Point1());
  EXPECT_EQ(c[c.Length() - 1], s.arc().Point2());
  const Point3d centre = s.arc().Center();
  const double r = s.arc().Radius();
  for (unsigned i = 0; i + 1 < c.Length(); ++i) {
    // Every chord's middle lies inside the circle by at most the sagitta.
    const Point3d m{0.5 * (c[i].X + c[i + 1].X), 0.5 * (c[i].Y + c[i + 1].Y), 0};
    // Between two points on the circle the chord comes nearest the centre at its middle, so this
    // is the largest gap between chord and arc.
    const double inside = r - std::hypot(m.X - centre.X, m.Y - centre.Y);
    EXPECT_LE(inside, sagitta * (1 + 1e-6));
    // A clearly negative value would put the chord's middle outside the circle; the 1e-6 leaves
    // room for rounding in centre, radius and vertices.
    EXPECT_GE(inside, 0.0 - 1e-6);
  }
  // A sagitta of zero would need endlessly many chords, so it must be refused before any stroking
  // starts.
  EXPECT_THROW(WriteGeoJson(d, 0.0), FormatError);
  EXPECT_THROW(WriteGeoJson(d, 1e-300), FormatError);  // more chords than memory
}

TEST(GeoJson, SkippedFeaturesAreCountedAndBadInputRefused) {
  // A null geometry and an unknown geometry type are passed over and counted, not treated as
  // errors. The last feature proves that reading goes on after them, and both null and {} are
  // accepted as properties.
  const Drawing d = ReadGeoJson(R"({"type":"FeatureCollection","features":[
    {"type":"Feature","geometry":null,"properties":{}},
    {"type":"Feature","geometry":{"type":"Curve","coordinates":[]},"properties":null},
    {"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},"properties":{"layer":"a"}}]})");
  ASSERT_EQ(d.shapes.size(), 1u);
  EXPECT_EQ(d.shapes[0].layer, "a");
  // The total covers the null geometry and the Curve, while the map lookup below names the Curve
  // alone.
  EXPECT_EQ(d.SkippedCount(), 2u);
  EXPECT_EQ(d.skipped.at("Curve"), 1u);

  // A parser that recurses once per bracket could run out of stack here; the depth has to end in a
  // FormatError like any other bad input.
  std::string deep = std::string(100000, '[');
  // The cases are too few and too many coordinates, a string as coordinate, a number beyond
  // double, a text cut short, a type that is no string, an array at the top, a collection without
  // features, and the deep nesting.
  for (const std::string& bad :
       {std::string("{\"type\":\"Point\",\"coordinates\":[1]}"),
        std::string("{\"type\":\"Point\",\"coordinates\":[1,2,3,4]}"),
        std::string("{\"type\":\"Point\",\"coordinates\":[1,\"2\"]}"),
        std::string("{\"type\":\"Point\",\"coordinates\":[1,2e999]}"),
        std::string("{\"type\":\"LineString\",\"coordinates\":[[0,0],[1,1]"), std::string("{\"type\":7}"),
        std::string("[]"), std::string("{\"type\":\"FeatureCollection\"}"), deep}) {
    // Cut to 60 characters, or a failure of the deep case would print 100000 brackets.
    SCOPED_TRACE(bad.substr(0, 60));
    EXPECT_THROW(ReadGeoJson(bad), FormatError);
  }
}

TEST(GeoJson, PropertiesAreKeptAsAttributesAndWrittenBack) {
  const Drawing d = ReadGeoJson(R"({"type":"FeatureCollection","features":[{"type":"Feature",
    "geometry":{"type":"Point","coordinates":[512345.678,5432209.876]},
    "properties":{"layer":"control","name":"101","height":312.5,"count":7,"found":true,"big":12345678901234567890,
                  "none":null,"list":[1,2],"nested":{"a":1}}}]})");
  ASSERT_EQ(d.shapes.size(), 1u);
  const Shape& s = d.shapes[0];
  EXPECT_EQ(s.layer, "control");
  // The "layer" property moves into Shape::layer and must not stay among the attributes too, or it
  // would be held twice and the two could disagree.
  EXPECT_EQ(s.attributes().count("layer"), 0u);
  EXPECT_EQ(std::get<std::string>(s.attributes().at("name")), "101");
  EXPECT_EQ(std::get<double>(s.attributes().at("height")), 312.5);
  // JSON integers arrive as double like other numbers, so 7 is looked up as 7.0; std::get throws
  // if the variant holds another type.
  EXPECT_EQ(std::get<double>(s.attributes().at("count")), 7.0);
  EXPECT_EQ(std::get<bool>(s.attributes().at("found")), true);
  // Doubles of this size are 2048 apart, so a numeric value would change the digits; the number is
  // kept as text instead.
  EXPECT_EQ(std::get<std::string>(s.attributes().at("big")), "12345678901234567890");  // more digits than a double
  // The skipped map also counts dropped properties, under a key that names their JSON type; the
  // feature itself is still read.
  EXPECT_EQ(d.skipped.at("property of type null"), 1u);
  EXPECT_EQ(d.skipped.at("property of type array"), 1u);
  EXPECT_EQ(d.skipped.at("property of type object"), 1u);

  // The null, the array and the object are gone since the first read, so the attributes compared
  // here are the kept ones. "big" is a string by now and has to stay one.
  const Drawing back = ReadGeoJson(WriteGeoJson(d, 0.01));
  ASSERT_EQ(back.shapes.size(), 1u);
  EXPECT_EQ(back.shapes[0].attributes(), s.attributes());
  EXPECT_EQ(back.shapes[0].layer, "control");
  EXPECT_EQ(back.shapes[0].point, s.point);
}

TEST(GeoJson, AnEmptyPointOfAMultipointIsDroppedWithANoteNeverInvented) {
  for (const Point3d& at : {Point3d(), IoTest::Grid}) {
    Drawing d;
    d.shapes.push_back(ReadWkt("MULTIPOINT ((1 2), EMPTY, (3 4))"));
    IoTest::Translate(d.shapes[0], at);
    d.shapes[0].parts()[1].point = Point3d();  // the empty one stays without coordinates
    WriteReport report;
    const std::string text = WriteGeoJson(d, 0.01, &report);
    // Both spellings of a zero position are searched for, since the empty point holds zeros in
    // memory and could slip out as a real point at the origin.
    EXPECT_EQ(text.find("[0.0,0.0]"), std::string::npos) << text;
    EXPECT_EQ(text.find("[0,0]"), std::string::npos) << text;
    const Drawing back = ReadGeoJson(text);
    ASSERT_EQ(back.shapes.size(), 1u);
    ASSERT_EQ(back.shapes[0].parts().size(), 2u);
    // Part 1 read back is part 2 of the source, (3 4) plus the shift: the empty part between them
    // is gone and the order is kept.
    EXPECT_EQ(back.shapes[0].parts()[1].point, d.shapes[0].parts()[2].point);
    bool noted = false;
    // The report may hold other notes as well, so the text is searched for in all of them instead
    // of at a fixed index.
    for (const auto& n : report.notes) noted = noted || n.find("1 empty point(s) of a MULTIPOINT dropped") != std::string::npos;
    EXPECT_TRUE(noted);
  }
}

TEST(GeoJson, ParserErrorsAreOurOwnWithThePosition) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"{\"type\":\"Point\",\"coordinates\":[1,1e309]}", "the number 1e309 is out of the range of a double"},
      {"{\"type\":\"Point\",\"la\xff\":1}", "invalid UTF-8 in a string at byte 19 (line 1, column 20)"},
      {"{\"type\":\"Point\",\n\"coordinates\":[1,2", "the text ends too early at byte 35 (line 2, column 19)"},
      {"{\"type\":\"Point\",\"coordinates\":[1,2]]", "unexpected \"]\" at byte 35"},
      {"{\"type\":\"Point\",\"coordinates\":[1,nope]}", "an unknown word"},
      {"{\"type\":\"Po\x01int\"}", "a control character in a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      (void)ReadGeoJson(c.text);
      // Reached only if the read did not throw; without it a text that is wrongly accepted would
      // pass the test unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
      // nlohmann::json starts its own exception texts with "[json.exception."; such wording must
      // not reach the caller.
      EXPECT_EQ(what.find("json.exception"), std::string::npos) << what;
    }
  }
}

// Members come in any order in JSON: a type after the coordinates, the
// geometries or the features reads as the type first, at grid coordinates.
TEST(GeoJson, MembersInAnyOrderReadAlike) {
  // Both texts of a pair hold the same members, with the order turned round at the nested levels
  // too. A reader that works in one pass therefore meets coordinates before it knows how deep
  // their arrays should go. The empty Point still has to give one shape.
  const struct {
    const char* typeFirst;
    const char* typeLast;
  } cases[] = {
      {R"({"type":"LineString","coordinates":[[512345.5,5432109.25,1],[512346.5,5432110.25,2]]})",
       R"({"coordinates":[[512345.5,5432109.25,1],[512346.5,5432110.25,2]],"type":"LineString"})"},
      {R"({"type":"Point","coordinates":[]})", R"({"coordinates":[],"type":"Point"})"},
      {R"({"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[512345,5432109]},)"
       R"({"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[1,1],[0,0]]]]}]})",
       R"({"geometries":[{"coordinates":[512345,5432109],"type":"Point"},)"
       R"({"coordinates":[[[[0,0],[1,0],[1,1],[0,0]]]],"type":"MultiPolygon"}],"type":"GeometryCollection"})"},
      {R"({"type":"Feature","geometry":{"type":"MultiLineString","coordinates":[[[0,0],[1,1]]]},)"
       R"("properties":{"layer":"roads","w":7.5}})",
       R"({"properties":{"w":7.5,"layer":"roads"},"geometry":{"coordinates":[[[0,0],[1,1]]],)"
       R"("type":"MultiLineString"},"type":"Feature"})"},
      {R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":{"type":"MultiPoint",)"
       R"("coordinates":[[512345,5432109],[512346,5432110]]},"properties":{"a":"x","a":true}}]})",
       R"({"features":[{"geometry":{"coordinates":[[512345,5432109],[512346,5432110]],"type":"MultiPoint"},)"
       R"("properties":{"a":"x","a":true},"type":"Feature"}],"type":"FeatureCollection"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typeLast);
    const Drawing first = ReadGeoJson(c.typeFirst), last = ReadGeoJson(c.typeLast);
    ASSERT_EQ(first.shapes.size(), 1u);
    ASSERT_EQ(last.shapes.size(), 1u);
    // The two reads are compared with each other, so the type-first text serves as the reference.
    IoTest::ExpectSameShape(last.shapes[0], first.shapes[0]);
    EXPECT_EQ(last.shapes[0].layer, first.shapes[0].layer);
    EXPECT_EQ(last.shapes[0].attributes(), first.shapes[0].attributes());
  }
  // A repeated key: the last one wins, as in any JSON object.
  const Drawing twice = ReadGeoJson(R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},)"
                                    R"("properties":{"a":"x","layer":"p","a":true,"layer":"q"}})");
  ASSERT_EQ(twice.shapes.size(), 1u);
  EXPECT_EQ(twice.shapes[0].layer, "q");
  // The second "a" also changes the type from string to bool, so the later value must replace the
  // earlier one whole.
  EXPECT_EQ(std::get<bool>(twice.shapes[0].attributes().at("a")), true);
}

// The JSON grammar itself: what RFC 8259 allows reads, what it does not is
// refused with where and why.
TEST(GeoJson, StringsNumbersAndTheGrammarAreCheckedStrictly) {
  // Puts one JSON string, its quotes included, into a complete Feature and returns the decoded
  // layer. The result is a copy, as the Drawing ends with the call.
  auto layerOf = [](const std::string& json) {
    const Drawing d =
        ReadGeoJson(R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},"properties":{"layer":)" +
                    json + "}}");
    return d.shapes.at(0).layer;
  };
  // A surrogate pair joins into one code point: 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, the
  // bytes F0 9F 98 80. The expected literals are split before an "e" because a \x escape takes in
  // all hex digits that follow it.
  const struct {
    std::string json, layer;
  } good[] = {
      {R"("Stra\u00dfe")", "Stra\xc3\x9f" "e"},
      {R"("\ud83d\ude00 \/\\\"\b\f\n\r\t")", "\xf0\x9f\x98\x80 /\\\"\b\f\n\r\t"},
      {"\"Stra\xc3\x9f" "e \xe2\x82\xac \xf4\x8f\xbf\xbf\"", "Stra\xc3\x9f" "e \xe2\x82\xac \xf4\x8f\xbf\xbf"},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(layerOf(c.json), c.layer);
  }
  // Numbers: below the smallest double is zero, as strtod reads it; a byte
  // order mark before the document is passed over.
  const Drawing tiny = ReadGeoJson("\xEF\xBB\xBF{\"type\":\"Point\",\"coordinates\":[1e-400,-0.5E+2]}");
  // -0.5E+2 is -50, with a capital E and a signed exponent; the missing third coordinate reads as
  // Z = 0.
  EXPECT_EQ(tiny.shapes.at(0).point, Point3d(0, -50, 0));

  // The first coordinate starts at byte 31. In "01" the number ends after the 0, so the 1 at byte
  // 32 is unexpected; in "1." the error is at byte 33, where a digit had to follow.
  const struct {
    // In strings a broken escape is reported at its backslash, byte 11 after "Po", but broken
    // UTF-8 at the byte that spoils the sequence: ED at 11 is a valid start, A0 at 12 is not
    // allowed after it.
    std::string text;
    const char* message;
  } bad[] = {
      {R"({"type":"Point","coordinates":[01,2]})", "unexpected \"1\" at byte 32"},
      {R"({"type":"Point","coordinates":[1.,2]})", "a malformed number at byte 33"},
      {R"({"type":"Point","coordinates":[-,2]})", "a malformed number at byte 32"},
      {R"({"type":"Point","coordinates":[1e,2]})", "a malformed number at byte 33"},
      {R"({"type":"Point","coordinates":[+1,2]})", "unexpected \"+\" at byte 31"},
      {R"({"type":"Point","coordinates":[1,2,]})", "unexpected \"]\" at byte 35"},
      {R"({"type":"Point","coordinates":[1,2],})", "unexpected \"}\" at byte 36"},
      {R"({"type":"Point" "coordinates":[1,2]})", "unexpected \"\"\" at byte 16"},
      {R"({'type':"Point"})", "unexpected \"'\" at byte 1"},
      {R"({"type":"Point","coordinates":[1,2]} x)", "an unknown word"},
      {R"({"type":"Po\uD800int"})", "a broken \\u escape (an unpaired surrogate) in a string at byte 11"},
      {R"({"type":"Po\uDC00int"})", "a broken \\u escape (an unpaired surrogate) in a string"},
      {R"({"type":"Po\u12G4"})", "a broken \\u escape in a string at byte 11"},
      {R"({"type":"Po\x"})", "a broken escape in a string at byte 11"},
      {"{\"type\":\"Po\xc0\xafint\"}", "invalid UTF-8 in a string at byte 11"},       // overlong '/'
      {"{\"type\":\"Po\xed\xa0\x80int\"}", "invalid UTF-8 in a string at byte 12"},   // a surrogate
      {"{\"type\":\"Po\xe2\x82int\"}", "invalid UTF-8 in a string at byte 13"},       // cut short
      {"{\"type\":\"Po\xf4\x90\x80\x80\"}", "invalid UTF-8 in a string at byte 12"},  // above U+10FFFF
      {"{\"type\":\"Point", "a string is not closed at byte 14"},
      {"\xEF\xBB{}", "a broken byte order mark at byte 0"},
      {"", "the text ends too early at byte 0"},
      {R"({"type":"Point","coordinates":[1]})", "a position must be an array of 2 or 3 numbers at byte 30"},
      {R"({"type":"LineString","coordinates":[[0,0],[1,true]]})", "a coordinate is not a number at byte 42"},
      {R"({"coordinates":{},"type":"Polygon"})", "\"coordinates\" must be an array at byte 15"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    try {
      (void)ReadGeoJson(c.text);
      ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
      // A wrong coordinate is reported at the bracket that opens its position: byte 42 for
      // [1,true], not byte 45 where the word stands.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The writer escapes what JSON must, refuses what it cannot hold, and what
// it writes reads back exactly.
TEST(GeoJson, TheWriterEscapesTextAndRefusesWhatJsonCannotHold) {
  Drawing d;
  d.shapes.push_back(ReadWkt("POINT Z (512345.678 5432109.876 0.1)"));
  d.shapes[0].layer = "a\"b\\c\n\x01 Stra\xc3\x9f" "e";
  // The std::string is spelled out because a bare literal is a pointer, which could convert to
  // bool in a variant that holds one.
  d.shapes[0].attributes()["note"] = std::string("tab\there");
  d.shapes[0].attributes()["h"] = 1e-300;
  const std::string text = WriteGeoJson(d, 0.01);
  EXPECT_NE(text.find(R"("a\"b\\c\n\u0001 Stra)"), std::string::npos) << text;
  const Drawing back = ReadGeoJson(text);
  ASSERT_EQ(back.shapes.size(), 1u);
  IoTest::ExpectSameShape(back.shapes[0], d.shapes[0]);  // bit for bit
  EXPECT_EQ(back.shapes[0].layer, d.shapes[0].layer);
  EXPECT_EQ(back.shapes[0].attributes(), d.shapes[0].attributes());

  // Fresh copies of the good drawing, so that each throw below has a single cause.
  Drawing notUtf8 = d;
  // DF opens a two-byte UTF-8 sequence, and "e" cannot continue it.
  notUtf8.shapes[0].layer = "Stra\xdf" "e";  // Latin-1
  EXPECT_THROW(WriteGeoJson(notUtf8, 0.01), FormatError);
  Drawing notFinite = d;
  // JSON has no spelling for NaN, so writing must fail rather than put out text that no parser
  // takes.
  notFinite.shapes[0].point.Y = std::nan("");
  EXPECT_THROW(WriteGeoJson(notFinite, 0.01), FormatError);
}

TEST(GeoJson, WithoutAKnownCrsTheCoordinatesStayAndANoteSaysSo) {
  Drawing d;
  d.shapes.push_back(ReadWkt("POINT (512345.678 5432209.876)"));
  WriteReport report;
  const Drawing back = ReadGeoJson(WriteGeoJson(d, 0.01, &report));
  EXPECT_EQ(back.shapes[0].point, d.shapes[0].point);
  // Exactly one note, and an ASSERT, because the next line indexes it.
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_NE(report.notes[0].find("not as WGS 84 longitude/latitude"), std::string::npos) << report.notes[0];
  // The crs member of older GeoJSON names the drawing's CRS.
  const Drawing old = ReadGeoJson(R"({"type":"FeatureCollection","crs":{"type":"name","properties":
      {"name":"urn:ogc:def:crs:EPSG::25832"}},"features":[]})");
  // The URN is turned into the short form, the one Reproject and CheckCrs are given below; the CRS
  // is kept even though there are no features.
  EXPECT_EQ(old.crs, "EPSG:25832");
}

// UTM zone 32 north (EPSG:25832): easting 500000 is the meridian 9 E.
TEST(GeoJson, AKnownCrsIsWrittenAsWgs84LongitudeLatitude) {
  if (!CanReproject()) GTEST_SKIP() << "built without PROJ";
  Drawing d;
  d.crs = "EPSG:25832";
  d.shapes.push_back(ReadWkt("POINT (500000 5400000)"));
  Shape arc;
  arc.kind = ShapeKind::Arc;
  arc.arc() = Arc(-20.0, Line(500000, 5400000, 0, 500100, 5400000, 0));
  d.shapes.push_back(arc);
  WriteReport report;
  const Drawing lonLat = ReadGeoJson(WriteGeoJson(d, 0.01, &report));
  ASSERT_EQ(lonLat.shapes.size(), 2u);
  // 1e-9 degrees is 0.1 mm: far above PROJ's rounding, far below any survey error.
  EXPECT_NEAR(lonLat.shapes[0].point.X, 9.0, 1e-9);
  // A coarse bracket for the latitude; the exact check is the way back to 5400000 below.
  EXPECT_GT(lonLat.shapes[0].point.Y, 48.7);
  EXPECT_LT(lonLat.shapes[0].point.Y, 48.8);
  bool noted = false;
  for (const auto& n : report.notes) noted = noted || n.find("reprojected") != std::string::npos;
  EXPECT_TRUE(noted);
  // Back in the grid, the stroked arc's vertices lie on the arc: chords were
  // made in the grid before the transformation.
  Drawing again = lonLat;
  // Reproject needs to know the source system, so the copy is marked as longitude/latitude before
  // it is sent back to the grid.
  again.crs = Wgs84LonLat;
  const Drawing grid = Reproject(again, "EPSG:25832", 0.01);
  EXPECT_NEAR(grid.shapes[0].point.X, 500000.0, 1e-6);
  EXPECT_NEAR(grid.shapes[0].point.Y, 5400000.0, 1e-6);
  const PolyArc& c = grid.shapes[1].chain();
  ASSERT_GT(c.Length(), 10u);
  // The centre comes from the arc as first built, not from the points read back, so a shift of the
  // whole chain would show up too.
  const Point3d centre = arc.arc().Center();
  for (unsigned i = 0; i < c.Length(); ++i)
    EXPECT_NEAR(std::hypot(c[i].X - centre.X, c[i].Y - centre.Y), arc.arc().Radius(), 1e-6);
  // Without a CRS there is nothing to reproject from.
  Drawing unknown = d;
  // An empty crs means unknown, and Reproject must throw instead of assuming a system.
  unknown.crs.clear();
  EXPECT_THROW(Reproject(unknown, "EPSG:4326", 0.01), FormatError);
  EXPECT_THROW(CheckCrs("EPSG:0"), FormatError);
  EXPECT_NO_THROW(CheckCrs("EPSG:31467"));
}

}  // namespace
