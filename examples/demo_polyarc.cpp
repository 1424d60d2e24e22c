// Demo topic: a road alignment given as bulges (tangent, curve, tangent)
// through the native polyarc: its length along the curve, the station and
// offset of a surveyed point, the kerb lines 3.5 m either side, and the
// chords for setting out the curve.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <cmath>
#include <cstdio>

namespace {

// Station as chainage: kilometres + metres, e.g. 0+153.270.
void PrintChainage(const char* label, double station) {
  const int km = static_cast<int>(station / 1000.0);
  std::printf("  %-34s %d+%07.3f\n", label, km, station - km * 1000.0);
}

}  // namespace

void DemoPolyArc() {
  using KelLib::Point3d;
  using KelLib::PolyArc;
  std::printf("\n== Road alignment (polyarc) ==\n");

  // Grid coordinates: 120 m east, a 40 degree left-hand curve of radius
  // 250 m, then 150 m on the new heading. The curve's bulge is the tangent
  // of a quarter of its turn; its chord is 2 R sin(turn / 2).
  const double radius = 250.0, turn = 40.0 * KelLib::Pi / 180.0;
  const Point3d start(512345.678, 5432109.876, 0.0);
  const Point3d pc = start + Point3d(120.0, 0.0, 0.0);
  const double chord = 2.0 * radius * std::sin(turn / 2.0);
  const Point3d pt = pc + Point3d(chord * std::cos(turn / 2.0), chord * std::sin(turn / 2.0), 0.0);
  const Point3d end = pt + Point3d(150.0 * std::cos(turn), 150.0 * std::sin(turn), 0.0);

  PolyArc road;
  road.Append(start, 0.0, true);
  road.Append(pc, 0.0, true);
  road.Append(pt, 0.0, true);
  road.Append(end, 0.0, true);
  road.SetBulgeAt(1, std::tan(turn / 4.0));

  std::printf("  %-34s %.3f m (chords %.3f m)\n", "length along the alignment",
              road.GeomLength(), road.PolyLine::GeomLength());
  std::printf("  %-34s %.3f m, centre %.3f E %.3f N\n", "curve radius", road.ArcAt(1).Radius(),
              road.ArcAt(1).Center().X, road.ArcAt(1).Center().Y);
  PrintChainage("tangent point PC", road.GeomLengthAtVertex(1));
  PrintChainage("tangent point PT", road.GeomLengthAtVertex(2));

  // A surveyed manhole beside the curve.
  const Point3d manhole = pc + Point3d(60.0, 12.0, 0.0);
  double offset = 0.0, station = 0.0;
  int side = 0;
  road.NearestArc(manhole, &offset, &station, &side);
  PrintChainage("manhole station", station);
  std::printf("  %-34s %.3f m %s\n", "manhole offset", offset,
              side < 0 ? "left" : (side > 0 ? "right" : "on the line"));

  // Kerb lines: positive distances lie to the left of travel.
  const PolyArc leftKerb = road.Offset(3.5);
  const PolyArc rightKerb = road.Offset(-3.5);
  std::printf("  %-34s %.3f m, curve radius %.3f m\n", "left kerb (3.5 m)", leftKerb.GeomLength(),
              leftKerb.ArcAt(1).Radius());
  std::printf("  %-34s %.3f m, curve radius %.3f m\n", "right kerb (3.5 m)",
              rightKerb.GeomLength(), rightKerb.ArcAt(1).Radius());

  // Setting out: the alignment as chords, 20 m along the curve.
  const KelLib::PolyLine chords = road.Split(20.0, false);
  std::printf("  %-34s %u points\n", "setting-out points (20 m)", chords.Length());
  for (unsigned i = 1; i + 2 < chords.Length(); ++i) {
    const Point3d& p = chords[i];
    if (i > 1 && chords[i - 1] == p) continue;  // inner vertices come twice
    std::printf("    %12.3f E %13.3f N\n", p.X, p.Y);
  }
}
