// Linking a vessel tree, its depth-first visit, the nearest point and the
// path written to a host array.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vesseltree/vesseltree.h"

namespace {

// A tree of nodes with one point each at x = node index; children as given.
vesseltree treeof(const std::vector<std::vector<int32_t>>& children) {
  vesseltree tree;
  for (size_t i = 0; i < children.size(); ++i) {
    addpoint(tree, float(i), 0.0f, 0.0f);
    vesselnode node{};
    node.firstpoint = int32_t(i);
    node.pointcount = 1;
    node.parent = -1;
    for (int32_t c : children[i]) node.child[node.childcount++] = c;
    addnode(tree, node);
  }
  return tree;
}

TEST(LinkTree, ParentsOwnersAndRefusals) {
  vesseltree tree = treeof({{1, 2}, {3}, {}, {}});
  ASSERT_EQ(linktree(tree), 1);
  EXPECT_EQ(tree.linked, 1);
  const int32_t parents[] = {-1, 0, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tree.nodes[size_t(i)].parent, parents[i]) << i;
    EXPECT_EQ(tree.points[size_t(i)].node, i) << i;
  }

  vesseltree empty;
  EXPECT_EQ(linktree(empty), 1);
  EXPECT_EQ(empty.linked, 1);

  vesseltree shared = treeof({{2}, {2}, {}});  // the later parent wins
  EXPECT_EQ(linktree(shared), 1);
  EXPECT_EQ(shared.nodes[2].parent, 1);

  vesseltree cyclic = treeof({{1}, {0}});  // accepted: the walks stop
  EXPECT_EQ(linktree(cyclic), 1);
  EXPECT_EQ(cyclic.nodes[0].parent, 1);
  EXPECT_EQ(cyclic.nodes[1].parent, 0);

  const std::vector<std::vector<int32_t>> refused[] = {{{1, 2}, {}}, {{-1}, {}}, {{}, {INT32_MAX}}};
  for (const auto& children : refused) {
    vesseltree bad = treeof(children);
    bad.linked = 1;
    EXPECT_EQ(linktree(bad), 0);
    EXPECT_EQ(bad.linked, 0);
  }

  vesseltree uncovered = treeof({{}, {}});
  addpoint(uncovered, 5, 5, 5);
  EXPECT_EQ(linktree(uncovered), 0);
  vesseltree beyond = treeof({{}, {}});
  beyond.nodes[1].pointcount = 2;
  EXPECT_EQ(linktree(beyond), 0);
  vesseltree below = treeof({{}, {}});
  below.nodes[0].firstpoint = -1;
  EXPECT_EQ(linktree(below), 0);
}

TEST(NearestPoint, StrictOrderInSinglePrecision) {
  vesseltree tree;
  const float q[3] = {0.0f, 0.0f, 0.0f};
  EXPECT_EQ(nearestpoint(tree, q), -1);
  addpoint(tree, 3, 0, 0);
  addpoint(tree, 0, -2, 0);
  addpoint(tree, 0, 2, 0);  // a tie: the earlier point stays
  EXPECT_EQ(nearestpoint(tree, q), 1);
  // In double precision the second point is nearer (1 + 2^-22 against
  // 1 + 2^-22 + 2^-46); rounded to single precision they tie.
  vesseltree close;
  addpoint(close, 1.0f + std::ldexp(1.0f, -23), 0, 0);
  addpoint(close, 1.0f, std::ldexp(1.0f, -11), 0);
  EXPECT_EQ(nearestpoint(close, q), 0);
  // NaN and the largest float are never nearer than the start value.
  vesseltree far;
  addpoint(far, NAN, 0, 0);
  addpoint(far, 3.4028235e38f, 0, 0);
  EXPECT_EQ(nearestpoint(far, q), -1);
  addpoint(far, 1e19f, 0, 0);  // squares to 1e38
  EXPECT_EQ(nearestpoint(far, q), 2);
}

// The rule in one pass in order, against which the four-lane search with
// its single-precision pre-test is held.
int32_t nearestinorder(const vesseltree& tree, const float q[3]) {
  float best = 3.4028235e38f;
  int32_t result = -1;
  for (size_t i = 0; i < tree.points.size(); ++i) {
    const vesselpoint& p = tree.points[i];
    const float dx = q[0] - p.x, dy = q[1] - p.y, dz = q[2] - p.z;
    const float s = float((double(dx) * dx + double(dy) * dy) + double(dz) * dz);
    if (s < best) best = s, result = int32_t(i);
  }
  return result;
}

// Every position of the cases above in runs of 1 to 21 points (the lanes,
// the steps of four and eight and the tail), among far points.
TEST(NearestPoint, EveryLaneAndTheTail) {
  const float q[3] = {0, 0, 0};
  const float nearx = 1.0f + std::ldexp(1.0f, -23), neary = std::ldexp(1.0f, -11);
  for (size_t count = 1; count <= 21; ++count)
    for (size_t a = 0; a < count; ++a)
      for (size_t b = 0; b < count; ++b) {
        if (a == b) continue;
        vesseltree tree;
        for (size_t i = 0; i < count; ++i) addpoint(tree, 5, float(i), 0);
        tree.points[a] = {nearx, 0, 0, -1};  // ties b after rounding
        tree.points[b] = {1.0f, neary, 0, -1};
        EXPECT_EQ(nearestpoint(tree, q), int32_t(std::min(a, b))) << count << " " << a << " " << b;
        tree.points[b].y = 0;  // now b is strictly nearer
        EXPECT_EQ(nearestpoint(tree, q), int32_t(b)) << count << " " << a << " " << b;
      }
}

// A point whose single-precision sum rounds above an earlier point's
// distance while its exact distance is below it: the pre-test must not
// skip it.
TEST(NearestPoint, EstimateAboveTheBestStillMeasured) {
  const float q[3] = {0, 0, 0};
  auto exact = [](float x, float y, float z) {
    return float((double(x) * x + double(y) * y) + double(z) * z);
  };
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(0.5f, 1.0f);
  for (int found = 0, tries = 0; found < 20; ++tries) {
    ASSERT_LT(tries, 1000000) << "no such point found";
    const float bx = unit(random), by = unit(random), bz = unit(random);
    const float b = exact(bx, by, bz);
    const float estimate = (bx * bx + by * by) + bz * bz;
    const float between = std::nextafter(b, INFINITY);
    if (!(estimate > between)) continue;
    // An earlier point at exactly `between`, on the x axis.
    float ax = std::sqrt(between);
    while (exact(ax, 0, 0) < between) ax = std::nextafter(ax, INFINITY);
    while (exact(ax, 0, 0) > between) ax = std::nextafter(ax, 0.0f);
    if (exact(ax, 0, 0) != between) continue;
    // Lane 0 holds both; every other point is far and farther later.
    vesseltree tree;
    for (int i = 0; i < 8; ++i) addpoint(tree, 10.0f + float(i), 0, 0);
    tree.points[0] = {ax, 0, 0, -1};
    tree.points[4] = {bx, by, bz, -1};
    EXPECT_EQ(nearestpoint(tree, q), 4) << bx << " " << by << " " << bz;
    ++found;
  }
}

TEST(NearestPoint, AgreesWithOnePassInOrder) {
  std::mt19937 random(11);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  const float specials[] = {NAN, INFINITY, -INFINITY, 3.4028235e38f, 1e19f, 1.8446743e19f, 0x1p-140f, 0.0f};
  for (int round = 0; round < 400; ++round) {
    vesseltree tree;
    const float q[3] = {uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)};
    const int kind = round % 7;
    const size_t count = 1 + random() % 300;
    for (size_t i = 0; i < count; ++i) {
      float x, y, z;
      switch (kind) {
        case 0:  // spread out
          x = uniform(-100, 100), y = uniform(-100, 100), z = uniform(-100, 100);
          break;
        case 1:  // many exact ties: a few positions repeated
          x = float(random() % 3), y = float(random() % 2), z = 0;
          break;
        case 2:  // a cluster within a few ulps of the query, nearest last
          x = std::nextafter(q[0], float(random() % 2 ? 5 : -5)), y = q[1], z = q[2];
          for (uint32_t k = random() % 4; k; --k) x = std::nextafter(x, 0.0f);
          break;
        case 3:  // distances near zero and beyond the float range
          x = q[0] + specials[random() % 8] * float(int(random() % 3) - 1);
          y = q[1] + 0x1p-130f * float(random() % 4), z = q[2];
          break;
        case 4:  // each point nearer than the last (every group measured)
          x = q[0] + float(count - i), y = q[1], z = q[2];
          break;
        case 5:  // along z only: the x and y terms tell nothing
          x = q[0], y = q[1], z = uniform(-100, 100);
          break;
        default:  // z near zero and beyond the float range, x and y near the query
          x = q[0] + float(random() % 3), y = q[1], z = q[2] + specials[random() % 8] * float(int(random() % 3) - 1);
          break;
      }
      addpoint(tree, x, y, z);
    }
    ASSERT_EQ(nearestpoint(tree, q), nearestinorder(tree, q)) << "round " << round;
  }
}

// Records the visited nodes; skips the children of the nodes in `skip`.
struct visitlog {
  std::vector<int32_t> order;
  std::vector<int32_t> skip;
};
bool logvisit(const vesseltree&, int32_t node, void* context) {
  auto* log = static_cast<visitlog*>(context);
  log->order.push_back(node);
  for (int32_t s : log->skip)
    if (s == node) return true;
  return false;
}
std::vector<int32_t> visitorder(const vesseltree& tree, int32_t start,
                                std::vector<int32_t> skip = {}) {
  visitlog log{{}, std::move(skip)};
  visitnodes(tree, start, logvisit, &log);
  return log.order;
}

TEST(VisitNodes, DepthFirstEachNodeOnce) {
  using ids = std::vector<int32_t>;
  const vesseltree tree = treeof({{1, 4}, {2, 3}, {}, {}, {5}, {}});
  EXPECT_EQ(visitorder(tree, 0), (ids{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(visitorder(tree, 4), (ids{4, 5}));
  EXPECT_EQ(visitorder(tree, 0, {1}), (ids{0, 1, 4, 5}));
  EXPECT_EQ(visitorder(tree, 0, {0}), (ids{0}));
  EXPECT_EQ(visitorder(tree, -1), ids{});
  EXPECT_EQ(visitorder(tree, 6), ids{});
  // Unlinked trees too: ids that name no node are skipped, the rest is
  // visited in list order.
  const vesseltree odd = treeof({{-1, 6, 2, 1}, {}, {}, {}, {}, {}});
  EXPECT_EQ(visitorder(odd, 0), (ids{0, 2, 1}));
  // Cycles, a node as its own child, a node named twice: each once.
  EXPECT_EQ(visitorder(treeof({{1}, {2}, {0, 3}, {1}}), 0), (ids{0, 1, 2, 3}));
  EXPECT_EQ(visitorder(treeof({{0, 1}, {1}}), 0), (ids{0, 1}));
  EXPECT_EQ(visitorder(treeof({{1, 2}, {3}, {3}, {}}), 0), (ids{0, 1, 3, 2}));
}

// A chain of a million nodes: no recursion on the C stack.
TEST(VisitNodes, MillionNodeChain) {
  const int32_t n = 1 << 20;
  vesseltree tree;
  tree.points.resize(size_t(n), vesselpoint{0, 0, 0, -1});
  tree.nodes.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    tree.points[size_t(i)].x = float(i);
    tree.nodes[size_t(i)] = vesselnode{i, 1, -1, {i + 1}, i + 1 < n ? 1 : 0};
  }
  struct counter {
    int32_t visits = 0;
    int32_t last = -1;
    bool ordered = true;
  } count;
  visitnodes(tree, 0,
             [](const vesseltree&, int32_t node, void* context) {
               auto* c = static_cast<counter*>(context);
               c->ordered = c->ordered && node == c->last + 1;
               c->last = node;
               ++c->visits;
               return false;
             },
             &count);
  EXPECT_EQ(count.visits, n);
  EXPECT_TRUE(count.ordered);

  ASSERT_EQ(linktree(tree), 1);
  std::vector<float> storage(size_t(n) * 3);
  const scalararray out = {type_float, 3, uint32_t(n), 3, storage.data()};
  const float q[3] = {float(n - 1), 0, 0}, spacing[3] = {1, 1, 1};
  int32_t offset = -1;
  EXPECT_EQ(pathtopoint(tree, q, spacing, &out, &offset), n);
  EXPECT_EQ(offset, n - 1);
  EXPECT_EQ(storage[3 * size_t(n - 1)], float(n - 1));
}

// The host array of a path, with sentinels around and between vectors.
struct hostpath {
  hostpath(uint32_t type, uint32_t vectordim, uint32_t count, uint32_t stride)
      : storage(size_t(count) * stride + 8, sentinel),
        out{type, vectordim, count, stride, storage.data() + 4} {}
  float at(uint32_t k, uint32_t c) const { return storage[4 + size_t(k) * out.stride + c]; }
  bool untouched() const {
    for (float v : storage)
      if (v != sentinel) return false;
    return true;
  }
  static constexpr float sentinel = -99.0f;
  std::vector<float> storage;
  scalararray out;
};

// The tree of the loader's two-node example, linked.
vesseltree twonodes() {
  const std::string text = "{<0><(0;0;0)(1;0;0)><><><1>}{<1><(2;0;0)><><><>}";
  vesseltree tree;
  EXPECT_EQ(parsetree(tree, text.data(), text.size()), 1);
  EXPECT_EQ(linktree(tree), 1);
  return tree;
}

TEST(PathToPoint, PathOffsetAndSpacing) {
  const vesseltree tree = twonodes();
  struct row {
    float q[3];
    float spacing[3];
    int32_t length;
    int32_t offset;
    std::vector<float> xs;
  };
  const row rows[] = {
      {{2, 0, 0}, {1, 1, 1}, 3, 2, {0, 1, 2}},
      {{0.9f, 0, 0}, {1, 1, 1}, 2, 1, {0, 1}},
      {{0.1f, 0, 0}, {1, 1, 1}, 2, 0, {0, 1}},
      {{0.9f, 0, 0}, {2, 1, 1}, 2, 1, {0, 2}},
      {{1.5f, 9, -9}, {0.5f, 3, 3}, 2, 1, {0, 0.5f}},  // a tie between 1 and 2: point 1
  };
  for (const row& r : rows) {
    hostpath path(type_float, 4, 3, 5);
    int32_t offset = -1;
    ASSERT_EQ(pathtopoint(tree, r.q, r.spacing, &path.out, &offset), r.length);
    EXPECT_EQ(offset, r.offset);
    for (uint32_t k = 0; k < 3; ++k) {
      const bool written = k < uint32_t(r.length);
      EXPECT_EQ(path.at(k, 0), written ? r.xs[k] : hostpath::sentinel) << k;
      for (uint32_t c = 1; c < 3; ++c) EXPECT_EQ(path.at(k, c), written ? 0.0f : hostpath::sentinel);
      for (uint32_t c = 3; c < 5; ++c) EXPECT_EQ(path.at(k, c), hostpath::sentinel) << "not written";
    }
  }
}

TEST(PathToPoint, RefusalsWriteNothing) {
  const float q[3] = {2, 0, 0}, spacing[3] = {1, 1, 1};
  const vesseltree tree = twonodes();
  struct row {
    uint32_t type, vectordim, count, stride;
  };
  const row outputs[] = {
      {type_float, 2, 8, 4},  // too few components
      {type_float, 4, 2, 4},  // shorter than the path of three
      {type_int16, 4, 8, 4},  // four-byte floats fit float storage only
      {type_uint32, 4, 8, 4},
  };
  for (const row& r : outputs) {
    hostpath path(r.type, r.vectordim, r.count, r.stride);
    int32_t offset = -1;
    EXPECT_EQ(pathtopoint(tree, q, spacing, &path.out, &offset), -1) << r.type << " " << r.vectordim;
    EXPECT_EQ(offset, -1);
    EXPECT_TRUE(path.untouched());
  }
  hostpath path(type_float, 3, 8, 3);
  int32_t offset = -1;
  vesseltree empty;
  EXPECT_EQ(pathtopoint(empty, q, spacing, &path.out, &offset), -1);
  vesseltree unlinked = twonodes();
  const std::string text = "{<0><(0;0;0)(1;0;0)><><><1>}{<1><(2;0;0)><><><>}";
  parsetree(unlinked, text.data(), text.size());
  EXPECT_EQ(pathtopoint(unlinked, q, spacing, &path.out, &offset), -1);
  EXPECT_TRUE(path.untouched());
  // Exactly as long as the path is enough.
  hostpath exact(type_float, 3, 3, 3);
  EXPECT_EQ(pathtopoint(tree, q, spacing, &exact.out, &offset), 3);
}

// A cycle in the parents: the walk ends before the node met again, which
// leaves the last node written standing as the root.
TEST(PathToPoint, CycleEndsTheWalk) {
  vesseltree tree = treeof({{2}, {0}, {1}, {}});  // 0 -> 2 -> 1 -> 0
  ASSERT_EQ(linktree(tree), 1);
  const float spacing[3] = {1, 1, 1};
  const float q[3] = {2, 0, 0};
  hostpath path(type_float, 3, 8, 3);
  int32_t offset = -1;
  ASSERT_EQ(pathtopoint(tree, q, spacing, &path.out, &offset), 3);
  EXPECT_EQ(offset, 2);
  // Node 2's chain is 2, its parent 0, 0's parent 1 (whose parent is 2
  // again), written from that last node down.
  const float xs[] = {1, 0, 2};
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(path.at(k, 0), xs[k]) << k;
  vesseltree self = treeof({{0}});
  ASSERT_EQ(linktree(self), 1);
  const float origin[3] = {0, 0, 0};
  EXPECT_EQ(pathtopoint(self, origin, spacing, &path.out, &offset), 1);
  EXPECT_EQ(offset, 0);
}

}  // namespace
