// A point strictly inside a closed outline.
#include <kellib/GeomStructs/PolyLine.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace KelLib {

namespace {

// How many horizontal lines are tried, widest gaps between vertex heights
// first, before the outline is given up as having no usable interior.
constexpr std::size_t MaxTrialHeights = 16;

struct Hit {
  double x, z;
};

}  // namespace

// The point is found on a horizontal line at a height strictly between two
// neighbouring vertex heights (so the line passes through no vertex and
// every segment it meets is crossed properly), in the middle of the widest
// span that the even-odd rule puts inside. It is accepted only when the
// containment test answers Inside with boundary contacts asked for, i.e. it
// lies farther than the coincidence tolerance from every segment.
bool PolyLine::APointInside(Point3d& result) const {
  const unsigned n = length;
  if (n < 4 || !IsClosed()) return false;
  const Point3d* v = data;

  std::vector<double> heights;
  heights.reserve(n);
  for (unsigned i = 0; i < n; ++i)
    if (std::isfinite(v[i].X) && std::isfinite(v[i].Y)) heights.push_back(v[i].Y);
  std::sort(heights.begin(), heights.end());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
  if (heights.size() < 2) return false;

  std::vector<std::size_t> gaps(heights.size() - 1);
  for (std::size_t k = 0; k < gaps.size(); ++k) gaps[k] = k;
  std::stable_sort(gaps.begin(), gaps.end(), [&](std::size_t a, std::size_t b) {
    return heights[a + 1] - heights[a] > heights[b + 1] - heights[b];
  });

  std::vector<Hit> hits;
  std::vector<std::size_t> spans;
  for (std::size_t t = 0; t < gaps.size() && t < MaxTrialHeights; ++t) {
    const double lo = heights[gaps[t]], hi = heights[gaps[t] + 1];
    const double y = lo + (hi - lo) * 0.5;
    if (!(lo < y && y < hi)) continue;  // no double strictly between them

    hits.clear();
    for (unsigned i = 0; i + 1 < n; ++i) {
      const Point3d& a = v[i];
      const Point3d& b = v[i + 1];
      if ((a.Y < y) == (b.Y < y)) continue;
      const double f = (y - a.Y) / (b.Y - a.Y);
      hits.push_back({a.X + (b.X - a.X) * f, a.Z + (b.Z - a.Z) * f});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& p, const Hit& q) { return p.x < q.x; });

    spans.clear();
    for (std::size_t k = 0; k + 1 < hits.size(); k += 2) spans.push_back(k);
    std::stable_sort(spans.begin(), spans.end(), [&](std::size_t a, std::size_t b) {
      return hits[a + 1].x - hits[a].x > hits[b + 1].x - hits[b].x;
    });
    for (std::size_t k : spans) {
      const Hit& l = hits[k];
      const Hit& r = hits[k + 1];
      const Point3d candidate(l.x + (r.x - l.x) * 0.5, y, (l.z + r.z) * 0.5);
      if (PointInPoly(candidate, false, true) == PointContainment::Inside) {
        result = candidate;
        return true;
      }
    }
  }
  return false;
}

}  // namespace KelLib
