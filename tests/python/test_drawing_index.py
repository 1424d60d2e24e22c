"""ShapeIndex.from_drawing: an index over what kellib.read returns, the
shapes' positions as ids, the shapes no single geometry stands for left out."""
import numpy as np
import pytest

import kellib
from kellib import Circle, Line, Point3d, PolyLine, Shape, ShapeIndex


def test_ids_are_positions_and_answers_match_inserted_shapes(tmp_path, shift):
    x, y = shift
    shapes = [
        Shape(Line((x, y), (x + 30, y + 30)), layer="kerb"),
        Shape(Circle((x + 50, y + 50), 5.0), layer="manhole"),
        Shape(Point3d(x + 80, y + 10, 2.5), layer="survey"),
        Shape(PolyLine([(x, y + 60), (x + 20, y + 62), (x + 40, y + 60)]), layer="contour"),
    ]
    path = str(tmp_path / "site.geojson")
    kellib.write(shapes, path)
    drawing = kellib.read(path)
    idx = ShapeIndex.from_drawing(drawing)
    assert idx.ids().tolist() == [0, 1, 2, 3]
    assert [drawing[i].layer for i in idx.in_box(x + 44, y + 44, x + 56, y + 56)] == ["manhole"]
    # The same answers as an index filled one shape at a time.
    one_by_one = ShapeIndex()
    for i, s in enumerate(drawing):
        one_by_one.insert(i, s.geometry)
    points = np.array([[x + 1, y + 3], [x + 79, y + 12], [x + 21, y + 59], [x + 60, y + 40]])
    for got, want in zip(idx.nearest(points, k=3), one_by_one.nearest(points, k=3)):
        assert np.array_equal(got, want)


def test_shapes_without_one_geometry_are_skipped_and_counted(shift):
    x, y = shift
    outline = kellib.PolyLine([(x, y), (x + 10, y), (x + 10, y + 10), (x, y + 10), (x, y)])
    hole = kellib.PolyLine([(x + 2, y + 2), (x + 4, y + 2), (x + 4, y + 4), (x + 2, y + 2)])
    with_hole = kellib.from_wkt(
        "POLYGON((%r %r, %r %r, %r %r, %r %r), (%r %r, %r %r, %r %r, %r %r))"
        % (x, y, x + 10, y, x + 10, y + 10, x, y,
           x + 2, y + 2, x + 4, y + 2, x + 4, y + 4, x + 2, y + 2))
    assert with_hole.geometry is None and len(with_hole.rings) == 2
    multi = kellib.from_wkt("MULTIPOINT((%r %r), (%r %r))" % (x, y, x + 1, y + 1))
    drawing = kellib.Drawing([Shape(outline), with_hole, Shape(Line((x, y), (x + 5, y))), multi,
                              Shape(hole)])
    idx = ShapeIndex.from_drawing(drawing)
    assert idx.ids().tolist() == [0, 2, 4]
    assert len(drawing) - len(idx) == 2
    # A polygon without holes is its closed outline.
    assert idx.in_box(x + 9.5, y + 4, x + 10.5, y + 6).tolist() == [0]


def test_plain_geometries_and_refusals():
    idx = ShapeIndex.from_drawing([Line((0, 0), (1, 0)), (5.0, 5.0), Circle((9, 9), 1.0)])
    assert idx.ids().tolist() == [0, 1, 2]
    assert ShapeIndex.from_drawing(kellib.Drawing([])).ids().tolist() == []
    with pytest.raises(TypeError, match=r"drawing\[1\]"):
        ShapeIndex.from_drawing([Line((0, 0), (1, 0)), "not a shape"])
