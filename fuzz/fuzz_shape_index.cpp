// The shape index on arbitrary bytes: a drawing of points, lines, arcs,
// circles, polylines and polyarcs (coordinates at grid values, duplicates,
// NaN, infinities, huge values), built in bulk and then edited by inserts,
// removes and updates, with window, nearest, crossing and snap queries in
// between. Every answer must be the plain scan's, bit for bit.
#include <FuzzInput.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/drawing/ShapeIndex.h>

#include <cstdint>
#include <cstring>
#include <iterator>

#include "../tests/drawing/ShapeScan.h"

namespace {

using kellib_fuzz::Check;
using kellib_fuzz::FuzzInput;
using namespace KelLib;

// Equality is by bit pattern, so 0.0 and -0.0 differ, except that one NaN matches another whatever
// its payload bits.
bool Same(double a, double b) { return (a != a && b != b) || std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(const Point3d& a, const Point3d& b) {
  return Same(a.X, b.X) && Same(a.Y, b.Y) && Same(a.Z, b.Z);
}

// The x and y reads are separate statements so that they take input bytes in a fixed order. Z is a
// whole number from -3 to 3.
Point3d ReadPoint(FuzzInput& in, const Point3d& previous) {
  const double x = in.Coordinate(previous.X);
  const double y = in.Coordinate(previous.Y);
  return {x, y, static_cast<double>(in.Int(-3, 3))};
}

// Four classes of curvature: straight, quarter steps from -10 to 10, nearly straight up to 1e-4
// either way, and whatever the reader gives. For example, Int giving 6 in the second class yields
// 1.5.
double ReadCurvature(FuzzInput& in) {
  switch (in.Byte() % 4) {
    case 0:
      return 0.0;
    case 1:
      return static_cast<double>(in.Int(-40, 40)) * 0.25;
    case 2:
      return static_cast<double>(in.Int(-100, 100)) * 1e-6;
    default:
      return in.Coordinate();
  }
}

// `last` carries the latest point read from shape to shape, and each new point is read with its
// predecessor at hand. A circle leaves it at the centre.
DrawingShape ReadShape(FuzzInput& in, Point3d& last) {
  const unsigned kind = static_cast<unsigned>(in.Int(0, 5));
  const Point3d a = ReadPoint(in, last);
  last = a;
  switch (kind) {
    case 0:
      return a;
    case 1:
      return Line(a, last = ReadPoint(in, a));
    case 2:
      return Arc(ReadCurvature(in), Line(a, last = ReadPoint(in, a)));
    case 3:
      return Circle(a, in.Coordinate(1.0));
    case 4: {
      PolyLine pl;
      pl.Append(a);
      // Zero further points is allowed, which leaves a polyline of a single vertex.
      const int n = static_cast<int>(in.Int(0, 40));
      for (int i = 0; i < n; ++i) pl.Append(last = ReadPoint(in, last));
      return pl;
    }
    default: {
      PolyArc pa;
      pa.Append(a, 0.0, false);
      const int n = static_cast<int>(in.Int(0, 20));
      for (int i = 0; i < n; ++i) pa.Append(last = ReadPoint(in, last), ReadCurvature(in), false);
      return pa;
    }
  }
}

// Puts the same queries to the index and to the plain scan, with arguments drawn from the input,
// and checks that the answers agree element by element, order included.
void Compare(const ShapeIndex& index, const KelLibTest::ShapeScan& scan, FuzzInput& in,
             Point3d& last) {
  // The corners are passed on as read, so a box may have its first corner above or right of its
  // second.
  const Point3d a = ReadPoint(in, last), b = ReadPoint(in, a);
  last = b;
  Check(index.InBox(a.X, a.Y, b.X, b.Y) == scan.InBox(a.X, a.Y, b.X, b.Y), "in box");

  const unsigned k = static_cast<unsigned>(in.Int(0, 12));
  const double maxDistance = in.Byte() % 2 ? std::numeric_limits<double>::infinity() : in.Coordinate();
  const auto hits = index.Nearest(a, k, maxDistance);
  const auto want = scan.Nearest(a, k, maxDistance);
  // For a query point with a NaN or infinite X or Y neither the count nor the hits are compared;
  // the calls must merely return.
  Check(hits.size() == want.size() || !(std::isfinite(a.X) && std::isfinite(a.Y)), "nearest count");
  // The loop reads `want` at indexes bounded by `hits`, so it depends on the count check before
  // it.
  if (std::isfinite(a.X) && std::isfinite(a.Y))
    for (std::size_t i = 0; i < hits.size(); ++i)
      Check(hits[i].Id == want[i].Id && Same(hits[i].Distance, want[i].Distance) &&
                hits[i].Segment == want[i].Segment && Same(hits[i].Foot, want[i].Foot),
            "nearest");

  const DrawingShape query = ReadShape(in, last);
  const auto got = index.Crossing(query);
  const auto scanned = scan.Crossing(query);
  Check(got.size() == scanned.size(), "crossing count");
  for (std::size_t i = 0; i < got.size(); ++i)
    Check(got[i].Id == scanned[i].Id && got[i].Segment == scanned[i].Segment &&
              got[i].QuerySegment == scanned[i].QuerySegment && Same(got[i].Point, scanned[i].Point),
          "crossing");

  const Point3d from = ReadPoint(in, a);
  // Radii run from 0 to 16 in quarter steps, zero included.
  const double radius = static_cast<double>(in.Int(0, 64)) * 0.25;
  const unsigned modes = static_cast<unsigned>(in.Int(0, SnapAll));
  // The reference point is always read, but passed in only half of the cases; null stands for
  // none.
  const Point3d* f = in.Byte() % 2 ? &from : nullptr;
  const SnapResult s = index.Snap(a, radius, modes, f);
  const SnapResult t = scan.Snap(a, radius, modes, f);
  Check(s.Found == t.Found, "snap found");
  // When nothing is found the remaining fields are not compared.
  if (s.Found)
    Check(s.Kind == t.Kind && s.Id == t.Id && s.Segment == t.Segment && s.OtherId == t.OtherId &&
              s.OtherSegment == t.OtherSegment && Same(s.Point, t.Point) &&
              Same(s.Distance, t.Distance),
          "snap");
}

}  // namespace

// The scan's map is the model: every edit goes to both it and the index, and their return values
// must agree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  KelLibTest::ShapeScan scan;
  Point3d last;
  std::vector<std::pair<std::uint64_t, DrawingShape>> initial;
  const int n = static_cast<int>(in.Int(0, 24));
  for (int i = 0; i < n; ++i) {
    const std::uint64_t id = static_cast<std::uint64_t>(in.Int(0, 63));
    const DrawingShape s = ReadShape(in, last);
    // A repeated id keeps its first shape, so Build receives unique ids, in the order read.
    if (scan.shapes.emplace(id, s).second) initial.emplace_back(id, s);
  }
  ShapeIndex index;
  index.Build(initial);
  for (int step = 0; step < 16 && !in.Empty(); ++step) {
    // Ids come from the same 0 to 63 as the initial ones, so edits hit both present and absent
    // shapes.
    const std::uint64_t id = static_cast<std::uint64_t>(in.Int(0, 63));
    switch (in.Byte() % 4) {
      case 0: {
        const DrawingShape s = ReadShape(in, last);
        // Inserting an id already present must return false, as emplace does, and leave the old
        // shape in place.
        Check(index.Insert(id, s) == scan.shapes.emplace(id, s).second, "insert");
        break;
      }
      case 1:
        Check(index.Remove(id) == (scan.shapes.erase(id) == 1), "remove");
        break;
      case 2: {
        const DrawingShape s = ReadShape(in, last);
        const auto it = scan.shapes.find(id);
        // Updating an absent id must return false and add nothing; the size check after the switch
        // would show an added shape.
        Check(index.Update(id, s) == (it != scan.shapes.end()), "update");
        if (it != scan.shapes.end()) it->second = s;
        break;
      }
      default:
        Compare(index, scan, in, last);
        break;
    }
    Check(index.Size() == scan.shapes.size(), "size");
  }
  // A last comparison covers the final state, even when no step ran or the last one was an edit.
  Compare(index, scan, in, last);
  return 0;
}
