#pragma once
// The per-shape steps of the shape index: boxes, distances, box tests,
// crossings and snap points of a run of segments of one shape. The index
// runs them on the runs its trees hand out; a scan over all shapes runs
// them on every run and must give the same answers.
#include <kellib/Export.h>
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/drawing/DrawingShape.h>
#include <kellib/drawing/ShapeIndex.h>
#include <kellib/index/PlanBox.h>

#include <cstdint>
#include <vector>

namespace KelLib::detail {

// Exported (KELLIB_API) so that the tests' brute-force scan, which runs the
// same steps, links against a shared kellib too.

// Segment i bent (a centre of its own): Arc's straight rule.
KELLIB_API bool SegmentBent(const ShapeView& s, unsigned i) noexcept;
// The box of the centre of bent segment i.
KELLIB_API PlanBox CentreBox(const ShapeView& s, unsigned i) noexcept;

// Calls f(first, count, centre) for every run the index files for a shape:
// runs of up to ShapeIndex::RunLength segments (count 0: the shape itself,
// a point, a circle or a chain of one vertex), then one centre run for
// every bent segment. A shape without vertices has none.
template <class F>
void ForEachRun(const ShapeView& s, F&& f) {
  if (s.N == 0) return;
  const unsigned segments = s.SegmentCount();
  if (segments == 0) {
    f(0u, 0u, false);
    return;
  }
  for (unsigned g = 0; g < segments; g += ShapeIndex::RunLength)
    f(g, segments - g < ShapeIndex::RunLength ? segments - g : ShapeIndex::RunLength, false);
  if (s.Curved())
    for (unsigned i = 0; i < segments; ++i)
      if (SegmentBent(s, i)) f(i, 1u, true);
}

// The box that holds a run's geometry and every point the steps compute on
// it (feet, crossings, snap points), grown by their rounding.
KELLIB_API PlanBox RunBox(const ShapeView& s, unsigned first, unsigned count) noexcept;

// The nearest point of a run: the least distance, on a tie the smaller
// segment. `found` stays false for a run whose distances are all not a
// number.
struct RunNearest {
  bool Found = false;
  double Distance = 0.0;
  unsigned Segment = 0;
  Point3d Foot;
  // Takes o when it is better.
  void Take(const RunNearest& o) noexcept {
    if (!o.Found) return;
    if (!Found || o.Distance < Distance || (o.Distance == Distance && o.Segment < Segment))
      *this = o;
  }
};
// `runBox` is RunBox of the run: no distance comes out below the distance
// of that box (a rounding on overflowing data would let the trees skip it).
KELLIB_API RunNearest NearestOnRun(const ShapeView& s, unsigned first, unsigned count, const PlanBox& runBox,
                        const Point3d& p) noexcept;

// A point of the run lies in the closed box (never when the run's box,
// `runBox`, does not meet it).
KELLIB_API bool RunMeetsBox(const ShapeView& s, unsigned first, unsigned count, const PlanBox& runBox,
                 const PlanBox& box) noexcept;

// The pieces a run crosses with: its segments as arcs; a circle as its two
// half circles (both reported as segment 0); none for a point.
KELLIB_API unsigned PieceCount(const ShapeView& s, unsigned count) noexcept;
struct Piece {
  Arc Curve;
  unsigned Segment;
  PlanBox Box;
};
KELLIB_API Piece PieceAt(const ShapeView& s, unsigned first, unsigned k) noexcept;
// The crossing points of two pieces (a's Arc::Crossing with b), those that
// lie in both boxes; returns the count written.
KELLIB_API int PieceCrossings(const Piece& a, const Piece& b, Point3d (&points)[2]) noexcept;

// Puts crossings in the order Crossing reports them: by id, segment and
// query segment, stable within, and drops a repeated point of the same
// three (a point where two half circles meet).
KELLIB_API void OrderCrossings(std::vector<ShapeCrossing>& crossings);

// Snap steps. A candidate replaces `best` when it is better (the order the
// header of ShapeIndex states).
KELLIB_API bool SnapBetter(const SnapResult& a, const SnapResult& b) noexcept;
struct SnapQuery {
  Point3d Cursor;
  double Radius;
  unsigned Modes;
  const Point3d* From;
};
// Every snap of one run except crossings.
KELLIB_API void SnapOnRun(const ShapeView& s, std::uint64_t id, unsigned first, unsigned count,
               bool centreRun, const SnapQuery& q, SnapResult& best) noexcept;
// Crossing snaps of two runs of different shapes (ids a < b).
KELLIB_API void SnapCrossings(const ShapeView& a, std::uint64_t idA, unsigned firstA, unsigned countA,
                   const ShapeView& b, std::uint64_t idB, unsigned firstB, unsigned countB,
                   const SnapQuery& q, SnapResult& best) noexcept;
// The query box of a snap: every point within the radius lies in it.
KELLIB_API PlanBox SnapBox(const SnapQuery& q) noexcept;

}  // namespace KelLib::detail
