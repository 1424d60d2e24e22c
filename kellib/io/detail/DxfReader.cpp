// The DXF reader: sections, block definitions and entities over the checked
// groups of DxfGroupReader, entity coordinate systems and INSERT expansion.
#include <kellib/io/Dxf.h>
#include <kellib/io/detail/DxfGroups.h>
#include <kellib/io/detail/DxfStream.h>
#include <kellib/io/detail/DxfText.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <istream>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace KelLib::Io {

namespace {

using detail::DxfFail;
using detail::DxfGroup;
using detail::DxfGroupReader;

// Turns DXF text, held in memory or read from a stream, into a Drawing of shapes. A Reader pulls
// one group at a time and can push one back, so a parsing step stops by unreading the 0 group that
// starts the next item. HEADER settles the text encoding, BLOCKS stores block definitions, and
// ENTITIES turns each entity into shapes as it is read, so HEADER and BLOCKS have to come before
// the entities that rely on them. An INSERT replays the stored entities of its block recursively,
// composing Affine maps on the way down. Malformed input ends the read through DxfFail.
constexpr double DegToRad = Pi / 180.0;
// Polyline flags (group 70 of LWPOLYLINE and POLYLINE, and of VERTEX).
constexpr std::int64_t ClosedFlag = 1, Polyline3dFlag = 8, MeshFlag = 16, PolyfaceFlag = 64;
// Tested on the group 70 of a VERTEX. In the group 70 of the POLYLINE itself the same bit, 16, is
// MeshFlag, so the two must not be mixed up.
constexpr std::int64_t FrameControlVertex = 16;
// Block flag: an external reference (its entities are in another file).
constexpr std::int64_t XrefFlag = 4;
// The arbitrary-axis algorithm switches axes for extrusions this close to Z.
constexpr double ArbitraryAxisLimit = 1.0 / 64.0;
// A mapped OCS plane counts as horizontal and undistorted in plan within this
// relative slack (a normalised extrusion carries a few ulps of rounding).
constexpr double SimilarSlack = 1e-12;
// The vertex allowance of INSERT expansion when the options leave it 0.
constexpr std::size_t ExpandedVertexBase = 262144;

// world = m * p + t (m row-major).
struct Affine {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Point3d t;
  // A shortcut that skips the arithmetic. Code that fills m or t has to clear it, because Apply
  // and After ignore both while it is set.
  bool identity = true;

  Point3d Linear(const Point3d& v) const noexcept {
    return {m[0][0] * v.X + m[0][1] * v.Y + m[0][2] * v.Z, m[1][0] * v.X + m[1][1] * v.Y + m[1][2] * v.Z,
            m[2][0] * v.X + m[2][1] * v.Y + m[2][2] * v.Z};
  }
  Point3d Apply(const Point3d& p) const noexcept { return identity ? p : Linear(p) + t; }
  // This after `inner`.
  Affine After(const Affine& inner) const noexcept {
    // Returning the other map untouched keeps coordinates exactly as read when there is nothing to
    // transform, with no rounding from a multiplication by one.
    if (identity) return inner;
    if (inner.identity) return *this;
    Affine r;
    r.identity = false;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * inner.m[0][j] + m[i][1] * inner.m[1][j] + m[i][2] * inner.m[2][j];
    // The inner translation goes through this map in full, linear part and translation, since
    // this(inner(p)) = m * (inner.m * p + inner.t) + t.
    r.t = Apply(inner.t);
    return r;
  }
};

Point3d Cross(const Point3d& a, const Point3d& b) noexcept {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
double Norm(const Point3d& a) noexcept { return std::sqrt(a.X * a.X + a.Y * a.Y + a.Z * a.Z); }

// The entity coordinate system of an extrusion direction (the arbitrary-axis
// algorithm): columns Ax, Ay, N. The default (0,0,1) is the identity.
Affine Ocs(const Point3d& extrusion, std::size_t line) {
  // An exact comparison: a direction such as (0,0,2) goes the long way round and is normalised
  // first.
  if (extrusion.X == 0 && extrusion.Y == 0 && extrusion.Z == 1) return {};
  const double len = Norm(extrusion);
  // The negated test also catches NaN, and the second one a length that overflowed to infinity.
  // Both would otherwise spread through the divisions below.
  if (!(len > 0) || !std::isfinite(len)) DxfFail(line, "the extrusion direction (210/220/230) is the zero vector");
  const Point3d n(extrusion.X / len, extrusion.Y / len, extrusion.Z / len);
  // Near the Z axis the cross product with Z would be almost zero, so Y is used instead. For n =
  // (0,0,-1) this gives ax = (-1,0,0) and then ay = (0,1,0): X is flipped and Y kept, which InPlan
  // later reports as mirrored.
  Point3d ax = std::fabs(n.X) < ArbitraryAxisLimit && std::fabs(n.Y) < ArbitraryAxisLimit ? Cross({0, 1, 0}, n)
                                                                                          : Cross({0, 0, 1}, n);
  const double lx = Norm(ax);
  ax = {ax.X / lx, ax.Y / lx, ax.Z / lx};
  Point3d ay = Cross(n, ax);
  const double ly = Norm(ay);
  ay = {ay.X / ly, ay.Y / ly, ay.Z / ly};
  Affine a;
  a.identity = false;
  // The axes become the columns of m, so the OCS point (1,0,0) maps to ax, (0,1,0) to ay and
  // (0,0,1) to n. No translation is set: an OCS shares the origin of the space around it.
  const Point3d cols[3] = {ax, ay, n};
  for (int j = 0; j < 3; ++j) {
    a.m[0][j] = cols[j].X;
    a.m[1][j] = cols[j].Y;
    a.m[2][j] = cols[j].Z;
  }
  return a;
}

// How an entity's XY plane appears in plan after `a`: a similarity (circles
// stay circles, arcs arcs) with this scale, mirrored or not.
struct PlaneInPlan {
  bool similar = false;
  double scale = 1;
  bool mirrored = false;
  double stretch = 1;  // bounds how much any OCS length grows
};

// Judges the map by the images of the unit X and Y vectors alone. The translation has no say in
// whether circles survive, and the image of Z is not needed because an arc lies in a plane of
// constant OCS Z.
PlaneInPlan InPlan(const Affine& a) {
  PlaneInPlan r;
  if (a.identity) {
    r.similar = true;
    return r;
  }
  const Point3d u = a.Linear({1, 0, 0}), v = a.Linear({0, 1, 0});
  const double lu = Norm(u), lv = Norm(v);
  // The root of the summed squares is at least as large as the longest image of a unit vector in
  // the plane. With perpendicular images of lengths 3 and 4 it gives 5, where the true maximum is
  // 4. Too large a value only makes the chords finer.
  r.stretch = std::sqrt(lu * lu + lv * lv);
  const double tol = SimilarSlack * std::max(lu, lv);
  // Similar means that both images are horizontal, equally long and perpendicular. The dot product
  // has the size of a length squared, hence the second factor on its tolerance.
  r.similar = lu > 0 && std::fabs(u.Z) <= tol && std::fabs(v.Z) <= tol && std::fabs(lu - lv) <= tol &&
              std::fabs(u.X * v.X + u.Y * v.Y) <= tol * std::max(lu, lv);
  r.scale = lu;
  // The sign of the 2-D determinant: negative when the turn from the image of X to the image of Y
  // runs clockwise in plan.
  r.mirrored = u.X * v.Y - u.Y * v.X < 0;
  return r;
}

enum class Kind { Point, Line, Arc, Circle, Chain, Polyline3d, Insert, Skip };

struct Entity {
  Kind kind = Kind::Skip;
  std::string skipName;  // the name counted when skipped
  std::size_t line = 0;
  // An entity without a group 8 stays on layer "0", which inside a block means that it takes the
  // layer of the INSERT (see Add).
  std::string layer = "0";
  bool paper = false;
  Point3d extrusion{0, 0, 1};
  Point3d p, q;              // POINT; LINE ends; ARC/CIRCLE centre and INSERT point (OCS)
  double radius = 0, a1 = 0, a2 = 0;  // degrees
  PolyArc chain;             // in the OCS (3-D POLYLINE: world)
  // INSERT
  std::string block;
  double sx = 1, sy = 1, sz = 1, rotation = 0, colSpacing = 0, rowSpacing = 0;
  std::int64_t cols = 1, rows = 1;
  // Kept in file order, so when a tag occurs twice the later value wins once Insert merges them.
  std::vector<std::pair<std::string, std::string>> attribs;
};

// What an INSERT needs of a definition. The base point is the block point that lands on the
// insertion point. For an xref the entities are kept but not expanded.
struct Block {
  Point3d base;
  bool xref = false;
  std::vector<Entity> entities;
};

class Reader {
 public:
  Reader(std::string_view text, const DxfReadOptions& o) : g_(text), o_(o), size_(text.size()) {}
  // A stream of about `size` bytes (0: not known), read in pieces.
  Reader(std::istream& in, std::size_t size, const DxfReadOptions& o, std::size_t piece)
      : g_(in, piece), o_(o), size_(size) {}

  // To be called once per Reader, since it moves the drawing out at the end. After EOF nothing
  // more is read.
  Drawing Run() {
    DxfGroup g;
    for (;;) {
      if (!g_.Next(g)) DxfFail(g_.Line(), "expected 0 SECTION or 0 EOF, found the end of the file (a truncated file?)");
      if (g.code != 0) DxfFail(g.line, "expected 0 SECTION or 0 EOF, found group " + std::to_string(g.code));
      if (g.value == "EOF") break;
      if (g.value != "SECTION") DxfFail(g.line, "expected 0 SECTION or 0 EOF, found 0 " + std::string(g.value));
      // Kept before the next read overwrites g. A group takes two lines, its code and its value,
      // so the section name is expected at line at + 2.
      const std::size_t at = g.line;
      if (!g_.Next(g) || g.code != 2) DxfFail(at + 2, "expected the section name (group 2) after 0 SECTION");
      const std::string name(g.value);
      if (name == "HEADER") Header(at);
      else if (name == "BLOCKS") Blocks(at);
      else if (name == "ENTITIES") Entities(at);
      else SkipSection(name, at);
    }
    if (stroked_ > 0)
      d_.notes.push_back("DXF: " + std::to_string(stroked_) +
                         " arcs and circles are ellipses in plan (an extrusion that is not vertical, or an INSERT "
                         "scaled unequally) and were stroked into chords within " + Num(o_.maxSagitta));
    return std::move(d_);
  }

 private:
  DxfGroupReader g_;
  // Held by reference, so the options have to outlive the Reader.
  const DxfReadOptions& o_;
  Drawing d_;
  detail::DxfEncoding enc_ = detail::DxfEncodingOf("", "");
  std::string version_, codePage_;
  // Keyed by the raw, undecoded name. Group 2 of an INSERT is kept raw as well, so both sides
  // compare the same bytes whatever the encoding.
  std::map<std::string, Block, std::less<>> blocks_;
  // Raw layer names to UTF-8 (keys owned: a stream's views do not last).
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> layers_;
  // size_ feeds only the default budget. expanded_ counts the vertices placed by INSERTs plus one
  // for each block copy, and stroked_ the arcs, circles and chains turned into chords.
  std::size_t size_ = 0, expanded_ = 0, stroked_ = 0;

  // The vertices INSERTs may expand to: what the options say, or a bound
  // that follows the size of the file (what is read of a stream of unknown
  // size).
  std::size_t Budget() const noexcept {
    // With the option at 0, a file of 1048576 bytes gets 262144 + 524288 = 786432. On a stream the
    // bound can grow while reading, so it is worked out anew at each check.
    return o_.maxExpandedVertices ? o_.maxExpandedVertices
                                  : ExpandedVertexBase + std::max(size_, g_.BytesSeen()) / 2;
  }

  static std::string Num(double v) {
    std::string s;
    detail::AppendDxfReal(s, v);
    return s;
  }

  [[noreturn]] void Unended(const std::string& what, std::size_t from, const DxfGroup* g) {
    DxfFail(g ? g->line : g_.Line(), what + " from line " + std::to_string(from) + " has no end: expected " +
                                         (what.rfind("section", 0) == 0 ? "0 ENDSEC" : "its end") + ", found " +
                                         (g ? "0 " + std::string(g->value) : std::string("the end of the file")));
  }

  // The next group inside a section: never the end of the file, nor a
  // SECTION or EOF (a section without ENDSEC).
  void Inside(DxfGroup& g, const std::string& section, std::size_t from) {
    if (!g_.Next(g)) Unended("section " + section, from, nullptr);
    if (g.code == 0 && (g.value == "SECTION" || g.value == "EOF")) Unended("section " + section, from, &g);
  }

  // Passes over 0 groups other than ENDSEC too, so the contents of an unhandled section need no
  // understanding. Inside still catches a missing ENDSEC.
  void SkipSection(const std::string& name, std::size_t from) {
    DxfGroup g;
    for (;;) {
      Inside(g, name, from);
      if (g.code == 0 && g.value == "ENDSEC") return;
    }
  }

  void Header(std::size_t from) {
    DxfGroup g;
    std::string var;
    for (;;) {
      Inside(g, "HEADER", from);
      if (g.code == 0) {
        if (g.value == "ENDSEC") break;
        DxfFail(g.line, "expected a header variable (group 9) or 0 ENDSEC, found 0 " + std::string(g.value));
      }
      // Group 9 names a variable and the groups after it carry its value, so the name is
      // remembered until the next 9. A value is taken only when both the variable and the group
      // code fit.
      if (g.code == 9) var = std::string(g.value);
      else if (var == "$ACADVER" && g.code == 1) version_ = std::string(detail::DxfTextIsPlain(g.value) ? g.value : "");
      else if (var == "$DWGCODEPAGE" && g.code == 3) codePage_ = std::string(detail::DxfTextIsPlain(g.value) ? g.value : "");
    }
    // Chosen once the section has ended, because the version and the code page both count and may
    // come in either order.
    enc_ = detail::DxfEncodingOf(version_, codePage_);
  }

  // Plain text skips the decoder. The decoder is given g.line + 1 because the value stands on the
  // line after its group code.
  std::string Text(const DxfGroup& g) {
    if (detail::DxfTextIsPlain(g.value)) return std::string(g.value);
    return detail::DecodeDxfText(g.value, enc_, g.line + 1);
  }
  // Decodes each distinct raw name once and then answers from the cache. The reference returned
  // stays good when the map grows, since rehashing an unordered_map does not move its elements.
  const std::string& Layer(const DxfGroup& g) {
    const auto it = layers_.find(g.value);
    if (it != layers_.end()) return it->second;
    return layers_.emplace(std::string(g.value), Text(g)).first->second;
  }

  // ---- entities ------------------------------------------------------------------

  // Reads one entity whose 0 group `head` was just read, with what follows
  // it (VERTEX ... SEQEND, ATTRIB ... SEQEND). The next 0 group is left
  // unread. `section` and `from` are for messages.
  void ReadEntity(const DxfGroup& head, Entity& e, const std::string& section, std::size_t from) {
    // Entities passes the same object for each entity, so whatever the last one left, a chain
    // moved away included, has to be cleared first.
    e = Entity();
    e.line = head.line;
    const std::string name(head.value);  // head's view ends with the next group
    if (name == "POINT") e.kind = Kind::Point;
    else if (name == "LINE") e.kind = Kind::Line;
    else if (name == "ARC") e.kind = Kind::Arc;
    else if (name == "CIRCLE") e.kind = Kind::Circle;
    else if (name == "LWPOLYLINE") e.kind = Kind::Chain;
    else if (name == "POLYLINE") e.kind = Kind::Chain;
    else if (name == "INSERT") e.kind = Kind::Insert;
    else e.skipName = std::string(name);
    // The two polyline kinds read their groups themselves, because vertices need state across
    // groups or follow as separate entities.
    if (name == "LWPOLYLINE") return LwPolyline(e, section, from);
    if (name == "POLYLINE") return Polyline(e, section, from);
    DxfGroup g;
    bool hasRadius = false, followers = false;
    for (;;) {
      Inside(g, section, from);
      if (g.code == 0) break;
      Common(g, e);
      switch (e.kind) {
        case Kind::Point:
          Coord(g, 10, e.p);
          break;
        case Kind::Line:
          Coord(g, 10, e.p);
          Coord(g, 11, e.q);
          break;
        case Kind::Arc:
        case Kind::Circle:
          Coord(g, 10, e.p);
          if (g.code == 40) e.radius = g.real, hasRadius = true;
          if (g.code == 50) e.a1 = g.real;
          if (g.code == 51) e.a2 = g.real;
          break;
        case Kind::Insert:
          Coord(g, 10, e.p);
          if (g.code == 2) e.block = std::string(g.value);
          if (g.code == 41) e.sx = g.real;
          if (g.code == 42) e.sy = g.real;
          if (g.code == 43) e.sz = g.real;
          if (g.code == 50) e.rotation = g.real;
          if (g.code == 70) e.cols = g.integer;
          if (g.code == 71) e.rows = g.integer;
          if (g.code == 44) e.colSpacing = g.real;
          if (g.code == 45) e.rowSpacing = g.real;
          if (g.code == 66) followers = g.integer != 0;
          break;
        default: break;
      }
    }
    // The 0 group that ended the loop starts the next entity or a follower, so it goes back for
    // whoever reads next.
    g_.Unread();
    if ((e.kind == Kind::Arc || e.kind == Kind::Circle) && !(hasRadius && e.radius > 0))
      DxfFail(e.line, std::string(name) + " needs a positive radius (group 40)");
    if (e.kind == Kind::Insert) {
      // Besides flattening the block, zero scales in X and Y would make the stretch in InPlan
      // zero, and the stroking tolerance is divided by it.
      if (e.sx == 0 || e.sy == 0 || e.sz == 0) DxfFail(e.line, "INSERT with a zero scale (41/42/43)");
      if (e.cols < 0 || e.rows < 0) DxfFail(e.line, "INSERT with a negative column or row count (70/71)");
      // A count of 0 or an absent one means a single copy, so a plain INSERT runs through the same
      // array loop as a 1 by 1 array.
      e.cols = std::max<std::int64_t>(e.cols, 1);
      e.rows = std::max<std::int64_t>(e.rows, 1);
      if (followers) Attribs(e, section, from);
    }
  }

  // The codes of one point lie ten apart: base 10 takes 10, 20 and 30, base 210 takes 210, 220 and
  // 230. Other codes leave p alone, so callers may offer it each group they read.
  static void Coord(const DxfGroup& g, int base, Point3d& p) {
    if (g.code == base) p.X = g.real;
    else if (g.code == base + 10) p.Y = g.real;
    else if (g.code == base + 20) p.Z = g.real;
  }

  void Common(const DxfGroup& g, Entity& e) {
    if (g.code == 8) e.layer = Layer(g);
    else if (g.code == 67) e.paper = g.integer == 1;
    else Coord(g, 210, e.extrusion);
  }

  // The next 0 group must be `name`; its groups are read (and ignored but
  // for the layer and the attribute tag and value).
  bool Follower(const char* name, const std::string& section, std::size_t from, std::string* tag = nullptr,
                std::string* value = nullptr) {
    DxfGroup g;
    Inside(g, section, from);
    // On a mismatch the group is put back and nothing is consumed, which lets Attribs ask for
    // ATTRIB first and then for SEQEND at the same place.
    if (g.code != 0 || g.value != name) {
      g_.Unread();
      return false;
    }
    for (;;) {
      Inside(g, section, from);
      if (g.code == 0) break;
      if (tag && g.code == 2) *tag = Text(g);
      if (value && g.code == 1) *value = Text(g);
    }
    g_.Unread();
    return true;
  }

  void Attribs(Entity& e, const std::string& section, std::size_t from) {
    for (;;) {
      std::string tag, value;
      if (Follower("ATTRIB", section, from, &tag, &value)) {
        if (!tag.empty()) e.attribs.emplace_back(std::move(tag), std::move(value));
        continue;
      }
      if (Follower("SEQEND", section, from)) return;
      // Both questions put the group back, so this reads it once more, just to name it in the
      // message.
      DxfGroup g;
      Inside(g, section, from);
      DxfFail(g.line, "the ATTRIBs of the INSERT from line " + std::to_string(e.line) +
                          " end without SEQEND (found 0 " + std::string(g.value) + ")");
    }
  }

  // Groups 10 and 20 have to alternate. A 10 appends a vertex with Y still 0, haveY stays false
  // until its 20 arrives, and a 42 belongs to the latest vertex.
  void LwPolyline(Entity& e, const std::string& section, std::size_t from) {
    DxfGroup g;
    std::int64_t flags = 0, announced = -1;
    double elevation = 0;
    std::vector<double> bulges;  // only once a bulge is non-zero
    bool haveY = true;
    std::size_t vertexLine = 0;
    for (;;) {
      Inside(g, section, from);
      if (g.code == 0) break;
      Common(g, e);
      if (g.code == 90) {
        announced = g.integer;
      } else if (g.code == 70) {
        flags = g.integer;
      } else if (g.code == 38) {
        elevation = g.real;
      } else if (g.code == 10) {
        if (!haveY) DxfFail(vertexLine, "LWPOLYLINE vertex without its Y (group 20)");
        e.chain.Append({g.real, 0, 0}, 0.0, false);
        haveY = false;
        vertexLine = g.line;
      } else if (g.code == 20) {
        if (haveY) DxfFail(g.line, "LWPOLYLINE group 20 without a vertex X (group 10) before it");
        e.chain[e.chain.Length() - 1].Y = g.real;
        haveY = true;
      } else if (g.code == 42) {
        if (e.chain.Length() == 0) DxfFail(g.line, "LWPOLYLINE bulge (group 42) before the first vertex");
        // The first non-zero bulge creates the list with zeros for the vertices before it. If it
        // comes on the third vertex, the list becomes 0, 0, bulge. A polyline of straight segments
        // allocates none.
        if (g.real != 0 && bulges.empty()) bulges.assign(e.chain.Length(), 0.0);
        if (!bulges.empty()) {
          // Vertices added since the last stored bulge had none, so zeros fill the gap and back()
          // is then the entry of the current vertex.
          bulges.resize(e.chain.Length(), 0.0);
          bulges.back() = g.real;
        }
      }
    }
    g_.Unread();
    if (!haveY) DxfFail(vertexLine, "LWPOLYLINE vertex without its Y (group 20)");
    const unsigned n = e.chain.Length();
    // The initial -1 stands for no group 90. The count is compared only when one was given and is
    // not negative.
    if (announced >= 0 && static_cast<std::uint64_t>(announced) != n)
      DxfFail(e.line, "LWPOLYLINE announces " + std::to_string(announced) + " vertices (group 90) but has " +
                          std::to_string(n));
    // Done after the loop, since group 38 may come before or after the vertices.
    for (unsigned i = 0; i < n; ++i) e.chain[i].Z = elevation;
    bulges.resize(bulges.empty() ? 0 : n, 0.0);
    Finish(e, (flags & ClosedFlag) != 0, bulges);
  }

  // Reads the header groups first, as the flags decide how vertices are taken, then one VERTEX
  // after another up to SEQEND. Groups of a VERTEX other than its coordinates, bulge and flags are
  // dropped, its layer included.
  void Polyline(Entity& e, const std::string& section, std::size_t from) {
    DxfGroup g;
    std::int64_t flags = 0;
    for (;;) {
      Inside(g, section, from);
      if (g.code == 0) break;
      Common(g, e);
      Coord(g, 10, e.p);  // 30: the elevation of a 2-D polyline
      if (g.code == 70) flags = g.integer;
    }
    g_.Unread();
    const bool is3d = (flags & Polyline3dFlag) != 0;
    // Meshes and polyfaces are not converted, yet the loop below still reads their vertices.
    // Otherwise these would turn up as entities of their own.
    if (flags & (MeshFlag | PolyfaceFlag)) {
      e.kind = Kind::Skip;
      e.skipName = flags & MeshFlag ? "POLYLINE mesh" : "POLYLINE polyface";
    } else if (is3d) {
      e.kind = Kind::Polyline3d;
    }
    std::vector<double> bulges;
    for (;;) {
      Inside(g, section, from);
      if (g.code != 0 || (g.value != "VERTEX" && g.value != "SEQEND"))
        DxfFail(g.line, "the POLYLINE from line " + std::to_string(e.line) + " ends without SEQEND (found " +
                            (g.code == 0 ? "0 " + std::string(g.value) : "group " + std::to_string(g.code)) + ")");
      if (g.value == "SEQEND") {
        // SEQEND may carry groups such as a layer. They are read past so that the next reader
        // starts at a 0 group.
        for (;;) {
          Inside(g, section, from);
          if (g.code == 0) break;
        }
        g_.Unread();
        break;
      }
      Point3d v;
      double bulge = 0;
      std::int64_t vflags = 0;
      for (;;) {
        Inside(g, section, from);
        if (g.code == 0) break;
        Coord(g, 10, v);
        if (g.code == 42) bulge = g.real;
        if (g.code == 70) vflags = g.integer;
      }
      g_.Unread();
      // The vertex has been read in full by now, so leaving it out cannot upset the position in
      // the file.
      if (e.kind == Kind::Skip || (vflags & FrameControlVertex)) continue;
      if (!is3d) {
        // A vertex Z other than 0 wins, and otherwise the elevation from the header applies. With
        // elevation 5, a vertex at Z 0 ends at 5 and one at Z 2 stays at 2.
        v.Z = v.Z != 0 ? v.Z : e.p.Z;
        if (bulge != 0 || !bulges.empty()) {
          // Runs before the vertex is appended, so the length equals the index of the new vertex
          // and its bulge lands at that same index.
          bulges.resize(e.chain.Length(), 0.0);
          bulges.push_back(bulge);
        }
      }
      e.chain.Append(v, 0.0, false);
    }
    if (e.kind != Kind::Skip) Finish(e, (flags & ClosedFlag) != 0, bulges);
  }

  // Curvatures from the bulges (vertex i's bulge belongs to the segment
  // after it; for a closed chain the last one to the closing segment).
  static void Finish(Entity& e, bool closed, const std::vector<double>& bulges) {
    PolyArc& c = e.chain;
    const unsigned n = c.Length();
    // A closed chain repeats its first vertex at the end unless it already ends there. Four
    // corners become five points, and segment 3, back to the start, takes the bulge of vertex 3.
    if (closed && n > 1 && !(c[n - 1] == c[0])) c.Append(c[0], 0.0, false);
    // Stops at the shorter of segments and bulges: the last bulge of an open chain has no segment
    // to bend, and an empty list leaves the chain straight.
    for (unsigned i = 0; i + 1 < c.Length() && i < bulges.size(); ++i) {
      if (bulges[i] == 0.0) continue;
      const double curvature = CurvatureFromBulge(bulges[i], c[i], c[i + 1]);
      if (!std::isfinite(curvature)) DxfFail(e.line, "a polyline bulge (group 42) too large for its segment");
      c.SetCurvatureAt(i, curvature);
    }
  }

  // ---- sections with entities ------------------------------------------------------

  void Entities(std::size_t from) {
    DxfGroup g;
    Entity e;
    const Affine identity;
    for (;;) {
      Inside(g, "ENTITIES", from);
      if (g.code != 0) DxfFail(g.line, "expected an entity (group 0), found group " + std::to_string(g.code));
      if (g.value == "ENDSEC") return;
      ReadEntity(g, e, "ENTITIES", from);
      if (e.paper && !o_.paperSpace) {
        ++d_.skipped["paper space " + Name(e)];
        continue;
      }
      // Depth 0 with no layer or attributes from around it, and not counted against the expansion
      // budget. The chain can be given away because the next ReadEntity resets e.
      Emit(e, identity, nullptr, nullptr, 0, &e.chain);
    }
  }

  static std::string Name(const Entity& e) {
    switch (e.kind) {
      case Kind::Point: return "POINT";
      case Kind::Line: return "LINE";
      case Kind::Arc: return "ARC";
      case Kind::Circle: return "CIRCLE";
      case Kind::Chain:
      case Kind::Polyline3d: return "polyline";
      case Kind::Insert: return "INSERT";
      case Kind::Skip: return e.skipName;
    }
    return e.skipName;
  }

  // Each block is read as header groups, entities and ENDBLK. From the end of the header on, g
  // holds the 0 group to be dealt with next, and the entity loop refills it after each ReadEntity.
  void Blocks(std::size_t from) {
    DxfGroup g;
    for (;;) {
      Inside(g, "BLOCKS", from);
      if (g.code != 0) DxfFail(g.line, "expected 0 BLOCK or 0 ENDSEC, found group " + std::to_string(g.code));
      if (g.value == "ENDSEC") return;
      if (g.value != "BLOCK") DxfFail(g.line, "expected 0 BLOCK or 0 ENDSEC, found 0 " + std::string(g.value));
      const std::size_t at = g.line;
      Block b;
      std::string name;
      std::int64_t flags = 0;
      for (;;) {
        Inside(g, "BLOCKS", from);
        if (g.code == 0) break;
        if (g.code == 2) name = std::string(g.value);
        Coord(g, 10, b.base);
        if (g.code == 70) flags = g.integer;
      }
      b.xref = (flags & XrefFlag) != 0;
      const bool layout = IsLayoutBlock(name);
      for (;;) {
        if (g.value == "ENDBLK") break;
        if (g.value == "BLOCK" || g.value == "ENDSEC")
          DxfFail(g.line, "the BLOCK from line " + std::to_string(at) + " ends without ENDBLK (found 0 " +
                              std::string(g.value) + ")");
        Entity e;
        ReadEntity(g, e, "BLOCKS", from);
        Inside(g, "BLOCKS", from);
        if (g.code != 0) DxfFail(g.line, "expected an entity (group 0), found group " + std::to_string(g.code));
        if (layout) {
          // Layout blocks hold paper space (and, from some writers, an
          // empty model space); their entities are never inserted.
          if (IsPaperBlock(name)) {
            if (o_.paperSpace) Emit(e, Affine(), nullptr, nullptr, 0, &e.chain);
            else ++d_.skipped["paper space " + Name(e)];
          }
          continue;
        }
        // Attribute definitions are templates: their values arrive with
        // the INSERTs' ATTRIBs.
        if (e.kind == Kind::Skip && e.skipName == "ATTDEF") continue;
        b.entities.push_back(std::move(e));
      }
      for (;;) {  // ENDBLK's groups
        Inside(g, "BLOCKS", from);
        if (g.code == 0) break;
      }
      // The group after ENDBLK is a 0 group for the outer loop, either the next BLOCK or ENDSEC.
      g_.Unread();
      if (name.empty()) DxfFail(at, "BLOCK without a name (group 2)");
      // A second definition of the same name replaces the first.
      if (!layout) blocks_[name] = std::move(b);
    }
  }

  // Only the characters of s are upper-cased, so the prefix has to be given in capitals.
  static bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
  }
  // R12 names them with '$', later versions with '*'.
  static bool IsPaperBlock(const std::string& n) {
    // Matching by prefix also takes numbered layouts such as *Paper_Space0.
    return StartsWithNoCase(n, "*PAPER_SPACE") || StartsWithNoCase(n, "$PAPER_SPACE");
  }
  static bool IsLayoutBlock(const std::string& n) {
    return IsPaperBlock(n) || StartsWithNoCase(n, "*MODEL_SPACE") || StartsWithNoCase(n, "$MODEL_SPACE");
  }

  // ---- emitting shapes ---------------------------------------------------------------

  void Add(Shape s, const Entity& e, const std::string* insertLayer, const Attributes* attrs, int depth) {
    // An entity on layer "0" inside a block takes the layer of the INSERT, while one with a layer
    // of its own keeps it.
    s.layer = insertLayer && e.layer == "0" ? *insertLayer : e.layer;
    if (attrs) s.attributes() = *attrs;
    std::size_t vertices = 1;
    switch (s.kind) {
      case ShapeKind::Point: s.hasZ = s.point.Z != 0; break;
      case ShapeKind::Line:
      case ShapeKind::Arc:
        s.hasZ = s.arc().Z1 != 0 || s.arc().Z2 != 0;
        vertices = 2;
        break;
      case ShapeKind::Circle: s.hasZ = s.circle().Center().Z != 0; break;
      default:
        const PolyArc& c = std::as_const(s).chain();
        for (unsigned i = 0; i < c.Length() && !s.hasZ; ++i) s.hasZ = c[i].Z != 0;
        vertices = c.Length();
    }
    if (depth > 0) {
      expanded_ += vertices;
      if (expanded_ > Budget())
        DxfFail(e.line, "the INSERTs expand to more than " + std::to_string(Budget()) +
                            " vertices (arrays or nesting far beyond what the file holds)");
    }
    d_.shapes.push_back(std::move(s));
  }

  // Moves the points only. The curvatures come along in the copy, so a caller that keeps arcs has
  // to rescale them itself.
  static PolyArc Mapped(const PolyArc& c, const Affine& a) {
    PolyArc out = c;
    for (unsigned i = 0; i < out.Length(); ++i) out[i] = a.Apply(c[i]);
    return out;
  }

  // A chain in an OCS to world: arcs stay arcs where the plane is a
  // similarity in plan, and become chords otherwise.
  void EmitChain(PolyArc chain, const Affine& a, const Entity& e, const std::string* insertLayer,
                 const Attributes* attrs, int depth) {
    Shape s;
    s.kind = ShapeKind::Chain;
    if (!a.identity) {
      const PlaneInPlan plan = InPlan(a);
      if (plan.similar) {
        // The curvature stored in a chain is a signed sagitta, a length, so it grows with the
        // scale instead of shrinking. At scale 2 with mirroring, -1 becomes 2: twice the height,
        // bowing to the other side.
        const double f = plan.mirrored ? -plan.scale : plan.scale;
        for (unsigned i = 0; i + 1 < chain.Length(); ++i)
          if (chain.CurvatureAt(i) != 0.0) chain.SetCurvatureAt(i, chain.CurvatureAt(i) * f);
        chain = Mapped(chain, a);
      } else {
        if (chain.HasCurves()) {
          // Chords are made before mapping, where the arcs are still circular. An error of d there
          // grows to at most d times the stretch, so with a stretch of 5 a limit of 0.01 in plan
          // means 0.002 here.
          chain = StrokeChain(chain, o_.maxSagitta / plan.stretch);
          ++stroked_;
        }
        chain = Mapped(chain, a);
      }
    }
    s.chain() = std::move(chain);
    Add(std::move(s), e, insertLayer, attrs, depth);
  }

  void EmitArc(const Entity& e, const Affine& a, const std::string* insertLayer, const Attributes* attrs, int depth) {
    const PlaneInPlan plan = InPlan(a);
    const bool full = e.kind == Kind::Circle;
    // Brings the sweep into the range above 0 and up to 360. From 350 to 10 degrees, fmod gives
    // -340 and the step below makes it 20. Equal angles give 0, hence 360, which is drawn as a
    // full circle.
    double sweep = full ? 360.0 : std::fmod(e.a2 - e.a1, 360.0);
    if (sweep <= 0) sweep += 360.0;
    if (!plan.similar) {
      // An ellipse in plan: chords in the OCS, then mapped.
      PolyArc c;
      if (full || sweep == 360.0) {
        c = StrokeCircle(Circle({e.p.X, e.p.Y, e.p.Z}, e.radius), e.p.Z, o_.maxSagitta / plan.stretch);
      } else {
        // The arc becomes a chain of one segment whose sagitta is 2 r sin^2(sweep / 4), negative
        // for counterclockwise. For 180 degrees q^2 is 0.5, so the sagitta equals the radius.
        const double t1 = e.a1 * DegToRad, t2 = t1 + sweep * DegToRad, q = std::sin(0.25 * sweep * DegToRad);
        c.Append({e.p.X + e.radius * std::cos(t1), e.p.Y + e.radius * std::sin(t1), e.p.Z}, 0.0, false);
        c.Append({e.p.X + e.radius * std::cos(t2), e.p.Y + e.radius * std::sin(t2), e.p.Z},
                 -2.0 * e.radius * q * q, false);
        c = StrokeChain(c, o_.maxSagitta / plan.stretch);
      }
      ++stroked_;
      Shape s;
      s.kind = ShapeKind::Chain;
      s.chain() = Mapped(c, a);
      Add(std::move(s), e, insertLayer, attrs, depth);
      return;
    }
    const Point3d centre = a.Apply(e.p);
    const Point3d u = a.identity ? Point3d(1, 0, 0) : a.Linear({1, 0, 0});
    const Point3d v = a.identity ? Point3d(0, 1, 0) : a.Linear({0, 1, 0});
    const double r = e.radius * plan.scale;
    // Finite input can still overflow after scaling and translating, so the result is checked
    // before a shape is built from it.
    if (!std::isfinite(r) || !std::isfinite(centre.X) || !std::isfinite(centre.Y) || !std::isfinite(centre.Z))
      DxfFail(e.line, "the transformed " + Name(e) + " is not finite");
    Shape s;
    if (full || sweep == 360.0) {
      s.kind = ShapeKind::Circle;
      s.circle() = Circle(centre, r);
      Add(std::move(s), e, insertLayer, attrs, depth);
      return;
    }
    // Uses e.radius and not r, because u and v already carry the scale. It also puts the end
    // points at the height of the centre, leaving out the tiny Z that InPlan tolerates.
    auto at = [&](double deg) {
      const double t = deg * DegToRad, c = std::cos(t), sn = std::sin(t);
      return Point3d(centre.X + e.radius * (c * u.X + sn * v.X), centre.Y + e.radius * (c * u.Y + sn * v.Y), centre.Z);
    };
    // Counterclockwise in the OCS; in plan too unless mirrored. The
    // sagitta r (1 - cos(sweep / 2)) = 2 r sin^2(sweep / 4), without
    // cancellation; a counterclockwise arc bows right of its chord.
    const double q = std::sin(0.25 * sweep * DegToRad);
    const double sag = 2.0 * r * q * q;
    s.kind = ShapeKind::Arc;
    s.arc() = Arc(plan.mirrored ? sag : -sag, Line(at(e.a1), at(e.a2)));
    Add(std::move(s), e, insertLayer, attrs, depth);
  }

  // `spare`: the entity's own chain when the entity is emitted once only
  // (not kept in a block), so that it is moved into the shape, not copied.
  void Emit(const Entity& e, const Affine& t, const std::string* insertLayer, const Attributes* attrs, int depth,
            PolyArc* spare = nullptr) {
    // Empties the spare chain, so it may be called once per Emit, and after the length checks,
    // which read the same chain through e.
    auto chain = [&] { return spare ? std::move(*spare) : PolyArc(e.chain); };
    switch (e.kind) {
      case Kind::Skip: ++d_.skipped[e.skipName]; return;
      case Kind::Point: {
        Shape s;
        s.kind = ShapeKind::Point;
        // Points and lines take t alone: their coordinates are not in an OCS, so the extrusion is
        // left out.
        s.point = t.Apply(e.p);
        Add(std::move(s), e, insertLayer, attrs, depth);
        return;
      }
      case Kind::Line: {
        Shape s;
        s.kind = ShapeKind::Line;
        s.arc() = Arc(0.0, Line(t.Apply(e.p), t.Apply(e.q)));
        Add(std::move(s), e, insertLayer, attrs, depth);
        return;
      }
      case Kind::Arc:
      // The OCS map applies first, giving coordinates of the block or the world, and then t
      // carries these outward through the INSERTs.
      case Kind::Circle: EmitArc(e, t.After(Ocs(e.extrusion, e.line)), insertLayer, attrs, depth); return;
      case Kind::Chain:
        if (e.chain.Length() == 0) {
          ++d_.skipped["polyline without vertices"];
          return;
        }
        EmitChain(chain(), t.After(Ocs(e.extrusion, e.line)), e, insertLayer, attrs, depth);
        return;
      case Kind::Polyline3d:
        if (e.chain.Length() == 0) {
          ++d_.skipped["polyline without vertices"];
          return;
        }
        // The vertices of a 3-D polyline are not in an OCS either, so no extrusion map is put
        // before t.
        EmitChain(chain(), t, e, insertLayer, attrs, depth);
        return;
      case Kind::Insert: Insert(e, t, insertLayer, attrs, depth); return;
    }
  }

  void Insert(const Entity& e, const Affine& t, const std::string* insertLayer, const Attributes* attrs, int depth) {
    // Stops a block that inserts itself, directly or through others, which would otherwise recurse
    // without end.
    if (depth + 1 > MaxDxfBlockDepth)
      DxfFail(e.line, "INSERTs nested deeper than " + std::to_string(MaxDxfBlockDepth) + " (a block that inserts itself?)");
    const auto it = blocks_.find(e.block);
    if (it == blocks_.end()) {
      ++d_.skipped["INSERT of an undefined block"];
      return;
    }
    const Block& b = it->second;
    if (b.xref) {
      ++d_.skipped["INSERT of an external reference"];
      return;
    }
    if (b.entities.empty()) return;
    // The layer handed down to the block's entities. An INSERT itself on "0" passes on the layer
    // of the INSERT around it, so the rule carries through several levels.
    const std::string& layer = insertLayer && e.layer == "0" ? *insertLayer : e.layer;
    // The innermost INSERT's attributes win over those of the INSERTs
    // around it.
    Attributes merged;
    // The surrounding attributes are shared by pointer, and a merged copy is made only if this
    // INSERT has some of its own. That copy lives in this frame, which outlasts the recursion
    // below.
    const Attributes* use = attrs;
    if (!e.attribs.empty()) {
      if (attrs) merged = *attrs;
      for (const auto& [tag, value] : e.attribs) merged[tag] = value;
      use = &merged;
    }
    const Affine ocs = Ocs(e.extrusion, e.line);
    const double rot = e.rotation * DegToRad, c = std::cos(rot), s = std::sin(rot);
    for (std::int64_t row = 0; row < e.rows; ++row) {
      for (std::int64_t col = 0; col < e.cols; ++col) {
        // Block coordinates: minus the base point, scaled, rotated, placed
        // at the insertion point plus the array offset (rotated, not
        // scaled), then into the INSERT's OCS.
        const double ox = static_cast<double>(col) * e.colSpacing, oy = static_cast<double>(row) * e.rowSpacing;
        Affine local;
        local.identity = false;
        local.m[0][0] = c * e.sx, local.m[0][1] = -s * e.sy, local.m[0][2] = 0;
        local.m[1][0] = s * e.sx, local.m[1][1] = c * e.sy, local.m[1][2] = 0;
        local.m[2][0] = 0, local.m[2][1] = 0, local.m[2][2] = e.sz;
        // Subtracting the scaled and rotated base puts it on the insertion point. With base (1,0),
        // scale 2, rotation 90 and insertion (10,10), the base maps to (0,2), t is (10,8), and the
        // point (1,0) lands on (10,10).
        const Point3d base = local.Linear(b.base);
        local.t = Point3d(e.p.X + c * ox - s * oy - base.X, e.p.Y + s * ox + c * oy - base.Y, e.p.Z - base.Z);
        // Read from right to left: block to INSERT, the INSERT's OCS to the space around it, and
        // then whatever the outer INSERTs do.
        const Affine whole = t.After(ocs.After(local));
        // Every copy costs, also of a block whose entities are all skipped.
        if (++expanded_ > Budget())
          DxfFail(e.line, "the INSERTs expand to more than " + std::to_string(Budget()) +
                              " vertices (arrays or nesting far beyond what the file holds)");
        for (const Entity& be : b.entities) Emit(be, whole, &layer, use, depth + 1);
      }
    }
  }
};

}  // namespace

namespace {
void CheckOptions(const DxfReadOptions& options) {
  // Written as a negation so that NaN fails too. The limit is later divided by the stretch and
  // used as the stroking tolerance, which a zero or an infinity would make useless.
  if (!(options.maxSagitta > 0) || !std::isfinite(options.maxSagitta))
    throw FormatError("DXF: the maximum sagitta for stroking must be a positive number");
}
}  // namespace

// The text has to stay in place only during the call, as the Reader ends with it.
Drawing ReadDxf(std::string_view text, const DxfReadOptions& options) {
  CheckOptions(options);
  Reader r(text, options);
  return r.Run();
}

Drawing ReadDxf(std::istream& in, std::size_t sizeHint, const DxfReadOptions& options) {
  // Reads in pieces of 1048576 bytes. The size hint affects only the default expansion budget, and
  // 0 leaves that to the bytes seen so far.
  return detail::ReadDxfInPieces(in, sizeHint, options, std::size_t(1) << 20);
}

}  // namespace KelLib::Io

namespace KelLib::detail {

// The stream path with the piece size open to the caller. The options are checked here, so the
// ReadDxf overload for streams does not check them itself.
Io::Drawing ReadDxfInPieces(std::istream& in, std::size_t sizeHint, const Io::DxfReadOptions& options,
                            std::size_t piece) {
  Io::CheckOptions(options);
  Io::Reader r(in, sizeHint, options, piece);
  return r.Run();
}

}  // namespace KelLib::detail
