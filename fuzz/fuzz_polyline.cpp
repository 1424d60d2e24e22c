// Polyline queries and edits on arbitrary bytes: vertices at grid
// coordinates, duplicates, near-duplicates, NaN, infinities and huge values,
// edited and queried in any order under the sanitizers. Where every vertex
// is finite and moderate (up to 1e8), the answers are checked against facts
// that hold for any chain: a vertex lies on a closed chain's boundary and at
// distance 0 from it, reversing twice restores the chain, a closed chain's
// area does not depend on its direction, the loop cut of a trimmed offset
// is the plain double loop's, and so on.
#include <FuzzInput.h>
#include <kellib/Kel/KelExceptions.h>
#include <kellib/GeomStructs/PolyArray.h>
#include <kellib/GeomStructs/PolyLine.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

namespace {

using kellib_fuzz::Check;
using kellib_fuzz::FuzzInput;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PolyArray;
using KelLib::PointContainment;
using KelLib::PolyLine;

Point3d ReadPoint(FuzzInput& in, Point3d& previous) {
  previous.X = in.Coordinate(previous.X);
  previous.Y = in.Coordinate(previous.Y);
  previous.Z = in.Coordinate(previous.Z);
  return previous;
}

bool Moderate(const Point3d& p) {
  return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z) && std::fabs(p.X) <= 1e8 &&
         std::fabs(p.Y) <= 1e8 && std::fabs(p.Z) <= 1e8;
}

bool Moderate(const PolyLine& chain) {
  for (const Point3d& p : chain)
    if (!Moderate(p)) return false;
  return true;
}

bool Identical(const PolyLine& a, const PolyLine& b) {
  return a.Length() == b.Length() &&
         (a.Length() == 0 || std::memcmp(a.Data(), b.Data(), a.Length() * sizeof(Point3d)) == 0);
}

// The largest plan coordinate: the scale of every rounding below.
double Scale(const PolyLine& chain) {
  double s = 1;
  for (const Point3d& p : chain) s = std::fmax(s, std::fmax(std::fabs(p.X), std::fabs(p.Y)));
  return s;
}

// The loop cut as the plain double loop over the vertices: a vertex that
// coincides in plan with the anchor closes a loop, which is cut the same
// way in turn and taken out of the chain but for the repeat; the scan goes
// on after it. Pieces in the order they close, what stays last.
void PlainCut(std::vector<Point3d>& chain, std::vector<std::vector<Point3d>>& out) {
  auto coincide = [](const Point3d& a, const Point3d& b) {
    return std::fabs(a.X - b.X) < 0.0001 && std::fabs(a.Y - b.Y) < 0.0001;
  };
  for (std::size_t i = 0; i + 1 < chain.size(); ++i)
    for (std::size_t j = i + 1; j + 1 < chain.size(); ++j) {
      if (!coincide(chain[j], chain[i])) continue;
      std::vector<Point3d> loop(chain.begin() + i, chain.begin() + j + 1);
      PlainCut(loop, out);
      chain.erase(chain.begin() + i, chain.begin() + j);
    }
  if (!chain.empty()) out.push_back(chain);
}

bool SamePoints(const PolyLine& a, const std::vector<Point3d>& b) {
  return a.Length() == b.size() &&
         (b.empty() || std::memcmp(a.Data(), b.data(), b.size() * sizeof(Point3d)) == 0);
}

// The trimmed offset and the loop cut it rests on, on any chain; on a
// moderate one the indexed loop cut gives the plain loop's pieces, bit for
// bit, and leaves the chain as the plain loop does.
void Trim(FuzzInput& in, const PolyLine& chain) {
  const double dist = in.Empty() ? 1.0 : in.Coordinate();
  // Longer chains add time, not cases: the index's runs and columns are
  // all met by a hundred vertices.
  if (chain.Length() > 100) return;
  (void)chain.Offset(dist, true);
  const PolyLine raw = *chain.Offset(dist, false)[0];
  const PolyLine cut = raw.InsertCrossings(raw, nullptr, false, 0);
  PolyLine rest(cut);
  const PolyArray pieces = PolyLine::SplitLoops(rest);
  if (!Moderate(cut) || cut.Length() > 200) return;
  std::vector<Point3d> plain(cut.begin(), cut.end());
  std::vector<std::vector<Point3d>> want;
  PlainCut(plain, want);
  Check(pieces.Length() == want.size(), "the loop cut has another number of pieces");
  for (unsigned k = 0; k < pieces.Length() && k < want.size(); ++k)
    Check(SamePoints(*pieces[k], want[k]), "a piece of the loop cut differs");
  Check(SamePoints(rest, plain), "the loop cut leaves another chain");
}

void Query(FuzzInput& in, const PolyLine& chain, Point3d& previous) {
  const Point3d probe = ReadPoint(in, previous);
  const unsigned n = chain.Length();
  (void)chain.IsClosed();
  (void)chain.GeomLength();
  (void)chain.Perimeter();
  (void)chain.GoesClockwise();
  (void)chain.Is2d();
  (void)chain.Center();
  (void)chain.MiddlePoint();
  const double area = chain.Area();
  unsigned index = 0;
  double place = 0;
  const double t = in.Coordinate();
  (void)chain.Interpolate(t, &index, &place, in.Coordinate());
  (void)chain.InterpolateDist(t, &index, &place, 0.0);
  for (bool bounds : {false, true})
    for (bool boundary : {false, true}) (void)chain.PointInPoly(probe, bounds, boundary);
  Point3d inside;
  (void)chain.APointInside(inside);
  const Line probeLine(probe, previous + Point3d(in.Coordinate(), in.Coordinate(), 0));
  Point3d cross;
  int segment = -1;
  (void)chain.Crosses(probeLine);
  (void)chain.Crosses(probeLine, cross, in.Byte() % 2 == 0, &segment);
  (void)chain.Distance(probe);
  double distance = 0;
  int side = 0;
  const unsigned nearest = chain.NearestLine(probe, &distance, &side);
  (void)chain.Side(probe);
  if (n >= 2) (void)chain.AsLineArray();

  if (!Moderate(chain) || !Moderate(probe) || n == 0) return;
  const double scale = Scale(chain);
  Check(chain.GeomLength() >= 0 && std::isfinite(chain.GeomLength()), "length");
  Check(area >= 0 && std::isfinite(area), "area");
  Check(n < 2 || nearest < n - 1, "nearest segment index");
  Check(n < 2 || distance >= 0, "nearest distance");
  // A vertex lies on the chain: distance 0 up to the rounding at its scale,
  // or up to the length of a segment shorter than 1e-8, which the segment
  // distance measures from its start.
  const Point3d& vertex = chain[static_cast<unsigned>(in.Int(0, n - 1))];
  const double onChain = 1e-9 * scale + 2e-8;
  if (n >= 2 && !(chain.Distance(vertex) < onChain))
    std::cerr << chain << ": vertex " << vertex << " at " << chain.Distance(vertex) << '\n';
  Check(n < 2 || chain.Distance(vertex) < onChain, "a vertex is off its chain");
  if (n >= 4 && chain.IsClosed()) {
    for (bool bounds : {false, true})
      Check(chain.PointInPoly(vertex, bounds, true) == PointContainment::OnBoundary,
            "a vertex of a closed chain is not on its boundary");
    PolyLine reversed(chain);
    reversed.Reverse();
    // Each of the n cross products of the area sum is rounded at the size of
    // the coordinates squared; reversed, the sum is rounded differently.
    const double rounding = 8.0 * n * std::numeric_limits<double>::epsilon() * 4.0 * scale * scale;
    if (!(std::fabs(reversed.Area() - area) <= 1e-12 * area + rounding))
      std::cerr << chain << ": area " << area << ", reversed " << reversed.Area() << '\n';
    Check(std::fabs(reversed.Area() - area) <= 1e-12 * area + rounding,
          "area depends on the direction");
  }
}

void Edit(FuzzInput& in, PolyLine& chain, Point3d& previous) {
  const auto n = static_cast<std::int64_t>(chain.Length());
  switch (in.Byte() % 14) {
    case 0:
    case 1:
      chain.Append(ReadPoint(in, previous));
      break;
    case 2:
      chain.Prepend(ReadPoint(in, previous));
      break;
    case 3:
      chain.InsertAt(static_cast<int>(in.Int(-n - 1, n)), ReadPoint(in, previous));
      break;
    case 4:
      if (n > 0) {
        const auto index = static_cast<int>(in.Int(0, n - 1));
        chain.Remove(index, static_cast<unsigned>(in.Int(1, n - index)));
      }
      break;
    case 5: {
      const bool wasModerate = Moderate(chain);
      chain.MakeClosed();
      Check(!wasModerate || chain.Length() < 2 || chain.IsClosed(), "MakeClosed");
      break;
    }
    case 6: {
      const double tolerance = std::fabs(in.Coordinate());
      chain.RemoveSuccessiveXYDups(tolerance);
      if (Moderate(chain))
        for (unsigned i = 1; i < chain.Length(); ++i)
          Check(std::fabs(chain[i].X - chain[i - 1].X) >= tolerance ||
                    std::fabs(chain[i].Y - chain[i - 1].Y) >= tolerance,
                "RemoveSuccessiveXYDups left a duplicate");
      break;
    }
    case 7: {
      const PolyLine before(chain);
      chain.Reverse();
      chain.Reverse();
      Check(Identical(chain, before), "reversing twice changed the chain");
      break;
    }
    case 8: {
      const Line l(ReadPoint(in, previous), ReadPoint(in, previous));
      const int check = static_cast<int>(in.Int(0, 2));
      if (in.Byte() % 2 == 0)
        chain.Merge(l, check);
      else
        chain.Prepend(l, check);
      break;
    }
    case 9: {
      const PolyLine other(chain);
      if (in.Byte() % 2 == 0)
        chain.Merge(other, static_cast<int>(in.Int(0, 2)));
      else
        chain.MergeAt(other, static_cast<int>(in.Int(0, n)));
      break;
    }
    case 10: {
      const double z = in.Coordinate();
      chain.SetZ(z);
      for (const Point3d& p : chain)
        Check(std::memcmp(&p.Z, &z, sizeof z) == 0, "SetZ left another height");
      break;
    }
    case 11:
      chain.Move(ReadPoint(in, previous));
      break;
    case 12:
      chain.Rotate(ReadPoint(in, previous), in.Coordinate(), in.Coordinate());
      break;
    default:
      (void)chain.EndsAt(ReadPoint(in, previous), in.Byte() % 2 == 0);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  PolyLine chain(static_cast<int>(in.Int(-2, 8)));
  Point3d previous;
  const auto start = in.Int(0, 12);
  for (std::int64_t i = 0; i < start; ++i) chain.Append(ReadPoint(in, previous));
  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    if (in.Byte() % 3 == 0)
      Query(in, chain, previous);
    else
      Edit(in, chain, previous);
    if (chain.Length() > 400) chain.Remove(400, chain.Length() - 400);
  }
  // Once per input: the trimming costs more than all the queries.
  Trim(in, chain);
  return 0;
}
