// A host that opens and closes Lua states in one process, each requiring
// the module (as a renderer does when it reloads its scripts): Lua unloads
// C modules at lua_close, so whatever the module keeps for the process must
// survive that without piling up.
#include <unistd.h>

#include <cstdio>

#include "luasurface.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Resident bytes of this process.
long residentbytes() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return -1;
  const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
  std::fclose(statm);
  return read == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

class StateLoop : public LuaSurface {
 protected:
  void requireinfreshstates(int states) {
    for (int i = 0; i < states; ++i) {
      lua_State* state = openstate(QUORBEL_MODULE_DIR);
      ASSERT_NE(state, nullptr);
      EXPECT_EQ(errorin(state, R"lua(
        local q = require "quorbel"
        expect_eq("1.0", q._VERSION)
        expect_eq("vesseltree", q.vesseltree.class)
      )lua"), "") << "state " << i;
      lua_close(state);
    }
  }
};

TEST_F(StateLoop, RequireInStateAfterStateHoldsMemoryFlat) {
  requireinfreshstates(10);  // what a first opening settles for good
  const long before = residentbytes();
  ASSERT_GT(before, 0);
  requireinfreshstates(200);
#ifdef __SANITIZE_ADDRESS__
  // The sanitizer's quarantine holds freed memory, so residency proves
  // nothing here: the leak check does, with the states' memory gone.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "see the leak report above";
#else
  // A fast-math block left behind per state is 557,056 bytes, 106 MiB over
  // the loop; the states themselves come and go within the tolerance.
  const long tolerance = 4 << 20;
  EXPECT_LT(residentbytes() - before, tolerance);
#endif
}

}  // namespace
