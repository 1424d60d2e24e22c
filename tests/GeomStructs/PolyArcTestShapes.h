#pragma once
// Polyarcs for the measure, query and offset tests, each with an independent
// dense outline: the arcs are walked from their own centre and angles (from
// the bulge, tan of a quarter of the signed central angle), not through the
// library's arc code.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/TestSupport.h"

namespace KelLibTest {

struct BulgeChain {
  std::vector<KelLib::Point3d> pts;  // vertices, the closing repeat included
  std::vector<double> bulges;        // one per segment; > 0 counterclockwise

  KelLib::PolyArc Build(const KelLib::Point3d& shift = KelLib::Point3d()) const {
    KelLib::PolyArc pa;
    for (const KelLib::Point3d& p : pts) pa.Append(p + shift, 0.0, false);
    for (unsigned i = 0; i < bulges.size(); ++i) pa.SetBulgeAt(i, bulges[i]);
    return pa;
  }

  // Length of each segment along its arc, and their sum.
  std::vector<double> Lengths(double& total) const {
    std::vector<double> lens(bulges.size());
    total = 0.0;
    for (unsigned i = 0; i < bulges.size(); ++i) {
      const double theta = 4.0 * std::atan(bulges[i]);
      const double chord = pts[i].DistanceToXY(pts[i + 1]);
      lens[i] = theta == 0.0 ? chord : std::fabs(theta) * chord / 2.0 / std::fabs(std::sin(theta / 2.0));
      total += lens[i];
    }
    return lens;
  }

  // The outline split into about `chords` chords, evenly by angle on arcs
  // and by length on straight segments.
  KelLib::PolyLine Dense(unsigned chords, const KelLib::Point3d& shift = KelLib::Point3d()) const {
    double total = 0.0;
    const std::vector<double> lens = Lengths(total);
    KelLib::PolyLine pl(static_cast<int>(chords + bulges.size() + 1));
    pl.Append(pts[0] + shift);
    for (unsigned i = 0; i < bulges.size(); ++i) {
      const KelLib::Point3d a = pts[i], b = pts[i + 1];
      const unsigned k = std::max(1u, static_cast<unsigned>(chords * lens[i] / total));
      const double theta = 4.0 * std::atan(bulges[i]);
      if (theta == 0.0) {
        for (unsigned j = 1; j <= k; ++j) pl.Append(a + (b - a) * (double(j) / k) + shift);
        continue;
      }
      // Centre: from the chord's middle along its left normal by
      // (L / 2) / tan(theta / 2), signed with the turn.
      const double L = a.DistanceToXY(b);
      const double h = (L / 2.0) / std::tan(theta / 2.0);
      const KelLib::Point3d mid((a.X + b.X) / 2, (a.Y + b.Y) / 2, 0);
      const KelLib::Point3d left(-(b.Y - a.Y) / L, (b.X - a.X) / L, 0);
      const KelLib::Point3d c = mid + left * h;
      const double r = c.DistanceToXY(a);
      const double a0 = std::atan2(a.Y - c.Y, a.X - c.X);
      for (unsigned j = 1; j < k; ++j) {
        const double t = a0 + theta * (double(j) / k);
        pl.Append(KelLib::Point3d(c.X + r * std::cos(t), c.Y + r * std::sin(t), 0) + shift);
      }
      pl.Append(b + shift);
    }
    return pl;
  }

  // The largest distance of a dense chord from its arc (its sagitta).
  double DenseSagitta(unsigned chords) const {
    double worst = 0.0;
    double total = 0.0;
    const std::vector<double> lens = Lengths(total);
    for (unsigned i = 0; i < bulges.size(); ++i) {
      const double theta = 4.0 * std::atan(bulges[i]);
      if (theta == 0.0) continue;
      const unsigned k = std::max(1u, static_cast<unsigned>(chords * lens[i] / total));
      const double r = pts[i].DistanceToXY(pts[i + 1]) / 2.0 / std::fabs(std::sin(theta / 2.0));
      worst = std::max(worst, r * (1.0 - std::cos(theta / k / 2.0)));
    }
    return worst;
  }
};

// A closed wavy outline around the origin: vertices at radius 80 … 120,
// every other segment bent with a bulge up to ±0.35 (concave and convex).
inline BulgeChain RandomRing(unsigned seed, unsigned segments = 24) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> radius(80.0, 120.0), bulge(-0.35, 0.35);
  BulgeChain c;
  for (unsigned k = 0; k < segments; ++k) {
    const double a = 2 * kPi * k / segments;
    const double r = radius(rng);
    c.pts.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
    c.bulges.push_back(k % 2 == 0 ? bulge(rng) : 0.0);
  }
  c.pts.push_back(c.pts.front());
  return c;
}

// A road-like chain with tangent continuity: straights and arcs turning
// either way (so convex and concave to either side), from a heading.
// Arcs have radius 40 … 150 and turn up to 70 degrees; straights are
// 10 … 60 long.
inline BulgeChain RandomAlignment(unsigned seed, unsigned pieces = 12) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> straight(10.0, 60.0), radius(40.0, 150.0),
      turn(0.2, 1.2), unit(0.0, 1.0);
  BulgeChain c;
  KelLib::Point3d p(0, 0, 0);
  double heading = unit(rng) * 2 * kPi;
  c.pts.push_back(p);
  bool lastWasArc = true;  // start with a straight
  for (unsigned k = 0; k < pieces; ++k) {
    // Arcs and straights alternate: every junction is a tangent one.
    if (lastWasArc) {
      const double len = straight(rng);
      p = KelLib::Point3d(p.X + len * std::cos(heading), p.Y + len * std::sin(heading), 0);
      c.pts.push_back(p);
      c.bulges.push_back(0.0);
      lastWasArc = false;
      continue;
    }
    const double phi = turn(rng) * (unit(rng) < 0.5 ? 1.0 : -1.0);
    const double r = radius(rng);
    // Chord of the arc: length 2 r sin(|phi| / 2) along the mean heading.
    const double chord = 2.0 * r * std::sin(std::fabs(phi) / 2.0);
    const double mean = heading + phi / 2.0;
    p = KelLib::Point3d(p.X + chord * std::cos(mean), p.Y + chord * std::sin(mean), 0);
    c.pts.push_back(p);
    c.bulges.push_back(std::tan(phi / 4.0));
    heading += phi;
    lastWasArc = true;
  }
  return c;
}

// The rounded rectangle w x h with corner radius r, counterclockwise from
// the start of its bottom straight.
inline BulgeChain RoundedRectangle(double w, double h, double r) {
  const double b = std::tan(kPi / 8.0);  // a quarter turn to the left
  BulgeChain c;
  c.pts = {{r, 0, 0},     {w - r, 0, 0}, {w, r, 0},     {w, h - r, 0}, {w - r, h, 0},
           {r, h, 0},     {0, h - r, 0}, {0, r, 0},     {r, 0, 0}};
  c.bulges = {0, b, 0, b, 0, b, 0, b};
  return c;
}

}  // namespace KelLibTest
