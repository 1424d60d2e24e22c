#pragma once
// The exchange model of the format readers and writers: one Shape per
// geometry a file holds (nested for multi-geometries and collections), with
// the layer it came from. Chains are polyarcs; a chain without curves is a
// plain polyline. Nothing here is used by the core.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArc.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace KelLib::Io {

// Collections nested deeper than this are refused by the readers (bounded
// recursion).
inline constexpr int MaxNesting = 64;

enum class ShapeKind {
  Point,        // `point`; `empty` for a point without coordinates
  Line,         // `arc` with curvature 0
  Arc,          // `arc`
  Circle,       // `circle`
  Chain,        // `chain` (open or closed; curves allowed)
  Polygon,      // `rings`: the outer ring first, then the holes
  MultiPoint,   // `parts`, each a Point
  MultiChain,   // `parts`, each a Chain
  MultiPolygon, // `parts`, each a Polygon
  Collection    // `parts` of any kind
};

// The name used in messages and counts ("POINT", "CHAIN", ...).
const char* KindName(ShapeKind kind) noexcept;

// An attribute value: text, a number or a boolean (as GeoJSON properties,
// LandXML point names and codes, DXF block attributes carry them).
using AttributeValue = std::variant<std::string, double, bool>;
// A shape's attributes by key; sorted, so that writers are deterministic.
using Attributes = std::map<std::string, AttributeValue>;

// A value type (copied deeply, moved cheaply). A point keeps only its
// fields; each other member lives in a block of its own, made when first
// written, so that a shape costs what it holds: a million survey points
// little more than their coordinates, a line its arc and no room for a
// chain. The const accessors give an empty value when the member is absent
// (and never allocate); the others create it, keeping every other member
// and every reference to one already handed out.
struct Shape {
  ShapeKind kind = ShapeKind::Point;
  bool hasZ = false;   // the source carried (or the writer should write) Z
  bool empty = false;  // a point without coordinates

 private:
  // Which members have a block, one bit each in the order of the blocks;
  // declared here to sit in the flags' padding (a point stays 72 bytes).
  std::uint8_t held_ = 0;

 public:
  std::string layer;   // "" when the format has no layers
  Point3d point;

  Shape() noexcept = default;
  Shape(const Shape& other);
  Shape(Shape&& other) noexcept;
  Shape& operator=(const Shape& other);
  Shape& operator=(Shape&& other) noexcept;
  ~Shape();

  // Filled by readers, kept by writers that can.
  const Attributes& attributes() const noexcept;
  Attributes& attributes();
  const Arc& arc() const noexcept;  // Line, Arc
  Arc& arc();
  const Circle& circle() const noexcept;
  Circle& circle();
  const PolyArc& chain() const noexcept;
  PolyArc& chain();
  const std::vector<PolyArc>& rings() const noexcept;  // Polygon
  std::vector<PolyArc>& rings();
  const std::vector<Shape>& parts() const noexcept;  // multi-geometries, collections
  std::vector<Shape>& parts();

  // Whether any member has a block (for tests of what reading allocates).
  bool HasBody() const noexcept { return first_ != nullptr; }

 private:
  // The blocks form a list in the order of their bits (attributes, arc,
  // circle, chain, rings, parts); a block never moves once made.
  struct Link {
    Link* next = nullptr;
  };
  template <class T>
  struct Block : Link {
    template <class... A>
    explicit Block(A&&... a) : value(std::forward<A>(a)...) {}
    T value;
  };
  enum : unsigned { AttributesBit, ArcBit, CircleBit, ChainBit, RingsBit, PartsBit, BitCount };

  Link* first_ = nullptr;

  // The blocks before member `bit`'s (a table: no call to a popcount
  // routine where the target lacks the instruction).
  static unsigned Before(unsigned held, unsigned bit) noexcept {
    static constexpr unsigned char Count[32] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,
                                                1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5};
    return Count[held & ((1u << bit) - 1u)];
  }
  template <class T>
  static const T& None() noexcept {
    static const T none{};
    return none;
  }
  template <class T, unsigned Bit>
  const T& Held() const noexcept;
  template <class T, unsigned Bit>
  T& Make();
  void CopyBlocks(const Shape& other);
  void Release() noexcept;
};

template <class T, unsigned Bit>
const T& Shape::Held() const noexcept {
  if (!(held_ & (1u << Bit))) return None<T>();
  const Link* at = first_;
  for (unsigned n = Before(held_, Bit); n > 0; --n) at = at->next;
  return static_cast<const Block<T>*>(at)->value;
}

template <class T, unsigned Bit>
T& Shape::Make() {
  Link** at = &first_;
  for (unsigned n = Before(held_, Bit); n > 0; --n) at = &(*at)->next;
  if (held_ & (1u << Bit)) return static_cast<Block<T>*>(*at)->value;
  auto* block = new Block<T>();
  block->next = *at;
  *at = block;
  held_ |= static_cast<std::uint8_t>(1u << Bit);
  return block->value;
}

inline const Attributes& Shape::attributes() const noexcept { return Held<Attributes, AttributesBit>(); }
inline Attributes& Shape::attributes() { return Make<Attributes, AttributesBit>(); }
inline const Arc& Shape::arc() const noexcept { return Held<Arc, ArcBit>(); }
inline Arc& Shape::arc() { return Make<Arc, ArcBit>(); }
inline const Circle& Shape::circle() const noexcept { return Held<Circle, CircleBit>(); }
inline Circle& Shape::circle() { return Make<Circle, CircleBit>(); }
inline const PolyArc& Shape::chain() const noexcept { return Held<PolyArc, ChainBit>(); }
inline PolyArc& Shape::chain() { return Make<PolyArc, ChainBit>(); }
inline const std::vector<PolyArc>& Shape::rings() const noexcept { return Held<std::vector<PolyArc>, RingsBit>(); }
inline std::vector<PolyArc>& Shape::rings() { return Make<std::vector<PolyArc>, RingsBit>(); }
inline const std::vector<Shape>& Shape::parts() const noexcept { return Held<std::vector<Shape>, PartsBit>(); }
inline std::vector<Shape>& Shape::parts() { return Make<std::vector<Shape>, PartsBit>(); }

// What a reader returns: the shapes in file order, and what it skipped.
struct Drawing {
  std::vector<Shape> shapes;
  // The coordinate reference system of the coordinates ("EPSG:N", WKT or
  // any text PROJ takes); "" when not known. Read from the file where the
  // format holds one (LandXML's CoordinateSystem) or given by the caller.
  std::string crs;
  // Entity or element names the reader does not take, with their counts.
  std::map<std::string, std::size_t> skipped;
  // Notes about approximations the reader made (stroked spirals, ...).
  std::vector<std::string> notes;

  std::size_t SkippedCount() const noexcept;
};

// The chords a reader may make of one file's spirals in all, by default:
// far more than any real alignment needs, and a bound on time and memory.
inline constexpr std::size_t DefaultMaxChords = 1000000;

// How files are read.
struct ReadOptions {
  // The drawing's CRS when not empty (replaces the file's own, with a note
  // when the two differ).
  std::string crs;
  // LandXML: spirals are stroked into chords within this distance of the
  // curve, and one file's spirals into at most maxChords chords in all.
  double spiralTolerance = 0.001;
  std::size_t maxChords = DefaultMaxChords;
  // DXF: also read the paper-space entities (model space only by default).
  bool paperSpace = false;
};

// What a writer left out or approximated: shapes the format cannot hold,
// counted by kind, and notes (reprojections, stroked curves, ...).
struct WriteReport {
  std::map<std::string, std::size_t> skipped;
  std::vector<std::string> notes;

  std::size_t SkippedCount() const noexcept;
};

// A malformed or unsupported input, or an output that cannot be written.
// The message says what and where (byte offset, line or element).
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Curvature (signed sagitta) and bulge conversions that keep every bulge,
// however small: readers must not straighten a long flat road curve.
double CurvatureFromBulge(double bulge, const Point3d& from, const Point3d& to) noexcept;
double BulgeFromCurvature(double curvature, const Point3d& from, const Point3d& to) noexcept;

// The chain with every arc replaced by chords whose sagitta is at most
// maxSagitta (> 0); straight segments are kept as they are.
PolyArc StrokeChain(const PolyArc& chain, double maxSagitta);
// A circle as a closed chain of chords with sagitta at most maxSagitta.
PolyArc StrokeCircle(const Circle& circle, double z, double maxSagitta);
// The shape with every arc and circle replaced by chords within
// maxSagitta (> 0), for readers without curves: arcs and circles become
// chains, polygon rings and parts are stroked in place; layers and
// attributes are kept.
Shape Linearized(const Shape& shape, double maxSagitta);
// A closed chain of two half circles: the circle without approximation.
PolyArc CircleAsChain(const Circle& circle, double z);

// Any shape as chains (points and empty shapes give none), for operations
// that work on chains: lines, arcs and circles become one chain each,
// polygons one per ring.
void AppendChains(const Shape& shape, std::vector<PolyArc>& out);

// Checks every coordinate is finite; FormatError naming `what` otherwise.
void RequireFinite(const Point3d& p, const char* what);

}  // namespace KelLib::Io
