// Region: plan polygons with holes, every ring a closed PolyArc, with
// Shapely's names (area, length, bounds, wkt, is_valid, make_valid,
// __geo_interface__) and the chains' vectorised queries.
#include "Chains.h"
#include "Support.h"

#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/PreparedPolyArc.h>
#include <kellib/io/Regions.h>
#include <kellib/io/Svg.h>
#include <kellib/io/Wkb.h>
#include <kellib/io/Wkt.h>
#include <kellib/regions/Buffer.h>
#include <kellib/regions/Region.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kellib_python {

namespace {

using KelLib::Point3d;
using KelLib::PointContainment;
using KelLib::PolyArc;
using KelLib::PolyLine;
using KelLib::PreparedPolyArc;
using KelLib::Region;
using KelLib::RegionPolygon;

using PyPolyArc = SharedChain<PolyArc>;
using PyPolyLine = SharedChain<PolyLine>;

// A region for Python: never edited in place (every operation gives a new
// one), so queries without the GIL share it as it is.
struct PyRegion {
  // The pointer is to a const Region, so copying a PyRegion, as __copy__ and __deepcopy__ do,
  // shares the polygons instead of duplicating them. Functions that release the GIL copy this
  // pointer first to keep the region alive.
  std::shared_ptr<const Region> region;
  // Takes an rvalue only, so a freshly computed region is moved into shared storage and its rings
  // are not copied on the way.
  explicit PyRegion(Region&& r) : region(std::make_shared<const Region>(std::move(r))) {}
  const Region& Get() const noexcept { return *region; }
};

// Chord sagitta of the stroked arcs in __geo_interface__, as for PolyArc.
constexpr double DefaultGeoSagitta = 0.001;
// repr shows the well-known text up to this many characters.
constexpr std::size_t ReprText = 200;

// ---- rings from Python -------------------------------------------------------

// A ring from a PolyArc, a PolyLine, a sequence of Point3d or an (n, 2|3)
// array; one whose last vertex is not its first is closed by a straight
// segment (as Shapely closes its rings).
PolyArc RingFrom(py::handle source) {
  // A PolyArc is copied with its curvatures, as the ring may gain a vertex below and the caller's
  // chain must not change. Other sources pass through VerticesFrom and become straight segments.
  PolyArc ring = py::isinstance<PyPolyArc>(source) ? PolyArc(source.cast<const PyPolyArc&>().Get())
                                                    : PolyArc(VerticesFrom(source));
  // Three vertices (0,0), (4,0), (4,3) become four, the last being (0,0) again with curvature 0. A
  // ring of fewer than two vertices is left as it is, for the Region constructor to judge.
  if (ring.Length() >= 2 && !ring.IsClosed()) ring.Append(ring[0], 0.0, false);
  return ring;
}

// Reads a list of rings in the order given. The parameter what is the argument's name as Python
// knows it and serves only the error text.
std::vector<PolyArc> RingsFrom(py::handle rings, const char* what) {
  // A string is iterable and would be read letter by letter, and a single chain given without its
  // list is a likely slip. Both get a clear TypeError here instead of a puzzling one from
  // RingFrom.
  if (py::isinstance<py::str>(rings) || !py::isinstance<py::iterable>(rings) ||
      py::isinstance<PyPolyArc>(rings) || py::isinstance<PyPolyLine>(rings))
    throw py::type_error(std::string(what) + " must be a list of rings (PolyArc, PolyLine or arrays)");
  std::vector<PolyArc> out;
  // Any other iterable will do, a generator included, since it is walked just once.
  for (const py::handle ring : py::iter(rings)) out.push_back(RingFrom(ring));
  return out;
}

// A region's refusal of a ring is a bad value.
template <class F>
Region Making(F&& make) {
  // Runs the callable inside the try, so the Region has to be built within the lambda and not
  // before the call. Only KelExpBadRing is translated; other exceptions pass through with their
  // own type.
  try {
    return make();
  } catch (const KelLib::KelExpBadRing& e) {
    throw py::value_error(e.Message());
  }
}

// Builds a ring of straight segments, as GeoJSON positions carry no curvature. A ring that already
// repeats its first position gains no vertex, and an open one is closed as in RingFrom.
PolyArc GeoRing(py::handle positions) {
  PolyLine line(0);
  // Through an iterator, which owns each item while it is read.
  for (const py::handle position : py::iter(positions)) line.Append(GeoPosition(position));
  PolyArc ring(line);
  if (ring.Length() >= 2 && !ring.IsClosed()) ring.Append(ring[0], 0.0, false);
  return ring;
}

// Differs from RingsFrom in raising ValueError, because here the wrong shape lies in the content
// of a mapping and not in the type of an argument.
std::vector<PolyArc> GeoRings(py::handle rings) {
  if (py::isinstance<py::str>(rings) || !py::isinstance<py::iterable>(rings))
    throw py::value_error("a GeoJSON polygon's coordinates are a list of rings");
  std::vector<PolyArc> out;
  for (const py::handle ring : py::iter(rings)) out.push_back(GeoRing(ring));
  return out;
}

// depth allows one step from a Feature to its geometry. A Feature inside a Feature comes back with
// depth 1, skips the first branch and ends in a ValueError, so nested input cannot recurse without
// limit.
Region FromGeo(py::handle obj, int depth = 0) {
  std::string type;
  // Gives two results: the mapping as the return value and its type name through the second
  // argument, which the branches below compare.
  py::dict d = GeoMapping(obj, type);
  if (type == "Feature" && depth == 0) {
    // The key may be absent or hold None, which GeoJSON allows for a Feature without a location.
    // Both are refused, as neither describes an area.
    if (!d.contains("geometry") || d["geometry"].is_none())
      throw py::value_error("a GeoJSON Feature without geometry is not a region");
    return FromGeo(d["geometry"], 1);
  }
  // Comes before the type is examined, so a geometry that has no coordinates by nature, such as a
  // GeometryCollection, is reported with this message and not with the last one.
  if (!d.contains("coordinates")) throw py::value_error("GeoJSON " + type + " without \"coordinates\"");
  py::object coords = d["coordinates"];
  if (type == "Polygon") {
    std::vector<PolyArc> rings = GeoRings(coords);
    // RegionGeo writes the empty region as a Polygon with no coordinates, so this branch lets it
    // be read back.
    if (rings.empty()) return Region();
    // The first ring must be moved out before it is erased. With three rings, the first becomes
    // outer and the list keeps the other two as holes.
    const PolyArc outer = std::move(rings[0]);
    rings.erase(rings.begin());
    return Making([&] { return Region(outer, rings); });
  }
  if (type == "MultiPolygon") {
    if (py::isinstance<py::str>(coords) || !py::isinstance<py::iterable>(coords))
      throw py::value_error("a GeoJSON MultiPolygon's coordinates are a list of polygons");
    std::vector<PolyArc> rings;
    // The grouping into polygons is dropped here: two polygons of one and two rings give a flat
    // list of three. The rings may be moved because the temporary list lives until its inner loop
    // ends.
    for (const py::handle polygon : py::iter(coords))
      for (PolyArc& r : GeoRings(polygon)) rings.push_back(std::move(r));
    // Nesting is worked out again from containment, so the order of rings within the input does
    // not decide which are holes.
    return Making([&] { return Region::FromRings(rings); });
  }
  throw py::value_error("expected a GeoJSON Polygon or MultiPolygon, got " + type);
}

// A region from well-known text or binary: a POLYGON, MULTIPOLYGON,
// CURVEPOLYGON, MULTISURFACE, a closed chain or a collection of areas.
// Format failures (malformed input, a shape that is not an area) are bad
// values, with the format module's message.
template <class Read>
Region FromExchange(Read&& read) {
  // Reading and conversion both stand inside the try, so malformed input and a shape that is no
  // area end as the same kind of ValueError. Callers pass the reader as a lambda for this reason.
  try {
    return KelLib::Io::ToRegion(read());
  } catch (const KelLib::Io::FormatError& e) {
    throw py::value_error(e.what());
  }
}

// ---- output ------------------------------------------------------------------------

py::object RingObject(const PolyArc& ring) { return py::cast(PyPolyArc(PolyArc(ring))); }

// Serves both the polygons property and pickling, so its list of (outer, holes) pairs is also the
// state that FromState reads. A change of shape here must be matched there. The rings are copies,
// so editing one leaves the region as it was.
py::list Polygons(const Region& r) {
  py::list out;
  for (const RegionPolygon& p : r.Polygons()) {
    py::list holes;
    for (const PolyArc& h : p.Holes) holes.append(RingObject(h));
    out.append(py::make_tuple(RingObject(p.Outer), holes));
  }
  return out;
}

// Replaces each segment by chords that stay within sagitta and gathers them in one polyline for
// output. The region's own arcs are not touched.
py::list GeoRingCoords(const PolyArc& ring, double sagitta) {
  PolyLine chords(0);
  // A ring of 5 vertices has 4 segments, 0 to 3. The test adds to i instead of subtracting from
  // Length(), which is unsigned and would wrap round to a huge count for an empty ring.
  for (unsigned i = 0; i + 1 < ring.Length(); ++i) StrokeArc(ring.ArcAt(i), sagitta, chords);
  return GeoCoordList(chords.Data(), chords.Length());
}

// Chooses the GeoJSON type by the number of polygons: one gives a Polygon, none a Polygon without
// coordinates, and several a MultiPolygon.
py::dict RegionGeo(const Region& r, double sagitta) {
  // Puts the outer ring first and the holes after it, the order in which GeoJSON tells them apart
  // and in which FromGeo reads them.
  const auto polygon = [sagitta](const RegionPolygon& p) {
    py::list rings;
    rings.append(GeoRingCoords(p.Outer, sagitta));
    for (const PolyArc& h : p.Holes) rings.append(GeoRingCoords(h, sagitta));
    return py::tuple(rings);
  };
  py::dict d;
  if (r.PolygonCount() == 1) {
    d["type"] = "Polygon";
    d["coordinates"] = polygon(r.PolygonAt(0));
  } else if (r.IsEmpty()) {
    d["type"] = "Polygon";
    d["coordinates"] = py::tuple();
  } else {
    // Each part is a tuple of rings, so the coordinates are one level deeper than for a single
    // Polygon.
    py::list parts;
    for (const RegionPolygon& p : r.Polygons()) parts.append(polygon(p));
    d["type"] = "MultiPolygon";
    d["coordinates"] = py::tuple(parts);
  }
  return d;
}

py::bytes Wkb(const Region& r) {
  const std::vector<std::uint8_t> bytes = KelLib::Io::WriteWkb(KelLib::Io::ToShape(r));
  // py::bytes copies the data, so the local vector may be freed on return. The length is passed
  // explicitly because the binary may contain zero bytes.
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string Svg(const Region& r) {
  KelLib::Io::Drawing d;
  d.shapes.push_back(KelLib::Io::ToShape(r));
  return KelLib::Io::WriteSvg(d);
}

std::string Repr(const Region& r) {
  std::string text = KelLib::Io::WriteWkt(KelLib::Io::ToShape(r));
  // A text of exactly 200 characters is shown whole. One of 201 is cut to 200 and gets three dots,
  // so at most 203 characters stand between the prefix and the closing bracket.
  if (text.size() > ReprText) {
    text.resize(ReprText);
    text += "...";
  }
  return "<Region " + text + ">";
}

py::tuple Bounds(const Region& r) {
  const KelLib::PlanBox b = r.Bounds();
  // A box whose minimum exceeds its maximum encloses nothing, which is how the empty region shows
  // here. NaNs replace the inverted limits so that they are not taken for coordinates.
  if (b.MinX > b.MaxX) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return py::make_tuple(nan, nan, nan, nan);
  }
  return py::make_tuple(b.MinX, b.MinY, b.MaxX, b.MaxY);
}

// Compares by position, not as sets: the same two polygons in the other order are unequal, and so
// are equal holes listed differently. Rings are compared by SameArcs, so its tolerance applies to
// the whole region.
bool SameRegion(const PyRegion& x, const PyRegion& y) {
  const auto& a = x.Get().Polygons();
  const auto& b = y.Get().Polygons();
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The hole counts are compared before the inner loop, which keeps the index j within both
    // lists.
    if (!SameArcs(a[i].Outer, b[i].Outer) || a[i].Holes.size() != b[i].Holes.size()) return false;
    for (std::size_t j = 0; j < a[i].Holes.size(); ++j)
      if (!SameArcs(a[i].Holes[j], b[i].Holes[j])) return false;
  }
  return true;
}

// ---- vectorised queries -----------------------------------------------------------

// The region's rings in one list, each polygon's outer ring first, with the
// place where every polygon starts; queried plain or through a prepared
// index per ring (the same answers, each found in O(log n)).
class RingForms {
 public:
  // Flattens the polygons into rings_ and notes in starts_ where each begins. A polygon with two
  // holes followed by one without gives four rings and the starts 0, 3, 4. The number of points to
  // be queried decides whether an index pays for itself.
  RingForms(const Region& r, std::size_t points) {
    for (const RegionPolygon& p : r.Polygons()) {
      starts_.push_back(rings_.size());
      // Stores the address of a ring inside the region, so the region must outlive this object.
      // The callers hold a shared pointer to it for that purpose.
      rings_.push_back(&p.Outer);
      for (const PolyArc& h : p.Holes) rings_.push_back(&h);
    }
    // The closing entry is the total number of rings. It gives the last polygon an end, so
    // Contains can use starts_[k + 1] for every polygon alike.
    starts_.push_back(rings_.size());
    // Gives each ring an empty slot. A slot left null means that the ring is queried directly.
    prepared_.resize(rings_.size());
    for (std::size_t i = 0; i < rings_.size(); ++i) {
      rings_[i]->CalcExtents();  // a cache write, so before other threads may read it
      // Decided for each ring on its own, so one region may have an index over a long outer ring
      // and none over a small hole.
      if (WorthPreparing(points, rings_[i]->Length()))
        prepared_[i] = std::make_unique<PreparedPolyArc>(*rings_[i]);
    }
  }

  // The one place where containment chooses between index and plain ring. The bounds test is
  // switched off in both calls, so the two forms are asked the same question.
  PointContainment InRing(std::size_t i, const Point3d& p, bool onBoundary) const {
    return prepared_[i] ? prepared_[i]->PointInPoly(p, false, onBoundary)
                        : rings_[i]->PointInPoly(p, false, onBoundary);
  }

  // Region::Contains with the choice of the chains' contains: without
  // onBoundary a point on a ring falls to the side its ray test gives.
  PointContainment Contains(const Point3d& p, bool onBoundary) const {
    // Stays true once some polygon holds the point, but the search goes on, because a later ring
    // may still have the point on its boundary and that answer takes precedence.
    bool inside = false;
    // For the empty region starts_ holds the single entry 0, so the loop does not run and the
    // answer is Outside.
    for (std::size_t k = 0; k + 1 < starts_.size(); ++k) {
      const PointContainment outer = InRing(starts_[k], p, onBoundary);
      if (outer == PointContainment::OnBoundary) return outer;
      // A point outside the outer ring cannot be in this polygon, so its holes are not queried.
      if (outer != PointContainment::Inside) continue;
      bool inHole = false;
      // Visits the rings between this polygon's outer ring and the next polygon's start. With
      // starts 0, 3, 4 the first polygon has holes 1 and 2, and the second has none.
      for (std::size_t j = starts_[k] + 1; j < starts_[k + 1]; ++j) {
        const PointContainment c = InRing(j, p, onBoundary);
        if (c == PointContainment::OnBoundary) return c;
        // Does not stop at the first hole that contains the point, since a later hole may report
        // OnBoundary.
        inHole = inHole || c == PointContainment::Inside;
      }
      inside = inside || !inHole;
    }
    return inside ? PointContainment::Inside : PointContainment::Outside;
  }

  double Distance(const Point3d& p) const {
    // Without this, the loop would leave infinity as the distance to a region that has no rings.
    if (rings_.empty()) return 0.0;
    double best = std::numeric_limits<double>::infinity();
    // Holes count like outer rings, and the distance carries no sign: a point in the middle of a
    // 10 by 10 square is 5 away, not 0.
    for (std::size_t i = 0; i < rings_.size(); ++i)
      best = std::min(best, prepared_[i] ? prepared_[i]->Distance(p) : rings_[i]->Distance(p));
    return best;
  }

 private:
  // Borrowed pointers, not owned: the rings belong to the Region given to the constructor.
  std::vector<const PolyArc*> rings_;
  // Holds one entry more than there are polygons and never decreases. Entry k is the index in
  // rings_ of polygon k's outer ring.
  std::vector<std::size_t> starts_;
  // Runs parallel to rings_, so both must keep the same length and order.
  std::vector<std::unique_ptr<PreparedPolyArc>> prepared_;
};

// Everything that touches Python or writes a cache happens before the row loop: reading the
// points, preparing the rings and allocating the result. The threads then only read forms and
// write their own rows.
py::array_t<std::int8_t> ContainsMany(const PyRegion& self, py::handle points, bool on_boundary,
                                      Threads threads) {
  const PointBlock block(points, "points");
  // Declared before forms, so it is released after it. The ring pointers in forms therefore stay
  // valid even if Python drops the region during the loop.
  const auto keep = self.region;
  // Built anew for each call and thrown away at its end, which is why the row count is passed:
  // many rows can repay an index that a few would not.
  const RingForms forms(*keep, block.Count());
  auto result = NewArray<std::int8_t>(block.Count());
  std::int8_t* out = result.mutable_data();
  ForRowsWithoutGil(keep, block.Count(), threads, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      out[i] = static_cast<std::int8_t>(forms.Contains(block.At(i), on_boundary));
  });
  return result;
}

py::object DistanceMany(const PyRegion& self, py::handle points, Threads threads) {
  // A single point asks the region itself and builds no ring list. As in the prepared chains, a
  // tuple is one point, while a list or an array is read as rows.
  if (py::isinstance<Point3d>(points) || py::isinstance<py::tuple>(points))
    return py::float_(self.Get().Distance(points.cast<Point3d>()));
  const PointBlock block(points, "points");
  const auto keep = self.region;
  const RingForms forms(*keep, block.Count());
  auto result = NewArray<double>(block.Count());
  double* out = result.mutable_data();
  // Shares forms read-only among the ranges, as ContainsMany does, with one double written for
  // each row.
  ForRowsWithoutGil(keep, block.Count(), threads, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) out[i] = forms.Distance(block.At(i));
  });
  return result;
}

// ---- pickling: the polygons' rings exactly -----------------------------------

Region FromState(const py::handle& state) {
  // Gathers all pairs first and builds the region afterwards, because the number of polygons
  // decides how it is built.
  std::vector<RegionPolygon> polygons;
  for (const py::handle item : py::iter(state)) {
    const py::tuple t = item.cast<py::tuple>();
    if (t.size() != 2) throw py::value_error("a Region state holds (outer, holes) pairs");
    RegionPolygon p;
    // Copies the ring out of the Python object, so the region shares nothing with the chains in
    // the state.
    p.Outer = t[0].cast<const PyPolyArc&>().Get();
    for (const py::handle h : py::iter(t[1])) p.Holes.push_back(h.cast<const PyPolyArc&>().Get());
    polygons.push_back(std::move(p));
  }
  return Making([&] {
    if (polygons.empty()) return Region();
    // A single polygon is built directly, so its holes remain its holes even when they do not lie
    // inside the outer ring. Nesting by containment could assign such rings differently.
    if (polygons.size() == 1) return Region(polygons[0].Outer, polygons[0].Holes);
    // Several polygons are nested again, which gives a valid region's back.
    std::vector<PolyArc> rings;
    // Each outer ring is followed by its holes in one flat list: two polygons, one of them with a
    // hole, give three rings.
    for (const RegionPolygon& p : polygons) {
      rings.push_back(p.Outer);
      rings.insert(rings.end(), p.Holes.begin(), p.Holes.end());
    }
    return Region::FromRings(rings);
  });
}


// ---- overlay and buffers ---------------------------------------------------------

// a.op(b) without the GIL: both operands are immutable and held alive.
template <Region (Region::*Op)(const Region&) const>
PyRegion Overlay(const PyRegion& a, const PyRegion& b) {
  // Copies both pointers while the GIL is held. Another thread may drop the Python objects during
  // the computation, and these copies keep the polygons in place.
  const auto x = a.region, y = b.region;
  Region out;
  {
    // The inner block ends the release before the result is wrapped. If the operation throws, the
    // same destructor takes the GIL back before the exception reaches Python.
    py::gil_scoped_release release;
    // The operation is a template argument, so each binding gets a function of its own and the
    // method and its operator run the same code.
    out = ((*x).*Op)(*y);
  }
  return PyRegion(std::move(out));
}

PyRegion UnionAll(py::handle regions) {
  // A single Region and a string are turned away first, so that passing one region instead of a
  // list gives a message about the argument itself.
  if (py::isinstance<PyRegion>(regions) || py::isinstance<py::str>(regions) ||
      !py::isinstance<py::iterable>(regions))
    throw py::type_error("union_all takes an iterable of Region");
  // The regions are copied into a plain vector while the GIL is held, so the union that follows
  // touches no Python object and the caller may change the list meanwhile.
  std::vector<Region> all;
  for (const py::handle r : py::iter(regions)) {
    // Checked item by item to name the offending type. One wrong item raises before any geometry
    // is computed.
    if (!py::isinstance<PyRegion>(r))
      throw py::type_error("union_all takes Region objects, not " +
                           py::str(py::type::handle_of(r).attr("__name__")).cast<std::string>());
    all.push_back(r.cast<const PyRegion&>().Get());
  }
  Region out;
  {
    // The whole list goes to one call and is not folded pair by pair, so the GIL is released just
    // once.
    py::gil_scoped_release release;
    out = Region::UnionAll(all);
  }
  return PyRegion(std::move(out));
}

// Turns the Python options into a BufferStyle and refuses unknown ones before any geometry is
// done. The names must match exactly, so "Round" is an error.
KelLib::BufferStyle Style(const std::string& ends, const std::string& joins, double mitreLimit) {
  KelLib::BufferStyle style;
  if (ends == "round") style.Ends = KelLib::BufferEnds::Round;
  else if (ends == "flat") style.Ends = KelLib::BufferEnds::Flat;
  else throw py::value_error("ends must be \"round\" or \"flat\", not " + py::repr(py::str(ends)).cast<std::string>());
  if (joins == "round") style.Joins = KelLib::BufferJoins::Round;
  else if (joins == "mitre") style.Joins = KelLib::BufferJoins::Mitre;
  else if (joins == "bevel") style.Joins = KelLib::BufferJoins::Bevel;
  else
    throw py::value_error("joins must be \"round\", \"mitre\" or \"bevel\", not " +
                          py::repr(py::str(joins)).cast<std::string>());
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // along with negative numbers. Infinity passes the first test and is stopped by the second,
  // while 0 is accepted.
  if (!(mitreLimit >= 0) || !std::isfinite(mitreLimit))
    throw py::value_error("mitre_limit must be a finite number of at least 0, not " + FloatRepr(mitreLimit));
  style.MitreLimit = mitreLimit;
  return style;
}

PyRegion RegionBuffer(const PyRegion& self, double dist, const std::string& joins, double mitreLimit) {
  Finite(dist, "dist");
  // The style needs some value for the ends, but a region's rings are closed and have none, so the
  // choice is not offered to Python.
  const KelLib::BufferStyle style = Style("round", joins, mitreLimit);
  // Keeps the region alive while the GIL is released, as in Overlay.
  const auto keep = self.region;
  Region out;
  {
    py::gil_scoped_release release;
    out = keep->Buffer(dist, style);
  }
  return PyRegion(std::move(out));
}

PyRegion ChainBuffer(py::handle chain, double dist, const std::string& ends, const std::string& joins,
                     double mitreLimit) {
  Finite(dist, "dist");
  const KelLib::BufferStyle style = Style(ends, joins, mitreLimit);
  // Makes a private copy of the chain while the GIL is held. Unlike a region, a chain can be
  // edited from Python, and another thread could do so while the buffer is computed.
  const PolyArc c = py::isinstance<PyPolyArc>(chain) ? PolyArc(chain.cast<const PyPolyArc&>().Get())
                                                      : PolyArc(VerticesFrom(chain));
  Region out;
  {
    // By now the options are checked and the chain is copied, so the block works on local values
    // alone.
    py::gil_scoped_release release;
    out = KelLib::Buffer(c, dist, style);
  }
  return PyRegion(std::move(out));
}

// Cuts a chain at the region's rings and sorts the pieces into three lists. The chain is copied as
// in ChainBuffer and the region is shared, so the cut itself runs without the GIL.
py::dict Clip(const PyRegion& self, py::handle chain) {
  const PolyArc c = py::isinstance<PyPolyArc>(chain) ? PolyArc(chain.cast<const PyPolyArc&>().Get())
                                                      : PolyArc(VerticesFrom(chain));
  const auto keep = self.region;
  KelLib::RegionClip pieces;
  {
    py::gil_scoped_release release;
    pieces = keep->Clip(c);
  }
  // Takes its list by non-const reference because it moves each chain out into a Python object.
  // The pieces are spent afterwards, so each list may be converted only once.
  const auto list = [](std::vector<KelLib::ClipPiece>& from) {
    py::list out;
    for (KelLib::ClipPiece& p : from) out.append(py::make_tuple(PyPolyArc(std::move(p.Chain)), p.From, p.To));
    return out;
  };
  py::dict d;
  // The conversion creates Python objects, so it has to stay after the block in which the GIL is
  // released.
  d["inside"] = list(pieces.Inside);
  d["outside"] = list(pieces.Outside);
  d["boundary"] = list(pieces.Boundary);
  return d;
}

constexpr const char* OverlayDoc =
    "A new region; arcs stay arcs (every result segment lies on an operand's segment, on its "
    "line or circle), shared edges vanish where they no longer bound the result, and "
    "slivers of no area are left out.";

}  // namespace

// Returns null for an object that is not a Region instead of raising, so a caller can go on to try
// other types. The pointer is borrowed: it is valid only while something keeps that region alive.
const Region* RegionOf(py::handle obj) {
  if (!py::isinstance<PyRegion>(obj)) return nullptr;
  return &obj.cast<const PyRegion&>().Get();
}

// Registers Region and the two module functions. The lambdas mostly unpack the PyRegion and wrap
// the result in a new one; reading input and converting output is left to the helpers above.
void BindRegion(py::module_& m) {
  py::class_<PyRegion>(
      m, "Region",
      "A plan region: polygons, each an outer ring and its holes, every ring a closed "
      "PolyArc (straight segments and arcs). Rings are normalised: outer rings "
      "counterclockwise, holes clockwise; otherwise a ring keeps its vertices. Measures and "
      "queries follow the arcs. Regions are values: operations return new ones. Equality: "
      "the same polygons in the same order, rings equal as PolyArc (1e-6).")
      .def(py::init([]() { return PyRegion(Region()); }),
           "Region() is empty; Region(outer, holes=[]) is one polygon, its rings each a PolyArc, "
           "a PolyLine, a sequence of Point3d or an (n, 2) / (n, 3) array. A ring whose last "
           "vertex is not its first is closed by a straight segment. The holes are taken as "
           "given (is_valid says whether they lie inside). ValueError for a ring with fewer "
           "than two vertices or a coordinate that is not finite.")
      .def(py::init([](py::handle outer, py::handle holes) {
             // The rings are read before Making is entered, so it covers only the construction. An
             // error in the Python input keeps the type that RingFrom or RingsFrom gave it.
             const PolyArc o = RingFrom(outer);
             // None is accepted in place of an empty list, so a caller may pass on an optional
             // value without testing it.
             const std::vector<PolyArc> h = holes.is_none() ? std::vector<PolyArc>{} : RingsFrom(holes, "holes");
             return PyRegion(Making([&] { return Region(o, h); }));
           }),
           py::arg("outer"), py::arg("holes") = py::list())
      .def_static(
          "from_rings",
          [](py::handle rings) {
            const std::vector<PolyArc> r = RingsFrom(rings, "rings");
            return PyRegion(Making([&] { return Region::FromRings(r); }));
          },
          py::arg("rings"),
          "Rings in any order and orientation, nested by containment (even-odd: a ring in no "
          "other is an outer ring, a ring in an outer ring its hole, a ring in a hole a new "
          "polygon). Rings as for Region().")
      .def_static(
          "from_geo", [](py::handle obj) { return PyRegion(FromGeo(obj)); }, py::arg("obj"),
          "From an object with __geo_interface__ or a GeoJSON mapping: a Polygon (the first "
          "ring outer, the others its holes), a MultiPolygon (its rings nested by containment) "
          "or a Feature holding one. ValueError for other types and positions that are not 2 "
          "or 3 finite numbers.")
      .def_static(
          "from_wkt",
          [](const std::string& text) {
            return PyRegion(FromExchange([&] { return KelLib::Io::ReadWkt(text); }));
          },
          py::arg("text"),
          "From well-known text: POLYGON, MULTIPOLYGON, CURVEPOLYGON, MULTISURFACE (arcs kept), "
          "a closed chain or a collection of them (nested by containment). ValueError saying "
          "where and why for malformed text or a geometry that is not an area.")
      .def_static(
          "from_wkb",
          [](const py::bytes& data) {
            // Looks into the Python bytes without copying them. The view is good for this call
            // only, as the data argument keeps the buffer alive until the lambda returns.
            const std::string_view view = data;
            const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(view.data()),
                                                      view.size());
            return PyRegion(FromExchange([&] { return KelLib::Io::ReadWkb(bytes); }));
          },
          py::arg("data"),
          "As from_wkt, from well-known binary (Region.from_wkb(shape.wkb) takes a Shape read "
          "from a file).")
      .def_property_readonly(
          "polygons", [](const PyRegion& self) { return Polygons(self.Get()); },
          "A new list of (outer, [holes]) per polygon, every ring a PolyArc.")
      .def_property_readonly(
          "area", [](const PyRegion& self) { return self.Get().Area(); },
          "Plan area along the arcs: outer rings less their holes.")
      .def_property_readonly(
          "length", [](const PyRegion& self) { return self.Get().Perimeter(); },
          "Plan length of all rings along the arcs (Shapely's length of a polygon).")
      .def_property_readonly(
          "bounds", [](const PyRegion& self) { return Bounds(self.Get()); },
          "(minx, miny, maxx, maxy) in double precision along the true arcs; four NaNs for the "
          "empty region.")
      .def_property_readonly(
          "is_empty", [](const PyRegion& self) { return self.Get().IsEmpty(); },
          "True for the region without polygons.")
      .def_property_readonly(
          "wkt", [](const PyRegion& self) { return KelLib::Io::WriteWkt(KelLib::Io::ToShape(self.Get())); },
          "Well-known text: POLYGON or MULTIPOLYGON, CURVEPOLYGON or MULTISURFACE when a ring "
          "has arcs (written exactly, never as chords); POLYGON EMPTY for the empty region.")
      .def_property_readonly(
          "wkb", [](const PyRegion& self) { return Wkb(self.Get()); },
          "Well-known binary (ISO, little-endian), as for wkt.")
      .def_property_readonly(
          "is_valid", [](const PyRegion& self) { return self.Get().IsValid(); },
          "No degenerate ring, no ring crossing or touching itself, every hole inside its outer "
          "ring, no holes or outer rings that overlap, no two rings running along each other "
          "(touching at single points is allowed, unless the touches close a loop and cut a "
          "polygon's interior apart). explain_validity() says which rule fails.")
      .def(
          "explain_validity",
          [](const PyRegion& self) {
            // Filled by IsValid when a rule fails and ignored when it returns true, where the
            // fixed text is given instead.
            std::string reason;
            return self.Get().IsValid(&reason) ? std::string("Valid Geometry") : reason;
          },
          "\"Valid Geometry\" (as Shapely's explain_validity), or the rule that fails and the "
          "rings concerned.")
      .def(
          "make_valid", [](const PyRegion& self) { return PyRegion(self.Get().MakeValid()); },
          "The region meant by rings that cross or touch themselves: each ring cut at its "
          "self-crossings into simple loops (arcs stay arcs), loops without area dropped, all "
          "nested again by even-odd, polygons that still overlap or share edges merged, and a "
          "polygon whose touching rings cut its interior apart cut into its parts. A valid "
          "region comes back with the same rings; the result is valid.")
      .def("contains", &ContainsMany, py::arg("points"), py::arg("on_boundary") = false,
           py::arg("threads") = py::none(),
           "PointContainment codes of each row as int8, as the chains' contains: Inside or "
           "Outside (inside an outer ring and in none of its holes), and with on_boundary "
           "OnBoundary within 0.0001 of a ring (vectorised).")
      .def("distance", &DistanceMany, py::arg("points"), py::arg("threads") = py::none(),
           "Plan distance to the nearest ring (also from inside): a float for one point, an "
           "array for rows; 0 for the empty region.")
      .def_property_readonly(
          "__geo_interface__", [](const PyRegion& self) { return RegionGeo(self.Get(), DefaultGeoSagitta); },
          "A GeoJSON Polygon (or MultiPolygon for several polygons), arcs as chords within "
          "0.001.")
      .def(
          "geo_interface",
          [](const PyRegion& self, double sagitta) { return RegionGeo(self.Get(), sagitta); },
          py::arg("sagitta"),
          "__geo_interface__ with arcs as chords within `sagitta` (a positive length).")
      .def("_repr_svg_", [](const PyRegion& self) { return Svg(self.Get()); },
           "An SVG picture of the region (y up, fitted, holes open), which notebooks show.")
      .def("union", &Overlay<&Region::Union>, py::arg("other"), OverlayDoc)
      .def("intersection", &Overlay<&Region::Intersection>, py::arg("other"), OverlayDoc)
      .def("difference", &Overlay<&Region::Difference>, py::arg("other"), OverlayDoc)
      .def("symmetric_difference", &Overlay<&Region::SymDifference>, py::arg("other"), OverlayDoc)
      .def("__or__", &Overlay<&Region::Union>, py::is_operator())
      .def("__and__", &Overlay<&Region::Intersection>, py::is_operator())
      .def("__sub__", &Overlay<&Region::Difference>, py::is_operator())
      .def("__xor__", &Overlay<&Region::SymDifference>, py::is_operator())
      .def("buffer", &RegionBuffer, py::arg("dist"), py::arg("joins") = "round", py::arg("mitre_limit") = 5.0,
           "The region grown by dist (positive) or shrunk by -dist (negative: a setback), corners "
           "joined \"round\" (arcs about the vertex), \"mitre\" (cut square at mitre_limit times "
           "dist) or \"bevel\"; round joins are exact arcs. The result is trimmed and valid. "
           "ValueError for a dist that is not finite, another joins or a negative mitre_limit.")
      .def("clip", &Clip, py::arg("chain"),
           "The chain (PolyArc, PolyLine or vertices) cut by the region: a dict of \"inside\", "
           "\"outside\" and \"boundary\" lists of (piece, from, to), pieces as PolyArc with the "
           "chain's arcs and from/to their stations along it.")
      .def("__eq__", EqualOp<PyRegion>(SameRegion), py::is_operator())
      .def("__ne__", NotEqualOp<PyRegion>(SameRegion), py::is_operator())
      .def("__repr__", [](const PyRegion& self) { return Repr(self.Get()); })
      .def("__copy__", [](const PyRegion& self) { return self; })
      .def("__deepcopy__", [](const PyRegion& self, py::dict) { return self; })
      .def(py::pickle([](const PyRegion& self) { return Polygons(self.Get()); },
                      [](const py::list& state) { return PyRegion(FromState(state)); }));
  // Stands on the module and not on the class, as it has no first operand: all the regions come in
  // one iterable.
  m.def("union_all", &UnionAll, py::arg("regions"),
        "The union of many regions in one pass (a dissolve: edges that neighbouring parcels "
        "share vanish, with no sliver), arcs kept.");
  // Shares its name with Region.buffer but takes a chain, and so also offers the choice of ends
  // that a region's closed rings do not need.
  m.def("buffer", &ChainBuffer, py::arg("chain"), py::arg("dist"), py::arg("ends") = "round",
        py::arg("joins") = "round", py::arg("mitre_limit") = 5.0,
        "The Region within dist of a chain (PolyArc, PolyLine or vertices): an open chain's ends "
        "\"round\" or \"flat\", corners joined \"round\", \"mitre\" (cut square at "
        "mitre_limit times dist) or \"bevel\"; a closed chain gives the band on both sides of "
        "its ring. Round ends and joins are exact arcs, so the result has about as many vertices "
        "as the chain. A dist below 0.0001 gives the empty region.");
}

}  // namespace kellib_python
