// The printed forms of the geometry values: shortest digits that read back
// as the same numbers.
#include <gtest/gtest.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <charconv>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace {

using KelLib::BoundingBox;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PolyLine;

// Uses a fresh stream for each value, so no formatting state carries over between checks.
template <class T>
std::string Text(const T& value) {
  std::ostringstream os;
  os << value;
  return os.str();
}

TEST(Printing, PointsUseTheShortestRoundTripDigits) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    Point3d p;
    const char* text;
  } cases[] = {
      {{0, 0, 0}, "(0, 0, 0)"},
      {{0.1, -0.0, 2.5}, "(0.1, -0, 2.5)"},
      {{512345.678, 5432109.876, 101.25}, "(512345.678, 5432109.876, 101.25)"},
      {{1e300, 5e-324, -1.0 / 3.0}, "(1e+300, 5e-324, -0.3333333333333333)"},
      {{std::numeric_limits<double>::quiet_NaN(), inf, -inf}, "(nan, inf, -inf)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(c.p), c.text);
  }
}

TEST(Printing, DigitsIgnoreTheStreamPrecisionAndReadBackExactly) {
  // The fixed seed repeats the same values on each run. Random bit patterns, unlike a uniform
  // range of doubles, also reach huge, tiny and negative magnitudes.
  std::mt19937_64 random(13);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int k = 0; k < 2000; ++k) {
    double v;
    const std::uint64_t b = bits(random);
    std::memcpy(&v, &b, sizeof v);
    if (v != v) continue;  // not-a-number has no value to read back
    std::ostringstream os;
    // These settings would make a plain << print 2.5 as 2.500; WriteShortest must not be affected
    // by them.
    os << std::setprecision(3) << std::fixed;
    KelLib::WriteShortest(os, v);
    const std::string text = os.str();
    double back = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
    // The parse has to consume the whole text, so trailing characters fail the check even when the
    // leading digits give the right number.
    ASSERT_EQ(r.ptr, text.data() + text.size()) << text;
    // Comparing bytes instead of using == also catches a lost sign on zero, since -0.0 == 0.0 is
    // true.
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
  }
}

TEST(Printing, LinesBoxesAndPolylines) {
  const Line road(512345.678, 5432109.876, 10, 512348.678, 5432113.876, 10.5);
  EXPECT_EQ(Text(road), "(512345.678, 5432109.876, 10) -> (512348.678, 5432113.876, 10.5)");
  // Box values are floats and print as floats: 0.1f is "0.1", not the
  // double 0.10000000149011612.
  EXPECT_EQ(Text(BoundingBox(0.1, 2, -3, 4, 0, 0)), "[0.1, 2] x [-3, 4] x [0, 0]");

  // An empty chain still prints its brackets, and the separator appears only between points.
  PolyLine chain;
  EXPECT_EQ(Text(chain), "[]");
  chain.Append(Point3d(0, 0, 0));
  chain.Append(Point3d(1, 0.5, 0));
  EXPECT_EQ(Text(chain), "[(0, 0, 0), (1, 0.5, 0)]");
}

}  // namespace
