// Line crossings on arbitrary segments. Every crossing query runs on any
// input (NaN, infinities, huge and duplicate coordinates) under the
// sanitizers. Where the geometry is well conditioned (finite coordinates up
// to 1e8, segments longer than 0.01 crossing at an angle, every end at least
// 0.002 from the other line and from the crossing), Crossing2d must agree
// with the crossing computed in extended precision: Inside exactly when the
// crossing lies within both segments, with the crossing point close to the
// true one, whichever segment asks and whether or not boundaries are wanted.
#include <FuzzInput.h>
#include <kellib/GeomEnts/Line.h>

#include <cmath>
#include <cstdint>
#include <iostream>

namespace {

using kellib_fuzz::Check;
using kellib_fuzz::FuzzInput;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PointContainment;
using Real = long double;

Line ReadLine(FuzzInput& in, double& previous) {
  double c[6];
  for (double& v : c) previous = v = in.Coordinate(previous);
  return Line(c[0], c[1], c[2], c[3], c[4], c[5]);
}

bool Moderate(const Line& l) {
  for (double v : {l.X1, l.Y1, l.X2, l.Y2, l.Z1, l.Z2})
    if (!std::isfinite(v) || std::fabs(v) > 1e8) return false;
  return true;
}

// Every query once, for the sanitizers; results are not judged here.
void Exercise(const Line& a, const Line& b, const Point3d& p) {
  Point3d cross;
  for (bool boundaries : {false, true}) {
    (void)a.Crossing2d(b, cross, boundaries);
    for (int from = 0; from < 4; ++from) (void)a.Crossing2dZ(b, cross, from, boundaries);
    (void)a.DownCrossing2d(p, cross, boundaries);
  }
  (void)a.DownCrossing2dExact(p, cross);
  (void)a.DownCrossing2dSpecial(p, cross);
  (void)a.LevelPoint(p.Z, cross);
  (void)a.UnderLine(p);
  (void)a.PointOnLine2d(p, KelLib::CoincidenceTolerance);
  (void)a.IsParallel(b);
  (void)a.Distance(p);
  int side = 0;
  double location = 0;
  (void)a.SegmOfLineDistance(p, &side, &location);
}

void Judge(const Line& a, const Line& b) {
  const Real ax = a.X1, ay = a.Y1, bx = b.X1, by = b.Y1;
  const Real dax = Real(a.X2) - ax, day = Real(a.Y2) - ay;
  const Real dbx = Real(b.X2) - bx, dby = Real(b.Y2) - by;
  const Real la = std::sqrt(dax * dax + day * day), lb = std::sqrt(dbx * dbx + dby * dby);
  if (la < 0.01L || lb < 0.01L) return;
  const Real den = dax * dby - day * dbx;
  const Real sine = std::fabs(den) / (la * lb);
  if (sine < 0.05L) return;
  // Near-vertical segments take a separate path with its own threshold
  // (1e-8 in X); keep clear of that threshold.
  for (Real dx : {dax, dbx})
    if (dx != 0 && std::fabs(dx) < 1e-6L) return;
  const Real ex = bx - ax, ey = by - ay;
  const Real ta = (ex * dby - ey * dbx) / den;  // along a
  const Real tb = (ex * day - ey * dax) / den;  // along b
  // Ends far from the other line and from the crossing.
  const auto far = [](Real t, Real len) {
    return std::fabs(t) * len >= 0.002L && std::fabs(1 - t) * len >= 0.002L;
  };
  if (!far(ta, la) || !far(tb, lb)) return;
  const auto distance = [](Real px, Real py, Real ox, Real oy, Real dx, Real dy, Real len) {
    return std::fabs((px - ox) * dy - (py - oy) * dx) / len;
  };
  if (distance(b.X1, b.Y1, ax, ay, dax, day, la) < 0.002L ||
      distance(b.X2, b.Y2, ax, ay, dax, day, la) < 0.002L ||
      distance(a.X1, a.Y1, bx, by, dbx, dby, lb) < 0.002L ||
      distance(a.X2, a.Y2, bx, by, dbx, dby, lb) < 0.002L)
    return;

  const Real cx = ax + ta * dax, cy = ay + ta * day;
  // Rounding of the slope form grows with the coordinates' size and with
  // the slopes; this bound is generous and still far below any wrong point.
  Real scale = 1;
  for (double v : {a.X1, a.Y1, a.X2, a.Y2, b.X1, b.Y1, b.X2, b.Y2})
    scale = std::fmax(scale, std::fabs(Real(v)));
  const Real steep = (1 + std::fabs(day / (dax == 0 ? 1 : dax))) *
                     (1 + std::fabs(dby / (dbx == 0 ? 1 : dbx)));
  const Real tolerance = 1e-9L * scale * steep / sine;

  // The library decides by the X and Y ranges of both segments; judge only
  // where the exact crossing is clear of every range bound by more than the
  // rounding of the computed one (a segment nearly level at grid
  // coordinates has a Y range narrower than that).
  bool inside = true, outside = false;
  const auto range = [&](Real w, double e1, double e2) {
    if (e1 == e2) return;  // vertical or level: met exactly by the crossing
    const Real lo = std::fmin(Real(e1), Real(e2)), hi = std::fmax(Real(e1), Real(e2));
    if (w < lo - tolerance || w > hi + tolerance) outside = true;
    if (!(w >= lo + tolerance && w <= hi - tolerance)) inside = false;
  };
  range(cx, a.X1, a.X2);
  range(cx, b.X1, b.X2);
  range(cy, a.Y1, a.Y2);
  range(cy, b.Y1, b.Y2);
  if (inside == outside) return;
  if (inside != (ta > 0 && ta < 1 && tb > 0 && tb < 1)) kellib_fuzz::Fail("oracle disagrees");

  for (const Line* first : {&a, &b}) {
    const Line& second = first == &a ? b : a;
    for (bool boundaries : {false, true}) {
      Point3d cross(0, 0, 0);
      const PointContainment r = first->Crossing2d(second, cross, boundaries);
      if (r != (inside ? PointContainment::Inside : PointContainment::Outside))
        std::cerr << *first << " with " << second << (boundaries ? " (boundaries)" : "")
                  << ": " << static_cast<int>(r) << ", crossing " << cross << '\n';
      Check(r == (inside ? PointContainment::Inside : PointContainment::Outside),
            "Crossing2d: Inside/Outside differs from the exact crossing");
      if (inside && steep < 1e4L) {
        Check(std::fabs(Real(cross.X) - cx) <= tolerance &&
                  std::fabs(Real(cross.Y) - cy) <= tolerance,
              "Crossing2d: crossing point far from the exact one");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  double previous = 0;
  while (!in.Empty()) {
    const Line a = ReadLine(in, previous);
    const Line b = ReadLine(in, previous);
    const Point3d p(in.Coordinate(previous), in.Coordinate(previous), in.Coordinate(previous));
    Exercise(a, b, p);
    Exercise(b, a, p);
    if (Moderate(a) && Moderate(b)) Judge(a, b);
  }
  return 0;
}
