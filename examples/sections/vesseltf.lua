-- Labels along the example vessel tree: a label volume holding a tube
-- around the tree whose label changes every few points from the root on,
-- the keypoints where it changes, and the relabelled volume around them.
return function(context)
  local quorbel, tree = context.quorbel, context.tree
  if not tree then
    print("no vessel tree in the context: nothing to label")
    return
  end
  local _, pointcount = tree:info()
  local path = host.array("float", 3, pointcount, 3)

  -- The point of the tree nearest a position, and its place on the path
  -- from the root (the same place for every query that finds the point).
  local function nearest(x, y, z)
    local length, offset = tree:pathto(path:ptr(), x, y, z)
    if not length then return nil end
    return path:get(3 * offset), path:get(3 * offset + 1), path:get(3 * offset + 2), offset
  end

  -- The tree's extent, from the points nearest positions far out along
  -- each axis, and a label volume from voxel 0 to a little beyond it.
  local low, high = {math.huge, math.huge, math.huge}, {0, 0, 0}
  for axis = 1, 3 do
    for _, far in ipairs({-1000, 1000}) do
      local q = {0, 0, 0}
      q[axis] = far
      local p = {nearest(q[1], q[2], q[3])}
      for a = 1, 3 do
        low[a], high[a] = math.min(low[a], p[a]), math.max(high[a], p[a])
      end
    end
  end
  local size = {}
  for a = 1, 3 do size[a] = math.min(math.floor(high[a]) + 5, 128) end
  local volume = host.volume("uint8", 1, size[1], size[2], size[3])

  -- A tube of radius 2 around the points that a lattice of queries finds;
  -- the label counts groups of four points from the root.
  local tube = 2
  local painted = {}
  local function paint(px, py, pz, offset)
    local label = 1 + math.floor(offset / 4) % 7
    for z = math.max(math.floor(pz) - tube, 0), math.min(math.floor(pz) + tube, size[3] - 1) do
      for y = math.max(math.floor(py) - tube, 0), math.min(math.floor(py) + tube, size[2] - 1) do
        for x = math.max(math.floor(px) - tube, 0), math.min(math.floor(px) + tube, size[1] - 1) do
          if (x - px) ^ 2 + (y - py) ^ 2 + (z - pz) ^ 2 <= tube * tube then
            volume:set((z * size[2] + y) * size[1] + x, label)
          end
        end
      end
    end
  end
  for z = 0, size[3] - 1, 2 do
    for y = 0, size[2] - 1, 2 do
      for x = 0, size[1] - 1, 2 do
        local px, py, pz, offset = nearest(x, y, z)
        local key = string.format("%g %g %g", px, py, pz)
        if not painted[key] then
          painted[key] = true
          paint(px, py, pz, offset)
        end
      end
    end
  end
  print(string.format("label volume %d x %d x %d", size[1], size[2], size[3]))

  local keys = host.array("float", 4, 64, 4)
  local lists = host.array("uint8", 1, 256, 1)
  local radius = 3
  local found = quorbel.vesseltf.keypoints(tree, radius, volume:ptr(), keys:ptr(), lists:ptr())
  if not found then
    print("keypoints: too many for the arrays")
    return
  end
  print(string.format("%d keypoints (merge radius %g):", found, radius))
  local offset, labels = 0, 0
  for k = 0, found - 1 do
    local n = lists:get(offset)
    local list = {}
    for m = 1, n do list[m] = lists:get(offset + m) end
    print(string.format("  key %d: centre (%g, %g, %g) radius %g labels {%s}", k, keys:get(4 * k),
                        keys:get(4 * k + 1), keys:get(4 * k + 2), keys:get(4 * k + 3),
                        table.concat(list, ", ")))
    offset, labels = offset + n + 1, labels + n
  end

  -- New labels from 100 on, one per pair of keypoint and old label.
  local base, margin = 100, 1
  keys:setfield("count", found)
  local records = host.array("uint8", 3, math.max(labels, 1), 3)
  quorbel.vesseltf.updvolids(base, 0, margin, volume:ptr(), keys:ptr(), lists:ptr(), records:ptr())
  local relabelled = 0
  for v = 0, size[1] * size[2] * size[3] - 1 do
    if volume:get(v) >= base then relabelled = relabelled + 1 end
  end
  print(string.format("relabelled %d voxels (margin %g); mapping records:", relabelled, margin))
  for i = 0, labels - 1 do
    print(string.format("  label %d: old label %d, key %d", base + i, records:get(3 * i) + 1,
                        records:get(3 * i + 2)))
  end
end
