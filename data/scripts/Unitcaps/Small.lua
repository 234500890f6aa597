-- Unit caps of the "Small" setting: short games with few ships.
UC_Family("Fighter", 12)
UC_Family("Frigate", 5)
UC_Family("Capital", 2)
UC_Family("Utility", 4)
UC_ShipType("Carrier", 1)
UC_ShipType("Collector", 3)
UC_FamilyOverride("Velic", "Fighter", 15)
UC_FamilyOverride("Velic", "Frigate", 4)
