#pragma once
// Keys along the Hilbert curve through a 65536 x 65536 grid, and the radix
// sort that orders items by such keys (or any 32-bit key): what puts near
// boxes next to each other in the packed tree.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace KelLib {

// The grid cell (0 ... 65535) of a coordinate already scaled to the grid;
// values below it (and not-a-number) go to 0, values beyond it to 65535.
inline std::uint32_t GridCell(double scaled) noexcept {
  if (!(scaled > 0)) return 0;
  if (scaled >= 65535.0) return 65535;
  return static_cast<std::uint32_t>(scaled);
}

// Position of cell (x, y) on the Hilbert curve.
inline std::uint32_t HilbertKey(std::uint32_t x, std::uint32_t y) noexcept {
  std::uint64_t d = 0;
  for (std::uint32_t s = 1u << 15; s > 0; s >>= 1) {
    const std::uint32_t rx = (x & s) ? 1 : 0;
    const std::uint32_t ry = (y & s) ? 1 : 0;
    d += std::uint64_t{s} * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = 65535 - x;
        y = 65535 - y;
      }
      std::swap(x, y);
    }
  }
  return static_cast<std::uint32_t>(d);
}

// Items keyed as (curve key << 32 | item): a stable LSD radix sort by the
// key, eight bits at a time, so equal keys stay in item order.
inline void SortByUpperHalf(std::vector<std::uint64_t>& keyed) {
  std::vector<std::uint64_t> tmp(keyed.size());
  for (int shift = 32; shift < 64; shift += 8) {
    std::size_t count[257] = {};
    for (std::uint64_t x : keyed) ++count[((x >> shift) & 0xff) + 1];
    for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
    for (std::uint64_t x : keyed) tmp[count[(x >> shift) & 0xff]++] = x;
    keyed.swap(tmp);
  }
}

}  // namespace KelLib
