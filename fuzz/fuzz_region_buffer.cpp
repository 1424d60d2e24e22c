// Buffers of chains and regions built from arbitrary bytes, in every style
// of ends and joins. In the wild mode the vertices, the distance and the
// mitre limit take any value the input reader gives (NaN, infinities, huge
// values, near-duplicates): a buffer either refuses with the library's
// exception or gives a region with finite coordinates and curvatures. In
// the tame mode the vertices lie on a small grid near the origin or at grid
// coordinates, with arcs of a few curvatures (a chain is also repeated
// along into a long one), and the distance is one of a few sizes against
// the grid: every result must then be a valid region
// (judged as the overlay's target does, so not where features are near the
// boundary tolerance's scale), and a chain's buffer must hold the chain's
// vertices and reach no farther than its box grown by the distance.
#include <FuzzInput.h>
#include <RegionFuzzCheck.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/regions/Buffer.h>
#include <kellib/regions/Region.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

namespace {

using kellib_fuzz::Check;
using kellib_fuzz::FuzzInput;
using kellib_fuzz::Finite;
using kellib_fuzz::HasFineFeatures;
using kellib_fuzz::ReadChain;
using namespace KelLib;

BufferStyle ReadStyle(FuzzInput& in, bool tame) {
  BufferStyle style;
  const std::uint8_t kind = in.Byte();
  style.Ends = kind % 2 ? BufferEnds::Flat : BufferEnds::Round;
  const BufferJoins joins[] = {BufferJoins::Round, BufferJoins::Mitre, BufferJoins::Bevel};
  style.Joins = joins[(kind / 2) % 3];
  const double limits[] = {5.0, 1.0, 0.5, 1.5, 0.0, 100.0};
  style.MitreLimit = tame ? limits[(kind / 6) % 6] : in.Coordinate(5.0);
  return style;
}

double ReadDistance(FuzzInput& in, bool tame) {
  if (!tame) return in.Coordinate(1.0);
  const double sizes[] = {0.5, 1.0, 0.25, 2.0, 0.1, 5.0, 0.75, 1e-3};
  return sizes[in.Byte() % 8];
}

// The result, or an empty region when the buffer refuses with the
// library's exception (never in the tame mode, whose input is sane).
template <class F>
bool Run(F&& buffer, bool tame, Region& out) {
  try {
    out = buffer();
    return true;
  } catch (const KelExpRange&) {
    Check(!tame, "buffers of sane input are not refused");
  } catch (const KelExpBadRing&) {
    Check(!tame, "buffers of sane input are not refused");
  }
  return false;
}

void CheckResult(const Region& r, bool judged) {
  Check(Finite(r), "buffers have finite coordinates and curvatures");
  if (!judged) return;
  Check(std::isfinite(r.Area()), "buffer areas are finite");
  Check(HasFineFeatures(r) || r.IsValid(), "buffers of sane input are valid");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t mode = in.Byte();
  const bool tame = mode % 2 == 0;
  const double* base = kellib_fuzz::GridBase(mode);
  const bool ring = (mode / 6) % 2 == 1;
  const BufferStyle style = ReadStyle(in, tame);
  const double dist = ReadDistance(in, tame);

  // The band of a chain (a closed one: on both sides of its ring). A long
  // chain repeats an open one, shifted on by steps of 9 (the tame grid's
  // width), so that its outline goes wrong in stretches between ones
  // where it does not.
  PolyArc chain = ReadChain(in, tame, ring, base[0], base[1]);
  if (!ring && (mode / 12) % 2 == 1) {
    const PolyArc unit = chain;
    for (int copy = 1; copy < 10; ++copy) {
      const double shift = 9.0 * copy;
      const double link = in.Byte() % 2 ? 0.0 : 0.25;  // of the segment on to the copy
      for (unsigned i = 0; i < unit.Length(); ++i)
        chain.Append(Point3d(unit[i].X + shift, unit[i].Y, 0.0), i > 0 ? unit.CurvatureAt(i - 1) : link, false);
    }
  }
  bool distinct = false;
  for (unsigned i = 1; i < chain.Length(); ++i) distinct = distinct || chain[i].DistanceToXY(chain[0]) > 0;
  Region band;
  if (Run([&] { return Buffer(chain, dist, style); }, tame && distinct, band)) {
    CheckResult(band, tame);
    if (tame && !band.IsEmpty()) {
      double minX = chain[0].X, maxX = minX, minY = chain[0].Y, maxY = minY;
      for (unsigned i = 0; i < chain.Length(); ++i) {
        minX = std::min(minX, chain[i].X);
        maxX = std::max(maxX, chain[i].X);
        minY = std::min(minY, chain[i].Y);
        maxY = std::max(maxY, chain[i].Y);
      }
      // Arcs bulge at most their sagitta (2 here) beyond the vertices' box;
      // mitres reach MitreLimit times the distance (or the distance, when
      // less).
      const double reach = dist * std::max(1.0, style.MitreLimit) * 1.5 + 2.0;
      for (const PolyArc& r : band.Rings())
        for (unsigned i = 0; i < r.Length(); ++i)
          Check(r[i].X >= minX - reach && r[i].X <= maxX + reach && r[i].Y >= minY - reach &&
                    r[i].Y <= maxY + reach,
                "a chain's buffer stays near the chain");
      for (unsigned i = 0; i < chain.Length(); ++i)
        Check(band.Contains(chain[i]) != PointContainment::Outside, "a chain's buffer holds its vertices");
    }
  }

  // A region grown and shrunk.
  Region region = kellib_fuzz::ReadRegion(in, tame, 2, base);
  bool judged = false;
  if (tame) {
    region = region.MakeValid().Union(Region());
    judged = !HasFineFeatures(region) && region.IsValid();
  }
  for (const double sign : {1.0, -1.0}) {
    Region r;
    if (Run([&] { return region.Buffer(sign * dist, style); }, judged, r)) CheckResult(r, judged);
  }
  return 0;
}
