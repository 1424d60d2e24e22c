#pragma once
// The planar graph behind the boolean overlay of regions and the clipping
// of chains: every ring segment (straight or arc) of the operands is cut at
// all mutual crossings and touches, coincident pieces are merged into one
// edge that remembers, per operand, how the winding number changes across
// it, and each edge learns the winding numbers on its two sides. An
// operation then keeps the edges whose sides differ under its predicate and
// links them into rings.
//
// All work is done in a local frame whose origin is a corner of the input's
// box: the offsets of grid coordinates from a nearby corner are exact, so a
// case at (9.87e6, 9.99e6) is computed with the digits it has at the origin.
// Arc pieces keep the circle of the segment they come from; vertices are
// input vertices or crossing points, snapped together within the
// coincidence tolerance.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/index/PlanBox.h>

#include <cstddef>
#include <vector>

namespace KelLib::detail {

class OverlayGraph {
 public:
  // Operands 0 and 1 count towards the winding numbers; a chain (operand
  // ChainOperand) is cut like the rings but bounds nothing.
  static constexpr int ChainOperand = 2;

  // `bounds` holds every ring and chain that will be added (its low corner
  // becomes the local origin).
  explicit OverlayGraph(const PlanBox& bounds);
  ~OverlayGraph();
  OverlayGraph(const OverlayGraph&) = delete;
  OverlayGraph& operator=(const OverlayGraph&) = delete;

  // Room for rings and chains of this many vertices in all (optional).
  void Reserve(std::size_t vertices);

  // A closed ring of operand 0 or 1; its direction counts (anticlockwise
  // adds one to the winding number inside). Segments of no plan length are
  // skipped.
  void AddRing(const PolyArc& ring, int operand);
  // The chain to clip; only one per graph.
  void AddChain(const PolyArc& chain);

  // Crossings, nodes, pieces, merged edges and their winding numbers.
  void Build();

  // The closed rings bounding the points for which keep(insideA, insideB)
  // holds (inside: winding number above 0), in input coordinates: outer
  // boundaries anticlockwise, holes clockwise, touching rings kept apart,
  // straight runs and arcs of one circle cut only where something meets
  // them, rings of no area left out. With `signedAreas`, each ring's signed
  // area (anticlockwise positive) goes there, in the rings' order.
  template <class Keep>
  std::vector<PolyArc> Rings(Keep&& keep, std::vector<double>* signedAreas = nullptr) const {
    std::vector<Directed> kept;
    kept.reserve(edges_.size());
    for (std::size_t e = 0; e < edges_.size(); ++e) {
      const Edge& g = edges_[e];
      if (!g.bounds) continue;
      const bool left = keep(g.left[0] > 0, g.left[1] > 0);
      const bool right = keep(g.right[0] > 0, g.right[1] > 0);
      if (left == right) continue;
      kept.push_back(left ? Directed{g.from, g.to, g.sagitta, g.carrier, g.bent}
                          : Directed{g.to, g.from, -g.sagitta, g.carrier, g.bent});
    }
    return Link(kept, signedAreas);
  }

  // One piece of the chain between two cuts, in chain order.
  struct ChainPiece {
    PolyArc Chain;       // in input coordinates, the chain's direction
    double From, To;     // distances along the input chain
    int Where;           // 1 inside the region (operand 0), -1 outside, 0 along its boundary
  };
  // The chain cut where it crosses or touches the rings, each piece
  // classified; neighbouring pieces of the same class are joined.
  std::vector<ChainPiece> ChainPieces() const;

 private:
  // (The flags last: no padding between the doubles.)
  struct Segment {
    // Every field is set where the segment is added: no zeroing first (on
    // a record this size it costs more than all the stores).
    Segment() {}
    double ax, ay, bx, by;  // local frame
    double az, bz;
    double sagitta;  // signed, as PolyArc's curvature; 0 when straight
    double cx, cy, r;       // circle of a bent segment
    mutable double a0;      // start angle from the centre, worked out when first needed
    double sweep;           // signed sweep (anticlockwise > 0)
    double length;          // along the arc (0 on a ring's straight segment: not needed)
    int operand;
    unsigned node0, node1;
    bool bent;
    mutable bool haveA0;
  };
  struct Split {
    unsigned segment;
    double t;  // 0..1 along the segment (by angle on arcs)
    unsigned node;
  };
  struct Node {
    Node() {}  // as Segment: every field set where it is made
    double x, y, z;  // local frame
    bool input;      // an input vertex: written back with its own coordinates
    double gx, gy;   // the input coordinates of an input vertex
  };
  struct Piece {
    Piece() {}  // as Segment: every field set where it is made
    unsigned from, to;
    double sagitta;
    unsigned segment;
    double t0, t1;
    unsigned edge;  // the merged edge
  };
  struct Edge {
    Edge() {}  // as Segment: every field set where it is made
    unsigned from, to;
    double sagitta;
    unsigned carrier;        // the segment of the first piece
    int delta[2];            // winding number left minus right, per operand
    int left[2], right[2];   // winding numbers on the two sides
    bool bounds;             // some ring piece lies on it
    bool bent;               // its carrier is an arc (read often: kept beside the rest)
    double mx, my;           // midpoint along the arc
  };
  struct Directed {
    unsigned from, to;
    double sagitta;
    unsigned carrier;
    bool bent;  // as the carrier
  };

  void AddSegments(const PolyArc& chain, int operand);
  unsigned NewNode(double x, double y, double z, bool input, double gx, double gy);
  void Crossings();
  void CrossPair(unsigned i, unsigned j);
  static constexpr unsigned NoNode = ~0u;
  void NoteNear(unsigned node);
  double ParamOf(const Segment& s, double x, double y) const;
  bool OffArc(const Segment& s, double x, double y) const;
  // Whether (x, y) lies within the tolerance of the segment away from its
  // ends, and where (*t); `node` (unless NoNode) is noted when the point
  // lies within twice the tolerance of the line or circle.
  bool InteriorNear(const Segment& s, double x, double y, unsigned node, double* t);
  void ClusterNodes();
  void MakePieces();
  bool StraightenFlatPieces();
  void Windings();
  std::vector<PolyArc> Link(std::vector<Directed>& kept, std::vector<double>* signedAreas) const;
  void EmitLoop(const Directed* loop, std::size_t count, std::vector<PolyArc>& rings,
                std::vector<double>* signedAreas) const;
  Point3d Global(unsigned node) const;

  // The graph's arrays, kept for the thread's next graph (their pages
  // already mapped: fresh ones cost more than the overlay's own work).
  struct Storage {
    std::vector<Segment> segs;
    std::vector<Split> splits;
    std::vector<Node> nodes;
    std::vector<unsigned> rep;
    std::vector<Piece> pieces;
    std::vector<Edge> edges;
    std::vector<unsigned> nearNodes;
    std::vector<char> noted;
  };
  static Storage& Spare();

  double ox_, oy_;   // local origin
  double tol_;       // coincidence in the local frame
  std::vector<Segment> segs_;
  std::vector<Split> splits_;  // the cuts of all segments, as found
  std::vector<Node> nodes_;
  std::vector<unsigned> rep_;  // node -> its cluster's node
  std::vector<Piece> pieces_;
  std::vector<Edge> edges_;
  // The nodes that may lie within the tolerance of another node (found
  // with the crossings), or all of them when that is not known.
  std::vector<unsigned> nearNodes_;
  std::vector<char> noted_;  // node -> already in nearNodes_ (input vertices)
  bool clusterAll_ = false;
  bool haveChain_ = false;
  bool anyBent_ = false;  // some segment is an arc
  // After straightening: segment -> new since the last crossings (empty
  // when all are).
  std::vector<char> fresh_;
};

}  // namespace KelLib::detail
