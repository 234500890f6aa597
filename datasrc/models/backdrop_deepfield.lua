-- The bundled backdrop "Deepfield": two bands of dim nebula far around the viewer, a field of
-- point stars and a few large glowing stars.
model = {
  version = 1,
  background = {
    light = 1,
    regions = {
      { parts = {
        { kind = "box", centre = { 0, 900, -6000 }, size = { 6000, 1400, 40 }, colour = { 0.28, 0.18, 0.45, 0.35 } },
        { kind = "box", centre = { 1500, 1300, -5900 }, size = { 3000, 700, 40 }, colour = { 0.40, 0.22, 0.50, 0.30 } },
      } },
      { parts = {
        { kind = "box", centre = { -6000, -700, 800 }, size = { 40, 1200, 5000 }, colour = { 0.12, 0.30, 0.40, 0.35 } },
        { kind = "box", centre = { -5900, -400, 2200 }, size = { 40, 600, 2400 }, colour = { 0.16, 0.38, 0.42, 0.30 } },
      } },
    },
    stars = {
      { scatter = { count = 3000, seed = 7, distance = 5000, size = { 1, 3 }, colour = { 0.7, 0.8, 1.0, 1.0 } } },
      { scatter = { count = 600, seed = 8, distance = 5000, size = { 2, 4 }, colour = { 1.0, 0.85, 0.6, 1.0 } } },
      { texture = "glow.tga", stars = {
        { position = { 2600, 1600, -4000 }, colour = { 1, 1, 1, 1 }, size = 500 },
        { position = { -3500, 2200, 2600 }, colour = { 1, 1, 1, 1 }, size = 300 },
      } },
      { texture = "sun.tga", stars = {
        { position = { 3900, -600, 2800 }, colour = { 1, 1, 1, 1 }, size = 900 },
      } },
    },
  },
}
