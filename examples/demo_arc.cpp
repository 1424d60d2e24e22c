// kellib demo: a road curve, an arc between two tangent points.
#include <kellib/facade/Arc.h>
#include <kellib/facade/Line.h>
#include <kellib/facade/Point3d.h>
#include <kellib/facade/PolyLine.h>

#include <cstdio>
#include <string>
#include <vector>

void DemoArc();

namespace {

std::string Text(const KelLibNet::Point3d& p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.3f, %.3f, %.3f)", p.get_X(), p.get_Y(), p.get_Z());
  return buf;
}

}  // namespace

void DemoArc() {
  using KelLibNet::Arc;
  using KelLibNet::Line;
  using KelLibNet::Point3d;
  std::printf("\n== Road curve ==\n");
  // The curve from its start tangent point to its end tangent point, on the
  // survey grid, bending left (counterclockwise): a positive bulge.
  const Point3d start(512300.000, 5432100.000, 245.30);
  const Point3d end(512360.000, 5432140.000, 246.10);
  Arc curve(0.0, Line(start, end));
  curve.set_Bulge(0.25);
  std::printf("  tangent points              %s -> %s\n", Text(start).c_str(), Text(end).c_str());
  std::printf("  bulge                       %.4f (curvature %.4f: bows to the right)\n",
              curve.get_Bulge(), curve.get_Curvature());
  std::printf("  radius                      %.3f m\n", curve.get_Radius());
  std::printf("  length along the curve      %.3f m (chord %.3f m)\n", curve.get_Length(),
              curve.WrappedObj().Length2d());
  std::printf("  centre                      %s\n", Text(curve.get_Center()).c_str());
  std::printf("  central angle               %.4f rad\n", curve.get_CenterAngle());

  // Stake-out points every 5 m along the curve; the heights run evenly.
  const KelLibNet::PolyLine chords = curve.Split(5.0, false);
  std::printf("  split at 5 m                %d points, %d chords\n", chords.get_Count(),
              chords.get_Count() - 1);
  for (int i : {0, 1, 2, chords.get_Count() - 1})
    std::printf("    point %-3d                 %s\n", i, Text(chords.get_VertexAt(i)).c_str());

  // A parcel boundary running across the road.
  const Line boundary(Point3d(512310.0, 5432140.0, 0.0), Point3d(512350.0, 5432095.0, 0.0));
  const std::vector<Point3d> hits = curve.Crossing(boundary);
  std::printf("  boundary crosses the curve  %zu time(s)\n", hits.size());
  for (const Point3d& p : hits) {
    double station = 0;
    curve.WrappedObj().SegmOfArcDistance(p.WrappedObj(), &station);
    std::printf("    at %s, %.3f m along the curve\n", Text(p).c_str(), station);
  }
}
