// vesselcpr.path, vesselcpr.mesh and vesselcpr.mprmesh: curved planar
// reformation geometry over host arrays and vertex storage. Plain
// functions, called without a receiver; nothing here allocates.
#include "classes.h"
#include "contscalararray.h"
#include "cprframes.h"
#include "cprmpr.h"
#include "cprribbon.h"
#include "fastmath.h"
#include "luaconventions.h"

namespace {

// vesselcpr.path(frames, pathpoints, angle, flatten) -> halfwidth | nothing
int vesselcpr_path(lua_State* L) {
  if (lua_gettop(L) < 4)
    return raisemessage(
        L, "1 luserdata (scalararray3d ptr) 1 luserdata (scalararray3d ptr) 1 float 1 int required");
  auto* frames = static_cast<const scalararray*>(checkpointer(L, 1));
  auto* pathpoints = static_cast<const scalararray*>(checkpointer(L, 2));
  // Four vectors per path point, counted in 64 bits.
  if (uint64_t(frames->count) < 4 * uint64_t(pathpoints->count) || !isframesarray(frames))
    return raisemessage(L, "output scalararray not appropriate (pathcount*4,float vector4 compact)");
  const float angle = checkfloat(L, 3);
  const int32_t flatten = checkint32(L, 4);
  float halfwidth;
  if (!cprframes(static_cast<float*>(frames->data), &halfwidth, pathpoints, angle, flatten, sinetable()))
    return 0;
  lua_pushnumber(L, halfwidth);  // halfwidth
  return 1;
}

// vesselcpr.mesh(vertices, frames, halfwidth) -> vertex count
int vesselcpr_mesh(lua_State* L) {
  if (lua_gettop(L) < 3)
    return raisemessage(L, "1 luserdata (vertex32lit ptr) 1 luserdata (scalararray3d ptr) 1 float required");
  void* vertices = checkpointer(L, 1);
  auto* frames = static_cast<const scalararray*>(checkpointer(L, 2));
  const float halfwidth = checkfloat(L, 3);
  if (!isframesarray(frames) || frames->count % 4 != 0)
    return raisemessage(L, "input scalararray not appropriate (count%4,float vector4 compact)");
  const uint32_t written =
      cprribbon(vertices, static_cast<const float*>(frames->data), frames->count / 4, halfwidth);
  lua_pushnumber(L, written);  // count
  return 1;
}

// vesselcpr.mprmesh(vertices, ribbon, framecount, arcpos [, frames] [, pathpoints])
//   -> segment, fraction | nothing
int vesselcpr_mprmesh(lua_State* L) {
  const int top = lua_gettop(L);
  if (top < 4) return raisemessage(L, "2 luserdata (vertex32lit ptr) 1 int 1 float required");
  void* vertices = checkpointer(L, 1);
  const void* ribbon = checkpointer(L, 2);
  const int32_t framecount = checkint32(L, 3);
  const float arcpos = checkfloat(L, 4);
  auto* frames = top >= 5 ? static_cast<const scalararray*>(checkpointer(L, 5)) : nullptr;
  auto* pathpoints = top >= 6 ? static_cast<const scalararray*>(checkpointer(L, 6)) : nullptr;
  // The search needs two pairs; fewer (or a negative count) give nothing.
  if (framecount < 2) return 0;
  uint32_t segment;
  float fraction;
  cprmprmesh(vertices, ribbon, uint32_t(framecount), arcpos, frames, pathpoints, &segment, &fraction);
  lua_pushnumber(L, segment);   // segment
  lua_pushnumber(L, fraction);  // segment fraction
  return 2;
}

}  // namespace

const luaL_Reg vesselcprclass[] = {
    {"path", vesselcpr_path},
    {"mesh", vesselcpr_mesh},
    {"mprmesh", vesselcpr_mprmesh},
    {nullptr, nullptr},
};
