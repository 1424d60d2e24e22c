// PolyArc storage and editing: one curvature per segment through every
// editor, the overridden slots (also reached through a PolyLine reference),
// the segment index checks and out-of-memory behaviour.
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/Kel/KelExceptions.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using KelLib::Arc;
using KelLib::ArrayAllocator;
using KelLib::KelExpNoMem;
using KelLib::KelExpRange;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PolyArc;
using KelLib::PolyLine;
using Pts = std::vector<Point3d>;
using Curv = std::vector<double>;

const Point3d A(0, 0, 0), B(10, 0, 0), C(10, 10, 0), D(0, 10, 0);

// Takes one curvature fewer than points: entry i - 1 is for the segment from point i - 1 to point
// i. Too few entries make at() throw, and surplus ones are ignored. The duplicate check is off, so
// chains such as A, B, B, C keep their repeated vertex.
PolyArc Make(const Pts& pts, const Curv& curvatures) {
  PolyArc pa;
  for (std::size_t i = 0; i < pts.size(); ++i)
    pa.Append(pts[i], i == 0 ? 0.0 : curvatures.at(i - 1), false);
  return pa;
}

// Editing only moves values around: exact comparisons.
void Expect(const PolyArc& pa, const Pts& pts, const Curv& curvatures) {
  ASSERT_EQ(pts.size(), pa.Length());
  for (unsigned i = 0; i < pa.Length(); ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    EXPECT_EQ(pts[i].X, pa[i].X);
    EXPECT_EQ(pts[i].Y, pa[i].Y);
    EXPECT_EQ(pts[i].Z, pa[i].Z);
  }
  // Compares the whole stored array, spare entries included, so the expected list can be longer
  // than the number of segments. Equality of doubles lets -0.0 match 0.0.
  ASSERT_EQ(curvatures.size(), pa.Curvatures().Length());
  for (unsigned i = 0; i < curvatures.size(); ++i) {
    SCOPED_TRACE("curvature " + std::to_string(i));
    EXPECT_EQ(curvatures[i], pa.Curvatures()[i]);
  }
}

TEST(PolyArcConstruction, VerticesAndCurvatures) {
  const PolyArc empty;
  Expect(empty, {}, {});
  // The step of 20 for vertices matters to the out-of-memory test below, which fills exactly that
  // many slots.
  EXPECT_EQ(20u, empty.Enlargement());
  EXPECT_EQ(10u, empty.Curvatures().Enlargement());
  EXPECT_EQ(10u, empty.Curvatures().Capacity());

  PolyLine pl(0);
  pl.Append(A);
  pl.Append(B);
  pl.Append(C);
  Expect(PolyArc(pl), {A, B, C}, {0, 0, 0});  // the documented spare entry
  Expect(PolyArc(Line(A, B)), {A, B}, {0});
  Expect(PolyArc(Arc(2.5, Line(A, B))), {A, B}, {2.5});

  const PolyArc source = Make({A, B, C}, {1, -2});
  const PolyArc copy(source);
  Expect(copy, {A, B, C}, {1, -2});
  PolyArc assigned;
  assigned = source;
  Expect(assigned, {A, B, C}, {1, -2});
  PolyArc moved(std::move(assigned));
  Expect(moved, {A, B, C}, {1, -2});
  // A move takes vertices and curvatures alike and leaves the source empty but usable.
  Expect(assigned, {}, {});
}

TEST(PolyArcEditing, AppendAndPrepend) {
  PolyArc pa;
  // Append returns the index of the vertex. The 5 is dropped, since no segment reaches a first
  // vertex.
  EXPECT_EQ(0u, pa.Append(A, 5, false));
  Expect(pa, {A}, {});  // the first vertex has no segment
  EXPECT_EQ(1u, pa.Append(B, 2, false));
  Expect(pa, {A, B}, {2});
  // Within 0.0001 in every coordinate: nothing changes with the check.
  EXPECT_EQ(1u, pa.Append(Point3d(10.00009, 0.00009, -0.00009), 7, true));
  Expect(pa, {A, B}, {2});
  // With the check off, the repeated point is stored and gets its own segment with curvature 7.
  EXPECT_EQ(2u, pa.Append(B, 7, false));
  Expect(pa, {A, B, B}, {2, 7});

  PolyArc front;
  front.Prepend(B, 3, true);
  Expect(front, {B}, {3});  // the documented entry of a single vertex
  // The curvature given to Prepend is for the segment that starts at the new vertex. The 3 stored
  // with the lone B was spare and gives way to the 4.
  front.Prepend(A, 4, true);
  Expect(front, {A, B}, {4});
  front.Prepend(A, 9, true);
  Expect(front, {A, B}, {4});
  // A spare entry never shifts the curvature of a segment appended later.
  front.Append(C, 6, true);
  Expect(front, {A, B, C}, {4, 6});
  PolyLine pl(0);
  pl.Append(A);
  pl.Append(B);
  PolyArc fromLine(pl);
  // The chain built from the polyline holds two entries for one segment. The spare one has to go
  // first, or the 8 would land at index 2 instead of 1.
  fromLine.Append(C, 8, true);
  Expect(fromLine, {A, B, C}, {0, 8});
}

TEST(PolyArcEditing, ReverseNegatesThroughTheSlot) {
  PolyArc pa = Make({A, B, C}, {2, -3});
  PolyLine& asLine = pa;
  // Walking the chain backwards reverses the order of the curvatures and flips the side each arc
  // bends to: 2, -3 becomes -3, 2 and then 3, -2.
  asLine.Reverse();
  Expect(pa, {C, B, A}, {3, -2});

  PolyLine pl(0);
  pl.Append(A);
  pl.Append(B);
  pl.Append(C);
  PolyArc fromLine(pl);  // three entries: cut to two first
  // The entries are now 1, 0, 0. Cut to 1, 0, then reversed and negated, they give -0.0, -1.
  fromLine.SetCurvatureAt(0, 1);
  fromLine.Reverse();
  Expect(fromLine, {C, B, A}, {-0.0, -1});
}

TEST(PolyArcEditing, MakeClosedThroughTheSlot) {
  PolyArc pa = Make({A, B, C}, {1, 1});
  PolyLine& asLine = pa;
  asLine.MakeClosed();
  // The closing segment from C to A is straight. Four vertices have three segments, so the last 0
  // is a spare entry.
  Expect(pa, {A, B, C, A}, {1, 1, 0, 0});
  // A chain that is already closed gets no second closing vertex.
  pa.MakeClosed();
  Expect(pa, {A, B, C, A}, {1, 1, 0, 0});
  PolyArc empty;
  empty.MakeClosed();
  Expect(empty, {}, {});
}

TEST(PolyArcEditing, MergeTable) {
  const Point3d farC(20, 5, 0);
  const Arc bd(1.5, Line(B, C));
  const Arc cd(1.5, Line(farC, C));
  struct Case {
    const char* name;
    std::function<void(PolyArc&)> merge;
    Pts pts;
    Curv curvatures;
  };
  // Each case starts from A, B with curvature 1. A piece that starts at B shares that vertex when
  // joining is on; otherwise a straight segment with curvature 0 links B to the piece.
  const Case cases[] = {
      {"arc at the common point", [&](PolyArc& p) { p.Merge(bd, true); }, {A, B, C}, {1, 1.5}},
      {"arc elsewhere", [&](PolyArc& p) { p.Merge(cd, true); }, {A, B, farC, C}, {1, 0, 1.5}},
      {"arc kept apart", [&](PolyArc& p) { p.Merge(bd, false); }, {A, B, B, C}, {1, 0, 1.5}},
      {"line", [&](PolyArc& p) { p.Merge(Line(B, C), true); }, {A, B, C}, {1, 0}},
      {"reversed arc (mode 2)",
       [&](PolyArc& p) { p.Merge(Arc(1.5, Line(C, B)), 2); },
       {A, B, C},
       {1, -1.5}},
      {"polyarc",
       [&](PolyArc& p) { p.Merge(Make({B, C, D}, {2, 3}), true); },
       {A, B, C, D},
       {1, 2, 3}},
      {"polyarc through a PolyLine reference",
       [&](PolyArc& p) {
         // The curvatures 2 and 3 must survive although the static type is PolyLine, so the merge
         // has to recognise the polyarc behind the reference.
         const PolyArc piece = Make({B, C, D}, {2, 3});
         const PolyLine& asLine = piece;
         p.Merge(asLine, true);
       },
       {A, B, C, D},
       {1, 2, 3}},
      {"polyline", [&](PolyArc& p) {
         // The polyline starts at C, not at B, so the first 0 is the link from B to C and the
         // second is its own segment.
         PolyLine pl(0);
         pl.Append(C);
         pl.Append(D);
         p.Merge(pl, true);
       },
       {A, B, C, D},
       {1, 0, 0}},
      {"itself", [&](PolyArc& p) { p.Merge(p, false); }, {A, B, A, B}, {1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolyArc pa = Make({A, B}, {1});
    c.merge(pa);
    Expect(pa, c.pts, c.curvatures);
  }
  PolyArc empty;
  // An empty chain has no end to link from, so the arc goes in without a connecting segment.
  empty.Merge(bd, true);
  Expect(empty, {B, C}, {1.5});
}

TEST(PolyArcEditing, EndsAtKeepsTheConnectingSegment) {
  PolyArc pa = Make({A, B}, {1});
  // EndsAt also edits. On a miss it adds a 0 for the straight segment that will lead to the next
  // piece.
  EXPECT_FALSE(pa.EndsAt(C, true));
  Expect(pa, {A, B}, {1, 0});
  PolyArc same = Make({A, B}, {1});
  // On a match with true the last vertex goes but its curvature stays, ready for the same point to
  // be added again by the piece that follows.
  EXPECT_TRUE(same.EndsAt(B, true));
  Expect(same, {A}, {1});
  PolyArc kept = Make({A, B}, {1});
  // With false the matching vertex stays, so a 0 is added for the link, as on a miss.
  EXPECT_TRUE(kept.EndsAt(B, false));
  Expect(kept, {A, B}, {1, 0});
  PolyArc none;
  EXPECT_FALSE(none.EndsAt(A, true));
  Expect(none, {}, {});
}

TEST(PolyArcEditing, InheritedEditorsKeepOneCurvaturePerSegment) {
  const Point3d E(20, 0, 0), F(30, 0, 0);
  struct Case {
    const char* name;
    std::function<void(PolyArc&)> edit;
    Pts pts;
    Curv curvatures;
  };
  const Case cases[] = {
      {"MergeAt inside a polyline",
       [&](PolyArc& p) {
         // Inserting at 1 splits the segment from A to B. Its curvature 1 no longer fits any
         // segment, so both links are straight, while B to C keeps its 2.
         PolyLine pl(0);
         pl.Append(E);
         pl.Append(F);
         p.MergeAt(pl, 1);
       },
       {A, E, F, B, C},
       {0, 0, 0, 2}},
      {"MergeAt a polyarc at the start",
       [&](PolyArc& p) { p.MergeAt(Make({E, F}, {4}), 0); },
       {E, F, A, B, C},
       {4, 0, 1, 2}},
      {"MergeAt a polyarc at the end",
       [&](PolyArc& p) { p.MergeAt(Make({E, F}, {4}), -1); },
       {A, B, C, E, F},
       {1, 2, 0, 4}},
      {"AddLine at the end", [&](PolyArc& p) { p.AddLine(Line(D, C)); }, {A, B, C, D}, {1, 2, 0}},
      {"AddLine at the start",
       [&](PolyArc& p) { p.AddLine(Line(E, A)); },
       {E, A, B, C},
       {0, 1, 2}},
      {"AddLine apart from both ends",
       [&](PolyArc& p) { p.AddLine(Line(Point3d(9, 30, 0), Point3d(11, 20, 0))); },
       {A, B, C, Point3d(11, 20, 0), Point3d(9, 30, 0)},
       {1, 2, 0, 0}},
      {"Simplify: a merged segment is straight, a whole one keeps its arc",
       [&](PolyArc& p) {
         // The vertex at (5, 0.01) is dropped, and the new segment from A to B is straight instead
         // of taking over the 1 or the 2. The return value is the number of vertices left.
         p = Make({A, Point3d(5, 0.01, 0), B, C}, {1, 2, 3});
         EXPECT_EQ(3, p.Simplify(0.1, 0));
       },
       {A, B, C},
       {0, 3}},
      {"RemoveSuccessiveXYDups",
       [&](PolyArc& p) {
         // Only plan coordinates count, so the point 5 above A is a duplicate too. The segments
         // between duplicates take their curvatures 9, 8 and 7 with them; 1 and 2 belong to the
         // real segments.
         p = Make({A, Point3d(0, 0, 5), B, Point3d(10, 0.00000001, 0), C, C}, {9, 1, 8, 2, 7});
         p.RemoveSuccessiveXYDups(1e-7);
       },
       {A, B, C},
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolyArc pa = Make({A, B, C}, {1, 2});
    c.edit(pa);
    Expect(pa, c.pts, c.curvatures);
  }
}

TEST(PolyArcEditing, SliceTakesTheSegmentsBetween) {
  const PolyArc pa = Make({A, B, C, D}, {1, 2, 3});
  // Both indices are inclusive. A first index beyond the last gives an empty chain, while equal
  // ones give a single vertex without curvature.
  Expect(pa.Slice(1, 2), {B, C}, {2});
  Expect(pa.Slice(0, 3), {A, B, C, D}, {1, 2, 3});
  Expect(pa.Slice(2, 1), {}, {});
  Expect(pa.Slice(3, 3), {D}, {});
  // A repeated vertex is skipped; the next one keeps the segment reaching it.
  const PolyArc dup = Make({A, B, B, C}, {1, 9, 3});
  Expect(dup.Slice(0, 3), {A, B, C}, {1, 3});
  EXPECT_THROW(pa.Slice(1, 4), KelExpRange);
}

TEST(PolyArcCurvatures, SegmentIndexChecks) {
  // 0.00009 lies under the limit for a bend and -0.5 beyond it; the sign plays no part.
  PolyArc pa = Make({A, B, C}, {0.00009, -0.5});
  EXPECT_FALSE(pa.IsBent(0));
  EXPECT_TRUE(pa.IsBent(1));
  EXPECT_TRUE(pa.HasCurves());
  EXPECT_FALSE(Make({A, B, C}, {0.00009, -0.00009}).HasCurves());
  EXPECT_FALSE(Make({A}, {}).HasCurves());
  EXPECT_EQ(-0.5, pa.CurvatureAt(1));
  // Three vertices have segments 0 and 1 only. Index 2 is a valid vertex but starts no segment,
  // and 0xFFFFFFFF is what -1 becomes as unsigned.
  for (unsigned bad : {2u, 3u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(pa.CurvatureAt(bad), KelExpRange);
    EXPECT_THROW(pa.IsBent(bad), KelExpRange);
  }
  EXPECT_THROW(PolyArc().CurvatureAt(0), KelExpRange);
  // The set-at extends the array (no segment check).
  pa.SetCurvatureAt(4, 1.25);
  EXPECT_EQ(5u, pa.Curvatures().Length());
  // Entries skipped over by the extension are filled with 0.
  EXPECT_EQ(0.0, pa.Curvatures()[3]);
  EXPECT_EQ(1.25, pa.Curvatures()[4]);
  EXPECT_THROW(pa.SetCurvatureAt(0x80000000u, 1), KelExpRange);
}

TEST(PolyArcLifetime, DestroyedThroughAPolyLinePointer) {
  // ASan reports a leak if the curvatures are not freed.
  std::unique_ptr<PolyLine> p = std::make_unique<PolyArc>(Make({A, B, C}, {1, 2}));
  EXPECT_EQ(3u, p->Length());
}

TEST(PolyArcOutOfMemory, FailedEditsChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(PolyArc&)> edit;
  };
  const PolyArc piece = Make({C, D, Point3d(-5, 5, 0)}, {3, 4});
  const Case cases[] = {
      {"Append", [](PolyArc& p) { p.Append(Point3d(7, 7, 0), 1, true); }},
      {"Prepend", [](PolyArc& p) { p.Prepend(Point3d(7, 7, 0), 1, true); }},
      {"Merge", [&](PolyArc& p) { p.Merge(piece, 1); }},
      {"Merge reversed", [&](PolyArc& p) { p.Merge(Make({D, C}, {1}), 2); }},
      {"MergeAt", [&](PolyArc& p) { p.MergeAt(piece, 1); }},
      {"MakeClosed", [](PolyArc& p) { p.MakeClosed(); }},
      {"Reverse", [](PolyArc& p) { p.Reverse(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A full vertex array (20 slots), so that every edit needs new storage.
    auto make = [] {
      PolyArc p;
      // Y is k squared, so it differs for every vertex, and the curvatures rise by 0.5; a shifted
      // or half-moved chain cannot pass for the old one.
      for (int k = 0; k < 20; ++k) p.Append(Point3d(k, k * k, 0), k * 0.5, false);
      return p;
    };
    const PolyArc before = make();
    PolyArc dry = make();
    // A dry run counts the storage requests of the edit, including those for pieces built inside
    // the lambda. The loop below then repeats the edit on a fresh chain with a failure armed for
    // each count.
    const auto start = ArrayAllocator::RequestCount();
    c.edit(dry);
    const auto used = ArrayAllocator::RequestCount() - start;
    for (unsigned k = 0; k < used; ++k) {
      PolyArc p = make();
      bool failed = false;
      {
        // The guard lives only in this block, so the checks after it run with normal allocation.
        ArrayAllocator::FailureGuard guard(static_cast<unsigned>(k));
        try {
          c.edit(p);
        } catch (const KelExpNoMem&) {
          failed = true;
        }
      }
      // Only an edit that threw has to leave the chain as it was.
      if (!failed) continue;
      SCOPED_TRACE(k);
      ASSERT_EQ(before.Length(), p.Length());
      for (unsigned i = 0; i < p.Length(); ++i) EXPECT_EQ(before[i].Y, p[i].Y);
      // Compares real segments only; spare entries at the end of the array are not covered by the
      // guarantee checked here.
      for (unsigned i = 0; i + 1 < p.Length(); ++i)
        EXPECT_EQ(before.CurvatureAt(i), p.CurvatureAt(i));
    }
  }
}

}  // namespace
