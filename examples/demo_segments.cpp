// kellib demo: straight segments through the object facade.
#include <kellib/facade/Line.h>
#include <kellib/facade/Point3d.h>

#include <cstdio>
#include <string>

// Builds a few short segments and prints what the facade's Line reports about them: lengths,
// direction, side, distances and crossings. Further results come back through reference arguments,
// so those calls stand in their own statements, ahead of the printf that shows the values.
void DemoSegments();

namespace {

const char* SideName(KelLibNet::LineSide side) {
  switch (side) {
    case KelLibNet::LineSide::LEFT:
      return "left";
    case KelLibNet::LineSide::ONLINE:
      return "on the line";
    case KelLibNet::LineSide::RIGHT:
      return "right";
  }
  return "?";
}

const char* ContainmentName(KelLibNet::PointContainment c) {
  switch (c) {
    case KelLibNet::PointContainment::Outside:
      return "no crossing";
    case KelLibNet::PointContainment::Inside:
      return "proper crossing";
    case KelLibNet::PointContainment::OnBoundary:
      return "touching at an end or overlapping";
    default:
      return "?";
  }
}

// snprintf cuts the text at 95 characters rather than overrun buf, and the return converts it to a
// std::string while buf still exists.
std::string Text(const KelLibNet::Point3d& p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.4f, %.4f, %.4f)", p.get_X(), p.get_Y(), p.get_Z());
  return buf;
}

}  // namespace

void DemoSegments() {
  using KelLibNet::Line;
  using KelLibNet::LineSide;
  using KelLibNet::Point3d;

  std::printf("\n== Segments ==\n");
  const Line road(Point3d(0, 0, 100), Point3d(30, 40, 112));
  std::printf("  road                           %s -> %s\n", Text(road.get_Point1()).c_str(),
              Text(road.get_Point2()).c_str());
  std::printf("  length in 3-D                  %.4f\n", road.get_Length());
  std::printf("  length in plan                 %.4f\n", road.get_Length2d());
  std::printf("  plan direction                 %.4f rad\n", road.get_Angle());

  const Point3d well(10, 30, 0);
  const Point3d shed(40, 10, 0);
  std::printf("  well at (10, 30) lies          %s of the road\n", SideName(road.Side(well, true)));
  std::printf("  shed at (40, 10) lies          %s of the road\n", SideName(road.Side(shed, true)));

  double station = 0;
  // The foot of the perpendicular from (10, 30) is (18, 24), which is 10 from the well and 30
  // along the road in plan.
  const double offset = road.Distance(well, station);
  std::printf("  well to the road line          %.4f, at station %.4f\n", offset, station);
  LineSide side = LineSide::ONLINE;
  double location = 0;
  // In plan (60, 40) projects to 3400 / 2500 = 1.36 of the road, beyond its end, so the nearest
  // point of the segment is (30, 40), 30 away.
  const double toSegment = road.SegmOfLineDistance(Point3d(60, 40, 0), side, location);
  std::printf("  (60, 40), past the road's end  %.4f to the segment (parameter %.2f, %s)\n",
              toSegment, location, SideName(side));

  const Line fence(0, 50, 0, 50, 0, 0);
  Point3d crossing;
  // The fence x + y = 50 meets the road 5/7 of the way along, at (21.4286, 28.5714), where the
  // road is 108.5714 high.
  const auto result = fence.Crossing2dZ(road, crossing, 1, true);
  std::printf("  fence (0, 50)-(50, 0)          %s at %s\n", ContainmentName(result),
              Text(crossing).c_str());
  std::printf("                                 (the height is the road's there)\n");

  Point3d touch;
  const auto atEnd = road.Crossing2d(Line(30, 40, 0, 60, 40, 0), touch, true);
  std::printf("  spur from the road's end       %s at %s\n", ContainmentName(atEnd),
              Text(touch).c_str());
}
