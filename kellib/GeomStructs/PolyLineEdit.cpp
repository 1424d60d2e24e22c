// PolyLine editing: joining points, lines and other chains, reversing,
// thinning repeated plan positions, moving, levelling and rotating.
#include <kellib/GeomStructs/PolyLine.h>
#include <kellib/Kel/KelExceptions.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace KelLib {

void PolyLine::Prepend(const Point3d& pnt) { InsertAt(0, pnt); }

void PolyLine::MakeClosed() {
  if (length == 0 || data[length - 1] == data[0]) return;
  Append(data[0]);  // Append copies the value before any growth
}

void PolyLine::Merge(const Line& other, int checkForCommonPoint) {
  const Point3d p1 = other.Point1();
  const Point3d p2 = other.Point2();
  // Room for both ends first, so that running out of memory adds nothing.
  auto appendBoth = [this](const Point3d& first, const Point3d& second) {
    EnsureCapacity(length + 2);
    Append(first);
    Append(second);
  };
  if (checkForCommonPoint == JoinBlindly || length == 0) {
    appendBoth(p1, p2);
    return;
  }
  if (EndsAt(p1, false)) {
    Append(p2);
    return;
  }
  if (checkForCommonPoint == CheckBothEnds && EndsAt(p2, false)) {
    Append(p1);
    return;
  }
  const Point3d& last = data[length - 1];
  const double d1 = last.DistanceTo(p1);
  const double d2 = last.DistanceTo(p2);
  if (d2 <= d1)
    appendBoth(p2, p1);
  else
    appendBoth(p1, p2);
}

void PolyLine::Prepend(const Line& other, int checkForCommonPoint) {
  const Point3d p1 = other.Point1();
  const Point3d p2 = other.Point2();
  // Inserted one after the other at the front, so `second` ends up first.
  // Room is made first, so that running out of memory inserts nothing.
  auto insertBoth = [this](const Point3d& first, const Point3d& second) {
    EnsureCapacity(length + 2);
    InsertAt(0, first);
    InsertAt(0, second);
  };
  if (checkForCommonPoint == JoinBlindly || length == 0) {
    insertBoth(p1, p2);
    return;
  }
  if (StartsAt(p1)) {
    InsertAt(0, p2);
    return;
  }
  if (checkForCommonPoint == CheckBothEnds && StartsAt(p2)) {
    InsertAt(0, p1);
    return;
  }
  const Point3d& first = data[0];
  const double d1 = first.DistanceTo(p1);
  const double d2 = first.DistanceTo(p2);
  if (d2 <= d1)
    insertBoth(p2, p1);  // starts p1, p2, old start
  else
    insertBoth(p1, p2);  // starts p2, p1, old start
}

void PolyLine::AddLine(const Line& l) {
  if (length == 0) {
    Merge(l, JoinBlindly);
    return;
  }
  if (length == 1) {
    Merge(l, CheckBothEnds);
    return;
  }
  const Point3d p1 = l.Point1();
  const Point3d p2 = l.Point2();
  const Point3d& first = data[0];
  const Point3d& last = data[length - 1];
  const double endToP1 = last.DistanceTo(p1), endToP2 = last.DistanceTo(p2);
  const double startToP1 = first.DistanceTo(p1), startToP2 = first.DistanceTo(p2);
  const double endMin = endToP1 < endToP2 ? endToP1 : endToP2;
  const double startMin = startToP2 <= startToP1 ? startToP2 : startToP1;
  if (endMin < startMin)
    Merge(l, CheckBothEnds);
  else
    Prepend(l, CheckBothEnds);
}

void PolyLine::Merge(const PolyLine& other, int checkForCommonPoint) {
  if (&other == this) {
    // Joining a chain to itself: work from a snapshot, so that removing the
    // shared end does not change the vertices being appended.
    const PolyLine snapshot(other);
    Merge(snapshot, checkForCommonPoint);
    return;
  }
  if (other.length == 0 || checkForCommonPoint == JoinBlindly) {
    MergeAt(other, -1);
    return;
  }
  // A shared end is dropped here and the other chain's copy is appended.
  // Should the append run out of memory, the dropped vertex is put back;
  // the removal never shrinks the block below count + 1, so that cannot fail.
  auto appendAfterDrop = [this](const PolyLine& source, const Point3d& dropped) {
    try {
      MergeAt(source, -1);
    } catch (const KelExpNoMem&) {
      Point3dArrayBase<Point3d>::Append(dropped);
      throw;
    }
  };
  const Point3d last = length > 0 ? data[length - 1] : Point3d();
  if (EndsAt(other.data[0], true)) {
    appendAfterDrop(other, last);
    return;
  }
  const Point3d& otherLast = other.data[other.length - 1];
  if (checkForCommonPoint == CheckBothEnds && EndsAt(otherLast, false)) {
    PolyLine reversed(other);  // made before anything changes
    reversed.Reverse();
    EndsAt(otherLast, true);
    appendAfterDrop(reversed, last);
    return;
  }
  MergeAt(other, -1);
}

void PolyLine::MergeAt(const PolyLine& other, int at) {
  const std::int64_t pos = at < 0 ? std::int64_t{length} + at + 1 : std::int64_t{at};
  if (pos < 0 || pos > std::int64_t{length}) throw KelExpRange("", __LINE__, KELLIB_FILE);
  const unsigned added = other.length;
  if (added == 0) return;
  if (&other == this) {
    const PolyLine snapshot(other);
    MergeAt(snapshot, at);
    return;
  }
  if (std::uint64_t{length} + added > UINT32_MAX)
    throw KelExpNoMem("", __LINE__, KELLIB_FILE);
  EnsureCapacity(length + added);
  InvalidateExtents();
  sorted = false;  // as for Append: the inserted vertices may be in any order
  const auto upos = static_cast<unsigned>(pos);
  std::memmove(static_cast<void*>(data + upos + added), data + upos,
               std::size_t{length - upos} * sizeof(Point3d));
  std::memcpy(static_cast<void*>(data + upos), other.data, std::size_t{added} * sizeof(Point3d));
  length += added;
}

void PolyLine::RemoveSuccessiveXYDups(double tolerance) {
  if (length == 0) return;
  InvalidateExtents();
  // One pass in place: each vertex is compared with the last one kept.
  unsigned kept = 1;
  for (unsigned i = 1; i < length; ++i) {
    const Point3d& prev = data[kept - 1];
    if (std::fabs(data[i].X - prev.X) >= tolerance || std::fabs(data[i].Y - prev.Y) >= tolerance)
      data[kept++] = data[i];
  }
  std::memset(static_cast<void*>(data + kept), 0, std::size_t{length - kept} * sizeof(Point3d));
  length = kept;
}

void PolyLine::Move(const Point3d& pt) {
  const Point3d shift = pt;  // pt may be one of the vertices
  for (unsigned i = 0; i < length; ++i) data[i] = data[i] + shift;
  if (HasValidExtents()) {
    extentsMax = extentsMax + shift;
    extentsMin = extentsMin + shift;
  }
}

void PolyLine::SetZ(double z) {
  for (unsigned i = 0; i < length; ++i) data[i].Z = z;
  if (HasValidExtents()) {
    extentsMax.Z = z;
    extentsMin.Z = z;
  }
}

void PolyLine::Rotate(const Point3d& base, double angleXY, double angleZ) {
  InvalidateExtents();
  sorted = false;  // a rotation does not keep the point order
  const Point3d centre = base;  // base may be one of the vertices
  for (unsigned i = 0; i < length; ++i) data[i].Rotate(centre, angleXY, angleZ);
}

void PolyLine::Rotate(double angleXY) { Rotate(Point3d(), angleXY, 0.0); }

void PolyLine::RotateAboutAxis(const Point3d& axisArg, double theta) {
  InvalidateExtents();
  sorted = false;  // a rotation does not keep the point order
  const Point3d axis = axisArg;  // axisArg may be one of the vertices
  for (unsigned i = 0; i < length; ++i) data[i].RotateAboutAxis(axis, theta);
}

void PolyLine::RotateAboutAxis(const Line& axisArg, double theta) {
  InvalidateExtents();
  sorted = false;  // a rotation does not keep the point order
  for (unsigned i = 0; i < length; ++i) data[i].RotateAboutAxis(axisArg, theta);
}

}  // namespace KelLib
