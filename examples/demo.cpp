// kellib demo: a short tour of the library, printed as readable results.
#include <kellib/GeomEnts/Point3d.h>

#include <cstdio>

namespace {

void Section(const char* title) { std::printf("\n== %s ==\n", title); }

// Four decimals hide differences below about 0.00005, so rounding residue from a rotation prints
// as a plain zero.
void Show(const char* label, const KelLib::Point3d& p) {
  std::printf("  %-28s (%.4f, %.4f, %.4f)\n", label, p.X, p.Y, p.Z);
}

void DemoPoints() {
  using KelLib::Point3d;
  Section("Points");
  const Point3d a(1, 2, 3);
  const Point3d nearA(1.00009, 2, 3);
  // Shares Z = 3 with a and lies 3 and 4 away in X and Y, so the distance is 5 and the plan
  // direction atan2(4, 3), about 0.9273 rad.
  const Point3d b(4, 6, 3);
  Show("a", a);
  Show("b", b);
  std::printf("  a == (1.00009, 2, 3)?        %s (coordinates agree within 0.0001)\n",
              a == nearA ? "yes" : "no");
  std::printf("  a == (1.0002, 2, 3)?         %s (X differs by 0.0002)\n",
              a == Point3d(1.0002, 2, 3) ? "yes" : "no");
  std::printf("  distance a-b                 %.4f\n", a.DistanceTo(b));
  std::printf("  plan direction a->b          %.4f rad\n", a.Angle(b));
  std::printf("  direction a->a               %.15f (no direction)\n", a.Angle(a));
  const Point3d station(a, 10.0, 0.0, 0.0);
  Show("10 east of a", station);
  Point3d turned(1, 0, 0);
  // Turns the point in place, which is why it is not const.
  turned.Rotate(KelLib::Pi / 2);
  Show("(1,0,0) turned 90 deg", turned);
  Point3d tilted(1, 0, 0);
  // By the right-hand rule, -90 degrees about +Y carries +X to +Z.
  tilted.RotateAboutAxis(Point3d(0, 1, 0), -KelLib::Pi / 2);
  Show("(1,0,0) about +Y by -90 deg", tilted);
}

}  // namespace

// One function per topic, each in its own demo_<topic>.cpp.
void DemoSegments();
// Kept outside the unnamed namespace: internal linkage would cut these off from their definitions
// in other source files.
void DemoParcel();
void DemoFreeSpace();
void DemoPolylineOps();
void DemoArc();
void DemoPolyArc();
void DemoPrinting();
void DemoIo();
void DemoPrepared();

int main() {
  std::printf("kellib demo\n");
  DemoPoints();
  DemoSegments();
  DemoParcel();
  DemoFreeSpace();
  DemoPolylineOps();
  DemoArc();
  DemoPolyArc();
  DemoPrinting();
  DemoIo();
  DemoPrepared();
  // Results are only printed; a failed self-check in DemoFreeSpace does not alter the exit code.
  return 0;
}
