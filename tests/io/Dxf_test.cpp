// DXF: ezdxf (an independent reader and writer) reads every file kellib
// writes with the same entities and coordinates, and kellib reads what ezdxf
// writes; forged counts and broken files are refused.
#include <kellib/io/Dxf.h>

#include "DxfSample.h"
#include "IoTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

using namespace KelLib;
using namespace KelLib::Io;
using nlohmann::json;

namespace {

// Coordinates ezdxf reports must match within 1e-9 (the files carry every
// digit of a double, so this holds at grid coordinates too).
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9; }

// A few units in the last place at the magnitude of `at`: for values that
// kellib computes on reading (an ARC's ends from its centre and angles).
double UlpTol(const Point3d& at) { return 1e-12 + 8 * 2.2e-16 * std::max(std::fabs(at.X), std::fabs(at.Y)); }

json EzdxfDump(const std::string& path) {
  std::string out;
  EXPECT_EQ(IoTest::Run(std::string(KELLIB_IO_PYTHON) + " " + IoTest::Quote(std::string(KELLIB_IO_TEST_DIR) + "/ezdxf_dump.py") +
                            " " + IoTest::Quote(path),
                        &out),
            0);
  return json::parse(out);
}

TEST(Dxf, EzdxfReadsWhatKellibWrites) {
  for (const Point3d& at : {Point3d(), IoTest::Grid}) {
    SCOPED_TRACE(at.X);
    const Drawing d = IoTest::DxfSample(at);
    const std::string path = IoTest::Scratch("sample.dxf").string();
    WriteDxfFile(d, path);
    const json e = EzdxfDump(path);
    ASSERT_EQ(e.size(), d.shapes.size()) << e.dump();
    const char* types[] = {"POINT", "LINE", "ARC", "CIRCLE", "LWPOLYLINE", "LWPOLYLINE", "POLYLINE"};
    for (std::size_t i = 0; i < d.shapes.size(); ++i) {
      SCOPED_TRACE(e[i].dump());
      EXPECT_EQ(e[i]["type"], types[i]);
      EXPECT_EQ(e[i]["layer"], d.shapes[i].layer);
    }
    EXPECT_TRUE(Near(e[0]["p"][0], at.X + 1) && Near(e[0]["p"][1], at.Y + 2) && Near(e[0]["p"][2], 3));
    EXPECT_TRUE(Near(e[1]["p"][3], at.X + 10) && Near(e[1]["p"][5], 1));
    // The arc bows left of (0,0)->(10,0): centre below the chord, ezdxf's
    // counterclockwise run goes from (10,0) to (0,0).
    const Arc& arc = d.shapes[2].arc();
    EXPECT_TRUE(Near(e[2]["c"][0], arc.Center().X) && Near(e[2]["c"][1], arc.Center().Y));
    EXPECT_TRUE(Near(e[2]["r"], arc.Radius()));
    const double sweep = std::fmod(double(e[2]["a"][1]) - double(e[2]["a"][0]) + 360.0, 360.0);
    EXPECT_NEAR(sweep * Pi / 180, arc.CenterAngle(), 1e-9);
    EXPECT_TRUE(Near(e[3]["r"], 2.5));
    // The road: elevation, bulges from the curvatures (tan of a quarter turn).
    EXPECT_FALSE(e[4]["closed"]);
    EXPECT_TRUE(Near(e[4]["elevation"], 7.5));
    ASSERT_EQ(e[4]["v"].size(), 4u);
    EXPECT_TRUE(Near(e[4]["v"][3][0], at.X + 300));
    EXPECT_NEAR(double(e[4]["v"][1][2]), BulgeFromCurvature(12.0, {100, 0, 0}, {200, 50, 0}), 1e-12);
    EXPECT_NEAR(double(e[4]["v"][2][2]), 2e-8, 1e-15);
    // The parcel: closed with the closing bulge on its last vertex.
    EXPECT_TRUE(e[5]["closed"]);
    ASSERT_EQ(e[5]["v"].size(), 3u);
    EXPECT_NEAR(double(e[5]["v"][2][2]), BulgeFromCurvature(-4.0, {20, 20, 0}, {0, 0, 0}), 1e-12);
    ASSERT_EQ(e[6]["v"].size(), 3u);
    EXPECT_TRUE(Near(e[6]["v"][2][2], 3.5));

    // And kellib reads its own file back to the same shapes.
    const Drawing back = ReadDxfFile(path);
    ASSERT_EQ(back.shapes.size(), d.shapes.size());
    for (std::size_t i = 0; i < d.shapes.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(back.shapes[i].layer, d.shapes[i].layer);
      Shape want = d.shapes[i];
      want.hasZ = back.shapes[i].hasZ;
      if (i == 2) {
        // An ARC has no direction: it comes back counterclockwise, from the
        // other end, its ends computed from centre and angles.
        want.arc() = Arc(-want.arc().Curvature(), Line(want.arc().Point2(), want.arc().Point1()));
        IoTest::ExpectSameShape(back.shapes[i], want, UlpTol(at), 1e-9);
        continue;
      }
      IoTest::ExpectSameShape(back.shapes[i], want, 0.0, 1e-12);  // every digit is in the file
    }
  }
}

TEST(Dxf, KellibReadsWhatEzdxfWrites) {
  for (const Point3d& at : {Point3d(), IoTest::Grid}) {
    SCOPED_TRACE(at.X);
    const std::string path = IoTest::Scratch("from_ezdxf.dxf").string();
    char offsets[64];
    std::snprintf(offsets, sizeof offsets, " %.17g %.17g", at.X, at.Y);
    ASSERT_EQ(IoTest::Run(std::string(KELLIB_IO_PYTHON) + " " +
                          IoTest::Quote(std::string(KELLIB_IO_TEST_DIR) + "/ezdxf_write.py") + " " +
                          IoTest::Quote(path) + offsets),
              0);
    const Drawing d = ReadDxfFile(path);
    ASSERT_EQ(d.shapes.size(), 6u);
    EXPECT_EQ(d.SkippedCount(), 1u);
    EXPECT_EQ(d.skipped.at("TEXT"), 1u);
    const double tol = UlpTol(at);
    EXPECT_EQ(d.shapes[0].kind, ShapeKind::Point);
    EXPECT_EQ(d.shapes[0].layer, "pts");
    EXPECT_NEAR(d.shapes[0].point.Z, 3, tol);
    EXPECT_EQ(d.shapes[1].kind, ShapeKind::Line);
    EXPECT_NEAR(d.shapes[1].arc().Z2, 1, tol);
    ASSERT_EQ(d.shapes[2].kind, ShapeKind::Arc);
    const Arc& a = d.shapes[2].arc();
    EXPECT_NEAR(a.Radius(), 2.5, 1e-9);
    EXPECT_NEAR(a.Center().X, at.X + 5, tol);
    EXPECT_NEAR(a.CenterAngle(), 90 * Pi / 180, 1e-9);
    EXPECT_NEAR(a.X1, at.X + 5 + 2.5 * std::cos(Pi / 6), tol);  // starts at 30 degrees
    EXPECT_LT(a.Curvature(), 0);                                // counterclockwise
    ASSERT_EQ(d.shapes[3].kind, ShapeKind::Circle);
    EXPECT_NEAR(d.shapes[3].circle().Radius(), 1.25, 1e-12);
    ASSERT_EQ(d.shapes[4].kind, ShapeKind::Chain);
    const PolyArc& pl = d.shapes[4].chain();
    EXPECT_EQ(d.shapes[4].layer, "parcel");
    ASSERT_EQ(pl.Length(), 4u);  // closed: the first vertex again
    EXPECT_TRUE(pl.IsClosed());
    EXPECT_NEAR(pl[2].Z, 12.5, 1e-12);  // the elevation
    EXPECT_NEAR(pl.CurvatureAt(0), CurvatureFromBulge(0.5, pl[0], pl[1]), 1e-12);
    EXPECT_NEAR(pl.CurvatureAt(2), CurvatureFromBulge(-0.25, pl[2], pl[3]), 1e-9);
    ASSERT_EQ(d.shapes[5].chain().Length(), 3u);
    EXPECT_NEAR(d.shapes[5].chain()[2].Z, 3, 1e-12);
  }
}

TEST(Dxf, BrokenFilesAreRefused) {
  const std::string path = IoTest::Scratch("good.dxf").string();
  WriteDxfFile(IoTest::DxfSample({}), path);
  const std::string good = IoTest::ReadFile(path);
  // A forged vertex count: refused, nothing allocated from it.
  std::string forged = good;
  const std::size_t at = forged.find("AcDbPolyline\n 90\n");
  ASSERT_NE(at, std::string::npos) << good.substr(0, 400);
  const std::size_t valueAt = at + std::string("AcDbPolyline\n 90\n").size();
  forged.replace(valueAt, forged.find('\n', valueAt) - valueAt, "2000000000");
  std::istringstream f1(forged);
  EXPECT_THROW(ReadDxf(f1, forged.size()), FormatError);
  // Truncations at many points: a clear error or the entities up to there.
  for (std::size_t n = 0; n < good.size(); n += 97) {
    std::istringstream t(good.substr(0, n));
    try {
      ReadDxf(t, n);
    } catch (const FormatError&) {
    }
  }
  EXPECT_THROW(ReadDxfFile(IoTest::Scratch("missing.dxf").string()), FormatError);
  // An entity the reader does not take is counted, not lost silently.
  std::string extra = good;
  const std::size_t ents = extra.find("ENTITIES\n");
  ASSERT_NE(ents, std::string::npos);
  extra.insert(ents + 9, "  0\nMLINE\n  8\n0\n");
  std::istringstream f2(extra);
  const Drawing d = ReadDxf(f2, extra.size());
  EXPECT_EQ(d.shapes.size(), IoTest::DxfSample({}).shapes.size());
  EXPECT_EQ(d.skipped.at("MLINE"), 1u);
}

}  // namespace
