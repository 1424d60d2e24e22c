"""Point3d, Line and BoundingBox through the module: the native answers,
Python protocols (sequence, repr, pickle, geo interface) and errors."""
import copy
import math
import pickle

import pytest

from kellib import BoundingBox, Line, LineSide, Point3d, PointContainment

NO_DIRECTION = 6.283185307179585


def close(a, b, tol=1e-12):
    """Points equal within rounding of unit-sized coordinates."""
    return all(abs(x - y) <= tol for x, y in zip(a, b))


# ---- Point3d -------------------------------------------------------------

@pytest.mark.parametrize("a, b, eq, lt", [
    ((1, 2, 3), (1.00009, 2, 3), True, False),
    ((0, 0, 0), (0.0001, 0, 0), False, True),      # the tolerance is strict
    ((1.00005, 0, 0), (1, 5, 0), False, False),     # exact X decides the order
    ((512345.678, 5432109.876, 0), (512345.67809, 5432109.876, 0), True, False),
    ((math.nan, 0, 0), (math.nan, 0, 0), False, None),
])
def test_point_comparison(a, b, eq, lt):
    p, q = Point3d(*a), Point3d(*b)
    assert (p == q) is eq
    assert (p != q) is (not eq)
    if lt is not None:
        assert (p < q) is lt
        assert (p <= q) is (lt or eq)


def test_point_equality_is_not_transitive():
    a, b, c = Point3d(0, 0, 0), Point3d(0.00006, 0, 0), Point3d(0.00012, 0, 0)
    assert a == b and b == c and a != c


@pytest.mark.parametrize("to, angle", [
    ((0, 1, 0), math.pi / 2), ((-1, 0, 0), math.pi), ((0, -1, 0), -math.pi / 2),
    ((0.00001, 0, 0), NO_DIRECTION),
])
def test_point_angle(to, angle):
    assert Point3d(0, 0, 0).angle(Point3d(*to)) == pytest.approx(angle, abs=1e-15)


def test_point_measures_and_vectors():
    o = Point3d()
    assert o.angle_z(Point3d(1, 0, 1)) == pytest.approx(math.pi / 4)
    assert o.angle(Point3d(1, 0, 0), Point3d(0, 1, 0)) == pytest.approx(math.pi / 2)
    assert o.angle(Point3d(0, 1, 0), Point3d(1, 0, 0)) == pytest.approx(3 * math.pi / 2)
    assert Point3d(3, 4, 12).distance_to(o) == 13
    assert Point3d(3, 4, 12).distance_to_xy(o) == 5
    assert tuple(Point3d(3, 0, 4).normalized()) == pytest.approx((0.6, 0, 0.8))
    tiny = Point3d(1e-11, -1e-11, 0)
    assert tiny.is_zero() and tuple(tiny.normalized()) == (1e-11, -1e-11, 0)
    assert tuple(Point3d.polar(Point3d(1, 1, 1), 2, 0, 0)) == (3, 1, 1)


def test_point_rotations():
    p = Point3d(1, 0, 0)
    p.rotate(math.pi / 2)
    assert close(p, (0, 1, 0))
    p = Point3d(1, 0, 0)
    p.rotate(0.0, Point3d(), math.pi / 2)
    assert close(p, (0, 0, 1))
    p = Point3d(1, 0, 0)
    p.rotate_about_axis(Point3d(0, 0, -1), math.pi / 2)
    assert close(p, (0, -1, 0))
    p = Point3d(2, 0, 0)
    p.rotate_about_axis(Line(Point3d(1, 0, 0), Point3d(1, 0, 1)), math.pi)
    assert close(p, (0, 0, 0))


def test_point_arithmetic_and_sequence():
    p = Point3d(1, 2, 3)
    assert tuple(p + Point3d(1, 1, 1)) == (2, 3, 4)
    assert tuple(p - Point3d(1, 1, 1)) == (0, 1, 2)
    assert tuple(p * 2) == tuple(2 * p) == (2, 4, 6)
    assert len(p) == 3 and p[-1] == 3 and list(p) == [1, 2, 3]
    x, y, z = p
    assert (x, y, z) == (1, 2, 3)
    p.z = 7
    p[0] = 5
    assert tuple(p) == (5, 2, 7)
    with pytest.raises(IndexError):
        p[3]
    with pytest.raises(TypeError):
        hash(p)


@pytest.mark.parametrize("value", [0.1, 1 / 3, 512345.678, 5432109.876 + 1e-9, -0.0, 1e300])
def test_point_repr_round_trips(value):
    p = Point3d(value, -value, value * 7)
    q = eval(repr(p), {"Point3d": Point3d})
    assert tuple(q) == tuple(p)  # exact, not tolerant
    assert tuple(pickle.loads(pickle.dumps(p))) == tuple(p)
    assert tuple(copy.deepcopy(p)) == tuple(p)


def test_point_geo_interface():
    p = Point3d(1.5, 2.5, 3.5)
    assert p.__geo_interface__ == {"type": "Point", "coordinates": (1.5, 2.5, 3.5)}
    assert tuple(Point3d.from_geo({"type": "Point", "coordinates": [1, 2]})) == (1, 2, 0)
    with pytest.raises(ValueError):
        Point3d.from_geo({"type": "LineString", "coordinates": [[0, 0], [1, 1]]})
    shapely_geometry = pytest.importorskip("shapely.geometry")
    assert shapely_geometry.shape(p).equals(shapely_geometry.Point(1.5, 2.5, 3.5))


def test_tuples_convert_to_points():
    line = Line((0, 0, 0), (10, 0))
    assert line.point2 == Point3d(10, 0, 0)
    with pytest.raises(ValueError):
        Point3d((1, 2, 3, 4))


# ---- Line ------------------------------------------------------------------

def test_line_construction_and_fields():
    l = Line.polar(Point3d(1, 2, 3), 0.0, 2.0)
    assert tuple(l.point2) == (3, 2, 3)
    l = Line(0, 0, 10, 2, 2, 20)
    assert (l.x1, l.y1, l.z1, l.x2, l.y2, l.z2) == (0, 0, 10, 2, 2, 20)
    assert tuple(l.mid_point_2d()) == (1, 1, 0)
    assert tuple(l.mid_point()) == (1, 1, 15)
    l.point1 = Point3d(5, 5, 5)
    assert l.x1 == 5 and l.z1 == 5


def test_line_measures():
    assert Line(0, 0, 0, 3, 4, 5).angle_z() == pytest.approx(math.pi / 4)
    assert Line(1, 1, 0, 1.00005, 1, 7).angle() == NO_DIRECTION
    l = Line(0, 0, 0, 3, 4, 0)
    l.extend_at_end(5)
    assert tuple(l.point2) == pytest.approx((6, 8, 0))
    l = Line(0, 0, 0, 3, 4, 0)
    l.extend_both_ends(5)
    assert tuple(l.point1) == pytest.approx((-3, -4, 0))
    l = Line(0, 0, 0, 4, 8, 12)
    assert tuple(l.interpolate(0.25)) == (1, 2, 3)
    assert l.interpolate(-0.5) == l.point1 and l.interpolate(1.5) == l.point2
    assert tuple(Line(3, 1, 5, 1, 2, 4).bounding_box()) == (1, 3, 1, 2, 4, 5)


@pytest.mark.parametrize("pt, boundary, side", [
    ((50, 0.00005), True, LineSide.ONLINE),
    ((50, 0.0002), True, LineSide.LEFT),
    ((50, -0.0002), True, LineSide.RIGHT),
    ((50, 0), False, LineSide.RIGHT),
])
def test_line_side(shift, pt, boundary, side):
    sx, sy = shift
    line = Line(sx, sy, 0, sx + 100, sy, 0)
    assert line.side(Point3d(sx + pt[0], sy + pt[1], 0), boundary) == side


def test_line_distances():
    l = Line(0, 0, 0, 10, 0, 0)
    assert l.distance(Point3d(12, 4, 0)) == (4, 12)
    d, side, loc = l.segm_of_line_distance(Point3d(12, 4, 0))
    assert d == pytest.approx(math.sqrt(20)) and side == LineSide.LEFT and loc == pytest.approx(1.2)
    assert l.segm_of_line_distance(Point3d(5, -3, 0)) == (3, LineSide.RIGHT, 0.5)
    assert l.segm_of_line_distance(Point3d(5, 0, 0))[1] == LineSide.ONLINE
    assert tuple(Line(0, 0, 0, 3, 0, 4).project(Point3d(3, 0, 0))) == pytest.approx((1.8, 0, 2.4))
    assert Line(0, 0, 0, 2, 0, 0).signed_side_area(Point3d(0, 1, 0)) == 2


@pytest.mark.parametrize("a, b, boundaries, result, at", [
    ((0, 0, 10, 10), (0, 10, 10, 0), True, PointContainment.Inside, (5, 5)),
    ((0, 0, 10, 0), (5, 0, 5, 5), True, PointContainment.OnBoundary, (5, 0)),
    ((0, 0, 10, 0), (5, 0, 5, 5), False, PointContainment.Inside, (5, 0)),
    ((0, 0, 10, 0), (5, 1, 6, 2), True, PointContainment.Outside, (4, 0)),
    ((0, 0, 10, 0), (5, 0, 15, 0), True, PointContainment.OnBoundary, (5, 0)),
    ((0, 0, 10, 0), (0, 1, 10, 1), True, PointContainment.Outside, None),
    ((5, -5, 5, 5), (0, 0, 10, 0), True, PointContainment.Inside, (5, 0)),
])
def test_line_crossing_2d(shift, a, b, boundaries, result, at):
    sx, sy = shift
    la = Line(a[0] + sx, a[1] + sy, 0, a[2] + sx, a[3] + sy, 0)
    lb = Line(b[0] + sx, b[1] + sy, 0, b[2] + sx, b[3] + sy, 0)
    got, point = la.crossing_2d(lb, boundaries)
    assert got == result
    if at is not None:
        assert (point.x - sx, point.y - sy) == pytest.approx(at, abs=1e-6)


def test_line_crossing_heights_and_rays():
    a, b = Line(0, 0, 0, 10, 0, 10), Line(5, -5, 100, 5, 5, 200)
    assert [a.crossing_2d_z(b, k)[1].z for k in (0, 1, 2, 7)] == [5, 150, 77.5, 0]
    l = Line(0, 0, 0, 10, 0, 0)
    assert l.down_crossing_2d(Point3d(5, 3, 0)) == (PointContainment.Inside, Point3d(5, 0, 0))
    assert l.down_crossing_2d(Point3d(5, 0.00005, 0), False)[0] == PointContainment.Inside
    assert l.down_crossing_2d_exact(Point3d(5, 1e-12, 0))[0] == PointContainment.Inside
    s = Line(1, 1, 0, 11, 1, 0)
    assert s.down_crossing_2d_special(Point3d(11, 5, 0))[0] == PointContainment.Inside
    assert s.down_crossing_2d_special(Point3d(1, 5, 0))[0] == PointContainment.Outside
    r, p = Line(0, 0, 0, 10, 10, 10).level_point(12)
    assert r == PointContainment.Outside and tuple(p) == (12, 12, 12)
    assert Line(0, 0, 0, 10, 0, 0).under_line(Point3d(20, 1, 0))
    assert Line(0, 0, 0, 10, 0, 0).point_on_line_2d(Point3d(10.00005, 0, 0))


def test_line_equality_repr_pickle_geo():
    a = Line(0, 0, 0, 1, 1, 1)
    assert a == Line(0.00009, 0, 0, 1, 1, 1)
    assert a != Line(1, 1, 1, 0, 0, 0)
    b = Line(0.1, 1 / 3, 512345.678, -2.5, 1e-7, 5432109.876)
    assert eval(repr(b), {"Line": Line, "Point3d": Point3d}) == b
    c = pickle.loads(pickle.dumps(b))
    assert (c.x1, c.y1, c.z1, c.x2, c.y2, c.z2) == (b.x1, b.y1, b.z1, b.x2, b.y2, b.z2)
    geo = b.__geo_interface__
    assert geo["type"] == "LineString" and len(geo["coordinates"]) == 2
    assert Line.from_geo(geo) == b
    shapely_geometry = pytest.importorskip("shapely.geometry")
    assert shapely_geometry.shape(a).length == pytest.approx(math.sqrt(2))
    assert Line.from_geo(shapely_geometry.LineString([(0, 0), (3, 4)])).length == 5


def test_bounding_box():
    box = BoundingBox()
    box.make_empty()
    box.extend(Point3d(1, 2, 3))
    box.extend(Point3d(-1, 5, 0))
    assert tuple(box) == (-1, 1, 2, 5, 0, 3)
    assert box.contains_xy(Point3d(0, 3, 99)) and not box.contains_xy(Point3d(2, 3, 0))


def test_bounding_box_protocols():
    box = Line(3, 1, 5, 1, 2, 4.1).bounding_box()
    assert pickle.loads(pickle.dumps(box)) == box
    assert eval(repr(box), {"BoundingBox": BoundingBox}) == box  # float digits read back
