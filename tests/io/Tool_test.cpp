// The kellib command-line program: each command on a small file, help, and
// the exit status and message of every kind of failure.
#include <kellib/io/Files.h>
#include <kellib/io/Wkt.h>

#include "IoTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace KelLib::Io;
namespace fs = std::filesystem;

namespace {

// Runs the program through a shell line and returns what it printed, with the exit status in
// *status. The redirection is added after args, so args may hold pipes and redirections of their
// own, but in a pipeline it then covers the last command only. Tests that compare the output
// exactly pass withStderr = false, which keeps notes and messages out of the text.
std::string Tool(const std::string& args, int* status, bool withStderr = true) {
  std::string out;
  *status = IoTest::Run(std::string(KELLIB_TOOL) + " " + args + (withStderr ? " 2>&1" : " 2>/dev/null"), &out);
  return out;
}

// The result is a word for the shell. Calls made from within the test, such as ReadPath, need the
// bare IoTest::Scratch(name) path instead.
std::string P(const std::string& name) { return IoTest::Quote(IoTest::Scratch(name).string()); }

// The rows below run in order and build on each other: t.dxf and o.wkt are written by one row and
// read by a later one, and s.wkt is read after the loop. Moving a row can break those after it.
TEST(Tool, CommandsWorkAndFailuresAreClear) {
  IoTest::WriteFile(IoTest::Scratch("t.wkt"),
                    "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))\n"
                    "LINESTRING (0 0, 5 0.01, 10 0, 20 0)\n"
                    "CIRCULARSTRING (0 0, 1 1, 2 0)\n");
  IoTest::WriteFile(IoTest::Scratch("bad.wkt"), "POINT (1 2)\nLINESTRING (1 2,\n");
  // A null geometry is legal GeoJSON with nothing to draw, so the tool skips the feature, says so
  // and ends with status 3.
  IoTest::WriteFile(IoTest::Scratch("t.geojson"),
                    R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":null}]})");
  // The rows use four statuses: 0 for success, 1 for a file that cannot be read, 2 for a wrong
  // command line and 3 when something in the input was skipped.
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
      {"info " + P("missing.wkt"), 1, "No such file or directory"},
      {"info " + P("t.xyz"), 2, "unknown file type \"xyz\""},
      {"info " + P("t.svg"), 2, "SVG files are written, not read"},
      {"simplify --help", 0, "This is not a bound"},
      {"simplify --help", 0, "--max-deviation D: Douglas-Peucker"},
      {"convert --help", 0, "--in-place"},
      {"info --help", 0, "--layer NAME"},
      {"simplify --tol 1 --max-deviation 1 " + P("t.wkt") + " " + P("o.wkt"), 2, "one of them"},
      {"simplify " + P("t.wkt") + " " + P("o.wkt"), 2, "simplify needs --tol T or --max-deviation D"},
      {"simplify --max-deviation -1 " + P("t.wkt") + " " + P("o.wkt"), 2, "must not be negative"},
      {"convert --in-place=yes " + P("t.wkt") + " " + P("o.wkt"), 2, "--in-place takes no value"},
      {"convert --to xyz " + P("t.wkt") + " " + P("o.wkt"), 2, "unknown format \"xyz\""},
      {"convert - " + P("o.wkt") + " </dev/null", 2, "reading standard input needs --from FORMAT"},
      {"convert " + P("t.wkt") + " -", 2, "writing standard output needs --to FORMAT"},
      {"convert --precision 2 " + P("t.wkt") + " " + P("o.wkb"), 2, "--precision is for text formats"},
      {"convert --precision 1.5 " + P("t.wkt") + " " + P("o.wkt"), 2, "whole number of decimals"},
      {"convert --precision 18 " + P("t.wkt") + " " + P("o.wkt"), 2, "whole number of decimals"},
      {"info --layer " + P("t.wkt"), 2, "info takes 1 file, got 0"},
      {"info " + P("bad.wkt"), 1, "line 2: WKT: expected a number"},
      {"info " + P("t.geojson"), 3, "Feature without geometry 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    int status = -1;
    const std::string out = Tool(c.args, &status);
    EXPECT_EQ(status, c.status) << out;
    // An empty expected text is found at position 0 of whatever was printed, so rows with "" check
    // the status alone.
    EXPECT_NE(out.find(c.output), std::string::npos) << out;
  }
  // The simplified line lost its 1 cm wiggle; the arc kept its curve.
  const Drawing s = ReadPath(IoTest::Scratch("s.wkt").string());
  // An assertion, because the lines below index the shapes.
  ASSERT_EQ(s.shapes.size(), 3u);
  // Four vertices become two: (5, 0.01) lies within the 0.05 tolerance and (10, 0) is on the
  // straight line to (20, 0).
  EXPECT_EQ(s.shapes[1].chain().Length(), 2u);
  EXPECT_NE(s.shapes[2].chain().CurvatureAt(0), 0.0);
}

// One entity more than 100000, so "measured 100000 of 100001" can only be a report made before the
// end.
TEST(Tool, LargeFilesReportProgress) {
  std::string text;
  for (int i = 0; i < 100001; ++i) text += "POINT (" + std::to_string(i) + " 1)\n";
  IoTest::WriteFile(IoTest::Scratch("many.wkt"), text);
  int status = -1;
  std::string err;
  // The order of the redirections matters: stderr is first pointed at the captured stream, then
  // stdout alone is dropped. The other way round, both would go to /dev/null. Tool() has no such
  // mode, hence the direct call.
  status = IoTest::Run(std::string(KELLIB_TOOL) + " info " + P("many.wkt") + " 2>&1 >/dev/null", &err);
  EXPECT_EQ(status, 0);
  EXPECT_NE(err.find("read 100001 entities"), std::string::npos) << err;
  EXPECT_NE(err.find("measured 100000 of 100001 entities"), std::string::npos) << err;
}

}  // namespace

namespace {

std::string Text(const std::string& name) { return IoTest::ReadFile(IoTest::Scratch(name)); }

TEST(Tool, VersionIsThePackages) {
  int status = -1;
  const std::string out = Tool("--version", &status, false);
  EXPECT_EQ(status, 0);
  // "kellib MAJOR.MINOR.PATCH" and nothing else.
  int major = -1, minor = -1, patch = -1, used = 0;
  // %n stores the number of characters read so far and does not count towards the result, so a
  // full match returns 3.
  EXPECT_EQ(std::sscanf(out.c_str(), "kellib %d.%d.%d\n%n", &major, &minor, &patch, &used), 3) << out;
  // If matching stops early, used stays 0. If text follows the version, used is smaller than the
  // output's size.
  EXPECT_EQ(static_cast<std::size_t>(used), out.size()) << out;
  // %d also accepts a minus sign, so the sign needs its own check.
  EXPECT_GE(std::min({major, minor, patch}), 0) << out;
}

// The output is never the input unless --in-place says so, and even then
// the file is replaced whole: a writer that refuses half-way leaves it.
TEST(Tool, OutputOntoTheInput) {
  // The middle vertex is 1 mm off the line, so the later run with a tolerance of 0.01 drops it and
  // the file visibly changes.
  IoTest::WriteFile(IoTest::Scratch("inplace.wkt"), "LINESTRING (0 0, 5 0.001, 10 0)\nPOINT (1 2)\n");
  int status = -1;
  // The comma operator runs the tool first and then yields the status it stored, so the assertion
  // sees the new value.
  ASSERT_EQ((Tool("convert " + P("inplace.wkt") + " " + P("inplace.dxf"), &status), status), 0);
  const std::string dxf = Text("inplace.dxf");
  // Creating a link fails if the name exists, so one left by an earlier run goes first. Removing a
  // symbolic link leaves its target alone, and removing a missing name is no error.
  fs::remove(IoTest::Scratch("inplace_link.dxf"));
  // A relative target is resolved from the link's own folder, not from the working directory.
  fs::create_symlink("inplace.dxf", IoTest::Scratch("inplace_link.dxf"));
  fs::remove(IoTest::Scratch("inplace_hard.dxf"));
  // Made after the conversion, so that it shares the very file whose content is held in dxf.
  // Comparing paths, even resolved ones, would not reveal that the two names are one file.
  fs::create_hard_link(IoTest::Scratch("inplace.dxf"), IoTest::Scratch("inplace_hard.dxf"));
  // The same file under its own name, through a link, and as a hard link.
  for (const char* out : {"inplace.dxf", "inplace_link.dxf", "inplace_hard.dxf"}) {
    SCOPED_TRACE(out);
    const std::string text = Tool("simplify --tol 0 " + P("inplace.dxf") + " " + P(out), &status);
    EXPECT_EQ(status, 2) << text;
    EXPECT_NE(text.find("give --in-place to replace it"), std::string::npos) << text;
    EXPECT_EQ(Text("inplace.dxf"), dxf);
  }
  // A writer's refusal half-way through (a DXF layer name may not hold a
  // line break).
  IoTest::WriteFile(IoTest::Scratch("badlayer.geojson"),
                    R"({"type":"FeatureCollection","features":[)"
                    R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}},)"
                    R"({"type":"Feature","properties":{"layer":"kerb\nline"},)"
                    R"("geometry":{"type":"LineString","coordinates":[[0,0],[2,2]]}}]})");
  // The input is another file, so --in-place is not needed here. The first feature can be written
  // and only the second is refused: the raw string keeps \n as a JSON escape, which becomes a line
  // break in the layer name.
  const std::string refused = Tool("convert " + P("badlayer.geojson") + " " + P("inplace_link.dxf"), &status);
  EXPECT_EQ(status, 1) << refused;
  EXPECT_EQ(Text("inplace.dxf"), dxf);
  // Only this test's temporaries: other tool tests write into the same
  // folder at the same time.
  for (const auto& e : fs::directory_iterator(IoTest::Scratch("")))
    EXPECT_FALSE(e.path().extension() == ".tmp" && e.path().filename().string().starts_with(".inplace"))
        << "a temporary file was left: " << e.path();
  // In place through the link: the link stays, the file it names changes.
  const std::string done = Tool("simplify --tol 0.01 --in-place " + P("inplace_link.dxf"), &status);
  EXPECT_EQ(status, 0) << done;
  // Renaming the new file onto the link's own name would have left a regular file here.
  EXPECT_TRUE(fs::is_symlink(IoTest::Scratch("inplace_link.dxf")));
  EXPECT_NE(Text("inplace.dxf"), dxf);
  const Drawing d = ReadPath(IoTest::Scratch("inplace.dxf").string());
  ASSERT_EQ(d.shapes.size(), 2u);
  EXPECT_EQ(d.shapes[0].chain().Length(), 2u);
  // The hard link kept the old file: a rename replaces one name.
  EXPECT_EQ(Text("inplace_hard.dxf"), dxf);
}

TEST(Tool, StandardInputAndOutput) {
  const std::string wkt = "LINESTRING (512345.678 5432109.876, 512350.5 5432110.25)\n";
  IoTest::WriteFile(IoTest::Scratch("pipe.wkt"), wkt);
  int status = -1;
  // Through every format that reads and back, by pipes only.
  for (const char* via : {"dxf", "wkt", "wkb", "geojson", "xml"}) {
    SCOPED_TRACE(via);
    // The first process reads the file by redirection and the second reads the first one's output.
    // The status is that of the last command, so a failure of the first shows up in the text
    // comparison.
    const std::string out = Tool(std::string("convert --from wkt - --to ") + via + " - < " + P("pipe.wkt") + " | " +
                                     KELLIB_TOOL + " convert --from " + via + " - --to wkt -",
                                 &status, false);
    EXPECT_EQ(status, 0);
    // Exact equality also covers number formatting: 512350.5 must come back without padding zeros.
    EXPECT_EQ(out, wkt);
  }
  const std::string svg = Tool("svg --from wkt - --to svg - < " + P("pipe.wkt"), &status, false);
  EXPECT_EQ(status, 0);
  // rfind with position 0 tests for a prefix. The file may start with the root element or an XML
  // declaration.
  EXPECT_EQ(svg.rfind("<svg", 0) == 0 || svg.rfind("<?xml", 0) == 0, true) << svg.substr(0, 80);
  // --from also overrides an extension.
  IoTest::WriteFile(IoTest::Scratch("pipe.txt"), wkt);
  EXPECT_EQ(Tool("convert --from wkt " + P("pipe.txt") + " --to wkt -", &status, false), wkt);
}

TEST(Tool, PrecisionAndLayers) {
  IoTest::WriteFile(
      IoTest::Scratch("layers.geojson"),
      R"({"type":"FeatureCollection","features":[)"
      R"({"type":"Feature","properties":{"layer":"roads"},"geometry":{"type":"LineString","coordinates":[[512345.678,5432109.876],[512350.123456,5432110.5]]}},)"
      R"({"type":"Feature","properties":{"layer":"kerbs"},"geometry":{"type":"Point","coordinates":[1.25,2.5]}},)"
      R"({"type":"Feature","properties":{"layer":"trees"},"geometry":{"type":"Point","coordinates":[3,4]}}]})");
  int status = -1;
  // Precision is an upper limit on decimals: 5432109.876 becomes 5432109.88, while 5432110.5 gets
  // no trailing zero.
  EXPECT_EQ(Tool("convert --precision 2 --layer roads " + P("layers.geojson") + " --to wkt -", &status, false),
            "LINESTRING (512345.68 5432109.88, 512350.12 5432110.5)\n");
  EXPECT_EQ(status, 0);
  // Repeated --layer options add up. The 2.5 becomes 3, so halves do not go to the even neighbour,
  // which would be 2.
  EXPECT_EQ(Tool("convert --precision 0 --layer kerbs --layer trees " + P("layers.geojson") + " --to wkt -", &status,
                 false),
            "POINT (1 3)\nPOINT (3 4)\n");
  // A layer that does not occur adds nothing and does not hide the shapes of the other one.
  const std::string info = Tool("info --layer trees --layer nowhere " + P("layers.geojson"), &status, false);
  EXPECT_NE(info.find("entities: 1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("trees        1"), std::string::npos) << info;
}

// info counts the top-level entities by kind and says what the nested parts
// are; its extents follow the arcs.
TEST(Tool, InfoCountsAndArcExtents) {
  // The six nested parts are the two polygons of the MULTIPOLYGON, the point and the MULTIPOINT of
  // the collection, and the two points inside that MULTIPOINT. The rings of the first shape are
  // not counted, and its arc, centred on (5, 0) with radius 5, takes the extents down to y = -5.
  IoTest::WriteFile(IoTest::Scratch("nested.wkt"),
                    "CURVEPOLYGON (COMPOUNDCURVE (CIRCULARSTRING (0 0, 5 -5, 10 0), (10 0, 10 10, 0 10, 0 0)))\n"
                    "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))\n"
                    "GEOMETRYCOLLECTION (POINT (1 1), MULTIPOINT ((2 2), (3 3)))\n");
  IoTest::WriteFile(IoTest::Scratch("arc_grid.wkt"), "CIRCULARSTRING (512340 5432100, 512345 5432105, 512350 5432100)\n");
  const struct {
    const char* file;
    // A fragment may span several lines, which also fixes their order and leaves no room for
    // another kind between them.
    std::vector<std::string> lines;
  } cases[] = {
      {"nested.wkt",
       {"entities: 3\n  COLLECTION   1\n  MULTIPOLYGON 1\n  POLYGON      1\n",
        "parts inside multi-geometries and collections: 6\n  MULTIPOINT   1\n  POINT        3\n  POLYGON      2\n",
        "extents: x 0.000000 .. 10.000000, y -5.000000 .. 10.000000"}},
      // A half circle at grid coordinates: its top lies 5 above its ends.
      {"arc_grid.wkt", {"extents: x 512340.000000 .. 512350.000000, y 5432100.000000 .. 5432105.000000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    int status = -1;
    const std::string out = Tool("info " + P(c.file), &status, false);
    EXPECT_EQ(status, 0);
    for (const auto& line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << out;
  }
}

// --max-deviation bounds every dropped vertex; --tol does not: it measures
// against the first segment after the last kept vertex, so a vertex 1.9 cm
// to one side of it, followed by one 1.9 cm to the other, ends 2.85 cm from
// the result with a 2 cm tolerance.
TEST(Tool, SimplifyMaxDeviationIsABound) {
  IoTest::WriteFile(IoTest::Scratch("bend.wkt"),
                    "LINESTRING (512000 5432000, 512001 5432000, 512005 5432000.019, 512010 5431999.981, "
                    "512010 5432005)\n");
  const Drawing in = ReadPath(IoTest::Scratch("bend.wkt").string());
  const KelLib::PolyArc& original = in.shapes[0].chain();
  // The largest distance from an original vertex to the thinned chain, measured to the chain
  // itself and not to its nearest vertex. The tool must have written the file before this is
  // called.
  auto worst = [&](const char* file) {
    const Drawing out = ReadPath(IoTest::Scratch(file).string());
    const KelLib::PolyArc& thinned = out.shapes[0].chain();
    double d = 0;
    for (unsigned i = 0; i < original.Length(); ++i) d = std::max(d, thinned.Distance(original[i]));
    return d;
  };
  int status = -1;
  Tool("simplify --max-deviation 0.02 " + P("bend.wkt") + " " + P("bend_dp.wkt"), &status);
  EXPECT_EQ(status, 0);
  EXPECT_LE(worst("bend_dp.wkt"), 0.02);
  Tool("simplify --tol 0.02 " + P("bend.wkt") + " " + P("bend_tol.wkt"), &status);
  EXPECT_EQ(status, 0);
  // Relative to (512000, 5432000), the result runs straight from (0, 0) to (10, -0.019) and passes
  // x = 5 at -0.0095, which is 0.0285 from the dropped vertex at 0.019. This expectation goes with
  // the help text "This is not a bound" checked in the first test.
  EXPECT_GT(worst("bend_tol.wkt"), 0.02) << "the one-pass thinning kept within its tolerance here";
}

}  // namespace
