-- Unit caps of the "Large" setting: long games with big fleets.
UC_Family("Fighter", 48)
UC_Family("Frigate", 20)
UC_Family("Capital", 5)
UC_Family("Utility", 14)
UC_ShipType("Carrier", 3)
UC_ShipType("Collector", 10)
UC_FamilyOverride("Velic", "Fighter", 60)
UC_FamilyOverride("Velic", "Frigate", 16)
