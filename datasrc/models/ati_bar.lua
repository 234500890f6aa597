-- The bar of the in-world overlays' health bars: the unit square as two triangles, scaled into
-- the bar's rectangle and cut at the health fraction.
model = {
  simple = {
    name = "Bar",
    vertices = {
      { position = { 0, 0, 0 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 1, 0, 0 }, normal = { 0, 1, 0 }, uv = { 1, 0 } },
      { position = { 1, 0, 1 }, normal = { 0, 1, 0 }, uv = { 1, 1 } },
      { position = { 0, 0, 1 }, normal = { 0, 1, 0 }, uv = { 0, 1 } },
    },
    indices = { 0, 1, 2, 0, 2, 3 },
  },
}
