// Reading files: one buffer of the file's size for regular files, a growing
// one for a pipe, DXF files in pieces, and the caller's CRS given to the
// drawing.
#include <kellib/io/Dxf.h>
#include <kellib/io/Files.h>

#include "IoTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

using namespace KelLib;
using namespace KelLib::Io;

namespace {

TEST(ReadPath, ReadsRegularFilesAndPipesWhole) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "POINT (" + std::to_string(512345 + i) + ".5 5432109.875)\n";  // > 64 KiB
  IoTest::WriteFile(IoTest::Scratch("points.wkt"), text);
  EXPECT_EQ(ReadPath(IoTest::Scratch("points.wkt").string()).shapes.size(), 20000u);

  const std::string fifo = IoTest::Scratch("readpath_fifo.wkt").string();
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { IoTest::WriteFile(fifo, text); });
  const Drawing d = ReadPath(fifo);
  writer.join();
  std::remove(fifo.c_str());  // a pipe left in the shared scratch folder would block its next writer
  ASSERT_EQ(d.shapes.size(), 20000u);
  EXPECT_EQ(d.shapes.back().point, Point3d(512345 + 19999 + 0.5, 5432109.875, 0));
}

// Larger than a piece: boundaries fall inside the file, which reads as its
// text does; a refusal names the file and the line.
TEST(ReadPath, DxfFilesReadInPiecesAsTheirText) {
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < 30000; ++i)
    text += "0\nPOINT\n8\nSURVEY" + std::to_string(i % 7) + "\n10\n" + std::to_string(512345 + i) +
            ".125\n20\n5432109.5\n30\n" + std::to_string(i % 100) + ".25\n";
  text += "0\nENDSEC\n0\nEOF\n";
  ASSERT_GT(text.size(), 1u << 20);  // more than one piece
  const std::string path = IoTest::Scratch("survey_points.dxf").string();
  IoTest::WriteFile(path, text);
  const Drawing whole = ReadDxf(std::string_view(text));
  for (const Drawing& d : {ReadPath(path), ReadDxfFile(path)}) {
    ASSERT_EQ(d.shapes.size(), whole.shapes.size());
    for (std::size_t i = 0; i < d.shapes.size(); i += 997) {
      EXPECT_EQ(d.shapes[i].point, whole.shapes[i].point);
      EXPECT_EQ(d.shapes[i].layer, whole.shapes[i].layer);
    }
    EXPECT_EQ(d.shapes.back().point, Point3d(512345 + 29999 + 0.125, 5432109.5, 99.25));
  }
  const std::string cut = text.substr(0, text.size() - 10);  // no ENDSEC, no EOF
  IoTest::WriteFile(path, cut);
  std::string message;
  try {
    (void)ReadDxf(std::string_view(cut));
  } catch (const FormatError& e) {
    message = e.what();
  }
  ASSERT_NE(message.find("DXF: line 300007: section ENTITIES from line 1 has no end"), std::string::npos) << message;
  for (const auto read : {+[](const std::string& p) { return ReadPath(p); },
                          +[](const std::string& p) { return ReadDxfFile(p); }}) {
    try {
      (void)read(path);
      ADD_FAILURE() << "a truncated file was read";
    } catch (const FormatError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what, path + ": " + message);
    }
  }
}

TEST(ReadPath, TheCallersCrsIsTheDrawings) {
  IoTest::WriteFile(IoTest::Scratch("utm.xml"),
                    "<LandXML><CoordinateSystem epsgCode=\"25832\"/><CgPoints><CgPoint>5400000 500000</CgPoint>"
                    "</CgPoints></LandXML>");
  EXPECT_EQ(ReadPath(IoTest::Scratch("utm.xml").string()).crs, "EPSG:25832");
  ReadOptions o;
  o.crs = "EPSG:25833";
  const Drawing d = ReadPath(IoTest::Scratch("utm.xml").string(), o);
  EXPECT_EQ(d.crs, "EPSG:25833");
  ASSERT_EQ(d.notes.size(), 1u);
  EXPECT_NE(d.notes[0].find("EPSG:25832 is replaced by EPSG:25833"), std::string::npos) << d.notes[0];
  o.crs = "no such thing";
  EXPECT_THROW(ReadPath(IoTest::Scratch("utm.xml").string(), o), FormatError);
}

}  // namespace
