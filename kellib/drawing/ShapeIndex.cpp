#include <kellib/drawing/ShapeIndex.h>
#include <kellib/index/CurveOrder.h>

#include <kellib/Kel/KelExceptions.h>
#include <kellib/drawing/detail/ShapeSteps.h>

#include <algorithm>
#include <cmath>

namespace KelLib {

namespace {
bool FiniteBox(const PlanBox& b) noexcept {
  return std::isfinite(b.MinX) && std::isfinite(b.MaxX) && std::isfinite(b.MinY) &&
         std::isfinite(b.MaxY);
}
}  // namespace

void ShapeIndex::Clear() {
  slots_.clear();
  freeSlots_.clear();
  vertices_.clear();
  curvatures_.clear();
  runs_.clear();
  packedRun_.clear();
  loose_.clear();
  idSorted_.clear();
  idAdded_.clear();
  count_ = 0;
  packed_ = PackedRTree();
  dynamic_.Clear();
  liveRuns_ = 0;
  deadStorage_ = 0;
}

const unsigned* ShapeIndex::FindSlot(std::uint64_t id) const {
  const auto it = std::lower_bound(
      idSorted_.begin(), idSorted_.end(), id,
      [](const std::pair<std::uint64_t, unsigned>& e, std::uint64_t v) { return e.first < v; });
  if (it != idSorted_.end() && it->first == id && it->second != NoSlot) return &it->second;
  const auto added = idAdded_.find(id);
  return added == idAdded_.end() ? nullptr : &added->second;
}

unsigned* ShapeIndex::FindSlot(std::uint64_t id) {
  return const_cast<unsigned*>(static_cast<const ShapeIndex&>(*this).FindSlot(id));
}

// Copies the shape into the pools and gives it a slot (runs not yet filed).
unsigned ShapeIndex::Store(std::uint64_t id, const ShapeView& shape) {
  unsigned slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    if (slots_.size() >= std::numeric_limits<unsigned>::max())
      throw KelExpRange("", __LINE__, KELLIB_FILE);
    slot = static_cast<unsigned>(slots_.size());
    slots_.emplace_back();
  }
  if (vertices_.size() + shape.N > std::numeric_limits<unsigned>::max() ||
      curvatures_.size() + shape.N > std::numeric_limits<unsigned>::max())
    throw KelExpRange("", __LINE__, KELLIB_FILE);
  Slot& s = slots_[slot];
  s.Id = id;
  s.Kind = shape.Kind;
  s.Live = true;
  s.FirstVertex = static_cast<unsigned>(vertices_.size());
  s.VertexCount = shape.N;
  s.FirstCurvature = static_cast<unsigned>(curvatures_.size());
  vertices_.insert(vertices_.end(), shape.V, shape.V + shape.N);
  if (shape.Curved()) curvatures_.insert(curvatures_.end(), shape.Curv, shape.Curv + shape.SegmentCount());
  if (shape.Kind == DrawingShapeKind::Circle) curvatures_.push_back(shape.Radius);
  s.RunCount = 0;
  return slot;
}

// Appends the slot's runs; unless `packed` (a repack files them all at
// once), files them in the dynamic tree.
void ShapeIndex::FileRuns(unsigned slot, bool packed) {
  Slot& s = slots_[slot];
  if (runs_.size() >= std::numeric_limits<unsigned>::max() - s.VertexCount - 1)
    throw KelExpRange("", __LINE__, KELLIB_FILE);
  s.FirstRun = static_cast<unsigned>(runs_.size());
  const ShapeView view = ViewOf(s);
  detail::ForEachRun(view, [&](unsigned first, unsigned count, bool centre) {
    Run r;
    r.Box = centre ? detail::CentreBox(view, first) : detail::RunBox(view, first, count);
    r.Id = s.Id;
    r.FirstVertex = s.FirstVertex;
    r.VertexCount = s.VertexCount;
    r.FirstCurvature = s.FirstCurvature;
    r.Kind = s.Kind;
    r.First = first;
    r.Count = count;
    r.Centre = centre;
    r.Live = true;
    r.Packed = packed;
    r.Loose = !FiniteBox(r.Box);
    const unsigned index = static_cast<unsigned>(runs_.size());
    runs_.push_back(r);
    if (r.Loose) {
      runs_.back().Packed = false;
      loose_.push_back(index);
    } else if (!packed) {
      dynamic_.Insert(index, r.Box);
    }
  });
  slots_[slot].RunCount = static_cast<unsigned>(runs_.size() - slots_[slot].FirstRun);
  liveRuns_ += slots_[slot].RunCount;
}

void ShapeIndex::Unfile(unsigned slot) {
  Slot& s = slots_[slot];
  for (std::size_t k = s.FirstRun; k < std::size_t{s.FirstRun} + s.RunCount; ++k) {
    Run& r = runs_[k];
    r.Live = false;
    if (r.Loose)
      loose_.erase(std::find(loose_.begin(), loose_.end(), static_cast<unsigned>(k)));
    else if (!r.Packed)
      dynamic_.Remove(static_cast<unsigned>(k));
  }
  liveRuns_ -= s.RunCount;
  deadStorage_ += s.RunCount + s.VertexCount;
  s.Live = false;
  s.RunCount = 0;
}

void ShapeIndex::Pack(const std::vector<std::pair<std::uint64_t, ShapeView>>& shapes) {
  Clear();
  if (shapes.size() >= NoSlot) throw KelExpRange("", __LINE__, KELLIB_FILE);
  // Near shapes next to each other in the pools (by the Morton value of
  // their first vertex), so that a query reads few cache lines.
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
  std::size_t nv = 0, nc = 0, nr = 0;
  for (const auto& [id, v] : shapes) {
    nv += v.N;
    // At most: the runs of segments and a centre for each curved one.
    const std::size_t segments = v.SegmentCount();
    nr += segments == 0 ? 1 : (segments + RunLength - 1) / RunLength + (v.Curved() ? segments : 0);
    nc += v.Curved() ? v.SegmentCount() : (v.Kind == DrawingShapeKind::Circle ? 1 : 0);
    if (v.N == 0 || !std::isfinite(v.V[0].X) || !std::isfinite(v.V[0].Y)) continue;
    x0 = std::min(x0, v.V[0].X);
    x1 = std::max(x1, v.V[0].X);
    y0 = std::min(y0, v.V[0].Y);
    y1 = std::max(y1, v.V[0].Y);
  }
  const double sx = x1 > x0 ? 65535.0 / (x1 - x0) : 0.0;
  const double sy = y1 > y0 ? 65535.0 / (y1 - y0) : 0.0;
  std::vector<std::uint64_t> keyed(shapes.size());
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const ShapeView& v = shapes[i].second;
    const std::uint32_t key =
        v.N == 0 ? 0 : MortonKey(GridCell((v.V[0].X - x0) * sx), GridCell((v.V[0].Y - y0) * sy));
    keyed[i] = std::uint64_t{key} << 32 | i;
  }
  SortByUpperHalf(keyed);
  slots_.reserve(shapes.size());
  vertices_.reserve(nv);
  curvatures_.reserve(nc);
  runs_.reserve(nr);
  idSorted_.reserve(shapes.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    // The shapes are read in a scattered order: fetch ahead, the entry
    // first and the vertices it points at a little later.
    if (i + 16 < keyed.size()) __builtin_prefetch(&shapes[static_cast<std::uint32_t>(keyed[i + 16])]);
    if (i + 8 < keyed.size()) __builtin_prefetch(shapes[static_cast<std::uint32_t>(keyed[i + 8])].second.V);
    const std::uint32_t input = static_cast<std::uint32_t>(keyed[i]);
    const auto& [id, v] = shapes[input];
    const unsigned slot = Store(id, v);
    keyed[i] = std::uint64_t{slot} << 32 | input;
    FileRuns(slot, true);
  }
  // The id list in the callers' order, which is ascending for most.
  std::vector<unsigned> slotOfInput(shapes.size());
  for (std::uint64_t k : keyed) slotOfInput[static_cast<std::uint32_t>(k)] = static_cast<unsigned>(k >> 32);
  for (std::size_t i = 0; i < shapes.size(); ++i) idSorted_.emplace_back(shapes[i].first, slotOfInput[i]);
  count_ = shapes.size();
  // Sorted only when the callers' ids were not ascending.
  const auto byId = [](const std::pair<std::uint64_t, unsigned>& a,
                       const std::pair<std::uint64_t, unsigned>& b) { return a.first < b.first; };
  if (!std::is_sorted(idSorted_.begin(), idSorted_.end(), byId))
    std::sort(idSorted_.begin(), idSorted_.end(), byId);
  for (std::size_t i = 1; i < idSorted_.size(); ++i)
    if (idSorted_[i - 1].first == idSorted_[i].first) {
      Clear();
      throw KelExpRange("", __LINE__, KELLIB_FILE);
    }
  std::vector<PlanBox> boxes;
  boxes.reserve(runs_.size());
  packedRun_.reserve(runs_.size());
  for (unsigned r = 0; r < runs_.size(); ++r)
    if (runs_[r].Packed) {
      boxes.push_back(runs_[r].Box);
      packedRun_.push_back(r);
    }
  packed_.Build(boxes);
}

// Packs every live shape afresh: pools compacted, runs renumbered, one
// packed tree, an empty dynamic tree.
void ShapeIndex::Repack() {
  const std::vector<Slot> oldSlots = std::move(slots_);
  const std::vector<Point3d> oldVertices = std::move(vertices_);
  const std::vector<double> oldCurvatures = std::move(curvatures_);
  std::vector<std::pair<std::uint64_t, ShapeView>> live;
  live.reserve(count_);
  for (const Slot& s : oldSlots) {
    if (!s.Live) continue;
    live.emplace_back(s.Id, ViewIn(oldVertices, oldCurvatures, s.Kind, s.FirstVertex,
                                   s.VertexCount, s.FirstCurvature));
  }
  Pack(live);
}

void ShapeIndex::MaybeRepack() {
  // The dynamic tree and the dead entries stay below an eighth of what is
  // live: each repack (O(n log n)) follows n / 8 changes.
  const std::size_t limit = std::max<std::size_t>(1024, liveRuns_ / 8);
  if (dynamic_.Size() > limit || deadStorage_ > std::max<std::size_t>(4096, vertices_.size() / 2) ||
      idAdded_.size() > std::max<std::size_t>(1024, count_ / 8))
    Repack();
}

void ShapeIndex::Build(std::vector<std::pair<std::uint64_t, DrawingShape>> shapes) {
  std::vector<std::pair<std::uint64_t, ShapeView>> views;
  views.reserve(shapes.size());
  for (const auto& [id, shape] : shapes) views.emplace_back(id, shape.View());
  Pack(views);
}

bool ShapeIndex::Insert(std::uint64_t id, const DrawingShape& shape) {
  if (FindSlot(id) != nullptr) return false;
  const unsigned slot = Store(id, shape.View());
  idAdded_[id] = slot;
  ++count_;
  FileRuns(slot, false);
  MaybeRepack();
  return true;
}

bool ShapeIndex::Remove(std::uint64_t id) {
  unsigned* found = FindSlot(id);
  if (found == nullptr) return false;
  const unsigned slot = *found;
  *found = NoSlot;
  idAdded_.erase(id);
  --count_;
  Unfile(slot);
  freeSlots_.push_back(slot);
  MaybeRepack();
  return true;
}

bool ShapeIndex::Update(std::uint64_t id, const DrawingShape& shape) {
  if (FindSlot(id) == nullptr) return false;
  const unsigned slot = Store(id, shape.View());
  unsigned* found = FindSlot(id);
  const unsigned old = *found;
  *found = slot;
  Unfile(old);
  freeSlots_.push_back(old);
  FileRuns(slot, false);
  MaybeRepack();
  return true;
}

bool ShapeIndex::Get(std::uint64_t id, DrawingShape& shape) const {
  const unsigned* found = FindSlot(id);
  if (found == nullptr) return false;
  shape = DrawingShape(ViewOf(slots_[*found]));
  return true;
}

std::vector<std::uint64_t> ShapeIndex::Ids() const {
  std::vector<std::uint64_t> ids;
  ids.reserve(count_);
  for (const auto& [id, slot] : idSorted_)
    if (slot != NoSlot) ids.push_back(id);
  for (const auto& [id, slot] : idAdded_) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

ShapeIndexStats ShapeIndex::Stats() const noexcept {
  ShapeIndexStats st;
  st.Shapes = count_;
  for (const Slot& s : slots_)
    if (s.Live) st.Segments += ViewOf(s).SegmentCount();
  st.Runs = liveRuns_;
  st.DynamicRuns = dynamic_.Size();
  for (unsigned k : packedRun_)
    if (runs_[k].Live) ++st.PackedRuns;
  // The map of added ids: a node per id (id, slot, next pointer, the
  // cached hash) and a bucket pointer.
  const std::size_t mapBytes =
      idSorted_.capacity() * sizeof(idSorted_[0]) +
      idAdded_.size() * (sizeof(std::uint64_t) * 2 + sizeof(void*) * 2) +
      idAdded_.bucket_count() * sizeof(void*);
  st.MemoryBytes = slots_.capacity() * sizeof(Slot) + freeSlots_.capacity() * sizeof(unsigned) +
                   vertices_.capacity() * sizeof(Point3d) +
                   curvatures_.capacity() * sizeof(double) + runs_.capacity() * sizeof(Run) +
                   packedRun_.capacity() * sizeof(unsigned) + loose_.capacity() * sizeof(unsigned) +
                   mapBytes + packed_.MemoryBytes() + dynamic_.MemoryBytes();
  return st;
}

}  // namespace KelLib
