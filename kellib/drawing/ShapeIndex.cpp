#include <kellib/drawing/ShapeIndex.h>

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

ShapeView ShapeIndex::ViewOf(const Slot& s) const noexcept {
  ShapeView v;
  v.Kind = s.Kind;
  v.V = vertices_.data() + s.FirstVertex;
  v.N = s.VertexCount;
  v.Curv = curvatures_.data() + s.FirstCurvature;
  v.Radius = s.Radius;
  return v;
}

void ShapeIndex::Clear() {
  slots_.clear();
  freeSlots_.clear();
  vertices_.clear();
  curvatures_.clear();
  runs_.clear();
  packedRun_.clear();
  loose_.clear();
  slotOf_.clear();
  packed_ = PackedRTree();
  dynamic_.Clear();
  liveRuns_ = 0;
  deadStorage_ = 0;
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
  if (vertices_.size() + shape.N > std::numeric_limits<unsigned>::max())
    throw KelExpRange("", __LINE__, KELLIB_FILE);
  Slot& s = slots_[slot];
  s.Id = id;
  s.Kind = shape.Kind;
  s.Live = true;
  s.FirstVertex = static_cast<unsigned>(vertices_.size());
  s.VertexCount = shape.N;
  s.FirstCurvature = curvatures_.size();
  s.Radius = shape.Radius;
  vertices_.insert(vertices_.end(), shape.V, shape.V + shape.N);
  if (shape.Curved()) curvatures_.insert(curvatures_.end(), shape.Curv, shape.Curv + shape.SegmentCount());
  s.RunCount = 0;
  s.FirstRun = runs_.size();
  return slot;
}

// Appends the slot's runs; unless `packed` (a repack files them all at
// once), files them in the dynamic tree.
void ShapeIndex::FileRuns(unsigned slot, bool packed) {
  Slot& s = slots_[slot];
  s.FirstRun = runs_.size();
  const ShapeView view = ViewOf(s);
  detail::ForEachRun(view, [&](unsigned first, unsigned count, bool centre) {
    Run r;
    r.Box = centre ? detail::CentreBox(view, first) : detail::RunBox(view, first, count);
    r.Slot = slot;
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
  for (std::size_t k = s.FirstRun; k < s.FirstRun + s.RunCount; ++k) {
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

// Packs every live shape afresh: pools compacted, runs renumbered, one
// packed tree, an empty dynamic tree.
void ShapeIndex::Repack() {
  std::vector<Slot> oldSlots;
  oldSlots.swap(slots_);
  std::vector<Point3d> oldVertices;
  oldVertices.swap(vertices_);
  std::vector<double> oldCurvatures;
  oldCurvatures.swap(curvatures_);
  runs_.clear();
  loose_.clear();
  freeSlots_.clear();
  dynamic_.Clear();
  liveRuns_ = 0;
  deadStorage_ = 0;
  slotOf_.clear();
  std::size_t nv = 0, nc = 0;
  for (const Slot& s : oldSlots)
    if (s.Live) {
      nv += s.VertexCount;
      nc += s.Kind == ShapeKind::Arc || s.Kind == ShapeKind::PolyArc
                ? (s.VertexCount > 1 ? s.VertexCount - 1 : 0)
                : 0;
    }
  vertices_.reserve(nv);
  curvatures_.reserve(nc);
  slotOf_.reserve(oldSlots.size());
  for (const Slot& s : oldSlots) {
    if (!s.Live) continue;
    ShapeView v;
    v.Kind = s.Kind;
    v.V = oldVertices.data() + s.FirstVertex;
    v.N = s.VertexCount;
    v.Curv = oldCurvatures.data() + s.FirstCurvature;
    v.Radius = s.Radius;
    const unsigned slot = Store(s.Id, v);
    slotOf_.emplace(s.Id, slot);
    FileRuns(slot, true);
  }
  std::vector<PlanBox> boxes;
  packedRun_.clear();
  boxes.reserve(runs_.size());
  packedRun_.reserve(runs_.size());
  for (unsigned k = 0; k < runs_.size(); ++k)
    if (runs_[k].Packed) {
      boxes.push_back(runs_[k].Box);
      packedRun_.push_back(k);
    }
  packed_.Build(boxes);
}

void ShapeIndex::MaybeRepack() {
  // The dynamic tree and the dead entries stay below an eighth of what is
  // live: each repack (O(n log n)) follows n / 8 changes.
  const std::size_t limit = std::max<std::size_t>(1024, liveRuns_ / 8);
  if (dynamic_.Size() > limit || deadStorage_ > std::max<std::size_t>(4096, vertices_.size() / 2))
    Repack();
}

void ShapeIndex::Build(std::vector<std::pair<std::uint64_t, DrawingShape>> shapes) {
  Clear();
  std::size_t nv = 0, nc = 0;
  for (const auto& [id, shape] : shapes) {
    nv += shape.Vertices().size();
    nc += shape.Curvatures().size();
  }
  slots_.reserve(shapes.size());
  vertices_.reserve(nv);
  curvatures_.reserve(nc);
  slotOf_.reserve(shapes.size());
  for (const auto& [id, shape] : shapes) {
    const unsigned slot = Store(id, shape.View());
    if (!slotOf_.emplace(id, slot).second) {
      Clear();
      throw KelExpRange("", __LINE__, KELLIB_FILE);
    }
    FileRuns(slot, true);
  }
  std::vector<PlanBox> boxes;
  boxes.reserve(runs_.size());
  packedRun_.reserve(runs_.size());
  for (unsigned k = 0; k < runs_.size(); ++k)
    if (runs_[k].Packed) {
      boxes.push_back(runs_[k].Box);
      packedRun_.push_back(k);
    }
  packed_.Build(boxes);
}

bool ShapeIndex::Insert(std::uint64_t id, const DrawingShape& shape) {
  if (slotOf_.count(id) != 0) return false;
  const unsigned slot = Store(id, shape.View());
  slotOf_.emplace(id, slot);
  FileRuns(slot, false);
  MaybeRepack();
  return true;
}

bool ShapeIndex::Remove(std::uint64_t id) {
  const auto it = slotOf_.find(id);
  if (it == slotOf_.end()) return false;
  const unsigned slot = it->second;
  slotOf_.erase(it);
  Unfile(slot);
  freeSlots_.push_back(slot);
  MaybeRepack();
  return true;
}

bool ShapeIndex::Update(std::uint64_t id, const DrawingShape& shape) {
  const auto it = slotOf_.find(id);
  if (it == slotOf_.end()) return false;
  const unsigned old = it->second;
  const unsigned slot = Store(id, shape.View());
  Unfile(old);
  freeSlots_.push_back(old);
  it->second = slot;
  FileRuns(slot, false);
  MaybeRepack();
  return true;
}

bool ShapeIndex::Get(std::uint64_t id, DrawingShape& shape) const {
  const auto it = slotOf_.find(id);
  if (it == slotOf_.end()) return false;
  shape = DrawingShape(ViewOf(slots_[it->second]));
  return true;
}

std::vector<std::uint64_t> ShapeIndex::Ids() const {
  std::vector<std::uint64_t> ids;
  ids.reserve(slotOf_.size());
  for (const auto& [id, slot] : slotOf_) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

ShapeIndexStats ShapeIndex::Stats() const noexcept {
  ShapeIndexStats st;
  st.Shapes = slotOf_.size();
  for (const Slot& s : slots_)
    if (s.Live) st.Segments += ViewOf(s).SegmentCount();
  st.Runs = liveRuns_;
  st.DynamicRuns = dynamic_.Size();
  for (unsigned k : packedRun_)
    if (runs_[k].Live) ++st.PackedRuns;
  // The id map: a node per id (id, slot, next pointer, the cached hash)
  // and a bucket pointer.
  const std::size_t mapBytes =
      slotOf_.size() * (sizeof(std::uint64_t) * 2 + sizeof(void*) * 2) +
      slotOf_.bucket_count() * sizeof(void*);
  st.MemoryBytes = slots_.capacity() * sizeof(Slot) + freeSlots_.capacity() * sizeof(unsigned) +
                   vertices_.capacity() * sizeof(Point3d) +
                   curvatures_.capacity() * sizeof(double) + runs_.capacity() * sizeof(Run) +
                   packedRun_.capacity() * sizeof(unsigned) + loose_.capacity() * sizeof(unsigned) +
                   mapBytes + packed_.MemoryBytes() + dynamic_.MemoryBytes();
  return st;
}

}  // namespace KelLib
