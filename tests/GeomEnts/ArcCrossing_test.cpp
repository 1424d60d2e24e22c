// Arc crossings with segments and arcs, and the distance from a point to an
// arc.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/datastruct/Array.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "GeomEnts/ArcTestSupport.h"
#include "support/TestSupport.h"

namespace {

using KelLib::Arc;
using KelLib::Line;
using KelLib::Point3d;
using KelLibTest::ArcModel;
using KelLibTest::kSurveyOffset;
using KelLibTest::ExpectPointNear;
using KelLibTest::ExpectPoints;
using KelLibTest::kPi;
using KelLibTest::Moved;
using KelLibTest::Shifted;
using KelLibTest::Points;

// The tolerance for cases near the origin. Cases moved by kSurveyOffset use 4e-9 instead, because
// doubles are spaced more widely at large coordinates.
constexpr double kExact = 1e-12;
using LD = long double;

// Arc A: the half circle (0, 0) -> (2, 0) through (1, -1).
const Arc kA(-1, Line(0, 0, 0, 2, 0, 0));

// ---- tables of cases ---------------------------------------------------------

TEST(ArcCrossingTest, HalfCircleWithSegments) {
  struct Case {
    Line line;
    std::vector<Point3d> want;
  };
  // On A's circle, with centre (1, 0) and radius 1, the height y = -0.5 is reached at x = 1 ±
  // sqrt(1 - 0.25), which is 1.8660 and 0.1340.
  const double r3 = std::sqrt(3.0) / 2;
  // The segment at y = 0.5 cuts the full circle but only in its upper half, which is not part of
  // A, so nothing is expected. The last segment starts at x = 1.2, past the crossing at 0.1340,
  // and keeps only the one at 1.8660.
  const std::vector<Case> cases = {
      {Line(1, -5, 0, 1, 5, 0), {{1, -1, 0}}},
      {Line(-1, -0.5, 0, 3, -0.5, 0), {{1 + r3, -0.5, 0}, {1 - r3, -0.5, 0}}},
      {Line(-1, 0.5, 0, 3, 0.5, 0), {}},
      {Line(-1, 0, 0, 3, 0, 0), {{2, 0, 0}, {0, 0, 0}}},  // the chord's line: both ends
      {Line(-1, -1, 0, 3, -1, 0), {{1, -1, 0}, {1, -1, 0}}},  // tangent: twice
      {Line(1.2, -0.5, 0, 3, -0.5, 0), {{1 + r3, -0.5, 0}}},  // one end inside the circle
  };
  for (const Point3d& offset : {Point3d(), kSurveyOffset}) {
    const Arc a = Moved(kA, offset);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.line.Point1() << "-" << c.line.Point2() << " at "
                                      << offset);
      ExpectPoints(Points(a.Crossing(Moved(c.line, offset))), Shifted(c.want, offset),
                   offset.X == 0 ? kExact : 4e-9);
    }
  }
}

TEST(ArcCrossingTest, StraightArcUsesTheChordCrossing) {
  // A sagitta of 0.00005 on a chord of 10 counts as straight. The curve itself would pass 0.00005
  // away from (5, 0), far more than kExact, so the test passes only if the chord is what gets
  // crossed.
  const Arc straight(0.00005, Line(0, 0, 0, 10, 0, 0));
  ExpectPoints(Points(straight.Crossing(Line(5, -1, 0, 5, 1, 0))), {{5, 0, 0}}, kExact);
  // Extended backwards, this segment would meet the chord at (4, 0), but it starts at y = 1 and
  // never reaches it.
  EXPECT_TRUE(Points(straight.Crossing(Line(5, 1, 0, 6, 2, 0))).empty());
}

TEST(ArcCrossingTest, ArcWithArcs) {
  const double r3 = std::sqrt(3.0) / 2;
  const Arc b(1, Line(0, -1, 0, 2, -1, 0));  // centre (1, -1), through (1, 0)
  for (const Point3d& offset : {Point3d(), kSurveyOffset}) {
    SCOPED_TRACE(offset);
    const double tol = offset.X == 0 ? kExact : 4e-9;
    const Arc a = Moved(kA, offset), bb = Moved(b, offset);
    // The centres (1, 0) and (1, -1) are 1 apart and both radii are 1, so the circles meet halfway
    // at y = -0.5, where both arcs are present. Asking from the other arc lists the same two
    // points in the opposite order.
    ExpectPoints(Points(a.Crossing(bb)), Shifted({{1 + r3, -0.5, 0}, {1 - r3, -0.5, 0}}, offset),
                 tol);
    ExpectPoints(Points(bb.Crossing(a)), Shifted({{1 - r3, -0.5, 0}, {1 + r3, -0.5, 0}}, offset),
                 tol);
    // With a straight arc: the arc's crossing with its chord, either way round.
    const Arc straight(0, Moved(Line(1, -2, 0, 1, 2, 0), offset));
    // The chord runs along x = 1 from -2 to 2 and meets A's circle at (1, 1) and (1, -1); only the
    // second lies on the lower half.
    ExpectPoints(Points(a.Crossing(straight)), Shifted({{1, -1, 0}}, offset), tol);
    ExpectPoints(Points(straight.Crossing(a)), Shifted({{1, -1, 0}}, offset), tol);
    // Both straight: the chords' crossing.
    const Arc other(0, Moved(Line(0, -1, 0, 2, 1, 0), offset));
    ExpectPoints(Points(straight.Crossing(other)), Shifted({{1, 0, 0}}, offset), tol);
  }
  // Inner tangency: the touching point, twice. A circle strictly inside the
  // other meets it nowhere: no point (the circle crossing's doubled point
  // of the nested case lies on neither arc of the inner circle).
  ExpectPoints(Points(kA.Crossing(Arc(-0.5, Line(0.5, -0.5, 0, 1.5, -0.5, 0)))),
               {{1, -1, 0}, {1, -1, 0}}, kExact);
  // The inner circle has centre (1, -0.3) and radius 0.5. The centres are 0.3 apart, while inner
  // tangency needs 1 - 0.5 = 0.5, as in the case above.
  EXPECT_TRUE(Points(kA.Crossing(Arc(-0.5, Line(0.5, -0.3, 0, 1.5, -0.3, 0)))).empty());
  // The second arc lifted to height 5: the arcs still cross in plan, at
  // the asking arc's height.
  const Arc lifted(1, Line(0, -1, 5, 2, -1, 5));
  ExpectPoints(Points(kA.Crossing(lifted)), {{1 + r3, -0.5, 0}, {1 - r3, -0.5, 0}}, kExact);
  ExpectPoints(Points(lifted.Crossing(kA)), {{1 - r3, -0.5, 5}, {1 + r3, -0.5, 5}}, kExact);
}

TEST(ArcCrossingTest, ResultArraysAllocateOnlyForPoints) {
  // The counter is only ever compared with an earlier reading, so requests made by other tests do
  // not matter.
  const auto count = [] { return KelLib::ArrayAllocator::RequestCount(); };
  auto before = count();
  // This segment cuts A's full circle but misses the arc, so it also shows that circle points
  // which are then dropped cost no allocation.
  const auto none = kA.Crossing(Line(-1, 0.5, 0, 3, 0.5, 0));
  EXPECT_EQ(count() - before, 0u);
  EXPECT_EQ(none.Length(), 0u);
  before = count();
  const auto two = kA.Crossing(Line(-1, -0.5, 0, 3, -0.5, 0));
  // One request has to serve both points; an array that grew point by point would show more.
  EXPECT_EQ(count() - before, 1u);
  EXPECT_EQ(two.Enlargement(), 10u);
  EXPECT_FALSE(two.HasValidExtents());
}

TEST(ArcCrossingTest, OutOfMemoryPropagates) {
  // The guard makes the next array allocation fail. The segment has to be one with crossings,
  // since a result without points allocates nothing and would not throw.
  KelLib::ArrayAllocator::FailureGuard failNext(0);
  EXPECT_THROW(kA.Crossing(Line(-1, -0.5, 0, 3, -0.5, 0)), KelLib::KelExpNoMem);
}

// ---- SegmOfArcDistance: tables ----------------------------------------------------

TEST(ArcDistanceTest, HalfCircleAndStraightArc) {
  struct Case {
    Arc arc;
    Point3d p;
    double distance;
    // Length along the arc from its start. A has radius 1, so this equals the angle turned: the
    // lowest point (1, -1) is at pi / 2 and the end at pi.
    double station;
  };
  const Arc straight(0, Line(0, 0, 0, 10, 0, 0));
  // For (1.6, -0.3) the offset from the centre is (0.6, -0.3), of length sqrt(0.45) = 0.6708, so
  // the distance is 1 - 0.6708 = 0.3292. The ray lies atan(0.5) = 0.4636 short of the arc's end,
  // giving station 2.6780. The point at height 5 still expects 0.8, so the height does not enter
  // the distance either.
  const Case cases[] = {
      {kA, {1, -2, 0}, 1, kPi / 2},
      {kA, {1, -0.5, 0}, 0.5, kPi / 2},
      {kA, {1.6, -0.3, 0}, 1 - std::sqrt(0.45), kPi - std::atan(0.5)},  // 0.3292, 2.6780
      {kA, {1, 0.5, 0}, std::sqrt(1.25), kPi},  // 1.1180  // outside the sector, equally far from both ends
      {kA, {-1, 1, 0}, std::sqrt(2.0), 0},
      {kA, {1, 0, 0}, 1, 0},  // the centre
      // At another height the station is the plan one.
      {kA, {1, -0.2, 5}, 0.8, kPi / 2},
      {straight, {5, 3, 0}, 3, 5},
      {straight, {-2, 0, 0}, 2, 0},
      {straight, {12, 4, 0}, std::sqrt(20.0), 10},
  };
  for (const Point3d& offset : {Point3d(), kSurveyOffset}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.p << " at " << offset);
      const Arc a = Moved(c.arc, offset);
      // No expected station is negative, so -1 would show up if the call left the output unset.
      double station = -1;
      // The call must print nothing. Each capture has to be ended by GetCapturedStdout before the
      // next pass starts another, as gtest allows one at a time.
      testing::internal::CaptureStdout();
      const double d = a.SegmOfArcDistance(c.p + offset, &station);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      const double tol = offset.X == 0 ? kExact : 4e-9;
      EXPECT_NEAR(d, c.distance, tol);
      EXPECT_NEAR(station, c.station, tol);
      // The station pointer may be null, and leaving it out must not change the distance by even
      // one bit.
      EXPECT_EQ(a.SegmOfArcDistance(c.p + offset, nullptr), d);
    }
  }
}

// ---- independent solvers ------------------------------------------------------------

struct RandomArcs {
  std::mt19937_64 rng;
  std::uniform_real_distribution<double> coord{-50, 50}, unit{0, 1};
  explicit RandomArcs(unsigned seed) : rng(seed) {}
  double OnGrid(double v) { return KelLibTest::OnGrid(v); }
  Line RandomLine() {
    return Line(OnGrid(coord(rng)), OnGrid(coord(rng)), 0, OnGrid(coord(rng)),
                OnGrid(coord(rng)), 0);
  }
  // Curved arcs of both signs: short, half and long.
  Arc RandomArc() {
    // Draws again until the chord is at least 1 long, so the random arcs never become degenerate;
    // those have a test of their own below.
    for (;;) {
      const Line chord = RandomLine();
      const double len = chord.Length2d();
      if (len < 1) continue;
      const double sign = unit(rng) < 0.5 ? -1 : 1;
      // k is the ratio of sagitta to half chord, where 1 would be a half circle. Four draws in
      // five give 0.02 to 0.98, less than a half circle, and the rest 1.05 to 3.05, more than one.
      // A chord of 10 with k = 0.5 gets a sagitta of 2.5.
      const double k = unit(rng) < 0.8 ? 0.02 + 0.96 * unit(rng) : 1.05 + 2 * unit(rng);
      return Arc(sign * len / 2 * k, chord);
    }
  }
};

// The crossings of the segment with the model arc: roots of the circle
// equation along the segment, kept within the segment and the sweep. False
// when a crossing lies within the library's tolerance bands (near tangency,
// a segment end, an arc end), where the expected set is not sharp.
bool SolveArcLine(const ArcModel& m, const Line& l, std::vector<std::pair<LD, LD>>& out) {
  // The model's centre is stored relative to the arc's start, so the start is subtracted first.
  // The segment's start is then relative to the centre, and the circle equation needs only the
  // radius.
  const LD px = l.X1 - m.x1 - m.cx, py = l.Y1 - m.y1 - m.cy;
  const LD dx = static_cast<LD>(l.X2) - l.X1, dy = static_cast<LD>(l.Y2) - l.Y1;
  const LD a = dx * dx + dy * dy, b = 2 * (px * dx + py * dy), c = px * px + py * py - m.r * m.r;
  const LD disc = b * b - 4 * a * c;
  const LD len = std::sqrt(a);
  // Distance of the line from the circle, relative to the radius.
  const LD dist = std::fabs(px * dy - py * dx) / len;
  if (std::fabs(dist - m.r) < 1e-6L * m.r) return false;
  out.clear();
  // The line misses the circle clearly, which is a valid case with no crossings, unlike the false
  // returned for a case that is too close to call.
  if (disc < 0) return true;
  for (int s : {-1, 1}) {
    const LD t = (-b + s * std::sqrt(disc)) / (2 * a);
    const LD x = l.X1 + t * dx, y = l.Y1 + t * dy;
    if (std::fabs(t) < 1e-6L || std::fabs(t - 1) < 1e-6L) return false;
    const LD turn = m.TurnTo(x, y);
    // TurnTo measures the angle from the arc's start, so a point just before the start reads as
    // almost a full turn. The third term catches that side of the start.
    const LD edge = std::min({std::fabs(turn), std::fabs(turn - m.sweep),
                              std::fabs(turn - 2 * KelLibTest::kPiLong)});
    // This comes before the filter below, so a root outside the segment can also discard the case.
    // That costs a few cases but keeps no doubtful one. The list may be partly filled by then and
    // is not to be used after false.
    if (edge < 1e-6L) return false;
    if (t < 0 || t > 1 || turn > m.sweep) continue;
    out.emplace_back(x, y);
  }
  return true;
}

// The expected points are taken by value because each match is erased. Two results therefore
// cannot both claim one expected point, and the order of the results does not matter.
void ExpectSameCrossings(const std::vector<Point3d>& got, std::vector<std::pair<LD, LD>> want,
                         double tol) {
  // With equal sizes and one erase per result, the list searched by min_element is never empty.
  // ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (const Point3d& p : got) {
    auto nearest = std::min_element(want.begin(), want.end(), [&](const auto& u, const auto& v) {
      return std::hypot(u.first - p.X, u.second - p.Y) < std::hypot(v.first - p.X, v.second - p.Y);
    });
    EXPECT_LT(static_cast<double>(std::hypot(nearest->first - p.X, nearest->second - p.Y)), tol)
        << p;
    want.erase(nearest);
  }
}

TEST(ArcCrossingTest, ArcLineAgainstLongDoubleSolver) {
  RandomArcs gen(11);
  int compared = 0, withPoints = 0;
  for (int i = 0; i < 3000; ++i) {
    const Arc a = gen.RandomArc();
    const Line l = gen.RandomLine();
    std::vector<std::pair<LD, LD>> want;
    if (!SolveArcLine(ArcModel(a), l, want)) continue;
    ++compared;
    withPoints += !want.empty();
    const auto got = Points(a.Crossing(l));
    SCOPED_TRACE(i);
    // Every point on both curves within 1e-9 of the arc's size.
    const double tol = 1e-9 * std::max(1.0, a.Radius());
    ExpectSameCrossings(got, want, tol);
    for (const Point3d& p : got) {
      EXPECT_NEAR(p.DistanceToXY(a.Center()), a.Radius(), tol);
      EXPECT_LT(l.Distance(p, nullptr), tol);
      EXPECT_EQ(p.Z, a.Z1);
    }
    // The same case on the survey grid.
    const auto far = Points(Moved(a, kSurveyOffset).Crossing(Moved(l, kSurveyOffset)));
    // Has to stop the test on a mismatch, because the loop indexes both lists. Points are compared
    // by position, so moving a case must not change their order.
    ASSERT_EQ(far.size(), got.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(far[k].X - kSurveyOffset.X, got[k].X, tol + 4e-9);
      EXPECT_NEAR(far[k].Y - kSurveyOffset.Y, got[k].Y, tol + 4e-9);
    }
  }
  // Guards against a test that passes by skipping nearly everything: of the 3000 cases more than
  // 2500 must be compared, and more than 500 must have crossings.
  EXPECT_GT(compared, 2500);
  EXPECT_GT(withPoints, 500);
}

TEST(ArcCrossingTest, ArcArcAgainstLongDoubleSolver) {
  RandomArcs gen(12);
  int compared = 0, withPoints = 0;
  for (int i = 0; i < 3000; ++i) {
    const Arc a = gen.RandomArc(), b = gen.RandomArc();
    const ArcModel ma(a), mb(b);
    // Circle-circle in long double, relative to a's centre.
    const LD ox = mb.x1 + mb.cx - ma.x1 - ma.cx, oy = mb.y1 + mb.cy - ma.y1 - ma.cy;
    const LD d = std::hypot(ox, oy);
    const LD tolBand = 1e-6L * (ma.r + mb.r);
    // The circles touch from outside when d is the sum of the radii and from inside when it is
    // their difference. Near either value rounding decides between no points and two, so the case
    // is skipped.
    if (std::fabs(d - (ma.r + mb.r)) < tolBand || std::fabs(d - std::fabs(ma.r - mb.r)) < tolBand)
      continue;
    std::vector<std::pair<LD, LD>> want;
    bool sharp = true;
    // Otherwise the circles are apart or nested. The expected list then stays empty and the case
    // is still compared.
    if (d < ma.r + mb.r && d > std::fabs(ma.r - mb.r)) {
      // Distance from a's centre to the line through both crossings, and below it half the
      // distance between them. With both radii 1 and d = 1 this gives 0.5 and 0.8660, the numbers
      // of the table above.
      const LD along = (ma.r * ma.r - mb.r * mb.r + d * d) / (2 * d);
      const LD across = std::sqrt(ma.r * ma.r - along * along);
      for (int s : {-1, 1}) {
        const LD x = ma.x1 + ma.cx + (ox * along - s * oy * across) / d;
        const LD y = ma.y1 + ma.cy + (oy * along + s * ox * across) / d;
        bool onBoth = true;
        for (const ArcModel* m : {&ma, &mb}) {
          const LD turn = m->TurnTo(x, y);
          const LD edge = std::min({std::fabs(turn), std::fabs(turn - m->sweep),
                                    std::fabs(turn - 2 * KelLibTest::kPiLong)});
          if (edge < 1e-6L) sharp = false;
          if (turn > m->sweep) onBoth = false;
        }
        if (onBoth) want.emplace_back(x, y);
      }
    }
    if (!sharp) continue;
    ++compared;
    withPoints += !want.empty();
    SCOPED_TRACE(i);
    const double tol = 1e-9 * std::max({1.0, a.Radius(), b.Radius()});
    const auto got = Points(a.Crossing(b));
    ExpectSameCrossings(got, want, tol);
    for (const Point3d& p : got) {
      EXPECT_NEAR(p.DistanceToXY(a.Center()), a.Radius(), tol);
      EXPECT_NEAR(p.DistanceToXY(b.Center()), b.Radius(), tol);
    }
    // Only the count is compared, since the order of the points may depend on which arc is asked.
    EXPECT_EQ(Points(b.Crossing(a)).size(), got.size());
    EXPECT_EQ(Points(Moved(a, kSurveyOffset).Crossing(Moved(b, kSurveyOffset))).size(), got.size());
  }
  EXPECT_GT(compared, 2500);
  EXPECT_GT(withPoints, 300);
}

// The distance never exceeds the best of 10,000 samples of the arc and is
// never more than 1e-9 below the true distance; the station is where the
// nearest point is.
TEST(ArcDistanceTest, AgainstDenseSampling) {
  RandomArcs gen(13);
  constexpr int kSamples = 10000;
  int compared = 0;
  for (int i = 0; i < 150; ++i) {
    const Arc a = gen.RandomArc();
    const ArcModel m(a);
    if (std::fabs(std::fabs(a.curvature) - a.Radius()) < 1e-3) continue;  // half-circle band
    // One more than kSamples, so that both ends of the arc are among the samples; for many probes
    // the nearest point is an end.
    std::vector<std::pair<LD, LD>> samples(kSamples + 1);
    for (int k = 0; k <= kSamples; ++k)
      m.PointAt(m.sweep * k / kSamples, samples[k].first, samples[k].second);
    for (int j = 0; j < 4; ++j) {
      const Point3d p(gen.OnGrid(gen.coord(gen.rng)), gen.OnGrid(gen.coord(gen.rng)), 0);
      const LD turn = m.TurnTo(p.X, p.Y);
      const LD edge = std::min({std::fabs(turn), std::fabs(turn - m.sweep),
                                std::fabs(turn - 2 * KelLibTest::kPiLong)});
      // At the edges of the sector the nearest point can change from the curve to an end, and near
      // the centre all points of the arc are almost equally far, so the station is not well
      // defined there.
      if (edge < 1e-6L || p.DistanceToXY(a.Center()) < 1e-3) continue;
      LD best = 1e300L, bestAt = 0;
      for (int k = 0; k <= kSamples; ++k) {
        const LD dx = samples[k].first - p.X, dy = samples[k].second - p.Y;
        const LD dd = std::sqrt(dx * dx + dy * dy);
        if (dd < best) {
          best = dd;
          // Kept as an angle and multiplied by the radius when compared with the station, which is
          // a length.
          bestAt = m.sweep * k / kSamples;
        }
      }
      const LD truth = m.DistanceTo(p.X, p.Y);
      double station = -1;
      const double d = a.SegmOfArcDistance(p, &station);
      SCOPED_TRACE(testing::Message() << i << " " << p);
      ++compared;
      // Every sample lies on the arc, so the best one can only be as near as the true nearest
      // point or farther. This bounds the result from above, and the model's distance bounds it
      // from below.
      EXPECT_LE(d, static_cast<double>(best) + 1e-12 * static_cast<double>(best));
      EXPECT_GE(d, static_cast<double>(truth) - 1e-9);
      // The samples locate the nearest point only to within one step, so the tolerance is the
      // arc's length divided by kSamples.
      EXPECT_NEAR(station, static_cast<double>(bestAt * m.r),
                  static_cast<double>(m.Length()) / kSamples + 1e-9);
      const Arc far = Moved(a, kSurveyOffset);
      double farStation = -1;
      EXPECT_NEAR(far.SegmOfArcDistance(p + kSurveyOffset, &farStation), d, 1e-9 * (1 + d) + 4e-9);
      EXPECT_NEAR(farStation, station, 1e-9 * (1 + station) + 1e-8);
    }
  }
  // At most 150 * 4 = 600 probes can be compared, so no more than about a third may be skipped.
  EXPECT_GT(compared, 400);
}

}  // namespace

namespace {

bool Finite(const Point3d& p) {
  return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z);
}

// Degenerate arcs answer every operation with finite values.
TEST(ArcDegenerateTest, EveryOperationStaysFinite) {
  // The extremes by radius, from (h * h + s * s) / (2 * s) with half chord h and sagitta s: 1e6
  // over a chord of sqrt(2) gives about 5e5, and 2e-9 over a chord of 1e4 gives about 6e15.
  // Squares of such a radius leave no digits for the coordinates.
  const Arc arcs[] = {
      Arc(1, Line(3, 4, 0, 3, 4, 2)),          // no plan chord, curved
      Arc(0, Line(3, 4, 0, 3, 4, 0)),          // a point
      Arc(1e-9, Line(0, 0, 0, 1e-6, 0, 0)),     // tiny chord, tiny sagitta
      Arc(5, Line(0, 0, 0, 1e-7, 0, 0)),        // tiny chord, nearly a full circle
      Arc(-1e6, Line(0, 0, 0, 1, 1, 0)),        // huge sagitta
      Arc(2e-9, Line(0, 0, 0, 1e4, 0, 0)),      // huge radius
      Arc(0.5, Line(512345.5, 5432109.5, 0, 512345.5, 5432110.5, 0)),
  };
  // Several probes sit on special places: (3, 4) and (0, 0) are arc starts, and the last is the
  // centre of the last arc, a half circle of radius 0.5 around its chord's midpoint.
  const Point3d probes[] = {{3, 4, 0}, {0, 0, 0}, {1, 1, 5}, {-2, 3, 0}, {512345.5, 5432110, 0}};
  for (const Arc& a : arcs) {
    SCOPED_TRACE(testing::Message() << a.Point1() << "-" << a.Point2() << " c " << a.curvature);
    EXPECT_TRUE(std::isfinite(a.Radius()));
    EXPECT_TRUE(Finite(a.Center()));
    EXPECT_TRUE(std::isfinite(a.Length()));
    EXPECT_TRUE(std::isfinite(a.Area()));
    EXPECT_TRUE(std::isfinite(a.CenterAngle()));
    EXPECT_TRUE(std::isfinite(a.Bulge()));
    EXPECT_TRUE(std::isfinite(a.StartAngle()));
    EXPECT_TRUE(std::isfinite(a.EndAngle()));
    for (double t : {0.0, 0.3, 1.0}) EXPECT_TRUE(Finite(a.Interpolate(t)));
    const KelLib::BoundingBox box = a.GetBoundingBox();
    EXPECT_TRUE(std::isfinite(box.MinX) && std::isfinite(box.MaxY));
    // An arc of zero length would give a step of 0, so a fixed 0.1 is passed instead.
    const KelLib::PolyLine split = a.Split(a.Length() > 0 ? a.Length() / 7 : 0.1, false);
    for (const Point3d& v : split) EXPECT_TRUE(Finite(v));
    for (const Point3d& p : probes) {
      // The results of these two calls are not checked; it is enough that they return for
      // degenerate arcs.
      a.Side(p, true);
      a.IsOnSector(p);
      double station = -1;
      EXPECT_TRUE(std::isfinite(a.SegmOfArcDistance(p, &station)));
      EXPECT_TRUE(std::isfinite(station));
      for (const Point3d& q : Points(a.Crossing(Line(p, Point3d(p.X + 3, p.Y - 2, 0)))))
        EXPECT_TRUE(Finite(q));
    }
    // Each arc is also crossed with itself, which covers two coinciding circles.
    for (const Arc& b : arcs)
      for (const Point3d& q : Points(a.Crossing(b))) EXPECT_TRUE(Finite(q));
  }
}

}  // namespace
