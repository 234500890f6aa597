-- The type names the computer player's script reads, one table per playable race (indexed by
-- the race's number): its ships by role and the research it wants, most wanted first. A role
-- the tree has no ship for is left out; names a tree lacks are skipped where they are looked up.
RaceTables = {
  [1] = {
    carrier = "TARN_CARRIER",
    collector = "TARN_COLLECTOR",
    fighter = "TARN_FIGHTER",
    frigate = "TARN_FRIGATE",
    research = { "TARN_TUNEDDRIVES", "TARN_PLATEDHULLS", "TARN_DEEPHOLDS" },
  },
  [2] = {
    carrier = "VELIC_CARRIER",
    collector = "VELIC_COLLECTOR",
    fighter = "VELIC_FIGHTER",
    frigate = "VELIC_FRIGATE",
    research = { "VELIC_HULLLATTICE", "VELIC_LENSFOCUSING", "VELIC_WIDESCOOPS" },
  },
}

-- The classifier's classes of every role: a computer player sorts its enemies' ships as well
-- as its own. The carrier builds, takes the collectors' loads and is the side's mothership;
-- collectors threaten nobody; fighters hunt fighters, frigates hunt frigates and corvettes.
-- Scouts, corvettes, capital ships, platforms and refineries of their own have no ship in the
-- bundled tree: a tree that adds one names it under that role.
RoleClasses = {
  carrier = { eMotherShip, eBuilder, eDropOff },
  refinery = { eRefinery, eDropOff },
  collector = { eCollector, eNonThreat },
  scout = { eScout },
  fighter = { eFighter, eAntiFighter },
  corvette = { eCorvette, eAntiFighter },
  frigate = { eFrigate, eAntiFrigate, eAntiCorvette },
  capital = { eCapital, eAntiFrigate },
  platform = { ePlatform },
}
