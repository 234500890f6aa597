-- The tactical icon of a collector: an outline in the unit square, drawn as line pairs.
model = {
  simple = {
    name = "Collector",
    vertices = {
      { position = { 0.8464, 0, 0.7000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.5000, 0, 0.9000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.5000, 0, 0.9000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.1536, 0, 0.7000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.1536, 0, 0.7000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.1536, 0, 0.3000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.1536, 0, 0.3000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.5000, 0, 0.1000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.5000, 0, 0.1000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.8464, 0, 0.3000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.8464, 0, 0.3000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
      { position = { 0.8464, 0, 0.7000 }, normal = { 0, 1, 0 }, uv = { 0, 0 } },
    },
  },
}
