#pragma once
// A test case placed on the survey grid: mirrored (y -> -y, curvatures
// negated) or not, then moved to the origin or to grid coordinates, with
// the rounding slack that goes with the place.
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace KelLibTest {

struct Placement {
  bool mirror;
  KelLib::Point3d offset;

  KelLib::Point3d Put(const KelLib::Point3d& p) const {
    return {p.X + offset.X, (mirror ? -p.Y : p.Y) + offset.Y, p.Z};
  }
  KelLib::Line Put(const KelLib::Line& l) const {
    return KelLib::Line(Put(l.Point1()), Put(l.Point2()));
  }
  KelLib::Arc Put(const KelLib::Arc& a) const {
    return KelLib::Arc(Curvature(a.curvature), Put(static_cast<const KelLib::Line&>(a)));
  }
  double Curvature(double c) const { return mirror ? -c : c; }
  // The rounding of coordinates of this size: a few ulps of the offset.
  double Slack() const { return 8e-16 * std::max(std::fabs(offset.X), std::fabs(offset.Y)); }
};

// The origin and three grid places, each plain and mirrored.
inline std::vector<Placement> Placements() {
  std::vector<Placement> out;
  for (const KelLib::Point3d& o :
       {KelLib::Point3d(), KelLib::Point3d(512345.678, 5432109.876, 0),
        KelLib::Point3d(-3e6, 9.9e6, 0), KelLib::Point3d(9.87e6, 9.99e6, 0)})
    for (bool m : {false, true}) out.push_back({m, o});
  return out;
}

inline std::ostream& operator<<(std::ostream& os, const Placement& p) {
  return os << (p.mirror ? "mirrored, " : "") << "at (" << p.offset.X << ", " << p.offset.Y
            << ")";
}

// got and want hold the same plan points, in any order, within tol.
inline void ExpectSamePlanPoints(std::vector<KelLib::Point3d> got,
                                 const std::vector<KelLib::Point3d>& want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (const KelLib::Point3d& w : want) {
    auto it = std::min_element(got.begin(), got.end(),
                               [&](const KelLib::Point3d& a, const KelLib::Point3d& b) {
                                 return a.DistanceToXY(w) < b.DistanceToXY(w);
                               });
    EXPECT_LT(it->DistanceToXY(w), tol) << "want (" << w.X << ", " << w.Y << ")";
    got.erase(it);
  }
}

}  // namespace KelLibTest
