#pragma once
// Shared by the WKT and WKB readers and writers: chains built from the point
// lists of linear and circular strings, and chains cut back into such runs.
#include <kellib/io/Shape.h>

#include <vector>

namespace KelLib::detail {

// Appends the straight segments to `chain` (the first point joins the
// chain's last vertex when they coincide exactly).
void AppendLinear(PolyArc& chain, const std::vector<Point3d>& pts);
// Appends the arcs (start, middle, end triples sharing ends); an arc whose
// ends coincide (within the coincidence tolerance) is a full or nearly full
// circle, kept as two arcs meeting at its middle point. FormatError when the
// count is not odd and at least 3.
void AppendCircular(PolyArc& chain, const std::vector<Point3d>& pts);
// The signed sagitta (+ bows left) of the arc from s to t around centre c,
// turning clockwise or not; exact for flat arcs.
double SagittaFromCentre(const Point3d& s, const Point3d& t, const Point3d& c, bool clockwise) noexcept;

// A standalone circular string: a Circle shape for the full circle, a chain
// otherwise.
Io::Shape CircularShape(const std::vector<Point3d>& pts, bool hasZ);

// Whether a segment has a non-zero curvature (exactly: the writers keep
// every arc, however flat).
bool HasCurves(const PolyArc& chain) noexcept;
// A polygon's rings, or a multi-geometry's or collection's parts.
bool HasCurves(const Io::Shape& shape) noexcept;

// The middle point of segment i, on the arc (Z halfway).
Point3d ArcMiddle(const PolyArc& chain, unsigned i) noexcept;
Point3d ArcMiddle(const Arc& arc) noexcept;

// A point a writer computed for a curve (an arc's middle or centre, a
// circle's diameter end), checked: near the range of a double it can
// overflow for a finite shape, and inf in a file is refused by every
// reader, so the shape is refused when it is written instead.
Point3d ComputedPoint(const Point3d& p);
// Whether the arc through a, m and c has measures a double can hold: its
// chords and the cross product that gives its side are finite.
bool ArcPointsInRange(const Point3d& a, const Point3d& m, const Point3d& c) noexcept;
// The arc's middle as a writer writes it: a checked ComputedPoint, and an
// arc whose ends lie farther apart than the range of a double is refused
// (no reader could recompute it from the three points).
Point3d WrittenMiddle(const Arc& arc);

// A run of segments of one kind: the points of a linear string, or of a
// circular string (ends and middles, which are checked ComputedPoints).
struct Run {
  bool circular = false;
  std::vector<Point3d> points;
};
std::vector<Run> Runs(const PolyArc& chain);
// The circle as the three-point circular string (checked ComputedPoints).
std::vector<Point3d> CirclePoints(const Circle& circle);

}  // namespace KelLib::detail
