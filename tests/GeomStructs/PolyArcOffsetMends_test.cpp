// PolyArc offset corners and the trimming form: the corner where two arcs
// meet, sharp corners beyond the old line reach, and offsets beyond a corner
// radius. Each case runs with its mirror image (y -> -y, curvatures and the
// distance negated) and translated far out on the survey grid.
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomEnts/Tolerances.h>
#include <kellib/Kel/KelExceptions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using KelLib::Arc;
using KelLib::Line;
using KelLib::Pi;
using KelLib::Point3d;
using KelLib::PolyArc;

// The origin and three grid positions (easting / northing pairs of real
// survey magnitudes).
const Point3d Shifts[] = {{0, 0, 0}, {512345.678, 5432109.876, 0}, {-3e6, 9.9e6, 0}, {9.87e6, 9.99e6, 0}};

// Rounding grows with the coordinates: the corner is solved relative to the
// first vertex, so what remains is a few ulps of the grid position.
double Slack(const Point3d& shift, double fixed = 1e-9) {
  return fixed + 64 * 2.2e-16 * std::max(std::fabs(shift.X), std::fabs(shift.Y));
}

struct Case {
  std::vector<Point3d> pts;
  std::vector<double> curvatures;
};

// The case moved by `shift`; mirrored (y -> -y, curvatures negated) when asked.
PolyArc Build(const Case& c, bool mirror, const Point3d& shift) {
  PolyArc pa;
  for (std::size_t i = 0; i < c.pts.size(); ++i) {
    const Point3d p(c.pts[i].X, mirror ? -c.pts[i].Y : c.pts[i].Y, c.pts[i].Z);
    const double k = i == 0 ? 0.0 : c.curvatures[i - 1];
    pa.Append(p + shift, mirror ? -k : k, false);
  }
  return pa;
}

Point3d Mirrored(const Point3d& p, bool mirror) { return {p.X, mirror ? -p.Y : p.Y, p.Z}; }

std::string Trace(bool mirror, const Point3d& shift) {
  return std::string(mirror ? "mirrored" : "as given") + " at (" + std::to_string(shift.X) + ", " +
         std::to_string(shift.Y) + ")";
}

// Two arcs bowing the same way meet at (30, 0): the corner is the near
// crossing of their offset circles, not the one 72 m away.
TEST(PolyArcOffsetCorners, TwoArcsMeetAtTheNearCrossing) {
  const Case c{{{0, 0, 0}, {30, 0, 0}, {55, 10, 0}}, {3, 2}};
  for (const Point3d& shift : Shifts) {
    for (bool mirror : {false, true}) {
      SCOPED_TRACE(Trace(mirror, shift));
      const PolyArc pa = Build(c, mirror, shift);
      const PolyArc off = pa.Offset(mirror ? -0.5 : 0.5);
      ASSERT_EQ(3u, off.Length());
      const Point3d corner = off[1] - shift;
      const Point3d want = Mirrored({29.919, 0.574, 0}, mirror);
      EXPECT_NEAR(want.X, corner.X, 1e-3);
      EXPECT_NEAR(want.Y, corner.Y, 1e-3);
      // On both offset circles: 0.5 from each source arc's circle.
      for (unsigned k = 0; k < 2; ++k) {
        const Arc a = pa.ArcAt(k);
        EXPECT_NEAR(a.Radius() + 0.5, off[1].DistanceToXY(a.Center()), Slack(shift, 1e-8));
      }
      // Every point of the offset stays 0.5 from the source.
      for (int k = 0; k <= 100; ++k)
        EXPECT_NEAR(0.5, pa.Distance(off.InterpolateDist(off.GeomLength() * k / 100)), Slack(shift, 1e-7));
    }
  }
}

// A lot with two curved sides next to each other, run clockwise and
// counterclockwise: the inward offsets are mirror images with one area.
TEST(PolyArcOffsetCorners, ClockwiseLotWithAdjacentCurvedSides) {
  const Case lot{{{0, 0, 0}, {-40, 0, 0}, {-40, 30, 0}, {0, 30, 0}, {0, 0, 0}}, {0, 8, 8, 0}};
  for (const Point3d& shift : Shifts) {
    for (bool mirror : {false, true}) {
      SCOPED_TRACE(Trace(mirror, shift));
      const PolyArc pa = Build(lot, mirror, shift);
      EXPECT_EQ(!mirror, pa.GoesClockwise());
      const PolyArc inward = pa.Offset(1.0);
      EXPECT_NEAR(1442.63, inward.Area(), 0.005);
      // The trimming form: inward is negative, and it gives the same curve.
      const std::vector<PolyArc> trimmed = pa.Offset(-1.0, true);
      ASSERT_EQ(1u, trimmed.size());
      EXPECT_NEAR(inward.Area(), trimmed[0].Area(), Slack(shift, 1e-9) * 1e4);
      EXPECT_EQ(pa.GoesClockwise(), trimmed[0].GoesClockwise());
    }
  }
}

// Sharp corners: the mitre point lies beyond three distances along the
// offset lines, and is found as long as it lies within the corner limit.
TEST(PolyArcOffsetCorners, SharpCornersReachTheirMitrePoint) {
  const double c140 = std::cos(140 * Pi / 180), s140 = std::sin(140 * Pi / 180);
  const double c150 = std::cos(150 * Pi / 180), s150 = std::sin(150 * Pi / 180);
  const struct {
    const char* name;
    Case shape;
    Point3d corner;
    double tol;  // the arc case's corner is known to the millimetre
  } cases[] = {
      {"arc then a line turning back 140 degrees",
       {{{0, 0, 0}, {30, 0, 0}, {30 + 20 * c140, 20 * s140, 0}}, {1, 0}},
       {33.362, -1.515, 0},
       1e-3},
      {"line then a line turning back 150 degrees",
       {{{0, 0, 0}, {30, 0, 0}, {30 + 20 * c150, 20 * s150, 0}}, {0, 0}},
       {30 + 1 / std::tan(15 * Pi / 180), -1, 0},
       1e-9},
      {"line then an arc after a 150 degree turn",
       {{{0, 0, 0}, {30, 0, 0}, {30 + 20 * c150, 20 * s150, 0}}, {0, 0.5}},
       {0, 0, 0},
       0},
  };
  for (const auto& k : cases) {
    for (const Point3d& shift : Shifts) {
      for (bool mirror : {false, true}) {
        SCOPED_TRACE(std::string(k.name) + ", " + Trace(mirror, shift));
        const PolyArc pa = Build(k.shape, mirror, shift);
        const PolyArc off = pa.Offset(mirror ? 1.0 : -1.0);
        ASSERT_EQ(3u, off.Length());
        const Point3d corner = off[1] - shift;
        if (k.tol > 0) {
          const Point3d want = Mirrored(k.corner, mirror);
          EXPECT_NEAR(want.X, corner.X, std::max(k.tol, Slack(shift)));
          EXPECT_NEAR(want.Y, corner.Y, std::max(k.tol, Slack(shift)));
        }
        // The corner lies on both offset elements, extended: one distance
        // from each source segment's line or circle, outside the turn.
        for (unsigned s = 0; s < 2; ++s) {
          const Arc a = pa.ArcAt(s);
          if (a.IsBent()) {
            EXPECT_NEAR(1.0, std::fabs(off[1].DistanceToXY(a.Center()) - a.Radius()), Slack(shift, 1e-8));
          } else {
            EXPECT_NEAR(1.0, a.Distance(off[1], nullptr), Slack(shift, 1e-8));
          }
        }
        EXPECT_LT(corner.DistanceToXY(Point3d(30, 0, 0)), 25.0);
        EXPECT_GT(corner.X, 30.0);  // beyond the vertex, on the outside
      }
    }
  }
}

// A 40 x 25 rectangle with 5 m corner arcs, offset inward by more than the
// corner radius: the corners become sharp and nothing of the reversed arcs
// stays; outward the corners stay round.
TEST(PolyArcOffsetTrim, BeyondTheCornerRadiusTheLoopsGo) {
  const double w = 40, h = 25, r = 5;
  // Counterclockwise, the arcs turning left (negative curvature).
  const double sag = -(r - r * std::cos(Pi / 4));
  const Case rect{{{r, 0, 0}, {w - r, 0, 0}, {w, r, 0}, {w, h - r, 0}, {w - r, h, 0},
                   {r, h, 0}, {0, h - r, 0}, {0, r, 0}, {r, 0, 0}},
                  {0, sag, 0, sag, 0, sag, 0, sag}};
  const struct {
    double dist;
    double area;
  } cases[] = {
      {-6, 28.0 * 13.0},
      {-10, 20.0 * 5.0},
      {-2, 36.0 * 21.0 - (4 - Pi) * 9.0},
      {3, (w + 6) * (h + 6) - (4 - Pi) * 64.0},
  };
  for (const auto& k : cases) {
    for (const Point3d& shift : Shifts) {
      for (bool mirror : {false, true}) {
        SCOPED_TRACE("dist " + std::to_string(k.dist) + ", " + Trace(mirror, shift));
        const PolyArc pa = Build(rect, mirror, shift);
        ASSERT_TRUE(pa.IsClosed());
        const std::vector<PolyArc> pieces = pa.Offset(k.dist, true);
        ASSERT_EQ(1u, pieces.size());
        const PolyArc& ring = pieces[0];
        EXPECT_TRUE(ring.IsClosed());
        EXPECT_NEAR(k.area, ring.Area(), 1e-7 * k.area + Slack(shift) * 1e3);
        EXPECT_EQ(pa.GoesClockwise(), ring.GoesClockwise());
        // Every vertex of a trimmed ring is |dist| from the outline.
        for (unsigned i = 0; i < ring.Length(); ++i)
          EXPECT_NEAR(std::fabs(k.dist), pa.Distance(ring[i]), Slack(shift, 1e-7)) << "vertex " << i;
      }
    }
  }
}

// Tangent, a 90 degree curve of radius 10, tangent: 15 m inside the curve
// the raw offset runs 5 m past the corner and loops back; trimmed, the two
// offset tangents meet in one corner.
TEST(PolyArcOffsetTrim, OpenCurveOffsetInsideMeetsInACorner) {
  // The quarter circle from (0, 0) to (10, 10) about (0, 10), turning left.
  const double sag = -(10 - 10 * std::cos(Pi / 4));
  const Case road{{{-20, 0, 1}, {0, 0, 2}, {10, 10, 3}, {10, 30, 4}}, {0, sag, 0}};
  for (const Point3d& shift : Shifts) {
    for (bool mirror : {false, true}) {
      SCOPED_TRACE(Trace(mirror, shift));
      const PolyArc pa = Build(road, mirror, shift);
      // Inside the curve is left of travel (right when mirrored).
      const std::vector<PolyArc> pieces = pa.Offset(mirror ? 15 : -15, true);
      ASSERT_EQ(1u, pieces.size());
      const PolyArc& kerb = pieces[0];
      ASSERT_EQ(3u, kerb.Length());
      const Point3d want[] = {{-20, 15, 0}, {-5, 15, 0}, {-5, 30, 0}};
      for (unsigned i = 0; i < 3; ++i) {
        const Point3d w = Mirrored(want[i], mirror) + shift;
        EXPECT_NEAR(w.X, kerb[i].X, Slack(shift, 1e-8)) << i;
        EXPECT_NEAR(w.Y, kerb[i].Y, Slack(shift, 1e-8)) << i;
      }
      EXPECT_FALSE(kerb.HasCurves());
      // Outside the curve nothing is cut: the arc grows to radius 25.
      const std::vector<PolyArc> outside = pa.Offset(mirror ? -15 : 15, true);
      ASSERT_EQ(1u, outside.size());
      ASSERT_EQ(4u, outside[0].Length());
      EXPECT_NEAR(25.0, outside[0].ArcAt(1).Radius(), 1e-7);
      // Untrimmed, the loop is still there.
      const std::vector<PolyArc> raw = pa.Offset(mirror ? 15 : -15, false);
      ASSERT_EQ(1u, raw.size());
      EXPECT_EQ(4u, raw[0].Length());
    }
  }
}

// The sign convention of the trimming form: right of travel for an open
// chain, outward for a closed one whichever way it runs.
TEST(PolyArcOffsetTrim, SignConventionAndDegenerateInput) {
  PolyArc line;
  line.Append({0, 0, 0}, 0, false);
  line.Append({10, 0, 0}, 2, false);  // bows north
  const std::vector<PolyArc> right = line.Offset(1, true);
  ASSERT_EQ(1u, right.size());
  EXPECT_NEAR(1.0, right[0][0].DistanceToXY(line[0]), 1e-12);
  EXPECT_EQ(1, line.Side(right[0].InterpolateDist(right[0].GeomLength() / 2)));  // right
  const std::vector<PolyArc> left = line.Offset(-1, true);
  EXPECT_EQ(-1, line.Side(left[0].InterpolateDist(left[0].GeomLength() / 2)));

  // A circle of two halves, both ways round: +1 grows it, -1 shrinks it.
  for (double b : {1.0, -1.0}) {
    PolyArc circle;
    circle.Append({-5, 0, 0}, 0, false);
    circle.Append({5, 0, 0}, 0, false);
    circle.Append({-5, 0, 0}, 0, false);
    circle.SetBulgeAt(0, b);
    circle.SetBulgeAt(1, b);
    const std::vector<PolyArc> grown = circle.Offset(1, true), shrunk = circle.Offset(-1, true);
    ASSERT_EQ(1u, grown.size());
    ASSERT_EQ(1u, shrunk.size());
    EXPECT_NEAR(Pi * 36, grown[0].Area(), 1e-9);
    EXPECT_NEAR(Pi * 16, shrunk[0].Area(), 1e-9);
  }

  // Untrimmed, a negative distance is the classic offset by its size: left
  // of an open chain, inward on a closed one either way round.
  PolyArc ring;
  for (const Point3d& p : {Point3d(0, 0, 0), Point3d(20, 0, 0), Point3d(20, 10, 0), Point3d(0, 0, 0)})
    ring.Append(p, 0, false);
  ring.SetCurvatureAt(1, -2);
  for (const PolyArc& chain : {line, ring}) {
    for (bool reversed : {false, true}) {
      PolyArc pa = chain;
      if (reversed) pa.Reverse();
      const PolyArc classic = pa.Offset(1.5);
      const std::vector<PolyArc> same = pa.Offset(-1.5, false);
      ASSERT_EQ(1u, same.size());
      ASSERT_EQ(classic.Length(), same[0].Length());
      for (unsigned i = 0; i < classic.Length(); ++i) EXPECT_TRUE(classic[i] == same[0][i]);
    }
  }

  EXPECT_TRUE(PolyArc().Offset(1, true).empty());
  EXPECT_THROW(line.Offset(std::numeric_limits<double>::quiet_NaN(), true), KelLib::KelExpRange);
  const std::vector<PolyArc> same = line.Offset(0.00005, true);
  ASSERT_EQ(1u, same.size());
  EXPECT_EQ(2.0, same[0].CurvatureAt(0));
}

}  // namespace

namespace {

// Random polyarcs of every kind (bulges beyond half circles, near-duplicate
// and not-a-number vertices, closed and open, small and large distances):
// the trimming runs to the end (the sanitizers watch), finite input gives
// finite pieces with one curvature per segment, and every trimmed vertex
// of a finite chain lies on the untrimmed curve.
TEST(PolyArcOffsetTrim, RandomSweep) {
  std::mt19937 rng(20270103);
  std::uniform_real_distribution<double> coord(-50, 50), bulge(-3, 3), unit(0, 1);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    PolyArc pa;
    const int n = 2 + static_cast<int>(unit(rng) * 10);
    bool finite = true;
    for (int k = 0; k < n; ++k) {
      Point3d p(coord(rng), coord(rng), coord(rng));
      if (k > 0 && unit(rng) < 0.1) p = pa[pa.Length() - 1] + Point3d(1e-8, 0, 0);
      if (unit(rng) < 0.02) {
        p.X = std::numeric_limits<double>::quiet_NaN();
        finite = false;
      }
      pa.Append(p, 0, false);
    }
    if (unit(rng) < 0.4) pa.MakeClosed();
    for (unsigned i = 0; i + 1 < pa.Length(); ++i)
      if (unit(rng) < 0.6) pa.SetBulgeAt(i, bulge(rng));
    const double dist = (unit(rng) - 0.5) * (unit(rng) < 0.2 ? 200 : 10);
    const std::vector<PolyArc> raw = pa.Offset(dist, false);
    const std::vector<PolyArc> pieces = pa.Offset(dist, true);
    if (!finite) continue;
    ASSERT_EQ(1u, raw.size());
    for (const PolyArc& piece : pieces) {
      EXPECT_EQ(piece.Length() > 0 ? piece.Length() - 1 : 0, piece.Curvatures().Length());
      for (unsigned i = 0; i < piece.Length(); ++i) {
        ASSERT_TRUE(std::isfinite(piece[i].X) && std::isfinite(piece[i].Y) && std::isfinite(piece[i].Z));
        // 1e-6: crossings of circles of radius up to a few hundred metres.
        EXPECT_LT(raw[0].Distance(piece[i]), 1e-6) << "vertex " << i;
      }
    }
  }
}

}  // namespace
