/*
 * Gives a native 3-D point an owning facade with value semantics: copying duplicates the native
 * point, and moving hands it over and leaves the source empty. Calculations and comparisons are
 * passed to the native point through WrappedObj(), which checks ownership first. Conversions to
 * and from double arrays and text are handled here.
 */
#include <kellib/facade/Point3d.h>

namespace KelLibNet {

Point3d::Point3d() : p(std::make_unique<KelLib::Point3d>()) {}

Point3d::Point3d(double x, double y, double z) : p(std::make_unique<KelLib::Point3d>(x, y, z)) {}

// The checked at() makes a short array throw instead of reading past its end. Values after the
// third are ignored, so {1, 2, 3, 4} gives (1, 2, 3).
Point3d::Point3d(const std::vector<double>& coords)
    : p(std::make_unique<KelLib::Point3d>(coords.at(0), coords.at(1), coords.at(2))) {}

Point3d::Point3d(const Point3d& base, double length, double angleXY, double angleZ)
    : p(std::make_unique<KelLib::Point3d>(base.WrappedObj(), length, angleXY, angleZ)) {}

Point3d::Point3d(const KelLib::Point3d& wrappedObj)
    : p(std::make_unique<KelLib::Point3d>(wrappedObj)) {}

Point3d::Point3d(const Point3d& pt) : Geometry(pt), ICloneable(pt), p(CopyOwned(pt.p)) {}

Point3d& Point3d::operator=(const Point3d& pt) {
  // Assignment replaces the native point, so references taken from WrappedObj() before it are no
  // longer valid.
  if (this != &pt) p = CopyOwned(pt.p);
  return *this;
}

std::unique_ptr<Object> Point3d::Clone() const { return std::make_unique<Point3d>(*this); }

std::vector<double> Point3d::AsDoubleArray() const {
  const KelLib::Point3d& pt = WrappedObj();
  return {pt.X, pt.Y, pt.Z};
}

void Point3d::Rotate(const Point3d& base, double angleXY, double angleZ) {
  WrappedObj().Rotate(base.WrappedObj(), angleXY, angleZ);
}

void Point3d::Rotate(double angleXY) { WrappedObj().Rotate(angleXY); }

void Point3d::RotateAboutAxis(const Point3d& axisArg, double theta) {
  WrappedObj().RotateAboutAxis(axisArg.WrappedObj(), theta);
}

double Point3d::DistanceTo(const Point3d& pt) const {
  return WrappedObj().DistanceTo(pt.WrappedObj());
}

double Point3d::DistanceToXY(const Point3d& pt) const {
  return WrappedObj().DistanceToXY(pt.WrappedObj());
}

double Point3d::Angle(const Point3d& pt) const { return WrappedObj().Angle(pt.WrappedObj()); }

double Point3d::Angle(const Point3d& pt, const Point3d& center) const {
  return WrappedObj().Angle(pt.WrappedObj(), center.WrappedObj());
}

bool Point3d::Equals(const Object* rhs) const {
  // Null and foreign types both come out of the cast as null, so neither reaches the native
  // comparison.
  const auto* other = dynamic_cast<const Point3d*>(rhs);
  if (other == nullptr) return false;
  return WrappedObj() == other->WrappedObj();
}

std::string Point3d::ToString() const {
  const KelLib::Point3d& pt = WrappedObj();
  return DoubleToString(pt.X) + " " + DoubleToString(pt.Y) + " " + DoubleToString(pt.Z);
}

KelLib::Point3d& Point3d::WrappedObj() { return Owned(p, "Point3d"); }

const KelLib::Point3d& Point3d::WrappedObj() const { return Owned(p, "Point3d"); }

bool Point3d::op_Equality(const Point3d* one, const Point3d* other) {
  if (one == nullptr || other == nullptr) return one == other;
  return one->WrappedObj() == other->WrappedObj();
}

bool Point3d::op_Inequality(const Point3d* one, const Point3d* other) {
  // With one or both null, the pointers differ exactly when only one of them is null. This keeps
  // the result opposite to op_Equality without touching a null object.
  if (one == nullptr || other == nullptr) return one != other;
  return one->WrappedObj() != other->WrappedObj();
}

Point3d Point3d::op_Implicit(const std::vector<double>& ptArray) {
  // The size must be exactly three for the height to count: {1, 2, 3, 4} gives (1, 2, 0) here,
  // whereas the vector constructor gives (1, 2, 3). Reading ptArray[2] unchecked is fine because
  // the size has just been tested.
  const double z = ptArray.size() == 3 ? ptArray[2] : 0.0;
  return Point3d(ptArray.at(0), ptArray.at(1), z);
}

}  // namespace KelLibNet
