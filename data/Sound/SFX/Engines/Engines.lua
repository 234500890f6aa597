-- The ships' engine and hull hums: positional emitters that loop until their ship drops them,
-- heard across a battle and fading out well beyond it.
patch = PT_3D
destination = DT_3D
loopCount = SV_LoopForever
maxPolyphony = 10
-- Up to ten hums at once: each quiet enough that together they do not clip.
volume = 0.25
envelope = {
  { distance = 0, volume = 1 },
  { distance = 5000, volume = 1 },
  { distance = 15000, volume = 0.8 },
  { distance = 30000, volume = 0.5 },
  { distance = 50000, volume = 0 },
}
