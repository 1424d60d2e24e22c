/*
 * Stores shapes in shared vertex and curvature pools and keeps their boxed runs filed for
 * searching. Build and Repack both go through Pack, which lays out pools, runs and id list afresh.
 * Between packs, edits only append: Store copies the geometry, FileRuns adds its runs, Unfile
 * marks old ones dead, and MaybeRepack comes last because it may renumber every slot and run. Run
 * numbers tie the parts together: those below treeRuns_ are items of the packed tree, and the
 * later ones have their boxes in extraBoxes_ at run - treeRuns_.
 */
#include <kellib/drawing/ShapeIndex.h>
#include <kellib/index/CurveOrder.h>

#include <kellib/Kel/KelExceptions.h>
#include <kellib/drawing/detail/ShapeSteps.h>

#include <algorithm>
#include <cmath>

namespace KelLib {

namespace {
// Decides whether a run can go into a tree: one infinite or not-a-number side is enough to make it
// loose.
bool FiniteBox(const PlanBox& b) noexcept {
  return std::isfinite(b.MinX) && std::isfinite(b.MaxX) && std::isfinite(b.MinY) &&
         std::isfinite(b.MaxY);
}
}  // namespace

// Also puts the pools that Repack has moved from back into a known empty state before Pack refills
// them.
void ShapeIndex::Clear() {
  slots_.clear();
  freeSlots_.clear();
  vertices_.clear();
  curvatures_.clear();
  runs_.clear();
  runIds_.clear();
  centreBits_.clear();
  runList_.clear();
  extraBoxes_.clear();
  loose_.clear();
  sortedIds_.clear();
  sortedSlots_.clear();
  idAdded_.clear();
  count_ = 0;
  packed_ = PackedRTree();
  treeRuns_ = 0;
  dynamic_.Clear();
  liveRuns_ = 0;
  deadStorage_ = 0;
}

// Searches the list of the last pack first, then the ids added since. A NoSlot entry does not end
// the search: an id that was packed, removed and inserted again has NoSlot in sortedSlots_ and its
// current slot in idAdded_.
const unsigned* ShapeIndex::FindSlot(std::uint64_t id) const {
  const auto it = std::lower_bound(sortedIds_.begin(), sortedIds_.end(), id);
  if (it != sortedIds_.end() && *it == id) {
    const unsigned* slot = &sortedSlots_[static_cast<std::size_t>(it - sortedIds_.begin())];
    if (*slot != NoSlot) return slot;
  }
  const auto added = idAdded_.find(id);
  return added == idAdded_.end() ? nullptr : &added->second;
}

// Gives Remove and Update the entry itself, in whichever of the two places holds it, so they can
// overwrite it. The pointer does not survive a repack.
unsigned* ShapeIndex::FindSlot(std::uint64_t id) {
  return const_cast<unsigned*>(static_cast<const ShapeIndex&>(*this).FindSlot(id));
}

// Copies the shape into the pools and gives it a slot (runs not yet filed).
unsigned ShapeIndex::Store(const ShapeView& shape) {
  unsigned slot;
  // Only the slot number is reused. The geometry goes to the end of the pools, and what the former
  // owner left there stays until the next repack.
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    // Keeps the highest slot number below NoSlot, which means "none".
    if (slots_.size() >= std::numeric_limits<unsigned>::max())
      throw KelExpRange("", __LINE__, KELLIB_FILE);
    slot = static_cast<unsigned>(slots_.size());
    slots_.emplace_back();
  }
  // Offsets into the pools are unsigned. N is an upper bound for the curvature entries too: N - 1
  // for arcs, one for a circle with its single vertex.
  if (vertices_.size() + shape.N > std::numeric_limits<unsigned>::max() ||
      curvatures_.size() + shape.N > std::numeric_limits<unsigned>::max())
    throw KelExpRange("", __LINE__, KELLIB_FILE);
  Slot& s = slots_[slot];
  s.Kind = shape.Kind;
  s.Live = true;
  s.FirstVertex = static_cast<unsigned>(vertices_.size());
  s.VertexCount = shape.N;
  s.FirstCurvature = static_cast<unsigned>(curvatures_.size());
  vertices_.insert(vertices_.end(), shape.V, shape.V + shape.N);
  if (shape.Curved()) curvatures_.insert(curvatures_.end(), shape.Curv, shape.Curv + shape.SegmentCount());
  // The radius takes the one entry at FirstCurvature, where ViewIn reads it back.
  if (shape.Kind == DrawingShapeKind::Circle) curvatures_.push_back(shape.Radius);
  // A reused slot still has its former FirstRun, and Pack counts RunCount up from 0.
  s.FirstRun = 0;
  s.RunCount = 0;
  return slot;
}

// The pool offsets are copied into the run, which stays correct because stored geometry never
// moves between packs: an update writes a new copy instead.
ShapeIndex::Run ShapeIndex::RunFor(const Slot& s, unsigned first, unsigned count,
                                   bool centre) noexcept {
  Run r;
  r.FirstVertex = s.FirstVertex;
  r.VertexCount = s.VertexCount;
  r.FirstCurvature = s.FirstCurvature;
  r.Kind = s.Kind;
  r.First = first;
  r.Count = static_cast<unsigned char>(count);
  r.Centre = centre;
  r.Live = true;
  r.Loose = false;
  return r;
}

// Appends the slot's runs and files them in the dynamic tree.
void ShapeIndex::FileRuns(std::uint64_t id, unsigned slot) {
  const Slot s = slots_[slot];
  if (runs_.size() >= std::numeric_limits<unsigned>::max() - s.VertexCount - 1)
    throw KelExpRange("", __LINE__, KELLIB_FILE);
  const unsigned firstRun = static_cast<unsigned>(runs_.size());
  // The view points into the pools, so nothing in the loop below may append to vertices_ or
  // curvatures_.
  const ShapeView view = ViewOf(s);
  detail::ForEachRun(view, [&](unsigned first, unsigned count, bool centre) {
    const PlanBox box = centre ? detail::CentreBox(view, first) : detail::RunBox(view, first, count);
    Run r = RunFor(s, first, count, centre);
    r.Loose = !FiniteBox(box);
    const unsigned index = static_cast<unsigned>(runs_.size());
    runs_.push_back(r);
    runIds_.push_back(id);
    MarkCentre(index, centre);
    // Stored for a loose run as well: BoxOf finds a box by run - treeRuns_, so a skipped entry
    // would shift all later ones.
    extraBoxes_.push_back(box);
    if (r.Loose)
      loose_.push_back(index);
    else
      dynamic_.Insert(index, box);
  });
  const unsigned filed = static_cast<unsigned>(runs_.size()) - firstRun;
  Slot& t = slots_[slot];
  t.RunCount = filed;
  t.FirstRun = firstRun;
  // Several runs need a list. With runs 100 to 102 and 40 entries already in runList_, FirstRun
  // becomes 40 and entries 40 to 42 hold 100, 101, 102. A single run keeps its own number in
  // FirstRun, as RunOf expects.
  if (filed > 1) {
    t.FirstRun = static_cast<unsigned>(runList_.size());
    for (unsigned k = 0; k < filed; ++k) runList_.push_back(firstRun + k);
  }
  liveRuns_ += filed;
}

// Takes the slot's runs out of whatever holds them and marks them dead. Their records stay in
// runs_, since removing them would renumber the rest.
void ShapeIndex::Unfile(unsigned slot) {
  Slot& s = slots_[slot];
  for (unsigned j = 0; j < s.RunCount; ++j) {
    const unsigned k = RunOf(s, j);
    Run& r = runs_[k];
    r.Live = false;
    // Tested first because a loose run also has a number from treeRuns_ on, yet was never put into
    // the dynamic tree.
    if (r.Loose)
      loose_.erase(std::find(loose_.begin(), loose_.end(), k));
    else if (k >= treeRuns_)
      dynamic_.Remove(k);
    else
      packed_.Hide(k);
  }
  liveRuns_ -= s.RunCount;
  // A polyline of 17 vertices in 2 runs adds 19 here; MaybeRepack weighs the sum.
  deadStorage_ += s.RunCount + s.VertexCount;
  s.Live = false;
  // Cleared last, as RunOf needs the count to tell a run number from a list position.
  s.RunCount = 0;
}

// Works in two stages: boxes are computed in the callers' order and given to the tree, then
// geometry and runs are written in the order the tree returns.
template <class ShapeAt>
void ShapeIndex::Pack(std::size_t n, const ShapeAt& shapeAt) {
  Clear();
  if (n >= NoSlot) throw KelExpRange("", __LINE__, KELLIB_FILE);
  // Every run's box and what it holds, in the callers' order.
  struct Pending {
    unsigned Shape;
    unsigned First;
    unsigned char Count;
    bool Centre;
  };
  std::size_t nv = 0, nc = 0, nr = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const ShapeView v = shapeAt(i).second;
    nv += v.N;
    // At most: the runs of segments and a centre for each curved one.
    const std::size_t segments = v.SegmentCount();
    // A polyarc of 20 segments counts (20 + 7) / 8 = 3 runs and 20 centres, 23 in all; a point or
    // a circle counts 1.
    nr += segments == 0 ? 1 : (segments + RunLength - 1) / RunLength + (v.Curved() ? segments : 0);
    nc += v.Curved() ? v.SegmentCount() : (v.Kind == DrawingShapeKind::Circle ? 1 : 0);
  }
  if (nr >= NoSlot || nv >= NoSlot || nc >= NoSlot) throw KelExpRange("", __LINE__, KELLIB_FILE);
  // Parallel arrays: one index names a box and the run it belongs to, and the tree's order refers
  // to both.
  std::vector<PlanBox> boxes;
  std::vector<Pending> pending;
  boxes.reserve(nr);
  pending.reserve(nr);
  detail::AdviseLarge(boxes);
  detail::AdviseLarge(pending);
  for (unsigned i = 0; i < n; ++i) {
    const ShapeView v = shapeAt(i).second;
    detail::ForEachRun(v, [&](unsigned first, unsigned count, bool centre) {
      boxes.push_back(centre ? detail::CentreBox(v, first) : detail::RunBox(v, first, count));
      pending.push_back({i, first, static_cast<unsigned char>(count), centre});
    });
  }
  packed_.Build(boxes, PackedRTree::Packing::Tiles);
  // The runs in the tree's order (the loose ones after them), and the
  // shapes in the order their first runs come: a query reads runs and
  // vertices one after the other, as it reads the tree.
  const std::vector<unsigned> order = packed_.Renumber();
  // From here on order[k] is the index in pending of the run now numbered k, and treeRuns_ is the
  // first k the tree did not file.
  treeRuns_ = static_cast<unsigned>(packed_.Filed());
  // NoSlot marks a shape whose geometry has not been stored yet.
  std::vector<unsigned> slotOf(n, NoSlot);
  slots_.reserve(n);
  vertices_.reserve(nv);
  curvatures_.reserve(nc);
  runs_.reserve(order.size());
  runIds_.reserve(order.size());
  detail::AdviseLarge(slots_);
  detail::AdviseLarge(vertices_);
  detail::AdviseLarge(curvatures_);
  detail::AdviseLarge(runs_);
  detail::AdviseLarge(runIds_);
  centreBits_.assign(order.size() / 64 + 1, 0);
  extraBoxes_.reserve(order.size() - treeRuns_);
  std::size_t listed = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    // The shapes are read in a scattered order: fetch ahead in three steps
    // (the run, its shape's entry, the vertices), each from what the one
    // before brought in, so that no step waits for memory.
    if (k + 48 < order.size()) __builtin_prefetch(&pending[order[k + 48]]);
    // The bound matters because order[k + 24] and its pending record are really read here, not
    // just prefetched. That record was requested 24 rounds earlier by the line above.
    if (k + 24 < order.size()) {
      const unsigned ahead = pending[order[k + 24]].Shape;
      shapeAt.Prefetch(ahead);
      __builtin_prefetch(&slotOf[ahead]);
    }
    if (k + 8 < order.size()) __builtin_prefetch(shapeAt(pending[order[k + 8]].Shape).second.V);
    const Pending& p = pending[order[k]];
    unsigned& slot = slotOf[p.Shape];
    const auto [id, view] = shapeAt(p.Shape);
    // The first run to come up stores the shape, which is what puts the vertices in the tree's
    // order.
    if (slot == NoSlot) slot = Store(view);
    Slot& s = slots_[slot];
    runs_.push_back(RunFor(s, p.First, p.Count, p.Centre));
    MarkCentre(k, p.Centre);
    runIds_.push_back(id);
    // Counts the entries runList_ will need: a second run adds 2, for itself and the first, and
    // each later one adds 1. Three runs give 3, a single run gives 0.
    if (s.RunCount++ == 0)
      s.FirstRun = static_cast<unsigned>(k);
    else if (s.RunCount == 2)
      listed += 2;
    else
      ++listed;
    // Runs past the tree's share come in ascending k, so each box lands at k - treeRuns_.
    if (k >= treeRuns_) {
      runs_.back().Loose = true;
      loose_.push_back(static_cast<unsigned>(k));
      extraBoxes_.push_back(boxes[order[k]]);
    }
  }
  // Shapes without vertices file no run.
  for (unsigned i = 0; i < n; ++i)
    if (slotOf[i] == NoSlot) slotOf[i] = Store(shapeAt(i).second);
  // The run lists of the shapes with more than one run, in run order.
  if (listed > 0) {
    // Gives each such shape a stretch of the list, then fills the stretches in one pass. Run
    // counts 3, 1, 2 give starts 0 and 3 for the first and third shape, while the second keeps its
    // run number in FirstRun.
    runList_.resize(listed);
    std::vector<unsigned> next(slots_.size());
    unsigned start = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      Slot& s = slots_[i];
      if (s.RunCount < 2) continue;
      s.FirstRun = start;
      next[i] = start;
      start += s.RunCount;
    }
    for (unsigned k = 0; k < order.size(); ++k) {
      const unsigned slot = slotOf[pending[order[k]].Shape];
      if (slots_[slot].RunCount > 1) runList_[next[slot]++] = k;
    }
  }
  liveRuns_ = runs_.size();
  // The id list in the callers' order, which is ascending for most; sorted
  // only when it is not.
  count_ = n;
  // The comparison is strict, so equal neighbours such as 3, 7, 7 also take the sorting branch.
  bool ascending = true;
  for (std::size_t i = 1; i < n && ascending; ++i)
    ascending = shapeAt(i - 1).first < shapeAt(i).first;
  sortedIds_.reserve(n);
  sortedSlots_.reserve(n);
  detail::AdviseLarge(sortedIds_);
  detail::AdviseLarge(sortedSlots_);
  if (ascending) {
    for (unsigned i = 0; i < n; ++i) {
      sortedIds_.push_back(shapeAt(i).first);
      sortedSlots_.push_back(slotOf[i]);
    }
  } else {
    std::vector<std::pair<std::uint64_t, unsigned>> byId(n);
    for (unsigned i = 0; i < n; ++i) byId[i] = {shapeAt(i).first, slotOf[i]};
    std::sort(byId.begin(), byId.end());
    for (const auto& [id, slot] : byId) {
      sortedIds_.push_back(id);
      sortedSlots_.push_back(slot);
    }
  }
  // Equal ids are adjacent after the sort. The check comes this late because the list is only now
  // in order, so everything already stored has to be cleared.
  if (std::adjacent_find(sortedIds_.begin(), sortedIds_.end()) != sortedIds_.end()) {
    Clear();
    throw KelExpRange("", __LINE__, KELLIB_FILE);
  }
}

// Packs every live shape afresh: pools compacted, runs renumbered, one
// packed tree, an empty dynamic tree.
void ShapeIndex::Repack() {
  // Moved out because Pack begins with Clear: the views it reads must point to storage that
  // outlasts the call.
  const std::vector<Slot> oldSlots = std::move(slots_);
  const std::vector<Point3d> oldVertices = std::move(vertices_);
  const std::vector<double> oldCurvatures = std::move(curvatures_);
  std::vector<std::pair<std::uint64_t, unsigned>> live;
  live.reserve(count_);
  // Entries removed or replaced since the last pack need no other test: a removed id has NoSlot,
  // an updated one its new slot.
  for (std::size_t i = 0; i < sortedIds_.size(); ++i)
    if (sortedSlots_[i] != NoSlot) live.emplace_back(sortedIds_[i], sortedSlots_[i]);
  const std::size_t before = live.size();
  for (const auto& entry : idAdded_) live.push_back(entry);
  // The packed part is already ascending and the map's part is in no order, so only the latter is
  // sorted before the merge. Pack then finds ascending ids and skips its own sort. No id is in
  // both parts, as Insert refuses one that is present.
  std::sort(live.begin() + static_cast<std::ptrdiff_t>(before), live.end());
  std::inplace_merge(live.begin(), live.begin() + static_cast<std::ptrdiff_t>(before), live.end());
  struct LiveAt {
    const std::vector<std::pair<std::uint64_t, unsigned>>& live;
    const std::vector<Slot>& slots;
    const std::vector<Point3d>& vertices;
    const std::vector<double>& curvatures;
    std::pair<std::uint64_t, ShapeView> operator()(std::size_t i) const noexcept {
      const Slot& s = slots[live[i].second];
      return {live[i].first, ViewIn(vertices, curvatures, s.Kind, s.FirstVertex, s.VertexCount,
                                    s.FirstCurvature)};
    }
    void Prefetch(std::size_t i) const noexcept { __builtin_prefetch(&slots[live[i].second]); }
  };
  Pack(live.size(), LiveAt{live, oldSlots, oldVertices, oldCurvatures});
}

void ShapeIndex::MaybeRepack() {
  // The dynamic tree and the dead entries stay below an eighth of what is
  // live: each repack (O(n log n)) follows n / 8 changes.
  const std::size_t limit = std::max<std::size_t>(1024, liveRuns_ / 8);
  // Each test catches what the others miss: updates of packed ids grow the dynamic tree but not
  // idAdded_, repeated insert and remove leaves only dead storage, and shapes with loose runs or
  // none count in idAdded_ alone.
  if (dynamic_.Size() > limit || deadStorage_ > std::max<std::size_t>(4096, vertices_.size() / 2) ||
      idAdded_.size() > std::max<std::size_t>(1024, count_ / 8))
    Repack();
}

void ShapeIndex::Build(const std::vector<std::pair<std::uint64_t, DrawingShape>>& shapes) {
  // Read in place: a list of views would be one more pass and allocation.
  struct ShapesAt {
    const std::vector<std::pair<std::uint64_t, DrawingShape>>& shapes;
    std::pair<std::uint64_t, ShapeView> operator()(std::size_t i) const noexcept {
      return {shapes[i].first, shapes[i].second.View()};
    }
    void Prefetch(std::size_t i) const noexcept { __builtin_prefetch(&shapes[i]); }
  };
  Pack(shapes.size(), ShapesAt{shapes});
}

// A new id goes to the map even if the packed list still has a NoSlot entry for it, so that list
// keeps its order.
bool ShapeIndex::Insert(std::uint64_t id, const DrawingShape& shape) {
  if (FindSlot(id) != nullptr) return false;
  const unsigned slot = Store(shape.View());
  idAdded_[id] = slot;
  ++count_;
  FileRuns(id, slot);
  MaybeRepack();
  return true;
}

bool ShapeIndex::Remove(std::uint64_t id) {
  unsigned* found = FindSlot(id);
  if (found == nullptr) return false;
  // Copied first, because the entry is overwritten next and, for an added id, erased.
  const unsigned slot = *found;
  *found = NoSlot;
  // Does nothing for an id of the last pack, whose NoSlot entry is what marks it removed.
  idAdded_.erase(id);
  --count_;
  // The slot must still describe its runs here; it is offered for reuse only afterwards.
  Unfile(slot);
  freeSlots_.push_back(slot);
  MaybeRepack();
  return true;
}

bool ShapeIndex::Update(std::uint64_t id, const DrawingShape& shape) {
  if (FindSlot(id) == nullptr) return false;
  // Stored before the old shape is touched, so it gets a different slot, and a range error raised
  // in Store leaves the old shape filed.
  const unsigned slot = Store(shape.View());
  unsigned* found = FindSlot(id);
  const unsigned old = *found;
  *found = slot;
  // The id stays where it was listed and count_ does not change; only the runs are exchanged, the
  // new ones going to the dynamic tree or the loose list.
  Unfile(old);
  freeSlots_.push_back(old);
  FileRuns(id, slot);
  MaybeRepack();
  return true;
}

bool ShapeIndex::Get(std::uint64_t id, DrawingShape& shape) const {
  const unsigned* found = FindSlot(id);
  if (found == nullptr) return false;
  // The view points into the pools; building a DrawingShape from it copies the geometry, so the
  // result outlives later edits.
  shape = DrawingShape(ViewOf(slots_[*found]));
  return true;
}

std::vector<std::uint64_t> ShapeIndex::Ids() const {
  std::vector<std::uint64_t> ids;
  ids.reserve(count_);
  for (std::size_t i = 0; i < sortedIds_.size(); ++i)
    if (sortedSlots_[i] != NoSlot) ids.push_back(sortedIds_[i]);
  for (const auto& [id, slot] : idAdded_) ids.push_back(id);
  // Needed because the map yields the added ids in no particular order.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Walks all slots and all packed runs, so its cost grows with the index.
ShapeIndexStats ShapeIndex::Stats() const noexcept {
  ShapeIndexStats st;
  st.Shapes = count_;
  for (const Slot& s : slots_)
    if (s.Live) st.Segments += ViewOf(s).SegmentCount();
  // Includes loose runs, which neither tree counts: 100 runs with 90 packed and 8 dynamic means 2
  // are loose.
  st.Runs = liveRuns_;
  st.DynamicRuns = dynamic_.Size();
  for (unsigned k = 0; k < treeRuns_; ++k)
    if (runs_[k].Live) ++st.PackedRuns;
  // The map of added ids: a node per id (id, slot, next pointer, the
  // cached hash) and a bucket pointer.
  const std::size_t mapBytes =
      sortedIds_.capacity() * sizeof(std::uint64_t) + sortedSlots_.capacity() * sizeof(unsigned) +
      idAdded_.size() * (sizeof(std::uint64_t) * 2 + sizeof(void*) * 2) +
      idAdded_.bucket_count() * sizeof(void*);
  // Uses capacities, not sizes, to count the memory held rather than the part in use.
  st.MemoryBytes = slots_.capacity() * sizeof(Slot) + freeSlots_.capacity() * sizeof(unsigned) +
                   vertices_.capacity() * sizeof(Point3d) +
                   curvatures_.capacity() * sizeof(double) + runs_.capacity() * sizeof(Run) +
                   runIds_.capacity() * sizeof(std::uint64_t) +
                   centreBits_.capacity() * sizeof(std::uint64_t) +
                   runList_.capacity() * sizeof(unsigned) +
                   extraBoxes_.capacity() * sizeof(PlanBox) + loose_.capacity() * sizeof(unsigned) +
                   mapBytes + packed_.MemoryBytes() + dynamic_.MemoryBytes();
  return st;
}

}  // namespace KelLib
