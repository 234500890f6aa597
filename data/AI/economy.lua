-- The computer player's economy: how many collectors and refineries it wants, what it builds
-- and what it researches.

-- The type id of a name, or nil when the tree has no such type.
function typeId(name)
  if name == nil then return nil end
  return getglobal(name)
end

-- The collectors it works towards, by level of difficulty, while the resource manager reports
-- free resourcing slots beyond those already collecting.
CollectorTarget = { [0] = 3, [1] = 4, [2] = 5 }
-- RU kept back for a collector while it has fewer than it wants: combat ships and research
-- never spend the last of them, so a side that lost its collectors can always rebuild one.
Reserve = 550

-- Squadrons of the type in play and on order.
function owned(id)
  return NumSquadrons(id) + NumSquadronsQ(id)
end

function economyrule()
  local own = RaceTables[getRace()]
  if own == nil then return end
  local id = typeId(own.collector)
  if id == nil then return end
  local collectors = owned(id)
  local target = CollectorTarget[getLevelOfDifficulty()] or 4
  local wanted = 0
  if collectors < 2 then
    wanted = 10
  elseif collectors < target and GetActiveCollectorSlots() > GetNumCollecting() then
    wanted = 3
    if GetRU() < 300 then wanted = 4 end
  end
  ShipDemandSet(id, wanted)
  SavingForCollector = collectors < target
  -- A refinery of its own is wanted only where the tree has one and the collectors outnumber
  -- the drop-off room at their fields.
  local refinery = typeId(own.refinery)
  if refinery then
    local wantRefinery = 0
    if GetNumberOfIdleRefineries() == 0 and collectors > 4 then wantRefinery = 2 end
    ShipDemandSet(refinery, wantRefinery)
  end
end

-- Whether the RU above the reserve pay for a type's build.
function affordable(id)
  if SavingForCollector ~= 1 and SavingForCollector ~= true then return 1 end
  local own = RaceTables[getRace()]
  if own and id == typeId(own.collector) then return 1 end
  if GetRU() >= Reserve + 100 then return 1 end
  return nil
end

-- Builds the ship in highest demand on a free build ship, and a subsystem when one is wanted;
-- jobs that wait for RU too long give way.
function buildrule()
  if IsBuildShipAvailable() == 1 then
    local id = FindHighDemandShip()
    if id ~= 0 and affordable(id) then Build(id) end
  end
  local subsystem = FindHighDemandSubSystem()
  if subsystem ~= 0 then BuildSubSystem(subsystem) end
  RemoveStalledBuildItems()
end

-- Researches, one item at a time, the item of its race's list it wants most that it can
-- research now, from RU beyond the collectors' reserve.
function researchrule()
  local own = RaceTables[getRace()]
  if own == nil or IsResearchBusy() == 1 then return end
  if GetRU() < Reserve + 300 then return end
  local value = getn(own.research)
  for i = 1, getn(own.research) do
    local id = typeId(own.research[i])
    if id then ResearchDemandSet(id, value) end
    value = value - 1
  end
  local id = FindHighDemandResearch()
  if id ~= 0 then Research(id) end
end
