/*
 * Turns a drawing into SVG text in two passes. The first gathers the extents of the shapes and
 * derives a scale and a picture height from them. The second opens a group for each layer and
 * appends the elements of that layer's shapes to the same output string. Pixel positions come from
 * the fitted view, so the fit has to be finished before anything is drawn. With a linear tolerance
 * above 0 the shapes are turned into chords just before drawing, while the fit still uses the
 * shapes as given.
 */
#include <kellib/io/detail/CurveParts.h>
#include <kellib/io/Svg.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace KelLib::Io {

namespace {

// Arcs are sampled this many times for the extents (the view has a margin,
// so the bulge between samples does not matter).
constexpr int ExtentSamples = 16;

// Starts inverted, with the minima at plus infinity and the maxima at minus infinity, so the first
// point added sets both sides. If nothing is added, minX stays greater than maxX, which is how
// FitView recognises an empty drawing. The other initialisers read minX, so it must stay the first
// member.
struct Extents {
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
  void Add(double x, double y) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  void Add(const Point3d& p) { Add(p.X, p.Y); }
  // Vertices go in directly and curved segments are sampled in between. The samples run from 1 to
  // ExtentSamples - 1 because both ends of the arc are vertices already. The last vertex starts no
  // segment, hence the test on i + 1.
  void Add(const PolyArc& c) {
    for (unsigned i = 0; i < c.Length(); ++i) {
      Add(c[i]);
      if (i + 1 < c.Length() && c.CurvatureAt(i) != 0.0) {
        const Arc a = c.ArcAt(i);
        const double len = a.Length();
        for (int k = 1; k < ExtentSamples; ++k) Add(a.InterpolateDist(len * k / ExtentSamples));
      }
    }
  }
  void Add(const Shape& s) {
    switch (s.kind) {
      case ShapeKind::Point:
        if (!s.empty) Add(s.point);
        break;
      case ShapeKind::Circle:
        // Two opposite corners of the bounding square give a circle's exact extents without
        // sampling.
        Add(s.circle().Center().X - s.circle().Radius(), s.circle().Center().Y - s.circle().Radius());
        Add(s.circle().Center().X + s.circle().Radius(), s.circle().Center().Y + s.circle().Radius());
        break;
      default: {
        std::vector<PolyArc> chains;
        AppendChains(s, chains);
        for (const auto& c : chains) Add(c);
        for (const auto& p : s.parts())
          if (p.kind == ShapeKind::Point && !p.empty) Add(p.point);
      }
    }
  }
};

const char* const Palette[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                               "#8c564b", "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"};

// Makes text fit for an attribute value in either kind of quotes. The cast to unsigned char
// matters: where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
// be dropped as control characters.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Control characters are not allowed in XML 1.0 text.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

// Appends SVG elements for one shape at a time. It holds references to the view, the options and
// the output, so these must outlive it.
class Painter {
 public:
  Painter(const SvgView& v, const SvgOptions& o, std::string& out) : v_(v), o_(o), out_(out) {}

  void Shape(const Io::Shape& s) {
    switch (s.kind) {
      case ShapeKind::Point:
        if (!s.empty) Dot(s.point);
        break;
      case ShapeKind::Circle:
        out_ += "<circle";
        Attr("cx", v_.PixelX(s.circle().Center().X));
        Attr("cy", v_.PixelY(s.circle().Center().Y));
        Attr("r", s.circle().Radius() * v_.scale);
        out_ += "/>\n";
        break;
      case ShapeKind::Line:
      case ShapeKind::Arc:
        // A single line or arc is drawn as a chain of one segment, so Data is the one place that
        // writes arc commands.
        Path(PolyArc(s.arc()), false);
        break;
      case ShapeKind::Chain: Path(s.chain(), false); break;
      case ShapeKind::Polygon: {
        out_ += "<path fill-rule=\"evenodd\" fill=\"currentColor\"";
        Attr("fill-opacity", o_.fillOpacity);
        out_ += " d=\"";
        // The rings share one path element because the even-odd rule cuts holes only between
        // subpaths of the same path.
        for (const auto& r : s.rings()) {
          Data(r);
          out_ += "Z ";
        }
        out_ += "\"/>\n";
        break;
      }
      default:
        for (const auto& p : s.parts()) Shape(p);
    }
  }

 private:
  const SvgView& v_;
  const SvgOptions& o_;
  std::string& out_;

  void Num(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.3f", d);
    out_ += buf;
  }
  void Attr(const char* name, double d) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    Num(d);
    out_ += '"';
  }
  void XY(const Point3d& p) {
    Num(v_.PixelX(p.X));
    out_ += ' ';
    Num(v_.PixelY(p.Y));
    out_ += ' ';
  }
  void Dot(const Point3d& p) {
    out_ += "<circle fill=\"currentColor\"";
    Attr("cx", v_.PixelX(p.X));
    Attr("cy", v_.PixelY(p.Y));
    Attr("r", o_.pointRadius);
    out_ += "/>\n";
  }
  // Writes the path commands of one chain: a move to the first vertex, then a line or arc command
  // per segment. Vertex i ends segment i - 1, so the curvature is taken from there.
  void Data(const PolyArc& c) {
    for (unsigned i = 0; i < c.Length(); ++i) {
      if (i == 0) {
        out_ += "M ";
        XY(c[0]);
        continue;
      }
      const double k = c.CurvatureAt(i - 1);
      if (k == 0.0) {
        out_ += "L ";
        XY(c[i]);
        continue;
      }
      // Bowing left (k > 0) the arc turns clockwise, and the picture (y up)
      // shows it clockwise too: sweep flag 1 in the picture's y-down frame.
      const Arc a = c.ArcAt(i - 1);
      // The value from CurvatureAt is compared as a length, the height of the bow over the chord.
      // At half the chord the arc is a half circle; above that it is the larger part of the circle
      // and needs the large-arc flag. With a chord of 10, a bow of 3 gives flag 0 and a bow of 8
      // gives flag 1.
      const double halfChord = 0.5 * a.Length2d();
      out_ += "A ";
      Num(a.Radius() * v_.scale);
      out_ += ' ';
      Num(a.Radius() * v_.scale);
      // The leading 0 is the rotation of the ellipse axes, which has no effect when both radii are
      // equal; the second digit is the large-arc flag.
      out_ += std::fabs(k) > halfChord ? " 0 1 " : " 0 0 ";
      out_ += k > 0 ? "1 " : "0 ";
      XY(c[i]);
    }
  }
  void Path(const PolyArc& c, bool close) {
    if (c.Length() == 0) return;
    out_ += "<path fill=\"none\" d=\"";
    Data(c);
    if (close) out_ += 'Z';
    out_ += "\"/>\n";
  }
};

}  // namespace

SvgView FitView(const Drawing& drawing, const SvgOptions& o) {
  // Written as a negated comparison so that a NaN width or margin is refused too. A width of 20
  // with a margin of 10 leaves no room and throws.
  if (!(o.width > 2 * o.margin) || !std::isfinite(o.width))
    throw FormatError("SVG: the width must be larger than twice the margin");
  Extents e;
  for (const auto& s : drawing.shapes) e.Add(s);
  SvgView v;
  v.margin = o.margin;
  v.width = o.width;
  if (!(e.minX <= e.maxX)) {  // nothing to draw
    v.height = o.width;
    return v;
  }
  // Half extents, which stay finite for any finite drawing (see PixelX).
  const double halfDx = 0.5 * e.maxX - 0.5 * e.minX, halfDy = 0.5 * e.maxY - 0.5 * e.minY;
  // With the default width 800 and margin 10, a drawing of 200 by 100 has half extents 100 and 50.
  // The scale becomes 0.5 * 780 / 100 = 3.9 and the height 50 * 7.8 + 20 = 410.
  const double halfSpan = std::max(halfDx, halfDy);
  v.minX = e.minX;
  v.maxY = e.maxY;
  // A drawing narrower than it is tall keeps a square-ish picture: the
  // scale follows the larger side.
  v.scale = halfSpan > 0 ? 0.5 * (o.width - 2 * o.margin) / halfSpan : 1.0;
  // A drawing that is a single point has no span, so the scale is 1 and the height is just the two
  // margins.
  v.height = halfDy * (2.0 * v.scale) + 2 * o.margin;
  return v;
}

std::string WriteSvg(const Drawing& drawing, const SvgOptions& o) {
  const SvgView v = FitView(drawing, o);
  std::string out;
  char head[256];
  // The width and height attributes are rounded up to whole pixels, while the viewBox keeps the
  // fractions.
  std::snprintf(head, sizeof head,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                "viewBox=\"0 0 %.3f %.3f\">\n",
                std::ceil(v.width), std::ceil(v.height), v.width, v.height);
  out += head;
  // Layers in order of first appearance, each its own group.
  std::vector<std::string> layers;
  for (const auto& s : drawing.shapes)
    if (std::find(layers.begin(), layers.end(), s.layer) == layers.end()) layers.push_back(s.layer);
  // Moves on only for layers without a colour of their own, so named layers use up no palette
  // entry. After the last entry the palette starts again.
  std::size_t paletteIndex = 0;
  Painter painter(v, o, out);
  for (const auto& layer : layers) {
    const auto named = o.layerColours.find(layer);
    const std::string colour = named != o.layerColours.end()
                                   ? named->second
                                   : Palette[paletteIndex++ % (sizeof Palette / sizeof Palette[0])];
    char stroke[64];
    std::snprintf(stroke, sizeof stroke, "%.3f", o.strokeWidth);
    // The color attribute is what currentColor refers to in dots and polygon fills; lines take the
    // stroke. The group's fill of none keeps circles open.
    out += "<g data-layer=\"" + Escape(layer) + "\" color=\"" + Escape(colour) + "\" stroke=\"" +
           Escape(colour) + "\" stroke-width=\"" + stroke + "\" fill=\"none\" stroke-linejoin=\"round\">\n";
    // Shapes keep their drawing order within a layer, but a later layer is painted over an earlier
    // one even where its shapes come first in the drawing.
    for (const auto& s : drawing.shapes)
      if (s.layer != layer) continue;
      else if (o.linear > 0) painter.Shape(Linearized(s, o.linear));
      else painter.Shape(s);
    out += "</g>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace KelLib::Io
