-- A new game on the bundled level "TwinRocks" with the Tarn start fleet as the game places it and
-- no launch order: the fighters and collectors that start in the carrier's hold come out as the
-- hold launches them. The two Tarn collectors harvest, docking at the carrier to unload one at a
-- time on its single clamp: each stays latched there until it has unloaded all it carries (750
-- RUs at 20 a second), and the other waits in the clamp's queue meanwhile. Once their harvest is
-- done and unloaded, both parade at the carrier, as the fighters do.
Level = "TwinRocks"
StartLocation = "fixed"
Steps = 3000
Fleets = {
  StartSquadron { player = 0, squadron = "TarnCarrier" },
  StartSquadron { player = 0, squadron = "TarnCollector" },
  StartSquadron { player = 0, squadron = "TarnCollector", nth = 2 },
  StartSquadron { player = 0, squadron = "TarnFighter" },
}
Orders = {
  { frame = 88, kind = "harvest", player = 0, fleets = { 2, 3 } },
}
Expect = {
  { fleet = 2, command = "Parade" },
  { fleet = 3, command = "Parade" },
  { fleet = 4, command = "Parade" },
}
Pinned = { digest = "8f5b4d7476703c30609f8a0fea974b4d", last = "3000 29e0b1ef" }
