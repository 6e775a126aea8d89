-- A pre-integration table from a transfer function of 256 entries,
-- written as a binary PPM image (colour) and a PGM image (opacity).
return function(context)
  local quorbel = context.quorbel
  local n = 256
  local tf = host.array("float", 4, n, 4)
  for i = 0, n - 1 do
    local t = i / (n - 1)
    -- A warm ramp, with a dense band around the middle.
    tf:set(4 * i + 0, t)
    tf:set(4 * i + 1, t * t)
    tf:set(4 * i + 2, 0.25 * (1 - t))
    tf:set(4 * i + 3, (t > 0.4 and t < 0.6) and 0.2 or 0.01)
  end
  local atlas = host.array("uint8", 4, n * n, 4)
  quorbel.preintegrate(atlas:ptr(), tf:ptr())

  local colour, opacity = {}, {}
  for k = 0, n * n - 1 do
    colour[#colour + 1] = string.char(atlas:get(4 * k), atlas:get(4 * k + 1), atlas:get(4 * k + 2))
    opacity[#opacity + 1] = string.char(atlas:get(4 * k + 3))
  end
  local function write(name, magic, bytes)
    local path = context.outdir .. "/" .. name
    local file = assert(io.open(path, "wb"))
    file:write(string.format("%s\n%d %d\n255\n", magic, n, n), table.concat(bytes))
    file:close()
    print("wrote " .. path)
  end
  write("preintegration.ppm", "P6", colour)
  write("preintegration-opacity.pgm", "P5", opacity)
end
