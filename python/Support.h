#pragma once
// What the binding files of the Python module share: error mapping, the
// NumPy conversions of point arrays, float text and the registration hooks.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/Kel/KelExceptions.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <utility>

namespace kellib_python {

namespace py = pybind11;

// One hook per binding file, called in this order by Module.cpp (later
// files use the classes of earlier ones in their signatures).
void BindKel(py::module_& m);
void BindGeomEnts(py::module_& m);
void BindGeomStructs(py::module_& m);
void BindPolyArc(py::module_& m);
void BindFreeSpace(py::module_& m);
void BindPrepared(py::module_& m);

// The native text of a failure with where it was raised, e.g.
// "Out of memory ... (datastruct/Array.h:155)".
std::string FailureText(const KelLib::KelExpBase& e, const char* fallback);

// Runs f; a KelExpRange it raises becomes IndexError (for operations whose
// range failures are bad indexes). Every other failure is mapped by the
// module's translator: KelExpRange ValueError, KelExpDivZero
// ZeroDivisionError, KelExpNoMem MemoryError.
template <class F>
decltype(auto) WithIndexErrors(F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const KelLib::KelExpRange& e) {
    throw py::index_error(FailureText(e, "index out of range"));
  }
}

// A Python index (negative counts from the end) checked against n.
std::size_t CheckedIndex(py::ssize_t index, std::size_t n, const char* what);

// Shortest text that reads back as the same double (Python's repr).
std::string FloatRepr(double v);
std::string PointRepr(const KelLib::Point3d& p);  // "Point3d(1.0, 2.0, 3.0)"
std::string CoordsRepr(const KelLib::Point3d& p);  // "(1.0, 2.0, 3.0)"

// A block of k points given as a (k, 2) or (k, 3) array of numbers (any
// array-like NumPy accepts), as C-contiguous doubles. Columns beyond X and Y
// are Z; with two columns Z is 0. Raises TypeError for non-numeric data and
// ValueError for another shape. `what` names the argument in messages.
class PointBlock {
 public:
  PointBlock(py::handle source, const char* what);

  std::size_t Count() const noexcept { return count_; }
  std::size_t Columns() const noexcept { return columns_; }
  KelLib::Point3d At(std::size_t i) const noexcept {
    const double* row = data_ + i * columns_;
    return {row[0], row[1], columns_ == 3 ? row[2] : 0.0};
  }
  const double* Data() const noexcept { return data_; }
  // Index of the first row with a coordinate that is not finite, or Count().
  std::size_t FirstNonFinite() const noexcept;

 private:
  py::array_t<double, py::array::c_style> array_;
  const double* data_ = nullptr;
  std::size_t count_ = 0;
  std::size_t columns_ = 0;
};

// A one-dimensional block of numbers (a scalar counts as one), as doubles.
py::array_t<double, py::array::c_style> NumberBlock(py::handle source, const char* what);

// A new NumPy array of `count` elements, or of (count, columns).
template <class T>
py::array_t<T> NewArray(std::size_t count) {
  return py::array_t<T>(static_cast<py::ssize_t>(count));
}
py::array_t<double> NewPointArray(std::size_t count);

// The mapping of a __geo_interface__ (the object's attribute, or a mapping
// itself), with its "type" text.
py::dict GeoMapping(py::handle obj, std::string& type);
// A GeoJSON position (2 or 3 numbers) as a point.
KelLib::Point3d GeoPosition(py::handle position);
// A coordinate tuple of a point for a __geo_interface__.
py::tuple GeoCoords(const KelLib::Point3d& p);

}  // namespace kellib_python
