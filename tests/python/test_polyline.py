"""PolyLine: NumPy construction and views, measures and queries against the
native answers, vectorised against scalar, Shapely as an oracle, errors."""
import copy
import gc
import math
import pickle
import threading

import numpy as np
import pytest

import kellib
from conftest import GRID, random_outline
from kellib import Line, LineSide, Point3d, PointContainment, PolyLine

SQUARE = [(0, 0), (1, 0), (1, 1), (0, 1), (0, 0)]


def xyz(a):
    """The (n, 3) float64 form of (n, 2) or (n, 3) data."""
    a = np.asarray(a, dtype=float)
    return a if a.shape[1] == 3 else np.c_[a, np.zeros(len(a))]


# ---- construction from NumPy and other sources ---------------------------

BASE = np.array([[0.0, 0.0, 1.0], [10.0, 0.5, 2.0], [10.0, 10.0, 3.0], [512345.678, 5432109.876, 4.0]])


@pytest.mark.parametrize("make", [
    lambda: BASE,
    lambda: BASE[:, :2],
    lambda: BASE.astype(np.float32),
    lambda: np.asfortranarray(BASE),
    lambda: np.repeat(BASE, 2, axis=0)[::2],             # strided rows
    lambda: BASE.astype(">f8"),                          # non-native byte order
    lambda: BASE[:3].astype(np.int32),
    lambda: BASE.tolist(),
    lambda: [tuple(r) for r in BASE[:, :2]],
    lambda: [Point3d(*r) for r in BASE],
    lambda: PolyLine(BASE),
], ids=["f8", "xy", "f4", "fortran", "strided", "big-endian", "int", "list", "tuples",
        "points", "polyline"])
def test_construction_sources(make):
    source = make()
    expected = xyz(np.asarray(source.vertices if isinstance(source, PolyLine) else
                              [tuple(p) for p in source] if isinstance(source, list) and
                              isinstance(source[0], Point3d) else source, dtype=float))
    pl = PolyLine(source)
    assert pl.vertices.dtype == np.float64 and pl.vertices.shape == expected.shape
    np.testing.assert_array_equal(pl.vertices, expected)


@pytest.mark.parametrize("bad, error", [
    (np.zeros((3, 4)), ValueError),
    (np.zeros(3), ValueError),
    (np.zeros((2, 3, 3)), ValueError),
    (np.array([["a", "b"], ["c", "d"]]), TypeError),
    (np.array([[1 + 1j, 2], [3, 4]]), TypeError),
    (np.array([[object(), 1.0]], dtype=object), TypeError),
    (np.array([[True, False]]), TypeError),
    ([[0, 0], [1, math.nan]], ValueError),
    ([[0, 0], [math.inf, 1]], ValueError),
    ("abc", TypeError),
])
def test_bad_vertices_are_refused_and_change_nothing(bad, error):
    with pytest.raises(error):
        PolyLine(bad)
    pl = PolyLine(SQUARE)
    before = np.array(pl.vertices)
    with pytest.raises(error):
        pl.extend(bad)
    np.testing.assert_array_equal(pl.vertices, before)
    with pytest.raises(ValueError):
        pl.append(Point3d(math.nan, 0, 0))
    assert len(pl) == 5


def test_empty_sources():
    assert len(PolyLine()) == 0
    assert len(PolyLine([])) == 0
    assert PolyLine(np.zeros((0, 2))).vertices.shape == (0, 3)


# ---- vertices: zero-copy, read-only, never dangling ----------------------

def test_vertices_is_a_read_only_view():
    pl = PolyLine(BASE)
    v = pl.vertices
    assert np.shares_memory(v, pl.vertices)  # the same storage: no copy
    assert not v.flags.writeable
    with pytest.raises(ValueError):
        v[0, 0] = 99.0
    assert v.flags.c_contiguous and v.strides == (24, 8)


def test_view_outlives_its_polyline():
    v = PolyLine(BASE * 3).vertices
    gc.collect()
    junk = [PolyLine(np.ones((100, 3))) for _ in range(20)]  # reuse freed memory, if any
    np.testing.assert_array_equal(v, BASE * 3)
    del junk


def test_edits_never_change_a_view():
    pl = PolyLine(BASE)
    v = pl.vertices
    pl.append(Point3d(1, 2, 3))   # may reallocate
    pl[0] = Point3d(-5, -5, -5)   # in place
    pl.move(Point3d(1, 1, 1))
    np.testing.assert_array_equal(v, BASE)
    assert len(pl) == 5 and tuple(pl[0]) == (-4, -4, -4)
    assert not np.shares_memory(v, pl.vertices)


# ---- storage and editing ---------------------------------------------------

def test_closedness_and_segments():
    assert PolyLine([(0, 0, 0), (1, 0, 0), (0.00005, 0, 0)]).is_closed()
    assert not PolyLine([(0, 0, 0), (1, 0, 0), (0.0001, 0, 0)]).is_closed()
    pl = PolyLine([(0, 0), (1, 0), (1, 1)])
    pl.make_closed()
    pl.make_closed()
    assert len(pl) == 4 and pl.is_closed()
    assert pl.line_at(2) == Line((1, 1, 0), (0, 0, 0))
    assert pl.line_at(-1) == Line() and len(pl.as_line_array()) == 3


def test_sequence_protocol():
    pl = PolyLine(BASE)
    assert len(pl) == 4 and pl[-1] == Point3d(*BASE[-1])
    assert [tuple(p) for p in pl] == [tuple(r) for r in BASE]
    part = pl[1:3]
    assert isinstance(part, PolyLine) and len(part) == 2 and part[0] == pl[1]
    del pl[0]
    assert len(pl) == 3
    with pytest.raises(IndexError):
        pl[3]
    with pytest.raises(IndexError):
        pl[-4] = Point3d()


def test_merges_and_joins():
    pl = PolyLine([(0, 0, 0), (1, 0, 0)])
    pl.merge(Line((5, 0, 0), (2, 0, 0)), 1)
    assert [p.x for p in pl] == [0, 1, 2, 5]
    pl = PolyLine([(5, 0, 0), (6, 0, 0)])
    pl.prepend(Line((1, 0, 0), (2, 0, 0)), 0)
    assert [p.x for p in pl] == [2, 1, 5, 6]
    pl = PolyLine([(0, 0, 0), (10, 0, 0)])
    pl.add_line(Line((-2, 0, 0), (-1, 0, 0)))
    assert [p.x for p in pl] == [-2, -1, 0, 10]
    pl = PolyLine([(0, 0, 0), (1, 0, 0)])
    pl.merge(PolyLine([(2, 0, 0), (1, 0, 0)]), 2)
    assert [p.x for p in pl] == [0, 1, 2]
    pl.merge(pl, 0)   # with itself
    assert [p.x for p in pl] == [0, 1, 2, 0, 1, 2]
    pl = PolyLine([(0, 0), (1, 0), (2, 0)])
    pl.merge_at(PolyLine([(9, 9)]), -2)
    assert [p.x for p in pl] == [0, 1, 9, 2]
    assert pl.ends_at(Point3d(2, 0, 0), True) and len(pl) == 3


def test_transformations():
    pl = PolyLine([(0, 0, 0), (0.05, 0, 5), (0.09, 0.05, 0), (0.12, 0, 0)])
    pl.remove_successive_xy_dups(0.1)
    assert [tuple(p) for p in pl] == [(0, 0, 0), (0.12, 0, 0)]
    pl = PolyLine([(1, 0, 0), (2, 0, 0)])
    pl.rotate(math.pi / 2)
    np.testing.assert_allclose(pl.vertices, [[0, 1, 0], [0, 2, 0]], atol=1e-15)
    pl.set_z(7)
    pl.reverse()
    np.testing.assert_allclose(pl.vertices, [[0, 2, 7], [0, 1, 7]], atol=1e-15)


# ---- measures and interpolation --------------------------------------------

def test_measures():
    pl = PolyLine([(0, 0, 0), (3, 4, 0), (3, 4, 12)])
    assert pl.geom_length() == 17 and pl.geom_length_at_vertex(1) == 5
    assert pl.geom_length_at_vertex(7) == 17 and pl.perimeter() == 30
    sq = PolyLine(SQUARE)
    assert sq.area == 1 and not sq.goes_clockwise()
    sq.reverse()
    assert sq.area == 1 and sq.goes_clockwise()
    assert PolyLine([(0, 0, 0), (1, 0, 0.00009), (2, 0, -0.00005)]).is_2d()
    assert not PolyLine([(0, 0, 0), (1, 0, 0.0001)]).is_2d()
    assert tuple(PolyLine([(0, 0, 0), (4, 2, 0), (2, 6, 8)]).center()) == (2, 3, 4)


def test_interpolation():
    pl = PolyLine([(0, 0, 0), (10, 0, 0), (10, 10, 0)])
    assert pl.interpolate_detail(0.25, normalized=True) == (Point3d(5, 0, 0), 0, 0.5)
    assert pl.interpolate_detail(0.5, normalized=True) == (Point3d(10, 0, 0), 1, 0.0)
    assert pl.interpolate_detail(1.5, normalized=True) == (Point3d(10, 10, 0), None, None)
    assert pl.interpolate_detail(15) == (Point3d(10, 5, 0), 1, 0.5)
    assert pl.interpolate(0.25, 2, normalized=True) == Point3d(5, -2, 0)
    assert pl.interpolate(5, -2) == Point3d(5, 2, 0)
    got = pl.interpolate(np.array([0, 5, 15, 20, 25]), offset=1.0)
    assert got.shape == (5, 3)
    for s, row in zip([0, 5, 15, 20, 25], got):
        assert tuple(row) == tuple(pl.interpolate(float(s), 1.0))


# ---- spatial queries ---------------------------------------------------------

@pytest.mark.parametrize("pt, boundary, expected", [
    ((0.5, 0.5), False, PointContainment.Inside),
    ((1.5, 0.5), False, PointContainment.Outside),
    ((1, 0.5), True, PointContainment.OnBoundary),
    ((1.00005, 0.5), True, PointContainment.OnBoundary),
])
def test_point_in_poly(shift, pt, boundary, expected):
    sq = PolyLine(np.array(SQUARE, float) + shift)
    p = Point3d(pt[0] + shift[0], pt[1] + shift[1], 0)
    assert sq.point_in_poly(p, want_on_boundary=boundary) == expected
    sq.reverse()
    assert sq.point_in_poly(p, want_on_boundary=boundary) == expected
    assert PolyLine(np.array(SQUARE[:-1], float) + shift).point_in_poly(p) == PointContainment.Outside


def test_crosses_distance_nearest():
    pl = PolyLine([(0, 0), (1, 0), (1, 1)])
    r, at, idx = pl.crosses(Line((0.5, -1, 0), (0.5, 2, 0)))
    assert (r, idx) == (PointContainment.Inside, 0) and tuple(at) == (0.5, 0, 0)
    assert pl.crosses(Line((0.5, -1, 0), (0.5, 2, 0)), start=1)[0] == PointContainment.Outside
    assert PolyLine([(0, 0), (10, 0)]).distance(Point3d(5, 3, 0)) == 3
    assert PolyLine().distance((1, 1)) == -1
    i, d, side = pl.nearest_line(Point3d(2, -1, 0))
    assert (i, side) == (0, LineSide.RIGHT) and d == pytest.approx(math.sqrt(2))
    assert pl.nearest_line(Point3d(0.5, 0.5, 0))[::2] == (0, LineSide.LEFT)
    assert PolyLine([(0, 0, 0)]).nearest_line(Point3d(3, 4, 12)) == (0, 13, LineSide.ONLINE)
    assert pl.side(Point3d(0.5, -0.5, 0)) == LineSide.RIGHT


def probe_points(rng, outline, k):
    """Random points plus every vertex and points within tolerance bands of
    the edges, where the answers are most delicate."""
    lo, hi = outline.min(axis=0) - 5, outline.max(axis=0) + 5
    pts = [rng.uniform(lo, hi, (k, 2)), outline[:-1]]
    t = rng.uniform(size=(len(outline) - 1, 1))
    edge = outline[:-1] + t * (outline[1:] - outline[:-1])
    for band in (0.0, 0.00005, -0.00005, 0.0002):
        pts.append(edge + band)
    return np.vstack(pts)


@pytest.mark.parametrize("threads", [1, 3])
@pytest.mark.parametrize("vertices", [60, 300])  # long chains answer many points through an index
def test_vectorised_answers_equal_scalar_ones(rng, shift, threads, vertices):
    outline = random_outline(rng, vertices, center=shift)
    pl = PolyLine(outline)
    pts = probe_points(rng, outline, 400)
    scalar_pts = [Point3d(x, y, 0) for x, y in pts]
    for boundary in (False, True):
        got = pl.contains(pts, on_boundary=boundary, threads=threads)
        assert got.dtype == np.int8
        want = [int(pl.point_in_poly(p, True, boundary)) for p in scalar_pts]
        np.testing.assert_array_equal(got, want)
    np.testing.assert_array_equal(pl.distance(pts, threads=threads),
                                  [pl.distance(p) for p in scalar_pts])
    idx, dist, side = pl.nearest_segment(np.c_[pts, np.ones(len(pts))], threads=threads)
    want = [pl.nearest_line(p) for p in scalar_pts]
    np.testing.assert_array_equal(idx, [w[0] for w in want])
    np.testing.assert_array_equal(dist, [w[1] for w in want])
    np.testing.assert_array_equal(side, [int(w[2]) for w in want])
    stations = rng.uniform(-10, pl.geom_length() + 10, 300)
    np.testing.assert_array_equal(pl.interpolate(stations, 0.5, threads=threads),
                                  [tuple(pl.interpolate(float(s), 0.5)) for s in stations])


def test_large_input_is_split_over_threads_with_the_same_answers(rng):
    outline = random_outline(rng, 40)
    pl = PolyLine(outline)
    pts = rng.uniform(-110, 110, (70000, 2))
    np.testing.assert_array_equal(pl.contains(pts, threads=None), pl.contains(pts, threads=1))


def test_query_and_edit_from_two_threads(rng):
    outline = random_outline(rng, 30)
    pl = PolyLine(outline)
    pts = rng.uniform(-110, 110, (40000, 2))
    want = pl.contains(pts)
    results = []
    worker = threading.Thread(target=lambda: results.append(pl.contains(pts, threads=1)))
    worker.start()
    for _ in range(200):       # edits meanwhile work on a copy of the vertices
        pl.append(Point3d(0, 0, 0))
        pl.remove(-1)
        pl.move(Point3d(0, 0, 0))
    worker.join()
    np.testing.assert_array_equal(results[0], want)


# ---- Shapely as an independent oracle ---------------------------------------

def test_area_against_shapely(rng, shift):
    sg = pytest.importorskip("shapely.geometry")
    for n in (5, 50, 300):
        outline = random_outline(rng, n, center=shift)
        assert PolyLine(outline).area == pytest.approx(sg.Polygon(outline).area, rel=1e-9)


def test_against_shapely(rng, shift):
    sg = pytest.importorskip("shapely.geometry")
    for n in (5, 50, 300):
        outline = random_outline(rng, n, center=shift)
        pl = PolyLine(outline)
        poly = sg.Polygon(outline)
        assert pl.geom_length() == pytest.approx(poly.exterior.length, rel=1e-12)
        pts = rng.uniform(outline.min(axis=0) - 5, outline.max(axis=0) + 5, (1500, 2))
        # away from the boundary, where tolerances do not decide
        away = np.array([poly.exterior.distance(sg.Point(p)) > 1e-3 for p in pts])
        pts = pts[away]
        inside = np.array([poly.contains(sg.Point(p)) for p in pts])
        np.testing.assert_array_equal(pl.contains(pts) == int(PointContainment.Inside), inside)
        dist = np.array([poly.exterior.distance(sg.Point(p)) for p in pts])
        np.testing.assert_allclose(pl.distance(pts), dist, rtol=1e-9, atol=1e-9)


def test_geo_interface_and_from_geo():
    sg = pytest.importorskip("shapely.geometry")
    sq = PolyLine(np.array(SQUARE, float) + GRID)
    geom = sg.shape(sq)
    assert geom.geom_type == "Polygon" and geom.area == pytest.approx(1, rel=1e-9)
    open_chain = PolyLine([(0, 0), (3, 4), (3, 8)])
    assert sg.shape(open_chain).geom_type == "LineString"
    assert sg.shape(open_chain).length == 9
    assert PolyLine.from_geo(geom) == sq
    assert PolyLine.from_geo(sg.LineString([(0, 0), (3, 4), (3, 8)])) == open_chain
    assert PolyLine.from_geo(open_chain.__geo_interface__) == open_chain
    holed = sg.Polygon([(0, 0), (10, 0), (10, 10), (0, 10)], [[(2, 2), (3, 2), (3, 3)]])
    with pytest.raises(ValueError, match="holes"):
        PolyLine.from_geo(holed)
    with pytest.raises(ValueError):
        PolyLine.from_geo(sg.Point(1, 2))
    with pytest.raises(TypeError):
        PolyLine.from_geo(42)


# ---- Python protocols ----------------------------------------------------------

def test_repr_pickle_copy_equality():
    pl = PolyLine(np.array([[0.1, 1 / 3, 7.0], [512345.678, 5432109.876, -0.0]]))
    again = eval(repr(pl), {"PolyLine": PolyLine})
    np.testing.assert_array_equal(again.vertices, pl.vertices)  # exact digits
    for other in (pickle.loads(pickle.dumps(pl)), copy.copy(pl), copy.deepcopy(pl), PolyLine(pl)):
        np.testing.assert_array_equal(other.vertices, pl.vertices)
        assert other == pl
    assert PolyLine([(0, 0), (1, 0)]) == PolyLine([(5e-7, 0), (1, 0)])
    assert PolyLine([(0, 0), (1, 0)]) != PolyLine([(2e-6, 0), (1, 0)])
    long_repr = repr(PolyLine(np.zeros((1000, 2))))
    assert "1000 vertices" in long_repr and len(long_repr) < 400
    with pytest.raises(TypeError):
        hash(pl)


# ---- error mapping ---------------------------------------------------------------

def test_index_failures_are_index_errors():
    pl = PolyLine(SQUARE)
    with pytest.raises(IndexError, match="datastruct/Array"):
        pl.remove(3, 5)
    with pytest.raises(IndexError):
        pl.insert_at(7, Point3d())
    with pytest.raises(IndexError):
        pl.merge_at(PolyLine([(1, 1)]), 9)
    assert len(pl) == 5


def test_out_of_memory_is_memory_error_and_changes_nothing(no_allocation_failure):
    pl = PolyLine(np.zeros((5, 3)))   # capacity exactly 5: the next append grows
    kellib._testing.fail_allocations_after(0)
    with pytest.raises(MemoryError, match="Out of memory"):
        pl.append(Point3d(1, 1, 1))
    assert len(pl) == 5
    kellib._testing.fail_allocations_after(0)
    with pytest.raises(MemoryError):
        PolyLine(np.ones((10, 2)))


def test_division_by_zero_is_zero_division_error():
    with pytest.raises(ZeroDivisionError, match="Kel/KelExceptions"):
        kellib._testing.check_divisor(0.0)
    assert kellib._testing.check_divisor(2.0) == 2.0
