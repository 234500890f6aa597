-- How readily a squadron strikes back without orders, by its tactics: 0 takes on hostiles in
-- range and attackers, 1 answers attacks on itself and on nearby friends, 3 never.
AgressiveRetaliation = 0
DefensiveRetaliation = 1
PassiveRetaliation = 3
