/*
 * Turns GeoJSON text into a Drawing and back. Reading takes three steps: a scan of the raw text
 * that bounds its nesting, the JSON parse, and a Reader that walks the tree, checks the members it
 * uses and fills the Drawing it holds by reference. The Reader's Z flag is shared state: it is
 * cleared before a top-level geometry and set by a position with three numbers. Writing uses one
 * Writer per shape, which strokes curves into chords and takes the size of a position, 2 or 3
 * numbers, from the shape's hasZ.
 */
#include <kellib/io/GeoJson.h>

#include <nlohmann/json.hpp>

#include <cmath>

namespace KelLib::Io {

using nlohmann::json;

namespace {

// Refuses deep nesting before the parser sees it (its values are trees
// whose depth follows the text).
void CheckNesting(std::string_view text) {
  // Counts open brackets outside strings, so {"a":"[["} reaches depth 1 only. Exactly
  // MaxJsonNesting levels pass and one more throws. Unbalanced closers can take the count below
  // zero; they are left for the parser to report.
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // A backslash hides the next character, so an escaped quote does not end the string.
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

// Fills the Drawing given at construction, which must outlive the Reader. Geometry builds a shape
// and may recurse, but shapes enter the Drawing only in AddGeometry, so an unknown or failing
// geometry leaves no half-built entry behind.
class Reader {
 public:
  explicit Reader(Drawing& d) : d_(d) {}

  void Top(const json& j) {
    const std::string type = TypeOf(j, "the document");
    if (type == "FeatureCollection") {
      const json& features = Member(j, "features", "a FeatureCollection");
      if (!features.is_array()) Fail("\"features\" must be an array");
      for (const json& f : features) Feature(f);
    } else if (type == "Feature") {
      Feature(j);
    } else {
      // A bare geometry has no properties, so its layer is empty. An unknown document type also
      // lands here and is counted as skipped.
      AddGeometry(j, "", 0);
    }
  }

 private:
  Drawing& d_;
  // True once a position of the current top-level geometry had three numbers.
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

  void Feature(const json& f) {
    // TypeOf also proves that f is an object, which the find calls below rely on. A
    // FeatureCollection inside "features" is refused here.
    if (TypeOf(f, "a feature") != "Feature") Fail("a member of \"features\" is not a Feature");
    std::string layer;
    const auto props = f.find("properties");
    if (props != f.end() && props->is_object()) {
      const auto l = props->find("layer");
      // A missing or non-string layer is not an error: the layer stays empty.
      if (l != props->end() && l->is_string()) layer = l->get<std::string>();
    }
    const auto g = f.find("geometry");
    if (g == f.end() || g->is_null()) {
      ++d_.skipped["Feature without geometry"];
      return;
    }
    AddGeometry(*g, layer, 0);
  }

  void AddGeometry(const json& g, const std::string& layer, int depth) {
    // Cleared here and not in Geometry, because the members of a collection share one answer: a
    // single position with three numbers marks the whole shape and all its parts.
    z_ = false;
    Shape s;
    if (!Geometry(g, s, depth)) return;
    s.layer = layer;
    Mark(s, z_);
    d_.shapes.push_back(std::move(s));
  }

  static void Mark(Shape& s, bool z) {
    s.hasZ = z;
    for (auto& p : s.parts) Mark(p, z);
  }

  Point3d Position(const json& c) {
    // An empty array fails here. Coordinates without numbers are accepted for the Point type only,
    // where Geometry tests for them before calling.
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
    // A second bound behind CheckNesting. Each nested collection costs two JSON levels, its object
    // and its "geometries" array, so 256 levels of text hold a depth of at most 127.
    if (depth > MaxJsonNesting) Fail("geometries nested too deeply");
    const std::string type = TypeOf(g, "a geometry");
    if (type == "Point") {
      s.kind = ShapeKind::Point;
      const json& c = Coordinates(g);
      if (c.empty()) s.empty = true;
      else s.point = Position(c);
    } else if (type == "LineString") {
      s.kind = ShapeKind::Chain;
      s.chain = Positions(Coordinates(g));
    } else if (type == "Polygon") {
      s.kind = ShapeKind::Polygon;
      s.rings = Rings(Coordinates(g));
    } else if (type == "MultiPoint") {
      s.kind = ShapeKind::MultiPoint;
      for (const json& c : Coordinates(g)) {
        // Keeps the default kind, which is Point.
        Shape p;
        p.point = Position(c);
        s.parts.push_back(std::move(p));
      }
    } else if (type == "MultiLineString") {
      s.kind = ShapeKind::MultiChain;
      for (const json& c : Coordinates(g)) {
        Shape p;
        p.kind = ShapeKind::Chain;
        p.chain = Positions(c);
        s.parts.push_back(std::move(p));
      }
    } else if (type == "MultiPolygon") {
      s.kind = ShapeKind::MultiPolygon;
      for (const json& c : Coordinates(g)) {
        Shape p;
        p.kind = ShapeKind::Polygon;
        p.rings = Rings(c);
        s.parts.push_back(std::move(p));
      }
    } else if (type == "GeometryCollection") {
      s.kind = ShapeKind::Collection;
      const json& gs = Member(g, "geometries", "a GeometryCollection");
      if (!gs.is_array()) Fail("\"geometries\" must be an array");
      for (const json& m : gs) {
        Shape p;
        // An unknown member is counted and left out while its siblings stay, so a collection can
        // end up with no parts.
        if (Geometry(m, p, depth + 1)) s.parts.push_back(std::move(p));
      }
    } else {
      ++d_.skipped[type];
      return false;
    }
    return true;
  }
};

// Builds the JSON value of one shape. The z flag is fixed for the whole shape, so parts are
// written with the outer shape's dimension, whatever their own hasZ says.
class Writer {
 public:
  Writer(double maxSagitta, bool z) : sagitta_(maxSagitta), z_(z) {}

  json Geometry(const Shape& s) const {
    switch (s.kind) {
      case ShapeKind::Point:
        // A braced list whose elements are all pairs starting with a string becomes a JSON object,
        // not an array of arrays; the returns below rely on this too.
        return {{"type", "Point"}, {"coordinates", s.empty ? json::array() : Position(s.point)}};
      case ShapeKind::Line:
      case ShapeKind::Arc:
        return Line(StrokeChain(PolyArc(s.arc), sagitta_));
      case ShapeKind::Circle:
        return Line(StrokeCircle(s.circle, s.circle.Center().Z, sagitta_));
      case ShapeKind::Chain: return Line(StrokeChain(s.chain, sagitta_));
      case ShapeKind::Polygon: return {{"type", "Polygon"}, {"coordinates", Rings(s)}};
      case ShapeKind::MultiPoint: {
        json c = json::array();
        for (const auto& p : s.parts) c.push_back(Position(p.point));
        return {{"type", "MultiPoint"}, {"coordinates", c}};
      }
      case ShapeKind::MultiChain: {
        json c = json::array();
        for (const auto& p : s.parts) c.push_back(Positions(StrokeChain(p.chain, sagitta_)));
        return {{"type", "MultiLineString"}, {"coordinates", c}};
      }
      case ShapeKind::MultiPolygon: {
        json c = json::array();
        for (const auto& p : s.parts) c.push_back(Rings(p));
        return {{"type", "MultiPolygon"}, {"coordinates", c}};
      }
      case ShapeKind::Collection: {
        json g = json::array();
        for (const auto& p : s.parts) g.push_back(Geometry(p));
        return {{"type", "GeometryCollection"}, {"geometries", g}};
      }
    }
    // Reached only for a value outside the enum, which gives JSON null.
    return nullptr;
  }

 private:
  double sagitta_;
  bool z_;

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
    for (const auto& ring : p.rings) r.push_back(Positions(StrokeChain(ring, sagitta_)));
    return r;
  }
};

}  // namespace

Drawing ReadGeoJson(std::string_view text) {
  CheckNesting(text);
  json j;
  try {
    j = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    // Callers then catch one type, FormatError, for bad JSON as well as for bad geometry.
    throw FormatError(std::string("GeoJSON: ") + e.what());
  }
  Drawing d;
  Reader(d).Top(j);
  return d;
}

std::string WriteGeoJson(const Drawing& drawing, double maxSagitta) {
  json features = json::array();
  for (const Shape& s : drawing.shapes) {
    json f = {{"type", "Feature"}, {"geometry", Writer(maxSagitta, s.hasZ).Geometry(s)}};
    // A shape without a layer still gets a "properties" member, an empty object, which ReadGeoJson
    // turns back into an empty layer.
    f["properties"] = s.layer.empty() ? json::object() : json{{"layer", s.layer}};
    features.push_back(std::move(f));
  }
  return json{{"type", "FeatureCollection"}, {"features", features}}.dump() + "\n";
}

}  // namespace KelLib::Io
