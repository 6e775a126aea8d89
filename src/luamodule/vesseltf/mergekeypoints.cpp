// One clustering pass: each live keypoint absorbs the later live ones
// whose centres lie within the merge radius of its own centre.
#include <algorithm>
#include <iterator>

#include "keypoint.h"
#include "squareddistance.h"

namespace {

struct centre {
  float p[3];
};

centre centreof(const keypoint& k) { return {{k.x, k.y, k.z}}; }

// into = into united with more, both ascending.
void addlabels(std::vector<uint32_t>& into, const std::vector<uint32_t>& more) {
  // Built apart because into is still being read. {1, 3} with {3, 7} gives {1, 3, 7}.
  std::vector<uint32_t> both;
  both.reserve(into.size() + more.size());
  std::set_union(into.begin(), into.end(), more.begin(), more.end(), std::back_inserter(both));
  into.swap(both);
}

}  // namespace

// out and in must be different vectors, since out is cleared before in is read. When 0 is
// returned, out still holds a copy of every live keypoint.
int32_t mergekeypoints(std::vector<keypoint>& out, std::vector<keypoint>& in, float radius,
                       const float* spacing) {
  out.clear();
  const float limit = radius * radius;
  int32_t merges = 0;
  std::vector<centre> members;
  for (size_t i = 0; i < in.size(); ++i) {
    if (!in[i].active) continue;
    keypoint cluster = in[i];
    const centre own = centreof(in[i]);
    members.assign(1, own);
    for (size_t j = i + 1; j < in.size(); ++j) {
      if (!in[j].active) continue;
      const centre other = centreof(in[j]);
      // Measured from the starting centre, not the growing cluster: with squared distances 16 and
      // 64 and radius 5, just the first is below 25 and absorbed. A NaN distance never merges.
      if (!(worldsquareddistance(own.p, other.p, spacing) < limit)) continue;
      members.push_back(other);
      addlabels(cluster.labels, in[j].labels);
      ++merges;
      in[j].active = 0;
    }

    centre mean = {{0, 0, 0}};
    for (const centre& m : members)
      for (int a = 0; a < 3; ++a) mean.p[a] += m.p[a];
    const float share = 1.0f / float(members.size());
    for (int a = 0; a < 3; ++a) mean.p[a] *= share;
    for (const centre& m : members) {
      const float d2 = worldsquareddistance(mean.p, m.p, spacing);
      // Widens the squared radius to reach the farthest member's centre from the new mean.
      if (!(d2 < cluster.r2)) cluster.r2 = d2;
    }
    cluster.x = mean.p[0];
    cluster.y = mean.p[1];
    cluster.z = mean.p[2];
    out.push_back(std::move(cluster));
  }
  return merges;
}
