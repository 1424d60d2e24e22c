#include <kellib/io/Crs.h>
#include <kellib/io/GeoJson.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace KelLib::Io {

using nlohmann::json;

namespace {

// Refuses deep nesting before the parser sees it (its values are trees
// whose depth follows the text).
void CheckNesting(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > MaxJsonNesting)
        throw FormatError("GeoJSON: nested deeper than " + std::to_string(MaxJsonNesting) +
                          " levels at offset " + std::to_string(i));
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

// The largest integer a double holds exactly, and every one below it.
constexpr double ExactIntegers = 9007199254740992.0;  // 2^53

// The parser's DOM builder, keeping where and why parsing stopped so that
// the message is this module's own, with the position.
class PositionedDom : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  explicit PositionedDom(json& root) : json_sax_dom_parser(root, false) {}

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    failed = true;
    at = position;
    last = token;
    id = ex.id;
    what = ex.what();
    return false;
  }

  bool failed = false;
  std::size_t at = 0;
  std::string last, what;
  int id = 0;
};

// A token as text a terminal shows: printable ASCII kept, other bytes as \xNN.
std::string Printable(const std::string& token) {
  std::string out;
  for (unsigned char c : token.substr(0, 24)) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return token.size() > 24 ? out + "..." : out;
}

[[noreturn]] void ParseFailure(const PositionedDom& dom, std::string_view text) {
  // The parser counts characters read; the offending one is the last.
  const std::size_t offset = dom.at > 0 ? std::min(dom.at - 1, text.size()) : 0;
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') ++line, column = 1;
    else ++column;
  }
  struct Known {
    const char* library;
    const char* ours;
  };
  static const Known known[] = {
      {"ill-formed UTF-8", "invalid UTF-8 in a string"},
      {"control character", "a control character in a string (it must be escaped)"},
      {"surrogate", "a broken \\u escape (an unpaired surrogate) in a string"},
      {"'\\u' must be followed", "a broken \\u escape in a string"},
      {"forbidden character after backslash", "a broken escape in a string"},
      {"missing closing quote", "a string is not closed"},
      {"invalid number", "a malformed number"},
      {"invalid literal", "an unknown word (JSON knows true, false and null)"},
      {"unexpected end of input", "the text ends too early"},
      {"invalid BOM", "a broken byte order mark"},
  };
  std::string why;
  if (dom.id == 406) {
    why = "the number " + Printable(dom.last) + " is out of the range of a double";
  } else {
    for (const auto& k : known)
      if (dom.what.find(k.library) != std::string::npos) {
        why = k.ours;
        break;
      }
    if (why.empty())
      why = offset < text.size() ? "unexpected \"" + Printable(std::string(1, text[offset])) + "\"" : "not JSON";
  }
  throw FormatError("GeoJSON: " + why + " at byte " + std::to_string(offset) + " (line " + std::to_string(line) +
                    ", column " + std::to_string(column) + ")");
}

// "EPSG:N" from the legacy crs member's names (EPSG:N, urn:ogc:def:crs:EPSG::N,
// the OGC CRS84 URN); other names as they are.
std::string CrsName(const std::string& name) {
  const std::string urnEpsg = "urn:ogc:def:crs:EPSG:";
  if (name.rfind(urnEpsg, 0) == 0) {
    const std::size_t code = name.find_last_of(':');
    return "EPSG:" + name.substr(code + 1);
  }
  if (name == "urn:ogc:def:crs:OGC:1.3:CRS84" || name == "urn:ogc:def:crs:OGC::CRS84") return Wgs84LonLat;
  return name;
}

class Reader {
 public:
  explicit Reader(Drawing& d) : d_(d) {}

  void Top(const json& j) {
    const std::string type = TypeOf(j, "the document");
    Crs(j);
    if (type == "FeatureCollection") {
      const json& features = Member(j, "features", "a FeatureCollection");
      if (!features.is_array()) Fail("\"features\" must be an array");
      for (const json& f : features) Feature(f);
    } else if (type == "Feature") {
      Feature(j);
    } else {
      AddGeometry(j, "", 0);
    }
  }

 private:
  Drawing& d_;
  bool z_ = false;

  [[noreturn]] static void Fail(const std::string& what) { throw FormatError("GeoJSON: " + what); }

  static const json& Member(const json& j, const char* name, const char* where) {
    if (!j.is_object()) Fail(std::string(where) + " must be an object");
    const auto it = j.find(name);
    if (it == j.end()) Fail(std::string(where) + " has no \"" + name + "\"");
    return *it;
  }
  static std::string TypeOf(const json& j, const char* where) {
    const json& t = Member(j, "type", where);
    if (!t.is_string()) Fail(std::string("the \"type\" of ") + where + " must be a string");
    return t.get<std::string>();
  }

  // The crs member of GeoJSON before RFC 7946 ({"type": "name",
  // "properties": {"name": ...}}); the RFC's files have none.
  void Crs(const json& j) {
    const auto c = j.find("crs");
    if (c == j.end() || c->is_null()) return;
    const auto props = c->is_object() ? c->find("properties") : c->end();
    if (props == c->end() || !props->is_object() || !props->contains("name") || !(*props)["name"].is_string()) {
      ++d_.skipped["crs member without a name"];
      return;
    }
    d_.crs = CrsName((*props)["name"].get<std::string>());
  }

  void Property(const std::string& key, const json& v, Shape& s) {
    if (key == "layer" && v.is_string()) {
      s.layer = v.get<std::string>();
    } else if (v.is_string()) {
      s.attributes()[key] = v.get<std::string>();
    } else if (v.is_boolean()) {
      s.attributes()[key] = v.get<bool>();
    } else if (v.is_number_float()) {
      s.attributes()[key] = v.get<double>();
    } else if (v.is_number()) {
      // Integers a double cannot hold exactly are kept as their digits.
      const double d = v.get<double>();
      if (std::fabs(d) <= ExactIntegers) {
        s.attributes()[key] = d;
      } else {
        s.attributes()[key] = v.dump();
        d_.notes.push_back("GeoJSON: the property \"" + key + "\" = " + v.dump() +
                           " is larger than a double holds exactly; kept as text");
      }
    } else {
      ++d_.skipped[std::string("property of type ") + v.type_name()];
    }
  }

  void Feature(const json& f) {
    if (TypeOf(f, "a feature") != "Feature") Fail("a member of \"features\" is not a Feature");
    const auto g = f.find("geometry");
    if (g == f.end() || g->is_null()) {
      ++d_.skipped["Feature without geometry"];
      return;
    }
    Shape s;
    if (!Geometry(*g, s, 0)) return;
    const auto props = f.find("properties");
    if (props != f.end() && props->is_object())
      for (const auto& [key, v] : props->items()) Property(key, v, s);
    Add(std::move(s));
  }

  void AddGeometry(const json& g, const std::string& layer, int depth) {
    Shape s;
    if (!Geometry(g, s, depth)) return;
    s.layer = layer;
    Add(std::move(s));
  }

  void Add(Shape&& s) {
    Mark(s, z_);
    z_ = false;
    d_.shapes.push_back(std::move(s));
  }

  static void Mark(Shape& s, bool z) {
    s.hasZ = z;
    if (s.HasBody())  // a point has none, and gets none here
      for (auto& p : s.parts()) Mark(p, z);
  }

  Point3d Position(const json& c) {
    if (!c.is_array() || c.size() < 2 || c.size() > 3)
      Fail("a position must be an array of 2 or 3 numbers");
    Point3d p;
    double* out[3] = {&p.X, &p.Y, &p.Z};
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (!c[i].is_number()) Fail("a coordinate is not a number");
      *out[i] = c[i].get<double>();
      if (!std::isfinite(*out[i])) Fail("a coordinate is not a finite number");
    }
    if (c.size() == 3) z_ = true;
    return p;
  }
  PolyArc Positions(const json& c) {
    if (!c.is_array()) Fail("\"coordinates\" must be an array of positions");
    PolyArc chain;
    for (const json& p : c) chain.Append(Position(p), 0.0, false);
    return chain;
  }
  std::vector<PolyArc> Rings(const json& c) {
    if (!c.is_array()) Fail("polygon \"coordinates\" must be an array of rings");
    std::vector<PolyArc> rings;
    for (const json& r : c) rings.push_back(Positions(r));
    return rings;
  }
  static const json& Coordinates(const json& g) {
    const json& c = Member(g, "coordinates", "a geometry");
    if (!c.is_array()) Fail("\"coordinates\" must be an array");
    return c;
  }

  // False when the geometry type is unknown (counted as skipped).
  bool Geometry(const json& g, Shape& s, int depth) {
    if (depth > MaxJsonNesting) Fail("geometries nested too deeply");
    const std::string type = TypeOf(g, "a geometry");
    if (type == "Point") {
      s.kind = ShapeKind::Point;
      const json& c = Coordinates(g);
      if (c.empty()) s.empty = true;
      else s.point = Position(c);
    } else if (type == "LineString") {
      s.kind = ShapeKind::Chain;
      s.chain() = Positions(Coordinates(g));
    } else if (type == "Polygon") {
      s.kind = ShapeKind::Polygon;
      s.rings() = Rings(Coordinates(g));
    } else if (type == "MultiPoint") {
      s.kind = ShapeKind::MultiPoint;
      for (const json& c : Coordinates(g)) {
        Shape p;
        p.point = Position(c);
        s.parts().push_back(std::move(p));
      }
    } else if (type == "MultiLineString") {
      s.kind = ShapeKind::MultiChain;
      for (const json& c : Coordinates(g)) {
        Shape p;
        p.kind = ShapeKind::Chain;
        p.chain() = Positions(c);
        s.parts().push_back(std::move(p));
      }
    } else if (type == "MultiPolygon") {
      s.kind = ShapeKind::MultiPolygon;
      for (const json& c : Coordinates(g)) {
        Shape p;
        p.kind = ShapeKind::Polygon;
        p.rings() = Rings(c);
        s.parts().push_back(std::move(p));
      }
    } else if (type == "GeometryCollection") {
      s.kind = ShapeKind::Collection;
      const json& gs = Member(g, "geometries", "a GeometryCollection");
      if (!gs.is_array()) Fail("\"geometries\" must be an array");
      for (const json& m : gs) {
        Shape p;
        if (Geometry(m, p, depth + 1)) s.parts().push_back(std::move(p));
      }
    } else {
      ++d_.skipped[type];
      return false;
    }
    return true;
  }
};

class Writer {
 public:
  Writer(double maxSagitta, bool z, WriteReport* report) : sagitta_(maxSagitta), z_(z), report_(report) {}

  json Geometry(const Shape& s) const {
    switch (s.kind) {
      case ShapeKind::Point:
        return {{"type", "Point"}, {"coordinates", s.empty ? json::array() : Position(s.point)}};
      case ShapeKind::Line:
      case ShapeKind::Arc:
        return Line(StrokeChain(PolyArc(s.arc()), sagitta_));
      case ShapeKind::Circle:
        return Line(StrokeCircle(s.circle(), s.circle().Center().Z, sagitta_));
      case ShapeKind::Chain: return Line(StrokeChain(s.chain(), sagitta_));
      case ShapeKind::Polygon: return {{"type", "Polygon"}, {"coordinates", Rings(s)}};
      case ShapeKind::MultiPoint: {
        // A position cannot be empty: an empty point of a multipoint has no
        // coordinates to keep and is dropped, with a note (never [0, 0]).
        json c = json::array();
        std::size_t dropped = 0;
        for (const auto& p : s.parts()) {
          if (p.empty) ++dropped;
          else c.push_back(Position(p.point));
        }
        if (dropped > 0 && report_ != nullptr)
          report_->notes.push_back("GeoJSON: " + std::to_string(dropped) +
                                   " empty point(s) of a MULTIPOINT dropped (a GeoJSON position cannot be empty)");
        return {{"type", "MultiPoint"}, {"coordinates", c}};
      }
      case ShapeKind::MultiChain: {
        json c = json::array();
        for (const auto& p : s.parts()) c.push_back(Positions(StrokeChain(p.chain(), sagitta_)));
        return {{"type", "MultiLineString"}, {"coordinates", c}};
      }
      case ShapeKind::MultiPolygon: {
        json c = json::array();
        for (const auto& p : s.parts()) c.push_back(Rings(p));
        return {{"type", "MultiPolygon"}, {"coordinates", c}};
      }
      case ShapeKind::Collection: {
        json g = json::array();
        for (const auto& p : s.parts()) g.push_back(Geometry(p));
        return {{"type", "GeometryCollection"}, {"geometries", g}};
      }
    }
    return nullptr;
  }

 private:
  double sagitta_;
  bool z_;
  WriteReport* report_;

  json Position(const Point3d& p) const {
    return z_ ? json::array({p.X, p.Y, p.Z}) : json::array({p.X, p.Y});
  }
  json Positions(const PolyArc& c) const {
    json a = json::array();
    for (unsigned i = 0; i < c.Length(); ++i) a.push_back(Position(c[i]));
    return a;
  }
  json Line(const PolyArc& c) const { return {{"type", "LineString"}, {"coordinates", Positions(c)}}; }
  json Rings(const Shape& p) const {
    json r = json::array();
    for (const auto& ring : p.rings()) r.push_back(Positions(StrokeChain(ring, sagitta_)));
    return r;
  }
};

}  // namespace

Drawing ReadGeoJson(std::string_view text) {
  CheckNesting(text);
  json j;
  PositionedDom dom(j);
  const bool ok = json::sax_parse(text.begin(), text.end(), &dom);
  if (!ok || dom.failed) ParseFailure(dom, text);
  Drawing d;
  Reader(d).Top(j);
  return d;
}

namespace {
json Properties(const Shape& s) {
  json p = json::object();
  for (const auto& [key, value] : s.attributes()) {
    if (const auto* number = std::get_if<double>(&value)) {
      if (!std::isfinite(*number)) throw FormatError("GeoJSON: the attribute \"" + key + "\" is not a finite number");
      p[key] = *number;
    } else if (const auto* flag = std::get_if<bool>(&value)) {
      p[key] = *flag;
    } else {
      p[key] = std::get<std::string>(value);
    }
  }
  if (!s.layer.empty()) p["layer"] = s.layer;  // the layer wins over an attribute of that name
  return p;
}

std::string WriteFeatures(const Drawing& drawing, double maxSagitta, WriteReport* report) {
  json features = json::array();
  for (const Shape& s : drawing.shapes) {
    json f = {{"type", "Feature"}, {"geometry", Writer(maxSagitta, s.hasZ, report).Geometry(s)}};
    f["properties"] = Properties(s);
    features.push_back(std::move(f));
  }
  try {
    return json{{"type", "FeatureCollection"}, {"features", features}}.dump() + "\n";
  } catch (const json::exception&) {
    throw FormatError("GeoJSON: a layer or attribute text is not valid UTF-8");
  }
}
}  // namespace

std::string WriteGeoJson(const Drawing& drawing, double maxSagitta, WriteReport* report) {
  if (drawing.crs.empty()) {
    if (report != nullptr)
      report->notes.push_back(
          "GeoJSON: the coordinates are written as they are, not as WGS 84 longitude/latitude: the drawing's "
          "coordinate reference system is not known (give it, for example --crs EPSG:N)");
    return WriteFeatures(drawing, maxSagitta, report);
  }
  const Drawing lonLat = Reproject(drawing, Wgs84LonLat, maxSagitta);
  if (report != nullptr && drawing.crs != Wgs84LonLat) report->notes.push_back("GeoJSON: " + lonLat.notes.back());
  return WriteFeatures(lonLat, maxSagitta, report);
}

}  // namespace KelLib::Io
