-- Weapon fire and hits: short positional sounds played where the shot leaves or lands.
patch = PT_3D
destination = DT_3D
priority = 60
maxPolyphony = 10
envelope = {
  { distance = 0, volume = 1 },
  { distance = 2000, volume = 1 },
  { distance = 6000, volume = 0.7 },
  { distance = 12000, volume = 0.35 },
  { distance = 20000, volume = 0 },
}
