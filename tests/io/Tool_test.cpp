// The kellib command-line program: each command on a small file, help, and
// the exit status and message of every kind of failure.
#include <kellib/io/Files.h>
#include <kellib/io/Wkt.h>

#include "IoTestSupport.h"

#include <gtest/gtest.h>

using namespace KelLib::Io;

namespace {

// Run captures standard output only, so standard error is either folded into it or dropped. The
// arguments reach the shell as they stand, which is why paths must come through P.
std::string Tool(const std::string& args, int* status, bool withStderr = true) {
  std::string out;
  *status = IoTest::Run(std::string(KELLIB_TOOL) + " " + args + (withStderr ? " 2>&1" : " 2>/dev/null"), &out);
  return out;
}

std::string P(const std::string& name) { return IoTest::Quote(IoTest::Scratch(name).string()); }

TEST(Tool, CommandsWorkAndFailuresAreClear) {
  // A 10 by 10 square, a line with a 1 cm wiggle and an arc: one shape each for the area, simplify
  // and curve checks below.
  IoTest::WriteFile(IoTest::Scratch("t.wkt"),
                    "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))\n"
                    "LINESTRING (0 0, 5 0.01, 10 0, 20 0)\n"
                    "CIRCULARSTRING (0 0, 1 1, 2 0)\n");
  IoTest::WriteFile(IoTest::Scratch("bad.wkt"), "POINT (1 2)\nLINESTRING (1 2,\n");
  IoTest::WriteFile(IoTest::Scratch("t.geojson"),
                    R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":null}]})");
  // The rows run in order and lean on each other: t.dxf, o.wkt and t.wkb are written by one row
  // and read by a later one. Status 1 is a file that cannot be read, 2 a wrong command line, 3 a
  // file read with features skipped. The offset area is (10 + 1 + 1) squared = 144; rounded
  // corners would give about 143.14.
  const struct {
    std::string args;
    int status;
    const char* output;  // must appear in stdout + stderr
  } cases[] = {
      {"--help", 0, "usage: kellib COMMAND"},
      {"info --help", 0, "usage: kellib info FILE"},
      {"offset -h", 0, "usage: kellib offset --dist D"},
      {"info " + P("t.wkt"), 0, "area: 100.000000"},
      {"convert " + P("t.wkt") + " " + P("t.dxf"), 0, ""},
      {"info " + P("t.dxf"), 0, "entities: 3"},
      {"convert " + P("t.dxf") + " " + P("t.json"), 0, ""},
      {"offset --dist 1 " + P("t.wkt") + " " + P("o.wkt"), 0, ""},
      {"info " + P("o.wkt"), 0, "area: 144."},  // the square grown by 1 m (corners reach out)
      {"simplify --tol 0.05 " + P("t.wkt") + " " + P("s.wkt"), 0, ""},
      {"svg " + P("t.wkt") + " " + P("t.svg"), 0, ""},
      {"convert " + P("t.wkt") + " " + P("t.wkb"), 0, ""},
      {"info " + P("t.wkb"), 0, "COLLECTION"},
      {"", 2, "no command given"},
      {"frobnicate a b", 2, "unknown command \"frobnicate\""},
      {"offset " + P("t.wkt") + " " + P("o.wkt"), 2, "offset needs --dist"},
      {"offset --dist abc " + P("t.wkt") + " " + P("o.wkt"), 2, "--dist needs a finite number"},
      {"offset --dist nan " + P("t.wkt") + " " + P("o.wkt"), 2, "--dist needs a finite number"},
      {"simplify --tol 1 --bogus 2 " + P("t.wkt") + " " + P("o.wkt"), 2, "unknown option --bogus"},
      {"info a b", 2, "info takes 1 file"},
      {"convert " + P("t.wkt") + " " + P("t.xyz"), 2, "unknown file type \"xyz\""},
      {"svg " + P("t.wkt") + " " + P("t.dxf"), 2, "svg writes a .svg file"},
      {"info " + P("missing.dxf"), 1, "cannot open"},
      {"info " + P("bad.wkt"), 1, "line 2: WKT: expected a number"},
      {"info " + P("t.geojson"), 3, "Feature without geometry 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    int status = -1;
    const std::string out = Tool(c.args, &status);
    EXPECT_EQ(status, c.status) << out;
    EXPECT_NE(out.find(c.output), std::string::npos) << out;
  }
  // The simplified line lost its 1 cm wiggle; the arc kept its curve.
  const Drawing s = ReadPath(IoTest::Scratch("s.wkt").string());
  ASSERT_EQ(s.shapes.size(), 3u);
  // Both inner vertices go: one is 0.01 off the line, below the tolerance of 0.05, and the other
  // lies on it.
  EXPECT_EQ(s.shapes[1].chain.Length(), 2u);
  EXPECT_NE(s.shapes[2].chain.CurvatureAt(0), 0.0);
}

TEST(Tool, LargeFilesReportProgress) {
  std::string text;
  // One entity more than 100000, so the progress line for measuring shows a count below the total.
  for (int i = 0; i < 100001; ++i) text += "POINT (" + std::to_string(i) + " 1)\n";
  IoTest::WriteFile(IoTest::Scratch("many.wkt"), text);
  int status = -1;
  std::string err;
  // The order of the redirections matters: standard error is pointed at the pipe first, then
  // standard output is discarded. The other way round both would be lost.
  status = IoTest::Run(std::string(KELLIB_TOOL) + " info " + P("many.wkt") + " 2>&1 >/dev/null", &err);
  EXPECT_EQ(status, 0);
  EXPECT_NE(err.find("read 100001 entities"), std::string::npos) << err;
  EXPECT_NE(err.find("measured 100000 of 100001 entities"), std::string::npos) << err;
}

}  // namespace
