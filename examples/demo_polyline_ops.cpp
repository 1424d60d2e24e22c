// Demo topic: editing survey lines. A road centre line is trimmed against a
// parcel boundary (crossing points with their segment numbers), a noisy
// surveyed line is thinned, and the parcel is offset inward by 3 m as a
// building setback, with the areas before and after.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArray.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/datastruct/Array.h>

#include <cmath>
#include <cstdio>

namespace {

// Coordinates are printed relative to a local origin: the grid values carry
// seven digits before the point.
const KelLib::Point3d kOrigin(512000.0, 5432000.0, 0.0);

void PrintLocal(const KelLib::Point3d& p) {
  std::printf("(%.3f, %.3f, %.3f)", p.X - kOrigin.X, p.Y - kOrigin.Y, p.Z);
}

KelLib::PolyLine Parcel() {
  using KelLib::Point3d;
  // A parcel with a bite out of its north side, counterclockwise, closed.
  const Point3d corners[] = {{0, 0, 101}, {60, 0, 101},  {60, 40, 102}, {38, 40, 102},
                             {38, 30, 102}, {22, 30, 102}, {22, 40, 102}, {0, 40, 101}};
  KelLib::PolyLine parcel(0);
  for (const Point3d& c : corners) parcel.Append(c + kOrigin);
  parcel.MakeClosed();
  return parcel;
}

}  // namespace

void DemoPolylineOps() {
  using KelLib::Point3d;
  using KelLib::PolyLine;
  std::printf("\n== Trimming, thinning and setbacks ==\n");
  std::printf("  (coordinates relative to E %.0f, N %.0f)\n", kOrigin.X, kOrigin.Y);
  const PolyLine parcel = Parcel();

  // Road centre line across the parcel; heights from the road design.
  PolyLine road(0);
  for (const Point3d& p : {Point3d(-15, 12, 98.5), Point3d(30, 18, 99.0), Point3d(75, 26, 99.5)})
    road.Append(p + kOrigin);
  KelLib::Array<int> roadSegments(0);
  const auto cuts = road.CrossingPoints(parcel, &roadSegments);
  std::printf("  road crosses the parcel boundary %u times (heights of the boundary):\n",
              cuts.Length());
  for (unsigned k = 0; k < cuts.Length(); ++k) {
    std::printf("    ");
    PrintLocal(cuts[k]);
    std::printf(" on road segment %d\n", roadSegments[k]);
  }

  // A surveyed edge: points every 0.5 m on a gentle curve, 1 cm noise.
  PolyLine edge(0);
  unsigned seed = 12345;
  for (int i = 0; i < 400; ++i) {
    seed = seed * 1103515245u + 12345u;
    const double noise = (static_cast<int>((seed >> 16) % 2001) - 1000) * 1e-5;
    const double s = 0.5 * i;
    edge.Append(Point3d(s, 20.0 * std::sin(s / 60.0) + noise, 100.0) + kOrigin);
  }
  const unsigned before = edge.Length();
  const double lengthBefore = edge.GeomLength();
  edge.Simplify(0.02, 25.0);
  std::printf("  surveyed edge thinned within 2 cm, at most 25 m apart: %u -> %u vertices,"
              " length %.3f -> %.3f m\n",
              before, edge.Length(), lengthBefore, edge.GeomLength());

  // Building setback: 3 m inside the boundary, loops at the bite trimmed.
  KelLib::PolyArray pieces = parcel.Offset(-3.0, true);
  const PolyLine setback(pieces);
  std::printf("  parcel area %.2f m2; 3 m setback (%u piece%s) area %.2f m2\n", parcel.Area(),
              pieces.Length(), pieces.Length() == 1 ? "" : "s", setback.Area());
  std::printf("  setback corners:");
  for (unsigned k = 0; k + 1 < setback.Length(); ++k) {
    std::printf(k % 4 == 0 ? "\n    " : " ");
    PrintLocal(setback[k]);
  }
  std::printf("\n");
  Point3d inside;
  if (setback.APointInside(inside)) {
    std::printf("  a point inside the setback: ");
    PrintLocal(inside);
    std::printf("\n");
  }
}
