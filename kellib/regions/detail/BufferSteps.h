#pragma once
// Steps shared by the buffers of chains and of regions: a chain taken apart
// into plan segments relative to a local origin, the offset outline of its
// sides with exact joins and caps, and the pieces whose union is the
// buffer when the outline is not simple.
#include <kellib/Export.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/regions/Buffer.h>
#include <kellib/regions/Region.h>

#include <cmath>
#include <vector>

namespace KelLib::detail {

// Exported (KELLIB_API) so that the tests, which check the outline and the
// pieces against each other, link against a shared kellib too.

// Plan vector arithmetic of the buffer steps (Z stays 0).
inline Point3d PlanPoint(double x, double y) noexcept { return Point3d(x, y, 0.0); }
inline Point3d PlanAdd(const Point3d& a, const Point3d& b) noexcept { return PlanPoint(a.X + b.X, a.Y + b.Y); }
inline Point3d PlanSub(const Point3d& a, const Point3d& b) noexcept { return PlanPoint(a.X - b.X, a.Y - b.Y); }
inline Point3d PlanScale(const Point3d& a, double k) noexcept { return PlanPoint(a.X * k, a.Y * k); }
inline double PlanDot(const Point3d& a, const Point3d& b) noexcept { return a.X * b.X + a.Y * b.Y; }
inline double PlanCross(const Point3d& a, const Point3d& b) noexcept { return a.X * b.Y - a.Y * b.X; }
inline Point3d PlanLeftNormal(const Point3d& t) noexcept { return PlanPoint(-t.Y, t.X); }
inline Point3d PlanDirection(double angle) noexcept { return PlanPoint(std::cos(angle), std::sin(angle)); }
// The signed sagitta of an arc of radius r sweeping sw (anticlockwise arcs
// bow to the right of their chord); stable for small sweeps.
inline double ArcSagitta(double r, double sw, bool ccw) noexcept {
  const double s = std::sin(sw / 4.0);
  return (ccw ? -2.0 : 2.0) * r * s * s;
}

// One segment in plan, relative to the chain's origin.
struct BufferSegment {
  Point3d a, b;          // start and end
  bool bent = false;
  Point3d c;             // centre of a bent segment
  double r = 0.0;        // its radius
  bool ccw = false;      // travel anticlockwise about the centre
  double a0 = 0.0;       // direction from the centre to the start
  double sweep = 0.0;    // central angle, > 0
  Point3d ta, tb;        // unit directions of travel at the start and the end
  Point3d StartTangent() const noexcept { return ta; }
  Point3d EndTangent() const noexcept { return tb; }
};

// A chain ready for buffering: successive repeats dropped, the closing
// segment of a closed chain kept as the last segment.
struct BufferChain {
  Point3d origin;
  std::vector<BufferSegment> segs;
  bool closed = false;
  // A part of a longer chain: its ends there are cut square and get no
  // cap (the join at the cut is added on its own).
  bool cutStart = false, cutEnd = false;
};

// Refuses (KelExpRange) a dist that is not finite and a mitre limit that is
// negative or not finite.
KELLIB_API void CheckBufferArguments(double dist, const BufferStyle& style);
// Refuses (KelExpRange, naming the distance) a buffer at dist of an input
// whose plan box has the larger side `size` when the result's area could
// not be finite: the distance (a mitre's reach) and the size together
// beyond the square root of the largest double, less a margin for the
// products of coordinates the overlay forms.
KELLIB_API void CheckBufferReach(double size, double dist, const BufferStyle& style);
// KelExpRange for a chain with a coordinate or curvature that is not finite
// or fewer than two distinct vertices. `closed` takes the chain as a ring
// (it must then be closed).
KELLIB_API BufferChain BufferChainOf(const PolyArc& chain, bool closed);

// The outline of one side of a closed chain at distance d (to the left of
// travel when `left`), as a closed ring: offset lines and concentric arcs,
// corners on the outside of a turn joined as styled, on the inside cut at
// the crossing of the two offset elements. False when that local trimming
// cannot make it (an arc shrinks to nothing, neighbouring elements do not
// meet, an element reverses) or when the ring crosses or touches itself:
// the caller takes the pieces instead.
KELLIB_API bool RingSideOutline(const BufferChain& chain, double d, bool left, const BufferStyle& style,
                     PolyArc& ring);
// The closed outline of an open chain: its right side, the end cap, its
// left side back, the start cap. False as above.
KELLIB_API bool OpenChainOutline(const BufferChain& chain, double d, const BufferStyle& style, PolyArc& ring);

// Regions whose union is the buffer of the chain at distance d: a
// rectangle or stadium per straight segment, an annular sector per arc
// (a circular sector when the arc's radius is below d), discs where round
// ends and joins are, wedges on the outside of mitred and bevelled corners.
KELLIB_API void BufferPieces(const BufferChain& chain, double d, const BufferStyle& style,
                  std::vector<Region>& pieces);

// The band of the chain as a few regions whose union is its buffer: the
// outlines of the longest parts of it that have a simple one (found by
// halving), the pieces of single segments that have none, and the joins at
// the cuts. Far fewer and larger regions than the pieces of every segment.
KELLIB_API void BufferBands(const BufferChain& chain, double d, const BufferStyle& style, std::vector<Region>& bands);
// The join at vertex k (the start of segment k) alone: a disc for round
// joins, the wedge on the outside of the turn otherwise.
KELLIB_API void JoinPiece(const BufferChain& chain, std::size_t k, double d, const BufferStyle& style,
               std::vector<Region>& pieces);

// The buffer of the chain from its outline alone, when the outline is a
// simple ring (two nested ones for a closed chain): false when it is not,
// and the pieces must be united.
KELLIB_API bool OutlineBuffer(const BufferChain& chain, double d, const BufferStyle& style, Region& result);

// Where an open chain's outline goes wrong: segments lo ... hi hold the
// pieces of every crossing, or the two segments at a corner that cannot
// be cut locally (found first, and alone: crossings beyond it are not
// sought). False when nothing goes wrong (or the chain is closed).
KELLIB_API bool OutlineCrossingSpan(const BufferChain& chain, double d, const BufferStyle& style, std::size_t& lo,
                         std::size_t& hi);

// Crossing points of two pieces (each a line or an arc), on both; touches
// count.
KELLIB_API int PieceCrossings(const Arc& a, const Arc& b, Point3d (&pts)[2]);

// The buffer of an open chain from the outlines of a long simple prefix and
// suffix, glued to the buffer of the part between them along square cuts in
// the middle of straight segments: only that part goes through the overlay.
// False when no such parts are found or the three meet anywhere but at the
// cuts; the caller then unites the bands of the whole chain.
KELLIB_API bool SplicedBuffer(const BufferChain& chain, double d, const BufferStyle& style, Region& result);

// The larger side of the chain's plan box (arcs taken as their whole
// circles), in its local frame.
KELLIB_API double PlanSize(const BufferChain& chain);

// The union of the pieces (and of `base`, when given).
KELLIB_API Region UnionOfPieces(const Region* base, std::vector<Region>& pieces);

}  // namespace KelLib::detail
