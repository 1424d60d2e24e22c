#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/datastruct/Array.h>

#include <gtest/gtest.h>

#include <functional>

using KelLib::Array;
using KelLib::PolyLine;

namespace {

// The array of polyline pointers that polyline collections build on: raw
// elements, pointer order, and it never owns or copies the polylines.
TEST(PolyLinePointerArray, RawElementsInPointerOrder) {
  PolyLine chains[3];
  Array<PolyLine*> a(0);
  EXPECT_TRUE(a.HasRawElements());
  EXPECT_EQ(5u, a.Enlargement());
  a.Append(&chains[2]);
  a.Append(&chains[0]);
  a.Append(&chains[1]);
  a.Append(&chains[0]);
  EXPECT_EQ(2, a.CountOf(&chains[0]));
  a.SortUnique();
  ASSERT_EQ(3u, a.Length());
  for (unsigned i = 0; i + 1 < a.Length(); ++i)
    EXPECT_TRUE(std::less<const PolyLine*>{}(a[i], a[i + 1]));
  EXPECT_EQ(1, a.IndexOf(&chains[1]));

  Array<PolyLine*> wide(12);
  EXPECT_EQ(12u, wide.Enlargement());
  EXPECT_EQ(12u, wide.Capacity());
}

}  // namespace
