#pragma once
// A polyline prepared for many plan queries: built once in O(n log n), it
// answers PointInPoly, Distance, NearestLine, Crosses, crossing points with
// a line, an arc, a circle or another polyline, the k nearest segments and
// the stationing in about O(log n) for ordinary outlines, with exactly the
// answers of the polyline's own operations (which walk every segment).
//
// The prepared form keeps a reference to its chain and reads the vertices
// in place: the chain must outlive it and must not change while it is used
// (no edits, no appends, no moves). Debug builds check the chain's count,
// storage and a few vertices on every query and raise KelExpInternal when
// they changed; MatchesChain() checks a hash of every vertex. The extents cache of
// the chain is only read (as the plain PointInPoly and Crosses read it).
//
// All queries are const and touch no shared mutable state, so any number of
// threads may query one prepared chain at once (the height index, the
// crossing index and the stationing are built on first use, once, under
// std::call_once).
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/index/HeightBands.h>
#include <kellib/index/HeightBuckets.h>
#include <kellib/index/PackedRTree.h>
#include <kellib/index/SegmentRunTree.h>
#include <kellib/GeomStructs/Station.h>
#include <kellib/datastruct/Array.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace KelLib {

class KELLIB_API PreparedPolyLine {
 public:
  explicit PreparedPolyLine(const PolyLine& chain);
  PreparedPolyLine(const PreparedPolyLine&) = delete;
  PreparedPolyLine& operator=(const PreparedPolyLine&) = delete;

  const PolyLine& Chain() const noexcept { return chain_; }
  // The chain still holds the vertices the index was built from (same
  // storage and count, and a 64-bit hash of every vertex's bits).
  bool MatchesChain() const;

  // The same answers as the PolyLine operations of the same names.
  PointContainment PointInPoly(const Point3d& testPoint, bool testBounds,
                               bool wantOnBoundary) const;
  double Distance(const Point3d& pt) const;
  unsigned NearestLine(const Point3d& pt, double* distance, int* side) const;
  LineSide Side(const Point3d& pt) const;
  PointContainment Crosses(const Line& line) const;
  // On Outside crossPnt holds an unspecified point (the plain operation
  // leaves there whatever its last segment test wrote).
  PointContainment Crosses(const Line& line, Point3d& crossPnt, bool interpPoly, int* idx) const;
  Point3dArrayBase<Point3d> CrossingPoints(const Line& testLine, Array<int>* indices,
                                           bool wantOnBoundaries, int interpolateFrom) const;
  Point3dArrayBase<Point3d> CrossingPoints(const Arc& arc, Array<int>* indices) const;
  Point3dArrayBase<Point3d> CrossingPoints(const Circle& circle, Array<int>* indices) const;
  Point3dArrayBase<Point3d> CrossingPoints(const PolyLine& other, Array<int>* indices) const;

  // The k segments nearest to pt in plan (the distance of Distance), nearest
  // first, equal distances by segment index; segments whose distance is not
  // a number are left out. Appends the indices (and the distances, when
  // asked) and returns how many were found: min(k, segments).
  unsigned NearestSegments(const Point3d& pt, unsigned k, Array<int>& indices,
                           Array<double>* distances) const;

  StationOffsetResult StationOffset(const Point3d& pt) const;
  Point3d PointAt(double station, double offset, bool extend = false) const;
  // Plan length of the chain as the stationing measures it.
  double StationLength() const;

  // Bytes held by the indexes (not counting the chain).
  std::size_t MemoryBytes() const noexcept;

 private:
  void CheckUnchanged(int line) const;
  void BuildCrossingIndex() const;
  void EnsureCrossingIndex() const;  // built once, on first use
  // Rounding allowance for the box bounds of distance searches at pt.
  double DistanceSlack(const Point3d& pt) const noexcept;
  // The nearest segment by the plain loop's rule (NoSegment when no
  // distance is below the largest double), its distance in *distance.
  static constexpr unsigned NoSegment = ~0u;
  unsigned NearestSegment(const Point3d& pt, double* distance) const;
  template <class Leaf>
  void ForEachNearSegment(const Point3d& pt, Leaf&& leaf, const double& bound) const;

  const PolyLine& chain_;
  const Point3d* v_;
  unsigned n_;
  unsigned segments_;
  bool closed_;         // IsClosed() of the chain
  bool closedOutline_;  // closed with at least four vertices: a corner at vertex 0
  double magnitude_ = 0;
  Point3d fingerprint_[3];
  std::uint64_t hash_ = 0;

  // Exact plan boxes of the segments, by runs of consecutive ones.
  SegmentRunTree nearTree_;
  PlanBox SegmentBoxAt(unsigned i) const noexcept;
  // Height ranges widened by the boundary tolerance, built on first use.
  void EnsureHeights() const;
  mutable std::once_flag heightsOnce_;
  mutable std::atomic<bool> heightsBuilt_{false};
  mutable HeightBands<SegmentEnds> heights_;

  // Stationing, built on first use: the start station of every segment, the
  // segments that carry a direction, in order, and the total plan length.
  void EnsureStations() const;
  mutable std::once_flag stationOnce_;
  mutable std::atomic<bool> stationsBuilt_{false};
  mutable std::vector<double> start_;
  mutable std::vector<unsigned> stationable_;
  mutable double total_ = 0;

  // Crossing index: reach boxes of the segments (PlanBox::Reach); those that
  // reach down without limit (vertical ones) are kept by their left edge.
  mutable std::once_flag crossingOnce_;
  mutable std::atomic<bool> crossingBuilt_{false};
  mutable PackedRTree crossTree_;
  mutable std::vector<PlanBox> reach_;
  mutable std::vector<unsigned> tall_;
  mutable double tallWidth_ = 0;
};

}  // namespace KelLib
