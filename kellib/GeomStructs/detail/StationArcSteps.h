#pragma once
// Internal: the steps of the polyarc's stationing along its true arcs,
// shared by the plain polyarc, which walks all segments, and the prepared
// one, which finds the segment by its index. Every segment is worked
// relative to its own start point, so that chains at survey-grid
// coordinates keep their digits. Not part of the public interface.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/GeomStructs/detail/StationSteps.h>

#include <cmath>
#include <cstdint>

namespace KelLib::detail {


// Tangent directions whose unit cross product is below this meet without a
// corner (a tangent running into a curve): rounding gives them no turn.
inline constexpr double SmoothTurn = 1e-12;

// One segment for the stationing, relative to its start point.
struct SegmentFrame {
  Point3d a, b;         // the vertices
  double dx, dy, dz;    // end minus start
  double length;        // plan length along the segment (arc length when bent)
  bool bent;
  double cx, cy;        // centre minus start (bent only)
  double radius;        // (bent only)
  double sweep;         // the unsigned central angle (bent only)
  double turn;          // +1 counterclockwise (centre on the left), -1 clockwise
};

inline SegmentFrame MakeFrame(const Point3d& a, const Point3d& b, double curvature) {
  SegmentFrame f{a, b, b.X - a.X, b.Y - a.Y, b.Z - a.Z, 0.0, false, 0.0, 0.0, 0.0, 0.0, 0.0};
  const Arc arc(curvature, Line(a, b));
  f.length = arc.Length();
  f.bent = arc.IsBent();
  if (f.bent) {
    // The chord midpoint moved along the chord's left normal by
    // (c^2 - h^2) / (2c), relative to the start.
    const double len = std::hypot(f.dx, f.dy);
    const double h = 0.5 * len;
    const double k = (curvature - h * (h / curvature)) / (2.0 * len);
    f.cx = 0.5 * f.dx - f.dy * k;
    f.cy = 0.5 * f.dy + f.dx * k;
    f.radius = arc.Radius();
    f.sweep = arc.CenterAngle();
    f.turn = curvature < 0 ? 1.0 : -1.0;
  }
  return f;
}

// Unit direction of travel at the start or the end of the segment.
inline void TangentAt(const SegmentFrame& f, bool atEnd, double& tx, double& ty) {
  if (!f.bent) {
    const double len = std::hypot(f.dx, f.dy);
    tx = f.dx / len;
    ty = f.dy / len;
    return;
  }
  // The radius vector at that end turned a quarter in the sense of travel.
  const double ux = (atEnd ? f.dx : 0.0) - f.cx, uy = (atEnd ? f.dy : 0.0) - f.cy;
  const double len = std::hypot(ux, uy);
  tx = -f.turn * uy / len;
  ty = f.turn * ux / len;
}

// The plan point `along` (plan length, beyond the ends along the end
// tangents) from the start, moved `offset` to the right of travel, with the
// segment's grade continued.
inline Point3d PlaceOn(const SegmentFrame& f, double along, double offset) {
  const double z = f.a.Z + f.dz * (along / f.length);
  if (!f.bent) return PointAlong(f.a, f.b, along, offset);
  if (along < 0.0 || along > f.length) {
    const bool atEnd = along > 0.0;
    double tx = 0.0, ty = 0.0;
    TangentAt(f, atEnd, tx, ty);
    const double ex = atEnd ? f.dx : 0.0, ey = atEnd ? f.dy : 0.0;
    const double t = atEnd ? along - f.length : along;
    return {f.a.X + ex + t * tx + offset * ty, f.a.Y + ey + t * ty - offset * tx, z};
  }
  // The start radius turned by the swept angle, stretched to the offset
  // circle (right of travel is outside a counterclockwise arc).
  const double ux = -f.cx, uy = -f.cy;
  const double psi = f.turn * (along / f.radius);
  const double c = std::cos(psi), s = std::sin(psi);
  const double k = (f.radius + f.turn * offset) / std::hypot(ux, uy);
  return {f.a.X + f.cx + k * (ux * c - uy * s), f.a.Y + f.cy + k * (ux * s + uy * c), z};
}

// The nearest place of p on the segment.
struct Nearest {
  double distance;  // plan distance
  double along;     // plan length from the start to the foot
  int vertex;       // -1 perpendicular foot, 0 the start, 1 the end
  double offset;    // signed, right positive (perpendicular feet only)
};

inline Nearest NearestOn(const SegmentFrame& f, const Point3d& p) {
  const double px = p.X - f.a.X, py = p.Y - f.a.Y;
  const double ex = px - f.dx, ey = py - f.dy;
  if (!f.bent) {
    // The polyline's distance, so that straight chains pick the segments
    // the polyline picks, also at ties.
    const double d = StationDistance(f.a, f.b, p);
    const double len2 = f.dx * f.dx + f.dy * f.dy;
    const double t = (px * f.dx + py * f.dy) / len2;
    if (t < 0.0) return {d, 0.0, 0, 0.0};
    if (t > 1.0) return {d, f.length, 1, 0.0};
    const double off = (py * f.dx - px * f.dy) / std::sqrt(len2);  // left positive
    return {d, t * f.length, -1, d == 0.0 ? 0.0 : (off > 0 ? -d : d)};
  }
  const double qx = px - f.cx, qy = py - f.cy;  // p minus the centre
  const double ux = -f.cx, uy = -f.cy;          // start minus the centre
  double phi = f.turn * std::atan2(ux * qy - uy * qx, ux * qx + uy * qy);
  if (phi < 0.0) phi += TwoPi;
  if (!(phi <= f.sweep)) {
    // Outside the sector: the end nearer in angle.
    if (phi - f.sweep < TwoPi - phi) return {std::hypot(ex, ey), f.length, 1, 0.0};
    return {std::hypot(px, py), 0.0, 0, 0.0};
  }
  const double off = f.turn * (std::hypot(qx, qy) - f.radius);
  return {std::fabs(off), f.radius * phi, -1, off};
}


// PointAt on the segment of frame f, `along` from its start: a station
// equal to the chain's length may land a rounding beyond the last arc,
// which is its end, not an extension.
inline Point3d PlaceAtStation(const SegmentFrame& f, double along, double offset, bool extend) {
  if (!extend && along > f.length) along = f.length;
  return PlaceOn(f, along, offset);
}

// The station and offset of p on segment i of a polyarc (n vertices,
// curvature(k) of segment k), which starts at station `start`. At a vertex
// the sign is the outside of the turn there, judged by the directions of
// travel into and out of it; at a chain end or a smooth join, the side of
// this segment's tangent line at the vertex. `closed`: the chain is closed.
template <class Curvature>
StationOffsetResult ArcStationOffsetOn(const Point3d* v, unsigned n, bool closed,
                                       Curvature&& curvature, unsigned bestIdx, double bestStart,
                                       const Point3d& p) {
  const SegmentFrame f = MakeFrame(v[bestIdx], v[bestIdx + 1], curvature(bestIdx));
  const Nearest near = NearestOn(f, p);
  StationOffsetResult res;
  res.Segment = bestIdx;
  res.Station = bestStart + near.along;
  if (near.vertex < 0) {
    res.Foot = PlaceOn(f, near.along, 0.0);
    res.Offset = near.offset == 0.0 ? 0.0 : near.offset;
    return res;
  }
  // Nearest to a vertex: the outside of the turn there, judged by the
  // directions of travel into and out of it; at a chain end or a smooth
  // join, the side of this segment's tangent line at the vertex.
  res.Perpendicular = false;
  const bool atEnd = near.vertex == 1;
  const unsigned vi = atEnd ? bestIdx + 1 : bestIdx;
  res.Foot = v[vi];
  std::int64_t other = -1;  // the segment on the far side of the vertex
  if (atEnd) {
    if (bestIdx + 2 < n) other = bestIdx + 1;
    else if (closed) other = 0;
  } else {
    if (bestIdx > 0) other = bestIdx - 1;
    else if (closed) other = n - 2;
  }
  double tx = 0.0, ty = 0.0;
  TangentAt(f, atEnd, tx, ty);
  double sign = 0.0;
  if (other >= 0) {
    const auto o = static_cast<unsigned>(other);
    if (Stationable(v[o], v[o + 1])) {
      double ox = 0.0, oy = 0.0;
      TangentAt(MakeFrame(v[o], v[o + 1], curvature(o)), !atEnd, ox, oy);
      const double turn = atEnd ? tx * oy - ty * ox : ox * ty - oy * tx;
      if (std::fabs(turn) > SmoothTurn) sign = turn > 0 ? 1.0 : -1.0;
    }
  }
  if (sign == 0.0) {
    const double side = tx * (p.Y - res.Foot.Y) - ty * (p.X - res.Foot.X);  // left positive
    sign = side > 0 ? -1.0 : 1.0;
  }
  res.Offset = near.distance == 0.0 ? 0.0 : sign * near.distance;
  return res;
}

}  // namespace KelLib::detail
