// The DXF writer: an R2007 (AC1021) file with the tables, blocks and objects
// a CAD program expects, every object with its handle and owner, every real
// in its shortest exact text.
#include <kellib/io/Dxf.h>
#include <kellib/io/detail/DxfGroups.h>
#include <kellib/io/detail/DxfText.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace KelLib::Io {

namespace {

constexpr double RadToDeg = 180.0 / Pi;
// Bits of group 70, which has its own meaning for each entity type: the first two go on polylines,
// the last on the vertices of a 3D polyline.
constexpr int ClosedFlag = 1, Polyline3dFlag = 8, Polyline3dVertex = 32;
// $HANDSEED is written as this many hex digits and filled in at the end,
// when the number of handles is known.
constexpr std::size_t HandSeedDigits = 16;

// Appends groups, a code line and a value line each, to the caller's string and counts the handles
// it gives out. It keeps a reference, so the string must outlive it.
class Out {
 public:
  explicit Out(std::string& s) : s_(s) {}

  // Right-aligned in three columns, as writers do (wider codes as they are).
  void Code(int code) {
    // Filled from the back, newline first. The padding counts that newline: code 5 becomes two
    // blanks and the digit, 105 fills the columns. Codes must not be negative.
    char buf[8];
    char* end = buf + sizeof buf;
    char* p = end;
    *--p = '\n';
    do {
      *--p = static_cast<char>('0' + code % 10);
      code /= 10;
    } while (code > 0);
    while (end - p < 4) *--p = ' ';
    s_.append(p, static_cast<std::size_t>(end - p));
  }
  // The value is written as it is, so it must hold no line break; layer names have passed
  // DxfLayerName, which refuses them.
  void Str(int code, std::string_view v) {
    Code(code);
    s_ += v;
    s_ += '\n';
  }
  void Int(int code, long long v) {
    Code(code);
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s_.append(buf, static_cast<std::size_t>(r.ptr - buf));
    s_ += '\n';
  }
  void Real(int code, double v) {
    // Checked before the code is written, so a refused number leaves no group without its value.
    if (!std::isfinite(v)) throw FormatError("DXF: a coordinate or measure to write is not a finite number");
    Code(code);
    detail::AppendDxfReal(s_, v);
    s_ += '\n';
  }
  // The coordinates of one point lie ten codes apart: 10, 20 and 30 for code 10.
  void Point(int code, const Point3d& p) {
    Real(code, p.X);
    Real(code + 10, p.Y);
    Real(code + 20, p.Z);
  }
  void Point2(int code, double x, double y) {
    Real(code, x);
    Real(code + 10, y);
  }
  // A new handle, written with group `code` (5, or 105 for DIMSTYLE).
  std::string Handle(int code = 5) {
    // Counting starts at 1, which leaves 0 free to mean no owner in group 330.
    const std::string h = Hex(++handles_);
    Str(code, h);
    return h;
  }
  static std::string Hex(unsigned long long v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string h(buf, r.ptr);
    std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return h;
  }
  // The last handle given out, so one more than this is the next one.
  unsigned long long Handles() const noexcept { return handles_; }
  std::string& Text() noexcept { return s_; }

 private:
  std::string& s_;
  unsigned long long handles_ = 0;
};

// Compares heights exactly, since an LWPOLYLINE has a single elevation for all its vertices.
// Chains of no or one vertex count as level.
bool ConstantZ(const PolyArc& c) {
  for (unsigned i = 1; i < c.Length(); ++i)
    if (c[i].Z != c[0].Z) return false;
  return true;
}

// Writes one drawing, section by section, in an order that matters: Tables stores the handles that
// Blocks and the entities name as their owners, and Header reserves the seed digits that Run fills
// in last.
class Writer {
 public:
  Writer(std::string& out, const DxfWriteOptions& o) : w_(out), o_(o) {}

  DxfWriteReport Run(const Drawing& d) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(o_.maxSagitta > 0) || !std::isfinite(o_.maxSagitta))
      throw FormatError("DXF: the maximum sagitta for stroking must be a positive number");
    // Layer 0 is always present, because the blocks are placed on it and an empty layer name
    // becomes it. The set holds names as written, so layers that become equal by renaming share
    // one record.
    std::set<std::string> layers{"0"};
    for (const auto& s : d.shapes) layers.insert(Name(s.layer));
    Header();
    Tables(layers);
    Blocks();
    w_.Str(0, "SECTION");
    w_.Str(2, "ENTITIES");
    for (const auto& s : d.shapes) Shape(s, Name(s.layer));
    w_.Str(0, "ENDSEC");
    Objects();
    w_.Str(0, "EOF");
    // The handle seed: one past the last handle, in its reserved digits.
    char seed[HandSeedDigits + 8];
    // Padded to exactly the reserved width, so the copy shifts no text: after 26 handles the seed
    // is 27, written as fourteen zeros and 1B.
    std::snprintf(seed, sizeof seed, "%016llX", w_.Handles() + 1);
    std::copy(seed, seed + HandSeedDigits, w_.Text().begin() + static_cast<std::ptrdiff_t>(seedAt_));
    return report_;
  }

 private:
  Out w_;
  const DxfWriteOptions& o_;
  DxfWriteReport report_;
  // An offset and not an iterator, because the string may reallocate as it grows.
  std::size_t seedAt_ = 0;
  // Empty until Tables has run.
  std::string modelRecord_, paperRecord_, styleHandle_;

  std::string Name(const std::string& layer) {
    // Must start false, since DxfLayerName sets it but never clears it.
    bool renamed = false;
    std::string name = detail::DxfLayerName(layer, renamed);
    if (renamed) report_.renamedLayers.emplace(layer, name);
    return name;
  }


  void Header() {
    w_.Str(0, "SECTION");
    w_.Str(2, "HEADER");
    w_.Str(9, "$ACADVER");
    w_.Str(1, "AC1021");  // R2007: names in UTF-8
    w_.Str(9, "$DWGCODEPAGE");
    // DxfEncodingOf ignores this name for AC1021, where text is UTF-8.
    w_.Str(3, "ANSI_1252");
    w_.Str(9, "$INSUNITS");
    w_.Int(70, 6);  // metres
    w_.Str(9, "$HANDSEED");
    w_.Code(5);
    // Taken after the group code, so that it marks the first digit of the value.
    seedAt_ = w_.Text().size();
    w_.Text().append(HandSeedDigits, '0');
    w_.Text() += '\n';
    w_.Str(0, "ENDSEC");
    w_.Str(0, "SECTION");
    w_.Str(2, "CLASSES");
    w_.Str(0, "ENDSEC");
  }

  // Opens a table and returns its handle, which its records name as owner. The caller must write
  // as many records as count says and then ENDTAB.
  std::string Table(const char* name, int count, const char* extraSubclass = nullptr) {
    w_.Str(0, "TABLE");
    w_.Str(2, name);
    const std::string h = w_.Handle();
    w_.Str(330, "0");
    w_.Str(100, "AcDbSymbolTable");
    w_.Int(70, count);
    if (extraSubclass) w_.Str(100, extraSubclass);
    return h;
  }
  // Writes the part common to all records; the caller adds the groups of its type before starting
  // the next record.
  std::string Record(const char* type, const std::string& table, const char* subclass, const std::string& name,
                     int handleCode = 5) {
    w_.Str(0, type);
    const std::string h = w_.Handle(handleCode);
    w_.Str(330, table);
    w_.Str(100, "AcDbSymbolTableRecord");
    w_.Str(100, subclass);
    w_.Str(2, name);
    w_.Int(70, 0);
    return h;
  }

  void Tables(const std::set<std::string>& layers) {
    w_.Str(0, "SECTION");
    w_.Str(2, "TABLES");
    std::string t = Table("VPORT", 1);
    Record("VPORT", t, "AcDbViewportTableRecord", "*Active");
    w_.Point2(10, 0, 0);
    w_.Point2(11, 1, 1);
    w_.Point2(12, 0, 0);
    w_.Point2(13, 0, 0);
    w_.Point2(14, 1, 1);
    w_.Point2(15, 1, 1);
    w_.Point(16, {0, 0, 1});
    w_.Point(17, {0, 0, 0});
    w_.Real(40, 100);
    w_.Real(41, 1.5);
    w_.Real(42, 50);
    w_.Str(0, "ENDTAB");

    t = Table("LTYPE", 3);
    // The count given to Table above must follow this list.
    for (const char* name : {"ByBlock", "ByLayer", "Continuous"}) {
      Record("LTYPE", t, "AcDbLinetypeTableRecord", name);
      w_.Str(3, std::string_view(name) == "Continuous" ? "Solid line" : "");
      w_.Int(72, 65);
      w_.Int(73, 0);
      w_.Real(40, 0);
    }
    w_.Str(0, "ENDTAB");

    t = Table("LAYER", static_cast<int>(layers.size()));
    for (const auto& l : layers) {
      Record("LAYER", t, "AcDbLayerTableRecord", l);
      w_.Int(62, 7);
      // Names the line type defined in the LTYPE table above.
      w_.Str(6, "Continuous");
    }
    w_.Str(0, "ENDTAB");

    t = Table("STYLE", 1);
    // Kept for the DIMSTYLE record, so STYLE has to be written before it.
    styleHandle_ = Record("STYLE", t, "AcDbTextStyleTableRecord", "Standard");
    w_.Real(40, 0);
    w_.Real(41, 1);
    w_.Real(50, 0);
    w_.Int(71, 0);
    w_.Real(42, 2.5);
    w_.Str(3, "txt");
    w_.Str(4, "");
    w_.Str(0, "ENDTAB");

    Table("VIEW", 0);
    w_.Str(0, "ENDTAB");
    Table("UCS", 0);
    w_.Str(0, "ENDTAB");

    t = Table("APPID", 1);
    Record("APPID", t, "AcDbRegAppTableRecord", "ACAD");
    w_.Str(0, "ENDTAB");

    t = Table("DIMSTYLE", 1, "AcDbDimStyleTable");
    Record("DIMSTYLE", t, "AcDbDimStyleTableRecord", "Standard", 105);
    w_.Str(340, styleHandle_);  // the text style: the STYLE above
    w_.Str(0, "ENDTAB");

    t = Table("BLOCK_RECORD", 2);
    // Entities are tied to model space by this handle as their owner; the block of that name is
    // itself written empty.
    modelRecord_ = Record("BLOCK_RECORD", t, "AcDbBlockTableRecord", "*Model_Space");
    paperRecord_ = Record("BLOCK_RECORD", t, "AcDbBlockTableRecord", "*Paper_Space");
    w_.Str(0, "ENDTAB");
    w_.Str(0, "ENDSEC");
  }

  void Block(const std::string& record, const char* name, bool paper) {
    // BLOCK and ENDBLK are separate objects, each with its own handle, but both are owned by the
    // block record.
    auto head = [&](const char* type, const char* subclass) {
      w_.Str(0, type);
      w_.Handle();
      w_.Str(330, record);
      w_.Str(100, "AcDbEntity");
      if (paper) w_.Int(67, 1);
      w_.Str(8, "0");
      w_.Str(100, subclass);
    };
    head("BLOCK", "AcDbBlockBegin");
    w_.Str(2, name);
    w_.Int(70, 0);
    w_.Point(10, {0, 0, 0});
    w_.Str(3, name);
    w_.Str(1, "");
    head("ENDBLK", "AcDbBlockEnd");
  }

  void Blocks() {
    w_.Str(0, "SECTION");
    w_.Str(2, "BLOCKS");
    Block(modelRecord_, "*Model_Space", false);
    Block(paperRecord_, "*Paper_Space", true);
    w_.Str(0, "ENDSEC");
  }

  void Objects() {
    w_.Str(0, "SECTION");
    w_.Str(2, "OBJECTS");
    w_.Str(0, "DICTIONARY");
    const std::string root = w_.Handle();
    w_.Str(330, "0");
    w_.Str(100, "AcDbDictionary");
    w_.Int(281, 1);
    w_.Str(3, "ACAD_GROUP");
    // Names the next dictionary's handle before it is given out, so nothing may take a handle
    // between here and that dictionary's own Handle call.
    w_.Str(350, Out::Hex(w_.Handles() + 1));
    w_.Str(0, "DICTIONARY");
    w_.Handle();
    w_.Str(330, root);
    w_.Str(100, "AcDbDictionary");
    w_.Int(281, 1);
    w_.Str(0, "ENDSEC");
  }

  // Returns the handle so that a POLYLINE can own its vertices. subclass is null for SEQEND, which
  // has no marker of its own.
  std::string Entity(const char* type, const std::string& layer, const std::string& owner, const char* subclass) {
    w_.Str(0, type);
    const std::string h = w_.Handle();
    w_.Str(330, owner);
    w_.Str(100, "AcDbEntity");
    w_.Str(8, layer);
    if (subclass) w_.Str(100, subclass);
    return h;
  }

  // Parts of a compound shape are written on the layer passed in, not on their own, which is why
  // Run collects only the layers of the top-level shapes.
  void Shape(const Io::Shape& s, const std::string& layer) {
    switch (s.kind) {
      case ShapeKind::Point:
        if (s.empty) break;
        Entity("POINT", layer, modelRecord_, "AcDbPoint");
        w_.Point(10, s.point);
        break;
      case ShapeKind::Line:
        Entity("LINE", layer, modelRecord_, "AcDbLine");
        w_.Point(10, s.arc().Point1());
        w_.Point(11, s.arc().Point2());
        break;
      case ShapeKind::Arc: {
        // An ARC has one height and needs a centre, so straight and sloping arcs are written as
        // chains of two vertices.
        if (s.arc().Curvature() == 0.0 || s.arc().Z1 != s.arc().Z2) {
          Chain(PolyArc(s.arc()), layer);
          break;
        }
        // DXF arcs run counterclockwise from the start angle.
        const Point3d c = s.arc().Center();
        double a1 = std::atan2(s.arc().Y1 - c.Y, s.arc().X1 - c.X), a2 = std::atan2(s.arc().Y2 - c.Y, s.arc().X2 - c.X);
        // The direction of travel is lost: a quarter circle about the origin from (0, 1) clockwise
        // to (1, 0) has angles 90 and 0, and is written as 0 to 90, just like its reverse.
        if (s.arc().Curvature() > 0) std::swap(a1, a2);  // bows left: clockwise from Point1
        Entity("ARC", layer, modelRecord_, "AcDbCircle");
        w_.Point(10, {c.X, c.Y, s.arc().Z1});
        w_.Real(40, s.arc().Radius());
        w_.Str(100, "AcDbArc");
        w_.Real(50, a1 * RadToDeg);
        w_.Real(51, a2 * RadToDeg);
        break;
      }
      case ShapeKind::Circle:
        if (!(s.circle().Radius() > 0)) throw FormatError("DXF: a circle to write has no positive radius");
        Entity("CIRCLE", layer, modelRecord_, "AcDbCircle");
        w_.Point(10, s.circle().Center());
        w_.Real(40, s.circle().Radius());
        break;
      case ShapeKind::Chain: Chain(s.chain(), layer); break;
      case ShapeKind::Polygon:
        // Each ring becomes a polyline of its own; nothing in the output links a hole to its outer
        // ring.
        for (const auto& r : s.rings()) Chain(r, layer);
        break;
      default:
        // The remaining kinds are written part by part, recursively; without parts nothing is
        // written.
        for (const auto& p : s.parts()) Shape(p, layer);
    }
  }

  void Chain(const PolyArc& c, const std::string& layer) {
    const unsigned n = c.Length();
    if (n == 0) return;
    // Two equal vertices alone are not a closed chain and are both written.
    const bool closed = n > 2 && c[n - 1] == c[0];
    if (!ConstantZ(c)) {
      if (c.HasCurves()) {
        // A 3D polyline has no bulges, so arcs become short chords within maxSagitta. The closed
        // flag is that of the original chain, so the stroked one must also end on its first
        // vertex.
        Polyline3d(StrokeChain(c, o_.maxSagitta), closed, layer);
        ++report_.strokedChains;
      } else {
        Polyline3d(c, closed, layer);
      }
      return;
    }
    // The closing flag stands for the repeated last vertex: a square of five vertices is written
    // as four.
    const unsigned written = closed ? n - 1 : n;
    Entity("LWPOLYLINE", layer, modelRecord_, "AcDbPolyline");
    w_.Int(90, written);
    w_.Int(70, closed ? ClosedFlag : 0);
    if (c[0].Z != 0) w_.Real(38, c[0].Z);
    for (unsigned i = 0; i < written; ++i) {
      w_.Point2(10, c[i].X, c[i].Y);
      // The bulge of vertex i belongs to the segment after it (the closing
      // segment for the last vertex of a closed chain).
      if (i + 1 < n && c.CurvatureAt(i) != 0.0) {
        // For the last vertex of a closed chain, c[i + 1] is the repeated first vertex. A half
        // circle over a chord of 2 has a bulge of size 1.
        const double bulge = BulgeFromCurvature(c.CurvatureAt(i), c[i], c[i + 1]);
        // Also what a reader makes of it again: bulge times half the chord.
        if (!std::isfinite(bulge) || !std::isfinite(CurvatureFromBulge(bulge, c[i], c[i + 1])))
          throw FormatError("DXF: an arc of a chain is too curved for its chord to be written as a bulge");
        // A curvature so small that its bulge rounds to zero leaves a straight segment.
        if (bulge != 0.0) w_.Real(42, bulge);
      }
    }
  }

  void Polyline3d(const PolyArc& c, bool closed, const std::string& layer) {
    const unsigned written = closed ? c.Length() - 1 : c.Length();
    const std::string owner = Entity("POLYLINE", layer, modelRecord_, "AcDb3dPolyline");
    w_.Int(66, 1);
    w_.Point(10, {0, 0, 0});
    // 9 for a closed polyline, 8 for an open one.
    w_.Int(70, Polyline3dFlag | (closed ? ClosedFlag : 0));
    for (unsigned i = 0; i < written; ++i) {
      // Vertices belong to the polyline, not to model space.
      Entity("VERTEX", layer, owner, "AcDbVertex");
      w_.Str(100, "AcDb3dPolylineVertex");
      w_.Point(10, c[i]);
      w_.Int(70, Polyline3dVertex);
    }
    // Ends the vertex list that group 66 announced, and takes a handle like any other entity.
    Entity("SEQEND", layer, owner, nullptr);
  }
};

}  // namespace

DxfWriteReport WriteDxf(const Drawing& drawing, std::string& out, const DxfWriteOptions& options) {
  // Earlier content is dropped at once; if writing throws, out is left holding the part written so
  // far.
  out.clear();
  Writer w(out, options);
  return w.Run(drawing);
}

}  // namespace KelLib::Io
