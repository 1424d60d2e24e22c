// The format writers on shapes built from arbitrary bytes: points, lines,
// arcs, circles, polylines and polyarcs, polygons, multi-geometries and
// collections, in plan and in 3-D, with any coordinates (grid values, huge,
// tiny, negative zero, NaN, infinities). Every format with a writer is
// written (WKT, WKB, GeoJSON, LandXML, SVG) and what has a reader is read
// back. DXF is not written here: the DXF reader has targets of its own.
//
// A writer may refuse with FormatError; nothing else may escape. The shape
// constructors and the writers take non-finite coordinates; only the
// readers refuse them, so such shapes may fail to read back (FormatError)
// but must not crash. A finite shape must read back, and what the format
// keeps must come back as written: vertices bit for bit in WKT, WKB and
// GeoJSON (linear shapes there: arcs are stroked) and LandXML, arcs as arcs
// in WKT, WKB and LandXML with their sagittas recomputed from the written
// middle point or centre, layers in GeoJSON and LandXML.
#include <FuzzInput.h>
#include <kellib/io/GeoJson.h>
#include <kellib/io/LandXml.h>
#include <kellib/io/Svg.h>
#include <kellib/io/Wkb.h>
#include <kellib/io/Wkt.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kellib_fuzz::Check;
using kellib_fuzz::Fail;
using kellib_fuzz::FuzzInput;
using KelLib::Arc;
using KelLib::Circle;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PolyArc;
using namespace KelLib::Io;

constexpr double Eps = std::numeric_limits<double>::epsilon();

// ---- building shapes --------------------------------------------------------------

class Builder {
 public:
  explicit Builder(FuzzInput& in) : in_(in) {}

  Shape Top() {
    z_ = in_.Byte() % 2 == 1;
    Shape s = Any(0);
    SetZ(s, z_);
    s.layer = Layer();
    return s;
  }

 private:
  FuzzInput& in_;
  bool z_ = false;
  Point3d previous_;

  Point3d Next() {
    previous_.X = in_.Coordinate(previous_.X);
    previous_.Y = in_.Coordinate(previous_.Y);
    // A plan shape has no heights: its writers drop them.
    previous_.Z = z_ ? in_.Coordinate(previous_.Z) : 0.0;
    return previous_;
  }

  double Curvature() {
    switch (in_.Byte() % 8) {
      case 0:
      case 1: return 0.0;
      case 2: return static_cast<double>(in_.Int(-40, 40)) * 0.25;
      case 3: return static_cast<double>(in_.Int(-1000, 1000)) * 1e-6;  // flat road curves
      case 4: return static_cast<double>(in_.Int(-1000, 1000)) * 1e-12;
      default: return in_.Coordinate(1.0);
    }
  }

  PolyArc Chain(bool curves) {
    PolyArc c;
    const auto n = in_.Int(0, 12);
    for (std::int64_t i = 0; i < n; ++i) {
      const Point3d p = Next();  // before the curvature: the same bytes give the same chain everywhere
      c.Append(p, curves ? Curvature() : 0.0, false);
    }
    if (n > 2 && in_.Byte() % 2 == 0) c.Append(c[0], curves ? Curvature() : 0.0, false);
    return c;
  }

  Shape Point() {
    Shape s;
    s.kind = ShapeKind::Point;
    if (in_.Byte() % 8 == 0) s.empty = true;
    else s.point = Next();
    return s;
  }

  Shape ChainShape() {
    Shape s;
    s.kind = ShapeKind::Chain;
    s.chain() = Chain(in_.Byte() % 2 == 1);
    return s;
  }

  Shape PolygonShape() {
    Shape s;
    s.kind = ShapeKind::Polygon;
    const bool curves = in_.Byte() % 2 == 1;
    const auto rings = in_.Int(0, 3);
    for (std::int64_t i = 0; i < rings; ++i) s.rings().push_back(Chain(curves));
    return s;
  }

  Shape Any(int depth) {
    Shape s;
    switch (in_.Byte() % (depth < 3 ? 10 : 6)) {
      case 0: return Point();
      case 1: {
        s.kind = ShapeKind::Line;
        const Point3d a = Next();
        s.arc() = Arc(0.0, Line(a, Next()));
        return s;
      }
      case 2: {
        s.kind = ShapeKind::Arc;
        const Point3d a = Next();
        const Point3d b = Next();
        s.arc() = Arc(Curvature(), Line(a, b));
        return s;
      }
      case 3: {
        s.kind = ShapeKind::Circle;
        const Point3d c = Next();
        s.circle() = Circle(c, std::fabs(in_.Coordinate(1.0)));
        return s;
      }
      case 4: return ChainShape();
      case 5: return PolygonShape();
      default: break;
    }
    // Multi-geometries and collections.
    const ShapeKind kinds[] = {ShapeKind::MultiPoint, ShapeKind::MultiChain, ShapeKind::MultiPolygon,
                               ShapeKind::Collection};
    s.kind = kinds[in_.Byte() % 4];
    const auto n = in_.Int(0, 4);
    for (std::int64_t i = 0; i < n; ++i) {
      switch (s.kind) {
        case ShapeKind::MultiPoint: s.parts().push_back(Point()); break;
        case ShapeKind::MultiChain: s.parts().push_back(ChainShape()); break;
        case ShapeKind::MultiPolygon: s.parts().push_back(PolygonShape()); break;
        default: s.parts().push_back(Any(depth + 1));
      }
    }
    return s;
  }

  // Layer names with the characters XML and JSON escape, and UTF-8 (text
  // that is not UTF-8 is refused by the GeoJSON writer with a FormatError;
  // what the other writers make of it is not checked here).
  std::string Layer() {
    static const char* const pieces[] = {"", "road", "lot 7", "<&>", "\"q'", "Stra\xc3\x9f\x65", "\t"};
    std::string layer;
    const auto n = in_.Int(0, 3);
    for (std::int64_t i = 0; i < n; ++i) layer += pieces[in_.Byte() % (sizeof pieces / sizeof pieces[0])];
    return layer;
  }

  static void SetZ(Shape& s, bool z) {
    s.hasZ = z;
    for (auto& p : s.parts()) SetZ(p, z);
  }
};

// ---- what the shapes hold -------------------------------------------------------------

bool Finite(const Point3d& p) { return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z); }

bool Finite(const PolyArc& c) {
  for (unsigned i = 0; i < c.Length(); ++i) {
    if (!Finite(c[i])) return false;
    if (i + 1 < c.Length() && !std::isfinite(c.CurvatureAt(i))) return false;
  }
  return true;
}

bool Finite(const Shape& s) {
  switch (s.kind) {
    case ShapeKind::Point: return s.empty || Finite(s.point);
    case ShapeKind::Line:
    case ShapeKind::Arc: return Finite(PolyArc(s.arc()));
    case ShapeKind::Circle: return Finite(s.circle().Center()) && std::isfinite(s.circle().Radius());
    case ShapeKind::Chain: return Finite(s.chain());
    case ShapeKind::Polygon:
      return std::all_of(s.rings().begin(), s.rings().end(), [](const PolyArc& r) { return Finite(r); });
    default:
      return std::all_of(s.parts().begin(), s.parts().end(), [](const Shape& p) { return Finite(p); });
  }
}

bool HasCurves(const PolyArc& c) {
  for (unsigned i = 0; i + 1 < c.Length(); ++i)
    if (c.CurvatureAt(i) != 0.0) return true;
  return false;
}

// Arcs and circles anywhere (GeoJSON strokes them).
bool HasCurves(const Shape& s) {
  switch (s.kind) {
    case ShapeKind::Point:
    case ShapeKind::Line: return false;
    case ShapeKind::Arc: return s.arc().Curvature() != 0.0;
    case ShapeKind::Circle: return true;
    case ShapeKind::Chain: return HasCurves(s.chain());
    case ShapeKind::Polygon:
      return std::any_of(s.rings().begin(), s.rings().end(), [](const PolyArc& r) { return HasCurves(r); });
    default:
      return std::any_of(s.parts().begin(), s.parts().end(), [](const Shape& p) { return HasCurves(p); });
  }
}

// Positions a linear writer emits (GeoJSON marks Z from them).
std::size_t Positions(const Shape& s) {
  switch (s.kind) {
    case ShapeKind::Point: return s.empty ? 0 : 1;
    case ShapeKind::Line:
    case ShapeKind::Arc: return 2;
    case ShapeKind::Circle: return 4;
    case ShapeKind::Chain: return s.chain().Length();
    case ShapeKind::Polygon: {
      std::size_t n = 0;
      for (const auto& r : s.rings()) n += r.Length();
      return n;
    }
    default: {
      std::size_t n = 0;
      for (const auto& p : s.parts()) n += Positions(p);
      return n;
    }
  }
}

// ---- comparing what was written with what was read -----------------------------------------

// Coordinates compare as numbers (negative zero equals zero), as the
// format tests compare them.
bool Same(const Point3d& a, const Point3d& b, bool z) {
  return a.X == b.X && a.Y == b.Y && (!z || a.Z == b.Z);
}

double Magnitude(const Arc& a) {
  return std::max({std::fabs(a.X1), std::fabs(a.Y1), std::fabs(a.X2), std::fabs(a.Y2)});
}

// A sagitta recomputed from a written middle point or centre: straight
// stays straight exactly; a curve keeps its value within the rounding of the
// point it came from, checked where the coordinates are moderate (up to
// 1e8) and the arc is not nearly a whole circle on a vanishing chord, where
// a rounded point pins no sagitta.
void CheckSagitta(const Arc& written, double read, const char* what) {
  const double s = written.Curvature();
  if (s == 0.0) {
    Check(read == 0.0, what);
    return;
  }
  const double h = 0.5 * written.Length2d();
  const double m = Magnitude(written);
  if (!(h > 0) || !(m <= 1e8) || !(std::fabs(s) <= 1e8)) return;
  const double scale = std::max({1.0, m, std::fabs(s)});
  if (h < 1e-6 * scale) return;
  Check(std::fabs(read - s) <= 1e-9 * scale, what);
}

// An arc whose ends lie within the coincidence tolerance of each other in
// plan while its middle point does not (nearly a full circle) is read back
// as two arcs through that middle point.
unsigned NearlyClosedArcs(const PolyArc& c) {
  unsigned n = 0;
  for (unsigned i = 0; i + 1 < c.Length(); ++i) {
    const Arc a = c.ArcAt(i);
    // The reader measures the written middle point's distance from the
    // start; near the tolerance either answer may come: counted as a maybe.
    const double h = 0.5 * a.Length2d();
    if (a.Curvature() != 0.0 && a.Length2d() < KelLib::CoincidenceTolerance &&
        !(std::hypot(h, a.Curvature()) < 0.5 * KelLib::CoincidenceTolerance))
      ++n;
  }
  return n;
}

void CheckChain(const PolyArc& written, const PolyArc& read, bool z, bool arcs, const char* what) {
  if (const unsigned split = arcs ? NearlyClosedArcs(written) : 0; split > 0) {
    // The middle points are the writer's own: only the count is known here.
    Check(read.Length() >= written.Length() && read.Length() <= written.Length() + split, what);
    return;
  }
  Check(read.Length() == written.Length(), what);
  for (unsigned i = 0; i < written.Length(); ++i) {
    Check(Same(written[i], read[i], z), what);
    if (arcs && i + 1 < written.Length()) CheckSagitta(written.ArcAt(i), read.CurvatureAt(i), what);
  }
}

// What a reader gives for a written shape: every kind, lines and arcs as
// one-segment chains. `arcs` for WKT and WKB, which keep arcs and circles;
// GeoJSON strokes them and is checked on linear shapes only.
void CheckShape(const Shape& w, const Shape& r, bool z, bool arcs, const char* what) {
  switch (w.kind) {
    case ShapeKind::Point:
      Check(r.kind == ShapeKind::Point && r.empty == w.empty, what);
      if (!w.empty) Check(Same(w.point, r.point, z), what);
      return;
    case ShapeKind::Line:
    case ShapeKind::Arc:
      Check(r.kind == ShapeKind::Chain, what);
      CheckChain(PolyArc(w.arc()), r.chain(), z, arcs, what);
      return;
    case ShapeKind::Circle: {
      if (!arcs) Fail("a circle among the linear shapes");
      // Written as the points east, west, east of the centre; read back as
      // the circle on that diameter, so centre and radius are rounded once.
      const Point3d c = w.circle().Center();
      const double r0 = w.circle().Radius();
      if (!(c.X + r0 > c.X - r0) || !std::isfinite(c.X + r0) || !std::isfinite(c.X - r0)) return;
      Check(r.kind == ShapeKind::Circle, what);
      const double tol = 4 * Eps * (std::fabs(c.X) + r0);
      Check(std::fabs(r.circle().Center().X - c.X) <= tol && r.circle().Center().Y == c.Y, what);
      Check(!z || r.circle().Center().Z == c.Z, what);
      Check(std::fabs(r.circle().Radius() - r0) <= tol, what);
      return;
    }
    case ShapeKind::Chain:
      Check(r.kind == ShapeKind::Chain, what);
      CheckChain(w.chain(), r.chain(), z, arcs, what);
      return;
    case ShapeKind::Polygon:
      Check(r.kind == ShapeKind::Polygon && r.rings().size() == w.rings().size(), what);
      for (std::size_t i = 0; i < w.rings().size(); ++i) CheckChain(w.rings()[i], r.rings()[i], z, arcs, what);
      return;
    default: {
      // GeoJSON has no empty position: an empty point of a MultiPoint is
      // left out (with a note), the others keep their order.
      std::vector<const Shape*> kept;
      for (const Shape& p : w.parts())
        if (arcs || w.kind != ShapeKind::MultiPoint || !p.empty) kept.push_back(&p);
      Check(r.kind == w.kind && r.parts().size() == kept.size(), what);
      for (std::size_t i = 0; i < kept.size(); ++i) CheckShape(*kept[i], r.parts()[i], z, arcs, what);
    }
  }
}

// A refusal where the shapes must read back: the reader's message too.
[[noreturn]] void Refused(const char* what, const FormatError& e) {
  std::fprintf(stderr, "%s\n", e.what());
  Fail(what);
}

// ---- the formats -----------------------------------------------------------------------

void WellKnown(const Shape& s, bool finite) {
  // WKT and WKB write the same points; one of them failing to write is a
  // refusal of the shape.
  std::string text;
  std::vector<std::uint8_t> bytes;
  try {
    text = WriteWkt(s);
    bytes = WriteWkb(s);
  } catch (const FormatError&) {
    return;
  }
  // The points the writers compute for curves can overflow near the range
  // of a double; they refuse the shape then, so whatever they wrote of a
  // finite shape must read.
  const bool readable = finite;
  try {
    const Shape back = ReadWkt(text);
    if (finite) CheckShape(s, back, s.hasZ, true, "WKT read back a different shape");
  } catch (const FormatError& e) {
    if (readable) Refused("WKT: the reader refuses the writer's text of a finite shape", e);
  }
  try {
    const Shape back = ReadWkb(bytes);
    if (finite) CheckShape(s, back, s.hasZ, true, "WKB read back a different shape");
  } catch (const FormatError& e) {
    if (readable) Refused("WKB: the reader refuses the writer's bytes of a finite shape", e);
  }
}

// A sagitta for stroking: a fixed share of the largest radius, so that no
// arc needs more than a few hundred chords.
double StrokeSagitta(const std::vector<Shape>& shapes) {
  double r = 0;
  std::vector<PolyArc> chains;
  for (const auto& s : shapes) {
    if (s.kind == ShapeKind::Circle) r = std::max(r, s.circle().Radius());
    AppendChains(s, chains);
  }
  for (const auto& c : chains)
    for (unsigned i = 0; i + 1 < c.Length(); ++i)
      if (c.CurvatureAt(i) != 0.0) r = std::max(r, c.ArcAt(i).Radius());
  const double sagitta = 1e-4 * r;
  return sagitta > 0 && std::isfinite(sagitta) ? sagitta : 0.01;
}

void GeoJson(const Drawing& d, bool finite) {
  std::string text;
  try {
    text = WriteGeoJson(d, StrokeSagitta(d.shapes));
  } catch (const FormatError&) {
    return;
  }
  Drawing back;
  try {
    back = ReadGeoJson(text);
  } catch (const FormatError& e) {
    // The writer refuses what is not finite: whatever it wrote must read.
    Refused("GeoJSON: the reader refuses the writer's text", e);
  }
  if (!finite) return;
  Check(back.shapes.size() == d.shapes.size(), "GeoJSON read back a different number of shapes");
  for (std::size_t i = 0; i < d.shapes.size(); ++i) {
    const Shape& w = d.shapes[i];
    const Shape& r = back.shapes[i];
    Check(r.layer == w.layer, "GeoJSON read back a different layer");
    if (Positions(w) > 0) Check(r.hasZ == w.hasZ, "GeoJSON read back a different dimension");
    if (!HasCurves(w)) CheckShape(w, r, w.hasZ, false, "GeoJSON read back a different shape");
  }
}

// LandXML keeps chains (as alignments) and the outer rings of polygons (as
// parcels), segment by segment: a chain of fewer than two vertices has no
// segment (the writer skips it), and a parcel comes back closed.
// A Curve is written by its centre: an arc without one of its own (a
// curvature below Arc::CentreCurvature, or ends that coincide in plan)
// comes back straight.
PolyArc LandXmlChain(const Shape& s) {
  PolyArc c = s.kind == ShapeKind::Chain ? s.chain() : s.rings()[0];
  if (c.Length() < 2) return PolyArc();
  // A ring is closed by a closing segment, or exactly where its end lies
  // within the tolerance of its start.
  if (s.kind == ShapeKind::Polygon) {
    const Point3d& end = c[c.Length() - 1];
    if (std::hypot(end.X - c[0].X, end.Y - c[0].Y) < KelLib::CoincidenceTolerance) c[c.Length() - 1] = c[0];
    else c.Append(c[0], 0.0, false);
  }
  for (unsigned i = 0; i + 1 < c.Length(); ++i)
    if (std::fabs(c.CurvatureAt(i)) < Arc::CentreCurvature || c.ArcAt(i).Length2d() == 0.0)
      c.SetCurvatureAt(i, 0.0);
  return c;
}

void LandXml(const Drawing& all) {
  Drawing d;
  bool finite = true;
  for (const auto& s : all.shapes) {
    // A chain without a segment is skip-counted by the writer, not written.
    // Holes are loops after the boundary, checked by the format tests.
    if ((s.kind == ShapeKind::Chain || (s.kind == ShapeKind::Polygon && s.rings().size() == 1)) &&
        LandXmlChain(s).Length() >= 2) {
      d.shapes.push_back(s);
      finite = finite && Finite(s);
    }
  }
  std::string text;
  try {
    text = WriteLandXml(d);
  } catch (const FormatError&) {
    return;
  }
  Drawing back;
  try {
    back = ReadLandXml(text);
  } catch (const FormatError& e) {
    if (finite) Refused("LandXML: the reader refuses the writer's text of finite shapes", e);
    return;
  }
  if (!finite) return;
  Check(back.shapes.size() == d.shapes.size(), "LandXML read back a different number of shapes");
  // The file holds one group per kind (alignments, parcels) in the order
  // the kinds first appear; unnamed shapes are named by their place.
  std::vector<ShapeKind> kinds;
  for (const auto& s : d.shapes)
    if (std::find(kinds.begin(), kinds.end(), s.kind) == kinds.end()) kinds.push_back(s.kind);
  std::vector<std::size_t> order;
  for (const ShapeKind kind : kinds)
    for (std::size_t i = 0; i < d.shapes.size(); ++i)
      if (d.shapes[i].kind == kind) order.push_back(i);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t i = order[k];
    const Shape& w = d.shapes[i];
    const Shape& r = back.shapes[k];
    const char* what = "LandXML read back a different shape";
    const std::string name = w.layer.empty() ? "shape " + std::to_string(i + 1) : w.layer;
    Check(r.layer == name, "LandXML read back a different name");
    Check(r.kind == w.kind, what);
    const PolyArc expected = LandXmlChain(w);
    Check(r.kind == ShapeKind::Chain || r.rings().size() == 1, what);
    const PolyArc& got = r.kind == ShapeKind::Chain ? r.chain() : r.rings()[0];
    bool heights = false;
    for (unsigned v = 0; v < expected.Length(); ++v) heights = heights || expected[v].Z != 0;
    Check(r.hasZ == heights, "LandXML read back a different dimension");
    CheckChain(expected, got, true, true, what);
  }
}

void Svg(const Drawing& d) {
  try {
    const std::string svg = WriteSvg(d);
    Check(svg.size() >= 7 && svg.compare(svg.size() - 7, 7, "</svg>\n") == 0, "SVG: the picture is not closed");
  } catch (const FormatError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  Drawing d;
  const auto n = in.Int(1, 4);
  for (std::int64_t i = 0; i < n; ++i) d.shapes.push_back(Builder(in).Top());
  bool finite = true;
  for (const auto& s : d.shapes) {
    const bool f = Finite(s);
    finite = finite && f;
    WellKnown(s, f);
  }
  GeoJson(d, finite);
  LandXml(d);
  Svg(d);
  return 0;
}
