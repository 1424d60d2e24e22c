// The height bands behind the prepared polyline's point-in-polygon test: a
// stab must hand out every segment whose range holds the height, and none
// twice (a twice-counted segment flips the winding parity). Ranges short
// and tall, level ones, ranges ending exactly on band edges, all at one
// height, not finite, at the origin and at grid northings.
#include <kellib/index/HeightBands.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

using Range = std::pair<double, double>;

// Builds bands that store each range's own index, so a stab reports indices that can be tallied
// per range. A failing ASSERT ends only this helper, and the calling test goes on with its next
// case.
void ExpectStabsExact(const std::vector<Range>& ranges, const std::vector<double>& heights) {
  KelLib::HeightBands<unsigned> bands;
  bands.Build(
      static_cast<unsigned>(ranges.size()), [&](unsigned i) { return ranges[i]; },
      [](unsigned i) { return i; });
  // Ranges with an infinite or not-a-number end are expected in Loose(), in ascending index order,
  // since the vectors are compared element by element.
  std::vector<unsigned> loose;
  for (unsigned i = 0; i < ranges.size(); ++i)
    if (!(std::isfinite(ranges[i].first) && std::isfinite(ranges[i].second))) loose.push_back(i);
  EXPECT_EQ(loose, bands.Loose());
  for (const double y : heights) {
    SCOPED_TRACE(testing::Message() << "y " << y);
    std::vector<int> seen(ranges.size(), 0);
    bands.Stab(y, [&](unsigned i) { ++seen[i]; });
    for (unsigned i = 0; i < ranges.size(); ++i) {
      // This limit holds for ranges that do not contain y as well: a stab may hand out such a
      // range once, but not twice.
      ASSERT_LE(seen[i], 1) << "segment " << i << " handed out twice";
      // Both ends belong to the range, so a level range holds exactly its own height. A
      // not-a-number end makes this false, but an infinite one can make it true, hence the finite
      // check below.
      const bool holds = ranges[i].first <= y && y <= ranges[i].second;
      if (holds && std::isfinite(ranges[i].first) && std::isfinite(ranges[i].second)) {
        ASSERT_EQ(1, seen[i]) << "segment " << i << " [" << ranges[i].first << ", "
                              << ranges[i].second << "] missed";
      }
    }
  }
}

TEST(HeightBands, StabsHandOutEveryHoldingRangeOnce) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const double at : {0.0, 5432109.876}) {
    SCOPED_TRACE(testing::Message() << "at " << at);
    std::mt19937 rng(at == 0 ? 3u : 4u);
    std::uniform_real_distribution<double> low(at, at + 100.0), shortH(0.0, 0.5),
        tallH(0.0, 60.0), u(0.0, 1.0);
    std::vector<Range> ranges;
    for (int k = 0; k < 600; ++k) {
      const double lo = low(rng);
      const double kind = u(rng);
      // About 70% short, 20% up to 60 tall and 10% level, with both ends equal.
      const double h = kind < 0.7 ? shortH(rng) : kind < 0.9 ? tallH(rng) : 0.0;
      ranges.push_back({lo, lo + h});
    }
    // These two become indices 600 and 601, the expected loose list.
    ranges.push_back({at + 10.0, inf});
    ranges.push_back({std::nan(""), at + 5.0});
    std::vector<double> heights;
    // Stabs at each end and at the adjacent double just outside it, where an error at a band edge
    // would show. The two ranges that are not finite also add infinity and not-a-number as
    // heights.
    for (const Range& r : ranges) {
      heights.push_back(r.first);
      heights.push_back(r.second);
      heights.push_back(std::nextafter(r.first, -inf));
      heights.push_back(std::nextafter(r.second, inf));
    }
    // From 10 below the lowest possible start to 10 above the highest.
    for (int k = 0; k < 300; ++k) heights.push_back(at - 10.0 + 120.0 * u(rng));
    ExpectStabsExact(ranges, heights);
  }
}

TEST(HeightBands, DegenerateLayouts) {
  struct Case {
    const char* what;
    std::vector<Range> ranges;
  };
  // Large, yet the span from -big to big, 2e300, is still a finite double.
  const double big = 1e300;
  const Case cases[] = {
      {"none", {}},
      {"one level range", {{2.0, 2.0}}},
      {"all at one height", {{1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}}},
      {"one tall over many short", {{0.0, 100.0}, {1.0, 1.1}, {50.0, 50.2}, {99.0, 99.5}}},
      {"only ranges that are not finite", {{-std::numeric_limits<double>::infinity(), 0.0}}},
      {"near the ends of the double range", {{-big, big}, {0.0, 1.0}, {big, big}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With the tall range over short ones, 50.1 must give ranges 0 and 2, and 99.2 ranges 0 and 3.
    std::vector<double> heights = {-1.0, 0.0, 0.5, 1.0, 1.05, 2.0, 50.1, 99.2, 100.0, big};
    for (const Range& r : c.ranges) heights.insert(heights.end(), {r.first, r.second});
    ExpectStabsExact(c.ranges, heights);
  }
}

}  // namespace
