#include <kellib/io/detail/CurveParts.h>

#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/Kel/KelExceptions.h>

#include <cmath>
#include <string>

namespace KelLib::detail {

bool ArcPointsInRange(const Point3d& a, const Point3d& m, const Point3d& c) noexcept {
  const double ux = c.X - a.X, uy = c.Y - a.Y, vx = m.X - a.X, vy = m.Y - a.Y;
  return std::isfinite(std::hypot(ux, uy)) && std::isfinite(std::hypot(vx, vy)) && std::isfinite(ux * vy - uy * vx);
}

namespace {
bool SamePlanPoint(const Point3d& a, const Point3d& b) noexcept { return a.X == b.X && a.Y == b.Y; }

void AppendVertex(PolyArc& chain, const Point3d& p, double curvature) {
  chain.Append(p, curvature, false);
}

// The signed sagitta of the arc from a through m to c.
double CurvatureThrough(const Point3d& a, const Point3d& m, const Point3d& c) {
  if (SamePlanPoint(m, a) || SamePlanPoint(m, c)) return 0.0;  // no circle: straight
  // The core's constructor counts a middle point within its cross-product
  // band as left of the chord; exchange files carry arcs far flatter than
  // that, so the side comes from the exact sign here.
  // Points too far apart for the arc's measures to be computed: taking the
  // arc as straight would lose it unseen.
  if (!ArcPointsInRange(a, m, c))
    throw Io::FormatError("an arc of a circular string spans more than the range of a double");
  const double km = (c.X - a.X) * (m.Y - a.Y) - (c.Y - a.Y) * (m.X - a.X);
  try {
    const double sagitta = std::fabs(Arc(Line(a, c), m).Curvature());
    return km < 0 ? -sagitta : sagitta;
  } catch (const KelExpBase&) {
    throw Io::FormatError("an arc of a circular string has no circle through its three points");
  }
}
}  // namespace

void AppendLinear(PolyArc& chain, const std::vector<Point3d>& pts) {
  std::size_t i = 0;
  if (chain.Length() > 0 && !pts.empty() && pts[0] == chain[chain.Length() - 1]) i = 1;
  for (; i < pts.size(); ++i) AppendVertex(chain, pts[i], 0.0);
}

double SagittaFromCentre(const Point3d& s, const Point3d& t, const Point3d& c, bool clockwise) noexcept {
  const double bx = t.X - s.X, by = t.Y - s.Y, len = std::hypot(bx, by);
  const double r = std::hypot(s.X - c.X, s.Y - c.Y);
  const double h = 0.5 * len;
  const double d = len > 0 ? (bx * (c.Y - s.Y) - by * (c.X - s.X)) / len : 0.0;  // centre's side, + left
  // A counterclockwise arc bows to the right of its chord; the short arc has
  // the centre on the other side. h^2 / (r + |d|) avoids the cancellation of
  // r - |d| for flat arcs.
  if (!clockwise) return -(d >= 0 ? h * h / (r + d) : r - d);
  return d <= 0 ? h * h / (r - d) : r + d;
}

namespace {
// An arc from a through m to c whose ends coincide within the coincidence
// tolerance: kept as two arcs a-m and m-c on the circle through the three
// points (the middle point stays), never as the straight a-c. When the
// three points fix no circle (the ends are one point), m is taken as the
// point opposite a, counterclockwise.
void AppendNearlyFullCircle(PolyArc& chain, const Point3d& a, const Point3d& m, const Point3d& c) {
  const double bx = m.X - a.X, by = m.Y - a.Y, dx = c.X - a.X, dy = c.Y - a.Y;
  const double den = 2.0 * (bx * dy - by * dx);
  const double b2 = bx * bx + by * by, d2 = dx * dx + dy * dy;
  Point3d centre{0.5 * (a.X + m.X), 0.5 * (a.Y + m.Y), 0.0};
  bool clockwise = false;
  if (den != 0.0) {
    const double ux = (dy * b2 - by * d2) / den, uy = (bx * d2 - dx * b2) / den;
    if (std::isfinite(ux) && std::isfinite(uy)) {
      centre = {a.X + ux, a.Y + uy, 0.0};
      // m left of the chord a-c: the long way round from a to c is clockwise.
      clockwise = den < 0;
    }
  }
  AppendVertex(chain, m, SagittaFromCentre(a, m, centre, clockwise));
  AppendVertex(chain, c, SagittaFromCentre(m, c, centre, clockwise));
}
}  // namespace

void AppendCircular(PolyArc& chain, const std::vector<Point3d>& pts) {
  if (pts.size() < 3 || pts.size() % 2 == 0)
    throw Io::FormatError("a circular string needs an odd number of points, at least 3 (has " +
                      std::to_string(pts.size()) + ")");
  if (chain.Length() == 0 || !(pts[0] == chain[chain.Length() - 1])) AppendVertex(chain, pts[0], 0.0);
  for (std::size_t i = 0; i + 2 < pts.size(); i += 2) {
    const Point3d &a = pts[i], &m = pts[i + 1], &c = pts[i + 2];
    // Ends that are one point, or within the tolerance of each other with a
    // middle point away from them: (nearly) a full circle. A curve all of
    // whose points lie within the tolerance is a tiny arc: one segment.
    const bool closed = SamePlanPoint(a, c) && !SamePlanPoint(a, m);
    const bool nearlyClosed = std::hypot(c.X - a.X, c.Y - a.Y) < CoincidenceTolerance &&
                              !(std::hypot(m.X - a.X, m.Y - a.Y) < CoincidenceTolerance);
    if (closed || nearlyClosed) {
      AppendNearlyFullCircle(chain, a, m, c);
      continue;
    }
    AppendVertex(chain, c, CurvatureThrough(a, m, c));
  }
}

Io::Shape CircularShape(const std::vector<Point3d>& pts, bool hasZ) {
  Io::Shape s;
  s.hasZ = hasZ;
  if (pts.size() == 3 && SamePlanPoint(pts[0], pts[2]) && !SamePlanPoint(pts[0], pts[1])) {
    s.kind = Io::ShapeKind::Circle;
    // A diameter beyond half the range of a double overflows the sums: the
    // halves are added then (halving first would lose subnormal digits).
    const Point3d &a = pts[0], &b = pts[1];
    Point3d c{0.5 * (a.X + b.X), 0.5 * (a.Y + b.Y), a.Z};
    if (!std::isfinite(c.X)) c.X = 0.5 * a.X + 0.5 * b.X;
    if (!std::isfinite(c.Y)) c.Y = 0.5 * a.Y + 0.5 * b.Y;
    double r = 0.5 * std::hypot(b.X - a.X, b.Y - a.Y);
    if (!std::isfinite(r)) r = std::hypot(0.5 * b.X - 0.5 * a.X, 0.5 * b.Y - 0.5 * a.Y);
    s.circle() = Circle(c, r);
    return s;
  }
  s.kind = Io::ShapeKind::Chain;
  AppendCircular(s.chain(), pts);
  return s;
}

bool HasCurves(const PolyArc& chain) noexcept {
  for (unsigned i = 0; i + 1 < chain.Length(); ++i)
    if (chain.CurvatureAt(i) != 0.0) return true;
  return false;
}

bool HasCurves(const Io::Shape& shape) noexcept {
  switch (shape.kind) {
    case Io::ShapeKind::Arc: return shape.arc().Curvature() != 0.0;
    case Io::ShapeKind::Circle: return true;
    case Io::ShapeKind::Chain: return HasCurves(shape.chain());
    case Io::ShapeKind::Polygon:
      for (const auto& r : shape.rings())
        if (HasCurves(r)) return true;
      return false;
    default:
      for (const auto& p : shape.parts())
        if (HasCurves(p)) return true;
      return false;
  }
}

Point3d ArcMiddle(const Arc& a) noexcept {
  // The sagitta stands on the chord's middle; positive bows to the left.
  const double bx = a.X2 - a.X1, by = a.Y2 - a.Y1;
  const double len = std::hypot(bx, by);
  const double k = len > 0 ? a.Curvature() / len : 0.0;
  return {0.5 * (a.X1 + a.X2) - by * k, 0.5 * (a.Y1 + a.Y2) + bx * k, 0.5 * (a.Z1 + a.Z2)};
}

Point3d ArcMiddle(const PolyArc& chain, unsigned i) noexcept { return ArcMiddle(chain.ArcAt(i)); }

std::vector<Run> Runs(const PolyArc& chain) {
  std::vector<Run> runs;
  const unsigned n = chain.Length();
  if (n == 0) return runs;
  if (n == 1) {
    runs.push_back({false, {chain[0]}});
    return runs;
  }
  for (unsigned i = 0; i + 1 < n; ++i) {
    const bool bent = chain.CurvatureAt(i) != 0.0;
    if (runs.empty() || runs.back().circular != bent) runs.push_back({bent, {chain[i]}});
    if (bent) runs.back().points.push_back(WrittenMiddle(chain.ArcAt(i)));
    runs.back().points.push_back(chain[i + 1]);
  }
  return runs;
}

std::vector<Point3d> CirclePoints(const Circle& circle) {
  const Point3d c = circle.Center();
  const double r = circle.Radius();
  const Point3d east = ComputedPoint({c.X + r, c.Y, c.Z});
  return {east, ComputedPoint({c.X - r, c.Y, c.Z}), east};
}

Point3d ComputedPoint(const Point3d& p) {
  if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z))
    throw Io::FormatError("a point computed for a curve (an arc's middle or centre, a circle's diameter end) "
                          "lies beyond the range of a double");
  return p;
}

Point3d WrittenMiddle(const Arc& a) {
  const Point3d m = ComputedPoint(ArcMiddle(a));
  if (!ArcPointsInRange(a.Point1(), m, a.Point2()))
    throw Io::FormatError("an arc's points lie farther apart than the range of a double");
  return m;
}

}  // namespace KelLib::detail
