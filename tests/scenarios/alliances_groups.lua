-- Four players on a level whose script gathers their wings in named groups ally in pairs by
-- orders, give each other RUs and a squadron two groups hold, and break one alliance again
-- while their fighters close on the other pair. The groups go with the match's saves.
Level = "Quartet"
Steps = 300
Fleets = {
  StartSquadron { player = 0, squadron = "WestTarnWing" },
  StartSquadron { player = 1, squadron = "WestVelicWing" },
  StartSquadron { player = 2, squadron = "EastTarnWing" },
  StartSquadron { player = 3, squadron = "EastVelicWing" },
  StartSquadron { player = 0, squadron = "WestEscort" },
}
Orders = {
  { frame = 5, kind = "ally", player = 0, other = 1 },
  { frame = 8, kind = "ally", player = 1, other = 0 },
  { frame = 8, kind = "ally", player = 2, other = 3 },
  { frame = 9, kind = "ally", player = 3, other = 2 },
  { frame = 12, kind = "give", player = 0, other = 1, count = 500 },
  { frame = 14, kind = "give", player = 0, other = 1, fleets = { 5 } },
  { frame = 15, kind = "give", player = 2, other = 0, count = 100 },
  { frame = 20, kind = "attack", player = 0, fleets = { 1 }, targets = { 3, 4 } },
  { frame = 20, kind = "attack", player = 3, fleets = { 4 }, targets = { 1, 2 } },
  { frame = 120, kind = "unally", player = 2, other = 3 },
  { frame = 125, kind = "attack", player = 2, fleets = { 3 }, targets = { 4 } },
  { frame = 200, kind = "ally", player = 2, other = 3 },
}
Pinned = { digest = "12edf1ed91b28ed7dbe3cdcaf759cd2e", last = "300 783f35a0" }
