"""Reads a DXF with ezdxf and prints its model-space entities as JSON, for
the format tests to compare with what kellib wrote."""
import json
import sys

import ezdxf


def main(path):
    doc = ezdxf.readfile(path)
    out = []
    for e in doc.modelspace():
        t = e.dxftype()
        d = {"type": t, "layer": e.dxf.layer}
        if t == "POINT":
            d["p"] = list(e.dxf.location)
        elif t == "LINE":
            d["p"] = list(e.dxf.start) + list(e.dxf.end)
        elif t == "ARC":
            d["c"] = list(e.dxf.center)
            d["r"] = e.dxf.radius
            d["a"] = [e.dxf.start_angle, e.dxf.end_angle]
        elif t == "CIRCLE":
            d["c"] = list(e.dxf.center)
            d["r"] = e.dxf.radius
        elif t == "LWPOLYLINE":
            d["closed"] = bool(e.closed)
            d["elevation"] = e.dxf.elevation
            d["v"] = [[x, y, b] for x, y, s, w, b in e.get_points("xyseb")]
        elif t == "POLYLINE":
            d["closed"] = bool(e.is_closed)
            d["v"] = [list(v.dxf.location) for v in e.vertices]
        out.append(d)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
