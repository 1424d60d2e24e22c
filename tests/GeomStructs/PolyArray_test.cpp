// PolyArray ownership and copies, and joining pieces into one polyline.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArray.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/datastruct/Array.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "GeomStructs/Outlines.h"

namespace {

using KelLib::Point3d;
using KelLib::PolyArray;
using KelLib::PolyLine;
using KelLibTest::MakePolyLine;

// Counts the polylines destroyed, to see what an array deletes.
int gDestroyed = 0;
// The array holds plain PolyLine pointers, so the count rises only if deletion reaches this
// override through the base type.
class CountedPolyLine : public PolyLine {
 public:
  using PolyLine::PolyLine;
  ~CountedPolyLine() override { ++gDestroyed; }
};

TEST(PolyArray, DeletesWhatItOwnsAndSkipsNullSlots) {
  gDestroyed = 0;
  {
    PolyArray a(0);
    a.Append(new CountedPolyLine(0));
    a.Append(nullptr);
    a.Append(new CountedPolyLine(0));
  }
  // The block above has ended, so the array's destructor has run: two polylines counted, and the
  // null slot between them passed over.
  EXPECT_EQ(2, gDestroyed);

  gDestroyed = 0;
  PolyArray b(4);
  EXPECT_EQ(4u, b.Capacity());
  b.Append(new CountedPolyLine(0));
  b.Clear();
  EXPECT_EQ(1, gDestroyed);
  EXPECT_EQ(0u, b.Length());
  // Clear gives the storage back as well as the polylines, so the reserved capacity of 4 does not
  // survive it.
  EXPECT_EQ(0u, b.Capacity());
}

TEST(PolyArray, CopiesShareNoPolyline) {
  PolyArray a(0);
  a.Append(new PolyLine(MakePolyLine({{0, 0, 0}, {1, 0, 0}})));
  a.Append(nullptr);
  PolyArray copy(a);
  ASSERT_EQ(2u, copy.Length());
  EXPECT_EQ(nullptr, copy[1]);
  ASSERT_NE(a[0], copy[0]);
  copy[0]->Append(Point3d(2, 0, 0));
  EXPECT_EQ(2u, a[0]->Length());

  PolyArray assigned(0);
  assigned.Append(new PolyLine(0));
  assigned = copy;
  ASSERT_EQ(2u, assigned.Length());
  EXPECT_NE(copy[0], assigned[0]);
  // The assignment happens after the append to copy[0], so three vertices arrive here while a[0]
  // still has two.
  EXPECT_EQ(3u, assigned[0]->Length());

  PolyArray merged(0);
  merged.Append(new PolyLine(MakePolyLine({{9, 9, 9}})));
  // Position 0 puts both slots of a, the null one included, ahead of the existing piece, which
  // moves from index 0 to index 2.
  merged.MergeAt(a, 0);
  ASSERT_EQ(3u, merged.Length());
  EXPECT_EQ(Point3d(9, 9, 9), (*merged[2])[0]);
  EXPECT_NE(a[0], merged[0]);
  // The array is its own source here: the three slots present at the call are added once more,
  // giving six.
  merged.MergeAt(merged, -1);
  EXPECT_EQ(6u, merged.Length());
}

PolyArray Pieces(std::initializer_list<std::vector<Point3d>> pieces) {
  PolyArray a(0);
  for (const auto& piece : pieces) {
    // Ownership passes to the array at Append, so nothing here deletes the polyline.
    auto* pl = new PolyLine(0);
    for (const Point3d& p : piece) pl->Append(p);
    a.Append(pl);
  }
  return a;
}

struct JoinCase {
  const char* name;
  PolyArray pieces;
  std::vector<Point3d> joined;
};

TEST(PolyLineJoin, TableOfJoins) {
  const Point3d o(0, 0, 0), a(5, 0, 0), b(10, 0, 0);
  // The expected orders fit a chain that grows from the last piece. With {b, a} and {o, a} the
  // seed is o, a; the first piece is turned to a, b and the shared a is kept once, giving o, a, b.
  JoinCase cases[] = {
      {"appended after the seed", Pieces({{a, b}, {o, a}}), {o, a, b}},
      {"reversed to meet the end", Pieces({{b, a}, {o, a}}), {o, a, b}},
      {"inserted before the start", Pieces({{{-5, 0, 0}, {-1, 0, 0}}, {o, a}}),
       {{-5, 0, 0}, {-1, 0, 0}, o, a}},
      {"one closed piece", Pieces({{o, {1, 0, 0}, {1, 1, 0}, o}}), {o, {1, 0, 0}, {1, 1, 0}, o}},
      {"ends a hair from the start", Pieces({{{1, 0, 0}, {1, 1, 0}, {1e-8, 0, 0}}, {o, {1, 0, 0}}}),
       {o, {1, 0, 0}, {1, 1, 0}, {1e-8, 0, 0}, o}},
      {"empty pieces are skipped", Pieces({{o, a}, {}, {a, b}, {}}), {o, a, b}},
      {"only empty pieces", Pieces({{}, {}}), {}},
      {"no pieces", Pieces({}), {}},
  };
  for (JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Joining may reverse polylines inside c.pieces, so a case's pieces cannot be counted on to
    // keep their direction afterwards.
    const PolyLine joined(c.pieces);
    ASSERT_EQ(c.joined.size(), joined.Length());
    for (unsigned k = 0; k < joined.Length(); ++k) EXPECT_EQ(c.joined[k], joined[k]) << k;
  }
}

TEST(PolyLineJoin, ReversesPiecesInPlaceAndSkipsNullSlots) {
  PolyArray pieces = Pieces({{{10, 0, 0}, {5, 0, 0}}, {{0, 0, 0}, {5, 0, 0}}});
  pieces.Append(nullptr);
  const PolyLine joined(pieces);
  EXPECT_EQ(3u, joined.Length());
  EXPECT_EQ(Point3d(5, 0, 0), (*pieces[0])[0]);  // reversed where it lies
  EXPECT_EQ(Point3d(10, 0, 0), (*pieces[0])[1]);
}

}  // namespace

namespace {

// Every storage request of a trimmed offset and of the joining may fail: each
// failure must come out as KelExpNoMem, leaving nothing behind (the sanitizer
// build checks for leaks), and the run without failures must succeed.
TEST(PolyArray, StorageFailuresDuringOffsetAndJoinRaiseAndLeakNothing) {
  const PolyLine notched = MakePolyLine({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {6, 10, 0},
                                         {5.3, 16, 0}, {4.7, 16, 0}, {4, 10, 0}, {0, 10, 0},
                                         {0, 0, 0}});
  unsigned failures = 0;
  // Pass k makes a later storage request fail than pass k - 1 did, until a pass gets through
  // without a refusal and breaks out. The limit of 10000 keeps a run that never succeeds from
  // looping forever.
  for (unsigned k = 0;; ++k) {
    ASSERT_LT(k, 10000u);
    try {
      // Declared first in the block, the guard is destroyed last, so the arrays and the joined
      // chain are also torn down under it.
      KelLib::ArrayAllocator::FailureGuard guard(k);
      PolyArray pieces = notched.Offset(-1, true);
      PolyArray copy(pieces);
      const PolyLine joined(copy);
      EXPECT_TRUE(joined.IsClosed());
      break;
    } catch (const KelLib::KelExpNoMem&) {
      ++failures;
    }
  }
  EXPECT_GT(failures, 5u);
}

}  // namespace
