/*
 * Checks the vertex-chain facade KelLibNet::PolyLine with GoogleTest, from construction and
 * indexed access through enumeration, queries, crossings and edits to thinning and offsetting.
 * Tests build their input from plain coordinate rows, call the facade, and compare with
 * hand-computed values or with the core object reached through WrappedObj. Several case tables run
 * twice, at the origin and moved by kGridShift, where coordinates are compared within
 * kGridRounding instead of kRounding. The shared rows are constant and each test makes its own
 * polylines, so tests do not depend on each other, but inside a test later calls often rely on
 * what earlier ones left behind.
 */
#include <gtest/gtest.h>
#include <kellib/facade/Arc.h>
#include <kellib/facade/Circle.h>
#include <kellib/facade/PolyLine.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "facade/ChainTestSupport.h"
#include "support/TestSupport.h"

namespace {

using KelLibNet::Array2D;
using KelLibNet::ArrayList;
using KelLibNet::Line;
using KelLibNet::LineSide;
using KelLibNet::Point3d;
using KelLibNet::PointContainment;
using KelLibNet::PolyLine;
using KelLibNet::PolyLineEnumerator;
using KelLibTest::ExpectPointNear;
using KelLibTest::Points;
using KelLibTest::RangeErrorParam;
using KelLibTest::kGridRounding;
using KelLibTest::kGridShift;

// The cases are built on whole numbers and halves; 1e-12 is far above the
// rounding of a few sums and square roots of them and far below every step
// the cases tell apart. Survey-grid copies use kGridRounding.
constexpr double kRounding = 1e-12;


// Rows may hold two or three numbers; a missing Z becomes 0. The shift applies to X and Y, so a
// case can be moved in plan without touching its heights. No rows give an empty polyline.
PolyLine Chain(const std::vector<std::vector<double>>& coords, double dx = 0, double dy = 0) {
  PolyLine pl;
  pl.Append(Points(coords, dx, dy));
  return pl;
}

// A left turn with two segments of length 10. Z is spelled out because CoordinateTablesRoundTrip
// reads column 2 of each row directly, which a two-number row does not have.
const std::vector<std::vector<double>> kElbow = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
// Runs counterclockwise. The repeated first vertex is what closes it, so there are 5 vertices but
// 4 segments.
const std::vector<std::vector<double>> kUnitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};

TEST(FacadePolyLine, ConstructorsSetRoomAndGrowthStep) {
  struct Case {
    const char* name;
    PolyLine pl;
    unsigned capacity;
    unsigned enlargement;
  };
  const std::vector<Point3d> three = {Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(1, 1, 0)};
  // The requested room is taken as it is, while the growth step does not fall below 5: asking for
  // 3 gives capacity 3 and step 5, asking for 40 gives 40 for both. A point array gets exactly the
  // room it needs.
  const Case cases[] = {
      {"default", PolyLine(), 20, 20},
      {"enlargement 3", PolyLine(3u), 3, 5},
      {"enlargement 0", PolyLine(0u), 0, 5},
      {"enlargement 40", PolyLine(40u), 40, 40},
      {"three points", PolyLine(three), 3, 5},
      {"no points", PolyLine(std::vector<Point3d>{}), 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.pl.WrappedObj().Capacity(), c.capacity);
    EXPECT_EQ(c.pl.WrappedObj().Enlargement(), c.enlargement);
  }
  // The point-array constructor keeps every point, also repeated ones.
  const PolyLine repeated(std::vector<Point3d>{Point3d(1, 1, 0), Point3d(1, 1, 0)});
  EXPECT_EQ(repeated.get_Count(), 2);
  EXPECT_EQ(PolyLine(std::vector<Point3d>{}).get_Count(), 0);
  ExpectPointNear(PolyLine(three).get_VertexAt(2), 1, 1, 0, kRounding);
}

TEST(FacadePolyLine, AppendReturnsTheLastIndex) {
  PolyLine pl;
  // The result is the index of the last vertex, Count - 1, so an empty append to an empty polyline
  // gives -1.
  EXPECT_EQ(pl.Append(std::vector<Point3d>{}), -1);
  EXPECT_EQ(pl.get_Count(), 0);
  EXPECT_EQ(pl.Append(std::vector<Point3d>{Point3d(0, 0, 0), Point3d(1, 0, 0), Point3d(2, 0, 0)}),
            2);
  // A plain append: no test against the last vertex.
  EXPECT_EQ(pl.Append(Point3d(2, 0, 0)), 3);
  // Prepending moves the existing vertices up by one index; the count is 3 + 1 + 1 = 5.
  pl.Prepend(Point3d(-1, 0, 0));
  EXPECT_EQ(pl.get_Count(), 5);
  ExpectPointNear(pl.get_VertexAt(0), -1, 0, 0, kRounding);
}

TEST(FacadePolyLine, LengthIsTheVertexCountAndGeomLengthThePath) {
  const PolyLine pl = Chain(kElbow);
  // Despite its name this is the number of vertices, here 3, returned as a floating-point value.
  // The path length 10 + 10 = 20 comes from get_GeomLength.
  EXPECT_EQ(pl.get_Length(), 3.0);
  EXPECT_EQ(pl.get_Count(), 3);
  EXPECT_NEAR(pl.get_GeomLength(), 20, kRounding);
  EXPECT_FALSE(pl.get_IsClosed());
  EXPECT_TRUE(pl.get_Is2d());
  // The center is the middle of the extents, 0 to 10 in X and Y. The mean of the three vertices
  // would be about (6.67, 3.33).
  ExpectPointNear(pl.get_Center(), 5, 5, 0, kRounding);
  ExpectPointNear(pl.get_MiddlePoint(), 10, 10, 0, kRounding);

  const PolyLine square = Chain(kUnitSquare);
  EXPECT_TRUE(square.get_IsClosed());
  EXPECT_NEAR(square.get_Area(), 1, kRounding);
  EXPECT_NEAR(square.get_Perimeter(), 4, kRounding);
  EXPECT_FALSE(square.get_GoesClockwise());
}

TEST(FacadePolyLine, CoordinateTablesRoundTrip) {
  Array2D<double> table(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      table(i, j) = kElbow[static_cast<unsigned>(i)][static_cast<unsigned>(j)];
  // Each row of the table is one vertex and columns 0, 1 and 2 are X, Y and Z. The values are only
  // carried over, so the way back is compared exactly, without a tolerance.
  const PolyLine pl = PolyLine::op_Implicit(table);
  EXPECT_EQ(pl.get_Count(), 3);
  const Array2D<double> back = pl.AsDoubleArray();
  // These two checks must stop the test on failure, because the loop below indexes back by the
  // expected size.
  ASSERT_EQ(back.Rows(), 3);
  ASSERT_EQ(back.Columns(), 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(back(i, j), table(i, j));

  EXPECT_EQ(PolyLine::op_Implicit(Array2D<double>(0, 3)).get_Count(), 0);
  // Extra columns are ignored; too few are the caller's error.
  Array2D<double> wide(1, 4, 7.0);
  ExpectPointNear(PolyLine::op_Implicit(wide).get_VertexAt(0), 7, 7, 7, kRounding);
  EXPECT_THROW((void)PolyLine::op_Implicit(Array2D<double>(1, 2)), std::out_of_range);
  EXPECT_EQ(PolyLine().AsDoubleArray().Rows(), 0);
}

TEST(FacadePolyLine, VertexAtChecksItsIndex) {
  PolyLine pl = Chain(kElbow);
  const int count = pl.get_Count();
  // The nearest invalid index on each side: the valid ones are 0 to 2, so -1 and 3 must both fail,
  // for reading and for writing.
  for (int idx : {-1, count}) {
    SCOPED_TRACE(idx);
    EXPECT_EQ(RangeErrorParam([&] { (void)pl.get_VertexAt(idx); }), "idx");
    EXPECT_EQ(RangeErrorParam([&] { pl.set_VertexAt(idx, Point3d()); }), "idx");
  }
  // This method reports its parameter as "vertex", not "idx" as the accessors above do.
  EXPECT_EQ(RangeErrorParam([&] { (void)pl.GeomLengthAtVertex(count); }), "vertex");
  EXPECT_EQ(RangeErrorParam([&] { (void)pl.GeomLengthAtVertex(-1); }), "vertex");
  // An empty polyline has no valid vertex, so even index 0 is out of range.
  EXPECT_EQ(RangeErrorParam([] { (void)PolyLine().GeomLengthAtVertex(0); }), "vertex");
  // The length is measured from the start up to the vertex: 10 at vertex 1, and the whole 20 at
  // the last one.
  EXPECT_NEAR(pl.GeomLengthAtVertex(count - 1), pl.get_GeomLength(), kRounding);
  EXPECT_NEAR(pl.GeomLengthAtVertex(1), 10, kRounding);
}

TEST(FacadePolyLine, VerticesComeOutAsCopies) {
  PolyLine pl = Chain(kElbow);
  Point3d taken = pl.get_VertexAt(1);
  pl.set_VertexAt(1, Point3d(7, 8, 9));
  // Changing the polyline leaves the point taken earlier at its old place; the next two lines show
  // the same in the other direction.
  ExpectPointNear(taken, 10, 0, 0, kRounding);
  taken.set_X(-5);
  ExpectPointNear(pl.get_VertexAt(1), 7, 8, 9, kRounding);
  Point3d source(1, 2, 3);
  pl.set_VertexAt(0, source);
  source.set_X(100);  // the vertex holds its own copy
  ExpectPointNear(pl.get_VertexAt(0), 1, 2, 3, kRounding);
}

TEST(FacadePolyLine, VertexSetterDropsTheExtents) {
  PolyLine square = Chain(kUnitSquare);
  (void)square.get_Center();  // fills the extents
  // Without filled extents at this point, the check after the setter would pass without proving
  // anything.
  ASSERT_TRUE(square.WrappedObj().HasValidExtents());
  square.set_VertexAt(2, Point3d(3, 3, 0));
  EXPECT_FALSE(square.WrappedObj().HasValidExtents());
  // The first flag asks for the bounds test. The old box ended at 1, so stale extents would reject
  // (2, 2) at once, although the outline stretched to (3, 3) now contains it.
  EXPECT_EQ(square.PointInPoly(Point3d(2, 2, 0), true, false), PointContainment::Inside);
}

TEST(FacadePolyLine, LineAtGetterIsUnchecked) {
  const PolyLine pl = Chain(kElbow);
  // Index 5 lies past the last vertex, 2, yet the getter does not throw; it hands back a line of
  // zero length. The setter, in contrast, checks its index.
  const Line beyond = pl.get_LineAt(5);
  EXPECT_EQ(beyond.get_Length(), 0);
  const Line second = pl.get_LineAt(1);
  ExpectPointNear(second.get_Point1(), 10, 0, 0, kRounding);
  ExpectPointNear(second.get_Point2(), 10, 10, 0, kRounding);
  // A chain of n vertices gives n - 1 lines, here 2; the empty polyline gives 0 rather than -1.
  const ArrayList lines = pl.AsLineArray();
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_TRUE(lines.Get<Line>(1) == second);
  EXPECT_EQ(PolyLine().AsLineArray().Count(), 0);
  // On a closed chain the closing segment is reachable by LineAt only.
  const PolyLine square = Chain(kUnitSquare);
  EXPECT_EQ(square.AsLineArray().Count(), 4);
  EXPECT_NEAR(square.get_LineAt(4).get_Length(), 0, kRounding);
}

TEST(FacadePolyLine, LineAtSetterMovesBothEnds) {
  PolyLine pl = Chain(kElbow);
  (void)pl.get_Center();
  // Segment 1 runs from vertex 1 to vertex 2, so both are replaced, Z included. The get_Center
  // call before it has filled the extents, which the setter has to drop.
  pl.set_LineAt(1, Line(11, 1, 2, 12, 13, 3));
  ExpectPointNear(pl.get_VertexAt(0), 0, 0, 0, kRounding);
  ExpectPointNear(pl.get_VertexAt(1), 11, 1, 2, kRounding);
  ExpectPointNear(pl.get_VertexAt(2), 12, 13, 3, kRounding);
  EXPECT_FALSE(pl.WrappedObj().HasValidExtents());
  // The extents are worked out afresh from the new vertices: X 0 to 12, Y 0 to 13 and Z 0 to 3
  // give (6, 6.5, 1.5).
  ExpectPointNear(pl.get_Center(), 6, 6.5, 1.5, kRounding);

  // Only segments 0 ... Count - 2 exist to be set; nothing changes otherwise.
  const PolyLine before(pl);
  // Index 2 is a valid vertex but not a valid segment, since the last segment starts at vertex 1.
  // Comparing with the copy after each throw shows that neither end was written before the check.
  for (int idx : {-1, 2, 5}) {
    SCOPED_TRACE(idx);
    EXPECT_EQ(RangeErrorParam([&] { pl.set_LineAt(idx, Line()); }), "idx");
    EXPECT_TRUE(pl == before);
  }
  // One vertex makes no segment, so there is no index that could be set.
  PolyLine single = Chain({{1, 1, 1}});
  EXPECT_EQ(RangeErrorParam([&] { single.set_LineAt(0, Line()); }), "idx");
}

TEST(FacadePolyLine, LineAtSetterKeepsAnOutlineClosed) {
  struct Case {
    int idx;
    std::vector<std::vector<double>> expected;
  };
  const Case cases[] = {
      // Moving vertex 0 moves the closing vertex too ...
      {0, {{-1, -1}, {2, -1}, {1, 1}, {0, 1}, {-1, -1}}},
      // ... and the other way round.
      {3, {{-1, -1}, {1, 0}, {1, 1}, {-2, 2}, {-1, -1}}},
      {1, {{0, 0}, {-1, -1}, {2, -1}, {0, 1}, {0, 0}}},
  };
  // Paired with the cases by position, so both arrays must keep the same order and size.
  const Line replacement[] = {Line(-1, -1, 0, 2, -1, 0), Line(-2, 2, 0, -1, -1, 0),
                              Line(-1, -1, 0, 2, -1, 0)};
  for (unsigned k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.idx);
    PolyLine square = Chain(kUnitSquare);
    // Setting segment 0 writes vertices 0 and 1, and vertex 4 has to follow vertex 0 to (-1, -1).
    // Setting segment 3 writes vertices 3 and 4, and vertex 0 follows. Segment 1 touches neither
    // end of the chain.
    square.set_LineAt(c.idx, replacement[k]);
    EXPECT_TRUE(square == Chain(c.expected));
    EXPECT_TRUE(square.get_IsClosed());
  }
  // Three vertices closed: the segment walked there and back stays closed.
  PolyLine there = Chain({{0, 0}, {1, 0}, {0, 0}});
  // Writes (5, 0) to vertex 1 and (6, 0) to vertex 2; vertex 0 then follows the closing vertex to
  // (6, 0).
  there.set_LineAt(1, Line(5, 0, 0, 6, 0, 0));
  EXPECT_TRUE(there == Chain({{6, 0}, {5, 0}, {6, 0}}));
  // Two coinciding vertices are the segment itself, with no outline to keep.
  PolyLine pair = Chain({{0, 0}, {0, 0}});
  // Both vertices are ends of the one segment. Carrying one over to the other, as for an outline,
  // would shrink the new segment to a point.
  pair.set_LineAt(0, Line(1, 0, 0, 2, 0, 0));
  EXPECT_TRUE(pair == Chain({{1, 0}, {2, 0}}));
}

TEST(FacadePolyLine, EnumerationYieldsTheVertices) {
  const PolyLine pl = Chain({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  const std::unique_ptr<KelLibNet::IEnumerator> e = pl.GetEnumerator();
  // The enumerator starts before the first vertex, so reading is a range error until MoveNext has
  // returned true.
  EXPECT_EQ(RangeErrorParam([&] { (void)e->get_Current(); }), "idx");
  int seen = 0;
  while (e->MoveNext()) {
    // get_Current hands over an owned object, which has to stay alive in this variable while pt
    // points into it.
    const std::unique_ptr<KelLibNet::Object> current = e->get_Current();
    const auto* pt = dynamic_cast<const Point3d*>(current.get());
    ASSERT_NE(pt, nullptr);
    EXPECT_TRUE(*pt == pl.get_VertexAt(seen));
    ++seen;
  }
  EXPECT_EQ(seen, 3);
  // Repeated calls at the end keep returning false, and the position stays past the last vertex,
  // where reading fails again until Reset.
  EXPECT_FALSE(e->MoveNext());
  EXPECT_FALSE(e->MoveNext());
  EXPECT_EQ(RangeErrorParam([&] { (void)e->get_Current(); }), "idx");
  e->Reset();
  ASSERT_TRUE(e->MoveNext());
  ExpectPointNear(*dynamic_cast<const Point3d*>(e->get_Current().get()), 0, 0, 0, kRounding);

  std::vector<double> xs;
  for (const Point3d& pt : pl) xs.push_back(pt.get_X());
  EXPECT_EQ(xs, (std::vector<double>{0, 1, 1}));
  int none = 0;
  // Adding 1 makes a pass of the loop show up in the sum even for a vertex with X 0.
  for (const Point3d& pt : PolyLine()) none += static_cast<int>(pt.get_X()) + 1;
  EXPECT_EQ(none, 0);
}

TEST(FacadePolyLine, EnumeratorReadsThePolylineLive) {
  PolyLine pl = Chain({{0, 0}, {1, 0}});
  PolyLineEnumerator e(pl);
  ASSERT_TRUE(e.MoveNext());
  // Both changes come after the enumeration has begun. The second step sees the moved vertex and
  // the third the appended one, so neither the vertices nor their count were captured at the
  // start.
  pl.set_VertexAt(1, Point3d(5, 0, 0));
  pl.Append(Point3d(6, 0, 0));
  ASSERT_TRUE(e.MoveNext());
  ExpectPointNear(e.CurrentElement(), 5, 0, 0, kRounding);
  ASSERT_TRUE(e.MoveNext());
  EXPECT_FALSE(e.MoveNext());
  // The enumerator refers to the caller's polyline and holds no copy, so the polyline has to
  // outlive it.
  EXPECT_EQ(e.pl, &pl);
}

TEST(FacadePolyLine, NearestLineResult) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> chain;
    std::vector<double> pt;
    unsigned idx;
    double distance;
    LineSide side;
  };
  // With no segment the index is 0 and the side ONLINE. The single vertex measures sqrt(9 + 16 +
  // 144) = 13. Segment 1 climbs along x = 10, so (8, 5) lies 2 to its left; segment 0 runs along y
  // = 0, so (4, -3) lies 3 to its right.
  const Case cases[] = {
      {"empty", {}, {3, 4, 12}, 0, 0, LineSide::ONLINE},
      {"single vertex: 3-D distance", {{0, 0, 0}}, {3, 4, 12}, 0, 13, LineSide::ONLINE},
      {"left of segment 1", kElbow, {8, 5, 0}, 1, 2, LineSide::LEFT},
      {"right of segment 0", kElbow, {4, -3, 0}, 0, 3, LineSide::RIGHT},
  };
  for (const Case& c : cases) {
    for (double shift : {0.0, 1.0}) {
      SCOPED_TRACE(std::string(c.name) + (shift != 0 ? " on the survey grid" : ""));
      // A single vertex measures in 3-D, so only the plan cases move.
      const double dx = c.chain.size() > 1 ? shift * kGridShift.X : 0;
      const double dy = c.chain.size() > 1 ? shift * kGridShift.Y : 0;
      const PolyLine pl = Chain(c.chain, dx, dy);
      const PolyLine::NearestLineResult r =
          pl.NearestLine(Point3d(c.pt[0] + dx, c.pt[1] + dy, c.pt[2]));
      EXPECT_EQ(r.Idx, c.idx);
      EXPECT_NEAR(r.Distance, c.distance, dy != 0 ? kGridRounding : kRounding);
      EXPECT_EQ(r.Side, c.side);
      EXPECT_EQ(pl.Side(Point3d(c.pt[0] + dx, c.pt[1] + dy, c.pt[2])), c.side);
    }
  }
}

TEST(FacadePolyLine, InterpolationOutputs) {
  struct Case {
    bool byDistance;
    double t;
    std::vector<double> expected;
    unsigned index;
    double place;
  };
  // On the path of length 20, the fraction 0.25 is distance 5, halfway along segment 0. Distance
  // 15 is 5 into segment 1, again place 0.5. The fraction 1.5 stops at the last vertex.
  const Case cases[] = {
      {false, 0.25, {5, 0, 0}, 0, 0.5},
      // Past the end: the native call writes neither output, the caller gets 0.
      {false, 1.5, {10, 10, 0}, 0, 0},
      {true, 15, {10, 5, 0}, 1, 0.5},
  };
  for (double shift : {0.0, 1.0}) {
    const PolyLine pl = Chain(kElbow, shift * kGridShift.X, shift * kGridShift.Y);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.t) + (shift != 0 ? " on the survey grid" : ""));
      // Starting from 99 shows that the outputs are really written, also where 0 is expected.
      unsigned index = 99;
      double place = 99;
      const Point3d pt =
          c.byDistance ? pl.InterpolateDist(c.t, index, place) : pl.Interpolate(c.t, index, place);
      const double tol = shift != 0 ? kGridRounding : kRounding;
      ExpectPointNear(pt, c.expected[0] + shift * kGridShift.X,
                      c.expected[1] + shift * kGridShift.Y, c.expected[2], tol);
      EXPECT_EQ(index, c.index);
      EXPECT_NEAR(place, c.place, kRounding);
    }
  }
  unsigned index = 99;
  double place = 99;
  (void)PolyLine().Interpolate(0.5, index, place);
  // With no vertices the outputs are still reset to 0, so callers need not initialize them.
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(place, 0);
}

TEST(FacadePolyLine, QueriesForwardToTheCore) {
  const PolyLine square = Chain(kUnitSquare);
  EXPECT_EQ(square.PointInPoly(Point3d(0.5, 0.5, 0), true, false), PointContainment::Inside);
  // The point lies on the right edge; with the last flag set it is reported as OnBoundary.
  EXPECT_EQ(square.PointInPoly(Point3d(1, 0.5, 0), true, true), PointContainment::OnBoundary);
  EXPECT_EQ(square.PointInPoly(Point3d(2, 0.5, 0), false, false), PointContainment::Outside);
  EXPECT_NEAR(square.Distance(Point3d(0.5, 3, 0)), 2, kRounding);
  // An empty polyline answers -1, which cannot be mistaken for a distance. NearestLine reports 0
  // in the same situation.
  EXPECT_EQ(PolyLine().Distance(Point3d()), -1);

  // Enters through the bottom edge and ends inside the square. The expected answers come from the
  // core itself, so this checks the forwarding and not the geometry.
  const Line across(0.5, -1, 0, 0.5, 0.5, 0);
  EXPECT_EQ(square.Crosses(across), square.WrappedObj().Crosses(across.WrappedObj()));
  Point3d hit(9, 9, 9);
  int idx = 0;
  const PointContainment viaFacade = square.Crosses(across, hit, false, &idx);
  // Starts with the same values as hit, so the comparison also holds if the call leaves the point
  // unwritten.
  KelLib::Point3d nativeHit(9, 9, 9);
  int nativeIdx = 0;
  EXPECT_EQ(viaFacade,
            square.WrappedObj().Crosses(across.WrappedObj(), nativeHit, false, &nativeIdx));
  EXPECT_EQ(idx, nativeIdx);
  ExpectPointNear(hit, nativeHit.X, nativeHit.Y, nativeHit.Z, kRounding);
  (void)square.Crosses(across, hit, true, nullptr);  // a null idx is accepted
}

TEST(FacadePolyLine, EditsForwardToTheCore) {
  PolyLine pl = Chain({{0, 0, 1}, {1, 0, 1}});
  // The line starts at the chain's last vertex, so only its far end is added: 2 vertices become 3.
  // The next three joins also share a vertex and add one each, up to 6. Each step needs the chain
  // left by the one before.
  pl.Merge(Line(1, 0, 1, 2, 0, 1), 1);
  EXPECT_EQ(pl.get_Count(), 3);
  pl.Prepend(Line(-1, 0, 1, 0, 0, 1), 2);
  EXPECT_EQ(pl.get_Count(), 4);
  pl.AddLine(Line(2, 0, 1, 3, 0, 1));
  EXPECT_EQ(pl.get_Count(), 5);
  pl.Merge(Chain({{3, 0, 1}, {4, 0, 1}}), 1);
  EXPECT_EQ(pl.get_Count(), 6);
  // Index -1 puts the new vertex at the end, position 6.
  pl.MergeAt(Chain({{9, 9}}), -1);
  ExpectPointNear(pl.get_VertexAt(6), 9, 9, 0, kRounding);
  // The error arrives here as the core's own KelLib::KelExpRange.
  EXPECT_THROW(pl.MergeAt(Chain({{9, 9}}), 100), KelLib::KelExpRange);
  pl.Reverse();
  ExpectPointNear(pl.get_VertexAt(0), 9, 9, 0, kRounding);
  pl.MakeClosed();
  EXPECT_TRUE(pl.get_IsClosed());
  pl.SetZ(4);
  EXPECT_TRUE(pl.get_Is2d());
  // After Reverse the vertex (4, 0, 1) follows (9, 9, 0) at index 1; SetZ then lifts it to Z 4,
  // and the move by (1, 1, 1) takes it to (5, 1, 5).
  ExpectPointNear(pl.get_VertexAt(1), 4, 0, 4, kRounding);
  pl.Move(Point3d(1, 1, 1));
  ExpectPointNear(pl.get_VertexAt(1), 5, 1, 5, kRounding);

  // The first two vertices are 0.00001 apart, below the limit of 0.0001, so one of them goes and
  // (1, 0) becomes vertex 1.
  PolyLine dups = Chain({{0, 0}, {0.00001, 0}, {1, 0}});
  dups.RemoveSuccessiveXYDups(0.0001);
  EXPECT_EQ(dups.get_Count(), 2);
  // The turns add up on the same polyline: half a turn takes (1, 0) to (-1, 0) and the next one
  // brings it back. Half a turn about the X axis leaves it alone because it lies on that axis, and
  // a quarter turn about Z takes it to (0, 1).
  dups.Rotate(std::acos(-1.0));
  ExpectPointNear(dups.get_VertexAt(1), -1, 0, 0, kRounding);
  dups.Rotate(Point3d(0, 0, 0), std::acos(-1.0), 0);
  ExpectPointNear(dups.get_VertexAt(1), 1, 0, 0, kRounding);
  dups.RotateAboutAxis(Point3d(1, 0, 0), std::acos(-1.0));
  ExpectPointNear(dups.get_VertexAt(1), 1, 0, 0, kRounding);
  dups.RotateAboutAxis(Line(0, 0, 0, 0, 0, 1), std::acos(-1.0) / 2);
  ExpectPointNear(dups.get_VertexAt(1), 0, 1, 0, kRounding);
}

TEST(FacadePolyLine, EqualityCopiesAndClones) {
  const PolyLine a = Chain(kElbow);
  const PolyLine* none = nullptr;
  // The static operators take pointers: two nulls are equal, and a null differs from an existing
  // polyline.
  EXPECT_TRUE(PolyLine::op_Equality(none, none));
  EXPECT_FALSE(PolyLine::op_Inequality(none, none));
  EXPECT_TRUE(PolyLine::op_Inequality(&a, none));
  EXPECT_FALSE(PolyLine::op_Equality(none, &a));
  EXPECT_FALSE(a.Equals(nullptr));
  const Line line(0, 0, 0, 10, 0, 0);
  EXPECT_FALSE(a.Equals(&line));

  // Vertex equality allows 1e-6: stricter than point equality.
  PolyLine shifted(a);
  // The vertex moves by 0.00005, within the tolerance of point equality but above the 1e-6 used
  // here, so the points match while the polylines differ.
  shifted.set_VertexAt(1, Point3d(10.00005, 0, 0));
  EXPECT_TRUE(shifted.get_VertexAt(1) == a.get_VertexAt(1));
  EXPECT_TRUE(shifted != a);
  EXPECT_FALSE(shifted.Equals(&a));

  const std::unique_ptr<KelLibNet::Object> clone = a.Clone();
  auto* cloned = dynamic_cast<PolyLine*>(clone.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_TRUE(*cloned == a);
  EXPECT_TRUE(cloned->Equals(&a));
  // The clone has a core object of its own, which is why raising it to Z 3 leaves the original at
  // 0.
  EXPECT_NE(&cloned->WrappedObj(), &a.WrappedObj());
  cloned->SetZ(3);
  EXPECT_EQ(a.get_VertexAt(0).get_Z(), 0);

  PolyLine assigned;
  assigned = a;
  assigned.Append(Point3d());
  EXPECT_EQ(a.get_Count(), 3);
  // Constructing from a core object copies it as well; the two facades do not share one.
  const PolyLine wrapped(a.WrappedObj());
  EXPECT_TRUE(wrapped == a);
  EXPECT_NE(&wrapped.WrappedObj(), &a.WrappedObj());

  PolyLine moved(std::move(assigned));
  EXPECT_EQ(moved.get_Count(), 4);
  // NOLINTNEXTLINE(bugprone-use-after-move): the empty state is the point here.
  EXPECT_THROW((void)assigned.get_Count(), std::logic_error);
}

TEST(FacadePolyLine, CrossingPointsWithALine) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> chain;
    Line line;
    bool wantOnBoundaries;
    bool withList;
    std::vector<std::vector<double>> points;
    std::vector<int> indices;  // appended after the 7 the list already holds
  };
  const std::vector<std::vector<double>> zigzag = {{0, 0}, {2, 0}, {2, 2}, {4, 2}};
  const std::vector<std::vector<double>> vee = {{0, 1}, {1, 0}, {2, 1}};
  // The line x = 1 meets only segment 0 of the zigzag. The vee touches y = 0 at the vertex shared
  // by segments 0 and 1: with a list the point comes once for each segment, so points and indices
  // match one to one; without a list it comes once.
  const Case cases[] = {
      {"zigzag", zigzag, Line(1, -1, 0, 1, 3, 0), false, true, {{1, 0}}, {0}},
      {"touching vertex, no list", vee, Line(-1, 0, 0, 3, 0, 0), true, false, {{1, 0}}, {}},
      {"touching vertex, list", vee, Line(-1, 0, 0, 3, 0, 0), true, true, {{1, 0}, {1, 0}}, {0, 1}},
      {"touching vertex not wanted", vee, Line(-1, 0, 0, 3, 0, 0), false, true, {}, {}},
  };
  for (const Case& c : cases) {
    for (double shift : {0.0, 1.0}) {
      SCOPED_TRACE(std::string(c.name) + (shift != 0 ? " on the survey grid" : ""));
      const double dx = shift * kGridShift.X;
      const double dy = shift * kGridShift.Y;
      const PolyLine pl = Chain(c.chain, dx, dy);
      Line line(c.line);
      line.Move(Point3d(dx, dy, 0));
      ArrayList list;
      // An entry already present shows that indices are appended and the caller's list is not
      // cleared.
      list.Add(7);
      const std::vector<Point3d> pts =
          pl.CrossingPoints(line, c.withList ? &list : nullptr, c.wantOnBoundaries, 0);
      ASSERT_EQ(pts.size(), c.points.size());
      for (std::size_t i = 0; i < pts.size(); ++i)
        ExpectPointNear(pts[i], c.points[i][0] + dx, c.points[i][1] + dy, 0,
                    dy != 0 ? kGridRounding : kRounding);
      ASSERT_EQ(list.Count(), 1 + static_cast<int>(c.indices.size()));
      EXPECT_EQ(list.Get<int>(0), 7);
      for (std::size_t i = 0; i < c.indices.size(); ++i)
        EXPECT_EQ(list.Get<int>(static_cast<int>(i) + 1), c.indices[i]);
    }
  }
}

TEST(FacadePolyLine, CrossingPointsWithAPolyline) {
  const PolyLine square = Chain({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
  const PolyLine across = Chain({{-1, 1, 5}, {5, 3, 5}});
  ArrayList list;
  const std::vector<Point3d> pts = square.CrossingPoints(across, &list);
  ASSERT_EQ(pts.size(), 2u);
  // In the order of this chain's segments, with Z from the other chain.
  ExpectPointNear(pts[0], 4, 8.0 / 3, 5, kRounding);
  ExpectPointNear(pts[1], 0, 4.0 / 3, 5, kRounding);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get<int>(0), 1);
  EXPECT_EQ(list.Get<int>(1), 3);
  EXPECT_TRUE(square.CrossingPoints(Chain({{10, 10}, {11, 11}}), nullptr).empty());
}

TEST(FacadePolyLine, CrossingPointsWithAnArcAndACircle) {
  // Segment 1 runs along y = 1 through a circle of radius 2 around (5, 0)
  // and the half of it that bows up from the chord (3, 0)-(7, 0).
  const PolyLine pl = Chain({{0, 5}, {0, 1}, {10, 1}});
  const KelLibNet::Circle circle(Point3d(5, 0, 0), 2);
  // The chord of length 4 equals the diameter, so radius 2 makes exactly a half circle.
  const KelLibNet::Arc upperHalf(2.0, Line(3, 0, 0, 7, 0, 0));
  // At height 1 the circle is sqrt(4 - 1) wide on each side of x = 5. Both hits lie on segment 1,
  // so its index appears twice in the list.
  const double root3 = std::sqrt(3.0);
  for (int shape = 0; shape < 2; ++shape) {
    SCOPED_TRACE(shape == 0 ? "circle" : "arc");
    const auto crossings = [&](ArrayList* list) {
      return shape == 0 ? pl.CrossingPoints(circle, list) : pl.CrossingPoints(upperHalf, list);
    };
    const std::vector<Point3d> planOrder = crossings(nullptr);
    ASSERT_EQ(planOrder.size(), 2u);
    ExpectPointNear(planOrder[0], 5 - root3, 1, 0, kRounding);
    ExpectPointNear(planOrder[1], 5 + root3, 1, 0, kRounding);
    ArrayList list;
    list.Add(7);
    EXPECT_EQ(crossings(&list).size(), 2u);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get<int>(1), 1);
    EXPECT_EQ(list.Get<int>(2), 1);
  }
}

TEST(FacadePolyLine, SimplifyThinsInPlace) {
  PolyLine pl = Chain({{0, 0, 0}, {5, 0.01, 0}, {10, 0, 0}});
  // The middle vertex is 0.01 off the line between its neighbours, less than 0.1, so it is
  // dropped. The result is the number of vertices left.
  EXPECT_EQ(pl.Simplify(0.1, 0), 2);
  EXPECT_TRUE(pl == Chain({{0, 0, 0}, {10, 0, 0}}));
  // A spacing limit keeps the middle vertex.
  PolyLine spaced = Chain({{0, 0, 0}, {5, 0.01, 0}, {10, 0, 0}});
  EXPECT_EQ(spaced.Simplify(0.1, 4), 3);
}

TEST(FacadePolyLine, OffsetJoinsItsPieces) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> chain;
    double dist;
    std::vector<std::vector<double>> expected;
  };
  // A positive distance goes to the right of travel, which for these counterclockwise outlines is
  // outward; a negative one goes inward. Joined corners move along both axes, so (10, 10) becomes
  // (11, 11) for 1 and (9, 9) for -1.
  const Case cases[] = {
      {"open: right of travel", {{0, 0}, {10, 0}}, 1, {{0, -1}, {10, -1}}},
      {"closed: outward",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
       1,
       {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}, {-1, -1}}},
      {"closed: inward",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
       -1,
       {{1, 1}, {9, 1}, {9, 9}, {1, 9}, {1, 1}}},
      {"below the tolerance: a copy",
       {{0, 0}, {10, 0}, {10, 10}},
       0.00005,
       {{0, 0}, {10, 0}, {10, 10}}},
  };
  for (const Case& c : cases) {
    for (double shift : {0.0, 1.0}) {
      SCOPED_TRACE(std::string(c.name) + (shift != 0 ? " on the survey grid" : ""));
      const double dx = shift * kGridShift.X;
      const double dy = shift * kGridShift.Y;
      const PolyLine source = Chain(c.chain, dx, dy);
      const PolyLine before(source);
      const PolyLine offset = source.Offset(c.dist);
      EXPECT_TRUE(source == before);
      ASSERT_EQ(offset.get_Count(), static_cast<int>(c.expected.size()));
      for (int i = 0; i < offset.get_Count(); ++i) {
        const auto& e = c.expected[static_cast<unsigned>(i)];
        ExpectPointNear(offset.get_VertexAt(i), e[0] + dx, e[1] + dy, 0,
                    dy != 0 ? kGridRounding : kRounding);
      }
    }
  }
}

TEST(FacadePolyLine, APointInsideWritesTheCallersPoint) {
  // The notch reaches down to (5, 2), so the center of the extents, (5, 5), lies outside and
  // cannot serve as the answer.
  const PolyLine notch = Chain({{0, 0}, {10, 0}, {10, 10}, {5, 2}, {0, 10}, {0, 0}});
  Point3d inside(99, 99, 99);
  ASSERT_TRUE(notch.APointInside(inside));
  EXPECT_EQ(notch.PointInPoly(inside, false, true), PointContainment::Inside);
  Point3d untouched(99, 99, 99);
  // An open chain has no inside: the call returns false and leaves the caller's point as it was.
  EXPECT_FALSE(Chain(kElbow).APointInside(untouched));
  ExpectPointNear(untouched, 99, 99, 99, kRounding);
}

}  // namespace
