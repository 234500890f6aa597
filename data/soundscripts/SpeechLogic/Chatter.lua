-- The fleet's battle chatter: how often each kind of event may speak, and what it says.
-- Every line lies under "Data:sound/speech/allships"; the fleet has no actors of its own.

-- The probability classes: randomWeight is a percentage (scaled by the player's chatter
-- frequency), the distances are world units from the camera and from the place the event last
-- spoke, the wave lengths seconds of game time since it last spoke.
Probabilities = {
  { name = "orders", randomWeight = 100, maxDistance = 1000000, expDistance = 1,
    minWaveLength = 2, expWaveLength = 1, minRepeatProximity = 0, expRepeatProximity = 1 },
  { name = "status", randomWeight = 100, maxDistance = 1000000, expDistance = 1,
    minWaveLength = 8, expWaveLength = 1, minRepeatProximity = 0, expRepeatProximity = 1 },
  { name = "battle", randomWeight = 60, maxDistance = 40000, expDistance = 1,
    minWaveLength = 20, expWaveLength = 2, minRepeatProximity = 3000, expRepeatProximity = 1 },
}

ChatterEvents = {
  { name = "Move", id = CE_CMD_MOVE, probability = "orders", speechFile = "moving" },
  { name = "WaypointMove", id = CE_CMD_WPMOVE, probability = "orders", speechFile = "moving" },
  { name = "MoveToObject", id = CE_CMD_MOVETOSOB, probability = "orders", speechFile = "moving" },
  { name = "Attack", id = CE_CMD_ATTACK, probability = "orders", speechFile = "attacking" },
  { name = "MoveAttack", id = CE_CMD_MOVEATTACK, probability = "orders", speechFile = "attacking" },
  { name = "Guard", id = CE_CMD_GUARD, probability = "orders", speechFile = "ready" },
  { name = "Dock", id = CE_CMD_DOCK, probability = "orders", speechFile = "ready" },
  { name = "Built", id = CE_CMD_CONSTRUCTIONCOMPLETE, probability = "status", speechFile = "ready" },
  { name = "UnderAttack", id = CE_STS_UNDERATTACK, probability = "battle", speechFile = "underattack" },
  { name = "Retaliating", id = CE_STS_RETALIATING, probability = "battle", speechFile = "attacking" },
  { name = "ShipLost", id = CE_STS_SHIPDESTROYED, probability = "status", customFnc = { "shipLost", 4 } },
  { name = "Spotted", id = CE_CHT_MISCHI, probability = "status", customFnc = { "miscHigh", 5 } },
}

-- A ship lost: said at most every eight seconds.
function shipLost(shipType, group)
  playSpeechFreq("shiplost", 8)
end

-- Kinds 9 and 10: an enemy squadron seen (10: arriving from hyperspace).
function miscHigh(ship, cloaked, kind)
  if kind == 9 or kind == 10 then
    playSpeechFreq("underattack", 15)
  end
end
