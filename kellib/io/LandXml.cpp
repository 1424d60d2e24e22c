#include <kellib/io/detail/CurveParts.h>
#include <kellib/io/LandXml.h>

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace KelLib::Io {

namespace {

// Spirals longer than this many chords are refused (a tolerance far below
// the coordinates' rounding would fill memory).
constexpr double MaxSpiralChords = 1.0e6;
// Simpson steps per chord when integrating a spiral's heading.
constexpr int SimpsonSteps = 16;

[[noreturn]] void Fail(const std::string& what) { throw FormatError("LandXML: " + what); }

bool Named(const pugi::xml_node& n, const char* name) {
  // Element names may carry a namespace prefix.
  const char* full = n.name();
  const char* colon = std::strrchr(full, ':');
  return std::strcmp(colon ? colon + 1 : full, name) == 0;
}

pugi::xml_node Child(const pugi::xml_node& n, const char* name) {
  for (pugi::xml_node c : n.children())
    if (Named(c, name)) return c;
  return {};
}

// "northing easting [elevation]" -> a point (X easting, Y northing).
Point3d ParsePoint(const pugi::xml_node& n, const char* what) {
  if (!n) Fail(std::string("a ") + what + " point is missing");
  const std::string_view t = n.child_value();
  double v[3] = {0, 0, 0};
  int count = 0;
  std::size_t pos = 0;
  while (pos < t.size()) {
    while (pos < t.size() && std::isspace(static_cast<unsigned char>(t[pos]))) ++pos;
    if (pos >= t.size()) break;
    if (count == 3) Fail(std::string("a ") + what + " point has more than 3 numbers");
    const auto [end, ec] = std::from_chars(t.data() + pos, t.data() + t.size(), v[count]);
    if (ec != std::errc() || !std::isfinite(v[count]))
      Fail(std::string("a ") + what + " point holds \"" + std::string(t.substr(0, 40)) + "\", not 2 or 3 finite numbers");
    pos = static_cast<std::size_t>(end - t.data());
    ++count;
  }
  if (count < 2) Fail(std::string("a ") + what + " point needs northing and easting");
  return {v[1], v[0], v[2]};
}

double Attribute(const pugi::xml_node& n, const char* name, double fallback) {
  const pugi::xml_attribute a = n.attribute(name);
  if (!a) return fallback;
  const std::string_view t = a.value();
  if (t == "INF" || t == "inf" || t == "Infinity") return INFINITY;
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || std::isnan(v)) Fail(std::string("attribute ") + name + " is not a number");
  return v;
}

class Reader {
 public:
  Reader(Drawing& d, double tol) : d_(d), tol_(tol) {
    if (!(tol > 0) || !std::isfinite(tol)) Fail("the spiral tolerance must be a positive number");
  }

  PolyArc Geometry(const pugi::xml_node& coordGeom, const std::string& owner) {
    PolyArc chain;
    for (pugi::xml_node e : coordGeom.children()) {
      if (e.type() != pugi::node_element) continue;
      if (Named(e, "Line")) {
        Join(chain, ParsePoint(Child(e, "Start"), "Line Start"));
        chain.Append(ParsePoint(Child(e, "End"), "Line End"), 0.0, false);
      } else if (Named(e, "Curve")) {
        Curve(chain, e);
      } else if (Named(e, "Spiral")) {
        Spiral(chain, e, owner);
      } else {
        ++d_.skipped[std::string("CoordGeom ") + e.name()];
      }
    }
    return chain;
  }

 private:
  Drawing& d_;
  double tol_;

  static void Join(PolyArc& chain, const Point3d& p) {
    if (chain.Length() == 0 || !(chain[chain.Length() - 1] == p)) chain.Append(p, 0.0, false);
  }

  void Curve(PolyArc& chain, const pugi::xml_node& e) {
    const Point3d s = ParsePoint(Child(e, "Start"), "Curve Start");
    const Point3d c = ParsePoint(Child(e, "Center"), "Curve Center");
    const Point3d t = ParsePoint(Child(e, "End"), "Curve End");
    const std::string rot = e.attribute("rot").value();
    if (rot != "cw" && rot != "ccw") Fail("a Curve needs rot=\"cw\" or rot=\"ccw\"");
    Join(chain, s);
    const double bx = t.X - s.X, by = t.Y - s.Y, len = std::hypot(bx, by);
    const double r = std::hypot(s.X - c.X, s.Y - c.Y);
    if (!(len > 0) || !(r > 0)) Fail("a Curve needs distinct Start, End and Center");
    const double h = 0.5 * len;
    const double d = (bx * (c.Y - s.Y) - by * (c.X - s.X)) / len;  // centre's side, + left
    // A counterclockwise curve bows to the right of its chord; the short
    // arc has the centre on the other side. h^2 / (r + |d|) avoids the
    // cancellation of r - |d| for flat curves.
    double sagitta;
    if (rot == "ccw") sagitta = -(d >= 0 ? h * h / (r + d) : r - d);
    else sagitta = d <= 0 ? h * h / (r - d) : r + d;
    chain.Append(t, sagitta, false);
  }

  void Spiral(PolyArc& chain, const pugi::xml_node& e, const std::string& owner) {
    const Point3d s = ParsePoint(Child(e, "Start"), "Spiral Start");
    const Point3d pi = ParsePoint(Child(e, "PI"), "Spiral PI");
    const Point3d t = ParsePoint(Child(e, "End"), "Spiral End");
    const double length = Attribute(e, "length", NAN);
    const double r0 = Attribute(e, "radiusStart", INFINITY), r1 = Attribute(e, "radiusEnd", INFINITY);
    const std::string rot = e.attribute("rot").value();
    if (!(length > 0) || !std::isfinite(length)) Fail("a Spiral needs a positive length");
    if (rot != "cw" && rot != "ccw") Fail("a Spiral needs rot=\"cw\" or rot=\"ccw\"");
    if (!(r0 > 0) || !(r1 > 0)) Fail("a Spiral needs positive radii (INF for straight)");
    const double sign = rot == "ccw" ? 1.0 : -1.0;
    const double k0 = sign / r0, k1 = sign / r1;  // 1/INF = 0
    const double kMax = std::max(std::fabs(k0), std::fabs(k1));
    // A chord of length h on curvature k strays k h^2 / 8 from the curve.
    const double chords = std::max(1.0, std::ceil(length * std::sqrt(kMax / (8.0 * tol_))));
    if (!(chords <= MaxSpiralChords)) Fail("a Spiral would need more than a million chords");
    const unsigned n = static_cast<unsigned>(chords);
    const double theta0 = std::atan2(pi.Y - s.Y, pi.X - s.X);
    auto heading = [&](double u) { return theta0 + k0 * u + (k1 - k0) * u * u / (2.0 * length); };
    Join(chain, s);
    double x = s.X, y = s.Y;
    const double step = length / n, sub = step / SimpsonSteps;
    for (unsigned i = 0; i < n; ++i) {
      for (int j = 0; j < SimpsonSteps; ++j) {
        const double u = i * step + j * sub;
        const double a = heading(u), m = heading(u + 0.5 * sub), b = heading(u + sub);
        x += sub / 6.0 * (std::cos(a) + 4 * std::cos(m) + std::cos(b));
        y += sub / 6.0 * (std::sin(a) + 4 * std::sin(m) + std::sin(b));
      }
      const double z = s.Z + (t.Z - s.Z) * (i + 1.0) / n;
      if (i + 1 < n) chain.Append({x, y, z}, 0.0, false);
    }
    chain.Append(t, 0.0, false);  // the file's end point, not the integrated one
    char note[256];
    std::snprintf(note, sizeof note,
                  "spiral of length %.3f in %s stroked into %u chords within %g; the integrated end "
                  "misses the given End by %.6f",
                  length, owner.c_str(), n, tol_, std::hypot(x - t.X, y - t.Y));
    d_.notes.push_back(note);
  }
};

}  // namespace

Drawing ReadLandXml(std::string_view text, double spiralTolerance) {
  pugi::xml_document doc;
  const pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
  if (!r) Fail(std::string(r.description()) + " at offset " + std::to_string(r.offset));
  const pugi::xml_node root = doc.document_element();
  if (!Named(root, "LandXML")) Fail("the root element is not LandXML");
  Drawing d;
  Reader reader(d, spiralTolerance);
  for (pugi::xml_node group : root.children()) {
    const bool alignments = Named(group, "Alignments"), parcels = Named(group, "Parcels");
    if (!alignments && !parcels) continue;
    for (pugi::xml_node item : group.children()) {
      if (!Named(item, alignments ? "Alignment" : "Parcel")) continue;
      const std::string name = item.attribute("name").value();
      const pugi::xml_node geom = Child(item, "CoordGeom");
      if (!geom) {
        ++d.skipped[std::string(alignments ? "Alignment" : "Parcel") + " without CoordGeom"];
        continue;
      }
      Shape s;
      s.layer = name;
      PolyArc chain = reader.Geometry(geom, (alignments ? "alignment " : "parcel ") + name);
      for (unsigned i = 0; i < chain.Length(); ++i) s.hasZ = s.hasZ || chain[i].Z != 0;
      if (alignments) {
        s.kind = ShapeKind::Chain;
        s.chain = std::move(chain);
      } else {
        s.kind = ShapeKind::Polygon;
        if (chain.Length() > 0 && !(chain[chain.Length() - 1] == chain[0])) chain.Append(chain[0], 0.0, false);
        s.rings.push_back(std::move(chain));
      }
      d.shapes.push_back(std::move(s));
    }
  }
  return d;
}

namespace {
std::string PointText(const Point3d& p, bool z) {
  char buf[128];
  if (z) std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g", p.Y, p.X, p.Z);
  else std::snprintf(buf, sizeof buf, "%.17g %.17g", p.Y, p.X);
  return buf;
}

void WriteGeometry(pugi::xml_node parent, const PolyArc& c, bool z) {
  pugi::xml_node g = parent.append_child("CoordGeom");
  for (unsigned i = 0; i + 1 < c.Length(); ++i) {
    const double k = c.CurvatureAt(i);
    pugi::xml_node e = g.append_child(k == 0.0 ? "Line" : "Curve");
    if (k != 0.0) {
      const Arc a = c.ArcAt(i);
      e.append_attribute("rot") = k < 0 ? "ccw" : "cw";
      e.append_attribute("radius") = a.Radius();
      e.append_child("Start").text() = PointText(c[i], z).c_str();
      e.append_child("Center").text() = PointText(a.Center(), false).c_str();
      e.append_child("End").text() = PointText(c[i + 1], z).c_str();
    } else {
      e.append_child("Start").text() = PointText(c[i], z).c_str();
      e.append_child("End").text() = PointText(c[i + 1], z).c_str();
    }
  }
}
}  // namespace

std::string WriteLandXml(const Drawing& drawing) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("LandXML");
  root.append_attribute("xmlns") = "http://www.landxml.org/schema/LandXML-1.2";
  root.append_attribute("version") = "1.2";
  pugi::xml_node alignments = root.append_child("Alignments");
  pugi::xml_node parcels = root.append_child("Parcels");
  unsigned count = 0;
  for (const Shape& s : drawing.shapes) {
    ++count;
    const std::string name = s.layer.empty() ? "shape " + std::to_string(count) : s.layer;
    if (s.kind == ShapeKind::Chain) {
      pugi::xml_node a = alignments.append_child("Alignment");
      a.append_attribute("name") = name.c_str();
      a.append_attribute("length") = s.chain.GeomLength();
      a.append_attribute("staStart") = 0.0;
      WriteGeometry(a, s.chain, s.hasZ);
    } else if (s.kind == ShapeKind::Polygon && !s.rings.empty()) {
      pugi::xml_node p = parcels.append_child("Parcel");
      p.append_attribute("name") = name.c_str();
      WriteGeometry(p, s.rings[0], s.hasZ);
    } else {
      throw FormatError(std::string("LandXML: a ") + KindName(s.kind) + " has no LandXML geometry here");
    }
  }
  std::ostringstream out;
  doc.save(out, "  ");
  return out.str();
}

}  // namespace KelLib::Io
