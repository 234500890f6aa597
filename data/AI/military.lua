-- The computer player's military: what combat ships it wants against its enemies' forces, and
-- when it attacks.

-- The strength past which it attacks, by level of difficulty: the easier, the longer it
-- waits. It also attacks once it is stronger than its enemies together, or when attacked.
AttackThreshold = { [0] = 12, [1] = 9, [2] = 6 }
-- The share of its ready groups an attack takes, by level of difficulty. The fleet command
-- rounds the share down, so below 100 a lone group would never go: the share applies only
-- once the strength is enough for two full groups.
AttackPercent = { [0] = 75, [1] = 90, [2] = 100 }

function militaryrule()
  local own = RaceTables[getRace()]
  if own == nil then return end
  local me = Player_Self()
  local enemyFighters = PlayersMilitary_Fighter(player_enemy, player_total)
  local enemyFrigates = PlayersMilitary_Frigate(player_enemy, player_total)
  local enemyOther = PlayersMilitary_Total(player_enemy, player_total) - enemyFighters - enemyFrigates
  local antiFighter = PlayersMilitary_AntiFighter(me, player_total)
  local antiFrigate = PlayersMilitary_AntiFrigate(me, player_total)
  -- Counter what the enemies field, and always keep some of each: fighters against fighters,
  -- frigates against frigates and whatever else they have (carriers and collectors).
  -- A little chance in the mix keeps its choices from being the same every game.
  local fighters = 2 + RandomRange(0, 1)
  local frigates = 1.5 + RandomRange(0, 1)
  if enemyFighters > antiFighter then fighters = fighters + (enemyFighters - antiFighter) / 2 end
  if enemyFrigates + enemyOther > antiFrigate then
    frigates = frigates + (enemyFrigates + enemyOther - antiFrigate) / 2
  end
  local id = typeId(own.fighter)
  if id then ShipDemandSet(id, fighters) end
  id = typeId(own.frigate)
  if id then ShipDemandSet(id, frigates) end
  local level = getLevelOfDifficulty()
  -- Strength counts combat ships only: carriers and collectors fight no battle.
  local strength = PlayersMilitary_Fighter(me, player_total) + PlayersMilitary_Corvette(me, player_total) +
                   PlayersMilitary_Frigate(me, player_total)
  local enemies = enemyFighters + PlayersMilitary_Corvette(player_enemy, player_total) + enemyFrigates
  if strength >= 2 * cp_maxGroupSize then
    cp_attackPercent = AttackPercent[level] or 100
  else
    cp_attackPercent = 100
  end
  -- The bar moves a little from one decision to the next, so its attacks do not keep a clock.
  local bar = (AttackThreshold[level] or 12) + Rand(4)
  if strength >= bar or strength > enemies or UnderAttack() == 1 then
    aitrace("Attack: strength " .. strength .. " against " .. enemies)
    AttackNow()
  end
end
