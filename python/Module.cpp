// The Python module `kellib`: the native core of kellib for scripts and
// notebooks. One binding file per module of the core; see Support.h.
#include "Support.h"

#include <pybind11/eval.h>

namespace py = pybind11;

namespace kellib_python {
void BindDrawing(py::module_& m);
void BindRegion(py::module_& m);
}  // namespace kellib_python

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
  kellib_python::BindRegion(m);
  kellib_python::BindFormats(m);
  kellib_python::AddReduce(m);
  m.attr("__version__") = KELLIB_VERSION;
  // A drawing: a list of shapes that notebooks show as a picture.
  py::dict scope;
  scope["to_svg"] = m.attr("to_svg");
  py::exec(R"(
class Drawing(list):
    """A list of Shape (what read returns); shown as an SVG picture in notebooks."""
    def _repr_svg_(self):
        return to_svg(self)
)", scope);
  py::object drawing = scope["Drawing"];
  drawing.attr("__module__") = "kellib";
  m.attr("Drawing") = drawing;
}
