#pragma once
// Buffers: the plan region within a distance of a chain, and a region grown
// or shrunk by a distance (Region::Buffer).
//
// Round ends and joins are true arcs of the distance's radius, and the
// sides of a chain's arcs are concentric arcs, so a buffer has about as
// many vertices as its chain: a 10 m buffer of a 1 km road with a few
// curves has a handful, where a stroked outline has thousands.
//
// Distances are plan distances; heights are dropped (result vertices have
// Z = 0). The work is done relative to the chain's first vertex, so a chain
// at grid coordinates gives the answer at the origin translated.
//
// Region.h includes this header for the style of Region::Buffer; the
// region type itself comes in at the end, so either header may come first.
#include <kellib/Export.h>
#include <kellib/GeomStructs/PolyArc.h>

namespace KelLib {

class Region;

// How an open chain ends: a half circle about each end vertex, or cut
// square at the end vertex.
enum class BufferEnds { Round, Flat };
// How the outside of a corner is filled: an arc about the vertex, the two
// sides' tangents extended until they meet (cut square at MitreLimit times
// the distance from the vertex), or the straight chord between the sides.
enum class BufferJoins { Round, Mitre, Bevel };

struct BufferStyle {
  BufferEnds Ends = BufferEnds::Round;
  BufferJoins Joins = BufferJoins::Round;
  // The farthest a mitre point may lie from its vertex, in multiples of the
  // distance; a longer mitre is cut square at that reach (below 1 the cut
  // is the bevel).
  double MitreLimit = 5.0;
};

// The region of the points within `dist` of the chain. An open chain gets
// its ends and joins as styled; a closed chain (last vertex equal to the
// first) the band on both sides of its ring, with joins as styled and no
// ends. A dist below the coincidence tolerance (zero or negative) gives the
// empty region. KelExpRange for a dist that is not finite or so large
// (with the chain's extent, and a mitre's reach) that the buffer's area
// could not be finite, a mitre limit that is negative or not finite, or a
// chain with fewer than two distinct vertices or a coordinate or curvature
// that is not finite. Region::Buffer refuses such a growth alike; a
// shrinking by more than half the region's narrower side gives the empty
// region.
KELLIB_API Region Buffer(const PolyArc& chain, double dist, const BufferStyle& style = {});

}  // namespace KelLib

#include <kellib/regions/Region.h>
