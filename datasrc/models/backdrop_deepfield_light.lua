-- The lights of the backdrop "Deepfield", read beside it as "Deepfield_light": the key light
-- falls from high above the large sun's side, a cool fill from the blue nebula band opposite
-- and from below, and a dim ambient keeps the unlit sides of hulls from going black.
model = {
  version = 1,
  lights = {
    { name = "ambient", type = 0, position = { 0, 0, 0 }, colour = { 0.35, 0.35, 0.38 }, second = { 0, 0, 0 } },
    { name = "sun", type = 2, position = { 3900, 5000, 2800 }, colour = { 1.0, 0.95, 0.85 }, second = { 0.5, 0.5, 0.45 } },
    { name = "nebula", type = 2, position = { -6000, -3000, -800 }, colour = { 0.30, 0.38, 0.50 }, second = { 0, 0, 0 } },
  },
}
