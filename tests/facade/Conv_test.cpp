/*
 * Checks the conversions from native arrays to host collections. Point arrays become a new vector
 * of facade points, each owning its own native point, while index arrays are appended to a list
 * that the caller supplies. The tests cover order, duplicates, independence of the copies, and
 * empty or null arguments.
 */
#include <kellib/GeomStructs/Point3dArrayBase.h>
#include <kellib/facade/Conv.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using KelLibNet::ArrayList;
using KelLibNet::Point3d;

TEST(FacadePointConv, CopiesEveryPointInOrder) {
  KelLib::Array<KelLib::Point3d> native;
  native.Append(KelLib::Point3d(1, 2, 3));
  native.Append(KelLib::Point3d(-4, 5.5, 0));
  native.Append(KelLib::Point3d(1, 2, 3));  // duplicates are kept
  const std::vector<Point3d> points = Point3d::Conv(native);
  ASSERT_EQ(points.size(), 3u);
  for (unsigned i = 0; i < native.Amount(); ++i) {
    SCOPED_TRACE(i);
    // Exact copies: nothing is computed on the way.
    EXPECT_EQ(points[i].get_X(), native[i].X);
    EXPECT_EQ(points[i].get_Y(), native[i].Y);
    EXPECT_EQ(points[i].get_Z(), native[i].Z);
    // Different addresses show that the facade point wraps a copy and not the array's own element,
    // so it does not depend on the array's lifetime.
    EXPECT_NE(&points[i].WrappedObj(), &native[i]);
  }
}

TEST(FacadePointConv, ResultIsIndependentOfTheNativeArray) {
  KelLib::Array<KelLib::Point3d> native;
  native.Append(KelLib::Point3d(1, 2, 3));
  std::vector<Point3d> points = Point3d::Conv(native);
  // Changes are made on both sides in turn, since sharing in either direction would be an error.
  points[0].set_X(100);
  EXPECT_EQ(native[0].X, 1);
  native[0].Y = 200;
  EXPECT_EQ(points[0].get_Y(), 2);
  EXPECT_EQ(native.Amount(), 1u);
}

TEST(FacadePointConv, TakesThePointArraysOfPolylines) {
  // A derived or convertible array type must be accepted by the same Conv, without a separate
  // overload at the call site.
  KelLib::Point3dArrayBase<KelLib::Point3d> native;
  native.Append(KelLib::Point3d(3, 2, 1));
  native.Append(KelLib::Point3d(0, 0, 0));
  const std::vector<Point3d> points = Point3d::Conv(native);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].ToString(), "3 2 1");
  EXPECT_EQ(points[1].ToString(), "0 0 0");
}

TEST(FacadePointConv, EmptyArrayGivesEmptyResult) {
  const KelLib::Array<KelLib::Point3d> native;
  EXPECT_TRUE(Point3d::Conv(native).empty());
}

TEST(FacadeIndexConv, AppendsBoxedIntsAfterExistingEntries) {
  KelLib::Array<int> indexes;
  indexes.Append(2);
  indexes.Append(5);
  ArrayList list;
  list.Add(std::string("earlier"));
  // Conv adds to the list and does not clear it first: the entry at index 0 stays and the numbers
  // follow at 1 and 2.
  KelLibNet::Conv(indexes, &list);
  ASSERT_EQ(list.get_Count(), 3);
  EXPECT_EQ(list.Get<std::string>(0), "earlier");
  // The entries are read back as int, the type under which they must have been stored.
  EXPECT_EQ(list.Get<int>(1), 2);
  EXPECT_EQ(list.Get<int>(2), 5);

  KelLib::Array<int> none;
  // An empty array adds nothing, so the count remains 3.
  KelLibNet::Conv(none, &list);
  EXPECT_EQ(list.get_Count(), 3);
}

TEST(FacadeIndexConv, NullListIsLeftAlone) {
  KelLib::Array<int> indexes;
  indexes.Append(7);
  // A null list means there is nowhere to write; the call returns without raising and leaves the
  // source array alone.
  EXPECT_NO_THROW(KelLibNet::Conv(indexes, nullptr));
  EXPECT_EQ(indexes.Amount(), 1u);
}

}  // namespace
