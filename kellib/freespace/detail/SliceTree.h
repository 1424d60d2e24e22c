#pragma once
// The storage of the free-space maps: a B+-tree of slice records.
//
// Leaves hold up to kLeafCap records in order, as three parallel arrays
// (positions, sizes, type keys), so that scans and block moves stay inside a
// few cache lines. Inner nodes keep, for each child, the number of records
// below it, the smallest and largest start and the largest end below it,
// and a summary of the largest
// size per type. The bounds are exact and kept up to date by every change;
// the type summaries are rebuilt on demand by the queries that read them,
// and a change only marks the path above it stale.
//
// A full leaf first passes records to a neighbour with room and splits only
// when both are full; a leaf that falls below a quarter borrows from or
// merges with a neighbour. Appending after the last record starts a new leaf
// and leaves the full one as it is, so a map filled in order has full leaves.
//
// Every node comes from ArrayAllocator. Changes that add records draw their
// nodes from a pool that Reserve() fills beforehand, so Replace() itself
// cannot fail: callers reserve, then change.
#include <kellib/datastruct/Array.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace KelLib::detail {

// One slice as the tree stores it; `key` stands for the slice's type.
template <class PosT, class KeyT>
struct SliceRecord {
  PosT size;
  PosT pos;
  KeyT key;
};

// The largest size per type of the records below a node. Up to kSlots types
// are listed by key; the sizes of the others are folded into maxOther, so
// the summary can only overstate: a type it rules out is really absent.
template <class PosT, class KeyT>
struct TypeSummary {
  static constexpr unsigned kSlots = 4;
  KeyT key[kSlots];
  PosT maxSize[kSlots];
  PosT maxOther;
  unsigned char n;
  bool hasOther;

  void Reset() noexcept {
    n = 0;
    hasOther = false;
  }
  void Other(PosT size) noexcept {
    if (!hasOther || maxOther < size) maxOther = size;
    hasOther = true;
  }
  void Add(KeyT k, PosT size) noexcept {
    for (unsigned t = 0; t < n; ++t) {
      if (key[t] == k) {
        if (maxSize[t] < size) maxSize[t] = size;
        return;
      }
    }
    if (n < kSlots) {
      key[n] = k;
      maxSize[n] = size;
      ++n;
      return;
    }
    Other(size);
  }
  void Merge(const TypeSummary& o) noexcept {
    for (unsigned t = 0; t < o.n; ++t) Add(o.key[t], o.maxSize[t]);
    if (o.hasOther) Other(o.maxOther);
  }
  // False only when no record of type k with size >= minSize is below.
  bool MayHold(KeyT k, PosT minSize) const noexcept {
    for (unsigned t = 0; t < n; ++t)
      if (key[t] == k && !(maxSize[t] < minSize)) return true;
    return hasOther && !(maxOther < minSize);
  }
};

template <class PosT, class KeyT>
class SliceTree {
 public:
  static constexpr unsigned kLeafCap = 64;
  static constexpr unsigned kInnerCap = 32;
  using Record = SliceRecord<PosT, KeyT>;
  using Types = TypeSummary<PosT, KeyT>;

  struct Inner;
  struct Node {
    Inner* parent;
    unsigned slot;   // index in the parent
    unsigned count;  // records (leaf) or children (inner)
  };
  struct Leaf : Node {
    Leaf* prev;
    Leaf* next;
    PosT pos[kLeafCap];
    PosT size[kLeafCap];
    KeyT key[kLeafCap];
  };
  struct Inner : Node {
    bool leaves;  // children are leaves
    Node* child[kInnerCap];
    unsigned sub[kInnerCap];  // records below each child
    PosT minPos[kInnerCap];
    PosT maxPos[kInnerCap];
    PosT maxEnd[kInnerCap];
    bool typesValid[kInnerCap];
    Types types[kInnerCap];
  };

  // A record's place: a leaf and an offset in it.
  struct Cursor {
    Leaf* leaf = nullptr;
    unsigned off = 0;
  };

  SliceTree() noexcept = default;
  SliceTree(const SliceTree&) = delete;
  SliceTree& operator=(const SliceTree&) = delete;
  SliceTree(SliceTree&& o) noexcept { Take(o); }
  SliceTree& operator=(SliceTree&& o) noexcept {
    if (this != &o) {
      Clear();
      DrainPool();
      Take(o);
    }
    return *this;
  }
  ~SliceTree() {
    Clear();
    DrainPool();
  }

  unsigned Size() const noexcept { return size_; }
  Leaf* FirstLeaf() const noexcept { return first_; }
  Leaf* LastLeaf() const noexcept { return last_; }
  const Inner* Root() const noexcept { return root_; }

  static PosT End(const Leaf* l, unsigned off) noexcept { return l->pos[off] + l->size[off]; }
  static Record Get(const Cursor& c) noexcept {
    return Record{c.leaf->size[c.off], c.leaf->pos[c.off], c.leaf->key[c.off]};
  }
  static void Next(Cursor& c) noexcept {
    if (++c.off == c.leaf->count) {
      c.leaf = c.leaf->next;
      c.off = 0;
    }
  }
  static void Prev(Cursor& c) noexcept {
    if (c.off == 0) {
      c.leaf = c.leaf->prev;
      c.off = c.leaf->count;
    }
    --c.off;
  }

  // The record at `index`; index == Size() gives the place just after the
  // last record (a null leaf for an empty tree).
  Cursor At(unsigned index) const noexcept {
    if (root_ == nullptr) return Cursor{};
    if (index >= size_) return Cursor{last_, last_->count};
    const Inner* n = root_;
    for (;;) {
      unsigned j = 0;
      while (index >= n->sub[j]) index -= n->sub[j++];
      if (n->leaves) return Cursor{static_cast<Leaf*>(n->child[j]), index};
      n = static_cast<const Inner*>(n->child[j]);
    }
  }

  unsigned IndexOf(const Cursor& c) const noexcept {
    if (c.leaf == nullptr) return size_;
    unsigned index = c.off;
    const Node* n = c.leaf;
    while (n->parent != nullptr) {
      for (unsigned j = 0; j < n->slot; ++j) index += n->parent->sub[j];
      n = n->parent;
    }
    return index;
  }

  // The first record, in order, for which `sliceTest(leaf, off)` holds,
  // visiting only children for which `nodeTest(inner, slot)` holds. The node
  // test must hold for every child that has a record passing the slice test.
  // With `ordered`, both tests are known to be false up to some child or
  // record and true from there on (as bounds and records of a map without
  // disorder are), and the first true one is found by binary search.
  template <bool ordered = false, class NodeTest, class SliceTest>
  bool Search(NodeTest&& nodeTest, SliceTest&& sliceTest, Cursor& out) const {
    return root_ != nullptr && SearchIn<ordered>(root_, nodeTest, sliceTest, out);
  }

  // As Search, the last such record.
  template <class NodeTest, class SliceTest>
  bool SearchLast(NodeTest&& nodeTest, SliceTest&& sliceTest, Cursor& out) const {
    return root_ != nullptr && SearchLastIn(root_, nodeTest, sliceTest, out);
  }

  // The type summary of child j of n, rebuilt if a change made it stale.
  static const Types& TypesOf(Inner* n, unsigned j) noexcept {
    if (!n->typesValid[j]) {
      Types& t = n->types[j];
      t.Reset();
      if (n->leaves) {
        const Leaf* l = static_cast<const Leaf*>(n->child[j]);
        for (unsigned k = 0; k < l->count; ++k) t.Add(l->key[k], l->size[k]);
      } else {
        Inner* c = static_cast<Inner*>(n->child[j]);
        for (unsigned k = 0; k < c->count; ++k) t.Merge(TypesOf(c, k));
      }
      n->typesValid[j] = true;
    }
    return n->types[j];
  }

  // True when Replace(at, ., removed, ., k) stays within one leaf (after
  // moving records to a sibling with room), which needs no new node.
  bool FitsInLeaf(Cursor at, unsigned removed, unsigned k) const noexcept {
    if (root_ == nullptr) return false;
    if (at.leaf == nullptr) at = Cursor{last_, last_->count};
    const unsigned n = at.leaf->count;
    if (removed > n - at.off || n - removed + k == 0) return false;
    return n - removed + k <= kLeafCap || SiblingRoom(at.leaf, at.off, removed, n - removed + k - kLeafCap) != 0;
  }

  // Makes sure that a Replace() adding up to `added` records needs no
  // storage. KelExpNoMem when a node cannot be had; the tree is unchanged.
  void Reserve(unsigned added) {
    if (added == 0) return;
    // Inserting at one place splits at most one leaf per kLeafCap / 2
    // records, and each split at most one node per level plus a new root.
    const unsigned leaves = (added + kLeafCap / 2 - 1) / (kLeafCap / 2);
    const unsigned inners = (height_ + 1) * leaves;
    while (poolLeaves_ < leaves) PoolLeaf(NewNode<Leaf>());
    while (poolInners_ < inners) PoolInner(NewNode<Inner>());
  }

  // Replaces the `removed` records from `index` on by the k records given;
  // `at` is the place of `index` (At(index)). Cannot fail once Reserve(k)
  // has succeeded.
  void Replace(Cursor at, unsigned index, unsigned removed, const Record* recs,
               unsigned k) noexcept {
    if (root_ != nullptr) {
      if (at.leaf == nullptr) at = Cursor{last_, last_->count};
      Leaf* l = at.leaf;
      unsigned off = at.off;
      if (FitsInLeaf(at, removed, k)) {
        // Within one leaf. The bounds only grow unless a removed record
        // held one of them, or records went to a sibling.
        const Inner* p = l->parent;
        bool lowered = false;
        if (l->count - removed + k > kLeafCap) {
          MoveToSibling(l, off, removed, l->count - removed + k - kLeafCap);
          lowered = true;
        }
        for (unsigned t = off; t < off + removed && !lowered; ++t)
          lowered = !(l->pos[t] < p->maxPos[l->slot]) || !(l->pos[t] > p->minPos[l->slot]) ||
                    !(End(l, t) < p->maxEnd[l->slot]);
        Shift(l, off + removed, off + k);
        for (unsigned t = 0; t < k; ++t) Put(l, off + t, recs[t]);
        AddSub(l, static_cast<int>(k) - static_cast<int>(removed));
        if (lowered || k == 0) {
          Refresh(l);
        } else {
          PosT mn = recs[0].pos, mp = recs[0].pos, me = recs[0].pos + recs[0].size;
          for (unsigned t = 1; t < k; ++t) {
            const PosT e = recs[t].pos + recs[t].size;
            mn = recs[t].pos < mn ? recs[t].pos : mn;
            mp = recs[t].pos > mp ? recs[t].pos : mp;
            me = e > me ? e : me;
          }
          RefreshGrown(l, mn, mp, me);
        }
        if (k < removed && l->count < kLeafMin) {  // only a leaf that shrank
          RebalanceLeaf(l);
          TrimPool();
        }
        return;
      }
    }
    Erase(index, removed);
    for (unsigned t = 0; t < k; ++t) InsertOne(index + t, recs[t]);
    TrimPool();
  }

  void Clear() noexcept {
    if (root_ != nullptr) FreeSubtree(root_);
    root_ = nullptr;
    first_ = last_ = nullptr;
    size_ = 0;
    height_ = 0;
  }

  // Records in order appended at the end, for building copies. The caller
  // reserves nothing: each node is requested as needed (KelExpNoMem leaves
  // the records appended so far).
  void Append(const Record& r) {
    Reserve(1);
    Replace(Cursor{}, size_, 0, &r, 1);
  }

  // Checks the links, counts and bounds of every node and the type
  // summaries marked valid; for tests. Empty string when all hold.
  const char* CheckStructure() const noexcept {
    if (root_ == nullptr)
      return size_ == 0 && first_ == nullptr && last_ == nullptr ? "" : "empty tree with records";
    if (root_->parent != nullptr) return "root has a parent";
    const Leaf* prevLeaf = nullptr;
    unsigned depth = 0;
    const char* err = CheckNode(root_, 1, depth, prevLeaf);
    if (*err != '\0') return err;
    if (depth != height_) return "height";
    if (prevLeaf != last_) return "last leaf";
    if (Count(root_) != size_) return "size";
    return "";
  }

  // Bytes of storage held, pool included.
  std::size_t Bytes() const noexcept {
    return (leafCount_ + poolLeaves_) * sizeof(Leaf) + (innerCount_ + poolInners_) * sizeof(Inner);
  }

 private:
  static constexpr unsigned kLeafMin = kLeafCap / 4;
  static constexpr unsigned kInnerMin = kInnerCap / 4;
  static constexpr unsigned kPoolKeep = 2;

  // Which sibling of l (in the same parent) can take `need` records that lie
  // outside the window [off, off + removed): 1 the next, -1 the previous,
  // 0 none.
  static int SiblingRoom(const Leaf* l, unsigned off, unsigned removed, unsigned need) noexcept {
    const Inner* p = l->parent;
    if (l->slot + 1 < p->count) {
      const Leaf* r = static_cast<const Leaf*>(p->child[l->slot + 1]);
      if (kLeafCap - r->count >= need && l->count - off - removed >= need) return 1;
    }
    if (l->slot > 0) {
      const Leaf* q = static_cast<const Leaf*>(p->child[l->slot - 1]);
      if (kLeafCap - q->count >= need && off >= need) return -1;
    }
    return 0;
  }
  // Moves at least `need` records of l to the sibling SiblingRoom names,
  // half of the sibling's spare room beyond that too, so that neither is
  // left full; `off` follows the records it pointed at.
  void MoveToSibling(Leaf* l, unsigned& off, unsigned removed, unsigned need) noexcept {
    Inner* p = l->parent;
    const int side = SiblingRoom(l, off, removed, need);
    if (side > 0) {
      Leaf* r = static_cast<Leaf*>(p->child[l->slot + 1]);
      const unsigned m = std::min(l->count - off - removed, need + (kLeafCap - r->count - need) / 2);
      Shift(r, 0, m);
      CopyRecords(l, l->count - m, r, 0, m);
      l->count -= m;
      p->sub[l->slot] -= m;
      p->sub[r->slot] += m;
      Refresh(r);
    } else {
      Leaf* q = static_cast<Leaf*>(p->child[l->slot - 1]);
      const unsigned m = std::min(off, need + (kLeafCap - q->count - need) / 2);
      CopyRecords(l, 0, q, q->count, m);
      q->count += m;
      Shift(l, m, 0);
      off -= m;
      p->sub[l->slot] -= m;
      p->sub[q->slot] += m;
      Refresh(q);
    }
  }

  template <class N>
  static N* NewNode() {
    void* block = ArrayAllocator::Allocate(sizeof(N), 0, sizeof(N));
    if (block == nullptr)
      ThrowArrayNoMem(false, static_cast<unsigned>(sizeof(N)), 1, 0, __LINE__, KELLIB_FILE);
    return ::new (block) N;
  }
  template <class N>
  static void FreeNode(N* n) noexcept {
    ArrayAllocator::Free(n, sizeof(N), sizeof(N));
  }

  void PoolLeaf(Leaf* l) noexcept {
    l->next = poolLeaf_;
    poolLeaf_ = l;
    ++poolLeaves_;
  }
  void PoolInner(Inner* n) noexcept {
    n->parent = poolInner_;
    poolInner_ = n;
    ++poolInners_;
  }
  Leaf* TakeLeaf() noexcept {
    Leaf* l = poolLeaf_;
    poolLeaf_ = l->next;
    --poolLeaves_;
    ++leafCount_;
    l->count = 0;
    l->prev = l->next = nullptr;
    l->parent = nullptr;
    l->slot = 0;
    return l;
  }
  Inner* TakeInner(bool leaves) noexcept {
    Inner* n = poolInner_;
    poolInner_ = n->parent;
    --poolInners_;
    ++innerCount_;
    n->count = 0;
    n->parent = nullptr;
    n->slot = 0;
    n->leaves = leaves;
    return n;
  }
  void ReleaseLeaf(Leaf* l) noexcept {
    --leafCount_;
    PoolLeaf(l);
  }
  void ReleaseInner(Inner* n) noexcept {
    --innerCount_;
    PoolInner(n);
  }
  void TrimPool() noexcept {
    while (poolLeaves_ > kPoolKeep) {
      Leaf* l = poolLeaf_;
      poolLeaf_ = l->next;
      --poolLeaves_;
      FreeNode(l);
    }
    while (poolInners_ > kPoolKeep + height_) {
      Inner* n = poolInner_;
      poolInner_ = n->parent;
      --poolInners_;
      FreeNode(n);
    }
  }
  void DrainPool() noexcept {
    while (poolLeaf_ != nullptr) {
      Leaf* l = poolLeaf_;
      poolLeaf_ = l->next;
      FreeNode(l);
    }
    while (poolInner_ != nullptr) {
      Inner* n = poolInner_;
      poolInner_ = n->parent;
      FreeNode(n);
    }
    poolLeaves_ = poolInners_ = 0;
  }
  void FreeSubtree(Inner* n) noexcept {
    for (unsigned j = 0; j < n->count; ++j) {
      if (n->leaves)
        FreeNode(static_cast<Leaf*>(n->child[j]));
      else
        FreeSubtree(static_cast<Inner*>(n->child[j]));
    }
    FreeNode(n);
    leafCount_ = innerCount_ = 0;
  }
  void Take(SliceTree& o) noexcept {
    root_ = o.root_;
    first_ = o.first_;
    last_ = o.last_;
    size_ = o.size_;
    height_ = o.height_;
    leafCount_ = o.leafCount_;
    innerCount_ = o.innerCount_;
    poolLeaf_ = o.poolLeaf_;
    poolInner_ = o.poolInner_;
    poolLeaves_ = o.poolLeaves_;
    poolInners_ = o.poolInners_;
    o.root_ = nullptr;
    o.first_ = o.last_ = nullptr;
    o.size_ = o.height_ = 0;
    o.leafCount_ = o.innerCount_ = 0;
    o.poolLeaf_ = nullptr;
    o.poolInner_ = nullptr;
    o.poolLeaves_ = o.poolInners_ = 0;
  }

  template <bool ordered, class NodeTest, class SliceTest>
  static bool SearchIn(Inner* n, NodeTest& nodeTest, SliceTest& sliceTest, Cursor& out) {
    unsigned j = 0;
    if constexpr (ordered) j = FirstTrue(n->count, [&](unsigned m) { return nodeTest(n, m); });
    for (; j < n->count; ++j) {
      if (!nodeTest(n, j)) continue;
      if (n->leaves) {
        Leaf* l = static_cast<Leaf*>(n->child[j]);
        const Leaf* cl = l;
        unsigned k = 0;
        if constexpr (ordered) k = FirstTrue(l->count, [&](unsigned m) { return sliceTest(cl, m); });
        for (; k < l->count; ++k) {
          if (sliceTest(cl, k)) {
            out = Cursor{l, k};
            return true;
          }
        }
      } else if (SearchIn<ordered>(static_cast<Inner*>(n->child[j]), nodeTest, sliceTest, out)) {
        return true;
      }
    }
    return false;
  }
  template <class NodeTest, class SliceTest>
  static bool SearchLastIn(Inner* n, NodeTest& nodeTest, SliceTest& sliceTest, Cursor& out) {
    for (unsigned j = n->count; j-- > 0;) {
      if (!nodeTest(n, j)) continue;
      if (n->leaves) {
        Leaf* l = static_cast<Leaf*>(n->child[j]);
        for (unsigned k = l->count; k-- > 0;) {
          if (sliceTest(static_cast<const Leaf*>(l), k)) {
            out = Cursor{l, k};
            return true;
          }
        }
      } else if (SearchLastIn(static_cast<Inner*>(n->child[j]), nodeTest, sliceTest, out)) {
        return true;
      }
    }
    return false;
  }
  // The first m below count for which test(m) holds, when it is false up to
  // some m and true from there.
  template <class Test>
  static unsigned FirstTrue(unsigned count, Test&& test) {
    unsigned lo = 0, hi = count;
    while (lo < hi) {
      const unsigned mid = lo + (hi - lo) / 2;
      if (test(mid))
        hi = mid;
      else
        lo = mid + 1;
    }
    return lo;
  }

  static const char* CheckNode(const Inner* n, unsigned level, unsigned& depth,
                               const Leaf*& prevLeaf) noexcept {
    if (n->count == 0 || n->count > kInnerCap) return "inner count";
    for (unsigned j = 0; j < n->count; ++j) {
      const Node* c = n->child[j];
      if (c->parent != n || c->slot != j) return "parent or slot";
      PosT mn, mp, me;
      if (n->leaves) {
        const Leaf* l = static_cast<const Leaf*>(c);
        if (l->count == 0 || l->count > kLeafCap) return "leaf count";
        if (l->prev != prevLeaf) return "leaf links";
        if (prevLeaf != nullptr && prevLeaf->next != l) return "leaf links";
        prevLeaf = l;
        if (n->sub[j] != l->count) return "leaf sub";
        if (depth == 0) depth = level;
        if (depth != level) return "leaves at different depths";
      } else {
        const Inner* ci = static_cast<const Inner*>(c);
        const char* err = CheckNode(ci, level + 1, depth, prevLeaf);
        if (*err != '\0') return err;
        if (n->sub[j] != Count(ci)) return "inner sub";
      }
      Bounds(c, n->leaves, mn, mp, me);
      if (!(mn == n->minPos[j]) || !(mp == n->maxPos[j]) || !(me == n->maxEnd[j]))
        return "bounds";
      if (n->typesValid[j]) {
        Types t;
        t.Reset();
        CollectTypes(c, n->leaves, t);
        for (unsigned k = 0; k < t.n; ++k)
          if (!n->types[j].MayHold(t.key[k], t.maxSize[k])) return "type summary";
      }
    }
    return "";
  }
  static void CollectTypes(const Node* c, bool isLeaf, Types& t) noexcept {
    if (isLeaf) {
      const Leaf* l = static_cast<const Leaf*>(c);
      for (unsigned k = 0; k < l->count; ++k) t.Add(l->key[k], l->size[k]);
    } else {
      const Inner* n = static_cast<const Inner*>(c);
      for (unsigned k = 0; k < n->count; ++k) CollectTypes(n->child[k], n->leaves, t);
    }
  }

  static void Put(Leaf* l, unsigned off, const Record& r) noexcept {
    l->pos[off] = r.pos;
    l->size[off] = r.size;
    l->key[off] = r.key;
  }
  // Moves the records [from, count) of l to start at `to`, adjusting count.
  static void Shift(Leaf* l, unsigned from, unsigned to) noexcept {
    const unsigned n = l->count - from;
    if (from != to && n > 0) {
      std::memmove(l->pos + to, l->pos + from, n * sizeof(PosT));
      std::memmove(l->size + to, l->size + from, n * sizeof(PosT));
      std::memmove(l->key + to, l->key + from, n * sizeof(KeyT));
    }
    l->count = to + n;
  }
  // Copies n records of `from` starting at fo into `to` at to_off (no overlap).
  static void CopyRecords(const Leaf* from, unsigned fo, Leaf* to, unsigned to_off,
                          unsigned n) noexcept {
    std::memcpy(to->pos + to_off, from->pos + fo, n * sizeof(PosT));
    std::memcpy(to->size + to_off, from->size + fo, n * sizeof(PosT));
    std::memcpy(to->key + to_off, from->key + fo, n * sizeof(KeyT));
  }

  void AddSub(Node* n, int delta) noexcept {
    size_ = static_cast<unsigned>(static_cast<int>(size_) + delta);
    for (; n->parent != nullptr; n = n->parent) {
      unsigned& s = n->parent->sub[n->slot];
      s = static_cast<unsigned>(static_cast<int>(s) + delta);
    }
  }

  // The smallest and largest start and the largest end below n.
  static void Bounds(const Node* n, bool isLeaf, PosT& mn, PosT& mp, PosT& me) noexcept {
    if (isLeaf) {
      const Leaf* l = static_cast<const Leaf*>(n);
      mn = mp = l->pos[0];
      me = End(l, 0);
      for (unsigned k = 1; k < l->count; ++k) {
        const PosT e = End(l, k);
        mn = l->pos[k] < mn ? l->pos[k] : mn;
        mp = l->pos[k] > mp ? l->pos[k] : mp;
        me = e > me ? e : me;
      }
    } else {
      const Inner* c = static_cast<const Inner*>(n);
      mn = c->minPos[0];
      mp = c->maxPos[0];
      me = c->maxEnd[0];
      for (unsigned k = 1; k < c->count; ++k) {
        mn = c->minPos[k] < mn ? c->minPos[k] : mn;
        mp = c->maxPos[k] > mp ? c->maxPos[k] : mp;
        me = c->maxEnd[k] > me ? c->maxEnd[k] : me;
      }
    }
  }

  // Recomputes the bounds of n (whose records changed) into its parent's
  // slot, marks the type summaries on the path stale, and goes on up while
  // anything changes. A slot that is stale already has stale ancestors.
  static void Refresh(Node* n) noexcept {
    bool first = true;
    while (n->parent != nullptr) {
      Inner* p = n->parent;
      const unsigned j = n->slot;
      PosT mn, mp, me;
      Bounds(n, p->leaves, mn, mp, me);
      const bool same = Identical(p->minPos[j], mn) && Identical(p->maxPos[j], mp) &&
                        Identical(p->maxEnd[j], me);
      if (!first && same && !p->typesValid[j]) return;
      p->minPos[j] = mn;
      p->maxPos[j] = mp;
      p->maxEnd[j] = me;
      p->typesValid[j] = false;
      n = p;
      first = false;
    }
  }
  // As Refresh, when n's bounds can only have widened, to take in mn, mp
  // and me.
  static void RefreshGrown(Node* n, PosT mn, PosT mp, PosT me) noexcept {
    while (n->parent != nullptr) {
      Inner* p = n->parent;
      const unsigned j = n->slot;
      const PosT nn = mn < p->minPos[j] ? mn : p->minPos[j];
      const PosT np = mp > p->maxPos[j] ? mp : p->maxPos[j];
      const PosT ne = me > p->maxEnd[j] ? me : p->maxEnd[j];
      const bool same = Identical(p->minPos[j], nn) && Identical(p->maxPos[j], np) &&
                        Identical(p->maxEnd[j], ne);
      if (same && !p->typesValid[j]) return;
      p->minPos[j] = nn;
      p->maxPos[j] = np;
      p->maxEnd[j] = ne;
      p->typesValid[j] = false;
      mn = nn;
      mp = np;
      me = ne;
      n = p;
    }
  }
  static bool Identical(PosT a, PosT b) noexcept {
    return std::memcmp(&a, &b, sizeof(PosT)) == 0;
  }

  // Puts child c into slot j of p, shifting later children up.
  static void InsertChild(Inner* p, unsigned j, Node* c, unsigned sub) noexcept {
    for (unsigned k = p->count; k > j; --k) MoveSlot(p, k - 1, p, k);
    p->child[j] = c;
    p->sub[j] = sub;
    p->typesValid[j] = false;
    Bounds(c, p->leaves, p->minPos[j], p->maxPos[j], p->maxEnd[j]);
    c->parent = p;
    c->slot = j;
    ++p->count;
  }
  static void RemoveChild(Inner* p, unsigned j) noexcept {
    for (unsigned k = j + 1; k < p->count; ++k) MoveSlot(p, k, p, k - 1);
    --p->count;
  }
  static void MoveSlot(Inner* from, unsigned fj, Inner* to, unsigned tj) noexcept {
    to->child[tj] = from->child[fj];
    to->sub[tj] = from->sub[fj];
    to->minPos[tj] = from->minPos[fj];
    to->maxPos[tj] = from->maxPos[fj];
    to->maxEnd[tj] = from->maxEnd[fj];
    to->typesValid[tj] = from->typesValid[fj];
    if (from->typesValid[fj]) to->types[tj] = from->types[fj];
    to->child[tj]->parent = to;
    to->child[tj]->slot = tj;
  }
  static unsigned Count(const Inner* n) noexcept {
    unsigned s = 0;
    for (unsigned k = 0; k < n->count; ++k) s += n->sub[k];
    return s;
  }

  // c holds `sub` records moved out of `after`, still counted in after's
  // slot above: c becomes after's next sibling, splitting full inner nodes
  // (and growing a new root) on the way up.
  void SplitOff(Node* after, Node* c, unsigned sub) noexcept {
    Inner* p = after->parent;
    if (p == nullptr) {
      Inner* r = TakeInner(false);
      InsertChild(r, 0, after, size_);
      root_ = r;
      ++height_;
      p = r;
    }
    p->sub[after->slot] -= sub;
    const unsigned j = after->slot + 1;
    if (p->count < kInnerCap) {
      InsertChild(p, j, c, sub);
    } else {
      // Appending at the right end keeps p full; otherwise p is halved.
      Inner* q = TakeInner(p->leaves);
      const unsigned keep = j == p->count ? p->count : p->count / 2;
      for (unsigned k = keep; k < p->count; ++k) MoveSlot(p, k, q, k - keep);
      q->count = p->count - keep;
      p->count = keep;
      if (j < keep || (j == keep && keep < kInnerCap))
        InsertChild(p, j, c, sub);
      else
        InsertChild(q, j - keep, c, sub);
      SplitOff(p, q, Count(q));
    }
    Refresh(after);
    Refresh(c);
  }

  void InsertOne(unsigned index, const Record& r) noexcept {
    if (root_ == nullptr) {
      root_ = TakeInner(true);
      height_ = 1;
      Leaf* l = TakeLeaf();
      first_ = last_ = l;
      l->count = 1;
      Put(l, 0, r);
      InsertChild(root_, 0, l, 1);
      size_ = 1;
      Refresh(l);
      return;
    }
    Cursor c = At(index);
    Leaf* l = c.leaf;
    if (l->count < kLeafCap) {
      Shift(l, c.off, c.off + 1);
      Put(l, c.off, r);
      AddSub(l, 1);
      Refresh(l);
      return;
    }
    Leaf* m = TakeLeaf();
    // Appending after the last record starts an empty leaf, so that a map
    // filled in order keeps full leaves.
    const unsigned keep = (c.off == l->count && l->next == nullptr) ? l->count : l->count / 2;
    CopyRecords(l, keep, m, 0, l->count - keep);
    m->count = l->count - keep;
    l->count = keep;
    m->next = l->next;
    m->prev = l;
    if (l->next != nullptr)
      l->next->prev = m;
    else
      last_ = m;
    l->next = m;
    const unsigned moved = m->count;
    Leaf* target = c.off > keep || keep == kLeafCap ? m : l;
    const unsigned off = target == m ? c.off - keep : c.off;
    Shift(target, off, off + 1);
    Put(target, off, r);
    // The moved records are still counted in l's slot: hand them over.
    SplitOff(l, m, moved);
    AddSub(target, 1);
    Refresh(target);
  }

  void Erase(unsigned index, unsigned n) noexcept {
    while (n > 0) {
      Cursor c = At(index);
      Leaf* l = c.leaf;
      const unsigned m = std::min(n, l->count - c.off);
      Shift(l, c.off + m, c.off);
      AddSub(l, -static_cast<int>(m));
      n -= m;
      if (l->count == 0) {
        RemoveLeaf(l);
      } else {
        Refresh(l);
        if (l->count < kLeafMin) RebalanceLeaf(l);
      }
    }
  }

  void Unlink(Leaf* l) noexcept {
    if (l->prev != nullptr)
      l->prev->next = l->next;
    else
      first_ = l->next;
    if (l->next != nullptr)
      l->next->prev = l->prev;
    else
      last_ = l->prev;
  }

  void RemoveLeaf(Leaf* l) noexcept {
    Inner* p = l->parent;
    Unlink(l);
    RemoveChild(p, l->slot);
    ReleaseLeaf(l);
    AfterRemoval(p);
  }

  // p lost a child: refresh its bounds and repair an underfull node.
  void AfterRemoval(Inner* p) noexcept {
    if (p->parent == nullptr) {
      CollapseRoot();
      return;
    }
    if (p->count == 0) {
      Inner* g = p->parent;
      RemoveChild(g, p->slot);
      ReleaseInner(p);
      AfterRemoval(g);
      return;
    }
    Refresh(p);
    if (p->count < kInnerMin) RebalanceInner(p);
  }

  void CollapseRoot() noexcept {
    while (root_ != nullptr) {
      if (root_->count == 0) {
        ReleaseInner(root_);
        root_ = nullptr;
        first_ = last_ = nullptr;
        height_ = 0;
        size_ = 0;
        return;
      }
      if (root_->count == 1 && !root_->leaves) {
        Inner* c = static_cast<Inner*>(root_->child[0]);
        ReleaseInner(root_);
        c->parent = nullptr;
        c->slot = 0;
        root_ = c;
        --height_;
        continue;
      }
      return;
    }
  }

  void RebalanceLeaf(Leaf* l) noexcept {
    Inner* p = l->parent;
    if (p->count < 2) return;
    const bool withRight = l->slot + 1 < p->count;
    Leaf* a = withRight ? l : static_cast<Leaf*>(p->child[l->slot - 1]);
    Leaf* b = withRight ? static_cast<Leaf*>(p->child[l->slot + 1]) : l;
    const unsigned total = a->count + b->count;
    if (total <= kLeafCap * 3 / 4) {
      CopyRecords(b, 0, a, a->count, b->count);
      p->sub[a->slot] += b->count;
      a->count = total;
      Unlink(b);
      RemoveChild(p, b->slot);
      ReleaseLeaf(b);
      Refresh(a);
      AfterRemoval(p);
      return;
    }
    const unsigned want = total / 2;
    if (a->count < want) {  // b gives its front to a
      const unsigned m = want - a->count;
      CopyRecords(b, 0, a, a->count, m);
      a->count = want;
      Shift(b, m, 0);
    } else {  // a gives its tail to b
      const unsigned m = a->count - want;
      Shift(b, 0, m);
      CopyRecords(a, want, b, 0, m);
      a->count = want;
    }
    p->sub[a->slot] = a->count;
    p->sub[b->slot] = b->count;
    Refresh(a);
    Refresh(b);
  }

  void RebalanceInner(Inner* n) noexcept {
    Inner* p = n->parent;
    if (p == nullptr || p->count < 2) return;
    const bool withRight = n->slot + 1 < p->count;
    Inner* a = withRight ? n : static_cast<Inner*>(p->child[n->slot - 1]);
    Inner* b = withRight ? static_cast<Inner*>(p->child[n->slot + 1]) : n;
    const unsigned total = a->count + b->count;
    if (total <= kInnerCap * 3 / 4) {
      for (unsigned k = 0; k < b->count; ++k) MoveSlot(b, k, a, a->count + k);
      a->count = total;
      p->sub[a->slot] += p->sub[b->slot];
      RemoveChild(p, b->slot);
      ReleaseInner(b);
      Refresh(a);
      AfterRemoval(p);
      return;
    }
    const unsigned want = total / 2;
    if (a->count < want) {
      const unsigned m = want - a->count;
      for (unsigned k = 0; k < m; ++k) MoveSlot(b, k, a, a->count + k);
      a->count = want;
      for (unsigned k = m; k < b->count; ++k) MoveSlot(b, k, b, k - m);
      b->count -= m;
    } else {
      const unsigned m = a->count - want;
      for (unsigned k = b->count; k-- > 0;) MoveSlot(b, k, b, k + m);
      for (unsigned k = 0; k < m; ++k) MoveSlot(a, want + k, b, k);
      b->count += m;
      a->count = want;
    }
    p->sub[a->slot] = Count(a);
    p->sub[b->slot] = Count(b);
    Refresh(a);
    Refresh(b);
  }

  Inner* root_ = nullptr;
  Leaf* first_ = nullptr;
  Leaf* last_ = nullptr;
  unsigned size_ = 0;
  unsigned height_ = 0;  // inner levels
  std::size_t leafCount_ = 0;
  std::size_t innerCount_ = 0;
  Leaf* poolLeaf_ = nullptr;
  Inner* poolInner_ = nullptr;
  unsigned poolLeaves_ = 0;
  unsigned poolInners_ = 0;
};

}  // namespace KelLib::detail
