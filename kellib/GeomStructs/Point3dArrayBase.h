#pragma once
// A point array with a cached axis-aligned extents box, the base of the
// polyline classes.
//
// The array compares its points with a 1e-6 tolerance (tighter than the
// 0.0001 of Point3d equality), copies them as raw 24-byte values, finds
// points by nearest vertex, and sorts them in Point3d order.
//
// The extents cache never describes other points than the current ones:
// every operation that can change, add, remove or reorder points marks it
// invalid before it acts, and that includes handing out a writable reference
// or pointer (non-const Item, At, [], Data, begin/end, iterators, ForEach).
// Reads through a const array keep the cache. Code that writes the storage
// directly (derived classes) calls InvalidateExtents itself, or keeps the box
// exact as Move and SetZ of the polyline do. As a second line of defence the
// cache also remembers the point count it was computed for, so an append or
// removal that reaches the storage through a plain Array reference is caught
// too.
#include <kellib/GeomEnts/Point3d.h>
#include <kellib/datastruct/Array.h>
#include <kellib/datastruct/Ordering.h>

#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace KelLib {

template <class P>
class Point3dArrayBase : public Array<P> {
  using Base = Array<P>;

 public:
  using typename Base::ForEachFunction;

  // Points whose every coordinate differs by less than this are the same
  // vertex for the array's own comparisons (==, Contains, CountOf, Add).
  static constexpr double VertexTolerance = 1e-6;
  // The point order used by SortUnique when it drops repeated points.
  static constexpr double SortUniqueTolerance = 1e-9;
  // How far from the sorted insertion position IndexOf looks for a match.
  static constexpr int SortedSearchSpan = 10;

  // Three-way vertex comparison: 0 when every coordinate differs by less
  // than 1e-6, otherwise the first coordinate (X, Y, Z) that differs by
  // 1e-6 or more decides. A not-a-number difference is never within the
  // tolerance (it compares +1), so a vertex with a NaN equals nothing.
  static int CompareVertices(const P& a, const P& b) noexcept {
    const double d[3] = {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
    for (double v : d) {
      if (!((v < 0 ? -v : v) < VertexTolerance)) return v < 0 ? -1 : 1;
    }
    return 0;
  }

  explicit Point3dArrayBase(unsigned n = 0) : Base(n) { UsePointSettings(); }
  Point3dArrayBase(const Point3dArrayBase& other) : Base(other) { UsePointSettings(); }
  explicit Point3dArrayBase(const Base& points) : Base(points) { UsePointSettings(); }

  // Copies the points with the array settings, then the extents cache.
  Point3dArrayBase& operator=(const Point3dArrayBase& other) {
    if (this == &other) return *this;
    Base::operator=(other);
    extentsMax = other.extentsMax;
    extentsMin = other.extentsMin;
    extentsValid = other.extentsValid;
    extentsCount = other.extentsCount;
    return *this;
  }

  // Takes the storage and the cache; the source is left empty, cache invalid.
  Point3dArrayBase(Point3dArrayBase&& other) noexcept : Base(std::move(other)) {
    TakeExtents(other);
  }
  Point3dArrayBase& operator=(Point3dArrayBase&& other) noexcept {
    if (this == &other) return *this;
    Base::operator=(std::move(other));
    TakeExtents(other);
    return *this;
  }

  ~Point3dArrayBase() override = default;

  // ---- the extents cache ----
  // Fills the cache when it is not valid. With no points both corners become
  // (0, 0, 0) and the cache stays invalid.
  void CalcExtents() const noexcept {
    if (HasValidExtents()) return;
    const unsigned n = this->length;
    if (n == 0) {
      extentsMax = P();
      extentsMin = P();
      extentsValid = 0;
      return;
    }
    const P* v = this->data;
    P hi = v[0], lo = v[0];
    for (unsigned i = 1; i < n; ++i) {
      if (v[i].X > hi.X) hi.X = v[i].X;
      if (v[i].Y > hi.Y) hi.Y = v[i].Y;
      if (v[i].Z > hi.Z) hi.Z = v[i].Z;
      if (v[i].X < lo.X) lo.X = v[i].X;
      if (v[i].Y < lo.Y) lo.Y = v[i].Y;
      if (v[i].Z < lo.Z) lo.Z = v[i].Z;
    }
    extentsMax = hi;
    extentsMin = lo;
    extentsValid = 1;
    extentsCount = n;
  }
  // True when the corners describe the current points.
  bool HasValidExtents() const noexcept {
    return extentsValid != 0 && extentsCount == this->length;
  }
  // The cached corners; meaningful only while HasValidExtents().
  const P& ExtentsMaximum() const noexcept { return extentsMax; }
  const P& ExtentsMinimum() const noexcept { return extentsMin; }
  void InvalidateExtents() const noexcept { extentsValid = 0; }

  // ---- slots that Point3dArrayBase defines ----
  // Frees the storage and resets the cache (invalid, both corners zero).
  void Clear() override {
    Base::Clear();
    extentsValid = 0;
    extentsMax = P();
    extentsMin = P();
  }

  // Nearest-vertex search: the index of the vertex nearest to pt when that
  // vertex equals pt (Point3d equality), otherwise -1.
  int IndexOf(const P& pt) const override {
    const unsigned n = this->length;
    const P* v = this->data;
    int found = -1;
    if (!this->sorted) {
      double best = std::numeric_limits<double>::max();
      for (unsigned i = 0; i < n; ++i) {
        const double d = SquaredDistance(v[i], pt);
        if (found < 0 || d < best) {
          best = d;
          found = static_cast<int>(i);
        }
      }
    } else {
      const int pos = this->SortedIndexOf(pt, true);
      if (pos < 0 || static_cast<unsigned>(pos) >= n) return -1;
      if (MatchesBoth(v[pos], pt)) return pos;
      const int from = pos - SortedSearchSpan < 0 ? 0 : pos - SortedSearchSpan;
      const int to = static_cast<std::int64_t>(pos) + SortedSearchSpan > std::int64_t{n}
                         ? static_cast<int>(n)
                         : pos + SortedSearchSpan;
      double best = std::numeric_limits<double>::max();
      for (int i = from; i < to; ++i) {
        if (MatchesBoth(v[i], pt)) return i;
        const double d = SquaredDistance(v[i], pt);
        if (found < 0 || d < best) {
          best = d;
          found = i;
        }
      }
    }
    if (found >= 0 && v[found] == pt) return found;
    return -1;
  }

  // Point3d order (tolerance 0.0001) through a table of pointers; the
  // storage becomes a block of exactly count slots.
  void Sort() override {
    InvalidateExtents();
    this->SortByPointerTable(FuncCompare<P>());
    this->sorted = true;
  }

  // Merge sort that keeps one point of each group equal within 1e-9; sets
  // the sorted flag only.
  void SortUnique() override {
    InvalidateExtents();
    this->SortUniqueBy(
        [](const P& a, const P& b) { return P::CompareWithTolerance(a, b, SortUniqueTolerance); },
        UniqueKeepOne);
    this->sorted = true;
  }

  // ---- inherited operations that change points: the cache goes first ----
  void ForEach(ForEachFunction fn) override {
    InvalidateExtents();
    Base::ForEach(fn);
  }
  int Add(const P& value) override {
    InvalidateExtents();
    return Base::Add(value);
  }
  int AddUnique(const P& value) override {
    InvalidateExtents();
    return Base::AddUnique(value);
  }
  int SetAt(int index, const P& value) override {
    InvalidateExtents();
    return Base::SetAt(index, value);
  }
  void InsertAt(int index, const P& value) override {
    InvalidateExtents();
    Base::InsertAt(index, value);
  }
  void Remove(int index, unsigned count = 1) override {
    InvalidateExtents();
    Base::Remove(index, count);
  }
  void RemoveDuplicates() override {
    InvalidateExtents();
    Base::RemoveDuplicates();
  }
  void Reverse() override {
    InvalidateExtents();
    Base::Reverse();
  }
  P& Item(int index) override {
    InvalidateExtents();
    return Base::Item(index);
  }
  const P& Item(int index) const { return Base::Item(index); }
  P* Data() override {
    InvalidateExtents();
    return Base::Data();
  }
  const P* Data() const noexcept { return Base::Data(); }

  int Append(const P& value) {
    InvalidateExtents();
    return Base::Append(value);
  }
  P& At(unsigned index) noexcept {
    InvalidateExtents();
    return Base::At(index);
  }
  const P& At(unsigned index) const noexcept { return Base::At(index); }
  P& operator[](unsigned index) noexcept { return At(index); }
  const P& operator[](unsigned index) const noexcept { return Base::At(index); }
  P* begin() noexcept {
    InvalidateExtents();
    return Base::begin();
  }
  P* end() noexcept {
    InvalidateExtents();
    return Base::end();
  }
  const P* begin() const noexcept { return Base::begin(); }
  const P* end() const noexcept { return Base::end(); }
  void SetLogicalLength(unsigned n) {
    InvalidateExtents();
    Base::SetLogicalLength(n);
  }
  void SetCapacity(unsigned n) {
    InvalidateExtents();
    Base::SetCapacity(n);
  }
  void OpenGap(unsigned position, unsigned count) {
    InvalidateExtents();
    Base::OpenGap(position, count);
  }

 protected:
  static double SquaredDistance(const P& a, const P& b) noexcept {
    const double dx = a.X - b.X, dy = a.Y - b.Y, dz = a.Z - b.Z;
    return dx * dx + dy * dy + dz * dz;
  }

  // Extents corners and their state (mutable: CalcExtents runs inside const
  // operations such as the polyline's Center).
  mutable P extentsMax{};
  mutable P extentsMin{};
  mutable int extentsValid = 0;
  // The point count the corners were computed for.
  mutable unsigned extentsCount = 0;

 private:
  void UsePointSettings() noexcept {
    this->compare = &CompareVertices;
    this->rawElements = true;
    extentsValid = 0;
  }

  void TakeExtents(Point3dArrayBase& other) noexcept {
    extentsMax = other.extentsMax;
    extentsMin = other.extentsMin;
    extentsValid = other.extentsValid;
    extentsCount = other.extentsCount;
    other.Point3dArrayBase::Clear();
  }

  static bool MatchesBoth(const P& a, const P& b) noexcept {
    return CompareVertices(a, b) == 0 && a == b;
  }
};

}  // namespace KelLib
