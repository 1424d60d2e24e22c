// Splitting an arc into chords.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/datastruct/Array.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "GeomEnts/ArcTestSupport.h"
#include "support/TestSupport.h"

namespace {

using KelLib::Arc;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PolyLine;
using KelLibTest::kSurveyOffset;
using KelLibTest::ExpectPointNear;
using KelLibTest::ExpectPoints;
using KelLibTest::kPi;
using KelLibTest::Moved;
using KelLibTest::Shifted;

// Half a unit in the fourth decimal, the most that rounding can take off the expected values
// printed to four places.
constexpr double kFourPlaces = 5e-5;

// Half circle (0, 0, 0) -> (2, 0, 10), centre (1, 0).
const Line kHalfChord(0, 0, 0, 2, 0, 10);

// The half circle has radius 1 and length pi, so a step of 0.5 gives ceil(6.28) - 1 = 6 chords and
// 7 vertices. Five chords take 2.5 rad; the odd one takes the other 0.6416, a full step plus the
// remainder, so no chord is shorter than the step.
TEST(ArcSplitTest, HalfCircleByLength) {
  for (const Point3d& offset : {Point3d(), kSurveyOffset}) {
    SCOPED_TRACE(offset);
    // Bowing right (through (1, -1)): the odd chord comes first.
    const PolyLine right = Arc(-1, Moved(kHalfChord, offset)).Split(0.5, false);
    ASSERT_EQ(right.Length(), 7u);
    EXPECT_EQ(right.Enlargement(), 20u);
    ExpectPointNear(right[0], offset.X, offset.Y, 0, 0);
    // The odd chord turns 0.6416 rad first: x = 1 - cos 0.6416, y = -sin 0.6416, and the height is
    // 10 * 0.6416 / pi = 2.0423.
    ExpectPointNear(right[1], offset.X + 0.1989, offset.Y - 0.5985, 2.0423, kFourPlaces);
    ExpectPointNear(right[6], offset.X + 2, offset.Y, 10, 0);
    const Point3d c(offset.X + 1, offset.Y, 0);
    // A chord of length d on a circle of radius r subtends 2 * asin(d / 2r).
    auto subtended = [&](const Point3d& a, const Point3d& b) {
      return 2 * std::asin(a.DistanceToXY(b) / 2);  // radius 1
    };
    EXPECT_NEAR(subtended(right[0], right[1]), kPi - 2.5, 1e-8);
    for (unsigned i = 1; i + 1 < right.Length(); ++i) {
      EXPECT_NEAR(subtended(right[i], right[i + 1]), 0.5, 1e-8) << i;
      EXPECT_NEAR(right[i].DistanceToXY(c), 1, 1e-9);
    }
    // Bowing left (through (1, 1)): the odd chord comes last.
    const PolyLine left = Arc(1, Moved(kHalfChord, offset)).Split(0.5, false);
    ASSERT_EQ(left.Length(), 7u);
    // Here a regular step comes first, so the vertex is at 0.5 rad and its height is 10 * 0.5 / pi
    // = 1.5915.
    ExpectPointNear(left[1], offset.X + 0.1224, offset.Y + 0.4794, 1.5915, kFourPlaces);
    EXPECT_NEAR(subtended(left[5], left[6]), kPi - 2.5, 1e-8);
    // The sign of the step does not matter.
    const PolyLine negative = Arc(1, Moved(kHalfChord, offset)).Split(-0.5, false);
    EXPECT_TRUE(negative == left);
  }
}

TEST(ArcSplitTest, EndsOnly) {
  const Arc half(-1, kHalfChord);
  // 180 / 100 rounds up to 2, less one is a single chord.
  EXPECT_EQ(half.Split(100 * kPi / 180, true).Length(), 2u);
  // Below 1e-9 the two ends, whatever the step (even an invalid one).
  const Arc flat(5e-10, kHalfChord);
  for (double step : {0.5, 0.0, std::numeric_limits<double>::quiet_NaN()}) {
    const PolyLine p = flat.Split(step, false);
    ASSERT_EQ(p.Length(), 2u);
    ExpectPointNear(p[0], 0, 0, 0, 0);
    ExpectPointNear(p[1], 2, 0, 10, 0);
  }
  // Ends coinciding in plan: the two ends.
  const PolyLine closed = Arc(1, Line(3, 3, 0, 3, 3, 4)).Split(0.1, false);
  ASSERT_EQ(closed.Length(), 2u);
  // The ends share a plan position but not a height, so the second vertex must keep its own Z.
  EXPECT_EQ(closed[1].Z, 4.0);
}

TEST(ArcSplitTest, SixtyDegreesByAngleAnywhere) {
  // The 60 deg arc about the origin through (1, 0), split at 25 deg: chords
  // of 25 and 35 deg wherever the arc lies.
  const double h = std::sin(kPi / 6), x = std::cos(kPi / 6);
  // The chord runs from +30 to -30 deg on the unit circle, and its sagitta is 1 - x. The arc bows
  // left, so the 25 deg chord comes first and the middle vertex is at 5 deg: (0.9962, 0.0872),
  // height 6 * 25 / 60 = 2.5.
  const Line chord(x, h, 0, x, -h, 6);
  const double step = 25 * kPi / 180;
  for (double turn : {0.0, 1.0, 2.5, -2.0}) {
    SCOPED_TRACE(turn);
    Line turned = chord;
    turned.Rotate(turn);
    const PolyLine p = Arc(1 - x, turned).Split(step, true);
    ASSERT_EQ(p.Length(), 3u);
    Point3d mid(0.9962, 0.0872, 2.5);
    mid.Rotate(turn);
    ExpectPointNear(p[1], mid.X, mid.Y, 2.5, kFourPlaces);
    EXPECT_EQ(p[2].Z, 6.0);
  }
}

TEST(ArcSplitTest, VerticesLieOnTheArcAndStepsAreEqual) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> u(-100, 100), pos(0.05, 1);
  for (int i = 0; i < 300; ++i) {
    const Line chord(u(rng), u(rng), u(rng), u(rng), u(rng), u(rng));
    // The sagitta is 0.075 to 1.5 chord lengths on either side; above 0.5 the arc is longer than a
    // half circle.
    const double c = (i % 2 ? 1 : -1) * chord.Length2d() * pos(rng) * 1.5;
    for (const Point3d& offset : {Point3d(), kSurveyOffset}) {
      const Arc a(c, Moved(chord, offset));
      // The step is at most a third of the arc, so there are at least two chords.
      const double step = a.Length() / (3 + i % 40) * pos(rng);
      const PolyLine p = a.Split(step, false);
      const KelLibTest::ArcModel m(a);
      const double r = a.Radius();
      const double s = step / r;
      const unsigned n = p.Length() - 1;
      // With q = angle / step, ceil(q) - 1 chords leave the odd one between one and two steps: q =
      // 6.28 gives 6 chords, the odd one 1.28 steps.
      EXPECT_EQ(n, static_cast<unsigned>(std::max(1.0, std::ceil(a.CenterAngle() / s) - 1)));
      EXPECT_EQ(p[0].X, a.X1);
      EXPECT_EQ(p[n].Y, a.Y2);
      const Point3d ctr = a.Center();
      for (unsigned k = 0; k <= n; ++k) {
        EXPECT_NEAR(p[k].DistanceToXY(ctr), r, 1e-9 * (1 + r) + 1e-8);
        // Heights run linearly with the angle turned from the start.
        const double turned = static_cast<double>(
            m.TurnTo(p[k].X, p[k].Y) > m.sweep + 1e-12 ? 0.0L : m.TurnTo(p[k].X, p[k].Y));
        // A start vertex rounded to just behind the start would read as almost a full turn, so a
        // turn beyond the sweep counts as 0.
        EXPECT_NEAR(p[k].Z, a.Z1 + (a.Z2 - a.Z1) * turned / a.CenterAngle(), 1e-6);
      }
      const unsigned odd = c > 0 ? n - 1 : 0;
      for (unsigned k = 0; k < n; ++k) {
        // Rounding can push the ratio just past 1 when the chord is close to a diameter, where
        // asin would return NaN.
        const double sub = 2 * std::asin(std::min(1.0, p[k].DistanceToXY(p[k + 1]) / (2 * r)));
        if (k == odd)
          EXPECT_GE(sub, s - 1e-7);
        else
          EXPECT_NEAR(sub, s, 1e-7);
      }
    }
  }
}

TEST(ArcSplitTest, BadStepsRaiseBeforeAnyAllocation) {
  const Arc a(-1, kHalfChord);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double step;
    bool isAngle;
  };
  const Case cases[] = {{0.0, false}, {0.0, true}, {nan, false}, {nan, true}, {inf, false},
                        {inf, true},  {-0.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step << " angle " << c.isAngle);
    // An unchanged request count shows that the step was rejected before vertex storage was asked
    // for.
    const auto before = KelLib::ArrayAllocator::RequestCount();
    EXPECT_THROW(a.Split(c.step, c.isAngle), KelLib::KelExpDivZero);
    EXPECT_EQ(KelLib::ArrayAllocator::RequestCount(), before);
  }
  // A per-chord angle that underflows to zero on a huge circle.
  const Arc flat(2e-9, Line(0, 0, 0, 2e6, 0, 0));
  // The sagitta is above 1e-9, so the step is used. The radius is about 1e12 / 4e-9 = 2.5e20, and
  // 1e-307 / 2.5e20 is below the smallest double.
  EXPECT_THROW(flat.Split(1e-307, false), KelLib::KelExpDivZero);
  // More chords than a polyline holds.
  const auto before = KelLib::ArrayAllocator::RequestCount();
  // The step is valid in itself, but pi / 1e-12 asks for about 3.1e12 chords, more than a 32-bit
  // count can hold.
  EXPECT_THROW(a.Split(1e-12, true), KelLib::KelExpNoMem);
  EXPECT_EQ(KelLib::ArrayAllocator::RequestCount(), before);
}

TEST(ArcSplitTest, OneAllocationForTheVertices) {
  const Arc a(-1, kHalfChord);
  const auto before = KelLib::ArrayAllocator::RequestCount();
  const PolyLine p = a.Split(0.001, false);
  // The vertex count is known before storage is requested, so the array never grows, and returning
  // the polyline adds no request.
  EXPECT_EQ(KelLib::ArrayAllocator::RequestCount() - before, 1u);
  // ceil(3141.59) - 1 = 3141 chords, plus one for the closing vertex.
  EXPECT_EQ(p.Length(), static_cast<unsigned>(std::ceil(kPi / 0.001) - 1) + 1);
  // When that one allocation fails, the storage error comes through.
  KelLib::ArrayAllocator::FailureGuard failNext(0);
  EXPECT_THROW(a.Split(0.001, false), KelLib::KelExpNoMem);
}

}  // namespace
