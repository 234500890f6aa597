-- Claw: two arms curving forward around a target.
-- Slot positions are in units of the ship type's formation spacing: x to the side,
-- y up, z forward. Slot 0 leads.
formationSlot({0, 0, 0}, {0, 0, 1}, {0, 1, 0})
formationSlot({-1, 0, -0.88}, {0, 0, 1}, {0, 1, 0})
formationSlot({1, 0, -0.88}, {0, 0, 1}, {0, 1, 0})
formationSlot({-2, 0, -1.5}, {0, 0, 1}, {0, 1, 0})
formationSlot({2, 0, -1.5}, {0, 0, 1}, {0, 1, 0})
formationSlot({-3, 0, -1.88}, {0, 0, 1}, {0, 1, 0})
formationSlot({3, 0, -1.88}, {0, 0, 1}, {0, 1, 0})
formationSlot({-4, 0, -2.0}, {0, 0, 1}, {0, 1, 0})
formationSlot({4, 0, -2.0}, {0, 0, 1}, {0, 1, 0})
formationSlot({-5, 0, -1.88}, {0, 0, 1}, {0, 1, 0})
formationSlot({5, 0, -1.88}, {0, 0, 1}, {0, 1, 0})
formationSlot({-6, 0, -1.5}, {0, 0, 1}, {0, 1, 0})
formationSlot({6, 0, -1.5}, {0, 0, 1}, {0, 1, 0})
formationSlot({-7, 0, -0.88}, {0, 0, 1}, {0, 1, 0})
formationSlot({7, 0, -0.88}, {0, 0, 1}, {0, 1, 0})
