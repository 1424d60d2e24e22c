// Prepared chains on arbitrary bytes: a polyline or a polyarc (vertices at
// grid coordinates, duplicates, near-duplicates, NaN, infinities and huge
// values; curvatures small, large, nearly straight or not a number), then
// queries from arbitrary points, lines, arcs, circles and chains. Every
// answer of the prepared form must be the plain chain's, bit for bit (the
// crossings of arcs where their circles keep their digits, see
// Conditioned).
#include <FuzzInput.h>
#include <kellib/GeomEnts/Arc.h>
#include <kellib/GeomEnts/Circle.h>
#include <kellib/GeomStructs/PolyArc.h>
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/GeomStructs/PreparedPolyArc.h>
#include <kellib/GeomStructs/PreparedPolyLine.h>
#include <kellib/Kel/KelExceptions.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

using kellib_fuzz::Check;
using kellib_fuzz::FuzzInput;
using KelLib::Arc;
using KelLib::Array;
using KelLib::Circle;
using KelLib::Line;
using KelLib::Point3d;
using KelLib::PolyArc;
using KelLib::PolyLine;
using KelLib::StationOffsetResult;

// Bit for bit, except that any two values that are not a number are the
// same: which operand's NaN a sum passes on is the compiler's choice.
bool Same(double a, double b) {
  return (a != a && b != b) || std::memcmp(&a, &b, sizeof a) == 0;
}
bool Same(const Point3d& a, const Point3d& b) {
  return Same(a.X, b.X) && Same(a.Y, b.Y) && Same(a.Z, b.Z);
}

bool Same(const KelLib::Point3dArrayBase<Point3d>& a, const KelLib::Point3dArrayBase<Point3d>& b) {
  if (a.Length() != b.Length()) return false;
  for (unsigned i = 0; i < a.Length(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

bool Same(const Array<int>& a, const Array<int>& b) {
  if (a.Length() != b.Length()) return false;
  for (unsigned i = 0; i < a.Length(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

Point3d ReadPoint(FuzzInput& in, Point3d& previous) {
  previous.X = in.Coordinate(previous.X);
  previous.Y = in.Coordinate(previous.Y);
  previous.Z = in.Coordinate(previous.Z);
  return previous;
}

double ReadCurvature(FuzzInput& in) {
  switch (in.Byte() % 6) {
    case 0:
    case 1:
      return 0.0;
    case 2:
      return static_cast<double>(in.Int(-40, 40)) * 0.25;  // sagittas up to 10
    case 3:
      return static_cast<double>(in.Int(-3, 3)) * 1.5e-4;  // nearly straight
    default:
      return in.Coordinate();
  }
}

// The crossings of arcs are computed from their circles, which keep enough
// digits for the index's rounding allowance only for moderate numbers:
// coordinates and heights up to 1e8 and radii up to 1e8 (a 10 km chord
// with a sagitta of a millimetre). Beyond that the plain answers are
// rounding noise, and only the other queries are compared.
bool Moderate(double v) { return std::isfinite(v) && std::fabs(v) <= 1e8; }
bool Moderate(const Point3d& p) { return Moderate(p.X) && Moderate(p.Y) && Moderate(p.Z); }
bool Conditioned(const Arc& a) {
  if (!Moderate(a.Point1()) || !Moderate(a.Point2()) || !std::isfinite(a.Curvature())) return false;
  return !a.IsBent() || a.Radius() <= 1e8;
}
template <class Chain>
bool Conditioned(const Chain& chain) {
  for (unsigned i = 0; i < chain.Length(); ++i)
    if (!Moderate(chain[i])) return false;
  if constexpr (std::is_same_v<Chain, PolyArc>) {
    for (unsigned i = 0; i + 1 < chain.Length(); ++i)
      if (!Conditioned(chain.ArcAt(i))) return false;
  }
  return true;
}

// Station and offset agree, or both chains have nothing to station on.
template <class Plain, class Prepared>
void CheckStation(const Plain& plain, const Prepared& prepared, const Point3d& p) {
  bool plainThrows = false, preparedThrows = false;
  StationOffsetResult a, b;
  try {
    a = plain.StationOffset(p);
  } catch (const KelLib::KelExpRange&) {
    plainThrows = true;
  }
  try {
    b = prepared.StationOffset(p);
  } catch (const KelLib::KelExpRange&) {
    preparedThrows = true;
  }
  Check(plainThrows == preparedThrows, "StationOffset raises alike");
  if (plainThrows) return;
  Check(a.Segment == b.Segment && a.Perpendicular == b.Perpendicular && Same(a.Station, b.Station) &&
            Same(a.Offset, b.Offset) && Same(a.Foot, b.Foot),
        "StationOffset");
}

template <class Plain, class Prepared>
void CheckPointAt(const Plain& plain, const Prepared& prepared, double station, double offset,
                  bool extend) {
  bool plainThrows = false, preparedThrows = false;
  Point3d a, b;
  try {
    a = plain.PointAt(station, offset, extend);
  } catch (const KelLib::KelExpRange&) {
    plainThrows = true;
  }
  try {
    b = prepared.PointAt(station, offset, extend);
  } catch (const KelLib::KelExpRange&) {
    preparedThrows = true;
  }
  Check(plainThrows == preparedThrows, "PointAt raises alike");
  if (!plainThrows) Check(Same(a, b), "PointAt");
}

// The queries both prepared chains answer, against the plain chain.
template <class Plain, class Prepared>
void CheckCommon(FuzzInput& in, const Plain& plain, const Prepared& prepared, const Point3d& p,
                 Point3d& previous) {
  for (int mode = 0; mode < 4; ++mode)
    Check(plain.PointInPoly(p, mode & 1, mode & 2) == prepared.PointInPoly(p, mode & 1, mode & 2),
          "PointInPoly");
  Check(Same(plain.Distance(p), prepared.Distance(p)), "Distance");
  CheckStation(plain, prepared, p);
  CheckPointAt(plain, prepared, in.Coordinate(), in.Coordinate(), in.Byte() % 2 == 0);

  const Line line(p, ReadPoint(in, previous));
  Check(plain.Crosses(line) == prepared.Crosses(line), "Crosses");
  Array<int> want, got;
  Check(Same(plain.CrossingPoints(line, &want, true, 1), prepared.CrossingPoints(line, &got, true, 1)),
        "CrossingPoints(line)");
  Check(Same(want, got), "CrossingPoints(line) indices");
  Check(Same(plain.CrossingPoints(line, nullptr, false, 0),
             prepared.CrossingPoints(line, nullptr, false, 0)),
        "CrossingPoints(line) without indices");
  const Circle circle(p, in.Coordinate());
  Check(Same(plain.CrossingPoints(circle, nullptr), prepared.CrossingPoints(circle, nullptr)),
        "CrossingPoints(circle)");
  const Arc arc(ReadCurvature(in), Line(ReadPoint(in, previous), ReadPoint(in, previous)));
  want.SetLogicalLength(0);
  got.SetLogicalLength(0);
  const auto viaIndex = prepared.CrossingPoints(arc, &got);  // runs whatever the numbers
  if (!Conditioned(plain) || !Conditioned(arc)) return;
  Check(Same(plain.CrossingPoints(arc, &want), viaIndex), "CrossingPoints(arc)");
  Check(Same(want, got), "CrossingPoints(arc) indices");
}

template <class Chain>
void ReadVertices(FuzzInput& in, Chain& chain, Point3d& previous, bool withCurvatures) {
  const auto n = static_cast<unsigned>(in.Int(0, 40));
  for (unsigned i = 0; i < n; ++i) {
    const Point3d p = ReadPoint(in, previous);
    if constexpr (std::is_same_v<Chain, PolyArc>) {
      chain.Append(p, withCurvatures ? ReadCurvature(in) : 0.0, false);
    } else {
      chain.Append(p);
    }
  }
  if (in.Byte() % 2 == 0) chain.MakeClosed();
}

void FuzzPolyLine(FuzzInput& in) {
  Point3d previous;
  PolyLine chain;
  ReadVertices(in, chain, previous, false);
  if (in.Byte() % 2 == 0) chain.CalcExtents();
  const KelLib::PreparedPolyLine prepared(chain);
  while (!in.Empty()) {
    const Point3d p = ReadPoint(in, previous);
    CheckCommon(in, chain, prepared, p, previous);
    double d1 = 0, d2 = 0;
    int s1 = 0, s2 = 0;
    Check(chain.NearestLine(p, &d1, &s1) == prepared.NearestLine(p, &d2, &s2) && Same(d1, d2) &&
              s1 == s2,
          "NearestLine");
    PolyLine other;
    ReadVertices(in, other, previous, false);
    Array<int> want, got;
    Check(Same(chain.CrossingPoints(other, &want), prepared.CrossingPoints(other, &got)),
          "CrossingPoints(chain)");
    Check(Same(want, got), "CrossingPoints(chain) indices");
  }
}

void FuzzPolyArc(FuzzInput& in) {
  Point3d previous;
  PolyArc chain;
  ReadVertices(in, chain, previous, true);
  if (in.Byte() % 2 == 0) chain.CalcExtents();
  const KelLib::PreparedPolyArc prepared(chain);
  while (!in.Empty()) {
    const Point3d p = ReadPoint(in, previous);
    CheckCommon(in, chain, prepared, p, previous);
    double d1 = 0, d2 = 0, t1 = 0, t2 = 0;
    int s1 = 0, s2 = 0;
    Check(chain.NearestArc(p, &d1, &t1, &s1) == prepared.NearestArc(p, &d2, &t2, &s2) &&
              Same(d1, d2) && Same(t1, t2) && s1 == s2,
          "NearestArc");
    PolyArc other;
    ReadVertices(in, other, previous, true);
    Array<int> want, got;
    const auto viaIndex = prepared.CrossingPoints(other, &got);
    if (!Conditioned(chain) || !Conditioned(other)) continue;
    Check(Same(chain.CrossingPoints(other, &want), viaIndex), "CrossingPoints(polyarc)");
    Check(Same(want, got), "CrossingPoints(polyarc) indices");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  if (in.Byte() % 2 == 0) {
    FuzzPolyLine(in);
  } else {
    FuzzPolyArc(in);
  }
  return 0;
}
