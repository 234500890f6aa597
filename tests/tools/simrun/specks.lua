-- The level "Specks" (its file beside this one, put into a data folder of its own by
-- scenery_pixels_check.py) drawn for a few frames: two small fleets set the picture camera
-- above the level's middle, 7141 high.
Level = "Specks"
StartFleets = 0
Steps = 3
Fleets = {
  { player = 0, type = "Tarn_Fighter", count = 0, position = { 0, 0, -3000 } },
  { player = 1, type = "Velic_Fighter", count = 0, position = { 0, 0, 3000 } },
}
