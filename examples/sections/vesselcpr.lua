-- Curved planar reformation along the vessel path: frames along the path,
-- the ribbon that spans its band, and a plane across it at half its arc
-- length, written together as a Wavefront OBJ file.
return function(context)
  local cpr = context.quorbel.vesselcpr

  -- The path that vesseltree.pathto wrote (its first pathlength vectors),
  -- or a gently winding one of our own.
  local path, count
  if context.path then
    count = context.pathlength
    path = host.record(context.path:buffer(), 0, "float", context.path:field("vectordim"), count,
                       context.path:field("stride"))
  else
    count = 48
    path = host.array("float", 4, count, 4)
    for k = 0, count - 1 do
      path:set(4 * k + 0, 2 * k)
      path:set(4 * k + 1, 6 * math.sin(k / 7))
      path:set(4 * k + 2, 3 * math.cos(k / 11))
    end
  end

  local frames = host.array("float", 4, 4 * count, 4)
  local halfwidth = cpr.path(frames:ptr(), path:ptr(), 0, 1)
  if not halfwidth then
    print("vesselcpr: the path was refused")
    return
  end
  -- A ribbon at least a few units wide even for a path without spread.
  halfwidth = math.max(halfwidth, 4)
  local ribbon = host.buffer(64 * count)
  local vertexcount = cpr.mesh(ribbon:ptr(), frames:ptr(), halfwidth)
  local arclength = ribbon:get("float", 32 * (vertexcount - 1))
  local plane = host.buffer(4 * 32)
  local segment, fraction = cpr.mprmesh(plane:ptr(), ribbon:ptr(), count, arclength / 2, frames:ptr(), path:ptr())
  print(string.format("vesselcpr: %d points, half width %.3f, arc length %.3f, plane in segment %d at %.3f",
                      count, halfwidth, arclength, segment, fraction))

  local lines = {"# curved planar reformation: ribbon and plane"}
  local function vertices(buf, n)
    for i = 0, n - 1 do
      local o = 32 * i
      lines[#lines + 1] = string.format("v %.6g %.6g %.6g", buf:get("float", o + 16), buf:get("float", o + 20),
                                        buf:get("float", o + 24))
      lines[#lines + 1] = string.format("vt %.6g %.6g", buf:get("float", o), buf:get("float", o + 4))
      lines[#lines + 1] = string.format("vn %.6g %.6g %.6g", buf:get("int16", o + 8) / 32767,
                                        buf:get("int16", o + 10) / 32767, buf:get("int16", o + 12) / 32767)
    end
  end
  local function face(...)
    local corners = {}
    for _, i in ipairs({...}) do corners[#corners + 1] = string.format("%d/%d/%d", i, i, i) end
    lines[#lines + 1] = "f " .. table.concat(corners, " ")
  end
  lines[#lines + 1] = "o ribbon"
  vertices(ribbon, vertexcount)
  -- Pair k holds vertices 2k + 1 (up side) and 2k + 2, counted from 1.
  for k = 0, count - 2 do face(2 * k + 1, 2 * k + 2, 2 * k + 4, 2 * k + 3) end
  lines[#lines + 1] = "o plane"
  vertices(plane, 4)
  local p = vertexcount
  face(p + 1, p + 2, p + 4, p + 3)

  local name = context.outdir .. "/vesselcpr.obj"
  local file = assert(io.open(name, "w"))
  file:write(table.concat(lines, "\n"), "\n")
  file:close()
  print("wrote " .. name)
end
