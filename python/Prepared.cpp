// Prepared polylines and polyarcs for Python: an index built once over a
// chain, answering like the chain's own queries. It shares the chain as it
// was when it was built: a later edit of the chain gives the chain storage of
// its own (copy-on-write), so the index never sees a change and never
// dangles. Queries over point arrays run without the GIL, as the prepared
// form may be queried from many threads at once.
#include "Chains.h"

#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomStructs/PreparedPolyArc.h>
#include <kellib/GeomStructs/PreparedPolyLine.h>

#include <memory>
#include <optional>

namespace kellib_python {

namespace {

using KelLib::Arc;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PointContainment;
using KelLib::PolyArc;
using KelLib::PolyLine;
using KelLib::PreparedPolyArc;
using KelLib::PreparedPolyLine;

// Couples a chain with the index built over it. Queries go through Get(), while Shared() lends the
// owning pointer to calls that run without the GIL. Both accessors give const access and no member
// changes the pair after construction, so many threads can read one holder without a lock.
template <class Chain, class Prepared>
class PyPrepared {
 public:
  // The chain is shared, not copied, so preparing costs no second set of vertices.
  explicit PyPrepared(const SharedChain<Chain>& chain) : chain_(chain.Share()) {
    // The box test of point_in_poly and crosses reads this cache; filled
    // now, while no other thread can read it.
    chain_->CalcExtents();
    // The index is built over *chain_, the object this holder owns a share of, and not over the
    // argument. Whatever the index refers to therefore lives as long as the holder.
    prepared_ = std::make_unique<Prepared>(*chain_);
  }
  // Needs no null test: the constructor either fills prepared_ or throws, and only a moved-from
  // holder is without an index. The reference is good only while the holder lives.
  const Prepared& Get() const noexcept { return *prepared_; }
  const std::shared_ptr<const Chain>& Shared() const noexcept { return chain_; }
  using SharedType = SharedChain<Chain>;
  // Copies the vertices into a new chain, because Python may edit what it receives and the chain
  // under the index must stay as it was. Each call pays for a full copy.
  SharedType ChainCopy() const { return SharedType(Chain(*chain_)); }

 private:
  // Declared before prepared_, so it is set first and destroyed last. Swapping the two members
  // would let the chain go while the index still exists.
  std::shared_ptr<const Chain> chain_;
  // Makes the holder movable but not copyable. The index keeps its address when the holder moves,
  // as only the pointer changes hands.
  std::unique_ptr<Prepared> prepared_;
};

using PyPreparedPolyLine = PyPrepared<PolyLine, PreparedPolyLine>;
using PyPreparedPolyArc = PyPrepared<PolyArc, PreparedPolyArc>;

// The members both prepared chains have, with the answers of the chain's
// own members of the same names.
template <class Holder>
void BindCommon(py::class_<Holder>& cls) {
  // Each def returns the class object, so the whole list is one chained expression. The lambdas
  // are compiled for both holders, so a member added here must exist with the same signature in
  // PreparedPolyLine and PreparedPolyArc.
  cls.def(
         "point_in_poly",
         [](const Holder& self, const Point3d& p, bool test_bounds, bool want_on_boundary) {
           return self.Get().PointInPoly(p, test_bounds, want_on_boundary);
         },
         py::arg("pt"), py::arg("test_bounds") = true, py::arg("want_on_boundary") = false,
         "As the chain's point_in_poly.")
      .def(
          "contains",
          [](const Holder& self, py::handle points, bool on_boundary,
             Threads threads) {
            // The Python argument is read and the result array is made while the GIL is still
            // held. The row loop below then needs only plain memory.
            const PointBlock block(points, "points");
            auto result = NewArray<std::int8_t>(block.Count());
            // Taken before the loop because mutable_data() is a call on a Python object, which
            // must not be made once the GIL is released.
            std::int8_t* out = result.mutable_data();
            // Passing the shared chain gives the helper the owner of the data that the rows are
            // tested against. Row i writes out[i] and nothing else, so ranges that do not overlap
            // need no lock.
            ForRowsWithoutGil(self.Shared(), block.Count(), threads,
                              [&](std::size_t begin, std::size_t end) {
                                // The bounds test is fixed to true here, unlike in point_in_poly.
                                // It reads the extents that the constructor has already filled, so
                                // the threads do not write that cache.
                                for (std::size_t i = begin; i < end; ++i)
                                  out[i] = static_cast<std::int8_t>(
                                      self.Get().PointInPoly(block.At(i), true, on_boundary));
                              });
            return result;
          },
          py::arg("points"), py::arg("on_boundary") = false, py::arg("threads") = py::none(),
          "point_in_poly(p, True, on_boundary) for each row of a (k, 2) or (k, 3) array, as "
          "int8 PointContainment codes, without the GIL.")
      .def(
          "distance",
          [](const Holder& self, py::handle points,
             Threads threads) -> py::object {
            // A tuple counts as one point and never as rows: (3, 4) takes this branch and gives a
            // float, while [[3, 4]] goes on to PointBlock and gives an array of one. A tuple that
            // does not convert to a point raises here.
            if (py::isinstance<Point3d>(points) || py::isinstance<py::tuple>(points))
              return py::float_(self.Get().Distance(points.cast<Point3d>()));
            // From here on the argument is a table of rows, and the answer is an array even for a
            // single row.
            const PointBlock block(points, "points");
            auto result = NewArray<double>(block.Count());
            double* out = result.mutable_data();
            // Works as in contains: the ranges share the read-only index and each row fills its
            // own element of out.
            ForRowsWithoutGil(self.Shared(), block.Count(), threads,
                              [&](std::size_t begin, std::size_t end) {
                                for (std::size_t i = begin; i < end; ++i)
                                  out[i] = self.Get().Distance(block.At(i));
                              });
            return result;
          },
          py::arg("points"), py::arg("threads") = py::none(),
          "As the chain's distance: a float for one point, an array for a (k, 2) or (k, 3) "
          "array.")
      .def(
          "nearest_segments",
          [](const Holder& self, const Point3d& p, unsigned k) {
            // Both arrays start empty and are sized by the query. The NumPy array below takes its
            // length from distances and not from k, so nothing here assumes that k segments were
            // found.
            KelLib::Array<int> indices(0);
            KelLib::Array<double> distances(0);
            self.Get().NearestSegments(p, k, indices, &distances);
            auto d = NewArray<double>(distances.Length());
            for (unsigned i = 0; i < distances.Length(); ++i) d.mutable_data()[i] = distances[i];
            return py::make_tuple(IndexArray(indices), d);
          },
          py::arg("pt"), py::arg("k"),
          "(indices, distances) of the k segments nearest in plan, nearest first (equal "
          "distances by index).")
      .def(
          "side",
          [](const Holder& self, const Point3d& p) {
            return static_cast<KelLib::LineSide>(self.Get().Side(p));
          },
          py::arg("pt"), "As the chain's side.")
      .def(
          "station_offset",
          [](const Holder& self, const Point3d& p) {
            return StationTuple(self.Get().StationOffset(p));
          },
          py::arg("pt"), StationOffsetDoc)
      .def(
          "point_at",
          [](const Holder& self, py::handle stations, double offset, bool extend,
             Threads threads) -> py::object {
            // Checked before the stations are looked at, so an offset that is not finite is
            // refused in the same way for one station and for an array.
            Finite(offset, "offset");
            // A Python float or int gives a single point without building an array. numpy.float64
            // passes too, as it derives from float, but numpy.int64 does not derive from int and
            // is caught by the dimension test below.
            if (py::isinstance<py::float_>(stations) || py::isinstance<py::int_>(stations))
              return py::cast(PointAtOne(self.Get(), stations.cast<double>(), offset, extend));
            const auto block = NumberBlock(stations, "stations");
            // The dimension is asked of the original argument rather than of block. An array
            // without dimensions, such as numpy.array(2.5), thus gives one point, while [2.5] has
            // one dimension and gives an array.
            if (py::array::ensure(stations).ndim() == 0)
              return py::cast(PointAtOne(self.Get(), block.data()[0], offset, extend));
            // block owns the numbers behind the raw pointer and stays in scope until PointAtMany
            // returns, so the pointer is valid for the whole computation.
            return PointAtMany(self.Shared(), self.Get(), block.data(),
                               static_cast<std::size_t>(block.size()), offset, extend, threads);
          },
          py::arg("station"), py::arg("offset") = 0.0, py::arg("extend") = false,
          py::arg("threads") = py::none(), PointAtDoc)
      .def_property_readonly(
          "station_length", [](const Holder& self) { return self.Get().StationLength(); },
          "Plan length of the chain as the stationing measures it.")
      // The index is not pickled: its chain is, and it is prepared again on
      // load (in O(n log n)), which also keeps a pickle independent of the
      // index layout.
      .def(py::pickle(
          [](const Holder& self) { return py::make_tuple(self.ChainCopy()); },
          [](const py::tuple& t) {
            // The state is the one-element tuple made by the function above. Adding a value there
            // means changing this test and handling the pickles already written with one.
            if (t.size() != 1) throw py::value_error("prepared chain state has 1 value");
            // The cast only borrows the chain held by the tuple. The constructor takes its own
            // share and builds a new index, so the result does not depend on t afterwards.
            return Holder(t[0].cast<const typename Holder::SharedType&>());
          }))
      .def_property_readonly(
          "chain", [](const Holder& self) { return self.ChainCopy(); },
          "A copy of the chain the index was built over.");
}

// Serves each kind of operand whose crossings need no further options. The shape of the answer
// depends on with_indices: a bare point array without it, a pair of points and segment numbers
// with it.
template <class Prepared, class Other>
py::object PreparedCrossings(const Prepared& prepared, const Other& other, bool with_indices) {
  KelLib::Array<int> indices;
  // A null pointer tells the query that no segment numbers are wanted, so the local array stays
  // empty in that case and is not read.
  const auto points = prepared.CrossingPoints(other, with_indices ? &indices : nullptr);
  if (!with_indices) return PointsArray(points);
  return py::make_tuple(PointsArray(points), IndexArray(indices));
}

}  // namespace

// Each class gets the common members first, then its own nearest query and its crossing_points
// overloads. Python tries those overloads in the order they are registered here, so moving one can
// change which of them an argument reaches.
void BindPrepared(py::module_& m) {
  py::class_<PyPreparedPolyLine> line(
      m, "PreparedPolyLine",
      "A polyline prepared for many plan queries (built once in O(n log n)): the same answers "
      "as the polyline's own point_in_poly, distance, nearest_line, side, crosses and "
      "station_offset, each in about O(log n). It keeps the vertices the polyline had when it "
      "was built; later edits of the polyline do not reach it.");
  line.def(py::init<const SharedChain<PolyLine>&>(), py::arg("polyline"),
          "Prepares the polyline (O(n log n)); it keeps the vertices it was given, whatever "
          "later edits do.");
  BindCommon(line);
  line.def(
          "nearest_line",
          [](const PyPreparedPolyLine& self, const Point3d& p) {
            // The outputs start at zero and are filled by one search, so index, distance and side
            // all belong to the same segment.
            double d = 0.0;
            int side = 0;
            const unsigned i = self.Get().NearestLine(p, &d, &side);
            return py::make_tuple(i, d, static_cast<KelLib::LineSide>(side));
          },
          py::arg("pt"), "(segment index, plan distance, LineSide), as PolyLine.nearest_line.")
      .def(
          "crosses",
          [](const PyPreparedPolyLine& self, const Line& l, bool interp_poly, int start) {
            Point3d at;
            // Carries a value both ways: start goes in through the pointer and the segment number
            // comes back in the same variable. The copy keeps the parameter itself unchanged.
            int idx = start;
            const PointContainment r = self.Get().Crosses(l, at, interp_poly, &idx);
            // Without a crossing, at and idx hold nothing a caller could use, so None replaces
            // them and the tuple keeps its three places.
            if (r == PointContainment::Outside) return py::make_tuple(r, py::none(), py::none());
            return py::make_tuple(r, py::cast(at), py::int_(idx));
          },
          py::arg("line"), py::arg("interp_poly") = false, py::arg("start") = 0,
          "(result, point, segment index) as PolyLine.crosses; point and index are None when "
          "the result is Outside.")
      // Arc before Line: an Arc is also a Line, and overloads are tried in order.
      .def(
          "crossing_points",
          [](const PyPreparedPolyLine& self, const Arc& a, bool with_indices) {
            return PreparedCrossings(self.Get(), a, with_indices);
          },
          py::arg("other"), py::arg("with_indices") = false)
      .def(
          "crossing_points",
          [](const PyPreparedPolyLine& self, const Line& l, bool want_on_boundaries,
             int interpolate_from, bool with_indices) {
            // A line takes two options that the other operands lack, so it goes through
            // LineCrossings, with the index passed where a chain would otherwise stand.
            return LineCrossings(self.Get(), l, want_on_boundaries, interpolate_from, with_indices);
          },
          py::arg("other"), py::arg("want_on_boundaries") = true, py::arg("interpolate_from") = 0,
          py::arg("with_indices") = false, "As PolyLine.crossing_points.")
      .def(
          "crossing_points",
          [](const PyPreparedPolyLine& self, const KelLib::Circle& c, bool with_indices) {
            return PreparedCrossings(self.Get(), c, with_indices);
          },
          py::arg("other"), py::arg("with_indices") = false)
      .def(
          "crossing_points",
          [](const PyPreparedPolyLine& self, const SharedChain<PolyLine>& other,
             bool with_indices) {
            // Holds a share of the other chain until the crossings are found, so the reference
            // passed on stays valid for the whole call.
            const auto keep = other.Share();
            return PreparedCrossings(self.Get(), *keep, with_indices);
          },
          py::arg("other"), py::arg("with_indices") = false);

  py::class_<PyPreparedPolyArc> arc(
      m, "PreparedPolyArc",
      "A polyarc prepared for many plan queries (built once in O(n log n)): the same answers "
      "as the polyarc's own point_in_poly, distance, nearest_arc, side, crossing_points and "
      "station_offset (along the true arcs), each in about O(log n) for ordinary outlines. It "
      "keeps the vertices and curvatures the polyarc had when it was built; later edits of "
      "the polyarc do not reach it.");
  arc.def(py::init<const SharedChain<PolyArc>&>(), py::arg("polyarc"),
          "Prepares the polyarc (O(n log n)); it keeps the vertices and curvatures it was "
          "given.");
  BindCommon(arc);
  arc.def(
         "nearest_arc",
         [](const PyPreparedPolyArc& self, const Point3d& p) {
           // The station is one output more than the polyline's nearest_line has, so the tuple
           // here has four places and the side stands last.
           double d = 0.0, station = 0.0;
           int side = 0;
           const unsigned i = self.Get().NearestArc(p, &d, &station, &side);
           return py::make_tuple(i, d, station, static_cast<KelLib::LineSide>(side));
         },
         py::arg("pt"),
         "(segment index, plan distance, station along the path, LineSide), as "
         "PolyArc.nearest_arc.")
      // Arc before Line: an Arc is also a Line, and overloads are tried in order.
      .def(
          "crossing_points",
          [](const PyPreparedPolyArc& self, const Arc& a, bool with_indices) {
            return PreparedCrossings(self.Get(), a, with_indices);
          },
          py::arg("other"), py::arg("with_indices") = false,
          "As PolyArc.crossing_points: along the arcs with an Arc, Line, PolyArc or PolyLine, "
          "a (k, 3) array; with with_indices, (points, segment numbers of this chain).")
      .def(
          "crossing_points",
          [](const PyPreparedPolyArc& self, const Line& l, bool want_on_boundaries,
             int interpolate_from, bool with_indices) {
            return LineCrossings(self.Get(), l, want_on_boundaries, interpolate_from, with_indices);
          },
          py::arg("other"), py::arg("want_on_boundaries") = true, py::arg("interpolate_from") = 0,
          py::arg("with_indices") = false)
      .def(
          "crossing_points",
          [](const PyPreparedPolyArc& self, const SharedChain<PolyArc>& other, bool with_indices) {
            const auto keep = other.Share();
            return PreparedCrossings(self.Get(), *keep, with_indices);
          },
          py::arg("other"), py::arg("with_indices") = false)
      .def(
          "crossing_points",
          [](const PyPreparedPolyArc& self, const SharedChain<PolyLine>& other,
             bool with_indices) {
            const auto keep = other.Share();
            // States the operand type outright, so that Other is PolyLine and the query treats the
            // other chain as straight segments.
            return PreparedCrossings(self.Get(), static_cast<const PolyLine&>(*keep), with_indices);
          },
          py::arg("other"), py::arg("with_indices") = false);
}

}  // namespace kellib_python
