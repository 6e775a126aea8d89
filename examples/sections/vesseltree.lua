-- A small branching vessel tree, written as text, loaded, linked and
-- queried: the path from the root to the end of the branch nearest a
-- position. Later sections take the tree (context.tree) and the path
-- (context.path, a float array of vectordim 4, context.pathlength long,
-- the nearest point at index context.pathoffset).
return function(context)
  local quorbel = context.quorbel

  -- Each node: a straight run of points in voxel coordinates, a radius and
  -- a name in the two free fields, and its children.
  local nodes = {
    {from = {32, 32, 4},  to = {32, 32, 24}, points = 6, radius = 3.0, name = "trunk", children = {1, 2}},
    {from = {31, 32, 28}, to = {18, 30, 44}, points = 5, radius = 2.0, name = "left", children = {3}},
    {from = {33, 32, 28}, to = {46, 34, 46}, points = 6, radius = 2.0, name = "right", children = {}},
    {from = {17, 29, 48}, to = {12, 26, 58}, points = 4, radius = 1.2, name = "left tip", children = {}},
  }
  local records = {}
  for id, node in ipairs(nodes) do
    local points = {}
    for k = 0, node.points - 1 do
      local t = k / (node.points - 1)
      local p = {}
      for c = 1, 3 do p[c] = node.from[c] + t * (node.to[c] - node.from[c]) end
      points[#points + 1] = string.format("(%g;%g;%g)", p[1], p[2], p[3])
    end
    records[#records + 1] = string.format("{<%d><%s><radius %g><%s><%s>}", id - 1,
      table.concat(points), node.radius, node.name, table.concat(node.children, ","))
  end
  local text = table.concat(records, "\n")
  print(text)

  local tree = quorbel.vesseltree.new()
  print("loaded: " .. tostring(tree:load(text)))
  print("linked: " .. tostring(tree:link()))
  local linked, points, nodecount = tree:info()
  print(string.format("tree: linked %s, %d points, %d nodes", tostring(linked), points, nodecount))

  -- The path to a position beside the left branch, in voxel units.
  local path = host.array("float", 4, points, 4)
  local length, offset = tree:pathto(path:ptr(), 20, 31, 41)
  assert(length, "no path")
  print(string.format("path to (20, 31, 41): %d points, the nearest at %d", length, offset))
  for k = 0, length - 1 do
    print(string.format("  %2d  %6.2f %6.2f %6.2f%s", k, path:get(4 * k), path:get(4 * k + 1),
      path:get(4 * k + 2), k == offset and "  <- nearest" or ""))
  end

  context.tree = tree
  context.path = path
  context.pathlength = length
  context.pathoffset = offset
end
