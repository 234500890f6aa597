-- Ships breaking up: loud positional bursts, heard further than the weapons.
patch = PT_3D
destination = DT_3D
priority = 70
maxPolyphony = 6
envelope = {
  { distance = 0, volume = 1 },
  { distance = 3000, volume = 1 },
  { distance = 9000, volume = 0.7 },
  { distance = 16000, volume = 0.35 },
  { distance = 25000, volume = 0 },
}
