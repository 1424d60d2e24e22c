// The Python module `kellib`: the native core of kellib for scripts and
// notebooks. One binding file per module of the core; see Support.h.
#include "Support.h"

namespace kellib_python { void BindDrawing(py::module_& m); }

PYBIND11_MODULE(kellib, m) {
  m.doc() =
      "kellib: points, segments and polylines for survey and design data, with "
      "NumPy and Shapely interop, and free-space (typed interval) maps.\n\n"
      "Comparisons are tolerant: two points are equal when every coordinate "
      "differs by less than 0.0001. Plan operations use X and Y only. Lengths "
      "along polylines are 3-D; lengths along polyarcs (and arcs) are plan lengths, "
      "along the arcs. Angles are radians, counterclockwise from +X.";
  kellib_python::BindKel(m);
  kellib_python::BindGeomEnts(m);
  kellib_python::BindGeomStructs(m);
  kellib_python::BindPolyArc(m);
  kellib_python::BindFreeSpace(m);
  kellib_python::BindPrepared(m);
  kellib_python::BindDrawing(m);
}
