// TEMPORARY stand-in for the tree's traversal until it is merged.
#include <cstddef>

#include "luamodule/vesseltree.h"

void visitnodes(const vesseltree& tree, int32_t node, nodevisitor visitor, void* context) {
  if (visitor(tree, node, context)) return;
  const vesselnode& n = tree.nodes[size_t(node)];
  for (int32_t c = 0; c < n.childcount; ++c)
    if (n.child[c] >= 0 && size_t(n.child[c]) < tree.nodes.size())
      visitnodes(tree, n.child[c], visitor, context);
}
