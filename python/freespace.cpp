// The integer and height free-space maps, through their public API only
// (specifySlice, slices(), the queries, Clear, bDoDebug, the self-check).
#include "Support.h"

#include <kellib/datastruct/StringBase.h>
#include <kellib/freespace/FreeSpace.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kellib_python {

namespace {

using KelLib::HeightFreeSpaceMap;
using KelLib::IntFreeSpaceMap;

// How a map's slice type passes between Python and the native map.
template <class Map>
struct TypeRules;

// Integer map: one 8-bit character, given as a one-character str (code
// point below 256) or a one-byte bytes.
template <>
struct TypeRules<IntFreeSpaceMap> {
  static char ToNative(const std::string& t) {
    // Only bytes input reaches this check. The length is counted in bytes, so b'\0' is a valid
    // type here, unlike in the height map, while b'' and b'ab' raise ValueError.
    if (t.size() != 1)
      throw py::value_error("a slice type of the integer map is one character");
    return t[0];
  }
  static std::string FromNative(char c) { return std::string(1, c); }
  static py::object ToPython(char c) {
    // Going through unsigned char keeps the upper half of the range intact: the byte 0xE9 becomes
    // 233, whereas a signed char would give -23, which is no code point.
    const unsigned char u = static_cast<unsigned char>(c);
    // PyUnicode_FromOrdinal returns a new reference, so it is stolen; borrowing it would leak one
    // string per call.
    return py::reinterpret_steal<py::object>(PyUnicode_FromOrdinal(u));
  }
  static char FromPython(py::handle t) {
    // Bytes are taken as they are. A str is read by code point below instead, because casting it
    // to std::string gives UTF-8, where a character such as code point 233 takes two bytes and
    // would fail the length check in ToNative.
    if (py::isinstance<py::bytes>(t)) return ToNative(t.cast<std::string>());
    if (!py::isinstance<py::str>(t)) throw py::type_error("a slice type is a str of one character");
    const py::ssize_t n = PyUnicode_GetLength(t.ptr());
    if (n != 1) throw py::value_error("a slice type of the integer map is one character");
    const Py_UCS4 c = PyUnicode_ReadChar(t.ptr(), 0);
    if (c > 255) throw py::value_error("a slice type of the integer map is a character below 256");
    // The inverse of ToPython: 233 is stored as the byte 0xE9 and reads back as 233.
    return static_cast<char>(static_cast<unsigned char>(c));
  }
  static std::string Repr(char c) { return py::repr(ToPython(c)).cast<std::string>(); }
};

// Height map: a text, given as str (UTF-8) or bytes; a zero character
// would cut the native text short, so it is refused.
template <>
struct TypeRules<HeightFreeSpaceMap> {
  static KelLib::StringBase<char> ToNative(const std::string& t) {
    if (t.find('\0') != std::string::npos)
      throw py::value_error("a slice type cannot contain a zero character");
    return KelLib::StringBase<char>(t.c_str());
  }
  static py::object ToPython(const KelLib::StringBase<char>& s) {
    const std::string_view v = s.View();
    return py::str(v.data(), v.size());
  }
  static KelLib::StringBase<char> FromPython(py::handle t) {
    // Checked before the cast so that a wrong argument, such as an int, raises TypeError instead
    // of pybind11's own cast error.
    if (!py::isinstance<py::str>(t) && !py::isinstance<py::bytes>(t))
      throw py::type_error("a slice type is a str");
    return ToNative(t.cast<std::string>());
  }
  static std::string Repr(const KelLib::StringBase<char>& s) {
    return py::repr(ToPython(s)).cast<std::string>();
  }
};

// A slice copied out of a map: (type, pos, size) as Python values.
template <class Map>
struct PySlice {
  // The members are filled by position in SliceOut and BindSlice, size first, while Python sees
  // type, pos, size. For the integer map pos and size have the same C++ type, so swapping them by
  // mistake would still compile.
  typename Map::Position size{};
  typename Map::Position pos{};
  // An owned reference to a Python object, so a slice stays valid after its map changes or is
  // destroyed.
  py::object type;
};

template <class Position>
std::string NumberRepr(Position v) {
  // std::to_string prints a floating value with six decimals, so 1e-9 would read 0.000000;
  // floating positions therefore go to FloatRepr.
  if constexpr (std::is_floating_point_v<Position>)
    return FloatRepr(v);
  else
    return std::to_string(v);
}

template <class Map>
PySlice<Map> SliceOut(const typename Map::Slice& s) {
  return PySlice<Map>{s.size, s.pos, TypeRules<Map>::ToPython(s.type)};
}

template <class Map>
py::list SliceList(const Map& map) {
  // A snapshot: each slice is copied, so a Python loop over the list may write to the map without
  // disturbing the iteration.
  py::list out;
  for (unsigned i = 0; i < map.slices().Length(); ++i)
    out.append(py::cast(SliceOut<Map>(map.slices()[i])));
  return out;
}

template <class Map>
std::string SliceRepr(const char* cls, const typename Map::Slice& s) {
  // Builds text such as FreeSpaceSlice('a', 0, 5) straight from the native slice. It has to stay
  // in step with the __repr__ of BindSlice, which prints the same form from a PySlice.
  return std::string(cls) + "(" + TypeRules<Map>::Repr(s.type) + ", " + NumberRepr(s.pos) +
         ", " + NumberRepr(s.size) + ")";
}

template <class Map>
bool SameSlices(const Map& a, const Map& b) {
  const auto& x = a.slices();
  const auto& y = b.slices();
  // Equal lengths are needed before the loop, which uses one index for both maps. Positions and
  // sizes are then compared exactly, with no tolerance, and bDoDebug plays no part in equality.
  if (x.Length() != y.Length()) return false;
  for (unsigned i = 0; i < x.Length(); ++i)
    if (x[i].pos != y[i].pos || x[i].size != y[i].size || !(x[i].type == y[i].type)) return false;
  return true;
}

// A map holding exactly `slices` (slices or (type, pos, size) triples in
// map order), as a map's slices read back. Written last to first, each
// slice lands wholly before those already written, so nothing is trimmed or
// joined and zero-size slices survive; input that is not such a slice list
// is refused.
template <class Map>
Map Rebuilt(py::handle source) {
  using P = typename Map::Position;
  // Collected first because the writes run backwards, while the source may be a generator that can
  // be read only once and only forwards.
  std::vector<py::tuple> slices;
  for (py::handle item : py::reinterpret_borrow<py::iterable>(source)) {
    // The tuple conversion runs Python's iteration, so a list, a tuple or a bound slice (through
    // its __iter__) is accepted. The borrow itself checks nothing; an item that cannot be iterated
    // raises here.
    const py::tuple t(py::reinterpret_borrow<py::object>(item));  // slices unpack too
    if (t.size() != 3) throw py::value_error("a slice is (type, pos, size)");
    slices.push_back(t);
  }
  Map map;
  for (auto it = slices.rbegin(); it != slices.rend(); ++it)
    map.specifySlice(TypeRules<Map>::FromPython((*it)[0]), (*it)[1].cast<P>(), (*it)[2].cast<P>());
  // Reading the map back is the validity check. For ('a', 0, 5), ('a', 5, 3) the writes join into
  // one slice over [0, 8), so the length is 1 instead of 2 and the input is refused.
  bool same = map.slices().Length() == slices.size();
  // The loop starts only when the lengths agree, which keeps slices[i] in range, and stops at the
  // first difference.
  for (unsigned i = 0; same && i < map.slices().Length(); ++i) {
    const auto& got = map.slices()[i];
    same = got.pos == slices[i][1].cast<P>() && got.size == slices[i][2].cast<P>() &&
           got.type == TypeRules<Map>::FromPython(slices[i][0]);
  }
  if (!same)
    throw py::value_error("the slices are not those of a free-space map (in order, not "
                          "overlapping, touching neighbours of different types)");
  return map;
}

template <class Map>
void BindSlice(py::module_& m, const char* name, const char* doc) {
  using S = PySlice<Map>;
  using P = typename Map::Position;
  py::class_<S>(m, name, doc)
      .def(py::init([](py::handle type, P pos, P size) {
             TypeRules<Map>::FromPython(type);  // the same checks as a write
             // The caller's own object is kept, not the converted type. The braces follow the
             // member order of PySlice: size, pos, type.
             return S{size, pos, py::reinterpret_borrow<py::object>(type)};
           }),
           py::arg("type"), py::arg("pos"), py::arg("size"),
          "A slice: `type` over [pos, pos + size). The type is checked as a write to a map "
          "checks it (ValueError or TypeError).")
      .def_readonly("size", &S::size, "Length; the slice covers [pos, pos + size).")
      .def_readonly("pos", &S::pos, "First position covered.")
      .def_readonly("type", &S::type,
          "The slice's type (a one-character str for FreeSpace, a str for HeightFreeSpace).")
      .def("__iter__", [](const S& s) { return py::iter(py::make_tuple(s.type, s.pos, s.size)); })
      .def("__eq__",
           [](const S& a, const S& b) {
             // The types are compared with Python's ==. The hash is taken over the same three
             // values, so equal slices hash alike and work as dict keys; a change to one must be
             // made to the other.
             return a.pos == b.pos && a.size == b.size && a.type.equal(b.type);
           })
      .def("__hash__",
           [](const S& s) { return py::hash(py::make_tuple(s.type, s.pos, s.size)); })
      .def("__repr__",
           [name](const S& s) {
             // The lambda keeps only the pointer to name, so the text has to live as long as the
             // module; BindFreeSpace passes string literals.
             return std::string(name) + "(" + py::repr(s.type).template cast<std::string>() +
                    ", " + NumberRepr(s.pos) + ", " + NumberRepr(s.size) + ")";
           })
      .def(py::pickle([](const S& s) { return py::make_tuple(s.type, s.pos, s.size); },
                      [](const py::tuple& t) {
                        if (t.size() != 3) throw py::value_error("slice state has 3 values");
                        // The state is stored as type, pos, size and is reordered here to the
                        // member order of PySlice.
                        return S{t[2].cast<P>(), t[1].cast<P>(), t[0]};
                      }));
}

template <class Map>
void BindMap(py::module_& m, const char* name, const char* sliceName, const char* doc) {
  using P = typename Map::Position;
  // Kept in a variable because one more method is added at the end for the integer map only.
  auto cls = py::class_<Map>(m, name, doc);
  cls.def(py::init<>())
      .def(py::init(&Rebuilt<Map>), py::arg("slices"),
           "A map holding exactly these slices (as its slices read back, e.g. list(other)).")
      .def(
          "specify_slice",
          [](Map& map, py::handle type, P pos, P size) {
            // The type is converted before specifySlice runs, so a refused type leaves the map as
            // it was.
            map.specifySlice(TypeRules<Map>::FromPython(type), pos, size);
          },
          py::arg("type"), py::arg("pos"), py::arg("size"),
          "Writes [pos, pos + size) with `type`: overlapped slices are trimmed, split or "
          "removed and touching neighbours of the same type are joined. A negative size (or, "
          "for heights, a value that is not finite) raises ValueError and changes nothing.")
      .def("__len__", [](const Map& map) { return map.slices().Length(); })
      .def("__getitem__",
           [](const Map& map, Index i) {
             const auto& slices = map.slices();
             // The cast to unsigned comes after CheckedIndex, since a negative index cast directly
             // would wrap to a huge one.
             return SliceOut<Map>(slices[static_cast<unsigned>(
                 CheckedIndex(i, slices.Length(), "slice"))]);
           })
      .def("__iter__", [](const Map& map) { return py::iter(SliceList(map)); })
      .def("slices", &SliceList<Map>, "The slices in ascending pos order, as a new list.")
      .def(
          "type_at",
          [](const Map& map, P pos) -> py::object {
            const auto found = map.TypeAt(pos);
            if (!found) return py::none();
            return py::cast(SliceOut<Map>(*found));
          },
          py::arg("pos"), "The slice holding pos (pos <= p < pos + size), or None. O(log n).")
      .def(
          "slices_in",
          [](const Map& map, P pos, P size) {
            py::list out;
            for (const auto& s : map.SlicesIn(pos, size)) out.append(py::cast(SliceOut<Map>(s)));
            return out;
          },
          py::arg("pos"), py::arg("size"),
          "The slices overlapping [pos, pos + size), in map order, as a new list.")
      .def(
          "find_first",
          [](const Map& map, py::handle type, P minSize, P from) -> py::object {
            // The default start is 0, not the lowest position, so slices that begin at negative
            // positions are found only when the caller passes a lower start.
            const auto found = map.FindFirst(TypeRules<Map>::FromPython(type), minSize, from);
            if (!found) return py::none();
            return py::cast(SliceOut<Map>(*found));
          },
          py::arg("type"), py::arg("min_size"), py::arg("start") = P{},
          "The first slice of `type` with size >= min_size that starts at or after `start`, "
          "or None: where an allocator finds room.")
      .def(
          "total_size",
          [](const Map& map, py::handle type) {
            return map.TotalSize(TypeRules<Map>::FromPython(type));
          },
          py::arg("type"), "The sum of the sizes of the slices of `type`.")
      .def("clear", &Map::Clear, "Removes every slice.")
      .def_readwrite("debug", &Map::bDoDebug,
                     "When set, run_self_test writes its trace and reports to standard output.")
      .def("run_self_test", &Map::RunSelfTest,
           "Replays the built-in scenarios on this map (its slices are replaced by the last "
           "scenario's); True when all pass.")
      .def("__eq__", [](const Map& a, const Map& b) { return SameSlices(a, b); })
      .def("__copy__", [](const Map& map) { return Map(map); })
      .def("__deepcopy__", [](const Map& map, py::dict) { return Map(map); })
      .def("__repr__",
           [name, sliceName](const Map& map) {
             std::string text = std::string(name) + "([";
             for (unsigned i = 0; i < map.slices().Length(); ++i) {
               if (i > 0) text += ", ";
               text += SliceRepr<Map>(sliceName, map.slices()[i]);
             }
             return text + "])";
           })
      .def(py::pickle(
          [](const Map& map) {
            // The state holds plain (type, pos, size) tuples, the form Rebuilt takes, so
            // unpickling a map does not depend on pickled slice objects.
            py::list slices;
            for (unsigned i = 0; i < map.slices().Length(); ++i) {
              const auto& s = map.slices()[i];
              slices.append(py::make_tuple(TypeRules<Map>::ToPython(s.type), s.pos, s.size));
            }
            return py::make_tuple(slices, map.bDoDebug);
          },
          [](const py::tuple& t) {
            if (t.size() != 2) throw py::value_error("free-space map state has 2 values");
            // Unpickling goes through the same check as the constructor, so a damaged state raises
            // ValueError. Rebuilt returns a map without the saved debug flag, which is why it is
            // set afterwards.
            Map map = Rebuilt<Map>(t[0]);
            map.bDoDebug = t[1].cast<bool>();
            return map;
          }));
  // The condition is resolved at compile time for each map, so a map type that is not an integer
  // map need not have printMap at all.
  if constexpr (Map::kIsIntegerMap)
    cls.def("print_map", &Map::printMap, "The slice table on standard output.");
}

}  // namespace

void BindFreeSpace(py::module_& m) {
  // Each PySlice<Map> is a C++ type of its own and needs its own registration; without it,
  // py::cast of a slice would fail in every method of that map that returns one.
  BindSlice<IntFreeSpaceMap>(m, "FreeSpaceSlice",
                             "A slice of a FreeSpace: one-character type, integer pos and size.");
  BindSlice<HeightFreeSpaceMap>(m, "HeightSlice",
                                "A slice of a HeightFreeSpace: text type, float pos and size.");
  // The slice name has to match the one given to BindSlice, because the map's repr prints it in
  // front of each slice.
  BindMap<IntFreeSpaceMap>(m, "FreeSpace", "FreeSpaceSlice",
                           "Free-space map over 64-bit integer positions with one-character "
                           "types: an ordered map of typed half-open ranges (slices).");
  BindMap<HeightFreeSpaceMap>(m, "HeightFreeSpace", "HeightSlice",
                              "Free-space map over heights (doubles, compared with a relative "
                              "tolerance of 1e-15) with text types.");
}

}  // namespace kellib_python
