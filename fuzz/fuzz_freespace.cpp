// Free-space writes against a painted reference: every write paints its
// range of cells with its type, and the map must then hold exactly the
// maximal runs of equal type of the painted cells (slices in order, no
// overlap, no touching neighbours of the same type, unpainted cells in no
// slice). Both maps are checked: the integer map on a window that may sit
// anywhere on the 64-bit axis, the height map on exactly representable
// positions. A second mode writes arbitrary values (zero and negative
// sizes, NaN, infinities, ends beyond the axis): a write either completes
// with the slices in order or is refused with KelExpRange and changes
// nothing.
#include <FuzzInput.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/datastruct/StringBase.h>
#include <kellib/freespace/FreeSpace.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using kellib_fuzz::Check;
using kellib_fuzz::FuzzInput;

constexpr int Cells = 192;
constexpr char Types[] = {'a', 'b', 'c', 'f'};

struct Run {
  std::int64_t pos, size;
  char type;
};

std::vector<Run> Runs(const std::vector<char>& paint) {
  std::vector<Run> runs;
  for (int i = 0; i < Cells;) {
    if (paint[i] == 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < Cells && paint[j] == paint[i]) ++j;
    runs.push_back({i, j - i, paint[i]});
    i = j;
  }
  return runs;
}

void PaintedIntegerMap(FuzzInput& in) {
  // The window starts anywhere, up to the last cells of the axis.
  const std::int64_t base =
      in.Byte() % 2 == 0 ? 0 : in.Int(std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max() - Cells);
  KelLib::IntFreeSpaceMap map;
  std::vector<char> paint(Cells, 0);
  for (int step = 0; step < 200 && !in.Empty(); ++step) {
    const auto pos = static_cast<int>(in.Int(0, Cells - 1));
    const auto size = static_cast<int>(in.Int(1, Cells - pos));
    const char type = Types[in.Byte() % 4];
    map.specifySlice(type, base + pos, size);
    for (int k = pos; k < pos + size; ++k) paint[k] = type;
    const std::vector<Run> expected = Runs(paint);
    const auto& slices = map.slices();
    Check(slices.Length() == expected.size(), "integer map: slice count");
    for (unsigned i = 0; i < slices.Length(); ++i) {
      Check(slices[i].pos == base + expected[i].pos, "integer map: slice position");
      Check(slices[i].size == expected[i].size, "integer map: slice size");
      Check(slices[i].type == expected[i].type, "integer map: slice type");
    }
  }
}

void PaintedHeightMap(FuzzInput& in) {
  // Positions are multiples of a power of two (exact sums), at the origin or
  // at survey heights; the tolerant comparisons then change nothing.
  const double unit = std::ldexp(1.0, static_cast<int>(in.Int(-8, 4)));
  const double base = in.Byte() % 2 == 0 ? 0.0 : 4096.0 * static_cast<double>(in.Int(-4, 4));
  KelLib::HeightFreeSpaceMap map;
  std::vector<char> paint(Cells, 0);
  for (int step = 0; step < 120 && !in.Empty(); ++step) {
    const auto pos = static_cast<int>(in.Int(0, Cells - 1));
    const auto size = static_cast<int>(in.Int(1, Cells - pos));
    const char type = Types[in.Byte() % 4];
    const char text[3] = {type, '1', '\0'};
    map.specifySlice(KelLib::StringBase<char>(text), base + pos * unit, size * unit);
    for (int k = pos; k < pos + size; ++k) paint[k] = type;
    const std::vector<Run> expected = Runs(paint);
    const auto& slices = map.slices();
    Check(slices.Length() == expected.size(), "height map: slice count");
    for (unsigned i = 0; i < slices.Length(); ++i) {
      Check(slices[i].pos == base + static_cast<double>(expected[i].pos) * unit,
            "height map: slice position");
      Check(slices[i].size == static_cast<double>(expected[i].size) * unit,
            "height map: slice size");
      Check(slices[i].type.View() == std::string_view(std::string{expected[i].type, '1'}),
            "height map: slice type");
    }
  }
}

template <class Map, class Pos>
bool SameSlices(const Map& a, const Map& b) {
  if (a.slices().Length() != b.slices().Length()) return false;
  for (unsigned i = 0; i < a.slices().Length(); ++i) {
    const auto& s = a.slices()[i];
    const auto& t = b.slices()[i];
    // Bitwise for heights: "unchanged" means unchanged.
    if (!(s.type == t.type)) return false;
    if constexpr (std::is_same_v<Pos, double>) {
      if (std::memcmp(&s.pos, &t.pos, sizeof s.pos) != 0) return false;
      if (std::memcmp(&s.size, &t.size, sizeof s.size) != 0) return false;
    } else {
      if (s.pos != t.pos || s.size != t.size) return false;
    }
  }
  return true;
}

void ArbitraryWrites(FuzzInput& in) {
  KelLib::IntFreeSpaceMap ints;
  KelLib::HeightFreeSpaceMap heights;
  for (int step = 0; step < 100 && !in.Empty(); ++step) {
    const char type = Types[in.Byte() % 4];
    if (in.Byte() % 2 == 0) {
      std::int64_t pos, size;
      if (in.Byte() % 2 == 0) {
        pos = in.Int(-64, 64);
        size = in.Int(-2, 64);
      } else {
        pos = in.Int(std::numeric_limits<std::int64_t>::min(),
                     std::numeric_limits<std::int64_t>::max());
        size = in.Int(std::numeric_limits<std::int64_t>::min(),
                      std::numeric_limits<std::int64_t>::max());
      }
      const KelLib::IntFreeSpaceMap before(ints);
      try {
        ints.specifySlice(type, pos, size);
      } catch (const KelLib::KelExpRange&) {
        Check(SameSlices<KelLib::IntFreeSpaceMap, std::int64_t>(ints, before),
              "integer map: a refused write changed the map");
      }
      const auto& s = ints.slices();
      for (unsigned i = 0; i + 1 < s.Length(); ++i)
        Check(s[i].pos <= s[i + 1].pos, "integer map: slices out of order");
    } else {
      const double pos = in.Coordinate();
      const double size = in.Byte() % 2 == 0 ? std::fabs(in.Coordinate()) : in.Coordinate();
      const char text[2] = {type, '\0'};
      const KelLib::HeightFreeSpaceMap before(heights);
      try {
        heights.specifySlice(KelLib::StringBase<char>(text), pos, size);
      } catch (const KelLib::KelExpRange&) {
        Check(SameSlices<KelLib::HeightFreeSpaceMap, double>(heights, before),
              "height map: a refused write changed the map");
      }
      const auto& s = heights.slices();
      // Infinite positions and sizes are accepted ("from here upward"); a
      // not-a-number position, size or end never is.
      for (unsigned i = 0; i < s.Length(); ++i)
        Check(!std::isnan(s[i].pos) && !std::isnan(s[i].size) && !std::isnan(s[i].pos + s[i].size) &&
                  s[i].size >= 0,
              "height map: a slice with a not-a-number position, size or end");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  switch (in.Byte() % 3) {
    case 0:
      PaintedIntegerMap(in);
      break;
    case 1:
      PaintedHeightMap(in);
      break;
    default:
      ArbitraryWrites(in);
      break;
  }
  return 0;
}
