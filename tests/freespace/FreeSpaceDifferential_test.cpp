// The map against a plain reference: the write algorithm transcribed as a
// scan from the first slice over a std::vector, with no search, no planning
// and no bookkeeping. Random seeded scenarios must give bit-identical slices
// after every write, in both maps.
#include <kellib/freespace/FreeSpace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using KelLib::DoCompare;
using KelLib::StringBase;

template <class PosT, class TypeT>
struct RefSlice {
  PosT size;
  PosT pos;
  TypeT type;
};

template <class PosT>
bool RefEq(PosT a, PosT b) {
  if constexpr (std::is_same_v<PosT, double>)
    return DoCompare<double>(a, b);
  else
    return a == b;
}

// The scan, as written: every case in order, one slice at a time.
template <class PosT, class TypeT>
class ReferenceMap {
 public:
  using S = RefSlice<PosT, TypeT>;
  std::vector<S> slices;

  void specifySlice(const TypeT& type, PosT pos, PosT size) {
    std::size_t i = 0;
    FirstStage(type, pos, size, i);
    pos = slices[i].pos;
    size = slices[i].size;
    if (i > 0 && RefEq(slices[i - 1].pos + slices[i - 1].size, pos) && slices[i - 1].type == type) {
      slices.erase(slices.begin() + static_cast<std::ptrdiff_t>(i));
      slices[i - 1].size += size;
      --i;
    }
    if (i + 1 < slices.size() && RefEq(slices[i + 1].pos, pos + size) &&
        slices[i + 1].type == type) {
      slices[i].size += slices[i + 1].size;
      slices.erase(slices.begin() + static_cast<std::ptrdiff_t>(i + 1));
    }
  }

 private:
  void Insert(std::size_t at, const TypeT& type, PosT pos, PosT size) {
    slices.insert(slices.begin() + static_cast<std::ptrdiff_t>(at), S{size, pos, type});
  }

  void FirstStage(const TypeT& type, PosT& pos, PosT& size, std::size_t& i) {
    const PosT end = pos + size;
    for (i = 0; i < slices.size(); ++i) {
      S& s = slices[i];
      const PosT send = s.pos + s.size;
      if (RefEq(pos, s.pos)) {
        if (RefEq(size, s.size)) {
          if (!(s.type == type)) s.type = type;
          return;
        }
        if (end <= send) {
          if (s.type == type) return;
          s.size = send - end;
          s.pos = end;
          Insert(i, type, pos, size);
          return;
        }
        slices.erase(slices.begin() + static_cast<std::ptrdiff_t>(i));
        --i;
        continue;
      }
      if (!(end > s.pos) && (RefEq(end, s.pos) || s.pos > end)) {
        Insert(i, type, pos, size);
        return;
      }
      if (pos < s.pos) {
        if (end < send) {
          if (s.type == type) {
            s.size = send - pos;
            s.pos = pos;
            return;
          }
          s.size = send - end;
          s.pos = end;
          Insert(i, type, pos, size);
          return;
        }
        if (RefEq(end, send)) {
          slices.erase(slices.begin() + static_cast<std::ptrdiff_t>(i));
          Insert(i, type, pos, size);
          return;
        }
        slices.erase(slices.begin() + static_cast<std::ptrdiff_t>(i));
        --i;
        continue;
      }
      if (pos >= send || pos <= s.pos) continue;
      if (RefEq(end, send)) {
        if (s.type == type) return;
        s.size = pos - s.pos;
        Insert(i + 1, type, pos, size);
        ++i;
        return;
      }
      if (end < send) {
        if (s.type == type) return;
        const TypeT oldType = s.type;
        const PosT spos = s.pos;
        Insert(i, oldType, spos, pos - spos);
        slices[i + 1].size = send - end;
        slices[i + 1].pos = end;
        Insert(i + 1, type, pos, size);
        ++i;
        return;
      }
      if (s.type == type) {
        size = size + (pos - s.pos);
        pos = s.pos;
        slices.erase(slices.begin() + static_cast<std::ptrdiff_t>(i));
        --i;
        continue;
      }
      s.size = pos - s.pos;
    }
    Insert(slices.size(), type, pos, size);
    i = slices.size() - 1;
  }
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(std::int64_t a, std::int64_t b) { return a == b; }

std::string TypeText(char c) { return std::string(1, c); }
std::string TypeText(const StringBase<char>& s) { return std::string(s.View()); }

template <class Map, class Ref>
::testing::AssertionResult SameSlices(const Map& map, const Ref& ref) {
  const auto& got = map.slices();
  if (got.Length() != ref.slices.size())
    return ::testing::AssertionFailure()
           << "map has " << got.Length() << " slices, reference " << ref.slices.size();
  for (unsigned k = 0; k < got.Length(); ++k) {
    const auto& a = got[k];
    const auto& b = ref.slices[k];
    if (!SameBits(a.pos, b.pos) || !SameBits(a.size, b.size) || !(a.type == b.type))
      return ::testing::AssertionFailure()
             << "slice " << k << ": map (" << TypeText(a.type) << ", " << a.pos << ", " << a.size
             << "), reference (" << TypeText(b.type) << ", " << b.pos << ", " << b.size << ")";
  }
  return ::testing::AssertionSuccess();
}

// Disorder between neighbours, which only the height map has (rounding and
// tolerant comparisons): overlaps, where a slice ends after the next one
// starts, and the rarer pairs where the next slice also ends earlier or
// starts earlier. Counted to show that the scenarios reach both, not only
// well-ordered maps.
struct Disorder {
  unsigned overlaps = 0;
  unsigned endsOrStartsDecrease = 0;
};

template <class Map>
Disorder Measure(const Map& map) {
  Disorder d;
  const auto& s = map.slices();
  for (unsigned k = 0; k + 1 < s.Length(); ++k) {
    const auto endK = s[k].pos + s[k].size;
    const auto endNext = s[k + 1].pos + s[k + 1].size;
    if (!(endK <= s[k + 1].pos)) ++d.overlaps;
    if (!(s[k].pos <= s[k + 1].pos && endK <= endNext)) ++d.endsOrStartsDecrease;
  }
  return d;
}

// ---------------------------------------------------------------------------

TEST(FreeSpaceDifferential, IntegerMapMatchesTheScanFromTheFirstSlice) {
  const char types[] = {'a', 'b', 'c'};
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Small grids make touching, equal and overlapping ranges common.
    const int grid = 5 + static_cast<int>(rng() % 60);
    KelLib::IntFreeSpaceMap map;
    ReferenceMap<std::int64_t, char> ref;
    for (int step = 0; step < 80; ++step) {
      const char type = types[rng() % 3];
      const std::int64_t pos = static_cast<std::int64_t>(rng() % grid) - grid / 4;
      std::int64_t size;
      switch (rng() % 6) {
        case 0: size = 0; break;
        case 1: size = 1; break;
        case 2: size = static_cast<std::int64_t>(rng() % (grid * 2)); break;
        default: size = static_cast<std::int64_t>(rng() % 8); break;
      }
      map.specifySlice(type, pos, size);
      ref.specifySlice(type, pos, size);
      ASSERT_TRUE(SameSlices(map, ref)) << "after step " << step << ": (" << type << ", " << pos
                                        << ", " << size << ")";
      // Exact arithmetic keeps neighbours apart and in order.
      const Disorder d = Measure(map);
      ASSERT_EQ(d.overlaps, 0u);
      ASSERT_EQ(d.endsOrStartsDecrease, 0u);
    }
  }
}

// Positions from a coarse grid of decimals that doubles cannot hold exactly,
// at a scale of the scenario, moved by a few ulps, plus values around 0 where
// DoCompare switches from a relative to an absolute test.
double HeightValue(std::mt19937& rng, const std::vector<double>& seen, double scale) {
  double v;
  switch (rng() % 8) {
    case 0: v = 0.0; break;
    case 1: {
      const double tiny[] = {1e-16, -1e-16, 5e-16, 9.9e-16, 1e-15, 2e-15, -7e-16, 1e-20};
      v = tiny[rng() % 8];
      break;
    }
    case 2:
    case 3:
      if (!seen.empty()) {
        v = seen[rng() % seen.size()];
        break;
      }
      [[fallthrough]];
    default: v = (0.1 * static_cast<double>(rng() % 40) - 1.0) * scale; break;
  }
  const int ulps = static_cast<int>(rng() % 9) - 4;
  for (int k = 0; k < ulps; ++k) v = std::nextafter(v, 1e300);
  for (int k = 0; k > ulps; --k) v = std::nextafter(v, -1e300);
  return v;
}

TEST(FreeSpaceDifferential, HeightMapMatchesTheScanFromTheFirstSlice) {
  const StringBase<char> types[] = {StringBase<char>("L2"), StringBase<char>("M0"),
                                    StringBase<char>("S1")};
  unsigned withOverlaps = 0, withDecrease = 0;
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const double scales[] = {1.0, 1e-14, 1e6, 3e-300};
    const double scale = scales[seed % 4];
    KelLib::HeightFreeSpaceMap map;
    ReferenceMap<double, StringBase<char>> ref;
    std::vector<double> seen;  // starts and ends already written
    bool overlapped = false, decreased = false;
    for (int step = 0; step < 80; ++step) {
      const StringBase<char>& type = types[rng() % 3];
      const double pos = HeightValue(rng, seen, scale);
      double size;
      if (rng() % 3 == 0) {
        size = std::fabs(HeightValue(rng, seen, scale) - pos);  // ends on or near a known value
      } else {
        size = std::fabs(HeightValue(rng, seen, scale)) * (rng() % 2 == 0 ? 1.0 : 0.25);
      }
      if (rng() % 7 == 0) size = 0.0;
      seen.push_back(pos);
      seen.push_back(pos + size);
      map.specifySlice(type, pos, size);
      ref.specifySlice(type, pos, size);
      ASSERT_TRUE(SameSlices(map, ref)) << "after step " << step << ": pos " << pos << " size "
                                        << size;
      const Disorder d = Measure(map);
      overlapped = overlapped || d.overlaps > 0;
      decreased = decreased || d.endsOrStartsDecrease > 0;
    }
    withOverlaps += overlapped ? 1 : 0;
    withDecrease += decreased ? 1 : 0;
  }
  // The unordered stretches must really be exercised; this is a property of
  // the generated data, checked so that a change to the generator cannot
  // silently drop them.
  EXPECT_GT(withOverlaps, 0u);
  EXPECT_GT(withDecrease, 0u);
  std::printf("scenarios with overlaps: %u, with decreasing starts or ends: %u of 400\n",
              withOverlaps, withDecrease);
}

// Long maps: many slices, so the search has a real depth, with ranges written
// across many slices at once.
TEST(FreeSpaceDifferential, LargeMapsWithWideOverwrites) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    KelLib::IntFreeSpaceMap imap;
    ReferenceMap<std::int64_t, char> iref;
    KelLib::HeightFreeSpaceMap hmap;
    ReferenceMap<double, StringBase<char>> href;
    const StringBase<char> h[] = {StringBase<char>("x"), StringBase<char>("y")};
    for (int step = 0; step < 600; ++step) {
      const char t = "xy"[rng() % 2];
      const std::int64_t pos = static_cast<std::int64_t>(rng() % 5000);
      const std::int64_t size = rng() % 10 == 0 ? static_cast<std::int64_t>(rng() % 400)
                                                : static_cast<std::int64_t>(rng() % 6);
      imap.specifySlice(t, pos, size);
      iref.specifySlice(t, pos, size);
      ASSERT_TRUE(SameSlices(imap, iref)) << "integer step " << step;
      const double hpos = static_cast<double>(pos) * 0.3;
      const double hsize = static_cast<double>(size) * 0.3;
      hmap.specifySlice(h[t == 'x' ? 0 : 1], hpos, hsize);
      href.specifySlice(h[t == 'x' ? 0 : 1], hpos, hsize);
      ASSERT_TRUE(SameSlices(hmap, href)) << "height step " << step;
    }
  }
}

// ---------------------------------------------------------------------------
// Maps large enough for several levels of storage nodes (a leaf holds 64
// slices, an inner node 32 children): writes inside one leaf, across leaf
// borders, joins across them, and wide overwrites that empty whole leaves
// and inner nodes. After every write the slices match the reference bit for
// bit and the storage passes its own check; the queries are compared with
// plain scans of the reference.

template <class PosT, class TypeT>
std::optional<RefSlice<PosT, TypeT>> RefTypeAt(const ReferenceMap<PosT, TypeT>& ref, PosT p) {
  for (const auto& s : ref.slices)
    if (s.pos <= p && p < s.pos + s.size) return s;
  return std::nullopt;
}

template <class PosT, class TypeT>
std::optional<RefSlice<PosT, TypeT>> RefFindFirst(const ReferenceMap<PosT, TypeT>& ref,
                                                  const TypeT& type, PosT minSize, PosT from) {
  for (const auto& s : ref.slices)
    if (s.type == type && s.size >= minSize && s.pos >= from) return s;
  return std::nullopt;
}

template <class Ref, class S>
bool SameSlice(const std::optional<Ref>& got, const std::optional<S>& want) {
  if (got.has_value() != want.has_value()) return false;
  return !got || (SameBits(got->pos, want->pos) && SameBits(got->size, want->size) &&
                  got->type == want->type);
}

template <class Map, class PosT, class TypeT>
void CheckQueries(const Map& map, const ReferenceMap<PosT, TypeT>& ref, std::mt19937& rng,
                  const TypeT* types, unsigned nTypes, PosT lo, PosT hi) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  auto at = [&] { return static_cast<PosT>(static_cast<double>(lo) + u(rng) * static_cast<double>(hi - lo)); };
  for (int q = 0; q < 20; ++q) {
    const PosT p = at();
    ASSERT_TRUE(SameSlice(map.TypeAt(p), RefTypeAt(ref, p))) << "TypeAt " << p;
    const TypeT& t = types[rng() % nTypes];
    const PosT minSize = static_cast<PosT>(rng() % 5);
    ASSERT_TRUE(SameSlice(map.FindFirst(t, minSize, p), RefFindFirst(ref, t, minSize, p)))
        << "FindFirst from " << p;
    const PosT size = static_cast<PosT>(rng() % 40);
    std::vector<RefSlice<PosT, TypeT>> want;
    for (const auto& s : ref.slices)
      if (s.pos < p + size && s.pos + s.size > p) want.push_back(s);
    const auto got = map.SlicesIn(p, size);
    ASSERT_EQ(got.Length(), want.size()) << "SlicesIn " << p << " " << size;
    unsigned k = 0;
    for (const auto s : got) {
      ASSERT_TRUE(SameBits(s.pos, want[k].pos) && s.type == want[k].type) << "SlicesIn slice " << k;
      ++k;
    }
    ASSERT_EQ(k, want.size());
  }
  for (unsigned t = 0; t < nTypes; ++t) {
    if constexpr (std::is_same_v<PosT, std::int64_t>) {
      std::uint64_t sum = 0;
      for (const auto& s : ref.slices)
        if (s.type == types[t]) sum += static_cast<std::uint64_t>(s.size);
      ASSERT_EQ(map.TotalSize(types[t]), sum);
    } else {
      long double sum = 0;
      for (const auto& s : ref.slices)
        if (s.type == types[t]) sum += s.size;
      // The map sums as a double-double: far closer than this bound, which
      // is the rounding a plain long double sum of a few thousand terms can
      // show.
      ASSERT_NEAR(map.TotalSize(types[t]), static_cast<double>(sum),
                  1e-15 * static_cast<double>(sum) + 1e-300);
    }
  }
}

template <class PosT, class TypeT, class MakePos>
void RunAcrossNodeBorders(std::uint32_t seed, const TypeT* types, MakePos toPos) {
  std::mt19937 rng(seed);
  KelLib::FreeSpaceT<PosT, TypeT> map;
  ReferenceMap<PosT, TypeT> ref;
  auto write = [&](const TypeT& t, std::int64_t p, std::int64_t size) {
    map.specifySlice(t, toPos(p), toPos(size));
    ref.specifySlice(t, toPos(p), toPos(size));
  };
  // In order, with a gap now and then: full leaves, as a store filling up.
  const std::int64_t n = 3000 + static_cast<std::int64_t>(rng() % 3000);
  std::int64_t at = 0;
  for (std::int64_t k = 0; k < n; ++k) {
    const std::int64_t size = 1 + static_cast<std::int64_t>(rng() % 4);
    write(types[k % 3], at, size);
    at += size + (rng() % 17 == 0 ? 2 : 0);
  }
  ASSERT_TRUE(SameSlices(map, ref));
  ASSERT_STREQ(map.CheckStorage(), "");
  for (int step = 0; step < 1200; ++step) {
    const TypeT& t = types[rng() % 3];
    std::int64_t p = static_cast<std::int64_t>(rng() % static_cast<std::uint32_t>(at + 20)) - 10;
    std::int64_t size;
    switch (rng() % 8) {
      case 0: size = 0; break;
      case 1: size = 1 + static_cast<std::int64_t>(rng() % 3); break;           // inside a slice
      case 2: size = static_cast<std::int64_t>(rng() % 400); break;             // across leaves
      case 3: size = static_cast<std::int64_t>(rng() % 4000); break;            // whole subtrees
      case 4: {                                                                 // a slice exactly
        const auto& s = ref.slices[rng() % ref.slices.size()];
        p = static_cast<std::int64_t>(std::llround(static_cast<double>(s.pos) / static_cast<double>(toPos(1))));
        size = static_cast<std::int64_t>(std::llround(static_cast<double>(s.size) / static_cast<double>(toPos(1))));
        break;
      }
      default: size = static_cast<std::int64_t>(rng() % 12); break;
    }
    write(t, p, size);
    ASSERT_TRUE(SameSlices(map, ref)) << "step " << step;
    ASSERT_STREQ(map.CheckStorage(), "") << "step " << step;
    if (step % 40 == 0) {
      CheckQueries(map, ref, rng, types, 3, toPos(-10), toPos(at + 10));
      if (::testing::Test::HasFatalFailure()) return;
    }
    // Now and then the map shrinks to a few slices and grows again, so that
    // levels come and go.
    if (step % 300 == 299) {
      write(t, -5, at + 10);
      ASSERT_TRUE(SameSlices(map, ref));
      ASSERT_STREQ(map.CheckStorage(), "");
      for (std::int64_t k = 0; k < 3000; ++k) write(types[k % 3], k * 3 + 1, 2);
      ASSERT_TRUE(SameSlices(map, ref));
      ASSERT_STREQ(map.CheckStorage(), "");
    }
  }
}

TEST(FreeSpaceDifferential, IntegerMapAcrossNodeBorders) {
  const char types[] = {'a', 'b', 'c'};
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RunAcrossNodeBorders<std::int64_t, char>(seed, types, [](std::int64_t v) { return v; });
    if (HasFatalFailure()) return;
  }
}

TEST(FreeSpaceDifferential, HeightMapAcrossNodeBorders) {
  const StringBase<char> types[] = {StringBase<char>("L2"), StringBase<char>("M0"),
                                    StringBase<char>("S1")};
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Decimal steps that doubles cannot hold, at a survey-grid height.
    RunAcrossNodeBorders<double, StringBase<char>>(
        seed, types, [](std::int64_t v) { return 0.1 * static_cast<double>(v); });
    if (HasFatalFailure()) return;
  }
}

// Infinite positions and sizes, mixed with finite ones. A write the map
// accepts gives the reference's slices bit for bit; a write it refuses
// leaves it unchanged, and the reference shows why: its result holds a
// not-a-number position, size or end.
TEST(FreeSpaceDifferential, HeightMapWithInfinities) {
  const double inf = std::numeric_limits<double>::infinity();
  const StringBase<char> types[] = {StringBase<char>("A"), StringBase<char>("B")};
  unsigned accepted = 0, refused = 0, infiniteKept = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    KelLib::HeightFreeSpaceMap map;
    ReferenceMap<double, StringBase<char>> ref;
    for (int step = 0; step < 30; ++step) {
      const StringBase<char>& t = types[rng() % 2];
      const double finite[] = {0, 5, 6, 100, -3, 1};
      double pos = finite[rng() % 6];
      double size = finite[rng() % 4];
      switch (rng() % 6) {
        case 0: pos = -inf; break;
        case 1: pos = inf; break;
        case 2:
        case 3: size = inf; break;
        default: break;
      }
      ReferenceMap<double, StringBase<char>> trial = ref;
      trial.specifySlice(t, pos, size);
      bool threw = false;
      try {
        map.specifySlice(t, pos, size);
      } catch (const KelLib::KelExpRange&) {
        threw = true;
      }
      if (threw) {
        ++refused;
        ASSERT_TRUE(SameSlices(map, ref)) << "refused write changed the map";
        bool nan = false;
        for (const auto& s : trial.slices)
          nan = nan || std::isnan(s.pos) || std::isnan(s.size) || std::isnan(s.pos + s.size);
        ASSERT_TRUE(nan) << "refused (" << pos << ", " << size << ") though the steps give no NaN";
      } else {
        ++accepted;
        ref = trial;
        ASSERT_TRUE(SameSlices(map, ref)) << "step " << step << ": (" << pos << ", " << size << ")";
        ASSERT_STREQ(map.CheckStorage(), "");
      }
    }
    for (const auto& s : ref.slices) infiniteKept += std::isinf(s.size) || std::isinf(s.pos) ? 1 : 0;
  }
  EXPECT_GT(accepted, 0u);
  EXPECT_GT(refused, 0u);
  EXPECT_GT(infiniteKept, 0u);
}

// The queries on height maps with ulp-level disorder between neighbours (the
// scenarios of HeightMapMatchesTheScanFromTheFirstSlice), asked at the starts
// and ends already written, where the disorder is.
TEST(FreeSpaceDifferential, HeightQueriesAtDisorderedBorders) {
  const StringBase<char> types[] = {StringBase<char>("L2"), StringBase<char>("M0"),
                                    StringBase<char>("S1")};
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const double scales[] = {1.0, 1e-14, 1e6, 3e-300};
    const double scale = scales[seed % 4];
    KelLib::HeightFreeSpaceMap map;
    ReferenceMap<double, StringBase<char>> ref;
    std::vector<double> seen;
    for (int step = 0; step < 80; ++step) {
      const StringBase<char>& type = types[rng() % 3];
      const double pos = HeightValue(rng, seen, scale);
      double size = rng() % 3 == 0 ? std::fabs(HeightValue(rng, seen, scale) - pos)
                                   : std::fabs(HeightValue(rng, seen, scale));
      if (rng() % 7 == 0) size = 0.0;
      seen.push_back(pos);
      seen.push_back(pos + size);
      map.specifySlice(type, pos, size);
      ref.specifySlice(type, pos, size);
      ASSERT_TRUE(SameSlices(map, ref));
      for (int q = 0; q < 4; ++q) {
        const double p = seen[rng() % seen.size()];
        ASSERT_TRUE(SameSlice(map.TypeAt(p), RefTypeAt(ref, p))) << "TypeAt " << p;
        const StringBase<char>& t = types[rng() % 3];
        ASSERT_TRUE(SameSlice(map.FindFirst(t, 0.0, p), RefFindFirst(ref, t, 0.0, p)));
        const double q2 = seen[rng() % seen.size()];
        const double lo = std::min(p, q2), len = std::fabs(q2 - p);
        unsigned want = 0;
        for (const auto& sl : ref.slices)
          if (sl.pos < lo + len && sl.pos + sl.size > lo) ++want;
        ASSERT_EQ(map.SlicesIn(lo, len).Length(), want) << "SlicesIn " << lo << " " << len;
      }
    }
  }
}

}  // namespace
