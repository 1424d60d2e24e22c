"""ShapeIndex: a drawing's shapes by id; windows, vectorised nearest and
snapping, at the origin and at grid coordinates."""
import math

import numpy as np
import pytest

import kellib
from kellib import Arc, Circle, Line, Point3d, PolyArc, PolyLine, ShapeIndex, SnapMode


def test_insert_remove_update_keep_ids(shift):
    x, y = shift
    idx = ShapeIndex()
    assert idx.insert(7, Line((x, y), (x + 10, y)))
    assert not idx.insert(7, Point3d(x, y, 0))
    assert idx.insert(2**64 - 2, (x + 5, y + 5))
    assert len(idx) == 2 and 7 in idx and 8 not in idx
    assert idx.update(7, Circle((x, y), 3.0))
    assert not idx.update(8, Circle((x, y), 3.0))
    assert idx.ids().tolist() == [7, 2**64 - 2]
    assert idx.remove(7) and not idx.remove(7)
    assert idx.ids().tolist() == [2**64 - 2]
    with pytest.raises(TypeError):
        idx.insert(9, "not a shape")


def test_in_box_follows_the_geometry_not_the_box(shift):
    x, y = shift
    idx = ShapeIndex()
    idx.insert(1, Circle((x, y), 10.0))
    idx.insert(2, PolyLine([(x - 50, y - 50), (x + 50, y - 50), (x + 50, y + 50)]))
    idx.insert(3, Arc((x + 10, y + 30), (x - 10, y + 30), 10.0))
    assert idx.in_box(x - 1, y - 1, x + 1, y + 1).tolist() == []  # inside the circle
    assert idx.in_box(x + 9.5, y - 0.5, x + 10.5, y + 0.5).tolist() == [1]
    assert idx.in_box(x - 60, y - 51, x + 60, y - 49).tolist() == [2]
    assert idx.in_box(x - 1, y + 19.5, x + 1, y + 20.5).tolist() == [3]
    assert idx.in_box(x - 100, y - 100, x + 100, y + 100).tolist() == [1, 2, 3]


def test_nearest_over_survey_points_equals_a_brute_force(shift):
    rng = np.random.default_rng(4)
    pts = np.column_stack([shift[0] + rng.uniform(0, 500, 3000),
                           shift[1] + rng.uniform(0, 500, 3000)])
    pts[1000:1010] = pts[999]  # repeated points: ties go to the smaller id
    idx = ShapeIndex()
    for i, p in enumerate(pts):
        idx.insert(i, (p[0], p[1]))
    queries = np.column_stack([shift[0] + rng.uniform(-20, 520, 200),
                               shift[1] + rng.uniform(-20, 520, 200)])
    queries[0] = pts[999]
    ids, dist = idx.nearest(queries, k=5)
    assert ids.shape == (200, 5) and dist.shape == (200, 5)
    for q, row_ids, row_d in zip(queries, ids, dist):
        dx, dy = q[0] - pts[:, 0], q[1] - pts[:, 1]
        d = np.sqrt(dx * dx + dy * dy)
        order = np.lexsort((np.arange(len(pts)), d))[:5]
        assert row_ids.tolist() == order.tolist()
        assert row_d.tolist() == d[order].tolist()  # bit for bit


def test_nearest_pads_missing_entries():
    idx = ShapeIndex()
    idx.insert(3, PolyArc([(0, 0), (10, 0)], curvatures=[2.0]))
    ids, dist = idx.nearest([[5, 10], [500, 500]], k=2, max_distance=100)
    assert ids.tolist() == [[3, 2**64 - 1], [2**64 - 1, 2**64 - 1]]
    assert dist[0, 0] == pytest.approx(8.0, rel=1e-12)  # from the top of the arc, sagitta 2
    assert math.isinf(dist[0, 1]) and np.isinf(dist[1]).all()


def test_snap_priorities(shift):
    x, y = shift
    idx = ShapeIndex()
    # Two kerbs crossing at (10, 10) and a third ending at (10.3, 10).
    idx.insert(2, Line((x, y + 20), (x + 24, y - 4)))
    idx.insert(1, Line((x, y), (x + 30, y + 30)))
    idx.insert(3, Line((x + 10.3, y + 10), (x + 15, y + 5)))
    s = idx.snap(x + 10.05, y + 10.0, 1.0)
    assert (s.kind, s.id, s.other_id) == ("crossing", 1, 2)
    assert s.point.x == pytest.approx(x + 10, abs=1e-8)
    assert idx.snap(x + 10.2, y + 10.05, 1.0).kind == "end_point"
    # A point snap anywhere in reach beats a nearer curve.
    assert idx.snap(x + 5, y + 5.1, 8.0).kind == "crossing"
    near = idx.snap(x + 5, y + 5.1, 0.5)
    assert (near.kind, near.id) == ("nearest", 1)
    assert idx.snap(x + 5, y + 5.1, 0.5, modes=SnapMode.END_POINT | SnapMode.CROSSING) is None


def test_snap_tangent_from_an_origin(shift):
    x, y = shift
    idx = ShapeIndex()
    idx.insert(5, Circle((x, y), 5.0))
    s = idx.snap(x + 2.6, y + 4.2, 0.5, origin=(x + 10, y))
    assert s.kind == "tangent"
    assert s.point.x == pytest.approx(x + 2.5, abs=1e-8)
    assert s.point.y == pytest.approx(y + 5 * math.sin(math.acos(0.5)), abs=1e-8)


def test_crossing_with_a_line():
    idx = ShapeIndex()
    idx.insert(4, Circle((0, 0), 5.0))
    idx.insert(9, Line((-10, 1), (10, 1)))
    found = idx.crossing(Line((0, -10), (0, 10)))
    assert [(c[0], c[2]) for c in found] == [(4, 0), (4, 0), (9, 0)]
    assert sorted(round(c[3].y, 9) for c in found[:2]) == [-5.0, 5.0]


def test_stats_count_what_is_held():
    idx = ShapeIndex()
    idx.insert(1, PolyLine([(i, i % 2) for i in range(101)]))
    st = idx.stats()
    assert st["shapes"] == 1 and st["segments"] == 100 and st["runs"] == 13
    assert st["memory_bytes"] > 0
