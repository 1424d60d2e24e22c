#pragma once
// The index an editor keeps over a whole drawing: shapes keyed by the
// caller's 64-bit ids, asked what lies in a window, what is nearest, what a
// line crosses and where the cursor snaps.
//
// The index keeps its own copy of every shape. Chains are filed as runs of
// up to RunLength segments, each with its own box, so a long contour is
// many small boxes rather than one that covers the map. A bulk Build packs
// the runs into a tiled R-tree (O(n log n)) and stores the runs in the
// tree's order, the shapes in the order of their first runs, so that a
// query reads boxes, runs and vertices of one place one after the other;
// Insert, Remove and Update file and unfile runs in a small dynamic R-tree
// beside it and hide the packed entries they replace, and the two are
// packed together again once the dynamic part holds an eighth of the runs:
// O(log n) amortised.
//
// Every query works in plan along the true arcs, with boxes and distances
// in double precision, and answers exactly what a scan over all shapes with
// the same per-shape operations answers (Line::SegmOfLineDistance,
// Arc::SegmOfArcDistance, Arc::Crossing, Circle::Crossing), bit for bit:
// the trees only skip shapes that cannot change the answer. Ties are broken
// by ids and segment numbers, never by the order of insertion.
//
// Threads: the queries are const and keep all their state on the stack, so
// any number of threads may query one index at once. Build, Insert, Remove,
// Update and Clear need exclusive access: no query may run meanwhile.
#include <kellib/Export.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/drawing/DrawingShape.h>
#include <kellib/index/DynamicRTree.h>
#include <kellib/index/PackedRTree.h>
#include <kellib/index/PlanBox.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace KelLib {

// What Nearest reports for one shape: its plan distance from the point, the
// segment that gives it (the first of equal ones; 0 for points and
// circles) and the nearest point on that segment.
struct ShapeHit {
  std::uint64_t Id = 0;
  double Distance = 0.0;
  unsigned Segment = 0;
  Point3d Foot;
};

// One crossing point of a shape with the query line or chain: the shape's
// segment and the query's segment it lies on (0 for circles).
struct ShapeCrossing {
  std::uint64_t Id = 0;
  unsigned Segment = 0;
  unsigned QuerySegment = 0;
  Point3d Point;
};

// Snap modes, to be or-ed together.
enum SnapMode : unsigned {
  SnapEndPoint = 1u << 0,       // the ends of lines, arcs and open or closed chains; points
  SnapVertex = 1u << 1,         // inner vertices of chains
  SnapMidPoint = 1u << 2,       // the middle of a segment (along the arc for arcs)
  SnapCentre = 1u << 3,         // centres of circles and of bent arc segments
  SnapQuadrant = 1u << 4,       // the points of circles and arcs at 0, 90, 180 and 270 degrees
  SnapCrossing = 1u << 5,       // crossings of two different shapes
  SnapPerpendicular = 1u << 6,  // the foot of the perpendicular from `from`
  SnapTangent = 1u << 7,        // the tangent points of circles and arcs seen from `from`
  SnapNearest = 1u << 8,        // the nearest point on a curve
  SnapAll = (1u << 9) - 1,
};

struct SnapResult {
  bool Found = false;
  SnapMode Kind = SnapNearest;
  std::uint64_t Id = 0;     // for a crossing the smaller id of the two shapes
  unsigned Segment = 0;     // of Id's shape (0 for points and circles)
  std::uint64_t OtherId = 0;  // a crossing's larger id (else Id)
  unsigned OtherSegment = 0;
  Point3d Point;
  double Distance = 0.0;  // plan distance from the cursor
};

struct ShapeIndexStats {
  std::size_t Shapes = 0;
  std::size_t Segments = 0;
  std::size_t Runs = 0;         // filed boxes (runs and arc centres)
  std::size_t PackedRuns = 0;   // of which in the packed tree and current
  std::size_t DynamicRuns = 0;  // of which in the dynamic tree
  std::size_t MemoryBytes = 0;
};

class KELLIB_API ShapeIndex {
 public:
  // Segments per filed run of a chain.
  static constexpr unsigned RunLength = 8;

  ShapeIndex() = default;

  // Replaces the contents. A repeated id raises KelExpRange, leaving the
  // index empty.
  void Build(const std::vector<std::pair<std::uint64_t, DrawingShape>>& shapes);
  void Clear();

  // False (and no change) when the id is already present.
  bool Insert(std::uint64_t id, const DrawingShape& shape);
  // False when the id is not present.
  bool Remove(std::uint64_t id);
  // Replaces the shape of a present id; false (and no change) otherwise.
  bool Update(std::uint64_t id, const DrawingShape& shape);

  std::size_t Size() const noexcept { return count_; }
  bool Contains(std::uint64_t id) const { return FindSlot(id) != nullptr; }
  // A copy of the shape kept under id; false when there is none.
  bool Get(std::uint64_t id, DrawingShape& shape) const;
  // Every id, ascending.
  std::vector<std::uint64_t> Ids() const;

  // Ids (ascending) of the shapes with a point in the closed box: a vertex
  // of a point shape, a point of a segment or of a circle's curve (a box
  // inside a circle does not meet it). An empty or not-a-number box meets
  // nothing.
  std::vector<std::uint64_t> InBox(double minX, double minY, double maxX, double maxY) const;
  // The same into `ids` (what it held is replaced), for a caller who keeps
  // one vector from query to query.
  void InBox(double minX, double minY, double maxX, double maxY,
             std::vector<std::uint64_t>& ids) const;

  // Appends the ids of the shapes with a filed box that meets the closed
  // box, in no order, an id once for each of its runs there: the
  // candidates that InBox then tests exactly, for a caller whom boxes
  // serve (a box is the run's geometry grown by its rounding).
  void BoxCandidates(double minX, double minY, double maxX, double maxY,
                     std::vector<std::uint64_t>& ids) const;

  // The k shapes nearest to p in plan within maxDistance (inclusive),
  // nearest first, equal distances by ascending id.
  std::vector<ShapeHit> Nearest(const Point3d& p, unsigned k,
                                double maxDistance = std::numeric_limits<double>::infinity()) const;

  // The crossing points of every shape with the query line or chain (or
  // circle), by Arc::Crossing and Circle::Crossing of each pair of
  // segments: a point counts where it lies within reach of both segments.
  // Ordered by id, segment and query segment, then as the pair gives them.
  std::vector<ShapeCrossing> Crossing(const DrawingShape& query) const;

  // The best snap point within `radius` of the cursor for the or-ed modes:
  // every point snap beats the nearest point on a curve; among the same
  // class the point nearest the cursor wins, then the smaller id, then the
  // mode (in the order of SnapMode), the segment, the other id and segment.
  // Perpendicular and tangent snaps need `from`.
  SnapResult Snap(const Point3d& cursor, double radius, unsigned modes,
                  const Point3d* from = nullptr) const;

  ShapeIndexStats Stats() const noexcept;

 private:
  // A stored shape: where its vertices and curvatures lie in the pools and
  // which runs it has filed (RunCount 1: FirstRun is the run itself, which
  // is what a point or a single segment has; more: FirstRun starts its list
  // in runList_). Its id is the map's and its runs'.
  struct Slot {
    unsigned FirstVertex = 0;
    unsigned VertexCount = 0;
    unsigned FirstCurvature = 0;  // a circle's radius is kept there too
    unsigned FirstRun = 0;
    unsigned RunCount = 0;
    DrawingShapeKind Kind = DrawingShapeKind::Point;
    bool Live = false;
  };
  // A filed box: segments First ... First + Count - 1 of a shape (Count 0:
  // the shape itself, a point or a circle), or the centre of bent segment
  // First (Centre set), which only the centre snap reads. It carries what a
  // query needs to read the shape, so that a query touches the run and the
  // vertices only. The runs of the last pack come first, in the packed
  // tree's order (their boxes are the tree's own), then those filed since.
  struct Run {
    unsigned FirstVertex;
    unsigned VertexCount;
    unsigned FirstCurvature;
    unsigned First;
    unsigned char Count;
    DrawingShapeKind Kind;
    bool Centre;
    bool Live;
    bool Loose;  // box not finite: in neither tree, read by every query
  };
  static_assert(RunLength <= 255, "a run's segment count is one byte");

  static constexpr unsigned NoSlot = std::numeric_limits<unsigned>::max();

  // A shape stored at those places of a vertex and a curvature pool (a
  // circle's radius is the curvature entry).
  static ShapeView ViewIn(const std::vector<Point3d>& vertices,
                          const std::vector<double>& curvatures, DrawingShapeKind kind,
                          unsigned firstVertex, unsigned vertexCount,
                          unsigned firstCurvature) noexcept {
    ShapeView v;
    v.Kind = kind;
    v.V = vertices.data() + firstVertex;
    v.N = vertexCount;
    v.Curv = curvatures.data() + firstCurvature;
    v.Radius = kind == DrawingShapeKind::Circle ? curvatures[firstCurvature] : 0.0;
    return v;
  }
  ShapeView ViewOf(const Slot& s) const noexcept {
    return ViewIn(vertices_, curvatures_, s.Kind, s.FirstVertex, s.VertexCount, s.FirstCurvature);
  }
  ShapeView ViewOf(const Run& r) const noexcept {
    return ViewIn(vertices_, curvatures_, r.Kind, r.FirstVertex, r.VertexCount, r.FirstCurvature);
  }
  const PlanBox& BoxOf(unsigned run) const noexcept {
    return run < treeRuns_ ? packed_.ItemBox(run) : extraBoxes_[run - treeRuns_];
  }
  // The centre runs apart, one bit a run: the box queries skip them without
  // reading the run records (the bits of a million runs fit in a cache).
  bool IsCentre(unsigned run) const noexcept { return (centreBits_[run >> 6] >> (run & 63)) & 1u; }
  void MarkCentre(std::size_t run, bool centre) {
    if ((run >> 6) >= centreBits_.size()) centreBits_.resize((run >> 6) + 1, 0);
    if (centre) centreBits_[run >> 6] |= std::uint64_t{1} << (run & 63);
  }
  unsigned RunOf(const Slot& s, unsigned k) const noexcept {
    return s.RunCount == 1 ? s.FirstRun : runList_[std::size_t{s.FirstRun} + k];
  }
  const unsigned* FindSlot(std::uint64_t id) const;
  unsigned* FindSlot(std::uint64_t id);
  // Stores the shapes afresh, their runs in the order of a new packed tree
  // and the shapes in the order their first runs come there, and lists the
  // ids; a repeated id raises KelExpRange, leaving the index empty.
  // shapeAt(i) gives the id and a view of shape i of n; the views must not
  // point into the index's own pools.
  template <class ShapeAt>
  void Pack(std::size_t n, const ShapeAt& shapeAt);
  unsigned Store(const ShapeView& shape);
  static Run RunFor(const Slot& s, unsigned first, unsigned count, bool centre) noexcept;
  void FileRuns(std::uint64_t id, unsigned slot);
  void Unfile(unsigned slot);
  void Repack();
  void MaybeRepack();
  template <class Visit>
  void VisitRuns(const PlanBox& box, Visit&& visit) const;

  std::vector<Slot> slots_;
  std::vector<unsigned> freeSlots_;
  std::vector<Point3d> vertices_;
  std::vector<double> curvatures_;
  std::vector<Run> runs_;
  std::vector<std::uint64_t> runIds_;  // the id of each run: all a box query reads
  std::vector<std::uint64_t> centreBits_;
  std::vector<unsigned> runList_;    // runs of the shapes with more than one
  std::vector<PlanBox> extraBoxes_;  // boxes of the runs from treeRuns_ on
  std::vector<unsigned> loose_;      // runs with boxes that are not finite
  // The ids as of the last pack, ascending, with their slots (NoSlot once
  // removed), and the ids inserted since.
  std::vector<std::uint64_t> sortedIds_;
  std::vector<unsigned> sortedSlots_;
  std::unordered_map<std::uint64_t, unsigned> idAdded_;
  std::size_t count_ = 0;
  PackedRTree packed_;
  unsigned treeRuns_ = 0;  // runs filed in packed_, the first of runs_
  DynamicRTree dynamic_;
  std::size_t liveRuns_ = 0;
  std::size_t deadStorage_ = 0;  // vertices and runs no longer used
};

}  // namespace KelLib
