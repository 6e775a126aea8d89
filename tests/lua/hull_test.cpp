// hull.init and hull.make through the Lua surface, on host buffers.
#include <dlfcn.h>

#include "luasurface.h"

namespace {

// Helpers for the chunks. Buffers given to hull.init stay referenced by the
// chunk until its make is done.
const char* const hullprelude = R"lua(
hull = (require "quorbel").hull

-- Vertex and index buffers with room for the given counts, handed over.
function buffers(vertices, indices, stride)
  stride = stride or 3
  local vb, ib = host.buffer(4 * stride * vertices), host.buffer(2 * indices)
  hull.init(vb:ptr(), vb:ptr(vb:size()), stride, ib:ptr(), ib:ptr(ib:size()))
  return vb, ib
end

-- A byte volume with the first byte of each listed voxel {x, y, z} set.
function volume(sx, sy, sz, voxels, bytespervoxel)
  local bpv = bytespervoxel or 1
  local v = host.buffer(sx * sy * sz * bpv)
  for _, p in ipairs(voxels or {}) do
    v:set("uint8", ((p[3] * sy + p[2]) * sx + p[1]) * bpv, 1)
  end
  return v
end

function vertex(vb, i, stride)
  local at = 4 * (stride or 3) * i
  return {vb:get("float", at), vb:get("float", at + 4), vb:get("float", at + 8)}
end

function index(ib, i) return ib:get("uint16", 2 * i) end

-- The number as a single-precision float.
function single(x) return host.bitsfloat(host.floatbits(x)) end

-- The distinct values of one coordinate over the first n vertices, sorted.
function coordinates(vb, n, axis)
  local seen, list = {}, {}
  for i = 0, n - 1 do
    local c = vertex(vb, i)[axis]
    if not seen[c] then seen[c] = true; list[#list + 1] = c end
  end
  table.sort(list)
  return list
end

function expect_list(expected, actual, what)
  expect_eq(#expected, #actual, (what or "") .. " length")
  for i = 1, #expected do expect_eq(expected[i], actual[i], (what or "") .. " [" .. i .. "]") end
end
)lua";

// Runs the chunks with the prelude's helpers loaded as globals, in the fixture's own state L and
// in further states that a test opens to see whose buffers hull.make uses. Globals set by one run
// are there for the next, while a chunk's locals can be collected once it ends, so buffers needed
// later must be globals.
class HullSurface : public LuaSurface {
 protected:
  void SetUp() override {
    // The base set-up goes first, because the prelude is run in the fixture's state.
    LuaSurface::SetUp();
    ASSERT_EQ(error(hullprelude), "");
  }
  // Another host state with the helpers; null when it cannot be made.
  static lua_State* openhullstate() {
    // The caller owns the returned state and must close it. A state whose prelude fails is closed
    // here, so a test has only null to check for.
    lua_State* state = openstate(QUORBEL_MODULE_DIR);
    if (state && errorin(state, hullprelude) != "") {
      lua_close(state);
      state = nullptr;
    }
    return state;
  }
};

// Each row is the expected message, the function and its arguments. Rows with a nil argument carry
// n, since # is not reliable on a table with holes: n = 6 covers the message, hull.make and four
// arguments. The pointers must be light userdata, which is why a host.buffer object, a full
// userdata, is refused with "userdata expected, got userdata".
TEST_F(HullSurface, ArgumentErrors) {
  run(R"lua(
    local p = host.buffer(16):ptr()
    local init = "2 luserdata (ptrs) 1 int 2 luserdata (ptrs) required."
    local make = "1 luserdata (ptr) 3 int [1 int] [1 int] required."
    check_rows({
      {init, hull.init},
      {init, hull.init, p, p, 3, p},
      {"bad argument #1 to '?' (userdata expected, got number)", hull.init, 1, p, 3, p, p},
      {"bad argument #2 to '?' (userdata expected, got userdata)", hull.init, p, host.buffer(1), 3, p, p},
      {"bad argument #3 to '?' (number expected, got string)", hull.init, p, p, "x", p, p},
      {"bad argument #5 to '?' (userdata expected, got table)", hull.init, p, p, 3, p, {}},
      -- Arguments 1 and 2 are checked before 3 is taken, 3 before 4 and 5.
      {"bad argument #2 to '?' (userdata expected, got table)", hull.init, p, {}, "x", {}, {}},
      {"bad argument #3 to '?' (number expected, got string)", hull.init, p, p, "x", {}, {}},
      {"bad argument #2 to '?' (number expected, got string)", hull.make, p, "x", 8, "y", "z", "w"},
      {make, hull.make},
      {make, hull.make, p, 8, 8},
      {"bad argument #1 to '?' (userdata expected, got nil)", hull.make, nil, 8, 8, 8, n = 6},
      {"bad argument #4 to '?' (number expected, got nil)", hull.make, p, 8, 8, nil, n = 6},
      -- An optional argument given as nil is checked, not defaulted.
      {"bad argument #5 to '?' (number expected, got nil)", hull.make, p, 8, 8, 8, nil, n = 7},
      {"bad argument #6 to '?' (number expected, got nil)", hull.make, p, 8, 8, 8, 8, nil, n = 8},
    }, function(row) expect_error(unpack(row, 1, row.n or #row)) end)
  )lua");
}

// With the default block size of 8 the 8 x 8 x 8 volume is a single block, so one voxel anywhere
// in it gives the box of the whole volume: 8 shared corners and 6 quads of 4 indices, 24 in all.
// Coordinates are fractions of the volume's size, so they run from 0 to 1.
TEST_F(HullSurface, SingleVoxelGivesOneBox) {
  run(R"lua(
    local vb, ib = buffers(64, 64)
    local v = volume(8, 8, 8, {{5, 2, 6}})
    expect_results({true, 8, 24}, hull.make, v:ptr(), 8, 8, 8)
    -- The block's -z side comes first.
    expect_list({0, 1, 2, 3}, {index(ib, 0), index(ib, 1), index(ib, 2), index(ib, 3)})
    for i, expected in ipairs({{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}) do
      expect_list(expected, vertex(vb, i - 1), "vertex " .. (i - 1))
    end
    for axis = 1, 3 do expect_list({0, 1}, coordinates(vb, 8, axis)) end
  )lua");
}

// Each row holds the sizes, the set voxels, the results, and the distinct x and z coordinates. In
// the first, z = 3 and z = 12 fall into two neighbouring blocks whose common side is left out: 2
// end quads and 2 * 4 side quads make 10, or 40 indices, over 3 layers of 4 vertices. In the
// second, the block from x = 8 is cut at 10, hence 8 / 10 = 0.8, rounded to single precision as
// the vertex buffer holds it. An empty volume or a zero size is a success with nothing in it, not
// a refusal.
TEST_F(HullSurface, FixedVolumes) {
  run(R"lua(
    local vb, ib = buffers(256, 1024)
    check_rows({
      -- One closed box of two blocks, one per block slice.
      {{8, 8, 16}, {{1, 1, 3}, {6, 7, 12}}, {true, 12, 40}, {0, 1}, {0, 0.5, 1}},
      -- A partial last block along x ends on the volume's side.
      {{10, 8, 8}, {{9, 0, 0}}, {true, 8, 24}, {single(0.8), 1}, {0, 1}},
      {{8, 8, 8}, {}, {true, 0, 0}, {}, {}},
      {{0, 8, 8}, {}, {true, 0, 0}, {}, {}},
      {{8, 0, 8}, {}, {true, 0, 0}, {}, {}},
      {{8, 8, 0}, {}, {true, 0, 0}, {}, {}},
    }, function(row)
      local s = row[1]
      local v = volume(s[1] > 0 and s[1] or 1, s[2], s[3], row[2])
      expect_results(row[3], hull.make, v:ptr(), s[1], s[2], s[3])
      expect_list(row[4], coordinates(vb, row[3][2], 1), "x")
      expect_list(row[5], coordinates(vb, row[3][2], 3), "z")
    end)
  )lua");
}

// The copy needs a file of its own because the loader hands back the library already loaded when
// asked for the same file again. Removing the copy straight after loadlib is fine, as the mapping
// outlives the name. The first copy's make succeeds just before the fresh one's fails, so the
// false result comes from separate hull state and not from the volume.
TEST_F(HullSurface, MakeBeforeAnyInitIsFalse) {
  // A second copy of the module file loads as a library of its own, with
  // its hull state as it is at load. It takes the fast-math table from
  // numquil, so that unloading it at the end leaves nothing behind.
  run(R"lua(
    host.installnumquil()
    local path = package.cpath:gsub("%?", "quorbel")
    local from = assert(io.open(path, "rb"))
    local bytes = from:read("*a")
    from:close()
    local scratch = os.tmpname()
    local copy = scratch .. "-quorbel.so"
    local to = assert(io.open(copy, "wb"))
    to:write(bytes)
    to:close()
    local open = assert(package.loadlib(copy, "luaopen_quorbel"))
    os.remove(copy)
    os.remove(scratch)
    local fresh = open().hull
    local v = volume(8, 8, 8, {{0, 0, 0}})
    -- Buffers given to the first copy are not the second's.
    local keep = {buffers(64, 64)}
    expect_results({true, 8, 24}, hull.make, v:ptr(), 8, 8, 8)
    expect_results({false}, fresh.make, v:ptr(), 8, 8, 8)
    local vb, ib = host.buffer(12 * 64), host.buffer(2 * 64)
    fresh.init(vb:ptr(), vb:ptr(vb:size()), 3, ib:ptr(), ib:ptr(ib:size()))
    expect_results({true, 8, 24}, fresh.make, v:ptr(), 8, 8, 8)
    -- Each copy ties its buffers to this state apart from the other's.
    collectgarbage()
    expect_results({true, 8, 24}, hull.make, v:ptr(), 8, 8, 8)
    expect_results({true, 8, 24}, fresh.make, v:ptr(), 8, 8, 8)
  )lua");
}

// The hull state is the process's, the buffers are the giving Lua state's:
// every state's make uses them until that state closes and frees them,
// then none does until the next init.
TEST_F(HullSurface, BuffersGoWithTheStateThatGaveThem) {
  // The volume is a global because the later runs use it again.
  run("v = volume(8, 8, 8, {{0, 0, 0}})");
  lua_State* giver = openhullstate();
  ASSERT_NE(giver, nullptr);
  ASSERT_EQ(errorin(giver, "vb, ib = buffers(64, 64)"), "");
  run("expect_results({true, 8, 24}, hull.make, v:ptr(), 8, 8, 8)");
  // The make ran in the fixture's state, yet its indices must turn up in the giver's buffer: the
  // first quad is 0, 1, 2, 3, so index 3 holds 3.
  EXPECT_EQ(errorin(giver, "expect_eq(3, index(ib, 3), 'in the buffers of the giver')"), "");
  lua_close(giver);
  // The buffers were freed with the giver, so a make that still used them would write into freed
  // memory.
  run("expect_results({false}, hull.make, v:ptr(), 8, 8, 8)");
  // The refusal is not lasting: an init from the surviving state is enough to make it work again.
  run("local keep = {buffers(64, 64)}; expect_results({true, 8, 24}, hull.make, v:ptr(), 8, 8, 8)");
}

// Here the giver is the only open state, so closing it leaves a moment with no Lua state at all,
// and the hull state must not carry the freed buffers across it into the next one.
TEST_F(HullSurface, AStateOpenedAfterTheGiverClosedFindsNoBuffers) {
  lua_close(L);
  // The fixture must not keep a pointer to the state just closed.
  L = nullptr;
  lua_State* giver = openhullstate();
  ASSERT_NE(giver, nullptr);
  ASSERT_EQ(errorin(giver, "vb, ib = buffers(64, 64)"), "");
  lua_close(giver);
  // No state is open, yet the module (and with it the hull state) stays:
  // it built the fast-math table.
  void* resident = dlopen(QUORBEL_MODULE_DIR "/quorbel.so", RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD yields a handle only if the library is already loaded. Had it been unloaded, the
  // later state would start with fresh hull state and its false result would prove nothing.
  ASSERT_NE(resident, nullptr) << "the module was unloaded";
  // Gives back the reference that the dlopen above took; the module stays loaded.
  dlclose(resident);
  lua_State* later = openhullstate();
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(errorin(later, "expect_results({false}, hull.make, volume(8, 8, 8, {{0, 0, 0}}):ptr(), 8, 8, 8)"), "");
  lua_close(later);
}

// Only the state whose init gave the current buffers drops them.
TEST_F(HullSurface, ClosingAStateLeavesTheBuffersOfALaterInit) {
  run("v = volume(8, 8, 8, {{0, 0, 0}})");
  lua_State* first = openhullstate();
  lua_State* second = openhullstate();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The order of the two inits matters: the second replaces the first, so from here on the current
  // buffers belong to the second state.
  ASSERT_EQ(errorin(first, "vb, ib = buffers(64, 64)"), "");
  ASSERT_EQ(errorin(second, "vb, ib = buffers(64, 64)"), "");
  // Closing the first state runs its clean-up while another state's buffers are current, and it
  // must leave those alone.
  lua_close(first);
  run("expect_results({true, 8, 24}, hull.make, v:ptr(), 8, 8, 8)");
  EXPECT_EQ(errorin(second, "expect_eq(3, index(ib, 3))"), "");
  // A state's next init replaces its own; collecting what the earlier one
  // left, its buffers included, keeps the later.
  ASSERT_EQ(errorin(second, "vb, ib = buffers(64, 64); collectgarbage(); collectgarbage()"), "");
  run("expect_results({true, 8, 24}, hull.make, v:ptr(), 8, 8, 8)");
  // By now ib names the second pair of buffers, so this shows that the make wrote to the later
  // ones.
  EXPECT_EQ(errorin(second, "expect_eq(3, index(ib, 3))"), "");
  // The fixture's state takes over as giver. The buffers are kept in a global, since a local would
  // leave them open to collection before the last make.
  run("keep = {buffers(64, 64)}");
  lua_close(second);
  run("expect_results({true, 8, 24}, hull.make, v:ptr(), 8, 8, 8)");
}

// What init leaves in the registry to follow its state has a finaliser
// that a script can take and call with anything.
TEST_F(HullSurface, FinaliserOfWhatInitLeavesCalledByAScript) {
  // The finaliser is found by comparing the registry before and after init. It is then called with
  // a foreign full userdata, a light one, a host buffer, a number, a string and nothing. It may
  // raise an error, which pcall absorbs, but it must neither crash nor drop the current buffers,
  // as the final make shows.
  run(R"lua(
    local registry = debug.getregistry()
    local before = {}
    for _, value in pairs(registry) do before[value] = true end
    local keep = {buffers(64, 64)}
    local finalisers = {}
    for _, value in pairs(registry) do
      local mt = debug.getmetatable(value)
      if not before[value] and type(value) == "userdata" and mt and mt.__gc then
        finalisers[#finalisers + 1] = mt.__gc
      end
    end
    expect_eq(1, #finalisers, "finalisers left by init")
    for _, gc in ipairs(finalisers) do
      for _, arg in ipairs({newproxy(), host.buffer(4):ptr(), host.buffer(64), 42, "text"}) do
        pcall(gc, arg)
      end
      pcall(gc)
    end
    expect_results({true, 8, 24}, hull.make, volume(8, 8, 8, {{0, 0, 0}}):ptr(), 8, 8, 8)
  )lua");
}

// Every row starts from a good init, so the false result shows that a refused init also drops the
// buffers given before it, instead of leaving them in use. The rows cover a stride of zero, below
// zero or truncated to zero, and a reversed vertex or index range. The good init at the end shows
// that a refusal does not stick.
TEST_F(HullSurface, RefusedInitLeavesNoBuffers) {
  run(R"lua(
    local v = volume(8, 8, 8, {{0, 0, 0}})
    local vb, ib = host.buffer(12 * 64), host.buffer(2 * 64)
    local vbegin, vend, ibegin, iend = vb:ptr(), vb:ptr(vb:size()), ib:ptr(), ib:ptr(ib:size())
    check_rows({
      {vbegin, vend, 0, ibegin, iend},
      {vbegin, vend, -3, ibegin, iend},
      {vbegin, vend, 2^32 + 0.5, ibegin, iend},  -- truncated to 0
      {vend, vbegin, 3, ibegin, iend},
      {vbegin, vend, 3, iend, ibegin},
    }, function(row)
      hull.init(vbegin, vend, 3, ibegin, iend)
      hull.init(unpack(row))
      expect_results({false}, hull.make, v:ptr(), 8, 8, 8)
    end)
    hull.init(vbegin, vend, 3, ibegin, iend)
    expect_results({true, 8, 24}, hull.make, v:ptr(), 8, 8, 8)
  )lua");
}

// The rows try negative sizes, then a block size and then a byte count per voxel of zero or less.
// A make that went ahead would store 0 as its first index, so 0xFFFF still being there shows that
// nothing was written. A size of zero, by contrast, is accepted as an empty volume.
TEST_F(HullSurface, RefusedMakeWritesNothing) {
  run(R"lua(
    local vb, ib = buffers(64, 64)
    ib:fill(0xFF)
    local v = volume(8, 8, 8, {{0, 0, 0}})
    check_rows({
      {-8, 8, 8}, {8, -1, 8}, {8, 8, -2^31},
      {8, 8, 8, 0}, {8, 8, 8, -4},
      {8, 8, 8, 8, 0}, {8, 8, 8, 8, -1},
    }, function(row)
      expect_results({false}, hull.make, v:ptr(), unpack(row))
      expect_eq(0xFFFF, index(ib, 0))
    end)
  )lua");
}

// The box needs 24 indices. Room for 11 is one short of three quads (3 * 4 = 12), and 23 is one
// short of the whole box. A false result therefore does not mean untouched buffers: quads written
// before the room ran out stay there, and the caller must not draw them.
TEST_F(HullSurface, IndexCapacity) {
  run(R"lua(
    local v = volume(8, 8, 8, {{3, 3, 3}})
    check_rows({
      -- Below one cell's three quads nothing is written.
      {11, {false}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      -- The first cell fits and stays; the next does not.
      {12, {false}, {0, 1, 2, 3}},
      {23, {false}, {0, 1, 2, 3}},
      {24, {true, 8, 24}, {0, 1, 2, 3}},
    }, function(row)
      local vb, ib = buffers(64, row[1])
      ib:fill(0xFF)
      expect_results(row[2], hull.make, v:ptr(), 8, 8, 8)
      expect_list(row[3], {index(ib, 0), index(ib, 1), index(ib, 2), index(ib, 3)})
    end)
  )lua");
}

// In the two-byte volume every second byte is 0xFF and must be ignored. Voxel (7, 7, 7) with block
// size 2 lies in the block from 6 to 8, hence 0.75 to 1. The last call reads the same 1024 bytes
// as 16 x 8 x 8 voxels in 4 x 2 x 2 blocks, all filled: 5 * 3 * 3 = 45 grid corners less 3 inside
// give 42 vertices, and 2 * (8 + 8 + 4) = 40 quads give 160 indices.
TEST_F(HullSurface, OptionalBlockSizeAndBytesPerVoxel) {
  run(R"lua(
    local vb, ib = buffers(64, 256)
    local v = volume(8, 8, 8, {{1, 2, 3}})
    -- Block size 4: the voxel's block is one eighth of the volume.
    expect_results({true, 8, 24}, hull.make, v:ptr(), 8, 8, 8, 4)
    expect_list({0, 0.5}, coordinates(vb, 8, 1))
    expect_list({0, 0.5}, coordinates(vb, 8, 3))
    -- Without it, 8 again, on every call.
    expect_results({true, 8, 24}, hull.make, v:ptr(), 8, 8, 8)
    expect_list({0, 1}, coordinates(vb, 8, 1))
    -- A block larger than the volume.
    expect_results({true, 8, 24}, hull.make, v:ptr(), 8, 8, 8, 100)
    expect_list({0, 1}, coordinates(vb, 8, 3))

    -- Two bytes per voxel: only the first of each counts.
    local wide = host.buffer(8 * 8 * 8 * 2)
    wide:fill(0xFF)
    for k = 0, 8 * 8 * 8 - 1 do wide:set("uint8", 2 * k, 0) end
    expect_results({true, 0, 0}, hull.make, wide:ptr(), 8, 8, 8, 2, 2)
    wide:set("uint8", 2 * ((7 * 8 + 7) * 8 + 7), 9)
    expect_results({true, 8, 24}, hull.make, wide:ptr(), 8, 8, 8, 2, 2)
    expect_list({0.75, 1}, coordinates(vb, 8, 2))
    -- Read as one byte per voxel, the same bytes fill every block.
    expect_results({true, 42, 160}, hull.make, wide:ptr(), 16, 8, 8, 4)
  )lua");
}

// The stride counts floats, so vertex i starts at byte 4 * 5 * i and only its first three floats
// are written. The values are compared as bits because the 0xFF filling reads as NaN, which equals
// nothing, itself included. The box spans the whole volume, so each written float is exactly 0 or
// 1.
TEST_F(HullSurface, VertexStrideLeavesTheOtherFloats) {
  run(R"lua(
    local vb, ib = buffers(16, 64, 5)
    vb:fill(0xFF)
    local v = volume(8, 8, 8, {{0, 0, 0}})
    expect_results({true, 8, 24}, hull.make, v:ptr(), 8, 8, 8)
    for i = 0, 15 do
      for f = 0, 4 do
        local bits = vb:get("uint32", 4 * (5 * i + f))
        if i >= 8 or f >= 3 then
          expect_eq(0xFFFFFFFF, bits, "vertex " .. i .. " float " .. f)
        else
          expect_eq(true, bits == 0 or bits == host.floatbits(1), "vertex " .. i .. " float " .. f)
        end
      end
    end
  )lua");
}

// Indices are 16 bits wide, so 65536 vertices is the most they can address. With block size 1 no
// two filled blocks share a side: 39^3 gives 29660 blocks of 24 indices and 40^3 = 64000 vertices,
// which fits. For 41^3 the buffers would hold the 42^3 = 74088 vertices and 827064 indices, so
// only the index width can cause the refusal. The small hull ends at vertex 63999, so vertex 65000
// can only come from the large one.
TEST_F(HullSurface, AtMost65536Vertices) {
  run(R"lua(
    -- A checkerboard of single voxels: every corner of the grid is a vertex.
    local function checkerboard(n)
      local v = host.buffer(n * n * n)
      for z = 0, n - 1 do for y = 0, n - 1 do for x = 0, n - 1 do
        if (x + y + z) % 2 == 0 then v:set("uint8", (z * n + y) * n + x, 1) end
      end end end
      return v
    end
    local vb, ib = buffers(80000, 900000)
    vb:fill(0xFF)
    local small = checkerboard(39)
    expect_results({true, 40 * 40 * 40, 4 * 6 * (39 * 39 * 39 + 1) / 2}, hull.make, small:ptr(), 39, 39, 39, 1)
    -- 42^3 corners do not fit; nothing is written past vertex 65535.
    local large = checkerboard(41)
    expect_results({false}, hull.make, large:ptr(), 41, 41, 41, 1)
    expect_eq(true, vb:get("uint32", 12 * 65000) ~= 0xFFFFFFFF, "vertex 65000 written")
    for i = 65536, 65600 do expect_eq(0xFFFFFFFF, vb:get("uint32", 12 * i), "vertex " .. i) end
  )lua");
}

}  // namespace
