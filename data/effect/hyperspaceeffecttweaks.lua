-- The hyperspace window: its reach across a ship (effectSize) and along it (effectLead),
-- relative to the ship's box, and the size of the plane drawn where a ship crosses it (clipSize).
effectSize = 1.5
effectLead = 1.7
clipSize = 1.25
