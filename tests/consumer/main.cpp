// A program outside the kellib tree, built against the installed package:
// the core, the facade, the free-space maps and (with CONSUMER_USES_IO, the
// component io) the file formats must all link from it.
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/facade/FreeSpace.h>
#include <kellib/facade/Line.h>
#if CONSUMER_USES_IO
#include <kellib/io/Wkt.h>
#endif

#include <cstdio>
#include <sstream>

int main() {
  KelLib::PolyLine square;
  for (const KelLib::Point3d& p : {KelLib::Point3d(0, 0, 0), KelLib::Point3d(2, 0, 0),
                                   KelLib::Point3d(2, 2, 0), KelLib::Point3d(0, 2, 0)})
    square.Append(p);
  square.MakeClosed();
  const bool squareOk = square.Area() == 4.0 &&
                        square.PointInPoly(KelLib::Point3d(1, 1, 0), true, false) ==
                            KelLib::PointContainment::Inside;

  const KelLibNet::Line road(KelLibNet::Point3d(0, 0, 0), KelLibNet::Point3d(3, 4, 0));
  const bool lineOk = road.get_Length() == 5.0;

  KelLibNet::FreeSpace map;
  map.specifySlice('f', 0, 100);
  map.specifySlice('a', 10, 20);
  const bool mapOk = map.GetSlices().size() == 3 && map.RunSelfTest();

  std::ostringstream printed;
  printed << square;
  const bool printOk = printed.str() == "[(0, 0, 0), (2, 0, 0), (2, 2, 0), (0, 2, 0), (0, 0, 0)]";

#if CONSUMER_USES_IO
  const std::string wkt = "LINESTRING (0 0, 3 4)";
  const bool wktOk = KelLib::Io::WriteWkt(KelLib::Io::ReadWkt(wkt)) == wkt;
#else
  const bool wktOk = true;
#endif

  if (!squareOk || !lineOk || !mapOk || !printOk || !wktOk) {
    std::printf("consumer failed: polyline %d, line %d, free-space %d, printing %d, wkt %d\n",
                squareOk, lineOk, mapOk, printOk, wktOk);
    return 1;
  }
  std::puts("consumer ok");
  return 0;
}
