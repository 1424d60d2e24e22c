/*
 * Converts between a Shape and well-known binary. The reader walks a cursor over the bytes and
 * recurses, since the members of a container carry headers of their own; it builds the shape tree
 * first and then marks the whole tree with one Z flag. The writer walks such a tree and appends
 * little-endian bytes, choosing curve types where HasCurves reports arcs and linear types
 * elsewhere. Errors found while reading leave through Fail, which adds the byte position.
 */
#include <kellib/io/detail/CurveParts.h>
#include <kellib/io/Wkb.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace KelLib::Io {

namespace {

// The type codes as they stand once ReadHeader has taken off the flag bits and the thousands that
// tell the dimension.
enum WkbType : std::uint32_t {
  WkbPoint = 1,
  WkbLineString = 2,
  WkbPolygon = 3,
  WkbMultiPoint = 4,
  WkbMultiLineString = 5,
  WkbMultiPolygon = 6,
  WkbCollection = 7,
  WkbCircularString = 8,
  WkbCompoundCurve = 9,
  WkbCurvePolygon = 10,
  WkbMultiCurve = 11,
  WkbMultiSurface = 12
};

// PostGIS extended flags.
constexpr std::uint32_t EwkbZ = 0x80000000u, EwkbM = 0x40000000u, EwkbSrid = 0x20000000u;
// The smallest encoding of a geometry (byte order, type, a count or a
// coordinate's first part): bounds the counts a header may claim.
constexpr std::size_t MinGeometryBytes = 9;

// Reads one geometry from a borrowed span, which must outlive the reader. The position only moves
// on from start to end, apart from one step back for compound curves, so a reader serves for a
// single Document call.
class WkbReader {
 public:
  explicit WkbReader(std::span<const std::uint8_t> b) : b_(b) {}

  Shape Document() {
    bool z = false;
    Shape s = Geometry(0, z);
    // The input must be one geometry and nothing more; leftover bytes are an error.
    if (pos_ != b_.size()) Fail("unexpected bytes after the geometry");
    Mark(s, z);
    return s;
  }

 private:
  std::span<const std::uint8_t> b_;
  std::size_t pos_ = 0;
  // Set by each header and valid until the next one. After a member has been read it holds that
  // member's byte order, so a container must read its count before its members and nothing of its
  // own after them.
  bool little_ = true;

  [[noreturn]] void Fail(const std::string& what) const {
    throw FormatError("WKB: " + what + " at byte " + std::to_string(pos_));
  }
  // The remaining length is found by subtraction because pos_ never passes the end, whereas adding
  // n to pos_ could wrap for a huge n.
  void Need(std::size_t n) const {
    if (b_.size() - pos_ < n) Fail("truncated input");
  }
  // The bytes are copied because the position need not be aligned for an integer. They are swapped
  // when the input's order differs from the machine's: 01 00 00 00 is 1 in little-endian input and
  // 16777216 in big-endian input.
  std::uint32_t U32() {
    Need(4);
    std::uint32_t v;
    std::memcpy(&v, b_.data() + pos_, 4);
    pos_ += 4;
    if (little_ != (std::endian::native == std::endian::little)) v = __builtin_bswap32(v);
    return v;
  }
  // Swapping happens on the integer form, and the bits become a double only once they are in
  // order.
  double F64() {
    Need(8);
    std::uint64_t v;
    std::memcpy(&v, b_.data() + pos_, 8);
    pos_ += 8;
    if (little_ != (std::endian::native == std::endian::little)) v = __builtin_bswap64(v);
    return std::bit_cast<double>(v);
  }
  // A count, refused when the rest of the input cannot hold that many items
  // of at least `itemBytes` each (no allocation from a forged count).
  std::uint32_t Count(std::size_t itemBytes) {
    const std::uint32_t n = U32();
    // The product is taken in 64 bits so that a large count cannot wrap to a small one. With 100
    // bytes left and 16 bytes per item, 6 passes and 7 is refused.
    if (std::uint64_t{n} * itemBytes > b_.size() - pos_)
      Fail("count " + std::to_string(n) + " larger than the remaining input");
    return n;
  }

  struct Header {
    std::uint32_t type;
    bool z;
  };
  // Reads the byte order and type and accepts both ways of marking Z. Type 1001 splits into
  // dimension 1 and type 1; 0x80000001 has the flag bit set and also yields type 1 with Z. Types
  // in the 2000s and 3000s carry measures and are refused.
  Header ReadHeader() {
    Need(1);
    const std::uint8_t order = b_[pos_++];
    if (order > 1) Fail("byte order must be 0 or 1");
    little_ = order == 1;
    std::uint32_t t = U32();
    bool z = (t & EwkbZ) != 0;
    if (t & EwkbM) Fail("measures (M) are not supported");
    // The SRID stands between the type and the body, so it has to be consumed even though its
    // value is not used.
    if (t & EwkbSrid) (void)U32();
    t &= 0x0fffffffu;
    const std::uint32_t dims = t / 1000;
    t %= 1000;
    if (dims == 2 || dims == 3) Fail("measures (M) are not supported");
    if (dims == 1) z = true;
    if (dims > 3) Fail("unknown geometry type " + std::to_string(t + 1000 * dims));
    return {t, z};
  }

  // Does not check for finite values, because an empty point is stored as NaN; callers run
  // CheckFinite where NaN is not allowed.
  Point3d Coord(bool z) {
    Point3d p;
    p.X = F64();
    p.Y = F64();
    if (z) p.Z = F64();
    return p;
  }
  void CheckFinite(const Point3d& p, bool z) const {
    if (!std::isfinite(p.X) || !std::isfinite(p.Y) || (z && !std::isfinite(p.Z)))
      Fail("a coordinate is not a finite number");
  }
  std::vector<Point3d> PointList(bool z) {
    // Two or three doubles per point. Count has bounded n by the input left, so the reserve below
    // cannot ask for more points than the input could hold.
    const std::uint32_t n = Count(z ? 24 : 16);
    std::vector<Point3d> pts;
    pts.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      pts.push_back(Coord(z));
      CheckFinite(pts.back(), z);
    }
    return pts;
  }

  // A curve geometry (LineString, CircularString, CompoundCurve) into chain.
  void CurveInto(PolyArc& chain, int depth, bool& z) {
    if (depth > MaxNesting) Fail("geometries nested too deeply");
    const Header h = ReadHeader();
    // Once a header with Z has been seen the flag stays set, so one member with Z marks the whole
    // document.
    z = z || h.z;
    switch (h.type) {
      case WkbLineString: detail::AppendLinear(chain, PointList(h.z)); break;
      case WkbCircularString: {
        const auto pts = PointList(h.z);
        // An empty list adds nothing to the chain and never reaches Circular.
        if (!pts.empty()) Circular(chain, pts);
        break;
      }
      case WkbCompoundCurve: {
        const std::uint32_t n = Count(MinGeometryBytes);
        // The members append to the same chain one after the other. A compound curve may hold
        // another one here, and the depth check ends such nesting.
        for (std::uint32_t i = 0; i < n; ++i) CurveInto(chain, depth + 1, z);
        break;
      }
      default: Fail("type " + std::to_string(h.type) + " is not a curve");
    }
  }
  // Catches the plain message of the curve helper and throws it again through Fail, so that the
  // error names a byte position.
  void Circular(PolyArc& chain, const std::vector<Point3d>& pts) {
    try {
      detail::AppendCircular(chain, pts);
    } catch (const FormatError& e) {
      Fail(e.what());
    }
  }

  // Reads one geometry with its header and calls itself for the members of a container. z gathers
  // the Z flags on the way and is applied by Mark at the end, so hasZ is not final in the shape
  // returned here.
  Shape Geometry(int depth, bool& z) {
    if (depth > MaxNesting) Fail("geometries nested too deeply");
    const std::size_t start = pos_;
    const Header h = ReadHeader();
    z = z || h.z;
    Shape s;
    switch (h.type) {
      case WkbPoint: {
        s.kind = ShapeKind::Point;
        s.point = Coord(h.z);
        // Empty points are written with NaN coordinates.
        if (std::isnan(s.point.X) && std::isnan(s.point.Y)) {
          // Both X and Y must be NaN for an empty point; a single NaN goes to CheckFinite and
          // fails. The point is reset so that no NaN stays in the shape.
          s.empty = true;
          s.point = Point3d();
        } else {
          CheckFinite(s.point, h.z);
        }
        break;
      }
      case WkbLineString:
        s.kind = ShapeKind::Chain;
        detail::AppendLinear(s.chain(), PointList(h.z));
        break;
      case WkbCircularString: {
        const auto pts = PointList(h.z);
        s.kind = ShapeKind::Chain;
        if (!pts.empty()) {
          try {
            // Replaces s as a whole, including the kind set above, which remains only for an empty
            // list.
            s = detail::CircularShape(pts, h.z);
          } catch (const FormatError& e) {
            Fail(e.what());
          }
        }
        break;
      }
      case WkbCompoundCurve:
        // CurveInto reads the header itself, so the position goes back to where this geometry
        // began.
        pos_ = start;
        s.kind = ShapeKind::Chain;
        CurveInto(s.chain(), depth, z);
        break;
      case WkbPolygon: {
        s.kind = ShapeKind::Polygon;
        // A ring of a plain polygon has no header and starts with its 4-byte point count, which is
        // the least it can take.
        const std::uint32_t n = Count(4);
        for (std::uint32_t i = 0; i < n; ++i) {
          PolyArc ring;
          detail::AppendLinear(ring, PointList(h.z));
          s.rings().push_back(std::move(ring));
        }
        break;
      }
      case WkbCurvePolygon: {
        s.kind = ShapeKind::Polygon;
        // Rings of a curve polygon are complete geometries with headers, hence the larger minimum
        // than for a plain polygon.
        const std::uint32_t n = Count(MinGeometryBytes);
        for (std::uint32_t i = 0; i < n; ++i) {
          PolyArc ring;
          CurveInto(ring, depth + 1, z);
          s.rings().push_back(std::move(ring));
        }
        break;
      }
      case WkbMultiPoint:
      case WkbMultiLineString:
      case WkbMultiCurve:
      case WkbMultiPolygon:
      case WkbMultiSurface:
      case WkbCollection: {
        // The linear and curved variants of a container become the same kind. Whether there are
        // arcs shows in the parts alone, and the writer decides the type anew from them.
        s.kind = h.type == WkbMultiPoint                                  ? ShapeKind::MultiPoint
                 : h.type == WkbMultiLineString || h.type == WkbMultiCurve ? ShapeKind::MultiChain
                 : h.type == WkbCollection                                ? ShapeKind::Collection
                                                                          : ShapeKind::MultiPolygon;
        const std::uint32_t n = Count(MinGeometryBytes);
        for (std::uint32_t i = 0; i < n; ++i) {
          Shape part = Geometry(depth + 1, z);
          // The part is read in full before its kind is checked, so the reported position lies
          // behind the part.
          if (!PartFits(s.kind, part.kind)) Fail(std::string("a ") + KindName(part.kind) + " inside a " + KindName(s.kind));
          s.parts().push_back(std::move(part));
        }
        break;
      }
      default: Fail("unknown geometry type " + std::to_string(h.type));
    }
    return s;
  }

  // The typed containers take one kind of part; a collection takes any kind, other containers
  // included.
  static bool PartFits(ShapeKind whole, ShapeKind part) {
    switch (whole) {
      case ShapeKind::MultiPoint: return part == ShapeKind::Point;
      case ShapeKind::MultiChain: return part == ShapeKind::Chain;
      case ShapeKind::MultiPolygon: return part == ShapeKind::Polygon;
      default: return true;
    }
  }
  // Gives the whole tree the same flag, so a part read without Z is marked as having it when
  // another part had it.
  static void Mark(Shape& s, bool z) {
    s.hasZ = z;
    if (!std::as_const(s).parts().empty())  // only a multi-geometry has parts: nothing is made here
      for (auto& p : s.parts()) Mark(p, z);
  }
};

// Appends to a vector owned by the caller. z_ is fixed for the whole document, which keeps the
// headers and coordinate lengths of nested parts in agreement whatever their own hasZ says.
class WkbWriter {
 public:
  WkbWriter(std::vector<std::uint8_t>& out, bool z) : out_(out), z_(z) {}

  void Geometry(const Shape& s) {
    switch (s.kind) {
      case ShapeKind::Point:
        Header(WkbPoint);
        if (s.empty) {
          // NaN in X and Y is what the reader takes for an empty point. The third value is written
          // only when z_ is set.
          Coord({std::nan(""), std::nan(""), std::nan("")});
        } else {
          Coord(s.point);
        }
        break;
      case ShapeKind::Line:
      case ShapeKind::Arc:
        // Zero curvature means a straight segment, written as two points. An arc needs a point
        // between its ends to fix its bend.
        if (s.arc().Curvature() != 0.0) {
          Header(WkbCircularString);
          Points({s.arc().Point1(), detail::WrittenMiddle(s.arc()), s.arc().Point2()});
        } else {
          Header(WkbLineString);
          Points({s.arc().Point1(), s.arc().Point2()});
        }
        break;
      case ShapeKind::Circle:
        Header(WkbCircularString);
        Points(detail::CirclePoints(s.circle()));
        break;
      case ShapeKind::Chain: Chain(s.chain()); break;
      case ShapeKind::Polygon: Polygon(s); break;
      case ShapeKind::MultiPoint:
      case ShapeKind::MultiChain:
      case ShapeKind::MultiPolygon:
      case ShapeKind::Collection: {
        // One curved part is enough to give the container its curve type. The parts still choose
        // their own types, so a multicurve may hold plain line strings.
        const bool curved = detail::HasCurves(s);
        Header(s.kind == ShapeKind::MultiPoint     ? WkbMultiPoint
               : s.kind == ShapeKind::MultiChain   ? (curved ? WkbMultiCurve : WkbMultiLineString)
               : s.kind == ShapeKind::MultiPolygon ? (curved ? WkbMultiSurface : WkbMultiPolygon)
                                                   : WkbCollection);
        U32(static_cast<std::uint32_t>(s.parts().size()));
        for (const auto& p : s.parts()) Geometry(p);
        break;
      }
    }
  }

 private:
  std::vector<std::uint8_t>& out_;
  bool z_;

  // The output is little-endian on any machine, matching the byte 1 that Header writes; a
  // big-endian machine swaps first.
  void U32(std::uint32_t v) {
    if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap32(v);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out_.insert(out_.end(), p, p + 4);
  }
  void F64(double d) {
    std::uint64_t v = std::bit_cast<std::uint64_t>(d);
    if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap64(v);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out_.insert(out_.end(), p, p + 8);
  }
  void Header(std::uint32_t type) {
    out_.push_back(1);  // little endian
    // Z is marked by adding 1000, so a polygon with Z gets 1003. The extended flag bits are not
    // written.
    U32(type + (z_ ? 1000u : 0u));
  }
  void Coord(const Point3d& p) {
    F64(p.X);
    F64(p.Y);
    if (z_) F64(p.Z);
  }
  void Points(const std::vector<Point3d>& pts) {
    U32(static_cast<std::uint32_t>(pts.size()));
    for (const auto& p : pts) Coord(p);
  }
  // Writes a count and coordinates without a header, which is both the body of a line string and a
  // complete ring of a plain polygon.
  void ChainPoints(const PolyArc& c) {
    U32(c.Length());
    for (unsigned i = 0; i < c.Length(); ++i) Coord(c[i]);
  }
  void Chain(const PolyArc& c) {
    if (!detail::HasCurves(c)) {
      Header(WkbLineString);
      ChainPoints(c);
      return;
    }
    const auto runs = detail::Runs(c);
    // A chain with arcs that forms a single run is written as one circular string. A line followed
    // by an arc gives two runs and so a compound curve with two members.
    if (runs.size() == 1) {
      Header(WkbCircularString);
      Points(runs[0].points);
      return;
    }
    Header(WkbCompoundCurve);
    U32(static_cast<std::uint32_t>(runs.size()));
    for (const auto& r : runs) {
      Header(r.circular ? WkbCircularString : WkbLineString);
      Points(r.points);
    }
  }
  void Polygon(const Shape& p) {
    if (!detail::HasCurves(p)) {
      Header(WkbPolygon);
      U32(static_cast<std::uint32_t>(p.rings().size()));
      for (const auto& r : p.rings()) ChainPoints(r);
      return;
    }
    Header(WkbCurvePolygon);
    U32(static_cast<std::uint32_t>(p.rings().size()));
    // Unlike the rings above, these need headers, which Chain writes according to the content of
    // each ring.
    for (const auto& r : p.rings()) Chain(r);
  }
};

}  // namespace

Shape ReadWkb(std::span<const std::uint8_t> bytes) { return WkbReader(bytes).Document(); }

std::vector<std::uint8_t> WriteWkb(const Shape& shape, double linear) {
  std::vector<std::uint8_t> out;
  // The Z flag comes from the shape as given, also when its linearized form is written.
  if (linear > 0) WkbWriter(out, shape.hasZ).Geometry(Linearized(shape, linear));
  else WkbWriter(out, shape.hasZ).Geometry(shape);
  return out;
}

}  // namespace KelLib::Io
