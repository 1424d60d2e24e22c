#pragma once
// Outlines shared by the polyline query tests. Each is built fresh, so a test
// controls the state of its extents cache (a new polyline has none).
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <initializer_list>

namespace KelLibTest {

inline KelLib::PolyLine MakePolyLine(std::initializer_list<KelLib::Point3d> points) {
  KelLib::PolyLine pl(0);
  for (const KelLib::Point3d& p : points) pl.Append(p);
  return pl;
}

// The unit square (0,0)-(1,1), counterclockwise, closed by repeating (0,0).
inline KelLib::PolyLine UnitSquareCcw() {
  return MakePolyLine({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
}

// The same square listed clockwise.
inline KelLib::PolyLine UnitSquareCw() {
  return MakePolyLine({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}});
}

// The counterclockwise square without its closing vertex: not closed.
inline KelLib::PolyLine UnitSquareOpen() {
  return MakePolyLine({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
}

// A bow tie over (0,0)-(2,2): the diagonals cross at (1,1). The left lobe
// (x < 1) is wound counterclockwise, the right lobe (x > 1) clockwise.
inline KelLib::PolyLine FigureEight() {
  return MakePolyLine({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}});
}

// The square (0,0)-(4,4) and then the square (1,1)-(3,3), both
// counterclockwise, joined by the diagonal (0,0)-(1,1) walked there and back.
// The ring between them is wound once, the inner square twice.
inline KelLib::PolyLine WoundTwice() {
  return MakePolyLine({{0, 0, 0},
                       {4, 0, 0},
                       {4, 4, 0},
                       {0, 4, 0},
                       {0, 0, 0},
                       {1, 1, 0},
                       {3, 1, 0},
                       {3, 3, 0},
                       {1, 3, 0},
                       {1, 1, 0},
                       {0, 0, 0}});
}

// A U shape over (0,0)-(3,3), counterclockwise, with the notch 1 < x < 2,
// y > 1 cut from the top. Five of its vertices lie at the heights 1 and 3,
// where a horizontal ray meets vertices and level edges.
inline KelLib::PolyLine Notched() {
  return MakePolyLine({{0, 0, 0},
                       {3, 0, 0},
                       {3, 3, 0},
                       {2, 3, 0},
                       {2, 1, 0},
                       {1, 1, 0},
                       {1, 3, 0},
                       {0, 3, 0},
                       {0, 0, 0}});
}

// A counterclockwise triangle whose first vertex is a sharp corner (the chain
// turns by about 174 degrees there), so side tests near the closing vertex
// need the corner rule.
inline KelLib::PolyLine SharpStart() {
  return MakePolyLine({{0, 0, 0}, {10, 0, 0}, {10, 1, 0}, {0, 0, 0}});
}

}  // namespace KelLibTest
