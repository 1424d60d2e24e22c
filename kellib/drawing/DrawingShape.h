#pragma once
// One shape of a drawing as the shape index keeps it: its own copy of the
// vertices (and, for arcs, the curvatures), whatever geometry it came from.
//
// Segment i of a chain runs from vertex i to vertex i + 1; lines and
// polylines are straight, arcs and polyarcs are arcs over their chords with
// the segment's curvature (Arc's rules: below 0.0001 the chord). A point has
// its one vertex and no segment; a circle its centre and radius.
#include <kellib/Export.h>
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>

#include <vector>

namespace KelLib {

class PolyLine;
class PolyArc;

enum class DrawingShapeKind : unsigned char { Point, Line, Arc, Circle, PolyLine, PolyArc };

// A shape without its storage: what the index's queries read. Valid while
// the shape it views is not changed.
struct ShapeView {
  DrawingShapeKind Kind = DrawingShapeKind::Point;
  const Point3d* V = nullptr;  // vertices (a circle: its centre)
  unsigned N = 0;              // vertex count
  const double* Curv = nullptr;  // one per segment for arcs and polyarcs
  double Radius = 0.0;

  unsigned SegmentCount() const noexcept {
    if (Kind == DrawingShapeKind::Point || Kind == DrawingShapeKind::Circle) return 0;
    return N < 2 ? 0 : N - 1;
  }
  bool Curved() const noexcept { return Kind == DrawingShapeKind::Arc || Kind == DrawingShapeKind::PolyArc; }
  // Segment i as an arc over its chord (curvature 0 when straight).
  Arc SegmentArc(unsigned i) const noexcept {
    return Arc(Curved() ? Curv[i] : 0.0, Line(V[i], V[i + 1]));
  }
  Line SegmentLine(unsigned i) const noexcept { return Line(V[i], V[i + 1]); }
  KelLib::Circle AsCircle() const noexcept { return KelLib::Circle(V[0], Radius); }
};

class KELLIB_API DrawingShape {
 public:
  // A point at the origin.
  DrawingShape() = default;
  // Converting on purpose: Insert(id, line) reads as it should.
  DrawingShape(const Point3d& p);       // NOLINT
  DrawingShape(const Line& l);          // NOLINT
  DrawingShape(const Arc& a);           // NOLINT
  DrawingShape(const Circle& c);        // NOLINT
  DrawingShape(const PolyLine& chain);  // NOLINT
  // Curvatures of segments the polyarc keeps no entry for are 0.
  DrawingShape(const PolyArc& chain);  // NOLINT
  // From a view (a copy of what it shows).
  explicit DrawingShape(const ShapeView& view);

  DrawingShapeKind Kind() const noexcept { return kind_; }
  const std::vector<Point3d>& Vertices() const noexcept { return vertices_; }
  // One per segment for arcs and polyarcs, empty otherwise.
  const std::vector<double>& Curvatures() const noexcept { return curvatures_; }
  double Radius() const noexcept { return radius_; }
  ShapeView View() const noexcept {
    return {kind_, vertices_.data(), static_cast<unsigned>(vertices_.size()),
            curvatures_.empty() ? nullptr : curvatures_.data(), radius_};
  }

 private:
  DrawingShapeKind kind_ = DrawingShapeKind::Point;
  std::vector<Point3d> vertices_{Point3d()};
  std::vector<double> curvatures_;
  double radius_ = 0.0;
};

}  // namespace KelLib
