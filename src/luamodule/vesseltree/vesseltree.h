// The vessel tree: centre-line points grouped into nodes, each node
// listing its children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "contscalararray.h"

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
// Reads a vessel-tree text of at most `length` bytes, up to its first zero
// byte; 1 when it was read and passed the final test, 0 otherwise (the
// tree keeps what was read; running out of memory is a failure too).
int32_t parsetree(vesseltree& tree, const char* text, size_t length) noexcept;

// Sets every named child's parent and every point's node; 1 when all child
// ids name nodes and the node ranges cover every point, else 0 (what was
// set stays). Cycles and several roots are accepted.
int32_t linktree(vesseltree& tree);

// True for an id that names a node of the tree (0 to N - 1): the only ids
// that linktree accepts and the only ones the walks below follow.
inline bool validnode(const vesseltree& tree, int64_t id) {
  return id >= 0 && id < int64_t(tree.nodes.size());
}

// Visits the nodes depth-first from `node`, each node before its children;
// a visitor that returns true skips the node's children.
//
// Children are taken in list order, and only child ids that name a node
// (validnode) are followed, on linked and unlinked trees alike; other ids
// are skipped. Each node is visited at most once: a child already visited
// (a cycle, or a node named by two parents) is skipped, so the visit ends
// on any tree. Nothing is visited from a start that names no node. The
// walk keeps its own stack (no recursion); its scratch memory may throw
// std::bad_alloc.
using nodevisitor = bool (*)(const vesseltree& tree, int32_t node, void* context);
void visitnodes(const vesseltree& tree, int32_t node, nodevisitor visitor, void* context);

// Paths: positions along the centre line.
struct pathposition {
  float x;
  float y;
  float z;
};

// Index of the point nearest q (squared distance in single precision, the
// earlier point on ties), or -1 for a tree without points.
int32_t nearestpoint(const vesseltree& tree, const float q[3]);

// Appends the positions of node n's points to path, last point first when
// reverse is set. May throw std::bad_alloc.
void appendnodepoints(const vesseltree& tree, int32_t n, std::vector<pathposition>& path,
                      bool reverse);

// Writes into out the centre line from the root of the chain of the node
// holding the point nearest q down to that node's last point, each
// position times spacing, as three floats per vector `stride` floats
// apart. Returns the path length and sets *offset to the nearest point's
// index in it; -1 (nothing written) when the tree has no points, the point
// has no node (unlinked tree), out is not a float array of vectordim 3 or
// more, out's count is below the length, or memory runs out. A walk up the
// parents that meets a node again (a cycle) ends before it: the last node
// written then stands as the root.
int32_t pathtopoint(const vesseltree& tree, const float q[3], const float spacing[3],
                    const scalararray* out, int32_t* offset) noexcept;
