-- Run by Debian's lua5.1 interpreter: the module loads and shows its fields.
local q = require "quorbel"
assert(q == quorbel and q == package.loaded.quorbel)
assert(q._VERSION == "1.0", q._VERSION)
assert(q._DESCRIPTION == "Quorbel Helpers", q._DESCRIPTION)
assert(type(q._COPYRIGHT) == "string")
for _, name in ipairs {"vesseltree", "vesselcpr", "hull", "vesseltf"} do
  assert(q[name].class == name, name)
end
local ok, err = pcall(q.preintegrate)
assert(not ok and err == "2 luserdata (ptr) required.", err)
print("quorbel " .. q._VERSION .. " loads in " .. _VERSION)
