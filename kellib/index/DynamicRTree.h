#pragma once
// A small dynamic R-tree over plan boxes, for the items that change between
// rebuilds of a packed tree.
//
// Nodes of up to NodeSize entries live in one pool; an overfull node is cut
// in two along the longer side of its box (entries ordered by their box
// centres), an emptied node leaves its parent. Insert and Remove take
// O(log n); items are unsigned numbers below ItemLimit() + 1 that the caller
// owns, each filed at most once. Queries do not change the tree, so any
// number of threads may query it at once while nobody changes it.
#include <kellib/index/PackedRTree.h>
#include <kellib/index/PlanBox.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace KelLib {

class DynamicRTree {
 public:
  static constexpr unsigned NodeSize = 16;

  DynamicRTree() = default;

  std::size_t Size() const noexcept { return size_; }
  bool Empty() const noexcept { return size_ == 0; }

  void Clear() {
    nodes_.clear();
    free_.clear();
    leafOf_.clear();
    root_ = None;
    size_ = 0;
  }

  // Files `item` with `box` (finite on every side).
  void Insert(unsigned item, const PlanBox& box) {
    if (item >= leafOf_.size()) leafOf_.resize(std::size_t{item} + 1, None);
    if (root_ == None) root_ = NewNode(0, None);
    unsigned n = root_;
    while (nodes_[n].level > 0) {
      n = nodes_[n].child[ChooseChild(nodes_[n], box)];
    }
    Add(n, item, box);
    ++size_;
  }

  // Takes `item` out; false when it is not filed.
  bool Remove(unsigned item) {
    if (item >= leafOf_.size() || leafOf_[item] == None) return false;
    unsigned n = leafOf_[item];
    leafOf_[item] = None;
    Node& leaf = nodes_[n];
    unsigned k = 0;
    while (leaf.child[k] != item) ++k;
    RemoveEntry(n, k);
    --size_;
    // Empty nodes leave their parents; the boxes above shrink.
    while (n != root_ && nodes_[n].count == 0) {
      const unsigned p = nodes_[n].parent;
      Node& pn = nodes_[p];
      unsigned j = 0;
      while (pn.child[j] != n) ++j;
      free_.push_back(n);
      RemoveEntry(p, j);
      n = p;
    }
    for (unsigned a = n; a != None; a = nodes_[a].parent) Refit(a);
    if (size_ == 0) Clear();
    return true;
  }

  // Calls visit(item) for every item whose box passes `meets` (which, as
  // for the packed tree, must pass every box holding a box it passes).
  template <class Meets, class Visit>
  void SearchIf(Meets&& meets, Visit&& visit) const {
    if (root_ == None) return;
    // Depth first on the call's stack: a query allocates nothing. A tree
    // made tall by many removals may need more room; the overflow goes to
    // the heap then.
    constexpr unsigned Room = 512;
    unsigned stack[Room];
    std::vector<unsigned> more;
    unsigned top = 0;
    stack[top++] = root_;
    while (top > 0 || !more.empty()) {
      unsigned at;
      if (!more.empty()) {
        at = more.back();
        more.pop_back();
      } else {
        at = stack[--top];
      }
      const Node& n = nodes_[at];
      for (unsigned k = 0; k < n.count; ++k) {
        if (!meets(n.box[k])) continue;
        if (n.level == 0)
          visit(n.child[k]);
        else if (top < Room)
          stack[top++] = n.child[k];
        else
          more.push_back(n.child[k]);
      }
    }
  }

  template <class Visit>
  void Search(const PlanBox& query, Visit&& visit) const {
    SearchIf([&](const PlanBox& b) { return b.Meets(query); }, visit);
  }

  // Branch and bound towards (px, py), as PackedRTree::Nearest.
  template <class Leaf, class Bound2>
  void Nearest(double px, double py, Leaf&& leaf, Bound2&& bound2) const {
    if (root_ == None) return;
    NearestIn(root_, px, py, leaf, bound2);
  }

  std::size_t MemoryBytes() const noexcept {
    return nodes_.capacity() * sizeof(Node) + free_.capacity() * sizeof(unsigned) +
           leafOf_.capacity() * sizeof(unsigned);
  }

 private:
  static constexpr unsigned None = std::numeric_limits<unsigned>::max();

  struct Node {
    PlanBox box[NodeSize + 1];
    unsigned child[NodeSize + 1];
    unsigned count = 0;
    unsigned level = 0;  // 0: entries are items
    unsigned parent = None;
  };

  static PlanBox Union(const PlanBox& a, const PlanBox& b) noexcept {
    return {std::min(a.MinX, b.MinX), std::max(a.MaxX, b.MaxX), std::min(a.MinY, b.MinY),
            std::max(a.MaxY, b.MaxY)};
  }
  static double Area(const PlanBox& b) noexcept { return (b.MaxX - b.MinX) * (b.MaxY - b.MinY); }

  PlanBox NodeBox(unsigned n) const noexcept {
    const Node& node = nodes_[n];
    PlanBox u = node.box[0];
    for (unsigned k = 1; k < node.count; ++k) u = Union(u, node.box[k]);
    return u;
  }

  unsigned NewNode(unsigned level, unsigned parent) {
    unsigned n;
    if (!free_.empty()) {
      n = free_.back();
      free_.pop_back();
      nodes_[n] = Node();
    } else {
      n = static_cast<unsigned>(nodes_.size());
      nodes_.emplace_back();
    }
    nodes_[n].level = level;
    nodes_[n].parent = parent;
    return n;
  }

  // The entry whose box grows least (then the smaller box).
  static unsigned ChooseChild(const Node& n, const PlanBox& box) noexcept {
    unsigned best = 0;
    double bestGrowth = std::numeric_limits<double>::infinity(), bestArea = bestGrowth;
    for (unsigned k = 0; k < n.count; ++k) {
      const double area = Area(n.box[k]);
      const double growth = Area(Union(n.box[k], box)) - area;
      if (growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
        best = k;
        bestGrowth = growth;
        bestArea = area;
      }
    }
    return best;
  }

  void SetEntry(unsigned n, unsigned k, unsigned child, const PlanBox& box) {
    Node& node = nodes_[n];
    node.child[k] = child;
    node.box[k] = box;
    if (node.level == 0)
      leafOf_[child] = n;
    else
      nodes_[child].parent = n;
  }

  void RemoveEntry(unsigned n, unsigned k) {
    Node& node = nodes_[n];
    --node.count;
    if (k != node.count) SetEntry(n, k, node.child[node.count], node.box[node.count]);
  }

  void Refit(unsigned n) {
    const unsigned p = nodes_[n].parent;
    if (p == None || nodes_[n].count == 0) return;
    Node& pn = nodes_[p];
    for (unsigned j = 0; j < pn.count; ++j)
      if (pn.child[j] == n) pn.box[j] = NodeBox(n);
  }

  // Adds an entry to node n, splitting upwards as needed, and widens the
  // boxes on the way to the root.
  void Add(unsigned n, unsigned child, const PlanBox& box) {
    SetEntry(n, nodes_[n].count++, child, box);
    while (true) {
      if (nodes_[n].count > NodeSize) {
        const unsigned sibling = Split(n);
        unsigned p = nodes_[n].parent;
        if (p == None) {
          p = NewNode(nodes_[n].level + 1, None);
          root_ = p;
          SetEntry(p, nodes_[p].count++, n, NodeBox(n));
        } else {
          Refit(n);
        }
        SetEntry(p, nodes_[p].count++, sibling, NodeBox(sibling));
        n = p;
        continue;
      }
      for (unsigned a = n; a != None; a = nodes_[a].parent) Refit(a);
      return;
    }
  }

  // Moves the upper half of n's entries (by box centre along the longer
  // side) to a new node and returns it.
  unsigned Split(unsigned n) {
    const PlanBox all = NodeBox(n);
    const bool alongX = all.MaxX - all.MinX >= all.MaxY - all.MinY;
    unsigned idx[NodeSize + 1];
    const unsigned count = nodes_[n].count;
    for (unsigned k = 0; k < count; ++k) idx[k] = k;
    const Node copy = nodes_[n];
    std::sort(idx, idx + count, [&](unsigned a, unsigned b) {
      const double ca = alongX ? copy.box[a].MinX + copy.box[a].MaxX
                               : copy.box[a].MinY + copy.box[a].MaxY;
      const double cb = alongX ? copy.box[b].MinX + copy.box[b].MaxX
                               : copy.box[b].MinY + copy.box[b].MaxY;
      return ca < cb || (ca == cb && copy.child[a] < copy.child[b]);
    });
    const unsigned sibling = NewNode(copy.level, copy.parent);
    const unsigned keep = count / 2;
    nodes_[n].count = 0;
    for (unsigned k = 0; k < keep; ++k)
      SetEntry(n, nodes_[n].count++, copy.child[idx[k]], copy.box[idx[k]]);
    for (unsigned k = keep; k < count; ++k)
      SetEntry(sibling, nodes_[sibling].count++, copy.child[idx[k]], copy.box[idx[k]]);
    return sibling;
  }

  template <class Leaf, class Bound2>
  void NearestIn(unsigned n, double px, double py, Leaf& leaf, Bound2& bound2) const {
    const Node& node = nodes_[n];
    struct Kid {
      double d2;
      unsigned k;
    };
    Kid kids[NodeSize + 1];
    unsigned nk = 0;
    for (unsigned k = 0; k < node.count; ++k) {
      const double d2 = PackedRTree::BoxDistance2(node.box[k], px, py);
      if (d2 <= bound2()) kids[nk++] = {d2, k};
    }
    std::sort(kids, kids + nk, [](const Kid& a, const Kid& b) { return a.d2 < b.d2; });
    for (unsigned j = 0; j < nk; ++j) {
      if (kids[j].d2 > bound2()) break;
      if (node.level == 0)
        leaf(node.child[kids[j].k]);
      else
        NearestIn(node.child[kids[j].k], px, py, leaf, bound2);
    }
  }

  std::vector<Node> nodes_;
  std::vector<unsigned> free_;
  std::vector<unsigned> leafOf_;  // leaf node of each filed item
  unsigned root_ = None;
  std::size_t size_ = 0;
};

}  // namespace KelLib
