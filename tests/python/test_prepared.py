"""PreparedPolyLine and PreparedPolyArc: the chain's own answers through an
index, the stationing, and independence from later edits of the chain."""

import math

import numpy as np
import pytest

from kellib import (Arc, Circle, Line, Point3d, PointContainment, PolyArc, PolyLine, PreparedPolyArc,
                    PreparedPolyLine)

GRID = (512345.678, 5432109.876)


def star(n, origin=(0.0, 0.0), seed=5):
    rng = np.random.default_rng(seed)
    angles = np.linspace(0.0, 2 * math.pi, n, endpoint=False)
    radii = rng.uniform(60.0, 100.0, n)
    pts = np.column_stack([origin[0] + radii * np.cos(angles), origin[1] + radii * np.sin(angles),
                           np.zeros(n)])
    return PolyLine(np.vstack([pts, pts[:1]]))


@pytest.mark.parametrize("origin", [(0.0, 0.0), GRID])
def test_answers_equal_the_polylines_own(origin):
    pl = star(400, origin)
    prepared = PreparedPolyLine(pl)
    rng = np.random.default_rng(9)
    pts = np.column_stack([origin[0] + rng.uniform(-120, 120, 3000),
                           origin[1] + rng.uniform(-120, 120, 3000), np.zeros(3000)])
    verts = pl.vertices
    pts[:200] = verts[rng.integers(0, len(verts), 200)]  # on vertices
    for on_boundary in (False, True):
        assert np.array_equal(prepared.contains(pts, on_boundary=on_boundary),
                              pl.contains(pts, on_boundary=on_boundary))
    assert np.array_equal(prepared.distance(pts), pl.distance(pts))
    for p in pts[:300]:
        q = Point3d(*p)
        assert prepared.nearest_line(q) == pl.nearest_line(q)
        assert prepared.side(q) == pl.side(q)
        line = Line(q, Point3d(q.x + 40.0, q.y - 25.0, 0.0))
        got, want = prepared.crosses(line), pl.crosses(line)
        assert got[0] == want[0]
        if got[0] != PointContainment.Outside:
            assert got[1:] == want[1:]


@pytest.mark.parametrize("origin", [(0.0, 0.0), GRID])
def test_crossing_points_equal_the_polylines_own(origin):
    pl = star(400, origin)
    prepared = PreparedPolyLine(pl)
    x, y = origin
    line = Line(Point3d(x - 150.0, y - 7.0, 0.0), Point3d(x + 150.0, y + 11.0, 2.0))
    curve = Arc(Point3d(x - 90.0, y - 60.0, 0.0), Point3d(x + 20.0, y + 95.0, 0.0), 30.0)
    circle = Circle(Point3d(x + 10.0, y - 5.0, 0.0), 80.0)
    other = star(60, (x + 30.0, y - 20.0), seed=8)
    for obj in (line, curve, circle, other):
        assert len(pl.crossing_points(obj)) >= 2
        for with_indices in (False, True):
            got = prepared.crossing_points(obj, with_indices=with_indices)
            want = pl.crossing_points(obj, with_indices=with_indices)
            if with_indices:
                assert np.array_equal(got[0], want[0]) and np.array_equal(got[1], want[1])
            else:
                assert np.array_equal(got, want)


def test_nearest_segments_are_sorted_and_start_with_the_nearest():
    pl = star(200)
    prepared = PreparedPolyLine(pl)
    q = Point3d(10.0, 5.0, 0.0)
    indices, distances = prepared.nearest_segments(q, 5)
    assert len(indices) == 5 and list(distances) == sorted(distances)
    assert indices[0] == pl.nearest_line(q)[0]


def test_station_offset_and_point_at_along_a_straight_road():
    road = PolyLine(np.array([[0.0, 0.0, 10.0], [100.0, 0.0, 20.0], [100.0, 50.0, 20.0]]))
    prepared = PreparedPolyLine(road)
    station, offset, segment, foot, perpendicular = prepared.station_offset(Point3d(30.0, -4.0, 0))
    assert (station, offset, segment, perpendicular) == (30.0, 4.0, 0, True)  # right of travel
    assert foot == Point3d(30.0, 0.0, 13.0)
    assert prepared.point_at(130.0, -2.0) == Point3d(98.0, 30.0, 20.0)
    assert prepared.station_length == 150.0
    with pytest.raises(ValueError):
        prepared.point_at(151.0, 0.0)
    assert prepared.point_at(151.0, 0.0, extend=True) == Point3d(100.0, 51.0, 20.0)


def test_edits_of_the_polyline_do_not_reach_it():
    pl = star(50)
    prepared = PreparedPolyLine(pl)
    before = prepared.distance(Point3d(0, 0, 0))
    pl[3] = Point3d(0.5, 0.5, 0.0)
    assert pl.distance(Point3d(0, 0, 0)) < before
    assert prepared.distance(Point3d(0, 0, 0)) == before


def test_chains_station_like_the_prepared_form():
    road = PolyLine(np.array([[0.0, 0.0, 10.0], [100.0, 0.0, 20.0], [100.0, 50.0, 20.0]]))
    q = Point3d(30.0, -4.0, 0)
    assert road.station_offset(q) == PreparedPolyLine(road).station_offset(q)
    assert road.point_at(130.0, -2.0) == Point3d(98.0, 30.0, 20.0)


def test_polyarc_stations_along_the_true_arc():
    # A quarter circle of radius 50 about (0, 0), counterclockwise from (50, 0).
    curve = PolyArc(np.array([[50.0, 0.0, 0.0], [0.0, 50.0, 0.0]]), bulges=[math.tan(math.pi / 8)])
    shot = Point3d(60.0 * math.cos(math.pi / 4), 60.0 * math.sin(math.pi / 4), 0.0)
    station, offset, segment, foot, perpendicular = curve.station_offset(shot)
    assert math.isclose(station, 50.0 * math.pi / 4, rel_tol=1e-12)
    assert math.isclose(offset, 10.0, rel_tol=1e-12) and segment == 0 and perpendicular  # outside: right
    p = curve.point_at(station, offset)
    assert math.isclose(p.x, 60.0 * math.cos(math.pi / 4), rel_tol=1e-12)


def arc_star(n, origin=(0.0, 0.0), seed=7, closed=True):
    """A star-shaped polyarc with bulges within +-0.4, every third segment straight."""
    rng = np.random.default_rng(seed)
    angles = np.linspace(0.0, 2 * math.pi, n, endpoint=False)
    radii = rng.uniform(60.0, 100.0, n)
    pts = np.column_stack([origin[0] + radii * np.cos(angles), origin[1] + radii * np.sin(angles),
                           rng.uniform(0.0, 5.0, n)])
    if closed:
        pts = np.vstack([pts, pts[:1]])
    bulges = rng.uniform(-0.4, 0.4, len(pts) - 1)
    bulges[::3] = 0.0
    return PolyArc(pts, bulges=bulges)


def probes(pa, origin, count, seed):
    """Random points over the chain, its vertices, points on its arcs and
    points 0.00005 beside vertices (within the boundary tolerance)."""
    rng = np.random.default_rng(seed)
    pts = np.column_stack([origin[0] + rng.uniform(-120, 120, count),
                           origin[1] + rng.uniform(-120, 120, count), np.zeros(count)])
    verts = pa.vertices
    k = min(100, len(verts))
    pts[:k] = verts[rng.integers(0, len(verts), k)]
    pts[k:2 * k] = verts[rng.integers(0, len(verts), k)] + [0.00005, -0.00005, 0.0]
    for i, s in enumerate(rng.uniform(0.0, PreparedPolyArc(pa).station_length, k)):
        p = pa.point_at(s)
        pts[2 * k + i] = (p.x, p.y, 0.0)
    return pts


@pytest.mark.parametrize("origin", [(0.0, 0.0), GRID])
@pytest.mark.parametrize("closed", [True, False])
def test_prepared_polyarc_answers_equal_the_polyarcs_own(origin, closed):
    pa = arc_star(300, origin, closed=closed)
    prepared = PreparedPolyArc(pa)
    pts = probes(pa, origin, 3000, 11)
    for on_boundary in (False, True):
        want = pa.contains(pts, on_boundary=on_boundary)
        assert np.array_equal(prepared.contains(pts, on_boundary=on_boundary), want)
        assert np.array_equal(prepared.contains(pts, on_boundary=on_boundary, threads=3), want)
    assert np.array_equal(prepared.distance(pts), pa.distance(pts))
    for p in pts[::10]:
        q = Point3d(*p)
        assert prepared.point_in_poly(q, False, True) == pa.point_in_poly(q, False, True)
        assert prepared.distance(q) == pa.distance(q)
        assert prepared.nearest_arc(q) == pa.nearest_arc(q)
        assert prepared.side(q) == pa.side(q)
        assert prepared.station_offset(q) == pa.station_offset(q)
        indices, distances = prepared.nearest_segments(q, 3)
        assert len(indices) == 3 and list(distances) == sorted(distances)
        # nearest_arc takes, among segments within 0.0001 of the least
        # distance, the one with the nearer centre.
        index, distance = prepared.nearest_arc(q)[:2]
        assert index == indices[0] or 0 <= distance - distances[0] < 1e-4
    for s in np.linspace(0.0, prepared.station_length, 7):
        assert prepared.point_at(s, -1.5) == pa.point_at(s, -1.5)


@pytest.mark.parametrize("origin", [(0.0, 0.0), GRID])
def test_prepared_polyarc_crossings_equal_the_polyarcs_own(origin):
    pa = arc_star(120, origin)
    prepared = PreparedPolyArc(pa)
    other = arc_star(40, (origin[0] + 30.0, origin[1] - 20.0), seed=8, closed=False)
    x, y = origin
    line = Line(Point3d(x - 150.0, y - 7.0, 0.0), Point3d(x + 150.0, y + 11.0, 2.0))
    assert len(prepared.crossing_points(line)) >= 2 and len(prepared.crossing_points(other)) >= 2
    for obj in (line, other.arc_at(4), other, other.to_polyline()):
        for with_indices in (False, True):
            got = prepared.crossing_points(obj, with_indices=with_indices)
            want = pa.crossing_points(obj, with_indices=with_indices)
            if with_indices:
                assert np.array_equal(got[0], want[0]) and np.array_equal(got[1], want[1])
            else:
                assert np.array_equal(got, want)


def test_prepared_polyarc_stations_along_the_true_arc():
    curve = PolyArc(np.array([[50.0, 0.0, 0.0], [0.0, 50.0, 0.0]]), bulges=[math.tan(math.pi / 8)])
    prepared = PreparedPolyArc(curve)
    assert math.isclose(prepared.station_length, 25.0 * math.pi, rel_tol=1e-12)
    shot = Point3d(60.0 * math.cos(math.pi / 4), 60.0 * math.sin(math.pi / 4), 0.0)
    assert prepared.station_offset(shot) == curve.station_offset(shot)
    with pytest.raises(ValueError):
        prepared.point_at(prepared.station_length + 1e-6)
    assert prepared.point_at(-1.0, 0.0, extend=True) == curve.point_at(-1.0, 0.0, extend=True)


def test_edits_of_the_polyarc_do_not_reach_the_prepared_one():
    pa = arc_star(50, GRID)
    prepared = PreparedPolyArc(pa)
    far = Point3d(GRID[0] + 500.0, GRID[1], 0.0)
    before = prepared.distance(far), prepared.nearest_arc(far), prepared.station_length
    pa.set_bulge_at(0, 0.9)
    pa.append(far)
    assert pa.distance(far) == 0.0
    assert (prepared.distance(far), prepared.nearest_arc(far), prepared.station_length) == before
