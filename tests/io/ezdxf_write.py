"""Writes a DXF with ezdxf holding one of each entity kellib reads, plus a
TEXT that kellib must count as skipped."""
import sys

import ezdxf


def main(path, dx, dy):
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    msp.add_point((dx + 1, dy + 2, 3), dxfattribs={"layer": "pts"})
    msp.add_line((dx, dy, 0), (dx + 10, dy + 5, 1), dxfattribs={"layer": "lines"})
    msp.add_arc((dx + 5, dy + 5), 2.5, 30, 120, dxfattribs={"layer": "arcs"})
    msp.add_circle((dx - 5, dy + 5), 1.25, dxfattribs={"layer": "arcs"})
    pl = msp.add_lwpolyline([(dx, dy, 0.5), (dx + 10, dy, 0), (dx + 10, dy + 10, -0.25)],
                            format="xyb", close=True, dxfattribs={"layer": "parcel"})
    pl.dxf.elevation = 12.5
    msp.add_polyline3d([(dx, dy, 1), (dx + 1, dy + 1, 2), (dx + 2, dy, 3)], dxfattribs={"layer": "3d"})
    msp.add_text("hello", dxfattribs={"layer": "text"})
    doc.saveas(path)


if __name__ == "__main__":
    main(sys.argv[1], float(sys.argv[2]), float(sys.argv[3]))
