// A program outside the kellib tree, built against the installed package.
#include <kellib/GeomEnts/Point3d.h>

#include <cstdio>

int main() {
  const KelLib::Point3d a(0, 0, 0);
  const KelLib::Point3d b(3, 4, 0);
  if (a.DistanceTo(b) != 5.0) {
    std::puts("unexpected distance");
    return 1;
  }
  std::puts("consumer ok");
  return 0;
}
