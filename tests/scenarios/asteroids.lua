-- A fighter squadron ordered across a field of grey asteroids arrives beyond it and idles
-- (checked after the last frame).
Steps = 450
Players = { { race = 1 }, { race = 2 } }
Fleets = { { player = 0, type = "Tarn_Fighter", count = 5, position = { 0, 0, 0 } } }
Resources = { { type = "Asteroid_Grey", count = 40, position = { 0, 0, 3000 }, spread = 700 } }
Orders = { { frame = 5, kind = "move", player = 0, fleets = { 1 }, to = { 0, 0, 6000 } } }
Expect = { { fleet = 1, near = { 0, 0, 6000 }, within = 400, command = "Idle" } }
Pinned = { digest = "f27465e54f3552f74f2d3de74a8e0771", last = "450 2b2220c6" }
