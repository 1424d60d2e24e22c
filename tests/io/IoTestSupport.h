/*
 * Helpers here move a shape, compare two shapes through GoogleTest checks, and pass files and
 * commands to and from the system. Translation and comparison both recurse through a shape's
 * parts, so nested collections need no code of their own. A failed ASSERT leaves just the helper
 * it stands in, so the calling test carries on after a mismatch. The functions are inline so that
 * several test sources can include the header.
 */
#pragma once
// Shared by the format tests: shape comparison, translation to grid
// coordinates, scratch files and running outside programs.
#include <kellib/io/Shape.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace IoTest {

using KelLib::Point3d;
using KelLib::PolyArc;
using KelLib::Io::Shape;
using KelLib::Io::ShapeKind;

// A survey grid position: eastings near 5e5, northings near 5.4e6.
inline const Point3d Grid{512345.678, 5432109.876, 0.0};

inline void Translate(PolyArc& c, const Point3d& by) {
  for (unsigned i = 0; i < c.Length(); ++i) c[i] = c[i] + by;
}

inline void Translate(Shape& s, const Point3d& by) {
  s.point = s.point + by;
  // From here on the geometry is moved without asking which kind is in use, so the same lines
  // serve arcs, circles, chains, polygons and collections.
  if (!s.HasBody()) return;  // a point
  s.arc().Move(by);
  s.circle().SetCenter(s.circle().Center() + by);
  Translate(s.chain(), by);
  for (auto& r : s.rings()) Translate(r, by);
  for (auto& p : s.parts()) Translate(p, by);
}

// Coordinates equal within `tol` (0: bit for bit), curvatures within
// `curvTol` (sagittas recomputed from a rounded middle point).
inline void ExpectSameChain(const PolyArc& a, const PolyArc& b, double tol, double curvTol) {
  ASSERT_EQ(a.Length(), b.Length());
  for (unsigned i = 0; i < a.Length(); ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    EXPECT_LE(std::fabs(a[i].X - b[i].X), tol);
    EXPECT_LE(std::fabs(a[i].Y - b[i].Y), tol);
    EXPECT_LE(std::fabs(a[i].Z - b[i].Z), tol);
    // A curvature belongs to the side from vertex i to i + 1, so the last vertex has none to
    // compare.
    if (i + 1 < a.Length()) {
      EXPECT_LE(std::fabs(a.CurvatureAt(i) - b.CurvatureAt(i)), curvTol);
    }
  }
}

// Layer and attributes are not compared; a test that cares about them has to check them itself.
inline void ExpectSameShape(const Shape& a, const Shape& b, double tol = 0.0, double curvTol = 0.0) {
  ASSERT_EQ(a.kind, b.kind) << KelLib::Io::KindName(a.kind) << " vs " << KelLib::Io::KindName(b.kind);
  EXPECT_EQ(a.hasZ, b.hasZ);
  switch (a.kind) {
    case ShapeKind::Point:
      EXPECT_EQ(a.empty, b.empty);
      if (!a.empty) {
        EXPECT_LE(std::fabs(a.point.X - b.point.X), tol);
        EXPECT_LE(std::fabs(a.point.Y - b.point.Y), tol);
        EXPECT_LE(std::fabs(a.point.Z - b.point.Z), tol);
      }
      break;
    case ShapeKind::Line:
    case ShapeKind::Arc: {
      // As chains, a line and an arc share one comparison of both ends and the curvature.
      PolyArc ca(a.arc()), cb(b.arc());
      ExpectSameChain(ca, cb, tol, curvTol);
      break;
    }
    case ShapeKind::Circle:
      EXPECT_LE(std::fabs(a.circle().Center().X - b.circle().Center().X), tol);
      EXPECT_LE(std::fabs(a.circle().Center().Y - b.circle().Center().Y), tol);
      EXPECT_LE(std::fabs(a.circle().Radius() - b.circle().Radius()), tol + curvTol);
      break;
    case ShapeKind::Chain: ExpectSameChain(a.chain(), b.chain(), tol, curvTol); break;
    case ShapeKind::Polygon:
      ASSERT_EQ(a.rings().size(), b.rings().size());
      for (std::size_t i = 0; i < a.rings().size(); ++i) ExpectSameChain(a.rings()[i], b.rings()[i], tol, curvTol);
      break;
    default:
      ASSERT_EQ(a.parts().size(), b.parts().size());
      for (std::size_t i = 0; i < a.parts().size(); ++i) ExpectSameShape(a.parts()[i], b.parts()[i], tol, curvTol);
  }
}

inline std::filesystem::path Scratch(const std::string& name) {
  std::filesystem::path dir = KELLIB_IO_SCRATCH;
  std::filesystem::create_directories(dir);
  return dir / name;
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs a shell command line built by the test from fixed parts; returns the
// exit status and fills `output` with its standard output.
inline int Run(const std::string& command, std::string* output = nullptr) {
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // Closing waits for the command to end, so it comes after the output is read to its end; a
  // command blocked on a full pipe would otherwise hang the test.
  const int status = pclose(p);
  if (output) *output = out;
  // A command ended by a signal has no exit status and gives -1, like a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  // Single quotes have no escape inside them, so the string is closed, a quote added and the
  // string reopened: it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace IoTest
