// The pieces whose union is a chain's buffer: each is a simple ring, so a
// union of them is a buffer whatever the chain does (loops back on itself,
// arcs tighter than the distance, segments shorter than it).
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/regions/detail/BufferSteps.h>

#include <cmath>

namespace KelLib::detail {

namespace {


// A ring built in local coordinates and handed out in the caller's.
class RingBuilder {
 public:
  explicit RingBuilder(const Point3d& origin) : origin(origin) {}
  void Start(const Point3d& p) { ring.Append(PlanAdd(p, origin), 0.0, false); }
  void To(const Point3d& p, double curvature = 0.0) { ring.Append(PlanAdd(p, origin), curvature, false); }
  // Closes with a straight (or given) segment and adds the ring as a piece.
  void Close(std::vector<Region>& pieces, double curvature = 0.0) {
    ring.Append(ring[0], curvature, false);
    ring.RemoveSuccessiveXYDups(PlanDuplicateTolerance);
    if (ring.Length() >= 3) {
      ring[ring.Length() - 1] = ring[0];
      if (ring.Area() > 0) pieces.emplace_back(ring);
    }
    ring = PolyArc();
  }

 private:
  Point3d origin;
  PolyArc ring;
};

void Disc(RingBuilder& rb, const Point3d& c, double d, std::vector<Region>& pieces) {
  rb.Start(PlanAdd(c, PlanPoint(d, 0)));
  rb.To(PlanAdd(c, PlanPoint(-d, 0)), -d);
  rb.Close(pieces, -d);
}

// The straight segment's band: a rectangle, with half circles at the ends
// that are round.
void StraightPiece(RingBuilder& rb, const BufferSegment& g, double d, bool roundStart, bool roundEnd,
                   std::vector<Region>& pieces) {
  const Point3d n = PlanScale(PlanLeftNormal(g.StartTangent()), d);
  rb.Start(PlanSub(g.a, n));
  rb.To(PlanSub(g.b, n));
  rb.To(PlanAdd(g.b, n), roundEnd ? -d : 0.0);
  rb.To(PlanAdd(g.a, n));
  rb.Close(pieces, roundStart ? -d : 0.0);
}

// Whether the arc's band can carry half circles at its ends in one ring:
// an inner arc to run back on, at most a half circle (the caps then lie
// beyond the radial edges, away from the sector) and ends more than 2 d
// apart (the caps miss each other).
bool CanCap(const BufferSegment& g, double d) {
  return g.r - d > 0 && g.sweep <= Pi && std::hypot(g.b.X - g.a.X, g.b.Y - g.a.Y) > 2 * d;
}

// The arc's band: the annular sector between radii r - d and r + d over
// its sweep, or the circular sector of radius r + d when r <= d; with the
// half circles about its ends that are round when CanCap (a cap there
// also holds the disc about that end with the sector, so no disc with
// its circle through the sector's corners is needed).
void ArcPiece(RingBuilder& rb, const BufferSegment& g, double d, bool roundStart, bool roundEnd,
              std::vector<Region>& pieces) {
  // Run the sector anticlockwise: from the start direction a0 over the
  // sweep when the arc runs so, else from its end.
  const double from = g.ccw ? g.a0 : g.a0 - g.sweep;
  const double to = from + g.sweep;
  const bool capped = CanCap(g, d);
  const bool capFrom = capped && (g.ccw ? roundStart : roundEnd);
  const bool capTo = capped && (g.ccw ? roundEnd : roundStart);
  const double outer = g.r + d, inner = g.r - d;
  rb.Start(PlanAdd(g.c, PlanScale(PlanDirection(from), outer)));
  rb.To(PlanAdd(g.c, PlanScale(PlanDirection(to), outer)), ArcSagitta(outer, g.sweep, true));
  if (inner > 0) {
    // The caps run anticlockwise about the ends too.
    rb.To(PlanAdd(g.c, PlanScale(PlanDirection(to), inner)), capTo ? -d : 0.0);
    rb.To(PlanAdd(g.c, PlanScale(PlanDirection(from), inner)), ArcSagitta(inner, g.sweep, false));
    rb.Close(pieces, capFrom ? -d : 0.0);
    return;
  }
  rb.To(g.c);
  rb.Close(pieces);
}

// The wedge on the outside of a mitred or bevelled corner at v.
void Wedge(RingBuilder& rb, const Point3d& v, const Point3d& tin, const Point3d& tout, double d,
           const BufferStyle& style, std::vector<Region>& pieces) {
  const double theta = std::atan2(PlanCross(tin, tout), PlanDot(tin, tout));
  const double turn = std::fabs(theta);
  if (turn < 1e-12) return;
  // The outside is to the right of a left turn.
  const double s = theta > 0 ? -1.0 : 1.0;
  const Point3d p1 = PlanAdd(v, PlanScale(PlanLeftNormal(tin), s * d));
  const Point3d p2 = PlanAdd(v, PlanScale(PlanLeftNormal(tout), s * d));
  rb.Start(v);
  rb.To(p1);
  const double half = 0.5 * turn;
  if (style.Joins == BufferJoins::Mitre && Pi - turn > 1e-9) {
    if (1.0 / std::cos(half) <= style.MitreLimit) {
      rb.To(PlanAdd(p1, PlanScale(tin, d * std::tan(half))));
    } else {
      const double x = d * (style.MitreLimit - std::cos(half)) / std::sin(half);
      if (x > 0) {
        rb.To(PlanAdd(p1, PlanScale(tin, x)));
        rb.To(PlanSub(p2, PlanScale(tout, x)));
      }
    }
  }
  rb.To(p2);
  rb.Close(pieces);
}

}  // namespace

void BufferPieces(const BufferChain& chain, double d, const BufferStyle& style,
                  std::vector<Region>& pieces) {
  const std::size_t m = chain.segs.size();
  RingBuilder rb(chain.origin);
  const bool roundJoins = style.Joins == BufferJoins::Round;
  const bool roundEnds = style.Ends == BufferEnds::Round;
  // Whether vertex k (0 ... m) gets round treatment.
  auto roundAt = [&](std::size_t k) {
    if (chain.closed || (k > 0 && k < m)) return roundJoins;
    if ((k == 0 && chain.cutStart) || (k == m && chain.cutEnd)) return false;
    return roundEnds;
  };
  for (std::size_t i = 0; i < m; ++i) {
    const BufferSegment& g = chain.segs[i];
    if (g.bent)
      ArcPiece(rb, g, d, roundAt(i), roundAt(i + 1), pieces);
    else
      StraightPiece(rb, g, d, roundAt(i), roundAt(i + 1), pieces);
  }
  // Discs at the round vertices that no neighbour's half circle already
  // covers (its band holds the other half).
  auto capped = [&](const BufferSegment& g) { return !g.bent || CanCap(g, d); };
  const std::size_t vertices = chain.closed ? m : m + 1;
  for (std::size_t k = 0; k < vertices; ++k) {
    if (!roundAt(k)) continue;
    const bool in = k > 0 ? capped(chain.segs[k - 1]) : chain.closed && capped(chain.segs[m - 1]);
    const bool out = k < m && capped(chain.segs[k]);
    if (!in && !out) Disc(rb, k < m ? chain.segs[k].a : chain.segs[m - 1].b, d, pieces);
  }
  if (roundJoins) return;
  for (std::size_t k = chain.closed ? 0 : 1; k < m; ++k) {
    const BufferSegment& in = chain.segs[k == 0 ? m - 1 : k - 1];
    const BufferSegment& out = chain.segs[k];
    Wedge(rb, out.a, in.EndTangent(), out.StartTangent(), d, style, pieces);
  }
}

void JoinPiece(const BufferChain& chain, std::size_t k, double d, const BufferStyle& style,
               std::vector<Region>& pieces) {
  const std::size_t m = chain.segs.size();
  const BufferSegment& in = chain.segs[k == 0 ? m - 1 : k - 1];
  const BufferSegment& out = chain.segs[k % m];
  RingBuilder rb(chain.origin);
  if (style.Joins == BufferJoins::Round)
    Disc(rb, out.a, d, pieces);
  else
    Wedge(rb, out.a, in.EndTangent(), out.StartTangent(), d, style, pieces);
}

void BufferBands(const BufferChain& chain, double d, const BufferStyle& style, std::vector<Region>& bands) {
  const std::size_t m = chain.segs.size();
  // Segments i ... j - 1 as a chain of their own; its ends are cuts where
  // the whole chain goes on.
  auto part = [&](std::size_t i, std::size_t j) {
    BufferChain p;
    p.origin = chain.origin;
    p.segs.assign(chain.segs.begin() + static_cast<std::ptrdiff_t>(i),
                  chain.segs.begin() + static_cast<std::ptrdiff_t>(j));
    p.cutStart = chain.closed || i > 0 || chain.cutStart;
    p.cutEnd = chain.closed || j < m || chain.cutEnd;
    return p;
  };
  // Halves until the outline serves; `first` skips the attempt on a range
  // the caller has tried already.
  auto run = [&](auto& self, std::size_t i, std::size_t j, bool first) -> void {
    const BufferChain p = part(i, j);
    if (!first) {
      PolyArc ring;
      if (OpenChainOutline(p, d, style, ring)) {
        bands.emplace_back(ring);
        return;
      }
    }
    if (j - i == 1) {
      BufferPieces(p, d, style, bands);
      return;
    }
    const std::size_t mid = (i + j) / 2;
    self(self, i, mid, false);
    self(self, mid, j, false);
    JoinPiece(chain, mid, d, style, bands);
  };
  run(run, 0, m, !chain.closed);
  if (chain.closed) JoinPiece(chain, 0, d, style, bands);
}

}  // namespace KelLib::detail
