// quorbel.preintegrate(out, tf): two light userdata to scalararray records.
#include "classes.h"
#include "luaconventions.h"
#include "preintegrate.h"

// Fills the storage that out describes in place, so the script gets no return value.
int quorbel_preintegrate(lua_State* L) {
  if (lua_gettop(L) < 2) return raisemessage(L, "2 luserdata (ptr) required.");
  const auto* out = static_cast<const scalararray*>(checkpointer(L, 1));
  const auto* tf = static_cast<const scalararray*>(checkpointer(L, 2));
  // Refused types or sizes, a failed conversion and a failed scratch allocation all give this one
  // error, before out's table is touched.
  if (preintbuild(out, tf) != 0) return raisemessage(L, "error in atlas generator");
  return 0;
}
