-- The tactical icon of a fighter: an outline in the unit square, drawn as line pairs.
model = {
  simple = {
    name = "Fighter",
    vertices = {
      { position = { 0.5000, 0, 0.9000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.1500, 0, 0.1500 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.1500, 0, 0.1500 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.5000, 0, 0.3500 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.5000, 0, 0.3500 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.8500, 0, 0.1500 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.8500, 0, 0.1500 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.5000, 0, 0.9000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
    },
  },
}
