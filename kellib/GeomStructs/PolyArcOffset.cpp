// PolyArc offset: straight segments become parallel lines, bent ones
// concentric arcs; each offset vertex is the crossing of the two offset
// elements that meet there (lines reach out to the corner limit, circles
// are whole), and two shrinking arcs that no longer meet are joined by a
// half circle around the source vertex. Of two crossings the corner is the
// one on the offset side of both segments at the vertex, nearest to it: a
// rule with no preferred hand, so mirrored input gives mirrored output.
//
// The construction runs in plan, relative to the first vertex (grid
// coordinates keep their digits, and heights cannot pull circle crossings
// apart); each offset vertex takes the height of its source vertex.
#include <kellib/GeomStructs/PolyArc.h>

#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/Kel/KelExceptions.h>

#include <cmath>

namespace KelLib {

namespace {

// A corner point lies at most this many distances from its source vertex,
// as with the polyline offset.
constexpr double CornerLimit = 25.0;
// Offset lines reach this many distances beyond their segment's ends: far
// enough for every corner point within the limit (the line's end lies one
// distance from the vertex).
constexpr double LineExtension = CornerLimit + 1.0;
// End caps reach this many distances to either side of the end vertex.
constexpr double CapReach = 2.0;
// Unit directions whose plan cross product is below this are parallel.
constexpr double ParallelTolerance = 2e-8;

// The offset of one segment (or an end cap): its offset line always, and the
// offset circle when the segment is bent.
struct Element {
  bool segment = false;  // the offset of a source segment (not an end cap)
  Line line;
  Point3d lineDir;  // plan unit direction of `line`
  bool circle = false;
  Point3d centre;
  double radius = 0.0;        // of the offset circle
  double sourceRadius = 0.0;  // of the segment's own circle
};

Point3d PlanUnit(const Point3d& v) noexcept {
  const double len = std::sqrt(v.X * v.X + v.Y * v.Y);
  return len > 0.0 ? Point3d(v.X / len, v.Y / len, 0.0) : Point3d();
}

// A cap: the line through v across the direction of travel t.
Element Cap(const Point3d& v, const Point3d& t, double d) {
  const Point3d w(-t.Y, t.X, 0.0);
  Element e;
  e.line = Line(v - w * (CapReach * d), v + w * (CapReach * d));
  e.lineDir = w;
  return e;
}

// Direction of travel at the point q of a segment (a to b, curvature c),
// from the arc's centre for a bent segment.
Point3d TangentAt(const Point3d& a, const Point3d& b, bool bent, const Point3d& centre,
                  double c, const Point3d& q) noexcept {
  if (!bent) return PlanUnit(b - a);
  const double dx = q.X - centre.X, dy = q.Y - centre.Y;
  return c >= 0 ? PlanUnit(Point3d(dy, -dx, 0.0)) : PlanUnit(Point3d(-dy, dx, 0.0));
}

// Crossing of the two offset lines taken as unbounded lines; false when they
// are parallel.
bool LineCrossing(const Element& e1, const Element& e2, Point3d& at) noexcept {
  const Point3d& u = e1.lineDir;
  const Point3d& w = e2.lineDir;
  const double cross = u.X * w.Y - u.Y * w.X;
  if (std::fabs(cross) < ParallelTolerance) return false;
  const Point3d a = e1.line.Point1(), c = e2.line.Point1();
  const double t = ((c.X - a.X) * w.Y - (c.Y - a.Y) * w.X) / cross;
  at = Point3d(a.X + t * u.X, a.Y + t * u.Y, 0.0);
  return true;
}

}  // namespace

PolyArc PolyArc::Offset(double dist) const {
  if (!std::isfinite(dist)) throw KelExpRange("Offset distance is not finite", __LINE__, KELLIB_FILE);
  const double d = std::fabs(dist);
  if (d < CoincidenceTolerance) return *this;
  // Closed rings go inwards whatever the sign; open chains to the left of
  // travel for a positive distance.
  const bool flip = IsClosed() ? GoesClockwise() : dist < 0;
  return OffsetToSide(d, !flip);
}

PolyArc PolyArc::OffsetToSide(double d, bool toLeft) const {
  PolyArc src(*this);
  src.RemoveSuccessiveXYDups(PlanDuplicateTolerance);
  const bool closed = IsClosed();
  if (closed && src.length > 1) {
    // The closing repeat goes; its segment's curvature stays as entry n - 1,
    // the closing segment of the ring.
    src.Point3dArrayBase<Point3d>::Remove(-1, 1);
  }
  const unsigned n = src.length;
  PolyArc result;
  if (n < 2) return result;

  const bool flip = !toLeft;
  const double s = flip ? -1.0 : 1.0;

  const Point3d origin = src.data[0];
  auto local = [&](unsigned k) {
    const Point3d& p = src.data[k % n];
    return Point3d(p.X - origin.X, p.Y - origin.Y, 0.0);
  };
  const unsigned segments = closed ? n : n - 1;
  auto curvature = [&](unsigned k) { return src.SegmentCurvature(k); };
  auto isBent = [&](unsigned k) { return std::fabs(curvature(k)) >= CoincidenceTolerance; };

  // The elements of segment k.
  auto element = [&](unsigned k) {
    const Point3d a = local(k), b = local(k + 1);
    const double c = curvature(k);
    Element e;
    e.segment = true;
    if (isBent(k)) {
      const Arc arc(c, Line(a, b));
      e.centre = arc.Center();
      e.sourceRadius = arc.Radius();
      const double g = c >= 0 ? 1.0 : -1.0;
      e.radius = std::fabs(e.sourceRadius + s * d * g);
      e.circle = std::isfinite(e.radius) && std::isfinite(e.centre.X) && std::isfinite(e.centre.Y);
    }
    const Point3d u = PlanUnit(b - a);
    const Point3d shift(-u.Y * s * d, u.X * s * d, 0.0);
    e.line = Line(a - u * (LineExtension * d) + shift, b + u * (LineExtension * d) + shift);
    e.lineDir = u;
    return e;
  };
  auto tangentAt = [&](unsigned k, const Point3d& q) {
    const Point3d a = local(k), b = local(k + 1);
    const Arc arc(curvature(k), Line(a, b));
    return TangentAt(a, b, isBent(k), isBent(k) ? arc.Center() : Point3d(), curvature(k), q);
  };

  // Appends a local point with the height of source vertex i, unless it
  // repeats the last one; true when appended.
  auto add = [&](const Point3d& p, unsigned i) {
    const Point3d global(p.X + origin.X, p.Y + origin.Y, src.data[i].Z);
    const unsigned before = result.length;
    result.Append(global, 0.0, true);
    return result.length > before;
  };
  auto localOf = [&](const Point3d& p) { return Point3d(p.X - origin.X, p.Y - origin.Y, 0.0); };
  // The segment that ends at the result's last vertex runs concentric with
  // source segment k (whose offset circle `in` is).
  auto fixCurvature = [&](const Element& in, unsigned k) {
    if (result.length < 2) return;
    const double c = curvature(k);
    bool leftish = c >= 0;
    if (d > in.sourceRadius && flip != (c < 0)) leftish = !leftish;  // collapsed through the centre
    const Line chord(localOf(result.data[result.length - 2]), localOf(result.data[result.length - 1]));
    // The arc needs a chord and a start point off the centre.
    if (!(chord.Length2d() > 0.0) || !(chord.Point1().DistanceToXY(in.centre) > 0.0)) return;
    result.SetCurvatureAt(result.length - 2, Arc(in.centre, chord, leftish).Curvature());
  };

  Element next = element(0);
  Element first = next;
  const Element startCap = closed ? Element() : Cap(local(0), tangentAt(0, local(0)), d);
  const Element closing = closed ? element(n - 1) : Element();
  Element previous = closed ? closing : startCap;

  for (unsigned i = 0; i < n; ++i) {
    const bool hasIn = closed || i > 0;
    const bool hasOut = i < segments;
    const unsigned inSeg = i > 0 ? i - 1 : n - 1;
    const Element in = previous;
    const Element out = hasOut ? (i == 0 ? first : element(i))
                               : Cap(local(n - 1), tangentAt(n - 2, local(n - 1)), d);
    const Point3d v = local(i);

    // At most two candidates: two circles or a circle and a line meet in
    // two points at most, two lines in one.
    Point3d candidates[2];
    int count = 0;
    bool lineCase = false;
    if (in.circle && out.circle) {
      if (in.centre == out.centre) {
        if (std::fabs(in.radius - out.radius) < CoincidenceTolerance) {
          // One circle on both sides: its point on the radius through v.
          const Point3d r = PlanUnit(v - in.centre);
          candidates[count++] = in.centre + r * in.radius;
        } else {
          lineCase = true;
        }
      } else {
        count = Circle(in.centre, in.radius).Crossing(Circle(out.centre, out.radius), candidates);
      }
    } else if (in.circle || out.circle) {
      const Element& c = in.circle ? in : out;
      const Element& l = in.circle ? out : in;
      count = Circle(c.centre, c.radius).Crossing(l.line, candidates);
    } else {
      lineCase = true;
    }
    if (lineCase) {
      // The mitre point: where the two offset lines cross, or, for parallel
      // lines, the vertex moved sideways (ahead of it when the chain turns
      // straight back).
      Point3d at;
      if (!LineCrossing(in, out, at)) {
        const Point3d sum = in.lineDir + out.lineDir;
        if (std::sqrt(sum.X * sum.X + sum.Y * sum.Y) > ParallelTolerance) {
          const Point3d m = PlanUnit(sum);
          at = v + Point3d(-m.Y, m.X, 0.0) * (s * d);
        } else {
          at = v + in.lineDir * (CornerLimit * d);
        }
      }
      candidates[count++] = at;
    }
    bool added = false;
    if (count > 0) {
      // The corner point: of the crossings on the offset side of both
      // source segments at the vertex (the side of their tangents there),
      // the one nearest the vertex; the nearest of all when none is. Both
      // tests are geometric, so a mirrored chain gets the mirrored corner.
      auto offsetSide = [&](const Point3d& p) {
        const double slack = -1e-9 * d;
        auto onSide = [&](unsigned k) {
          const Point3d t = tangentAt(k, v);
          return ((p.X - v.X) * -t.Y + (p.Y - v.Y) * t.X) * s > slack;
        };
        return (!in.segment || onSide(inSeg)) && (!out.segment || onSide(i));
      };
      int best = -1;
      for (int pass = 0; pass < 2 && best < 0; ++pass) {
        for (int k = 0; k < count; ++k) {
          if (pass == 0 && !offsetSide(candidates[k])) continue;
          if (best < 0 || candidates[k].DistanceToXY(v) < candidates[best].DistanceToXY(v)) best = k;
        }
      }
      Point3d chosen = candidates[best];
      const double reach = chosen.DistanceToXY(v);
      if (reach > CornerLimit * d) chosen = v + PlanUnit(chosen - v) * (CornerLimit * d);
      added = add(chosen, i);
    } else if (in.circle != out.circle) {
      const Element& c = in.circle ? in : out;
      const Element& l = in.circle ? out : in;
      added = add(l.line.Project(c.centre), i);
    } else if (in.circle && out.circle) {
      // Circular join: a half circle of radius d around the vertex.
      const Point3d w = PlanUnit(out.centre - in.centre);
      if (add(v - w * d, i) && hasIn && i > 0) fixCurvature(in, inSeg);
      if (add(v + w * d, i))
        result.SetCurvatureAt(result.length - 2, hasIn && curvature(inSeg) < 0 ? d : -d);
      previous = out;
      continue;
    }
    if (added && in.circle && hasIn && i > 0) fixCurvature(in, inSeg);
    previous = out;
  }

  if (closed && result.length >= 2) {
    const Point3d start = result.data[0];
    if (!(result.data[result.length - 1] == start)) {
      result.Append(start, 0.0, false);
      if (closing.circle) fixCurvature(closing, n - 1);
    }
  }
  return result;
}

}  // namespace KelLib
