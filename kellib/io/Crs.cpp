/*
 * Checks the texts that name a drawing's CRS and moves a drawing's vertices from one CRS to
 * another. Reproject copies the drawing, builds one Transformer for the pair of CRSs and sends
 * each shape of the copy through Transform, which calls itself for the parts of compound shapes.
 * Failures leave as FormatError, and the drawing passed in stays as it was. Without PROJ the texts
 * get a check of form only, and Reproject can do no more than copy a drawing already in the CRS
 * asked for.
 */
#include <kellib/io/Crs.h>

#ifdef KELLIB_IO_HAVE_PROJ
#include <proj.h>
#endif

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

namespace KelLib::Io {

namespace {

// Takes one to nine digits after the prefix: "EPSG:" alone fails, and so does a tenth digit. Only
// the build without PROJ calls it.
[[maybe_unused]] bool IsEpsgCode(const std::string& crs) {
  if (crs.size() <= 5 || crs.compare(0, 5, "EPSG:") != 0 || crs.size() > 5 + 9) return false;
  for (std::size_t i = 5; i < crs.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(crs[i]))) return false;
  return true;
}

// Keeps long WKT from flooding a message: 60 characters pass whole, 61 become the first 57 and
// three dots.
std::string Shown(const std::string& crs) { return crs.size() > 60 ? crs.substr(0, 57) + "..." : crs; }

#ifdef KELLIB_IO_HAVE_PROJ
// One PROJ context per operation: PROJ objects are not shared between
// threads, and a context keeps its own error state.
struct Context {
  PJ_CONTEXT* ctx = proj_context_create();
  Context() {
    // Messages go into the errors raised here, not to stderr.
    proj_log_level(ctx, PJ_LOG_NONE);
  }
  ~Context() { proj_context_destroy(ctx); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  std::string LastError() const { return proj_context_errno_string(ctx, proj_context_errno(ctx)); }
};

struct PjDeleter {
  void operator()(PJ* p) const noexcept { proj_destroy(p); }
};
using Pj = std::unique_ptr<PJ, PjDeleter>;

class Transformer {
 public:
  Transformer(const std::string& from, const std::string& to) : from_(from), to_(to) {
    Pj raw(proj_create_crs_to_crs(c_.ctx, from.c_str(), to.c_str(), nullptr));
    if (!raw)
      throw FormatError("no transformation from " + Shown(from) + " to " + Shown(to) + ": " + c_.LastError());
    // Longitude before latitude, easting before northing, whatever order
    // the CRS's definition gives its axes.
    pj_.reset(proj_normalize_for_visualization(c_.ctx, raw.get()));
    if (!pj_) throw FormatError("no transformation from " + Shown(from) + " to " + Shown(to) + ": " + c_.LastError());
  }

  // PROJ marks a failed point by infinite coordinates, so testing the result for finiteness
  // catches the failure before it enters a shape.
  Point3d operator()(const Point3d& p) const {
    const PJ_COORD out = proj_trans(pj_.get(), PJ_FWD, proj_coord(p.X, p.Y, p.Z, 0.0));
    const Point3d q{out.xyz.x, out.xyz.y, out.xyz.z};
    if (!std::isfinite(q.X) || !std::isfinite(q.Y) || !std::isfinite(q.Z)) {
      char where[128];
      std::snprintf(where, sizeof where, "(%.17g %.17g)", p.X, p.Y);
      throw FormatError(std::string("the point ") + where + " cannot be transformed from " + Shown(from_) +
                        " to " + Shown(to_));
    }
    return q;
  }

 private:
  // Declared before pj_, so destroyed after it: the PJ uses this context until it is destroyed.
  Context c_;
  Pj pj_;
  std::string from_, to_;
};

void Transform(Shape& s, const Transformer& t, double maxSagitta) {
  auto chain = [&](PolyArc& c) {
    for (unsigned i = 0; i < c.Length(); ++i) c[i] = t(c[i]);
  };
  switch (s.kind) {
    case ShapeKind::Point:
      // An empty point has no coordinates to transform.
      if (!s.empty) s.point = t(s.point);
      break;
    case ShapeKind::Line: s.arc() = Arc(0.0, Line(t(s.arc().Point1()), t(s.arc().Point2()))); break;
    case ShapeKind::Arc:
    case ShapeKind::Circle:
    case ShapeKind::Chain:
    case ShapeKind::Polygon:
      // Must come before any vertex moves: maxSagitta is measured in source units, and the chords
      // need vertices of their own to transform.
      s = Linearized(s, maxSagitta);
      if (s.kind == ShapeKind::Arc) {  // an arc of curvature 0 stays one
        s.arc() = Arc(0.0, Line(t(s.arc().Point1()), t(s.arc().Point2())));
        break;
      }
      chain(s.chain());
      for (auto& r : s.rings()) chain(r);
      break;
    // The remaining kinds hold parts, each transformed by its own kind.
    default:
      for (auto& p : s.parts()) Transform(p, t, maxSagitta);
  }
}
#endif

}  // namespace

bool CanReproject() noexcept {
#ifdef KELLIB_IO_HAVE_PROJ
  return true;
#else
  return false;
#endif
}

void CheckCrs(const std::string& crs) {
  if (crs.empty()) throw FormatError("an empty text is not a coordinate reference system");
#ifdef KELLIB_IO_HAVE_PROJ
  Context c;
  Pj p(proj_create(c.ctx, crs.c_str()));
  // PROJ can also create objects that are no CRS, such as an ellipsoid; then p is set and there is
  // no error text to add.
  if (!p || !proj_is_crs(p.get()))
    throw FormatError("\"" + Shown(crs) + "\" is not a coordinate reference system PROJ knows" +
                      (p ? std::string() : ": " + c.LastError()));
#else
  if (!IsEpsgCode(crs) && crs.find('[') == std::string::npos)
    throw FormatError("\"" + Shown(crs) + "\" is not a coordinate reference system (EPSG:N or WKT)");
#endif
}

void AssignCrs(Drawing& drawing, const std::string& crs) {
  CheckCrs(crs);
  if (!drawing.crs.empty() && drawing.crs != crs)
    drawing.notes.push_back("the file's coordinate reference system " + Shown(drawing.crs) + " is replaced by " +
                            Shown(crs) + " as given");
  drawing.crs = crs;
}

Drawing Reproject(const Drawing& drawing, const std::string& toCrs, double maxSagitta) {
  if (drawing.crs.empty())
    throw FormatError("the drawing's coordinate reference system is not known, so it cannot be reprojected to " +
                      Shown(toCrs) + " (give it, for example --crs EPSG:N)");
  // Compared as text and ahead of the PROJ branch, so this copy works in every build.
  if (drawing.crs == toCrs) return drawing;
#ifdef KELLIB_IO_HAVE_PROJ
  const Transformer t(drawing.crs, toCrs);
  Drawing out = drawing;
  for (auto& s : out.shapes) Transform(s, t, maxSagitta);
  out.crs = toCrs;
  char note[96];
  std::snprintf(note, sizeof note, "reprojected; arcs and circles stroked within %g first", maxSagitta);
  out.notes.push_back(std::string(note) + " (from " + Shown(drawing.crs) + " to " + Shown(toCrs) + ")");
  return out;
#else
  (void)maxSagitta;
  throw FormatError("this build of kellib has no PROJ: it cannot reproject from " + Shown(drawing.crs) + " to " +
                    Shown(toCrs));
#endif
}

}  // namespace KelLib::Io
