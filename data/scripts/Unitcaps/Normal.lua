-- Unit caps of the "Normal" setting: how many ships of each family, and of each capped ship
-- type, a player may field. The Velic trade a few frigates for more fighters.
UC_Family("Fighter", 24)
UC_Family("Frigate", 10)
UC_Family("Capital", 3)
UC_Family("Utility", 8)
UC_ShipType("Carrier", 2)
UC_ShipType("Collector", 6)
UC_FamilyOverride("Velic", "Fighter", 30)
UC_FamilyOverride("Velic", "Frigate", 8)
