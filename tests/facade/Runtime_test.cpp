/*
 * Pins down the basic types that the facade's interface rests on: object identity, the text form
 * of doubles, a list of mixed values, a two-dimensional array and the exceptions. Each test builds
 * its own objects and shares no state with the others. Failing calls are checked as closely as
 * working ones, including the parameter name that a range error carries.
 */
#include <kellib/facade/Runtime.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using KelLibNet::ArgumentOutOfRangeException;
using KelLibNet::Array2D;
using KelLibNet::ArrayList;
using KelLibNet::Object;

TEST(RuntimeObject, EqualityIsIdentityAndAcceptsNull) {
  const Object a;
  const Object b;
  EXPECT_TRUE(a.Equals(&a));
  EXPECT_FALSE(a.Equals(&b));
  EXPECT_FALSE(a.Equals(nullptr));
  // The static form can compare two nulls, which the member form cannot, as it needs an object to
  // be called on.
  EXPECT_TRUE(Object::Equals(nullptr, nullptr));
  EXPECT_FALSE(Object::Equals(&a, nullptr));
  EXPECT_FALSE(Object::Equals(nullptr, &a));
  EXPECT_TRUE(Object::Equals(&a, &a));
  EXPECT_EQ(a.GetHashCode(), a.GetHashCode());
}

TEST(RuntimeObject, ToStringNamesTheClass) {
  const ArrayList list;
  EXPECT_EQ(list.ToString(), "KelLibNet::ArrayList");
}

TEST(RuntimeDoubleText, ShortestRoundTripDigitsInTheManagedLayout) {
  struct Case {
    double value;
    const char* text;
  };
  // The cases bracket both changes of layout: 15 integer digits stay plain while 1e15 takes an
  // exponent, and 0.0001 stays plain while 0.00001 does not. An exponent has a sign and at least
  // two digits, and negative zero loses its sign.
  const Case cases[] = {
      {1.5, "1.5"},
      {2.0, "2"},
      {-3.0, "-3"},
      {0.1, "0.1"},
      {-0.0, "0"},
      {100000.0, "100000"},  // plain, although "1e+05" would be shorter
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {1e20, "1E+20"},
      {-2.5e-7, "-2.5E-07"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {0.30000000000000004, "0.30000000000000004"},  // round-trips exactly
      {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KelLibNet::DoubleToString(c.value), c.text);
  }
}

TEST(RuntimeDoubleText, ReadsBackToTheSameValue) {
  for (double v : {1.0 / 3.0, -2.0 / 7.0, 6.283185307179585, 1e-300, 12345.678901234567}) {
    const std::string text = KelLibNet::DoubleToString(v);
    SCOPED_TRACE(text);
    // Exact comparison on purpose: a text with too few digits could read back as a neighbouring
    // double.
    EXPECT_EQ(std::stod(text), v);
  }
}

TEST(RuntimeArrayList, AddReturnsIndexAndReadsBackTyped) {
  ArrayList list;
  EXPECT_EQ(list.get_Count(), 0);
  EXPECT_EQ(list.Add(7), 0);
  EXPECT_EQ(list.Add(std::string("seven")), 1);
  EXPECT_EQ(list.Add(-1), 2);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get<int>(0), 7);
  EXPECT_EQ(list.Get<std::string>(1), "seven");
  // Holds asks for the stored type without throwing, unlike a Get of the wrong type below.
  EXPECT_TRUE(list.Holds<int>(2));
  EXPECT_FALSE(list.Holds<int>(1));
  // Unboxing to the wrong type fails instead of reinterpreting the value.
  EXPECT_THROW((void)list.Get<double>(0), std::bad_any_cast);
  list.set_Item(0, 8);
  EXPECT_EQ(list.Get<int>(0), 8);
  list.Clear();
  EXPECT_EQ(list.get_Count(), 0);
}

TEST(RuntimeArrayList, IndexOutsideTheListNamesTheParameter) {
  ArrayList list;
  list.Add(1);
  // With one entry only index 0 is valid, so 1 is the first index past the end.
  for (int bad : {-1, 1, 100}) {
    SCOPED_TRACE(bad);
    // A try block in place of EXPECT_THROW, because the parameter name is read from the caught
    // exception.
    try {
      (void)list.get_Item(bad);
      // Reached only if get_Item returned; without it a missing exception would go unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const ArgumentOutOfRangeException& e) {
      EXPECT_EQ(e.get_ParamName(), "index");
    }
  }
}

TEST(RuntimeArray2D, IsRowMajorWithCheckedBounds) {
  Array2D<double> table(2, 3);
  EXPECT_EQ(table.Rows(), 2);
  EXPECT_EQ(table.Columns(), 3);
  EXPECT_EQ(table.GetLength(0), 2);
  EXPECT_EQ(table.GetLength(1), 3);
  EXPECT_EQ(table.Length(), 6);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) table(r, c) = 10 * r + c;
  // Row-major: the second row starts right after the three values of the first.
  EXPECT_EQ(table.data()[3], 10.0);
  // Row 1, column 2 lies at 1 * 3 + 2 = 5 and holds 10 * 1 + 2 = 12.
  EXPECT_EQ(table.data()[5], 12.0);
  EXPECT_THROW((void)table(2, 0), std::out_of_range);
  // Row and column need separate checks: (0, 3) would map to offset 3, which is inside the storage
  // but belongs to the second row.
  EXPECT_THROW((void)table(0, 3), std::out_of_range);
  EXPECT_THROW((void)table(-1, 0), std::out_of_range);
  EXPECT_THROW((void)table.GetLength(2), std::out_of_range);
  const Array2D<double> empty;
  EXPECT_EQ(empty.Rows(), 0);
  EXPECT_EQ(empty.Length(), 0);
}

TEST(RuntimeExceptions, KeepTheParameterNameAndDeriveFromStdException) {
  const ArgumentOutOfRangeException e("idx");
  EXPECT_EQ(e.get_ParamName(), "idx");
  EXPECT_NE(std::string(e.what()).find("idx"), std::string::npos);
  // Reading the text through the base class shows that a handler for std::exception gets the same
  // message. Only a fragment is matched, which leaves the rest of the wording free.
  const std::exception& base = e;
  EXPECT_NE(std::string(base.what()).find("out of the range"), std::string::npos);

  const KelLibNet::OutOfMemoryException oom;
  const std::exception& oomBase = oom;
  EXPECT_NE(std::string(oomBase.what()).find("memory"), std::string::npos);
}

}  // namespace
