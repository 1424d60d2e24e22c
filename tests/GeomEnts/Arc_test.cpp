// Arc construction, measures, side and sector tests, interpolation and box.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/Kel/KelExceptions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "GeomEnts/ArcTestSupport.h"
#include "support/TestSupport.h"

namespace {

using KelLib::Arc;
using KelLib::Line;
using KelLib::LineSide;
using KelLib::Point3d;
using KelLibTest::ArcModel;
using KelLibTest::kSurveyOffset;
using KelLibTest::ExpectPointNear;
using KelLibTest::ExpectPoints;
using KelLibTest::kPi;
using KelLibTest::Moved;
using KelLibTest::Shifted;

// Expected values below are short decimals or come from a few operations on
// coordinates below 20: 1e-12 is well above their rounding.
constexpr double kExact = 1e-12;
// The decimals printed in the cases (0.8660, 2.4142, ...) carry four places.
constexpr double kFourPlaces = 5e-5;

const Line kBack(1, 0, 0, -1, 0, 0);   // chord (1, 0) -> (-1, 0)
const Line kTwo(0, 0, 0, 2, 0, 0);     // chord (0, 0) -> (2, 0)
const Line kTen(0, 0, 0, 10, 0, 0);

// ---- curvature, bulge, radius, centre, angles ------------------------------------

TEST(ArcTest, BulgeHalfOnBackwardChord) {
  Arc a(0, kBack);
  a.SetBulge(0.5);
  EXPECT_NEAR(a.Curvature(), -0.5, kExact);
  ExpectPointNear(a.Center(), 0, -0.75, 0, kExact);
  EXPECT_NEAR(a.Radius(), 1.25, kExact);
  EXPECT_NEAR(a.CenterAngle(), 4 * std::atan(0.5), kExact);
  EXPECT_NEAR(a.StartAngle(), 2.4981, kFourPlaces);  // towards Point2
  EXPECT_NEAR(a.EndAngle(), 0.6435, kFourPlaces);
  EXPECT_NEAR(a.Bulge(), 0.5, kExact);
  EXPECT_TRUE(a.Leftish());

  a.SetBulge(-0.5);
  EXPECT_NEAR(a.Curvature(), 0.5, kExact);
  ExpectPointNear(a.Center(), 0, 0.75, 0, kExact);
  EXPECT_FALSE(a.Leftish());
}

TEST(ArcTest, HalfCircleAndBeyond) {
  Arc half(0, kBack);
  half.SetBulge(1);
  EXPECT_NEAR(half.Radius(), 1, kExact);
  EXPECT_NEAR(half.Length(), kPi, kExact);
  EXPECT_NEAR(half.Area(), kPi / 2, kExact);
  EXPECT_NEAR(half.TangentAngle(), 0, kExact);

  Arc big(0, kBack);
  big.SetBulge(2);
  EXPECT_NEAR(big.Curvature(), -2, kExact);
  EXPECT_NEAR(big.Radius(), 1.25, kExact);
  ExpectPointNear(big.Center(), 0, 0.75, 0, kExact);
  EXPECT_NEAR(big.TangentAngle(), -0.6435, kFourPlaces);
}

TEST(ArcTest, CalculateCurvature) {
  EXPECT_EQ(Arc::CalculateCurvature(0.00009, 2), 0.0);
  EXPECT_NEAR(Arc::CalculateCurvature(-3, 10), 15, kExact);
  // -bulge * chord / 2 over the whole range of bulges, both sides of 1.
  for (double b : {0.0001, 0.3, -0.7, 1.0, -1.0, 1.5, -4.0, 25.0}) {
    SCOPED_TRACE(b);
    EXPECT_EQ(Arc::CalculateCurvature(b, 7), -b * 3.5);
  }
}

TEST(ArcTest, StraightnessThresholdsDifferByOperation) {
  // Between 1e-9 and 0.0001: straight for IsBent, Length, Area; curved for
  // Radius, Bulge and Center.
  const Arc a(0.00005, kTwo);
  EXPECT_FALSE(a.IsBent());
  EXPECT_EQ(a.Length(), 2.0);
  EXPECT_EQ(a.Area(), 0.0);
  EXPECT_NEAR(a.Radius(), 10000, 0.01);
  EXPECT_NEAR(a.Bulge(), -0.00005, kExact);
  EXPECT_NEAR(a.Center().Y, -a.Radius() + 0.00005, 1e-8);

  // Below 1e-9: Bulge 0 and Center the chord's midpoint; Radius still finite.
  const Arc tiny(5e-10, Line(0, 0, 2, 2, 0, 4));
  EXPECT_EQ(tiny.Bulge(), 0.0);
  ExpectPointNear(tiny.Center(), 1, 0, 3, kExact);
  EXPECT_LT(tiny.Radius(), Arc::StraightRadius);

  // Only exactly 0 is the largest double.
  EXPECT_EQ(Arc(0, kTwo).Radius(), 1.7976931348623157e308);
  EXPECT_EQ(Arc(0, kTwo).CenterAngle(), 0.0);
}

TEST(ArcTest, ChordTenCurvatureTwo) {
  const Arc a(2, kTen);
  ExpectPointNear(a.Center(), 5, -5.25, 0, kExact);
  EXPECT_NEAR(a.Radius(), 7.25, kExact);
  ExpectPointNear(a.InterpolateDist(a.Length() / 2), 5, 2, 0, kExact);
  ExpectPointNear(a.InterpolateDist(100), 10, 0, 0, 0);
  ExpectPointNear(a.InterpolateDist(-1), 0, 0, 0, 0);
  ExpectPointNear(a.Interpolate(0.5), 5, 2, 0, kExact);
}

TEST(ArcTest, BulgeUsesPlanChordSetBulgeThe3dChord) {
  Arc a(-1, Line(0, 0, 0, 4, 0, 3));
  EXPECT_NEAR(a.Bulge(), 0.5, kExact);
  a.SetBulge(0.5);
  EXPECT_NEAR(a.Curvature(), -1.25, kExact);
}

TEST(ArcTest, DefaultArcIsStraightAtTheOrigin) {
  const Arc a;
  EXPECT_EQ(a.Curvature(), 0.0);
  EXPECT_EQ(a.X1, 0.0);
  EXPECT_EQ(a.Y2, 0.0);
  EXPECT_FALSE(a.IsBent());
}

// ---- constructors ----------------------------------------------------------------

TEST(ArcTest, CentreConstructor) {
  struct Case {
    Point3d center;
    bool leftish;
    double curvature;
  };
  const Case cases[] = {
      {{1, 1, 0}, true, 1 + std::sqrt(2.0)},  {{1, 1, 0}, false, 1 - std::sqrt(2.0)},
      {{1, -1, 0}, true, std::sqrt(2.0) - 1}, {{1, -1, 0}, false, -1 - std::sqrt(2.0)},
      {{1, 0, 0}, true, 1},                   {{1, 0, 0}, false, -1},
  };
  for (const Point3d& offset : {Point3d(), kSurveyOffset}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.center << " leftish " << c.leftish << " at " << offset);
      const Arc a(c.center + offset, Moved(kTwo, offset), c.leftish);
      EXPECT_NEAR(a.Curvature(), c.curvature, 1e-9);
      const Arc b(c.center + offset, kTwo.Point1() + offset, kTwo.Point2() + offset, c.leftish);
      EXPECT_EQ(a.Curvature(), b.Curvature());
    }
  }
  try {
    const Arc bad(Point3d(0, 0, 5), kTwo, true);
    ADD_FAILURE() << "no error for a centre on the start point";
  } catch (const KelLib::KelExpDivZero& e) {
    EXPECT_STREQ(e.Message(), "Distance from start point to center point was zero");
  }
}

TEST(ArcTest, ThreePointConstructor) {
  struct Case {
    Point3d m;
    double curvature;
  };
  const Case cases[] = {{{1, 1, 0}, 1}, {{1, -1, 0}, -1}, {{1, 0.5, 0}, 0.5}, {{1, -3, 0}, -3},
                        {{1, 0, 0}, 0}, {{5, 0, 0}, 0}};
  for (const Point3d& offset : {Point3d(), kSurveyOffset}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.m << " at " << offset);
      const Arc a(Moved(kTwo, offset), c.m + offset);
      EXPECT_NEAR(a.Curvature(), c.curvature, 1e-9);
    }
  }
  ExpectPointNear(Arc(kTwo, Point3d(1, 0.5, 0)).Center(), 1, -0.75, 0, kExact);
}

TEST(ArcTest, ThreePointArcPassesThroughItsPoint) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-50, 50);
  for (int i = 0; i < 200; ++i) {
    const Line base(u(rng), u(rng), 0, u(rng), u(rng), 0);
    const Point3d m(u(rng), u(rng), 0);
    const Arc a(base, m);
    // m is on the arc's circle and on the bow side of the chord.
    const double r = a.Radius();
    EXPECT_NEAR(a.Center().DistanceToXY(m), r, 1e-9 * (1 + r));
    if (std::fabs(base.SignedSideArea(m)) > 0.01) {
      EXPECT_TRUE(a.RightSide(m));
    }
  }
}

TEST(ArcTest, AngleConstructor) {
  // Below a right angle the curvature is the sagitta of the arc whose tangent
  // makes the angle with the chord: for pi/4 a quarter circle's, the same
  // after adding a full turn.
  EXPECT_NEAR(Arc(kTwo, kPi / 4).Curvature(), std::sqrt(2.0) - 1, kExact);
  EXPECT_NEAR(Arc(kTwo, 9 * kPi / 4).Curvature(), std::sqrt(2.0) - 1, kExact);
  // That sagitta, R - sqrt(R^2 - h^2) with R = h / cos(pi/2 - a) for the
  // half chord h, agrees over [0, pi/2) ...
  for (double a = 0.05; a < kPi / 2; a += 0.05) {
    const double r = 1 / std::cos(kPi / 2 - a);
    EXPECT_NEAR(Arc(kTwo, a).Curvature(), r - std::sqrt(r * r - 1), 1e-12) << a;
  }
  // ... and across the seam at pi/2 the general tangent-chord arc goes on
  // smoothly: a half circle there, beyond it the longer arcs.
  const double below = std::nextafter(kPi / 2, 0.0);
  EXPECT_NEAR(Arc(kTwo, below).Curvature(), Arc(kTwo, kPi / 2).Curvature(), 1e-12);
  EXPECT_NEAR(Arc(kTwo, kPi / 2).Curvature(), 1, 1e-12);
  const Arc wide(kTwo, 2 * kPi / 3);  // tangent 120 deg: central angle 240 deg
  EXPECT_NEAR(wide.CenterAngle(), 4 * kPi / 3, 1e-12);
  EXPECT_GT(wide.Curvature(), wide.Radius());
  // Past pi (every negative angle) the mirror arc, bowing right.
  EXPECT_NEAR(Arc(kTwo, -kPi / 4).Curvature(), -(std::sqrt(2.0) - 1), 1e-12);
  EXPECT_NEAR(Arc(kTwo, 2 * kPi - 2 * kPi / 3).Curvature(), -wide.Curvature(), 1e-9);
  // A tangent along the chord reversed has no arc.
  EXPECT_THROW(Arc(kTwo, kPi), KelLib::KelExpDivZero);
  EXPECT_THROW(Arc(kTwo, -kPi), KelLib::KelExpDivZero);
  // The tangent at the start really makes the angle with the chord.
  for (double a : {0.3, 1.2, 2.0, 3.0, -0.4, -2.5}) {
    const Arc arc(kTen, a);
    const Point3d p = arc.InterpolateDist(1e-6);
    double want = std::remainder(a, 2 * kPi);
    EXPECT_NEAR(std::atan2(p.Y, p.X), want, 1e-5) << a;
  }
}

TEST(ArcTest, StartEndAngleConstructor) {
  const Arc a(kTwo, kPi / 6, 123.0);
  EXPECT_NEAR(a.Curvature(), 0.5, kExact);
}

// ---- side, span and sector ---------------------------------------------------------

TEST(ArcTest, HalfCircleSideSectorSpan) {
  const int kLeft = static_cast<int>(LineSide::LEFT);
  const int kOn = static_cast<int>(LineSide::ONLINE);
  const int kRight = static_cast<int>(LineSide::RIGHT);
  struct Case {
    Point3d p;
    int side;
    bool onSector;
    bool insideSpan;
  };
  // Half circle (0, 0) -> (2, 0) through (1, -1).
  const Case cases[] = {
      {{1, -1, 0}, kOn, true, true},       {{1, -0.5, 0}, kLeft, true, true},
      {{1, 0.5, 0}, kLeft, false, false},   {{1, -2, 0}, kRight, true, false},
      {{5, -3, 0}, kRight, true, false},   {{1, 5, 0}, kLeft, false, false},
      {{1, -5, 0}, kRight, true, false},    {{1, -1.5, 0}, kRight, true, false},
  };
  for (const Point3d& offset : {Point3d(), kSurveyOffset}) {
    const Arc a(-1, Moved(kTwo, offset));
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.p << " at " << offset);
      const Point3d p = c.p + offset;
      EXPECT_EQ(a.Side(p, true), c.side);
      EXPECT_EQ(a.Side(p, false), c.side);
      EXPECT_EQ(a.IsOnSector(p), c.onSector);
      EXPECT_EQ(a.IsInsideSpan(p), c.insideSpan);
    }
  }
}

TEST(ArcTest, SideAndSectorOfAnArcBeyondAHalfCircle) {
  // Chord (1, 0) -> (-1, 0), curvature -2: centre (0, 0.75), radius 1.25.
  // Travelling west the arc bows right, north, and wraps round the centre:
  // only the small cap of the circle below the chord is not on it.
  const int kLeft = static_cast<int>(LineSide::LEFT);
  const int kRight = static_cast<int>(LineSide::RIGHT);
  const Arc a(-2, kBack);
  struct Case {
    Point3d p;
    int side;
    bool onSector;
  };
  const Case cases[] = {
      {{0, -3, 0}, kLeft, false},     // below the cap, outside the circle
      {{0, -0.25, 0}, kLeft, false},  // inside the circle, in the cap's sector
      {{0, 0.75, 0}, kLeft, true},    // the centre
      {{0, 1.5, 0}, kLeft, true},     // inside the circle, above the centre
      {{0, 3, 0}, kRight, true},      // outside, beyond the bow
      {{3, 1, 0}, kRight, true},      // outside, past the start radius
      {{-3, 1, 0}, kRight, true},
  };
  for (const Point3d& offset : {Point3d(), kSurveyOffset}) {
    const Arc moved = Moved(a, offset);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.p << " at " << offset);
      EXPECT_EQ(moved.Side(c.p + offset, true), c.side);
      EXPECT_EQ(moved.IsOnSector(c.p + offset), c.onSector);
    }
  }
}

TEST(ArcTest, SectorTestIgnoresHeight) {
  // A point inside the circle but far above it is in the sector as in plan.
  const Arc a(2, kTen);  // centre (5, -5.25), radius 7.25
  EXPECT_TRUE(a.IsOnSector(Point3d(5, 1, 0)));
  EXPECT_TRUE(a.IsOnSector(Point3d(5, 1, 1000)));
  EXPECT_FALSE(a.IsOnSector(Point3d(-5, 1, 1000)));
}

// ---- bounding box ---------------------------------------------------------------

TEST(ArcTest, BoundingBoxTakesTheBow) {
  const Arc half(-1, Line(0, 0, 3, 2, 0, 5));  // through (1, -1)
  const KelLib::BoundingBox b = half.GetBoundingBox();
  EXPECT_FLOAT_EQ(b.MinX, 0);
  EXPECT_FLOAT_EQ(b.MaxX, 2);
  EXPECT_FLOAT_EQ(b.MinY, -1);
  EXPECT_FLOAT_EQ(b.MaxY, 0);
  EXPECT_FLOAT_EQ(b.MinZ, 3);
  EXPECT_FLOAT_EQ(b.MaxZ, 5);
  const Arc big(-2, kBack);  // all of its circle above the chord
  const KelLib::BoundingBox bb = big.GetBoundingBox();
  EXPECT_FLOAT_EQ(bb.MinX, -1.25f);
  EXPECT_FLOAT_EQ(bb.MaxX, 1.25f);
  EXPECT_FLOAT_EQ(bb.MinY, 0.0f);
  EXPECT_FLOAT_EQ(bb.MaxY, 2.0f);
}

// ---- degenerate input stays finite ------------------------------------------------

TEST(ArcTest, ArcWithoutPlanChordIsStraight) {
  const Arc a(1.5, Line(3, 4, 0, 3, 4, 7));
  EXPECT_EQ(a.Bulge(), 0.0);
  EXPECT_EQ(a.CenterAngle(), 0.0);
  EXPECT_EQ(a.Radius(), Arc::StraightRadius);
  EXPECT_EQ(a.Length(), 0.0);
  EXPECT_EQ(a.Area(), 0.0);
  ExpectPointNear(a.Center(), 3, 4, 3.5, 0);
  EXPECT_TRUE(std::isfinite(a.StartAngle()));
  EXPECT_FALSE(a.IsOnSector(Point3d(3, 5, 0)));
  EXPECT_FALSE(a.IsInsideSpan(Point3d(3, 5, 0)));
  ExpectPointNear(a.InterpolateDist(0.5), 3, 4, 7, 0);
  // A sagitta too small for the radius to be a double: the largest double.
  EXPECT_EQ(Arc(1e-300, Line(0, 0, 0, 1e10, 0, 0)).Radius(), Arc::StraightRadius);
  // Collinear three points and a zero chord give the straight chord.
  EXPECT_EQ(Arc(Line(1, 1, 0, 1, 1, 0), Point3d(2, 2, 0)).Curvature(), 0.0);
  EXPECT_EQ(Arc(Line(0, 0, 0, 0, 0, 0), 0.7).Curvature(), 0.0);
}

// ---- independent geometry ---------------------------------------------------------

// Random arcs of every kind against the long double circle through start,
// midpoint and end; the same arcs translated to survey-grid coordinates give
// the same measures.
TEST(ArcTest, MeasuresAgreeWithTheCircleThroughThreePoints) {
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> coord(-300, 300), unit(0, 1);
  auto onGrid = [](double v) { return KelLibTest::OnGrid(v); };
  constexpr double kRel = 1e-9;
  for (int i = 0; i < 4000; ++i) {
    Line chord(onGrid(coord(rng)), onGrid(coord(rng)), onGrid(coord(rng) / 10),
                     onGrid(coord(rng)), onGrid(coord(rng)), onGrid(coord(rng) / 10));
    double len = chord.Length2d();
    if (len < 0.5) continue;
    if (i % 6 == 4) {
      // Near the 1e-9 threshold the long double circle through three nearly
      // collinear points resolves a sagitta of 1e-9 only on short chords.
      const double k = 1.5 / len;
      chord.X2 = onGrid(chord.X1 + (chord.X2 - chord.X1) * k);
      chord.Y2 = onGrid(chord.Y1 + (chord.Y2 - chord.Y1) * k);
      len = chord.Length2d();
    }
    const double sign = unit(rng) < 0.5 ? -1 : 1;
    double c = 0;
    switch (i % 6) {
      case 0: c = sign * len / 2 * unit(rng); break;                     // up to a half circle
      case 1: c = sign * len / 2; break;                                 // half circle
      case 2: c = sign * len / 2 * (1 + 3 * unit(rng)); break;           // beyond
      case 3: c = sign * 1e-4 * (unit(rng) < 0.5 ? 0.9 : 1.1); break;    // IsBent threshold
      case 4: c = sign * 1e-9 * (unit(rng) < 0.5 ? 0.9 : 1.1); break;    // Center threshold
      case 5: c = sign * len * 1e-3 * unit(rng); break;                  // nearly straight
    }
    const Arc near(c, chord);
    const Arc far = Moved(near, kSurveyOffset);
    SCOPED_TRACE(testing::Message() << "case " << i << " c " << c << " len " << len);
    for (const Arc* a : {&near, &far}) {
      const ArcModel m(*a);
      const double r = static_cast<double>(m.r);
      EXPECT_NEAR(a->Radius(), r, kRel * r);
      EXPECT_NEAR(a->CenterAngle(), static_cast<double>(m.sweep), 1e-12 + kRel * m.sweep);
      const bool straight = std::fabs(c) < 1e-4;
      const double wantLength = straight ? len : static_cast<double>(m.Length());
      EXPECT_NEAR(a->Length(), wantLength, kRel * wantLength);
      const double wantArea = straight ? 0.0 : static_cast<double>(m.Area());
      EXPECT_NEAR(a->Area(), wantArea, kRel * wantArea);
      if (std::fabs(c) >= 1e-9) {
        // The centre, far away for nearly straight arcs: relative to the
        // radius, plus the rounding of survey-grid coordinates.
        const Point3d ctr = a->Center();
        const double tol = kRel * r + 1e-9;
        EXPECT_NEAR(ctr.X, static_cast<double>(m.x1 + m.cx), tol);
        EXPECT_NEAR(ctr.Y, static_cast<double>(m.y1 + m.cy), tol);
      }
      if (!straight) {
        // Points along the arc, at the start height.
        for (double t : {0.1, 0.37, 0.5, 0.9}) {
          long double x = 0, y = 0;
          m.PointAt(t * m.sweep, x, y);
          const Point3d p = a->Interpolate(t);
          const double tol = kRel * (r < 1e4 ? r : 1e4) + 1e-9;
          EXPECT_NEAR(p.X, static_cast<double>(x), tol);
          EXPECT_NEAR(p.Y, static_cast<double>(y), tol);
          EXPECT_EQ(p.Z, a->Z1);
        }
        // Box: the chord's box and the circle's extreme points on the arc.
        long double lo[2] = {std::fmin(a->X1, a->X2), std::fmin(a->Y1, a->Y2)};
        long double hi[2] = {std::fmax(a->X1, a->X2), std::fmax(a->Y1, a->Y2)};
        const long double ex[4][2] = {{m.x1 + m.cx + m.r, m.y1 + m.cy},
                                      {m.x1 + m.cx, m.y1 + m.cy + m.r},
                                      {m.x1 + m.cx - m.r, m.y1 + m.cy},
                                      {m.x1 + m.cx, m.y1 + m.cy - m.r}};
        for (const auto& e : ex) {
          if (m.TurnTo(e[0], e[1]) > m.sweep) continue;
          for (int k = 0; k < 2; ++k) {
            lo[k] = std::fmin(lo[k], e[k]);
            hi[k] = std::fmax(hi[k], e[k]);
          }
        }
        const KelLib::BoundingBox b = a->GetBoundingBox();
        // Floats: within a few float steps of the coordinates.
        auto ftol = [](long double v) { return 4e-7 * (1 + std::fabs(static_cast<double>(v))); };
        EXPECT_NEAR(b.MinX, static_cast<double>(lo[0]), ftol(lo[0]));
        EXPECT_NEAR(b.MaxX, static_cast<double>(hi[0]), ftol(hi[0]));
        EXPECT_NEAR(b.MinY, static_cast<double>(lo[1]), ftol(lo[1]));
        EXPECT_NEAR(b.MaxY, static_cast<double>(hi[1]), ftol(hi[1]));
      }
    }
    // Translation changes no measure beyond rounding.
    EXPECT_NEAR(far.Radius(), near.Radius(), kRel * near.Radius());
    EXPECT_NEAR(far.Length(), near.Length(), kRel * near.Length());
    EXPECT_NEAR(far.Area(), near.Area(), kRel * near.Area());
    EXPECT_EQ(far.IsBent(), near.IsBent());
  }
}

}  // namespace
