// PolyArc: a chain whose segments may be arcs, built from vertices plus
// bulges or curvatures, with the vectorised queries of the polyline.
#include "Chains.h"
#include "Support.h"

#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kellib_python {

namespace {

using KelLib::Arc;
using KelLib::Line;
using KelLib::LineSide;
using KelLib::Point3d;
using KelLib::PointContainment;
using KelLib::PolyArc;
using KelLib::PolyLine;

using PyPolyArc = SharedChain<PolyArc>;
using PyPolyLine = SharedChain<PolyLine>;

// Chord sagitta of the stroked arcs in __geo_interface__ (1 mm for metre
// coordinates), as for Arc.
constexpr double DefaultGeoSagitta = 0.001;
// Curvatures compare equal within the vertex comparison's tolerance.
constexpr double CurvatureTolerance = 1e-6;

// A chain of n vertices has n - 1 segments, and an empty or one-vertex chain has none. The test
// comes before the subtraction because 0 - 1 on an unsigned length would wrap to a huge count, and
// the loops and index checks here rely on this value.
std::size_t Segments(const PolyArc& pa) { return pa.Length() > 1 ? pa.Length() - 1 : 0; }

// Resolves a Python index against the segment count, not the vertex count. With 4 vertices the
// valid indices are 0 to 2, and -1 means segment 2. The per-segment accessors go through here
// before they call the native chain, which then gets a plain in-range index.
unsigned SegmentGrid(const PolyArc& pa, py::ssize_t i) {
  return static_cast<unsigned>(CheckedIndex(i, Segments(pa), "segment"));
}

// One value per segment from a number block: n - 1 values, or n with a
// last 0 (the per-vertex lists of drawing formats, whose last entry
// belongs to no segment of an open chain).
py::array_t<double, py::array::c_style> PerSegment(py::handle values, std::size_t segments,
                                                   const char* what) {
  // The result may still carry the trailing 0, so a caller must take its loop bound from the
  // segment count and not from the size of the returned array.
  auto block = NumberBlock(values, what);
  const auto n = static_cast<std::size_t>(block.size());
  // For 4 vertices (3 segments), {a, b, c, 0} passes here and {a, b, c, 0.5} falls through to the
  // error below. The size test must come first, as it keeps the read of the last entry in range.
  // The comparison with 0 is exact, without a tolerance.
  if (n == segments + 1 && block.at(static_cast<py::ssize_t>(segments)) == 0.0) return block;
  // A chain without segments reaches this with segments == 0, so it takes an empty block, or a
  // single 0 through the line above.
  if (n != segments)
    throw py::value_error(std::string(what) + ": " + std::to_string(segments) +
                          " values expected (one per segment), got " + std::to_string(n));
  return block;
}

// Shared by the constructor and by unpickling, so both apply the same length and finiteness
// checks. The chain is made from the vertices first and bent segment by segment afterwards,
// because the segment count and the chords come from the vertices.
PolyArc Build(py::handle vertices, py::handle bulges, py::handle curvatures) {
  // Copies a PolyArc together with its arcs. When bulges or curvatures are given this is skipped,
  // and the loop below then sets each segment from the list, so the source's own arcs do not carry
  // over.
  if (py::isinstance<PyPolyArc>(vertices) && bulges.is_none() && curvatures.is_none())
    return PolyArc(vertices.cast<const PyPolyArc&>().Get());
  // Tested before the vertices are converted, so a contradictory call fails without that work.
  if (!bulges.is_none() && !curvatures.is_none())
    throw py::value_error("give bulges or curvatures, not both");
  PolyArc pa(VerticesFrom(vertices));
  const std::size_t segments = Segments(pa);
  const bool byBulge = !bulges.is_none();
  // When bulges is None this picks curvatures, which may be None as well; the next line then
  // returns the chain with just its vertices.
  py::handle values = byBulge ? bulges : curvatures;
  if (values.is_none()) return pa;
  // The count is settled before the first segment is changed. The name passed here is what the
  // error message shows, so it has to match the argument the caller used.
  const auto block = PerSegment(values, segments, byBulge ? "bulges" : "curvatures");
  // Runs to the segment count and not to block.size(), so an accepted trailing 0 is never applied
  // to a segment that does not exist.
  for (std::size_t i = 0; i < segments; ++i) {
    const double v = block.at(static_cast<py::ssize_t>(i));
    // Catches NaN and both infinities. The throw abandons the local pa, so a caller never receives
    // a chain with only some of its arcs set.
    if (!std::isfinite(v))
      throw py::value_error(std::string(byBulge ? "bulge " : "curvature ") + std::to_string(i) +
                            " is not a finite number");
    // The two measures differ in scale and sign. A bulge is the sagitta divided by half the chord
    // and is positive counterclockwise, while a curvature is a length and is positive when bowing
    // left. On a chord of 10, bulge 1 (a half circle) has a sagitta of 5 and bows right, so it
    // corresponds to curvature -5.
    if (byBulge)
      pa.SetBulgeAt(static_cast<unsigned>(i), v);
    else
      pa.SetCurvatureAt(static_cast<unsigned>(i), v);
  }
  return pa;
}

// Returns one value per segment in a fresh array, unlike the vertices property, which is a view.
// Writing into the result therefore does not change the chain. A chain with fewer than two
// vertices gives an array of length 0.
py::array_t<double> CurvatureArray(const PolyArc& pa, bool bulges) {
  const std::size_t n = Segments(pa);
  auto out = NewArray<double>(n);
  double* o = out.mutable_data();
  for (unsigned i = 0; i < n; ++i) o[i] = bulges ? pa.BulgeAt(i) : pa.CurvatureAt(i);
  return out;
}

}  // namespace

// Compares vertices first and curvatures second, each with its own tolerance. It stands outside
// the unnamed namespace, so it has external linkage and other binding files can call it.
bool SameArcs(const PolyArc& a, const PolyArc& b) {
  // The casts select the polyline's comparison, which looks at the vertices. It has to run first:
  // the loop below takes its bound from a alone, and equal vertices are what guarantee that b has
  // as many segments.
  if (!(static_cast<const PolyLine&>(a) == static_cast<const PolyLine&>(b))) return false;
  // Written as "not less than" so that a NaN difference counts as unequal. Curvatures 0.5 and
  // 0.5000005 match, 0.5 and 0.500002 do not.
  for (unsigned i = 0; i < Segments(a); ++i)
    if (!(std::fabs(a.CurvatureAt(i) - b.CurvatureAt(i)) < CurvatureTolerance)) return false;
  // Also reached by two empty or one-vertex chains with equal vertices, as they have no curvatures
  // to compare.
  return true;
}

namespace {

// Adapts SameArcs to the shared wrapper type, so that == and != are both built on one comparison
// and cannot drift apart.
bool SameChains(const PyPolyArc& a, const PyPolyArc& b) { return SameArcs(a.Get(), b.Get()); }

// Up to 50 vertices the text lists every vertex and curvature, in the form of a constructor call.
// Longer chains are shortened to keep the output readable.
std::string PolyArcRepr(const PolyArc& pa) {
  constexpr unsigned Full = 50;
  const unsigned n = pa.Length();
  // Appended piece by piece (chains of operator+ draw a false GCC warning
  // under link-time optimisation).
  std::string text = "PolyArc([";
  // 50 vertices are still written in full. From 51 on only the first vertex is shown, and the
  // count follows a # as a Python comment.
  if (n > Full) {
    text.append(CoordsRepr(pa[0]));
    text.append(", ...], curvatures=[...])  # ");
    text.append(std::to_string(n));
    text.append(" vertices");
    return text;
  }
  // An empty chain skips both loops and gives "PolyArc([], curvatures=[])".
  for (unsigned i = 0; i < n; ++i) {
    if (i > 0) text.append(", ");
    text.append(CoordsRepr(pa[i]));
  }
  text.append("], curvatures=[");
  // Writes one entry fewer than there are vertices, which is a count that PerSegment accepts when
  // the text is evaluated again.
  for (unsigned i = 0; i < Segments(pa); ++i) {
    if (i > 0) text.append(", ");
    text.append(FloatRepr(pa.CurvatureAt(i)));
  }
  text.append("])");
  return text;
}

// Replaces each segment by chords, collects them in one polyline, and then decides between Polygon
// and LineString from the collected points. GeoJSON has no arc type, so curvature survives only as
// extra points, and a smaller sagitta gives more of them.
py::dict PolyArcGeo(const PolyArc& pa, double sagitta) {
  PolyLine chords(0);
  for (unsigned i = 0; i < Segments(pa); ++i) StrokeArc(pa.ArcAt(i), sagitta, chords);
  // A single vertex has no segment, so the loop above adds nothing. Without this line its
  // coordinates would be missing from the output.
  if (pa.Length() == 1) chords.Append(pa[0]);
  py::dict d;
  py::list coords = GeoCoordList(chords.Data(), chords.Length());
  // Closure is asked of the chain itself, but the count is that of the stroked points, because a
  // GeoJSON ring needs at least four positions. A closed chain A, B, A has only three vertices,
  // yet with bent segments it can reach four points after stroking and become a Polygon.
  if (pa.IsClosed() && chords.Length() >= 4) {
    d["type"] = "Polygon";
    // Polygon coordinates are nested one level deeper than those of a LineString: a sequence of
    // rings, here just the outer one.
    d["coordinates"] = py::make_tuple(coords);
  } else {
    d["type"] = "LineString";
    d["coordinates"] = coords;
  }
  return d;
}

// Serves Arc, PolyArc and PolyLine as the other side. A Line goes through LineCrossings instead,
// because that form takes extra options.
template <class Other>
py::object ArcCrossings(const PolyArc& pa, const Other& other, bool with_indices) {
  KelLib::Array<int> indices;
  // A null pointer tells the native call that no segment numbers are wanted, so one call covers
  // both forms of the result.
  KelLib::Array<int>* idx = with_indices ? &indices : nullptr;
  const auto points = pa.CrossingPoints(other, idx);
  if (!with_indices) return PointsArray(points);
  return py::make_tuple(PointsArray(points), IndexArray(indices));
}

// Batch form of nearest_arc. The four result arrays run in parallel: entry i of each belongs to
// row i of the points.
py::tuple NearestArcs(const PyPolyArc& self, py::handle points, Threads threads) {
  const PointBlock block(points, "points");
  // Holds a share of the chain for the whole run. The rows read through keep and not through self.
  const auto keep = self.Share();
  const std::size_t k = block.Count();
  auto index = NewArray<std::int64_t>(k);
  auto distance = NewArray<double>(k);
  auto station = NewArray<double>(k);
  auto side = NewArray<std::int8_t>(k);
  // The raw pointers are fetched up front, so the row loop writes its results to plain memory and
  // does not call into the Python arrays.
  std::int64_t* oi = index.mutable_data();
  double* od = distance.mutable_data();
  double* ot = station.mutable_data();
  std::int8_t* os = side.mutable_data();
  // Each call handles the rows from begin up to but not including end and writes only those
  // entries. Separate ranges therefore never touch the same element and need no lock.
  ForRowsWithoutGil(keep, k, threads, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      // The native call writes the side through an int pointer, while the output column is int8.
      // The local variable bridges the two; passing os directly would have the wrong type.
      int s = 0;
      oi[i] = keep->NearestArc(block.At(i), &od[i], &ot[i], &s);
      os[i] = static_cast<std::int8_t>(s);
    }
  });
  return py::make_tuple(index, distance, station, side);
}

// Normalized stations are fractions of the path length, the others are distances along it. On a
// path 20 long, 0.25 normalized and 5.0 not normalized name the same place.
Point3d InterpolateOne(const PolyArc& pa, double station, bool normalized, unsigned* index,
                       double* place) {
  return normalized ? pa.Interpolate(station, index, place)
                    : pa.InterpolateDist(station, index, place);
}

}  // namespace

// Reading methods go through Get() and changing ones through Edit(). A method that can fail on its
// arguments should check them before it calls Edit(), and overloads must be registered in the
// order in which they are to be tried.
void BindPolyArc(py::module_& m) {
  py::class_<PyPolyArc>(
      m, "PolyArc",
      "A chain whose segments may be circular arcs: vertices plus one curvature (signed "
      "sagitta, positive bowing left of the chord) per segment.\n\n"
      "Build it from vertices as for PolyLine plus either `bulges` (DXF style: positive "
      "counterclockwise, 1 a half circle) or `curvatures`, one per segment (n - 1 values, or "
      "n with a last 0). Measures, queries, crossings, split and offset follow the arcs. "
      "Vectorised queries behave as PolyLine's. Equality: equal vertices (1e-6) and "
      "curvatures (1e-6).")
      .def(py::init<>(),
          "PolyArc() is empty; PolyArc(vertices, bulges=None, curvatures=None) from vertices as "
          "for PolyLine plus, optionally, one bulge or one curvature per segment (n - 1 values, "
          "or n with a last 0). ValueError for values that are not finite, or for both bulges "
          "and curvatures.")
      .def(py::init([](py::handle vertices, py::handle bulges, py::handle curvatures) {
             return PyPolyArc(Build(vertices, bulges, curvatures));
           }),
           py::arg("vertices"), py::arg("bulges") = py::none(), py::arg("curvatures") = py::none())
      .def_static(
          "from_geo", [](py::handle obj) { return PyPolyArc(PolyArc(VerticesFromGeo(obj))); },
          py::arg("obj"), "Straight segments from a GeoJSON LineString or hole-free Polygon.")
      .def_property_readonly("vertices", &VerticesView<PolyArc>,
                             "(n, 3) read-only zero-copy view, as PolyLine.vertices.")
      .def_property_readonly(
          "curvatures", [](const PyPolyArc& self) { return CurvatureArray(self.Get(), false); },
          "A new array of the n - 1 segment curvatures.")
      .def_property_readonly(
          "bulges", [](const PyPolyArc& self) { return CurvatureArray(self.Get(), true); },
          "A new array of the n - 1 segment bulges (0 for straight segments).")
      .def("__len__", [](const PyPolyArc& self) { return self.Get().Length(); })
      .def("__getitem__",
           [](const PyPolyArc& self, Index i) {
             const PolyArc& pa = self.Get();
             // Checked against the number of vertices, one more than SegmentGrid allows, so pa[-1]
             // is the last vertex.
             return pa[static_cast<unsigned>(CheckedIndex(i, pa.Length(), "vertex"))];
           })
      .def("__iter__",
           [](const PyPolyArc& self) {
             // Iteration runs over a list of copied points, so editing the chain inside a Python
             // loop neither disturbs the loop nor changes the points it still has to deliver.
             py::list points;
             for (const Point3d& p : self.Get()) points.append(py::cast(p));
             return py::iter(points);
           })
      .def("__eq__", EqualOp<PyPolyArc>(SameChains), py::is_operator())
      .def("__ne__", NotEqualOp<PyPolyArc>(SameChains), py::is_operator())
      .def("__repr__", [](const PyPolyArc& self) { return PolyArcRepr(self.Get()); })
      .def("__copy__", [](const PyPolyArc& self) { return PyPolyArc(PolyArc(self.Get())); })
      .def("__deepcopy__",
           [](const PyPolyArc& self, py::dict) { return PyPolyArc(PolyArc(self.Get())); })
      .def(py::pickle(
          [](const PyPolyArc& self) {
            // The state is the vertices plus n - 1 curvatures. Curvatures are stored and not
            // bulges because Build can then set them directly, with no conversion through the
            // chord length.
            return py::make_tuple(py::array(VerticesView(self)), CurvatureArray(self.Get(), false));
          },
          [](const py::tuple& t) {
            if (t.size() != 2) throw py::value_error("PolyArc state has 2 values");
            // The vertices arrive here as an array and not as a PolyArc, so Build takes its
            // general path and checks the length and finiteness of the stored curvatures.
            return PyPolyArc(Build(t[0], py::none(), t[1]));
          }))
      .def_property_readonly(
          "__geo_interface__",
          [](const PyPolyArc& self) { return PolyArcGeo(self.Get(), DefaultGeoSagitta); },
          "Arcs stroked to chords within 0.001: a Polygon when closed, else a LineString.")
      .def(
          "geo_interface",
          [](const PyPolyArc& self, double sagitta) { return PolyArcGeo(self.Get(), sagitta); },
          py::arg("sagitta"),
          "The chain as GeoJSON with the arcs stroked to chords within `sagitta` (a positive "
          "length).")
      // ---- segments ------------------------------------------------------------
      .def("is_closed", [](const PyPolyArc& self) { return self.Get().IsClosed(); },
          "The last vertex equals the first (within 0.0001).")
      .def("has_curves", [](const PyPolyArc& self) { return self.Get().HasCurves(); },
          "Any segment is bent (|curvature| >= 0.0001).")
      .def(
          "arc_at",
          [](const PyPolyArc& self, Index i) {
            return self.Get().ArcAt(SegmentGrid(self.Get(), i));
          },
          py::arg("i"),
          "Segment i as an Arc; IndexError unless 0 <= i < n - 1 (negative counts from the "
          "end).")
      .def(
          "curvature_at",
          [](const PyPolyArc& self, Index i) {
            return self.Get().CurvatureAt(SegmentGrid(self.Get(), i));
          },
          py::arg("i"),
          "The signed sagitta of segment i (positive bows left); IndexError for a bad index.")
      .def(
          "set_curvature_at",
          [](PyPolyArc& self, Index i, double c) {
            // Both the value and the index are checked before Edit() is called, so a rejected call
            // leaves the chain as it was.
            if (!std::isfinite(c)) throw py::value_error("a curvature must be a finite number");
            const unsigned k = SegmentGrid(self.Get(), i);
            self.Edit().SetCurvatureAt(k, c);
          },
          py::arg("i"), py::arg("curvature"),
          "Sets segment i's signed sagitta; IndexError for a bad index.")
      .def(
          "bulge_at",
          [](const PyPolyArc& self, Index i) {
            return self.Get().BulgeAt(SegmentGrid(self.Get(), i));
          },
          py::arg("i"),
          "Segment i's bulge (DXF style, positive counterclockwise; 0 when straight).")
      .def(
          "set_bulge_at",
          [](PyPolyArc& self, Index i, double b) {
            if (!std::isfinite(b)) throw py::value_error("a bulge must be a finite number");
            const unsigned k = SegmentGrid(self.Get(), i);
            // The conversion uses the chord as it is now, heights included. For a segment with a
            // plan length of 3 and a rise of 4 the chord is 5, so bulge 1 means a sagitta of 2.5.
            self.Edit().SetBulgeAt(k, b);
          },
          py::arg("i"), py::arg("bulge"),
          "Sets segment i from a bulge (DXF style, over the 3-D chord).")
      .def(
          "is_bent",
          [](const PyPolyArc& self, Index i) {
            return self.Get().IsBent(SegmentGrid(self.Get(), i));
          },
          py::arg("i"),
          "Segment i is bent (|curvature| >= 0.0001).")
      // ---- editing ---------------------------------------------------------------
      .def(
          "append",
          [](PyPolyArc& self, const Point3d& p, double curvature, bool check) {
            // Has to come before Edit(), so that a point with a NaN or infinite coordinate is
            // turned away while the chain is still unchanged.
            CheckFinite(p);
            return self.Edit().Append(p, curvature, check);
          },
          py::arg("pt"), py::arg("curvature") = 0.0, py::arg("check_for_common_point") = false,
          "Appends pt; the new segment gets `curvature`. Returns the index of pt.")
      .def(
          "prepend",
          [](PyPolyArc& self, const Point3d& p, double curvature, bool check) {
            CheckFinite(p);
            self.Edit().Prepend(p, curvature, check);
          },
          py::arg("pt"), py::arg("curvature") = 0.0, py::arg("check_for_common_point") = false,
          "Adds a vertex before the first, with the curvature of the new first segment; with "
          "check_for_common_point nothing is added when it equals the first vertex.")
      // Arc before Line: an Arc is also a Line, and overloads are tried in order.
      .def(
          "merge", [](PyPolyArc& self, const Arc& a, int check) { self.Edit().Merge(a, check); },
          py::arg("other"), py::arg("check_for_common_point"),
          "Appends a Line, Arc, PolyLine or PolyArc (0: with a connecting segment, 1: sharing "
          "a common end point, 2: also reversed when that fits).")
      .def(
          "merge", [](PyPolyArc& self, const Line& l, int check) { self.Edit().Merge(l, check); },
          py::arg("other"), py::arg("check_for_common_point"))
      .def(
          "merge",
          [](PyPolyArc& self, const PyPolyArc& other, int check) {
            // Python code may pass the chain to its own merge, so other can be the same object as
            // self. The share is taken before Edit() is called, and the merge reads its source
            // through that share.
            const auto keep = other.Share();
            self.Edit().Merge(*keep, check);
          },
          py::arg("other"), py::arg("check_for_common_point"))
      .def(
          "merge",
          [](PyPolyArc& self, const PyPolyLine& other, int check) {
            const auto keep = other.Share();
            self.Edit().Merge(*keep, check);
          },
          py::arg("other"), py::arg("check_for_common_point"))
      .def(
          "merge_at",
          [](PyPolyArc& self, const PyPolyArc& other, Index at) {
            const auto keep = other.Share();
            // The index names a gap between vertices, not a vertex, so it has one more valid value
            // than __getitem__. In a chain of 4, at = 4 or -1 appends after the last vertex, and
            // at = 0 or -5 inserts before the first.
            WithIndexErrors([&] { self.Edit().MergeAt(*keep, NativeIndex(at)); });
          },
          py::arg("other"), py::arg("at"),
          "Inserts all of other's vertices (and arcs) before vertex `at` (negative: len + at + "
          "1).")
      .def(
          "merge_at",
          [](PyPolyArc& self, const PyPolyLine& other, Index at) {
            const auto keep = other.Share();
            WithIndexErrors([&] { self.Edit().MergeAt(*keep, NativeIndex(at)); });
          },
          py::arg("other"), py::arg("at"))
      .def(
          "add_line", [](PyPolyArc& self, const Line& l) { self.Edit().AddLine(l); },
          py::arg("line"),
          "Attaches the Line at whichever end is nearer, as a straight segment.")
      .def("make_closed", [](PyPolyArc& self) { self.Edit().MakeClosed(); },
          "Appends a copy of the first vertex (a straight closing segment) unless already "
          "closed.")
      .def("reverse", [](PyPolyArc& self) { self.Edit().Reverse(); },
           "Reverses the vertices; curvatures are negated and reversed.")
      .def(
          "remove_successive_xy_dups",
          [](PyPolyArc& self, double tolerance) { self.Edit().RemoveSuccessiveXYDups(tolerance); },
          py::arg("tolerance"),
          "Drops vertices whose X and Y both lie within `tolerance` of the last kept one.")
      .def("simplify", &SimplifyChain<PolyArc>, py::arg("max_declination"),
           py::arg("max_len") = 0.0, py::arg("check_vertical") = false,
           py::arg("can_remove") = py::none(),
           "PolyLine.simplify on the vertices; a segment merged from several becomes straight.")
      .def(
          "slice",
          [](const PyPolyArc& self, unsigned begin, unsigned end) {
            // Both bounds are unsigned, so pybind11 refuses a negative argument before this runs;
            // there is no counting from the end here. As end is included, slice(1, 3) gives three
            // vertices and the two arcs between them.
            return PyPolyArc(WithIndexErrors([&] { return self.Get().Slice(begin, end); }));
          },
          py::arg("begin"), py::arg("end"), "Vertices begin ... end (inclusive) with their arcs.")
      .def(
          "move",
          [](PyPolyArc& self, const Point3d& v) {
            CheckFinite(v);
            self.Edit().Move(v);
          },
          py::arg("vector"),
          "Adds the vector to every vertex (in place; arcs keep their curvatures).")
      .def(
          "set_z", [](PyPolyArc& self, double z) { self.Edit().SetZ(z); }, py::arg("z"),
          "Sets every height to z (in place).")
      .def(
          "rotate",
          [](PyPolyArc& self, double angle_xy, const Point3d& base) {
            // The other angle is fixed at 0, which leaves the plan rotation alone. A sagitta does
            // not depend on direction, so the curvatures stay valid: with pi / 2 about the origin,
            // (1, 0) goes to (0, 1) and its arcs turn with it.
            self.Edit().Rotate(base, angle_xy, 0.0);
          },
          py::arg("angle_xy"), py::arg("base") = Point3d(),
          "Plan rotation about the vertical through `base` (arcs keep their curvatures).")
      // ---- measures and queries -------------------------------------------------
      .def("geom_length", [](const PyPolyArc& self) { return self.Get().GeomLength(); },
           "Plan length along the path (arc lengths of bent segments); heights do not count.")
      .def(
          "geom_length_at_vertex",
          [](const PyPolyArc& self, int vertex) { return self.Get().GeomLengthAtVertex(vertex); },
          py::arg("vertex"),
          "Length along the path (arc lengths of bent segments) from vertex 0 to `vertex`.")
      .def("signed_area", [](const PyPolyArc& self) { return self.Get().SignedArea(); },
           "Enclosed area with the arcs, counterclockwise positive.")
      .def("goes_clockwise", [](const PyPolyArc& self) { return self.Get().GoesClockwise(); },
          "The outline, with its arcs, turns clockwise in plan (signed_area < 0).")
      .def("bounding_box", [](const PyPolyArc& self) { return self.Get().GetBoundingBox(); },
          "Single-precision box along the true arcs; bounds is the double-precision one.")
      .def(
          "point_in_poly",
          [](const PyPolyArc& self, const Point3d& p, bool test_bounds, bool want_on_boundary) {
            return self.Get().PointInPoly(p, test_bounds, want_on_boundary);
          },
          py::arg("pt"), py::arg("test_bounds") = true, py::arg("want_on_boundary") = false,
          "Inside, Outside or (with want_on_boundary) OnBoundary, following the arcs; Outside "
          "for an open chain. With test_bounds a point outside the box is Outside at once.")
      .def("contains", &ContainsQuery<PolyArc>, py::arg("points"), py::arg("on_boundary") = false,
           py::arg("threads") = py::none(),
           "point_in_poly(p, True, on_boundary) for each row, as int8 codes (vectorised).")
      .def("distance", &DistanceQuery<PolyArc>, py::arg("points"), py::arg("threads") = py::none(),
           "Plan distance to the path: a float for one point, an array for rows.")
      .def(
          "nearest_arc",
          [](const PyPolyArc& self, const Point3d& p) {
            double d = 0.0, station = 0.0;
            int side = 0;
            // One call returns the index and fills the other three values. The side comes back as
            // a LineSide here, whereas nearest_segment delivers the same codes as int8.
            const unsigned i = self.Get().NearestArc(p, &d, &station, &side);
            return py::make_tuple(i, d, station, static_cast<LineSide>(side));
          },
          py::arg("pt"), "(segment index, plan distance, station along the path, LineSide).")
      .def("nearest_segment", &NearestArcs, py::arg("points"), py::arg("threads") = py::none(),
           "nearest_arc for each row: (index, distance, station, side) arrays (vectorised).")
      .def(
          "station_offset",
          [](const PyPolyArc& self, const Point3d& p) { return StationTuple(self.Get().StationOffset(p)); },
          py::arg("pt"), StationOffsetDoc)
      .def("point_at", &PointAtQuery<PolyArc>, py::arg("station"), py::arg("offset") = 0.0,
           py::arg("extend") = false, py::arg("threads") = py::none(), PointAtDoc)
      .def(
          "side",
          [](const PyPolyArc& self, const Point3d& p) {
            return static_cast<LineSide>(self.Get().Side(p));
          },
          py::arg("pt"),
          "LineSide of the point relative to the chain in plan (the side of its nearest "
          "segment, arcs followed).")
      .def(
          "interpolate",
          [](const PyPolyArc& self, py::handle stations, bool normalized,
             Threads threads) {
            // The stations are looked up in an ArcStations table and not by separate calls on the
            // chain. The lambda captures by value and needs only the flag, so it holds no
            // reference to this call's locals.
            return InterpolateQuery<ArcStations>(
                self, stations, threads,
                [=](const ArcStations& table, double s) { return table.At(s, normalized); });
          },
          py::arg("stations"), py::arg("normalized") = false, py::arg("threads") = py::none(),
          "The point at each distance along the path (clamped to the ends; with normalized a "
          "fraction of geom_length): a Point3d for a number, a (k, 3) array for an array.")
      .def(
          "interpolate_detail",
          [](const PyPolyArc& self, double station, bool normalized) {
            Finite(station, "station");
            unsigned index = 0;
            double place = 0.0;
            // Fills index and place along with the point. On two straight segments of length 10
            // each, station 12 gives segment 1 and a place of 2.
            const Point3d p = InterpolateOne(self.Get(), station, normalized, &index, &place);
            return py::make_tuple(p, index, place);
          },
          py::arg("station"), py::arg("normalized") = false,
          "(point, segment index, distance into the segment).")
      .def(
          "tangent_at",
          [](const PyPolyArc& self, double dist) { return self.Get().GetTangentVectorAtDist(dist); },
          py::arg("dist"), "Unit direction of travel at a distance along the path.")
      .def(
          "normal_at",
          [](const PyPolyArc& self, double dist) { return self.Get().GetNormalVectorAtDist(dist); },
          py::arg("dist"), "Unit plan normal to the right of travel.")
      // ---- crossings, split, offset -----------------------------------------------
      .def(
          "crossing_points",
          [](const PyPolyArc& self, const Arc& a, bool with_indices) {
            return ArcCrossings(self.Get(), a, with_indices);
          },
          py::arg("other"), py::arg("with_indices") = false,
          "Crossing points along the arcs with an Arc, Line, PolyArc or PolyLine as a (k, 3) "
          "array; with with_indices, (points, segment numbers of this chain).")
      .def(
          "crossing_points",
          [](const PyPolyArc& self, const Line& l, bool want_on_boundaries, int interpolate_from,
             bool with_indices) {
            // The native line form: the polyline's steps on straight segments,
            // the arcs' on bent ones (as C++ and the facade answer).
            return LineCrossings(self.Get(), l, want_on_boundaries, interpolate_from, with_indices);
          },
          py::arg("other"), py::arg("want_on_boundaries") = true, py::arg("interpolate_from") = 0,
          py::arg("with_indices") = false)
      .def(
          "crossing_points",
          [](const PyPolyArc& self, const PyPolyArc& other, bool with_indices) {
            const auto keep = other.Share();
            return ArcCrossings(self.Get(), *keep, with_indices);
          },
          py::arg("other"), py::arg("with_indices") = false)
      .def(
          "crossing_points",
          [](const PyPolyArc& self, const PyPolyLine& other, bool with_indices) {
            const auto keep = other.Share();
            // The cast fixes the template argument as PolyLine, so the crossing search treats the
            // other side as straight segments.
            return ArcCrossings(self.Get(), static_cast<const PolyLine&>(*keep), with_indices);
          },
          py::arg("other"), py::arg("with_indices") = false)
      .def(
          "split",
          [](const PyPolyArc& self, double step, bool is_angle) {
            return PyPolyLine(self.Get().Split(step, is_angle));
          },
          py::arg("step"), py::arg("is_angle") = false,
          "The path as a PolyLine of chords `step` apart along each arc (an angle with "
          "is_angle).")
      .def(
          "offset",
          [](const PyPolyArc& self, double dist, bool trim) {
            // Rejects a bad distance before any geometry is computed. A finite distance can still
            // overflow in the result, which is what the check on the pieces below is for.
            Finite(dist, "dist");
            std::vector<PolyArc> pieces = self.Get().Offset(dist, trim);
            // Goes through every vertex of every piece before the first Python object is made, so
            // an overflow raises an error and never yields a partly filled list. For example,
            // 1e308 is finite, but adding it to a coordinate of 1e308 gives infinity.
            for (const PolyArc& piece : pieces)
              for (unsigned i = 0; i < piece.Length(); ++i) CheckResult(piece[i], "dist");
            py::list out;
            // Moves each piece into its wrapper, which avoids copying the vertices. The vector's
            // elements must not be read after this loop. If the offset leaves no pieces, the
            // result is an empty list.
            for (PolyArc& piece : pieces) out.append(py::cast(PyPolyArc(std::move(piece))));
            return out;
          },
          py::arg("dist"), py::arg("trim") = true,
          "The parallel curve at `dist` as a list of PolyArc, arcs kept: right of travel for "
          "dist > 0 on an open chain, outward on a closed one (as PolyLine.offset); with trim "
          "the self-crossings are cut out and reversed loops dropped. Without trim the one "
          "untrimmed curve: offset(-d, trim=False)[0] is the classic polyarc offset by d (left "
          "of an open chain, inward on a closed one). ValueError for a dist that is not finite "
          "or so large that the result overflows.")
      .def(
          "to_polyline", [](const PyPolyArc& self) { return PyPolyLine(PolyLine(self.Get())); },
          "The vertices as a PolyLine (the chords).");
}

}  // namespace kellib_python
