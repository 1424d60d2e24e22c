// PolyArc editing: joining points, lines, arcs and other chains, and
// thinning repeated plan positions, keeping one curvature per segment.
#include <kellib/GeomStructs/PolyArc.h>

#include <kellib/Kel/KelExceptions.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace KelLib {

unsigned PolyArc::Append(const Point3d& pt, double curvature, bool checkForCommonPoint) {
  const Point3d p = pt;  // pt may live in the block that growth replaces
  const unsigned n = length;
  if (n > 0 && checkForCommonPoint && data[n - 1] == p) return n - 1;
  if (n > 0) {
    NormalizeCurvatures();
    EnsureCapacity(n + 1);         // vertex room first, so that
    curvatures.Append(curvature);  // once the curvature is in, the vertex fits
  }
  Point3dArrayBase<Point3d>::Append(p);
  return n;
}

void PolyArc::Prepend(const Point3d& pnt, double curvature, bool checkForCommonPoint) {
  const Point3d p = pnt;
  if (checkForCommonPoint && length > 0 && data[0] == p) return;
  NormalizeCurvatures();
  EnsureCapacity(length + 1);
  curvatures.InsertAt(0, curvature);
  InsertAt(0, p);
}

void PolyArc::Merge(const Line& l, int checkForCommonPoint) {
  Merge(PolyArc(l), checkForCommonPoint);
}

void PolyArc::Merge(const Arc& a, int checkForCommonPoint) {
  Merge(PolyArc(a), checkForCommonPoint);
}

void PolyArc::Merge(const PolyLine& pl, int checkForCommonPoint) {
  if (const auto* pa = dynamic_cast<const PolyArc*>(&pl)) {
    Merge(*pa, checkForCommonPoint);
    return;
  }
  Merge(PolyArc(pl), checkForCommonPoint);
}

void PolyArc::Merge(const PolyArc& pa, int checkForCommonPoint) {
  if (&pa == this) {
    const PolyArc snapshot(pa);
    Merge(snapshot, checkForCommonPoint);
    return;
  }
  const unsigned n = length;
  const unsigned m = pa.length;
  if (n > 0 && m > 0 && checkForCommonPoint == CheckBothEnds && !(data[n - 1] == pa.data[0]) &&
      data[n - 1] == pa.data[m - 1]) {
    PolyArc reversed(pa);
    reversed.Reverse();
    Merge(reversed, 1);
    return;
  }
  if (std::uint64_t{n} + m > UINT32_MAX) throw KelExpNoMem("", __LINE__, KELLIB_FILE);
  // All room first: once the arrays start to change nothing can fail.
  NormalizeCurvatures();
  EnsureCapacity(n + m);
  curvatures.EnsureCapacity(n + m);
  if (n > 0 && m > 0) {
    if (checkForCommonPoint != JoinBlindly && data[n - 1] == pa.data[0]) {
      // Dropped in place (no shrinking of the block, which Remove may do):
      // the last segment's curvature now runs to the piece's first point.
      InvalidateExtents();
      data[--length] = Point3d();
    } else {
      curvatures.Append(0.0);  // the straight connecting segment
    }
  }
  for (unsigned k = 0; k < m; ++k) Point3dArrayBase<Point3d>::Append(pa.data[k]);
  for (unsigned k = 0; k + 1 < m; ++k) curvatures.Append(pa.SegmentCurvature(k));
}

void PolyArc::MergeAt(const PolyLine& other, int at) {
  if (const auto* pa = dynamic_cast<const PolyArc*>(&other)) {
    MergeAt(*pa, at);
    return;
  }
  MergeAt(PolyArc(other), at);
}

void PolyArc::MergeAt(const PolyArc& other, int at) {
  if (&other == this) {
    const PolyArc snapshot(other);
    MergeAt(snapshot, at);
    return;
  }
  const std::int64_t pos = at < 0 ? std::int64_t{length} + at + 1 : std::int64_t{at};
  if (pos < 0 || pos > std::int64_t{length}) throw KelExpRange("", __LINE__, KELLIB_FILE);
  const unsigned m = other.length;
  if (m == 0) return;
  const auto p = static_cast<unsigned>(pos);
  const unsigned n = length;
  // New segment list: segments before p - 1 unchanged; the segment p - 1
  // (from vertex p - 1 into the insertion) straight; the piece's own
  // segments; a straight segment from the piece's end to old vertex p; the
  // old segments from vertex p on.
  NormalizeCurvatures();
  Array<double> merged(CurvatureStep);
  merged.EnsureCapacity(n + m);
  for (unsigned k = 0; k + 1 < p; ++k) merged.Append(curvatures[k]);
  if (p > 0) merged.Append(0.0);
  for (unsigned k = 0; k + 1 < m; ++k) merged.Append(other.SegmentCurvature(k));
  if (p < n) merged.Append(0.0);
  for (unsigned k = p; k + 1 < n; ++k) merged.Append(curvatures[k]);
  PolyLine::MergeAt(other, at);  // may fail; the curvatures are untouched then
  curvatures = std::move(merged);
}

void PolyArc::AddLine(const Line& l) {
  const Point3d p1 = l.Point1();
  const Point3d p2 = l.Point2();
  if (length == 0) {
    Merge(l, JoinBlindly);
    return;
  }
  const Point3d first = data[0];
  const Point3d last = data[length - 1];
  const double endToP1 = last.DistanceTo(p1), endToP2 = last.DistanceTo(p2);
  const double startToP1 = first.DistanceTo(p1), startToP2 = first.DistanceTo(p2);
  const double endMin = endToP1 < endToP2 ? endToP1 : endToP2;
  const double startMin = startToP2 <= startToP1 ? startToP2 : startToP1;
  if (length == 1 || endMin < startMin) {
    // The polyline's line merge at the end: a shared end, or the nearer end
    // first (P2 on a tie).
    if (last == p1) {
      Append(p2, 0.0, false);
    } else if (last == p2) {
      Append(p1, 0.0, false);
    } else {
      const PolyArc piece(endToP2 <= endToP1 ? Line(p2, p1) : Line(p1, p2));
      Merge(piece, JoinBlindly);
    }
    return;
  }
  // At the start, mirrored: the nearer end comes next to the old start.
  if (first == p1) {
    Prepend(p2, 0.0, false);
  } else if (first == p2) {
    Prepend(p1, 0.0, false);
  } else {
    const PolyArc piece(startToP2 <= startToP1 ? Line(p1, p2) : Line(p2, p1));
    MergeAt(piece, 0);
  }
}

void PolyArc::RemoveSuccessiveXYDups(double tolerance) {
  if (length == 0) return;
  NormalizeCurvatures();
  InvalidateExtents();
  double* c = curvatures.Data();
  // One pass in place over both arrays. A kept vertex k takes the curvature
  // of the segment that reaches it (from the last dropped vertex or the kept
  // predecessor), whose chord it keeps within the tolerance.
  unsigned kept = 1;
  for (unsigned i = 1; i < length; ++i) {
    const Point3d& prev = data[kept - 1];
    if (std::fabs(data[i].X - prev.X) >= tolerance || std::fabs(data[i].Y - prev.Y) >= tolerance) {
      c[kept - 1] = c[i - 1];
      data[kept++] = data[i];
    }
  }
  for (unsigned i = kept; i < length; ++i) data[i] = Point3d();
  length = kept;
  TrimCurvatures();
}

}  // namespace KelLib
