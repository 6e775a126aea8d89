// vesseltf.keypoints and vesseltf.updvolids: plain functions called
// without a receiver.
#include "classes.h"
#include "keypoint.h"
#include "luaconventions.h"
#include "relabelvolume.h"
#include "userdatabox.h"

namespace {

// vesseltf.keypoints(tree, radius, volume, keys, lists [, sx, sy, sz])
//   -> count of keypoints written | nothing when the search fails
int vesseltf_keypoints(lua_State* L) {
  const auto* tree =
      static_cast<const vesseltree*>(unbox(toboxat(L, 1), boxkind_vesseltree));
  if (!tree || lua_gettop(L) < 5)
    return raisemessage(L, "1 vesseltree  1 float 3 (scalararray3d ptr) [3 float] required.");
  const float radius = checkfloat(L, 2);
  const auto* volume = static_cast<const scalararray3d*>(checkpointer(L, 3));
  const auto* keys = static_cast<const scalararray*>(checkpointer(L, 4));
  const auto* lists = static_cast<const scalararray*>(checkpointer(L, 5));
  float spacing[3];
  takespacing(L, 6, spacing);
  const int32_t written = findkeypoints(*tree, radius, spacing, volume, keys, lists);
  if (written < 0) return 0;
  lua_pushnumber(L, written);  // count
  return 1;
}

// vesseltf.updvolids(base, keyoffset, margin, volume, keys, lists, out
//                    [, sx, sy, sz]) -> nothing
int vesseltf_updvolids(lua_State* L) {
  if (lua_gettop(L) < 7)
    return raisemessage(L, "2 int 1 float 4 (scalararray3d ptr) [3 float] required.");
  const int32_t base = checkint32(L, 1);
  const int32_t keyoffset = checkint32(L, 2);
  const float margin = checkfloat(L, 3);
  const auto* volume = static_cast<const scalararray3d*>(checkpointer(L, 4));
  const auto* keys = static_cast<const scalararray*>(checkpointer(L, 5));
  const auto* lists = static_cast<const scalararray*>(checkpointer(L, 6));
  const auto* out = static_cast<const scalararray*>(checkpointer(L, 7));
  float spacing[3];
  takespacing(L, 8, spacing);
  relabelvolume(base, keyoffset, margin, spacing, volume, keys, lists, out);
  return 0;
}

}  // namespace

const luaL_Reg vesseltfclass[] = {
    {"keypoints", vesseltf_keypoints},
    {"updvolids", vesseltf_updvolids},
    {nullptr, nullptr},
};
