// The visitor that walks one node's points and appends a keypoint at each
// change of the nearest label.
#include "keypoint.h"
#include "squareddistance.h"

namespace {

// The node's points, when its range lies inside the tree's points.
bool nodepoints(const vesseltree& tree, int32_t node, const vesselpoint** first, int32_t* count) {
  if (!validnode(tree, node)) return false;
  const vesselnode& n = tree.nodes[size_t(node)];
  if (n.firstpoint < 0 || n.pointcount <= 0 ||
      int64_t(n.firstpoint) + n.pointcount > int64_t(tree.points.size()))
    return false;
  *first = &tree.points[size_t(n.firstpoint)];
  *count = n.pointcount;
  return true;
}

}  // namespace

bool collectkeypoints(const vesseltree& tree, int32_t node, void* context) {
  auto& search = *static_cast<keypointcontext*>(context);
  const vesselpoint* points;
  int32_t count;
  if (!nodepoints(tree, node, &points, &count)) return false;

  // A child's walk starts at its parent's last point, so that a change
  // across the branching is found too.
  const vesselpoint* start = points;
  const vesselpoint* parentpoints;
  int32_t parentcount;
  if (nodepoints(tree, tree.nodes[size_t(node)].parent, &parentpoints, &parentcount))
    start = parentpoints + parentcount - 1;

  float prev[3] = {start->x, start->y, start->z};
  uint32_t prevlabel = nearestlabel(prev, search);
  for (int32_t i = start == points ? 1 : 0; i < count; ++i) {
    const float p[3] = {points[i].x, points[i].y, points[i].z};
    const uint32_t label = nearestlabel(p, search);
    if (label != prevlabel) {
      keypoint k;
      k.x = float(prev[0] + p[0]) / 2;
      k.y = float(prev[1] + p[1]) / 2;
      k.z = float(prev[2] + p[2]) / 2;
      k.r2 = worldsquareddistance(prev, p, search.spacing);
      k.labels = prevlabel < label ? std::vector<uint32_t>{prevlabel, label}
                                   : std::vector<uint32_t>{label, prevlabel};
      k.active = 1;
      search.keypoints.push_back(std::move(k));
    }
    for (int a = 0; a < 3; ++a) prev[a] = p[a];
    prevlabel = label;
  }
  return false;
}
