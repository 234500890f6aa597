-- The Tarn starting fleet of skirmish and multiplayer games: placed at the player's start
-- point around the carrier, which the fleet gathers at; the fighters dock into it or fly
-- beside it. Resource units come from the game's "resstart" choice, so the fleet adds none.
PersistantData =
{
  RUs = 0,
  Squadrons =
  {
    -- The carrier starts with a collector on its slips, keyed by production ship, then job.
    { name = "TarnCarrier", type = "Tarn_Carrier", size = 1, tactic = 1, hotkey = 0,
      buildjobs = { [0] = { [0] = { rusSpent = 0, name = "Tarn_Collector" } } } },
    { name = "TarnCollector", type = "Tarn_Collector", size = 1, tactic = 2, hotkey = 0, number = 2 },
    { name = "TarnFrigate", type = "Tarn_Frigate", size = 1, tactic = 1, hotkey = 0 },
    { name = "TarnFighter", type = "Tarn_Fighter", size = 5, tactic = 1, hotkey = 0 },
  },
}
