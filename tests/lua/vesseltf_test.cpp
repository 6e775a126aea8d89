// vesseltf.keypoints and vesseltf.updvolids through the Lua surface.
#include "luasurface.h"

namespace {

// The two-node example tree, linked or not, the 4 x 1 x 1 label volume
// 1, 1, 2, 2, and a reader of a record's scalars.
const char* const fixtures = R"(
  q = require "quorbel"
  function exampletree(linked)
    local tree = q.vesseltree.new()
    assert(tree:load("{<0><(0;0;0)(1;0;0)><><><1>}{<1><(2;0;0)><><><>}"))
    if linked then assert(tree:link()) end
    return tree
  end
  function examplevolume()
    local volume = host.volume("uint8", 1, 4, 1, 1)
    for x, label in ipairs({1, 1, 2, 2}) do volume:set(x - 1, label) end
    return volume
  end
  function scalars(record, first, count)
    local out = {}
    for k = first, first + count - 1 do out[#out + 1] = record:get(k) end
    return table.concat(out, " ")
  end
)";

// Runs Lua chunks against a tiny known case and compares return values, buffers and error texts. A
// chunk allocates host arrays, passes their pointers and reads the arrays back, since both
// functions deliver their output through those buffers. keypoints fills the keys and lists, and
// updvolids takes both to relabel the volume and write records, so the order matters where the two
// are chained. The tree and volume come from Lua functions that SetUp defines before each test.
class VesselTf : public LuaSurface {
 protected:
  void SetUp() override {
    LuaSurface::SetUp();
    // The helpers and q must stay Lua globals: a local would end with this chunk, and each test
    // body is a chunk of its own.
    run(fixtures);
  }
};

// Every row builds its volume and arrays afresh, because updvolids overwrites the labels and also
// each key's fourth scalar, which goes from the radius to an inverse.
TEST_F(VesselTf, ExampleThroughBothFunctions) {
  // The key lies midway between points 1 and 2, at 1.5 with radius 1, and its list holds the count
  // 2, then labels 1 and 2. With margin 0, voxels 1 and 2 are 0.5 away and become 10 and 11, while
  // voxels 0 and 3 are 1.5 away and keep their labels. Margin 1 widens the reach to 2, so all four
  // change and the inverse is 1 / (1 + 1) = 0.5. The offset shows up in the second byte of each
  // record.
  run(R"(
    check_rows({
      {margin = 0, offset = 0, labels = "1 10 11 2", inverse = 1, records = "0 0 0 1 0 0"},
      {margin = 1, offset = 0, labels = "10 10 11 11", inverse = 0.5, records = "0 0 0 1 0 0"},
      {margin = 0, offset = 5, labels = "1 10 11 2", inverse = 1, records = "0 5 0 1 5 0"},
    }, function(row)
      local volume = examplevolume()
      local keys = host.array("float", 4, 1, 4)
      local lists = host.array("uint8", 1, 4, 1)
      expect_results({1}, q.vesseltf.keypoints, exampletree(true), 0.5, volume:ptr(), keys:ptr(),
                     lists:ptr())
      expect_eq("1.5 0 0 1", scalars(keys, 0, 4))
      expect_eq("2 1 2 0", scalars(lists, 0, 4))

      local records = host.array("uint8", 3, 2, 3)
      expect_eq(0, select("#", q.vesseltf.updvolids(10, row.offset, row.margin, volume:ptr(),
                                                    keys:ptr(), lists:ptr(), records:ptr())))
      expect_eq(row.labels, scalars(volume, 0, 4))
      expect_eq("1.5 0 0 " .. row.inverse, scalars(keys, 0, 4))
      expect_eq(row.records, scalars(records, 0, 6))
    end)
  )");
}

// Tells a count of 0, given for an unlinked or empty tree, from no return value at all, given when
// the keys or lists have too little room. Three list bytes are refused although the count and two
// labels would fill just three.
TEST_F(VesselTf, KeypointsResults) {
  // keys is declared outside find so that the checks after a call can read the array it filled.
  // Spacing 3 along x turns the radius from 1 into 3, but the centre stays at 1.5 in voxel units.
  run(R"(
    local volume = examplevolume()
    local keys
    local function find(tree, keycount, listbytes, ...)
      keys = host.array("float", 4, keycount, 4)
      local lists = host.array("uint8", 1, listbytes, 1)
      return q.vesseltf.keypoints(tree, 0.5, volume:ptr(), keys:ptr(), lists:ptr(), ...)
    end
    expect_results({0}, find, exampletree(false), 1, 4)
    expect_results({1}, find, exampletree(true), 1, 4)
    expect_results({n = 0}, find, exampletree(true), 0, 4)
    expect_results({n = 0}, find, exampletree(true), 1, 3)
    expect_results({0}, find, q.vesseltree.new(), 1, 4)

    -- The spacing is taken only when all three are given.
    expect_results({1}, find, exampletree(true), 1, 4, 3, 1)
    expect_eq("1.5 0 0 1", scalars(keys, 0, 4))
    expect_results({1}, find, exampletree(true), 1, 4, 3, 1, 1)
    expect_eq("1.5 0 0 3", scalars(keys, 0, 4))
  )");
}

TEST_F(VesselTf, UpdvolidsSpacing) {
  // Keys and lists are filled by hand, so this does not depend on keypoints. The lone extra 2 in
  // the first row is ignored, which leaves voxels 1 and 2 at distance 0.5 and relabelled.
  run(R"(
    for _, row in ipairs({{extra = {2}, labels = "1 10 11 2"}, {extra = {2, 1, 1}, labels = "1 1 2 2"}}) do
      local volume = examplevolume()
      local keys = host.array("float", 4, 1, 4)
      keys:set(0, 1.5) keys:set(3, 1)
      local lists = host.array("uint8", 1, 3, 1)
      lists:set(0, 2) lists:set(1, 1) lists:set(2, 2)
      local records = host.array("uint8", 3, 2, 3)
      q.vesseltf.updvolids(10, 0, 0, volume:ptr(), keys:ptr(), lists:ptr(), records:ptr(),
                           unpack(row.extra))
      -- Spacing 2 along x: the key's centre is at world 3, between voxels 1 and 2
      -- (world 2 and 4) at distance 1, not inside the radius 1.
      expect_eq(row.labels, scalars(volume, 0, 4))
    end
  )");
}

TEST_F(VesselTf, Messages) {
  // Too few arguments or a first argument that is not a vesseltree give the usage text, while a
  // wrong type further on gives Lua's error with the argument's position. An explicit nil counts
  // as an argument, even at the end, so it reaches the type check instead of passing for an
  // omitted spacing.
  run(R"(
    local message = "1 vesseltree  1 float 3 (scalararray3d ptr) [3 float] required."
    local tree = exampletree(true)
    local volume, keys, lists = examplevolume(), host.array("float", 4, 1, 4), host.array("uint8", 1, 4, 1)
    local p = volume:ptr()
    expect_error(message, q.vesseltf.keypoints)
    expect_error(message, q.vesseltf.keypoints, tree, 0.5, p, p)
    expect_error(message, q.vesseltf.keypoints, {}, 0.5, p, p, p)
    expect_error(message, q.vesseltf.keypoints, p, 0.5, p, p, p)
    expect_error(message, q.vesseltf.keypoints, io.stdout, 0.5, p, p, p)
    local ok, err = pcall(q.vesseltf.keypoints, tree, 0.5, p, 3, lists:ptr())
    expect_eq(false, ok)
    expect_eq(true, err:find("bad argument #4", 1, true) ~= nil, err)
    ok, err = pcall(q.vesseltf.keypoints, tree, "x", p, keys:ptr(), lists:ptr())
    expect_eq(true, err:find("bad argument #2", 1, true) ~= nil, err)
    -- A nil in the place of the spacing is checked like any value there.
    ok, err = pcall(q.vesseltf.keypoints, tree, 0.5, p, keys:ptr(), lists:ptr(), 1, nil, 1)
    expect_eq(true, err:find("bad argument #7", 1, true) ~= nil, err)

    local update = "2 int 1 float 4 (scalararray3d ptr) [3 float] required."
    expect_error(update, q.vesseltf.updvolids)
    expect_error(update, q.vesseltf.updvolids, 10, 0, 0, p, p, p)
    ok, err = pcall(q.vesseltf.updvolids, 10, 0, 0, p, p, p, {})
    expect_eq(true, err:find("bad argument #7", 1, true) ~= nil, err)
    ok, err = pcall(q.vesseltf.updvolids, 10, 0, 0, p, p, p, p, 1, 1, nil)
    expect_eq(true, err:find("bad argument #10", 1, true) ~= nil, err)
  )");
}

TEST_F(VesselTf, FreedTreeIsRefused) {
  // The finalizer is called by hand because a collected tree could no longer be passed in. The
  // userdata keeps its type here, yet gets the same message as a wrong type. Lua runs __gc again
  // when it collects the value, so the finalizer has to bear a second call.
  run(R"(
    local tree = exampletree(true)
    local gc = getmetatable(tree).__gc
    gc(tree)
    local p = examplevolume():ptr()
    expect_error("1 vesseltree  1 float 3 (scalararray3d ptr) [3 float] required.",
                 q.vesseltf.keypoints, tree, 0.5, p, p, p)
  )");
}

}  // namespace
