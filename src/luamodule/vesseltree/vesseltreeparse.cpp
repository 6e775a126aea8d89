// The vessel-tree text loader. It finds the parts of each record by
// searching rather than by strict parsing; every search and every number
// scan is bounded by the end of the text, and each record's searches start
// where the previous part was found, so reading is linear in the text's
// length.
#include <cstring>
#include <new>

#include "textscan.h"
#include "vesseltree.h"

namespace {

// The first c in [p, end), or null.
const char* findchar(const char* p, const char* end, char c) {
  return p < end ? static_cast<const char*>(std::memchr(p, c, size_t(end - p))) : nullptr;
}

// The first two-character sequence ab in [p, end), or null.
const char* findpair(const char* p, const char* end, char a, char b) {
  for (; end - p >= 2; ++p) {
    p = findchar(p, end - 1, a);
    if (!p) return nullptr;
    if (p[1] == b) return p;
  }
  return nullptr;
}

// The points of a record from the '(' at p: appends each point read and
// gives the ')' that ends the last one, or null when a point does not
// yield three numbers or no ')' follows it.
const char* readpoints(vesseltree& tree, const char* p, const char* end) {
  for (;;) {
    float x, y, z;
    const char* q = scanfloat(p + 1, end, &x);
    if (!q || q == end || *q != ';') return nullptr;
    q = scanfloat(q + 1, end, &y);
    if (!q || q == end || *q != ';') return nullptr;
    q = scanfloat(q + 1, end, &z);
    if (!q) return nullptr;
    addpoint(tree, x, y, z);
    // The first ')' from the point's '('. Only the text of a NaN ("nan(...)")
    // can hold one, so without a NaN the search starts past the numbers.
    const bool nan = x != x || y != y || z != z;
    const char* close = !nan && q < end && *q == ')' ? q : findchar(nan ? p : q, end, ')');
    if (!close) return nullptr;
    if (close + 1 == end || close[1] != '(') return close;
    p = close + 1;
  }
}

// The start of the child list: just past the third "><" from the last
// point's ')', which skips the rest of the points field and fields A and
// B; null when there are fewer than three.
const char* findchildlist(const char* p, const char* end) {
  for (int boundary = 0; boundary < 3; ++boundary) {
    p = findpair(p, end, '>', '<');
    if (!p) return nullptr;
    p += 2;
  }
  return p;
}

// Reads the child ids of the list that starts at p into node, raising
// *largest to the largest. Gives where the search for the record's '}'
// starts (the start of the last id read, or p for an empty list), or null
// when the list has no closing '>' or more than eight ids.
const char* readchildren(const char* p, const char* end, vesselnode& node, int32_t* largest) {
  const char* close = findchar(p, end, '>');
  if (!close) return nullptr;
  const char* last = p;
  int32_t id;
  for (const char* start = p; scanint(start, close, &id);) {
    if (node.childcount == 8) return nullptr;
    node.child[node.childcount++] = id;
    if (id > *largest) *largest = id;
    last = start;
    const char* comma = findchar(start, close, ',');
    if (!comma) break;
    start = comma + 1;
  }
  return last;
}

int32_t readtree(vesseltree& tree, const char* text, const char* end) {
  cleartree(tree);
  if (text == end || *text != '{') return 0;
  int32_t largest = -1;
  for (const char* search = text;;) {
    const char* open = findchar(search, end, '{');
    if (!open) break;
    int32_t id;
    if (end - open < 2 || open[1] != '<' || !scanint(open + 2, end, &id) ||
        int64_t(id) != int64_t(tree.nodes.size()))
      return 0;
    const char* points = findpair(open, end, '<', '(');
    if (!points) return 0;
    vesselnode node{};
    node.firstpoint = int32_t(tree.points.size());
    node.parent = -1;
    const char* lastpoint = readpoints(tree, points + 1, end);
    if (!lastpoint) return 0;
    node.pointcount = int32_t(tree.points.size() - size_t(node.firstpoint));
    const char* list = findchildlist(lastpoint, end);
    if (!list) return 0;
    const char* after = readchildren(list, end, node, &largest);
    if (!after) return 0;
    addnode(tree, node);
    search = findchar(after, end, '}');
    if (!search) break;
  }
  return !tree.nodes.empty() && int64_t(largest) == int64_t(tree.nodes.size()) - 1;
}

}  // namespace

int32_t parsetree(vesseltree& tree, const char* text, size_t length) noexcept {
  const char* zero = length ? static_cast<const char*>(std::memchr(text, 0, length)) : text;
  try {
    return readtree(tree, text, zero ? zero : text + length);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}
