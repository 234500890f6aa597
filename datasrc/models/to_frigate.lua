-- The tactical icon of a frigate: an outline in the unit square, drawn as line pairs.
model = {
  simple = {
    name = "Frigate",
    vertices = {
      { position = { 0.5000, 0, 0.9000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.1000, 0, 0.5000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.1000, 0, 0.5000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.5000, 0, 0.1000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.5000, 0, 0.1000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.9000, 0, 0.5000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.9000, 0, 0.5000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.5000, 0, 0.9000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
    },
  },
}
