"""PolyArc through the module: construction from vertices plus bulges or
curvatures, measures and queries along the arcs, vectorised against scalar,
Shapely on the stroked outline, protocols and errors."""
import math
import pickle

import numpy as np
import pytest

from kellib import Arc, Line, LineSide, Point3d, PointContainment, PolyArc, PolyLine

SQUARE = [(0, 0), (10, 0), (10, 10), (0, 10), (0, 0)]


def bulged_square(shift=(0.0, 0.0), bulge=1.0):
    """The square whose right side bulges out by a half circle of radius 5."""
    return PolyArc(np.asarray(SQUARE, float) + shift, bulges=[0, bulge, 0, 0])


def test_construction():
    pa = bulged_square()
    assert pa.curvatures.tolist() == [0, -5, 0, 0] and pa.bulges.tolist() == [0, 1, 0, 0]
    assert PolyArc(SQUARE, curvatures=[0, -5, 0, 0]) == pa
    assert PolyArc(SQUARE, bulges=[0, 1, 0, 0, 0]) == pa          # a per-vertex list, last 0
    assert PolyArc(pa) == pa and not PolyArc(SQUARE).has_curves()
    assert PolyArc(PolyLine(SQUARE)).curvatures.tolist() == [0, 0, 0, 0]
    assert np.shares_memory(pa.vertices, pa.vertices) and not pa.vertices.flags.writeable


@pytest.mark.parametrize("kwargs, error", [
    ({"bulges": [0, 1, 0]}, ValueError),
    ({"bulges": [0, 1, 0, 0, 1]}, ValueError),
    ({"bulges": [0, math.nan, 0, 0]}, ValueError),
    ({"bulges": [0, 1, 0, 0], "curvatures": [0, 0, 0, 0]}, ValueError),
    ({"curvatures": ["a", "b", "c", "d"]}, TypeError),
])
def test_bad_construction(kwargs, error):
    with pytest.raises(error):
        PolyArc(SQUARE, **kwargs)


def test_measures(shift):
    pa = bulged_square(shift)
    half_disc = math.pi * 25 / 2
    assert pa.area == pytest.approx(100 + half_disc, rel=1e-12)
    assert pa.signed_area() == pytest.approx(100 + half_disc, rel=1e-12)
    assert pa.geom_length() == pytest.approx(30 + 5 * math.pi)
    inward = bulged_square(shift, bulge=-1.0)
    assert inward.area == pytest.approx(100 - half_disc, rel=1e-12)
    box = pa.bounding_box()
    assert box.max_x == pytest.approx(shift[0] + 15, abs=1e-2)
    assert tuple(PolyArc([(0, 0), (10, 0)]).normal_at(5)) == (0, -1, 0)


def test_queries(shift):
    pa = bulged_square(shift)
    at = lambda x, y: Point3d(shift[0] + x, shift[1] + y, 0)
    assert pa.point_in_poly(at(14.9, 5)) == PointContainment.Inside
    assert pa.point_in_poly(at(15.1, 5)) == PointContainment.Outside
    assert pa.point_in_poly(at(15, 5), want_on_boundary=True) == PointContainment.OnBoundary
    i, d, station, side = pa.nearest_arc(at(20, 5))
    assert (i, side) == (1, LineSide.RIGHT) and d == pytest.approx(5, abs=1e-6)
    assert station == pytest.approx(10 + 2.5 * math.pi, abs=1e-6)
    assert pa.distance(at(20, 5)) == pytest.approx(5, abs=1e-6)
    i, d, station, side = PolyArc([(0, 0), (10, 0), (10, 10)]).nearest_arc(Point3d(12, -1, 0))
    assert (i, side) == (1, LineSide.RIGHT)
    assert PolyArc(SQUARE[:-1]).point_in_poly(at(5, 5)) == PointContainment.Outside


def test_vectorised_equals_scalar_on_a_long_ring(rng, shift):
    # Many points against a long polyarc are answered through an index.
    n = 200
    ang = np.linspace(0.0, 2 * math.pi, n, endpoint=False)
    rad = rng.uniform(60.0, 100.0, n)
    ring = np.c_[rad * np.cos(ang), rad * np.sin(ang)] + shift
    pa = PolyArc(np.vstack([ring, ring[:1]]), bulges=rng.uniform(-0.4, 0.4, n))
    pts = np.vstack([rng.uniform(-110, 110, (700, 2)) + shift, ring])
    scalar = [Point3d(x, y, 0) for x, y in pts]
    for boundary in (False, True):
        np.testing.assert_array_equal(pa.contains(pts, on_boundary=boundary),
                                      [int(pa.point_in_poly(p, True, boundary)) for p in scalar])
    np.testing.assert_array_equal(pa.distance(pts), [pa.distance(p) for p in scalar])


def test_vectorised_equals_scalar(rng, shift):
    pa = bulged_square(shift)
    pts = rng.uniform(-2, 17, (600, 2)) + shift
    scalar = [Point3d(x, y, 0) for x, y in pts]
    for boundary in (False, True):
        np.testing.assert_array_equal(pa.contains(pts, on_boundary=boundary, threads=2),
                                      [int(pa.point_in_poly(p, True, boundary)) for p in scalar])
    np.testing.assert_array_equal(pa.distance(pts), [pa.distance(p) for p in scalar])
    idx, dist, station, side = pa.nearest_segment(pts)
    want = [pa.nearest_arc(p) for p in scalar]
    np.testing.assert_array_equal(idx, [w[0] for w in want])
    np.testing.assert_array_equal(dist, [w[1] for w in want])
    np.testing.assert_array_equal(station, [w[2] for w in want])
    np.testing.assert_array_equal(side, [int(w[3]) for w in want])
    stations = np.linspace(-1, pa.geom_length() + 1, 50)
    np.testing.assert_array_equal(pa.interpolate(stations),
                                  [tuple(pa.interpolate(float(s))) for s in stations])


def test_against_shapely(rng):
    sg = pytest.importorskip("shapely.geometry")
    pa = bulged_square()
    outline = sg.shape(pa.geo_interface(1e-6))
    assert outline.geom_type == "Polygon"
    assert outline.area == pytest.approx(pa.area, rel=1e-6)
    pts = rng.uniform(-2, 17, (2000, 2))
    away = np.array([outline.exterior.distance(sg.Point(p)) > 1e-3 for p in pts])
    pts = pts[away]
    inside = np.array([outline.contains(sg.Point(p)) for p in pts])
    np.testing.assert_array_equal(pa.contains(pts) == 1, inside)


def test_crossings_split_offset():
    pa = bulged_square()
    pts, idx = pa.crossing_points(Line((0, 5, 0), (20, 5, 0)), with_indices=True)
    assert sorted(idx.tolist()) == [1, 3]
    assert max(pts[:, 0]) == pytest.approx(15)              # on the arc, not the chord
    assert len(pa.crossing_points(Arc((12, -5, 0), (12, 15, 0), 0.0))) == 2
    assert len(pa.crossing_points(PolyLine([(12, -5), (12, 15)]))) == 2
    chords = pa.split(1.0)
    assert isinstance(chords, PolyLine) and len(chords) > 10
    open_chain = PolyArc([(0, 0), (10, 0), (10, 10)])
    (left,) = open_chain.offset(-1.0)                        # negative: left of travel
    np.testing.assert_allclose(left.vertices[:, :2], [(0, 1), (9, 1), (9, 10)], atol=1e-9)
    (right,) = open_chain.offset(1.0, trim=False)
    assert right.vertices[1, 0] == pytest.approx(11)


def test_editing_keeps_curvatures():
    pa = bulged_square()
    pa.reverse()
    assert pa.curvatures.tolist() == [0, 0, 5, 0]
    pa.set_curvature_at(0, 2.0)
    assert pa.curvature_at(0) == 2.0 and pa.arc_at(0).curvature == 2.0
    with pytest.raises(IndexError):
        pa.curvature_at(4)
    with pytest.raises(IndexError):
        pa.set_bulge_at(9, 1.0)
    open_chain = PolyArc([(0, 0), (10, 0)])
    open_chain.append(Point3d(20, 0, 0), curvature=3.0)
    assert open_chain.curvatures.tolist() == [0, 3]
    part = bulged_square().slice(1, 3)
    assert len(part) == 3 and part.curvatures.tolist() == [-5, 0]


def test_protocols():
    sg = pytest.importorskip("shapely.geometry")
    pa = PolyArc([(0.1, 1 / 3), (512345.678, 5432109.876)], curvatures=[1 / 7])
    again = eval(repr(pa), {"PolyArc": PolyArc})
    assert again == pa and again.curvatures[0] == pa.curvatures[0]
    assert pickle.loads(pickle.dumps(bulged_square())) == bulged_square()
    assert bulged_square() != bulged_square(bulge=-1.0)
    assert sg.shape(PolyArc([(0, 0), (10, 0)], curvatures=[5])).geom_type == "LineString"
    assert PolyArc.from_geo(sg.LineString([(0, 0), (1, 1)])) == PolyArc([(0, 0), (1, 1)])
    with pytest.raises(TypeError):
        hash(pa)
