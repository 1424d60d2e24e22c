// The packed tree under both of its packings, and after its items are
// renumbered and some hidden, against a scan of the boxes: the sizes around
// powers of the node size are where a tiling leaves partial nodes.
#include <kellib/index/PackedRTree.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace KelLib;
using Packing = PackedRTree::Packing;

struct Sizes {
  unsigned n;
  double x0, y0;  // origin of the boxes (grid coordinates too)
};

constexpr Sizes Cases[] = {{1, 0, 0},       {15, 0, 0},          {16, 0, 0},
                           {17, 0, 0},      {255, 512345.6, 5432109.8},
                           {256, 0, 0},     {257, 512345.6, 5432109.8},
                           {4097, 0, 0},    {5000, 9.87e6, 9.99e6}};

std::vector<PlanBox> RandomBoxes(unsigned n, double x0, double y0, std::mt19937& rng) {
  std::uniform_real_distribution<double> at(0.0, 500.0), size(0.0, 12.0);
  std::vector<PlanBox> boxes;
  for (unsigned i = 0; i < n; ++i) {
    const double x = x0 + at(rng), y = y0 + at(rng);
    // Now and then a point, and clusters of equal centres.
    const double w = i % 7 == 0 ? 0.0 : size(rng), h = i % 5 == 0 ? 0.0 : size(rng);
    if (i % 11 == 0 && i > 0) {
      boxes.push_back(boxes[i - 1]);
    } else {
      boxes.push_back({x, x + w, y, y + h});
    }
  }
  return boxes;
}

TEST(PackedTreeOrder, BothPackingsFindWhatAScanOfTheBoxesFinds) {
  std::mt19937 rng(7);
  for (const Sizes& c : Cases)
    for (const Packing packing : {Packing::Hilbert, Packing::Tiles})
      for (const bool renumber : {false, true}) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " tiles " << (packing == Packing::Tiles)
                                        << " renumbered " << renumber);
        std::vector<PlanBox> boxes = RandomBoxes(c.n, c.x0, c.y0, rng);
        PackedRTree tree;
        tree.Build(boxes, packing);
        std::vector<bool> hidden(boxes.size(), false);
        if (renumber) {
          // The items now in the tree's order; every third one hidden.
          const std::vector<unsigned> old = tree.Renumber();
          ASSERT_EQ(old.size(), boxes.size());
          std::vector<PlanBox> moved;
          for (unsigned o : old) moved.push_back(boxes[o]);
          boxes = moved;
          for (unsigned i = 0; i < boxes.size(); i += 3) {
            tree.Hide(i);
            hidden[i] = true;
          }
          for (unsigned i = 0; i < boxes.size(); ++i) {
            if (hidden[i]) continue;
            EXPECT_EQ(std::memcmp(&tree.ItemBox(i), &boxes[i], sizeof(PlanBox)), 0);
          }
        }
        std::uniform_real_distribution<double> at(-20.0, 520.0), size(0.0, 60.0);
        for (int q = 0; q < 40; ++q) {
          const double x = c.x0 + at(rng), y = c.y0 + at(rng);
          const PlanBox window{x, x + size(rng), y, y + size(rng)};
          std::vector<unsigned> got, want;
          tree.Search(window, [&](unsigned item) { got.push_back(item); });
          for (unsigned i = 0; i < boxes.size(); ++i)
            if (!hidden[i] && boxes[i].Meets(window)) want.push_back(i);
          std::sort(got.begin(), got.end());
          EXPECT_EQ(got, want);

          // The nearest box (the least distance, then the smaller item)
          // with a bound that the leaves shrink.
          double best = std::numeric_limits<double>::infinity();
          unsigned bestItem = 0;
          const auto leaf = [&](unsigned item) {
            if (hidden[item]) return;
            const double d2 = PackedRTree::BoxDistance2(boxes[item], x, y);
            if (d2 < best || (d2 == best && item < bestItem)) {
              best = d2;
              bestItem = item;
            }
          };
          const auto bound = [&]() { return best; };
          tree.NearestFetching(x, y, [](unsigned, int) {}, leaf, bound);
          double scanBest = std::numeric_limits<double>::infinity();
          unsigned scanItem = 0;
          for (unsigned i = 0; i < boxes.size(); ++i) {
            if (hidden[i]) continue;
            const double d2 = PackedRTree::BoxDistance2(boxes[i], x, y);
            if (d2 < scanBest) {
              scanBest = d2;
              scanItem = i;
            }
          }
          if (std::isinf(scanBest)) continue;  // all hidden
          EXPECT_EQ(best, scanBest);
          EXPECT_EQ(bestItem, scanItem);
        }
      }
}

}  // namespace

namespace {

// The tiles of a square grid of points, given in a shuffled order, are
// squares: each lowest node holds a 4 x 4 block of the grid, each node
// above a 4 x 4 block of those. A packing that cut a slice in the wrong
// place would still answer right, only slower, so this checks the cuts
// themselves (at the origin and at grid coordinates, where the centres
// lose precision; cells of 0.5 m and 1 m, spacings that round alike).
TEST(PackedTreeOrder, TilesOfAGridAreSquareBlocks) {
  for (const Sizes at : {Sizes{0, 0, 0}, Sizes{0, 512345.5, 5432109.5}}) {
    for (const double cell : {0.5, 1.0}) {
      SCOPED_TRACE(at.x0 + cell);
      constexpr int Side = 64;
      std::vector<PlanBox> boxes;
      for (int i = 0; i < Side * Side; ++i) {
        const double x = at.x0 + cell * (i % Side), y = at.y0 + cell * (i / Side);
        boxes.push_back({x, x, y, y});
      }
      std::mt19937 rng(5);
      std::shuffle(boxes.begin(), boxes.end(), rng);
      PackedRTree tree;
      tree.Build(boxes, Packing::Tiles);
      const std::vector<unsigned> order = tree.Renumber();
      ASSERT_EQ(order.size(), boxes.size());
      for (const std::size_t block : {std::size_t{16}, std::size_t{256}}) {
        const double side = cell * (block == 16 ? 3 : 15);
        for (std::size_t g = 0; g < order.size(); g += block) {
          double x0 = boxes[order[g]].MinX, x1 = x0, y0 = boxes[order[g]].MinY, y1 = y0;
          for (std::size_t k = g; k < g + block; ++k) {
            x0 = std::min(x0, boxes[order[k]].MinX);
            x1 = std::max(x1, boxes[order[k]].MinX);
            y0 = std::min(y0, boxes[order[k]].MinY);
            y1 = std::max(y1, boxes[order[k]].MinY);
          }
          EXPECT_EQ(x1 - x0, side) << "block " << g / block;
          EXPECT_EQ(y1 - y0, side) << "block " << g / block;
        }
      }
    }
  }
}

// Boxes at both ends of the double range: their centres' offsets overflow
// to infinity (and single precision long before that), which the tiling
// must order without undefined conversions (the sanitizer build checks).
TEST(PackedTreeOrder, TilesOfBoxesAtTheEndsOfTheRange) {
  const double big = std::numeric_limits<double>::max();
  std::vector<PlanBox> boxes;
  for (int i = 0; i < 5000; ++i) {
    const double s = (i % 2 ? 1.0 : -1.0) * (i % 3 ? 1.0 : 1e-300);
    const double x = s * big * (1.0 - 1e-3 * (i % 7)), y = -s * big * (1.0 - 1e-3 * (i % 5));
    boxes.push_back({x, x, y, y});
  }
  PackedRTree tree;
  tree.Build(boxes, PackedRTree::Packing::Tiles);
  for (const PlanBox window : {PlanBox{0, big, -big, 0}, PlanBox{-1, 1, -1, 1}, PlanBox{-big, big, -big, big}}) {
    std::vector<unsigned> got, want;
    tree.Search(window, [&](unsigned item) { got.push_back(item); });
    for (unsigned i = 0; i < boxes.size(); ++i)
      if (boxes[i].Meets(window)) want.push_back(i);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
  }
}

}  // namespace
