#pragma once
// The drawing the DXF tests write: one shape of every kind the writer maps
// to its own entity, at a chosen offset (the origin, or grid coordinates).
#include <kellib/io/Shape.h>

#include "IoTestSupport.h"

namespace IoTest {

inline KelLib::Io::Drawing DxfSample(const Point3d& at) {
  using namespace KelLib;
  using namespace KelLib::Io;
  Drawing d;
  auto add = [&](Shape s, const char* layer) {
    s.layer = layer;
    Translate(s, at);
    d.shapes.push_back(std::move(s));
  };
  Shape p;
  p.point = {1, 2, 3};
  add(p, "points");
  Shape l;
  l.kind = ShapeKind::Line;
  l.arc() = Arc(0, Line(0, 0, 0, 10, 5, 1));
  add(l, "lines");
  Shape a;
  a.kind = ShapeKind::Arc;
  a.arc() = Arc(1.5, Line(0, 0, 0, 10, 0, 0));  // bows left: clockwise from Point1
  add(a, "arcs");
  Shape c;
  c.kind = ShapeKind::Circle;
  c.circle() = Circle({5, 5, 0}, 2.5);
  add(c, "arcs");
  Shape road;
  road.kind = ShapeKind::Chain;
  road.chain().Append({0, 0, 7.5}, 0, false);
  road.chain().Append({100, 0, 7.5}, 0, false);
  road.chain().Append({200, 50, 7.5}, 12.0, false);
  road.chain().Append({300, 50, 7.5}, -1e-6, false);  // a bulge of 2e-8: kept
  add(road, "road");
  Shape parcel;
  parcel.kind = ShapeKind::Chain;
  parcel.chain().Append({0, 0, 0}, 0, false);
  parcel.chain().Append({20, 0, 0}, 0, false);
  parcel.chain().Append({20, 20, 0}, 0, false);
  parcel.chain().Append({0, 0, 0}, -4.0, false);  // closing segment curved
  add(parcel, "parcel");
  Shape pipe;
  pipe.kind = ShapeKind::Chain;
  pipe.chain().Append({0, 0, 1}, 0, false);
  pipe.chain().Append({5, 5, 2}, 0, false);
  pipe.chain().Append({10, 0, 3.5}, 0, false);
  add(pipe, "pipe");
  return d;
}

}  // namespace IoTest
