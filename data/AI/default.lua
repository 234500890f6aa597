-- The script of a computer player that has none of its own: it plays at the level of
-- difficulty the game set-up gave its slot, sorts the bundled combat ships into the fleet
-- command's classes, and every 10 s sends its ready squad groups against the enemy (the fleet
-- command chooses the targets); every 4 s it builds the combat ship in highest demand on a
-- free build ship, fighters wanted most while it has or awaits few of them. Its collectors
-- find their own asteroids. Every 5 s, while nothing is under research, it starts the item its
-- race can research now that it wants most: faster drives and hardier frigates first, then
-- better weapons and bigger or quicker collection.
function classify(name, class)
  local id = getglobal(name)
  if id then AddToClass(id, class) end
end

function oninit()
  setLevelOfDifficulty(getLevelOfDifficulty())
  classify("TARN_FIGHTER", eFighter)
  classify("VELIC_FIGHTER", eFighter)
  classify("TARN_FRIGATE", eFrigate)
  classify("VELIC_FRIGATE", eFrigate)
  classify("TARN_COLLECTOR", eCollector)
  classify("VELIC_COLLECTOR", eCollector)
  classify("TARN_CARRIER", eMotherShip)
  classify("VELIC_CARRIER", eMotherShip)
  classify("TARN_CARRIER", eBuilder)
  classify("VELIC_CARRIER", eBuilder)
  -- The harvest: one collector to a resourcing point, and blobs within 3000 of squadrons count
  -- their whole strength, fading out to 6000.
  cpNumCollectorsPerLatchPoint = 1
  cpResourcersPerPath = 1
  cpMaxThreatAddedDistance = 3000
  cpMinThreatAddedDistance = 6000
  Rule_AddInterval("attackrule", 10)
  Rule_AddInterval("buildrule", 4)
  Rule_AddInterval("researchrule", 5)
end

function demand(name, value)
  local id = getglobal(name)
  if id then ShipDemandSet(id, value) end
end

function buildrule()
  local fighters = numQueueOfClass(eFighter)
  demand("TARN_FIGHTER", 6 - fighters)
  demand("VELIC_FIGHTER", 6 - fighters)
  demand("TARN_FRIGATE", 1)
  demand("VELIC_FRIGATE", 1)
  if IsBuildShipAvailable() == 1 then
    local id = FindHighDemandShip()
    if id ~= 0 then Build(id) end
  end
end

function want(name, value)
  local id = getglobal(name)
  if id then ResearchDemandSet(id, value) end
end

function researchrule()
  want("TARN_TUNEDDRIVES", 3)
  want("TARN_PLATEDHULLS", 2)
  want("TARN_DEEPHOLDS", 1)
  want("VELIC_HULLLATTICE", 3)
  want("VELIC_LENSFOCUSING", 2)
  want("VELIC_WIDESCOOPS", 1)
  local id = FindHighDemandResearch()
  if id ~= 0 then Research(id) end
end

function attackrule()
  AttackNow()
end
