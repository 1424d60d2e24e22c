// PolyArray ownership and deep copies, and the joining of pieces into one
// polyline.
#include <kellib/GeomStructs/PolyArray.h>
#include <kellib/Kel/KelExceptions.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace KelLib {

namespace {

// The chain grows by the piece count times this.
constexpr double JoinGrowthFactor = 1.3;

unsigned SlotsFrom(int enlargement) {
  return enlargement < 0 ? 0u : static_cast<unsigned>(enlargement);
}

// Fills `to` (empty, with room reserved or not) with new copies of `from`'s
// polylines; on failure deletes the copies made so far and rethrows.
void AppendCopies(Array<PolyLine*>& to, const Array<PolyLine*>& from, unsigned at) {
  std::vector<std::unique_ptr<PolyLine>> copies;
  copies.reserve(from.Length());
  for (unsigned k = 0; k < from.Length(); ++k)
    copies.push_back(from[k] ? std::make_unique<PolyLine>(*from[k]) : nullptr);
  to.EnsureCapacity(to.Length() + from.Length());
  for (unsigned k = 0; k < copies.size(); ++k)
    to.InsertAt(static_cast<int>(at + k), copies[k].release());
}

}  // namespace

PolyArray::PolyArray(int enlargement) : Array<PolyLine*>(SlotsFrom(enlargement)) {}

PolyArray::PolyArray(const PolyArray& other) : Array<PolyLine*>(0) {
  SetEnlargement(other.Enlargement());
  SetCompare(other.Compare());
  AppendCopies(*this, other, 0);
  sorted = other.sorted;
  unique = other.unique;
}

PolyArray& PolyArray::operator=(const PolyArray& other) {
  if (this == &other) return *this;
  PolyArray copy(other);
  *this = std::move(copy);
  return *this;
}

PolyArray::PolyArray(PolyArray&& other) noexcept : Array<PolyLine*>(std::move(other)) {}

PolyArray& PolyArray::operator=(PolyArray&& other) noexcept {
  if (this == &other) return *this;
  DeleteAll();
  Array<PolyLine*>::operator=(std::move(other));
  return *this;
}

void PolyArray::DeleteAll() noexcept {
  for (unsigned k = 0; k < length; ++k) {
    delete data[k];
    data[k] = nullptr;
  }
}

void PolyArray::Clear() {
  DeleteAll();
  Array<PolyLine*>::Clear();
}

PolyArray::~PolyArray() { DeleteAll(); }

void PolyArray::MergeAt(const PolyArray& other, int at) {
  const std::int64_t pos = at < 0 ? std::int64_t{length} + at + 1 : std::int64_t{at};
  if (pos < 0 || pos > std::int64_t{length}) throw KelExpRange("", __LINE__, KELLIB_FILE);
  if (&other == this) {
    const PolyArray snapshot(other);
    MergeAt(snapshot, at);
    return;
  }
  AppendCopies(*this, other, static_cast<unsigned>(pos));
}

int PolyArray::Adopt(PolyLine* pl) {
  std::unique_ptr<PolyLine> owned(pl);
  const int k = Append(pl);
  owned.release();
  return k;
}

// ---------------------------------------------------------------------------
// Joining.

PolyLine::PolyLine(PolyArray& pieces) : PolyLine(10) {
  const unsigned n = pieces.Length();
  if (n == 0) return;

  // Null slots and empty pieces have no ends to attach by; they contribute
  // nothing and are never chosen.
  std::vector<char> available(n, 0);
  int seed = -1;
  for (unsigned k = 0; k < n; ++k) {
    if (pieces[k] != nullptr && pieces[k]->Length() > 0) {
      available[k] = 1;
      seed = static_cast<int>(k);
    }
  }
  if (seed < 0) return;

  PolyLine chain(static_cast<int>(static_cast<double>(n) * JoinGrowthFactor));
  chain.Merge(*pieces[static_cast<unsigned>(seed)], 2);
  available[static_cast<unsigned>(seed)] = 0;

  enum Case { EndToFirst, EndToLast, StartToFirst, StartToLast };
  for (;;) {
    const Point3d e = chain[chain.Length() - 1];
    const Point3d s = chain[0];
    int best = -1;
    Case bestCase = EndToFirst;
    double bestD = 0.0;
    for (unsigned k = n; k-- > 0;) {
      if (!available[k]) continue;
      const PolyLine& piece = *pieces[k];
      const Point3d& first = piece[0];
      const Point3d& last = piece[piece.Length() - 1];
      const double d[4] = {SquaredDistance(e, first), SquaredDistance(e, last),
                           SquaredDistance(s, first), SquaredDistance(s, last)};
      for (int c = 0; c < 4; ++c) {
        if (best < 0 || d[c] < bestD) {
          best = static_cast<int>(k);
          bestCase = static_cast<Case>(c);
          bestD = d[c];
        }
      }
    }
    if (best < 0) break;
    PolyLine& piece = *pieces[static_cast<unsigned>(best)];
    if (bestCase == EndToLast || bestCase == StartToFirst) piece.Reverse();
    if (bestCase == EndToFirst || bestCase == EndToLast)
      chain.Merge(piece, 2);
    else
      chain.MergeAt(piece, 0);
    available[static_cast<unsigned>(best)] = 0;
  }

  *this = chain;
  RemoveSuccessiveXYDups(PlanDuplicateTolerance);
  // An outline that ends a hair's breadth from where it starts is made to end
  // exactly there (Point3d equality already counts it as closed).
  if (length > 0) {
    const Point3d first = data[0];
    const double gap = first.DistanceTo(data[length - 1]);
    if (gap > 0 && gap < PlanDuplicateTolerance) Append(first);
  }
}

}  // namespace KelLib
