/*
 * Converts between shapes and well-known text, one geometry at a time or one per line. The parser
 * is a recursive descent over a single position: a type name picks the branch, nested members
 * recurse, and point lists pass through a shared scratch vector on their way into chains. The
 * dimension is settled once for the whole text and marked on the tree at the end. The writer
 * appends to a caller's string and names curves wherever they occur, leaving linear members of
 * typed containers untagged so that the parser can read them back.
 */
#include <kellib/io/detail/CurveParts.h>
#include <kellib/io/Wkt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace KelLib::Io {

using detail::AppendCircular;
using detail::AppendLinear;

namespace {

// ---- reading -----------------------------------------------------------------

class WktParser {
 public:
  // Keeps a view of the text, which must outlive the parser. The position and the dimension are
  // never reset, so a parser serves for one Document call.
  explicit WktParser(std::string_view text) : s_(text) {}

  Shape Document() {
    Shape shape = Geometry(0);
    SkipSpace();
    if (pos_ != s_.size()) Fail("unexpected text after the geometry");
    return shape;
  }

 private:
  // Unset until the first Z tag or coordinate decides; from then on the whole text must agree,
  // across all parts of a collection.
  enum class Dim { Unset, XY, XYZ };

  std::string_view s_;
  std::size_t pos_ = 0;
  Dim dim_ = Dim::Unset;
  // Overwritten by each PointList call, so its points must be used before the next list is read.
  std::vector<Point3d> pts_;  // scratch for point lists

  [[noreturn]] void Fail(const std::string& what) const {
    throw FormatError("WKT: " + what + " at offset " + std::to_string(pos_));
  }

  void SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' ||
                                s_[pos_] == '\r'))
      ++pos_;
  }
  // Skips white space even when the answer is no, but leaves the character itself to Expect or
  // Accept.
  bool Peek(char c) {
    SkipSpace();
    return pos_ < s_.size() && s_[pos_] == c;
  }
  void Expect(char c) {
    if (!Peek(c)) Fail(std::string("expected '") + c + "'");
    ++pos_;
  }
  bool Accept(char c) {
    if (!Peek(c)) return false;
    ++pos_;
    return true;
  }
  // Reads letters in upper case, which makes the keywords independent of case. The cap of 32
  // letters is longer than any keyword compared here and keeps the words quoted in errors short.
  std::string Word() {
    SkipSpace();
    std::string w;
    while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_])) && w.size() < 32)
      w.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(s_[pos_++]))));
    return w;
  }
  bool IsWordAhead() {
    SkipSpace();
    return pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_]));
  }

  double Number() {
    SkipSpace();
    std::size_t p = pos_;
    // std::from_chars does not accept a leading plus sign, so it is stepped over here.
    if (p < s_.size() && s_[p] == '+') ++p;
    double v = 0;
    const auto [end, ec] = std::from_chars(s_.data() + p, s_.data() + s_.size(), v);
    if (ec == std::errc::result_out_of_range) {
      // The position moves to the number so that the offset points at it. The quoted part is cut
      // at 40 characters, as a number may have any number of digits.
      pos_ = p;
      Fail("the number \"" + std::string(s_.substr(p, std::min<std::size_t>(end - (s_.data() + p), 40))) +
           "\" is out of the range of a double");
    }
    if (ec != std::errc() || end == s_.data() + p) Fail("expected a number");
    pos_ = static_cast<std::size_t>(end - s_.data());
    // std::from_chars also reads words such as inf and nan, which must not get into a coordinate.
    if (!std::isfinite(v)) Fail("a coordinate is not a finite number");
    return v;
  }

  // The dimension tag after a type name: "", "Z", "M" or "ZM".
  void DimensionTag() {
    SkipSpace();
    // The word may belong to what follows. In POINT EMPTY the word read here is EMPTY, and it is
    // put back for the later Empty call to find.
    const std::size_t save = pos_;
    const std::string w = Word();
    if (w == "Z") {
      SetDim(Dim::XYZ);
    } else if (w == "M" || w == "ZM") {
      Fail("measures (M) are not supported");
    } else {
      pos_ = save;  // EMPTY or nothing
    }
  }
  // The first call fixes the dimension and later ones must match. LINESTRING (0 0, 1 1 1) fails at
  // the second point, and POINT Z (1 2) fails because the tag asked for a Z that the point lacks.
  void SetDim(Dim d) {
    if (dim_ == Dim::Unset) dim_ = d;
    else if (dim_ != d) Fail("coordinates of different dimensions in one geometry");
  }

  Point3d Coordinate() {
    Point3d p;
    p.X = Number();
    p.Y = Number();
    SkipSpace();
    // Anything but a comma or a closing parenthesis after Y is taken as a third number, so Z needs
    // no tag. At the end of the text the point counts as two-dimensional, and the caller's Expect
    // reports the missing parenthesis.
    if (pos_ < s_.size() && s_[pos_] != ',' && s_[pos_] != ')') {
      p.Z = Number();
      SetDim(Dim::XYZ);
      SkipSpace();
      if (pos_ < s_.size() && s_[pos_] != ',' && s_[pos_] != ')') Fail("measures (M) are not supported");
    } else {
      SetDim(Dim::XY);
    }
    return p;
  }

  // Consumes the word only if it is EMPTY; any other word is put back for the caller.
  bool Empty() {
    SkipSpace();
    const std::size_t save = pos_;
    if (Word() == "EMPTY") return true;
    pos_ = save;
    return false;
  }

  // "( x y, x y, ... )" into pts_.
  void PointList(bool allowEmpty) {
    // Clearing comes first so that EMPTY leaves no points behind, which is what callers test for
    // circular strings.
    pts_.clear();
    if (allowEmpty && Empty()) return;
    Expect('(');
    do {
      pts_.push_back(Coordinate());
    } while (Accept(','));
    Expect(')');
  }

  PolyArc LinearChain() {
    PointList(true);
    PolyArc chain;
    AppendLinear(chain, pts_);
    return chain;
  }

  // A curve inside a compound curve, curve polygon or multicurve: an
  // untagged linear string, or a tagged one.
  void CurveInto(PolyArc& chain, int depth, bool allowCompound) {
    if (Empty()) return;  // an empty member or ring, as the writer writes it
    // Without a name the member must be a bare point list. EMPTY has been ruled out just above, so
    // the list has to open with a parenthesis.
    if (!IsWordAhead()) {
      PointList(false);
      AppendLinear(chain, pts_);
      return;
    }
    const std::string w = Word();
    DimensionTag();
    if (w == "LINESTRING") {
      PointList(true);
      AppendLinear(chain, pts_);
    } else if (w == "CIRCULARSTRING") {
      PointList(true);
      if (!pts_.empty()) Circular(chain);
    } else if (w == "COMPOUNDCURVE" && allowCompound) {
      if (Empty()) return;
      Expect('(');
      do {
        // Passing false refuses a compound curve inside another one, so this recursion goes one
        // level deep at most.
        CurveInto(chain, depth + 1, false);
      } while (Accept(','));
      Expect(')');
    } else {
      Fail("unexpected " + (w.empty() ? std::string("text") : w) + " in a curve");
    }
  }
  // Throws the helper's message again through Fail, which adds the offset in the text.
  void Circular(PolyArc& chain) {
    try {
      AppendCircular(chain, pts_);
    } catch (const FormatError& e) {
      Fail(e.what());
    }
  }

  // Reads what follows the type name, or a whole member that has no name. Curved rings may be bare
  // lists, named curves or compound curves; plain rings are bare lists or EMPTY.
  void PolygonBody(Shape& s, bool curved, int depth) {
    s.kind = ShapeKind::Polygon;
    if (Empty()) return;
    Expect('(');
    do {
      PolyArc ring;
      if (curved) CurveInto(ring, depth, true);
      else {
        PointList(true);
        AppendLinear(ring, pts_);
      }
      s.rings().push_back(std::move(ring));
    } while (Accept(','));
    Expect(')');
  }

  // Reads a type name, the optional tag and the body, and calls itself for the members of a
  // collection. Other containers read their members directly, since these may come without a name.
  Shape Geometry(int depth) {
    if (depth > MaxNesting) Fail("geometries nested too deeply");
    Shape s;
    const std::size_t start = pos_;
    const std::string w = Word();
    DimensionTag();
    if (w == "POINT") {
      s.kind = ShapeKind::Point;
      if (Empty()) s.empty = true;
      else {
        Expect('(');
        s.point = Coordinate();
        Expect(')');
      }
    } else if (w == "LINESTRING") {
      s.kind = ShapeKind::Chain;
      s.chain() = LinearChain();
    } else if (w == "CIRCULARSTRING") {
      PointList(true);
      if (pts_.empty()) {
        s.kind = ShapeKind::Chain;
      } else {
        try {
          // Whatever is passed for the second argument, hasZ is set by MarkZ once the outermost
          // geometry is complete.
          s = detail::CircularShape(pts_, false);
        } catch (const FormatError& e) {
          Fail(e.what());
        }
      }
    } else if (w == "COMPOUNDCURVE") {
      s.kind = ShapeKind::Chain;
      if (!Empty()) {
        Expect('(');
        do {
          CurveInto(s.chain(), depth + 1, false);
        } while (Accept(','));
        Expect(')');
      }
    } else if (w == "POLYGON" || w == "CURVEPOLYGON") {
      PolygonBody(s, w == "CURVEPOLYGON", depth);
    } else if (w == "MULTIPOINT") {
      s.kind = ShapeKind::MultiPoint;
      if (!Empty()) {
        Expect('(');
        do {
          // The kind is not set here, so the part relies on the default kind of a new Shape.
          Shape p;
          // Points may be written with or without their own parentheses: (1 2), (3 4) and 1 2, 3 4
          // give the same parts. EMPTY stands without parentheses.
          const bool wrapped = Accept('(');
          if (!wrapped && Empty()) p.empty = true;
          else p.point = Coordinate();
          if (wrapped) Expect(')');
          s.parts().push_back(std::move(p));
        } while (Accept(','));
        Expect(')');
      }
    } else if (w == "MULTILINESTRING" || w == "MULTICURVE") {
      s.kind = ShapeKind::MultiChain;
      if (!Empty()) {
        Expect('(');
        do {
          Shape c;
          c.kind = ShapeKind::Chain;
          // Members of a multicurve may be named, compound or bare; those of a multilinestring are
          // bare lists or EMPTY.
          if (w == "MULTICURVE") CurveInto(c.chain(), depth + 1, true);
          else c.chain() = LinearChain();
          s.parts().push_back(std::move(c));
        } while (Accept(','));
        Expect(')');
      }
    } else if (w == "MULTIPOLYGON" || w == "MULTISURFACE") {
      s.kind = ShapeKind::MultiPolygon;
      if (!Empty()) {
        Expect('(');
        do {
          Shape p;
          bool curved = false;
          // This test must come before the one for a name, because EMPTY is a word as well and
          // would be refused as an unexpected type.
          if (w == "MULTISURFACE" && Empty()) {
            p.kind = ShapeKind::Polygon;  // an empty member
            s.parts().push_back(std::move(p));
            // In a do-while loop, continue goes to the condition, so the comma after an empty
            // member is still consumed.
            continue;
          }
          if (w == "MULTISURFACE" && IsWordAhead()) {
            const std::string t = Word();
            DimensionTag();
            if (t != "POLYGON" && t != "CURVEPOLYGON") Fail("unexpected " + t + " in a MULTISURFACE");
            curved = t == "CURVEPOLYGON";
          }
          // In a MULTISURFACE the rings go through CurveInto whatever the member is called, which
          // reads bare point lists as well as named curves.
          PolygonBody(p, curved || w == "MULTISURFACE", depth + 1);
          s.parts().push_back(std::move(p));
        } while (Accept(','));
        Expect(')');
      }
    } else if (w == "GEOMETRYCOLLECTION") {
      s.kind = ShapeKind::Collection;
      if (!Empty()) {
        Expect('(');
        do {
          s.parts().push_back(Geometry(depth + 1));
        } while (Accept(','));
        Expect(')');
      }
    } else {
      // The offset in the message should show where the type name was expected, not where reading
      // stopped.
      pos_ = start;
      Fail(w.empty() ? std::string("expected a geometry type") : "unknown geometry type " + w);
    }
    // Marking waits for the outermost level because a later part may be the first to settle the
    // dimension. In GEOMETRYCOLLECTION (POINT EMPTY, POINT (1 2 3)) it is still unset while the
    // first part is read.
    if (depth == 0) MarkZ(s, dim_ == Dim::XYZ);
    return s;
  }

  static void MarkZ(Shape& s, bool z) {
    s.hasZ = z;
    if (!std::as_const(s).parts().empty())  // only a multi-geometry has parts: nothing is made here
      for (auto& p : s.parts()) MarkZ(p, z);
  }
};

// ---- writing -----------------------------------------------------------------

class WktWriter {
 public:
  // Appends to the caller's string. z is used for the whole text, so tags and coordinates agree in
  // nested parts, as the parser demands.
  WktWriter(std::string& out, bool z) : out_(out), z_(z) {}

  void Geometry(const Shape& s) {
    switch (s.kind) {
      case ShapeKind::Point:
        Tag("POINT");
        if (s.empty) out_ += "EMPTY";
        else {
          out_ += '(';
          Coord(s.point);
          out_ += ')';
        }
        break;
      case ShapeKind::Line:
      case ShapeKind::Arc:
        if (s.arc().Curvature() != 0.0) {
          Tag("CIRCULARSTRING");
          Points({s.arc().Point1(), detail::WrittenMiddle(s.arc()), s.arc().Point2()});
        } else {
          Tag("LINESTRING");
          Points({s.arc().Point1(), s.arc().Point2()});
        }
        break;
      case ShapeKind::Circle:
        Tag("CIRCULARSTRING");
        Points(detail::CirclePoints(s.circle()));
        break;
      case ShapeKind::Chain: Chain(s.chain(), true); break;
      case ShapeKind::Polygon: Polygon(s, true); break;
      case ShapeKind::MultiPoint:
        Tag("MULTIPOINT");
        // Points in a list carry no type name, and an empty one is the bare word EMPTY, the form
        // the parser accepts between commas.
        List(s.parts(), [&](const Shape& p) {
          if (p.empty) out_ += "EMPTY";
          else {
            out_ += '(';
            Coord(p.point);
            out_ += ')';
          }
        });
        break;
      case ShapeKind::MultiChain: {
        const bool curved = detail::HasCurves(s);
        Tag(curved ? "MULTICURVE" : "MULTILINESTRING");
        // Passing false drops the name of linear members; Chain names the curved ones regardless.
        List(s.parts(), [&](const Shape& p) { Chain(p.chain(), false); });
        break;
      }
      case ShapeKind::MultiPolygon: {
        const bool curved = detail::HasCurves(s);
        Tag(curved ? "MULTISURFACE" : "MULTIPOLYGON");
        List(s.parts(), [&](const Shape& p) {
          // Within a multisurface a polygon with arcs is named CURVEPOLYGON, while one without
          // arcs is written as bare rings.
          if (curved && detail::HasCurves(p)) Polygon(p, true);
          else Polygon(p, false);
        });
        break;
      }
      case ShapeKind::Collection:
        Tag("GEOMETRYCOLLECTION");
        // Members of a collection can be of different kinds, so they are written in full with
        // their names.
        List(s.parts(), [&](const Shape& p) { Geometry(p); });
        break;
    }
  }

 private:
  std::string& out_;
  bool z_;

  // Ends with a space in both cases, so EMPTY or a parenthesis can follow directly.
  void Tag(const char* name) {
    out_ += name;
    out_ += z_ ? " Z " : " ";
  }
  // std::to_chars gives the shortest digits that read back as the same double, independent of the
  // locale. The longest such text has 24 characters, so it fits the buffer. No terminator is
  // written, hence the append up to r.ptr.
  void Number(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
  }
  void Coord(const Point3d& p) {
    Number(p.X);
    out_ += ' ';
    Number(p.Y);
    if (z_) {
      out_ += ' ';
      Number(p.Z);
    }
  }
  template <class Seq>
  void Points(const Seq& pts) {
    if (std::size(pts) == 0) {
      out_ += "EMPTY";
      return;
    }
    out_ += '(';
    bool first = true;
    for (const auto& p : pts) {
      if (!first) out_ += ", ";
      first = false;
      Coord(p);
    }
    out_ += ')';
  }
  // A braced list cannot be deduced by the template above, so this overload copies it into a
  // vector and passes it on.
  void Points(std::initializer_list<Point3d> pts) { Points(std::vector<Point3d>(pts)); }
  void ChainPoints(const PolyArc& c) {
    if (c.Length() == 0) {
      out_ += "EMPTY";
      return;
    }
    out_ += '(';
    for (unsigned i = 0; i < c.Length(); ++i) {
      if (i > 0) out_ += ", ";
      Coord(c[i]);
    }
    out_ += ')';
  }
  // Writes the parentheses and commas and leaves the text of a part to the function passed in,
  // which must write exactly one member.
  template <class F>
  void List(const std::vector<Shape>& parts, F each) {
    if (parts.empty()) {
      out_ += "EMPTY";
      return;
    }
    out_ += '(';
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) out_ += ", ";
      each(parts[i]);
    }
    out_ += ')';
  }


  // A chain; `tagged` writes the LINESTRING name of a standalone geometry
  // (inside containers linear strings go untagged; curves are always named).
  void Chain(const PolyArc& c, bool tagged) {
    if (!detail::HasCurves(c)) {
      if (tagged) Tag("LINESTRING");
      ChainPoints(c);
      return;
    }
    const auto runs = detail::Runs(c);
    // A single run in a chain with arcs is written as one circular string. A line followed by an
    // arc has two runs and takes the form COMPOUNDCURVE ((...), CIRCULARSTRING (...)).
    if (runs.size() == 1) {
      Tag("CIRCULARSTRING");
      Points(runs[0].points);
      return;
    }
    Tag("COMPOUNDCURVE");
    out_ += '(';
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (i > 0) out_ += ", ";
      if (runs[i].circular) Tag("CIRCULARSTRING");
      Points(runs[i].points);
    }
    out_ += ')';
  }

  // Without the tag it writes the rings alone, as a member of a multipolygon. The rings go through
  // Chain untagged, so an empty ring becomes EMPTY and a curved one is named.
  void Polygon(const Shape& p, bool tagged) {
    const bool curved = detail::HasCurves(p);
    if (tagged) Tag(curved ? "CURVEPOLYGON" : "POLYGON");
    if (p.rings().empty()) {
      out_ += "EMPTY";
      return;
    }
    out_ += '(';
    for (std::size_t i = 0; i < p.rings().size(); ++i) {
      if (i > 0) out_ += ", ";
      Chain(p.rings()[i], false);
    }
    out_ += ')';
  }
};

bool ShapeHasZ(const Shape& s) { return s.hasZ; }

}  // namespace

Shape ReadWkt(std::string_view text) { return WktParser(text).Document(); }

// Appends without clearing, which lets WriteWktLines collect many shapes in one string. The Z flag
// is read from the shape as given, not from its linearized form.
void WriteWkt(const Shape& shape, std::string& out, double linear) {
  if (linear > 0) {
    WktWriter(out, ShapeHasZ(shape)).Geometry(Linearized(shape, linear));
    return;
  }
  WktWriter(out, ShapeHasZ(shape)).Geometry(shape);
}

std::string WriteWkt(const Shape& shape, double linear) {
  std::string out;
  WriteWkt(shape, out, linear);
  return out;
}

Drawing ReadWktLines(std::string_view text) {
  Drawing d;
  std::size_t lineNo = 0, pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    ++lineNo;
    // A last line without a line break ends at the size of the text, so this steps past it and
    // ends the loop.
    pos = end + 1;
    const std::size_t first = line.find_first_not_of(" \t\r");
    // Blank lines and lines starting with # yield no shape, but they have been counted, so line
    // numbers in errors match the text.
    if (first == std::string_view::npos || line[first] == '#') continue;
    try {
      d.shapes.push_back(ReadWkt(line));
    } catch (const FormatError& e) {
      // The first bad line ends the reading and no partial drawing is returned. The offset in the
      // inner message counts from the start of that line.
      throw FormatError("line " + std::to_string(lineNo) + ": " + e.what());
    }
  }
  return d;
}

// One geometry per line in drawing order. Just the geometry goes out, so the layer of a shape is
// not kept in this form.
std::string WriteWktLines(const Drawing& drawing, double linear) {
  std::string out;
  for (const auto& s : drawing.shapes) {
    WriteWkt(s, out, linear);
    out += '\n';
  }
  return out;
}

}  // namespace KelLib::Io
