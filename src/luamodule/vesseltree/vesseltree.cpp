// The tree's editing operations, its linking and its depth-first visit.
#include "vesseltree.h"

// Builds a tree, links it and walks it, with points and nodes held in two vectors that refer to
// each other by index. Points start without an owner; linktree then derives owners and parents
// from the nodes' point ranges and child lists. Adding a node resets linked, so linking has to
// follow the last addnode. The walk reads only child lists, so it needs no linking.
void cleartree(vesseltree& tree) {
  tree.points.clear();
  tree.nodes.clear();
  tree.linked = 0;
}

void addpoint(vesseltree& tree, float x, float y, float z) {
  tree.points.push_back({x, y, z, -1});
}

void addnode(vesseltree& tree, const vesselnode& node) {
  tree.linked = 0;
  tree.nodes.push_back(node);
}

int32_t linktree(vesseltree& tree) {
  tree.linked = 0;
  const int64_t pointcount = int64_t(tree.points.size());
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    const vesselnode& node = tree.nodes[i];
    for (int32_t k = 0; k < node.childcount; ++k) {
      if (!validnode(tree, node.child[k])) return 0;
      tree.nodes[size_t(node.child[k])].parent = int32_t(i);
    }
    // Summed in 64 bits, so a large start plus count cannot wrap around and pass the range test.
    const int64_t last = int64_t(node.firstpoint) + node.pointcount;
    if (node.firstpoint < 0 || last > pointcount) return 0;
    // Where ranges overlap, the later node becomes the owner.
    for (int64_t p = node.firstpoint; p < last; ++p) tree.points[size_t(p)].node = int32_t(i);
  }
  for (const vesselpoint& point : tree.points)
    if (point.node == -1) return 0;
  tree.linked = 1;
  return 1;
}

void visitnodes(const vesseltree& tree, int32_t node, nodevisitor visitor, void* context) {
  if (!validnode(tree, node)) return;
  // One frame per node on the current branch: the node and the index of
  // its next child to look at.
  struct frame {
    int32_t node;
    int32_t next;
  };
  std::vector<frame> branch;
  std::vector<uint8_t> visited(tree.nodes.size(), 0);
  auto visit = [&](int32_t n) {
    visited[size_t(n)] = 1;
    // A node whose children are to be skipped gets no frame, yet stays marked as visited.
    if (!visitor(tree, n, context)) branch.push_back({n, 0});
  };
  visit(node);
  while (!branch.empty()) {
    frame& top = branch.back();
    const vesselnode& current = tree.nodes[size_t(top.node)];
    if (top.next >= current.childcount) {
      branch.pop_back();
      continue;
    }
    const int32_t c = current.child[top.next++];  // before visit() grows branch
    if (validnode(tree, c) && !visited[size_t(c)]) visit(c);
  }
}
