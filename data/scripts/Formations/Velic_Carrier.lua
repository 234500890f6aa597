-- Parade slots around the Velic carrier, in its body space: x to the side, y up, z forward.
-- paradeSlot(kind, position, heading, growth direction, spacing): the first squadron of a kind
-- takes the position, each further one the next place along the growth direction; a spacing of
-- 0 takes the tuning's "ParadeDefaultGrowthSpacing". Ship types without a kind share "MISC".
paradeSlot("VELIC_FIGHTER", {-600, 100, 200}, {0, 0, 1}, {-1, 0, 0}, 300)
paradeSlot("VELIC_FRIGATE", {700, 0, 0}, {0, 0, 1}, {1, 0, 0}, 450)
paradeSlot("VELIC_COLLECTOR", {0, -250, -700}, {0, 0, 1}, {0, 0, -1}, 250)
paradeSlot("MISC", {0, 300, -500}, {0, 0, 1}, {0, 1, 0}, 0)
