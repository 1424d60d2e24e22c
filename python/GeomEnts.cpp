// Point3d, Line, BoundingBox and the result enumerations.
#include "Chains.h"
#include "Support.h"

#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>

#include <pybind11/operators.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace kellib_python {

using KelLib::Arc;
using KelLib::BoundingBox;
using KelLib::Circle;
using KelLib::Line;
using KelLib::LineSide;
using KelLib::Point3d;
using KelLib::PointContainment;

namespace {

// The result enumerations are Python IntEnum classes (members are ints:
// they compare with the int8 codes of the vectorised queries and with
// plain numbers); the casters of Support.h convert the native values.
py::object IntEnum(py::module_& m, const char* name, const char* doc,
                   std::initializer_list<std::pair<const char*, int>> members) {
  // Python's functional form IntEnum(name, items) takes the members as a list of (name, value)
  // tuples, and the order of that list becomes the iteration order of the class.
  py::list items;
  for (const auto& [key, value] : members) items.append(py::make_tuple(key, value));
  py::object cls = py::module_::import("enum").attr("IntEnum")(name, items);
  // A class made through the functional form guesses its module from the calling Python frame,
  // which is not this extension. Module and qualified name are therefore set by hand; pickle finds
  // a member's class by exactly these two, so they must match the place where the class is stored
  // in the module.
  cls.attr("__module__") = m.attr("__name__");
  cls.attr("__qualname__") = name;
  cls.attr("__doc__") = doc;
  m.attr(name) = cls;
  return cls;
}

// The member numbers are written out here and not taken from the native enumerations. A change of
// the values in KelLib::PointContainment or KelLib::LineSide has to be repeated here, otherwise
// comparisons with the native codes give wrong answers.
void BindEnums(py::module_& m) {
  const py::object containment = IntEnum(
      m, "PointContainment",
      "Result of containment and crossing tests (an IntEnum; the numbers are those of the "
      "native core and of the int8 codes that contains returns).",
      {{"Outside", 0},
       {"Inside", 1},
       {"OnBoundary", 2},
       {"PartlyContained", 3},
       {"OutsideAndOnBoundary", 4},
       {"InsideAndOnBoundary", 5}});
  const py::object side =
      IntEnum(m, "LineSide",
              "Plan side of a point seen along the direction of travel (an IntEnum: LEFT -1, "
              "ONLINE 0, RIGHT 1).",
              {{"LEFT", -1}, {"ONLINE", 0}, {"RIGHT", 1}});
  // Both arguments are plain py::object, so swapping them would still compile; the containment
  // class goes first, the side class second.
  SetEnumTypes(containment, side);
}

// Binds the point type on which the other shapes build. One overload of rotate_about_axis takes a
// Line although Line is bound later; this works because pybind11 looks argument types up when the
// function is called, not when it is registered.
void BindPoint3d(py::module_& m) {
  py::class_<Point3d>(m, "Point3d",
                      "A point (or 3-D vector) of three doubles. Equality is tolerant: every "
                      "coordinate within 0.0001 (strictly); unequal points order by their exact "
                      "(X, Y, Z). Not hashable, because tolerant equality is not transitive.")
      .def(py::init<>())
      .def(py::init<double, double, double>(), py::arg("x"), py::arg("y"), py::arg("z") = 0.0)
      .def(py::init([](const py::tuple& t) {
             // The size is tested before the elements are read, so (1, 2, 3, 4) is refused rather
             // than cut short. This constructor also serves the implicit conversion registered at
             // the end of the function. There pybind11 swallows the ValueError and treats the
             // argument as not matching, so a wrong tuple passed to some other function shows up
             // as a TypeError.
             if (t.size() != 2 && t.size() != 3)
               throw py::value_error("a point is 2 or 3 numbers");
             // A missing third number means height 0: (3, 4) becomes (3, 4, 0). The conditional
             // keeps t[2] from being read on a tuple of two.
             return Point3d(t[0].cast<double>(), t[1].cast<double>(),
                            t.size() == 3 ? t[2].cast<double>() : 0.0);
           }),
           py::arg("xyz"), "From a tuple (x, y) or (x, y, z).")
      .def_static(
          "polar",
          [](const Point3d& base, double length, double angle_xy, double angle_z) {
            // Length comes before angle here, whereas Line.polar takes the angle first. All of
            // them are doubles, so a mix-up compiles and runs without complaint.
            return Point3d(base, length, angle_xy, angle_z);
          },
          py::arg("base"), py::arg("length"), py::arg("angle_xy"), py::arg("angle_z") = 0.0,
          "The point at `length` from `base` in the plan direction `angle_xy`, raised by the "
          "elevation angle `angle_z`.")
      .def_readwrite("x", &Point3d::X,
          "Easting (plan X), in the data's length unit.")
      .def_readwrite("y", &Point3d::Y,
          "Northing (plan Y), in the data's length unit.")
      .def_readwrite("z", &Point3d::Z,
          "Height; plan operations ignore it.")
      .def("__len__", [](const Point3d&) { return 3; })
      .def("__getitem__",
           [](const Point3d& p, Index i) {
             // The signed index goes through CheckedIndex with the size 3 before the cast. Casting
             // first would turn -1 into a huge unsigned number (4294967295 with 32 bits).
             return p[static_cast<unsigned>(CheckedIndex(i, 3, "Point3d"))];
           })
      .def("__setitem__",
           [](Point3d& p, Index i, double v) {
             p[static_cast<unsigned>(CheckedIndex(i, 3, "Point3d"))] = v;
           })
      .def("__iter__",
           [](const Point3d& p) { return py::iter(py::make_tuple(p.X, p.Y, p.Z)); })
      .def(py::self + py::self)
      .def(py::self - py::self)
      .def(py::self * double())
      .def("__rmul__", [](const Point3d& p, double s) { return p * s; })
      .def(py::self == py::self)
      .def(py::self != py::self)
      .def(py::self < py::self)
      .def(py::self > py::self)
      .def(py::self <= py::self)
      .def(py::self >= py::self)
      .def("distance_to", &Point3d::DistanceTo, py::arg("pt"), "3-D distance.")
      .def("distance_to_xy", &Point3d::DistanceToXY, py::arg("pt"), "Plan distance.")
      .def(
          "angle", [](const Point3d& p, const Point3d& pt) { return p.Angle(pt); }, py::arg("pt"),
          "Plan direction towards `pt` in (-pi, pi]; 6.283185307179585 (no direction) when the "
          "points are equal.")
      .def(
          "angle",
          [](const Point3d& p, const Point3d& pt, const Point3d& center) {
            return p.Angle(pt, center);
          },
          py::arg("pt"), py::arg("center"),
          "Counterclockwise angle turned here from the direction towards `pt` to the "
          "direction towards `center`.")
      .def("angle_z", &Point3d::AngleZ, py::arg("pt"),
           "Elevation of the direction towards `pt`; 6.283185307179585 when equal.")
      .def("is_zero", &Point3d::IsZero, "Every coordinate below 1e-10 in magnitude.")
      .def("normalize", &Point3d::Normalize,
           "Divides by the length in place (a zero vector gives NaN).")
      .def("normalized", &Point3d::Normalized, "A unit copy; a zero vector is returned as is.")
      .def(
          "rotate",
          [](Point3d& p, double angle_xy, const Point3d& base, double angle_z) {
            // The native call wants the base first, while Python has the angle first so that base
            // and tilt can be left out. With the default base the rotation is about the origin: a
            // quarter turn takes (1, 0, 0) to (0, 1, 0), up to rounding.
            p.Rotate(base, angle_xy, angle_z);
          },
          py::arg("angle_xy"), py::arg("base") = Point3d(), py::arg("angle_z") = 0.0,
          "Plan rotation by `angle_xy` about the vertical through `base`, with a tilt by "
          "`angle_z` (in place).")
      .def(
          "rotate_about_axis",
          [](Point3d& p, const Point3d& axis, double theta) { p.RotateAboutAxis(axis, theta); },
          py::arg("axis"), py::arg("theta"),
          "Right-handed rotation about the axis through the origin along `axis` (in place).")
      .def(
          "rotate_about_axis",
          [](Point3d& p, const Line& axis, double theta) { p.RotateAboutAxis(axis, theta); },
          py::arg("axis"), py::arg("theta"),
          "Right-handed rotation about the line `axis` (through its point1).")
      .def("__copy__", [](const Point3d& p) { return p; })
      .def("__deepcopy__", [](const Point3d& p, py::dict) { return p; })
      .def("__repr__", &PointRepr)
      .def(py::pickle([](const Point3d& p) { return py::make_tuple(p.X, p.Y, p.Z); },
                      [](const py::tuple& t) {
                        // Unlike the tuple constructor, the pickled state has no short form: it
                        // holds the three coordinates that the first lambda wrote, as full
                        // doubles, so a round trip restores the exact values and not just
                        // tolerantly equal ones.
                        if (t.size() != 3) throw py::value_error("Point3d state has 3 values");
                        return Point3d(t[0].cast<double>(), t[1].cast<double>(),
                                       t[2].cast<double>());
                      }))
      .def_property_readonly(
          "__geo_interface__",
          [](const Point3d& p) {
            // The dictionary is built anew on every access, so a caller may change it without
            // touching the point.
            py::dict d;
            d["type"] = "Point";
            d["coordinates"] = GeoCoords(p);
            return d;
          })
      .def_static(
          "from_geo",
          [](py::handle obj) {
            std::string type;
            // GeoMapping returns the mapping and fills `type` through its second argument, so
            // `type` has a meaning only after this call. The type is compared before the
            // coordinates are read, because the nesting of the coordinates depends on it.
            py::dict d = GeoMapping(obj, type);
            if (type != "Point") throw py::value_error("expected a Point, got " + type);
            return GeoPosition(d["coordinates"]);
          },
          py::arg("obj"), "From a GeoJSON Point or an object with that __geo_interface__.");
  // Any sequence of 2 or 3 numbers converts where a point is expected.
  py::implicitly_convertible<py::tuple, Point3d>();
}

// Exact comparison, in contrast to the tolerant equality of points, lines, arcs and circles. Both
// sides hold floats, so two boxes built from the Python number 0.1 are equal even though the
// stored bound differs from 0.1. A NaN bound makes a box unequal even to itself.
bool SameBox(const BoundingBox& a, const BoundingBox& b) {
  return a.MinX == b.MinX && a.MaxX == b.MaxX && a.MinY == b.MinY && a.MaxY == b.MaxY &&
         a.MinZ == b.MinZ && a.MaxZ == b.MaxZ;
}

// The centres are compared with the tolerant equality of Point3d, which includes the height: two
// circles with the same plan outline at heights 0 and 1 are different. Radii 2 and 2.00005 count
// as equal, 2 and 2.001 do not. As with points, this equality is not transitive.
bool SameCircle(const Circle& a, const Circle& b) {
  return a.Center() == b.Center() &&
         std::fabs(a.Radius() - b.Radius()) < KelLib::CoincidenceTolerance;
}

// Passes the three coordinates through Finite for its check alone and drops the returned values.
// All three go under the same name, that of the whole argument.
void CheckFinitePoint(const Point3d& p, const char* name) {
  Finite(p.X, name);
  Finite(p.Y, name);
  Finite(p.Z, name);
}

void BindBoundingBox(py::module_& m) {
  py::class_<BoundingBox>(m, "BoundingBox",
                          "Axis-aligned box in single precision, as segments report it.")
      .def(py::init<>(),
          "An empty box (BoundingBox()) or one from its six bounds. The bounds are single "
          "precision (float32), as the native box keeps them: use a geometry's bounds for "
          "double precision.")
      .def(py::init<double, double, double, double, double, double>(), py::arg("min_x"),
           py::arg("max_x"), py::arg("min_y"), py::arg("max_y"), py::arg("min_z"),
           py::arg("max_z"))
      .def_readwrite("min_x", &BoundingBox::MinX,
          "Smallest X (single precision).")
      .def_readwrite("max_x", &BoundingBox::MaxX,
          "Largest X (single precision).")
      .def_readwrite("min_y", &BoundingBox::MinY,
          "Smallest Y (single precision).")
      .def_readwrite("max_y", &BoundingBox::MaxY,
          "Largest Y (single precision).")
      .def_readwrite("min_z", &BoundingBox::MinZ,
          "Smallest Z (single precision).")
      .def_readwrite("max_z", &BoundingBox::MaxZ,
          "Largest Z (single precision).")
      .def("make_empty", &BoundingBox::MakeEmpty,
          "Makes the box empty (min above max), ready to be extended.")
      .def("extend", &BoundingBox::Extend, py::arg("pt"),
          "Grows the box to take in the point (in place).")
      .def("union", &BoundingBox::Union, py::arg("other"),
          "Grows the box to take in the other box (in place).")
      .def("contains_xy", &BoundingBox::ContainsXY, py::arg("pt"),
           "Plan containment with closed bounds (the point rounded to float).")
      .def("__iter__",
           [](const BoundingBox& b) {
             // Iterates over a tuple made at this moment, so later changes to the box do not reach
             // a running iteration. The order, min then max for each axis, is that of the
             // six-number constructor, so BoundingBox(*box) rebuilds the box.
             return py::iter(py::make_tuple(b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ));
           })
      .def("__eq__", EqualOp<BoundingBox>(SameBox), py::is_operator())
      .def("__ne__", NotEqualOp<BoundingBox>(SameBox), py::is_operator())
      .def(py::pickle(
          [](const BoundingBox& b) {
            return py::make_tuple(b.MinX, b.MaxX, b.MinY, b.MaxY, b.MinZ, b.MaxZ);
          },
          [](const py::tuple& t) {
            if (t.size() != 6) throw py::value_error("BoundingBox state has 6 values");
            BoundingBox b;
            // The table maps positions in the state to members and must keep the order in which
            // the state was written, min then max per axis: t[1] goes to MaxX, not to MinY.
            // Casting back to float loses nothing, because the numbers were floats before they
            // were pickled.
            float* fields[] = {&b.MinX, &b.MaxX, &b.MinY, &b.MaxY, &b.MinZ, &b.MaxZ};
            for (std::size_t i = 0; i < 6; ++i) *fields[i] = t[i].cast<float>();
            return b;
          }))
      .def("__repr__", [](const BoundingBox& b) {
        // The bounds appear in the order of the constructor arguments, so the text reads like the
        // call that would build the box.
        return "BoundingBox(" + FloatRepr(b.MinX) + ", " + FloatRepr(b.MaxX) + ", " +
               FloatRepr(b.MinY) + ", " + FloatRepr(b.MaxY) + ", " + FloatRepr(b.MinZ) + ", " +
               FloatRepr(b.MaxZ) + ")";
      });
}

// Writes the two ends in the form of the two-point constructor. Arc needs its own version, because
// this one would leave out the curvature.
std::string LineRepr(const Line& l) {
  return "Line(" + PointRepr(l.Point1()) + ", " + PointRepr(l.Point2()) + ")";
}

// Binds the segment, which is also the Python base class of Arc. The methods registered here are
// therefore reachable on an arc as well, unless BindArc registers the same name again.
void BindLine(py::module_& m) {
  py::class_<Line>(m, "Line",
                   "The directed segment from point1 to point2. Plan operations (names ending "
                   "in _2d, side and distance tests) use X and Y only.")
      .def(py::init<>(),
          "Line() is the zero segment at the origin; Line(p1, p2) from two points (a tuple of 2 "
          "or 3 numbers serves as a point); Line(x1, y1, z1, x2, y2, z2) from six numbers.")
      .def(py::init<const Point3d&, const Point3d&>(), py::arg("p1"), py::arg("p2"))
      .def(py::init<double, double, double, double, double, double>(), py::arg("x1"),
           py::arg("y1"), py::arg("z1"), py::arg("x2"), py::arg("y2"), py::arg("z2"))
      .def_static(
          "polar",
          [](const Point3d& p1, double angle_xy, double length, double angle_z) {
            // The native constructor takes the angle before the length, the reverse of
            // Point3d.polar; the compiler cannot catch a swap of the two doubles.
            return Line(p1, angle_xy, length, angle_z);
          },
          py::arg("p1"), py::arg("angle_xy"), py::arg("length"), py::arg("angle_z") = 0.0,
          "From p1 by `length` in the plan direction `angle_xy`, raised by `angle_z`.")
      .def_readwrite("x1", &Line::X1,
          "X of point1.")
      .def_readwrite("y1", &Line::Y1,
          "Y of point1.")
      .def_readwrite("z1", &Line::Z1,
          "Z of point1.")
      .def_readwrite("x2", &Line::X2,
          "X of point2.")
      .def_readwrite("y2", &Line::Y2,
          "Y of point2.")
      .def_readwrite("z2", &Line::Z2,
          "Z of point2.")
      .def_property("point1", &Line::Point1, &Line::SetStartPoint,
          "The start point (a copy; assign a point to move the start).")
      .def_property("point2", &Line::Point2, &Line::SetEndPoint,
          "The end point (a copy; assign a point to move the end).")
      .def("move", &Line::Move, py::arg("m"), "Adds the vector m to both ends.")
      .def("geom_length", &Line::Length, "3-D length (the length property is the plan one).")
      .def("length_2d", &Line::Length2d, "Plan length (the same as the length property).")
      .def("as_vector", &Line::AsVector, "point2 - point1.")
      .def("mid_point", &Line::MidPoint,
          "The 3-D middle of the segment.")
      .def("mid_point_2d", &Line::MidPoint2d, "The plan middle at height 0.")
      .def("angle", &Line::Angle,
           "Plan direction in (-pi, pi]; 6.283185307179585 when the ends coincide in plan.")
      .def("angle_z", &Line::AngleZ, "Elevation from start to end.")
      .def("extend_at_beginning", &Line::ExtendAtBeginning, py::arg("length"),
          "Moves point1 back by `length` along the 3-D direction (a negative length shortens); "
          "a segment of zero 3-D length is left unchanged.")
      .def("extend_at_end", &Line::ExtendAtEnd, py::arg("length"),
          "Moves point2 on by `length` along the 3-D direction; a segment of zero 3-D length is "
          "left unchanged.")
      .def("extend_both_ends", &Line::ExtendBothEnds, py::arg("length"),
          "Moves both ends outwards by `length` (the segment grows by 2 * length).")
      .def(
          "rotate",
          [](Line& l, double angle_xy, const Point3d& base, double angle_z) {
            // The native order is base, plan angle, tilt. The lambda moves the base behind the
            // angle so that rotate(angle) alone turns the segment about the origin.
            l.Rotate(base, angle_xy, angle_z);
          },
          py::arg("angle_xy"), py::arg("base") = Point3d(), py::arg("angle_z") = 0.0,
          "Plan rotation of both ends by `angle_xy` radians (counterclockwise) about the "
          "vertical through `base`, with a tilt by `angle_z` (in place).")
      .def(
          "rotate_about_axis",
          [](Line& l, const Point3d& axis, double theta) { l.RotateAboutAxis(axis, theta); },
          py::arg("axis"), py::arg("theta"),
          "Right-handed rotation of both ends by `theta` radians about `axis`: a direction "
          "through the origin (a point) or a Line through its point1 (in place).")
      .def(
          "rotate_about_axis",
          [](Line& l, const Line& axis, double theta) { l.RotateAboutAxis(axis, theta); },
          py::arg("axis"), py::arg("theta"))
      .def("interpolate", &Line::Interpolate, py::arg("t"),
           "The point at parameter t, clamped to the ends.")
      .def(py::self == py::self)
      .def(py::self != py::self)
      .def("bounding_box", &Line::GetBoundingBox,
          "The box of the two ends (single precision; bounds is the double-precision plan box).")
      .def("is_parallel", &Line::IsParallel, py::arg("other"),
          "Plan slopes equal within 1e-10. A segment vertical in plan (no slope) is parallel to "
          "nothing.")
      .def(
          "side",
          [](const Line& l, const Point3d& p, bool want_on_boundary) {
            // Side returns a plain number with the values of LineSide. The cast gives it the
            // enumeration type, so that Python receives a LineSide member instead of an int.
            return static_cast<LineSide>(l.Side(p, want_on_boundary));
          },
          py::arg("pt"), py::arg("want_on_boundary") = false,
          "LineSide of the point seen along the line (plan). ONLINE within 0.0001 of the "
          "infinite line only when want_on_boundary is True; otherwise LEFT or RIGHT.")
      .def("signed_side_area", &Line::SignedSideArea, py::arg("pt"),
           "Twice the signed area of (point1, point2, pt); positive when pt is left.")
      .def(
          "distance",
          [](const Line& l, const Point3d& p) {
            // The station comes back through a pointer and is paired with the distance in one
            // tuple. It refers to the infinite line, so it can lie outside the segment: for the
            // line from (0, 0) to (10, 0) and the point (12, 3) the station is 12, beyond point2.
            double station = 0.0;
            const double d = l.Distance(p, &station);
            return py::make_tuple(d, station);
          },
          py::arg("pt"),
          "(distance, station): plan distance to the infinite line and the station of the "
          "foot point from point1.")
      .def(
          "segm_of_line_distance",
          [](const Line& l, const Point3d& p) {
            int side = 0;
            double location = 0.0;
            // The call stands in a statement of its own on purpose: it writes side and location,
            // and C++ leaves the order in which function arguments are evaluated open. Inside
            // make_tuple the cast of side could run before the call had filled it.
            const double d = l.SegmOfLineDistance(p, &side, &location);
            return py::make_tuple(d, static_cast<LineSide>(side), location);
          },
          py::arg("pt"),
          "(distance, side, location): plan distance to the segment, the side of pt and the "
          "projection parameter (0 at point1, 1 at point2).")
      .def("project", &Line::Project, py::arg("pt"), "The foot point of pt on the line.")
      .def(
          "point_on_line_2d",
          [](const Line& l, const Point3d& p, double eps) { return l.PointOnLine2d(p, eps); },
          py::arg("pt"), py::arg("epsilon") = KelLib::CoincidenceTolerance,
          "The point lies on the segment in plan, within `epsilon` (a length).")
      .def(
          "crossing_2d",
          [](const Line& l, const Line& with, bool want_boundaries) {
            // Default construction gives the point (0, 0, 0), and it is returned whatever the
            // result says. Callers have to look at the result first, since an origin in the second
            // place need not be a crossing.
            Point3d at;
            const PointContainment r = l.Crossing2d(with, at, want_boundaries);
            return py::make_tuple(r, at);
          },
          py::arg("other"), py::arg("want_boundaries") = true,
          "(result, point): the plan crossing with `other`. The point starts at (0, 0, 0); "
          "coordinates the test does not reach keep that value.")
      .def(
          "crossing_2d_z",
          [](const Line& l, const Line& with, int interpolate_from, bool want_boundaries) {
            Point3d at;
            // The height choice concerns Z; with the mean (2), heights of 10 on this line and 20
            // on the other at the crossing give 15.
            const PointContainment r = l.Crossing2dZ(with, at, interpolate_from, want_boundaries);
            return py::make_tuple(r, at);
          },
          py::arg("other"), py::arg("interpolate_from") = 0, py::arg("want_boundaries") = true,
          "As crossing_2d, with the height from this line (0), `other` (1) or their mean (2).")
      .def(
          "down_crossing_2d",
          [](const Line& l, const Point3d& from, bool want_boundaries) {
            Point3d at;
            const PointContainment r = l.DownCrossing2d(from, at, want_boundaries);
            return py::make_tuple(r, at);
          },
          py::arg("down_from"), py::arg("want_boundaries") = true,
          "(result, point): the vertical ray from `down_from` towards decreasing Y against the "
          "segment, with 0.0001 tolerances. Inside when the ray crosses it, OnBoundary (with "
          "want_boundaries) when the point lies on it; the point is where the ray meets the "
          "segment's line.")
      .def(
          "down_crossing_2d_exact",
          [](const Line& l, const Point3d& from) {
            // The output starts as a copy of the query point, not at the origin as in
            // down_crossing_2d, so coordinates that the test does not write keep those of
            // `down_from`. The copy also keeps the caller's point unchanged.
            Point3d at = from;
            const PointContainment r = l.DownCrossing2dExact(from, at);
            return py::make_tuple(r, at);
          },
          py::arg("down_from"),
          "As down_crossing_2d with exact comparisons (no tolerance).")
      .def(
          "down_crossing_2d_special",
          [](const Line& l, const Point3d& from) {
            Point3d at = from;
            // The half-open rule matters when crossings are counted along a chain. With segments
            // (0, 0)-(5, 0) and (5, 0)-(10, 0), a ray falling at X = 5 meets the shared vertex;
            // the first segment owns it as its point2 and the second does not, so the count is one
            // and not two.
            const PointContainment r = l.DownCrossing2dSpecial(from, at);
            return py::make_tuple(r, at);
          },
          py::arg("down_from"),
          "As down_crossing_2d with tolerances relative to the coordinates and a half-open rule "
          "(the segment owns point2, not point1), so a ray through a shared vertex counts once.")
      .def(
          "level_point",
          [](const Line& l, double z) {
            Point3d at;
            const PointContainment r = l.LevelPoint(z, at);
            return py::make_tuple(r, at);
          },
          py::arg("z"), "(result, point) where the segment reaches height z.")
      .def("under_line", &Line::UnderLine, py::arg("pt"),
          "The point lies strictly left of the directed infinite line (above it when the line "
          "runs towards increasing X).")
      .def("__copy__", [](const Line& l) { return l; })
      .def("__deepcopy__", [](const Line& l, py::dict) { return l; })
      .def("__repr__", &LineRepr)
      .def(py::pickle(
          [](const Line& l) { return py::make_tuple(l.X1, l.Y1, l.Z1, l.X2, l.Y2, l.Z2); },
          [](const py::tuple& t) {
            // The state has the order of the six-number constructor, x1 to z2. The ends are stored
            // as exact doubles, so a round trip does not depend on the tolerance of the equality.
            if (t.size() != 6) throw py::value_error("Line state has 6 values");
            return Line(t[0].cast<double>(), t[1].cast<double>(), t[2].cast<double>(),
                        t[3].cast<double>(), t[4].cast<double>(), t[5].cast<double>());
          }))
      .def_property_readonly("__geo_interface__",
                             [](const Line& l) {
                               py::dict d;
                               d["type"] = "LineString";
                               // A LineString needs its positions in the direction of travel, so
                               // point1 comes first; from_geo reads them back in the same order
                               // and the direction survives.
                               d["coordinates"] = py::make_tuple(GeoCoords(l.Point1()),
                                                                 GeoCoords(l.Point2()));
                               return d;
                             })
      .def_static(
          "from_geo",
          [](py::handle obj) {
            std::string type;
            py::dict d = GeoMapping(obj, type);
            // The type is tested before the positions are counted, so another geometry is reported
            // by its type and not by a misleading count.
            if (type != "LineString") throw py::value_error("expected a LineString, got " + type);
            py::sequence c = d["coordinates"].cast<py::sequence>();
            // A longer LineString is refused, because taking its first two positions would
            // silently drop the rest of the path.
            if (py::len(c) != 2)
              throw py::value_error("a Line is a LineString of exactly 2 positions");
            return Line(GeoPosition(c[0]), GeoPosition(c[1]));
          },
          py::arg("obj"), "From a two-position GeoJSON LineString.");
}

// Default chord sagitta of the stroked arcs and circles in
// __geo_interface__ (1 mm for metre coordinates).
constexpr double DefaultGeoSagitta = 0.001;

// Shared gate for the chord bound, returning the value so that it can stand inside an argument
// list. The negated test catches NaN along with zero and negative numbers, because every
// comparison with NaN is false; infinity passes that test and needs the second one.
double CheckedSagitta(double sagitta) {
  if (!(sagitta > 0.0) || !std::isfinite(sagitta))
    throw py::value_error("the sagitta of the stroke must be a positive number");
  return sagitta;
}

// The central angle of one chord whose sagitta is `sagitta` on radius r,
// at most a quarter turn.
double StrokeAngle(double r, double sagitta) {
  // When the permitted sagitta reaches the radius, a quarter turn is always within the bound,
  // since its own sagitta is only about 0.293 r. Returning early also keeps the argument of acos
  // in range: with a sagitta above 2 r it would fall below -1 and give NaN. A NaN radius ends up
  // here too.
  if (!(sagitta < r)) return KelLib::Pi / 2;
  // A chord with central angle a on radius r has the sagitta r (1 - cos(a / 2)); this is that
  // formula solved for a. Radius 10 and sagitta 0.001 give 2 acos(0.9999), about 0.0283 radians.
  // The quarter-turn cap takes over once the sagitta exceeds about 0.293 r.
  return std::min(2.0 * std::acos(1.0 - sagitta / r), KelLib::Pi / 2);
}

// The allocation-free crossing of two shapes (at most two points), as a
// (k, 3) array.
template <class Shape, class Other>
py::array_t<double> Crossings(const Shape& shape, const Other& other) {
  // Fixed room for the two points that such a pair can have at most. Crossing fills the array from
  // the front and returns how many entries are valid; the others stay at the origin and must not
  // be read.
  Point3d points[2];
  const int count = shape.Crossing(other, points);
  // Without a crossing the count is 0 and the result is an array with no rows, so callers can loop
  // over it without a special case.
  return PointsArray(points, static_cast<std::size_t>(count));
}

// The casts select the equality of Line for the chords; the curvatures are then compared
// separately. Direction and sign both count: over the same chord, curvature 2 equals 2.00005 but
// not -2, and an arc differs from the one with its ends exchanged. BindArc registers this as its
// own operator, since the inherited one would ignore the curvature.
bool SameArc(const Arc& a, const Arc& b) {
  return static_cast<const Line&>(a) == static_cast<const Line&>(b) &&
         std::fabs(a.Curvature() - b.Curvature()) < KelLib::CoincidenceTolerance;
}

// Adds the signed sagitta to the two ends, in the order of the constructor Arc(p1, p2, curvature).
std::string ArcRepr(const Arc& a) {
  return "Arc(" + PointRepr(a.Point1()) + ", " + PointRepr(a.Point2()) + ", " +
         FloatRepr(a.Curvature()) + ")";
}

// Builds the GeoJSON form for both the __geo_interface__ property and geo_interface(sagitta).
// StrokeArc appends to the chain it is given, hence the empty one here.
py::dict ArcGeo(const Arc& a, double sagitta) {
  KelLib::PolyLine chords(0);
  StrokeArc(a, sagitta, chords);
  py::dict d;
  d["type"] = "LineString";
  // Data() points into the local chain, so the Python list has to be finished while `chords` is
  // still alive, as it is here.
  d["coordinates"] = GeoCoordList(chords.Data(), chords.Length());
  return d;
}

void BindArc(py::module_& m) {
  // Naming Line as the base makes an Arc acceptable wherever a Line is expected, in Python as in
  // C++. This is why names such as side, bounding_box, interpolate and __repr__ are registered
  // again below: otherwise the versions of Line would answer for the chord.
  py::class_<Arc, Line>(
      m, "Arc",
      "A circular arc over a chord (point1 to point2) with a signed curvature: the sagitta, "
      "positive when the arc bows to the left of the chord. Line members that Arc does not "
      "redefine act on the chord. Equality: equal chords and curvatures within 0.0001.")
      .def(py::init<>(),
          "Arc() is a zero arc; Arc(p1, p2, curvature) and Arc(chord, curvature) from the chord "
          "and the signed sagitta (positive bows left of the chord). ValueError for a curvature "
          "that is not finite.")
      .def(py::init([](const Point3d& p1, const Point3d& p2, double curvature) {
             // The native constructor wants the curvature first and the chord second. Finite runs
             // on the number before the arc is made, so NaN or infinity never gets into it by this
             // route.
             return Arc(Finite(curvature, "curvature"), Line(p1, p2));
           }),
           py::arg("p1"), py::arg("p2"), py::arg("curvature") = 0.0)
      .def(py::init([](const Line& chord, double curvature) {
             // Since an Arc also passes as a Line, `chord` may itself be an arc. Only its ends are
             // used then, and the new curvature replaces the old one.
             return Arc(Finite(curvature, "curvature"), chord);
           }),
           py::arg("chord"), py::arg("curvature"))
      .def_static(
          "from_bulge",
          [](const Point3d& p1, const Point3d& p2, double bulge) {
            // The arc starts straight so that the chord is in place before the bulge is set,
            // because the sagitta that belongs to a bulge depends on the chord length. The signs
            // run opposite ways: bulge 1 over the chord (0, 0)-(10, 0) is a half circle running
            // counterclockwise below the chord, which is a curvature of -5.
            Arc a(0.0, Line(p1, p2));
            a.SetBulge(Finite(bulge, "bulge"));
            return a;
          },
          py::arg("p1"), py::arg("p2"), py::arg("bulge"),
          "From a bulge (DXF style: positive counterclockwise, 1 a half circle) over the 3-D "
          "chord.")
      .def_static(
          "from_center",
          [](const Point3d& center, const Point3d& start, const Point3d& end, bool leftish) {
            return Arc(center, start, end, leftish);
          },
          py::arg("center"), py::arg("start"), py::arg("end"), py::arg("leftish"),
          "The chord start-end bowing so that its circle has this centre; leftish picks the "
          "arc bowing left. ZeroDivisionError when start is the centre in plan.")
      .def_static(
          "through", [](const Line& chord, const Point3d& p) { return Arc(chord, p); },
          py::arg("chord"), py::arg("point_on_arc"),
          "The arc through the chord's ends and the point (collinear: straight).")
      .def_static(
          "from_tangent_angle", [](const Line& chord, double angle) { return Arc(chord, angle); },
          py::arg("chord"), py::arg("angle"),
          "The arc whose end tangents make `angle` with the chord.")
      .def_property(
          "curvature", &Arc::Curvature,
          [](Arc& a, double c) { a.SetCurvature(Finite(c, "curvature")); },
          "Signed sagitta: the plan distance from the chord's middle to the arc, positive when "
          "the arc bows to the left of the chord (ValueError when not finite).")
      .def_property(
          "bulge", &Arc::Bulge, [](Arc& a, double b) { a.SetBulge(Finite(b, "bulge")); },
          "DXF bulge: tan(quarter of the central angle), positive counterclockwise.")
      .def_static("calculate_curvature", &Arc::CalculateCurvature, py::arg("bulge"),
                  py::arg("segment_length"))
      .def("is_bent", &Arc::IsBent,
          "|curvature| >= 0.0001: the arc is not treated as straight.")
      .def("leftish", &Arc::Leftish, "Bows to the right (negative curvature), turning left.")
      .def("straight_length", &Arc::StraightLength, "The 3-D chord length.")
      .def("center_angle", &Arc::CenterAngle,
          "The unsigned central angle in radians, [0, 2 pi); 0 when straight.")
      .def("tangent_angle", &Arc::TangentAngle,
          "pi/2 - center_angle/2: the angle between each end tangent and the chord's normal.")
      .def("radius", &Arc::Radius,
          "Plan radius of the arc's circle; a very large number (the straight radius) when the "
          "curvature is 0.")
      .def("center", &Arc::Center,
          "The circle's centre at point1's height; the 3-D chord middle when nearly straight.")
      .def("start_angle", &Arc::StartAngle,
          "Direction (radians, [0, 2 pi), counterclockwise from +X) from the centre to the end "
          "the clockwise sweep starts at: point1 for positive curvature, point2 otherwise.")
      .def("end_angle", &Arc::EndAngle,
          "Direction from the centre to the end the clockwise sweep ends at (see start_angle).")
      .def("right_side", &Arc::RightSide, py::arg("pt"),
          "The point lies (in plan) on the side of the chord to which the arc bows.")
      .def("is_inside_span", &Arc::IsInsideSpan, py::arg("pt"),
          "The point lies (in plan) between the chord and the arc.")
      .def(
          "side",
          [](const Arc& a, const Point3d& p, bool want_on_boundary) {
            // Registered again for Arc so that the call reaches Arc::Side. For a point between the
            // chord and the arc the answer differs from that of the chord alone.
            return static_cast<LineSide>(a.Side(p, want_on_boundary));
          },
          py::arg("pt"), py::arg("want_on_boundary") = false,
          "LineSide of the point relative to the arc (plan): ONLINE within 0.0001 of the "
          "circle; inside the circle the side opposite the bow; the chord's side elsewhere.")
      .def("is_on_sector", &Arc::IsOnSector, py::arg("pt"),
          "The point lies in the arc's sector seen from the centre (plan).")
      .def("interpolate_dist", &Arc::InterpolateDist, py::arg("dist"),
          "The point at plan arc length `dist` from point1, clamped to the ends, at the start "
          "height.")
      .def("interpolate", &Arc::Interpolate, py::arg("t"),
          "The point at fraction `t` of the arc length (0 at point1, 1 at point2).")
      .def("bounding_box", &Arc::GetBoundingBox,
          "Single-precision box of the arc (its ends and the circle's extreme points it "
          "passes); bounds is the double-precision one.")
      .def(
          "split",
          [](const Arc& a, double step, bool is_angle) {
            // The flag changes the unit of `step`: on radius 10 a step of 0.5 is half a length
            // unit along the arc, but with is_angle it is half a radian, which is 5 units of arc.
            return SharedChain<KelLib::PolyLine>(a.Split(step, is_angle));
          },
          py::arg("step"), py::arg("is_angle") = false,
          "The arc as a PolyLine of chords `step` apart along the arc (an angle with "
          "is_angle).")
      // The Arc form first: an Arc is also a Line, and overloads are tried in order.
      .def(
          "crossing",
          &Crossings<Arc, Arc>,
          py::arg("arc"), "Plan crossing points with another arc, as a (k, 3) array.")
      .def(
          "crossing",
          &Crossings<Arc, Line>,
          py::arg("line"), "Plan crossing points with the segment, as a (k, 3) array.")
      .def(
          "segm_of_arc_distance",
          [](const Arc& a, const Point3d& p) {
            double along = 0.0;
            // The arc length is delivered through the pointer and the distance as the return
            // value. Like the station of a line it is measured from point1, but along the curve
            // and not along the chord.
            const double d = a.SegmOfArcDistance(p, &along);
            return py::make_tuple(d, along);
          },
          py::arg("pt"), "(plan distance to the arc, arc length from point1 to the nearest point).")
      .def("__eq__", EqualOp<Arc>(SameArc), py::is_operator())
      .def("__ne__", NotEqualOp<Arc>(SameArc), py::is_operator())
      .def("__copy__", [](const Arc& a) { return a; })
      .def("__deepcopy__", [](const Arc& a, py::dict) { return a; })
      .def("__repr__", &ArcRepr)
      .def(py::pickle(
          [](const Arc& a) {
            // Arc needs a state of its own, because the one inherited from Line has no place for
            // the curvature. The six chord numbers keep their order from Line and the curvature
            // follows as the seventh.
            return py::make_tuple(a.X1, a.Y1, a.Z1, a.X2, a.Y2, a.Z2, a.Curvature());
          },
          [](const py::tuple& t) {
            if (t.size() != 7) throw py::value_error("Arc state has 7 values");
            // The curvature is last in the state but first in the native constructor, hence t[6]
            // ahead of the chord.
            return Arc(t[6].cast<double>(),
                       Line(t[0].cast<double>(), t[1].cast<double>(), t[2].cast<double>(),
                            t[3].cast<double>(), t[4].cast<double>(), t[5].cast<double>()));
          }))
      .def_property_readonly(
          "__geo_interface__", [](const Arc& a) { return ArcGeo(a, DefaultGeoSagitta); },
          "A LineString of chords within 0.001 of the arc; geo_interface(sagitta) for another "
          "bound.")
      .def(
          "geo_interface",
          [](const Arc& a, double sagitta) { return ArcGeo(a, CheckedSagitta(sagitta)); },
          py::arg("sagitta"), "The arc as a GeoJSON LineString of chords within `sagitta`.");
}

// Approximates the circle by a regular polygon with its corners on the circle, counterclockwise
// from the direction of +X, at the height of the centre.
py::dict CircleGeo(const Circle& c, double sagitta) {
  const double r = c.Radius();
  // The negated comparison refuses NaN as well as zero and negative radii. The test comes first
  // because the chord count below is computed from the radius. Reading __geo_interface__ of such a
  // circle raises the same ValueError.
  if (!(r > 0.0) || !std::isfinite(r))
    throw py::value_error("only a circle of positive finite radius has an outline");
  // Rounding up keeps the angle of a chord at or below the one StrokeAngle permits. Radius 10 and
  // sagitta 0.001 give 222.1, so 223 chords. For a sagitta that is large against the radius the
  // quarter-turn cap would leave a square; the minimum of 8 keeps a recognisable outline.
  const int n = std::max(8, static_cast<int>(std::ceil(2.0 * KelLib::Pi / StrokeAngle(r, sagitta))));
  py::list ring;
  const Point3d& o = c.Center();
  for (int i = 0; i < n; ++i) {
    // Each angle is computed from i and not summed up step by step, so rounding errors do not
    // accumulate. The product with the double comes before the division, which keeps i / n from
    // becoming an integer division.
    const double t = 2.0 * KelLib::Pi * i / n;
    ring.append(py::make_tuple(o.X + r * std::cos(t), o.Y + r * std::sin(t), o.Z));
  }
  // GeoJSON wants the last position of a ring to be identical to the first. Repeating the first
  // entry ensures that; computing it again at 2 pi would miss by rounding, since the sine there is
  // not exactly 0.
  ring.append(ring[0]);
  py::dict d;
  d["type"] = "Polygon";
  // A Polygon holds a sequence of rings, so the single outline is wrapped in a tuple of one
  // element; there are no holes.
  d["coordinates"] = py::make_tuple(ring);
  return d;
}

void BindCircle(py::module_& m) {
  py::class_<Circle>(m, "Circle",
                     "A plan circle: centre and radius (the centre's height is carried along).")
      .def(py::init<>())
      .def(py::init([](const Point3d& center, double radius) {
             // The centre is checked before the radius, so if both are bad the error is about the
             // centre.
             CheckFinitePoint(center, "center");
             return Circle(center, Finite(radius, "radius"));
           }),
           py::arg("center"), py::arg("radius"),
           "ValueError for a centre or radius that is not finite.")
      .def_static(
          "from_diameter", [](const Point3d& p1, const Point3d& p2) { return Circle(p1, p2); },
          py::arg("p1"), py::arg("p2"), "The circle on p1-p2 as diameter.")
      .def_static(
          "through",
          [](const Point3d& p1, const Point3d& p2, const Point3d& p3) { return Circle(p1, p2, p3); },
          py::arg("p1"), py::arg("p2"), py::arg("p3"),
          "The circle through three points; ZeroDivisionError when they are collinear.")
      .def_static(
          "of_arc", [](const Arc& a) { return Circle(a); }, py::arg("arc"), "The arc's circle.")
      .def_property("center", &Circle::Center, &Circle::SetCenter,
          "The centre (its height is carried along; the circle is plan).")
      .def_property(
          "radius", &Circle::Radius,
          [](Circle& c, double r) { c.SetRadius(Finite(r, "radius")); },
          "Plan radius (ValueError when set to a number that is not finite).")
      .def("circumference", &Circle::Circumference,
          "2 pi r (the same as the length property).")
      .def("is_inside", &Circle::IsInside, py::arg("pt"), py::arg("on_boundary") = false,
          "Inside, Outside or (with on_boundary, within 0.0001 of the circle) OnBoundary, in "
          "plan.")
      .def(
          "crossing",
          &Crossings<Circle, Line>,
          py::arg("line"), "Plan crossing points with the segment, as a (k, 3) array.")
      .def(
          "crossing",
          &Crossings<Circle, Circle>,
          py::arg("circle"), "Crossing points with another circle, as a (k, 3) array.")
      .def("__eq__", EqualOp<Circle>(SameCircle), py::is_operator())
      .def("__ne__", NotEqualOp<Circle>(SameCircle), py::is_operator())
      .def("__repr__",
           [](const Circle& c) {
             return "Circle(" + PointRepr(c.Center()) + ", " + FloatRepr(c.Radius()) + ")";
           })
      .def(py::pickle(
          [](const Circle& c) {
            // The centre is flattened into three numbers, which keeps the state free of nested
            // Point3d objects; the radius is the fourth entry, and the restoring lambda relies on
            // this order.
            return py::make_tuple(c.Center().X, c.Center().Y, c.Center().Z, c.Radius());
          },
          [](const py::tuple& t) {
            if (t.size() != 4) throw py::value_error("Circle state has 4 values");
            return Circle(Point3d(t[0].cast<double>(), t[1].cast<double>(), t[2].cast<double>()),
                          t[3].cast<double>());
          }))
      .def_property_readonly(
          "__geo_interface__", [](const Circle& c) { return CircleGeo(c, DefaultGeoSagitta); },
          "A Polygon whose chords stay within 0.001 of the circle.")
      .def(
          "geo_interface",
          [](const Circle& c, double sagitta) { return CircleGeo(c, CheckedSagitta(sagitta)); },
          py::arg("sagitta"),
          "The circle as a GeoJSON Polygon whose chords stay within `sagitta` (a positive "
          "length) of it; ValueError otherwise.");
}

}  // namespace

// Appends the arc to `out` as chords, so several arcs can be stroked one after the other into one
// chain. The sagitta is checked here as well, before `out` is touched, which leaves the chain
// unchanged when the value is refused.
void StrokeArc(const Arc& arc, double sagitta, KelLib::PolyLine& out) {
  CheckedSagitta(sagitta);
  // The joint with what `out` holds already is taken once.
  auto add = [&out](const Point3d& p) {
    // The comparison is the tolerant one of Point3d, so the end of one piece and the start of the
    // next need not agree to the last bit to be taken as one point. The length is tested first
    // because an empty chain has no last element.
    if (out.Length() == 0 || !(out[out.Length() - 1] == p)) out.Append(p);
  };
  if (!arc.IsBent()) {
    add(arc.Point1());
    add(arc.Point2());
    return;
  }
  // The step is an angle, as the flag says, so the sagitta bound turns into equal turns about the
  // centre. A half circle of radius 10 with sagitta 0.001 takes steps of about 0.0283 radians,
  // roughly 111 of them.
  const KelLib::PolyLine chords = arc.Split(StrokeAngle(arc.Radius(), sagitta), true);
  for (const Point3d& p : chords) add(p);
}

// Turns a plain run of points into a Python list of GeoJSON positions. The points are read only
// during the call, and a count of 0 gives an empty list without reading the pointer.
py::list GeoCoordList(const Point3d* points, std::size_t count) {
  py::list coords;
  for (std::size_t i = 0; i < count; ++i) coords.append(GeoCoords(points[i]));
  return coords;
}

// The order of the calls matters. Default arguments such as `base` = Point3d() are converted to
// Python objects during registration, so Point3d must be known before Line is bound, and pybind11
// refuses to register Arc before its base class Line. The enumerations come first, so their
// classes are in place before any function that returns them.
void BindGeomEnts(py::module_& m) {
  BindEnums(m);
  BindPoint3d(m);
  BindBoundingBox(m);
  BindLine(m);
  BindArc(m);
  BindCircle(m);
}

}  // namespace kellib_python
