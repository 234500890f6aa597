-- A running battle with every latching and trailing command at once: four escort squadrons
-- guard a harvesting collector and two damaged lancers, two tenders mend the lancers, two
-- grapples coming from beyond them board Velic lancers head-on, and a hauler tows a crippled one
-- home, while Velic fighter pairs raid the collector and the lancers.
Steps = 1500
Players = { { race = 1, resources = 0 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Carrier", count = 1, position = { 0, 0, 0 } },
  { player = 0, type = "Tarn_Collector", position = { 0, 0, 800 } },
  { player = 0, type = "Tarn_Lancer", count = 1, position = { -700, 0, 1200 }, health = 0.4 },
  { player = 0, type = "Tarn_Lancer", count = 1, position = { 700, 0, 1200 }, health = 0.5 },
  { player = 0, type = "Tarn_Escort", position = { -500, 0, 600 } },
  { player = 0, type = "Tarn_Escort", position = { 500, 0, 600 } },
  { player = 0, type = "Tarn_Escort", position = { -900, 0, 900 } },
  { player = 0, type = "Tarn_Escort", position = { 900, 0, 900 } },
  { player = 0, type = "Tarn_Tender", position = { -300, 0, -400 } },
  { player = 0, type = "Tarn_Tender", position = { 300, 0, -400 } },
  { player = 0, type = "Tarn_Grapple", position = { -1500, 0, 7500 } },
  { player = 0, type = "Tarn_Grapple", position = { 1500, 0, 7500 } },
  { player = 0, type = "Tarn_Hauler", position = { 1200, 0, -1500 } },
  { player = 1, type = "Velic_Lancer", count = 1, position = { -3500, 0, 5500 } },
  { player = 1, type = "Velic_Lancer", count = 1, position = { 3500, 0, 5500 } },
  { player = 1, type = "Velic_Lancer", count = 1, position = { 3000, 0, -4000 }, health = 0.2 },
  { player = 1, type = "Velic_Fighter", count = 2, position = { -600, 0, 6500 } },
  { player = 1, type = "Velic_Fighter", count = 2, position = { 600, 0, 6500 } },
}
Resources = { { type = "Asteroid_Grey", count = 2, position = { 0, 0, 2500 }, spread = 600 } }
Orders = {
  { frame = 2, kind = "harvest", player = 0, fleets = { 2 } },
  { frame = 2, kind = "guard", player = 0, fleets = { 5, 6 }, targets = { 2 } },
  { frame = 2, kind = "guard", player = 0, fleets = { 7 }, targets = { 3 } },
  { frame = 2, kind = "guard", player = 0, fleets = { 8 }, targets = { 4 } },
  { frame = 2, kind = "repair", player = 0, fleets = { 9, 10 }, targets = { 3, 4 } },
  { frame = 2, kind = "capture", player = 0, fleets = { 11 }, targets = { 14 } },
  { frame = 2, kind = "capture", player = 0, fleets = { 12 }, targets = { 15 } },
  { frame = 2, kind = "salvage", player = 0, fleets = { 13 }, targets = { 16 } },
  { frame = 120, kind = "attack", player = 1, fleets = { 17 }, targets = { 2 } },
  { frame = 120, kind = "attack", player = 1, fleets = { 18 }, targets = { 4 } },
}
Expect = {
  { fleet = 2 },
  { fleet = 3, health = 1 },
  { fleet = 4, health = 1 },
  { fleet = 5, command = "Guard" },
  { fleet = 8, command = "Guard" },
  { fleet = 14, owner = 0 },
  { fleet = 15, owner = 0 },
  { fleet = 16, owner = 0 },
  { fleet = 17, gone = 1 },
  { fleet = 18, gone = 1 },
}
Pinned = { digest = "7580e81678cdeebccf7d916f68520ed1", last = "1500 20346143" }
