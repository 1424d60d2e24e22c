#pragma once
// Keys along space-filling curves through a 65536 x 65536 grid, and the
// sort that orders items by them: what puts near boxes next to each other
// in the packed tree and near shapes next to each other in memory.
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

// Position of cell (x, y) on the Morton (Z) curve: cheaper than Hilbert's,
// a little less local.
inline std::uint32_t MortonKey(std::uint32_t x, std::uint32_t y) noexcept {
  const auto spread = [](std::uint32_t v) {
    v = (v | (v << 8)) & 0x00ff00ffu;
    v = (v | (v << 4)) & 0x0f0f0f0fu;
    v = (v | (v << 2)) & 0x33333333u;
    v = (v | (v << 1)) & 0x55555555u;
    return v;
  };
  return spread(x) | (spread(y) << 1);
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
