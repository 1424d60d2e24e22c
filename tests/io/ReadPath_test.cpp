// Reading files: one buffer of the file's size for regular files, a growing
// one for a pipe, and the caller's CRS given to the drawing.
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
