#pragma once
// The crossing and loop searches of the polyline algorithms written as the
// plain double loops over all segments or vertices. The library indexes
// these searches; the differential tests check that the indexed answers are
// these answers, point for point and bit for bit.
#include <kellib/GeomEnts/Line.h>
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArray.h>
#include <kellib/GeomStructs/detail/CrossingLoops.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/datastruct/Array.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace KelLibTest {

using KelLib::Array;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::Point3dArrayBase;
using KelLib::PolyArray;
using KelLib::PolyLine;

// Every segment of `other` against all of `self` with the segment form, plus
// the passes of `other` through the inside of a segment of `self` at the
// start vertex of `other`'s segment (its neighbours on different sides of
// that segment, outside the 0.01 cross-product band), in the order of
// `self`'s segments; the runs joined with Merge(…, 2).
inline Point3dArrayBase<Point3d> PlainCrossingPoints(const PolyLine& self, const PolyLine& other,
                                                     Array<int>* indices) {
  auto side = [](const Line& seg, const Point3d& q) {
    const double c = (q.Y - seg.Y1) * (seg.X2 - seg.X1) - (q.X - seg.X1) * (seg.Y2 - seg.Y1);
    return std::fabs(c) < 0.01 ? 0 : (c > 0 ? -1 : 1);
  };
  auto near = [](const Point3d& a, const Point3d& b) {
    return std::fabs(a.X - b.X) < 0.0001 && std::fabs(a.Y - b.Y) < 0.0001;
  };
  PolyLine chain(20);
  if (self.Length() >= 2 && other.Length() >= 2) {
    for (unsigned j = 0; j + 1 < other.Length(); ++j) {
      const Line s(other[j], other[j + 1]);
      Array<int> found;
      const Point3dArrayBase<Point3d> p = self.CrossingPoints(s, &found, false, 0);
      std::vector<std::pair<unsigned, Point3d>> run;
      for (unsigned k = 0; k < p.Length(); ++k)
        run.emplace_back(static_cast<unsigned>(found[k]), p[k]);
      if (j > 0) {
        for (unsigned i = 0; i + 1 < self.Length(); ++i) {
          const Line seg(self[i], self[i + 1]);
          Point3d q;
          if (s.Crossing2d(seg, q, true) != KelLib::PointContainment::OnBoundary) continue;
          if (std::any_of(run.begin(), run.end(), [&](const auto& e) { return e.first == i; }))
            continue;
          if (!seg.PointOnLine2d(other[j], 0.0001) || near(other[j], self[i]) ||
              near(other[j], self[i + 1]))
            continue;
          const int before = side(seg, other[j - 1]), after = side(seg, other[j + 1]);
          if (before == 0 || after == 0 || before == after) continue;
          run.emplace_back(i, other[j]);
        }
      }
      std::stable_sort(run.begin(), run.end(),
                       [](const auto& x, const auto& y) { return x.first < y.first; });
      Point3dArrayBase<Point3d> pts(10);
      for (const auto& e : run) {
        pts.Append(e.second);
        if (indices) indices->Append(static_cast<int>(e.first));
      }
      if (!indices) KelLib::detail::FinishUnindexedCrossings(pts);
      chain.Merge(PolyLine(pts), 2);
    }
  }
  Point3dArrayBase<Point3d> result(10);
  for (unsigned k = 0; k < chain.Length(); ++k) result.Append(chain[k]);
  return result;
}

// Crossings inserted as vertices, each segment asking the segment form of
// `other` about all its segments.
inline PolyLine PlainInsertCrossings(const PolyLine& self, const PolyLine& other, Array<int>* idx,
                                     bool wantOnBoundaries, int interpolateFrom) {
  if (self.Length() < 2 || other.Length() < 2) return self;
  PolyLine work(static_cast<int>(std::max(other.Length(), 20u)));
  const unsigned first = idx ? idx->Length() : 0;
  bool inserted = false;
  for (unsigned i = 0; i + 1 < self.Length(); ++i) {
    const Point3d a = self[i], b = self[i + 1];
    const Point3dArrayBase<Point3d> found =
        other.CrossingPoints(Line(a, b), nullptr, wantOnBoundaries, interpolateFrom);
    std::vector<std::pair<double, unsigned>> order;
    for (unsigned k = 0; k < found.Length(); ++k) order.emplace_back(a.DistanceTo(found[k]), k);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    work.Append(a);
    for (const auto& e : order) {
      const Point3d p = found[e.second];
      if (p == a || p == b) continue;
      const int at = work.Append(p);
      inserted = true;
      if (idx) idx->Append(at);
    }
  }
  work.Append(self[self.Length() - 1]);
  if (!inserted) return work;
  PolyLine thinned(work);
  thinned.RemoveSuccessiveXYDups(0.0001);
  if (idx && thinned.Length() != work.Length())
    for (unsigned k = first; k < idx->Length(); ++k) {
      const int at = thinned.IndexOf(work[static_cast<unsigned>((*idx)[k])]);
      (*idx)[k] = at < 0 ? 0 : at;
    }
  return thinned;
}

// The loop cut as a double loop over the vertices, removing each loop from
// the chain as it is found and cutting it in turn.
inline void PlainSplitLoopsInto(PolyLine& pl, std::vector<PolyLine>& out) {
  auto coincide = [](const Point3d& a, const Point3d& b) {
    return std::fabs(a.X - b.X) < 0.0001 && std::fabs(a.Y - b.Y) < 0.0001;
  };
  for (unsigned i = 0; i + 1 < pl.Length(); ++i) {
    for (unsigned j = i + 1; j + 1 < pl.Length(); ++j) {
      if (!coincide(pl[j], pl[i])) continue;
      PolyLine loop(0);
      for (unsigned k = i; k <= j; ++k) loop.Append(pl[k]);
      PlainSplitLoopsInto(loop, out);
      pl.Remove(static_cast<int>(i), j - i);
    }
  }
  if (pl.Length() > 0) out.push_back(pl);
}

inline void ExpectSameBits(const Point3d& a, const Point3d& b) {
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(Point3d)))
      << "(" << a.X << ", " << a.Y << ", " << a.Z << ") vs (" << b.X << ", " << b.Y << ", "
      << b.Z << ")";
}

template <class A, class B>
void ExpectSamePoints(const A& got, const B& want) {
  ASSERT_EQ(want.Length(), got.Length());
  for (unsigned k = 0; k < got.Length(); ++k) ExpectSameBits(got[k], want[k]);
}

inline void ExpectSameInts(const Array<int>& got, const Array<int>& want) {
  ASSERT_EQ(want.Length(), got.Length());
  for (unsigned k = 0; k < got.Length(); ++k) EXPECT_EQ(want[k], got[k]) << "entry " << k;
}

// A wandering chain: unit steps whose heading drifts, kept in a square of
// side `extent` from `origin` by turning back at its walls.
inline PolyLine RandomWalk(std::mt19937& rng, unsigned n, double extent, Point3d origin,
                           double step = 1.0) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::normal_distribution<double> turn(0.0, 0.6);
  PolyLine pl(static_cast<int>(n));
  double x = u(rng) * extent, y = u(rng) * extent, h = u(rng) * 6.283185307179586;
  for (unsigned i = 0; i < n; ++i) {
    pl.Append(Point3d(origin.X + x, origin.Y + y, u(rng) * 10));
    h += turn(rng);
    double nx = x + step * std::cos(h), ny = y + step * std::sin(h);
    if (nx < 0 || nx > extent || ny < 0 || ny > extent) {
      h += kPi;
      nx = x + step * std::cos(h);
      ny = y + step * std::sin(h);
    }
    x = nx;
    y = ny;
  }
  return pl;
}

// A chain on a coarse grid: many vertices shared between the two chains or
// lying on the other's segments, and collinear overlaps.
inline PolyLine GridWalk(std::mt19937& rng, unsigned n, int cells, Point3d origin) {
  std::uniform_int_distribution<int> c(0, cells), dir(0, 7);
  const int dx[8] = {1, 0, -1, 0, 1, -1, 2, 0}, dy[8] = {0, 1, 0, -1, 1, 1, 0, 2};
  PolyLine pl(static_cast<int>(n));
  int x = c(rng), y = c(rng);
  for (unsigned i = 0; i < n; ++i) {
    pl.Append(Point3d(origin.X + 0.5 * x, origin.Y + 0.5 * y, 0.25 * (i % 5)));
    const int d = dir(rng);
    x = std::clamp(x + dx[d], 0, cells);
    y = std::clamp(y + dy[d], 0, cells);
  }
  return pl;
}

}  // namespace KelLibTest
