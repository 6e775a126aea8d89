// quorbel.preintegrate(out, tf): the table, its refusals and messages.
#include "luasurface.h"

namespace {

// The table computed in Lua as the pre-integration defines it, with every
// single-precision step rounded by f32.
const char* const reference = R"lua(
  q = require "quorbel"
  function f32(x) return host.bitsfloat(host.floatbits(x)) end
  local function unit(v)
    if not (v < 1) then v = 1 end
    if not (v > 0) then v = 0 end
    return v
  end
  function opacity(x) return f32((1 - f32(math.exp(-x))) * f32(1.0039)) end
  -- entries of a float tf given as a list of {r, g, b, w}
  function preintref(tf)
    local n, S = #tf, {}
    for k = 1, n do
      S[k] = {}
      for c = 1, 4 do
        S[k][c] = k == 1 and tf[1][c] or f32(f32(f32(tf[k][c] + tf[k - 1][c]) * 0.5) + S[k - 1][c])
      end
    end
    local table = {}
    for s = 1, n do
      for e = 1, n do
        local lo, hi = math.min(s, e), math.max(s, e)
        local entry, x = {}, nil
        if lo == hi then
          entry = {tf[s][1], tf[s][2], tf[s][3]}
          x = tf[s][4]
        else
          local qd = f32(1 / (hi - lo))
          for c = 1, 3 do entry[c] = f32(f32(S[hi][c] - S[lo][c]) * qd) end
          x = f32((S[hi][4] - S[lo][4]) * qd)
        end
        entry[4] = opacity(x)
        for c = 1, 4 do entry[c] = unit(entry[c]) end
        table[#table + 1] = entry
      end
    end
    return table
  end
  function floattobyte(x)
    local s = f32(x + 1)
    if s >= 2 then return 255 elseif s <= 1 then return 0 end
    return math.floor((s - 1) * 256)
  end
  function tfarray(tf, type, stride)
    local a = host.array(type or "float", 4, #tf, stride or 4)
    for k, v in ipairs(tf) do
      for c = 1, 4 do a:set((k - 1) * (stride or 4) + c - 1, v[c]) end
    end
    return a
  end
  -- an output record of count vectors, every scalar set to fill
  function outarray(type, count, stride, fill)
    local a = host.array(type, 4, count, stride)
    for k = 0, ((count - 1) * stride + 4) - 1 do a:set(k, fill) end
    return a
  end
  function untouched(a, fill)
    local count, stride = a:field("count"), a:field("stride")
    for k = 0, ((count - 1) * stride + 4) - 1 do expect_eq(fill, a:get(k), "scalar " .. k) end
  end
  example = {{0, 0, 0, 0}, {1, 0, 0, 2}, {0, 1, 0, 4}}
)lua";

// Checks the module against the table that preintref computes in Lua. There S[k] is a running
// trapezoid sum over the transfer function, so an entry off the diagonal is the mean between its
// two ends, and (s, e) equals (e, s) because only the smaller and larger index are used. A
// diagonal entry has no interval to divide by and takes the transfer function's own values.
class Preintegrate : public LuaSurface {
 protected:
  void SetUp() override {
    // The base set-up has to come first: it makes L and defines expect_eq, which untouched in the
    // reference chunk calls.
    LuaSurface::SetUp();
    run(reference);
  }
};

// The rows follow by hand from extinctions 0, 2, 4, whose running sums are 0, 1, 4. Entry (1, 3)
// has the mean extinction (4 - 0) / 2 = 2 and so opacity o2, with red (1 - 0) / 2 = 0.5 and green
// (0.5 - 0) / 2 = 0.25. Entry (2, 3) has 4 - 1 = 3, hence o3, and the last diagonal entry takes
// its own 4, hence o4. Nine vectors are enough for three entries; the tenth float vector is there
// to show that nothing is written past the table.
TEST_F(Preintegrate, ThreeEntryExample) {
  run(R"lua(
    local o1, o2, o3, o4 = opacity(1), opacity(2), opacity(3), opacity(4)
    local rows = {
      {0, 0, 0, 0},       {0.5, 0, 0, o1},   {0.5, 0.25, 0, o2},
      {0.5, 0, 0, o1},    {1, 0, 0, o2},     {0.5, 0.5, 0, o3},
      {0.5, 0.25, 0, o2}, {0.5, 0.5, 0, o3}, {0, 1, 0, o4},
    }
    expect_near(0.635, o1, 1e-3); expect_near(0.868, o2, 1e-3)
    expect_near(0.954, o3, 1e-3); expect_near(0.986, o4, 1e-3)
    local out = outarray("float", 10, 4, -7)
    expect_results({n = 0}, q.preintegrate, out:ptr(), tfarray(example):ptr())
    for k, row in ipairs(rows) do
      for c = 1, 4 do expect_eq(row[c], out:get((k - 1) * 4 + c - 1), "entry " .. k .. "." .. c) end
    end
    for c = 0, 3 do expect_eq(-7, out:get(36 + c), "the tenth vector") end

    -- the same table stored as bytes
    local bytes = outarray("uint8", 9, 4, 77)
    q.preintegrate(bytes:ptr(), tfarray(example):ptr())
    for k, row in ipairs(rows) do
      for c = 1, 4 do expect_eq(floattobyte(row[c]), bytes:get((k - 1) * 4 + c - 1), "byte " .. k .. "." .. c) end
    end
    expect_eq(128, bytes:get(4), "0.5 gives 128")
    expect_eq(64, bytes:get(9), "0.25 gives 64")
  )lua");
}

// The expected scalars come from replaying the writes in row order over an array filled with 3, so
// gaps between entries and the spare last vector must still hold 3. With stride 1 each entry
// overwrites three scalars of the one before, and with stride 0 only the last entry stays.
// Extinction -1 gives a negative opacity, clamped to 0, and 6.5 gives about 1.002, clamped to 1.
// Integer outputs other than uint8 are scaled and rounded down: 0.5 as int16 is 16383.5, stored as
// 16383.
TEST_F(Preintegrate, MatchesTheAlgorithmForEveryStrideOfTheTable) {
  // Opacities below 0 and above 1, colours outside [0, 1], repeated and
  // zero extinctions. Strides below 4 overlap the entries: the row order
  // of the writes decides what stays.
  run(R"lua(
    local tf = {}
    for k = 1, 11 do
      tf[k] = {f32(math.sin(k) * 1.3), f32(k / 7), f32(-k / 9 + 0.7), f32((k % 4) * 2.5 - 1)}
    end
    tf[5][4] = 0; tf[6][4] = 10
    local table = preintref(tf)
    check_rows({{"float", 4}, {"float", 6}, {"float", 2}, {"float", 1}, {"float", 0},
                {"uint8", 4}, {"uint8", 3}, {"int16", 5}, {"uint32", 4}}, function(row)
      local type, stride = row[1], row[2]
      local count = #table + 1
      local out = outarray(type, count, stride, 3)
      q.preintegrate(out:ptr(), tfarray(tf):ptr())
      local expected = {}
      local footprint = (count - 1) * stride + 4
      for k = 0, footprint - 1 do expected[k] = 3 end
      local scale = ({float = 1, uint8 = 1, int16 = 32767, uint32 = 65535})[type]
      for k, entry in ipairs(table) do
        for c = 1, 4 do
          local v = entry[c]
          if type == "uint8" then v = floattobyte(v)
          elseif type ~= "float" then v = math.floor(f32(v * scale)) end
          expected[(k - 1) * stride + c - 1] = v
        end
      end
      for k = 0, footprint - 1 do expect_eq(expected[k], out:get(k), type .. " stride " .. stride .. " scalar " .. k) end
    end)
  )lua");
}

// Each case changes only how the transfer function is stored. With stride 7 entry k starts at
// scalar 7 * (k - 1), and the table must equal the one for stride 4. With stride 0 the sums of {1,
// 0, 0, 2} grow by the same step, so the mean over any interval is the entry itself, (6 - 2) / 2 =
// 2 for the extinction, and all nine table entries are alike. For uint8 the factor 1/255 is
// rounded to single precision before the product is, and the reference has to round in that order
// to match exactly.
TEST_F(Preintegrate, TransferFunctionStridesAndTypes) {
  run(R"lua(
    local direct = outarray("float", 10, 4, 0)
    q.preintegrate(direct:ptr(), tfarray(example):ptr())
    -- tf read by its stride, also on the diagonal
    local spread = outarray("float", 10, 4, 0)
    q.preintegrate(spread:ptr(), tfarray(example, "float", 7):ptr())
    for k = 0, 35 do expect_eq(direct:get(k), spread:get(k), "stride 7, scalar " .. k) end
    -- a float tf of stride 0 is one entry repeated
    local constant = outarray("float", 10, 4, 0)
    local single = host.array("float", 4, 3, 0)
    for c = 0, 3 do single:set(c, example[2][c + 1]) end
    q.preintegrate(constant:ptr(), single:ptr())
    local entry = preintref({example[2]})[1]
    for k = 0, 35 do expect_eq(entry[k % 4 + 1], constant:get(k), "stride 0, scalar " .. k) end
    -- a uint8 tf gives the table of its values times 1/255 in single precision
    local bytes = {{0, 255, 51, 0}, {255, 0, 102, 17}, {128, 128, 0, 255}}
    local scaled = {}
    for k, v in ipairs(bytes) do
      scaled[k] = {}
      for c = 1, 4 do scaled[k][c] = f32(v[c] * f32(1 / 255)) end
    end
    local table = preintref(scaled)
    local out = outarray("float", 9, 4, 0)
    q.preintegrate(out:ptr(), tfarray(bytes, "uint8"):ptr())
    for k, e in ipairs(table) do
      for c = 1, 4 do expect_eq(e[c], out:get((k - 1) * 4 + c - 1), "uint8 tf entry " .. k) end
    end
  )lua");
}

// The output count must exceed N and also reach N * N: for N = 3 the counts 3, 4 and 8 are
// refused, while for N = 1 the square alone would allow one vector but two are needed. In the
// accepted N = 1 case 2 clamps to 1, -1 clamps to 0 and extinction 0 gives opacity 0. A refusal
// must come before the first write, so each refused output is filled with 9 and read back whole.
TEST_F(Preintegrate, SmallTablesAndRefusals) {
  run(R"lua(
    -- N = 0: succeeds with one output vector, writes nothing
    local none = host.array("float", 4, 0, 4)
    local out = outarray("float", 1, 4, 5)
    expect_results({n = 0}, q.preintegrate, out:ptr(), none:ptr())
    untouched(out, 5)
    -- N = 1: the single diagonal entry
    local one = outarray("float", 2, 4, 5)
    q.preintegrate(one:ptr(), tfarray({{0.25, 2, -1, 0}}):ptr())
    expect_results({0.25, 1, 0, 0}, function()
      return one:get(0), one:get(1), one:get(2), one:get(3)
    end)
    for k = 4, 7 do expect_eq(5, one:get(k)) end

    check_rows({
      {"float", 4, 1, 4, 0, "float", 4},   -- N = 0 with no output vector
      {"float", 4, 1, 1, 4, "float", 4},   -- N = 1 needs two
      {"float", 4, 3, 3, 4, "float", 4},   -- count equal to N
      {"float", 4, 4, 3, 4, "float", 4},   -- N + 1 < N * N
      {"float", 4, 8, 3, 4, "float", 4},
      {"uint8", 3, 9, 3, 4, "float", 4},   -- vectordim 3
      {"float", 4, 10, 3, 3, "float", 3},
      {"float", 4, 10, 3, 4, "uint8", 0},  -- convert refuses a zero stride
    }, function(row)
      local type, vectordim, count, tfcount, tfvectordim, tftype, tfstride = unpack(row)
      local out = host.array(type, vectordim, count, 4)
      for k = 0, (count - 1) * 4 + vectordim - 1 do out:set(k, 9) end
      local tf = host.array(tftype, tfvectordim, tfcount, tfstride)
      expect_error("error in atlas generator", q.preintegrate, out:ptr(), tf:ptr())
      for k = 0, (count - 1) * 4 + vectordim - 1 do expect_eq(9, out:get(k)) end
    end)
  )lua");
}

// A type word outside the seven scalar types, on either record, is refused
// before any table is indexed by it.
TEST_F(Preintegrate, RecordsOfNoScalarType) {
  // Each row pairs one bad type word with a valid one, so that either record is refused on its own
  // account. The words 0xFFFFFFFF and 0x80000000 would be negative as signed 32-bit numbers and
  // pass a signed upper bound. The output's type is set back to 0 before its scalars are checked.
  run(R"lua(
    check_rows({{7, 0}, {0, 7}, {9, 2}, {2, 9}, {0xFFFFFFFF, 0}, {3, 0x80000000}}, function(row)
      local out = outarray("float", 10, 4, 3)
      local tf = tfarray(example)
      out:setfield("type", row[1])
      tf:setfield("type", row[2])
      expect_error("error in atlas generator", q.preintegrate, out:ptr(), tf:ptr())
      out:setfield("type", 0)
      untouched(out, 3)
    end)
  )lua");
}

// Slot 1 of a row is the message and the arguments follow from slot 2. A trailing nil needs the
// explicit n = 3, since table.maxn would stop at slot 2 and the call would get one argument and
// the other message. Too few arguments are reported before their types, while a third argument is
// not itself an error. The array object is refused although it is a userdata too; what is taken is
// the pointer from ptr(). Lua names the function '?' because pcall calls it without a name.
TEST_F(Preintegrate, ArgumentMessages) {
  run(R"lua(
    local a = host.array("float", 4, 3, 4)
    check_rows({
      {"2 luserdata (ptr) required."},
      {"2 luserdata (ptr) required.", a:ptr()},
      {"bad argument #1 to '?' (userdata expected, got number)", 1, a:ptr()},
      {"bad argument #2 to '?' (userdata expected, got userdata)", a:ptr(), a},
      {"bad argument #2 to '?' (userdata expected, got nil)", a:ptr(), nil, n = 3},
      {"bad argument #1 to '?' (userdata expected, got string)", "x", "y", "z"},
    }, function(row)
      expect_error(row[1], q.preintegrate, unpack(row, 2, row.n or table.maxn(row)))
    end)
  )lua");
}

}  // namespace
