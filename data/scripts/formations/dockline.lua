-- Dock line: single file, for ships queueing at a carrier.
-- Slot positions are in units of the ship type's formation spacing: x to the side,
-- y up, z forward. Slot 0 leads.
formationSlot({0, 0, 0}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -1}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -2}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -3}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -4}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -5}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -6}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -7}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -8}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -9}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -10}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -11}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -12}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -13}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -14}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -15}, {0, 0, 1}, {0, 1, 0})
