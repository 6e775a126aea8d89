-- The main job: loads the module and runs each of its tools on example
-- data, writing what they make into the output directory (argument 1).
--
-- Each section is a file in sections/ returning function(context); the
-- sections run in this order and share the context table, so that a later
-- tool can take what an earlier one made (the vessel path, the volume).
local outdir = arg and arg[1] or "example-output"
os.execute("mkdir -p '" .. outdir:gsub("'", "'\\''") .. "'")

local quorbel = require "quorbel"
print(quorbel._DESCRIPTION .. " " .. quorbel._VERSION)

local sections = {
  "preintegrate",
  "vesseltree",
  "hull",
  "vesselcpr",
  "vesseltf",
}

local here = (debug.getinfo(1, "S").source:match("^@(.*/)") or "./")
local context = {quorbel = quorbel, outdir = outdir}
for _, name in ipairs(sections) do
  print("-- " .. name)
  dofile(here .. "sections/" .. name .. ".lua")(context)
end
