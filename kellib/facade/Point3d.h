#pragma once
// Facade point: an object that owns one native KelLib::Point3d.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/datastruct/Array.h>
#include <kellib/facade/Geometry.h>

#include <memory>
#include <string>
#include <vector>

namespace KelLibNet {

class KELLIB_API Point3d : public Geometry, public ICloneable {
 public:
  Point3d();
  Point3d(double x, double y, double z);
  // (coords[0], coords[1], coords[2]); std::out_of_range when coords holds
  // fewer than three values. Explicit, because the conversion from a double
  // array (op_Implicit below) treats the third value differently.
  explicit Point3d(const std::vector<double>& coords);
  // The point at `length` from `base` in plan direction angleXY, raised by
  // the elevation angle angleZ.
  Point3d(const Point3d& base, double length, double angleXY, double angleZ);
  // A copy of a native point: how facade members wrap native results.
  explicit Point3d(const KelLib::Point3d& wrappedObj);

  Point3d(const Point3d& pt);
  Point3d(Point3d&& pt) noexcept = default;
  Point3d& operator=(const Point3d& pt);
  Point3d& operator=(Point3d&& pt) noexcept = default;
  ~Point3d() override = default;

  double get_X() const { return WrappedObj().X; }
  void set_X(double value) { WrappedObj().X = value; }
  double get_Y() const { return WrappedObj().Y; }
  void set_Y(double value) { WrappedObj().Y = value; }
  double get_Z() const { return WrappedObj().Z; }
  void set_Z(double value) { WrappedObj().Z = value; }

  void SetZ(double z) override { WrappedObj().Z = z; }
  std::unique_ptr<Object> Clone() const override;
  // A new three-element array (X, Y, Z).
  std::vector<double> AsDoubleArray() const;

  void Rotate(const Point3d& base, double angleXY, double angleZ);
  void Rotate(double angleXY);
  // `axisArg` is a direction through the origin (any non-zero length).
  void RotateAboutAxis(const Point3d& axisArg, double theta);

  double DistanceTo(const Point3d& pt) const;
  double DistanceToXY(const Point3d& pt) const;
  double Angle(const Point3d& pt) const;
  double Angle(const Point3d& pt, const Point3d& center) const;

  // False for null and for anything that is not a Point3d; otherwise the
  // tolerant point equality. GetHashCode is deliberately not overridden.
  bool Equals(const Object* rhs) const override;
  using Object::Equals;
  // "X Y Z", each number in the runtime's default text form.
  std::string ToString() const override;

  // The owned native point itself. Throws std::logic_error on a moved-from
  // object, which holds no point.
  KelLib::Point3d& WrappedObj();
  const KelLib::Point3d& WrappedObj() const;

  // A new facade point for each native point, in order, each with its own
  // copy; an empty array gives an empty result. Point arrays derived from
  // Array<Point3d> (Point3dArrayBase, PolyLine) are taken as they are.
  // Defined with the other array conversions in facade/Conv.cpp.
  static std::vector<Point3d> Conv(const KelLib::Array<KelLib::Point3d>& ar);

  // Null rules: both null are equal, exactly one null is unequal, otherwise
  // the tolerant native comparison.
  static bool op_Equality(const Point3d* one, const Point3d* other);
  static bool op_Inequality(const Point3d* one, const Point3d* other);

  // Conversion from a double array: (ptArray[0], ptArray[1], z) with z the
  // third value only when the array has exactly three, else 0.
  // std::out_of_range for fewer than two values.
  static Point3d op_Implicit(const std::vector<double>& ptArray);
  // Conversion to a double array, as AsDoubleArray.
  static std::vector<double> op_Implicit(const Point3d& pt) { return pt.AsDoubleArray(); }
  operator std::vector<double>() const { return AsDoubleArray(); }

  friend Point3d operator+(const Point3d& one, const Point3d& other) {
    return Point3d(one.WrappedObj() + other.WrappedObj());
  }
  friend Point3d operator-(const Point3d& one, const Point3d& other) {
    return Point3d(one.WrappedObj() - other.WrappedObj());
  }
  friend bool operator==(const Point3d& one, const Point3d& other) {
    return op_Equality(&one, &other);
  }
  friend bool operator!=(const Point3d& one, const Point3d& other) {
    return op_Inequality(&one, &other);
  }
  friend bool operator<(const Point3d& one, const Point3d& other) {
    return one.WrappedObj() < other.WrappedObj();
  }
  friend bool operator>(const Point3d& one, const Point3d& other) {
    return one.WrappedObj() > other.WrappedObj();
  }
  friend bool operator<=(const Point3d& one, const Point3d& other) {
    return one.WrappedObj() <= other.WrappedObj();
  }
  friend bool operator>=(const Point3d& one, const Point3d& other) {
    return one.WrappedObj() >= other.WrappedObj();
  }

 private:
  std::unique_ptr<KelLib::Point3d> p;
};

}  // namespace KelLibNet
