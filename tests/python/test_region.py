"""Region: polygons with holes whose rings are polyarcs, with Shapely's names
and the chains' vectorised queries; Shapely is the oracle for straight
regions, and every geometric case also runs at grid coordinates."""
import copy
import json
import math
import pickle

import numpy as np
import pytest
import shapely.geometry as sg
import shapely.vectorized
import shapely.wkb
import shapely.wkt

import kellib
from kellib import PointContainment, PolyArc, PolyLine, Region


def square(x0, y0, size, clockwise=False):
    xy = np.array([[x0, y0], [x0 + size, y0], [x0 + size, y0 + size], [x0, y0 + size], [x0, y0]], float)
    return xy[::-1].copy() if clockwise else xy


def bowed_lot(shift):
    """A 40 x 30 lot whose frontage bows out 3 m (up to y = 33)."""
    xy = np.array([[0, 0], [40, 0], [40, 30], [0, 30], [0, 0]], float) + shift
    return PolyArc(xy, curvatures=[0, 0, -3, 0])


def pond(shift, centre=(12.0, 10.0), r=2.0):
    """A round pond: two half circles."""
    cx, cy = centre
    return PolyArc(np.array([[cx - r, cy], [cx + r, cy], [cx - r, cy]]) + shift, curvatures=[r, r])


# ---- construction --------------------------------------------------------------

@pytest.mark.parametrize("form", ["PolyArc", "PolyLine", "array2", "array3", "points", "open"])
def test_rings_in_every_form_give_the_same_region(form, shift):
    outer, hole = square(0, 0, 10) + shift, square(2, 2, 3) + shift

    def ring(xy):
        if form == "PolyArc":
            return PolyArc(xy)
        if form == "PolyLine":
            return PolyLine(xy)
        if form == "array3":
            return np.c_[xy, np.zeros(len(xy))]
        if form == "points":
            return [kellib.Point3d(x, y) for x, y in xy]
        if form == "open":
            return xy[:-1]  # closed by a straight segment
        return xy

    r = Region(ring(outer), [ring(hole)])
    assert r == Region(PolyArc(outer), [PolyArc(hole)])
    assert r.area == pytest.approx(100 - 9, rel=1e-12)
    assert r.length == pytest.approx(40 + 12, rel=1e-12)
    outer_ring, holes = r.polygons[0]
    assert outer_ring.signed_area() > 0 and holes[0].signed_area() < 0  # normalised


def test_from_rings_nests_by_containment(shift):
    # An island in a pond in a lot, given smallest first and all clockwise.
    rings = [square(4, 4, 2, True) + shift, square(2, 2, 6, True) + shift, square(0, 0, 10, True) + shift]
    r = Region.from_rings(rings)
    # Polygons in the order of their outer rings in the list: the island first.
    assert [len(holes) for _, holes in r.polygons] == [0, 1]
    assert r.area == pytest.approx(100 - 36 + 4, rel=1e-12)
    codes = r.contains(np.array([[1, 1], [3, 3], [5, 5]]) + shift)
    assert list(codes) == [PointContainment.Inside, PointContainment.Outside, PointContainment.Inside]


@pytest.mark.parametrize("bad,error,message", [
    (lambda: Region(np.array([[0.0, 0.0]])), ValueError, "at least two vertices"),
    (lambda: Region(np.array([[0, 0], [1, math.nan], [1, 1]])), ValueError, "finite"),
    (lambda: Region(square(0, 0, 1), PolyArc(square(0, 0, 1))), TypeError, "list of rings"),
    (lambda: Region.from_rings("rings"), TypeError, "list of rings"),
    (lambda: Region(np.array([["a", "b"]])), TypeError, "numbers"),
    (lambda: Region.from_geo({"type": "LineString", "coordinates": [[0, 0], [1, 1]]}), ValueError, "Polygon"),
    (lambda: Region.from_geo({"type": "Polygon", "coordinates": [[[0, 0], [1, math.inf], [1, 1]]]}),
     ValueError, "finite"),
    (lambda: Region.from_geo({"type": "Feature", "geometry": None}), ValueError, "without geometry"),
    (lambda: Region.from_geo(7), TypeError, "__geo_interface__"),
    (lambda: Region.from_wkt("LINESTRING (0 0, 1 1)"), ValueError, "a CHAIN is not a region"),
    (lambda: Region.from_wkt("POLYGON ((0 0, 1 0"), ValueError, "WKT"),
    (lambda: Region.from_wkb(b"\x01\x03"), ValueError, "WKB"),
])
def test_bad_input_is_refused_with_a_reason(bad, error, message):
    with pytest.raises(error, match=message):
        bad()


# ---- GeoJSON and Shapely -----------------------------------------------------------

def test_from_geo_reads_shapely_polygons_and_multipolygons(shift):
    one = sg.Polygon(square(0, 0, 10) + shift, [square(2, 2, 3) + shift, square(6, 6, 2) + shift])
    many = sg.MultiPolygon([one, sg.Polygon(square(20, 0, 5) + shift)])
    for geom in (one, many, {"type": "Feature", "properties": {}, "geometry": many.__geo_interface__}):
        r = Region.from_geo(geom)
        expected = geom if not isinstance(geom, dict) else many
        assert r.area == pytest.approx(expected.area, rel=1e-12)
        assert r.bounds == pytest.approx(expected.bounds, abs=1e-9)
        assert r.is_valid
    assert len(Region.from_geo(many).polygons) == 2
    assert Region.from_geo({"type": "Polygon", "coordinates": []}).is_empty


def test_geo_interface_is_polygon_or_multipolygon_with_arcs_as_chords(shift):
    lot = Region(bowed_lot(shift), [pond(shift)])
    for sagitta in (0.001, 0.1):
        g = lot.geo_interface(sagitta)
        assert g["type"] == "Polygon" and len(g["coordinates"]) == 2
        poly = sg.shape(g)
        assert poly.is_valid
        # Each chord cuts off less than sagitta times its length.
        assert abs(poly.area - lot.area) <= sagitta * lot.length
        assert abs(poly.area - lot.area) > 0  # chords, not the arcs
    assert sg.shape(lot).area == pytest.approx(lot.area, abs=0.001 * lot.length)
    two = Region.from_rings([bowed_lot(shift), PolyArc(square(50, 0, 10) + shift)])
    assert two.__geo_interface__["type"] == "MultiPolygon"
    assert Region().__geo_interface__ == {"type": "Polygon", "coordinates": ()}
    with pytest.raises(ValueError):
        lot.geo_interface(0.0)


def test_wkt_and_wkb_follow_the_polygons_and_their_arcs(shift):
    straight = Region.from_geo(sg.MultiPolygon([sg.Polygon(square(0, 0, 10) + shift, [square(2, 2, 3) + shift]),
                                                sg.Polygon(square(20, 0, 5) + shift)]))
    back = shapely.wkt.loads(straight.wkt)
    assert back.geom_type == "MultiPolygon" and back.area == pytest.approx(straight.area, rel=1e-12)
    assert shapely.wkb.loads(straight.wkb).equals_exact(back, 0.0)
    curved = Region(bowed_lot(shift), [pond(shift)])
    assert curved.wkt.startswith("CURVEPOLYGON (COMPOUNDCURVE")
    assert "CIRCULARSTRING" in curved.wkt
    assert Region().wkt == "POLYGON EMPTY"
    for r in (straight, curved, Region()):
        assert Region.from_wkt(r.wkt) == r and Region.from_wkb(r.wkb) == r
    assert curved._repr_svg_().rstrip().endswith("</svg>")


# ---- measures and queries ---------------------------------------------------------

def test_measures_and_bounds_follow_the_arcs(shift):
    x, y = shift
    lot = Region(bowed_lot(shift), [pond(shift)])
    segment = bowed_lot(shift).area - 1200  # the circular segment beyond the chord
    assert lot.area == pytest.approx(1200 + segment - 4 * math.pi, rel=1e-12)
    assert lot.length == pytest.approx(bowed_lot(shift).length + 4 * math.pi, rel=1e-12)
    assert lot.bounds == pytest.approx((x, y, x + 40, y + 33), abs=1e-7)
    assert not lot.is_empty
    assert Region().is_empty and all(math.isnan(v) for v in Region().bounds)
    assert Region().area == 0 and Region().length == 0


def test_contains_gives_the_chains_codes_for_one_ring(shift, rng):
    ring = bowed_lot(shift)
    region = Region(ring)
    pts = np.vstack([rng.uniform([-5, -5], [45, 38], size=(400, 2)) + shift,
                     ring.vertices[:, :2], ring.interpolate(np.linspace(0, ring.length, 50))[:, :2]])
    for on_boundary in (False, True):
        got = region.contains(pts, on_boundary=on_boundary)
        assert got.dtype == np.int8
        assert np.array_equal(got, ring.contains(pts, on_boundary=on_boundary))
    assert (region.contains(pts, on_boundary=True) == PointContainment.OnBoundary).sum() >= 55


def test_contains_with_holes_agrees_with_shapely(shift, rng):
    geom = sg.MultiPolygon([sg.Polygon(square(0, 0, 100) + shift, [square(10, 10, 30) + shift, square(60, 60, 30) + shift]),
                            sg.Polygon(square(20, 20, 10) + shift)])
    region = Region.from_geo(geom)
    pts = rng.uniform(-10, 110, size=(3000, 2)) + shift
    # Away from the boundary, where the tolerance does not decide.
    far = np.array([geom.boundary.distance(sg.Point(p)) > 1e-3 for p in pts])
    codes = region.contains(pts)
    expected = shapely.vectorized.contains(geom, pts[:, 0], pts[:, 1])
    assert np.array_equal(codes[far] == PointContainment.Inside, expected[far])
    # The indexed form (many points) answers as the plain one (few).
    few = np.concatenate([region.contains(pts[i:i + 100], on_boundary=True) for i in range(0, 3000, 100)])
    assert np.array_equal(region.contains(pts, on_boundary=True, threads=3), few)


def test_distance_is_to_the_nearest_ring(shift, rng):
    lot = Region(bowed_lot(shift), [pond(shift)])
    assert lot.distance(tuple(np.array([12.0, 10.0]) + shift)) == pytest.approx(2.0, abs=1e-9)  # pond centre
    assert lot.distance(tuple(np.array([20.0, 36.0]) + shift)) == pytest.approx(3.0, abs=1e-7)  # beyond the bow
    pts = rng.uniform(-5, 45, size=(300, 2)) + shift
    expected = np.minimum(bowed_lot(shift).distance(pts), pond(shift).distance(pts))
    assert np.array_equal(lot.distance(pts), expected)
    assert np.array_equal(lot.distance(pts, threads=2), expected)
    assert Region().distance((1.0, 2.0)) == 0.0


# ---- validity --------------------------------------------------------------------

@pytest.mark.parametrize("rings,nested,reason,mended", [
    # (area, polygons) of make_valid, where it mends the region
    ([np.array([[0, 0], [10, 10], [10, 0], [0, 10], [0, 0]])], False, "ring self-crossing", (50.0, 2)),  # a bow tie
    ([square(0, 0, 10), square(20, 20, 2)], False, "hole outside its outer ring", None),
    ([square(0, 0, 10), square(2, 2, 4), square(4, 4, 4)], False, "holes overlapping", None),
    ([square(0, 0, 10), square(0, 0, 5)], False, "rings touching along an edge", None),
    # Two lots drawn over each other: merged into their union.
    ([square(0, 0, 10), square(5, 0, 10)], True, "rings touching along an edge", (150.0, 1)),
    # A hole touching its outer ring at two points: cut into its two halves.
    ([square(0, 0, 10), np.array([[0, 5], [5, 2], [10, 5], [5, 8], [0, 5]])], False,
     "interior disconnected", (70.0, 2)),
])
def test_validity_names_the_rule_and_make_valid_mends(rings, nested, reason, mended, shift):
    rings = [r + shift for r in rings]
    r = Region.from_rings(rings) if nested else Region(rings[0], rings[1:])
    assert not r.is_valid
    assert r.explain_validity().startswith(reason)
    if mended is not None:
        fixed = r.make_valid()
        assert fixed.is_valid and fixed.explain_validity() == "Valid Geometry"
        assert fixed.area == pytest.approx(mended[0], rel=1e-12) and len(fixed.polygons) == mended[1]
    ok = Region(bowed_lot(shift), [pond(shift)])
    assert ok.is_valid and ok.make_valid() == ok


@pytest.mark.parametrize("holes, valid", [
    ([[[0, 5], [4, 3], [4, 7]]], True),                             # touching once
    ([[[0, 5], [5, 2], [10, 5], [5, 8]]], False),                   # touching twice
    ([[[0, 5], [4, 2], [5, 5], [4, 8]], [[5, 5], [7, 3], [9, 5], [7, 7]]], True),  # a chain that ends
    ([[[0, 5], [4, 2], [5, 5], [4, 8]], [[5, 5], [6, 2], [10, 5], [6, 8]]], False),  # a chain that closes
])
def test_touching_holes_are_judged_as_shapely_judges_them(holes, valid, shift):
    holes = [np.vstack([h, h[:1]]).astype(float) + shift for h in holes]
    r = Region(square(0, 0, 10) + shift, holes)
    assert sg.Polygon(square(0, 0, 10) + shift, holes).is_valid == valid
    assert r.is_valid == valid
    parts = r.make_valid()
    assert parts.is_valid
    assert parts.area == pytest.approx(sg.Polygon(square(0, 0, 10), [h - shift for h in holes]).area, rel=1e-12)


# ---- values ------------------------------------------------------------------------

def test_regions_pickle_and_copy_exactly(shift):
    islands = Region.from_rings([bowed_lot(shift), pond(shift), pond(shift, (30.0, 10.0), 3.0),
                                 PolyArc(square(29, 9, 2) + shift)])
    assert [len(h) for _, h in islands.polygons] == [2, 0]
    for r in (islands, Region(bowed_lot(shift)), Region()):
        for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
            back = pickle.loads(pickle.dumps(r, protocol=protocol))
            assert back == r
            for (a, ah), (b, bh) in zip(back.polygons, r.polygons):
                assert np.array_equal(a.vertices, b.vertices) and np.array_equal(a.curvatures, b.curvatures)
        assert copy.copy(r) == r and copy.deepcopy(r) == r
    assert islands != Region(bowed_lot(shift)) and islands != "a region"
    assert repr(Region(PolyArc(square(0, 0, 1)))) == "<Region POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))>"


# ---- overlay -------------------------------------------------------------------------

def test_overlay_agrees_with_shapely_and_keeps_the_identities(shift, rng):
    from conftest import random_outline
    for trial in range(5):
        a_xy = random_outline(rng, 40, center=shift, radius=100.0)
        b_xy = random_outline(rng, 40, center=shift + rng.uniform(-60, 60, 2), radius=80.0)
        a, b = Region(a_xy), Region(b_xy)
        sa, sb = sg.Polygon(a_xy), sg.Polygon(b_xy)
        results = {"union": (a | b, sa.union(sb)), "intersection": (a & b, sa.intersection(sb)),
                   "difference": (a - b, sa.difference(sb)),
                   "symmetric_difference": (a ^ b, sa.symmetric_difference(sb))}
        for name, (got, expected) in results.items():
            assert got == getattr(a, name)(b), name
            assert got.is_valid, (name, got.explain_validity())
            assert got.area == pytest.approx(expected.area, rel=1e-9, abs=1e-9), name
        union, inter, diff = results["union"][0], results["intersection"][0], results["difference"][0]
        assert union.area + inter.area == pytest.approx(a.area + b.area, rel=1e-9)
        assert diff.area + inter.area == pytest.approx(a.area, rel=1e-9)


def test_overlay_keeps_arcs_and_dissolves_shared_edges(shift):
    lot = Region(bowed_lot(shift), [pond(shift)])
    corner = Region(square(30, 20, 20) + shift)
    u = lot | corner
    assert any(outer.has_curves() for outer, _ in u.polygons)
    assert u.area == pytest.approx(lot.area + corner.area - (lot & corner).area, rel=1e-9)
    # The stroked copies agree within the stroking error.
    stroked = sg.shape(lot.geo_interface(1e-4)).union(sg.shape(corner))
    assert abs(stroked.area - u.area) <= 1e-4 * u.length
    # A 3 x 3 block of lots sharing edges dissolves into one square.
    lots = [Region(square(10 * i, 10 * j, 10) + shift) for i in range(3) for j in range(3)]
    block = kellib.union_all(lots)
    assert len(block.polygons) == 1 and block.polygons[0][1] == []
    assert len(block.polygons[0][0]) == 5  # four corners: no vertex of a shared edge survives
    assert block.area == pytest.approx(900, rel=1e-12)
    assert kellib.union_all([]).is_empty
    assert (lot - lot).is_empty and lot | Region() == lot | lot


@pytest.mark.parametrize("bad,error", [
    (lambda r: r | 3, TypeError),
    (lambda r: kellib.union_all([r, "lot"]), TypeError),
    (lambda r: kellib.union_all(r), TypeError),
])
def test_overlay_refuses_what_is_not_a_region(bad, error):
    with pytest.raises(error):
        bad(Region(square(0, 0, 1)))


# ---- buffers and clipping -----------------------------------------------------------

@pytest.mark.parametrize("joins,grown", [
    ("round", 100 + 40 + math.pi),
    ("mitre", 144.0),
    ("bevel", 100 + 40 + 2.0),
])
def test_region_buffer_joins_and_setbacks(joins, grown, shift):
    lot = Region(square(0, 0, 10) + shift)
    out = lot.buffer(1.0, joins=joins)
    assert out.area == pytest.approx(grown, rel=1e-9)
    assert out.is_valid
    setback = lot.buffer(-1.0, joins=joins)
    assert setback.area == pytest.approx(64.0, rel=1e-9)
    assert setback.bounds == pytest.approx(tuple(np.r_[shift + 1, shift + 9]), abs=1e-7)
    if joins == "round":
        assert len(out.polygons[0][0]) == 9  # four sides and four exact corner arcs


def test_chain_buffer_ends_and_exact_arcs(shift):
    road = PolyArc(np.array([[0, 0], [1000, 0]]) + shift)
    assert kellib.buffer(road, 10).area == pytest.approx(2 * 10 * 1000 + math.pi * 100, rel=1e-9)
    assert kellib.buffer(road, 10, ends="flat").area == pytest.approx(2 * 10 * 1000, rel=1e-9)
    bend = PolyArc(np.array([[0, 0], [500, 0], [1000, 500]]) + shift, curvatures=[0, -50])
    b = kellib.buffer(bend, 10)
    assert b.is_valid and sum(len(o) for o, _ in b.polygons) < 20  # a handful of vertices
    assert kellib.buffer(PolyLine(np.array([[0, 0], [10, 0]]) + shift), 0.0).is_empty


@pytest.mark.parametrize("call,message", [
    (lambda r, c: r.buffer(1.0, joins="miter"), "joins must be"),
    (lambda r, c: kellib.buffer(c, 1.0, ends="square"), "ends must be"),
    (lambda r, c: r.buffer(math.nan), "dist must be a finite number"),
    (lambda r, c: kellib.buffer(c, 1.0, joins="mitre", mitre_limit=-1.0), "mitre_limit"),
])
def test_buffer_refuses_bad_styles(call, message):
    with pytest.raises(ValueError, match=message):
        call(Region(square(0, 0, 1)), PolyArc(np.array([[0.0, 0.0], [1.0, 0.0]])))


def test_clip_cuts_a_chain_with_its_stations(shift):
    lot = Region(square(0, 0, 10) + shift, [square(4, 4, 2) + shift])
    road = PolyLine(np.array([[-5, 5], [15, 5]]) + shift)
    pieces = lot.clip(road)
    spans = sorted((f, t, k) for k in pieces for _, f, t in pieces[k])
    assert [k for _, _, k in spans] == ["outside", "inside", "outside", "inside", "outside"]
    assert [(f, t) for f, t, _ in spans] == pytest.approx([(0, 5), (5, 9), (9, 11), (11, 15), (15, 20)], abs=1e-9)


def test_regions_from_the_shapes_of_a_file(tmp_path, shift):
    parcel = sg.Polygon(square(0, 0, 10) + shift, [square(2, 2, 3) + shift])
    path = tmp_path / "lots.geojson"
    path.write_text(json.dumps({"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {"layer": "lots"}, "geometry": parcel.__geo_interface__}]}))
    (shape,) = kellib.read(str(path))
    r = Region.from_wkb(shape.wkb)
    assert r.area == pytest.approx(parcel.area, rel=1e-12) and len(r.polygons[0][1]) == 1
    # and back: the region's text is a geometry the writers take
    out = tmp_path / "back.wkt"
    kellib.write(kellib.Shape(kellib.from_wkt(Region.from_rings([square(0, 0, 5) + shift]).wkt), "lots"), str(out))
    assert Region.from_wkt(out.read_text()).area == pytest.approx(25.0, rel=1e-12)


# ---- regions as the files' shapes ------------------------------------------------

@pytest.mark.parametrize("rings, kind, polygons, holes", [
    # a lot with a building: a POLYGON whose rings are its outline and hole
    ([square(0, 0, 10), square(2, 2, 3, clockwise=True)], "POLYGON", 1, 1),
    # two lots apart: a MULTIPOLYGON of two parts
    ([square(0, 0, 10), square(20, 0, 5)], "MULTIPOLYGON", 2, 0),
    # an island in a hole: two polygons again
    ([square(0, 0, 30), square(5, 5, 20), square(10, 10, 5)], "MULTIPOLYGON", 2, 1),
])
def test_a_region_is_a_shape(rings, kind, polygons, holes, shift):
    region = Region.from_rings([r + shift for r in rings])
    shape = kellib.Shape(region, "lots", {"id": 7.0})
    assert (shape.kind, shape.layer, shape.attributes) == (kind, "lots", {"id": 7.0})
    if kind == "POLYGON":
        assert len(shape.rings) == 1 + holes and shape.geometry is None
    else:
        assert len(shape.parts) == polygons
    back = Region.from_wkt(shape.wkt)
    assert back.area == pytest.approx(region.area, rel=1e-12)
    assert len(back.polygons) == polygons and sum(len(h) for _, h in back.polygons) == holes


def test_a_curved_lot_without_holes_is_a_shape_of_its_outline(shift):
    shape = kellib.Shape(Region(bowed_lot(shift)))
    assert shape.kind == "POLYGON"
    outline = shape.geometry
    assert isinstance(outline, PolyArc)
    assert outline.area == pytest.approx(Region(bowed_lot(shift)).area, rel=1e-12)


@pytest.mark.parametrize("ext", ["wkt", "geojson"])
def test_write_takes_regions_alone_and_among_shapes(tmp_path, ext, shift):
    lot = Region(square(0, 0, 10) + shift, [square(2, 2, 3) + shift])
    lots = Region.from_rings([square(20, 0, 5) + shift, square(30, 0, 5) + shift])
    road = PolyLine(np.array([[-5.0, 12.0], [40.0, 12.0]]) + shift)
    mixed = tmp_path / f"mixed.{ext}"
    kellib.write([lot, kellib.Shape(lots, "lots"), road], str(mixed))
    kinds = [(s.kind, s.layer) for s in kellib.read(str(mixed))]
    assert [k for k, _ in kinds] == ["POLYGON", "MULTIPOLYGON", "CHAIN"]
    if ext == "geojson":
        assert kinds[1][1] == "lots"
    areas = [Region.from_wkb(s.wkb).area for s in kellib.read(str(mixed))[:2]]
    assert areas == pytest.approx([100 - 9, 50], rel=1e-12)
    one = tmp_path / f"one.{ext}"
    kellib.write(lot, str(one))
    (shape,) = kellib.read(str(one))
    assert Region.from_wkb(shape.wkb).area == pytest.approx(91, rel=1e-12)
    assert "<path" in kellib.to_svg([lot, road])


def test_write_keeps_a_region_s_arcs(tmp_path, shift):
    lot = Region(bowed_lot(shift), [pond(shift)])
    out = tmp_path / "lot.wkt"
    kellib.write([lot], str(out))
    back = Region.from_wkt(out.read_text())
    assert back.area == pytest.approx(lot.area, rel=1e-12)
    assert "CURVEPOLYGON" in out.read_text()


def test_shapes_refuse_other_objects():
    with pytest.raises(TypeError, match="expected a kellib geometry, Region or Shape"):
        kellib.Shape(object())
