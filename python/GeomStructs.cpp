// PolyLine, with NumPy construction, zero-copy vertex views and vectorised
// queries that release the GIL.
#include "Chains.h"
#include "Support.h"

#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/GeomStructs/PolyArray.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <pybind11/stl.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <system_error>
#include <thread>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kellib_python {

using KelLib::Line;
using KelLib::LineSide;
using KelLib::Point3d;
using KelLib::PointContainment;
using KelLib::PolyLine;

using PyPolyLine = SharedChain<PolyLine>;

// Narrows a Python index to the int that the native editing methods take. Without the test a large
// value would wrap: 4294967296 typically becomes 0 and the edit would hit the first vertex.
// Negative values pass through unchanged, because InsertAt, Remove and MergeAt give them a meaning
// of their own.
int NativeIndex(py::ssize_t index) {
  if (index < INT_MIN || index > INT_MAX) throw py::index_error("index out of range");
  return static_cast<int>(index);
}

// Loads a polyline's storage straight from a block of points in one pass
// that copies and checks, into room taken uninitialised from the array
// allocator (the array's extension point for derived classes), instead of
// zero-filling the storage and copying after. Adds no data to PolyLine, so
// the result moves into a plain PolyLine.
class BlockLoader : public PolyLine {
 public:
  // Starts as an empty PolyLine, then sets data, capacity and length by hand. The base is complete
  // once this body runs, so a throw from here still runs the PolyLine destructor, and the three
  // members must describe the storage truthfully at each point where an exception can leave.
  explicit BlockLoader(const PointBlock& block) : PolyLine(0) {
    const std::size_t n = block.Count();
    // Tested before the cast to unsigned, and on bytes rather than vertices, so that count *
    // sizeof(Point3d) also fits an unsigned. With 24 bytes per point the limit is 4294967295 / 24
    // = 178956970 vertices.
    if (n > UINT_MAX / sizeof(Point3d)) throw py::value_error("too many vertices for one polyline");
    // An empty block is valid input: the base stays as PolyLine(0) made it and nothing is
    // allocated.
    if (n == 0) return;
    const auto count = static_cast<unsigned>(n);
    // The new room is recorded in data and capacity at once, while length stays 0 until the points
    // are written, so the uninitialised slots do not yet count as vertices.
    Point3d* out = _Allocate(count, 0, __LINE__);
    data = out;
    capacity = count;
    // Read as one contiguous run, row after row, so row i starts at in[i * columns]; PointBlock
    // has to deliver the numbers in that layout.
    const double* in = block.Data();
    // A coordinate is finite unless all its exponent bits are set; the
    // flags are or-ed, so the pass has no branch per coordinate.
    std::uint64_t nonFinite = 0;
    // The bits are copied out with memcpy because reading a double through an integer pointer
    // breaks the aliasing rules. Inverting them leaves zero under the mask just when every
    // exponent bit was set: infinity (0x7ff0000000000000) gives 0 and raises the flag, while 1.0
    // (0x3ff0000000000000) leaves one bit and does not.
    auto check = [&nonFinite](double v) {
      std::uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      nonFinite |= static_cast<std::uint64_t>((~bits & ExponentBits) == 0);
    };
    // Three columns match the memory of the points, so both sides are walked as flat doubles;
    // vertex 1 is o[3], o[4], o[5]. This relies on Point3d being exactly three doubles in X, Y, Z
    // order, without padding or further members.
    if (block.Columns() == 3) {
      double* o = reinterpret_cast<double*>(out);
      for (std::size_t k = 0; k < 3 * n; ++k) {
        o[k] = in[k];
        check(in[k]);
      }
    } else {
      // Any column count other than 3 is read as 2, so the block must have one of these two
      // widths. Row 4 takes in[8] and in[9], and Z is filled with 0.
      for (std::size_t i = 0; i < n; ++i) {
        out[i] = Point3d(in[2 * i], in[2 * i + 1], 0.0);
        check(in[2 * i]);
        check(in[2 * i + 1]);
      }
    }
    // The length is published after all slots hold values. Since the storage was filled directly
    // and not through the editing methods, the extents have to be invalidated here by hand.
    length = count;
    InvalidateExtents();
    // The flag tells that some coordinate was bad but not which one. The block is searched a
    // second time for the row number, a cost paid just on failure; the copied points are then
    // dropped with the half-built object.
    if (nonFinite != 0) {
      const std::size_t bad = block.FirstNonFinite();
      throw py::value_error("vertex " + std::to_string(bad) +
                            " has a coordinate that is not a finite number");
    }
  }

 private:
  // Bits 52 to 62 of an IEEE double. The sign bit is left out, so negative infinity matches as
  // well as positive, and any NaN matches whatever its remaining bits are.
  static constexpr std::uint64_t ExponentBits = 0x7ff0000000000000ULL;
};

// A polyline from a block of points; non-finite coordinates are refused
// (a chain with a NaN vertex has no length, area or inside).
PolyLine FromBlock(const PointBlock& block) { return PolyLine(BlockLoader(block)); }

// The check for vertices that arrive one at a time, matching what BlockLoader does for whole
// blocks. Editing methods call it before Edit(), so a refused vertex leaves the polyline as it
// was.
void CheckFinite(const Point3d& p) {
  if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z))
    throw py::value_error("a vertex coordinate is not a finite number");
}

// Vertices from any accepted source: a PolyLine (copied), a sequence of
// Point3d, or an (n, 2) / (n, 3) array-like of numbers.
PolyLine VerticesFrom(py::handle source) {
  // The copy has storage of its own, which is what lets extend() take the polyline itself as its
  // source.
  if (py::isinstance<PyPolyLine>(source)) return PolyLine(source.cast<const PyPolyLine&>().Get());
  // Arrays are kept out of this branch because reading them item by item would lose the
  // single-pass load. Strings are kept out because Python counts them as sequences too; they fall
  // through to PointBlock.
  if (!py::isinstance<py::array>(source) && py::isinstance<py::sequence>(source) &&
      !py::isinstance<py::str>(source)) {
    py::sequence seq = py::reinterpret_borrow<py::sequence>(source);
    const std::size_t n = py::len(seq);
    // The first item decides for the whole sequence. Once it is a Point3d, a later item that
    // cannot be cast to one raises an error instead of sending the sequence down the numeric path.
    // Lists of number rows go on to PointBlock.
    if (n > 0 && py::isinstance<Point3d>(seq[0])) {
      PolyLine line(0);
      // Reserves room for all n points up front, so the appends below need not grow the storage
      // step by step.
      line.SetCapacity(static_cast<unsigned>(n));
      for (std::size_t i = 0; i < n; ++i) {
        const Point3d p = seq[i].cast<Point3d>();
        CheckFinite(p);
        line.Append(p);
      }
      return line;
    }
    // An empty list or tuple has no row that could tell a column count, so it is answered here as
    // an empty polyline and does not reach PointBlock.
    if (n == 0) return PolyLine(0);
  }
  return FromBlock(PointBlock(source, "vertices"));
}

// Reduces the accepted GeoJSON types to one sequence of positions, then appends them one by one.
// Unlike VerticesFrom it makes a Python-level step per vertex, since positions may be any kind of
// sequence.
PolyLine VerticesFromGeo(py::handle obj) {
  std::string type;
  // GeoMapping also fills in type through its reference argument, so this call has to come before
  // the tests on type.
  py::dict d = GeoMapping(obj, type);
  py::sequence positions;
  if (type == "LineString" || type == "LinearRing") {
    positions = d["coordinates"].cast<py::sequence>();
  } else if (type == "Polygon") {
    py::sequence rings = d["coordinates"].cast<py::sequence>();
    // A polygon without rings is an empty geometry and gives an empty polyline; rings[0] below
    // would fail on it.
    if (py::len(rings) == 0) return PolyLine(0);
    // Ring 0 is the outline and the others are holes, hence the minus one in the message: three
    // rings are reported as 2 interior rings.
    if (py::len(rings) > 1)
      throw py::value_error("a polygon with holes is not one polyline (" +
                            std::to_string(py::len(rings) - 1) + " interior rings)");
    positions = rings[0].cast<py::sequence>();
  } else {
    throw py::value_error("expected a LineString, LinearRing or Polygon, got " + type);
  }
  PolyLine line(0);
  // Through an iterator, which owns each item while it is read: items of a
  // NumPy array (and of any sequence that makes them on access) are new
  // objects freed as soon as nobody holds them.
  for (const py::handle position : py::iter(positions)) line.Append(GeoPosition(position));
  return line;
}

// Number of threads for a query over the given rows: the requested count or the hardware's, then
// capped so that small inputs are not split. hardware_concurrency() may return 0 when unknown,
// hence the lower bound of 1. With 16384 rows per thread, 40000 rows allow 40000 / 16384 = 2
// threads even if 8 were asked for, and 100 rows allow 1.
unsigned ThreadCount(Threads threads, std::size_t rows) {
  std::size_t n =
      threads.count ? *threads.count : std::max(std::thread::hardware_concurrency(), 1u);
  n = std::min(n, std::max<std::size_t>(rows / RowsPerThread, 1));
  return static_cast<unsigned>(n);
}

namespace {

// repr lists every vertex up to this count and summarises longer chains.
constexpr std::size_t ReprFullVertices = 50;

// Runs NearestLine for each row into three preallocated arrays. Everything that touches Python,
// such as reading the input and creating the arrays, happens before the GIL is released; the loop
// itself sees plain memory and the shared chain.
py::tuple NearestSegment(const PyPolyLine& self, py::handle points,
                         Threads threads) {
  const PointBlock block(points, "points");
  // Holds the vertices as they are now. An edit made from another thread during the query then
  // works on a copy, and the rows are all measured against the same chain.
  const auto keep = self.Share();
  const std::size_t k = block.Count();
  auto index = NewArray<std::int64_t>(k);
  auto distance = NewArray<double>(k);
  auto side = NewArray<std::int8_t>(k);
  // Raw pointers are taken while the GIL is held, because asking an array for its data is not
  // something the workers may do without it.
  std::int64_t* oi = index.mutable_data();
  double* od = distance.mutable_data();
  std::int8_t* os = side.mutable_data();
  // Each call gets its own range of rows and writes just those slots of the three outputs, so the
  // threads need no lock among themselves.
  ForRowsWithoutGil(keep, k, threads, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      // NearestLine reports the side through an int pointer, while the output array holds int8, so
      // the value goes through a local. The distance has the right type and is written straight
      // into its slot.
      int s = 0;
      oi[i] = keep->NearestLine(block.At(i), &od[i], &s);
      os[i] = static_cast<std::int8_t>(s);
    }
  });
  return py::make_tuple(index, distance, side);
}

// Chooses how station is measured: as a fraction of the length, or as a distance. On a chain of
// length 20, 0.25 with normalized and 5 without it name the same place. The native calls take
// offset last, after the two output pointers, so the argument order differs from this function's.
Point3d InterpolateOne(const PolyLine& line, double station, double offset, bool normalized,
                       unsigned* index, double* place) {
  return normalized ? line.Interpolate(station, index, place, offset)
                    : line.InterpolateDist(station, index, place, offset);
}

py::object Interpolate(const PyPolyLine& self, py::handle stations, double offset,
                       bool normalized, Threads threads) {
  // The offset is common to all stations, so it is tested once here and not in the per-station
  // function.
  Finite(offset, "offset");
  // The stations are looked up in a LineStations table instead of calling InterpolateOne for each.
  // The lambda captures offset and normalized by value and holds no Python object, so it can run
  // without the GIL.
  return InterpolateQuery<LineStations>(
      self, stations, threads,
      [=](const LineStations& table, double station) { return table.At(station, offset, normalized); });
}

std::string PolyLineRepr(const PolyLine& line) {
  const unsigned n = line.Length();
  std::string text = "PolyLine([";
  // The separator depends on the vertex number, not on how much has been written. That also suits
  // the tail of a shortened list, where the numbers are above 0 and a comma is due after the dots.
  auto add = [&](unsigned i) {
    if (i > 0) text += ", ";
    text += CoordsRepr(line[i]);
  };
  if (n <= ReprFullVertices) {
    for (unsigned i = 0; i < n; ++i) add(i);
    return text + "])";
  }
  // A chain of 100 vertices shows 0, 1, 2, then dots, then 97, 98, 99. More than ReprFullVertices
  // vertices are left at this point, so the two groups cannot overlap and n - 3 cannot wrap. The
  // count is added as a Python comment, so the text remains valid syntax.
  for (unsigned i = 0; i < 3; ++i) add(i);
  text += ", ...";
  for (unsigned i = n - 3; i < n; ++i) add(i);
  return text + "])  # " + std::to_string(n) + " vertices";
}

// One flat list of positions: used directly as the coordinates of a LineString and wrapped once
// more as the single ring of a Polygon.
py::list GeoRing(const PolyLine& line) { return GeoCoordList(line.Data(), line.Length()); }

// A closed chain of four or more vertices is a Polygon (its outline),
// anything else a LineString.
py::dict GeoInterface(const PolyLine& line) {
  py::dict d;
  // Four is the GeoJSON minimum for a ring, because the first position is repeated at the end: a
  // triangle is A, B, C, A. A closed chain such as A, B, A encloses nothing and is passed on as a
  // LineString.
  if (line.IsClosed() && line.Length() >= 4) {
    d["type"] = "Polygon";
    d["coordinates"] = py::make_tuple(GeoRing(line));
  } else {
    d["type"] = "LineString";
    d["coordinates"] = GeoRing(line);
  }
  return d;
}

// A PolyArray's pieces as a list of PolyLine (the pieces are moved out).
py::list PiecesList(KelLib::PolyArray& pieces) {
  // Null entries are skipped, so the list can be shorter than the array. The emptied PolyLine
  // objects stay in the array, so a caller must not read the pieces afterwards; offset and
  // split_loops both pass a local that ends with the call.
  py::list out;
  for (unsigned i = 0; i < pieces.Length(); ++i)
    if (pieces[i] != nullptr) out.append(py::cast(PyPolyLine(std::move(*pieces[i]))));
  return out;
}

// Crossing points as a (k, 3) array, with the segment numbers when asked.
py::object CrossingResult(const KelLib::Array<Point3d>& points, const KelLib::Array<int>* indices) {
  // A null pointer means that the numbers were not asked for, and the Python result changes its
  // shape with it: a bare array, or a tuple of two arrays.
  if (indices == nullptr) return PointsArray(points);
  return py::make_tuple(PointsArray(points), IndexArray(*indices));
}

// Shared by the Arc, Circle and PolyLine forms of crossing_points, where the type of other selects
// the native overload. The Line form takes more options and goes through LineCrossings instead.
template <class Other>
py::object CrossingPointsWith(const PolyLine& line, const Other& other, bool with_indices) {
  KelLib::Array<int> indices;
  // One pointer carries the choice through both steps: null tells CrossingPoints to collect no
  // segment numbers and CrossingResult to return the points alone.
  KelLib::Array<int>* idx = with_indices ? &indices : nullptr;
  const auto points = line.CrossingPoints(other, idx);
  return CrossingResult(points, idx);
}

// idx goes into Crosses holding the start segment, so for Outside it might still look like a real
// segment number; None keeps the caller from using it.
py::object IndexOrNone(PointContainment r, int idx) {
  return r == PointContainment::Outside ? py::none() : py::object(py::int_(idx));
}

// Compares the chains by PolyLine's own equality, not by whether both wrappers share storage.
// __eq__ and __ne__ are both built on it, so the two operators follow one rule.
bool SameLine(const PyPolyLine& a, const PyPolyLine& b) { return a.Get() == b.Get(); }

// Readers go through Get(), and editors through Edit(), which first separates the polyline from
// storage that a view or a query still holds. Share() holds such storage for as long as the handle
// lives. New editing methods should validate their arguments before calling Edit(), so that a
// refused call neither copies nor changes anything.
void BindPolyLine(py::module_& m) {
  py::class_<PyPolyLine>(
      m, "PolyLine",
      "A chain of straight segments: vertices in path order, segment i from vertex i to "
      "vertex i + 1; closed when the last vertex equals the first (within 0.0001).\n\n"
      "Build it from an (n, 2) or (n, 3) array of numbers (no Python loop; a missing Z is 0), "
      "a sequence of Point3d, another PolyLine or, with from_geo, any object with a "
      "__geo_interface__. Vertex coordinates must be finite numbers.\n\n"
      "Vectorised queries (contains, distance of an array, nearest_segment, interpolate of an "
      "array) give exactly the answers of the scalar ones, run without the GIL and split "
      "large inputs over `threads` threads (None: one per hardware thread, at most one per "
      "16384 rows; 1: the calling thread only); contains and distance of a few hundred points "
      "or more against a chain of 64 vertices or more go through an index built for the call "
      "(the answers stay the same). The polyline may be edited from another "
      "thread meanwhile: the query keeps reading the vertices it started with.")
      .def(py::init<>(),
          "PolyLine() is empty; PolyLine(vertices) takes an (n, 2) or (n, 3) array-like of "
          "numbers (one pass, no Python loop; Z 0 when missing), a sequence of Point3d, or "
          "another PolyLine (copied). ValueError for a coordinate that is not finite, TypeError "
          "for data that are not numbers.")
      .def(py::init([](py::handle vertices) { return PyPolyLine(VerticesFrom(vertices)); }),
           py::arg("vertices"))
      .def_static(
          "from_geo", [](py::handle obj) { return PyPolyLine(VerticesFromGeo(obj)); }, py::arg("obj"),
          "From a GeoJSON LineString, LinearRing or Polygon without holes (its outline), or an "
          "object whose __geo_interface__ is one, e.g. a Shapely geometry.")
      .def_property_readonly(
          "vertices", &VerticesView<PolyLine>,
          "The vertices as an (n, 3) float64 array: a zero-copy, read-only view. The view "
          "keeps the vertices alive and never changes: an edit of the polyline while a view "
          "exists first gives the polyline a copy of its own. np.array(pl.vertices) makes a "
          "writable copy.")
      // ---- sequence protocol -------------------------------------------
      .def("__len__", [](const PyPolyLine& self) { return self.Get().Length(); })
      .def("__getitem__",
           [](const PyPolyLine& self, Index i) {
             // Length and element come from the same reference, so the index is checked against
             // the chain it is used on. The vertex is returned by value: changing the Point3d in
             // Python does not reach the polyline, which takes assignment through __setitem__.
             const PolyLine& line = self.Get();
             return line[static_cast<unsigned>(CheckedIndex(i, line.Length(), "vertex"))];
           })
      .def("__getitem__",
           [](const PyPolyLine& self, const py::slice& s) {
             // NumPy applies the slice to the vertex view, which covers steps and negative strides
             // without code here: [::2] on 5 vertices takes 0, 2 and 4, and [::-1] reverses. The
             // block load then copies the rows, so the new polyline is independent of this one.
             py::object part = VerticesView(self).attr("__getitem__")(s);
             return PyPolyLine(FromBlock(PointBlock(part, "vertices")));
           })
      .def("__setitem__",
           [](PyPolyLine& self, Index i, const Point3d& p) {
             CheckFinite(p);
             // The index is resolved on the read side first, so a wrong one raises before Edit()
             // can make a copy.
             const std::size_t k = CheckedIndex(i, self.Get().Length(), "vertex");
             self.Edit().Item(static_cast<int>(k)) = p;
           })
      .def("__delitem__",
           [](PyPolyLine& self, Index i) {
             // As in __setitem__, the index is checked before the edit. Remove therefore receives
             // a vertex number that exists, and takes out just that one.
             const std::size_t k = CheckedIndex(i, self.Get().Length(), "vertex");
             self.Edit().Remove(static_cast<int>(k), 1);
           })
      .def("__iter__",
           [](const PyPolyLine& self) {
             // Collects all points into a list before iterating, so edits made inside a Python
             // loop over the polyline do not disturb that loop. The price is one Python object per
             // vertex at the start.
             py::list points;
             for (const Point3d& p : self.Get()) points.append(py::cast(p));
             return py::iter(points);
           })
      .def("__eq__", EqualOp<PyPolyLine>(SameLine), py::is_operator())
      .def("__ne__", NotEqualOp<PyPolyLine>(SameLine), py::is_operator())
      .def("__repr__", [](const PyPolyLine& self) { return PolyLineRepr(self.Get()); })
      .def("__copy__", [](const PyPolyLine& self) { return PyPolyLine(PolyLine(self.Get())); })
      .def("__deepcopy__",
           [](const PyPolyLine& self, py::dict) { return PyPolyLine(PolyLine(self.Get())); })
      .def(py::pickle(
          [](const PyPolyLine& self) { return py::make_tuple(py::array(VerticesView(self))); },
          [](const py::tuple& t) {
            // The state is a tuple holding one array. Loading it goes through the same block load
            // as construction, so a pickle with a non-finite coordinate is refused too.
            if (t.size() != 1) throw py::value_error("PolyLine state has 1 value");
            return PyPolyLine(FromBlock(PointBlock(t[0], "vertices")));
          }))
      .def_property_readonly("__geo_interface__",
                             [](const PyPolyLine& self) { return GeoInterface(self.Get()); })
      // ---- queries and conversions -------------------------------------
      .def("is_closed", [](const PyPolyLine& self) { return self.Get().IsClosed(); },
          "The last vertex equals the first (within 0.0001 in every coordinate).")
      .def(
          "line_at", [](const PyPolyLine& self, int idx) { return self.Get().LineAt(idx); },
          py::arg("idx"),
          "The segment starting at vertex idx; for a closed chain idx = len - 1 gives the "
          "closing segment. Indexes naming no segment give a default Line.")
      .def(
          "as_line_array",
          [](const PyPolyLine& self) {
            const PolyLine& line = self.Get();
            py::list lines;
            // Written as i + 1 < Length() because Length() - 1 would wrap to a huge unsigned value
            // on an empty chain. Four vertices give segments 0, 1 and 2; none or one vertex gives
            // an empty list.
            for (unsigned i = 0; i + 1 < line.Length(); ++i)
              lines.append(py::cast(line.LineAt(static_cast<int>(i))));
            return lines;
          },
          "Segments 0 ... len - 2 as a list of Line.")
      .def(
          "starts_at", [](const PyPolyLine& self, const Point3d& p) { return self.Get().StartsAt(p); },
          py::arg("pt"),
          "The first vertex equals `pt` (within 0.0001).")
      .def(
          "ends_at",
          [](PyPolyLine& self, const Point3d& p, bool remove_last) {
            // Uses Edit() whatever remove_last is, because the comparison and the possible removal
            // happen in one native call.
            return self.Edit().EndsAt(p, remove_last);
          },
          py::arg("pt"), py::arg("remove_last") = false,
          "True when the last vertex equals pt; with remove_last it is then removed.")
      // ---- editing -------------------------------------------------------
      .def(
          "append",
          [](PyPolyLine& self, const Point3d& p) {
            CheckFinite(p);
            return self.Edit().Append(p);
          },
          py::arg("pt"), "Adds a copy at the end; returns its index.")
      .def(
          "extend",
          [](PyPolyLine& self, py::handle vertices) {
            // All new vertices are converted and checked in a separate chain before the edit
            // starts, so a bad one in the middle leaves this polyline unchanged. For MergeAt, -1
            // means len - 1 + 1 = len, which is the end.
            const PolyLine more = VerticesFrom(vertices);
            self.Edit().MergeAt(more, -1);
          },
          py::arg("vertices"), "Appends vertices given as for the constructor.")
      .def(
          "prepend",
          [](PyPolyLine& self, const Point3d& p) {
            CheckFinite(p);
            self.Edit().Prepend(p);
          },
          py::arg("pt"))
      .def(
          "prepend",
          [](PyPolyLine& self, const Line& l, int check) { self.Edit().Prepend(l, check); },
          py::arg("line"), py::arg("check_for_common_point"),
          "Adds both ends of the line before the first vertex (0: blindly, 1: look for a "
          "common point at point1, 2: at both ends).")
      .def(
          "insert_at",
          [](PyPolyLine& self, Index index, const Point3d& p) {
            CheckFinite(p);
            // With 4 vertices, index -1 inserts at 4 - 1 + 1 = 4, after the last vertex, and -5
            // inserts at 0.
            WithIndexErrors([&] { self.Edit().InsertAt(NativeIndex(index), p); });
          },
          py::arg("index"), py::arg("pt"),
          "Inserts before vertex `index`; a negative index i inserts at len + i + 1, so -1 "
          "appends (the native rule, not list.insert's).")
      .def(
          "remove",
          [](PyPolyLine& self, Index index, unsigned count) {
            // Negative numbers count differently here than in insert_at: with 5 vertices,
            // remove(-1) takes vertex 4, the last one, while insert_at(-1) puts a point at
            // position 5, behind it.
            WithIndexErrors([&] { self.Edit().Remove(NativeIndex(index), count); });
          },
          py::arg("index"), py::arg("count") = 1,
          "Removes `count` vertices from `index` (negative: from the end).")
      .def("clear", [](PyPolyLine& self) { self.Edit().Clear(); },
          "Removes every vertex.")
      .def("make_closed", [](PyPolyLine& self) { self.Edit().MakeClosed(); },
           "Appends a copy of the first vertex unless already closed.")
      .def(
          "merge",
          [](PyPolyLine& self, const Line& l, int check) { self.Edit().Merge(l, check); },
          py::arg("line"), py::arg("check_for_common_point"),
          "Attaches a Line or another PolyLine at whichever of its ends meets this chain's ends "
          "(check_for_common_point: 0 blindly at the end, 1 or 2 looking for a shared vertex), "
          "reversing it where needed.")
      .def(
          "merge",
          [](PyPolyLine& self, const PyPolyLine& other, int check) {
            // Holding the share makes Edit() below work on a copy when both names mean the same
            // polyline, so Merge does not read a chain that it is changing.
            const auto keep = other.Share();  // `other` may be `self`
            self.Edit().Merge(*keep, check);
          },
          py::arg("other"), py::arg("check_for_common_point"))
      .def(
          "add_line", [](PyPolyLine& self, const Line& l) { self.Edit().AddLine(l); },
          py::arg("line"), "Attaches the line at whichever end is nearer.")
      .def(
          "merge_at",
          [](PyPolyLine& self, const PyPolyLine& other, Index at) {
            // The same protection as in merge. Inserting a chain A, B into itself at 1 reads the
            // old two vertices and gives A, A, B, B.
            const auto keep = other.Share();
            WithIndexErrors([&] { self.Edit().MergeAt(*keep, NativeIndex(at)); });
          },
          py::arg("other"), py::arg("at"),
          "Inserts all of other's vertices before vertex `at` (negative: len + at + 1).")
      .def("reverse", [](PyPolyLine& self) { self.Edit().Reverse(); },
          "Reverses the order of the vertices (in place).")
      .def(
          "remove_successive_xy_dups",
          [](PyPolyLine& self, double tolerance) { self.Edit().RemoveSuccessiveXYDups(tolerance); },
          py::arg("tolerance"),
          "Drops vertices whose X and Y both lie within `tolerance` of the last kept one.")
      .def(
          "move",
          [](PyPolyLine& self, const Point3d& v) {
            // A single NaN or infinite component would spread to every vertex, so the vector is
            // held to the same rule as a vertex.
            CheckFinite(v);
            self.Edit().Move(v);
          },
          py::arg("vector"),
          "Adds the vector to every vertex (in place); ValueError when it is not finite.")
      .def(
          "set_z", [](PyPolyLine& self, double z) { self.Edit().SetZ(z); }, py::arg("z"),
          "Sets every height to z (in place).")
      .def(
          "rotate",
          [](PyPolyLine& self, double angle_xy, const Point3d& base, double angle_z) {
            // Python takes the angle first so that base can have a default; the native call wants
            // the base first.
            self.Edit().Rotate(base, angle_xy, angle_z);
          },
          py::arg("angle_xy"), py::arg("base") = Point3d(), py::arg("angle_z") = 0.0,
          "Plan rotation by `angle_xy` radians (counterclockwise) about the vertical through "
          "`base`, with a tilt by `angle_z` (in place).")
      .def(
          "rotate_about_axis",
          [](PyPolyLine& self, const Point3d& axis, double theta) {
            self.Edit().RotateAboutAxis(axis, theta);
          },
          py::arg("axis"), py::arg("theta"),
          "Right-handed rotation by `theta` radians about `axis` (a direction through the "
          "origin, or a Line), in place.")
      .def(
          "rotate_about_axis",
          [](PyPolyLine& self, const Line& axis, double theta) {
            self.Edit().RotateAboutAxis(axis, theta);
          },
          py::arg("axis"), py::arg("theta"))
      // ---- measures ------------------------------------------------------
      .def("geom_length", [](const PyPolyLine& self) { return self.Get().GeomLength(); },
           "Sum of the 3-D segment lengths.")
      .def(
          "geom_length_at_vertex",
          [](const PyPolyLine& self, int vertex) { return self.Get().GeomLengthAtVertex(vertex); },
          py::arg("vertex"),
          "3-D length along the chain from vertex 0 to `vertex` (0 for vertex <= 0; the whole "
          "length beyond the end).")
      .def("perimeter", [](const PyPolyLine& self) { return self.Get().Perimeter(); },
           "3-D length including the closing distance back to vertex 0.")
      .def("goes_clockwise", [](const PyPolyLine& self) { return self.Get().GoesClockwise(); },
          "The outline turns clockwise in plan (its signed area is negative).")
      .def("is_2d", [](const PyPolyLine& self) { return self.Get().Is2d(); },
           "Every Z within 0.0001 of vertex 0's.")
      .def("center", [](const PyPolyLine& self) { return self.Get().Center(); },
           "Centre of the extents box.")
      .def("middle_point", [](const PyPolyLine& self) { return self.Get().MiddlePoint(); },
          "The vertex at index ceil(n / 2) (not the point halfway along).")
      .def(
          "interpolate",
          &Interpolate, py::arg("stations"), py::arg("offset") = 0.0,
          py::arg("normalized") = false, py::arg("threads") = py::none(),
          "The point at each station (3-D distance along the chain; with normalized, a "
          "fraction of geom_length), moved by `offset` to the right of travel (negative: "
          "left). A number gives a Point3d, an array of k stations a (k, 3) array "
          "(vectorised, see the class notes).")
      .def(
          "interpolate_detail",
          [](const PyPolyLine& self, double station, double offset, bool normalized) {
            Finite(station, "station");
            Finite(offset, "offset");
            // Index and place are written only for a station on the chain.
            unsigned index = UINT_MAX;
            double place = 0.0;
            const Point3d p = InterpolateOne(self.Get(), station, offset, normalized, &index, &place);
            // UINT_MAX cannot be a real segment number, since an unsigned vertex count ends the
            // numbering below it. The place cannot serve as the mark, because its starting value
            // 0.0 is also a valid place, so one flag decides for both.
            const bool placed = index != UINT_MAX;
            return py::make_tuple(p, placed ? py::object(py::int_(index)) : py::none(),
                                  placed ? py::object(py::float_(place)) : py::none());
          },
          py::arg("station"), py::arg("offset") = 0.0, py::arg("normalized") = false,
          "(point, segment index, place in the segment); index and place are None where the "
          "station lies off the chain.")
      // ---- spatial queries -----------------------------------------------
      .def(
          "point_in_poly",
          [](const PyPolyLine& self, const Point3d& p, bool test_bounds, bool want_on_boundary) {
            // Has to run before PointInPoly, which with test_bounds relies on the extents box. It
            // goes through Get(), so computing the box does not count as an edit and separates no
            // views.
            if (test_bounds) self.Get().CalcExtents();
            return self.Get().PointInPoly(p, test_bounds, want_on_boundary);
          },
          py::arg("pt"), py::arg("test_bounds") = true, py::arg("want_on_boundary") = false,
          "Inside, Outside or (with want_on_boundary) OnBoundary; Outside for an open or short "
          "chain. With test_bounds the extents box is computed and a point outside it is "
          "Outside.")
      .def(
          "contains", &ContainsQuery<PolyLine>, py::arg("points"), py::arg("on_boundary") = false,
          py::arg("threads") = py::none(),
          "point_in_poly(p, True, on_boundary) for each row of a (k, 2) or (k, 3) array, as "
          "int8 PointContainment codes. Vectorised (see the class notes).")
      .def(
          "crosses",
          [](const PyPolyLine& self, const Line& l, bool interp_poly, int start) {
            Point3d at;
            // Works in both directions: it carries the first segment to test into Crosses and the
            // number of the segment that was met out of it.
            int idx = start;
            const PointContainment r = self.Get().Crosses(l, at, interp_poly, &idx);
            return py::make_tuple(r, at, IndexOrNone(r, idx));
          },
          py::arg("line"), py::arg("interp_poly") = false, py::arg("start") = 0,
          "(result, point, segment index or None): the first proper crossing of the chain by "
          "`line` from segment `start` on, else the last touching contact.")
      .def("distance", &DistanceQuery<PolyLine>, py::arg("points"), py::arg("threads") = py::none(),
           "Plan distance to the chain (-1 when empty): a float for one point, an array for a "
           "(k, 2) or (k, 3) array (vectorised, see the class notes).")
      .def(
          "nearest_line",
          [](const PyPolyLine& self, const Point3d& p) {
            double d = 0.0;
            int side = 0;
            const unsigned i = self.Get().NearestLine(p, &d, &side);
            // The scalar form returns the side as a LineSide value, whereas nearest_segment leaves
            // the same codes as int8 numbers in its array.
            return py::make_tuple(i, d, static_cast<LineSide>(side));
          },
          py::arg("pt"), "(segment index, plan distance, LineSide) of the nearest segment.")
      .def("nearest_segment", &NearestSegment, py::arg("points"), py::arg("threads") = py::none(),
           "nearest_line for each row: (index int64, distance float64, side int8) arrays. "
           "Vectorised (see the class notes).")
      .def(
          "station_offset",
          [](const PyPolyLine& self, const Point3d& p) { return StationTuple(self.Get().StationOffset(p)); },
          py::arg("pt"), StationOffsetDoc)
      .def("point_at", &PointAtQuery<PolyLine>, py::arg("station"), py::arg("offset") = 0.0,
           py::arg("extend") = false, py::arg("threads") = py::none(), PointAtDoc)
      .def(
          "side", [](const PyPolyLine& self, const Point3d& p) { return self.Get().Side(p); },
          py::arg("pt"),
          "LineSide of the point relative to the chain in plan (the side of its nearest "
          "segment).")
      // ---- crossings, thinning, offsets and joining ------------------------
      // The Arc form first: an Arc is also a Line, and overloads are tried in order.
      .def(
          "crossing_points",
          [](const PyPolyLine& self, const KelLib::Arc& a, bool with_indices) {
            return CrossingPointsWith(self.Get(), a, with_indices);
          },
          py::arg("other"), py::arg("with_indices") = false)
      .def(
          "crossing_points",
          [](const PyPolyLine& self, const Line& l, bool want_on_boundaries, int interpolate_from,
             bool with_indices) {
            return LineCrossings(self.Get(), l, want_on_boundaries, interpolate_from, with_indices);
          },
          py::arg("other"), py::arg("want_on_boundaries") = true, py::arg("interpolate_from") = 0,
          py::arg("with_indices") = false,
          "Crossing points with a Line, Arc, Circle or PolyLine as a (k, 3) array; with "
          "with_indices, (points, segment numbers of this chain). Without indices the points "
          "of a Line come in plan order without plan duplicates. interpolate_from (Line only): "
          "Z from 0 the line, 1 this chain, 2 their mean.")
      .def(
          "crossing_points",
          [](const PyPolyLine& self, const KelLib::Circle& c, bool with_indices) {
            return CrossingPointsWith(self.Get(), c, with_indices);
          },
          py::arg("other"), py::arg("with_indices") = false)
      .def(
          "crossing_points",
          [](const PyPolyLine& self, const PyPolyLine& other, bool with_indices) {
            // Keeps the other chain's vertices alive and unchanged for the duration of the search,
            // also when it is this same polyline.
            const auto keep = other.Share();
            return CrossingPointsWith(self.Get(), *keep, with_indices);
          },
          py::arg("other"), py::arg("with_indices") = false)
      .def(
          "simplify", &SimplifyChain<PolyLine>, py::arg("max_declination"),
          py::arg("max_len") = 0.0, py::arg("check_vertical") = false,
          py::arg("can_remove") = py::none(),
          "Thins the chain in place: drops vertices that move it sideways by at most "
          "max_declination, keeping turn-backs, a plan spacing of at most max_len (<= 0: "
          "none) and, with check_vertical, grade changes. can_remove(point) -> bool, when "
          "given, must approve each drop (if it raises, the chain is unchanged). Returns the "
          "new vertex count.")
      .def(
          "offset",
          [](const PyPolyLine& self, double dist, bool trim) {
            Finite(dist, "dist");
            // A finite dist can still push a coordinate out of range: 1e308 moved by another 1e308
            // exceeds the largest double, about 1.8e308, and becomes infinite. So the vertices of
            // all pieces are checked, and this happens before PiecesList moves them out, so a
            // failure hands no partial list to Python.
            KelLib::PolyArray pieces = self.Get().Offset(dist, trim);
            for (unsigned k = 0; k < pieces.Length(); ++k)
              if (pieces[k] != nullptr)
                for (unsigned i = 0; i < pieces[k]->Length(); ++i) CheckResult((*pieces[k])[i], "dist");
            return PiecesList(pieces);
          },
          py::arg("dist"), py::arg("trim") = true,
          "The parallel curve at `dist` as a list of PolyLine: right of travel for dist > 0 "
          "on an open chain, outward on a closed one; with trim the self-crossings are cut "
          "out and reversed loops dropped. ValueError for a dist that is not finite or so "
          "large that the result overflows.")
      .def(
          "insert_crossings",
          [](const PyPolyLine& self, const PyPolyLine& other, bool want_on_boundaries,
             int interpolate_from) {
            const auto keep = other.Share();
            // Filled by InsertCrossings with the positions of the inserted vertices in the
            // returned copy; this polyline itself is read through Get() and stays as it is.
            KelLib::Array<int> idx;
            PolyLine result =
                self.Get().InsertCrossings(*keep, &idx, want_on_boundaries, interpolate_from);
            return py::make_tuple(PyPolyLine(std::move(result)), IndexArray(idx));
          },
          py::arg("other"), py::arg("want_on_boundaries") = true, py::arg("interpolate_from") = 0,
          "(copy with the crossing points with `other` inserted as vertices, their positions).")
      .def(
          "split_loops",
          [](PyPolyLine& self) {
            // SplitLoops changes the chain it is given, so it needs Edit(): the loops move into
            // pieces and the remainder stays in this polyline.
            KelLib::PolyArray pieces = PolyLine::SplitLoops(self.Edit());
            return PiecesList(pieces);
          },
          "Cuts out the loops (vertices visited again) as a list of PolyLine; this chain keeps "
          "what is left.")
      .def_static(
          "join",
          [](const std::vector<const PyPolyLine*>& pieces) {
            // Adopt takes over the pointer from new, so nothing is deleted here. The pieces are
            // copied because joining may reverse and use them up, and the caller's polylines must
            // stay intact. A None in the list arrives as a null pointer and is skipped: [a, None,
            // b] joins a and b.
            KelLib::PolyArray array(static_cast<int>(pieces.size()));
            for (const PyPolyLine* p : pieces)
              if (p != nullptr) array.Adopt(new PolyLine(p->Get()));
            return PyPolyLine(PolyLine(array));
          },
          py::arg("pieces"),
          "One chain from the pieces (a list of PolyLine, as a PolyArray): the piece with the "
          "nearest end is attached again and again, reversed where needed. The pieces "
          "themselves are not changed.");
}

}  // namespace

// Point3d must already be registered with pybind11 when this is called: the default value of base
// in rotate is turned into a Python object during the binding itself, which fails for an unknown
// type.
void BindGeomStructs(py::module_& m) { BindPolyLine(m); }

}  // namespace kellib_python
