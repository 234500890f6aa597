-- The script of a computer player that has none of its own: it plays at the level of
-- difficulty the game set-up gave its slot and registers no rule, so it plays nothing yet.
function oninit()
  setLevelOfDifficulty(getLevelOfDifficulty())
end
