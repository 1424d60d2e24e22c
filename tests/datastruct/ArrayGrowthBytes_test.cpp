// Arrays whose blocks reach 2 GiB and more: the byte counts are 64-bit, so
// a chain of 24-byte vertices is not stopped near 89 million vertices, and
// a refused request reports the bytes it really asked for.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/datastruct/Array.h>

#include <gtest/gtest.h>

#include <string>

using KelLib::Array;
using KelLib::ArrayAllocator;
using KelLib::KelExpNoMem;
using KelLib::Point3d;

TEST(ArrayGrowthBytes, LargeBlocksAreAskedForWithTheirTrueByteCount) {
  // The allocator is asked (the hook refuses the request, so nothing is
  // taken), and the message carries the 64-bit product.
  struct Case {
    unsigned count;
    const char* message;
  };
  const Case cases[] = {
      {89478485u,
       "Out of memory in KelLib::Array::_ReAllocate().\n"
       "realloc() trying to allocate 24*89478485 = 2147483640 bytes.\nOld size was 0 bytes."},
      {89478486u,
       "Out of memory in KelLib::Array::_ReAllocate().\n"
       "realloc() trying to allocate 24*89478486 = 2147483664 bytes.\nOld size was 0 bytes."},
      {167772160u,
       "Out of memory in KelLib::Array::_ReAllocate().\n"
       "realloc() trying to allocate 24*167772160 = 4026531840 bytes.\nOld size was 0 bytes."},
      {2147483647u,
       "Out of memory in KelLib::Array::_ReAllocate().\n"
       "realloc() trying to allocate 24*2147483647 = 51539607528 bytes.\nOld size was 0 bytes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Array<Point3d> a;
    const auto before = ArrayAllocator::RequestCount();
    ArrayAllocator::FailureGuard guard(0);
    try {
      a.SetCapacity(c.count);
      ADD_FAILURE() << "no KelExpNoMem";
    } catch (const KelExpNoMem& e) {
      EXPECT_STREQ(e.message, c.message);
    }
    EXPECT_EQ(ArrayAllocator::RequestCount(), before + 1);
    EXPECT_EQ(a.Capacity(), 0u);
  }
}

TEST(ArrayGrowthBytes, CountsBeyondTheIntRangeAreRefusedSayingWhy) {
  Array<double> a;
  const auto before = ArrayAllocator::RequestCount();
  try {
    a.SetLogicalLength(3000000000u);
    ADD_FAILURE() << "no KelExpNoMem";
  } catch (const KelExpNoMem& e) {
    EXPECT_STREQ(e.message,
                 "Out of memory in KelLib::Array::_ReAllocate().\n"
                 "3000000000 elements of 8 bytes asked for: an array holds at most 2147483647.\n"
                 "Old size was 0 bytes.");
    EXPECT_STREQ(e.file, "datastruct/Array.h");
  }
  EXPECT_EQ(ArrayAllocator::RequestCount(), before);
  EXPECT_EQ(a.Length(), 0u);
}
