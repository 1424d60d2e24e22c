// Demo topic: a parcel outline prepared once for many queries (survey
// points tested against it, their distance to the boundary), and the
// chainage and offset of shots along a road centreline, set out again;
// the same along a curved alignment, prepared.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PreparedPolyArc.h>
#include <kellib/GeomStructs/PreparedPolyLine.h>

#include <cstdio>

void DemoPrepared() {
  using KelLib::Point3d;
  using KelLib::PointContainment;
  std::printf("\n== Prepared outline and stationing ==\n");
  const double e = 512345.678, n = 5432109.876;  // grid coordinates

  KelLib::PolyLine parcel(0);
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {40.0, 0.0}, {40.0, 25.0}, {15.0, 30.0}, {0.0, 25.0}})
    parcel.Append(Point3d(e + x, n + y, 0));
  parcel.MakeClosed();
  const KelLib::PreparedPolyLine prepared(parcel);  // parcel must stay unchanged from here on
  const char* names[] = {"outside", "inside", "on the boundary"};
  for (const Point3d& shot : {Point3d(e + 10, n + 10, 0), Point3d(e + 40, n + 12, 0), Point3d(e + 45, n + 5, 0)}) {
    const PointContainment c = prepared.PointInPoly(shot, true, true);
    std::printf("  shot (%.1f, %.1f): %-16s %.3f m from the boundary\n", shot.X - e, shot.Y - n,
                names[static_cast<int>(c)], prepared.Distance(shot) + 0.0);  // + 0.0: no "-0.000"
  }

  KelLib::PolyLine road(0);  // east 100 m rising 2 m, then north-east
  road.Append(Point3d(e, n, 100));
  road.Append(Point3d(e + 100, n, 102));
  road.Append(Point3d(e + 170, n + 70, 104));
  const Point3d shot(e + 60, n - 4.25, 0);
  const KelLib::StationOffsetResult so = road.StationOffset(shot);
  std::printf("  shot (60, -4.25): station %.3f, offset %+.3f (right), height %.3f\n", so.Station,
              so.Offset, so.Foot.Z);
  const Point3d back = road.PointAt(so.Station, so.Offset);
  std::printf("  set out again:    (%.3f, %.3f)\n", back.X - e, back.Y - n);
  const Point3d kerb = road.PointAt(120.0, -3.5);
  std::printf("  station 120, 3.5 m left: (%.3f, %.3f, %.3f)\n", kerb.X - e, kerb.Y - n, kerb.Z);

  // Tangent, a quarter circle of radius 50 to the left, tangent: stations
  // and offsets along the true arc, from an index built once.
  KelLib::PolyArc curve;
  curve.Append(Point3d(e, n, 100), 0.0, false);
  curve.Append(Point3d(e + 100, n, 101), 0.0, false);
  curve.Append(Point3d(e + 150, n + 50, 101), 0.0, false);
  curve.Append(Point3d(e + 150, n + 150, 103), 0.0, false);
  // tan(90 degrees / 4), counterclockwise (a bulge is set on the 3-D chord:
  // the curve is level here, so its radius is exactly 50)
  curve.SetBulgeAt(1, 0.41421356237309503);
  const KelLib::PreparedPolyArc alignment(curve);
  std::printf("  curved alignment: %.3f m long\n", alignment.StationLength());
  for (const Point3d& s : {Point3d(e + 130, n + 10, 0), Point3d(e + 160, n + 120, 0)}) {
    const KelLib::StationOffsetResult r = alignment.StationOffset(s);
    std::printf("  shot (%.1f, %.1f): station %.3f on segment %u, offset %+.3f\n", s.X - e, s.Y - n,
                r.Station, r.Segment, r.Offset);
  }
  const Point3d onArc = alignment.PointAt(100.0 + 78.539816339744831 / 2, 2.0);  // mid-curve, 2 m right
  std::printf("  mid-curve, 2 m right (outside): (%.3f, %.3f)\n", onArc.X - e, onArc.Y - n);
}
