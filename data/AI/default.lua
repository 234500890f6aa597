-- The script of a computer player that has none of its own. It plays at the level of
-- difficulty the game set-up gave its slot. Every few seconds it weighs its economy (how many
-- collectors it wants), builds the ship in highest demand on a free build ship, researches
-- the item of its race's list it wants most, and counters the enemies' forces, attacking once
-- its own strength passes a bar that falls with the level of difficulty.
dofilepath("data:AI/races.lua")
dofilepath("data:AI/economy.lua")
dofilepath("data:AI/military.lua")

-- Puts the type of that name, when the tree has it, into each of the classes.
function classify(name, classes)
  if name == nil then return end
  local id = getglobal(name)
  if id == nil then return end
  for i = 1, getn(classes) do AddToClass(id, classes[i]) end
end

function oninit()
  setLevelOfDifficulty(getLevelOfDifficulty())
  for race, names in RaceTables do
    for role, classes in RoleClasses do
      classify(names[role], classes)
    end
  end
  -- The harvest: collectors dock with ships of the family "Collector" takes; one collector to
  -- a resourcing point and one to a path; a field within 3000 of squadrons counts their whole
  -- strength as its threat, fading out to 6000.
  SetResourceDockFamily("Collector")
  cpNumCollectorsPerLatchPoint = 1
  cpResourcersPerPath = 1
  cpMaxThreatAddedDistance = 3000
  cpMinThreatAddedDistance = 6000
  Rule_AddInterval("economyrule", 3)
  Rule_AddInterval("buildrule", 4)
  Rule_AddInterval("researchrule", 5)
  Rule_AddInterval("militaryrule", 6)
end
