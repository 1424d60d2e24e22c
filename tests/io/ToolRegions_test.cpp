// The tool's region commands: union, intersection, difference, dissolve and
// buffer on small files at the origin and at grid coordinates, --regions
// for formats without polygons, and the refusal of hostile arguments.
#include <kellib/io/Files.h>
#include <kellib/io/Regions.h>
#include <kellib/io/Wkt.h>

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

using namespace KelLib;
using namespace KelLib::Io;
using IoTest::Tool;
namespace fs = std::filesystem;

namespace {

// A scratch file of these tests' own folder: the other tool tests, which
// may run at the same time, check theirs for temporary files.
fs::path S(const std::string& name) {
  const fs::path dir = IoTest::Scratch("regions");
  fs::create_directories(dir);
  return dir / name;
}

std::string P(const std::string& name) { return IoTest::Quote(S(name).string()); }

// The file's shapes as one region each.
std::vector<Region> RegionsIn(const std::string& name) {
  std::vector<Region> out;
  for (const Shape& s : ReadPath(S(name).string()).shapes) out.push_back(ToRegion(s));
  return out;
}

std::string Moved(const std::string& wkt, const Point3d& at) {
  Drawing d = ReadWktLines(wkt);
  for (Shape& s : d.shapes) IoTest::Translate(s, at);
  return WriteWktLines(d);
}

// Two lots side by side and a point (A), a square over both (B), and a lot
// whose frontage is an arc.
void WriteInputs(const Point3d& at, const std::string& tag) {
  IoTest::WriteFile(S("a" + tag + ".wkt"),
                    Moved("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))\nPOLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))\n"
                          "POINT (1 1)\n",
                          at));
  IoTest::WriteFile(S("b" + tag + ".wkt"), Moved("POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))\n", at));
  IoTest::WriteFile(S("c" + tag + ".wkt"),
                    Moved("CURVEPOLYGON (COMPOUNDCURVE ((0 0, 10 0), CIRCULARSTRING (10 0, 15 5, 10 10), (10 10, 0 10, 0 0)))\n",
                          at));
}

TEST(ToolRegions, OverlayCommandsGiveTheExpectedAreas) {
  for (const Point3d& at : {Point3d(), IoTest::Grid}) {
    const std::string tag = at.X == 0 ? "0" : "g";
    SCOPED_TRACE(at.X == 0 ? "at the origin" : "at grid coordinates");
    WriteInputs(at, tag);
    const struct {
      std::string command;
      int status;   // the point of A is skipped
      double area;  // of the one region written
      bool arcs;
    } cases[] = {
        {"union", 3, 250.0, false},
        {"intersection", 3, 50.0, false},
        {"difference", 3, 150.0, false},
        // The lot's half disc beyond x = 10 (centre (10, 5), radius 5)
        // shares its upper quarter with B.
        {"union c" + tag + ".wkt", 0, 100.0 + 12.5 * Pi + 100.0 - 25.0 - (12.5 * Pi / 2.0), true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.command);
      const bool curved = c.command.find(' ') != std::string::npos;
      const std::string command = curved ? "union" : c.command;
      const std::string first = curved ? c.command.substr(6) : "a" + tag + ".wkt";
      int status = -1;
      const std::string out = Tool(command + " " + P(first) + " " + P("b" + tag + ".wkt") + " " + P("r" + tag + ".wkt"), &status);
      EXPECT_EQ(status, c.status) << out;
      if (c.status == 3) {
        EXPECT_NE(out.find("POINT (not an area) 1"), std::string::npos) << out;
      }
      const std::vector<Region> r = RegionsIn("r" + tag + ".wkt");
      ASSERT_EQ(r.size(), 1u);
      // Each area is a sum of a few terms at the coordinates' rounding.
      EXPECT_NEAR(r[0].Area(), c.area, 1e-6);
      EXPECT_TRUE(r[0].IsValid());
      EXPECT_EQ(r[0].PolygonAt(0).Outer.HasCurves(), c.arcs);
    }
  }
}

TEST(ToolRegions, DissolveByLayerOrAttribute) {
  // Three parcels of two owners on two layers; one without an owner.
  const std::string features =
      R"({"type":"FeatureCollection","features":[)"
      R"({"type":"Feature","properties":{"layer":"lots","owner":"Ann"},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]]]}},)"
      R"({"type":"Feature","properties":{"layer":"lots","owner":"Bob"},"geometry":{"type":"Polygon","coordinates":[[[10,0],[20,0],[20,10],[10,10],[10,0]]]}},)"
      R"({"type":"Feature","properties":{"layer":"road","owner":"Ann"},"geometry":{"type":"Polygon","coordinates":[[[0,10],[20,10],[20,12],[0,12],[0,10]]]}},)"
      R"({"type":"Feature","properties":{"layer":"road"},"geometry":{"type":"Polygon","coordinates":[[[0,20],[1,20],[1,21],[0,20]]]}}]})";
  IoTest::WriteFile(S("owners.geojson"), features);
  int status = -1;
  std::string out = Tool("dissolve " + P("owners.geojson") + " " + P("by_layer.wkt"), &status);
  EXPECT_EQ(status, 0) << out;
  const Drawing byLayer = ReadPath(S("by_layer.wkt").string());
  ASSERT_EQ(byLayer.shapes.size(), 2u);
  // The two lots share an edge: one square-ish polygon of four corners.
  EXPECT_EQ(byLayer.shapes[0].kind, ShapeKind::Polygon);
  EXPECT_EQ(byLayer.shapes[0].rings()[0].Length(), 5u);
  EXPECT_EQ(byLayer.shapes[1].kind, ShapeKind::MultiPolygon);

  out = Tool("dissolve --by owner " + P("owners.geojson") + " " + P("by_owner.geojson"), &status);
  EXPECT_EQ(status, 0) << out;
  const Drawing byOwner = ReadPath(S("by_owner.geojson").string());
  ASSERT_EQ(byOwner.shapes.size(), 3u);
  const double areas[] = {100 + 40, 100, 0.5};  // Ann's lot and road, Bob's lot, the one without
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(ToRegion(byOwner.shapes[i]).Area(), areas[i], 1e-9);
  }
  EXPECT_EQ(std::get<std::string>(byOwner.shapes[0].attributes().at("owner")), "Ann");
  EXPECT_EQ(byOwner.shapes[2].attributes().count("owner"), 0u);
}

TEST(ToolRegions, BufferGrowsShrinksAndBandsKeepingLayers) {
  for (const Point3d& at : {Point3d(), IoTest::Grid}) {
    SCOPED_TRACE(at.X == 0 ? "at the origin" : "at grid coordinates");
    IoTest::WriteFile(S("lot.wkt"), Moved("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))\n", at));
    IoTest::WriteFile(S("road.wkt"), Moved("LINESTRING (0 0, 100 0)\n", at));
    const struct {
      std::string args;
      double area;
    } cases[] = {
        {"--dist 1 " + P("lot.wkt"), 100 + 40 + Pi},
        {"--dist 1 --joins mitre " + P("lot.wkt"), 144},
        {"--dist 1 --joins bevel " + P("lot.wkt"), 142},
        {"--dist -1 " + P("lot.wkt"), 64},  // a setback
        {"--dist 2 " + P("road.wkt"), 400 + 4 * Pi},
        {"--dist 2 --ends flat " + P("road.wkt"), 400},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.args);
      int status = -1;
      const std::string out = Tool("buffer " + c.args + " " + P("buffered.wkt"), &status);
      EXPECT_EQ(status, 0) << out;
      const std::vector<Region> r = RegionsIn("buffered.wkt");
      ASSERT_EQ(r.size(), 1u);
      EXPECT_NEAR(r[0].Area(), c.area, 1e-6);
    }
  }
  // Layers and attributes stay with their shapes; points are skipped.
  IoTest::WriteFile(S("kerb.geojson"),
                    R"({"type":"FeatureCollection","features":[)"
                    R"({"type":"Feature","properties":{"layer":"kerb","id":7},"geometry":{"type":"LineString","coordinates":[[0,0],[10,0]]}},)"
                    R"({"type":"Feature","properties":{"layer":"trees"},"geometry":{"type":"Point","coordinates":[3,4]}}]})");
  int status = -1;
  const std::string out = Tool("buffer --dist 0.5 " + P("kerb.geojson") + " " + P("kerb_out.geojson"), &status);
  EXPECT_EQ(status, 3) << out;
  EXPECT_NE(out.find("POINT (nothing to buffer) 1"), std::string::npos) << out;
  const Drawing d = ReadPath(S("kerb_out.geojson").string());
  ASSERT_EQ(d.shapes.size(), 1u);
  EXPECT_EQ(d.shapes[0].layer, "kerb");
  EXPECT_EQ(std::get<double>(d.shapes[0].attributes().at("id")), 7.0);
}

// DXF holds closed chains, not polygons: --regions nests each layer's
// closed chains, so that the inner one is a hole instead of a second area.
TEST(ToolRegions, RegionsGathersClosedChainsByLayer) {
  IoTest::WriteFile(S("holed.wkt"), "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))\n");
  int status = -1;
  ASSERT_EQ((Tool("convert " + P("holed.wkt") + " " + P("holed.dxf"), &status), status), 0);
  const struct {
    std::string args;
    std::size_t shapes;
    double area;  // of the first shape, or 0 when it is not an area
  } cases[] = {
      {"convert " + P("holed.dxf"), 2, 0},
      {"convert --regions " + P("holed.dxf"), 1, 96},
      {"dissolve " + P("holed.dxf"), 1, 100},  // two areas: the inner one is covered
      {"dissolve --regions " + P("holed.dxf"), 1, 96},
      // The outer ring moves in, the hole grows with round corners.
      {"buffer --dist -0.5 --regions " + P("holed.dxf"), 1, 81 - (4 + 4 + Pi / 4)},
      {"difference --regions " + P("holed.dxf") + " " + P("holed.wkt"), 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string out = Tool(c.args + " " + P("gathered.wkt"), &status);
    EXPECT_EQ(status, 0) << out;
    const Drawing d = ReadPath(S("gathered.wkt").string());
    ASSERT_EQ(d.shapes.size(), c.shapes);
    if (c.area > 0) {
      EXPECT_NEAR(ToRegion(d.shapes[0]).Area(), c.area, 1e-9);
    } else if (c.args.rfind("difference", 0) == 0) {
      EXPECT_TRUE(ToRegion(d.shapes[0]).IsEmpty());
    } else {
      EXPECT_EQ(d.shapes[0].kind, ShapeKind::Chain);
    }
  }
}

TEST(ToolRegions, HostileArgumentsAreRefused) {
  WriteInputs({}, "0");
  IoTest::WriteFile(S("broken.wkt"), "POLYGON ((0 0, 1 0,\n");
  IoTest::WriteFile(S("bad_ring.wkt"), "POINT (5 5)\nPOLYGON ((0 0, 1 0, 1 1, 0 0), (3 3))\n");
  const std::string a = P("a0.wkt"), b = P("b0.wkt"), o = P("refused.wkt");
  IoTest::WriteFile(S("refused.wkt"), "POINT (7 7)\n");
  IoTest::ExpectToolCases({
      {"union --help", 0, "usage: kellib union|intersection|difference"},
      {"dissolve --help", 0, "--regions"},
      {"buffer --help", 0, "--joins round|mitre|bevel"},
      {"--help", 0, "dissolve [--by NAME] IN OUT"},
      {"union " + a + " " + o, 2, "union takes 3 files, got 2"},
      {"intersection " + a + " " + b + " " + o + " " + o, 2, "intersection takes 3 files, got 4"},
      {"union - - " + o, 2, "A and B cannot both be standard input"},
      {"union " + a + " " + b + " " + a, 2, "is the input file"},
      {"difference " + a + " " + b + " " + b, 2, "is the input file"},
      {"buffer " + a + " " + o, 2, "buffer needs --dist D"},
      {"buffer --dist nan " + a + " " + o, 2, "--dist needs a finite number"},
      {"buffer --dist 1 --ends square " + a + " " + o, 2, "--ends takes round or flat, not \"square\""},
      {"buffer --dist 1 --joins miter " + a + " " + o, 2, "--joins takes round, mitre or bevel"},
      {"buffer --dist 1 --joins mitre --mitre-limit -2 " + a + " " + o, 2, "--mitre-limit must not be negative"},
      {"buffer --dist 1 --mitre-limit 2 " + a + " " + o, 2, "--mitre-limit goes with --joins mitre"},
      {"dissolve --by " + a + " " + o, 2, "dissolve takes 2 files, got 1"},
      {"dissolve --ends flat " + a + " " + o, 2, "unknown option --ends for dissolve"},
      {"info --regions " + a, 2, "unknown option --regions for info"},
      {"union " + a + " " + P("broken.wkt") + " " + o, 1, "line 1: WKT"},
      {"union " + a + " " + P("missing.wkt") + " " + o, 1, "No such file or directory"},
      // A ring the region cannot take: which file, which entity, why.
      {"union " + a + " " + P("bad_ring.wkt") + " " + o, 1,
       "bad_ring.wkt: entity 2: POLYGON as a region: ring 1: a ring needs at least two vertices"},
      {"dissolve --regions " + P("bad_ring.wkt") + " " + o, 1, "bad_ring.wkt: layer \"\": "},
  });
  // Nothing refused touched the output, and no temporary file of the files
  // named here was left (other tool tests write into the same folder at the
  // same time).
  EXPECT_EQ(IoTest::ReadFile(S("refused.wkt")), "POINT (7 7)\n");
  for (const auto& e : fs::directory_iterator(S(""))) {
    const std::string name = e.path().filename().string();
    const bool ours = name.starts_with(".refused.wkt.") || name.starts_with(".a0.wkt.") || name.starts_with(".b0.wkt.");
    EXPECT_FALSE(ours && e.path().extension() == ".tmp") << "a temporary file was left: " << e.path();
  }
}

}  // namespace
