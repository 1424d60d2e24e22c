#pragma once
// Facade arc: an object that owns one native KelLib::Arc (a chord and a
// signed curvature). Equality is the root object's identity: two arcs with
// equal coordinates are different objects.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/facade/ChordCoordinates.h>
#include <kellib/facade/Geometry.h>
#include <kellib/facade/Line.h>
#include <kellib/facade/Point3d.h>
#include <kellib/facade/PolyLine.h>

#include <memory>
#include <vector>

namespace KelLibNet {

// The coordinate properties X1 ... Z2, Point1 and Point2 read and write the
// chord (ChordCoordinates).
class KELLIB_API Arc : public Geometry, public ICloneable, public ChordCoordinates<Arc> {
 public:
  // A straight arc with all coordinates 0.
  Arc();
  // The chord of base with the given curvature (the curvature comes first).
  Arc(double curvature, const Line& base);
  // The chord of base, bowing so that the circle has the given centre;
  // leftish selects the arc bowing to the left. KelExpDivZero when the
  // start point is the centre in plan.
  Arc(const Point3d& center, const Line& base, bool leftish);
  Arc(const Point3d& center, const Point3d& startP, const Point3d& endP, bool leftish);
  // The arc through the chord's ends and pointOnLine.
  Arc(const Line& base, const Point3d& pointOnLine);
  // The arc whose tangents make `angle` with the chord (KelExpDivZero for
  // an angle of pi).
  Arc(const Line& base, double angle);
  // curvature = sin(startAngle) * half the plan chord; endAngle is unused.
  Arc(const Line& base, double startAngle, double endAngle);
  // A copy of a native arc: how facade members wrap native results.
  explicit Arc(const KelLib::Arc& wrappedObj);

  Arc(const Arc& arc);
  Arc(Arc&& arc) noexcept = default;
  Arc& operator=(const Arc& arc);
  Arc& operator=(Arc&& arc) noexcept = default;
  ~Arc() override = default;

  // ---- properties --------------------------------------------------------

  double get_Curvature() const { return WrappedObj().Curvature(); }
  void set_Curvature(double value) { WrappedObj().SetCurvature(value); }
  // Reads with the plan chord, writes with the 3-D chord.
  double get_Bulge() const { return WrappedObj().Bulge(); }
  void set_Bulge(double value) { WrappedObj().SetBulge(value); }
  bool get_IsBent() const { return WrappedObj().IsBent(); }
  bool get_Leftish() const { return WrappedObj().Leftish(); }
  double get_Radius() const { return WrappedObj().Radius(); }
  double get_TangentAngle() const { return WrappedObj().TangentAngle(); }
  double get_CenterAngle() const { return WrappedObj().CenterAngle(); }
  double get_StartAngle() const { return WrappedObj().StartAngle(); }
  double get_EndAngle() const { return WrappedObj().EndAngle(); }
  Point3d get_Center() const;
  // The arc length (the native virtual Length).
  double get_Length() const;
  // The 3-D chord length.
  double get_StraightLength() const { return WrappedObj().StraightLength(); }
  double get_Area() const { return WrappedObj().Area(); }

  // ---- methods -------------------------------------------------------------

  static double CalculateCurvature(double bulge, double segmentLen);
  bool RightSide(const Point3d& p) const;
  bool IsOnSector(const Point3d& p) const;
  bool IsInsideSpan(const Point3d& p) const;
  LineSide Side(const Point3d& p, bool wantOnBoundary) const;
  // New points: at arc length dist from Point1, and at fraction p of the
  // arc length.
  Point3d InterpolateDist(double dist) const;
  Point3d Interpolate(double p) const;
  // The arc as a new polyline of chords `step` apart (an angle when
  // isAngle); the native errors for a bad step pass through.
  PolyLine Split(double step, bool isAngle) const;
  // The crossing points, as new points.
  std::vector<Point3d> Crossing(const Line& line) const;
  std::vector<Point3d> Crossing(const Arc& arc) const;
  // Both chord heights become level; the curvature is unchanged.
  void SetZ(double level) override;

  std::unique_ptr<Object> Clone() const override;

  // The owned native arc itself (std::logic_error on a moved-from object).
  KelLib::Arc& WrappedObj();
  const KelLib::Arc& WrappedObj() const;

 private:
  std::unique_ptr<KelLib::Arc> a;
};

}  // namespace KelLibNet
