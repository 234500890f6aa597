-- Delta: a leader with two wings falling back behind it.
-- Slot positions are in units of the ship type's formation spacing: x to the side,
-- y up, z forward. Slot 0 leads.
formationSlot({0, 0, 0}, {0, 0, 1}, {0, 1, 0})
formationSlot({-1, 0, -1}, {0, 0, 1}, {0, 1, 0})
formationSlot({1, 0, -1}, {0, 0, 1}, {0, 1, 0})
formationSlot({-2, 0, -2}, {0, 0, 1}, {0, 1, 0})
formationSlot({2, 0, -2}, {0, 0, 1}, {0, 1, 0})
formationSlot({-3, 0, -3}, {0, 0, 1}, {0, 1, 0})
formationSlot({3, 0, -3}, {0, 0, 1}, {0, 1, 0})
formationSlot({-4, 0, -4}, {0, 0, 1}, {0, 1, 0})
formationSlot({4, 0, -4}, {0, 0, 1}, {0, 1, 0})
formationSlot({-5, 0, -5}, {0, 0, 1}, {0, 1, 0})
formationSlot({5, 0, -5}, {0, 0, 1}, {0, 1, 0})
formationSlot({-6, 0, -6}, {0, 0, 1}, {0, 1, 0})
formationSlot({6, 0, -6}, {0, 0, 1}, {0, 1, 0})
formationSlot({-7, 0, -7}, {0, 0, 1}, {0, 1, 0})
formationSlot({7, 0, -7}, {0, 0, 1}, {0, 1, 0})
