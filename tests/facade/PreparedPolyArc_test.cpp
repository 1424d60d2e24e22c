/*
 * Compares PreparedPolyArc with the PolyArc it was built from, using the plain polyarc's answers
 * as the expected values. Seeded random chains, open and closed, at the origin and on the survey
 * grid, are queried with probe points, lines, arcs and another chain, and the results must agree
 * exactly except where points are compared with their own equality. Only the nearest-segment
 * ranking, which is checked against distances measured segment by segment, has no direct
 * counterpart here. A last test changes and destroys the source to show that the prepared form
 * does not depend on it.
 */
#include <gtest/gtest.h>
#include <kellib/facade/PreparedPolyArc.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "facade/ChainTestSupport.h"
#include "support/TestSupport.h"

namespace {

using KelLibNet::Arc;
using KelLibNet::ArrayList;
using KelLibNet::Line;
using KelLibNet::Point3d;
using KelLibNet::PointContainment;
using KelLibNet::PolyArc;
using KelLibNet::PreparedPolyArc;
using KelLibNet::StationOffsetResult;
using KelLibTest::kGridShift;
using KelLibTest::kPi;

// A star-shaped outline about (cx, cy) of n vertices with radii 60 ... 100,
// heights 0 ... 5 and bulges within +-0.4 (closed unless `open`).
PolyArc RandomChain(unsigned n, unsigned seed, double cx, double cy, bool open) {
  // The seed fixes the sequence of draws, so a failing chain can be built again. The order of the
  // draws matters: adding or skipping one changes the values that follow. The distributions may
  // differ between standard libraries, so no test should rely on particular coordinates.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> radius(60, 100), height(0, 5), bulge(-0.4, 0.4);
  std::vector<Point3d> pts;
  std::vector<double> bulges;
  for (unsigned i = 0; i < n; ++i) {
    // Evenly spaced angles with positive radii keep the vertices in order around the center.
    const double a = 2 * kPi * i / n, r = radius(rng);
    pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a), height(rng));
    bulges.push_back(i % 3 == 2 ? 0.0 : bulge(rng));  // some straight segments
  }
  return PolyArc(pts, bulges, !open);
}

// Random points over the chain's box, its vertices, its arc midpoints (on
// the boundary) and points 0.00005 beside vertices (within the boundary
// tolerance).
std::vector<Point3d> Probes(const PolyArc& pa, unsigned seed, double cx, double cy) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-120, 120);
  std::vector<Point3d> probes;
  // The range of 120 goes beyond the largest vertex radius, 100, so points outside the chain are
  // drawn as well.
  for (int i = 0; i < 120; ++i) probes.emplace_back(cx + u(rng), cy + u(rng), 0);
  for (int i = 0; i < pa.get_Count(); ++i) {
    const Point3d v = pa.get_VertexAt(i);
    probes.push_back(v);
    probes.emplace_back(v.get_X() + 0.00005, v.get_Y() - 0.00005, 0);
  }
  for (const Arc& arc : pa) probes.push_back(arc.Interpolate(0.5));
  return probes;
}

void ExpectSamePoints(const std::vector<Point3d>& want, const std::vector<Point3d>& got) {
  // On a size mismatch this leaves the helper before the loop can index past the shorter vector;
  // the calling test carries on.
  ASSERT_EQ(want.size(), got.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    // Exact on purpose: the prepared form has to return the same numbers, not merely close ones.
    EXPECT_EQ(want[k].get_X(), got[k].get_X());
    EXPECT_EQ(want[k].get_Y(), got[k].get_Y());
    EXPECT_EQ(want[k].get_Z(), got[k].get_Z());
  }
}

void ExpectSameIndices(const ArrayList& want, const ArrayList& got) {
  ASSERT_EQ(want.get_Count(), got.get_Count());
  for (int k = 0; k < want.get_Count(); ++k) EXPECT_EQ(want.Get<int>(k), got.Get<int>(k));
}

// Plan distance from p to segment i alone, along its arc.
double SegmentDistance(const PolyArc& pa, int i, const Point3d& p) {
  // A polyarc made of this one segment measures it on its own, so the result owes nothing to the
  // prepared form's way of searching.
  return PolyArc(pa.ArcAt(static_cast<unsigned>(i))).NearestArc(p).Distance;
}

void ExpectPointQueriesAsThePolyArc(const PolyArc& pa, const PreparedPolyArc& prep,
                                    const Point3d& p) {
  for (const bool testBounds : {false, true})
    for (const bool onBoundary : {false, true})
      EXPECT_EQ(pa.PointInPoly(p, testBounds, onBoundary), prep.PointInPoly(p, testBounds, onBoundary));
  EXPECT_EQ(pa.Distance(p), prep.Distance(p));
  const PolyArc::NearestArcResult a = pa.NearestArc(p), b = prep.NearestArc(p);
  EXPECT_EQ(a.Idx, b.Idx);
  EXPECT_EQ(a.Distance, b.Distance);
  EXPECT_EQ(a.DistanceOnPolyArc, b.DistanceOnPolyArc);
  EXPECT_EQ(a.Side, b.Side);
  EXPECT_EQ(pa.Side(p), prep.Side(p));
  const StationOffsetResult s = pa.StationOffset(p), t = prep.StationOffset(p);
  EXPECT_EQ(s.Station, t.Station);
  EXPECT_EQ(s.Offset, t.Offset);
  EXPECT_EQ(s.Segment, t.Segment);
  // Point equality has a tolerance, unlike the exact comparisons around it.
  EXPECT_TRUE(s.Foot == t.Foot);
  EXPECT_EQ(s.Perpendicular, t.Perpendicular);

  // The k nearest, by the segments' own distances: the least first, then
  // in order.
  const std::vector<int> near = prep.NearestSegments(p, 4);
  const int segments = pa.get_Count() - 1;
  ASSERT_EQ(near.size(), static_cast<std::size_t>(std::min(4, segments)));
  // Relies on the chain having at least one segment.
  double least = SegmentDistance(pa, 0, p);
  for (int i = 1; i < segments; ++i) least = std::min(least, SegmentDistance(pa, i, p));
  EXPECT_EQ(SegmentDistance(pa, near[0], p), least);
  for (std::size_t k = 1; k < near.size(); ++k)
    EXPECT_LE(SegmentDistance(pa, near[k - 1], p), SegmentDistance(pa, near[k], p));
}

void ExpectCrossingsAsThePolyArc(const PolyArc& pa, const PreparedPolyArc& prep, const Line& line,
                                 const PolyArc& other) {
  EXPECT_EQ(pa.Crosses(line), prep.Crosses(line));
  Point3d at, pat;
  int idx = 0, pidx = 0;
  const PointContainment r = pa.Crosses(line, at, true, &idx);
  EXPECT_EQ(r, prep.Crosses(line, pat, true, &pidx));
  // Without a crossing there is no point or index to compare, so the outputs are checked only for
  // the other results.
  if (r != PointContainment::Outside) {
    EXPECT_TRUE(at == pat);
    EXPECT_EQ(idx, pidx);
  }
  for (const bool onBoundaries : {false, true}) {
    ArrayList want, got;
    ExpectSamePoints(pa.CrossingPoints(line, &want, onBoundaries, 2),
                     prep.CrossingPoints(line, &got, onBoundaries, 2));
    ExpectSameIndices(want, got);
    // Repeated without a list, since leaving it out is a separate way of calling that may return
    // different points.
    ExpectSamePoints(pa.CrossingPoints(line, nullptr, onBoundaries, 0),
                     prep.CrossingPoints(line, nullptr, onBoundaries, 0));
  }
  for (const Arc& arc : other) {
    ArrayList want, got;
    ExpectSamePoints(pa.CrossingPoints(arc, &want), prep.CrossingPoints(arc, &got));
    ExpectSameIndices(want, got);
  }
  ArrayList want, got;
  ExpectSamePoints(pa.CrossingPoints(other, &want), prep.CrossingPoints(other, &got));
  ExpectSameIndices(want, got);
  ExpectSamePoints(pa.CrossingPoints(other, nullptr), prep.CrossingPoints(other, nullptr));
}

struct ChainCase {
  unsigned n, seed;
  bool open;
};
// The seeds also feed the probes (+ 10) and the crossing chain (+ 20); staying below 10 keeps the
// three groups of sequences apart.
const ChainCase kChains[] = {{12, 1, false}, {40, 2, false}, {7, 3, true}, {25, 4, true}};

TEST(FacadePreparedPolyArc, AnswersAsThePolyArc) {
  for (const double shift : {0.0, 1.0}) {
    const double cx = shift * kGridShift.X, cy = shift * kGridShift.Y;
    for (const ChainCase& c : kChains) {
      SCOPED_TRACE(testing::Message() << "chain " << c.seed << " at " << cx);
      const PolyArc pa = RandomChain(c.n, c.seed, cx, cy, c.open);
      // Built once per chain and used for all its queries, so an answer that depended on earlier
      // calls would show up as a difference.
      const PreparedPolyArc prep(pa);
      for (const Point3d& p : Probes(pa, c.seed + 10, cx, cy)) {
        SCOPED_TRACE(p.ToString());
        ExpectPointQueriesAsThePolyArc(pa, prep, p);
      }
      // Lines through the middle, along an edge's chord and missing it all;
      // another random chain crossing this one.
      const PolyArc other = RandomChain(9, c.seed + 20, cx + 30, cy - 20, true);
      // The last line starts 300 from the center, far beyond the radii of up to 100, and covers
      // the case without crossings.
      const Line lines[] = {Line(Point3d(cx - 150, cy - 7, 0), Point3d(cx + 150, cy + 11, 2)),
                            pa.get_LineAt(1),
                            Line(Point3d(cx + 300, cy, 0), Point3d(cx + 310, cy + 5, 0))};
      for (const Line& line : lines) {
        SCOPED_TRACE(line.ToString());
        ExpectCrossingsAsThePolyArc(pa, prep, line, other);
      }
      for (const double station : {0.0, 17.5, prep.get_StationLength() / 2}) {
        const Point3d want = pa.PointAt(station, 2.5, false), got = prep.PointAt(station, 2.5, false);
        EXPECT_EQ(want.get_X(), got.get_X());
        EXPECT_EQ(want.get_Y(), got.get_Y());
        EXPECT_EQ(want.get_Z(), got.get_Z());
      }
    }
  }
}

TEST(FacadePreparedPolyArc, KeepsItsOwnCopyOfThePolyArc) {
  const double cx = kGridShift.X, cy = kGridShift.Y;
  // Held by pointer so that it can be destroyed while prep is still in use.
  auto pa = std::make_unique<PolyArc>(RandomChain(12, 7, cx, cy, false));
  const PreparedPolyArc prep(*pa);
  // An untouched copy supplies the expected answers once the source has been changed and later
  // destroyed.
  const PolyArc before(*pa);
  const Point3d centre(cx, cy, 0), far(cx + 500, cy, 0);
  pa->set_VertexAt(3, far);
  pa->SetBulgeAt(0, 0.9);
  pa->Append(Point3d(cx, cy, 0));
  // Vertex 3 now lies at far itself, so the source has distance 0 there. This proves that the
  // edits would be noticed if prep still read the source.
  EXPECT_NE(pa->Distance(far), prep.Distance(far));
  EXPECT_EQ(before.Distance(far), prep.Distance(far));
  pa.reset();  // the prepared form outlives the polyarc it was built from
  // The appended vertex sat exactly at this center, whereas the original outline keeps its
  // vertices at least 60 away from it.
  EXPECT_EQ(PointContainment::Inside, prep.PointInPoly(centre, true, false));
  EXPECT_EQ(before.StationOffset(far).Station, prep.StationOffset(far).Station);
  EXPECT_EQ(before.NearestArc(centre).Idx, prep.NearestArc(centre).Idx);
}

}  // namespace
