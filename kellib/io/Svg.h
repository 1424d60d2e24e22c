#pragma once
// A picture of any set of shapes, for looking at results: one group per
// layer with its own stroke colour, polygons filled (even-odd, so holes stay
// open), arcs as SVG arcs, circles as circles, y up, the view fitted to the
// shapes. Coordinates are written relative to the drawing's corner, so grid
// coordinates lose nothing to the renderer's single precision.
#include <kellib/io/Shape.h>

#include <map>
#include <string>

namespace KelLib::Io {

struct SvgOptions {
  double width = 800.0;        // picture width in pixels; the height follows
  double margin = 10.0;        // pixels around the shapes
  double strokeWidth = 1.5;    // pixels
  double fillOpacity = 0.25;   // of polygon fills
  double pointRadius = 3.0;    // pixels
  // > 0: arcs and circles drawn as chords within this sagitta (world units),
  // for renderers without arcs; 0 draws them as SVG arcs and circles.
  double linear = 0.0;
  // Colours by layer name (any SVG colour); other layers take the palette.
  std::map<std::string, std::string> layerColours;
};

// The fitted view: world plan coordinates to picture pixels.
struct SvgView {
  double minX = 0, maxY = 0, scale = 1, margin = 0;
  double width = 0, height = 0;
  // Halves first: a drawing spanning more than half the range of a double
  // still maps to finite pixels, and halving is exact, so the digits are
  // those of (x - minX) * scale everywhere else.
  double PixelX(double x) const noexcept { return margin + (0.5 * x - 0.5 * minX) * (2.0 * scale); }
  double PixelY(double y) const noexcept { return margin + (0.5 * maxY - 0.5 * y) * (2.0 * scale); }
};

SvgView FitView(const Drawing& drawing, const SvgOptions& options = {});
std::string WriteSvg(const Drawing& drawing, const SvgOptions& options = {});

}  // namespace KelLib::Io
