#pragma once
// The coordinate properties of the facade classes that own a native chord
// (Line, and Arc through its chord): they read and write the six native
// fields directly. `Facade` is the deriving class; its WrappedObj() returns
// the native KelLib::Line (or a class derived from it).
#include <kellib/GeomEnts/Line.h>
#include <kellib/facade/Point3d.h>

namespace KelLibNet {

template <class Facade>
class ChordCoordinates {
 public:
  // New points copying the ends; the setters replace all three coordinates.
  Point3d get_Point1() const { return Point3d(Chord().Point1()); }
  void set_Point1(const Point3d& value) { Chord().SetStartPoint(value.WrappedObj()); }
  Point3d get_Point2() const { return Point3d(Chord().Point2()); }
  void set_Point2(const Point3d& value) { Chord().SetEndPoint(value.WrappedObj()); }

  double get_X1() const { return Chord().X1; }
  void set_X1(double value) { Chord().X1 = value; }
  double get_Y1() const { return Chord().Y1; }
  void set_Y1(double value) { Chord().Y1 = value; }
  double get_Z1() const { return Chord().Z1; }
  void set_Z1(double value) { Chord().Z1 = value; }
  double get_X2() const { return Chord().X2; }
  void set_X2(double value) { Chord().X2 = value; }
  double get_Y2() const { return Chord().Y2; }
  void set_Y2(double value) { Chord().Y2 = value; }
  double get_Z2() const { return Chord().Z2; }
  void set_Z2(double value) { Chord().Z2 = value; }

 protected:
  // Both heights become z.
  void SetChordZ(double z) {
    Chord().Z1 = z;
    Chord().Z2 = z;
  }

 private:
  const KelLib::Line& Chord() const { return static_cast<const Facade&>(*this).WrappedObj(); }
  KelLib::Line& Chord() { return static_cast<Facade&>(*this).WrappedObj(); }
};

}  // namespace KelLibNet
