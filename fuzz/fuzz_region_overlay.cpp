// Boolean overlay and clipping of regions built from arbitrary bytes. In the
// wild mode the vertices take any value the input reader gives (NaN,
// infinities, huge values, grid coordinates, near-duplicates): the overlay
// must not crash, hang or write a coordinate that is not finite. In the tame
// mode the vertices lie on a small grid near the origin or at grid
// coordinates, with arcs of a few curvatures (nearly straight ones too), the
// operands are repaired by MakeValid and dissolved, and where they are then
// valid every result must be a valid region whose area is finite and no
// larger than the operands allow. Validity is judged with the boundary
// tolerance, so it is left unjudged for a region with features near the
// tolerance's scale (crossings that close together cut pieces shorter than
// the tolerance can tell from a touch): a ring thinner than ten tolerances
// on average, or a vertex within ten tolerances of a segment it does not end.
#include <FuzzInput.h>
#include <RegionFuzzCheck.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/regions/Region.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using kellib_fuzz::Check;
using kellib_fuzz::FuzzInput;
using kellib_fuzz::Finite;
using kellib_fuzz::HasFineFeatures;
using namespace KelLib;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t mode = in.Byte();
  const bool tame = mode % 2 == 0;
  const double* base = kellib_fuzz::GridBase(mode);
  Region a = kellib_fuzz::ReadRegion(in, tame, 3, base);
  Region b = kellib_fuzz::ReadRegion(in, tame, 3, base);
  bool judged = false;
  if (tame) {
    a = a.MakeValid();
    b = b.MakeValid();
    // MakeValid leaves overlapping polygons of one region as they are;
    // their union is what the region means.
    a = a.Union(Region());
    b = b.Union(Region());
    // The results are judged where the operands are valid beyond doubt.
    judged = !HasFineFeatures(a) && !HasFineFeatures(b) && a.IsValid() && b.IsValid();
  }
  const Region results[] = {a.Union(b), a.Intersection(b), a.Difference(b), a.SymDifference(b),
                            Region::UnionAll({a, b, a})};
  for (const Region& r : results) {
    Check(Finite(r), "overlay results have finite coordinates and curvatures");
    if (!judged) continue;
    Check(HasFineFeatures(r) || r.IsValid(), "overlay results of valid regions are valid");
    const double area = r.Area();
    Check(std::isfinite(area), "overlay areas are finite");
    // The lenses of arc pieces measured as chords are far below this.
    Check(area <= a.Area() + b.Area() + 1e-3, "no result is larger than both operands");
  }
  PolyArc chain = kellib_fuzz::ReadChain(in, tame, true, base[0], base[1]);
  if (chain.Length() > 2 && in.Byte() % 2) chain.RemoveSuccessiveXYDups(0.0);
  const RegionClip clip = a.Clip(chain);
  for (const auto* list : {&clip.Inside, &clip.Outside, &clip.Boundary})
    for (const ClipPiece& p : *list) {
      Check(std::isfinite(p.From) || !tame, "clip stations are finite");
      Check(!(p.From > p.To), "clip pieces run forwards along the chain");
    }
  return 0;
}
