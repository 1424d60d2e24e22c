/*
 * Turns Python arguments into checked native values and native results into Python objects. Array
 * input first passes a check of its dtype, then of its shape, and only then is converted to
 * contiguous doubles, so a wrong argument raises a Python exception that names it before any
 * computation. Results travel the other way by copying into new NumPy arrays, which therefore do
 * not depend on the native storage. Apart from the scan for non-finite values, these functions use
 * Python objects or exceptions and need the GIL.
 */
#include "Support.h"

#include "Chains.h"

#include <cmath>
#include <cstring>
#include <string>

namespace kellib_python {

std::string FailureText(const KelLib::KelExpBase& e, const char* fallback) {
  std::string text = e.Message()[0] != '\0' ? e.Message() : fallback;
  if (e.File() != nullptr)
    text += " (" + std::string(e.File()) + ":" + std::to_string(e.Line()) + ")";
  return text;
}

std::size_t CheckedIndex(py::ssize_t index, std::size_t n, const char* what) {
  // The count is made signed before comparing; against an unsigned n, a negative index would turn
  // into a huge positive one.
  const auto count = static_cast<py::ssize_t>(n);
  // With n = 3, index -1 becomes 2, while -4 becomes -1 and is refused below. With n = 0 every
  // index is refused. The message quotes the index as the caller gave it.
  const py::ssize_t i = index < 0 ? index + count : index;
  if (i < 0 || i >= count)
    throw py::index_error(std::string(what) + " index " + std::to_string(index) +
                          " out of range for " + std::to_string(n));
  return static_cast<std::size_t>(i);
}

std::string FloatRepr(double v) { return py::repr(py::float_(v)).cast<std::string>(); }

std::string CoordsRepr(const KelLib::Point3d& p) {
  return "(" + FloatRepr(p.X) + ", " + FloatRepr(p.Y) + ", " + FloatRepr(p.Z) + ")";
}

std::string PointRepr(const KelLib::Point3d& p) { return "Point3d" + CoordsRepr(p); }

namespace {

// NumPy's view of any array-like, refusing data that are not numbers
// (strings, objects, complex or booleans would be silently reinterpreted).
py::array NumericArray(py::handle source, const char* what) {
  // ensure reports failure by a null array instead of throwing, so the case is turned into a
  // TypeError that names the argument.
  py::array raw = py::array::ensure(source);
  if (!raw) {
    PyErr_Clear();
    throw py::type_error(std::string(what) + " must be an array of numbers");
  }
  const char kind = raw.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u')
    throw py::type_error(std::string(what) + " must hold numbers, not dtype " +
                         py::str(raw.dtype()).cast<std::string>());
  return raw;
}

}  // namespace

PointBlock::PointBlock(py::handle source, const char* what) {
  py::array raw = NumericArray(source, what);
  if (raw.ndim() != 2 || (raw.shape(1) != 2 && raw.shape(1) != 3))
    throw py::value_error(std::string(what) + " must have shape (n, 2) or (n, 3), not " +
                          py::str(py::handle(raw).attr("shape")).cast<std::string>());
  // A no-op for C-contiguous native doubles; otherwise one converting copy.
  array_ = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(raw);
  if (!array_) throw py::error_already_set();
  // Points into the buffer owned by array_, so it is valid just as long as that member holds the
  // same array.
  data_ = array_.data();
  count_ = static_cast<std::size_t>(array_.shape(0));
  columns_ = static_cast<std::size_t>(array_.shape(1));
}

std::size_t PointBlock::FirstNonFinite() const noexcept {
  // Scans row by row and stops at the first NaN or infinity. An empty block returns 0, which
  // equals its count and so means that none was found.
  for (std::size_t i = 0; i < count_; ++i)
    for (std::size_t c = 0; c < columns_; ++c)
      if (!std::isfinite(data_[i * columns_ + c])) return i;
  return count_;
}

py::array_t<double, py::array::c_style> NumberBlock(py::handle source, const char* what) {
  py::array raw = NumericArray(source, what);
  if (raw.ndim() > 1)
    throw py::value_error(std::string(what) + " must be a number or a one-dimensional array");
  auto block = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(raw);
  if (!block) throw py::error_already_set();
  // A scalar has no dimensions but size 1, so 5 becomes the one-element array [5.0]; a
  // one-dimensional array keeps its length.
  return block.reshape({block.size()});
}

py::array_t<double> NewPointArray(std::size_t count) {
  return py::array_t<double>({static_cast<py::ssize_t>(count), py::ssize_t{3}});
}

py::array_t<double> PointsArray(const KelLib::Point3d* points, std::size_t count) {
  auto out = NewPointArray(count);
  // Copies whole points as bytes, which relies on Point3d being exactly three doubles in the order
  // X, Y, Z. A change to that layout would break this. The test for zero keeps a null pointer from
  // reaching memcpy.
  if (count > 0) std::memcpy(out.mutable_data(), points, count * sizeof(KelLib::Point3d));
  return out;
}

py::array_t<std::int64_t> IndexArray(const KelLib::Array<int>& indices) {
  auto out = NewArray<std::int64_t>(indices.Length());
  std::int64_t* o = out.mutable_data();
  for (unsigned i = 0; i < indices.Length(); ++i) o[i] = indices[i];
  return out;
}

py::dict GeoMapping(py::handle obj, std::string& type) {
  py::object mapping = py::reinterpret_borrow<py::object>(obj);
  // The attribute takes precedence, even if the object is itself a dict.
  if (py::hasattr(obj, "__geo_interface__")) mapping = obj.attr("__geo_interface__");
  if (!py::isinstance<py::dict>(mapping))
    throw py::type_error("expected an object with __geo_interface__ or a GeoJSON mapping");
  py::dict d = mapping.cast<py::dict>();
  if (!d.contains("type")) throw py::value_error("GeoJSON mapping without \"type\"");
  type = py::str(d["type"]).cast<std::string>();
  return d;
}

KelLib::Point3d GeoPosition(py::handle position) {
  py::sequence s = py::reinterpret_borrow<py::sequence>(position);
  const std::size_t n = py::len(s);
  if (n != 2 && n != 3) throw py::value_error("a GeoJSON position has 2 or 3 numbers");
  // A missing third number gives Z = 0, so [1, 2] becomes (1, 2, 0).
  return {s[0].cast<double>(), s[1].cast<double>(), n == 3 ? s[2].cast<double>() : 0.0};
}

py::tuple GeoCoords(const KelLib::Point3d& p) { return py::make_tuple(p.X, p.Y, p.Z); }

}  // namespace kellib_python
