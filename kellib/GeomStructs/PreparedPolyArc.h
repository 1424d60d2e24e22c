#pragma once
// A polyarc prepared for many plan queries: built once in O(n log n), it
// answers PointInPoly, Distance, NearestArc, Side, the k nearest segments,
// the stationing along the true arcs and the crossings in about O(log n)
// for ordinary outlines, with exactly the answers of the polyarc's own
// operations (which walk every segment).
//
// As the polyarc itself, Crosses and every crossing (with a line, an arc, a
// circle, a polyline or a polyarc) follow the arcs, with the polyarc's
// answers; Chords() prepares the chords for the polyline's answers.
//
// The prepared form keeps a reference to its chain and reads vertices and
// curvatures in place: the chain must outlive it and must not change while
// it is used (no edits, no appends, no moves). Debug builds check the
// chain's counts, storage and a few vertices on every query and raise
// KelExpInternal when they changed; MatchesChain() checks a hash of every
// vertex and curvature.
//
// All queries are const and touch no shared mutable state, so any number of
// threads may query one prepared chain at once (the indexes built on first
// use are built once, under std::call_once).
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/index/HeightBands.h>
#include <kellib/index/PackedRTree.h>
#include <kellib/index/SegmentRunTree.h>
#include <kellib/GeomStructs/PreparedPolyLine.h>
#include <kellib/GeomStructs/Station.h>
#include <kellib/datastruct/Array.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace KelLib {

namespace detail {
struct ArcCrossingIndex;  // PreparedPolyArcCrossings.cpp
}

class KELLIB_API PreparedPolyArc {
 public:
  explicit PreparedPolyArc(const PolyArc& chain);
  ~PreparedPolyArc();
  PreparedPolyArc(const PreparedPolyArc&) = delete;
  PreparedPolyArc& operator=(const PreparedPolyArc&) = delete;

  const PolyArc& Chain() const noexcept { return chain_; }
  // The chain still holds the vertices and curvatures the indexes were
  // built from (same storage and counts, and a 64-bit hash of their bits).
  bool MatchesChain() const;

  // The same answers as the PolyArc operations of the same names.
  PointContainment PointInPoly(const Point3d& testPoint, bool testBounds,
                               bool wantOnBoundary) const;
  double Distance(const Point3d& pt) const;
  unsigned NearestArc(const Point3d& pt, double* distance, double* distOnPolyArc,
                      int* side) const;
  int Side(const Point3d& pt) const;

  // The k segments nearest to pt in plan (the distance of Distance, along
  // the arcs), nearest first, equal distances by segment index; segments
  // whose distance is not a number are left out. Appends the indices (and
  // the distances, when asked) and returns how many were found:
  // min(k, segments).
  unsigned NearestSegments(const Point3d& pt, unsigned k, Array<int>& indices,
                           Array<double>* distances) const;

  // Stationing along the true arcs, as PolyArc::StationOffset / PointAt.
  StationOffsetResult StationOffset(const Point3d& pt) const;
  Point3d PointAt(double station, double offset, bool extend = false) const;
  // Plan length of the chain as the stationing measures it (along the arcs).
  double StationLength() const;

  // Along the arcs, as PolyArc's Crosses and CrossingPoints.
  PointContainment Crosses(const Line& line) const;
  PointContainment Crosses(const Line& line, Point3d& crossPnt, bool interpPoly, int* idx) const;
  Point3dArrayBase<Point3d> CrossingPoints(const Line& testLine, Array<int>* indices,
                                           bool wantOnBoundaries, int interpolateFrom) const;
  Point3dArrayBase<Point3d> CrossingPoints(const Circle& circle, Array<int>* indices) const;
  Point3dArrayBase<Point3d> CrossingPoints(const PolyLine& other, Array<int>* indices) const;
  Point3dArrayBase<Point3d> CrossingPoints(const Arc& arc, Array<int>* indices) const;
  Point3dArrayBase<Point3d> CrossingPoints(const PolyArc& other, Array<int>* indices) const;

  // The chords of the chain, prepared (built on first use): the polyline's
  // answers, on the chords.
  const PreparedPolyLine& Chords() const;

  // Bytes held by the indexes built so far (not counting the chain).
  std::size_t MemoryBytes() const noexcept;

 private:
  friend struct detail::ArcCrossingIndex;

  void CheckUnchanged(int line) const;
  double Curvature(unsigned i) const noexcept { return i < nc_ ? c_[i] : 0.0; }
  // Rounding allowance of the query point's coordinates for box bounds of
  // searches at pt (the boxes carry their own segments' allowance).
  static double Slack(const Point3d& pt) noexcept;
  // Visits every segment that can lie within `bound` of pt, as
  // detail::VisitNearSegments does.
  template <class Leaf>
  void ForEachNearSegment(const Point3d& pt, Leaf&& leaf, const double& bound) const;
  // Calls visit(i) once for every segment whose grown box lies within
  // `reach` of pt in plan and for those with a box that is not finite, in
  // no particular order; for every segment when pt is not a finite point.
  template <class Visit>
  void VisitWithin(const Point3d& pt, double reach, Visit&& visit) const;
  // Squared plan distance from pt to the nearest vertex (the plain
  // queries' bound), as detail::NearestVertexDistance2.
  double NearestVertexDistance2(const Point3d& pt) const;
  const detail::ArcCrossingIndex& ArcCrossings() const;
  std::size_t ArcCrossingBytes() const noexcept;  // 0 until it is built

  const PolyArc& chain_;
  const Point3d* v_;
  unsigned n_;
  const double* c_;
  unsigned nc_;
  unsigned segments_;
  bool closed_;           // IsClosed() of the chain
  double magnitude_ = 0;  // largest finite plan coordinate of the vertices
  BoundingBox box_;       // GetBoundingBox() of the chain in plan (its Z range aside)
  Point3d fingerprint_[3];
  std::uint64_t hash_ = 0;

  // Segment boxes: the chord's box grown by the sagitta (which holds the
  // whole arc), plus rounding.
  SegmentRunTree segmentTree_;
  PlanBox SegmentBoxAt(unsigned i) const noexcept;
  // The grown boxes' height ranges, each entry with a copy of its segment;
  // built on first use.
  struct HeightEntry {
    double AX, AY, BX, BY, C;
  };
  void EnsureHeights() const;
  mutable std::once_flag heightsOnce_;
  mutable std::atomic<bool> heightsBuilt_{false};
  mutable HeightBands<HeightEntry> heights_;

  // The measures along the chain, built on first use: GeomLengthAtVertex(k)
  // for every vertex k; for the stationing the start station of every
  // segment, the segments that carry a direction, in order, and the total
  // plan length along the arcs.
  void EnsureMeasures() const;
  mutable std::once_flag measuresOnce_;
  mutable std::atomic<bool> measuresBuilt_{false};
  mutable std::vector<double> lengthAt_;
  mutable std::vector<double> start_;
  mutable std::vector<unsigned> stationable_;
  mutable double total_ = 0;

  mutable std::once_flag chordsOnce_;
  mutable std::unique_ptr<PreparedPolyLine> chords_;
  mutable std::atomic<bool> chordsBuilt_{false};
  mutable std::once_flag arcCrossOnce_;
  // A shared_ptr binds its deleter where the index is made, so the type can
  // stay incomplete here.
  mutable std::shared_ptr<const detail::ArcCrossingIndex> arcCross_;
  mutable std::atomic<bool> arcCrossBuilt_{false};
};

}  // namespace KelLib
