// Fuzzes the vessel-tree loader and what works on the trees it leaves:
// linking, the depth-first visit and the path to a point. Besides the
// sanitizers it checks the loader's promises and holds the number scanners
// to the C library's strtof and strtol on the start of the input.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vesseltree/textscan.h"
#include "vesseltree/vesseltree.h"

namespace {

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
  }
}

// What every load leaves: complete records as contiguous point ranges in
// node order, nothing linked yet; success only with the final test met.
void checkloaded(const vesseltree& tree, int32_t result) {
  require(tree.linked == 0, "a load leaves the tree unlinked");
  int64_t next = 0, largest = -1;
  for (const vesselnode& node : tree.nodes) {
    require(node.firstpoint == next && node.pointcount >= 1, "contiguous point ranges");
    require(node.parent == -1, "no parents before linking");
    require(node.childcount >= 0 && node.childcount <= 8, "at most eight children");
    for (int32_t k = 0; k < node.childcount; ++k)
      if (node.child[k] > largest) largest = node.child[k];
    next += node.pointcount;
  }
  require(next <= int64_t(tree.points.size()), "ranges within the points");
  for (const vesselpoint& point : tree.points) require(point.node == -1, "no owners before linking");
  if (result == 1)
    require(!tree.nodes.empty() && largest == int64_t(tree.nodes.size()) - 1, "the final test");
}

bool countvisit(const vesseltree& tree, int32_t node, void* context) {
  auto* seen = static_cast<std::vector<uint8_t>*>(context);
  require(validnode(tree, node) && !(*seen)[size_t(node)], "each node visited once");
  (*seen)[size_t(node)] = 1;
  return node % 7 == 3;  // skip some subtrees
}

void walktree(vesseltree& tree) {
  const int32_t linked = linktree(tree);
  std::vector<uint8_t> seen(tree.nodes.size(), 0);
  visitnodes(tree, 0, countvisit, &seen);
  if (tree.points.empty()) return;
  // Room for every point, so that a linked tree always gets its path.
  std::vector<float> storage(tree.points.size() * 4);
  const scalararray out = {type_float, 4, uint32_t(tree.points.size()), 4, storage.data()};
  const vesselpoint& p = tree.points[tree.points.size() / 2];
  const float q[3] = {p.x, p.y, p.z}, spacing[3] = {1.0f, 2.0f, 0.5f};
  int32_t offset = -1;
  const int32_t length = pathtopoint(tree, q, spacing, &out, &offset);
  if (linked && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
    require(length >= 1, "a linked tree has a path to its own point");
  if (length >= 1) require(offset >= 0 && offset < length, "the offset lies in the path");
}

uint32_t bitsof(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// A hexadecimal number (after white space and a sign).
bool ishexnumber(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  if (*s == '+' || *s == '-') ++s;
  return s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}

// Where the scanners read a number, the C library reads the same
// characters, and the same value (the C library of this system rounds
// some hexadecimal numbers below the normal range wrongly: their values
// are not compared).
void checkscanners(const char* data, size_t size) {
  const std::string text(data, size);  // a terminated copy, cut at a zero byte
  const char* begin = text.c_str();
  const char* end = begin + std::strlen(begin);
  float value = 0.0f;
  if (const char* next = scanfloat(begin, end, &value)) {
    char* stop = nullptr;
    const float expected = std::strtof(begin, &stop);
    require(stop == next, "scanfloat reads what strtof reads");
    if (!(ishexnumber(begin) && std::fabs(expected) < 1.17549435e-38f))
      require(bitsof(value) == bitsof(expected), "scanfloat gives strtof's value");
  }
  int32_t integer = 0;
  if (const char* next = scanint(begin, end, &integer)) {
    char* stop = nullptr;
    const long long expected = std::strtoll(begin, &stop, 10);
    require(stop == next, "scanint reads what strtoll reads");
    const long long saturated = expected < INT32_MIN ? INT32_MIN : expected > INT32_MAX ? INT32_MAX : expected;
    require(integer == saturated, "scanint saturates strtoll's value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  vesseltree tree;
  checkloaded(tree, parsetree(tree, text, size));
  walktree(tree);
  checkscanners(text, size);
  return 0;
}
