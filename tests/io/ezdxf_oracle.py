"""ezdxf as an outside oracle for the DXF tests.

  ezdxf_oracle.py write DIR DX DY   writes r12.dxf, r2000.dxf and r2018.dxf
                                    into DIR, shifted by (DX, DY)
  ezdxf_oracle.py dump FILE         audits FILE, saves it again, and prints
                                    its model-space geometry in world
                                    coordinates as JSON (INSERTs expanded)

Each dumped record is {"type", "layer", "v": vertices, "m": segment
middles, "r": radius}: POINT (v: the point), LINE (v: the ends), ARC (v: the
ends, m: the middle), CIRCLE (v: the centre), CHAIN (v: the vertices, the
first again when closed, m: the middle of every segment, on its arc).
"""
import json
import math
import os
import sys
import tempfile

import ezdxf
from ezdxf.math import Vec3


def fill(doc, dx, dy):
    msp = doc.modelspace()
    r12 = doc.dxfversion == "AC1009"
    mirror = {"extrusion": (0, 0, -1)}
    for name in ("pts", "lines", "arcs", "contours", "Straße", "Ölgraben", "blocks"):
        if name not in doc.layers:
            doc.layers.add(name)
    msp.add_point((dx + 1, dy + 2, 3), dxfattribs={"layer": "pts"})
    msp.add_line((dx, dy, 0), (dx + 10, dy + 5, 1), dxfattribs={"layer": "lines"})
    msp.add_arc((5, 5), 2.5, 30, 120, dxfattribs={"layer": "arcs"}).translate(dx, dy, 0)
    msp.add_circle((-5, 5), 1.25, dxfattribs={"layer": "arcs"}).translate(dx, dy, 0)
    # Mirrored entities, as a mirror command writes them: OCS x = -world x.
    msp.add_circle((-(dx + 7), dy + 3, 0), 2.0, dxfattribs=dict(mirror, layer="arcs"))
    msp.add_arc((-(dx + 9), dy + 1, 0), 1.5, 10, 200, dxfattribs=dict(mirror, layer="arcs"))
    pts = [(-(dx + 1), dy, 0.5), (-(dx + 11), dy, 0), (-(dx + 11), dy + 10, -0.25)]
    if r12:
        pl = msp.add_polyline2d([(x, y) for x, y, _ in pts], dxfattribs=dict(mirror, layer="Straße"))
        for v, (_, _, b) in zip(pl.vertices, pts):
            v.dxf.bulge = b
        pl.close(True)
    else:
        pl = msp.add_lwpolyline(pts, format="xyb", close=True, dxfattribs=dict(mirror, layer="Straße"))
        pl.dxf.elevation = 12.5
    # Contours: 2-D polylines whose height is the header's elevation.
    for k, h in enumerate((100.0, 100.5, 101.0)):
        c = msp.add_polyline2d([(dx + k, dy), (dx + k + 5, dy + 3), (dx + k + 9, dy + 1)],
                               dxfattribs={"layer": "contours"})
        c.dxf.elevation = (0, 0, h)
    msp.add_polyline3d([(dx, dy, 1), (dx + 1, dy + 1, 2), (dx + 2, dy, 3)], dxfattribs={"layer": "Ölgraben"})
    # Blocks: a symbol with an attribute, nested in a second block, inserted
    # rotated and scaled, in a column/row array and mirrored.
    sym = doc.blocks.new("SYM", base_point=(1, 1))
    sym.add_line((0, 0), (2, 0))  # layer 0: takes the INSERT's layer
    sym.add_circle((1, 1), 0.5, dxfattribs={"layer": "arcs"})
    sym.add_lwpolyline([(0, 0, 0.3), (1, 2, 0), (2, 2, 0)], format="xyb") if not r12 else \
        sym.add_polyline2d([(0, 0), (1, 2), (2, 2)])
    sym.add_attdef("NUMBER", (0, -1))
    outer = doc.blocks.new("OUTER")
    outer.add_blockref("SYM", (3, 0), dxfattribs={"rotation": 90})
    outer.add_point((0, 0, 0))
    ins = msp.add_blockref("SYM", (dx + 20, dy + 20), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 2,
                                                                  "zscale": 2, "layer": "blocks"})
    ins.add_attrib("NUMBER", "P17", (dx + 20, dy + 19))
    ins.add_attrib("HEIGHT", "101.25", (dx + 20, dy + 18))
    arr = msp.add_blockref("SYM", (dx + 40, dy + 40), dxfattribs={"layer": "blocks"})
    arr.dxf.column_count = 3
    arr.dxf.row_count = 2
    arr.dxf.column_spacing = 5
    arr.dxf.row_spacing = 7
    arr.dxf.rotation = 15
    msp.add_blockref("OUTER", (-(dx + 60), dy + 60, 0), dxfattribs=dict(mirror, layer="blocks"))


def write(folder, dx, dy):
    for version, name in (("R12", "r12.dxf"), ("R2000", "r2000.dxf"), ("R2018", "r2018.dxf")):
        doc = ezdxf.new(version)
        fill(doc, dx, dy)
        doc.saveas(os.path.join(folder, name))


def bulge_middle(p, q, b):
    """The middle of the bulged segment p -> q (OCS, plan)."""
    mx, my = (p[0] + q[0]) / 2, (p[1] + q[1]) / 2
    if b == 0:
        return mx, my
    cx, cy = q[0] - p[0], q[1] - p[1]
    half = math.hypot(cx, cy) / 2
    s = b * half  # sagitta, to the right of the chord for b > 0
    n = math.hypot(cx, cy)
    return mx + s * cy / n, my - s * cx / n


def chain(ocs, pts, elevation, closed):
    """pts: (x, y, bulge) in the OCS."""
    if closed and pts and (pts[0][0], pts[0][1]) != (pts[-1][0], pts[-1][1]):
        pts = list(pts) + [(pts[0][0], pts[0][1], 0)]
    v = [list(ocs.to_wcs((x, y, elevation))) for x, y, _ in pts]
    m = []
    for (x1, y1, b), (x2, y2, _) in zip(pts, pts[1:]):
        mx, my = bulge_middle((x1, y1), (x2, y2), b)
        m.append(list(ocs.to_wcs((mx, my, elevation))))
    return v, m


def records(entities, layer0, out):
    for e in entities:
        t = e.dxftype()
        layer = e.dxf.layer
        if layer == "0" and layer0 is not None:
            layer = layer0
        d = {"type": t, "layer": layer}
        if t == "POINT":
            d["v"] = [list(e.dxf.location)]
        elif t == "LINE":
            d["v"] = [list(e.dxf.start), list(e.dxf.end)]
        elif t == "ARC":
            ocs = e.ocs()
            c = Vec3(e.dxf.center)
            a1, a2 = math.radians(e.dxf.start_angle), math.radians(e.dxf.end_angle)
            sweep = (a2 - a1) % (2 * math.pi) or 2 * math.pi
            at = lambda a: list(ocs.to_wcs(c + Vec3(math.cos(a), math.sin(a), 0) * e.dxf.radius))
            d["v"] = [at(a1), at(a2)]
            d["m"] = [at(a1 + sweep / 2)]
            d["r"] = e.dxf.radius
        elif t == "CIRCLE":
            d["v"] = [list(e.ocs().to_wcs(e.dxf.center))]
            d["r"] = e.dxf.radius
        elif t == "LWPOLYLINE":
            d["type"] = "CHAIN"
            d["v"], d["m"] = chain(e.ocs(), list(e.get_points("xyb")), e.dxf.elevation, e.closed)
        elif t == "POLYLINE":
            d["type"] = "CHAIN"
            if e.is_3d_polyline:
                v = [list(x.dxf.location) for x in e.vertices]
                if e.is_closed and v and v[0] != v[-1]:
                    v.append(v[0])
                d["v"] = v
                d["m"] = [[(a + b) / 2 for a, b in zip(p, q)] for p, q in zip(v, v[1:])]
            else:
                pts = [(x.dxf.location.x, x.dxf.location.y, x.dxf.bulge) for x in e.vertices]
                d["v"], d["m"] = chain(e.ocs(), pts, e.dxf.elevation.z, e.is_closed)
        elif t == "INSERT":
            for one in e.multi_insert():
                records(one.virtual_entities(), layer, out)
            continue
        else:
            continue
        out.append(d)


def dump(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    errors = [str(x.message) for x in auditor.errors]
    saved = True
    with tempfile.TemporaryDirectory() as tmp:
        try:
            doc.saveas(os.path.join(tmp, "again.dxf"))
        except Exception as exc:  # the check reports it, the test fails on it
            saved = "%s: %s" % (type(exc).__name__, exc)
    out = []
    records(doc.modelspace(), None, out)
    json.dump({"errors": errors, "saved": saved, "records": out}, sys.stdout)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]))
    else:
        dump(sys.argv[2])
