/*
 * Forwards segment geometry to an owned native line, translating between facade and native types
 * on the way in and out. Arguments are unwrapped through their own WrappedObj(), the native call
 * does the calculation, and native points that come back are copied into new facade points. Edits
 * change the owned native line in place, while crossing tests write their hit into the caller's
 * point. Access to the native line goes through WrappedObj(), which throws once the line has been
 * moved from.
 */
#include <kellib/facade/Line.h>

namespace KelLibNet {

Line::Line() : l(std::make_unique<KelLib::Line>()) {}

Line::Line(const Point3d& p1, const Point3d& p2)
    : l(std::make_unique<KelLib::Line>(p1.WrappedObj(), p2.WrappedObj())) {}

Line::Line(double x1, double y1, double z1, double x2, double y2, double z2)
    : l(std::make_unique<KelLib::Line>(x1, y1, z1, x2, y2, z2)) {}

// The plan angle comes before the length here, while the similar Point3d constructor takes the
// length first. Both are doubles, so the compiler accepts swapped arguments: from the origin,
// angle 0, length 5 and elevation 0 end at (5, 0, 0), but the swapped call gives a line of length
// 0.
Line::Line(const Point3d& p1, double angleXY, double len, double angleZ)
    : l(std::make_unique<KelLib::Line>(p1.WrappedObj(), angleXY, len, angleZ)) {}

Line::Line(const KelLib::Line& wrappedObj) : l(std::make_unique<KelLib::Line>(wrappedObj)) {}

// The bases are named because a hand-written copy constructor would otherwise default-construct
// them. A unique_ptr cannot be copied, so the native line is duplicated explicitly and the two
// facades never share one.
Line::Line(const Line& line)
    : Geometry(line), ICloneable(line), ChordCoordinates<Line>(line), l(CopyOwned(line.l)) {}

Line& Line::operator=(const Line& line) {
  // The copy is complete before the old native line is released, so a copy that throws leaves this
  // line as it was. A reference obtained earlier from WrappedObj() dangles after the assignment,
  // because the native object is replaced and not overwritten.
  if (this != &line) l = CopyOwned(line.l);
  return *this;
}


// The result owns its own native point, so changing it does not alter the line.
Point3d Line::get_AsVector() const { return Point3d(WrappedObj().AsVector()); }
double Line::get_Length() const { return WrappedObj().Length(); }
double Line::get_Length2d() const { return WrappedObj().Length2d(); }
Point3d Line::get_MidPoint() const { return Point3d(WrappedObj().MidPoint()); }
Point3d Line::get_MidPoint2d() const { return Point3d(WrappedObj().MidPoint2d()); }
double Line::get_Angle() const { return WrappedObj().Angle(); }
double Line::get_AngleZ() const { return WrappedObj().AngleZ(); }

void Line::Move(const Point3d& m) { WrappedObj().Move(m.WrappedObj()); }
void Line::ExtendAtBeginning(double len) { WrappedObj().ExtendAtBeginning(len); }
void Line::ExtendAtEnd(double len) { WrappedObj().ExtendAtEnd(len); }
void Line::ExtendBothEnds(double len) { WrappedObj().ExtendBothEnds(len); }

void Line::Rotate(const Point3d& base, double angleXY, double angleZ) {
  WrappedObj().Rotate(base.WrappedObj(), angleXY, angleZ);
}
void Line::Rotate(double angleXY) { WrappedObj().Rotate(angleXY); }

void Line::RotateAboutAxis(const Line& axisArg, double theta) {
  WrappedObj().RotateAboutAxis(axisArg.WrappedObj(), theta);
}

void Line::RotateAboutAxis(const Point3d& axisArg, double theta) {
  WrappedObj().RotateAboutAxis(axisArg.WrappedObj(), theta);
}

void Line::SetZ(double z) { SetChordZ(z); }

double Line::Distance(const Point3d& p, double& distonline) const {
  return WrappedObj().Distance(p.WrappedObj(), &distonline);
}

double Line::SegmOfLineDistance(const Point3d& p, LineSide& side, double& location) const {
  // The native call reports the side through an int pointer, so a local int receives it and is
  // then cast. The cast relies on LineSide having the same numbering as the native side codes. For
  // the line (0,0)-(10,0) and p at (3,4), the distance is 4 and location is 0.3.
  int nativeSide = 0;
  const double d = WrappedObj().SegmOfLineDistance(p.WrappedObj(), &nativeSide, &location);
  side = static_cast<LineSide>(nativeSide);
  return d;
}

bool Line::PointOnLine2d(double x, double y) const {
  // The native constant is passed so that both overloads without an epsilon use the same
  // tolerance.
  return WrappedObj().PointOnLine2d(x, y, KelLib::CoincidenceTolerance);
}
bool Line::PointOnLine2d(double x, double y, double epsilon) const {
  return WrappedObj().PointOnLine2d(x, y, epsilon);
}
bool Line::PointOnLine2d(const Point3d& testPoint) const {
  return WrappedObj().PointOnLine2d(testPoint.WrappedObj(), KelLib::CoincidenceTolerance);
}
bool Line::PointOnLine2d(const Point3d& testPoint, double epsilon) const {
  return WrappedObj().PointOnLine2d(testPoint.WrappedObj(), epsilon);
}

LineSide Line::Side(const Point3d& p, bool wantOnBoundary) const {
  return static_cast<LineSide>(WrappedObj().Side(p.WrappedObj(), wantOnBoundary));
}

double Line::SignedSideArea(const Point3d& p) const {
  // For Point1 (0,0), Point2 (4,0) and p (1,3) the result is 4 * 3 = 12, positive because p is to
  // the left.
  return WrappedObj().SignedSideArea(p.WrappedObj());
}

PointContainment Line::LevelPoint(double z, Point3d& crossPoint) const {
  // WrappedObj() yields a reference to the native point inside crossPoint, so the native call
  // writes straight into the caller's object. That point must therefore still own a native point.
  return WrappedObj().LevelPoint(z, crossPoint.WrappedObj());
}

PointContainment Line::Crossing2d(const Line& with, Point3d& crossPoint,
                                  bool wantBoundaries) const {
  return WrappedObj().Crossing2d(with.WrappedObj(), crossPoint.WrappedObj(), wantBoundaries);
}

PointContainment Line::Crossing2dZ(const Line& with, Point3d& crossPoint, int interpolateFrom,
                                   bool wantBoundaries) const {
  // With heights of 2 on this line and 6 on the other at the crossing, interpolateFrom 0 gives 2,
  // 1 gives 6 and 2 gives 4.
  return WrappedObj().Crossing2dZ(with.WrappedObj(), crossPoint.WrappedObj(), interpolateFrom,
                                  wantBoundaries);
}

// The native ray tests write crossPoint while they still read downFrom, so
// a caller passing one point as both ("move it to the hit") would get the
// ray judged against its own, half-updated hit. The start is copied then.
PointContainment Line::DownCrossing2d(const Point3d& downFrom, Point3d& crossPoint,
                                      bool wantBoundaries) const {
  return WrappedObj().DownCrossing2d(downFrom.WrappedObj(), crossPoint.WrappedObj(), wantBoundaries);
}

PointContainment Line::DownCrossing2dExact(const Point3d& downFrom, Point3d& crossPoint,
                                           bool /*wantBoundaries*/) const {
  return WrappedObj().DownCrossing2dExact(downFrom.WrappedObj(), crossPoint.WrappedObj());
}

PointContainment Line::DownCrossing2dSpecial(const Point3d& downFrom, Point3d& crossPoint) const {
  return WrappedObj().DownCrossing2dSpecial(downFrom.WrappedObj(), crossPoint.WrappedObj());
}

Point3d Line::Project(const Point3d& p) const {
  // The foot point may lie beyond the ends: for (0,0,0)-(10,0,0) and p (13,4,0) it is (13,0,0).
  return Point3d(WrappedObj().Project(p.WrappedObj()));
}

// On (0,0,0)-(10,0,0), idx 0.25 gives (2.5,0,0) and idx 1.5 stops at (10,0,0).
Point3d Line::Interpolate(double idx) const { return Point3d(WrappedObj().Interpolate(idx)); }

bool Line::UnderLine(const Point3d& p) const { return WrappedObj().UnderLine(p.WrappedObj()); }

std::unique_ptr<Object> Line::Clone() const { return std::make_unique<Line>(*this); }

bool Line::Equals(const Object* rhs) const {
  // A dynamic_cast of null gives null, so one test covers both a null rhs and an object of another
  // type. Because the comparison is tolerant, two lines that each equal a third may still differ
  // from one another.
  const auto* other = dynamic_cast<const Line*>(rhs);
  if (other == nullptr) return false;
  return WrappedObj() == other->WrappedObj();
}

KelLib::Line& Line::WrappedObj() { return Owned(l, "Line"); }
const KelLib::Line& Line::WrappedObj() const { return Owned(l, "Line"); }

bool Line::op_Equality(const Line* one, const Line* other) {
  // Reached with at least one null, so comparing the pointers is true exactly when both are null.
  if (one == nullptr || other == nullptr) return one == other;
  return one->WrappedObj() == other->WrappedObj();
}

bool Line::op_Inequality(const Line* one, const Line* other) {
  if (one == nullptr || other == nullptr) return one != other;
  return !(one->WrappedObj() == other->WrappedObj());
}

}  // namespace KelLibNet
