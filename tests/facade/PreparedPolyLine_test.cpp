/*
 * Checks that a prepared polyline gives the same answers as the plain one it is built from, using
 * a notched outline moved by the grid shift. One test runs the same queries on both and compares
 * results exactly, without a tolerance. The others query only the prepared object: after its
 * source has been changed, and against distances worked out by hand.
 */
#include <gtest/gtest.h>
#include <kellib/facade/PreparedPolyLine.h>

#include <vector>

#include "facade/ChainTestSupport.h"
#include "support/TestSupport.h"

namespace {

using KelLibNet::ArrayList;
using KelLibNet::Line;
using KelLibNet::Point3d;
using KelLibNet::PointContainment;
using KelLibNet::PolyLine;
using KelLibNet::PreparedPolyLine;
using KelLibTest::RangeErrorParam;
using KelLibTest::kGridShift;

// A closed outline at grid coordinates with a notch: level and vertical
// edges and vertices at the heights of other vertices.
PolyLine Notched() {
  // The first vertex is repeated at the end to close the ring. Segment k runs from vertex k to k +
  // 1, and the tests below rely on this numbering.
  const double xy[][2] = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}, {0, 0}};
  std::vector<Point3d> pts;
  for (const auto& p : xy) pts.emplace_back(kGridShift.X + p[0], kGridShift.Y + p[1], p[0] + p[1]);
  return PolyLine(pts);
}

Point3d At(double x, double y) { return Point3d(kGridShift.X + x, kGridShift.Y + y, 0.0); }

TEST(FacadePreparedPolyLine, AnswersAsThePolyLine) {
  const PolyLine pl = Notched();
  const PreparedPolyLine prep(pl);
  // In order: inside, in the notch's opening, on its floor, on its right side, 5e-5 beyond the
  // right edge, and well outside.
  const Point3d probes[] = {At(0.5, 0.5), At(1.5, 2), At(1.5, 1), At(2, 2), At(3.00005, 1), At(-1, 4)};
  for (const Point3d& p : probes) {
    SCOPED_TRACE(p.ToString());
    EXPECT_EQ(pl.PointInPoly(p, true, true), prep.PointInPoly(p, true, true));
    EXPECT_EQ(pl.PointInPoly(p, false, false), prep.PointInPoly(p, false, false));
    EXPECT_EQ(pl.Distance(p), prep.Distance(p));
    const PolyLine::NearestLineResult a = pl.NearestLine(p), b = prep.NearestLine(p);
    EXPECT_EQ(a.Idx, b.Idx);
    EXPECT_EQ(a.Distance, b.Distance);
    EXPECT_EQ(a.Side, b.Side);
    EXPECT_EQ(pl.Side(p), prep.Side(p));
  }
  // At height 2 the line cuts four vertical edges, at x = 0, 1, 2 and 3.
  const Line across(At(-1, 2), At(4, 2));
  EXPECT_EQ(pl.Crosses(across), prep.Crosses(across));
  ArrayList idx, pidx;
  const std::vector<Point3d> want = pl.CrossingPoints(across, &idx, true, 0);
  const std::vector<Point3d> got = prep.CrossingPoints(across, &pidx, true, 0);
  // Fatal on a mismatch, since the loop below indexes both vectors by the first one's size.
  ASSERT_EQ(want.size(), got.size());
  ASSERT_EQ(idx.get_Count(), pidx.get_Count());
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_TRUE(want[k] == got[k]);
}

TEST(FacadePreparedPolyLine, KeepsItsOwnCopyOfThePolyLine) {
  PolyLine pl = Notched();
  const PreparedPolyLine prep(pl);
  // Moving corner (3, 3) stretches the outline over (10, 10): at that height it would span x from
  // about 9.26 to 12. Outside therefore shows the old shape is still in use.
  pl.set_VertexAt(2, At(30, 30));
  EXPECT_EQ(PointContainment::Outside, prep.PointInPoly(At(10, 10), false, false));
  EXPECT_EQ(PointContainment::Inside, prep.PointInPoly(At(0.5, 0.5), false, false));
}

TEST(FacadePreparedPolyLine, StationingAndNearestSegments) {
  const PreparedPolyLine prep(Notched());
  const KelLibNet::StationOffsetResult r = prep.StationOffset(At(1.5, -0.5));
  EXPECT_NEAR(1.5, r.Station, 1e-9);  // 1e-9: rounding of differences near 5e6
  EXPECT_NEAR(0.5, r.Offset, 1e-9);  // below the first edge: right of travel (east)
  EXPECT_EQ(0u, r.Segment);
  EXPECT_TRUE(r.Perpendicular);
  EXPECT_NEAR(kGridShift.Y, r.Foot.get_Y(), 1e-9);
  const Point3d back = prep.PointAt(r.Station, r.Offset, false);
  EXPECT_NEAR(kGridShift.X + 1.5, back.get_X(), 1e-9);
  EXPECT_NEAR(kGridShift.Y - 0.5, back.get_Y(), 1e-9);
  EXPECT_EQ("station", RangeErrorParam([&] { prep.PointAt(-1, 0, false); }));
  EXPECT_EQ("station", RangeErrorParam([&] { prep.PointAt(prep.get_StationLength() + 1, 0, false); }));
  EXPECT_NO_THROW(prep.PointAt(-1, 0, true));
  // The sides are segments 3 and 5 in either order, hence the sum of 8 below.
  const std::vector<int> near = prep.NearestSegments(At(1.5, 0.9), 4);
  ASSERT_EQ(4u, near.size());
  EXPECT_EQ(4, near[0]);  // the notch floor (2, 1) -> (1, 1), 0.1 away
  // The notch's sides, 0.51 away (equal up to rounding), then the bottom.
  EXPECT_EQ(8, near[1] + near[2]);
  // The bottom is 0.9 away, the outer sides 1.5.
  EXPECT_EQ(0, near[3]);
}

}  // namespace
