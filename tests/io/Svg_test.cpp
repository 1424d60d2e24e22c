// SVG: the written picture is rendered by rsvg-convert and its pixels are
// checked at known points inside and outside the shapes (arcs bowing the
// right way, holes left open, the view fitted, y up), at the origin and at
// grid coordinates.
#include <kellib/io/Svg.h>

#include "IoTestSupport.h"

#include <gtest/gtest.h>

#ifdef KELLIB_IO_HAVE_ZLIB
#include <zlib.h>
#endif

#include <algorithm>
#include <cstring>

using namespace KelLib;
using namespace KelLib::Io;

namespace {

#ifdef KELLIB_IO_HAVE_ZLIB
// The pixels of an 8-bit RGBA PNG without interlacing (what rsvg-convert
// writes).
struct Picture {
  // Width and height in pixels. `rgba` holds four bytes a pixel, row by row from the top, without
  // PNG filter bytes.
  unsigned w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  // Truncates to the pixel that contains the position, without a range check, so callers must pass
  // positions inside the picture.
  const std::uint8_t* At(double x, double y) const {
    const unsigned px = static_cast<unsigned>(x), py = static_cast<unsigned>(y);
    return &rgba[(std::size_t{py} * w + px) * 4];
  }
};

// PNG stores its integers high byte first. Each shifted byte is made unsigned beforehand, since
// 0x80 or more shifted by 24 would not fit an int.
unsigned Be32(const std::uint8_t* p) { return unsigned(p[0]) << 24 | unsigned(p[1]) << 16 | unsigned(p[2]) << 8 | p[3]; }

// Collects the compressed data chunk by chunk, inflates it in one go, then undoes the row filters
// from the top down, as a row may be predicted from the finished row above.
Picture DecodePng(const std::string& file) {
  Picture pic;
  const auto* b = reinterpret_cast<const std::uint8_t*>(file.data());
  std::vector<std::uint8_t> z;
  // Chunks start after the 8-byte signature; each is a 4-byte length, a 4-byte type, the data and
  // a 4-byte checksum.
  for (std::size_t pos = 8; pos + 8 <= file.size();) {
    const unsigned len = Be32(b + pos);
    const std::string type(file.data() + pos + 4, 4);
    const std::uint8_t* data = b + pos + 8;
    if (type == "IHDR") {
      pic.w = Be32(data);
      pic.h = Be32(data + 4);
      EXPECT_EQ(data[8], 8);   // bit depth
      EXPECT_EQ(data[9], 6);   // RGBA
      EXPECT_EQ(data[12], 0);  // no interlace
    } else if (type == "IDAT") {
      // The IDAT chunks are slices of a single zlib stream, so they are joined before inflating.
      z.insert(z.end(), data, data + len);
    }
    pos += 12 + len;
  }
  const std::size_t stride = std::size_t{pic.w} * 4;
  // Every row carries one leading filter byte: at 400 pixels that is 1601 bytes a row, of which
  // 1600 are pixels.
  std::vector<std::uint8_t> raw((stride + 1) * pic.h);
  uLongf rawLen = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &rawLen, z.data(), z.size()), Z_OK);
  pic.rgba.assign(stride * pic.h, 0);
  for (unsigned y = 0; y < pic.h; ++y) {
    const std::uint8_t* in = &raw[y * (stride + 1)];
    std::uint8_t* out = &pic.rgba[y * stride];
    const std::uint8_t* up = y > 0 ? out - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // Left, above and above-left bytes of the same channel, four bytes apart; neighbours beyond
      // the picture's edge count as 0.
      const int a = i >= 4 ? out[i - 4] : 0, bb = up ? up[i] : 0, c = (up && i >= 4) ? up[i - 4] : 0;
      int v = in[1 + i];
      switch (in[0]) {
        case 1: v += a; break;
        case 2: v += bb; break;
        case 3: v += (a + bb) / 2; break;
        // Paeth: takes the neighbour nearest to a + bb - c, ties going to left, then above. With a
        // = 10, bb = 20, c = 12, p is 18 and the distances are 8, 2 and 6, so 20 is added.
        case 4: {
          const int p = a + bb - c, pa = std::abs(p - a), pb = std::abs(p - bb), pc = std::abs(p - c);
          v += (pa <= pb && pa <= pc) ? a : (pb <= pc ? bb : c);
          break;
        }
        default: break;
      }
      // Filter sums wrap modulo 256: 250 + 10 is stored as 4.
      out[i] = static_cast<std::uint8_t>(v);
    }
  }
  return pic;
}

// A field with a curved edge and a round pond in it, and a red survey line.
Drawing Scene(const Point3d& at) {
  Drawing d;
  Shape field;
  field.kind = ShapeKind::Polygon;
  field.layer = "field";
  PolyArc outer;
  outer.Append({0, 0, 0}, 0, false);
  outer.Append({100, 0, 0}, 0, false);
  // A sagitta of 50 on a chord of 100 gives radius 50 about (50, 0), so the field reaches down to
  // y = -50.
  outer.Append({0, 0, 0}, 50.0, false);  // back along a half circle bowing left of west: south
  field.rings().push_back(outer);
  field.rings().push_back(CircleAsChain(Circle({50, -25, 0}, 10), 0));
  d.shapes.push_back(field);
  Shape line;
  line.kind = ShapeKind::Line;
  line.layer = "survey";
  line.arc() = Arc(0.0, Line(0, 20, 0, 100, 20, 0));
  d.shapes.push_back(line);
  // Moved only after it is built, so the same local probes serve at both places.
  for (auto& s : d.shapes) IoTest::Translate(s, at);
  return d;
}

TEST(Svg, RenderedPixelsShowTheShapes) {
  for (const Point3d& at : {Point3d(), IoTest::Grid}) {
    SCOPED_TRACE(at.X);
    const Drawing d = Scene(at);
    SvgOptions o;
    o.width = 400;
    // Opaque fill and pure layer colours let the probes compare channels exactly, without
    // blending.
    o.fillOpacity = 1.0;
    o.strokeWidth = 3.0;
    o.layerColours = {{"field", "#0000ff"}, {"survey", "#ff0000"}};
    const std::string svg = WriteSvg(d, o);
    const auto svgFile = IoTest::Scratch("scene.svg"), pngFile = IoTest::Scratch("scene.png");
    IoTest::WriteFile(svgFile, svg);
    ASSERT_EQ(IoTest::Run(std::string(KELLIB_IO_RSVG) + " -o " + IoTest::Quote(pngFile.string()) + " " +
                          IoTest::Quote(svgFile.string())),
              0);
    const Picture pic = DecodePng(IoTest::ReadFile(pngFile));
    const SvgView v = FitView(d, o);
    ASSERT_EQ(pic.w, 400u);
    // Probes are in scene coordinates; the view fitted from the same drawing and options turns
    // them into pixels.
    auto pixel = [&](double x, double y) { return pic.At(v.PixelX(x + at.X), v.PixelY(y + at.Y)); };
    // Distances from the arc's centre (50, 0) decide the field: (20, -20) is about 36 away, inside
    // 50, while (5, -45) is about 64 away, outside.
    const struct {
      double x, y;
      int r, g, b, a;  // -1: any
    } probes[] = {
        {50, -45, 0, 0, 255, 255},    // in the half disc, south of the chord
        {20, -20, 0, 0, 255, 255},
        {50, -25, -1, -1, -1, 0},     // the pond is a hole
        {50, 10, -1, -1, -1, 0},      // north of the chord: outside
        {5, -45, -1, -1, -1, 0},      // outside the arc, inside its box
        {50, 20, 255, 0, 0, 255},     // on the red line
    };
    for (const auto& p : probes) {
      SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
      const std::uint8_t* c = pixel(p.x, p.y);
      const int want[3] = {p.r, p.g, p.b};
      for (int k = 0; k < 3; ++k) {
        // Where the picture is transparent the colour means nothing, so only alpha is checked.
        if (want[k] < 0) continue;
        EXPECT_EQ(c[k], want[k]) << "channel " << k;
      }
      EXPECT_EQ(c[3], p.a);
    }
  }
}
#endif

TEST(Svg, LayerNamesAreEscaped) {
  Drawing d;
  Shape p;
  p.layer = "a<b>&\"c\"";
  d.shapes.push_back(p);
  const std::string svg = WriteSvg(d);
  EXPECT_NE(svg.find("data-layer=\"a&lt;b&gt;&amp;&quot;c&quot;\""), std::string::npos);
  SvgOptions tiny;
  tiny.width = 10;
  EXPECT_THROW(WriteSvg(d, tiny), FormatError);
}

// The x extent, 3.4e308, exceeds the largest double (about 1.8e308), so a plain max - min would
// become infinite and spoil the scale. The ends must still land 780 pixels apart.
TEST(Svg, ADrawingSpanningMostOfTheDoublesStillMapsToFinitePixels) {
  Drawing d;
  Shape line;
  line.kind = ShapeKind::Chain;
  line.chain().Append({-1.7e308, -1e308, 0}, 0.0, false);
  line.chain().Append({1.7e308, 1e308, 0}, 0.0, false);
  d.shapes.push_back(line);
  const std::string svg = WriteSvg(d);
  EXPECT_EQ(svg.find("nan"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("inf"), std::string::npos) << svg;
  EXPECT_NE(svg.find("M 10.000 "), std::string::npos) << svg;
  EXPECT_NE(svg.find("L 790.000 "), std::string::npos) << svg;
}

// The same two curves are written twice: as a circle element and path arcs by default, then with
// `linear` set, when neither may remain and line commands must take their place.
TEST(Svg, LinearDrawsArcsAndCirclesAsChords) {
  Drawing d;
  Shape circle;
  circle.kind = ShapeKind::Circle;
  circle.circle() = Circle({512345.678 + 5, 5432109.876 + 5, 0}, 5);
  Shape arc;
  arc.kind = ShapeKind::Arc;
  arc.arc() = Arc(-2.0, Line(512345.678, 5432109.876, 0, 512345.678 + 10, 5432109.876, 0));
  d.shapes = {circle, arc};
  SvgOptions o;
  const std::string exact = WriteSvg(d, o);
  EXPECT_NE(exact.find("<circle"), std::string::npos);
  EXPECT_NE(exact.find(" A "), std::string::npos);
  o.linear = 0.01;
  const std::string linear = WriteSvg(d, o);
  EXPECT_EQ(linear.find("<circle"), std::string::npos);
  EXPECT_EQ(linear.find(" A "), std::string::npos);
  EXPECT_GT(std::count(linear.begin(), linear.end(), 'L'), 20);
}

}  // namespace
