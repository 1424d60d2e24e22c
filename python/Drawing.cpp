// The shape index for Python: a drawing's shapes by 64-bit id, asked what
// lies in a window, what is nearest (vectorised over point arrays, without
// the GIL) and where a cursor snaps. The index keeps its own copies, so
// later edits of the Python objects do not reach it.
#include "Chains.h"

#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/drawing/ShapeIndex.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace kellib_python {

namespace {

using KelLib::Arc;
using KelLib::Circle;
using KelLib::DrawingShape;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PolyArc;
using KelLib::PolyLine;
using KelLib::ShapeIndex;
using KelLib::SnapMode;
using KelLib::SnapResult;

// The id reported where fewer than k shapes were found.
constexpr std::uint64_t NoId = std::numeric_limits<std::uint64_t>::max();

// Turns a Python geometry into the shape type of the index; from_drawing, insert, update and
// crossing all go through it. Arc is tested before Line because Arc derives from Line in C++, and
// a Line test that also accepts derived objects would lose the curve. Whatever matches no class
// and is not a short run of numbers ends in the TypeError at the bottom.
DrawingShape ShapeFrom(py::handle g) {
  if (py::isinstance<Arc>(g)) return g.cast<const Arc&>();
  if (py::isinstance<Line>(g)) return g.cast<const Line&>();
  if (py::isinstance<Circle>(g)) return g.cast<const Circle&>();
  if (py::isinstance<SharedChain<PolyArc>>(g)) return g.cast<const SharedChain<PolyArc>&>().Get();
  if (py::isinstance<SharedChain<PolyLine>>(g)) return g.cast<const SharedChain<PolyLine>&>().Get();
  if (py::isinstance<Point3d>(g)) return g.cast<const Point3d&>();
  // A point as a sequence of two or three numbers.
  if (py::isinstance<py::sequence>(g) && !py::isinstance<py::str>(g)) {
    const auto seq = py::reinterpret_borrow<py::sequence>(g);
    // Other lengths fall through to the TypeError, so a list of four numbers is refused rather
    // than cut short.
    if (seq.size() == 2 || seq.size() == 3) {
      // An item that is not a number raises cast_error; swallowing it sends (1, 'a') to the same
      // TypeError as any other unsuitable object.
      try {
        // (3, 4) becomes the point (3, 4, 0), while (3, 4, 5) keeps its height.
        return Point3d(seq[0].cast<double>(), seq[1].cast<double>(),
                       seq.size() == 3 ? seq[2].cast<double>() : 0.0);
      } catch (const py::cast_error&) {
      }
    }
  }
  throw py::type_error("geom: a Point3d, Line, Arc, Circle, PolyLine, PolyArc or (x, y[, z])");
}

// The name behind SnapResult.kind and its repr. It expects one single mode, not a combination:
// SnapNearest has no case of its own and gets its name from the default branch, as would a value
// not listed here. The strings are literals, so the returned pointer stays valid.
const char* KindName(SnapMode kind) {
  switch (kind) {
    case KelLib::SnapEndPoint: return "end_point";
    case KelLib::SnapVertex: return "vertex";
    case KelLib::SnapMidPoint: return "mid_point";
    case KelLib::SnapCentre: return "centre";
    case KelLib::SnapQuadrant: return "quadrant";
    case KelLib::SnapCrossing: return "crossing";
    case KelLib::SnapPerpendicular: return "perpendicular";
    case KelLib::SnapTangent: return "tangent";
    default: return "nearest";
  }
}

}  // namespace

// Adds SnapMode, SnapResult and ShapeIndex to the module. The Shape class is looked up when
// from_drawing is called and not here, so it need not exist yet when this runs, but it must by the
// first such call.
void BindDrawing(py::module_& m) {
  // An enum.IntFlag: modes combine with | and pass to snap as plain ints.
  {
    // IntFlag takes its members as a list of (name, value) pairs. The values are cast to unsigned
    // so that Python gets plain ints and not a C++ enum, for which pybind11 would need a binding.
    py::list items;
    for (const auto& [key, value] :
         {std::pair{"END_POINT", KelLib::SnapEndPoint}, {"VERTEX", KelLib::SnapVertex},
          {"MID_POINT", KelLib::SnapMidPoint}, {"CENTRE", KelLib::SnapCentre},
          {"QUADRANT", KelLib::SnapQuadrant}, {"CROSSING", KelLib::SnapCrossing},
          {"PERPENDICULAR", KelLib::SnapPerpendicular}, {"TANGENT", KelLib::SnapTangent},
          {"NEAREST", KelLib::SnapNearest}, {"ALL", KelLib::SnapAll}})
      items.append(py::make_tuple(key, static_cast<unsigned>(value)));
    // Made by Python's own enum module, so SnapMode.END_POINT | SnapMode.CENTRE is again a
    // SnapMode and still an int, which the unsigned modes argument of snap accepts.
    py::object cls = py::module_::import("enum").attr("IntFlag")("SnapMode", items);
    // An enum made by a call guesses its module from the calling Python frame, which need not be
    // this module. Pickle finds a class by __module__ and __qualname__, so both are set to match
    // the place where it is stored below.
    cls.attr("__module__") = m.attr("__name__");
    cls.attr("__qualname__") = "SnapMode";
    cls.attr("__doc__") = "Snap modes (an IntFlag); combine them with |.";
    m.attr("SnapMode") = cls;
  }

  py::class_<SnapResult>(m, "SnapResult",
                         "Where the cursor snaps: the kind ('end_point', 'crossing', ...), "
                         "the shape (for a crossing the smaller id, other_id the larger), "
                         "its segment, the point and its distance from the cursor.")
      .def_property_readonly("kind", [](const SnapResult& s) { return KindName(s.Kind); },
                             "The kind of snap: 'end_point', 'vertex', 'mid_point', 'centre', 'quadrant', "
                             "'crossing', 'perpendicular', 'tangent' or 'nearest'.")
      .def_readonly("id", &SnapResult::Id, "The shape snapped to (for a crossing the smaller of the two ids).")
      .def_readonly("segment", &SnapResult::Segment, "The segment of that shape (0 for points and circles).")
      .def_readonly("other_id", &SnapResult::OtherId, "A crossing's other (larger) id; otherwise the id itself.")
      .def_readonly("other_segment", &SnapResult::OtherSegment, "The segment of the other shape of a crossing.")
      .def_readonly("point", &SnapResult::Point, "The snap point (plan; Z from the shape where it has one).")
      .def_readonly("distance", &SnapResult::Distance, "Plan distance from the cursor to the snap point.")
      .def("__repr__", [](const SnapResult& s) {
        // The segments and other_id are left out, so two different snaps can print alike.
        return std::string("SnapResult(") + KindName(s.Kind) + ", id=" + std::to_string(s.Id) +
               ", point=" + PointRepr(s.Point) + ", distance=" + FloatRepr(s.Distance) + ")";
      });

  // The binding adds no lock. in_box, nearest and crossing let go of the GIL while they search, so
  // the GIL does not keep an insert on another thread out of a running query; the callers have to
  // see to that.
  py::class_<ShapeIndex>(
      m, "ShapeIndex",
      "An index over a drawing's shapes (Point3d, Line, Arc, Circle, PolyLine, PolyArc) by "
      "unsigned 64-bit id, for window, nearest and snap queries in plan along the true "
      "arcs. Keeps its own copy of every shape. Any number of threads may query at once; "
      "insert, remove and update need the index to themselves.")
      .def(py::init<>(), "An empty index.")
      .def_static(
          "from_drawing",
          [m](py::handle drawing) {
            // What kellib.read returns: Shape objects, each with its geometry
            // (None where no single geometry stands for the shape).
            const py::object shapeClass = m.attr("Shape");
            // Filled while the GIL is held, since walking the iterable and casting its items both
            // use Python objects. Build needs nothing but this list and can then run without the
            // GIL.
            std::vector<std::pair<std::uint64_t, DrawingShape>> shapes;
            // Counts skipped items too, which keeps ids equal to positions: of three items whose
            // second has no geometry, the first and third get the ids 0 and 2.
            std::uint64_t position = 0;
            for (const py::handle item : py::iter(drawing)) {
              // An item that is no Shape is taken as the geometry itself, so a bare None in the
              // iterable is skipped in the same way as a Shape without a geometry.
              const py::object geometry = py::isinstance(item, shapeClass)
                                              ? py::object(item.attr("geometry"))
                                              : py::reinterpret_borrow<py::object>(item);
              if (!geometry.is_none()) {
                try {
                  shapes.emplace_back(position, ShapeFrom(geometry));
                } catch (const py::type_error& e) {
                  // Puts the position in front of the message, since ShapeFrom cannot tell which
                  // item failed. The shapes gathered so far are dropped and no index is returned.
                  throw py::type_error("drawing[" + std::to_string(position) + "]: " + e.what());
                }
              }
              ++position;
            }
            ShapeIndex index;
            {
              py::gil_scoped_release free;
              // Build gets the list by move, so shapes must not be used after this.
              index.Build(std::move(shapes));
            }
            return index;
          },
          py::arg("drawing"),
          "An index built in bulk over a kellib.Drawing (what kellib.read returns) or any "
          "iterable of Shape objects and geometries. The ids are the shapes' positions in the "
          "drawing (0, 1, ...), so drawing[id] is the Shape of a hit, with its layer and "
          "attributes. A Shape that no single geometry stands for (its geometry is None: an "
          "empty point, a polygon with holes, a multi-geometry or a collection) is skipped: "
          "its position is not among the ids, and len(drawing) - len(index) counts them.")
      .def(
          "insert",
          [](ShapeIndex& self, std::uint64_t id, py::handle geom) {
            // The geometry is converted before Insert is entered, so a TypeError leaves the index
            // untouched.
            return self.Insert(id, ShapeFrom(geom));
          },
          py::arg("id"), py::arg("geom"), "False (and no change) when the id is present.")
      .def("remove", &ShapeIndex::Remove, py::arg("id"), "False when the id is not present.")
      .def(
          "update",
          [](ShapeIndex& self, std::uint64_t id, py::handle geom) {
            // As in insert, conversion comes first: an unsuitable object raises and the old shape
            // stays in place.
            return self.Update(id, ShapeFrom(geom));
          },
          py::arg("id"), py::arg("geom"), "False (and no change) when the id is not present.")
      .def("__len__", &ShapeIndex::Size)
      .def("__contains__", &ShapeIndex::Contains)
      .def(
          "ids",
          [](const ShapeIndex& self) {
            const std::vector<std::uint64_t> ids = self.Ids();
            auto out = NewArray<std::uint64_t>(ids.size());
            std::copy(ids.begin(), ids.end(), out.mutable_data());
            return out;
          },
          "Every id, ascending.")
      .def(
          "in_box",
          [](const ShapeIndex& self, double minx, double miny, double maxx, double maxy) {
            // Declared outside the block so that the result outlives it: the search runs without
            // the GIL, but the NumPy array made afterwards is a Python object and needs it back.
            std::vector<std::uint64_t> ids;
            {
              py::gil_scoped_release free;
              ids = self.InBox(minx, miny, maxx, maxy);
            }
            auto out = NewArray<std::uint64_t>(ids.size());
            std::copy(ids.begin(), ids.end(), out.mutable_data());
            return out;
          },
          py::arg("minx"), py::arg("miny"), py::arg("maxx"), py::arg("maxy"),
          "Ids (ascending) of the shapes with a point in the closed box; a box inside a "
          "circle does not meet the circle.")
      .def(
          "nearest",
          [](const ShapeIndex& self, py::handle points, unsigned k, double max_distance) {
            // Takes in the Python argument while the GIL is held. At is called below without the
            // GIL, so it must stay free of Python calls.
            const PointBlock block(points, "points");
            const std::size_t n = block.Count();
            // Both arrays are row-major with one row per point: hit j of point i lies at i * k +
            // j, so with k = 3 entry (2, 1) is at 7.
            py::array_t<std::uint64_t> ids({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(k)});
            py::array_t<double> distances({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(k)});
            // The raw pointers are fetched before the GIL is released; the loop then writes plain
            // memory and leaves the array objects alone.
            std::uint64_t* id = ids.mutable_data();
            double* dist = distances.mutable_data();
            {
              py::gil_scoped_release free;
              for (std::size_t i = 0; i < n; ++i) {
                const auto hits = self.Nearest(block.At(i), k, max_distance);
                for (unsigned j = 0; j < k; ++j) {
                  // Each of the k places is written, because a new array starts with arbitrary
                  // contents: with k = 3 and two hits, the third place gets NoId and an infinite
                  // distance.
                  id[i * k + j] = j < hits.size() ? hits[j].Id : NoId;
                  dist[i * k + j] =
                      j < hits.size() ? hits[j].Distance : std::numeric_limits<double>::infinity();
                }
              }
            }
            return py::make_tuple(ids, distances);
          },
          py::arg("points"), py::arg("k") = 1,
          py::arg("max_distance") = std::numeric_limits<double>::infinity(),
          "For each row of an (n, 2) or (n, 3) array: the ids and plan distances of the k "
          "nearest shapes within max_distance, nearest first (equal distances by id), as two "
          "(n, k) arrays; missing entries have id 2**64 - 1 and distance inf.")
      .def(
          "crossing",
          [](const ShapeIndex& self, py::handle geom) {
            // Converted under the GIL, so that the search below works on a C++ shape and not on
            // the Python object.
            const DrawingShape query = ShapeFrom(geom);
            std::vector<KelLib::ShapeCrossing> found;
            {
              py::gil_scoped_release free;
              found = self.Crossing(query);
            }
            py::list out;
            // The tuples are Python objects and so are built after the GIL is back, in the order
            // in which Crossing returned the hits.
            for (const auto& c : found)
              out.append(py::make_tuple(c.Id, c.Segment, c.QuerySegment, c.Point));
            return out;
          },
          py::arg("geom"),
          "The crossing points with a line, arc, circle or chain: (id, segment, "
          "query_segment, point) tuples by id and segment.")
      .def(
          "snap",
          [](const ShapeIndex& self, double x, double y, double radius, unsigned modes,
             std::optional<Point3d> origin) -> std::optional<SnapResult> {
            // The cursor gets height 0, as distances are taken in plan. Without an origin Snap
            // receives a null pointer; otherwise the pointer leads into the local optional, which
            // lives until this call returns. Unlike the other searches, this one keeps the GIL.
            const SnapResult r =
                self.Snap(Point3d(x, y, 0), radius, modes, origin ? &*origin : nullptr);
            // Found is not exposed to Python, so a result without a snap has to become None here.
            if (!r.Found) return std::nullopt;
            return r;
          },
          py::arg("x"), py::arg("y"), py::arg("radius"),
          py::arg("modes") = static_cast<unsigned>(KelLib::SnapAll),
          py::arg("origin") = py::none(),
          "The best snap within radius of (x, y), or None: every point snap beats the "
          "nearest point on a curve, then the nearest to the cursor, then the smaller id. "
          "Perpendicular and tangent snaps are seen from `origin`.")
      .def(
          "stats",
          [](const ShapeIndex& self) {
            // A snapshot in a new dict: later changes to the index do not show in it.
            const KelLib::ShapeIndexStats st = self.Stats();
            py::dict d;
            d["shapes"] = st.Shapes;
            d["segments"] = st.Segments;
            d["runs"] = st.Runs;
            d["packed_runs"] = st.PackedRuns;
            d["dynamic_runs"] = st.DynamicRuns;
            d["memory_bytes"] = st.MemoryBytes;
            return d;
          },
          "Counts of what the index holds and its memory in bytes.");
}

}  // namespace kellib_python
