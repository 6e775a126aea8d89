// A deterministic randomized stress of the whole Lua surface: every module
// function called many times with random arguments (wrong types, nil,
// missing and extra arguments, NaN, infinities, huge and negative numbers)
// and with honest host records of random shape, whose storage is exactly
// what they describe, so that the sanitizer build catches any access
// beyond it. A raised error is fine when it is one of the function's own
// messages or a Lua argument error; every call that returns must return
// only its declared results. Bare pointers (hull volumes and buffers,
// vertex storage, ribbons) are sized as the host's side of each contract
// requires, from the integers the module will take from the arguments.
#include "luasurface.h"

namespace {

// Drives the module with loops of random argument lists and judges every call by one shared
// checker. This chunk defines the Lua globals for that: a seeded generator, makers of arrays,
// volumes and trees, perturb to spoil a good argument list, and call. Call runs the function under
// pcall, accepts only the messages and result shapes listed for its name, and counts each shape in
// seen. Each test ends with expect_coverage, which reads those counts, so a loop whose arguments
// are nearly all refused fails. Every draw advances one generator, so adding or removing a draw
// changes all later arguments of that test.
const char* const stresshelpers = R"lua(
q = require "quorbel"
inf, nan = math.huge, 0 / 0

-- Park-Miller: exact in doubles, the same sequence on every run.
-- QUORBEL_STRESS_SEED and QUORBEL_STRESS_SCALE, when set, give other
-- sequences and longer runs for a search; the test itself runs without.
local state = 1
local seedshift = tonumber(os.getenv("QUORBEL_STRESS_SEED")) or 0
local scale = tonumber(os.getenv("QUORBEL_STRESS_SCALE")) or 1
function seed(s) state = s + seedshift * 7919 end
function rounds(n) return n * scale end
local function random() state = (state * 16807) % 2147483647; return state end
-- An integer in [lo, hi].
function int(lo, hi) return lo + random() % (hi - lo + 1) end
function chance(p) return random() % 10000 < p * 10000 end
-- A 32-bit pattern, signed half of the time.
function bigint() return chance(0.5) and random() or -random() end
function pick(list) return list[int(1, #list)] end

local numbers = {0, -0, 1, -1, 0.5, -0.5, 2, 3, 4, 7, 8, 100, -100, 1e-45, 1e-30, 1e30, 3.4e38,
  1e39, -1e39, 2^31 - 1, 2^31, -2^31, 2^32, 2^32 + 3, -2^32 - 3, 2^53, 2^63, -2^63, 2^64, 1e300,
  -1e300, inf, -inf, nan, -nan}
function number()
  if chance(0.5) then return pick(numbers) end
  return int(-2000, 2000) / int(1, 40)
end

-- What the module takes from a Lua number as a 32-bit integer: truncated
-- toward zero, 0 outside the signed 64-bit range, the low 32 bits signed.
function int32of(x)
  x = tonumber(x)
  if not (x >= -2^63 and x < 2^63) then return 0 end
  local t = x >= 0 and math.floor(x) or -math.floor(-x)
  t = math.fmod(t, 2^32)
  if t < 0 then t = t + 2^32 end
  if t >= 2^31 then t = t - 2^32 end
  return t
end

-- An integer argument whose converted value is small: n in one of the
-- forms that convert to n (or to a value the caller sees through int32of).
function intarg(n)
  if chance(0.75) then return n end
  return pick({n + 2^32, n - 2^32, n + 0.75, -n - 0.75, -n - 1, nan, inf, -inf, 2^31, 2^63, 1e300,
               tostring(n)})
end

local bytesof = {[0] = 4, 1, 1, 2, 2, 4, 4}
-- Bytes of the storage a record describes.
function footprint(type, vectordim, count, stride)
  if count == 0 then return 0 end
  return ((count - 1) * stride + vectordim) * bytesof[type % 7]
end

-- Random scalars in a record's storage (integers for integer types).
function fill(rec, type, bytes, scale)
  local n = math.floor(bytes / bytesof[type])
  for k = 0, n - 1 do
    if type == 0 then
      rec:set(k, chance(0.1) and pick(numbers) or int(-100, 100) * (scale or 1) / 10)
    else
      rec:set(k, chance(0.2) and bigint() or int(0, 6))
    end
  end
end

-- The records made here by the pointer scripts pass, so that a check can
-- find the record behind an argument. A light userdata does not keep its
-- record alive: the last 256 records made stay referenced, far more than
-- one round of calls uses.
recordat = setmetatable({}, {__mode = "v"})
local alive, made = {}, 0
local function known(rec)
  recordat[rec:ptr()] = rec
  made = made + 1
  alive[made % 256] = rec
  return rec
end

-- An honest host.array of the given or a random shape, at a random
-- misalignment, filled with random values.
function array(type, vectordim, count, stride, scale)
  type = type or int(0, 6)
  vectordim = vectordim or int(0, 5)
  count = count or (chance(0.1) and 0 or int(1, chance(0.8) and 40 or 300))
  stride = stride or (chance(0.5) and vectordim or int(0, 8))
  local rec = host.array(type, vectordim, count, stride, 16, int(0, 15))
  fill(rec, type, footprint(type, vectordim, count, stride), scale)
  return known(rec)
end

-- Sometimes a record whose type names no scalar type: its storage is
-- unknown, so the module must neither look the type up nor touch data.
function maybebadtype(rec)
  if chance(0.03) then rec:setfield("type", pick({7, 8, 255, 2^31, 2^32 - 1})) end
  return rec
end

-- A scalararray3d over a buffer of exactly its footprint; its sizes agree
-- with count, promise more voxels, or fewer.
function volume3d(type, vectordim)
  type = type or (chance(0.8) and 2 or int(0, 6))
  vectordim = vectordim or (chance(0.8) and 1 or int(0, 5))
  local sx, sy, sz = int(0, 9), int(0, 9), int(0, 6)
  local count
  local mode = int(1, 4)
  if mode == 1 then
    count = sx * sy * sz
  elseif mode == 2 then
    count = int(0, 300)
    sx, sy, sz = pick({sx, 2^16, 2^31, 2^32 - 1}), pick({sy, 2^16, 2^32 - 1}), pick({sz, 2^20, 7})
  else
    count = int(0, 300)
  end
  local stride = chance(0.7) and vectordim or int(0, 8)
  local bytes = footprint(type, vectordim, count, stride)
  local buf = host.buffer(bytes, 16, int(0, 7))
  for k = 0, bytes - 1 do buf:set("uint8", k, chance(0.7) and 0 or int(1, 5)) end
  local rec = host.record(buf, 0, type, vectordim, count, stride, sx, sy, sz)
  return maybebadtype(known(rec))
end

-- Any Lua value; a light userdata only as an honest record.
function anyvalue(nolight)
  local kinds = {"nil", "boolean", "number", "number", "string", "numstring", "table", "function",
                 "userdata", "record", "forged"}
  local kind = pick(kinds)
  if kind == "nil" then return nil end
  if kind == "boolean" then return chance(0.5) end
  if kind == "number" then return number() end
  if kind == "string" then return pick({"", "x", "{", "nan", "\0"}) end
  if kind == "numstring" then return tostring(int(-5, 20)) end
  if kind == "table" then return {} end
  if kind == "function" then return print end
  if kind == "forged" then
    -- A host record whose words are those of a box holding a tree.
    local rec = host.array(2, 1, 1, 1)
    rec:setfield("type", 0x4C425251)
    rec:setfield("vectordim", 0)
    rec:setfield("count", int(1, 2^20))
    rec:setfield("stride", 0)
    return rec
  end
  if kind == "userdata" or nolight then return host.buffer(int(0, 64)) end
  return array(nil, nil, int(0, 8)):ptr()
end

-- Messages the module may raise, by function.
local messages = {
  preintegrate = {"2 luserdata (ptr) required.", "error in atlas generator"},
  new = {"not enough memory"},
  load = {"1 vesseltree 1 string required."},
  link = {"1 vesseltree required."},
  pathto = {"1 vesseltree 1 luserdata (scalararray3d ptr) 3 float [3 float] required."},
  keypoints = {"1 vesseltree  1 float 3 (scalararray3d ptr) [3 float] required."},
  updvolids = {"2 int 1 float 4 (scalararray3d ptr) [3 float] required."},
  init = {"2 luserdata (ptrs) 1 int 2 luserdata (ptrs) required."},
  make = {"1 luserdata (ptr) 3 int [1 int] [1 int] required."},
  path = {"1 luserdata (scalararray3d ptr) 1 luserdata (scalararray3d ptr) 1 float 1 int required",
          "output scalararray not appropriate (pathcount*4,float vector4 compact)"},
  mesh = {"1 luserdata (vertex32lit ptr) 1 luserdata (scalararray3d ptr) 1 float required",
          "input scalararray not appropriate (count%4,float vector4 compact)"},
  mprmesh = {"2 luserdata (vertex32lit ptr) 1 int 1 float required"},
  info = {}, gc = {},
}

-- Result shapes each function may return: lists of Lua types.
local shapes = {
  preintegrate = {{}},
  new = {{"userdata"}},
  info = {{}, {"boolean", "number", "number"}},
  load = {{"boolean"}},
  link = {{"boolean"}},
  pathto = {{}, {"number", "number"}},
  gc = {{}},
  keypoints = {{}, {"number"}},
  updvolids = {{}},
  init = {{}},
  make = {{"boolean"}, {"boolean", "number", "number"}},
  path = {{}, {"number"}},
  mesh = {{"number"}},
  mprmesh = {{}, {"number", "number"}},
}

-- How often each function returned each of its shapes (by index).
seen = {}
local function pack(...) return {n = select("#", ...), ...} end

local function describe(name, args)
  local parts = {}
  for i = 1, args.n do parts[i] = type(args[i]) == "number" and tostring(args[i]) or type(args[i]) end
  return name .. "(" .. table.concat(parts, ", ") .. ")"
end

-- Calls f with the packed arguments; checks an error's message or the
-- shape of the results, and gives the results (nil after an error).
function call(name, f, args)
  local r = pack(pcall(f, unpack(args, 1, args.n)))
  if not r[1] then
    local m = r[2]
    if type(m) ~= "string" then error(describe(name, args) .. " raised a " .. type(m), 0) end
    if m:find("^bad argument #%d+ to '[^']*' %(") then return nil end
    for _, known in ipairs(messages[name]) do if m == known then return nil end end
    error(describe(name, args) .. " raised " .. string.format("%q", m), 0)
  end
  local got = r.n - 1
  for index, shape in ipairs(shapes[name]) do
    if #shape == got then
      local fits = true
      for i = 1, got do fits = fits and type(r[1 + i]) == shape[i] end
      if fits then
        seen[name .. index] = (seen[name .. index] or 0) + 1
        return {n = got, unpack(r, 2, r.n)}
      end
    end
  end
  local types = {}
  for i = 2, r.n do types[#types + 1] = type(r[i]) end
  error(describe(name, args) .. " returned (" .. table.concat(types, ", ") .. ")", 0)
end

-- Fails unless each function named returned every one of its shapes at
-- least `times` times: the random arguments reach the computing paths.
function expect_coverage(names, times)
  for _, name in ipairs(names) do
    for index = 1, #shapes[name] do
      local n = seen[name .. index] or 0
      if n < times then
        error(string.format("%s returned its shape %d only %d times", name, index, n), 0)
      end
    end
  end
end

-- Perturbs well-formed arguments: drops trailing ones, replaces one by a
-- value of any kind (bare pointers only by values that are not light
-- userdata), or appends extras that are not positional parameters.
function perturb(args, minimum, bare, extrasok)
  if chance(0.08) then args.n = int(0, math.max(minimum - 1, 0)) end
  if chance(0.12) and args.n > 0 then
    local i = int(1, args.n)
    args[i] = anyvalue(bare and bare[i])
  end
  if extrasok and chance(0.15) then
    for _ = 1, int(1, 4) do args.n = args.n + 1; args[args.n] = anyvalue(true) end
  end
  return args
end

-- A vessel-tree text: a random valid tree, then perhaps mutated.
local floats = {"0", "1", "-1", "2.5", "-3.25", "1e3", "7", "12", "0x1p3", "nan", "inf", "-inf",
                "1e40", "-0", "123456789012345678901234567890", "4.", ".5"}
function treetext()
  local n = int(1, 9)
  local children = {}
  for i = 0, n - 1 do children[i] = {} end
  for i = 1, n - 1 do local p = int(0, i - 1); table.insert(children[p], i) end
  local parts = {}
  for i = 0, n - 1 do
    local points = {}
    for _ = 1, int(1, 5) do
      if chance(0.8) then
        points[#points + 1] = "(" .. int(0, 9) .. ";" .. int(0, 9) .. ";" .. int(0, 6) .. ")"
      else
        points[#points + 1] = "(" .. pick(floats) .. ";" .. pick(floats) .. ";" .. pick(floats) .. ")"
      end
    end
    parts[#parts + 1] = "{<" .. i .. "><" .. table.concat(points) .. "><" .. int(0, 3) .. "><" ..
                        int(0, 3) .. "><" .. table.concat(children[i], ",") .. ">}"
  end
  local text = table.concat(parts)
  local alphabet = "{}<>();,0123456789.-+e x\n"
  for _ = 1, (chance(0.5) and 0 or int(1, 4)) do
    local at = int(1, #text)
    local kind = int(1, 7)
    if kind == 1 then
      local c = int(1, #alphabet)
      text = text:sub(1, at - 1) .. alphabet:sub(c, c) .. text:sub(at + 1)
    elseif kind == 2 then
      text = text:sub(1, at - 1) .. text:sub(at + int(1, 12))
    elseif kind == 3 then
      text = text:sub(1, at) .. text:sub(at, at + int(0, 20)) .. text:sub(at + 1)
    elseif kind == 4 then
      text = text:sub(1, at - 1) .. pick({"99", "-1", "2147483648", "-2147483649", "8", "0,0,0",
                                          "1,2,3,4,5,6,7,8,9", "\0"}) .. text:sub(at)
    elseif kind == 5 then
      text = text:sub(1, at)
    elseif kind == 6 then
      text = text:gsub("><>}", "><0>}", 1)  -- a leaf names the root: a cycle
    else
      text = text .. text
    end
  end
  return text
end

function newtree()
  local r = call("new", q.vesseltree.new, {n = int(0, 2), 1, "x"})
  return r[1]
end

-- A tree loaded from a random text, linked most of the time, sometimes
-- already freed by its finaliser.
function randomtree()
  local t = newtree()
  call("load", t.load, {n = 2, t, treetext()})
  if chance(0.8) then call("link", t.link, {n = 1, t}) end
  if chance(0.05) then call("gc", getmetatable(t).__gc, {n = 1, t}) end
  return t
end

-- A path array as pathto writes it and vesselcpr.path reads it.
function patharray()
  if chance(0.7) then
    local vd = int(3, 5)
    return maybebadtype(array(0, vd, int(0, 40), chance(0.6) and vd or int(0, 8), 30))
  end
  return maybebadtype(array(nil, nil, nil, nil, 30))
end
)lua";

// Only the globals of the helper chunk reach the tests, because each test body is a chunk of its
// own. A test can use array or call, but it meets numbers, messages and shapes only through the
// functions that close over them. A module function called under a new name needs an entry in both
// messages and shapes: call hands messages[name] or shapes[name] to ipairs, which raises an error
// on nil. A function that returns nothing still needs the shape {}, as gc has, or its silent
// return counts as undeclared.
class ScriptStress : public LuaSurface {
 protected:
  // GoogleTest calls this before each test body, so the helper chunk is run anew every time. That
  // gives the test an empty seen, so its coverage counts only its own calls, an empty recordat,
  // and a generator state of 1 until the test calls seed. The base class is set up first because
  // run belongs to it. The chunk also requires the module, so a test that must prepare the Lua
  // state before the module loads cannot use this fixture.
  void SetUp() override {
    LuaSurface::SetUp();
    run(stresshelpers);
  }
};

// With n entries in tf, the favoured output holds n * n + 1 to n * n + 3 vectors: n = 12 gives 145
// to 147. For n = 0 the count 0 is kept, since 0 is true in Lua and array redraws only a nil. A
// bad type is set only after array has filled the storage, because bytesof knows the types 0 to 6
// alone. Both arguments are records that describe their own storage, so perturb gets no bare list
// and may swap in another record's pointer. The one shape is an empty result, so coverage asks for
// 20 calls that return without an error.
TEST_F(ScriptStress, Preintegrate) {
  run(R"lua(
    seed(101)
    for _ = 1, rounds(3000) do
      local n = int(0, 12)
      local out
      if chance(0.6) then
        out = array(nil, 4, chance(0.7) and n * n + int(1, 3) or int(0, 200), nil)
      else
        out = array()
      end
      local tf = chance(0.7) and array(nil, 4, n, nil) or array()
      local args = perturb({n = 2, maybebadtype(out):ptr(), maybebadtype(tf):ptr()}, 2, nil, true)
      call("preintegrate", q.preintegrate, args)
    end
    expect_coverage({"preintegrate"}, 20)
  )lua");
}

// One tree goes through one to six operations in random order, so loads, links and queries also
// meet a tree that is already loaded or already finalised. Operations 5 and 6 both mean pathto,
// which gives it double weight. Half of its calls start at integer points around the range
// treetext mostly writes, 0 to 9 in x and y and 0 to 6 in z. Arguments 6 to 8 are positional,
// hence no extras in perturb. The count is looked up through recordat because perturb may have
// replaced the output: for length 5 the offsets 0 to 4 pass and 5 fails.
TEST_F(ScriptStress, VesselTree) {
  run(R"lua(
    seed(202)
    local vt = q.vesseltree
    for _ = 1, rounds(600) do
      local t = randomtree()
      for _ = 1, int(1, 6) do
        local op = int(1, 6)
        if op == 1 then
          call("info", vt.info, perturb({n = 1, t}, 1, nil, true))
        elseif op == 2 then
          local text = chance(0.85) and treetext() or anyvalue()
          call("load", vt.load, perturb({n = 2, t, text}, 2, nil, true))
        elseif op == 3 then
          call("link", vt.link, perturb({n = 1, t}, 1, nil, true))
        elseif op == 4 then
          call("gc", getmetatable(t).__gc, {n = 1, chance(0.8) and t or anyvalue()})
        else
          local out = patharray()
          local args = {n = 5, t, out:ptr(), number(), number(), number()}
          if chance(0.5) then
            args[3], args[4], args[5] = int(-2, 10), int(-2, 10), int(-2, 7)
          end
          if chance(0.5) then
            args.n = 8
            args[6], args[7], args[8] = number(), number(), number()
          end
          local r = call("pathto", vt.pathto, perturb(args, 5, nil, false))
          if r and r.n == 2 then
            local count = recordat[args[2]]:field("count")
            local length, offset = r[1], r[2]
            if not (length >= 1 and length <= count and offset >= 0 and offset < length) then
              error("pathto gave length " .. length .. " and offset " .. offset ..
                    " for an array of " .. count, 0)
            end
          end
        end
      end
    end
    expect_coverage({"new", "info", "load", "link", "gc", "pathto"}, 20)
  )lua");
}

// The same volume, keys and lists go to keypoints and then to updvolids, so relabelling mostly
// works on what the first call left; in 30 percent of the rounds fresh random keys and lists take
// their place. Storage ends with the last component, without padding: 20 float keys of 4
// components at stride 8 take (19 * 8 + 4) * 4 = 624 bytes, and at stride 0 only 16. The spacing
// is absent or three values, and unpack stands last in the argument table so that all three are
// kept. Load and link are in the coverage list because keypoints works on the trees they prepare.
TEST_F(ScriptStress, VesselTf) {
  run(R"lua(
    seed(303)
    local tf = q.vesseltf
    for _ = 1, rounds(700) do
      local t = randomtree()
      local vol = volume3d()
      local keys = maybebadtype(chance(0.7) and array(0, 4, int(0, 20), chance(0.8) and 4 or int(0, 8), 40)
                                            or array())
      local lists = maybebadtype(chance(0.7) and array(2, 1, int(0, 150), 1) or array())
      local spacing = {}
      if chance(0.5) then
        spacing = chance(0.6) and {int(1, 4) / 2, int(1, 4) / 2, int(1, 4) / 2}
                              or {number(), number(), number()}
      end
      local radius = chance(0.7) and int(0, 40) / 10 or number()
      local args = {n = 5 + #spacing, t, radius, vol:ptr(), keys:ptr(), lists:ptr(), unpack(spacing)}
      call("keypoints", tf.keypoints, perturb(args, 5, nil, false))

      -- Relabelling, over what keypoints wrote or over random keys and lists.
      if chance(0.3) then
        keys = maybebadtype(array(0, 4, int(0, 20), chance(0.8) and 4 or int(0, 8), 40))
        lists = maybebadtype(array(2, 1, int(0, 150), 1))
      end
      local out = maybebadtype(chance(0.7) and array(2, 3, int(0, 100), chance(0.8) and 3 or int(0, 8))
                                           or array())
      local margin = chance(0.7) and int(-10, 20) / 10 or number()
      args = {n = 7 + #spacing, chance(0.7) and int(0, 300) or number(),
              chance(0.7) and int(-5, 300) or number(), margin, vol:ptr(), keys:ptr(), lists:ptr(),
              out:ptr(), unpack(spacing)}
      call("updvolids", tf.updvolids, perturb(args, 7, nil, false))
    end
    expect_coverage({"keypoints", "updvolids", "load", "link"}, 20)
  )lua");
}

// Init hands the module bare pointers that keep nothing alive, so current holds the buffers of the
// last init that returned; after a refused init the earlier pair must stay referenced. The volume
// is made last, from the integers make will take: sizes 4, 3, 2 at 2 bytes per voxel need (24 - 1)
// * 2 + 1 = 47 bytes, since only one byte of the last voxel is counted. Int32of turns 2^31 + 5
// into -2147483643, so one byte is enough. For 2^31 - 1 beside positive sizes the loop sets that
// argument to 1, but beside a zero size it stays huge.
TEST_F(ScriptStress, Hull) {
  run(R"lua(
    seed(404)
    local hull = q.hull
    local current  -- the buffers the module holds: those of the last init that returned
    local function givebuffers()
      local function bytes() return pick({int(0, 40), int(0, 3000), int(20000, 400000)}) end
      local vb = host.buffer(bytes(), 16, int(0, 7))
      local ib = host.buffer(bytes(), 16, int(0, 7))
      local a, b = int(0, vb:size()), int(0, vb:size())
      if chance(0.7) then a, b = math.min(a, b), math.max(a, b) end
      if chance(0.5) then a, b = 0, vb:size() end
      local c, d = int(0, ib:size()), int(0, ib:size())
      if chance(0.7) then c, d = math.min(c, d), math.max(c, d) end
      if chance(0.5) then c, d = 0, ib:size() end
      local stride = chance(0.7) and intarg(int(1, 8)) or intarg(int(-2, 2))
      local args = {n = 5, vb:ptr(a), vb:ptr(b), stride, ib:ptr(c), ib:ptr(d)}
      if call("init", hull.init, perturb(args, 5, {true, true, false, true, true}, true)) then
        current = {vb, ib}
      end
    end
    givebuffers()
    for _ = 1, rounds(6000) do
      if chance(0.3) then givebuffers() end
      local args = {n = 4, false, intarg(int(0, 16)), intarg(int(0, 16)), intarg(int(0, 12))}
      if chance(0.6) then args.n = 5; args[5] = chance(0.7) and intarg(int(1, 9)) or intarg(int(-2, 0)) end
      if args.n == 5 and chance(0.5) then args.n = 6; args[6] = intarg(int(0, 3)) end
      if chance(0.05) then args[2] = pick({2^31 - 1, 2^31 + 5}) end  -- one huge size, others may be 0
      -- Only integer arguments may be replaced: the volume is a bare pointer.
      perturb(args, 4, {true}, false)
      local replaced = args.n >= 1 and args[1] ~= false
      -- The volume: the sizes and bytes per voxel the module will take,
      -- honoured when the call can read (the host's side of the contract);
      -- sizes too large to allocate are brought down to 1.
      local convertible = args.n >= 4
      for i = 2, args.n do convertible = convertible and tonumber(args[i]) ~= nil end
      local bytes = 1
      if convertible then
        local taken = {}
        local function measure()
          for i = 2, 6 do taken[i] = i <= args.n and int32of(args[i]) or (i == 6 and 1 or 8) end
          if taken[2] < 1 or taken[3] < 1 or taken[4] < 1 or taken[6] < 1 then return 0 end
          return taken[2] * taken[3] * taken[4] * taken[6]
        end
        while measure() > 40000 do
          local largest = 2
          for i = 3, 6 do if i ~= 5 and taken[i] > taken[largest] then largest = i end end
          args[largest] = 1
        end
        if taken[2] > 0 and taken[3] > 0 and taken[4] > 0 and taken[6] > 0 then
          bytes = (taken[2] * taken[3] * taken[4] - 1) * taken[6] + 1
        end
      end
      local vol = host.buffer(bytes, 16, int(0, 7))
      local density = pick({0, 0.02, 0.2, 0.5, 1})
      for k = 0, bytes - 1 do if chance(density) then vol:set("uint8", k, int(1, 255)) end end
      if not replaced then args[1] = vol:ptr() end
      local r = call("make", hull.make, args)
      if r and r.n == 3 and (r[1] ~= true or r[2] > 65536 or r[2] < 0 or r[3] < 0) then
        error("hull.make gave " .. tostring(r[1]) .. ", " .. r[2] .. ", " .. r[3], 0)
      end
    end
    expect_coverage({"init", "make"}, 20)
  )lua");
}

// Each round chains the three functions: the half width from path goes to mesh, and the ribbon
// from mesh goes to mprmesh. Bare storage is allocated after perturb, because its size depends on
// the arguments that remain. A frame is 4 vectors and gives two vertex records of 32 bytes, so 12
// vectors need a ribbon of 192 bytes. Mprmesh reads as many pairs as its count says, so a count
// other than framecount, or a mesh call that failed, calls for a new ribbon filled with random
// floats. With n = 4 pairs the segment must be 0, 1 or 2.
TEST_F(ScriptStress, VesselCpr) {
  run(R"lua(
    seed(505)
    local cpr = q.vesselcpr
    for _ = 1, rounds(2500) do
      -- path: frames of four vectors per path point, or a shape it refuses.
      local path = patharray()
      local pathcount = path:field("count")
      local frames
      if chance(0.75) then
        frames = array(0, 4, math.max(4 * pathcount + (chance(0.8) and 4 * int(0, 2) or int(-3, 3)), 0), 4)
      else
        frames = maybebadtype(array())
      end
      local args = {n = 4, frames:ptr(), path:ptr(), chance(0.7) and int(-700, 700) / 100 or number(),
                    chance(0.7) and int(0, 1) or number()}
      local r = call("path", cpr.path, perturb(args, 4, nil, true))
      local halfwidth = r and r.n == 1 and r[1] or number()

      -- mesh: room for 2 x count / 4 vertex records of the frames passed.
      if chance(0.3) then frames = maybebadtype(array(0, 4, chance(0.7) and 4 * int(0, 30) or int(0, 60), 4)) end
      args = perturb({n = 3, false, frames:ptr(), chance(0.7) and halfwidth or number()}, 3, {true}, true)
      local passed = recordat[args[2]]
      local framecount = passed and math.floor(passed:field("count") / 4) or 0
      local ribbon = host.buffer(64 * framecount, 16, int(0, 15))
      if args[1] == false then args[1] = ribbon:ptr() end
      r = call("mesh", cpr.mesh, args)
      if r and r[1] ~= 2 * framecount then
        error("mesh wrote " .. r[1] .. " vertices for " .. framecount .. " frames", 0)
      end
      local meshed = r and passed

      -- mprmesh: four vertex records; the ribbon of the frame count the
      -- module takes (the host's side), random when mesh did not write it.
      local plane = host.buffer(128, 16, int(0, 15))
      args = {n = 4, false, false, chance(0.7) and intarg(framecount) or intarg(int(-2, 12)),
              chance(0.6) and int(-20, 200) / 10 or number()}
      if chance(0.6) then args.n = 5; args[5] = (chance(0.7) and frames or maybebadtype(array())):ptr() end
      if args.n == 5 and chance(0.6) then args.n = 6; args[6] = (chance(0.7) and path or patharray()):ptr() end
      -- The vertex storage and the ribbon are bare pointers: they are
      -- replaced only by values that are not light userdata.
      perturb(args, 4, {true, true}, false)
      local n = args.n >= 3 and tonumber(args[3]) and int32of(args[3]) or 0
      if n > 5000 then args[3], n = framecount, framecount end
      if n ~= framecount or not meshed then
        ribbon = host.buffer(64 * math.max(n, 0), 16, int(0, 15))
        for k = 0, 16 * math.max(n, 0) - 1 do
          ribbon:set("float", 4 * k, chance(0.05) and pick({nan, inf, -inf}) or int(-1000, 1000) / 10)
        end
      end
      if args[1] == false then args[1] = plane:ptr() end
      if args[2] == false then args[2] = ribbon:ptr() end
      r = call("mprmesh", cpr.mprmesh, args)
      -- NaN arc lengths or positions may give a NaN fraction; the segment
      -- always names a pair that has a successor.
      if r and r.n == 2 and not (r[1] >= 0 and r[1] <= n - 2) then
        error("mprmesh gave segment " .. r[1] .. ", fraction " .. r[2] .. " for " .. n .. " pairs", 0)
      end
    end
    expect_coverage({"path", "mesh", "mprmesh"}, 20)
  )lua");
}

}  // namespace
