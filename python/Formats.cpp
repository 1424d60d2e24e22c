// What every geometry has in the conventions Shapely users know (area and
// plan length as properties, bounds, is_empty, wkt, wkb, a picture for
// notebooks), and the files: Shape, read, write, from_wkt, from_wkb. The
// formats are those of the format module (kellib/io).
#include "Chains.h"
#include "Support.h"

#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/io/Files.h>
#include <kellib/io/Regions.h>
#include <kellib/io/Shape.h>
#include <kellib/io/Svg.h>
#include <kellib/io/Wkb.h>
#include <kellib/io/Wkt.h>

#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kellib_python {

namespace {

using KelLib::Arc;
using KelLib::Circle;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PolyArc;
using KelLib::PolyLine;
using KelLib::Io::Shape;
using KelLib::Io::ShapeKind;

using PyPolyLine = SharedChain<PolyLine>;
using PyPolyArc = SharedChain<PolyArc>;

// A file's shape for Python: the exchange shape itself, read and written
// by the format module as it is.
struct PyShape {
  // Held by value: casting a PyShape to Python or building one from a part copies or moves the
  // whole shape.
  Shape shape;
};

// ---- plan extents in double precision --------------------------------------

struct Extents {
  // The box starts inside out, so the first Add sets all four sides without a special case: after
  // Add(3, 4) it is (3, 4, 3, 4).
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();
  // The order of the arguments matters for NaN: std::min and std::max return their first argument
  // when the comparison fails, so a NaN coordinate leaves the box as it was.
  void Add(double x, double y) noexcept {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  void Add(const Point3d& p) noexcept { Add(p.X, p.Y); }
  // (minx, miny, maxx, maxy); NaNs when nothing was added (as Shapely's
  // empty geometries).
  py::tuple Tuple() const {
    // Infinity above minus infinity is the untouched starting state; once a real x has been added,
    // minX is at most maxX. A single point gives a box of zero size, not NaNs. Shape.is_empty uses
    // the same test, so the two agree.
    if (minX > maxX) {
      const double nan = std::numeric_limits<double>::quiet_NaN();
      return py::make_tuple(nan, nan, nan, nan);
    }
    return py::make_tuple(minX, minY, maxX, maxY);
  }
};

// The arc's plan extents along the true curve: its ends and the points of
// its circle due east, north, west and south that the (clockwise) sweep
// from StartAngle reaches.
void AddArc(const Arc& a, Extents& e) {
  // The ends go in first, and for a straight segment they are the whole answer. They also cover
  // rounding below: if an end lies exactly at a quadrant point and the angle test just misses it,
  // the point is already in the box.
  e.Add(a.Point1());
  e.Add(a.Point2());
  if (!a.IsBent()) return;
  const Point3d c = a.Center();
  const double r = a.Radius();
  const double start = a.StartAngle();
  const double sweep = a.CenterAngle();
  const double quarter = KelLib::Pi / 2;
  // The quadrant points in the order of their angles, so that index q stands at q times 90
  // degrees: east, north, west, south. The angle test below depends on this order.
  const double xs[] = {c.X + r, c.X, c.X - r, c.X};
  const double ys[] = {c.Y, c.Y + r, c.Y, c.Y - r};
  for (int q = 0; q < 4; ++q) {
    // How far clockwise from the start the quadrant point lies, from 0 to below a full turn. With
    // a start at 180 degrees and a sweep of 180, north gives 90 and is added, while south gives
    // 270 and is not. fmod keeps the sign of its first argument; the two added turns keep that
    // positive for any start down to -450 degrees.
    const double behind = std::fmod(start - q * quarter + 4.0 * KelLib::Pi, 2.0 * KelLib::Pi);
    if (behind <= sweep) e.Add(xs[q], ys[q]);
  }
}

void AddChain(const PolyArc& chain, Extents& e) {
  // The vertices are added on their own, so a chain of one vertex still has extents and an empty
  // chain adds nothing.
  for (unsigned i = 0; i < chain.Length(); ++i) e.Add(chain[i]);
  // Written as i + 1 < Length() because Length() - 1 would wrap round for an empty chain if the
  // length is unsigned. Just the bent segments need more than their vertices, and AddArc adding
  // the ends again changes nothing.
  for (unsigned i = 0; i + 1 < chain.Length(); ++i)
    if (chain.IsBent(i)) AddArc(chain.ArcAt(i), e);
}

// Widens the box by a shape of any kind, calling itself for the parts of multi-geometries and
// collections. A shape without coordinates leaves the box untouched, which bounds and is_empty
// rely on.
void AddShape(const Shape& s, Extents& e) {
  switch (s.kind) {
    case ShapeKind::Point:
      // An empty point still has a point member; adding it would give the box a place the geometry
      // does not have.
      if (!s.empty) e.Add(s.point);
      break;
    // Both kinds keep their geometry in arc(); AddArc stops after the two ends when it is
    // straight.
    case ShapeKind::Line:
    case ShapeKind::Arc:
      AddArc(s.arc(), e);
      break;
    case ShapeKind::Circle: {
      const Point3d& c = s.circle().Center();
      const double r = s.circle().Radius();
      // Two opposite corners of the square around the circle are enough to set all four sides.
      e.Add(c.X - r, c.Y - r);
      e.Add(c.X + r, c.Y + r);
      break;
    }
    case ShapeKind::Chain:
      AddChain(s.chain(), e);
      break;
    case ShapeKind::Polygon:
      for (const PolyArc& ring : s.rings()) AddChain(ring, e);
      break;
    default:
      // Each part may itself be a collection, so the nesting is followed to any depth.
      for (const Shape& part : s.parts()) AddShape(part, e);
  }
}

// ---- geometry to and from the exchange shape --------------------------------

bool HasHeights(const Point3d* v, std::size_t n) {
  // False for no vertices at all. One vertex off zero is enough to mark the whole chain as having
  // heights.
  return std::any_of(v, v + n, [](const Point3d& p) { return p.Z != 0.0; });
}

// Wraps a chain for the writers. The flag hasZ is worked out from the coordinates, so a chain
// lying wholly at height 0 counts as flat; a Shape passed through ToShape keeps the flag it
// already has.
Shape ChainShape(const PolyArc& chain) {
  Shape s;
  s.kind = ShapeKind::Chain;
  s.hasZ = HasHeights(chain.Data(), chain.Length());
  s.chain() = chain;
  return s;
}

Shape PointShape(const Point3d& p) {
  Shape s;
  s.kind = ShapeKind::Point;
  s.hasZ = p.Z != 0.0;
  s.point = p;
  return s;
}

Shape ArcShape(const Arc& a) {
  Shape s;
  // A straight Arc is stored as a Line, so Shape(arc).geometry gives back a Line when the arc has
  // no bend.
  s.kind = a.IsBent() ? ShapeKind::Arc : ShapeKind::Line;
  s.hasZ = a.Z1 != 0.0 || a.Z2 != 0.0;
  s.arc() = a;
  return s;
}

Shape CircleShape(const Circle& c) {
  Shape s;
  s.kind = ShapeKind::Circle;
  s.hasZ = c.Center().Z != 0.0;
  s.circle() = c;
  return s;
}

// Any geometry of the module as an exchange shape; TypeError otherwise.
Shape ToShape(py::handle obj) {
  // Conversion for the properties, the writers and the Shape constructor. A Shape comes through as
  // a copy with its layer, attributes and hasZ; the other classes get a new shape. Arc is asked
  // for before Line because it derives from Line, and a Line taken from it would be straight.
  if (py::isinstance<PyShape>(obj)) return obj.cast<const PyShape&>().shape;
  if (py::isinstance<Point3d>(obj)) return PointShape(obj.cast<Point3d>());
  if (py::isinstance<Arc>(obj)) return ArcShape(obj.cast<Arc>());
  // The exchange shape has one slot for segments and arcs, so a Line goes in as an Arc of zero
  // bend, which ArcShape then marks as a Line.
  if (py::isinstance<Line>(obj)) return ArcShape(Arc(0.0, obj.cast<Line>()));
  if (py::isinstance<Circle>(obj)) return CircleShape(obj.cast<Circle>());
  // Chains are held as PolyArc whatever their class; ChainObject turns one without curves back
  // into a PolyLine on the way out.
  if (py::isinstance<PyPolyLine>(obj)) return ChainShape(PolyArc(obj.cast<const PyPolyLine&>().Get()));
  if (py::isinstance<PyPolyArc>(obj)) return ChainShape(obj.cast<const PyPolyArc&>().Get());
  // RegionOf gives a null pointer for anything that is not a Region, which leads on to the
  // TypeError.
  if (const KelLib::Region* region = RegionOf(obj)) return KelLib::Io::ToShape(*region);
  throw py::type_error("expected a kellib geometry, Region or Shape, not " +
                       py::str(py::type::handle_of(obj).attr("__name__")).cast<std::string>());
}

// A chain as PolyLine when it has no curves, else as PolyArc.
py::object ChainObject(const PolyArc& chain) {
  // The class follows the content, not the source: a PolyArc whose segments are all straight comes
  // back from a Shape as a PolyLine.
  if (!chain.HasCurves()) return py::cast(PyPolyLine(PolyLine(chain)));
  return py::cast(PyPolyArc(PolyArc(chain)));
}

// The geometry of a shape as the module's own class, or None where none
// stands for it (an empty point, a polygon with holes, multi-geometries and
// collections: see Shape.rings and Shape.parts). A polygon without holes is
// its outline, a closed chain.
py::object GeometryOf(const Shape& s) {
  // The objects are made from copies, so changing the geometry that Shape.geometry returned does
  // not change the Shape. Result and Shape.geometry both use this, and None is their sign that no
  // single class fits.
  switch (s.kind) {
    case ShapeKind::Point:
      return s.empty ? py::none() : py::cast(s.point);
    case ShapeKind::Line:
      // A Line of its own: cast from the Arc's base, pybind11 would take the
      // object for the Arc it is (a copy of the wrong size).
      return py::cast(Line(s.arc().Point1(), s.arc().Point2()));
    case ShapeKind::Arc:
      return py::cast(s.arc());
    case ShapeKind::Circle:
      return py::cast(s.circle());
    case ShapeKind::Chain:
      return ChainObject(s.chain());
    case ShapeKind::Polygon:
      // Exactly one ring is required: with holes the outline alone would misstate the area, and a
      // polygon without rings has no outline to give.
      if (s.rings().size() == 1) return ChainObject(s.rings()[0]);
      return py::none();
    default:
      return py::none();
  }
}

// What from_wkt / from_wkb return: the geometry when one class stands for
// it, else the Shape.
py::object Result(Shape&& s) {
  // GeometryOf reads the shape first, and it is moved from only when no class fits. So an empty
  // point comes back as a Shape, while a polygon with one ring comes back as a chain.
  py::object g = GeometryOf(s);
  if (!g.is_none()) return g;
  return py::cast(PyShape{std::move(s)});
}

KelLib::Io::Drawing DrawingOf(py::handle shapes) {
  KelLib::Io::Drawing d;
  // Decides between one geometry and a collection of them. Chains, points and Regions are named
  // here so that they are taken whole even if Python can iterate them; a PolyLine would otherwise
  // be written vertex by vertex. An object that cannot be iterated also goes to ToShape, which
  // converts it or raises the TypeError.
  if (py::isinstance<PyShape>(shapes) || !py::isinstance<py::iterable>(shapes) ||
      py::isinstance<PyPolyLine>(shapes) || py::isinstance<PyPolyArc>(shapes) ||
      py::isinstance<Point3d>(shapes) || RegionOf(shapes) != nullptr) {
    d.shapes.push_back(ToShape(shapes));
    return d;
  }
  // The items must be geometries themselves: a nested list or a None raises TypeError from
  // ToShape. An empty list gives a drawing without shapes.
  for (const py::handle item : py::iter(shapes)) d.shapes.push_back(ToShape(item));
  return d;
}

std::string SvgOf(py::handle shapes) { return KelLib::Io::WriteSvg(DrawingOf(shapes)); }

py::bytes WkbOf(const Shape& s) {
  const std::vector<std::uint8_t> bytes = KelLib::Io::WriteWkb(s);
  // py::bytes copies the buffer, so the vector may go at the end of this function.
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Format failures are ValueError with the module's message (where and why).
template <class F>
decltype(auto) WithFormatErrors(F&& f) {
  // decltype(auto) passes on whatever the callable returns, nothing included, so the same wrapper
  // serves the readers and WritePath. Exceptions of other types go through unchanged.
  try {
    return std::forward<F>(f)();
  } catch (const KelLib::Io::FormatError& e) {
    // This may run while the GIL is released, as in read and write. That works because
    // py::value_error is a plain C++ exception here; pybind11 makes the Python error from it after
    // unwinding has taken the GIL back.
    throw py::value_error(e.what());
  }
}

py::object FromWkt(const std::string& text) {
  return Result(WithFormatErrors([&] { return KelLib::Io::ReadWkt(text); }));
}

py::object FromWkb(const py::bytes& data) {
  const std::string_view view = data;
  // The span looks straight into the bytes object without copying; the caller's reference keeps
  // that memory alive until ReadWkb has returned.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(view.data()),
                                            view.size());
  return Result(WithFormatErrors([&] { return KelLib::Io::ReadWkb(bytes); }));
}

// Attributes from a mapping of str to str, float (or int) or bool;
// TypeError naming the key for anything else.
KelLib::Io::Attributes AttributesFrom(py::handle mapping) {
  // Takes a real dict or a subclass of it; other mapping types are refused.
  if (!PyDict_Check(mapping.ptr()))
    throw py::type_error("attributes must be a dict of str to str, float or bool");
  // Collected in a separate object, so a bad entry raises before anything is assigned: setting
  // Shape.attributes to an unsuitable dict leaves the old attributes as they were.
  KelLib::Io::Attributes out;
  for (auto [key, value] : mapping.cast<py::dict>()) {
    if (!py::isinstance<py::str>(key)) throw py::type_error("attribute keys must be str");
    const std::string k = key.cast<std::string>();
    // bool must be tested before the numbers, since Python's bool is a subclass of int and True
    // would be stored as 1.0. An int is kept as a double, so 7 is read back as 7.0.
    if (PyBool_Check(value.ptr()))
      out[k] = value.cast<bool>();
    else if (py::isinstance<py::str>(value))
      out[k] = value.cast<std::string>();
    else if (PyFloat_Check(value.ptr()) || PyLong_Check(value.ptr()))
      out[k] = value.cast<double>();
    else
      throw py::type_error("attribute " + py::repr(key).cast<std::string>() +
                           " must be str, float or bool, not " +
                           py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
  }
  return out;
}

// ---- the conventions per class ----------------------------------------------

double PlanLength(const PolyLine& line) {
  // Sums the segments between neighbouring vertices and adds no closing one. Fewer than two
  // vertices give 0.
  double sum = 0.0;
  for (unsigned i = 0; i + 1 < line.Length(); ++i) sum += line[i].DistanceToXY(line[i + 1]);
  return sum;
}

double PlanLength(const PolyArc& chain) {
  double sum = 0.0;
  for (unsigned i = 0; i + 1 < chain.Length(); ++i) sum += chain.ArcAt(i).Length();
  return sum;
}

constexpr const char* BoundsDoc =
    "(minx, miny, maxx, maxy): the plan extents in double precision (along the true arcs for "
    "curved geometry); four NaNs for an empty geometry.";
constexpr const char* WktDoc =
    "Well-known text (ISO, with Z when any height is not 0); arcs are written exactly as "
    "CIRCULARSTRING / COMPOUNDCURVE, never as chords.";
constexpr const char* WkbDoc = "Well-known binary (ISO, little-endian), as for wkt.";
constexpr const char* SvgDoc =
    "An SVG picture of the geometry (y up, fitted), which notebooks show.";

// wkt, wkb, bounds, is_empty and the picture, for a class whose objects
// convert with ToShape.
template <class T>
void AddExchange(py::module_& m, const char* name, bool (*empty)(const T&)) {
  // Fetches a class that is already in the module and adds to it, so the class must be bound
  // first. Nothing checks that the name belongs to T; a wrong pair would put the properties on
  // another class.
  auto cls = py::reinterpret_borrow<py::class_<T>>(m.attr(name));
  // The getters take the Python object itself because ToShape picks the conversion by its class.
  // Nothing is cached: each access converts again, so the result follows the object's present
  // state.
  cls.def_property_readonly(
         "wkt", [](py::handle self) { return KelLib::Io::WriteWkt(ToShape(self)); }, WktDoc)
      .def_property_readonly("wkb", [](py::handle self) { return WkbOf(ToShape(self)); }, WkbDoc)
      .def_property_readonly(
          "bounds",
          [](py::handle self) {
            Extents e;
            AddShape(ToShape(self), e);
            return e.Tuple();
          },
          BoundsDoc)
      .def_property_readonly("is_empty", empty, "True for a geometry without coordinates.")
      .def("_repr_svg_", [](py::handle self) { return SvgOf(self); }, SvgDoc);
}

template <class T>
void AddMeasures(py::module_& m, const char* name, double (*area)(const T&),
                 double (*length)(const T&), const char* areaDoc, const char* lengthDoc) {
  // Like AddExchange, this extends a class bound earlier. T cannot be deduced from lambdas, so the
  // callers spell it out, and the lambdas then convert to the function pointers because they
  // capture nothing.
  auto cls = py::reinterpret_borrow<py::class_<T>>(m.attr(name));
  cls.def_property_readonly("area", area, areaDoc).def_property_readonly("length", length, lengthDoc);
}

template <class T>
bool Never(const T&) {
  // For the classes with fixed coordinates, which have no empty state; an empty point read from a
  // file stays a Shape.
  return false;
}

void BindShape(py::module_& m) {
  py::class_<PyShape>(
      m, "Shape",
      "One geometry of a file with its layer and attributes (what read returns and write "
      "takes). `geometry` is the module's own object for it (Point3d, Line, Arc, Circle, "
      "PolyLine, PolyArc; a polygon without holes is its closed outline) or None where none "
      "stands for it: then `rings` (a polygon's outline and holes) or `parts` (multi-geometries "
      "and collections) hold it.")
      .def(py::init([](py::handle geometry, std::string layer, py::object attributes) {
             PyShape s{ToShape(geometry)};
             s.shape.layer = std::move(layer);
             // None leaves the attributes as ToShape gave them, whereas an empty dict clears them.
             if (!attributes.is_none()) s.shape.attributes() = AttributesFrom(attributes);
             return s;
           }),
           py::arg("geometry"), py::arg("layer") = "", py::arg("attributes") = py::none(),
           "From a geometry of this module (or another Shape; a Region becomes a POLYGON, or a "
           "MULTIPOLYGON for several polygons), a layer name and attributes (a dict of str to "
           "str, float or bool).")
      .def_property_readonly(
          "kind", [](const PyShape& s) { return std::string(KelLib::Io::KindName(s.shape.kind)); },
          "The kind of geometry: POINT, LINE, ARC, CIRCLE, CHAIN, POLYGON, MULTIPOINT, "
          "MULTICHAIN, MULTIPOLYGON or COLLECTION.")
      .def_property_readonly(
          "geometry", [](const PyShape& s) { return GeometryOf(s.shape); },
          "The geometry as this module's object, or None (see the class notes).")
      .def_property_readonly(
          "rings",
          [](const PyShape& s) {
            py::list out;
            for (const PolyArc& ring : s.shape.rings()) out.append(ChainObject(ring));
            return out;
          },
          "A polygon's rings, outline first, as closed PolyLine or PolyArc (empty for other "
          "kinds).")
      .def_property_readonly(
          "parts",
          [](const PyShape& s) {
            py::list out;
            // Each part is copied into a PyShape of its own, so setting the layer of a part does
            // not change the shape it came from.
            for (const Shape& part : s.shape.parts()) out.append(py::cast(PyShape{part}));
            return out;
          },
          "The parts of a multi-geometry or collection, as Shape (empty for other kinds).")
      .def_property(
          "layer", [](const PyShape& s) { return s.shape.layer; },
          [](PyShape& s, std::string layer) { s.shape.layer = std::move(layer); },
          "The layer name (\"\" where the format has none).")
      .def_property(
          "attributes", [](const PyShape& s) { return py::cast(s.shape.attributes()); },
          [](PyShape& s, py::handle a) { s.shape.attributes() = AttributesFrom(a); },
          "The attributes as a new dict of str to str, float or bool; assign a dict to change "
          "them.")
      .def_property_readonly(
          "has_z", [](const PyShape& s) { return s.shape.hasZ; },
          "The source carried heights (and writers write them).")
      .def("__eq__", EqualOp<PyShape>([](const PyShape& a, const PyShape& b) {
             // Geometry is compared through its written text, so two shapes are equal when
             // WriteWkt prints them alike and their layers and attributes match.
             return KelLib::Io::WriteWkt(a.shape) == KelLib::Io::WriteWkt(b.shape) &&
                    a.shape.layer == b.shape.layer && a.shape.attributes() == b.shape.attributes();
           }),
           py::is_operator())
      .def("__repr__",
           [](const PyShape& s) {
             std::string text = "Shape(" + KelLib::Io::WriteWkt(s.shape);
             // py::repr quotes and escapes the name, so a layer containing a quote still prints
             // readably. An empty layer is left out.
             if (!s.shape.layer.empty()) text += ", layer=" + py::repr(py::str(s.shape.layer)).cast<std::string>();
             return text + ")";
           })
      .def(py::pickle(
          [](const PyShape& s) {
            // The order of these five values is the format that the function below reads by
            // position; a change here has to be made there too, and it ends the reading of older
            // pickles.
            return py::make_tuple(WkbOf(s.shape), s.shape.layer, py::cast(s.shape.attributes()),
                                  static_cast<int>(s.shape.kind), s.shape.hasZ);
          },
          [](const py::tuple& t) {
            if (t.size() != 5) throw py::value_error("Shape state has 5 values");
            // A std::string serves as a byte buffer here: it carries its length, so zero bytes
            // inside the data do no harm.
            const std::string bytes = t[0].cast<std::string>();
            PyShape s{WithFormatErrors([&] {
              return KelLib::Io::ReadWkb(std::span<const std::uint8_t>(
                  reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            })};
            s.shape.layer = t[1].cast<std::string>();
            s.shape.attributes() = AttributesFrom(t[2]);
            // Set after ReadWkb, so the stored flag replaces the one the reader worked out.
            s.shape.hasZ = t[4].cast<bool>();
            // The binary form has no single segment or arc: they come back
            // as two-vertex chains and take their own kind again.
            const int kind = t[3].cast<int>();
            // The stored number is turned into a ShapeKind only after it has matched Line or Arc,
            // and only for a chain of two vertices. In all other cases the kind that ReadWkb found
            // stands.
            if ((kind == static_cast<int>(ShapeKind::Line) || kind == static_cast<int>(ShapeKind::Arc)) &&
                s.shape.kind == ShapeKind::Chain && s.shape.chain().Length() == 2) {
              // The arc has to be taken out before the chain is cleared below. ArcAt(0) is the one
              // segment between the two vertices, with its bend if it has one.
              s.shape.arc() = s.shape.chain().ArcAt(0);
              s.shape.kind = static_cast<ShapeKind>(kind);
              s.shape.chain() = PolyArc();
            }
            return s;
          }));
  // Emptiness is judged by the extents, so a collection holding nothing but empty points is empty
  // as well, and bounds gives NaNs for just these shapes.
  AddExchange<PyShape>(m, "Shape", [](const PyShape& s) {
    Extents e;
    AddShape(s.shape, e);
    return e.minX > e.maxX;
  });
}

}  // namespace

// Order matters: the geometry classes must be in the module before this is called, because
// AddExchange and AddMeasures look them up by name. BindShape comes first and adds the exchange
// properties to Shape itself.
void BindFormats(py::module_& m) {
  BindShape(m);
  AddExchange<Point3d>(m, "Point3d", &Never<Point3d>);
  AddExchange<Line>(m, "Line", &Never<Line>);
  AddExchange<Arc>(m, "Arc", &Never<Arc>);
  AddExchange<Circle>(m, "Circle", &Never<Circle>);
  // A chain is empty only without vertices; a single vertex already gives it bounds.
  AddExchange<PyPolyLine>(m, "PolyLine", [](const PyPolyLine& c) { return c.Get().Length() == 0; });
  AddExchange<PyPolyArc>(m, "PolyArc", [](const PyPolyArc& c) { return c.Get().Length() == 0; });

  AddMeasures<Point3d>(
      m, "Point3d", [](const Point3d&) { return 0.0; }, [](const Point3d&) { return 0.0; },
      "0.0 (a point has no area).", "0.0 (a point has no length).");
  AddMeasures<Line>(
      m, "Line", [](const Line&) { return 0.0; }, [](const Line& l) { return l.Length2d(); },
      "0.0 (a segment has no area).", "Plan length (geom_length() is the 3-D one).");
  AddMeasures<Arc>(
      m, "Arc", [](const Arc& a) { return a.Area(); }, [](const Arc& a) { return a.Length(); },
      "The plan area between the arc and its chord (never negative).",
      "Plan length along the arc (the plan chord when straight).");
  AddMeasures<Circle>(
      m, "Circle", [](const Circle& c) { return c.Area(); },
      [](const Circle& c) { return c.Circumference(); }, "Plan area, pi r^2.",
      "The circumference, 2 pi r (as Shapely's length of a polygon is its perimeter).");
  // Area closes the chain but length does not: (0, 0), (3, 0), (3, 4) has area 6 and length 7, not
  // 12.
  AddMeasures<PyPolyLine>(
      m, "PolyLine", [](const PyPolyLine& c) { return c.Get().Area(); },
      [](const PyPolyLine& c) { return PlanLength(c.Get()); },
      "Plan area of the outline, never negative (the chain is read as closed; "
      "goes_clockwise() gives the orientation).",
      "Plan length along the chain (geom_length() is the 3-D one).");
  AddMeasures<PyPolyArc>(
      m, "PolyArc", [](const PyPolyArc& c) { return c.Get().Area(); },
      [](const PyPolyArc& c) { return PlanLength(c.Get()); },
      "Plan area enclosed with the arcs, never negative (signed_area() has the sign).",
      "Plan length along the arcs (geom_length() is the length along the path in 3-D).");

  m.def("from_wkt", &FromWkt, py::arg("text"),
        "The geometry of a well-known text (POINT, LINESTRING, POLYGON, CIRCULARSTRING, "
        "COMPOUNDCURVE, CURVEPOLYGON, multi-geometries, GEOMETRYCOLLECTION; Z optional): a "
        "Point3d, Line, Arc, PolyLine or PolyArc where one stands for it, else a Shape. "
        "ValueError (with the byte offset) for malformed text, measures (M) or coordinates "
        "that are not finite.");
  m.def("from_wkb", &FromWkb, py::arg("data"),
        "As from_wkt, from well-known binary (ISO or PostGIS-extended, either byte order).");
  m.def(
      "read",
      [](const std::string& path) {
        // Declared outside the block, since the shapes are turned into Python objects after the
        // GIL is back.
        KelLib::Io::Drawing d;
        {
          // Reading and parsing use no Python objects, so other threads can run during a long
          // file. An error leaves through this block and regains the GIL on its way.
          py::gil_scoped_release release;
          d = WithFormatErrors([&] { return KelLib::Io::ReadPath(path); });
        }
        py::list out;
        // Each shape is moved out instead of copied; d is not used again.
        for (Shape& s : d.shapes) out.append(py::cast(PyShape{std::move(s)}));
        // The Drawing class comes from the kellib package and is looked up at each call, so the
        // package has to be importable by the first read and not when this module loads.
        return py::module_::import("kellib").attr("Drawing")(out);
      },
      py::arg("path"),
      "The shapes of a file as a Drawing (a list of Shape with layers and attributes"
      "), by its extension: .dxf, .wkt (one geometry per line), .wkb, .geojson / .json, .xml / "
      ".landxml. "
      "ValueError saying where and why for a malformed file or an unknown extension; OSError "
      "subclasses are not used: a file that cannot be opened is a ValueError too.");
  m.def(
      "write",
      [](py::handle drawing, const std::string& path) {
        // Everything is converted while the GIL is held and before WritePath starts, so an
        // unsuitable item raises TypeError before writing has begun. After that the drawing is C++
        // data and the GIL can go.
        const KelLib::Io::Drawing d = DrawingOf(drawing);
        py::gil_scoped_release release;
        WithFormatErrors([&] { KelLib::Io::WritePath(d, path); });
      },
      py::arg("drawing"), py::arg("path"),
      "Writes shapes (a list of Shape, geometries or Region, or one of them) to a file in the format "
      "of its extension (as read, plus .svg). ValueError for an unknown extension or a "
      "geometry the format cannot hold.");
  // The same function stands behind _repr_svg_, so a single geometry gives the same picture either
  // way.
  m.def("to_svg", &SvgOf, py::arg("drawing"),
        "An SVG picture of shapes (a list of Shape, geometries or Region, or one): one colour per "
        "layer, polygons filled, y up. Notebooks show a geometry's _repr_svg_ directly.");
}

}  // namespace kellib_python
