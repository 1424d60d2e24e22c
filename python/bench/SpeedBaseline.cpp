// Native baselines for bench/python_speed.py, timed in the same process as
// the kellib module: the plain C++ point-in-polygon loop over the points and
// a memcpy of vertex data into fresh storage.
#include <kellib/GeomStructs/PolyLine.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace py = pybind11;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Seconds for PointInPoly(p, true, onBoundary) over every point, the way a
// C++ caller writes it: a polyline built natively, points in a std::vector.
py::tuple ContainsLoop(py::array_t<double, py::array::c_style | py::array::forcecast> outline,
                       py::array_t<double, py::array::c_style | py::array::forcecast> points,
                       bool onBoundary) {
  KelLib::PolyLine line(0);
  for (py::ssize_t i = 0; i < outline.shape(0); ++i)
    line.Append(KelLib::Point3d(outline.at(i, 0), outline.at(i, 1), 0.0));
  std::vector<KelLib::Point3d> pts;
  pts.reserve(static_cast<std::size_t>(points.shape(0)));
  for (py::ssize_t i = 0; i < points.shape(0); ++i)
    pts.emplace_back(points.at(i, 0), points.at(i, 1), 0.0);
  std::vector<signed char> codes(pts.size());
  double seconds = 0.0;
  {
    py::gil_scoped_release release;
    line.CalcExtents();
    const auto start = Clock::now();
    for (std::size_t i = 0; i < pts.size(); ++i)
      codes[i] = static_cast<signed char>(line.PointInPoly(pts[i], true, onBoundary));
    seconds = Seconds(start);
  }
  py::array_t<signed char> out(static_cast<py::ssize_t>(codes.size()));
  std::memcpy(out.mutable_data(), codes.data(), codes.size());
  return py::make_tuple(seconds, out);
}

// Seconds for InterpolateDist over every station, the way a C++ caller
// writes the loop (each call walks the chain from its start).
py::tuple InterpolateLoop(py::array_t<double, py::array::c_style | py::array::forcecast> vertices,
                          py::array_t<double, py::array::c_style | py::array::forcecast> stations) {
  KelLib::PolyLine line(0);
  for (py::ssize_t i = 0; i < vertices.shape(0); ++i)
    line.Append(KelLib::Point3d(vertices.at(i, 0), vertices.at(i, 1), vertices.at(i, 2)));
  const std::vector<double> in(stations.data(), stations.data() + stations.size());
  std::vector<KelLib::Point3d> points(in.size());
  double seconds = 0.0;
  {
    py::gil_scoped_release release;
    const auto start = Clock::now();
    for (std::size_t i = 0; i < in.size(); ++i) points[i] = line.InterpolateDist(in[i]);
    seconds = Seconds(start);
  }
  py::array_t<double> out({static_cast<py::ssize_t>(points.size()), py::ssize_t{3}});
  std::memcpy(out.mutable_data(), points.data(), points.size() * sizeof(KelLib::Point3d));
  return py::make_tuple(seconds, out);
}

// Seconds to copy the array's bytes into freshly allocated storage (first
// touch of the pages included, as any new polyline pays it).
double MemcpyFresh(py::array_t<double, py::array::c_style> data) {
  const std::size_t bytes = static_cast<std::size_t>(data.nbytes());
  const auto start = Clock::now();
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
  std::memcpy(block, data.data(), bytes);
  // Keep the copy observable so the compiler cannot drop it.
  volatile unsigned char sink = static_cast<unsigned char*>(block)[bytes / 2];
  (void)sink;
  std::free(block);
  return Seconds(start);
}

}  // namespace

PYBIND11_MODULE(_kellib_speed_baseline, m) {
  m.def("contains_loop", &ContainsLoop, py::arg("outline"), py::arg("points"),
        py::arg("on_boundary") = false);
  m.def("memcpy_fresh", &MemcpyFresh, py::arg("data"));
  m.def("interpolate_loop", &InterpolateLoop, py::arg("vertices"), py::arg("stations"));
}
