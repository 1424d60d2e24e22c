#include <gtest/gtest.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/facade/PolyArc.h>
#include <kellib/facade/PolyLine.h>
#include <kellib/facade/PreparedPolyArc.h>
#include <kellib/facade/PreparedPolyLine.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "facade/ChainTestSupport.h"
#include "support/TestSupport.h"

namespace {

using KelLibNet::Point3d;
using KelLibNet::PolyArc;
using KelLibNet::PolyLine;
using KelLibNet::PreparedPolyArc;
using KelLibNet::PreparedPolyLine;
using KelLibNet::StationOffsetResult;
using KelLibTest::ExpectPointNear;
using KelLibTest::Points;
using KelLibTest::RangeErrorParam;
using KelLibTest::kGridRounding;
using KelLibTest::kGridShift;
using KelLibTest::kPi;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A road with a right and a left turn and a grade, moved by (dx, dy).
std::vector<Point3d> Road(double dx, double dy) {
  return Points({{0, 0, 10}, {100, 0, 20}, {100, 50, 20}, {160, 80, 26}}, dx, dy);
}

// The same vertices with the first segment a half circle bowing right
// (bulge -1), the second straight and the third bowing left.
PolyArc CurvedRoad(double dx, double dy) { return PolyArc(Road(dx, dy), {-1.0, 0.0, 0.3}, false); }

void ExpectSameAnswer(const StationOffsetResult& facade, const KelLib::StationOffsetResult& native) {
  EXPECT_EQ(facade.Station, native.Station);
  EXPECT_EQ(facade.Offset, native.Offset);
  EXPECT_EQ(facade.Segment, native.Segment);
  EXPECT_TRUE(facade.Foot.WrappedObj() == native.Foot);
  EXPECT_EQ(facade.Perpendicular, native.Perpendicular);
}

void ExpectSamePoint(const Point3d& facade, const KelLib::Point3d& native) {
  EXPECT_EQ(facade.get_X(), native.X);
  EXPECT_EQ(facade.get_Y(), native.Y);
  EXPECT_EQ(facade.get_Z(), native.Z);
}

// Probes around the road: beside each leg, in the corners' dead zones, on a
// vertex and beyond both ends.
std::vector<Point3d> Probes(double dx, double dy) {
  return Points({{30, -4}, {30, 7}, {104, -3}, {96, 25}, {100, 50}, {130, 60}, {-8, 2}, {170, 95},
                 {50, 40}},
                dx, dy);
}

struct StationCall {
  double station, offset;
  bool extend;
};
const StationCall kCalls[] = {{0, 0, false},  {30, 4, false},   {100, -2.5, false},
                              {130, 3, false}, {-12, 1, true},   {1e3, -1, true}};

template <class Chain, class NativeChain>
void ExpectFacadeAnswersAsNative(const Chain& facade, const NativeChain& native, double dx,
                                 double dy) {
  for (const Point3d& p : Probes(dx, dy)) {
    SCOPED_TRACE(p.ToString());
    ExpectSameAnswer(facade.StationOffset(p), native.StationOffset(p.WrappedObj()));
  }
  for (const StationCall& c : kCalls) {
    SCOPED_TRACE(c.station);
    ExpectSamePoint(facade.PointAt(c.station, c.offset, c.extend),
                    native.PointAt(c.station, c.offset, c.extend));
  }
}

TEST(FacadeStationing, AnswersAsTheNativeChains) {
  for (const double shift : {0.0, 1.0}) {
    const double dx = shift * kGridShift.X, dy = shift * kGridShift.Y;
    SCOPED_TRACE(dx);
    const PolyLine pl(Road(dx, dy));
    ExpectFacadeAnswersAsNative(pl, pl.WrappedObj(), dx, dy);
    const PolyArc pa = CurvedRoad(dx, dy);
    ExpectFacadeAnswersAsNative(pa, pa.WrappedObj(), dx, dy);
  }
}

TEST(FacadeStationing, PolyArcStationsAlongTheTrueArc) {
  // A quarter circle of radius 50 about the origin (grid-shifted),
  // counterclockwise from (50, 0): travel turns left, so outside is right.
  // The curvature is the plan sagitta (a bulge would be read over the 3-D
  // chord), negative as the arc bows right of its chord.
  const double r = 50, quarter = kPi / 2;
  PolyArc curve;
  curve.Append(Point3d(kGridShift.X + r, kGridShift.Y, 0));
  curve.Append(Point3d(kGridShift.X, kGridShift.Y + r, 8), -r * (1 - std::cos(quarter / 2)), false);
  const double a = kPi / 4;
  const Point3d shot(kGridShift.X + 60 * std::cos(a), kGridShift.Y + 60 * std::sin(a), 0);
  const StationOffsetResult so = curve.StationOffset(shot);
  EXPECT_NEAR(so.Station, r * a, kGridRounding);
  EXPECT_NEAR(so.Offset, 10.0, kGridRounding);
  EXPECT_EQ(so.Segment, 0u);
  EXPECT_TRUE(so.Perpendicular);
  // The foot on the arc, half way up the grade.
  ExpectPointNear(so.Foot, kGridShift.X + r * std::cos(a), kGridShift.Y + r * std::sin(a),
                              4.0, kGridRounding);
  const Point3d back = curve.PointAt(so.Station, so.Offset, false);
  ExpectPointNear(back, shot.get_X(), shot.get_Y(), 4.0, kGridRounding);
  // The whole station range is the arc's length, not the chord's.
  EXPECT_NO_THROW(curve.PointAt(r * quarter - 1e-6, 0, false));
  EXPECT_EQ("station", RangeErrorParam([&] { curve.PointAt(r * quarter + 1e-6, 0, false); }));
  const PreparedPolyArc prepared(curve);
  EXPECT_NEAR(prepared.get_StationLength(), r * quarter, kGridRounding);
  EXPECT_EQ("station",
            RangeErrorParam([&] { prepared.PointAt(prepared.get_StationLength() + 1e-6, 0, false); }));
  // The same vertices as a polyline station along the chord.
  const PolyLine chord(Points({{r, 0, 0}, {0, r, 8}}, kGridShift.X, kGridShift.Y));
  EXPECT_NEAR(chord.StationOffset(shot).Station, r * std::sqrt(2.0) / 2, kGridRounding);
}

// Every chain facade and the prepared one raise the same errors. `length`
// is the plan length up to rounding (the grid shift leaves about 1e-10 in
// each leg), hence the 1e-6 margins.
template <class Chain>
void ExpectStationErrors(const Chain& chain, double length) {
  EXPECT_EQ("station", RangeErrorParam([&] { chain.PointAt(kNaN, 0, false); }));
  EXPECT_EQ("station", RangeErrorParam([&] { chain.PointAt(kNaN, 0, true); }));
  EXPECT_EQ("station", RangeErrorParam([&] { chain.PointAt(-1e-6, 0, false); }));
  EXPECT_EQ("station", RangeErrorParam([&] { chain.PointAt(length + 1e-6, 0, false); }));
  EXPECT_NO_THROW(chain.PointAt(0, 0, false));
  EXPECT_NO_THROW(chain.PointAt(length - 1e-6, 2, false));
  EXPECT_NO_THROW(chain.PointAt(-1, 0, true));
  EXPECT_NO_THROW(chain.PointAt(length + 1, 0, true));
}

TEST(FacadeStationing, StationsOffTheChainRaiseTheRangeError) {
  const std::vector<Point3d> road = Road(kGridShift.X, kGridShift.Y);
  const double length = 100 + 50 + std::hypot(60, 30);
  ExpectStationErrors(PolyLine(road), length);
  ExpectStationErrors(PreparedPolyLine(PolyLine(road)), length);
  const PolyArc straight(road);
  ExpectStationErrors(straight, length);
  ExpectStationErrors(PreparedPolyArc(straight), length);
}

// A chain with nothing to station on is the chain's fault, whatever the
// station: the native KelExpRange passes through, as the facade's other
// native range errors do.
template <class Chain>
void ExpectNothingToStationOn(const Chain& chain) {
  const Point3d p(kGridShift.X, kGridShift.Y, 0);
  EXPECT_THROW(chain.StationOffset(p), KelLib::KelExpRange);
  for (const double station : {0.0, 5.0, -5.0, kNaN})
    for (const bool extend : {false, true}) {
      SCOPED_TRACE(station);
      EXPECT_THROW(chain.PointAt(station, 0, extend), KelLib::KelExpRange);
    }
}

TEST(FacadeStationing, ChainsWithoutAPlanSegmentRaiseTheNativeError) {
  const std::vector<std::vector<Point3d>> cases = {
      {},
      Points({{0, 0, 1}}, kGridShift.X, kGridShift.Y),
      // A vertical segment: no plan length.
      Points({{0, 0, 1}, {0, 0, 9}}, kGridShift.X, kGridShift.Y),
  };
  for (const std::vector<Point3d>& pts : cases) {
    SCOPED_TRACE(pts.size());
    ExpectNothingToStationOn(PolyLine(pts));
    ExpectNothingToStationOn(PolyArc(pts));
    ExpectNothingToStationOn(PreparedPolyLine(PolyLine(pts)));
    ExpectNothingToStationOn(PreparedPolyArc(PolyArc(pts)));
  }
}

}  // namespace
