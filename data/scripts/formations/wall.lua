-- Wall: a broad front of rows, for bringing every gun to bear at once.
-- Slot positions are in units of the ship type's formation spacing: x to the side,
-- y up, z forward. Slot 0 leads.
formationSlot({0, 0, 0}, {0, 0, 1}, {0, 1, 0})
formationSlot({-1, 0, 0}, {0, 0, 1}, {0, 1, 0})
formationSlot({1, 0, 0}, {0, 0, 1}, {0, 1, 0})
formationSlot({-2, 0, 0}, {0, 0, 1}, {0, 1, 0})
formationSlot({2, 0, 0}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0.5, -1}, {0, 0, 1}, {0, 1, 0})
formationSlot({-1, 0.5, -1}, {0, 0, 1}, {0, 1, 0})
formationSlot({1, 0.5, -1}, {0, 0, 1}, {0, 1, 0})
formationSlot({-2, 0.5, -1}, {0, 0, 1}, {0, 1, 0})
formationSlot({2, 0.5, -1}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0, -2}, {0, 0, 1}, {0, 1, 0})
formationSlot({-1, 0, -2}, {0, 0, 1}, {0, 1, 0})
formationSlot({1, 0, -2}, {0, 0, 1}, {0, 1, 0})
formationSlot({-2, 0, -2}, {0, 0, 1}, {0, 1, 0})
formationSlot({2, 0, -2}, {0, 0, 1}, {0, 1, 0})
formationSlot({0, 0.5, -3}, {0, 0, 1}, {0, 1, 0})
