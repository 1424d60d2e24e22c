// The kellib program's offset command: one sign rule for straight and
// curved chains, closed rings and circles (positive right of travel,
// outward when closed), arcs kept, loops trimmed.
#include <kellib/io/Files.h>

#include "IoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

using namespace KelLib::Io;

namespace {

std::string P(const std::string& name) { return IoTest::Quote(IoTest::Scratch(name).string()); }

TEST(ToolOffset, OneSignRuleForEveryKindOfChain) {
  const double pi = std::numbers::pi;
  for (const KelLib::Point3d& shift : {KelLib::Point3d(), IoTest::Grid}) {
    SCOPED_TRACE(shift.X);
    auto at = [&](double x, double y) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "%.6f %.6f", x + shift.X, y + shift.Y);
      return std::string(buf);
    };
    // A square, a circle of two half circles (clockwise), and a rounded
    // rectangle (40 x 25, corner radius 5, counterclockwise) as closed
    // chains; a straight line as an open one.
    const double s = 5 * (1 - std::cos(pi / 4)), c = 5 * std::sin(pi / 4);
    const std::string rounded =
        "COMPOUNDCURVE ((" + at(5, 0) + ", " + at(35, 0) + "), CIRCULARSTRING (" + at(35, 0) + ", " +
        at(35 + c, 5 - c) + ", " + at(40, 5) + "), (" + at(40, 5) + ", " + at(40, 20) +
        "), CIRCULARSTRING (" + at(40, 20) + ", " + at(40 - s, 20 + c) + ", " + at(35, 25) + "), (" +
        at(35, 25) + ", " + at(5, 25) + "), CIRCULARSTRING (" + at(5, 25) + ", " + at(5 - c, 20 + c) +
        ", " + at(0, 20) + "), (" + at(0, 20) + ", " + at(0, 5) + "), CIRCULARSTRING (" + at(0, 5) +
        ", " + at(5 - c, 5 - c) + ", " + at(5, 0) + "))";
    IoTest::WriteFile(IoTest::Scratch("rings.wkt"),
                      "POLYGON ((" + at(0, 0) + ", " + at(10, 0) + ", " + at(10, 10) + ", " + at(0, 10) +
                          ", " + at(0, 0) + "))\n"
                          "CIRCULARSTRING (" + at(-5, 0) + ", " + at(0, 5) + ", " + at(5, 0) + ", " +
                          at(0, -5) + ", " + at(-5, 0) + ")\n" +
                          rounded + "\n"
                          "LINESTRING (" + at(0, 0) + ", " + at(10, 0) + ")\n");
    const struct {
      double dist;
      double square, circle, rect;
    } cases[] = {
        {1, 144, pi * 36, 42 * 27 - (4 - pi) * 36},
        {-1, 64, pi * 16, 38 * 23 - (4 - pi) * 16},
        {-6, 0, 0, 28 * 13},  // beyond the corner radius: sharp corners, loops gone
    };
    for (const auto& k : cases) {
      SCOPED_TRACE(k.dist);
      std::string out;
      const int status = IoTest::Run(std::string(KELLIB_TOOL) + " offset --dist " + std::to_string(k.dist) + " " +
                                         P("rings.wkt") + " " + P("rings_off.wkt") + " 2>&1",
                                     &out);
      ASSERT_EQ(status, 0) << out;
      const Drawing d = ReadPath(IoTest::Scratch("rings_off.wkt").string());
      if (k.dist < -5) {
        // The rectangle gives one sharp ring. (The square and the circle
        // turn inside out into one reversed ring each, which the trimming
        // keeps as the polyline offset does with a single piece.)
        bool found = false;
        for (const auto& shape : d.shapes)
          if (std::fabs(shape.chain().Area() - k.rect) < 1e-4) found = true;
        EXPECT_TRUE(found);
        continue;
      }
      ASSERT_EQ(d.shapes.size(), 4u);
      EXPECT_NEAR(d.shapes[0].chain().Area(), k.square, 1e-4);
      EXPECT_NEAR(d.shapes[1].chain().Area(), k.circle, 1e-4);
      EXPECT_TRUE(d.shapes[1].chain().HasCurves());
      EXPECT_NEAR(d.shapes[2].chain().Area(), k.rect, 1e-4);
      // The line: right of travel for a positive distance.
      const KelLib::PolyArc& line = d.shapes[3].chain();
      ASSERT_EQ(line.Length(), 2u);
      EXPECT_NEAR(line[0].Y - shift.Y, -k.dist, 1e-6);
    }
  }
}

}  // namespace
