// The vessel tree: centre-line points grouped into nodes, each node
// listing its children.
#pragma once

#include <cstdint>
#include <vector>

struct vesselpoint {
  float x;
  float y;
  float z;
  int32_t node;  // owning node; -1 until the tree is linked
};

struct vesselnode {
  int32_t firstpoint;
  int32_t pointcount;
  int32_t parent;  // -1 for a root, and for every node until linked
  int32_t child[8];
  int32_t childcount;  // 0 to 8
};

struct vesseltree {
  std::vector<vesselpoint> points;
  std::vector<vesselnode> nodes;
  int32_t linked = 0;
};

// Loader operations.
void cleartree(vesseltree& tree);
void addpoint(vesseltree& tree, float x, float y, float z);
void addnode(vesseltree& tree, const vesselnode& node);
// Reads a vessel-tree text of `length` bytes; 1 when it was read and
// passed the final test, 0 otherwise (the tree keeps what was read).
int32_t parsetree(vesseltree& tree, const char* text, size_t length);

// Visits the nodes depth-first from `node`, each node before its children;
// a visitor that returns true skips the node's children.
using nodevisitor = bool (*)(const vesseltree& tree, int32_t node, void* context);
void visitnodes(const vesseltree& tree, int32_t node, nodevisitor visitor, void* context);
