// vesselcpr.path, vesselcpr.mesh and vesselcpr.mprmesh through the Lua
// surface, on host arrays and vertex buffers.
#include <cstring>
#include <string>

#include "luasurface.h"

namespace {

// Helpers for the chunks: paths and frames as host arrays, vertex fields,
// single-precision rounding.
const char* const helpers = R"lua(
local q = require "quorbel"
cpr = q.vesselcpr
pi = math.pi

-- x rounded to single precision, and its bits.
function f32(x) return host.bitsfloat(host.floatbits(x)) end
bits = host.floatbits

-- A float path of the given points as vesseltree.pathto writes it: x, y, z
-- per vector, further components left as they are.
function patharray(points, vectordim, stride, misalign)
  vectordim = vectordim or 4
  local a = host.array("float", vectordim, #points, stride or vectordim, 16, misalign or 0)
  for k, p in ipairs(points) do
    for c = 1, math.min(3, vectordim) do a:set((k - 1) * (stride or vectordim) + c - 1, p[c]) end
  end
  return a
end

function framesarray(n, misalign) return host.array("float", 4, 4 * n, 4, 16, misalign or 0) end

-- Column c (0 up, 1 side, 2 tangent, 3 position) of frame k.
function column(frames, k, c)
  local v = {}
  for j = 0, 3 do v[j + 1] = frames:get(16 * k + 4 * c + j) end
  return v
end

function expect_vector(expected, actual, what)
  for j = 1, #expected do expect_eq(expected[j], actual[j], (what or "") .. "[" .. j .. "]") end
end
function expect_vector_near(expected, actual, what)
  for j = 1, #expected do expect_near(expected[j], actual[j], 1e-6, (what or "") .. "[" .. j .. "]") end
end

-- All scalars of two arrays, as bits.
function expect_same_scalars(a, b, count)
  for i = 0, count - 1 do expect_eq(bits(a:get(i)), bits(b:get(i)), "scalar " .. i) end
end

-- The fields of vertex i in a buffer.
function vertex(buf, i, offset)
  local o = (offset or 0) + 32 * i
  return {
    u = buf:get("float", o), v = buf:get("float", o + 4),
    n = {buf:get("int16", o + 8), buf:get("int16", o + 10), buf:get("int16", o + 12)},
    pad = {buf:get("uint8", o + 14), buf:get("uint8", o + 15)},
    p = {buf:get("float", o + 16), buf:get("float", o + 20), buf:get("float", o + 24)},
    rgb = {buf:get("uint8", o + 28), buf:get("uint8", o + 29), buf:get("uint8", o + 30)},
    a = buf:get("uint8", o + 31),
  }
end

-- The frames and the ribbon of a path, with the half width given or the
-- path's own.
function ribbonof(points, halfwidth, flatten)
  local path = patharray(points)
  local frames = framesarray(#points)
  local w = cpr.path(frames:ptr(), path:ptr(), 0, flatten or 0)
  local ribbon = host.buffer(64 * #points)
  ribbon:fill(0xAB)
  expect_eq(2 * #points, cpr.mesh(ribbon:ptr(), frames:ptr(), halfwidth or w))
  return ribbon, frames, path
end
)lua";

// Loads the helpers together with each chunk, not in SetUp. The module is therefore first required
// when a test calls runcpr, which lets PathUsesTheSiblingsSineTable install its own global table
// before the module loads.
class VesselCpr : public LuaSurface {
 protected:
  // The helpers and the test's code become one Lua chunk, so the helpers' local q is in scope in
  // the test as well. A second call in the same test defines the helpers again, while require
  // returns the module already loaded in that state.
  void runcpr(const std::string& chunk) { run(std::string(helpers) + chunk); }
};

// A sibling block that lives as long as the process, so that the module may
// keep its pointer after the Lua state is closed.
alignas(16) unsigned char siblingblock[0x88000];
// Tells the sine table test whether the module asked for the block while loading. Zero after the
// require means that a block set earlier in the process is in use.
int siblingcalls = 0;

// Follows the Lua C function convention: the returned 1 is the number of results on the stack. A
// light userdata is a plain address that Lua neither frees nor tracks, so the block must be static
// storage.
int getfastmathpointer(lua_State* L) {
  ++siblingcalls;
  lua_pushlightuserdata(L, siblingblock);
  return 1;
}

}  // namespace

// Side is up x tangent: (0, 1, 0) x (1, 0, 0) = (0, 0, -1) for the path along +x, and (0, -1, 0) x
// (0, 0, 1) = (-1, 0, 0) for the one along +z. The points are unevenly spaced, so a tangent that
// was not normalised would show. The fourth component is 1 for positions and 0 for directions. The
// result is 0 because the points do not spread along up.
TEST_F(VesselCpr, PathFramesOfStraightPaths) {
  runcpr(R"lua(
    check_rows({
      {points = {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}},
       up = {0, 1, 0, 0}, side = {0, 0, -1, 0}, tangent = {1, 0, 0, 0}},
      {points = {{2, 1, 0}, {2, 1, 1}, {2, 1, 4}, {2, 1, 5}},
       up = {0, -1, 0, 0}, side = {-1, 0, 0, 0}, tangent = {0, 0, 1, 0}},
    }, function(row)
      local n = #row.points
      local frames = framesarray(n)
      expect_results({0}, cpr.path, frames:ptr(), patharray(row.points):ptr(), 0, 0)
      for k = 0, n - 1 do
        expect_vector(row.up, column(frames, k, 0), "up")
        expect_vector(row.side, column(frames, k, 1), "side")
        expect_vector(row.tangent, column(frames, k, 2), "tangent")
        local p = row.points[k + 1]
        expect_vector({p[1], p[2], p[3], 1}, column(frames, k, 3), "position")
      end
    end)
  )lua");
}

// The result 1 is half the spread along up: y runs from -6 to -4. Flattening moves every point to
// the middle, y = -5, and the tangents then follow the moved points. End tangents come from one
// neighbour, (1, -2, 0) / sqrt 5 at the start, and the middle one from both, (2, 0, 0) normalised.
// The flag is read as an integer, so 0.7 counts as 0 and leaves the path bent, while -2 is not
// zero and flattens it.
TEST_F(VesselCpr, PathFramesOfABentPathWithAndWithoutFlattening) {
  runcpr(R"lua(
    local points = {{0, -4, 0}, {1, -6, 0}, {2, -4, 0}}
    local r5 = 1 / math.sqrt(5)
    local bent = {{r5, -2 * r5, 0, 0}, {1, 0, 0, 0}, {r5, 2 * r5, 0, 0}}
    local flat = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}
    check_rows({
      {flatten = 0, y = {-4, -6, -4}, tangents = bent},
      {flatten = 0.7, y = {-4, -6, -4}, tangents = bent},
      {flatten = 1, y = {-5, -5, -5}, tangents = flat},
      {flatten = -2, y = {-5, -5, -5}, tangents = flat},
    }, function(row)
      local frames = framesarray(3)
      expect_results({1}, cpr.path, frames:ptr(), patharray(points):ptr(), 0, row.flatten)
      for k = 0, 2 do
        expect_vector({0, 1, 0, 0}, column(frames, k, 0), "up")
        expect_vector({k, row.y[k + 1], 0, 1}, column(frames, k, 3), "position")
        local t = row.tangents[k + 1]
        expect_vector_near(t, column(frames, k, 2), "tangent")
        -- up x tangent = (0, 0, -tangent.x), normalised
        expect_vector({0, 0, -1, 0}, column(frames, k, 1), "side")
      end
    end)
  )lua");
}

// The three points start at floats 0, 8 and 16, but index 2 counted in vectors of 4 is float 8,
// the second point. Stepping by the stride would give the direction (1, 0, 5) instead of +x. In
// the second part only the count field is raised to 3: at stride 0 three points still fit the 4
// stored floats, while 2 * 4 = 8 would lie beyond them.
TEST_F(VesselCpr, PathOverallDirectionComesFromTheEndPointAtItsVectorAddress) {
  runcpr(R"lua(
    -- Points 8 floats apart in vectors of 4: the end point is the vector at
    -- index count - 1 counted 4 floats apart, here the second point, so
    -- the direction is +x and not towards the last point.
    local path = patharray({{0, 0, 0}, {1, 0, 0}, {1, 0, 5}}, 4, 8)
    local frames = framesarray(3)
    expect_results({0}, cpr.path, frames:ptr(), path:ptr(), 0, 0)
    expect_vector({0, 1, 0, 0}, column(frames, 0, 0), "up")
    expect_vector({1, 0, 5, 1}, column(frames, 2, 3), "last position")

    -- Stride 0: every point is the first, and the address by vectordim
    -- would lie past the 4 stored floats; the first point serves. The
    -- direction is zero, and so are up, every tangent and every side.
    local still = patharray({{3, 2, 1}}, 4, 0)
    still:setfield("count", 3)
    expect_results({0}, cpr.path, frames:ptr(), still:ptr(), 0, 1)
    for k = 0, 2 do
      expect_vector({0, 0, 0, 0}, column(frames, k, 0), "up")
      expect_vector({0, 0, 0, 0}, column(frames, k, 1), "side")
      expect_vector({0, 0, 0, 0}, column(frames, k, 2), "tangent")
      expect_vector({3, 2, 1, 1}, column(frames, k, 3), "position")
    end
  )lua");
}

// Normalising a zero vector by plain division gives 0 / 0, so the zero case needs its own rule,
// and these paths reach it in several places. In the first path the end differences are (1, 0, 0)
// and (-1, 0, 0), while the middle one, last point minus first, is zero. The second path has
// direction +x, so only its first tangent vanishes, and up x 0 makes that side zero too. The same
// frames array serves both calls, so the second must overwrite what the first left.
TEST_F(VesselCpr, PathWithCoincidingPointsHasZeroTangentsNotNaN) {
  runcpr(R"lua(
    -- Returning to its start: the overall direction is zero, so up and
    -- every side are zero; the middle tangent difference is zero too.
    local frames = framesarray(3)
    expect_results({0}, cpr.path, frames:ptr(), patharray({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}):ptr(), 0, 0)
    expect_vector({0, 0, 0, 0}, column(frames, 0, 0), "up")
    expect_vector({1, 0, 0, 0}, column(frames, 0, 2), "first tangent")
    expect_vector({0, 0, 0, 0}, column(frames, 1, 2), "middle tangent")
    expect_vector({-1, 0, 0, 0}, column(frames, 2, 2), "last tangent")
    for k = 0, 2 do expect_vector({0, 0, 0, 0}, column(frames, k, 1), "side") end

    -- Two equal points along a path that has a direction.
    expect_results({0}, cpr.path, frames:ptr(), patharray({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}):ptr(), 0, 0)
    expect_vector({0, 0, 0, 0}, column(frames, 0, 2), "first tangent")
    expect_vector({0, 0, 0, 0}, column(frames, 0, 1), "first side")
    expect_vector({0, 1, 0, 0}, column(frames, 0, 0), "up")
  )lua");
}

TEST_F(VesselCpr, PathAngleIsQuantisedToTheSineTableSteps) {
  runcpr(R"lua(
    local points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}
    local function framesat(angle)
      local frames = framesarray(3)
      expect_results({0}, cpr.path, frames:ptr(), patharray(points):ptr(), angle, 0)
      return frames
    end
    -- The table's own entries: sin(m * s), s the single-precision 2 pi / 8192.
    local step = f32(2 * pi) / 8192
    local function entry(m) return f32(math.sin(m * step)) end

    -- Along +x, up is column 1 of the rotation about x: (0, c, s).
    check_rows({
      {angle = 0, c = entry(2048), s = entry(0)},
      {angle = pi / 8192, c = entry(2048), s = entry(0)},         -- t 0.5: step 0
      {angle = 3 * pi / 8192, c = entry(2050), s = entry(2)},     -- t 1.5: step 2
      {angle = 5 * pi / 8192, c = entry(2050), s = entry(2)},     -- t 2.5: step 2
      {angle = -3 * pi / 8192, c = entry(2050), s = entry(8190)}, -- step -2, mirrored
      {angle = pi / 2, c = entry(4096), s = entry(2048)},         -- right-handed: towards +z
      {angle = 3 * pi / 2, c = entry(0), s = entry(6144)},
      -- Step -2048 looks its cosine up 2048 steps past 2048, not at the
      -- residue 6144: -8.742278e-08 there, 0 for 3 pi / 2.
      {angle = -pi / 2, c = entry(4096), s = entry(6144)},
      {angle = 2 * pi, c = entry(2048), s = entry(0)},
      {angle = -2 * pi, c = entry(2048), s = entry(0)},
      -- Steps beyond 32 bits, NaN and infinities: step 0.
      {angle = 1e30, c = entry(2048), s = entry(0)},
      {angle = -1e30, c = entry(2048), s = entry(0)},
      {angle = 0 / 0, c = entry(2048), s = entry(0)},
      {angle = math.huge, c = entry(2048), s = entry(0)},
      {angle = -math.huge, c = entry(2048), s = entry(0)},
    }, function(row)
      local frames = framesat(row.angle)
      local up = column(frames, 0, 0)
      expect_eq(0, up[1], "up.x")
      expect_eq(bits(row.c), bits(up[2]), "up.y")
      expect_eq(bits(row.s), bits(up[3]), "up.z")
      expect_eq(0, up[4], "up.w")
    end)
    expect_eq(true, entry(4096) ~= entry(0), "-pi/2 and 3 pi/2 differ in up.y")
  )lua");
}

// Each frames array has room for three points, so the test of the frames passes and the silence
// comes from the path itself: a wrong scalar type, two components per vector, or a single point.
// All 48 floats, 3 frames of 16, must keep the sentinel 7, because a caller without results has to
// find its storage as it was. The expected n = 0 means no results at all, which differs from
// returning nil.
TEST_F(VesselCpr, PathRefusesUnfitPointsWithoutResultsOrWrites) {
  runcpr(R"lua(
    local function sentinelframes(n)
      local frames = framesarray(n)
      for i = 0, 16 * n - 1 do frames:set(i, 7) end
      return frames
    end
    local uint8path = host.array("uint8", 4, 3, 4)
    check_rows({
      {path = uint8path},
      {path = patharray({{0, 0, 0}, {1, 0, 0}}, 2)},
      {path = patharray({{0, 0, 0}})},
    }, function(row)
      local frames = sentinelframes(3)
      expect_results({n = 0}, cpr.path, frames:ptr(), row.path:ptr(), 0, 1)
      for i = 0, 47 do expect_eq(7, frames:get(i), "frames untouched") end
    end)
  )lua");
}

// The rows fix the order of the checks: argument count, the two pointers, the fit of the frames,
// then angle and flatten. Three points need 12 vectors, so 11 are refused. An explicit nil as the
// fourth argument still counts as an argument and gives the bad argument message, not the usage
// message. In the last case an empty frames array is just what a product wrapped to 0 would
// accept, and the refusal must come before the path is walked, since only two of its points are
// stored.
TEST_F(VesselCpr, PathErrors) {
  runcpr(R"lua(
    local path = patharray({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})
    local frames = framesarray(3)
    local unfit = "output scalararray not appropriate (pathcount*4,float vector4 compact)"
    expect_error("1 luserdata (scalararray3d ptr) 1 luserdata (scalararray3d ptr) 1 float 1 int required",
                 cpr.path, frames:ptr(), path:ptr(), 0)
    expect_error("bad argument #1 to '?' (userdata expected, got number)", cpr.path, 1, path:ptr(), 0, 0)
    expect_error("bad argument #2 to '?' (userdata expected, got table)", cpr.path, frames:ptr(), {}, 0, 0)
    check_rows({
      {frames = host.array("float", 4, 11, 4)},   -- one vector short
      {frames = host.array("float", 4, 12, 8)},
      {frames = host.array("float", 3, 12, 3)},
      {frames = host.array("int32", 4, 12, 4)},
    }, function(row)
      expect_error(unfit, cpr.path, row.frames:ptr(), path:ptr(), 0, 0)
      -- The frames test comes before the angle and flatten are read.
      expect_error(unfit, cpr.path, row.frames:ptr(), path:ptr(), "angle", nil)
    end)
    expect_error("bad argument #3 to '?' (number expected, got string)", cpr.path, frames:ptr(), path:ptr(), "angle", 0)
    expect_error("bad argument #4 to '?' (number expected, got nil)", cpr.path, frames:ptr(), path:ptr(), 0, nil)
    -- Four vectors per point counted beyond 32 bits: 4 * 2^30 does not wrap to 0.
    local long = patharray({{0, 0, 0}, {1, 0, 0}})
    long:setfield("count", 2 ^ 30)
    expect_error(unfit, cpr.path, host.array("float", 4, 0, 4):ptr(), long:ptr(), 0, 0)
  )lua");
}

// Five points fill 5 * 16 = 80 floats, and the array has 112, so the last 32 show a write that
// runs past the frames. Misalignments of 4, 8 and 12 bytes break only the 16-byte vector
// alignment, while 1 breaks that of the floats too. The scalars are compared as bits with the
// aligned reference, so a path for unaligned storage that computes in another order or precision
// would fail. The angle 0.3 and flattening bring the sine table and the moved positions into the
// comparison.
TEST_F(VesselCpr, PathOnStorageOfAnyAlignmentLeavesWhatFollowsTheFrames) {
  runcpr(R"lua(
    local points = {{0, -4, 0}, {1, -6, 0}, {2, -4, 0}, {3, -3, 1}, {4, -4, 2}}
    local reference = framesarray(5)
    local w = cpr.path(reference:ptr(), patharray(points):ptr(), 0.3, 1)
    for _, pathmisalign in ipairs({0, 1, 4}) do
      for _, misalign in ipairs({0, 1, 4, 8, 12}) do
        -- Two frames more than needed, filled with sentinels.
        local frames = host.array("float", 4, 28, 4, 16, misalign)
        for i = 0, 111 do frames:set(i, -99) end
        local what = string.format("path +%d, frames +%d", pathmisalign, misalign)
        expect_eq(w, cpr.path(frames:ptr(), patharray(points, 4, 4, pathmisalign):ptr(), 0.3, 1), what)
        expect_same_scalars(reference, frames, 80)
        for i = 80, 111 do expect_eq(-99, frames:get(i), what .. ": past the frames") end
      end
    end
  )lua");
}

// Proves that a block offered by a numquil table is the one path reads. The block is zero except
// for two entries, so a lookup at any other index would give a 0 in up. The order matters: the
// block is filled and the global set before the first require in this state, and siblingcalls is
// read right after it.
TEST_F(VesselCpr, PathUsesTheSiblingsSineTable) {
  // The fast-math block is process-wide: this shows only when no earlier
  // opening in this process has set it (each test runs alone under ctest).
  std::memset(siblingblock, 0, sizeof siblingblock);
  // Since 0.36 + 0.64 = 1, these still make a proper rotation and up keeps its unit length.
  // Neither is the true sine or cosine of angle 0, which are 0 and 1, so a result from a computed
  // table cannot pass for this one.
  float sine = 0.6f, cosine = 0.8f;
  // Entry 0 lies 0x10000 floats into the block, at byte 262144. The copy through memcpy stores a
  // float in an unsigned char array without breaking the aliasing rules.
  std::memcpy(siblingblock + 4 * 0x10000, &sine, 4);
  // Entry 2048 is a quarter turn after entry 0, at byte 270336, where the lookup for angle 0 finds
  // its cosine.
  std::memcpy(siblingblock + 4 * (0x10000 + 2048), &cosine, 4);
  // The counter outlives a single test run, for example when tests are repeated in one process, so
  // it must start from zero to count only the require below.
  siblingcalls = 0;
  lua_newtable(L);
  // The function goes on top of the table, so the table is at index -2 for lua_setfield. That call
  // pops the function and lua_setglobal pops the table, which leaves the stack as it was.
  lua_pushcfunction(L, getfastmathpointer);
  lua_setfield(L, -2, "getfastmathpointer");
  // Must come before the require below, since the module asks for the block while it loads.
  lua_setglobal(L, "numquil");
  // Loads the module by itself, without the helpers, so that the decision to skip is taken before
  // any frame is computed. The chunk further down gets this same loaded module from its own
  // require.
  run(R"(require "quorbel")");
  // GTEST_SKIP leaves the test function here. Without it the expected values below would be
  // compared with another table and fail for no fault of path.
  if (siblingcalls == 0) GTEST_SKIP() << "the fast-math block was set by an earlier opening";
  runcpr(R"lua(
    -- Angle 0 takes entries 0 and 2048 as the sine and the cosine.
    local frames = framesarray(2)
    cpr.path(frames:ptr(), patharray({{0, 0, 0}, {1, 0, 0}}):ptr(), 0, 0)
    expect_vector({0, f32(0.8), f32(0.6), 0}, column(frames, 0, 0), "up")
  )lua");
}

// Frame k gives vertex 2k at position + w * up and vertex 2k + 1 at position - w * up, with v
// holding the signed half width. U is the arc length so far: segments of 1 and 2 give 0, 1, 3. The
// normal is tangent x up scaled to 32767. A colour byte of 128 stands for the component 0, since
// 0.5 * 255 = 127.5 rounds up. The fourth component 1.0 is 0x3F800000, whose top byte 0x3F lands
// at offset 31. Bytes 14 and 15 keep the 0xAB that ribbonof filled in.
TEST_F(VesselCpr, MeshOfStraightFrames) {
  runcpr(R"lua(
    -- Along +x (up +y) with half width 2; along +z (up -y) with 0.5.
    check_rows({
      {points = {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, w = 2, up = {0, 1, 0}, normal = {0, 0, 32767},
       u = {0, 1, 3}},
      {points = {{2, 1, 0}, {2, 1, 1}, {2, 1, 4}}, w = 0.5, up = {0, -1, 0}, normal = {32767, 0, 0},
       u = {0, 1, 4}},
    }, function(row)
      local ribbon = ribbonof(row.points, row.w)
      for k = 0, #row.points - 1 do
        local p = row.points[k + 1]
        local a, b = vertex(ribbon, 2 * k), vertex(ribbon, 2 * k + 1)
        local upper, lower = {}, {}
        for c = 1, 3 do
          upper[c] = p[c] + row.w * row.up[c]
          lower[c] = p[c] - row.w * row.up[c]
        end
        expect_vector(upper, a.p, "A")
        expect_vector(lower, b.p, "B")
        for _, v in ipairs({a, b}) do
          expect_eq(row.u[k + 1], v.u, "u")
          expect_vector(row.normal, v.n, "normal")
          expect_vector({128, 128, 128}, v.rgb, "colour")
          expect_eq(0x3F, v.a, "a: top byte of the fourth component 1.0")
          expect_vector({0xAB, 0xAB}, v.pad, "bytes 14 and 15")
        end
        expect_eq(row.w, a.v, "v of A")
        expect_eq(-row.w, b.v, "v of B")
      end
    end)
  )lua");
}

// Up times tangent by components is (0.48, -0.48, 0), normalised to about (0.7071, -0.7071, 0).
// Mapped from -1..1 to 0..255 that gives 217.7, 37.3 and 127.5, stored as 218, 37 and 128. The
// side column is left zero, yet the normal is right, so mesh must take it from tangent and up.
// With half width 0 both vertices fall on the position, and only the bits of v tell them apart,
// because 0 and -0 compare equal.
TEST_F(VesselCpr, MeshColourNormalAndZeroHalfWidth) {
  runcpr(R"lua(
    -- One frame by hand: up (0.8, -0.6, 0), tangent (0.6, 0.8, 0).
    local frames = framesarray(1)
    local columns = {{0.8, -0.6, 0, 0}, {0, 0, 0, 0}, {0.6, 0.8, 0, 0}, {1, 2, 3, 1}}
    for c = 0, 3 do for j = 0, 3 do frames:set(4 * c + j, columns[c + 1][j + 1]) end end
    local ribbon = host.buffer(64)
    expect_eq(2, cpr.mesh(ribbon:ptr(), frames:ptr(), 0))
    local a, b = vertex(ribbon, 0), vertex(ribbon, 1)
    for _, v in ipairs({a, b}) do
      expect_vector({218, 37, 128}, v.rgb, "colour of the product (0.48, -0.48, 0)")
      expect_vector({0, 0, -32767}, v.n, "normal tangent x up")
      expect_vector({1, 2, 3}, v.p, "on the position")
      expect_eq(0, v.u, "u of the first frame")
    end
    expect_eq(bits(0), bits(a.v), "v of A is 0")
    expect_eq(0x80000000, bits(b.v), "v of B is -0")
  )lua");
}

// A NaN in every tangent component makes every component of both products NaN, as NaN times 0 is
// NaN too. The lowest 32-bit integer is 0x80000000, so storing its low half gives 0 in the normal.
// The sign of a computed NaN is not fixed, so either end of the colour range is accepted, but
// nothing between.
TEST_F(VesselCpr, MeshStoresNaNComponentsByADefinedRule) {
  runcpr(R"lua(
    local frames = framesarray(1)
    local columns = {{0, 1, 0, 0}, {0, 0, 0, 0}, {0 / 0, 0 / 0, 0 / 0, 0}, {0, 0, 0, 1}}
    for c = 0, 3 do for j = 0, 3 do frames:set(4 * c + j, columns[c + 1][j + 1]) end end
    local ribbon = host.buffer(64)
    cpr.mesh(ribbon:ptr(), frames:ptr(), 1)
    for i = 0, 1 do
      local v = vertex(ribbon, i)
      -- The conversion of a NaN gives the lowest integer, whose low 16 bits are 0.
      expect_vector({0, 0, 0}, v.n, "normal")
      for c = 1, 3 do
        expect_eq(true, v.rgb[c] == 0 or v.rgb[c] == 255, "colour byte by the NaN's sign")
      end
    end
  )lua");
}

// The four refused arrays fail on one property each: 6 vectors are not whole frames, stride 8 is
// not compact, 3 is not a vector of four, and uint16 is not float. Unlike path, which tests its
// frames before reading its numbers, mesh reads the half width first, so a bad width hides bad
// frames. An empty array is accepted, as 0 is a multiple of 4; the buffer of 0 bytes then leaves
// no room for any write.
TEST_F(VesselCpr, MeshErrorsAndEmptyFrames) {
  runcpr(R"lua(
    local ribbon = host.buffer(64 * 3)
    local unfit = "input scalararray not appropriate (count%4,float vector4 compact)"
    expect_error("1 luserdata (vertex32lit ptr) 1 luserdata (scalararray3d ptr) 1 float required",
                 cpr.mesh, ribbon:ptr(), framesarray(3):ptr())
    expect_error("bad argument #2 to '?' (userdata expected, got string)", cpr.mesh, ribbon:ptr(), "frames", 1)
    check_rows({
      {frames = host.array("float", 4, 6, 4)},
      {frames = host.array("float", 4, 12, 8)},
      {frames = host.array("float", 3, 12, 4)},
      {frames = host.array("uint16", 4, 12, 4)},
    }, function(row)
      expect_error(unfit, cpr.mesh, ribbon:ptr(), row.frames:ptr(), 1)
      -- The half width is read before the frames are tested.
      expect_error("bad argument #3 to '?' (number expected, got string)",
                   cpr.mesh, ribbon:ptr(), row.frames:ptr(), "w")
    end)
    expect_results({0}, cpr.mesh, host.buffer(0):ptr(), host.array("float", 4, 0, 4):ptr(), 1)
  )lua");
}

// Four frames give 8 vertices of 32 bytes, and all 256 bytes must equal those of the aligned run.
// That includes bytes 14 and 15 of each vertex, which mesh does not write, so the comparison also
// needs all buffers to start with the same contents. The half width comes from the reference run,
// which keeps it identical in every combination. The frames are rebuilt at each offset, so path
// has to write unaligned storage correctly before mesh reads it.
TEST_F(VesselCpr, MeshOnStorageOfAnyAlignment) {
  runcpr(R"lua(
    local points = {{0, -4, 0}, {1, -6, 0}, {2, -4, 0}, {3, -3, 1}}
    local path = patharray(points)
    local reference = framesarray(4)
    local w = cpr.path(reference:ptr(), path:ptr(), 0.3, 0)
    local expected = host.buffer(256)
    cpr.mesh(expected:ptr(), reference:ptr(), w)
    for _, framesmisalign in ipairs({0, 4, 1}) do
      local frames = framesarray(4, framesmisalign)
      cpr.path(frames:ptr(), path:ptr(), 0.3, 0)
      for _, misalign in ipairs({0, 4, 8, 12, 2}) do
        local ribbon = host.buffer(256, 16, misalign)
        expect_eq(8, cpr.mesh(ribbon:ptr(), frames:ptr(), w))
        for i = 0, 255 do
          expect_eq(expected:get("uint8", i), ribbon:get("uint8", i),
                    string.format("frames +%d, vertices +%d, byte %d", framesmisalign, misalign, i))
        end
      end
    end
  )lua");
}

// Arc length 1.5 lies halfway between the pairs with u = 1 and u = 2, hence segment 1 and fraction
// 0.5. Each corner is the centre (1.5, 0, 0) plus v along up and u along the ribbon normal (0, 0,
// 1): u = -2 and v = 2 give (1.5, 2, -2). The reach of 2 is half the distance between A and B. The
// quad's own normal is the ribbon normal x up, (-1, 0, 0). Byte 31 keeps the fill value here,
// whereas mesh writes it.
TEST_F(VesselCpr, PlaneAcrossAStraightRibbon) {
  runcpr(R"lua(
    -- Four pairs along +x: A (k, 2, 0), B (k, -2, 0), u = k.
    local ribbon = ribbonof({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 2)
    local quad = host.buffer(128)
    quad:fill(0xCD)
    expect_results({1, 0.5}, cpr.mprmesh, quad:ptr(), ribbon:ptr(), 4, 1.5)
    local corners = {{{1.5, 2, -2}, -2, 2}, {{1.5, -2, -2}, -2, -2}, {{1.5, 2, 2}, 2, 2}, {{1.5, -2, 2}, 2, -2}}
    for i = 0, 3 do
      local v, c = vertex(quad, i), corners[i + 1]
      expect_vector(c[1], v.p, "position " .. i)
      expect_eq(c[2], v.u, "u " .. i)
      expect_eq(c[3], v.v, "v " .. i)
      expect_vector({-32767, 0, 0}, v.n, "normal")
      expect_vector({128, 218, 218}, v.rgb, "colour")
      expect_eq(0xCD, v.a, "a untouched")
      expect_vector({0xCD, 0xCD}, v.pad, "bytes 14 and 15 untouched")
    end
  )lua");
}

// Lengths outside the ribbon are clamped: -1 gives the first pair, 100 the last point. A length
// equal to an inner u opens the next segment at fraction 0, but the last u stays in segment 2 with
// fraction 1, since a segment needs a following pair. For s = 1.7071 the fraction is 0.7071 /
// 1.4142, about 0.5, and the centre is midway between (1, 0, 0) and (2, 1, 0). The expected
// fraction is rounded after each operation to follow single precision. The NaN row has no centre,
// as its fraction is NaN.
TEST_F(VesselCpr, PlaneAtInnerAndOuterArcLengths) {
  runcpr(R"lua(
    -- A bent ribbon along +x: u = 0, 1, 1 + sqrt 2, 1 + 2 sqrt 2.
    local points = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}}
    local ribbon = ribbonof(points, 1)
    local r2 = f32(math.sqrt(2))
    local u2 = f32(1 + r2)
    local u3 = f32(u2 + r2)
    check_rows({
      {s = -1, segment = 0, fraction = 0, centre = {0, 0, 0}},
      {s = 0, segment = 0, fraction = 0, centre = {0, 0, 0}},
      {s = 1, segment = 1, fraction = 0, centre = {1, 0, 0}},       -- an inner u
      {s = f32(1 + r2 / 2), segment = 1, fraction = f32(f32(f32(1 + r2 / 2) - 1) / f32(u2 - 1)),
       centre = {1.5, 0.5, 0}},
      {s = u2, segment = 2, fraction = 0, centre = {2, 1, 0}},
      {s = u3, segment = 2, fraction = 1, centre = {3, 0, 0}},
      {s = 100, segment = 2, fraction = 1, centre = {3, 0, 0}},
      {s = 0 / 0, segment = 2, fraction = 0 / 0},
    }, function(row)
      local quad = host.buffer(128)
      expect_results({row.segment, row.fraction}, cpr.mprmesh, quad:ptr(), ribbon:ptr(), 4, row.s)
      if row.centre then
        -- The centre is the mean of the four corners.
        local v = {vertex(quad, 0), vertex(quad, 1), vertex(quad, 2), vertex(quad, 3)}
        for c = 1, 3 do
          expect_near(row.centre[c], (v[1].p[c] + v[2].p[c] + v[3].p[c] + v[4].p[c]) / 4, 1e-6, "centre")
        end
        expect_vector({-32767, 0, 0}, v[1].n, "normal")
      end
    end)
  )lua");
}

// Dividing by the zero difference of u would give NaN and spoil every corner. The expected
// fraction 0 places the quad on the earlier pair even though the arc length asked for is NaN. The
// check p == p is false only for a NaN, so it tests all twelve coordinates without fixing their
// values.
TEST_F(VesselCpr, PlaneBetweenPairsOfEqualArcLengthTakesTheEarlierPair) {
  runcpr(R"lua(
    -- The last two points coincide: u = 0, 1, 2, 2. A NaN arc length ends
    -- the search between pairs 2 and 3, whose difference of u is 0.
    local ribbon = ribbonof({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0}}, 1)
    local quad = host.buffer(128)
    expect_results({2, 0}, cpr.mprmesh, quad:ptr(), ribbon:ptr(), 4, 0 / 0)
    for i = 0, 3 do
      for c = 1, 3 do
        local p = vertex(quad, i).p[c]
        expect_eq(true, p == p, "a number")
      end
    end
    expect_near(2, vertex(quad, 0).p[1], 1e-6, "on pair 2")
  )lua");
}

// The frames' side points against the ribbon normal, so z of vertex 0 tells which one was used: 2
// for the frames, -2 for the ribbon. The segment is 1, so frames 1 and 2 are needed, which means 4
// * (1 + 2) = 12 vectors: 11 are ignored and 12 are taken. The short and wide records describe the
// same buffer in other ways, so only the description decides. Unfit frames raise no error, and
// segment and fraction stay the same in every call.
TEST_F(VesselCpr, PlaneTakesFramesAndPathWhenTheyFit) {
  runcpr(R"lua(
    local points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}
    local ribbon, frames, path = ribbonof(points, 2)
    local function quadwith(...)
      local quad = host.buffer(128)
      expect_results({1, 0.5}, cpr.mprmesh, quad:ptr(), ribbon:ptr(), 4, 1.5, ...)
      return quad
    end
    -- The frames' side column (0, 0, -1) replaces the ribbon normal (0, 0, 1):
    -- the quad's Y axis and its normal are reversed.
    local q = quadwith(frames:ptr())
    expect_vector({1.5, 2, 2}, vertex(q, 0).p, "vertex 0")
    expect_vector({32767, 0, 0}, vertex(q, 0).n, "normal")
    expect_vector({128, 218, 37}, vertex(q, 0).rgb, "colour")

    -- Frames that do not fit are ignored: the ribbon's frame serves.
    local short = host.record(frames:buffer(), 0, "float", 4, 11, 4)   -- below 4 * (1 + 2)
    local wide = host.record(frames:buffer(), 0, "float", 4, 8, 8)
    for _, ignored in ipairs({short, wide}) do
      expect_vector({1.5, 2, -2}, vertex(quadwith(ignored:ptr()), 0).p, "ignored frames")
    end
    expect_vector({1.5, 2, 2}, vertex(quadwith(host.record(frames:buffer(), 0, "float", 4, 12, 4):ptr()), 0).p,
                  "exactly 4 * (segment + 2) vectors")
  )lua");
}

// Arc length 0.25 gives segment 0 and fraction 0.25. On the path that was not flattened, y is -4 +
// 0.25 * (-6 - -4) = -4.5, while ribbon and frames both lie at -5, so y shows which source set the
// centre. The four corners lie symmetrically about the centre, so their mean is the centre itself.
// Each ignored path fails on one point: a single point where segment 0 needs two, two components
// per vector, or a type other than float.
TEST_F(VesselCpr, PlaneCentredOnTheUnflattenedPath) {
  runcpr(R"lua(
    -- Flattened onto y = -5; u = 0, 1, 2.
    local points = {{0, -4, 0}, {1, -6, 0}, {2, -4, 0}}
    local ribbon, frames, path = ribbonof(points, nil, 1)
    local function centre(...)
      local quad = host.buffer(128)
      expect_results({0, 0.25}, cpr.mprmesh, quad:ptr(), ribbon:ptr(), 3, 0.25, ...)
      local p = {0, 0, 0}
      for i = 0, 3 do for c = 1, 3 do p[c] = p[c] + vertex(quad, i).p[c] / 4 end end
      return p
    end
    expect_vector_near({0.25, -5, 0}, centre(), "ribbon centre")
    expect_vector_near({0.25, -5, 0}, centre(frames:ptr()), "frames centre")
    expect_vector_near({0.25, -4.5, 0}, centre(frames:ptr(), path:ptr()), "path point")
    -- Stride 0, vectordim 4: both points are the first, taken inside the storage.
    local still = patharray({{0, -4, 0}}, 4, 0)
    still:setfield("count", 2)
    expect_vector_near({0, -4, 0}, centre(frames:ptr(), still:ptr()), "stride 0")
    -- Paths that do not fit are ignored.
    check_rows({
      {path = host.record(path:buffer(), 0, "float", 4, 1, 4)},
      {path = host.record(path:buffer(), 0, "float", 2, 3, 4)},
      {path = host.record(path:buffer(), 0, "int32", 4, 3, 4)},
    }, function(row)
      expect_vector_near({0.25, -5, 0}, centre(frames:ptr(), row.path:ptr()), "ignored path")
    end)
  )lua");
}

// A plane needs a pair and its successor, so fewer than two pairs give no results and no error,
// and all 128 bytes of the quad stay as filled. The count is cut to its low 32 bits before it is
// tested: 2^32 + 1 becomes 1 and is refused, while 2^32 + 2 becomes 2 and works. The ribbon holds
// only two pairs, so a count taken at its full size would claim far more storage than there is.
TEST_F(VesselCpr, PlaneNeedsTwoFrames) {
  runcpr(R"lua(
    local ribbon = ribbonof({{0, 0, 0}, {1, 0, 0}}, 1)
    for _, count in ipairs({1, 0, -1, -2 ^ 31, 2 ^ 32 + 1}) do
      local quad = host.buffer(128)
      quad:fill(0x55)
      expect_results({n = 0}, cpr.mprmesh, quad:ptr(), ribbon:ptr(), count, 0.5)
      for i = 0, 127 do expect_eq(0x55, quad:get("uint8", i), "untouched") end
    end
    -- The low 32 bits of the count: 2^32 + 2 is 2.
    expect_results({0, 0.5}, cpr.mprmesh, host.buffer(128):ptr(), ribbon:ptr(), 2 ^ 32 + 2, 0.5)
  )lua");
}

// The first four arguments are read before the optional ones: with tables in places 5 and 6 the
// error still names argument 3. A nil in place 5 is an error, so a caller that has a path but no
// frames cannot pass nil to skip them, and it must leave both out. Three arguments are too few and
// give the usage message, whereas an explicit nil count gives a bad argument error.
TEST_F(VesselCpr, PlaneErrors) {
  runcpr(R"lua(
    local ribbon = ribbonof({{0, 0, 0}, {1, 0, 0}}, 1)
    local quad = host.buffer(128)
    expect_error("2 luserdata (vertex32lit ptr) 1 int 1 float required", cpr.mprmesh, quad:ptr(), ribbon:ptr(), 2)
    expect_error("bad argument #1 to '?' (userdata expected, got boolean)", cpr.mprmesh, true, ribbon:ptr(), 2, 0)
    expect_error("bad argument #3 to '?' (number expected, got nil)", cpr.mprmesh, quad:ptr(), ribbon:ptr(), nil, 0)
    expect_error("bad argument #3 to '?' (number expected, got string)",
                 cpr.mprmesh, quad:ptr(), ribbon:ptr(), "n", "s", {}, {})   -- before the optional arrays
    -- Optional arrays are recognised by the count, never by nil.
    expect_error("bad argument #5 to '?' (userdata expected, got nil)", cpr.mprmesh, quad:ptr(), ribbon:ptr(), 2, 0, nil)
    expect_error("bad argument #6 to '?' (userdata expected, got number)",
                 cpr.mprmesh, quad:ptr(), ribbon:ptr(), 2, 0, ribbon:ptr(), 6)
  )lua");
}

// Frames, ribbon and quad share the same offset in each pass, and the path stays aligned. Each
// pass runs path, mesh and mprmesh on the displaced storage, so an error in an earlier step shows
// in the quad too. Segment, fraction and all 128 bytes must equal the aligned run exactly. Frames
// and path are both passed, so the reads of the optional arrays are covered as well as those of
// the ribbon.
TEST_F(VesselCpr, PlaneOnStorageOfAnyAlignment) {
  runcpr(R"lua(
    local points = {{0, -4, 0}, {1, -6, 0}, {2, -4, 0}, {3, -3, 1}}
    local path = patharray(points)
    local frames = framesarray(4)
    local w = cpr.path(frames:ptr(), path:ptr(), 0.3, 0)
    local aligned = host.buffer(256)
    cpr.mesh(aligned:ptr(), frames:ptr(), w)
    local expected = host.buffer(128)
    local segment, fraction = cpr.mprmesh(expected:ptr(), aligned:ptr(), 4, 2.5, frames:ptr(), path:ptr())
    for _, misalign in ipairs({4, 8, 12, 1}) do
      local ribbon = host.buffer(256, 16, misalign)
      local unaligned = framesarray(4, misalign)
      cpr.path(unaligned:ptr(), path:ptr(), 0.3, 0)
      cpr.mesh(ribbon:ptr(), unaligned:ptr(), w)
      local quad = host.buffer(128, 16, misalign)
      expect_results({segment, fraction}, cpr.mprmesh, quad:ptr(), ribbon:ptr(), 4, 2.5, unaligned:ptr(), path:ptr())
      for i = 0, 127 do
        expect_eq(expected:get("uint8", i), quad:get("uint8", i), string.format("+%d, byte %d", misalign, i))
      end
    end
  )lua");
}
