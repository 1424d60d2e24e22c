"""Shared fixtures of the kellib Python suite.

The module under test is the one on PYTHONPATH (scripts/test.sh points it
at the build tree). Survey data sit at grid coordinates, so the geometric
cases also run translated by GRID.
"""
import math

import numpy as np
import pytest

import kellib

GRID = (512345.678, 5432109.876)


@pytest.fixture(params=[(0.0, 0.0), GRID], ids=["origin", "grid"])
def shift(request):
    """An (x, y) offset: the origin, and survey-grid coordinates."""
    return np.array(request.param)


def random_outline(rng, n, center=(0.0, 0.0), radius=100.0):
    """A closed star-shaped outline of n vertices (simple, counterclockwise)."""
    ang = np.sort(rng.uniform(0.0, 2.0 * math.pi, n))
    r = radius * (0.6 + 0.4 * rng.uniform(size=n))
    xy = np.c_[r * np.cos(ang), r * np.sin(ang)] + np.asarray(center)
    return np.vstack([xy, xy[:1]])


@pytest.fixture
def rng():
    return np.random.default_rng(20261223)


@pytest.fixture
def no_allocation_failure():
    yield
    kellib._testing.reset_allocations()
