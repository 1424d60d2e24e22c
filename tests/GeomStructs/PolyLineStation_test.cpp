// Plan stationing of polylines: station, true offset, foot and segment for
// points beside, on, before, beyond and around the corners of a chain, and
// the point at a station and offset, at the origin and at grid coordinates.
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/Kel/KelExceptions.h>

#include "GeomStructs/Outlines.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using KelLib::Point3d;
using KelLib::PolyLine;
using KelLib::StationOffsetResult;
using KelLibTest::MakePolyLine;

const Point3d Shifts[] = {Point3d(), KelLibTest::kGridShift};

// Coordinates near 5e6 carry about 1e-9 of rounding per operation; a few
// operations stay well inside this.
constexpr double Tol = 1e-7;

PolyLine Moved(PolyLine pl, const Point3d& by) {
  pl.Move(by);
  return pl;
}

// East 10 rising to height 10, then north 10 rising to 20: a left turn.
PolyLine LChain() { return MakePolyLine({{0, 0, 0}, {10, 0, 10}, {10, 10, 20}}); }

struct StationCase {
  const char* what;
  Point3d point;
  double station, offset;
  unsigned segment;
  bool perpendicular;
  Point3d foot;
};

TEST(PolyLineStationOffset, CasesAroundAnLShapedChain) {
  const double r8 = std::sqrt(8.0), r10 = std::sqrt(10.0);
  const StationCase cases[] = {
      {"right of the first leg", {4, -2, 0}, 4, 2, 0, true, {4, 0, 4}},
      {"left of the first leg", {4, 3, 0}, 4, -3, 0, true, {4, 0, 4}},
      {"right of the second leg", {12, 5, 0}, 15, 2, 1, true, {10, 5, 15}},
      {"inside the turn, nearer the second leg", {9, 1.5, 0}, 11.5, -1, 1, true, {10, 1.5, 11.5}},
      {"on the chain", {10, 5, 0}, 15, 0, 1, true, {10, 5, 15}},
      // Outside the corner, beyond both legs: the corner vertex, offset
      // signed by the side of the turn's outside (right for a left turn);
      // the legs tie, the earlier one is reported.
      {"corner dead zone", {12, -2, 0}, 10, r8, 0, false, {10, 0, 10}},
      {"before the start", {-3, 1, 0}, 0, -r10, 0, false, {0, 0, 0}},
      {"beyond the end", {11, 13, 0}, 20, r10, 1, false, {10, 10, 20}},
  };
  for (const Point3d& shift : Shifts) {
    const PolyLine pl = Moved(LChain(), shift);
    for (const StationCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " shifted by " << shift.X);
      const StationOffsetResult r =
          pl.StationOffset(Point3d(c.point.X + shift.X, c.point.Y + shift.Y, 7.0));
      EXPECT_NEAR(c.station, r.Station, Tol);
      EXPECT_NEAR(c.offset, r.Offset, Tol);
      EXPECT_EQ(c.segment, r.Segment);
      EXPECT_EQ(c.perpendicular, r.Perpendicular);
      EXPECT_NEAR(c.foot.X + shift.X, r.Foot.X, Tol);
      EXPECT_NEAR(c.foot.Y + shift.Y, r.Foot.Y, Tol);
      EXPECT_NEAR(c.foot.Z, r.Foot.Z, Tol);
    }
  }
}

TEST(PolyLineStationOffset, ClosedOutlineCornerAtTheFirstVertex) {
  // Counterclockwise: the outside is right of travel, so outside points get
  // positive offsets, also in the dead zone of the corner at vertex 0.
  for (const Point3d& shift : Shifts) {
    const PolyLine sq = Moved(KelLibTest::UnitSquareCcw(), shift);
    const StationOffsetResult r = sq.StationOffset(Point3d(shift.X - 2, shift.Y - 2, 0));
    EXPECT_NEAR(0.0, r.Station, Tol);
    EXPECT_NEAR(std::sqrt(8.0), r.Offset, Tol);
    EXPECT_FALSE(r.Perpendicular);
    const StationOffsetResult in = sq.StationOffset(Point3d(shift.X + 0.25, shift.Y + 0.5, 0));
    EXPECT_EQ(3u, in.Segment);  // the closing leg, from (0, 1) down to (0, 0)
    EXPECT_NEAR(3.5, in.Station, Tol);
    EXPECT_NEAR(-0.25, in.Offset, Tol);
  }
}

TEST(PolyLinePointAt, StationsOffsetsAndExtension) {
  struct Case {
    double station, offset;
    bool extend;
    Point3d want;
  };
  const Case cases[] = {
      {4, 2, false, {4, -2, 4}},
      {15, -2, false, {8, 5, 15}},
      {10, 1, false, {11, 0, 10}},  // at a vertex: the segment starting there
      {20, 0, false, {10, 10, 20}},
      {0, -1, false, {0, 1, 0}},
      {-2, 1, true, {-2, -1, -2}},  // along the first leg's tangent and grade
      {22, 1, true, {11, 12, 22}},
  };
  for (const Point3d& shift : Shifts) {
    const PolyLine pl = Moved(LChain(), shift);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "station " << c.station << " offset " << c.offset);
      const Point3d p = pl.PointAt(c.station, c.offset, c.extend);
      EXPECT_NEAR(c.want.X + shift.X, p.X, Tol);
      EXPECT_NEAR(c.want.Y + shift.Y, p.Y, Tol);
      EXPECT_NEAR(c.want.Z, p.Z, Tol);
    }
    EXPECT_THROW(pl.PointAt(-0.001, 0), KelLib::KelExpRange);
    EXPECT_THROW(pl.PointAt(20.001, 0), KelLib::KelExpRange);
    EXPECT_THROW(pl.PointAt(std::nan(""), 0, true), KelLib::KelExpRange);
  }
}

TEST(PolyLinePointAt, RoundTripsThroughStationOffsetOnACurve) {
  // A quarter circle of radius 100 in 90 chords. Outside the curve every
  // point stays nearest to the chord it was set out from; inside, where the
  // chords' reaches overlap, points set out from mid-chord do.
  for (const Point3d& shift : Shifts) {
    PolyLine pl(0);
    for (int i = 0; i <= 90; ++i) {
      const double a = 1.5707963267948966 * i / 90;
      pl.Append(Point3d(shift.X + 100 * std::cos(a), shift.Y + 100 * std::sin(a), 0.5 * i));
    }
    const double chord = 2 * 100 * std::sin(1.5707963267948966 / 180);
    for (double s = 0.3; s < 150; s += 7.1)
      for (double o : {-1.0, -0.5, 0.0, 1.0, 2.9}) {
        const double st = o < 0 ? (std::floor(s / chord) + 0.5) * chord : s;
        const StationOffsetResult r = pl.StationOffset(pl.PointAt(st, o));
        EXPECT_NEAR(st, r.Station, Tol);
        EXPECT_NEAR(o, r.Offset, Tol);
      }
  }
}

TEST(PolyLineStationOffset, ChainsWithoutPlanLengthAreRefused) {
  const PolyLine chains[] = {MakePolyLine({}), MakePolyLine({{1, 1, 1}}),
                             MakePolyLine({{1, 1, 1}, {1, 1, 5}, {1, 1, 9}})};
  for (const PolyLine& pl : chains) {
    EXPECT_THROW(pl.StationOffset(Point3d(0, 0, 0)), KelLib::KelExpRange);
    EXPECT_THROW(pl.PointAt(0, 0), KelLib::KelExpRange);
  }
  // A repeated vertex carries no direction and is passed over.
  const PolyLine dup = MakePolyLine({{0, 0, 0}, {5, 0, 0}, {5, 0, 0}, {10, 0, 0}});
  const StationOffsetResult r = dup.StationOffset(Point3d(5, 1, 0));
  EXPECT_NE(1u, r.Segment);
  EXPECT_DOUBLE_EQ(5.0, r.Station);
  EXPECT_DOUBLE_EQ(-1.0, r.Offset);
  EXPECT_DOUBLE_EQ(1.0, dup.PointAt(5, 1).Y + 2.0);  // (5, -1): right of travel
}

}  // namespace
