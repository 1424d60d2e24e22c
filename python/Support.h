#pragma once
// What the binding files of the Python module share: error mapping, the
// NumPy conversions of point arrays, float text and the registration hooks.
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/Kel/KelExceptions.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace KelLib {
class Region;
}

namespace kellib_python {

namespace py = pybind11;

// The region a kellib.Region object holds (alive as long as the object),
// or null for any other object: the files' bindings take regions as
// shapes.
const KelLib::Region* RegionOf(py::handle obj);

// One hook per binding file, called in this order by Module.cpp (later
// files use the classes of earlier ones in their signatures).
void BindKel(py::module_& m);
void BindGeomEnts(py::module_& m);
void BindGeomStructs(py::module_& m);
void BindPolyArc(py::module_& m);
void BindFreeSpace(py::module_& m);
void BindPrepared(py::module_& m);
void BindFormats(py::module_& m);
// Gives every class of the module that pickles by __getstate__ /
// __setstate__ a __reduce__ that rebuilds it through cls.__new__, so that
// every pickle protocol (0 and 1 included) and copy.copy / deepcopy work.
void AddReduce(py::module_& m);

// A Python index: any integer (or object with __index__). Values beyond the
// native range are clipped, so that a range check then raises IndexError
// instead of the binding reporting a type mismatch.
struct Index {
  py::ssize_t value = 0;
  operator py::ssize_t() const noexcept { return value; }  // NOLINT: used as the number
};

// The `threads` argument of the vectorised queries: None (one per hardware
// thread) or a positive count. Anything else raises ValueError.
struct Threads {
  std::optional<unsigned> count;
};

// The Python IntEnum classes standing for the native enumerations (made by
// BindGeomEnts); the casters below convert through them.
py::handle PointContainmentType();
py::handle LineSideType();
void SetEnumTypes(py::handle pointContainment, py::handle lineSide);

// __eq__ and __ne__ by same(a, b); another type answers NotImplemented, so
// that `x == None` is False and `x in [None, x]` works.
template <class T, class Same>
auto EqualOp(Same same, bool equal = true) {
  return [same, equal](const T& a, py::handle b) -> py::object {
    if (!py::isinstance<T>(b)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    return py::bool_(same(a, b.cast<const T&>()) == equal);
  };
}
template <class T, class Same>
auto NotEqualOp(Same same) {
  return EqualOp<T>(same, false);
}

// v when it is a finite number; ValueError naming the parameter otherwise.
double Finite(double v, const char* name);
// ValueError naming the parameter when a result came out not finite (an
// argument so large that the computation overflowed).
void CheckResult(const KelLib::Point3d& p, const char* name);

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

namespace pybind11::detail {

template <>
struct type_caster<kellib_python::Index> {
  PYBIND11_TYPE_CASTER(kellib_python::Index, const_name("int"));
  bool load(handle src, bool) {
    if (!src || PyFloat_Check(src.ptr()) || !PyIndex_Check(src.ptr())) return false;
    const Py_ssize_t v = PyNumber_AsSsize_t(src.ptr(), nullptr);  // clips on overflow
    if (v == -1 && PyErr_Occurred()) {
      PyErr_Clear();
      return false;
    }
    value.value = v;
    return true;
  }
  static handle cast(kellib_python::Index i, return_value_policy, handle) {
    return PyLong_FromSsize_t(i.value);
  }
};

template <>
struct type_caster<kellib_python::Threads> {
  PYBIND11_TYPE_CASTER(kellib_python::Threads, const_name("int | None"));
  bool load(handle src, bool) {
    if (src.is_none()) {
      value.count.reset();
      return true;
    }
    if (PyFloat_Check(src.ptr()) || !PyIndex_Check(src.ptr())) return false;
    const long long v = PyLong_AsLongLong(src.ptr());
    if (v == -1 && PyErr_Occurred()) PyErr_Clear();
    else if (v >= 1 && v <= 1024) {
      value.count = static_cast<unsigned>(v);
      return true;
    }
    throw value_error("threads must be None or a number of threads from 1 to 1024, not " +
                      repr(src).cast<std::string>());
  }
  static handle cast(const kellib_python::Threads& t, return_value_policy, handle) {
    if (!t.count) return none().release();
    return PyLong_FromUnsignedLong(*t.count);
  }
};

// The native enumerations travel as members of their Python IntEnum class;
// any int of a known value converts back.
template <class E, handle (*TypeOf)()>
struct IntEnumCaster {
  bool LoadValue(handle src, E& out) {
    if (!src || PyFloat_Check(src.ptr()) || !PyLong_Check(src.ptr())) return false;
    const long v = PyLong_AsLong(src.ptr());
    if (v == -1 && PyErr_Occurred()) {
      PyErr_Clear();
      return false;
    }
    out = static_cast<E>(v);
    return true;
  }
  static handle CastValue(E e) { return TypeOf()(static_cast<int>(e)).release(); }
};

template <>
struct type_caster<KelLib::PointContainment>
    : IntEnumCaster<KelLib::PointContainment, &kellib_python::PointContainmentType> {
  PYBIND11_TYPE_CASTER(KelLib::PointContainment, const_name("PointContainment"));
  bool load(handle src, bool) { return LoadValue(src, value); }
  static handle cast(KelLib::PointContainment e, return_value_policy, handle) {
    return CastValue(e);
  }
};

template <>
struct type_caster<KelLib::LineSide>
    : IntEnumCaster<KelLib::LineSide, &kellib_python::LineSideType> {
  PYBIND11_TYPE_CASTER(KelLib::LineSide, const_name("LineSide"));
  bool load(handle src, bool) { return LoadValue(src, value); }
  static handle cast(KelLib::LineSide e, return_value_policy, handle) { return CastValue(e); }
};

}  // namespace pybind11::detail
