#pragma once
// Facade segment: an object that owns one native KelLib::Line.
#include <kellib/GeomEnts/Line.h>
#include <kellib/facade/ChordCoordinates.h>
#include <kellib/facade/Geometry.h>
#include <kellib/facade/Point3d.h>

#include <memory>

namespace KelLibNet {

// The coordinate properties X1 ... Z2, Point1 and Point2 come from
// ChordCoordinates.
class KELLIB_API Line : public Geometry, public ICloneable, public ChordCoordinates<Line> {
 public:
  // All six coordinates 0.
  Line();
  Line(const Point3d& p1, const Point3d& p2);
  Line(double x1, double y1, double z1, double x2, double y2, double z2);
  // From p1 by `len` in plan direction angleXY, raised by angleZ. The plan
  // angle comes before the length.
  Line(const Point3d& p1, double angleXY, double len, double angleZ);
  // A copy of a native line: how facade members wrap native results.
  explicit Line(const KelLib::Line& wrappedObj);

  Line(const Line& line);
  Line(Line&& line) noexcept = default;
  Line& operator=(const Line& line);
  Line& operator=(Line&& line) noexcept = default;
  ~Line() override = default;

  // ---- properties --------------------------------------------------------

  // Point2 - Point1, as a new point.
  Point3d get_AsVector() const;
  // 3-D length (the native virtual Length) and plan length.
  double get_Length() const;
  double get_Length2d() const;
  Point3d get_MidPoint() const;
  // The plan middle at height 0.
  Point3d get_MidPoint2d() const;
  // Plan direction and elevation; 6.283185307179585 when the ends coincide.
  double get_Angle() const;
  double get_AngleZ() const;

  // ---- edits ---------------------------------------------------------------

  void Move(const Point3d& m);
  // A line of zero 3-D length is left unchanged by the three Extend members.
  void ExtendAtBeginning(double len);
  void ExtendAtEnd(double len);
  void ExtendBothEnds(double len);
  void Rotate(const Point3d& base, double angleXY, double angleZ);
  void Rotate(double angleXY);
  // About the line axisArg (through its Point1, along its direction).
  void RotateAboutAxis(const Line& axisArg, double theta);
  // About the direction axisArg through the origin.
  void RotateAboutAxis(const Point3d& axisArg, double theta);
  // Both heights become z.
  void SetZ(double z) override;

  // ---- measures and tests (plan) -------------------------------------------

  // Plan distance from p to the infinite line; distonline receives the
  // signed station of the foot point (0 for a line shorter than 0.0001).
  double Distance(const Point3d& p, double& distonline) const;
  // Plan distance from p to the segment; side receives the side of p, and
  // location the projection parameter (0 at Point1, 1 at Point2).
  double SegmOfLineDistance(const Point3d& p, LineSide& side, double& location) const;
  // On the segment in plan within epsilon (0.0001 when not given).
  bool PointOnLine2d(double x, double y) const;
  bool PointOnLine2d(double x, double y, double epsilon) const;
  bool PointOnLine2d(const Point3d& testPoint) const;
  bool PointOnLine2d(const Point3d& testPoint, double epsilon) const;
  LineSide Side(const Point3d& p, bool wantOnBoundary) const;
  // Twice the signed plan area of Point1, Point2, p; positive to the left.
  double SignedSideArea(const Point3d& p) const;

  // ---- crossings: crossPoint is the caller's point, written in place -------

  PointContainment LevelPoint(double z, Point3d& crossPoint) const;
  PointContainment Crossing2d(const Line& with, Point3d& crossPoint, bool wantBoundaries) const;
  // interpolateFrom: 0 this line's height, 1 that of `with`, 2 their mean,
  // anything else 0.
  PointContainment Crossing2dZ(const Line& with, Point3d& crossPoint, int interpolateFrom,
                               bool wantBoundaries) const;
  PointContainment DownCrossing2d(const Point3d& downFrom, Point3d& crossPoint,
                                  bool wantBoundaries) const;
  // The exact test has no boundary option; wantBoundaries is accepted for
  // callers of the tolerant form and has no effect.
  PointContainment DownCrossing2dExact(const Point3d& downFrom, Point3d& crossPoint,
                                       bool wantBoundaries) const;
  PointContainment DownCrossing2dSpecial(const Point3d& downFrom, Point3d& crossPoint) const;

  // ---- derived points ------------------------------------------------------

  // The foot point of p on the (unclamped) line, as a new point.
  Point3d Project(const Point3d& p) const;
  // The point at parameter idx, clamped to the ends outside [0, 1].
  Point3d Interpolate(double idx) const;
  // p lies strictly to the left of the directed line.
  bool UnderLine(const Point3d& p) const;

  // ---- object protocol -----------------------------------------------------

  std::unique_ptr<Object> Clone() const override;
  // False for null and for anything that is not a Line; otherwise the
  // tolerant comparison of the six coordinates.
  bool Equals(const Object* rhs) const override;
  using Object::Equals;

  // The owned native line itself (std::logic_error on a moved-from object).
  KelLib::Line& WrappedObj();
  const KelLib::Line& WrappedObj() const;

  static bool op_Equality(const Line* one, const Line* other);
  static bool op_Inequality(const Line* one, const Line* other);
  friend bool operator==(const Line& one, const Line& other) { return op_Equality(&one, &other); }
  friend bool operator!=(const Line& one, const Line& other) {
    return op_Inequality(&one, &other);
  }

 private:
  std::unique_ptr<KelLib::Line> l;
};

}  // namespace KelLibNet
