"""PolyArc offsets through the module: the trimming form with the polyline's sign convention."""
import math

import numpy as np
import pytest

from kellib import PolyArc

GRIDS = [(0.0, 0.0), (512345.678, 5432109.876), (-3e6, 9.9e6), (9.87e6, 9.99e6)]


def rounded_rectangle(shift, clockwise=False):
    """40 x 25 with 5 m quarter circles at the corners."""
    b = math.tan(math.pi / 8)
    pts = [(5, 0), (35, 0), (40, 5), (40, 20), (35, 25), (5, 25), (0, 20), (0, 5), (5, 0)]
    bulges = [0, b, 0, b, 0, b, 0, b]
    pa = PolyArc(np.asarray(pts, float) + shift, bulges=bulges)
    if clockwise:
        pa.reverse()
    return pa


@pytest.mark.parametrize("shift", GRIDS)
@pytest.mark.parametrize("clockwise", [False, True])
@pytest.mark.parametrize("dist, area", [(-6, 28 * 13), (-10, 20 * 5), (2, 44 * 29 - (4 - math.pi) * 49)])
def test_rings_go_outward_for_positive_and_lose_their_loops(shift, clockwise, dist, area):
    pa = rounded_rectangle(np.asarray(shift), clockwise)
    (ring,) = pa.offset(dist)
    assert isinstance(ring, PolyArc) and ring.is_closed()
    assert ring.area == pytest.approx(area, rel=1e-9, abs=1e-6)
    assert ring.goes_clockwise() == clockwise
    # Arcs stay arcs outward; inward beyond the radius the corners are sharp.
    assert (ring.curvatures != 0).any() == (dist > 0)


def test_open_chains_go_right_for_positive_and_pieces_are_independent():
    sag = -(10 - 10 * math.cos(math.pi / 4))        # a quarter circle turning left
    road = PolyArc([(-20, 0), (0, 0), (10, 10), (10, 30)], curvatures=[0, sag, 0])
    (inside,) = road.offset(-15)                    # left, inside the curve: one sharp corner
    np.testing.assert_allclose(inside.vertices[:, :2], [(-20, 15), (-5, 15), (-5, 30)], atol=1e-9)
    (raw,) = road.offset(-15, trim=False)           # untrimmed it still loops past the corner
    assert len(raw) == 4
    (outside,) = road.offset(15)
    assert outside.arc_at(1).radius() == pytest.approx(25)
    outside.move((1, 1, 0))
    assert road.vertices[0, 0] == -20
