// Free-space maps: typed ranges written into a map, read back as slices.
#include <kellib/facade/FreeSpace.h>

#include <cstdio>

void DemoFreeSpace() {
  using KelLibNet::FreeSpace;
  using KelLibNet::FreeSpace_Slice;
  using KelLibNet::HeightFreeSpace;
  using KelLibNet::HeightSlice;

  std::printf("\n== Free-space maps ==\n");

  // An address range: 'f' is free, 'a' allocated. Each write overwrites what
  // its range held; touching slices of the same type merge.
  FreeSpace memory;
  memory.specifySlice('f', 0, 10000);
  memory.specifySlice('a', 1000, 1000);
  memory.specifySlice('a', 2000, 500);  // touches the 'a' slice: joined
  memory.specifySlice('a', 6000, 250);
  std::printf("  integer map after four writes (each slice covers [start, end)):\n");
  for (const FreeSpace_Slice& s : memory.GetSlices()) {
    std::printf("    '%c'  [%5lld, %5lld)  size %lld\n", static_cast<char>(s.type),
                static_cast<long long>(s.pos), static_cast<long long>(s.pos + s.size),
                static_cast<long long>(s.size));
  }

  // A height axis with text types: layers of a borehole, say.
  HeightFreeSpace layers;
  layers.specifySlice("topsoil", 0.0, 0.8);
  layers.specifySlice("clay", 0.8, 4.2);
  layers.specifySlice("sand", 2.5, 1.0);  // a sand lens inside the clay
  std::printf("  height map after three writes:\n");
  for (const HeightSlice& s : layers.GetSlices()) {
    std::printf("    %-8s from %5.2f m to %5.2f m  (%.2f m)\n", s.type.c_str(), s.pos,
                s.pos + s.size, s.size);
  }

  // The built-in self-check replays fixed scenarios on the map itself (its
  // slices are replaced); with the trace on it prints every step.
  std::printf("  self-check of the integer map, with trace:\n");
  memory.set_bDoDebug(true);
  const bool intPassed = memory.RunSelfTest();
  layers.set_bDoDebug(true);
  std::printf("  self-check of the height map, with trace:\n");
  const bool heightPassed = layers.RunSelfTest();
  std::printf("  self-check: integer map %s, height map %s\n", intPassed ? "passed" : "FAILED",
              heightPassed ? "passed" : "FAILED");
}
