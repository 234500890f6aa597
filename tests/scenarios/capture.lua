-- A grapple is sent to board an idle Velic lancer that waits ahead of it: it closes in head-on,
-- takes a front capture point, latches on under the hull and boards while the frigate fires back.
-- When the boarding completes the frigate's squadron passes to player 0 and the grapple lets go
-- of it.
Steps = 800
Players = { { race = 1, resources = 0 }, { race = 2 } }
Fleets = {
  { player = 0, type = "Tarn_Grapple", position = { 0, 0, 0 } },
  { player = 1, type = "Velic_Lancer", count = 1, position = { -400, 0, -2500 } },
}
Orders = { { frame = 2, kind = "capture", player = 0, fleets = { 1 }, targets = { 2 } } }
Expect = {
  { fleet = 1 },
  { fleet = 2, owner = 0 },
}
Pinned = { digest = "bd14577ebb6656e67bd970704b25236c", last = "800 eade5501" }
