#pragma once
// Internal: the steps of the stationing shared by the plain chain, which
// walks all segments, and the prepared one, which finds the segment by its
// index. Not part of the public interface.
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/detail/PolyLineQuerySteps.h>
#include <kellib/GeomStructs/Station.h>
#include <kellib/Kel/KelExceptions.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace KelLib::detail {

inline double PlanLength(const Point3d& a, const Point3d& b) noexcept {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  return std::sqrt(dx * dx + dy * dy);
}

// The segment carries a direction for the stationing (NaN lengths do not).
inline bool Stationable(const Point3d& a, const Point3d& b) noexcept {
  return PlanLength(a, b) >= StationDegenerateLength;
}

// The distance by which the stationing picks its segment: the plan distance
// to the segment (the same as the polyline's Distance).
inline double StationDistance(const Point3d& a, const Point3d& b, const Point3d& p) noexcept {
  return Line(a, b).SegmOfLineDistance(p, nullptr, nullptr);
}

// The station and offset of p on segment i, which starts at station
// `start`. `closed`: a closed outline of at least four vertices, whose
// first and last vertex form a corner like any other.
inline StationOffsetResult StationOffsetOn(const Point3d* v, unsigned n, bool closed, unsigned i,
                                           double start, const Point3d& p) noexcept {
  const Point3d& a = v[i];
  const Point3d& b = v[i + 1];
  int segSide = 0;
  double r = 0.0;
  const double d = Line(a, b).SegmOfLineDistance(p, &segSide, &r);
  StationOffsetResult res;
  res.Segment = i;
  int sign = segSide;
  if (!(r >= 0.0 && r <= 1.0)) {
    // Nearest place a vertex: on the outside of the turn there, or beyond
    // an end of an open chain (then the side of the end segment's line).
    res.Perpendicular = false;
    const Point3d* q = nullptr;
    if (r < 0) {
      r = 0.0;
      if (i > 0) q = &v[i - 1];
      else if (closed) q = &v[n - 2];
      if (q != nullptr) {
        const double turn = PlanCross(*q, a, b);
        if (turn != 0) sign = turn > 0 ? 1 : -1;
      }
    } else {
      r = 1.0;
      if (i + 2 < n) q = &v[i + 2];
      else if (closed) q = &v[1];
      if (q != nullptr) {
        const double turn = PlanCross(a, b, *q);
        if (turn != 0) sign = turn > 0 ? 1 : -1;
      }
    }
  }
  res.Foot = Point3d(a.X + r * (b.X - a.X), a.Y + r * (b.Y - a.Y), a.Z + r * (b.Z - a.Z));
  res.Station = start + r * PlanLength(a, b);
  res.Offset = d == 0.0 ? 0.0 : (sign < 0 ? -d : d);
  return res;
}

// The plan point `along` (plan length, may lie beyond the segment) from
// vertex i on segment i, moved `offset` to the right of travel.
inline Point3d PointAlong(const Point3d& a, const Point3d& b, double along, double offset) noexcept {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double len = PlanLength(a, b);
  const double t = along / len;
  const double k = offset / len;  // right-hand normal (dy, -dx) / len
  return {a.X + t * dx + k * dy, a.Y + t * dy - k * dx, a.Z + t * (b.Z - a.Z)};
}

// Checks a station against the chain's plan length (NaN never passes).
inline void CheckStation(double station, double total, bool extend, int line) {
  if (station != station) throw KelExpRange("station is not a number", line, KELLIB_FILE);
  if (!extend && !(station >= 0.0 && station <= total))
    throw KelExpRange("station outside the chain", line, KELLIB_FILE);
}

// The segment PointAt works on: the last stationable segment that starts at
// or before `station` (the first one for a station before the start), with
// the station it starts at. `length(i)` is the plan length of segment i
// along the chain (a chord or an arc). Raises KelExpRange for a chain with
// nothing to station on and, through CheckStation, for the station.
struct StationSegment {
  unsigned index;
  double start;
};
template <class SegmentLength>
StationSegment FindStationSegment(const Point3d* v, unsigned n, double station, bool extend,
                                  SegmentLength&& length, int line) {
  double total = 0.0, chosenStart = 0.0;
  std::int64_t chosen = -1, first = -1;
  for (unsigned i = 0; i + 1 < n; ++i) {
    if (!Stationable(v[i], v[i + 1])) continue;
    if (first < 0) first = i;
    if (total <= station) {
      chosen = i;
      chosenStart = total;
    }
    total += length(i);
  }
  if (first < 0) throw KelExpRange("no segment to station on", line, KELLIB_FILE);
  CheckStation(station, total, extend, line);
  if (chosen < 0) return {static_cast<unsigned>(first), 0.0};  // before the start (extension)
  return {static_cast<unsigned>(chosen), chosenStart};
}

// The segment PointAt works on, from a prepared chain's tables: the
// stationable segments in order and the station each segment starts at.
// The same choice as FindStationSegment; KelExpRange as it raises.
inline unsigned StationSegmentOf(const std::vector<unsigned>& stationable,
                                 const std::vector<double>& start, double total, double station,
                                 bool extend, int line) {
  if (stationable.empty()) throw KelExpRange("no segment to station on", line, KELLIB_FILE);
  CheckStation(station, total, extend, line);
  // The last segment with a direction that starts at or before the station;
  // before the start, the first one.
  auto it = std::upper_bound(stationable.begin(), stationable.end(), station,
                             [&](double s, unsigned i) { return s < start[i]; });
  return it == stationable.begin() ? stationable.front() : *(it - 1);
}

// The segment StationOffset works on: the stationable segment nearest to
// the point, where measure(i) gives segment i's {distance to the point, plan
// length along the chain}; equal distances go to the earlier segment and a
// not-a-number or infinite distance never wins. KelExpRange when there is
// no such segment.
struct SegmentMeasure {
  double distance;
  double length;
};
template <class Measure>
StationSegment FindNearestSegment(const Point3d* v, unsigned n, Measure&& measure, int line) {
  double best = std::numeric_limits<double>::infinity();
  double station = 0.0;
  StationSegment found{0, 0.0};
  bool any = false;
  for (unsigned i = 0; i + 1 < n; ++i) {
    if (!Stationable(v[i], v[i + 1])) continue;
    const SegmentMeasure m = measure(i);
    if (m.distance < best) {
      best = m.distance;
      found = {i, station};
      any = true;
    }
    station += m.length;
  }
  if (!any) throw KelExpRange("no segment to station on", line, KELLIB_FILE);
  return found;
}

}  // namespace KelLib::detail
