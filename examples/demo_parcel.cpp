// Demo topic: a survey parcel and a road centre line, through the native
// polyline: the parcel's area, perimeter and orientation, which points lie in
// it, and the station and offset of a parcel corner along the road.
#include <kellib/GeomEnts/Containment.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <algorithm>
#include <cstdio>

namespace {

const char* ContainmentText(KelLib::PointContainment c) {
  switch (c) {
    case KelLib::PointContainment::Inside:
      return "inside";
    case KelLib::PointContainment::OnBoundary:
      return "on the boundary";
    default:
      return "outside";
  }
}

const char* SideText(int side) {
  return side == static_cast<int>(KelLib::LineSide::LEFT)    ? "left"
         : side == static_cast<int>(KelLib::LineSide::RIGHT) ? "right"
                                                             : "on the line";
}

// Station as chainage: kilometres + metres, e.g. 0+153.270.
void PrintStation(double station) {
  const int km = static_cast<int>(station / 1000.0);
  std::printf("%d+%07.3f", km, station - km * 1000.0);
}

}  // namespace

void DemoParcel() {
  using KelLib::Point3d;
  using KelLib::PolyLine;
  std::printf("\n== Survey parcel ==\n");

  // Parcel corners in local grid metres (easting, northing, height), as
  // surveyed: clockwise, closed by repeating the first corner.
  PolyLine parcel(8);
  const Point3d corners[] = {{1000.000, 2000.000, 101.20}, {996.750, 2060.120, 101.85},
                             {1040.100, 2098.660, 102.40}, {1091.400, 2071.250, 102.10},
                             {1085.320, 2003.170, 101.55}};
  for (const Point3d& c : corners) parcel.Append(c);
  parcel.MakeClosed();

  std::printf("  corners                        %u (closed: %s)\n", parcel.Length() - 1,
              parcel.IsClosed() ? "yes" : "no");
  std::printf("  area                           %.3f m2 (%.4f ha)\n", parcel.Area(),
              parcel.Area() / 10000.0);
  std::printf("  perimeter (3-D)                %.3f m\n", parcel.Perimeter());
  std::printf("  orientation                    %s\n",
              parcel.GoesClockwise() ? "clockwise" : "counterclockwise");

  const struct {
    const char* label;
    Point3d pt;
  } probes[] = {
      {"well (1040, 2050)", {1040.0, 2050.0, 0}},
      {"gate post (1042.66, 2001.585)", {1042.66, 2001.585, 0}},
      {"shed (1120, 2040)", {1120.0, 2040.0, 0}},
  };
  for (const auto& p : probes) {
    std::printf("  %-30s %s, %.3f m from the boundary\n", p.label,
                ContainmentText(parcel.PointInPoly(p.pt, true, true)), parcel.Distance(p.pt));
  }

  // The road runs past the parcel's south side.
  PolyLine road(4);
  for (const Point3d& v : {Point3d(900.0, 1950.0, 100.0), Point3d(1020.0, 1975.0, 100.0),
                           Point3d(1110.0, 1985.0, 100.0), Point3d(1200.0, 2030.0, 100.0)})
    road.Append(v);
  std::printf("  road centre line               %.3f m, %u segments\n", road.GeomLength(),
              road.Length() - 1);

  // Station and offset of each south corner: the nearest segment gives the
  // side and the distance; the foot point on it gives the station.
  for (const Point3d& corner : {corners[0], corners[4]}) {
    double offset = 0.0;
    int side = 0;
    const unsigned seg = road.NearestLine(corner, &offset, &side);
    const KelLib::Line segment = road.LineAt(static_cast<int>(seg));
    double along = 0.0;
    segment.SegmOfLineDistance(corner, nullptr, &along);
    along = std::clamp(along, 0.0, 1.0);
    const double station =
        road.GeomLengthAtVertex(static_cast<int>(seg)) + along * segment.Length();

    std::printf("  corner (%.3f, %.3f)   station ", corner.X, corner.Y);
    PrintStation(station);
    std::printf(", %.3f m %s of the road\n", offset, SideText(side));

    // Back again: the point at that station, offset to the same side
    // (positive offsets go to the right of travel).
    unsigned index = 0;
    double place = 0.0;
    const Point3d back = road.InterpolateDist(station, &index, &place, side * offset);
    std::printf("    set out from the station: (%.3f, %.3f) on segment %u at %.1f%%\n", back.X,
                back.Y, index, place * 100.0);
  }
}
