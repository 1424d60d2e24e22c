#pragma once
// Helpers of the polyline and polyarc facade tests; the survey-grid shift
// and the point comparison come from support/TestSupport.h.
#include <gtest/gtest.h>
#include <kellib/facade/Point3d.h>
#include <kellib/facade/Runtime.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace KelLibTest {

// A coordinate near 5.4e6 carries about 1e-9 of rounding per operation;
// 1e-8 allows ten such steps and still tells any real fault apart.
constexpr double kGridRounding = 1e-8;

// Facade points from rows of X, Y and (optionally) Z, moved by (dx, dy).
inline std::vector<KelLibNet::Point3d> Points(const std::vector<std::vector<double>>& coords,
                                              double dx = 0, double dy = 0) {
  std::vector<KelLibNet::Point3d> pts;
  for (const auto& c : coords) pts.emplace_back(c[0] + dx, c[1] + dy, c.size() > 2 ? c[2] : 0);
  return pts;
}

// Runs the call and reports the parameter name of the facade's range error.
template <class Call>
std::string RangeErrorParam(Call call) {
  try {
    call();
  } catch (const KelLibNet::ArgumentOutOfRangeException& e) {
    return e.get_ParamName();
  }
  return "(nothing raised)";
}

}  // namespace KelLibTest
