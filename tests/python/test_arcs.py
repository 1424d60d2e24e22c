"""Arc and Circle through the module: the native answers (translated to grid
coordinates where the answer is a position), protocols and stroking."""
import math
import pickle

import numpy as np
import pytest

from kellib import Arc, Circle, Line, LineSide, Point3d, PointContainment, PolyLine

HALF = Arc((0, 0, 0), (2, 0, 0), -1.0)  # centre (1, 0), through (1, -1)


def test_bulge_and_measures():
    a = Arc.from_bulge((1, 0, 0), (-1, 0, 0), 0.5)
    assert a.curvature == pytest.approx(-0.5)
    assert tuple(a.center()) == pytest.approx((0, -0.75, 0))
    assert a.radius() == pytest.approx(1.25) and a.center_angle() == pytest.approx(4 * math.atan(0.5))
    b = Arc.from_bulge((1, 0, 0), (-1, 0, 0), 1.0)
    assert b.length == pytest.approx(math.pi) and b.area == pytest.approx(math.pi / 2)
    assert Arc.calculate_curvature(-3, 10) == 15
    assert Arc((0, 0, 0), (2, 0, 0), 0.0).radius() == 1.7976931348623157e308
    c = Arc((0, 0, 0), (10, 0, 0), 2.0)
    assert tuple(c.interpolate_dist(c.length / 2)) == pytest.approx((5, 2, 0))
    s = Arc((0, 0, 0), (4, 0, 3), -1.0)
    assert s.bulge == pytest.approx(0.5)
    s.bulge = 0.5
    assert s.curvature == pytest.approx(-1.25)


def test_constructors(shift):
    sx, sy = shift
    chord = Line((sx, sy, 0), (sx + 2, sy, 0))
    assert Arc.from_center((sx + 1, sy + 1, 0), chord.point1, chord.point2, True).curvature == \
        pytest.approx(1 + math.sqrt(2), rel=1e-9)
    assert Arc.through(chord, Point3d(sx + 1, sy + 0.5, 0)).curvature == pytest.approx(0.5, rel=1e-9)
    assert Arc.from_tangent_angle(chord, math.pi / 4).curvature == pytest.approx(math.sqrt(2) - 1)
    with pytest.raises(ZeroDivisionError, match="Distance from start point to center point was zero"):
        Arc.from_center((sx, sy, 0), chord.point1, chord.point2, True)


@pytest.mark.parametrize("pt, side", [
    ((1, -1), LineSide.ONLINE), ((1, -0.5), LineSide.LEFT), ((1, 0.5), LineSide.LEFT),
    ((1, -2), LineSide.RIGHT), ((5, -3), LineSide.RIGHT), ((1, 5), LineSide.LEFT),
])
def test_side(pt, side):
    assert HALF.side(Point3d(*pt, 0)) == side


def test_split_crossing_distance(shift):
    sx, sy = shift
    a = Arc((sx, sy, 0), (sx + 2, sy, 10), -1.0)
    chords = a.split(0.5)
    assert isinstance(chords, PolyLine) and len(chords) == 7
    assert tuple(chords[1]) == pytest.approx((sx + 0.1989, sy - 0.5985, 2.0423), abs=1e-4)
    assert len(HALF.split(math.radians(100), is_angle=True)) == 2
    pts = HALF.crossing(Line((-1, -0.5, 0), (3, -0.5, 0)))
    np.testing.assert_allclose(pts[:, :2], [[1.8660254, -0.5], [0.1339746, -0.5]], atol=1e-6)
    assert HALF.crossing(Line((-1, 0.5, 0), (3, 0.5, 0))).shape == (0, 3)
    other = Arc((0, -1, 0), (2, -1, 0), 1.0)
    np.testing.assert_allclose(HALF.crossing(other)[:, :2], pts[:, :2], atol=1e-6)
    d, station = HALF.segm_of_arc_distance(Point3d(1, -2, 0))
    assert d == pytest.approx(1) and station == pytest.approx(math.pi / 2)
    with pytest.raises(ZeroDivisionError):
        HALF.split(0.0)


def test_circle(shift):
    sx, sy = shift
    c = Circle((sx, sy, 0), 1.0)
    assert Circle(Point3d(0, 0, 0), 2).circumference() == pytest.approx(4 * math.pi)
    assert c.is_inside(Point3d(sx + 0.5, sy, 0)) == PointContainment.Inside
    assert c.is_inside(Point3d(sx + 1.00001, sy, 0), True) == PointContainment.OnBoundary
    np.testing.assert_allclose(c.crossing(Line((sx - 2, sy, 0), (sx + 2, sy, 0)))[:, :2],
                               [[sx + 1, sy], [sx - 1, sy]], rtol=0, atol=1e-6)
    two = c.crossing(Circle((sx + 1, sy, 0), 1.0))
    np.testing.assert_allclose(two[:, 1] - sy, [math.sqrt(3) / 2, -math.sqrt(3) / 2], atol=1e-6)
    t = Circle.through((0, 0, 3), (2, 0, 3), (1, 1, 3))
    assert tuple(t.center) == pytest.approx((1, 0, 3)) and t.radius == pytest.approx(1)
    with pytest.raises(ZeroDivisionError):
        Circle.through((0, 0, 0), (1, 0, 0), (2, 0, 0))
    assert Circle.of_arc(HALF) == Circle((1, 0, 0), 1)


def test_protocols_and_stroking():
    sg = pytest.importorskip("shapely.geometry")
    a = Arc((0.1, 1 / 3, 0), (512345.678, 5432109.876, 2), 1e-3 / 3)
    assert eval(repr(a), {"Arc": Arc, "Point3d": Point3d}) == a
    b = pickle.loads(pickle.dumps(a))
    assert b == a and b.curvature == a.curvature
    assert isinstance(HALF, Line) and HALF.length == pytest.approx(math.pi)  # the arc's own length
    geo = sg.shape(HALF)
    assert geo.geom_type == "LineString"
    assert geo.length == pytest.approx(math.pi, rel=1e-3)
    fine = sg.shape(HALF.geo_interface(1e-7))
    assert fine.length == pytest.approx(math.pi, rel=1e-7)
    assert HALF.geo_interface(0.01)["coordinates"][0] == (0.0, 0.0, 0.0)
    c = Circle((3, 4, 0), 2)
    assert sg.shape(c).area == pytest.approx(4 * math.pi, rel=1e-3)
    assert eval(repr(c), {"Circle": Circle, "Point3d": Point3d}) == c
    with pytest.raises(ValueError):
        HALF.geo_interface(0.0)
