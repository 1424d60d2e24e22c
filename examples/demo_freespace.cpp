// Free-space maps: typed ranges written into a map, read back as slices.
#include <kellib/facade/FreeSpace.h>

#include <cstdio>
#include <iostream>
#include <limits>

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

  // The allocator's questions: where is the first free range of 3000, what
  // holds address 2100, how much is free. Records print as the map's slices.
  if (const auto hole = memory.FindFirst('f', 3000, 0))
    std::cout << "  first free range of 3000: " << *hole << "\n";
  if (const auto at = memory.TypeAt(2100)) std::cout << "  address 2100 is in " << *at << "\n";
  std::cout << "  free in total: " << memory.TotalSize('f') << "\n";

  // A height axis with text types: layers of a borehole, say.
  HeightFreeSpace layers;
  layers.specifySlice("topsoil", 0.0, 0.8);
  layers.specifySlice("clay", 0.8, 4.2);
  layers.specifySlice("sand", 2.5, 1.0);  // a sand lens inside the clay
  const double inf = std::numeric_limits<double>::infinity();
  layers.specifySlice("bedrock", 5.0, inf);  // from 5 m down, open-ended
  std::printf("  height map after four writes:\n");
  for (const HeightSlice& s : layers.GetSlices()) {
    std::printf("    %-8s from %5.2f m to %5.2f m  (%.2f m)\n", s.type.c_str(), s.pos,
                s.pos + s.size, s.size);
  }
  for (const HeightSlice& s : layers.SlicesIn(2.0, 1.0)) std::cout << "  between 2 m and 3 m: " << s << "\n";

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
