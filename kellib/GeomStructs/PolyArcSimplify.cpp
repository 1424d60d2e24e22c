// Thinning of a polyarc: the polyline's thinning, with the arcs of the
// segments it keeps whole.
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomEnts/Tolerances.h>

#include <utility>

namespace KelLib {

int PolyArc::Simplify(double maxDeclination, double maxLen, bool checkVertical,
                      bool (*canRemove)(const Point3d&, void*), void* context) {
  NormalizeCurvatures();
  if (length < 3) return static_cast<int>(length);
  // The thinning works on the plan-deduplicated chain and keeps exact copies
  // of some of its vertices, in order, always the first and the last.
  PolyArc thinned(*this);
  thinned.RemoveSuccessiveXYDups(PlanDuplicateTolerance);
  Array<double> kept(CurvatureStep);
  kept.EnsureCapacity(length);  // room first: the thinning below cannot be undone
  const int count = PolyLine::Simplify(maxDeclination, maxLen, checkVertical, canRemove, context);
  auto same = [](const Point3d& a, const Point3d& b) {
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
  };
  const unsigned m = thinned.length;
  unsigned from = 0;  // index in `thinned` of the previous kept vertex
  for (unsigned k = 1; k < length; ++k) {
    unsigned to = k + 1 == length ? m - 1 : from + 1;
    while (k + 1 < length && to + 1 < m && !same(thinned.data[to], data[k])) ++to;
    // A segment that was one segment before keeps its arc.
    kept.Append(to == from + 1 ? thinned.SegmentCurvature(from) : 0.0);
    from = to;
  }
  curvatures = std::move(kept);
  return count;
}

}  // namespace KelLib
