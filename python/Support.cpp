/*
 * Checks and converts what crosses between Python and the native library. Incoming arrays,
 * indexes, numbers and GeoJSON objects are tested first and refused with a TypeError, ValueError
 * or IndexError naming the problem; outgoing points and index lists become new NumPy arrays,
 * tuples or repr text. Both array readers pass through one dtype test before they look at the
 * shape and convert to contiguous doubles. The two enum class handles are shared state, null until
 * SetEnumTypes stores them, so it has to run before an enum value is converted to Python.
 */
#include "Support.h"

#include "Chains.h"

#include <cmath>
#include <cstring>
#include <string>

namespace kellib_python {

std::string FailureText(const KelLib::KelExpBase& e, const char* fallback) {
  // The first character is read directly, so Message() must not be null; an empty message gives
  // way to the fallback.
  std::string text = e.Message()[0] != '\0' ? e.Message() : fallback;
  if (e.File() != nullptr)
    text += " (" + std::string(e.File()) + ":" + std::to_string(e.Line()) + ")";
  return text;
}

std::size_t CheckedIndex(py::ssize_t index, std::size_t n, const char* what) {
  const auto count = static_cast<py::ssize_t>(n);
  // With n = 5, index -2 becomes 3, while -6 becomes -1 and is refused below. With n = 0 no index
  // passes.
  const py::ssize_t i = index < 0 ? index + count : index;
  if (i < 0 || i >= count) {
    // An index beyond the native range arrives clipped to its ends.
    const bool clipped = index == PY_SSIZE_T_MAX || index == PY_SSIZE_T_MIN;
    throw py::index_error(std::string(what) + " index " +
                          (clipped ? std::string("beyond 64 bits") : std::to_string(index)) +
                          " out of range for " + std::to_string(n));
  }
  return static_cast<std::size_t>(i);
}

// Going through Python's repr keeps "1.0" from shrinking to "1" and also gives text for "nan" and
// "inf", which Finite puts in its message.
std::string FloatRepr(double v) { return py::repr(py::float_(v)).cast<std::string>(); }

std::string CoordsRepr(const KelLib::Point3d& p) {
  return "(" + FloatRepr(p.X) + ", " + FloatRepr(p.Y) + ", " + FloatRepr(p.Z) + ")";
}

std::string PointRepr(const KelLib::Point3d& p) { return "Point3d" + CoordsRepr(p); }

namespace {

// NumPy's view of any array-like, refusing data that are not numbers
// (strings, objects, complex or booleans would be silently reinterpreted).
py::array NumericArray(py::handle source, const char* what) {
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
  // The shape is tested before the conversion, so a bad one costs no copy. A (0, 3) array passes
  // with Count() 0, but an empty list is one-dimensional and fails.
  if (raw.ndim() != 2 || (raw.shape(1) != 2 && raw.shape(1) != 3))
    throw py::value_error(std::string(what) + " must have shape (n, 2) or (n, 3), not " +
                          py::str(py::handle(raw).attr("shape")).cast<std::string>());
  // A no-op for C-contiguous native doubles; otherwise one converting copy.
  array_ = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(raw);
  if (!array_) throw py::error_already_set();
  // data_ points into the buffer that array_ keeps alive. When no copy was needed, that is the
  // caller's own array, so later writes to it show here.
  data_ = array_.data();
  count_ = static_cast<std::size_t>(array_.shape(0));
  columns_ = static_cast<std::size_t>(array_.shape(1));
}

std::size_t PointBlock::FirstNonFinite() const noexcept {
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
  // Gives a scalar the same form as a list: 3.5 becomes shape (1,), and an empty array stays (0,).
  return block.reshape({block.size()});
}

py::array_t<double> NewPointArray(std::size_t count) {
  // The elements start uninitialised, so the caller has to fill every row.
  return py::array_t<double>({static_cast<py::ssize_t>(count), py::ssize_t{3}});
}

py::array_t<double> PointsArray(const KelLib::Point3d* points, std::size_t count) {
  auto out = NewPointArray(count);
  // Relies on Point3d being exactly three doubles in the order X, Y, Z: each row has room for 24
  // bytes, and a further member would make the copy overrun the array.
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
  if (py::hasattr(obj, "__geo_interface__")) mapping = obj.attr("__geo_interface__");
  if (!py::isinstance<py::dict>(mapping))
    throw py::type_error("expected an object with __geo_interface__ or a GeoJSON mapping");
  py::dict d = mapping.cast<py::dict>();
  if (!d.contains("type")) throw py::value_error("GeoJSON mapping without \"type\"");
  // str() accepts a value of any kind, so a "type" that is not text arrives as its printed form.
  type = py::str(d["type"]).cast<std::string>();
  return d;
}

KelLib::Point3d GeoPosition(py::handle position) {
  // A string is a sequence too, so it needs its own refusal.
  if (!PySequence_Check(position.ptr()) || py::isinstance<py::str>(position))
    throw py::type_error("a GeoJSON position is a sequence of 2 or 3 numbers");
  // The items are owned while they are read: a sequence may make them on
  // access (a NumPy row gives a new scalar each time).
  const py::tuple s = py::tuple(py::reinterpret_borrow<py::object>(position));
  const std::size_t n = s.size();
  if (n != 2 && n != 3) throw py::value_error("a GeoJSON position has 2 or 3 numbers");
  const KelLib::Point3d p{s[0].cast<double>(), s[1].cast<double>(),
                          n == 3 ? s[2].cast<double>() : 0.0};
  if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z))
    throw py::value_error("a GeoJSON position has a coordinate that is not a finite number");
  return p;
}

double Finite(double v, const char* name) {
  if (!std::isfinite(v))
    throw py::value_error(std::string(name) + " must be a finite number, not " + FloatRepr(v));
  return v;
}

void CheckResult(const KelLib::Point3d& p, const char* name) {
  if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z))
    throw py::value_error(std::string(name) + " is too large: the result overflows");
}

namespace {

// The IntEnum classes, kept for the life of the process (the casters may be
// used while the module is torn down).
py::handle pointContainmentType;
py::handle lineSideType;

}  // namespace

py::handle PointContainmentType() { return pointContainmentType; }
py::handle LineSideType() { return lineSideType; }

void SetEnumTypes(py::handle pointContainment, py::handle lineSide) {
  // A py::handle does no reference counting, so the reference taken here is what keeps the class
  // alive.
  pointContainmentType = pointContainment.inc_ref();
  lineSideType = lineSide.inc_ref();
}

void AddReduce(py::module_& m) {
  const py::object newobj = py::module_::import("copyreg").attr("__newobj__");
  // Sees just the classes already registered, so call this after the binding hooks. The loop
  // writes to the classes and not to this dict, which must not change size during iteration.
  for (auto item : m.attr("__dict__").cast<py::dict>()) {
    py::handle cls = item.second;
    if (!PyType_Check(cls.ptr()) || !py::hasattr(cls, "__getstate__") ||
        !py::hasattr(cls, "__setstate__"))
      continue;
    // (copyreg.__newobj__, (cls,), state): pickle calls cls.__new__(cls),
    // which makes a proper instance, and then __setstate__(state), at any
    // protocol.
    py::object reduce = py::cpp_function(
        [newobj](py::handle self) {
          // Taken from the instance and not from the loop's cls, so an object of a Python subclass
          // is rebuilt as that subclass.
          py::handle type = reinterpret_cast<PyObject*>(Py_TYPE(self.ptr()));
          return py::make_tuple(newobj, py::make_tuple(type), self.attr("__getstate__")());
        },
        py::name("__reduce__"), py::is_method(cls), py::sibling(py::none()),
        "(copyreg.__newobj__, (cls,), state): pickles at every protocol.");
    py::setattr(cls, "__reduce__", reduce);
  }
}


py::tuple GeoCoords(const KelLib::Point3d& p) { return py::make_tuple(p.X, p.Y, p.Z); }

}  // namespace kellib_python
