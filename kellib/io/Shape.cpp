#include <kellib/io/Shape.h>

#include <cmath>
#include <string>
#include <utility>

namespace KelLib::Io {

namespace {
// More chords than this for one arc means a sagitta far below the rounding
// of the coordinates: refused instead of filling memory.
constexpr double MaxChordsPerArc = 1.0e6;

double PlanChord(const Point3d& from, const Point3d& to) noexcept {
  return std::hypot(to.X - from.X, to.Y - from.Y);
}

// Chords needed so that none of an arc of radius r and central angle theta
// has a sagitta above maxSagitta.
unsigned ChordCount(double r, double theta, double maxSagitta) {
  if (!(maxSagitta > 0) || !std::isfinite(maxSagitta))
    throw FormatError("the maximum sagitta for stroking arcs must be a positive number");
  const double ratio = maxSagitta / r;
  // A chord over the angle step has the sagitta r * (1 - cos(step / 2)), solved here for step.
  // Radius 100 and sagitta 0.01 give 0.02828, so a half circle needs 3.14159 / 0.02828 = 111.07,
  // rounded up to 112. However large the sagitta, a chord spans at most a half circle.
  const double step = ratio >= 1.0 ? Pi : 2.0 * std::acos(1.0 - ratio);
  const double n = std::ceil(std::fabs(theta) / step);
  // A ratio lost in rounding makes step 0 and n infinite or NaN; the negated test refuses both.
  if (!(n <= MaxChordsPerArc))
    throw FormatError("stroking an arc of radius " + std::to_string(r) + " with sagitta " +
                      std::to_string(maxSagitta) + " needs more than a million chords");
  return n < 1 ? 1u : static_cast<unsigned>(n);
}
}  // namespace

const char* KindName(ShapeKind kind) noexcept {
  switch (kind) {
    case ShapeKind::Point: return "POINT";
    case ShapeKind::Line: return "LINE";
    case ShapeKind::Arc: return "ARC";
    case ShapeKind::Circle: return "CIRCLE";
    case ShapeKind::Chain: return "CHAIN";
    case ShapeKind::Polygon: return "POLYGON";
    case ShapeKind::MultiPoint: return "MULTIPOINT";
    case ShapeKind::MultiChain: return "MULTICHAIN";
    case ShapeKind::MultiPolygon: return "MULTIPOLYGON";
    case ShapeKind::Collection: return "COLLECTION";
  }
  return "UNKNOWN";
}

namespace {
std::size_t Total(const std::map<std::string, std::size_t>& counts) noexcept {
  std::size_t n = 0;
  for (const auto& [name, count] : counts) n += count;
  return n;
}
}  // namespace

// Delegates first, so that the destructor frees the blocks copied so far
// if a later one fails to copy.
Shape::Shape(const Shape& other) : Shape() {
  kind = other.kind;
  hasZ = other.hasZ;
  empty = other.empty;
  layer = other.layer;
  point = other.point;
  CopyBlocks(other);
}

Shape::Shape(Shape&& other) noexcept
    : kind(other.kind), hasZ(other.hasZ), empty(other.empty), held_(std::exchange(other.held_, 0)),
      layer(std::move(other.layer)), point(other.point), first_(std::exchange(other.first_, nullptr)) {}

Shape& Shape::operator=(const Shape& other) {
  if (this != &other) *this = Shape(other);
  return *this;
}

Shape& Shape::operator=(Shape&& other) noexcept {
  if (this != &other) {
    Release();
    kind = other.kind;
    hasZ = other.hasZ;
    empty = other.empty;
    layer = std::move(other.layer);
    point = other.point;
    held_ = std::exchange(other.held_, 0);
    first_ = std::exchange(other.first_, nullptr);
  }
  return *this;
}

Shape::~Shape() { Release(); }

namespace {
// Calls f with a value of the type of member `bit` (the order of the bits).
template <class F>
void WithMemberType(unsigned bit, F&& f) {
  switch (bit) {
    case 0: f(static_cast<Attributes*>(nullptr)); break;
    case 1: f(static_cast<Arc*>(nullptr)); break;
    case 2: f(static_cast<Circle*>(nullptr)); break;
    case 3: f(static_cast<PolyArc*>(nullptr)); break;
    case 4: f(static_cast<std::vector<PolyArc>*>(nullptr)); break;
    default: f(static_cast<std::vector<Shape>*>(nullptr));
  }
}
}  // namespace

// Appends in the order of the bits, marking each block as it is linked, so
// that the shape is whole at every step.
void Shape::CopyBlocks(const Shape& other) {
  static_assert(BitCount <= 6, "the bits of the members fit in held_ and in the table of Before()");
  Link** tail = &first_;
  const Link* from = other.first_;
  for (unsigned bit = 0; bit < BitCount; ++bit) {
    if (!(other.held_ & (1u << bit))) continue;
    WithMemberType(bit, [&]<class T>(T*) { *tail = new Block<T>(static_cast<const Block<T>*>(from)->value); });
    held_ |= static_cast<std::uint8_t>(1u << bit);
    tail = &(*tail)->next;
    from = from->next;
  }
}

void Shape::Release() noexcept {
  Link* at = first_;
  const unsigned held = held_;
  first_ = nullptr;
  held_ = 0;
  for (unsigned bit = 0; bit < BitCount; ++bit) {
    if (!(held & (1u << bit))) continue;
    Link* next = at->next;
    WithMemberType(bit, [&]<class T>(T*) { delete static_cast<Block<T>*>(at); });
    at = next;
  }
}

std::size_t Drawing::SkippedCount() const noexcept { return Total(skipped); }
std::size_t WriteReport::SkippedCount() const noexcept { return Total(skipped); }

// A bulge of 1 is a half circle: over a chord of 10 it gives -5, the radius with the sign for
// bowing right.
double CurvatureFromBulge(double bulge, const Point3d& from, const Point3d& to) noexcept {
  // The bulge is tan(angle / 4), positive counterclockwise; the sagitta is
  // bulge times half the chord and lies opposite the bulge's sign.
  return -bulge * 0.5 * PlanChord(from, to);
}

double BulgeFromCurvature(double curvature, const Point3d& from, const Point3d& to) noexcept {
  const double half = 0.5 * PlanChord(from, to);
  // A chord of length 0 has no bulge; returning 0 avoids the division.
  if (curvature == 0.0 || half == 0.0) return 0.0;
  return -curvature / half;
}

// maxSagitta is checked only when a bent segment needs a count, so a chain without curves passes
// with any value.
PolyArc StrokeChain(const PolyArc& chain, double maxSagitta) {
  PolyArc out;
  const unsigned n = chain.Length();
  if (n == 0) return out;
  out.Append(chain[0], 0.0, false);
  for (unsigned i = 0; i + 1 < n; ++i) {
    if (!chain.IsBent(i)) {
      out.Append(chain[i + 1], 0.0, false);
      continue;
    }
    const Arc a = chain.ArcAt(i);
    const unsigned pieces = ChordCount(a.Radius(), a.CenterAngle(), maxSagitta);
    const double len = a.Length();
    for (unsigned k = 1; k < pieces; ++k) out.Append(a.InterpolateDist(len * k / pieces), 0.0, false);
    out.Append(chain[i + 1], 0.0, false);  // the exact end, not a rounded one
  }
  return out;
}

PolyArc StrokeCircle(const Circle& circle, double z, double maxSagitta) {
  // A coarse sagitta gives a count of 2, which would fold the ring flat; three chords keep an
  // area.
  const unsigned pieces = std::max(3u, ChordCount(circle.Radius(), 2.0 * Pi, maxSagitta));
  const Point3d c = circle.Center();
  const double r = circle.Radius();
  PolyArc out;
  for (unsigned k = 0; k < pieces; ++k) {
    const double t = 2.0 * Pi * k / pieces;
    out.Append({c.X + r * std::cos(t), c.Y + r * std::sin(t), z}, 0.0, false);
  }
  // Repeats the stored first point, because one computed at 2 Pi may differ in the last digits.
  out.Append(out[0], 0.0, false);
  return out;
}

// Two halves, because an arc from a point to itself has no chord to measure a sagitta from. The
// sagitta of a half circle is its radius.
PolyArc CircleAsChain(const Circle& circle, double z) {
  const Point3d c = circle.Center();
  const double r = circle.Radius();
  const Point3d east{c.X + r, c.Y, z}, west{c.X - r, c.Y, z};
  // Counterclockwise: each half bows to the right of its chord.
  PolyArc out;
  out.Append(east, 0.0, false);
  out.Append(west, -r, false);
  out.Append(east, -r, false);
  return out;
}

namespace {
// The shape's fields and attributes with `chain` for its geometry: the
// curve it replaces is not carried along.
Shape AsChain(const Shape& shape, PolyArc chain) {
  Shape s;
  s.kind = ShapeKind::Chain;
  s.hasZ = shape.hasZ;
  s.empty = shape.empty;
  s.layer = shape.layer;
  s.point = shape.point;
  if (!shape.attributes().empty()) s.attributes() = shape.attributes();
  s.chain() = std::move(chain);
  return s;
}
}  // namespace

Shape Linearized(const Shape& shape, double maxSagitta) {
  Shape s;
  switch (shape.kind) {
    case ShapeKind::Point: return shape;
    case ShapeKind::Line:
    case ShapeKind::Arc:
      if (shape.arc().Curvature() == 0.0) return shape;
      return AsChain(shape, StrokeChain(PolyArc(shape.arc()), maxSagitta));
    case ShapeKind::Circle: return AsChain(shape, StrokeCircle(shape.circle(), shape.circle().Center().Z, maxSagitta));
    case ShapeKind::Chain: s = shape; s.chain() = StrokeChain(shape.chain(), maxSagitta); break;
    case ShapeKind::Polygon:
      s = shape;
      for (auto& r : s.rings()) r = StrokeChain(r, maxSagitta);
      break;
    default:
      s = shape;
      for (auto& p : s.parts()) p = Linearized(p, maxSagitta);
  }
  return s;
}

void AppendChains(const Shape& shape, std::vector<PolyArc>& out) {
  switch (shape.kind) {
    case ShapeKind::Point: break;
    case ShapeKind::Line:
    case ShapeKind::Arc: out.emplace_back(shape.arc()); break;
    case ShapeKind::Circle: out.push_back(CircleAsChain(shape.circle(), shape.circle().Center().Z)); break;
    case ShapeKind::Chain: out.push_back(shape.chain()); break;
    case ShapeKind::Polygon:
      for (const auto& r : shape.rings()) out.push_back(r);
      break;
    default:
      for (const auto& p : shape.parts()) AppendChains(p, out);
  }
}

void RequireFinite(const Point3d& p, const char* what) {
  if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z))
    throw FormatError(std::string(what) + ": a coordinate is not a finite number");
}

}  // namespace KelLib::Io
