-- The script of a computer player that has none of its own: it plays at the level of
-- difficulty the game set-up gave its slot, sorts the bundled combat ships into the fleet
-- command's classes, and every 10 s sends its ready squad groups against the enemy (the fleet
-- command chooses the targets).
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
  Rule_AddInterval("attackrule", 10)
end

function attackrule()
  AttackNow()
end
