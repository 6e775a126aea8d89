-- A hull around a branching tube in a byte volume, written as a Wavefront
-- OBJ file. The volume stays in the context (context.volume, a host
-- buffer of one byte per voxel, and context.volumesize) for later sections:
-- its voxels hold the label of the tube's part, 0 outside.
return function(context)
  local hull = context.quorbel.hull
  local sx, sy, sz = 64, 48, 40

  -- A trunk rising along z that forks into two branches: label 1, 2, 3.
  local parts = {
    {from = {32, 24, 2}, to = {32, 24, 20}, radius = 4.5, label = 1},
    {from = {32, 24, 20}, to = {12, 14, 37}, radius = 3.5, label = 2},
    {from = {32, 24, 20}, to = {54, 36, 34}, radius = 3.0, label = 3},
  }
  -- Squared distance from p to the segment a-b.
  local function distance2(p, a, b)
    local d, e, t, q = {}, 0, 0, 0
    for i = 1, 3 do d[i] = b[i] - a[i]; e = e + d[i] * d[i]; t = t + (p[i] - a[i]) * d[i] end
    t = math.max(0, math.min(1, t / e))
    for i = 1, 3 do local c = p[i] - (a[i] + t * d[i]); q = q + c * c end
    return q
  end

  local volume = host.buffer(sx * sy * sz)
  local p = {}
  for z = 0, sz - 1 do
    for y = 0, sy - 1 do
      for x = 0, sx - 1 do
        p[1], p[2], p[3] = x, y, z
        for _, part in ipairs(parts) do
          if distance2(p, part.from, part.to) <= part.radius * part.radius then
            volume:set("uint8", (z * sy + y) * sx + x, part.label)
            break
          end
        end
      end
    end
  end
  context.volume = volume
  context.volumesize = {sx, sy, sz}

  local stride, maxvertices, maxindices = 3, 65536, 262144
  local vertices = host.buffer(4 * stride * maxvertices)
  local indices = host.buffer(2 * maxindices)
  hull.init(vertices:ptr(), vertices:ptr(vertices:size()), stride,
            indices:ptr(), indices:ptr(indices:size()))
  local blocksize = 2
  local ok, vertexcount, indexcount = hull.make(volume:ptr(), sx, sy, sz, blocksize)
  assert(ok, "the hull does not fit its buffers")

  -- Vertices in voxel units, so that the mesh keeps the volume's proportions.
  local lines = {string.format("# hull of a %d x %d x %d volume, blocks of %d voxels", sx, sy, sz, blocksize)}
  for v = 0, vertexcount - 1 do
    local at = 4 * stride * v
    lines[#lines + 1] = string.format("v %.6g %.6g %.6g", vertices:get("float", at) * sx,
                                      vertices:get("float", at + 4) * sy, vertices:get("float", at + 8) * sz)
  end
  for q = 0, indexcount / 4 - 1 do
    local i = {}
    for k = 0, 3 do i[k + 1] = indices:get("uint16", 2 * (4 * q + k)) + 1 end
    lines[#lines + 1] = string.format("f %d %d %d %d", i[1], i[2], i[3], i[4])
  end
  -- The generator keeps the buffers; leave it without them.
  local none = vertices:ptr()
  hull.init(none, none, 0, none, none)

  local path = context.outdir .. "/hull.obj"
  local file = assert(io.open(path, "w"))
  file:write(table.concat(lines, "\n"), "\n")
  file:close()
  print(string.format("wrote %s (%d vertices, %d quads)", path, vertexcount, indexcount / 4))
end
