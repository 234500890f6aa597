-- The foot of a blob or ping: one line from its place straight down one unit, scaled by the
-- height above the world plane so that it ends on the plane.
model = {
  simple = {
    name = "Foot",
    vertices = {
      { position = { 0, 0, 0 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0, -1, 0 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
    },
  },
}
