// The class vesseltree as scripts see it: new, info, load, link, pathto
// and __gc, with their results and exact messages.
#include "luasurface.h"

namespace {

// Chunks share these: the two-node example and a path array filled with a
// sentinel, and its vectors read back.
const char* const helpers = R"lua(
  q = require "quorbel"
  vt = q.vesseltree
  twonodes = "{<0><(0;0;0)(1;0;0)><><><1>}{<1><(2;0;0)><><><>}"
  function linkedtree(text)
    local t = vt.new()
    assert(t:load(text or twonodes), "load")
    assert(t:link(), "link")
    return t
  end
  function patharray(type, vectordim, count, stride)
    local a = host.array(type, vectordim, count, stride)
    for k = 0, (count - 1) * stride + vectordim - 1 do a:set(k, 7) end
    return a
  end
  -- The first three components of vectors 0 to n - 1, flattened.
  function vectors(a, n, stride)
    local t = {}
    for k = 0, n - 1 do
      for c = 0, 2 do t[#t + 1] = a:get(k * stride + c) end
    end
    return t
  end
  function expect_list(expected, actual, what)
    expect_eq(#expected, #actual, (what or "") .. " length")
    for i = 1, #expected do expect_eq(expected[i], actual[i], (what or "") .. " item " .. i) end
  end
  function untouched(a, scalars)
    for k = 0, scalars - 1 do expect_eq(7, a:get(k), "scalar " .. k) end
  end
)lua";

// Each test starts from the helpers chunk, whose names are globals on purpose: a Lua local would
// end with its chunk, and the chunks the tests run later could not see it. The sentinel of
// patharray covers (count - 1) * stride + vectordim scalars, so no padding follows the last
// vector: 4 vectors of 4 at stride 6 end at scalar 21.
class VesselTree : public LuaSurface {
 protected:
  // The base set-up must come first, because the helpers chunk calls require as soon as it runs.
  // The host table and the expect functions are looked up only when a helper is called.
  void SetUp() override {
    LuaSurface::SetUp();
    run(helpers);
  }
};

// The n in an expected list is the number of results, which tells no result at all from a nil. A
// wrong argument to info gives nothing, where load, link and pathto raise a message.
TEST_F(VesselTree, NewObjectsAndInfo) {
  run(R"lua(
    local t = vt.new(1, "ignored", {})
    expect_eq("userdata", type(t))
    expect_eq(debug.getregistry().vesseltree, getmetatable(t))
    expect_results({false, 0, 0, n = 3}, t.info, t)
    expect_eq(true, vt.new() ~= t, "each call makes a new object")
    -- Anything but a tree: no results.
    check_rows({{42}, {}, {{}}, {host.buffer(16)}, {host.buffer(16):ptr()}, {"text"}}, function(row)
      expect_results({n = 0}, vt.info, unpack(row))
    end)
  )lua");
}

// A false result does not mean that nothing was read, so each row also pins the counts left
// behind. Points are counted before their node: the record with spaces between its fields, and the
// one with nine children, leave 1 point and 0 nodes. A lone node gives false though it is held in
// full, while a missing last brace still gives true. C++ leaves the \0 in the raw string to Lua,
// so that text has a zero byte after its first record, and only that record is read.
TEST_F(VesselTree, LoadResultsAndWhatTheTreeHolds) {
  run(R"lua(
    check_rows({
      -- text, result, then info: linked, points, nodes
      {twonodes, true, false, 3, 2},
      {"{<0><(1;2;3)><><><>}", false, false, 1, 1},
      {"{<1><(0;0;0)><><><>}", false, false, 0, 0},
      {"{<0> <(1;2;3)> <> <> <>}", false, false, 1, 0},
      {"{<0><(0;0;0) (9;9;9)><><><1>}{<1><(1;0;0)><><><>}", true, false, 2, 2},
      {"{<0><(0;0;0)><><><1>}{<1><(1;2)><><><>}", false, false, 1, 1},
      {"{<0><(0;0;0)><><><1, 2>}\n{<1><(1;0;0)><><><>}\n{<2><(2;0;0)><><><>}", true, false, 3, 3},
      {"{<0><(0;0;0)><><><1 2>}{<1><(1;0;0)><><><>}{<2><(2;0;0)><><><>}", false, false, 3, 3},
      {"{<0><(0;0;0)><><><1,1,1,1,1,1,1,1,1>}{<1><(1;0;0)><><><>}", false, false, 1, 0},
      {"{<0><(0;0;0)><><><1>}{<1><(1;0;0)><><><>", true, false, 2, 2},
      {"{<0><(0;0;0)><><><1>}\0{<1><(1;0;0)><><><>}", false, false, 1, 1},
      {"", false, false, 0, 0},
    }, function(row)
      local t = vt.new()
      expect_eq(row[2], t:load(row[1]), "load")
      expect_results({row[3], row[4], row[5], n = 3}, t.info, t)
    end)
    -- A load empties the tree and unlinks it, also when it fails at once.
    local t = linkedtree()
    expect_eq(false, t:load(" {"))
    expect_results({false, 0, 0, n = 3}, t.info, t)
    local u = linkedtree()
    expect_eq(true, u:load(twonodes))
    expect_results({false, 3, 2, n = 3}, u.info, u)
    -- A number is read in its string form.
    expect_eq(false, vt.new():load(12))
  )lua");
}

// The order of the checks shows in the pair of calls on 42: without a text the complaint is about
// argument 2, and only with a valid text does the usage message appear. A userdata that is no tree
// is refused just as a number or nil is.
TEST_F(VesselTree, LoadMessages) {
  run(R"lua(
    local t = vt.new()
    -- Argument 2 is checked before argument 1 is judged.
    expect_error("bad argument #2 to '?' (string expected, got no value)", vt.load, t)
    expect_error("bad argument #2 to '?' (string expected, got no value)", vt.load, 42)
    expect_error("bad argument #2 to '?' (string expected, got table)", vt.load, t, {})
    expect_error("1 vesseltree 1 string required.", vt.load, 42, twonodes)
    expect_error("1 vesseltree 1 string required.", vt.load, host.buffer(16), twonodes)
    expect_error("1 vesseltree 1 string required.", vt.load, nil, twonodes)
  )lua");
}

// Linking judges what the tree holds, not what load returned. The valid child ids run from 0 to
// the node count less one, so child 1 in a tree of one node makes link fail and leaves the linked
// flag false. The two childless records link although their load gives false, and an empty tree
// links because it has no child to check.
TEST_F(VesselTree, LinkResultsAndMessages) {
  run(R"lua(
    local empty = vt.new()
    expect_eq(true, empty:link())
    expect_results({true, 0, 0, n = 3}, empty.info, empty)
    local t = vt.new()
    t:load(twonodes)
    expect_eq(true, t:link())
    expect_results({true, 3, 2, n = 3}, t.info, t)
    -- A failed load can leave a child id equal to the node count.
    local partial = vt.new()
    expect_eq(false, partial:load("{<0><(0;0;0)><><><1>}"))
    expect_eq(false, partial:link())
    expect_results({false, 1, 1, n = 3}, partial.info, partial)
    -- Records that name no children: every node a root.
    local roots = vt.new()
    roots:load("{<0><(0;0;0)><><><>}{<1><(5;0;0)><><><>}")
    expect_eq(true, roots:link())
    check_rows({{{}}, {42}, {}, {host.buffer(16)}}, function(row)
      expect_error("1 vesseltree required.", vt.link, unpack(row))
    end)
  )lua");
}

// The path holds the whole nodes from the root to the one with the nearest point, and the offset
// is that point's index in it: for 0.1 the offset is 0, yet both points of node 0 are written.
// Spacing scales what is written, but the position is given in the tree's own unscaled units. With
// spacing 2, position 0.9 picks the point at 1, written as 2; measured against the scaled points 0
// and 2 it would have picked 0. The check beside the path stops at component 3 for the last
// vector, where the array ends.
TEST_F(VesselTree, PathToWritesTheChain) {
  run(R"lua(
    local t = linkedtree()
    check_rows({
      -- arguments after out, then length, offset and the positions written
      {{2, 0, 0}, 3, 2, {0,0,0, 1,0,0, 2,0,0}},
      {{0.9, 0, 0}, 2, 1, {0,0,0, 1,0,0}},
      {{0.1, 0, 0}, 2, 0, {0,0,0, 1,0,0}},
      {{0.9, 0, 0, 2}, 2, 1, {0,0,0, 1,0,0}},               -- 6 arguments: no spacing
      {{0.9, 0, 0, 2, 1}, 2, 1, {0,0,0, 1,0,0}},            -- 7 arguments: no spacing
      {{0.9, 0, 0, 2, 1, 1}, 2, 1, {0,0,0, 2,0,0}},         -- 8: spacing 2, 1, 1
      {{1.5, 0, 0}, 2, 1, {0,0,0, 1,0,0}},                  -- a tie: the earlier point
      {{2, 5, -5, 0.5, 2, 3}, 3, 2, {0,0,0, 0.5,0,0, 1,0,0}},
    }, function(row)
      local out = patharray("float", 4, 4, 6)
      expect_results({row[2], row[3], n = 2}, t.pathto, t, out:ptr(), unpack(row[1]))
      expect_list(row[4], vectors(out, row[2], 6), "path")
      for k = 0, 3 do
        for c = 3, (k < 3) and 5 or 3 do expect_eq(7, out:get(6 * k + c), "beside the path") end
      end
      for k = row[2], 3 do expect_eq(7, out:get(6 * k), "past the path") end
    end)
    -- Positions are taken in single precision, the spacing too.
    local out = patharray("float", 3, 3, 3)
    expect_results({2, 1, n = 2}, t.pathto, t, out:ptr(), 1.0000000001, 0, 0, 0.1, 1, 1)
    expect_eq(host.bitsfloat(host.floatbits(0.1)), out:get(3))
  )lua");
}

// Position 2 needs all three points, so an array of two vectors is one short. The integer arrays
// have room enough, which leaves their type as the only ground for refusal. A refusal must come
// before the first write, since every scalar has to keep its sentinel. The empty tree is linked
// first, so that its lack of points alone decides.
TEST_F(VesselTree, PathToGivesNothingWhenItCannotWrite) {
  run(R"lua(
    local t = linkedtree()
    check_rows({
      {"float", 2, 8, 2},   -- too few components
      {"float", 4, 2, 4},   -- shorter than the path of three
      {"int16", 4, 8, 4},   -- would take floats into 16-bit storage
      {"uint8", 4, 8, 4},
      {"int32", 4, 8, 4},
    }, function(row)
      local out = patharray(unpack(row))
      expect_results({n = 0}, t.pathto, t, out:ptr(), 2, 0, 0)
      untouched(out, (row[3] - 1) * row[4] + row[2])
    end)
    local out = patharray("float", 4, 8, 4)
    local loaded = vt.new()
    loaded:load(twonodes)
    expect_results({n = 0}, loaded.pathto, loaded, out:ptr(), 2, 0, 0)   -- not linked
    local empty = vt.new()
    empty:link()
    expect_results({n = 0}, empty.pathto, empty, out:ptr(), 2, 0, 0)     -- no points
    untouched(out, 32)
    -- Exactly as long as the path is enough.
    expect_results({3, 2, n = 2}, t.pathto, t, patharray("float", 3, 3, 3):ptr(), 2, 0, 0)
  )lua");
}

// The walk up from the nearest point's node has to end even when the child lists form a loop. In
// the cyclic tree the nearest point is in node 0, so the path is node 1's two points and then node
// 0's one: length 3, offset 2. In the last tree node 0 is its own parent and is still written
// once. For the messages, trailing nils count as arguments: three of them after the position make
// eight, so the spacing is read and argument 6 is refused, whereas six or seven arguments leave it
// unread.
TEST_F(VesselTree, PathToRootsCyclesAndMessages) {
  run(R"lua(
    -- Without children every node is a root: the nearest point's node alone.
    -- (Such a text fails the loader's final test but is read completely.)
    local roots = vt.new()
    expect_eq(false, roots:load("{<0><(0;0;0)(1;0;0)><><><>}{<1><(5;0;0)(6;0;0)><><><>}"))
    expect_eq(true, roots:link())
    local out = patharray("float", 3, 4, 3)
    expect_results({2, 0, n = 2}, roots.pathto, roots, out:ptr(), 5, 0, 0)
    expect_list({5,0,0, 6,0,0}, vectors(out, 2, 3))
    -- Node 1 names node 0, its own parent: the walk up stops at node 0's
    -- parent, node 1, met already; node 1 then stands as the root.
    local cyclic = vt.new()
    expect_eq(true, cyclic:load("{<0><(0;0;0)><><><1>}{<1><(1;0;0)(2;0;0)><><><0>}"))
    expect_eq(true, cyclic:link())
    expect_results({3, 2, n = 2}, cyclic.pathto, cyclic, out:ptr(), 0, 0, 0)
    expect_list({1,0,0, 2,0,0, 0,0,0}, vectors(out, 3, 3))
    -- A node as its own child.
    local self = linkedtree("{<0><(0;0;0)><><><0,1>}{<1><(1;0;0)><><><>}")
    expect_results({2, 1, n = 2}, self.pathto, self, out:ptr(), 1, 0, 0)

    local message = "1 vesseltree 1 luserdata (scalararray3d ptr) 3 float [3 float] required."
    local t = linkedtree()
    local p = out:ptr()
    expect_error(message, vt.pathto, t, p, 1, 2)
    expect_error(message, vt.pathto)
    expect_error(message, vt.pathto, 42, p, 1, 2, 3)
    expect_error(message, vt.pathto, {}, nil, nil, nil, nil)     -- before any argument
    expect_error("bad argument #2 to '?' (userdata expected, got number)", vt.pathto, t, 5, 1, 2, 3)
    expect_error("bad argument #2 to '?' (userdata expected, got userdata)",
                 vt.pathto, t, host.buffer(8), 1, 2, 3)
    expect_error("bad argument #5 to '?' (number expected, got nil)", vt.pathto, t, p, 1, 2, nil)
    expect_error("bad argument #6 to '?' (number expected, got nil)",
                 vt.pathto, t, p, 1, 2, 3, nil, nil, nil)
    expect_error("bad argument #8 to '?' (number expected, got string)",
                 vt.pathto, t, p, 1, 2, 3, 1, 1, "x")
  )lua");
}

// A script can take __gc from the metatable and call it itself, and the collector will call it
// again later, so a second call must find the box empty and do nothing. From then on the userdata
// counts as no tree, with the same results and messages as any wrong argument. The loop leaves 200
// loaded trees unreachable, so that the collector runs the finaliser on trees that still hold
// data.
TEST_F(VesselTree, CollectedTreesAndFinalisersHeldByScripts) {
  run(R"lua(
    local t = linkedtree()
    local gc = getmetatable(t).__gc
    expect_results({n = 0}, gc, t)
    expect_results({n = 0}, gc, t)        -- the box no longer holds a tree
    expect_results({n = 0}, t.info, t)
    expect_error("1 vesseltree 1 string required.", t.load, t, twonodes)
    expect_error("1 vesseltree required.", t.link, t)
    expect_error("1 vesseltree 1 luserdata (scalararray3d ptr) 3 float [3 float] required.",
                 t.pathto, t, host.array("float", 3, 3, 3):ptr(), 0, 0, 0)
    expect_results({n = 0}, gc, 42)
    expect_results({n = 0}, gc, host.buffer(16))
    for i = 1, 200 do vt.new():load(twonodes) end
    collectgarbage()
    collectgarbage()
  )lua");
}

// A script can write any words into a host record, the marker and kind of
// a box among them, and its count and stride then stand where a box keeps
// its tree: such a userdata is still no tree, for any function that takes
// one.
TEST_F(VesselTree, HostRecordWithTheWordsOfABoxIsNoTree) {
  // The count and stride form an address that belongs to no tree, so each function has to refuse
  // the record before it follows that pointer. The keypoints function is included because it takes
  // a tree as well. The last line checks that calling gc on the forged record left the real tree
  // as it was.
  run(R"lua(
    local tree = vt.new()
    local gc = getmetatable(tree).__gc
    local forged = host.array("uint8", 1, 1, 1)
    forged:setfield("type", 0x4C425251)  -- the word every box begins with
    forged:setfield("vectordim", 0)      -- the kind of a tree
    forged:setfield("count", 0x1234)     -- with stride: the object pointer
    forged:setfield("stride", 0)
    local p = host.array("float", 4, 4, 4):ptr()
    expect_results({n = 0}, vt.info, forged)
    expect_results({n = 0}, gc, forged)
    expect_error("1 vesseltree 1 string required.", vt.load, forged, twonodes)
    expect_error("1 vesseltree required.", vt.link, forged)
    expect_error("1 vesseltree 1 luserdata (scalararray3d ptr) 3 float [3 float] required.",
                 vt.pathto, forged, p, 0, 0, 0)
    expect_error("1 vesseltree  1 float 3 (scalararray3d ptr) [3 float] required.",
                 q.vesseltf.keypoints, forged, 1, p, p, p)
    expect_results({false, 0, 0, n = 3}, vt.info, tree)
  )lua");
}

// Turning a number text into a string can run the collector, and with it
// a script's finaliser that frees the tree: such a load must find no tree
// (and raise its message) rather than read the freed one.
TEST_F(VesselTree, FinaliserFreeingTheTreeWhileItsTextIsTaken) {
  // The number differs on each pass because Lua keeps one copy of equal strings: a repeated number
  // could find its text already made and allocate nothing. The finaliser shares the local victim,
  // so it frees whichever tree is current when it runs. One that runs before the new tree is
  // assigned can only free the previous one, and that pass simply loads. Clearing victim before
  // the last full collection lets the remaining finalisers run with nothing to free, which brings
  // the count to 1000.
  run(R"lua(
    local gc = getmetatable(vt.new()).__gc
    local victim
    local ran = 0
    local function finaliser()
      ran = ran + 1
      if victim then gc(victim) end
    end
    collectgarbage("collect")
    collectgarbage("setpause", 100)
    collectgarbage("setstepmul", 1)   -- one finaliser per collector step
    for i = 1, 1000 do getmetatable(newproxy(true)).__gc = finaliser end
    -- How much allocation brings the collector to the finalisers depends
    -- on the object sizes of the build: load until a load has found its
    -- tree freed, within a bound.
    local refused, loads = 0, 0
    while refused == 0 and loads < 1000000 do
      loads = loads + 1
      victim = vt.new()
      local ok, err = pcall(vt.load, victim, 1e6 + loads)
      if not ok then
        expect_eq("1 vesseltree 1 string required.", err)
        refused = refused + 1
      end
    end
    victim = nil
    collectgarbage("setstepmul", 200)
    collectgarbage("collect")
    expect_eq(1000, ran, "finalisers run")
    expect_eq(true, refused > 0, "loads that found their tree freed")
  )lua");
}

}  // namespace
