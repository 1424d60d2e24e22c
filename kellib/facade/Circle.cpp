/*
 * Forwards circle calls to the one native circle held in `c` and wraps points and crossings in new
 * facade objects. Members reach it through WrappedObj(), while copying and cloning read the
 * pointer directly and so accept a moved-from source.
 */
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/facade/Circle.h>

namespace KelLibNet {

Circle::Circle() : c(std::make_unique<KelLib::Circle>()) {}

Circle::Circle(const Point3d& center, double radius)
    : c(std::make_unique<KelLib::Circle>(center.WrappedObj(), radius)) {}

Circle::Circle(const Point3d& p1, const Point3d& p2)
    : c(std::make_unique<KelLib::Circle>(p1.WrappedObj(), p2.WrappedObj())) {}

// make_unique frees the storage when the native constructor raises.
Circle::Circle(const Point3d& p1, const Point3d& p2, const Point3d& p3)
    : c(std::make_unique<KelLib::Circle>(p1.WrappedObj(), p2.WrappedObj(), p3.WrappedObj())) {}

// The argument is evaluated before make_unique allocates, so a moved-from arc raises
// std::logic_error with nothing to undo.
Circle::Circle(const Arc& arc) : c(std::make_unique<KelLib::Circle>(arc.WrappedObj())) {}

Circle::Circle(const KelLib::Circle& wrappedObj)
    : c(std::make_unique<KelLib::Circle>(wrappedObj)) {}

Circle::Circle(const Circle& circle) : Geometry(circle), ICloneable(circle), c(CopyOwned(circle.c)) {}

Circle& Circle::operator=(const Circle& circle) {
  // Copying first and releasing afterwards keeps the old circle when the copy throws.
  if (this != &circle) c = CopyOwned(circle.c);
  return *this;
}

Point3d Circle::get_Center() const { return Point3d(WrappedObj().Center()); }
void Circle::set_Center(const Point3d& value) { WrappedObj().SetCenter(value.WrappedObj()); }

void Circle::SetZ(double z) {
  // Works on a local copy of the centre, so X and Y are handed back as read: (3, 4, 0) with z = 7
  // is set as (3, 4, 7).
  KelLib::Point3d center = WrappedObj().Center();
  center.Z = z;
  WrappedObj().SetCenter(center);
}

PointContainment Circle::IsInside(const Point3d& pt) const {
  // The flag is fixed at true here, whereas Arc::Side leaves its boundary flag to the caller.
  return WrappedObj().IsInside(pt.WrappedObj(), true);
}

// The native result array is a local: released after the conversion, also
// when the conversion throws.
std::vector<Point3d> Circle::Crossing(const Line& line) const {
  return Point3d::Conv(WrappedObj().Crossing(line.WrappedObj()));
}
std::vector<Point3d> Circle::Crossing(const Circle& circle) const {
  return Point3d::Conv(WrappedObj().Crossing(circle.WrappedObj()));
}

std::unique_ptr<Object> Circle::Clone() const { return std::make_unique<Circle>(*this); }

KelLib::Circle& Circle::WrappedObj() { return Owned(c, "Circle"); }
const KelLib::Circle& Circle::WrappedObj() const { return Owned(c, "Circle"); }

}  // namespace KelLibNet
