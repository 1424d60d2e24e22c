// Douglas-Peucker thinning of polyarcs: the bound holds for every dropped
// vertex, arcs stay exact, and the kept vertices are the chain's own.
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/Kel/KelExceptions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using KelLib::Point3d;
using KelLib::PolyArc;

const Point3d kGrid(512345.678, 5432109.876, 0.0);

struct Vertex {
  Point3d p;
  double curvature;  // of the segment that starts here
};

PolyArc Make(const std::vector<Vertex>& vs, const Point3d& at = {}) {
  PolyArc c;
  for (std::size_t i = 0; i < vs.size(); ++i)
    c.Append(vs[i].p + at, i == 0 ? 0.0 : vs[i - 1].curvature, false);
  return c;
}

struct Case {
  const char* name;
  std::vector<Vertex> in;
  double maxDeviation;
  std::vector<Vertex> out;
};

TEST(PolyArcMaxDeviation, SmallCases) {
  const std::vector<Vertex> wiggle{{{0, 0, 0}, 0}, {{1, 0, 0}, 0}, {{2, 0.01, 0}, 0}, {{3, 0, 0}, 0}, {{4, 0, 0}, 0}};
  const Case cases[] = {
      {"wiggle within the bound", wiggle, 0.1, {{{0, 0, 0}, 0}, {{4, 0, 0}, 0}}},
      {"wiggle beyond the bound", wiggle, 0.005, {{{0, 0, 0}, 0}, {{2, 0.01, 0}, 0}, {{4, 0, 0}, 0}}},
      {"collinear vertices go at bound 0", {{{0, 0, 0}, 0}, {{1, 0, 0}, 0}, {{2, 0, 0}, 0}}, 0.0,
       {{{0, 0, 0}, 0}, {{2, 0, 0}, 0}}},
      // A turn-back: the far vertex lies 2 beyond the chord's end.
      {"turning back", {{{0, 0, 0}, 0}, {{3, 0, 0}, 0}, {{1, 0, 0}, 0}}, 1.0,
       {{{0, 0, 0}, 0}, {{3, 0, 0}, 0}, {{1, 0, 0}, 0}}},
      // The arc and its ends stay; the straight runs either side are thinned.
      {"arc kept whole",
       {{{0, 0, 0}, 0}, {{1, 0.001, 0}, 0}, {{2, 0, 0}, 0.5}, {{4, 0, 0}, 0}, {{5, 0.001, 0}, 0}, {{6, 0, 0}, 0}},
       0.01,
       {{{0, 0, 0}, 0}, {{2, 0, 0}, 0.5}, {{4, 0, 0}, 0}, {{6, 0, 0}, 0}}},
      // Heights do not count; kept vertices keep theirs.
      {"plan only", {{{0, 0, 0}, 0}, {{1, 0, 7}, 0}, {{2, 1, 3}, 0}, {{3, 0, 1}, 0}}, 0.5,
       {{{0, 0, 0}, 0}, {{2, 1, 3}, 0}, {{3, 0, 1}, 0}}},
      // A closed square with midpoints: the corners stay, the ring stays closed.
      {"closed ring",
       {{{0, 0, 0}, 0}, {{5, 0, 0}, 0}, {{10, 0, 0}, 0}, {{10, 5, 0}, 0}, {{10, 10, 0}, 0}, {{0, 10, 0}, 0},
        {{0, 0, 0}, 0}},
       0.1,
       {{{0, 0, 0}, 0}, {{10, 0, 0}, 0}, {{10, 10, 0}, 0}, {{0, 10, 0}, 0}, {{0, 0, 0}, 0}}},
      {"two vertices", {{{0, 0, 0}, 0.3}, {{1, 0, 0}, 0}}, 10.0, {{{0, 0, 0}, 0.3}, {{1, 0, 0}, 0}}},
  };
  for (const auto& c : cases) {
    for (const Point3d& at : {Point3d(), kGrid}) {
      SCOPED_TRACE(std::string(c.name) + (at.X == 0 ? "" : " at grid coordinates"));
      PolyArc chain = Make(c.in, at);
      const PolyArc want = Make(c.out, at);
      EXPECT_EQ(chain.SimplifyMaxDeviation(c.maxDeviation), static_cast<int>(want.Length()));
      ASSERT_EQ(chain.Length(), want.Length());
      for (unsigned i = 0; i < want.Length(); ++i) {
        EXPECT_EQ(chain[i].X, want[i].X) << i;
        EXPECT_EQ(chain[i].Y, want[i].Y) << i;
        EXPECT_EQ(chain[i].Z, want[i].Z) << i;
        if (i + 1 < want.Length()) {
          EXPECT_EQ(chain.CurvatureAt(i), want.CurvatureAt(i)) << i;
        }
      }
    }
  }
}

// Noisy survey lines with arcs: every input vertex ends within the bound of
// the result (measured along its true arcs), the result's vertices are input
// vertices in order, and every arc of the input is in the result unchanged.
TEST(PolyArcMaxDeviation, BoundHoldsOnNoisyChains) {
  std::uint64_t state = 12345;
  auto uniform = [&state]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<Vertex> vs;
    double x = 0, y = 0, heading = 0;
    for (int k = 0; k < 300; ++k) {
      const bool arc = uniform() < 0.05;
      vs.push_back({{x, y + 0.05 * (uniform() - 0.5), 0}, arc ? 2.0 * (uniform() - 0.5) : 0.0});
      heading += 0.2 * (uniform() - 0.5);
      x += std::cos(heading) * (0.5 + uniform()), y += std::sin(heading) * (0.5 + uniform());
    }
    const double bound = trial % 2 == 0 ? 0.02 : 0.3;
    for (const Point3d& at : {Point3d(), kGrid}) {
      SCOPED_TRACE("trial " + std::to_string(trial) + (at.X == 0 ? "" : " at grid coordinates"));
      const PolyArc input = Make(vs, at);
      PolyArc thinned = input;
      thinned.SimplifyMaxDeviation(bound);
      EXPECT_LT(thinned.Length(), input.Length());
      // The distance is computed at coordinates of up to 5.4e6, where one
      // rounding is about 1e-9; the bound itself is strict.
      for (unsigned i = 0; i < input.Length(); ++i) ASSERT_LE(thinned.Distance(input[i]), bound + 1e-8) << i;
      unsigned j = 0;
      for (unsigned i = 0; i < input.Length() && j < thinned.Length(); ++i)
        if (input[i].X == thinned[j].X && input[i].Y == thinned[j].Y) {
          if (i + 1 < input.Length() && input.IsBent(i)) {
            ASSERT_TRUE(j + 1 < thinned.Length());
            EXPECT_EQ(thinned.CurvatureAt(j), input.CurvatureAt(i));
            EXPECT_EQ(thinned[j + 1].X, input[i + 1].X);
          }
          ++j;
        }
      EXPECT_EQ(j, thinned.Length()) << "a result vertex is not an input vertex in order";
    }
  }
}

// A zig-zag of shrinking amplitude makes every farthest-vertex split peel
// one vertex off (quadratic: hours for this size). The thinning finishes,
// keeps every zig-zag vertex (each lies far from its neighbours' chord) and
// still bounds the noisy straight that follows.
TEST(PolyArcMaxDeviation, HostileZigZagStaysFastAndBounded) {
  constexpr int zigzag = 300000, noisy = 1000;
  PolyArc chain;
  for (int k = 0; k < zigzag; ++k)
    chain.Append(Point3d(k, (k % 2 ? 1 : -1) * double(zigzag - k), 0) + kGrid, 0.0, false);
  std::uint64_t state = 7;
  for (int k = 0; k < noisy; ++k) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double noise = 0.1 * (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5);
    chain.Append(Point3d(zigzag + 0.5 * k, noise, 0) + kGrid, 0.0, false);
  }
  const PolyArc input = chain;
  chain.SimplifyMaxDeviation(0.02);
  ASSERT_GT(chain.Length(), static_cast<unsigned>(zigzag) - 1);
  for (int k = 0; k < zigzag; ++k) ASSERT_EQ(chain[static_cast<unsigned>(k)].Y, input[static_cast<unsigned>(k)].Y) << k;
  const PolyArc tail = chain.Slice(static_cast<unsigned>(zigzag) - 1, chain.Length() - 1);
  for (unsigned k = zigzag; k < input.Length(); ++k) ASSERT_LE(tail.Distance(input[k]), 0.02 + 1e-8) << k;
}

// Plain Douglas-Peucker on straight chains: each run split at its farthest
// vertex by plan distance to the run's chord (hypot of the offset from the
// nearest point of the chord), the first of equally far ones, while that
// distance exceeds the bound.
void PlainSplit(const PolyArc& c, unsigned first, unsigned last, double bound, std::vector<bool>& keep) {
  const Point3d a = c[first], b = c[last];
  const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
  double farthest = -1;
  unsigned at = first;
  for (unsigned k = first + 1; k < last; ++k) {
    const double px = c[k].X - a.X, py = c[k].Y - a.Y;
    double t = len2 > 0 ? (px * dx + py * dy) / len2 : 0.0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double d = std::hypot(px - t * dx, py - t * dy);
    if (d > farthest) farthest = d, at = k;
  }
  if (!(farthest > bound)) return;
  keep[at] = true;
  PlainSplit(c, first, at, bound, keep);
  PlainSplit(c, at, last, bound, keep);
}

// The thinning keeps exactly the vertices of the plain form: where several
// vertices are equally far (mirror-image arches, whose distances tie
// exactly at the origin and within a rounding or two at grid coordinates),
// where a distance equals the bound, and at scales whose squared distances
// would leave the range of doubles.
TEST(PolyArcMaxDeviation, KeepsTheVerticesOfPlainDouglasPeucker) {
  std::uint64_t state = 99;
  auto uniform = [&state]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  struct Shape {
    const char* name;
    std::vector<Point3d> pts;
    double bound;  // at scale 1
  };
  std::vector<Shape> shapes;
  {
    Shape arches{"mirror-image arches", {}, 0.5};
    for (int k = 0; k <= 240; ++k) {
      const int m = k % 60, d = m < 30 ? m : 60 - m;  // up and down again every 60
      arches.pts.emplace_back(k, d * (30 - d) / 50.0, 0.0);
    }
    shapes.push_back(arches);
    Shape steps{"distances equal to the bound", {}, 1.0};
    for (int k = 0; k <= 64; ++k) steps.pts.emplace_back(k, k % 4 == 1 ? 1.0 : (k % 4 == 3 ? -1.0 : 0.0), 0.0);
    shapes.push_back(steps);
    Shape noisy{"noisy line", {}, 0.05};
    double x = 0, y = 0, heading = 0;
    for (int k = 0; k < 2000; ++k) {
      noisy.pts.emplace_back(x, y + 0.1 * (uniform() - 0.5), 0.0);
      heading += 0.3 * (uniform() - 0.5);
      x += std::cos(heading) * (0.2 + uniform()), y += std::sin(heading) * (0.2 + uniform());
    }
    shapes.push_back(noisy);
    Shape folded{"back and forth", {}, 0.3};
    for (int k = 0; k < 400; ++k) folded.pts.emplace_back((k % 7) * 1.5 - (k % 3), 0.01 * k + 0.2 * (uniform() - 0.5), 0.0);
    shapes.push_back(folded);
  }
  const struct {
    const char* name;
    double scale;
    Point3d at;
  } places[] = {{"origin", 1.0, {}},
                {"grid coordinates", 1.0, kGrid},
                {"scaled by 1e-160", 1e-160, {}},
                {"scaled by 1e152", 1e152, {}},
                {"scaled by 1e3 at grid coordinates", 1e3, kGrid}};
  for (const Shape& shape : shapes) {
    for (const auto& place : places) {
      SCOPED_TRACE(std::string(shape.name) + " at " + place.name);
      PolyArc chain;
      for (const Point3d& p : shape.pts)
        chain.Append(Point3d(p.X * place.scale + place.at.X, p.Y * place.scale + place.at.Y, p.Z), 0.0, false);
      const double bound = shape.bound * place.scale;
      std::vector<bool> keep(chain.Length(), false);
      keep.front() = keep.back() = true;
      PlainSplit(chain, 0, chain.Length() - 1, bound, keep);
      std::vector<Point3d> want;
      for (unsigned i = 0; i < chain.Length(); ++i)
        if (keep[i]) want.push_back(chain[i]);
      PolyArc thinned = chain;
      EXPECT_EQ(thinned.SimplifyMaxDeviation(bound), static_cast<int>(want.size()));
      ASSERT_EQ(thinned.Length(), want.size());
      for (unsigned i = 0; i < want.size(); ++i) {
        ASSERT_EQ(thinned[i].X, want[i].X) << i;
        ASSERT_EQ(thinned[i].Y, want[i].Y) << i;
      }
    }
  }
}

TEST(PolyArcMaxDeviation, RefusesABoundThatIsNoDistance) {
  for (double bad : {-0.01, std::nan(""), HUGE_VAL}) {
    PolyArc chain = Make({{{0, 0, 0}, 0}, {{1, 0.5, 0}, 0}, {{2, 0, 0}, 0}});
    EXPECT_THROW(chain.SimplifyMaxDeviation(bad), KelLib::KelExpRange) << bad;
    EXPECT_EQ(chain.Length(), 3u);
  }
}

}  // namespace
