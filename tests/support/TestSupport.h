#pragma once
// What the tests of every module share: pi, the survey-grid shifts for the
// translated copies of cases, and near comparisons of points with an
// explicit tolerance. Test helpers live in namespace KelLibTest.
#include <kellib/GeomEnts/Point3d.h>

#include <gtest/gtest.h>

#include <numbers>

namespace KelLibTest {

// Written out here rather than taken from the library, so that a test of an
// angle does not share the constant of the code it checks.
inline constexpr double kPi = std::numbers::pi;
inline constexpr long double kPiLong = std::numbers::pi_v<long double>;

// Survey data live at grid coordinates: a case moved by these shifts must
// give the same answers, moved. A typical easting and northing ...
inline constexpr KelLib::Point3d kGridShift(512345.678, 5432109.876, 0.0);
// ... and a northing near 1e7, where one ulp is about 1.9e-9.
inline constexpr KelLib::Point3d kFarNorthShift(-498765.4321, 9876543.21, 0.0);

// Each coordinate of `actual` within `tol` of `expected`.
inline void ExpectPointNear(const KelLib::Point3d& expected, const KelLib::Point3d& actual,
                            double tol) {
  EXPECT_NEAR(expected.X, actual.X, tol) << actual;
  EXPECT_NEAR(expected.Y, actual.Y, tol) << actual;
  EXPECT_NEAR(expected.Z, actual.Z, tol) << actual;
}

// X and Y of `actual` within `tol` of those of `expected`; the height is not
// compared.
inline void ExpectPlanPointNear(const KelLib::Point3d& expected, const KelLib::Point3d& actual,
                                double tol) {
  EXPECT_NEAR(expected.X, actual.X, tol) << actual;
  EXPECT_NEAR(expected.Y, actual.Y, tol) << actual;
}

// Each coordinate of `actual` within `tol` of (x, y, z).
inline void ExpectPointNear(const KelLib::Point3d& actual, double x, double y, double z,
                            double tol) {
  ExpectPointNear(KelLib::Point3d(x, y, z), actual, tol);
}

// The same for a facade point, read through its properties (kept generic so
// that the core's tests need no facade header).
template <class FacadePoint>
  requires requires(const FacadePoint& p) {
    p.get_X();
    p.get_Y();
    p.get_Z();
  }
void ExpectPointNear(const FacadePoint& actual, double x, double y, double z, double tol) {
  EXPECT_NEAR(actual.get_X(), x, tol);
  EXPECT_NEAR(actual.get_Y(), y, tol);
  EXPECT_NEAR(actual.get_Z(), z, tol);
}

}  // namespace KelLibTest
