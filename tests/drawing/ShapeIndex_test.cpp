// The shape index against the plain scan, bit for bit, on random drawings
// at the origin and at grid coordinates, before and after random edits.
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/drawing/ShapeIndex.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "drawing/RandomDrawing.h"
#include "drawing/ShapeScan.h"

namespace {

using namespace KelLib;
using KelLibTest::RandomDrawing;
using KelLibTest::ShapeScan;

// Compares the bits, not the values: 0.0 and -0.0 differ here though == calls them equal, and a
// NaN matches a NaN of the same bits, which == would deny.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(const Point3d& a, const Point3d& b) {
  return Same(a.X, b.X) && Same(a.Y, b.Y) && Same(a.Z, b.Z);
}

// Hits are compared position by position, so their order is part of the answer. The size check
// returns before the loop could read past the shorter vector, but it leaves only this function:
// the caller goes on with its next check.
void ExpectSame(const std::vector<ShapeHit>& got, const std::vector<ShapeHit>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].Id, want[i].Id);
    EXPECT_TRUE(Same(got[i].Distance, want[i].Distance)) << got[i].Distance << " " << want[i].Distance;
    EXPECT_EQ(got[i].Segment, want[i].Segment);
    EXPECT_TRUE(Same(got[i].Foot, want[i].Foot));
  }
}

void ExpectSame(const std::vector<ShapeCrossing>& got, const std::vector<ShapeCrossing>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].Id, want[i].Id);
    EXPECT_EQ(got[i].Segment, want[i].Segment);
    EXPECT_EQ(got[i].QuerySegment, want[i].QuerySegment);
    EXPECT_TRUE(Same(got[i].Point, want[i].Point));
  }
}

// When both sides found nothing the other fields are not compared, so they may hold anything. A
// test that needs a snap to exist must ask for that itself.
void ExpectSame(const SnapResult& got, const SnapResult& want) {
  ASSERT_EQ(got.Found, want.Found);
  if (!got.Found) return;
  EXPECT_EQ(got.Kind, want.Kind);
  EXPECT_EQ(got.Id, want.Id);
  EXPECT_EQ(got.Segment, want.Segment);
  EXPECT_EQ(got.OtherId, want.OtherId);
  EXPECT_EQ(got.OtherSegment, want.OtherSegment);
  EXPECT_TRUE(Same(got.Point, want.Point));
  EXPECT_TRUE(Same(got.Distance, want.Distance));
}

// Queries of every kind, aimed at the geometry (near its vertices) as
// well as at random places, compared with the scan.
struct Answered {
  // Each counts the rounds in which the index gave a non-empty answer, not the answers themselves;
  // pointSnaps is the part of snaps whose kind is not SnapNearest.
  int boxes = 0, nearest = 0, crossings = 0, snaps = 0, pointSnaps = 0;
};

// The generator is the one that made the drawing and goes on from where that stopped, so a draw
// added or removed earlier changes every later query. The counts go back to the caller because
// agreement alone also holds when both sides find nothing.
Answered CompareQueries(const ShapeIndex& index, const ShapeScan& scan, RandomDrawing& r,
                        int rounds) {
  Answered answered;
  // One vector kept from query to query, as an editor keeps it: each
  // answer replaces what the one before left there.
  std::vector<std::uint64_t> kept{~std::uint64_t{0}};
  // The first vertex of each shape, read without a check: a scan passed in here must not hold a
  // shape that has no vertices.
  std::vector<Point3d> anchors;
  for (const auto& [id, s] : scan.shapes) anchors.push_back(s.Vertices()[0]);
  // One time in three, or when no shapes are left, the target is a random place; otherwise it lies
  // within 8 units in X and in Y of an anchor.
  const auto target = [&]() {
    if (anchors.empty() || r.I(0, 2) == 0) return r.P();
    // One draw a statement, so that every compiler makes the same queries.
    const double within = r.U(0.01, 8);
    const int anchor = r.I(0, static_cast<int>(anchors.size()) - 1);
    return r.Near(anchors[static_cast<std::size_t>(anchor)], within);
  };
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const Point3d c = target();
    // These are half sizes. Each is below 1 one time in four, independently of the other, so long
    // thin windows come up as well as tiny and large ones.
    const double w = r.I(0, 3) == 0 ? r.U(0.01, 1.0) : r.U(1, 200);
    const double h = r.I(0, 3) == 0 ? r.U(0.01, 1.0) : r.U(1, 200);
    const auto inBox = index.InBox(c.X - w, c.Y - h, c.X + w, c.Y + h);
    EXPECT_EQ(inBox, scan.InBox(c.X - w, c.Y - h, c.X + w, c.Y + h));
    // The overload that fills the caller's vector must leave exactly the returned ids. On the
    // first round kept holds an id that no shape has, so appending to it would show at once.
    index.InBox(c.X - w, c.Y - h, c.X + w, c.Y + h, kept);
    EXPECT_EQ(kept, inBox);
    answered.boxes += !inBox.empty();

    const Point3d p = target();
    // Mostly a few neighbours, one time in four 20 to 80 of them; half the queries below have no
    // distance limit, so that k alone ends the search.
    const unsigned k = static_cast<unsigned>(r.I(0, 3) == 0 ? r.I(20, 80) : r.I(1, 10));
    const double maxDistance = r.I(0, 1) ? std::numeric_limits<double>::infinity() : r.U(0.5, 30);
    const auto hits = index.Nearest(p, k, maxDistance);
    ExpectSame(hits, scan.Nearest(p, k, maxDistance));
    answered.nearest += !hits.empty();

    const Point3d a = target();
    const int pick = r.I(0, 2);
    // The line is drawn even when a contour replaces it. Contours have many segments of their own,
    // which gives the comparison of QuerySegment something to tell apart.
    DrawingShape query = Line(a, r.Near(a, r.U(1, 300)));
    if (pick == 1) query = r.Contour(r.I(2, 30));
    if (pick == 2) query = r.ArcContour(r.I(2, 10));
    const auto crossings = index.Crossing(query);
    ExpectSame(crossings, scan.Crossing(query));
    answered.crossings += !crossings.empty();

    const Point3d cursor = target();
    const double radius = r.U(0.05, 6);
    // Half the queries allow every mode, the others a random value from 1 up, so the mask is never
    // zero.
    const unsigned modes = r.I(0, 1) ? unsigned{SnapAll} : static_cast<unsigned>(r.I(1, SnapAll));
    const Point3d from = target();
    // One query in four passes no from point. The point is drawn either way and outlives the call
    // that takes its address.
    const Point3d* f = r.I(0, 3) == 0 ? nullptr : &from;
    const SnapResult snap = index.Snap(cursor, radius, modes, f);
    ExpectSame(snap, scan.Snap(cursor, radius, modes, f));
    answered.snaps += snap.Found;
    answered.pointSnaps += snap.Found && snap.Kind != SnapNearest;
  }
  return answered;
}

// Most queries find something: comparing empty answers would prove little.
void ExpectMostAnswered(const Answered& a, int rounds) {
  // The divisions are whole and the comparisons strict: 150 rounds need at least 51 box answers
  // and 19 crossings, 40 rounds at least 14 and 6.
  EXPECT_GT(a.boxes, rounds / 3);
  EXPECT_GT(a.nearest, rounds / 3);
  EXPECT_GT(a.crossings, rounds / 8);
  EXPECT_GT(a.snaps, rounds / 4);
  EXPECT_GT(a.pointSnaps, rounds / 8);
}

struct Place {
  const char* name;
  double x, y;
};
constexpr Place Places[] = {
    {"origin", 0.0, 0.0},
    {"grid", 512345.678, 5432109.876},
    {"far grid", 9.87e6, 9.99e6},
};

class ShapeIndexScan : public ::testing::TestWithParam<Place> {};

TEST_P(ShapeIndexScan, BulkBuiltIndexAnswersAsTheScan) {
  const Place place = GetParam();
  RandomDrawing r(11, place.x, place.y);
  auto drawing = r.Drawing(700);
  ShapeScan scan;
  // No shape is lost to a repeated key: a key is 7919 times a counter plus at most 7000, so the
  // first is at most 14919 and the second at least 15838. The size check below relies on this.
  for (const auto& [id, s] : drawing) scan.shapes.emplace(id, s);
  ShapeIndex index;
  index.Build(drawing);
  EXPECT_EQ(index.Size(), scan.shapes.size());
  ExpectMostAnswered(CompareQueries(index, scan, r, 150), 150);
}

TEST_P(ShapeIndexScan, EditedIndexAnswersAsTheScan) {
  const Place place = GetParam();
  RandomDrawing r(23, place.x, place.y);
  auto drawing = r.Drawing(300);
  ShapeScan scan;
  for (const auto& [id, s] : drawing) scan.shapes.emplace(id, s);
  ShapeIndex index;
  index.Build(drawing);
  // Above every key of the drawing, whose 300 shapes reach at most 300 * 7919 + 7000 = 2382700, so
  // an insert never meets a key already in use.
  std::uint64_t nextId = 1u << 30;
  bool repacked = false;
  std::size_t dynamicBefore = 0;
  for (int batch = 0; batch < 8; ++batch) {
    SCOPED_TRACE(batch);
    for (int op = 0; op < 120; ++op) {
      const int what = r.I(0, 3);
      // With no shapes left this stays the end iterator, and the test for an empty scan in the
      // next branch keeps it from being dereferenced. One operation in four inserts, one removes
      // and two update.
      auto any = scan.shapes.begin();
      if (!scan.shapes.empty()) std::advance(any, r.I(0, static_cast<int>(scan.shapes.size()) - 1));
      if (what == 0 || scan.shapes.empty()) {
        // New shapes, now and then a long contour that fills the dynamic tree.
        const DrawingShape s = r.I(0, 20) == 0 ? r.Contour(3000) : r.Any();
        // The id moves on only after both calls, so the second one repeats an id in use and must
        // be refused without changing the shape stored under it; the queries after the batch would
        // show a change.
        ASSERT_TRUE(index.Insert(nextId, s));
        EXPECT_FALSE(index.Insert(nextId, s));
        scan.shapes.emplace(nextId++, s);
      } else if (what == 1) {
        // The erase comes last because it invalidates the iterator whose key both calls read.
        ASSERT_TRUE(index.Remove(any->first));
        EXPECT_FALSE(index.Remove(any->first));
        scan.shapes.erase(any);
      } else {
        // Drag one vertex, or replace the shape.
        std::vector<Point3d> v = any->second.Vertices();
        DrawingShape moved;
        if (any->second.Kind() == DrawingShapeKind::PolyLine && v.size() > 2) {
          PolyLine pl;
          // The picked vertex lands within 5 of the second one, so its segments can become much
          // longer than the contour's usual steps of at most 4.
          v[static_cast<std::size_t>(r.I(0, static_cast<int>(v.size()) - 1))] = r.Near(v[1], 5);
          for (const Point3d& p : v) pl.Append(p);
          moved = pl;
        } else {
          // The new shape may be of another kind and size, under the same id.
          moved = r.Any();
        }
        ASSERT_TRUE(index.Update(any->first, moved));
        any->second = moved;
      }
    }
    // No shape has this id, so the update must be refused, and the size check that follows shows
    // that it added nothing.
    EXPECT_FALSE(index.Update(~std::uint64_t{0}, DrawingShape()));
    EXPECT_EQ(index.Size(), scan.shapes.size());
    ExpectMostAnswered(CompareQueries(index, scan, r, 40), 40);
    // A repack is recognised by fewer dynamic runs than after the batch before. The first batch
    // compares with 0 and so cannot count as one.
    repacked = repacked || index.Stats().DynamicRuns < dynamicBefore;
    dynamicBefore = index.Stats().DynamicRuns;
  }
  EXPECT_TRUE(repacked) << "the edits should have filled the dynamic tree at least once";
  const ShapeIndexStats st = index.Stats();
  EXPECT_EQ(st.Shapes, scan.shapes.size());
  EXPECT_LE(st.PackedRuns + st.DynamicRuns, st.Runs);
}

// A crowd at the cursor: many lines through one point (a survey station
// with its rays), some bulk-built, some inserted, and a shape that is not
// finite. Every pair of them crosses there; the crossing snap is the
// scan's.
TEST_P(ShapeIndexScan, CrossingSnapInACrowdIsTheScans) {
  const Place place = GetParam();
  const double inf = std::numeric_limits<double>::infinity();
  const Point3d centre(place.x + 3.25, place.y - 1.5, 0);
  ShapeScan scan;
  std::vector<std::pair<std::uint64_t, DrawingShape>> built;
  for (int i = 0; i < 90; ++i) {
    // The last angle is 0.0349 * 89 + 0.001 = 3.1071, just short of half a turn, so no two of the
    // 90 lines share a direction and each pair has a single crossing.
    const double t = 0.0349 * i + 0.001;
    const double len = 2.0 + (i % 5);
    const DrawingShape ray = Line(Point3d(centre.X - len * std::cos(t), centre.Y - len * std::sin(t), 0),
                                  Point3d(centre.X + len * std::cos(t), centre.Y + len * std::sin(t), 0));
    // Ids fall from 1000 to 377 as the angle grows, so the order of making the rays is the reverse
    // of the order of their ids.
    scan.shapes.emplace(1000 - 7 * i, ray);
    if (i % 3 != 0) built.emplace_back(1000 - 7 * i, ray);
  }
  scan.shapes.emplace(5000, DrawingShape(Line(centre, Point3d(inf, centre.Y, 0))));
  ShapeIndex index;
  index.Build(built);
  // Adds what the bulk build left out: the 30 rays with i divisible by 3 and the line that runs to
  // infinity.
  for (const auto& [id, s] : scan.shapes)
    if (!index.Contains(id)) {
      ASSERT_TRUE(index.Insert(id, s));
    }
  for (const double radius : {0.01, 0.5, 3.0}) {
    SCOPED_TRACE(radius);
    // The second cursor is 0.005 from the centre (a 3-4-5 triangle), inside even the smallest
    // radius, so a crossing is in reach in every case.
    for (const Point3d cursor : {centre, Point3d(centre.X + 0.004, centre.Y - 0.003, 0)}) {
      const SnapResult got = index.Snap(cursor, radius, SnapCrossing);
      ExpectSame(got, scan.Snap(cursor, radius, SnapCrossing, nullptr));
      EXPECT_EQ(got.Kind, SnapCrossing);
      ExpectSame(index.Snap(cursor, radius, SnapAll), scan.Snap(cursor, radius, SnapAll, nullptr));
    }
  }
}

// Test names may hold only letters, digits and underscores, so "far grid" becomes "far_grid".
INSTANTIATE_TEST_SUITE_P(Places, ShapeIndexScan, ::testing::ValuesIn(Places),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

// The per-shape answers are the chains' own: a polyline's nearest distance
// is PolyLine::Distance, bit for bit.
TEST(ShapeIndex, NearestDistanceOfAPolylineIsItsOwn) {
  for (const Place& place : Places) {
    SCOPED_TRACE(place.name);
    RandomDrawing r(5, place.x, place.y);
    const DrawingShape shape = r.Contour(2000);
    PolyLine pl;
    for (const Point3d& p : shape.Vertices()) pl.Append(p);
    ShapeIndex index;
    index.Insert(42, shape);
    for (int i = 0; i < 200; ++i) {
      const Point3d p = r.P();
      // No distance limit is given, so the one shape must be found however far away the point
      // lies.
      const auto hits = index.Nearest(p, 1);
      ASSERT_EQ(hits.size(), 1u);
      EXPECT_TRUE(Same(hits[0].Distance, pl.Distance(p)));
    }
  }
}

TEST(ShapeIndex, ABoxInsideACircleDoesNotMeetIt) {
  for (const Place& place : Places) {
    SCOPED_TRACE(place.name);
    const double x = place.x, y = place.y;
    ShapeIndex index;
    index.Insert(1, Circle(Point3d(x, y, 0), 10.0));
    // Half circle bowing up (+Y) over the chord (x-10, y) -> (x+10, y).
    index.Insert(2, Arc(10.0, Line(Point3d(x + 10, y + 30, 0), Point3d(x - 10, y + 30, 0))));
    // A circle is its outline here: the window's corners are about 1.41 from the centre, well
    // inside the radius of 10.
    EXPECT_TRUE(index.InBox(x - 1, y - 1, x + 1, y + 1).empty());
    EXPECT_EQ(index.InBox(x + 9.5, y - 0.5, x + 10.5, y + 0.5), std::vector<std::uint64_t>{1});
    // A 1 m window on the circle's top, and one just above it.
    EXPECT_EQ(index.InBox(x - 0.5, y + 9.9, x + 0.5, y + 10.9), std::vector<std::uint64_t>{1});
    // Only 1 cm above the top, a gap that doubles still resolve at the far grid, where
    // neighbouring values are about 2e-9 apart.
    EXPECT_TRUE(index.InBox(x - 0.5, y + 10.01, x + 0.5, y + 11).empty());
    // The arc's bulge (its lowest point at y + 20) without its ends, and
    // the empty half of its circle.
    EXPECT_EQ(index.InBox(x - 1, y + 19.5, x + 1, y + 20.5), std::vector<std::uint64_t>{2});
    // The arc's circle is centred at y + 30, so this window covers the circle's top at y + 40,
    // where the arc does not run.
    EXPECT_TRUE(index.InBox(x - 1, y + 39.5, x + 1, y + 40.5).empty());
  }
}

TEST(ShapeIndex, RepeatedIdsInABulkBuildAreRefused) {
  ShapeIndex index;
  std::vector<std::pair<std::uint64_t, DrawingShape>> shapes;
  shapes.emplace_back(5, DrawingShape(Point3d(1, 1, 0)));
  shapes.emplace_back(5, DrawingShape(Point3d(2, 2, 0)));
  EXPECT_THROW(index.Build(shapes), KelExpRange);
  // The refused build must leave nothing behind, not even the first of the two shapes.
  EXPECT_EQ(index.Size(), 0u);
}

// A window's ids come ascending and once each, however far apart they lie
// (a few, close enough for 32-bit offsets or just not, across the whole
// range, or many) and however many of a shape's runs meet the window.
TEST(ShapeIndex, WindowIdsAreAscendingAndOnceWhateverTheIds) {
  constexpr std::uint64_t Limit = std::uint64_t{1} << 31;
  std::vector<std::uint64_t> many;
  for (std::uint64_t i = 0; i < 100; ++i) many.push_back(1000 - 3 * i);
  // The second list spans 2^31 - 2 and the third exactly 2^31, one on each side of the limit.
  // Every list is out of order, so ids handed back as inserted would fail.
  const struct {
    const char* name;
    std::vector<std::uint64_t> ids;
  } cases[] = {
      {"close", {7, 3, 1u << 20, 5}},
      {"just within 32-bit offsets", {5 + Limit - 2, 5, 5 + Limit - 3}},
      {"just beyond", {5 + Limit, 5, 6, 5 + Limit - 1}},
      {"whole range", {~std::uint64_t{0}, std::uint64_t{1} << 63, 0, 1}},
      {"many", many},
  };
  const Point3d origin(512345.678, 5432109.876, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each a zigzag of 40 vertices through the window: five runs meet it.
    ShapeIndex index;
    // The zigzags differ by at most 0.006 in Y and lie wholly inside the window, so every id is
    // expected.
    for (std::uint64_t id : c.ids) {
      PolyLine pl;
      for (int i = 0; i < 40; ++i)
        pl.Append(Point3d(origin.X + i * 0.5, origin.Y + (i % 2) + 0.001 * static_cast<double>(id % 7), 0));
      ASSERT_TRUE(index.Insert(id, pl));
    }
    std::vector<std::uint64_t> want = c.ids;
    std::sort(want.begin(), want.end());
    // Comparing whole vectors checks the order and the single occurrence together: an id reported
    // once per run would make the result too long.
    EXPECT_EQ(index.InBox(origin.X - 1, origin.Y - 1, origin.X + 30, origin.Y + 2), want);
  }
}

TEST(ShapeIndex, ShapesThatAreNotFiniteNeitherCrashNorHide) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  ShapeScan scan;
  // A NaN end, a centre at infinity and a polyline without vertices surround one ordinary line,
  // shape 3, which must still be found.
  scan.shapes.emplace(1, DrawingShape(Line(Point3d(0, 0, 0), Point3d(nan, 1, 0))));
  scan.shapes.emplace(2, DrawingShape(Circle(Point3d(inf, 0, 0), 1)));
  scan.shapes.emplace(3, DrawingShape(Line(Point3d(0, 0, 0), Point3d(10, 10, 0))));
  scan.shapes.emplace(4, DrawingShape(PolyLine()));
  ShapeIndex index;
  for (const auto& [id, s] : scan.shapes) index.Insert(id, s);
  EXPECT_EQ(index.InBox(-1, -1, 1, 1), scan.InBox(-1, -1, 1, 1));
  ExpectSame(index.Nearest(Point3d(1, 0, 0), 5), scan.Nearest(Point3d(1, 0, 0), 5, inf));
  // A NaN in the query gives an empty answer, not an exception, even with a finite shape present;
  // the NaN radius and the NaN window side below are held to the same.
  EXPECT_TRUE(index.Nearest(Point3d(nan, 0, 0), 5).empty());
  // Crosses shape 3 at (5, 5), the point where the snaps below are aimed.
  const DrawingShape q = Line(Point3d(0, 10, 0), Point3d(10, 0, 0));
  ExpectSame(index.Crossing(q), scan.Crossing(q));
  ExpectSame(index.Snap(Point3d(5, 5, 0), 1, SnapAll), scan.Snap(Point3d(5, 5, 0), 1, SnapAll, nullptr));
  EXPECT_FALSE(index.Snap(Point3d(5, 5, 0), nan, SnapAll).Found);
  EXPECT_TRUE(index.InBox(nan, 0, 1, 1).empty());
}

}  // namespace
