// Snapping: the usual CAD cases and their answers, at the origin and at
// grid coordinates, whatever the order the shapes were inserted in.
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/drawing/ShapeIndex.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using namespace KelLib;

struct Placed {
  std::uint64_t id;
  DrawingShape shape;
};

// Shapes given about (0, 0); the test moves them to the origin of the case.
struct SnapCase {
  const char* name;
  std::vector<Placed> (*shapes)();
  Point3d cursor;
  double radius;
  unsigned modes;
  std::optional<Point3d> from;
  SnapMode kind;
  std::uint64_t id;
  std::uint64_t otherId;
  Point3d point;
};

std::vector<Placed> Kerbs() {
  // Two kerbs crossing at (10, 10) and a third ending at (10.3, 10).
  // (Their midpoints lie elsewhere, at (15, 15) and (12, 8).)
  return {{1, Line(Point3d(0, 0, 0), Point3d(30, 30, 0))},
          {2, Line(Point3d(0, 20, 0), Point3d(24, -4, 0))},
          {3, Line(Point3d(10.3, 10, 0), Point3d(15, 5, 0))}};
}
std::vector<Placed> HalfCircleArc() {
  // Chord (0, 0) -> (10, 0) bowing to its left (+Y): the half circle over it.
  return {{4, Arc(5.0, Line(Point3d(0, 0, 0), Point3d(10, 0, 0)))}};
}
std::vector<Placed> OneCircle() { return {{5, Circle(Point3d(0, 0, 0), 5.0)}}; }
std::vector<Placed> QuarterArc() {
  // The quarter of the circle of radius 10 about (0, 0) from (10, 0) to
  // (0, 10), counterclockwise: it bows to the right of its chord.
  const double sagitta = 10.0 * (1.0 - std::sqrt(0.5));
  return {{6, Arc(-sagitta, Line(Point3d(10, 0, 0), Point3d(0, 10, 0)))}};
}
std::vector<Placed> TwinLines() {
  return {{9, Line(Point3d(0, 0, 0), Point3d(10, 0, 0))},
          {3, Line(Point3d(0, 0, 0), Point3d(10, 5, 0))}};
}
std::vector<Placed> Chain() {
  PolyLine pl;
  for (const Point3d& p : {Point3d(0, 0, 0), Point3d(10, 0, 0), Point3d(10, 10, 0)}) pl.Append(p);
  return {{8, pl}};
}

const double tangentY = 5.0 * std::sin(std::acos(0.5));
const double footX = 10.0 * 2.0 / std::sqrt(5.0), footY = 10.0 / std::sqrt(5.0);

const SnapCase Cases[] = {
    {"end point beside a crossing", Kerbs, {10.2, 10.05, 0}, 1.0, SnapAll, std::nullopt,
     SnapEndPoint, 3, 3, {10.3, 10, 0}},
    {"crossing beside an end point", Kerbs, {10.05, 10.0, 0}, 1.0, SnapAll, std::nullopt,
     SnapCrossing, 1, 2, {10, 10, 0}},
    {"a point snap beats a nearer curve", Kerbs, {5.0, 5.1, 0}, 8.0, SnapAll, std::nullopt,
     SnapCrossing, 1, 2, {10, 10, 0}},
    {"nearest on the curve when no point is in reach", Kerbs, {5.0, 5.1, 0}, 0.5, SnapAll,
     std::nullopt, SnapNearest, 1, 1, {5.05, 5.05, 0}},
    {"an arc's midpoint (before its quadrant at the same place)", HalfCircleArc, {5.2, 4.9, 0},
     1.0, SnapAll, std::nullopt, SnapMidPoint, 4, 4, {5, 5, 0}},
    {"an arc's quadrant when midpoints are off", HalfCircleArc, {5.2, 4.9, 0}, 1.0,
     SnapAll & ~unsigned{SnapMidPoint}, std::nullopt, SnapQuadrant, 4, 4, {5, 5, 0}},
    {"a tangent from outside a circle", OneCircle, {2.6, 4.2, 0}, 0.5, SnapAll,
     Point3d(10, 0, 0), SnapTangent, 5, 5, {2.5, tangentY, 0}},
    {"no tangent from inside a circle", OneCircle, {2.6, 4.2, 0}, 0.5,
     SnapTangent | SnapEndPoint, Point3d(1, 0, 0), SnapNearest, 0, 0, {0, 0, 0}},
    {"a perpendicular onto an arc", QuarterArc, {8.8, 4.5, 0}, 1.0, SnapAll, Point3d(20, 10, 0),
     SnapPerpendicular, 6, 6, {footX, footY, 0}},
    {"the centre of a circle from inside", OneCircle, {0.1, 0.1, 0}, 0.5, SnapAll, std::nullopt,
     SnapCentre, 5, 5, {0, 0, 0}},
    {"the centre of an arc far from the arc", QuarterArc, {0.2, -0.1, 0}, 0.5, SnapAll,
     std::nullopt, SnapCentre, 6, 6, {0, 0, 0}},
    {"a shared end point goes to the smaller id", TwinLines, {0.1, 0.1, 0}, 1.0, SnapAll,
     std::nullopt, SnapEndPoint, 3, 3, {0, 0, 0}},
    {"an inner vertex of a chain", Chain, {9.9, 0.2, 0}, 1.0, SnapAll, std::nullopt, SnapVertex,
     8, 8, {10, 0, 0}},
    {"a perpendicular foot on a line", Chain, {5.1, 0.3, 0}, 1.0,
     SnapPerpendicular | SnapNearest, Point3d(5, -7, 0), SnapPerpendicular, 8, 8, {5, 0, 0}},
};

class Snapping : public ::testing::TestWithParam<SnapCase> {};

TEST_P(Snapping, GivesTheCadAnswer) {
  const SnapCase& c = GetParam();
  for (const Point3d origin : {Point3d(0, 0, 0), Point3d(512345.678, 5432109.876, 0),
                               Point3d(9.87e6, 9.99e6, 0)}) {
    SCOPED_TRACE(origin.X);
    std::vector<Placed> shapes = c.shapes();
    for (Placed& p : shapes) {
      std::vector<Point3d> v = p.shape.Vertices();
      for (Point3d& q : v) q = q + origin;
      if (p.shape.Kind() == DrawingShapeKind::Circle) p.shape = Circle(v[0], p.shape.Radius());
      else if (p.shape.Kind() == DrawingShapeKind::Arc) p.shape = Arc(p.shape.Curvatures()[0], Line(v[0], v[1]));
      else if (p.shape.Kind() == DrawingShapeKind::Line) p.shape = Line(v[0], v[1]);
      else {
        PolyLine pl;
        for (const Point3d& q : v) pl.Append(q);
        p.shape = pl;
      }
    }
    // Forwards and backwards: the answer may not depend on the order.
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(reversed);
      if (reversed) std::reverse(shapes.begin(), shapes.end());
      ShapeIndex index;
      for (const Placed& p : shapes) ASSERT_TRUE(index.Insert(p.id, p.shape));
      const Point3d from = c.from ? *c.from + origin : Point3d();
      const SnapResult r =
          index.Snap(c.cursor + origin, c.radius, c.modes, c.from ? &from : nullptr);
      if (c.id == 0) {
        EXPECT_FALSE(r.Found);
        continue;
      }
      ASSERT_TRUE(r.Found);
      EXPECT_EQ(r.Kind, c.kind);
      EXPECT_EQ(r.Id, c.id);
      EXPECT_EQ(r.OtherId, c.otherId);
      // The answers are exact in real numbers; the computed points carry
      // the rounding of the coordinates, about 2e-9 at a northing of 1e7.
      const double tolerance = 1e-12 + 1e-15 * (std::fabs(origin.X) + std::fabs(origin.Y)) * 16;
      EXPECT_NEAR(r.Point.X, c.point.X + origin.X, tolerance + 1e-9);
      EXPECT_NEAR(r.Point.Y, c.point.Y + origin.Y, tolerance + 1e-9);
      EXPECT_NEAR(r.Distance, (c.point + origin).DistanceToXY(c.cursor + origin), tolerance + 1e-9);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CadCases, Snapping, ::testing::ValuesIn(Cases), [](const auto& info) {
  std::string n;
  for (const char* p = info.param.name; *p; ++p)
    n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

}  // namespace
