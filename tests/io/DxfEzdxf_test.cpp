// DXF against outside readers and writers: kellib reads ezdxf's R12, R2000
// and R2018 files (mirrored entities, blocks with arrays and nesting,
// contours with elevation, cp1252 and UTF-8 layer names) to the world
// coordinates ezdxf computes, and ezdxf (and GDAL's ogrinfo where present)
// reads what kellib writes, audits it clean and saves it again.
#include <kellib/io/Dxf.h>
#include <kellib/io/detail/CurveParts.h>

#include "DxfSample.h"
#include "IoTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace KelLib;
using namespace KelLib::Io;
using nlohmann::json;

namespace {

struct Record {
  std::string type, layer;
  std::vector<Point3d> v, m;
  double r = 0;
};

std::string Oracle() { return std::string(KELLIB_IO_PYTHON) + " " + IoTest::Quote(std::string(KELLIB_IO_TEST_DIR) + "/ezdxf_oracle.py"); }

Point3d P(const json& a) { return {a[0].get<double>(), a[1].get<double>(), a[2].get<double>()}; }

// An ARC's ends in a fixed order: kellib writes an arc from either end.
void OrderEnds(Record& r) {
  if (r.type == "ARC" && std::tie(r.v[1].X, r.v[1].Y) < std::tie(r.v[0].X, r.v[0].Y)) std::swap(r.v[0], r.v[1]);
}

void Sort(std::vector<Record>& rs) {
  for (auto& r : rs) OrderEnds(r);
  // Keys rounded to a millimetre: the two sides differ in the last bits.
  auto key = [](const Record& r) {
    return std::make_tuple(r.type, r.layer, std::llround(r.v[0].X * 1e3), std::llround(r.v[0].Y * 1e3),
                           std::llround(r.v[0].Z * 1e3), r.v.size());
  };
  std::sort(rs.begin(), rs.end(), [&](const Record& a, const Record& b) { return key(a) < key(b); });
}

json Dump(const std::string& path) {
  std::string out;
  EXPECT_EQ(IoTest::Run(Oracle() + " dump " + IoTest::Quote(path), &out), 0);
  return json::parse(out);
}

std::vector<Record> FromEzdxf(const json& d) {
  std::vector<Record> rs;
  for (const auto& e : d["records"]) {
    Record r;
    r.type = e["type"];
    r.layer = e["layer"];
    for (const auto& p : e["v"]) r.v.push_back(P(p));
    if (e.contains("m"))
      for (const auto& p : e["m"]) r.m.push_back(P(p));
    if (e.contains("r")) r.r = e["r"];
    rs.push_back(std::move(r));
  }
  Sort(rs);
  return rs;
}

void Append(const Shape& s, std::vector<Record>& rs) {
  Record r;
  r.layer = s.layer;
  switch (s.kind) {
    case ShapeKind::Point:
      r.type = "POINT";
      r.v = {s.point};
      break;
    case ShapeKind::Line:
      r.type = "LINE";
      r.v = {s.arc().Point1(), s.arc().Point2()};
      break;
    case ShapeKind::Arc:
      r.type = "ARC";
      r.v = {s.arc().Point1(), s.arc().Point2()};
      r.m = {detail::ArcMiddle(s.arc())};
      r.r = s.arc().Radius();
      break;
    case ShapeKind::Circle:
      r.type = "CIRCLE";
      r.v = {s.circle().Center()};
      r.r = s.circle().Radius();
      break;
    case ShapeKind::Chain:
      r.type = "CHAIN";
      for (unsigned i = 0; i < s.chain().Length(); ++i) r.v.push_back(s.chain()[i]);
      for (unsigned i = 0; i + 1 < s.chain().Length(); ++i) r.m.push_back(detail::ArcMiddle(s.chain(), i));
      break;
    case ShapeKind::Polygon:
      for (const auto& ring : s.rings()) {
        Shape c;
        c.kind = ShapeKind::Chain;
        c.layer = s.layer;
        c.chain() = ring;
        Append(c, rs);
      }
      return;
    default:
      for (const auto& p : s.parts()) Append(p, rs);
      return;
  }
  rs.push_back(std::move(r));
}

std::vector<Record> FromKellib(const Drawing& d) {
  std::vector<Record> rs;
  for (const auto& s : d.shapes) Append(s, rs);
  Sort(rs);
  return rs;
}

// Coordinates read from the file are exact; those of expanded blocks are
// computed by both sides through rotations and scales, and may differ by a
// few units in the last place of grid coordinates (1 ulp of a northing
// near 5.4e6 is 9.3e-10).
double Tol(const Point3d& at) { return std::max(1e-9, 4 * 2.220446049250313e-16 * std::max({std::fabs(at.X), std::fabs(at.Y), std::fabs(at.Z)})); }

void ExpectNear(const Point3d& a, const Point3d& b) {
  const double t = Tol(a);
  EXPECT_NEAR(a.X, b.X, t);
  EXPECT_NEAR(a.Y, b.Y, t);
  EXPECT_NEAR(a.Z, b.Z, t);
}

void ExpectSame(const std::vector<Record>& ours, const std::vector<Record>& theirs) {
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i) + " " + ours[i].type + " on " + ours[i].layer);
    EXPECT_EQ(ours[i].type, theirs[i].type);
    EXPECT_EQ(ours[i].layer, theirs[i].layer);
    ASSERT_EQ(ours[i].v.size(), theirs[i].v.size());
    for (std::size_t k = 0; k < ours[i].v.size(); ++k) ExpectNear(ours[i].v[k], theirs[i].v[k]);
    ASSERT_EQ(ours[i].m.size(), theirs[i].m.size());
    for (std::size_t k = 0; k < ours[i].m.size(); ++k) ExpectNear(ours[i].m[k], theirs[i].m[k]);
    // A circle's radius is in the file; an arc's kellib derives from chord
    // and sagitta (its ends and middle are compared above).
    if (ours[i].type == "CIRCLE") {
      EXPECT_NEAR(ours[i].r, theirs[i].r, 1e-12 * std::max(1.0, ours[i].r));
    }
  }
}

TEST(DxfEzdxf, KellibReadsEzdxfFilesToTheSameWorldCoordinates) {
  for (const Point3d& at : {Point3d(), IoTest::Grid}) {
    SCOPED_TRACE(at.X);
    const auto dir = IoTest::Scratch("ezdxf_versions");
    std::filesystem::create_directories(dir);
    char offsets[64];
    std::snprintf(offsets, sizeof offsets, " %.17g %.17g", at.X, at.Y);
    ASSERT_EQ(IoTest::Run(Oracle() + " write " + IoTest::Quote(dir.string()) + offsets), 0);
    for (const char* file : {"r12.dxf", "r2000.dxf", "r2018.dxf"}) {
      SCOPED_TRACE(file);
      const std::string path = (dir / file).string();
      const Drawing d = ReadDxfFile(path);
      ExpectSame(FromKellib(d), FromEzdxf(Dump(path)));
      // The attribute definitions of the symbol are not counted as lost:
      // their values arrive with the INSERTs' ATTRIBs.
      EXPECT_EQ(d.SkippedCount(), 0u);
      // The INSERT with ATTRIBs gives its shapes the values by tag.
      std::size_t tagged = 0;
      for (const auto& s : d.shapes) {
        if (s.attributes().empty()) continue;
        ++tagged;
        EXPECT_EQ(std::get<std::string>(s.attributes().at("NUMBER")), "P17");
        EXPECT_EQ(std::get<std::string>(s.attributes().at("HEIGHT")), "101.25");
      }
      EXPECT_EQ(tagged, 3u);  // the symbol's line, circle and polyline
      // The contours keep their heights.
      std::vector<double> heights;
      for (const auto& s : d.shapes)
        if (s.layer == "contours") heights.push_back(s.chain()[1].Z);
      EXPECT_EQ(heights, (std::vector<double>{100.0, 100.5, 101.0}));
    }
  }
}

// The sample with names in and outside Windows-1252 and one DXF cannot
// hold, a circle too small for a fixed format, the 3-D pipe given an arc
// (written as chords) and a polygon.
Drawing Written(const Point3d& at) {
  Drawing d = IoTest::DxfSample(at);
  d.shapes[0].layer = "Straße";
  d.shapes[0].hasZ = true;
  d.shapes[1].layer = "Дорога";
  d.shapes[3].circle().SetRadius(5e-18);
  d.shapes[4].layer = "road/main";
  d.shapes[4].hasZ = true;
  d.shapes[6].chain().SetCurvatureAt(0, 0.5);
  Shape poly;
  poly.kind = ShapeKind::Polygon;
  poly.layer = "parcel";
  poly.rings().push_back(d.shapes[5].chain());
  d.shapes.push_back(poly);
  return d;
}

TEST(DxfEzdxf, EzdxfAuditsSavesAndReadsWhatKellibWrites) {
  for (const Point3d& at : {Point3d(), IoTest::Grid}) {
    SCOPED_TRACE(at.X);
    const Drawing d = Written(at);
    const std::string path = IoTest::Scratch("kellib_written.dxf").string();
    const DxfWriteReport report = WriteDxfFile(d, path);
    EXPECT_EQ(report.strokedChains, 1u);
    EXPECT_EQ(report.renamedLayers, (std::map<std::string, std::string>{{"road/main", "road_main"}}));
    const json e = Dump(path);
    EXPECT_TRUE(e["errors"].empty()) << e["errors"].dump();
    EXPECT_EQ(e["saved"], true) << e["saved"].dump();
    // What ezdxf sees is what kellib reads back (the stroked pipe included).
    const Drawing back = ReadDxfFile(path);
    ExpectSame(FromKellib(back), FromEzdxf(e));
    // Layer names arrive as written, in UTF-8.
    std::vector<std::string> layers;
    for (const auto& r : e["records"]) layers.push_back(r["layer"]);
    for (const char* name : {"Straße", "Дорога", "road_main"})
      EXPECT_NE(std::find(layers.begin(), layers.end(), name), layers.end()) << name;
    // Every shape but the stroked pipe comes back exactly (every digit is in
    // the file); the ARC comes back counterclockwise, ends from centre and angles.
    ASSERT_EQ(back.shapes.size(), d.shapes.size());
    IoTest::ExpectSameShape(back.shapes[0], d.shapes[0]);
    EXPECT_EQ(back.shapes[3].circle().Radius(), 5e-18);
    EXPECT_EQ(back.shapes[4].layer, "road_main");
    IoTest::ExpectSameShape(back.shapes[4], d.shapes[4], 0.0, 1e-12);
    // The pipe's chords stay within the sagitta of its arc.
    const Arc arc = d.shapes[6].chain().ArcAt(0);
    const PolyArc& chords = back.shapes[6].chain();
    EXPECT_GT(chords.Length(), 3u);
    for (unsigned i = 0; i + 2 < chords.Length(); ++i) {  // the last segment is straight
      const Point3d mid((chords[i].X + chords[i + 1].X) / 2, (chords[i].Y + chords[i + 1].Y) / 2, 0);
      EXPECT_LE(std::fabs(std::hypot(mid.X - arc.Center().X, mid.Y - arc.Center().Y) - arc.Radius()), 0.001 + 1e-9);
    }
  }
}

TEST(DxfEzdxf, OgrinfoReadsWhatKellibWrites) {
  if (IoTest::Run("command -v ogrinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "GDAL's ogrinfo is not installed";
  const std::string path = IoTest::Scratch("kellib_for_gdal.dxf").string();
  WriteDxfFile(Written(IoTest::Grid), path);
  std::string out;
  // GDAL 3.6 takes the encoding from $DWGCODEPAGE even for R2007 files
  // (ezdxf's R2018 files read the same): told that the file is UTF-8.
  ASSERT_EQ(IoTest::Run("ogrinfo --config DXF_ENCODING UTF-8 -ro -al -q " + IoTest::Quote(path) + " 2>&1", &out), 0) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  // One feature per entity: point, line, arc, circle, road, parcel, pipe, ring.
  std::size_t features = 0;
  for (std::size_t at = out.find("OGRFeature("); at != std::string::npos; at = out.find("OGRFeature(", at + 1)) ++features;
  EXPECT_EQ(features, 8u) << out;
  EXPECT_NE(out.find("Layer (String) = Straße"), std::string::npos) << out;
  EXPECT_NE(out.find("Layer (String) = Дорога"), std::string::npos) << out;
  EXPECT_NE(out.find("POINT Z (512346.678 5432111.876 3)"), std::string::npos) << out;
}

}  // namespace
