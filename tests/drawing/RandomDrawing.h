#pragma once
// Random drawings for the differential tests of the shape index: lines,
// arcs, circles, long contours (polylines and polyarcs) and clustered
// survey points, placed about an origin that may be a grid coordinate.
#include <kellib/drawing/DrawingShape.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace KelLibTest {

using namespace KelLib;

class RandomDrawing {
 public:
  RandomDrawing(std::uint32_t seed, double originX, double originY, double extent = 1000.0)
      : rng_(seed), ox_(originX), oy_(originY), extent_(extent) {}

  double U(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  int I(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  Point3d P() { return {ox_ + U(0, extent_), oy_ + U(0, extent_), U(0, 50)}; }
  Point3d Near(const Point3d& c, double r) { return {c.X + U(-r, r), c.Y + U(-r, r), c.Z}; }
  Point3d Origin() const { return {ox_, oy_, 0}; }

  DrawingShape Line1() {
    const Point3d a = P();
    return Line(a, Near(a, U(0.5, 60)));
  }
  DrawingShape Arc1() {
    const Point3d a = P();
    const Point3d b = Near(a, U(1, 40));
    const double chord = a.DistanceToXY(b);
    // From nearly straight to more than a half circle.
    // Each draw its own statement: the order of operands and arguments is the
    // compiler's, and the drawing must be the same under every compiler.
    const double sign = I(0, 1) ? 1 : -1;
    const double share = U(0.001, 0.9);
    const double c = sign * chord * share;
    return Arc(c, Line(a, b));
  }
  DrawingShape Circle1() {
    const double radius = U(0.2, 30);
    const Point3d centre = P();
    return Circle(centre, radius);
  }
  DrawingShape Contour(int n) {
    PolyLine pl;
    Point3d p = P();
    double heading = U(0, 6.28);
    for (int i = 0; i < n; ++i) {
      pl.Append(p);
      heading += U(-0.5, 0.5);
      const double step = U(0.2, 4);
      p = Point3d(p.X + step * std::cos(heading), p.Y + step * std::sin(heading), p.Z);
    }
    if (I(0, 3) == 0) pl.Append(pl[0]);  // sometimes closed
    return pl;
  }
  DrawingShape ArcContour(int n) {
    PolyArc pa;
    Point3d p = P();
    double heading = U(0, 6.28);
    for (int i = 0; i < n; ++i) {
      const double c = I(0, 2) == 0 ? 0.0 : U(-1.5, 1.5);
      pa.Append(p, c, false);
      heading += U(-0.6, 0.6);
      const double step = U(1, 6);
      p = Point3d(p.X + step * std::cos(heading), p.Y + step * std::sin(heading), p.Z);
    }
    return pa;
  }
  // Survey points in a few tight clusters (many at almost the same place).
  std::vector<DrawingShape> Cluster(int n) {
    std::vector<DrawingShape> out;
    const Point3d c = P();
    for (int i = 0; i < n; ++i) out.emplace_back(Near(c, I(0, 1) ? 0.05 : 3.0));
    return out;
  }

  DrawingShape Any() {
    switch (I(0, 9)) {
      case 0:
      case 1:
      case 2:
        return Line1();
      case 3:
      case 4:
        return Arc1();
      case 5:
        return Circle1();
      case 6:
        return Contour(I(2, 40));
      case 7:
        return ArcContour(I(2, 20));
      default:
        return DrawingShape(Near(P(), 1.0));
    }
  }

  std::vector<std::pair<std::uint64_t, DrawingShape>> Drawing(int count) {
    std::vector<std::pair<std::uint64_t, DrawingShape>> out;
    std::uint64_t id = 1;
    // Ids are not dense: a caller's keys.
    const auto next = [&]() { return id++ * 7919 + static_cast<std::uint64_t>(I(0, 7000)); };
    // The shape is drawn before its key (one draw a statement: the same
    // drawing under every compiler).
    const auto add = [&](DrawingShape s) {
      const std::uint64_t key = next();
      out.emplace_back(key, std::move(s));
    };
    add(Contour(1500));
    add(ArcContour(300));
    for (const DrawingShape& s : Cluster(60)) add(s);
    while (static_cast<int>(out.size()) < count) add(Any());
    return out;
  }

 private:
  std::mt19937 rng_;
  double ox_, oy_, extent_;
};

}  // namespace KelLibTest
