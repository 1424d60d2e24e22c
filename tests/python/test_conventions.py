"""What Python geometry users expect of the module: safe from hostile input,
pickling and copying at every protocol, IntEnum results, Shapely's property
conventions, exact exchange formats and pictures."""
import copy
import math
import os
import pickle
import subprocess
import sys
import textwrap

import numpy as np
import pytest
import shapely.geometry as sg
import shapely.wkb
import shapely.wkt

import kellib
from kellib import (Arc, BoundingBox, Circle, FreeSpace, FreeSpaceSlice, HeightFreeSpace, HeightSlice,
                    Line, LineSide, Point3d, PointContainment, PolyArc, PolyLine, PreparedPolyArc,
                    PreparedPolyLine, Shape)

E, N = 512345.678, 5432109.876  # survey-grid magnitudes
NAN, INF = float("nan"), float("inf")


def square(x=E, y=N, side=10.0):
    return PolyLine([(x, y), (x + side, y), (x + side, y + side), (x, y + side), (x, y)])


def lot():
    """A closed outline whose east side bows out (a half circle of radius 5)."""
    return PolyArc([(E, N), (E + 10, N), (E + 10, N + 10), (E, N + 10), (E, N)],
                   curvatures=[0, -5, 0, 0])


# ---- reading GeoJSON must never touch freed memory ---------------------------

FREED_MEMORY_SCRIPT = textwrap.dedent("""
    import numpy as np, kellib

    class MadeOnAccess:
        # a sequence whose items are new objects on every access
        def __init__(self, rows): self.rows = rows
        def __len__(self): return len(self.rows)
        def __getitem__(self, i):
            if i >= len(self.rows): raise IndexError(i)
            return [float(v) for v in self.rows[i]]

    rows = [[512345.678, 5432109.876], [512355.678, 5432119.876], [512355.678, 5432109.876]]
    for coords in (np.array(rows), MadeOnAccess(rows), np.array(rows)[:, ::-1][:, ::-1]):
        for cls in (kellib.PolyLine, kellib.PolyArc):
            got = cls.from_geo({"type": "LineString", "coordinates": coords})
            assert np.array_equal(got.vertices[:, :2], np.array(rows)), got
        ring = {"type": "Polygon", "coordinates": [coords]}
        assert len(kellib.PolyLine.from_geo(ring)) == 3
    p = kellib.Point3d.from_geo({"type": "Point", "coordinates": np.array([1.5, 2.5, 3.5])})
    assert tuple(p) == (1.5, 2.5, 3.5)
    l = kellib.Line.from_geo({"type": "LineString", "coordinates": MadeOnAccess(rows[:2])})
    assert l.x2 == 512355.678
    print("ok")
""")


def test_from_geo_reads_no_freed_memory():
    # The debug allocator fills freed blocks, so a read of a freed temporary
    # crashes or shows as garbage instead of passing by luck.
    env = dict(os.environ, PYTHONMALLOC="debug")
    run = subprocess.run([sys.executable, "-c", FREED_MEMORY_SCRIPT], env=env,
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "ok"


@pytest.mark.parametrize("bad", [NAN, INF, -INF])
@pytest.mark.parametrize("read", [
    lambda v: Point3d.from_geo({"type": "Point", "coordinates": [E, v]}),
    lambda v: Line.from_geo({"type": "LineString", "coordinates": [[E, N], [E + 1, v]]}),
    lambda v: Line.from_geo({"type": "LineString", "coordinates": [[E, N, v], [E + 1, N]]}),
    lambda v: PolyLine.from_geo({"type": "LineString", "coordinates": [[E, N], [v, N]]}),
    lambda v: PolyArc.from_geo({"type": "LineString", "coordinates": [[E, N], [v, N]]}),
])
def test_from_geo_refuses_coordinates_that_are_not_finite(read, bad):
    with pytest.raises(ValueError, match="finite"):
        read(bad)


# ---- pickling and copying ------------------------------------------------------

def every_object():
    fs = FreeSpace()
    fs.specify_slice("a", 0, 10)
    hf = HeightFreeSpace()
    hf.specify_slice("rock", 1.5, 2.25)
    return [
        Point3d(E, N, 12.5), BoundingBox(1, 2, 3, 4, 5, 6), Line((E, N, 1), (E + 3, N + 4, 2)),
        Arc((E, N), (E + 10, N), 2.5), Circle((E, N, 3), 7.25), square(), lot(),
        PreparedPolyLine(square()), PreparedPolyArc(lot()), FreeSpaceSlice("a", 0, 10),
        HeightSlice("rock", 1.5, 2.25), fs, hf, Shape(square(), "parcels", {"id": 7.0, "name": "A"}),
        Shape(Arc((E, N), (E + 10, N), 2.5), "kerbs"), Shape(Line((E, N, 1), (E, N + 1, 2))),
        Shape(Circle((E, N, 3), 7.25), "trees", {"girth": 1.5}),
        PointContainment.OnBoundary, LineSide.LEFT,
    ]


def same(a, b):
    if isinstance(a, (PreparedPolyLine, PreparedPolyArc)):
        probe = np.array([[E + 5, N + 5], [E + 10, N + 5], [E + 14, N + 5], [E - 1, N]])
        return (type(a) is type(b) and a.chain == b.chain
                and np.array_equal(a.contains(probe, on_boundary=True), b.contains(probe, on_boundary=True)))
    if isinstance(a, BoundingBox):
        return tuple(a) == tuple(b)
    if isinstance(a, Shape):
        return a == b and a.kind == b.kind and a.has_z == b.has_z and type(a.geometry) is type(b.geometry)
    return type(a) is type(b) and a == b


@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
def test_every_class_pickles_at_every_protocol(protocol):
    for obj in every_object():
        back = pickle.loads(pickle.dumps(obj, protocol=protocol))
        assert same(obj, back), (protocol, obj, back)


def test_copy_and_deepcopy_are_independent():
    for obj in every_object():
        for dup in (copy.copy(obj), copy.deepcopy(obj)):
            assert same(obj, dup), obj
    pl = square()
    dup = copy.deepcopy(pl)
    dup.append((E, N - 5))
    assert len(pl) == 5 and len(dup) == 6


def test_pickled_coordinates_are_exact():
    pl = PolyLine(np.array([[E + 0.1, N + 0.2, 1 / 3], [E + 1e-9, N - 1e-9, -0.0]]))
    back = pickle.loads(pickle.dumps(pl, protocol=0))
    assert np.array_equal(back.vertices, pl.vertices)
    prepared = pickle.loads(pickle.dumps(PreparedPolyArc(lot()), protocol=1))
    assert np.array_equal(prepared.chain.curvatures, lot().curvatures)


# ---- enumerations are ints --------------------------------------------------

def test_results_are_int_enums():
    import enum
    assert issubclass(PointContainment, enum.IntEnum) and issubclass(LineSide, enum.IntEnum)
    assert PointContainment.Inside == 1 and LineSide.LEFT == -1
    pl = square()
    codes = pl.contains(np.array([[E + 5, N + 5], [E - 5, N], [E + 10, N + 5]]), on_boundary=True)
    assert list(codes == PointContainment.Inside) == [True, False, False]
    assert list(codes == PointContainment.OnBoundary) == [False, False, True]
    r = pl.point_in_poly((E + 5, N + 5))
    assert r is PointContainment.Inside
    assert pl.side((E + 5, N - 1)) is LineSide.RIGHT
    # the enums are accepted where the native takes one
    assert Line((0, 0), (1, 0)).side((0.5, 1)) is LineSide.LEFT


# ---- comparisons with other types ------------------------------------------

@pytest.mark.parametrize("obj", [square(), lot(), Arc((0, 0), (10, 0), 2), Circle((0, 0), 1),
                                 Point3d(1, 2), Line((0, 0), (1, 1)), BoundingBox()])
def test_comparison_with_other_types_is_false(obj):
    assert (obj == None) is False  # noqa: E711
    assert (obj != None) is True  # noqa: E711
    assert obj in [None, obj]
    assert (obj == "text") is False


# ---- parameters that are not finite or overflow --------------------------------

@pytest.mark.parametrize("call, name", [
    (lambda: square().simplify(NAN), "max_declination"),
    (lambda: square().simplify(0.1, max_len=INF), "max_len"),
    (lambda: lot().simplify(NAN), "max_declination"),
    (lambda: square().interpolate(5, offset=NAN), "offset"),
    (lambda: square().interpolate(np.array([1.0, 2.0]), offset=INF), "offset"),
    (lambda: square().interpolate(NAN), "stations"),
    (lambda: square().interpolate(np.array([1.0, NAN])), "stations"),
    (lambda: lot().interpolate(np.array([INF])), "stations"),
    (lambda: square().interpolate_detail(5, offset=NAN), "offset"),
    (lambda: Circle((E, N), NAN), "radius"),
    (lambda: Circle((E, NAN), 1.0), "center"),
    (lambda: setattr(Circle((E, N), 1.0), "radius", INF), "radius"),
    (lambda: Arc((E, N), (E + 1, N), NAN), "curvature"),
    (lambda: Arc(Line((E, N), (E + 1, N)), INF), "curvature"),
    (lambda: Arc.from_bulge((E, N), (E + 1, N), NAN), "bulge"),
    (lambda: setattr(Arc((E, N), (E + 1, N), 0.1), "curvature", NAN), "curvature"),
    (lambda: square().point_at(3, offset=NAN), "offset"),
    (lambda: square().point_at(np.array([3.0]), offset=NAN), "offset"),
    (lambda: lot().point_at(3, offset=INF), "offset"),
    (lambda: PreparedPolyLine(square()).point_at(3, offset=NAN), "offset"),
    (lambda: PreparedPolyArc(lot()).point_at(np.array([3.0]), offset=NAN), "offset"),
])
def test_parameters_must_be_finite(call, name):
    with pytest.raises(ValueError, match=name):
        call()


@pytest.mark.parametrize("index", [2**63, -2**63 - 1, 2**100, -(2**100)])
def test_huge_indexes_raise_index_error(index):
    for seq in (square(), lot(), Point3d(1, 2, 3)):
        with pytest.raises(IndexError):
            seq[index]
    with pytest.raises(IndexError):
        square()[index] = (0, 0)
    with pytest.raises(IndexError):
        del square()[index]


@pytest.mark.parametrize("threads", [-1, 0, 2**40])
def test_threads_must_be_a_positive_count(threads):
    points = np.zeros((4, 2))
    for call in (lambda: square().contains(points, threads=threads),
                 lambda: lot().distance(points, threads=threads),
                 lambda: square().interpolate(np.arange(3.0), threads=threads),
                 lambda: PreparedPolyLine(square()).contains(points, threads=threads)):
        with pytest.raises(ValueError, match="threads"):
            call()


# ---- stationing over arrays ------------------------------------------------------

def long_chain(n=2000, seed=7):
    rng = np.random.default_rng(seed)
    steps = rng.uniform(-1, 1, (n, 3)) * [10, 10, 0.5]
    steps[:, 0] += 6  # heading east overall
    v = np.cumsum(steps, axis=0) + [E, N, 100]
    v[n // 2] = v[n // 2 - 1]  # a zero-length segment
    return PolyLine(v)


def test_interpolate_over_arrays_equals_the_scalar_walk():
    pl = long_chain()
    total = pl.geom_length()
    cumulative = np.concatenate([[0], np.cumsum(np.linalg.norm(np.diff(pl.vertices, axis=0), axis=1))])
    stations = np.concatenate([np.random.default_rng(1).uniform(-5, total + 5, 3000), cumulative,
                               [0.0, total, -1e-300, total * (1 + 1e-16)]])
    for offset in (0.0, 2.5, -1e-5, -40.0):
        got = pl.interpolate(stations, offset=offset)
        want = np.array([tuple(pl.interpolate_detail(s, offset=offset)[0]) for s in stations])
        assert np.array_equal(got, want), offset
    fractions = np.linspace(-0.1, 1.1, 777)
    got = pl.interpolate(fractions, offset=1.5, normalized=True, threads=3)
    want = np.array([tuple(pl.interpolate_detail(f, 1.5, True)[0]) for f in fractions])
    assert np.array_equal(got, want)
    # a number gives a point, the same one
    assert tuple(pl.interpolate(stations[5], offset=2.5)) == tuple(pl.interpolate(stations[5:6], offset=2.5)[0])


def test_polyarc_interpolate_over_arrays_equals_the_scalar_walk():
    pa = lot()
    total = pa.geom_length()
    stations = np.concatenate([np.linspace(-1, total + 1, 1001), [10.0, 10 + 5 * math.pi, total]])
    got = pa.interpolate(stations)
    want = np.array([tuple(pa.interpolate_detail(s)[0]) for s in stations])
    assert np.array_equal(got, want)
    got = pa.interpolate(np.linspace(0, 1, 101), normalized=True)
    want = np.array([tuple(pa.interpolate_detail(f, True)[0]) for f in np.linspace(0, 1, 101)])
    assert np.array_equal(got, want)


@pytest.mark.parametrize("chain", [long_chain(), lot()], ids=["polyline", "polyarc"])
def test_point_at_over_arrays_equals_the_scalar_calls(chain):
    prepared = (PreparedPolyLine if isinstance(chain, PolyLine) else PreparedPolyArc)(chain)
    total = prepared.station_length
    stations = np.concatenate([np.linspace(0, total, 600), [total]])
    for offset in (0.0, -3.25):
        want = np.array([tuple(chain.point_at(s, offset)) for s in stations])
        assert np.array_equal(chain.point_at(stations, offset), want)
        assert np.array_equal(prepared.point_at(stations, offset, threads=2), want)
    beyond = np.array([-5.0, total + 5])
    with pytest.raises(ValueError, match="station"):
        chain.point_at(beyond)
    want = np.array([tuple(chain.point_at(s, 1.0, True)) for s in beyond])
    assert np.array_equal(prepared.point_at(beyond, 1.0, extend=True), want)


# ---- Shapely's conventions -------------------------------------------------------

def test_area_and_length_are_properties():
    sq = square()
    assert sq.area == pytest.approx(100, rel=1e-12) and sq.length == pytest.approx(40, rel=1e-12)
    tilted = PolyLine([(E, N, 0), (E + 3, N + 4, 12)])
    assert tilted.length == 5 and tilted.geom_length() == 13  # plan vs 3-D
    line = Line((E, N, 0), (E + 3, N + 4, 12))
    assert line.length == 5 and line.geom_length() == 13 and line.area == 0
    pa = lot()
    half_disc = math.pi * 25 / 2
    assert pa.area == pytest.approx(100 + half_disc, rel=1e-12)
    assert pa.length == pytest.approx(30 + 5 * math.pi, rel=1e-12)
    assert Circle((E, N), 2).area == pytest.approx(4 * math.pi) and Circle((E, N), 2).length == pytest.approx(4 * math.pi)
    assert Point3d(E, N).area == 0 and Point3d(E, N).length == 0
    half = Arc((E + 5, N), (E - 5, N), 5)
    assert half.length == pytest.approx(5 * math.pi) and half.area == pytest.approx(half_disc)


def test_measures_agree_with_shapely():
    pl = long_chain(500)
    ring = PolyLine(np.vstack([pl.vertices[:, :2], pl.vertices[:1, :2]]))
    ref = sg.LineString(pl.vertices[:, :2])
    assert pl.length == pytest.approx(ref.length, rel=1e-14)
    assert pl.bounds == ref.bounds
    assert ring.area == pytest.approx(abs(sg.Polygon(ring.vertices[:, :2]).area), rel=1e-9)


def test_bounds_are_double_precision_along_the_true_arcs():
    y = 5432912.83  # single precision would read it back as 5432913.0
    assert PolyLine([(E, y), (E + 1, y + 1)]).bounds == (E, y, E + 1, y + 1)
    assert Point3d(E, y).bounds == (E, y, E, y)
    assert Line((E + 1, y), (E, y - 2)).bounds == (E, y - 2, E + 1, y)
    # the east side bows out by the radius (5) beyond the vertices
    minx, miny, maxx, maxy = lot().bounds
    assert (minx, miny, maxy) == (E, N, N + 10) and maxx == pytest.approx(E + 15, abs=1e-9 * E)
    # a half circle bowing left of its chord (from east to west: south)
    assert Arc((E + 5, N), (E - 5, N), 5).bounds == pytest.approx((E - 5, N - 5, E + 5, N), abs=1e-9 * N)
    # a small arc that reaches no quarter point keeps its ends' box
    minor = Arc((E, N), (E + 10, N + 10), 0.5)
    assert minor.bounds[0] == E and minor.bounds[3] == N + 10
    assert Circle((E, y), 2).bounds == (E - 2, y - 2, E + 2, y + 2)
    empty = PolyLine().bounds
    assert len(empty) == 4 and all(math.isnan(v) for v in empty)


def test_is_empty():
    assert PolyLine().is_empty and PolyArc().is_empty
    assert not square().is_empty and not Point3d().is_empty and not Circle().is_empty


def test_wkt_and_wkb_round_trip_exactly_and_read_in_shapely():
    line = Line((E, N), (E + 1, N + 1))
    for geom, want in ((square(), square()), (Point3d(E, N, 3), Point3d(E, N, 3)),
                       (PolyLine([(E, N, 1.5), (E + 1, N, 2.5)]), PolyLine([(E, N, 1.5), (E + 1, N, 2.5)])),
                       (line, PolyLine([line.point1, line.point2]))):  # a LINESTRING reads as a chain
        assert kellib.from_wkt(geom.wkt) == want
        assert kellib.from_wkb(geom.wkb) == want
        assert shapely.wkt.loads(geom.wkt).equals(shapely.wkb.loads(geom.wkb))
    pl = long_chain(50)
    assert np.array_equal(kellib.from_wkb(pl.wkb).vertices, pl.vertices)
    # arcs are written exactly, never as chords
    assert lot().wkt.startswith("COMPOUNDCURVE") and kellib.from_wkt(lot().wkt) == lot()
    arc = Arc((E, N), (E + 10, N), 2.5)
    back = kellib.from_wkb(arc.wkb)
    assert back.curvatures[0] == pytest.approx(2.5, rel=1e-9)


@pytest.mark.parametrize("text", ["POINT (1", "LINESTRING (1 2, 3)", "POINT M (1 2 3)",
                                  "POINT (nan 1)", "(" * 10000, ""])
def test_bad_wkt_is_a_value_error(text):
    with pytest.raises(ValueError):
        kellib.from_wkt(text)


@pytest.mark.parametrize("data", [b"", b"\x01", b"\x01\x02\x00\x00\x00\xff\xff\xff\x7f", b"\x00" * 9])
def test_bad_wkb_is_a_value_error(data):
    with pytest.raises(ValueError):
        kellib.from_wkb(data)


def test_version():
    assert isinstance(kellib.__version__, str) and kellib.__version__.count(".") == 2


# ---- files and pictures ------------------------------------------------------------

@pytest.mark.parametrize("ext", ["geojson", "wkt", "dxf"])
def test_read_and_write_files(tmp_path, ext):
    path = str(tmp_path / f"parcels.{ext}")
    shapes = [Shape(square(), "parcels", {"id": 7.0, "name": "A"}), Shape(lot(), "parcels"),
              Shape(Point3d(E, N, 12.5), "marks")]
    kellib.write(shapes, path)
    back = kellib.read(path)
    assert isinstance(back, kellib.Drawing) and len(back) == 3
    assert [s.kind for s in back][2] == "POINT"
    assert back[0].geometry == square()
    if ext == "geojson":  # GeoJSON has no arcs: they come back as chords within 0.01
        assert back[1].geometry.bounds == pytest.approx(lot().bounds, abs=0.011)
    else:
        assert back[1].geometry == lot()
    assert tuple(back[2].geometry) == (E, N, 12.5)
    if ext != "wkt":  # a WKT file has no layers
        assert [s.layer for s in back] == ["parcels", "parcels", "marks"]
    assert all(isinstance(s.attributes, dict) for s in back)


def test_shape_attributes_and_layer():
    s = Shape(square(), "parcels", {"id": 7.0, "name": "A", "surveyed": True})
    assert s.attributes == {"id": 7.0, "name": "A", "surveyed": True} and s.layer == "parcels"
    s.attributes = {"id": 8.0}
    s.layer = "lots"
    assert s.attributes == {"id": 8.0} and s.layer == "lots" and s.kind == "CHAIN"
    assert s.geometry == square() and Shape(s).geometry == square()
    with pytest.raises(TypeError):
        Shape(square(), "parcels", {"id": [1, 2]})


def test_polygons_with_holes_and_collections_are_shapes():
    shape = kellib.from_wkt("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 3 2, 3 3, 2 2))")
    assert isinstance(shape, Shape) and shape.kind == "POLYGON" and shape.geometry is None
    assert [len(r) for r in shape.rings] == [5, 4] and shape.bounds == (0, 0, 10, 10)
    multi = kellib.from_wkt("MULTIPOINT ((1 2), (3 4))")
    assert [tuple(p.geometry)[:2] for p in multi.parts] == [(1, 2), (3, 4)]
    assert kellib.from_wkt(shape.wkt) == shape


def test_file_errors_say_where(tmp_path):
    bad = tmp_path / "broken.wkt"
    bad.write_text("POINT (1 2)\nLINESTRING (1 2,\n")
    with pytest.raises(ValueError, match="line 2"):
        kellib.read(str(bad))
    with pytest.raises(ValueError):
        kellib.read(str(tmp_path / "parcels.unknown"))
    with pytest.raises(ValueError):
        kellib.read(str(tmp_path / "missing.geojson"))
    with pytest.raises(TypeError):
        kellib.write([object()], str(tmp_path / "x.wkt"))


def test_pictures_for_notebooks():
    for geom in (square(), lot(), Point3d(E, N), Line((E, N), (E + 1, N)), Arc((E, N), (E + 1, N), 0.2),
                 Circle((E, N), 3), Shape(square(), "parcels")):
        svg = geom._repr_svg_()
        assert "<svg" in svg and svg.rstrip().endswith("</svg>")
    drawing = kellib.Drawing([Shape(square(), "a"), Shape(lot(), "b")])
    assert "<svg" in drawing._repr_svg_()


@pytest.mark.parametrize("dist", [float("nan"), float("inf"), -float("inf")])
def test_offset_refuses_a_distance_it_cannot_compute(dist):
    chains = [kellib.PolyLine([(0, 0, 0), (10, 0, 1), (10, 10, 2)]),
              kellib.PolyArc.from_geo({"type": "LineString", "coordinates": [[0, 0, 0], [10, 0, 1], [10, 10, 2]]})]
    for chain in chains:
        with pytest.raises(ValueError, match="dist"):
            chain.offset(dist)


def test_polyarc_line_crossings_follow_the_arcs():
    # A road bowing 10 m north: the line through the crown meets the curve,
    # not the chord, and the prepared polyarc answers the same.
    road = kellib.PolyArc.from_geo({"type": "LineString", "coordinates": [[0, 0], [100, 0]]})
    road.set_curvature_at(0, 10.0)
    for shift in ((0.0, 0.0), (512345.678, 5432109.876)):
        moved = kellib.PolyArc(road)
        moved.move(kellib.Point3d(shift[0], shift[1], 0))
        x, y = shift
        up = kellib.Line((x + 50, y + 5, 0), (x + 50, y + 20, 0))
        pts = moved.crossing_points(up)
        assert pts.shape == (1, 3)
        assert pts[0, 0] == pytest.approx(x + 50, abs=1e-9) and pts[0, 1] == pytest.approx(y + 10, abs=1e-9)
        assert len(moved.crossing_points(kellib.Line((x + 50, y - 5, 0), (x + 50, y + 5, 0)))) == 0
        assert np.array_equal(kellib.PreparedPolyArc(moved).crossing_points(up), pts)
