/*
 * Forwards geometry calls to the one native arc held in `a` and wraps what comes back. Arguments
 * enter the native call through their own WrappedObj(), points and polylines leave as new facade
 * values, and numbers pass straight through. Members reach the arc through WrappedObj(), which
 * throws on a moved-from object; copying reads the pointer directly, so an empty source gives an
 * empty copy.
 */
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/facade/Arc.h>

namespace KelLibNet {

// A native constructor that raises leaves nothing behind: make_unique frees
// its storage before the error reaches the caller.
Arc::Arc() : a(std::make_unique<KelLib::Arc>()) {}

Arc::Arc(double curvature, const Line& base)
    : a(std::make_unique<KelLib::Arc>(curvature, base.WrappedObj())) {}

Arc::Arc(const Point3d& center, const Line& base, bool leftish)
    : a(std::make_unique<KelLib::Arc>(center.WrappedObj(), base.WrappedObj(), leftish)) {}

Arc::Arc(const Point3d& center, const Point3d& startP, const Point3d& endP, bool leftish)
    : a(std::make_unique<KelLib::Arc>(center.WrappedObj(), startP.WrappedObj(), endP.WrappedObj(),
                                      leftish)) {}

Arc::Arc(const Line& base, const Point3d& pointOnLine)
    : a(std::make_unique<KelLib::Arc>(base.WrappedObj(), pointOnLine.WrappedObj())) {}

Arc::Arc(const Line& base, double angle)
    : a(std::make_unique<KelLib::Arc>(base.WrappedObj(), angle)) {}

Arc::Arc(const Line& base, double startAngle, double endAngle)
    : a(std::make_unique<KelLib::Arc>(base.WrappedObj(), startAngle, endAngle)) {}

Arc::Arc(const KelLib::Arc& wrappedObj) : a(std::make_unique<KelLib::Arc>(wrappedObj)) {}

// The bases are named because a hand-written copy constructor would otherwise default-construct
// them.
Arc::Arc(const Arc& arc)
    : Geometry(arc), ICloneable(arc), ChordCoordinates<Arc>(arc), a(CopyOwned(arc.a)) {}

Arc& Arc::operator=(const Arc& arc) {
  // The new copy is complete before the old arc is released, so an exception while copying leaves
  // this object as it was. References obtained earlier from WrappedObj() die with the old arc.
  if (this != &arc) a = CopyOwned(arc.a);
  return *this;
}

Point3d Arc::get_Center() const { return Point3d(WrappedObj().Center()); }
double Arc::get_Length() const { return WrappedObj().Length(); }

// Static, so it needs no arc and cannot fail on a moved-from object.
double Arc::CalculateCurvature(double bulge, double segmentLen) {
  return KelLib::Arc::CalculateCurvature(bulge, segmentLen);
}

bool Arc::RightSide(const Point3d& p) const { return WrappedObj().RightSide(p.WrappedObj()); }
bool Arc::IsOnSector(const Point3d& p) const { return WrappedObj().IsOnSector(p.WrappedObj()); }
bool Arc::IsInsideSpan(const Point3d& p) const {
  return WrappedObj().IsInsideSpan(p.WrappedObj());
}

LineSide Arc::Side(const Point3d& p, bool wantOnBoundary) const {
  return static_cast<LineSide>(WrappedObj().Side(p.WrappedObj(), wantOnBoundary));
}

Point3d Arc::InterpolateDist(double dist) const {
  return Point3d(WrappedObj().InterpolateDist(dist));
}
Point3d Arc::Interpolate(double p) const { return Point3d(WrappedObj().Interpolate(p)); }

PolyLine Arc::Split(double step, bool isAngle) const {
  return PolyLine(WrappedObj().Split(step, isAngle));
}

// The native result array is a local: it is released after the conversion,
// also when the conversion throws.
std::vector<Point3d> Arc::Crossing(const Line& line) const {
  return Point3d::Conv(WrappedObj().Crossing(line.WrappedObj()));
}
std::vector<Point3d> Arc::Crossing(const Arc& arc) const {
  return Point3d::Conv(WrappedObj().Crossing(arc.WrappedObj()));
}

// Goes through ChordCoordinates, which writes Z1 and Z2 of the native arc as plain fields.
void Arc::SetZ(double level) { SetChordZ(level); }

// Uses the copy constructor, so cloning a moved-from arc gives another empty arc instead of
// throwing.
std::unique_ptr<Object> Arc::Clone() const { return std::make_unique<Arc>(*this); }

// The name only completes the error text, "KelLibNet::Arc: ...". The reference stays valid until
// the facade object owning the native arc is destroyed or assigned another one.
KelLib::Arc& Arc::WrappedObj() { return Owned(a, "Arc"); }
const KelLib::Arc& Arc::WrappedObj() const { return Owned(a, "Arc"); }

}  // namespace KelLibNet
