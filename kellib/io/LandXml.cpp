/*
 * Converts between LandXML text and a Drawing. Reading parses the XML with pugixml, walks the
 * groups under the root and turns each CoordGeom into chains of straight and arc segments, with
 * spirals stroked into chords; the parcel, alignment or point code then makes a shape of the
 * result. Writing goes the other way: a Writer sorts shapes into groups and emits their segments
 * as Line or Curve elements. Elements passed over are counted and doubtful geometry is noted,
 * while malformed input ends the read with a FormatError. One Reader must serve a whole document,
 * because its spiral chord count runs across all groups.
 */
#include <kellib/io/detail/CurveParts.h>
#include <kellib/io/LandXml.h>

#include <kellib/GeomEnts/Tolerances.h>

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace KelLib::Io {

namespace {

// Simpson steps per chord when integrating a spiral's heading.
constexpr int SimpsonSteps = 16;

[[noreturn]] void Fail(const std::string& what) { throw FormatError("LandXML: " + what); }

bool Named(const pugi::xml_node& n, const char* name) {
  // Element names may carry a namespace prefix.
  const char* full = n.name();
  // The last colon ends the prefix, so "lx:Curve" is compared as "Curve" and an unprefixed name is
  // compared whole.
  const char* colon = std::strrchr(full, ':');
  return std::strcmp(colon ? colon + 1 : full, name) == 0;
}

std::string LocalName(const pugi::xml_node& n) {
  const char* full = n.name();
  const char* colon = std::strrchr(full, ':');
  return colon ? colon + 1 : full;
}

// Gives the first match in document order. When there is none the returned node is null and tests
// false, which ParsePoint and ReadItems rely on to detect a missing element.
pugi::xml_node Child(const pugi::xml_node& n, const char* name) {
  for (pugi::xml_node c : n.children())
    if (Named(c, name)) return c;
  return {};
}

std::string Number(double v) {
  // XML Schema's spelling: a finite chain near the range of a double can
  // have a length that overflows, and "inf" is no xs:double.
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  // to_chars without a precision gives the shortest text that reads back as the same double, in
  // any locale. The longest such text, like "-1.7976931348623157e+308", has 24 characters, so 32
  // are enough.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Reads one number at pos and moves pos just past it. from_chars does not skip white space, so the
// caller must have done so. It does accept "inf" and "nan", which is why the result is tested for
// being finite as well.
double ParseNumber(std::string_view t, std::size_t& pos, const std::string& what) {
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data() + pos, t.data() + t.size(), v);
  if (ec == std::errc::result_out_of_range)
    Fail(what + " holds \"" + std::string(t.substr(pos, std::min<std::size_t>(40, end - (t.data() + pos)))) +
         "\", a number out of the range of a double");
  if (ec != std::errc() || !std::isfinite(v))
    Fail(what + " holds \"" + std::string(t.substr(0, 40)) + "\", not 2 or 3 finite numbers");
  pos = static_cast<std::size_t>(end - t.data());
  return v;
}

// "northing easting [elevation]" -> a point (X easting, Y northing); `count`
// receives how many numbers there were.
Point3d ParseText(std::string_view t, const std::string& what, int* count = nullptr) {
  // The third value stays 0 when the text gives no elevation; only the count tells "5 7" from "5 7
  // 0".
  double v[3] = {0, 0, 0};
  int n = 0;
  std::size_t pos = 0;
  while (pos < t.size()) {
    while (pos < t.size() && std::isspace(static_cast<unsigned char>(t[pos]))) ++pos;
    if (pos >= t.size()) break;
    // Tested before the store, so a fourth number raises an error instead of being written past
    // the array.
    if (n == 3) Fail(what + " has more than 3 numbers");
    v[n++] = ParseNumber(t, pos, what);
  }
  if (n < 2) Fail(what + " needs northing and easting");
  if (count) *count = n;
  // The text holds northing first: "200 100 5" becomes X 100, Y 200, Z 5. PointText makes the same
  // swap when writing.
  return {v[1], v[0], v[2]};
}

// Takes the null node that Child returns for an absent element and turns it into an error naming
// the point, so callers can pass the lookup straight in.
Point3d ParsePoint(const pugi::xml_node& n, const char* what) {
  if (!n) Fail(std::string("a ") + what + " point is missing");
  return ParseText(n.child_value(), std::string("a ") + what + " point");
}

// The fallback stands in only for an absent attribute; one that is present but empty or not
// numeric is an error. Infinity is let through because a spiral's radius uses it for a straight
// end, so callers that need a finite value must test for it themselves.
double Attribute(const pugi::xml_node& n, const char* name, double fallback) {
  const pugi::xml_attribute a = n.attribute(name);
  if (!a) return fallback;
  const std::string_view t = a.value();
  if (t == "INF" || t == "inf" || t == "Infinity") return INFINITY;
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec == std::errc::result_out_of_range) Fail(std::string("attribute ") + name + " is out of the range of a double");
  if (ec != std::errc() || std::isnan(v)) Fail(std::string("attribute ") + name + " is not a number");
  return v;
}

// Distance in plan only. Two points that differ just in elevation have a gap of 0, so a jump in
// height neither splits a chain nor opens a ring.
double PlanGap(const Point3d& a, const Point3d& b) { return std::hypot(b.X - a.X, b.Y - a.Y); }

// Builds chains from CoordGeom elements. It keeps a reference to the Drawing for notes and skip
// counts, so the Drawing must outlive it.
class Reader {
 public:
  Reader(Drawing& d, const ReadOptions& o) : d_(d), tol_(o.spiralTolerance), maxChords_(o.maxChords) {
    // Written as a negated comparison so that NaN is refused too; the tolerance is later a divisor
    // in the chord count.
    if (!(tol_ > 0) || !std::isfinite(tol_)) Fail("the spiral tolerance must be a positive number");
  }

  // The pieces of a CoordGeom: a new piece wherever an element does not
  // start where the one before it ends. `owner` names the element for
  // messages ("alignment Main St"); stations count from staStart.
  std::vector<PolyArc> Geometry(const pugi::xml_node& coordGeom, const std::string& owner, double staStart,
                                bool stations) {
    // Starts with one empty piece so that back() is valid from the first element on; it is removed
    // at the end if nothing was added.
    std::vector<PolyArc> pieces(1);
    double before = staStart;  // the station where the current piece starts
    for (pugi::xml_node e : coordGeom.children()) {
      if (e.type() != pugi::node_element) continue;
      const bool line = Named(e, "Line"), curve = Named(e, "Curve"), spiral = Named(e, "Spiral");
      if (!line && !curve && !spiral) {
        ++d_.skipped[std::string("CoordGeom ") + LocalName(e)];
        continue;
      }
      const Point3d start = ParsePoint(Child(e, "Start"), line ? "Line Start" : curve ? "Curve Start" : "Spiral Start");
      PolyArc& last = pieces.back();
      // Holds for all but the first element read: once a piece has its first element it has
      // vertices, and the next Start is measured against the last of them.
      if (last.Length() > 0) {
        const double gap = PlanGap(last[last.Length() - 1], start);
        if (!(gap < CoincidenceTolerance)) {
          // Advances by the drawn length only, not by the gap. With staStart 100 and a first piece
          // 50 long, the gap is reported at station 150, and the next piece counts on from 150.
          before += last.GeomLength();
          char note[160];
          std::snprintf(note, sizeof note, ": a gap of %.4f m %s %.4f; read as separate pieces, not bridged", gap,
                        stations ? "at station" : "after", before);
          d_.notes.push_back(owner + note);
          pieces.emplace_back();
        }
      }
      // Fetched again because emplace_back may have moved the vector's storage, which leaves the
      // reference taken above dangling.
      PolyArc& chain = pieces.back();
      // Only a new piece takes the element's own Start. An element that continues a piece begins
      // at the vertex already there, so a difference below the tolerance leaves no tiny extra
      // segment.
      if (chain.Length() == 0) chain.Append(start, 0.0, false);
      if (line) chain.Append(ParsePoint(Child(e, "End"), "Line End"), 0.0, false);
      else if (curve) Curve(chain, e, start);
      else Spiral(chain, e, start, owner);
    }
    // A CoordGeom with no Line, Curve or Spiral gives an empty result, which ReadItems counts as
    // skipped.
    if (pieces.back().Length() == 0) pieces.pop_back();
    return pieces;
  }

 private:
  Drawing& d_;
  double tol_;
  std::size_t maxChords_;
  std::size_t chords_ = 0;  // spiral chords made so far in this file

  // Appends the End with the sagitta that bends the segment arriving at it. The radius attribute
  // is not read: Start, End, Center and rot settle the arc.
  static void Curve(PolyArc& chain, const pugi::xml_node& e, const Point3d& s) {
    const Point3d c = ParsePoint(Child(e, "Center"), "Curve Center");
    const Point3d t = ParsePoint(Child(e, "End"), "Curve End");
    const std::string rot = e.attribute("rot").value();
    if (rot != "cw" && rot != "ccw") Fail("a Curve needs rot=\"cw\" or rot=\"ccw\"");
    // Equal Start and End leave the sweep undetermined, so a full circle given as one Curve is
    // refused.
    if (!(PlanGap(s, t) > 0) || !(PlanGap(s, c) > 0)) Fail("a Curve needs distinct Start, End and Center");
    // The sagitta is worked out from the chain's last vertex, not from the element's Start, since
    // that vertex is where the stored segment really begins.
    chain.Append(t, detail::SagittaFromCentre(chain[chain.Length() - 1], t, c, rot == "cw"), false);
  }

  // Strokes a clothoid, whose curvature runs linearly from the start value to the end value along
  // its length. The heading is then a quadratic in the distance, and the position is the integral
  // of its cosine and sine, found numerically.
  void Spiral(PolyArc& chain, const pugi::xml_node& e, const Point3d& s, const std::string& owner) {
    const Point3d pi = ParsePoint(Child(e, "PI"), "Spiral PI");
    const Point3d t = ParsePoint(Child(e, "End"), "Spiral End");
    // A missing length becomes NaN, which fails the positive test below, so absence needs no check
    // of its own. A missing radius counts as infinite, meaning straight.
    const double length = Attribute(e, "length", NAN);
    const double r0 = Attribute(e, "radiusStart", INFINITY), r1 = Attribute(e, "radiusEnd", INFINITY);
    const std::string rot = e.attribute("rot").value();
    if (!(length > 0) || !std::isfinite(length)) Fail("a Spiral needs a positive length");
    if (rot != "cw" && rot != "ccw") Fail("a Spiral needs rot=\"cw\" or rot=\"ccw\"");
    if (!(r0 > 0) || !(r1 > 0)) Fail("a Spiral needs positive radii (INF for straight)");
    // With X east and Y north a growing heading turns left, so ccw is positive here. The sagittas
    // have the opposite sign: Segments writes a negative one as ccw.
    const double sign = rot == "ccw" ? 1.0 : -1.0;
    const double k0 = sign / r0, k1 = sign / r1;  // 1/INF = 0
    // The tighter end sets the chord length for the whole spiral. For length 100, radii INF and
    // 200 and tolerance 0.001, the count is 100 * sqrt(0.005 / 0.008) = 79.06, rounded up to 80;
    // chords of 1.25 then stray about 0.00098. With both ends straight the count is 1.
    const double kMax = std::max(std::fabs(k0), std::fabs(k1));
    // A chord of length h on curvature k strays k h^2 / 8 from the curve.
    const double chords = std::max(1.0, std::ceil(length * std::sqrt(kMax / (8.0 * tol_))));
    // Counted before any is made: the bound holds time and memory.
    if (!(chords <= static_cast<double>(maxChords_ - chords_)))
      Fail("the spirals of this file need more than " + std::to_string(maxChords_) +
           " chords in all (reached at a spiral of length " + Number(length) + " in " + owner +
           "); the limit is raised with --max-chords N (ReadOptions::maxChords)");
    const unsigned n = static_cast<unsigned>(chords);
    // The test above keeps this total at or below maxChords_, so the unsigned subtraction in that
    // test cannot wrap.
    chords_ += n;
    // The tangent at the start points from Start towards PI, which makes PI the only source of the
    // initial direction.
    const double theta0 = std::atan2(pi.Y - s.Y, pi.X - s.X);
    // Integral of the curvature from 0 to u. For k0 = 0, k1 = 0.005 and length 100 the heading has
    // turned 0.25 radians at the end, the mean curvature times the length.
    auto heading = [&](double u) { return theta0 + k0 * u + (k1 - k0) * u * u / (2.0 * length); };
    double x = s.X, y = s.Y;
    const double step = length / n, sub = step / SimpsonSteps;
    // x and y run on from chord to chord, so each vertex is the integral from the start of the
    // spiral.
    for (unsigned i = 0; i < n; ++i) {
      for (int j = 0; j < SimpsonSteps; ++j) {
        const double u = i * step + j * sub;
        // Simpson's rule weighs both ends of the step once and its middle four times, over 6.
        const double a = heading(u), m = heading(u + 0.5 * sub), b = heading(u + sub);
        x += sub / 6.0 * (std::cos(a) + 4 * std::cos(m) + std::cos(b));
        y += sub / 6.0 * (std::sin(a) + 4 * std::sin(m) + std::sin(b));
      }
      // Elevation is spread evenly along the length, from the Start's to the End's.
      const double z = s.Z + (t.Z - s.Z) * (i + 1.0) / n;
      if (i + 1 < n) chain.Append({x, y, z}, 0.0, false);
    }
    chain.Append(t, 0.0, false);  // the file's end point, not the integrated one
    // The miss is reported, not refused: a large figure means that length, radii and PI do not
    // lead to the given End. A very long owner name is cut off by snprintf at the buffer's size.
    char note[256];
    std::snprintf(note, sizeof note,
                  "spiral of length %.3f in %s stroked into %u chords within %g; the integrated end "
                  "misses the given End by %.6f",
                  length, owner.c_str(), n, tol_, std::hypot(x - t.X, y - t.Y));
    d_.notes.push_back(note);
  }
};

// Lines and curves keep no count of their numbers, so a nonzero elevation is what marks a shape as
// having Z. Geometry given with elevation 0 throughout reads as plan only.
bool AnyZ(const std::vector<PolyArc>& pieces) {
  for (const auto& c : pieces)
    for (unsigned i = 0; i < c.Length(); ++i)
      if (c[i].Z != 0) return true;
  return false;
}

// An Alignment's or PlanFeature's pieces: one chain, or a multichain.
Shape ChainOrPieces(std::vector<PolyArc> pieces, const std::string& layer) {
  Shape s;
  s.layer = layer;
  s.hasZ = AnyZ(pieces);
  if (pieces.size() == 1) {
    s.kind = ShapeKind::Chain;
    s.chain() = std::move(pieces[0]);
    return s;
  }
  s.kind = ShapeKind::MultiChain;
  for (auto& p : pieces) {
    Shape part;
    part.kind = ShapeKind::Chain;
    // The flag comes from the whole, so a part lying at elevation 0 still counts as having Z when
    // another part has height.
    part.hasZ = s.hasZ;
    part.chain() = std::move(p);
    s.parts().push_back(std::move(part));
  }
  return s;
}

// Alignments, Parcels and PlanFeatures: each item with a CoordGeom.
void ReadItems(const pugi::xml_node& group, const char* itemName, Reader& reader, Drawing& d) {
  for (pugi::xml_node item : group.children()) {
    if (item.type() != pugi::node_element) continue;
    if (!Named(item, itemName)) {
      ++d.skipped[LocalName(group) + " " + LocalName(item)];
      continue;
    }
    const std::string name = item.attribute("name").value();
    for (pugi::xml_node c : item.children())
      if (c.type() == pugi::node_element && !Named(c, "CoordGeom")) ++d.skipped[std::string(itemName) + " " + LocalName(c)];
    const pugi::xml_node geom = Child(item, "CoordGeom");
    if (!geom) {
      ++d.skipped[std::string(itemName) + " without CoordGeom"];
      continue;
    }
    // Only an Alignment has stations; for the other items the gap note gives the length read so
    // far, counted from 0.
    const bool alignment = std::strcmp(itemName, "Alignment") == 0;
    std::string owner = std::string(itemName) + " " + name;
    owner[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(owner[0])));
    // Geometry notes every step between pieces as a gap. The size taken here lets the parcel
    // branch cut the list back once the pieces prove to be separate loops.
    const std::size_t notesBefore = d.notes.size();
    std::vector<PolyArc> pieces = reader.Geometry(geom, owner, alignment ? Attribute(item, "staStart", 0.0) : 0.0, alignment);
    if (pieces.empty()) {
      ++d.skipped[std::string(itemName) + " with an empty CoordGeom"];
      continue;
    }
    if (std::strcmp(itemName, "Parcel") == 0) {
      // The boundary, then any holes: each a loop that closes.
      const bool loops = std::all_of(pieces.begin(), pieces.end(), [](const PolyArc& ring) {
        return PlanGap(ring[ring.Length() - 1], ring[0]) < CoincidenceTolerance;
      });
      if (loops) {
        d.notes.resize(notesBefore);  // the step from one loop to the next is no gap
        Shape s;
        s.kind = ShapeKind::Polygon;
        s.layer = name;
        s.hasZ = AnyZ(pieces);
        for (PolyArc& ring : pieces) {
          ring[ring.Length() - 1] = ring[0];  // closed exactly where the file closes it within the tolerance
          s.rings().push_back(std::move(ring));
        }
        d.shapes.push_back(std::move(s));
        continue;
      }
      d.notes.push_back(owner + ": the boundary does not close; read as open pieces, not closed by an invented segment");
    }
    // Reached by alignments, by plan features and by parcels whose boundary stays open.
    d.shapes.push_back(ChainOrPieces(std::move(pieces), name));
  }
}

// The group's name becomes the layer of each of its points, which is how PointGroup writes them.
void ReadCgPoints(const pugi::xml_node& group, Drawing& d) {
  const std::string layer = group.attribute("name").value();
  for (pugi::xml_node p : group.children()) {
    if (p.type() != pugi::node_element) continue;
    if (!Named(p, "CgPoint")) {
      ++d.skipped["CgPoints " + LocalName(p)];
      continue;
    }
    const std::string_view text = p.child_value();
    // A point with no text is skipped and counted, while text that is present but malformed raises
    // an error in ParseText.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
      ++d.skipped["CgPoint without coordinates"];
      continue;
    }
    Shape s;
    s.kind = ShapeKind::Point;
    s.layer = layer;
    int count = 0;
    s.point = ParseText(text, "the CgPoint \"" + std::string(p.attribute("name").value()) + "\"", &count);
    // Taken from the count of numbers, so an elevation explicitly given as 0 is kept, unlike in
    // AnyZ.
    s.hasZ = count == 3;
    for (const char* key : {"name", "code", "desc"})
      if (const pugi::xml_attribute a = p.attribute(key)) s.attributes()[key] = std::string(a.value());
    d.shapes.push_back(std::move(s));
  }
}

// An EPSG code takes precedence over WKT. If several such elements occur, the last one holding
// either sets the CRS.
void ReadCoordinateSystem(const pugi::xml_node& cs, Drawing& d) {
  const std::string epsg = cs.attribute("epsgCode").value(), wkt = cs.attribute("ogcWktCode").value();
  if (!epsg.empty()) {
    // Digits only, at most nine of them, so the code fits a 32-bit integer.
    if (epsg.size() > 9 || epsg.find_first_not_of("0123456789") != std::string::npos)
      Fail("the CoordinateSystem's epsgCode \"" + epsg.substr(0, 40) + "\" is not a number");
    d.crs = "EPSG:" + epsg;
  } else if (!wkt.empty()) {
    d.crs = wkt;
  } else {
    d.notes.push_back("LandXML: the CoordinateSystem has no epsgCode or ogcWktCode; the CRS is not known");
  }
}

}  // namespace

Drawing ReadLandXml(std::string_view text, double spiralTolerance) {
  ReadOptions o;
  o.spiralTolerance = spiralTolerance;
  return ReadLandXml(text, o);
}

Drawing ReadLandXml(std::string_view text, const ReadOptions& options) {
  pugi::xml_document doc;
  const pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
  if (!r) Fail(std::string(r.description()) + " at offset " + std::to_string(r.offset));
  const pugi::xml_node root = doc.document_element();
  if (!Named(root, "LandXML")) Fail("the root element is not LandXML");
  Drawing d;
  // Made once, outside the loop, so that maxChords bounds the spirals of all groups together.
  Reader reader(d, options);
  // Groups are read in document order. Units, Project and Application are passed over without
  // being counted; other unknown groups are counted by name.
  for (pugi::xml_node group : root.children()) {
    if (group.type() != pugi::node_element) continue;
    if (Named(group, "Alignments")) ReadItems(group, "Alignment", reader, d);
    else if (Named(group, "Parcels")) ReadItems(group, "Parcel", reader, d);
    else if (Named(group, "PlanFeatures")) ReadItems(group, "PlanFeature", reader, d);
    else if (Named(group, "CgPoints")) ReadCgPoints(group, d);
    else if (Named(group, "CoordinateSystem")) ReadCoordinateSystem(group, d);
    else if (!Named(group, "Units") && !Named(group, "Project") && !Named(group, "Application"))
      ++d.skipped[LocalName(group)];
  }
  return d;
}

namespace {

std::string PointText(const Point3d& p, bool z) {
  std::string t = Number(p.Y) + ' ' + Number(p.X);
  return z ? t + ' ' + Number(p.Z) : t;
}

std::string AttributeText(const AttributeValue& v) {
  if (const auto* d = std::get_if<double>(&v)) return Number(*d);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  // Text is the remaining case; std::get would throw on a value of another type.
  return std::get<std::string>(v);
}

// A Curve is written by its centre: a segment whose arc has none of its own
// (a sagitta below Arc::CentreCurvature, under a nanometre, or ends that
// coincide in plan) is written as a Line, which it is to that precision.
bool WrittenAsCurve(const PolyArc& c, unsigned i) {
  const double k = c.CurvatureAt(i);
  return !(std::fabs(k) < Arc::CentreCurvature) && c.ArcAt(i).Length2d() > 0;
}

// Writes one element per pair of neighbouring vertices. Comparing i + 1 with the length, not i
// with the length less one, keeps the unsigned arithmetic right for an empty chain.
void Segments(pugi::xml_node g, const PolyArc& c, bool z) {
  for (unsigned i = 0; i + 1 < c.Length(); ++i) {
    const double k = c.CurvatureAt(i);
    const bool curve = WrittenAsCurve(c, i);
    pugi::xml_node e = g.append_child(curve ? "Curve" : "Line");
    if (curve) {
      const Arc a = c.ArcAt(i);
      e.append_attribute("rot") = k < 0 ? "ccw" : "cw";
      e.append_attribute("radius") = Number(a.Radius()).c_str();
      e.append_child("Start").text() = PointText(c[i], z).c_str();
      // The centre is written in plan only, even when Start and End carry elevations.
      e.append_child("Center").text() = PointText(detail::ComputedPoint(a.Center()), false).c_str();
      e.append_child("End").text() = PointText(c[i + 1], z).c_str();
    } else {
      e.append_child("Start").text() = PointText(c[i], z).c_str();
      e.append_child("End").text() = PointText(c[i + 1], z).c_str();
    }
  }
}

// A polygon's ring is closed whether or not its last vertex repeats the
// first; a Parcel's boundary says so with its closing segment.
PolyArc ClosedRing(const PolyArc& ring) {
  // Works on a copy, so the drawing's ring stays as it is. A ring of fewer than two vertices is
  // returned unchanged and adds no segment.
  PolyArc closed(ring);
  const unsigned n = closed.Length();
  if (n < 2) return closed;
  // Closed by the reader's own rule (the plan gap), exactly: an end that
  // is near the start only axis by axis gets its closing segment, else the
  // parcel would read back as an open alignment.
  if (PlanGap(closed[n - 1], closed[0]) < CoincidenceTolerance) closed[n - 1] = closed[0];
  else closed.Append(closed[0], 0.0, false);
  return closed;
}

// The closed loop from its second vertex round to it again, arcs kept.
PolyArc StartingOneOn(const PolyArc& loop) {
  // Needs a closed loop whose last vertex equals its first. For A B C D A, n is 4 and the result
  // is B C D A B; the last step, j = 5, takes vertex 1 with the curvature of segment 0, the one
  // from A to B.
  const unsigned n = loop.Length() - 1;  // distinct vertices
  PolyArc r;
  r.Append(loop[1], 0.0, false);
  for (unsigned j = 2; j <= n + 1; ++j) r.Append(loop[j % n], loop.CurvatureAt((j - 1) % n), false);
  return r;
}

// Add sorts a shape by kind and passes it to Point or Feature, which find or create the group and
// append the element.
class Writer {
 public:
  Writer(pugi::xml_node root, double linear, WriteReport* report) : root_(root), linear_(linear), report_(report) {}

  void Add(const Shape& s, const std::string& fallbackName) {
    // A shape without a layer is written under its place in the drawing, such as "shape 3", so
    // that features have a name.
    const std::string name = s.layer.empty() ? fallbackName : s.layer;
    switch (s.kind) {
      case ShapeKind::Point:
        if (s.empty) Skip("POINT EMPTY");
        else Point(s);
        break;
      case ShapeKind::Line:
      case ShapeKind::Arc: Feature("PlanFeatures", "PlanFeature", name, {PolyArc(s.arc())}, s.hasZ); break;
      case ShapeKind::Circle:
        Feature("PlanFeatures", "PlanFeature", name, {CircleAsChain(s.circle(), s.circle().Center().Z)}, s.hasZ);
        break;
      case ShapeKind::Chain: Feature("Alignments", "Alignment", name, {s.chain()}, s.hasZ); break;
      case ShapeKind::MultiChain: {
        std::vector<PolyArc> pieces;
        for (const auto& p : s.parts()) pieces.push_back(p.chain());
        Feature("Alignments", "Alignment", name, pieces, s.hasZ);
        break;
      }
      case ShapeKind::Polygon: {
        std::vector<PolyArc> loops;  // the boundary, then the holes
        for (const PolyArc& ring : s.rings()) {
          // A loop starting where the one before it ends (a hole touching
          // the boundary there) would read as its continuation: it starts
          // one vertex on.
          PolyArc loop = ClosedRing(ring);
          // Compared with the loop as already written, which may itself have been moved on by one
          // vertex.
          if (!loops.empty() && loop.Length() > 2 &&
              PlanGap(loops.back()[loops.back().Length() - 1], loop[0]) < CoincidenceTolerance)
            loop = StartingOneOn(loop);
          loops.push_back(std::move(loop));
        }
        if (s.rings().empty()) Skip("POLYGON EMPTY");
        else Feature("Parcels", "Parcel", name, loops, s.hasZ);
        break;
      }
      default:
        for (const auto& p : s.parts()) {
          // Copied because the layer may be filled in: a part without one inherits the
          // collection's, and nested collections hand it down through the recursion.
          Shape part = p;
          if (part.layer.empty()) part.layer = s.layer;
          Add(part, fallbackName);
        }
    }
  }

 private:
  pugi::xml_node root_;
  double linear_;
  WriteReport* report_;

  void Skip(const char* what) {
    if (report_ != nullptr) ++report_->skipped[std::string("LandXML: ") + what];
  }

  // Reuses a group already present, so features of one kind share a parent and groups stand in the
  // order of first use.
  pugi::xml_node Group(const char* name) {
    pugi::xml_node g = root_.child(name);
    return g ? g : root_.append_child(name);
  }

  // Points by layer: one CgPoints group per layer, named after it.
  pugi::xml_node PointGroup(const std::string& layer) {
    // A group without a name attribute reads as "", so points without a layer all meet in the one
    // unnamed group.
    for (pugi::xml_node g : root_.children("CgPoints"))
      if (layer == g.attribute("name").value()) return g;
    pugi::xml_node g = root_.append_child("CgPoints");
    if (!layer.empty()) g.append_attribute("name") = layer.c_str();
    return g;
  }

  void Point(const Shape& s) {
    pugi::xml_node p = PointGroup(s.layer).append_child("CgPoint");
    // These three are the attributes ReadCgPoints takes back; a point's other attributes are not
    // written.
    for (const char* key : {"name", "code", "desc"}) {
      const auto it = s.attributes().find(key);
      if (it != s.attributes().end()) p.append_attribute(key) = AttributeText(it->second).c_str();
    }
    p.text() = PointText(s.point, s.hasZ).c_str();
  }

  void Feature(const char* group, const char* item, const std::string& name, const std::vector<PolyArc>& pieces,
               bool z) {
    double length = 0;
    bool any = false;
    for (const auto& c : pieces) {
      any = any || c.Length() > 1;
      length += c.GeomLength();
    }
    // Tested before the group is created, so a shape with at most one vertex per piece leaves no
    // empty element behind, only a count in the report.
    if (!any) {
      Skip("CHAIN without a segment");
      return;
    }
    pugi::xml_node a = Group(group).append_child(item);
    a.append_attribute("name") = name.c_str();
    if (std::strcmp(item, "Alignment") == 0) {
      a.append_attribute("length") = Number(length).c_str();
      // Stations start at 0 whatever a file that was read had given, because the reader uses
      // staStart for its notes alone and stores it nowhere.
      a.append_attribute("staStart") = "0";
    }
    pugi::xml_node g = a.append_child("CoordGeom");
    // A positive linear value sends each chain through StrokeChain first, while 0 keeps arcs as
    // Curves. The length attribute above is measured on the chain before stroking.
    for (const auto& c : pieces) Segments(g, linear_ > 0 ? StrokeChain(c, linear_) : c, z);
  }
};

void WriteCoordinateSystem(pugi::xml_node root, const std::string& crs, WriteReport* report) {
  if (crs.empty()) return;
  // The size test refuses a bare "EPSG:", in which the search for a non-digit would find nothing
  // and so pass.
  const bool epsg = crs.rfind("EPSG:", 0) == 0 && crs.size() > 5 && crs.find_first_not_of("0123456789", 5) == std::string::npos;
  // A bracket is the only mark of WKT looked for; text without one is reported and left out, and
  // the geometry is still written.
  if (!epsg && crs.find('[') == std::string::npos) {
    if (report != nullptr)
      report->notes.push_back("LandXML: the CRS \"" + crs.substr(0, 60) +
                              "\" is neither an EPSG code nor WKT; no CoordinateSystem written");
    return;
  }
  pugi::xml_node cs = root.append_child("CoordinateSystem");
  if (epsg) cs.append_attribute("epsgCode") = crs.substr(5).c_str();
  else cs.append_attribute("ogcWktCode") = crs.c_str();
}

}  // namespace

std::string WriteLandXml(const Drawing& drawing, double linear, WriteReport* report) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("LandXML");
  root.append_attribute("xmlns") = "http://www.landxml.org/schema/LandXML-1.2";
  root.append_attribute("version") = "1.2";
  WriteCoordinateSystem(root, drawing.crs, report);
  Writer w(root, linear, report);
  // The number is the shape's position counted from 1, with named shapes included in the count.
  for (std::size_t i = 0; i < drawing.shapes.size(); ++i) w.Add(drawing.shapes[i], "shape " + std::to_string(i + 1));
  std::ostringstream out;
  doc.save(out, "  ");
  return out.str();
}

}  // namespace KelLib::Io
