// Inward offsets of random parcels with curved sides next to each other, run
// both ways round, against GEOS's mitred buffer of the parcel stroked into
// chords. GEOS is an outside oracle here: it never sees an arc, only chords
// laid out from each side's own bulge (centre and angles worked out here),
// so the comparison is with an independent construction.
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomEnts/Tolerances.h>

#ifdef KELLIB_IO_HAVE_GEOS
#include <geos_c.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using KelLib::Pi;
using KelLib::Point3d;
using KelLib::PolyArc;

struct Parcel {
  std::vector<Point3d> pts;  // closed: the last repeats the first
  std::vector<double> bulges;

  PolyArc Build(const Point3d& shift = Point3d()) const {
    PolyArc pa;
    for (const Point3d& p : pts) pa.Append(p + shift, 0.0, false);
    for (unsigned i = 0; i < bulges.size(); ++i) pa.SetBulgeAt(i, bulges[i]);
    return pa;
  }

  // The outline with `chords` chords on every curved side, the vertices on
  // the arc: the centre lies on the chord's left normal at (L / 2) / tan(θ / 2)
  // from its middle, θ = 4 atan(bulge) the signed central angle.
  // Where a curved side meets a corner that the offset mitres (the outside
  // of the turn on the offset side), the offset follows the side's circle
  // (radius r) past the corner to the mitre point, while a buffer of chords
  // follows the last chord's line, the circle's tangent. Over the mitre's
  // reach m (d tan(turn / 2) along the tangents) the circle leaves its
  // tangent by at most m^2 / (2 r), so the two outlines differ by less than
  // m^3 / r there (twice the reach times that gap). This sums the bound
  // over the corners for an offset by d to the left (toLeft) or the right.
  double MitreSlivers(double d, bool toLeft) const {
    const std::size_t n = bulges.size();
    auto direction = [&](std::size_t i, bool atEnd) {
      const Point3d a = pts[i], b = pts[i + 1];
      const double half = 2.0 * std::atan(bulges[i]);  // half the signed central angle
      return std::atan2(b.Y - a.Y, b.X - a.X) + (atEnd ? half : -half);
    };
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t in = (i + n - 1) % n, out = i;
      const double turn = std::remainder(direction(out, false) - direction(in, true), 2 * Pi);
      if ((turn < 0) != toLeft) continue;  // the offset side is inside the turn: no mitre
      const double m = d * std::tan(std::fabs(turn) / 2);
      for (std::size_t k : {in, out}) {
        if (bulges[k] == 0.0) continue;
        const double r = pts[k].DistanceToXY(pts[k + 1]) / 2 / std::fabs(std::sin(2 * std::atan(bulges[k])));
        sum += m * m * m / std::max(r - d, d);
      }
    }
    return sum;
  }

  std::vector<Point3d> Stroke(int chords) const {
    std::vector<Point3d> out{pts[0]};
    for (std::size_t i = 0; i < bulges.size(); ++i) {
      const Point3d a = pts[i], b = pts[i + 1];
      if (bulges[i] == 0.0) {
        out.push_back(b);
        continue;
      }
      const double theta = 4.0 * std::atan(bulges[i]);
      const double L = a.DistanceToXY(b);
      const double ux = (b.X - a.X) / L, uy = (b.Y - a.Y) / L;
      const double h = (L / 2) / std::tan(theta / 2);
      const double cx = (a.X + b.X) / 2 - uy * h, cy = (a.Y + b.Y) / 2 + ux * h;
      const double a0 = std::atan2(a.Y - cy, a.X - cx), r = std::hypot(a.X - cx, a.Y - cy);
      for (int k = 1; k < chords; ++k) {
        const double t = a0 + theta * k / chords;
        out.push_back({cx + r * std::cos(t), cy + r * std::sin(t), 0});
      }
      out.push_back(b);
    }
    return out;
  }
};

// A lot of 4 to 6 corners around the origin, 20 to 50 m out, counterclockwise
// (clockwise when reversed), with two or three curved sides in a row, bowing
// out or in.
[[maybe_unused]] Parcel RandomParcel(std::mt19937& rng, bool clockwise) {
  std::uniform_real_distribution<double> unit(0, 1);
  const int n = 4 + static_cast<int>(unit(rng) * 3);
  Parcel p;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * Pi * (k + 0.15 + 0.7 * unit(rng)) / n;
    const double r = 20 + 30 * unit(rng);
    p.pts.push_back({r * std::cos(a), r * std::sin(a), 0});
  }
  p.pts.push_back(p.pts[0]);
  p.bulges.assign(n, 0.0);
  const int first = static_cast<int>(unit(rng) * n);
  const int curved = 2 + (unit(rng) < 0.3 ? 1 : 0);
  for (int k = 0; k < curved; ++k) {
    const double b = 0.04 + 0.2 * unit(rng);
    p.bulges[(first + k) % n] = unit(rng) < 0.65 ? b : -0.5 * b;  // mostly bowing out
  }
  if (clockwise) {
    std::reverse(p.pts.begin(), p.pts.end());
    std::reverse(p.bulges.begin(), p.bulges.end());
    for (double& b : p.bulges) b = -b;
  }
  return p;
}

#ifdef KELLIB_IO_HAVE_GEOS
class Geos {
 public:
  Geos() : h_(GEOS_init_r()), params_(GEOSBufferParams_create_r(h_)) {
    GEOSBufferParams_setJoinStyle_r(h_, params_, GEOSBUF_JOIN_MITRE);
    GEOSBufferParams_setMitreLimit_r(h_, params_, 25.0);  // the offsets' corner limit
  }
  ~Geos() {
    GEOSBufferParams_destroy_r(h_, params_);
    GEOS_finish_r(h_);
  }
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  // The area of the outline buffered by `dist` (negative: inward).
  double BufferArea(const std::vector<Point3d>& ring, double dist) const {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(ring.size()), 2);
    for (unsigned i = 0; i < ring.size(); ++i) GEOSCoordSeq_setXY_r(h_, seq, i, ring[i].X, ring[i].Y);
    GEOSGeometry* poly = GEOSGeom_createPolygon_r(h_, GEOSGeom_createLinearRing_r(h_, seq), nullptr, 0);
    GEOSGeometry* buffered = GEOSBufferWithParams_r(h_, poly, params_, dist);
    double area = -1;
    if (buffered != nullptr) GEOSArea_r(h_, buffered, &area);
    GEOSGeom_destroy_r(h_, buffered);
    GEOSGeom_destroy_r(h_, poly);
    return area;
  }

 private:
  GEOSContextHandle_t h_;
  GEOSBufferParams* params_;
};
#endif

TEST(PolyArcOffsetGeos, InwardOffsetsOfCurvedParcelsMatchTheMitredBuffer) {
#ifndef KELLIB_IO_HAVE_GEOS
  GTEST_SKIP() << "GEOS (C API, libgeos-dev) was not found when configuring: the comparison "
                  "with its mitred buffer is not run";
#else
  const Geos geos;
  std::mt19937 rng(20270103);
  std::uniform_real_distribution<double> unit(0, 1);
  int compared = 0, unstable = 0;
  for (int round = 0; round < 150; ++round) {
    for (bool clockwise : {false, true}) {
      const Parcel parcel = RandomParcel(rng, clockwise);
      const double d = 0.5 + 2.5 * unit(rng);
      SCOPED_TRACE("round " + std::to_string(round) + (clockwise ? " clockwise" : " counterclockwise") +
                   " d " + std::to_string(d));
      const PolyArc pa = parcel.Build();
      ASSERT_EQ(clockwise, pa.GoesClockwise());
      // Chords inscribed in the arcs err by about 1 / N^2: two strokings
      // extrapolate to the curve (Richardson), and a third one checks
      // GEOS against itself. Its buffer simplifies long inputs in steps
      // (areas then jump by tenths of a square metre between strokings);
      // a parcel on which its extrapolations disagree has no usable oracle.
      const int strokes[3] = {350, 500, 700};
      double areas[3];
      for (int k = 0; k < 3; ++k) {
        areas[k] = geos.BufferArea(parcel.Stroke(strokes[k]), -d);
        ASSERT_GT(areas[k], 0);
      }
      auto extrapolate = [&](int a, int b) {
        const double na = double(strokes[a]) * strokes[a], nb = double(strokes[b]) * strokes[b];
        return (nb * areas[b] - na * areas[a]) / (nb - na);
      };
      const double early = extrapolate(0, 1), want = extrapolate(1, 2);
      if (std::fabs(early - want) > 1e-3) {
        ++unstable;
        continue;
      }
      // What the extrapolation leaves (bounded by the step between the two),
      // the mitre slivers, and 1e-9 relative for GEOS's own rounding (areas
      // near 5000 m²).
      const double tol = std::fabs(early - want) + parcel.MitreSlivers(d, !clockwise) + 1e-9 * want;

      // The trimming form inward, and the always-inward form.
      const std::vector<PolyArc> pieces = pa.Offset(-d, true);
      ASSERT_EQ(1u, pieces.size());
      EXPECT_NEAR(want, pieces[0].Area(), tol);
      EXPECT_EQ(clockwise, pieces[0].GoesClockwise());
      EXPECT_NEAR(want, pa.Offset(d).Area(), tol);
      // Far out on the grid the same offset, to the rounding of the shift.
      const Point3d grid(9.87e6, 9.99e6, 0);
      const std::vector<PolyArc> far = parcel.Build(grid).Offset(-d, true);
      ASSERT_EQ(1u, far.size());
      EXPECT_NEAR(pieces[0].Area(), far[0].Area(), 1e-6 * want);
      ++compared;
    }
  }
  // GEOS must serve as the oracle for nearly all of them.
  EXPECT_GE(compared, 285) << unstable << " parcels where GEOS disagreed with itself";
#endif
}

}  // namespace
