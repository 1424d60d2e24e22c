// PolyLine construction, copying and the basic queries.
#include <kellib/GeomStructs/PolyLine.h>

#include <ostream>
#include <utility>

namespace KelLib {

namespace {
// A negative growth step means nothing; it is read as "no preference".
unsigned EnlargementFrom(int enlargement) {
  // A bare cast would turn -1 into 4294967295, which would then be taken as a slot count.
  return enlargement < 0 ? 0u : static_cast<unsigned>(enlargement);
}
}  // namespace

PolyLine::PolyLine(int enlargement) : Point3dArrayBase<Point3d>(EnlargementFrom(enlargement)) {}

PolyLine::PolyLine(const PolyLine& other) : Point3dArrayBase<Point3d>(other) {}

PolyLine::PolyLine(const Array<Point3d>& points) : Point3dArrayBase<Point3d>(points) {}

PolyLine& PolyLine::operator=(const PolyLine& other) {
  Point3dArrayBase<Point3d>::operator=(other);
  return *this;
}

// PolyLine adds no fields of its own, so moving the base part moves the whole chain.
PolyLine::PolyLine(PolyLine&& other) noexcept : Point3dArrayBase<Point3d>(std::move(other)) {}

PolyLine& PolyLine::operator=(PolyLine&& other) noexcept {
  Point3dArrayBase<Point3d>::operator=(std::move(other));
  return *this;
}

PolyLine::~PolyLine() = default;

bool PolyLine::IsClosed() const {
  // The length test comes first: it keeps data[0] valid and stops a single vertex, which equals
  // itself, from counting as closed.
  return length >= 2 && data[length - 1] == data[0];
}

Line PolyLine::LineAt(int idx) const {
  // Signed 64-bit, so that n - 1 is -1 for an empty chain instead of wrapping round to a huge
  // unsigned value.
  const std::int64_t n = length;
  if (idx < 0) return Line();
  if (n >= 2 && idx < n && IsClosed()) {
    const auto i = static_cast<unsigned>(idx);
    // The modulo matters only at the last vertex: with 4 vertices, index 3 pairs vertex 3 with
    // vertex 0.
    return Line(data[i], data[(i + 1) % length]);
  }
  if (idx < n - 1) return Line(data[idx], data[idx + 1]);
  return Line();
}

Array<Line> PolyLine::AsLineArray() const {
  constexpr unsigned lineArrayStep = 10;
  Array<Line> lines(lineArrayStep);
  if (length > lineArrayStep) lines.SetCapacity(length);
  // Written as i + 1 < length because length - 1 would wrap for an empty chain.
  for (unsigned i = 0; i + 1 < length; ++i) lines.Append(Line(data[i], data[i + 1]));
  return lines;
}

bool PolyLine::StartsAt(const Point3d& pt) const {
  return length > 0 && data[0] == pt;
}

bool PolyLine::EndsAt(const Point3d& pt, bool removeLast) {
  if (length == 0 || !(data[length - 1] == pt)) return false;
  if (removeLast) Remove(-1, 1);
  return true;
}

// Stricter than the Point3d equality behind IsClosed: ends 0.00005 apart in X can close a chain,
// yet the same gap between paired vertices makes two chains unequal.
bool PolyLine::operator==(const PolyLine& other) const {
  if (length != other.length) return false;
  for (unsigned i = 0; i < length; ++i)
    if (CompareVertices(data[i], other.data[i]) != 0) return false;
  return true;
}

std::ostream& operator<<(std::ostream& os, const PolyLine& chain) {
  os << '[';
  for (unsigned i = 0; i < chain.Length(); ++i) os << (i == 0 ? "" : ", ") << chain[i];
  return os << ']';
}

}  // namespace KelLib
