/*
 * Checks the facade PolyArc, a chain of vertices in which each segment may be straight or a
 * circular arc, stored as one curvature per segment. The tests build short chains with known
 * lengths and areas, edit them, and watch whether each curvature stays with its segment. Some
 * results are compared with the native object from WrappedObj, and some measurements are repeated
 * far from the origin to see that precision holds. Equality ignores curvature, so tests that care
 * about arcs also read bulges or curvatures. Several tests edit one chain in steps, where the
 * order counts.
 */
#include <gtest/gtest.h>
#include <kellib/facade/PolyArc.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "facade/ChainTestSupport.h"
#include "support/TestSupport.h"

namespace {

using KelLibNet::Arc;
using KelLibNet::Array2D;
using KelLibNet::ArrayList;
using KelLibNet::Line;
using KelLibNet::LineSide;
using KelLibNet::Point3d;
using KelLibNet::PointContainment;
using KelLibNet::PolyArc;
using KelLibNet::PolyArcEnumerator;
using KelLibNet::PolyLine;
using KelLibTest::ExpectPointNear;
using KelLibTest::Points;
using KelLibTest::RangeErrorParam;
using KelLibTest::kGridRounding;
using KelLibTest::kGridShift;
using KelLibTest::kPi;

// The cases are built on whole numbers and halves, plus arcs whose lengths
// and areas come from a few trigonometric calls; 1e-9 is far above their
// rounding and far below every difference the cases tell apart.
constexpr double kRounding = 1e-9;


// A, B, C in the plane z = 0.
const std::vector<std::vector<double>> kABC = {{0, 0}, {10, 0}, {10, 10}};

// Bulges are matched to segments by index, and a segment without one is straight. A chain of n
// vertices has n - 1 segments, so three points and one bulge give a bent segment 0 and a straight
// segment 1.
TEST(FacadePolyArc, PointsAndBulgesBuildTheSegments) {
  const PolyArc open(Points(kABC), {0.5}, false);
  ASSERT_EQ(open.get_Count(), 3);
  EXPECT_NEAR(open.BulgeAt(0), 0.5, kRounding);
  EXPECT_EQ(open.BulgeAt(1), 0.0);
  EXPECT_TRUE(open.IsBent(0));
  EXPECT_FALSE(open.IsBent(1));
  EXPECT_TRUE(open.get_HasCurves());

  // Closing repeats the first point as a fourth vertex. That adds segment 2, which is straight
  // because no bulge was given for it.
  const PolyArc closed(Points(kABC), {0.5}, true);
  ASSERT_EQ(closed.get_Count(), 4);
  EXPECT_TRUE(closed.get_IsClosed());
  ExpectPointNear(closed.get_VertexAt(3), 0, 0, 0, kRounding);
  EXPECT_NEAR(closed.BulgeAt(0), 0.5, kRounding);
  EXPECT_FALSE(closed.IsBent(2));

  // Extra bulges are ignored; none at all leaves every segment straight.
  const PolyArc extra(Points(kABC), {0.5, -0.25, 0.75, 1.0}, false);
  EXPECT_NEAR(extra.BulgeAt(1), -0.25, kRounding);
  EXPECT_EQ(extra.get_Count(), 3);
  EXPECT_FALSE(PolyArc(Points(kABC), {}, false).get_HasCurves());
  // With no points there is nothing to repeat when closing, and the spare bulge has no segment to
  // go to, so the result is simply empty.
  EXPECT_EQ(PolyArc(Points({}), {0.5}, true).get_Count(), 0);
}

TEST(FacadePolyArc, OtherConstructors) {
  EXPECT_EQ(PolyArc().get_Count(), 0);
  EXPECT_EQ(PolyArc(7u).WrappedObj().Enlargement(), 7u);
  // An argument of 0 is stored as 1, while 7 above is kept as given.
  EXPECT_EQ(PolyArc(0u).WrappedObj().Enlargement(), 1u);

  PolyLine chain;
  chain.Append(Points(kABC));
  const PolyArc fromChain(chain);
  EXPECT_EQ(fromChain.get_Count(), 3);
  EXPECT_FALSE(fromChain.get_HasCurves());

  const PolyArc fromLine(Line(0, 0, 0, 3, 4, 0));
  EXPECT_EQ(fromLine.get_Count(), 2);
  EXPECT_NEAR(fromLine.get_GeomLength(), 5, kRounding);

  // Curvature 1 over a chord of 2 is a half circle of radius 1, so the length is pi and not the
  // chord's 2.
  const Arc half(KelLib::Arc(1.0, KelLib::Line(0, 0, 0, 2, 0, 0)));
  const PolyArc fromArc(half);
  EXPECT_EQ(fromArc.get_Count(), 2);
  EXPECT_NEAR(fromArc.CurvatureAt(0), 1.0, kRounding);
  EXPECT_NEAR(fromArc.get_GeomLength(), kPi, kRounding);

  const PolyArc fromPoints(Points(kABC));
  EXPECT_EQ(fromPoints.get_Count(), 3);
  EXPECT_FALSE(fromPoints.get_HasCurves());
}

// get_Length returns the number of vertices as a double; the measured length is get_GeomLength.
// Mixing them up here would give 3 in place of about 25.7.
TEST(FacadePolyArc, LengthIsTheVertexCount) {
  const PolyArc pa(Points(kABC), {1.0}, false);
  EXPECT_EQ(pa.get_Length(), 3.0);
  // A half circle over the 10 m chord, then a 10 m straight.
  EXPECT_NEAR(pa.get_GeomLength(), 5 * kPi + 10, kRounding);
  // The perimeter is taken along the chords, 10 + 10, plus the sqrt(200) needed to get back from C
  // to A, although the chain is open and its first segment is bent.
  EXPECT_NEAR(pa.get_Perimeter(), 10 + 10 + std::sqrt(200.0), kRounding);
}

TEST(FacadePolyArc, FullCircleOfTwoHalves) {
  // Two half circles of radius 5 around (5, 0), either way round.
  for (double bulge : {1.0, -1.0}) {
    SCOPED_TRACE(bulge);
    // A bulge is the tangent of a quarter of the arc's angle, so 1 or -1 is a half circle. The
    // last point repeats the first, which closes the circle without the closing flag.
    const PolyArc circle(Points({{0, 0}, {10, 0}, {0, 0}}), {bulge, bulge}, false);
    // The same on the survey grid: the measures do not lose their digits.
    const PolyArc onGrid(Points({{0, 0}, {10, 0}, {0, 0}}, kGridShift.X, kGridShift.Y),
                         {bulge, bulge}, false);
    // The allowed error is relative, a billionth of the value. The shifted points are large
    // numbers, and a sum of their products taken directly would lose far more than that.
    EXPECT_NEAR(onGrid.get_Area(), circle.get_Area(), 1e-9 * circle.get_Area());
    EXPECT_NEAR(onGrid.get_GeomLength(), circle.get_GeomLength(), 1e-9 * circle.get_GeomLength());
    EXPECT_EQ(onGrid.PointInPoly(Point3d(kGridShift.X + 5, kGridShift.Y + 4.9, 0), false, false),
              PointContainment::Inside);
    // The area is 25 * pi for both signs of the bulge, so get_Area does not carry the orientation.
    EXPECT_NEAR(circle.get_Area(), 25 * kPi, 1e-9 * 25 * kPi);
    EXPECT_NEAR(circle.get_GeomLength(), 10 * kPi, kRounding);
  }
}

TEST(FacadePolyArc, TableConversions) {
  // Each row is one vertex with X, Y and Z as its columns. With the one entry set below, the table
  // holds (0, 0, 0) and (10, 0, 0).
  Array2D<double> table(2, 3, 0.0);
  table(1, 0) = 10;
  const PolyArc pa = PolyArc::op_Implicit(table);
  ASSERT_EQ(pa.get_Count(), 2);
  EXPECT_FALSE(pa.IsBent(0));
  EXPECT_EQ(pa.ArcAt(0).get_Curvature(), 0.0);
  // Each row is appended with the common-point test: a repeated row is dropped.
  Array2D<double> repeated(2, 3, 1.0);
  EXPECT_EQ(PolyArc::op_Implicit(repeated).get_Count(), 1);

  const Array2D<double> back = PolyArc(Points(kABC)).AsDoubleArray();
  ASSERT_EQ(back.Rows(), 3);
  EXPECT_EQ(back(2, 1), 10);
  // The line array holds chords, so the bent first segment comes out as a line of length 10 and
  // its curvature is lost.
  const ArrayList chords = PolyArc(Points(kABC), {0.5}, false).AsLineArray();
  ASSERT_EQ(chords.Count(), 2);
  EXPECT_NEAR(chords.Get<Line>(0).get_Length(), 10, kRounding);
}

TEST(FacadePolyArc, VertexAtChecksItsIndex) {
  PolyArc pa(Points(kABC));
  // The vertex count is itself the first index past the end, so -1 and 3 are the nearest invalid
  // values on both sides. Getter and setter both name the parameter as idx in the error.
  for (int idx : {-1, pa.get_Count()}) {
    SCOPED_TRACE(idx);
    EXPECT_EQ(RangeErrorParam([&] { (void)pa.get_VertexAt(idx); }), "idx");
    EXPECT_EQ(RangeErrorParam([&] { pa.set_VertexAt(idx, Point3d()); }), "idx");
  }
  // The point is returned by value and so keeps (10, 0, 0) after the vertex is replaced.
  Point3d taken = pa.get_VertexAt(1);
  pa.set_VertexAt(1, Point3d(5, 5, 5));
  ExpectPointNear(taken, 10, 0, 0, kRounding);
  ExpectPointNear(pa.get_VertexAt(1), 5, 5, 5, kRounding);
}

// Setting a line writes both end vertices and straightens that one segment; the curvature of its
// neighbour stays as it was.
TEST(FacadePolyArc, LineAtSetterStraightensTheSegment) {
  PolyArc pa(Points(kABC), {0.5, 0.5}, false);
  pa.set_LineAt(0, Line(1, 1, 0, 9, 1, 0));
  ExpectPointNear(pa.get_VertexAt(0), 1, 1, 0, kRounding);
  ExpectPointNear(pa.get_VertexAt(1), 9, 1, 0, kRounding);
  EXPECT_FALSE(pa.IsBent(0));
  EXPECT_TRUE(pa.IsBent(1));
  // Three vertices make segments 0 and 1, so 2 is already out of range here although it is a valid
  // vertex index.
  for (int idx : {-1, 2}) {
    SCOPED_TRACE(idx);
    EXPECT_EQ(RangeErrorParam([&] { pa.set_LineAt(idx, Line()); }), "idx");
  }
  EXPECT_TRUE(pa.IsBent(1));

  PolyArc closed(Points(kABC), {0.5, 0.5, 0.5}, true);
  // Segment 2 ends on the closing vertex. Vertex 0 has to move to (-1, -1) with it, or the chain
  // would no longer be closed.
  closed.set_LineAt(2, Line(10, 10, 0, -1, -1, 0));
  EXPECT_TRUE(closed.get_IsClosed());
  ExpectPointNear(closed.get_VertexAt(0), -1, -1, 0, kRounding);
  EXPECT_FALSE(closed.IsBent(2));
  EXPECT_TRUE(closed.IsBent(0));
}

// The enumerator starts before the first segment, so MoveNext has to succeed before get_Current
// may be called. Four vertices give three arcs.
TEST(FacadePolyArc, EnumerationYieldsTheSegmentsAsArcs) {
  const PolyArc pa(Points({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), {0.5}, false);
  const std::unique_ptr<KelLibNet::IEnumerator> e = pa.GetEnumerator();
  // Before the first segment there is no arc: the native range error.
  EXPECT_THROW((void)e->get_Current(), KelLib::KelExpRange);
  int seen = 0;
  while (e->MoveNext()) {
    // The element arrives as an owned base class object, so it is cast to Arc and checked before
    // use.
    const std::unique_ptr<KelLibNet::Object> current = e->get_Current();
    const auto* arc = dynamic_cast<const Arc*>(current.get());
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->get_Curvature(), pa.CurvatureAt(static_cast<unsigned>(seen)), kRounding);
    ++seen;
  }
  EXPECT_EQ(seen, 3);
  // Once at the end, MoveNext keeps returning false until Reset puts the enumerator back in front
  // of the first segment.
  EXPECT_FALSE(e->MoveNext());
  e->Reset();
  EXPECT_TRUE(e->MoveNext());

  int ranged = 0;
  // Counts the straight segments through the range interface. Only segment 0 has a bulge, which
  // leaves 2.
  for (const Arc& arc : pa) ranged += arc.get_Curvature() == 0.0 ? 1 : 0;
  EXPECT_EQ(ranged, 2);
  // Zero vertices and one vertex both mean no segments, so the first MoveNext already fails.
  for (const auto& single : {PolyArc(), PolyArc(Points({{1, 1}}))}) {
    PolyArcEnumerator none(single);
    EXPECT_FALSE(none.MoveNext());
  }
}

TEST(FacadePolyArc, NearestArcResult) {
  const PolyArc empty;
  // An empty chain gives a result of zeros and does not throw. A distance of 0 is therefore no
  // proof of a hit unless the chain is known to have vertices.
  const PolyArc::NearestArcResult r0 = empty.NearestArc(Point3d(3, 4, 12));
  EXPECT_EQ(r0.Idx, 0u);
  EXPECT_EQ(r0.Distance, 0);
  EXPECT_EQ(r0.DistanceOnPolyArc, 0);
  EXPECT_EQ(r0.Side, LineSide::ONLINE);

  const PolyArc single(Points({{0, 0, 0}}));
  // With a single vertex the distance goes to that point and includes the height: sqrt(9 + 16 +
  // 144) = 13.
  const PolyArc::NearestArcResult r1 = single.NearestArc(Point3d(3, 4, 12));
  EXPECT_NEAR(r1.Distance, 13, kRounding);
  EXPECT_EQ(r1.DistanceOnPolyArc, 0);

  // The point (12, 5) is nearest to segment 1, which runs upwards at x = 10. It lies 2 to the
  // right, and the place along the chain is 10 + 5 = 15. The second pass repeats this at the grid
  // shift with a wider tolerance, since large coordinates keep fewer decimals.
  for (double shift : {0.0, 1.0}) {
    SCOPED_TRACE(shift);
    const double dx = shift * kGridShift.X;
    const double dy = shift * kGridShift.Y;
    const PolyArc pa(Points(kABC, dx, dy));
    const PolyArc::NearestArcResult r = pa.NearestArc(Point3d(12 + dx, 5 + dy, 0));
    EXPECT_EQ(r.Idx, 1u);
    EXPECT_NEAR(r.Distance, 2, dy != 0 ? kGridRounding : kRounding);
    EXPECT_NEAR(r.DistanceOnPolyArc, 15, dy != 0 ? kGridRounding : kRounding);
    EXPECT_EQ(r.Side, LineSide::RIGHT);
    EXPECT_EQ(pa.Side(Point3d(12 + dx, 5 + dy, 0)), LineSide::RIGHT);
  }
}

TEST(FacadePolyArc, InterpolationOutputs) {
  const PolyArc pa(Points(kABC));
  unsigned index = 99;
  double place = 99;
  // 15 along the chain is 10 for segment 0 and 5 more on segment 1, hence (10, 5). Interpolate
  // takes a fraction of the whole length of 20, so 0.25 means 5 along segment 0.
  ExpectPointNear(pa.InterpolateDist(15, index, place), 10, 5, 0, kRounding);
  EXPECT_EQ(index, 1u);
  ExpectPointNear(pa.Interpolate(0.25, index, place), 5, 0, 0, kRounding);
  EXPECT_EQ(index, 0u);
  ExpectPointNear(pa.GetTangentVectorAtDist(15), 0, 1, 0, kRounding);
  // Segment 1 runs in the direction (0, 1), and its normal (1, 0) points to the right of travel.
  ExpectPointNear(pa.GetNormalVectorAtDist(15), 1, 0, 0, kRounding);
}

// Chains with the same vertices are equal whatever their curvatures, so == cannot be used to check
// that arcs survived an operation.
TEST(FacadePolyArc, EqualityComparesVerticesOnly) {
  const PolyArc straight(Points(kABC));
  const PolyArc bent(Points(kABC), {0.5}, false);
  EXPECT_TRUE(straight == bent);
  EXPECT_TRUE(straight.Equals(&bent));
  const PolyArc* none = nullptr;
  EXPECT_TRUE(PolyArc::op_Equality(none, none));
  EXPECT_TRUE(PolyArc::op_Inequality(&straight, none));
  EXPECT_FALSE(straight.Equals(nullptr));
  PolyLine chain;
  chain.Append(Points(kABC));
  // The vertices are the same, but the other object is a PolyLine, and objects of different
  // classes are not equal.
  EXPECT_FALSE(straight.Equals(&chain));

  const std::unique_ptr<KelLibNet::Object> clone = bent.Clone();
  auto* cloned = dynamic_cast<PolyArc*>(clone.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_TRUE(*cloned == bent);
  // The edit is a bulge, which equality would not notice, so the original is checked through
  // BulgeAt.
  cloned->SetBulgeAt(0, 0);
  EXPECT_NEAR(bent.BulgeAt(0), 0.5, kRounding);
}

// Append returns the index of the last vertex, or -1 when the chain is still empty. A point
// dropped as a duplicate gives the index of the vertex already there.
TEST(FacadePolyArc, AppendPrependAndMergeKeepOneCurvatureEach) {
  PolyArc pa;
  EXPECT_EQ(pa.Append(std::vector<Point3d>{}), -1);
  EXPECT_EQ(pa.Append(Point3d(0, 0, 0)), 0);
  EXPECT_EQ(pa.Append(Point3d(0.00005, 0, 0)), 0);  // the common-point test
  // The curvature belongs to the segment that leads to the new vertex, here segment 0.
  EXPECT_EQ(pa.Append(Point3d(10, 0, 0), 2, false), 1u);
  EXPECT_NEAR(pa.CurvatureAt(0), 2, kRounding);
  EXPECT_EQ(pa.Append(Points({{10, 10}, {0, 10}})), 3);
  pa.Prepend(Point3d(0, 0, 0));  // equal to vertex 0: nothing changes
  EXPECT_EQ(pa.get_Count(), 4);
  // The new first segment takes 1.5, and the existing curvatures move up by one index, so the 2 is
  // now found at segment 1.
  pa.Prepend(Point3d(-5, 0, 0), 1.5, true);
  EXPECT_EQ(pa.get_Count(), 5);
  EXPECT_NEAR(pa.CurvatureAt(0), 1.5, kRounding);
  EXPECT_NEAR(pa.CurvatureAt(1), 2, kRounding);

  // A, B with curvature 1, then an arc from B to D with a shared point.
  PolyArc ab(Points({{0, 0}, {10, 0}}));
  ab.SetCurvatureAt(0, 1);
  const Arc bd(0.5, Line(10, 0, 0, 20, 0, 0));
  PolyArc shared(ab);
  // With the common point test the shared B is stored once: 2 + 2 - 1 = 3 vertices, and the arc's
  // curvature lands on segment 1.
  shared.Merge(bd, true);
  ASSERT_EQ(shared.get_Count(), 3);
  EXPECT_NEAR(shared.CurvatureAt(1), 0.5, kRounding);
  PolyArc kept(ab);
  kept.Merge(bd, false);  // a zero-length straight connection stays
  ASSERT_EQ(kept.get_Count(), 4);
  EXPECT_EQ(kept.CurvatureAt(1), 0);
  EXPECT_NEAR(kept.CurvatureAt(2), 0.5, kRounding);

  // Each piece begins where the previous one ended, so every merge adds one vertex: 2 + 1 + 1 + 1
  // = 5. The last arc's curvature of -1 is then on segment 3.
  PolyArc chain(ab);
  chain.Merge(Line(10, 0, 0, 10, 5, 0), true);
  PolyLine tail;
  tail.Append(Points({{10, 5}, {10, 8}}));
  chain.Merge(tail, true);
  chain.Merge(PolyArc(Arc(-1, Line(10, 8, 0, 10, 12, 0))), true);
  ASSERT_EQ(chain.get_Count(), 5);
  EXPECT_NEAR(chain.CurvatureAt(3), -1, kRounding);
  // Reversing turns the order of the segments around and flips each sign, because a left bend
  // becomes a right bend. The last curvature, -1, becomes 1 at index 0, and the first, 1, becomes
  // -1 at index 3.
  chain.Reverse();
  EXPECT_NEAR(chain.CurvatureAt(0), 1, kRounding);
  EXPECT_NEAR(chain.CurvatureAt(3), -1, kRounding);
  chain.MakeClosed();
  EXPECT_TRUE(chain.get_IsClosed());
  EXPECT_FALSE(chain.IsBent(4));
}

TEST(FacadePolyArc, SliceMergeAtAndOtherEditors) {
  PolyArc abcd(Points({{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
  // Curvatures 1, 2 and 3 mark the segments, so a shifted index is visible in the checks below.
  for (unsigned i = 0; i < 3; ++i) abcd.SetCurvatureAt(i, 1.0 + i);
  // Both bounds are vertex indices and both are included, so 1 to 2 keeps two vertices and the
  // segment with curvature 2. A start after the end gives an empty chain.
  const PolyArc bc = abcd.Slice(1, 2);
  ASSERT_EQ(bc.get_Count(), 2);
  ExpectPointNear(bc.get_VertexAt(0), 10, 0, 0, kRounding);
  EXPECT_NEAR(bc.CurvatureAt(0), 2, kRounding);
  EXPECT_EQ(abcd.Slice(2, 1).get_Count(), 0);

  PolyArc merged(abcd);
  // Position -1 appends at the end. The six vertices include a new connecting segment 3 from (30,
  // 0) to (40, 0), which is straight.
  merged.MergeAt(PolyArc(Points({{40, 0}, {50, 0}})), -1);
  EXPECT_EQ(merged.get_Count(), 6);
  EXPECT_NEAR(merged.CurvatureAt(2), 3, kRounding);
  EXPECT_FALSE(merged.IsBent(3));
  // The line starts on the last vertex, so only its end is added.
  merged.AddLine(Line(50, 0, 0, 60, 0, 0));
  EXPECT_EQ(merged.get_Count(), 7);
  EXPECT_FALSE(merged.IsBent(5));
  // Index checks of the segment values are the native range error.
  EXPECT_THROW((void)merged.CurvatureAt(6), KelLib::KelExpRange);
  EXPECT_THROW((void)merged.ArcAt(6), KelLib::KelExpRange);

  PolyArc dups(Points({{0, 0}, {0.00001, 0}, {10, 0}}));
  dups.RemoveSuccessiveXYDups(0.0001);
  EXPECT_EQ(dups.get_Count(), 2);
  PolyArc thin(Points({{0, 0, 0}, {5, 0.01, 0}, {10, 0, 0}}));
  // The middle vertex is 0.01 off the chord, less than the 0.1 allowed, so it is removed and two
  // vertices remain.
  EXPECT_EQ(thin.Simplify(0.1, 0), 2);

  PolyArc moved(Points({{1, 0, 0}}));
  moved.Move(Point3d(1, 2, 3));
  ExpectPointNear(moved.get_VertexAt(0), 2, 2, 3, kRounding);
  moved.SetZ(7);
  moved.Rotate(Point3d(0, 0, 0), kPi, 0);
  ExpectPointNear(moved.get_VertexAt(0), -2, -2, 7, kRounding);
  // Three more half turns about the vertical through the origin take (-2, -2) to (2, 2), back to
  // (-2, -2) and again to (2, 2). Skipping any one of them would change the signs.
  moved.Rotate(kPi);
  moved.RotateAboutAxis(Line(0, 0, 0, 0, 0, 1), kPi);
  moved.RotateAboutAxis(Point3d(0, 0, 1), kPi);
  ExpectPointNear(moved.get_VertexAt(0), 2, 2, 7, kRounding);
}

TEST(FacadePolyArc, QueriesFollowTheArcs) {
  // A circle of radius 5 around (5, 0) from two half circles: its chords
  // enclose nothing, so only the arcs can answer these.
  const PolyArc circle(Points({{0, 0}, {10, 0}, {0, 0}}), {1.0, 1.0}, false);
  for (double y : {4.9, -4.9}) {
    SCOPED_TRACE(y);
    // Both points lie 4.9 from the centre (5, 0), just inside the radius of 5, one in each half
    // circle.
    EXPECT_EQ(circle.PointInPoly(Point3d(5, y, 0), false, false), PointContainment::Inside);
  }
  EXPECT_EQ(circle.PointInPoly(Point3d(5, 5.1, 0), false, false), PointContainment::Outside);
  EXPECT_EQ(circle.PointInPoly(Point3d(5, 5, 0), false, true), PointContainment::OnBoundary);
  // The point is 8 above the centre, so its distance to the circle is 8 - 5 = 3; measured to the
  // chord it would be 8.
  EXPECT_NEAR(circle.Distance(Point3d(5, 8, 0)), 3, kRounding);
  // Orientation follows the signed area along the arcs, the same sum Area uses.
  const PolyArc otherWay(Points({{0, 0}, {10, 0}, {0, 0}}), {-1.0, -1.0}, false);
  EXPECT_NE(circle.get_GoesClockwise(), otherWay.get_GoesClockwise());
  EXPECT_EQ(circle.get_GoesClockwise(), circle.WrappedObj().SignedArea() < 0);
  EXPECT_NEAR(circle.GeomLengthAtVertex(1), 5 * kPi, kRounding);

  // The chord forms stay on the chords.
  const PolyArc square(Points({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}));
  // The start value lies far outside the square, so the check below fails if APointInside returns
  // true without writing the point.
  Point3d inside(99, 99, 99);
  ASSERT_TRUE(square.APointInside(inside));
  EXPECT_EQ(square.PointInPoly(inside, false, false), PointContainment::Inside);
  const Line across(2, -1, 0, 2, 1, 0);
  EXPECT_EQ(square.Crosses(across), square.WrappedObj().Crosses(across.WrappedObj()));
  Point3d hit;
  int idx = 0;
  // The overload that also returns the hit and the segment index has to give the same answer as
  // the plain one.
  EXPECT_EQ(square.Crosses(across, hit, false, &idx),
            square.WrappedObj().Crosses(across.WrappedObj()));
}

TEST(FacadePolyArc, CrossingPoints) {
  // A half circle of radius 5 over the chord (0, 0)-(10, 0), then a straight.
  const PolyArc pa(Points({{0, 0}, {10, 0}, {20, 0}}), {1.0}, false);
  // Where the half circle's top (or bottom) lies: the arc's own middle.
  const double bow = pa.ArcAt(0).Interpolate(0.5).get_Y();
  ASSERT_NEAR(std::abs(bow), 5, kRounding);
  ArrayList list;
  // An entry placed in advance shows that the calls append to the list and do not clear it.
  list.Add(7);
  // The line form follows the arcs too: it meets the half circle at its top
  // (or bottom), not the chord.
  const std::vector<Point3d> onPath =
      pa.CrossingPoints(Line(5, -10, 0, 5, 10, 0), &list, false, 0);
  ASSERT_EQ(onPath.size(), 1u);
  ExpectPointNear(onPath[0], 5, bow, 0, kRounding);
  // The arc form meets the half circle at its top (or bottom).
  const Arc vertical(0, Line(5, -10, 0, 5, 10, 0));
  const std::vector<Point3d> onArc = pa.CrossingPoints(vertical, &list);
  ASSERT_EQ(onArc.size(), 1u);
  ExpectPointNear(onArc[0], 5, bow, 0, kRounding);
  // This chain goes up at x = 5, across at y = 10 and down at x = 15. It meets the half circle
  // once and the straight segment once, and passes above both in between.
  const PolyArc crossing(Points({{5, -10}, {5, 10}, {15, 10}, {15, -10}}));
  const std::vector<Point3d> withPolyArc = pa.CrossingPoints(crossing, &list);
  ASSERT_EQ(withPolyArc.size(), 2u);
  ExpectPointNear(withPolyArc[0], 5, bow, 0, kRounding);
  ExpectPointNear(withPolyArc[1], 15, 0, 0, kRounding);
  ASSERT_EQ(list.Count(), 5);
  // After the 7 come the segment indices of pa in call order: 0 for the line, 0 for the arc, then
  // 0 and 1 for the two hits of the polyarc.
  const int expected[] = {7, 0, 0, 0, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.Get<int>(i), expected[i]);
  // The index list is optional; with null the points are still returned.
  EXPECT_EQ(pa.CrossingPoints(vertical, nullptr).size(), 1u);
}

TEST(FacadePolyArc, SplitAndOffsetGiveNewObjects) {
  const PolyArc pa(Points({{0, 0}, {10, 0}, {20, 0}}), {1.0}, false);
  const PolyArc before(pa);
  const PolyLine chords = pa.Split(kPi / 4, true);
  EXPECT_TRUE(chords == PolyLine(pa.WrappedObj().Split(kPi / 4, true)));
  // The original has three vertices, so more than three means that the half circle was really
  // broken into chords.
  EXPECT_GT(chords.get_Count(), 3);
  // A step of 0 is the native error, passed through.
  EXPECT_THROW((void)pa.Split(0, false), KelLib::KelExpBase);

  // Positive goes to the left of an open polyarc.
  const PolyArc straight(Points({{0, 0}, {10, 0}}));
  // With one argument, +1 moves the line to y = 1, its left. The trimming overload with two
  // arguments uses the opposite sign, so the two cannot be swapped without negating the distance.
  const PolyArc left = straight.Offset(1);
  ASSERT_EQ(left.get_Count(), 2);
  ExpectPointNear(left.get_VertexAt(0), 0, 1, 0, kRounding);
  ExpectPointNear(left.get_VertexAt(1), 10, 1, 0, kRounding);
  const PolyArc bentOffset = pa.Offset(1);
  EXPECT_TRUE(bentOffset.get_HasCurves());
  EXPECT_TRUE(pa == before);
  // The vertex comparison above cannot see a changed arc, so the bulge is checked on its own, with
  // no deviation allowed.
  EXPECT_NEAR(pa.BulgeAt(0), before.BulgeAt(0), 0);
}

}  // namespace
