// The stand-in host's own promises: records over storage of their whole
// footprint, storage that lives as long as a record can reach it, and no
// pointer handed out into storage that is gone.
#include "luasurface.h"

TEST_F(LuaSurface, HostArraysRefuseFootprintsBeyondTheirSizes) {
  run(R"(
    check_rows({
      -- footprints of 2^64 + 16 and 2^64 bytes: they wrapped to 16 and 0
      {host.array, "float", 4, 2 ^ 31 + 1, 2 ^ 31},
      {host.array, "uint32", 0, 2 ^ 31 + 1, 2 ^ 31},
      {host.volume, "float", 2 ^ 31, 2 ^ 31, 1, 1},
    }, function(row)
      expect_error("array too large", unpack(row))
    end)
    -- 2^64 voxels: the count wrapped to 0
    expect_error("volume too large", host.volume, "uint8", 1, 2 ^ 22, 2 ^ 22, 2 ^ 20)
    local a = host.array("uint16", 3, 5, 4)
    expect_eq(38, a:buffer():size(), "((5 - 1) * 4 + 3) * 2 bytes")
  )");
}

// Offsets are taken whole: on a 32-bit host they do not wrap to their low
// bits and land inside the storage.
TEST_F(LuaSurface, HostOffsetsPastTheAddressSpaceAreRefused) {
  run(R"(
    local a = host.array("float", 1, 4, 1)
    local b = a:buffer()
    check_rows({
      {"access outside the buffer", a.get, a, 2 ^ 30},  -- byte 2^32
      {"access outside the buffer", a.set, a, 2 ^ 30 + 1, 1},
      {"access outside the buffer", a.get, a, 2 ^ 51},
      {"access outside the buffer", b.get, b, "uint8", 2 ^ 32},
      {"offset outside the buffer", b.ptr, b, 2 ^ 32},
      {"offset outside the buffer", host.record, b, 2 ^ 32, "uint8", 1, 1, 1},
    }, function(row)
      expect_error(unpack(row))
    end)
  )");
}

// Storage larger than a 32-bit address space is refused before anything
// is allocated, not cut to the low bits of its size.
TEST_F(LuaSurface, HostStorageBeyondA32BitAddressSpaceIsRefused) {
  if (sizeof(void*) > 4) GTEST_SKIP() << "a 64-bit host would allocate the storage";
  run(R"(
    check_rows({
      {host.buffer, 2 ^ 32},
      {host.buffer, 2 ^ 32 - 8, 16, 8},
      {host.array, "float", 1, 2 ^ 30, 1},
      {host.volume, "float", 1, 2 ^ 16, 2 ^ 15, 1},
    }, function(row)
      expect_error("out of memory", unpack(row))
    end)
  )");
}

TEST_F(LuaSurface, HostRecordTakesTheVolumeSizesFromNineArguments) {
  run(R"(
    local b = host.buffer(64)
    local r = host.record(b, 4, "uint8", 1, 60, 1, 3, 4, 5)
    expect_eq(3, r:field("sizex"))
    expect_eq(4, r:field("sizey"))
    expect_eq(5, r:field("sizez"))
    expect_eq(0, host.record(b, 0, "uint8", 1, 64, 1, 3, 4):field("sizex"), "eight: no sizes")
  )");
}

TEST_F(LuaSurface, HostStorageLivesAsLongAsARecordReachesIt) {
  run(R"(
    local r = host.array("float", 4, 2, 4)
    r:set(7, 2.5)
    -- Whatever finaliser a script calls, the record keeps its buffer.
    local finaliser = getmetatable(r).__gc
    if finaliser then finaliser(r) end
    collectgarbage()
    collectgarbage()
    for i = 1, 100 do host.buffer(1024) end
    collectgarbage()
    expect_eq(2.5, r:get(7))
    expect_eq("userdata", type(r:ptr()))
    expect_eq(32, r:buffer():size())
  )");
}

TEST_F(LuaSurface, HostBufferFinalisedByAScriptHandsOutNoPointer) {
  run(R"(
    local b = host.buffer(16)
    local r = host.record(b, 0, "float", 4, 1, 4)
    getmetatable(b).__gc(b)
    getmetatable(b).__gc(b)   -- twice is harmless
    check_rows({
      {b.ptr, b}, {b.get, b, "uint8", 0}, {b.set, b, "uint8", 0, 1}, {b.fill, b, 0},
      {host.record, b, 0, "uint8", 1, 1, 1}, {r.ptr, r}, {r.data, r}, {r.get, r, 0},
      {r.set, r, 0, 1}, {r.buffer, r},
    }, function(row)
      expect_error("buffer freed", unpack(row))
    end)
    expect_eq(0, b:size())
  )");
}
