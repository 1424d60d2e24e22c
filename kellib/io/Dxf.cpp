/*
 * Converts between ASCII DXF and the Drawing model, with dxflib doing the parsing and the
 * low-level writing. Reading takes the whole input into memory, lets ScanGroups check counts and
 * tally entities that dxflib would drop, and only then runs dxflib, which calls back into Reader.
 * Reader turns simple entities straight into shapes but gathers a polyline over several calls and
 * stores it at the next Flush, so a callback that starts something new flushes first. Writing
 * emits the DXF sections in order around a Writer, which picks entities by shape kind and sends
 * chains to a flat or a 3-D polyline.
 */
#include <kellib/io/Dxf.h>

#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <dl_writer_ascii.h>

#include <charconv>
#include <cmath>
#include <string_view>
#include <fstream>
#include <memory>
#include <map>
#include <set>
#include <sstream>

namespace KelLib::Io {

namespace {

constexpr double DegToRad = Pi / 180.0;
// Polyline flags.
constexpr int ClosedFlag = 1, Polyline3dFlag = 8, MeshFlag = 16, PolyfaceFlag = 64;

// dxflib allocates the arrays of some entities from counts in the file
// before reading their items; a count larger than the rest of the file
// could hold (each item takes at least this many bytes) is refused first.
constexpr std::size_t MinItemBytes = 4;

// Entities dxflib hands to the reader (taken or counted as skipped there);
// any other entity of the ENTITIES section dxflib passes over without a
// word, so the scan below counts those.
const std::set<std::string_view> ReportedEntities = {
    "POINT", "LINE", "ARC", "CIRCLE", "LWPOLYLINE", "POLYLINE", "VERTEX", "SEQEND", "XLINE", "RAY",
    "ELLIPSE", "SPLINE", "INSERT", "TRACE", "3DFACE", "SOLID", "MTEXT", "TEXT", "ATTRIB", "DIMENSION",
    "LEADER", "HATCH", "IMAGE", "ARCALIGNEDTEXT", "ENDSEC", "EOF"};

// Scans the group code / value pairs for the counts dxflib trusts
// (LWPOLYLINE 90, LEADER 76, SPLINE 72-74, HATCH 91-98) and refuses forged
// ones, and counts the ENTITIES section's entities that dxflib would drop
// unreported into `unreported`. Only those values are looked at; dxflib
// does the parsing.
void ScanGroups(const std::string& text, std::map<std::string, std::size_t>& unreported) {
  std::size_t pos = 0, line = 0;
  auto next = [&](std::string_view& out) {
    if (pos >= text.size()) return false;
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    out = std::string_view(text).substr(pos, end - pos);
    while (!out.empty() && (out.back() == '\r' || out.back() == ' ' || out.back() == '\t')) out.remove_suffix(1);
    while (!out.empty() && (out.front() == ' ' || out.front() == '\t')) out.remove_prefix(1);
    // For a last line without a newline this leaves pos one past the size, which the test at the
    // top and the computation of rest below both allow for.
    pos = end + 1;
    ++line;
    return true;
  };
  // All three are views into text, so text must not change during the scan. The last group 0 value
  // stays in entity because a code is a count only within certain entities: 90 is checked in an
  // LWPOLYLINE and ignored in a LINE.
  std::string_view code, value, entity;
  bool inEntities = false, sectionName = false;
  while (next(code) && next(value)) {
    int gc = -1;
    if (std::from_chars(code.data(), code.data() + code.size(), gc).ec != std::errc()) continue;
    if (gc == 0) {
      entity = value;
      // Only the group 2 that follows a SECTION names a section; the flag keeps a group 2 of
      // another entity, such as the block name of an INSERT, from switching inEntities.
      sectionName = value == "SECTION";
      if (value == "ENDSEC") inEntities = false;
      else if (inEntities && !ReportedEntities.count(value)) ++unreported[std::string(value)];
      continue;
    }
    if (gc == 2 && sectionName) {
      inEntities = value == "ENTITIES";
      sectionName = false;
    }
    const bool counted = (entity == "LWPOLYLINE" && gc == 90) || (entity == "LEADER" && gc == 76) ||
                         (entity == "SPLINE" && gc >= 72 && gc <= 74) ||
                         (entity == "HATCH" && gc >= 91 && gc <= 98);
    if (!counted) continue;
    long long n = 0;
    const auto r = std::from_chars(value.data(), value.data() + value.size(), n);
    const std::size_t rest = pos < text.size() ? text.size() - pos : 0;
    // With 40 bytes left, counts up to 40 / 4 + 1 = 11 pass and 12 is refused; the extra one makes
    // up for the division rounding down. Negative and non-numeric counts are refused too.
    if (r.ec != std::errc() || n < 0 || static_cast<unsigned long long>(n) > rest / MinItemBytes + 1)
      throw FormatError("DXF: line " + std::to_string(line) + ": " + std::string(entity) + " count " +
                        std::string(value) + " is not a count the rest of the file can hold");
  }
}

// Appends to a Drawing held by reference, which must outlive the reader. From addPolyline until
// Flush the polyline fields describe one unfinished polyline; while pending_ is false their
// contents are stale and must not be used.
class Reader : public DL_CreationAdapter {
 public:
  explicit Reader(Drawing& d) : d_(d) {}

  // Call after dxflib has returned: a polyline at the very end of the input may have no later
  // callback to flush it.
  void Finish() { Flush(); }

  void addBlock(const DL_BlockData&) override {
    // A polyline still pending here came before the block, so it is stored first and keeps its
    // place in the order of shapes.
    Flush();
    inBlock_ = true;
  }
  void endBlock() override {
    Flush();
    inBlock_ = false;
  }

  void addPoint(const DL_PointData& p) override {
    if (!Take("POINT")) return;
    Shape s = New(ShapeKind::Point);
    s.point = Point3d(p.x, p.y, p.z);
    Add(std::move(s), s.point.Z != 0);
  }
  void addLine(const DL_LineData& l) override {
    if (!Take("LINE")) return;
    Shape s = New(ShapeKind::Line);
    // A line is held as an arc of zero curvature; Writer reads its ends back from the same field.
    s.arc = Arc(0.0, Line(l.x1, l.y1, l.z1, l.x2, l.y2, l.z2));
    Add(std::move(s), l.z1 != 0 || l.z2 != 0);
  }
  void addArc(const DL_ArcData& a) override {
    if (!Take("ARC")) return;
    const double a1 = a.angle1 * DegToRad, a2 = a.angle2 * DegToRad;
    // Brings the sweep into (0, 2 Pi]. From 350 to 10 degrees the difference is -340, and adding a
    // full turn gives 20. Equal angles give 0 and so become a full turn.
    double sweep = std::fmod(a2 - a1, 2 * Pi);
    if (sweep <= 0) sweep += 2 * Pi;
    const Point3d c(a.cx, a.cy, a.cz);
    // Written as a negated comparison so that a NaN radius fails as well.
    if (!(a.radius > 0) || !std::isfinite(sweep)) Fail("an ARC needs a positive radius and finite angles");
    // A full turn has coinciding ends, and a chord of no length cannot carry an arc, hence the
    // Circle. The test in degrees catches cases such as 30 to 390 exactly, where the conversion to
    // radians may leave a rounding residue.
    if (std::fabs(sweep - 2 * Pi) < 1e-15 || a.angle1 == a.angle2 ||
        std::fabs(std::fmod(a.angle2 - a.angle1, 360.0)) == 0.0) {
      Shape s = New(ShapeKind::Circle);
      s.circle = Circle(c, a.radius);
      Add(std::move(s), a.cz != 0);
      return;
    }
    const Point3d p1(c.X + a.radius * std::cos(a1), c.Y + a.radius * std::sin(a1), c.Z);
    const Point3d p2(c.X + a.radius * std::cos(a2), c.Y + a.radius * std::sin(a2), c.Z);
    // Counterclockwise: the arc bows to the right of its chord; sagitta
    // r (1 - cos(sweep / 2)) = 2 r sin^2(sweep / 4), without cancellation.
    const double q = std::sin(0.25 * sweep);
    Shape s = New(ShapeKind::Arc);
    // A half circle of radius 2 has a sweep of Pi, so q * q is 0.5 and the sagitta is -2, the full
    // radius.
    s.arc = Arc(-2.0 * a.radius * q * q, Line(p1, p2));
    Add(std::move(s), a.cz != 0);
  }
  void addCircle(const DL_CircleData& c) override {
    if (!Take("CIRCLE")) return;
    if (!(c.radius > 0)) Fail("a CIRCLE needs a positive radius");
    Shape s = New(ShapeKind::Circle);
    s.circle = Circle(Point3d(c.cx, c.cy, c.cz), c.radius);
    Add(std::move(s), c.cz != 0);
  }
  void addPolyline(const DL_PolylineData& p) override {
    Flush();
    if (inBlock_) {
      ++d_.skipped["entity in a block definition"];
      return;
    }
    // Returning with pending_ false makes addVertex ignore the vertices that follow, so a mesh or
    // a polyline in a block counts as one skipped entity however many vertices it has.
    if (p.flags & (MeshFlag | PolyfaceFlag)) {
      ++d_.skipped[p.flags & MeshFlag ? "POLYLINE mesh" : "POLYLINE polyface"];
      return;
    }
    pending_ = true;
    closed_ = (p.flags & ClosedFlag) != 0;
    is3d_ = (p.flags & Polyline3dFlag) != 0;
    elevation_ = p.elevation;
    // The layer is taken now because Flush may run inside the callback of the next entity, when
    // attributes already describes that one.
    layer_ = attributes.getLayer();
    chain_ = PolyArc();
    bulges_.clear();
  }
  void addVertex(const DL_VertexData& v) override {
    if (!pending_) return;
    // A flat polyline usually gives its height once: with elevation 12.5 a vertex with Z 0 lands
    // at 12.5, while a non-zero Z of its own wins. In a 3-D polyline Z is taken as it stands,
    // since 0 is a real height there.
    const Point3d p(v.x, v.y, is3d_ ? v.z : (v.z != 0 ? v.z : elevation_));
    RequireFinite(p, "DXF: a polyline vertex");
    chain_.Append(p, 0.0, false);
    // One entry per vertex, zeros included, so that bulges_[i] stays matched to vertex i in Flush.
    bulges_.push_back(is3d_ ? 0.0 : v.bulge);
  }
  void endSequence() override { Flush(); }
  void endEntity() override {}

  // Entities with a dxflib callback that the model does not take.
  void addXLine(const DL_XLineData&) override { Skip("XLINE"); }
  void addRay(const DL_RayData&) override { Skip("RAY"); }
  void addEllipse(const DL_EllipseData&) override { Skip("ELLIPSE"); }
  void addSpline(const DL_SplineData&) override { Skip("SPLINE"); }
  void addInsert(const DL_InsertData&) override { Skip("INSERT"); }
  void addTrace(const DL_TraceData&) override { Skip("TRACE"); }
  void add3dFace(const DL_3dFaceData&) override { Skip("3DFACE"); }
  void addSolid(const DL_SolidData&) override { Skip("SOLID"); }
  void addMText(const DL_MTextData&) override { Skip("MTEXT"); }
  void addText(const DL_TextData&) override { Skip("TEXT"); }
  void addArcAlignedText(const DL_ArcAlignedTextData&) override { Skip("ARCALIGNEDTEXT"); }
  void addAttribute(const DL_AttributeData&) override { Skip("ATTRIB"); }
  void addDimAlign(const DL_DimensionData&, const DL_DimAlignedData&) override { Skip("DIMENSION"); }
  void addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) override { Skip("DIMENSION"); }
  void addDimRadial(const DL_DimensionData&, const DL_DimRadialData&) override { Skip("DIMENSION"); }
  void addDimDiametric(const DL_DimensionData&, const DL_DimDiametricData&) override { Skip("DIMENSION"); }
  void addDimAngular(const DL_DimensionData&, const DL_DimAngular2LData&) override { Skip("DIMENSION"); }
  void addDimAngular3P(const DL_DimensionData&, const DL_DimAngular3PData&) override { Skip("DIMENSION"); }
  void addDimOrdinate(const DL_DimensionData&, const DL_DimOrdinateData&) override { Skip("DIMENSION"); }
  void addLeader(const DL_LeaderData&) override { Skip("LEADER"); }
  void addHatch(const DL_HatchData&) override { Skip("HATCH"); }
  void addImage(const DL_ImageData&) override { Skip("IMAGE"); }

 private:
  Drawing& d_;
  bool inBlock_ = false;
  bool pending_ = false, closed_ = false, is3d_ = false;
  double elevation_ = 0;
  std::string layer_;
  PolyArc chain_;
  std::vector<double> bulges_;

  [[noreturn]] static void Fail(const std::string& what) { throw FormatError("DXF: " + what); }

  // Common entry of the accepted entities: stores any pending polyline, then refuses the entity if
  // it lies in a block definition. The caller must return at once on false, as the entity is
  // already counted.
  bool Take(const char* name) {
    Flush();
    if (inBlock_) {
      ++d_.skipped["entity in a block definition"];
      return false;
    }
    (void)name;
    return true;
  }
  void Skip(const char* name) {
    Flush();
    ++d_.skipped[inBlock_ ? "entity in a block definition" : name];
  }
  // Reads the layer current in dxflib, which is right only for entities delivered in a single
  // callback; polylines use layer_ instead.
  Shape New(ShapeKind kind) const {
    Shape s;
    s.kind = kind;
    s.layer = attributes.getLayer();
    return s;
  }
  void Add(Shape s, bool z) {
    // The flag follows from the values: a point at (3, 4, 0) is stored as having no Z.
    s.hasZ = z;
    d_.shapes.push_back(std::move(s));
  }

  // Turns the gathered vertices into one Chain shape, or does nothing when no polyline is pending,
  // so extra calls are harmless. Curvatures are set only here because a bulge needs both ends of
  // its segment, and the end of the closing segment is known only now.
  void Flush() {
    if (!pending_) return;
    pending_ = false;
    const unsigned n = chain_.Length();
    // A closed square of 4 vertices becomes a chain of 5, which gives the bulge of the fourth
    // vertex a segment to bend. If the file already repeats the first vertex exactly, nothing is
    // added.
    if (closed_ && n > 1 && !(chain_[n - 1].X == chain_[0].X && chain_[n - 1].Y == chain_[0].Y &&
                             chain_[n - 1].Z == chain_[0].Z))
      chain_.Append(chain_[0], 0.0, false);
    bool z = false;
    for (unsigned i = 0; i < chain_.Length(); ++i) {
      z = z || chain_[i].Z != 0;
      // The bulge of the last vertex of an open polyline has no segment after it and is ignored.
      if (i + 1 < chain_.Length() && i < bulges_.size() && bulges_[i] != 0.0) {
        if (!std::isfinite(bulges_[i])) Fail("a polyline bulge is not a finite number");
        chain_.SetCurvatureAt(i, CurvatureFromBulge(bulges_[i], chain_[i], chain_[i + 1]));
      }
    }
    Shape s;
    s.kind = ShapeKind::Chain;
    s.layer = layer_;
    s.hasZ = z;
    s.chain = std::move(chain_);
    d_.shapes.push_back(std::move(s));
  }
};

// ---- writing -------------------------------------------------------------------

void CollectLayers(const Shape& s, std::set<std::string>& layers) { layers.insert(s.layer.empty() ? "0" : s.layer); }

// Compares exactly, so the smallest difference sends a chain to the 3-D polyline. Empty and
// one-point chains count as constant.
bool ConstantZ(const PolyArc& c) {
  for (unsigned i = 1; i < c.Length(); ++i)
    if (c[i].Z != c[0].Z) return false;
  return true;
}

class Writer {
 public:
  Writer(DL_Dxf& dxf, DL_WriterA& dw) : dxf_(dxf), dw_(dw) {}

  // Writes one shape, recursing into parts. The layer comes as an argument so that parts inherit
  // the layer of the top shape, the one CollectLayers has put in the layer table.
  void Shape(const Io::Shape& s, const std::string& layer) {
    const DL_Attributes attr(layer.empty() ? "0" : layer, 256, -1, "BYLAYER", 1.0);
    switch (s.kind) {
      case ShapeKind::Point:
        if (!s.empty) dxf_.writePoint(dw_, DL_PointData(s.point.X, s.point.Y, s.point.Z), attr);
        break;
      case ShapeKind::Line:
        dxf_.writeLine(dw_, DL_LineData(s.arc.X1, s.arc.Y1, s.arc.Z1, s.arc.X2, s.arc.Y2, s.arc.Z2), attr);
        break;
      case ShapeKind::Arc: {
        // A flat arc has no centre, and an ARC entity has a single Z. Chain writes a straight
        // segment in either polyline form and refuses a bent one whose ends differ in Z.
        if (s.arc.Curvature() == 0.0 || s.arc.Z1 != s.arc.Z2) {
          Chain(PolyArc(s.arc), attr);
          break;
        }
        // DXF arcs run counterclockwise from the start angle.
        const Point3d c = s.arc.Center();
        double a1 = std::atan2(s.arc.Y1 - c.Y, s.arc.X1 - c.X), a2 = std::atan2(s.arc.Y2 - c.Y, s.arc.X2 - c.X);
        // From (-1, 0) to (1, 0) with sagitta 1 the arc passes through (0, 1): the angles 180 and
        // 0 are swapped to run from 0 to 180. The curve is the same, but its direction is lost.
        if (s.arc.Curvature() > 0) std::swap(a1, a2);  // bows left: clockwise from Point1
        dxf_.writeArc(dw_, DL_ArcData(c.X, c.Y, s.arc.Z1, s.arc.Radius(), a1 / DegToRad, a2 / DegToRad), attr);
        break;
      }
      case ShapeKind::Circle:
        dxf_.writeCircle(dw_, DL_CircleData(s.circle.Center().X, s.circle.Center().Y, s.circle.Center().Z,
                                            s.circle.Radius()),
                         attr);
        break;
      case ShapeKind::Chain: Chain(s.chain, attr); break;
      case ShapeKind::Polygon:
        for (const auto& r : s.rings) Chain(r, attr);
        break;
      default:
        for (const auto& p : s.parts) Shape(p, layer);
    }
  }

 private:
  DL_Dxf& dxf_;
  DL_WriterA& dw_;

  void Chain(const PolyArc& c, const DL_Attributes& attr) {
    unsigned n = c.Length();
    if (n == 0) return;
    // A closed chain repeats its first vertex at the end, whereas DXF uses a flag, so the repeat
    // is dropped: a triangle of 4 stored vertices is written as 3. Two coinciding vertices alone
    // are written as an open polyline.
    const bool closed = n > 2 && c[n - 1].X == c[0].X && c[n - 1].Y == c[0].Y && c[n - 1].Z == c[0].Z;
    if (!ConstantZ(c)) {
      Polyline3d(c, closed, attr);
      return;
    }
    const unsigned written = closed ? n - 1 : n;
    dxf_.writePolyline(dw_, DL_PolylineData(static_cast<int>(written), 0, 0, closed ? ClosedFlag : 0), attr);
    // The elevation belongs to the entity and must precede its vertices. The first Z stands for
    // all of them, as ConstantZ has just held.
    if (c[0].Z != 0) dw_.dxfReal(38, c[0].Z);
    for (unsigned i = 0; i < written; ++i) {
      // The bulge of vertex i belongs to the segment after it (the closing
      // segment for the last vertex of a closed chain).
      const unsigned next = i + 1 < n ? i + 1 : 0;
      const double bulge = i + 1 < n ? BulgeFromCurvature(c.CurvatureAt(i), c[i], c[next]) : 0.0;
      dxf_.writeVertex(dw_, DL_VertexData(c[i].X, c[i].Y, 0.0, bulge));
    }
    dxf_.writePolylineEnd(dw_);
  }

  // Emits the POLYLINE group by group, with a VERTEX entity for each point, each carrying its own
  // Z. The order of groups and subclass markers is part of the format.
  void Polyline3d(const PolyArc& c, bool closed, const DL_Attributes& attr) {
    if (HasArcs(c)) throw FormatError("DXF: a chain with arcs and varying Z has no DXF entity (3-D polylines have no bulges)");
    const unsigned written = closed ? c.Length() - 1 : c.Length();
    dw_.entity("POLYLINE");
    dw_.dxfString(100, "AcDbEntity");
    dw_.entityAttributes(attr);
    dw_.dxfString(100, "AcDb3dPolyline");
    dw_.dxfInt(66, 1);
    dw_.coord(10, 0.0, 0.0, 0.0);
    // Gives 8 for an open polyline and 9 for a closed one.
    dw_.dxfInt(70, Polyline3dFlag | (closed ? ClosedFlag : 0));
    for (unsigned i = 0; i < written; ++i) {
      dw_.entity("VERTEX");
      dw_.dxfString(100, "AcDbEntity");
      dw_.entityAttributes(attr);
      dw_.dxfString(100, "AcDbVertex");
      dw_.dxfString(100, "AcDb3dPolylineVertex");
      dw_.coord(10, c[i].X, c[i].Y, c[i].Z);
      dw_.dxfInt(70, 32);  // a 3-D polyline vertex
    }
    // The vertices are separate entities without a count, so this marks where the list ends.
    dw_.entity("SEQEND");
    dw_.dxfString(100, "AcDbEntity");
    dw_.entityAttributes(attr);
  }

  static bool HasArcs(const PolyArc& c) {
    for (unsigned i = 0; i + 1 < c.Length(); ++i)
      if (c.CurvatureAt(i) != 0.0) return true;
    return false;
  }
};

}  // namespace

// sizeHint only reserves memory; a wrong value does not change the result.
Drawing ReadDxf(std::istream& in, std::size_t sizeHint) {
  std::string text;
  text.reserve(sizeHint);
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  Drawing d;
  // Must come before dxflib parses, since it allocates from these counts. The tally shares
  // d.skipped with Reader, which adds its own counts to it.
  ScanGroups(text, d.skipped);
  Reader reader(d);
  DL_Dxf dxf;
  std::istringstream stream(std::move(text));
  try {
    if (!dxf.in(stream, &reader)) throw FormatError("DXF: the input could not be read");
    reader.Finish();
  } catch (const FormatError&) {
    // Rethrown as it is, so that the message does not get a second "DXF: " in front.
    throw;
  } catch (const std::exception& e) {
    throw FormatError(std::string("DXF: ") + e.what());
  }
  return d;
}

Drawing ReadDxfFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw FormatError("cannot open " + path);
  f.seekg(0, std::ios::end);
  const auto size = f.tellg();
  f.seekg(0);
  // tellg gives -1 on failure, which cast to an unsigned size would ask for an enormous buffer; 0
  // merely reserves nothing.
  return ReadDxf(f, size > 0 ? static_cast<std::size_t>(size) : 0);
}

void WriteDxfFile(const Drawing& drawing, const std::string& path) {
  DL_Dxf dxf;
  const DL_Codes::version version = DL_Codes::AC1015;
  std::unique_ptr<DL_WriterA> dw(dxf.out(path.c_str(), version));
  if (!dw || dw->openFailed()) throw FormatError("cannot write " + path);
  std::set<std::string> layers{"0"};
  // Gathered before anything is written, because the layer table precedes the entities that refer
  // to it. Starting with "0" keeps that layer present even in an empty drawing.
  for (const auto& s : drawing.shapes) CollectLayers(s, layers);

  dxf.writeHeader(*dw);
  dw->sectionEnd();
  dw->sectionTables();
  dxf.writeVPort(*dw);
  dw->tableLinetypes(3);
  dxf.writeLinetype(*dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
  dxf.writeLinetype(*dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
  dxf.writeLinetype(*dw, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
  dw->tableEnd();
  // Each table announces its number of entries, so the argument has to match the entries written
  // below; the same goes for the 3 linetypes above.
  dw->tableLayers(static_cast<int>(layers.size()));
  for (const auto& l : layers)
    dxf.writeLayer(*dw, DL_LayerData(l, 0), DL_Attributes("", 7, 0, "CONTINUOUS", 1.0));
  dw->tableEnd();
  dw->tableStyle(1);
  dxf.writeStyle(*dw, DL_StyleData("standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
  dw->tableEnd();
  dxf.writeView(*dw);
  dxf.writeUcs(*dw);
  dw->tableAppid(1);
  dxf.writeAppid(*dw, "ACAD");
  dw->tableEnd();
  dxf.writeDimStyle(*dw, 1, 1, 1, 1, 1);
  dxf.writeBlockRecord(*dw);
  dw->tableEnd();
  dw->sectionEnd();
  dw->sectionBlocks();
  dxf.writeBlock(*dw, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
  dxf.writeEndBlock(*dw, "*Model_Space");
  dxf.writeBlock(*dw, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
  dxf.writeEndBlock(*dw, "*Paper_Space");
  dxf.writeBlock(*dw, DL_BlockData("*Paper_Space0", 0, 0.0, 0.0, 0.0));
  dxf.writeEndBlock(*dw, "*Paper_Space0");
  dw->sectionEnd();
  dw->sectionEntities();
  Writer w(dxf, *dw);
  for (const auto& s : drawing.shapes) w.Shape(s, s.layer);
  dw->sectionEnd();
  dxf.writeObjects(*dw);
  dxf.writeObjectsEnd(*dw);
  dw->dxfEOF();
  dw->close();
  // Asks again after closing, when buffered output has been flushed, so that a failed write is
  // reported too.
  if (dw->openFailed()) throw FormatError("cannot write " + path);
}

}  // namespace KelLib::Io
