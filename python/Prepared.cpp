// Prepared polylines for Python: an index built once over a polyline's
// vertices, answering like the polyline's own queries. It shares the
// vertices as they were when it was built: a later edit of the polyline
// gives the polyline storage of its own (copy-on-write), so the index never
// sees a change and never dangles. Queries over point arrays run without
// the GIL, as the prepared form may be queried from many threads at once.
#include "Chains.h"

#include <kellib/GeomStructs/PreparedPolyLine.h>

#include <memory>
#include <optional>

namespace kellib_python {

namespace {

using KelLib::Line;
using KelLib::Point3d;
using KelLib::PointContainment;
using KelLib::PolyLine;
using KelLib::PreparedPolyLine;
using PyPolyLine = SharedChain<PolyLine>;

class PyPrepared {
 public:
  explicit PyPrepared(const PyPolyLine& chain) : chain_(chain.Share()) {
    // The box test of point_in_poly and crosses reads this cache; filled
    // now, while no other thread can read it.
    chain_->CalcExtents();
    prepared_ = std::make_unique<PreparedPolyLine>(*chain_);
  }
  const PreparedPolyLine& Get() const noexcept { return *prepared_; }
  const std::shared_ptr<const PolyLine>& Chain() const noexcept { return chain_; }

 private:
  std::shared_ptr<const PolyLine> chain_;
  std::unique_ptr<PreparedPolyLine> prepared_;
};

}  // namespace

void BindPrepared(py::module_& m) {
  py::class_<PyPrepared>(
      m, "PreparedPolyLine",
      "A polyline prepared for many plan queries (built once in O(n log n)): the same answers "
      "as the polyline's own point_in_poly, distance, nearest_line, side, crosses and "
      "station_offset, each in about O(log n). It keeps the vertices the polyline had when it "
      "was built; later edits of the polyline do not reach it.")
      .def(py::init<const PyPolyLine&>(), py::arg("polyline"))
      .def(
          "point_in_poly",
          [](const PyPrepared& self, const Point3d& p, bool test_bounds, bool want_on_boundary) {
            return self.Get().PointInPoly(p, test_bounds, want_on_boundary);
          },
          py::arg("pt"), py::arg("test_bounds") = true, py::arg("want_on_boundary") = false,
          "As PolyLine.point_in_poly.")
      .def(
          "contains",
          [](const PyPrepared& self, py::handle points, bool on_boundary,
             std::optional<unsigned> threads) {
            const PointBlock block(points, "points");
            auto result = NewArray<std::int8_t>(block.Count());
            std::int8_t* out = result.mutable_data();
            ForRowsWithoutGil(self.Chain(), block.Count(), threads,
                              [&](std::size_t begin, std::size_t end) {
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
          [](const PyPrepared& self, py::handle points,
             std::optional<unsigned> threads) -> py::object {
            if (py::isinstance<Point3d>(points) || py::isinstance<py::tuple>(points))
              return py::float_(self.Get().Distance(points.cast<Point3d>()));
            const PointBlock block(points, "points");
            auto result = NewArray<double>(block.Count());
            double* out = result.mutable_data();
            ForRowsWithoutGil(self.Chain(), block.Count(), threads,
                              [&](std::size_t begin, std::size_t end) {
                                for (std::size_t i = begin; i < end; ++i)
                                  out[i] = self.Get().Distance(block.At(i));
                              });
            return result;
          },
          py::arg("points"), py::arg("threads") = py::none(),
          "As PolyLine.distance: a float for one point, an array for a (k, 2) or (k, 3) array.")
      .def(
          "nearest_line",
          [](const PyPrepared& self, const Point3d& p) {
            double d = 0.0;
            int side = 0;
            const unsigned i = self.Get().NearestLine(p, &d, &side);
            return py::make_tuple(i, d, static_cast<KelLib::LineSide>(side));
          },
          py::arg("pt"), "(segment index, plan distance, LineSide), as PolyLine.nearest_line.")
      .def(
          "nearest_segments",
          [](const PyPrepared& self, const Point3d& p, unsigned k) {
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
          "side", [](const PyPrepared& self, const Point3d& p) { return self.Get().Side(p); },
          py::arg("pt"), "As PolyLine.side.")
      .def(
          "crosses",
          [](const PyPrepared& self, const Line& l, bool interp_poly, int start) {
            Point3d at;
            int idx = start;
            const PointContainment r = self.Get().Crosses(l, at, interp_poly, &idx);
            if (r == PointContainment::Outside) return py::make_tuple(r, py::none(), py::none());
            return py::make_tuple(r, py::cast(at), py::int_(idx));
          },
          py::arg("line"), py::arg("interp_poly") = false, py::arg("start") = 0,
          "(result, point, segment index) as PolyLine.crosses; point and index are None when "
          "the result is Outside.")
      .def(
          "station_offset",
          [](const PyPrepared& self, const Point3d& p) {
            return StationTuple(self.Get().StationOffset(p));
          },
          py::arg("pt"), StationOffsetDoc)
      .def(
          "point_at",
          [](const PyPrepared& self, double station, double offset, bool extend) {
            return self.Get().PointAt(station, offset, extend);
          },
          py::arg("station"), py::arg("offset") = 0.0, py::arg("extend") = false,
          PointAtDoc)
      .def_property_readonly(
          "station_length", [](const PyPrepared& self) { return self.Get().StationLength(); },
          "Plan length of the chain as the stationing measures it.");
}

}  // namespace kellib_python
