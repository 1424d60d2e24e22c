#pragma once
// Facade circle: an object that owns one native KelLib::Circle. Equality is
// the root object's identity.
#include <kellib/GeomEnts/Circle.h>
#include <kellib/facade/Arc.h>
#include <kellib/facade/Geometry.h>
#include <kellib/facade/Line.h>
#include <kellib/facade/Point3d.h>

#include <memory>
#include <vector>

namespace KelLibNet {

class KELLIB_API Circle : public Geometry, public ICloneable {
 public:
  // Centre at the origin, radius 0.
  Circle();
  Circle(const Point3d& center, double radius);
  // The circle on the diameter p1-p2.
  Circle(const Point3d& p1, const Point3d& p2);
  // The circle through three points (KelExpDivZero when they are collinear).
  Circle(const Point3d& p1, const Point3d& p2, const Point3d& p3);
  // The arc's circle.
  explicit Circle(const Arc& arc);
  // A copy of a native circle: how facade members wrap native results.
  explicit Circle(const KelLib::Circle& wrappedObj);

  Circle(const Circle& circle);
  Circle(Circle&& circle) noexcept = default;
  Circle& operator=(const Circle& circle);
  Circle& operator=(Circle&& circle) noexcept = default;
  ~Circle() override = default;

  Point3d get_Center() const;
  void set_Center(const Point3d& value);
  double get_Radius() const { return WrappedObj().Radius(); }
  void set_Radius(double value) { WrappedObj().SetRadius(value); }
  double get_Area() const { return WrappedObj().Area(); }
  // 2 * pi * radius.
  double get_Circumference() const { return WrappedObj().Circumference(); }

  // The centre's height becomes z.
  void SetZ(double z) override;
  // Inside, OnBoundary (within 0.0001 on the squared distance) or Outside.
  PointContainment IsInside(const Point3d& pt) const;
  // The crossing points, as new points (a tangent point twice).
  std::vector<Point3d> Crossing(const Line& line) const;
  std::vector<Point3d> Crossing(const Circle& circle) const;

  std::unique_ptr<Object> Clone() const override;

  // The owned native circle itself (std::logic_error on a moved-from object).
  KelLib::Circle& WrappedObj();
  const KelLib::Circle& WrappedObj() const;

 private:
  std::unique_ptr<KelLib::Circle> c;
};

}  // namespace KelLibNet
