"""Typed use of the module, checked by mypy --strict against the stub (never
run): a script as a user writes it must type-check without casts."""
from __future__ import annotations

import pickle

import numpy as np
import numpy.typing as npt

import kellib
from kellib import Arc, Circle, Line, Point3d, PointContainment, PolyArc, PolyLine, PreparedPolyLine


def parcel_codes(parcel: PolyLine, points: npt.NDArray[np.float64]) -> npt.NDArray[np.int8]:
    prepared = PreparedPolyLine(parcel)
    codes = prepared.contains(points, on_boundary=True, threads=2)
    inside: npt.NDArray[np.bool_] = codes == PointContainment.Inside
    assert inside.dtype == np.bool_
    return codes


def measures(pl: PolyLine, pa: PolyArc) -> float:
    minx, miny, maxx, maxy = pl.bounds
    total: float = pl.area + pl.length + pa.area + pa.length + pl.geom_length()
    p: Point3d = pl.interpolate(2.5, offset=1.0)
    many: npt.NDArray[np.float64] = pl.interpolate(np.linspace(0, 1, 5), normalized=True)
    at: npt.NDArray[np.float64] = pa.point_at([0.0, 1.0], offset=-0.5)
    d: float = pl.distance((1.0, 2.0))
    ds: npt.NDArray[np.float64] = pl.distance(np.zeros((3, 2)))
    side: kellib.LineSide = pl.side(p)
    return total + minx + miny + maxx + maxy + d + float(ds.sum()) + float(many.sum()) + float(at.sum()) + side


def exchange(geom: kellib.PolyLine) -> bytes:
    text: str = geom.wkt
    back = kellib.from_wkt(text)
    assert not isinstance(back, kellib.Shape) or back.geometry is None
    drawing: kellib.Drawing = kellib.read("parcels.geojson")
    for shape in drawing:
        layer: str = shape.layer
        attrs = shape.attributes
        assert layer is not None and attrs is not None
    kellib.write([kellib.Shape(geom, "parcels", {"id": 1.0})], "out.wkt")
    lot = kellib.Region(geom)
    kellib.write([kellib.Shape(lot, "lots"), lot, geom], "lots.wkt")
    kellib.write(lot, "lot.geojson")
    svg: str = geom._repr_svg_()
    assert svg
    return geom.wkb + pickle.dumps(geom, protocol=0)


def arcs() -> list[float]:
    a = Arc((0.0, 0.0), (10.0, 0.0), 2.0)
    c = Circle((0.0, 0.0), 5.0)
    points: npt.NDArray[np.float64] = a.crossing(Line((5.0, -5.0), (5.0, 5.0)))
    return [a.length, a.area, c.area, c.length, float(points.sum()), kellib.__version__.count(".")]
