// kellib demo: native values printed with operator<<, in the fewest digits
// that read back as the same numbers.
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <iostream>

void DemoPrinting();

void DemoPrinting() {
  using KelLib::Point3d;
  std::cout << "\n== Printing ==\n";
  // Grid coordinates keep every digit they have, and no more.
  const Point3d corner(512345.678, 5432109.876, 101.25);
  std::cout << "  point      " << corner << '\n';
  std::cout << "  one third  " << Point3d(1.0 / 3.0, 0.1, -0.0) << '\n';
  const KelLib::Line kerb(corner, corner + Point3d(30, 40, 0.5));
  std::cout << "  line       " << kerb << '\n';
  std::cout << "  its box    " << kerb.GetBoundingBox() << "  (single precision)\n";
  KelLib::PolyLine lot;
  for (const Point3d& p : {Point3d(0, 0, 0), Point3d(20, 0, 0), Point3d(20, 15, 0)}) lot.Append(p);
  lot.MakeClosed();
  std::cout << "  polyline   " << lot << '\n';
}
