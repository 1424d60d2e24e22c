/*
 * Copies each kind of geometry into one common form, a kind with its vertices plus curvatures or a
 * radius where the kind needs them, which View then exposes without a copy.
 */
#include <kellib/drawing/DrawingShape.h>

#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>

namespace KelLib {


DrawingShape::DrawingShape(const Point3d& p) : kind_(DrawingShapeKind::Point), vertices_{p} {}

DrawingShape::DrawingShape(const Line& l)
    : kind_(DrawingShapeKind::Line), vertices_{l.Point1(), l.Point2()} {}

DrawingShape::DrawingShape(const Arc& a)
    : kind_(DrawingShapeKind::Arc), vertices_{a.Point1(), a.Point2()}, curvatures_{a.curvature} {}

DrawingShape::DrawingShape(const Circle& c)
    : kind_(DrawingShapeKind::Circle), vertices_{c.center}, radius_(c.radius) {}

DrawingShape::DrawingShape(const PolyLine& chain) : kind_(DrawingShapeKind::PolyLine), vertices_() {
  const unsigned n = chain.Length();
  vertices_.reserve(n);
  for (unsigned i = 0; i < n; ++i) vertices_.push_back(chain[i]);
}

DrawingShape::DrawingShape(const PolyArc& chain) : kind_(DrawingShapeKind::PolyArc), vertices_() {
  const unsigned n = chain.Length();
  vertices_.reserve(n);
  for (unsigned i = 0; i < n; ++i) vertices_.push_back(chain[i]);
  const Array<double>& c = chain.Curvatures();
  // Guards n - 1, which would wrap around for an empty chain.
  if (n > 1) {
    curvatures_.reserve(n - 1);
    // Pads to one curvature per segment, because SegmentArc indexes without a check: 4 vertices
    // with 2 entries give c[0], c[1], 0.
    for (unsigned i = 0; i + 1 < n; ++i) curvatures_.push_back(i < c.Length() ? c[i] : 0.0);
  }
}

DrawingShape::DrawingShape(const ShapeView& view)
    : kind_(view.Kind), vertices_(view.V, view.V + view.N), radius_(view.Radius) {
  // The kind decides, not the pointer: ViewIn sets Curv for straight shapes too.
  if (view.Curved()) curvatures_.assign(view.Curv, view.Curv + view.SegmentCount());
}

}  // namespace KelLib
