"""PolyLine crossings, thinning, offsets and joining through the module."""
import numpy as np
import pytest

from conftest import random_outline
from kellib import Arc, Circle, Line, Point3d, PolyLine

SQUARE = [(0, 0), (10, 0), (10, 10), (0, 10), (0, 0)]


def chain(points, shift=(0.0, 0.0)):
    return PolyLine(np.asarray(points, float)[:, :2] + shift)


def test_crossing_points_with_lines(shift):
    sq = chain([(0, 0), (4, 0), (4, 4), (0, 4), (0, 0)], shift)
    line = Line(Point3d(shift[0] - 1, shift[1] + 1, 0), Point3d(shift[0] + 5, shift[1] + 3, 0))
    pts = sq.crossing_points(line)
    np.testing.assert_allclose(pts[:, :2] - shift, [[0, 4 / 3], [4, 8 / 3]], atol=1e-6)
    pts, idx = sq.crossing_points(line, with_indices=True)
    assert idx.tolist() == [1, 3]
    touch = chain([(0, 1), (1, 0), (2, 1)])
    ground = Line((-1, 0, 0), (3, 0, 0))
    assert touch.crossing_points(ground, want_on_boundaries=False).shape == (0, 3)
    assert touch.crossing_points(ground, with_indices=True)[1].tolist() == [0, 1]
    high = PolyLine([(0, -1, 10), (0, 1, 10)])
    low = Line((-1, 0, 0), (1, 0, 0))
    assert [high.crossing_points(low, interpolate_from=k)[0, 2] for k in (0, 1, 2, 7)] == [0, 10, 5, 0]


def test_crossing_points_with_curves_and_chains():
    sq = chain(SQUARE)
    arc = Arc((5, -5, 0), (5, 15, 0), 3.0)          # bows left (west) of its chord
    pts, idx = sq.crossing_points(arc, with_indices=True)
    assert idx.tolist() == [0, 2]
    assert np.all(pts[:, 0] < 5)                   # along the arc, not its chord
    circle_pts = sq.crossing_points(Circle((0, 0, 0), 5))
    assert sorted(map(tuple, circle_pts[:, :2].round(9))) == [(0, 5), (5, 0)]
    other = chain([(5, -5), (5, 15)])
    assert sq.crossing_points(other).tolist() == [[5, 0, 0], [5, 10, 0]]
    assert chain([(20, 20), (30, 30)]).crossing_points(sq).shape == (0, 3)


@pytest.mark.parametrize("points, max_decl, max_len, kept", [
    ([(0, 0), (1, 0), (2, 0.01), (3, 0), (4, 0)], 0.1, 0, [(0, 0), (4, 0)]),
    ([(0, 0), (1, 0), (2, 0), (2, 1), (2, 2)], 0.1, 0, [(0, 0), (2, 0), (2, 2)]),
    ([(0, 0), (1, 0), (2, 0), (3, 0), (4, 0)], 0.1, 1.5, [(0, 0), (2, 0), (4, 0)]),
    ([(0, 0), (2, 0), (1, 0), (3, 0)], 0.1, 0, [(0, 0), (2, 0), (1, 0), (3, 0)]),
])
def test_simplify(shift, points, max_decl, max_len, kept):
    pl = chain(points, shift)
    assert pl.simplify(max_decl, max_len) == len(kept)
    np.testing.assert_allclose(pl.vertices[:, :2] - shift, kept, atol=1e-9)


def test_simplify_callback():
    pts = [(0, 0), (1, 0), (2, 0.01), (3, 0), (4, 0)]
    pl = chain(pts)
    asked = []
    assert pl.simplify(0.1, can_remove=lambda p: asked.append(p) or False) == 5
    assert asked and all(isinstance(p, Point3d) for p in asked)
    pl = chain(pts)
    with pytest.raises(ZeroDivisionError):
        pl.simplify(0.1, can_remove=lambda p: 1 / 0)
    assert len(pl) == 5                                          # unchanged
    pl.simplify(0.1, can_remove=lambda p: True)
    assert len(pl) == 2


def test_offset(shift):
    line = chain([(0, 0), (10, 0), (10, 10)], shift)
    (right,) = line.offset(1.0)
    np.testing.assert_allclose(right.vertices[:, :2] - shift, [(0, -1), (11, -1), (11, 10)], atol=1e-9)
    (left,) = line.offset(-1.0)
    np.testing.assert_allclose(left.vertices[:, :2] - shift, [(0, 1), (9, 1), (9, 10)], atol=1e-9)
    (outer,) = chain(SQUARE, shift).offset(1.0)
    assert outer.is_closed() and outer.area == pytest.approx(144)
    (inner,) = chain(SQUARE, shift).offset(-1.0)
    assert inner.area == pytest.approx(64)
    copy = chain(SQUARE).offset(0.00005)
    assert len(copy) == 1 and copy[0] == chain(SQUARE)


def test_offset_pieces_are_independent_polylines(rng):
    pieces = PolyLine(random_outline(rng, 40)).offset(-3.0)
    assert pieces and all(isinstance(p, PolyLine) for p in pieces)
    pieces[0].append(Point3d(0, 0, 0))  # a piece is an ordinary polyline


@pytest.mark.parametrize("pieces, joined", [
    ([[(5, 0), (10, 0)], [(0, 0), (5, 0)]], [(0, 0), (5, 0), (10, 0)]),
    ([[(10, 0), (5, 0)], [(0, 0), (5, 0)]], [(0, 0), (5, 0), (10, 0)]),
    ([[(-5, 0), (-1, 0)], [(0, 0), (5, 0)]], [(-5, 0), (-1, 0), (0, 0), (5, 0)]),
])
def test_join(pieces, joined):
    inputs = [chain(p) for p in pieces]
    before = [np.array(p.vertices) for p in inputs]
    result = PolyLine.join(inputs)
    np.testing.assert_array_equal(result.vertices[:, :2], joined)
    for p, b in zip(inputs, before):
        np.testing.assert_array_equal(p.vertices, b)   # pieces are left alone


def test_split_loops_and_insert_crossings():
    eight = chain([(0, 0), (10, 0), (10, 10), (5, 10), (5, -5), (0, -5), (0, 0)])
    with_points, at = eight.insert_crossings(chain([(-1, 5), (11, 5)]))
    assert at.tolist() == [2, 5]
    assert with_points[2] == Point3d(10, 5, 0) and with_points[5] == Point3d(5, 5, 0)
    loop = chain([(0, 0), (10, 0), (10, 10), (5, 5), (10, 0), (20, 0)])
    pieces = loop.split_loops()
    assert pieces and all(isinstance(p, PolyLine) for p in pieces)
    assert len(loop) < 6
