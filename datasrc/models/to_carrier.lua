-- The tactical icon of a carrier: an outline in the unit square, drawn as line pairs.
model = {
  simple = {
    name = "Carrier",
    vertices = {
      { position = { 0.1000, 0, 0.2500 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.9000, 0, 0.2500 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.9000, 0, 0.2500 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.9000, 0, 0.7500 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.9000, 0, 0.7500 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.1000, 0, 0.7500 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.1000, 0, 0.7500 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.1000, 0, 0.2500 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.3000, 0, 0.5000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.7000, 0, 0.5000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
    },
  },
}
