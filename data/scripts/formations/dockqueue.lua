-- Rows of the line that squadrons form while they wait for a carrier's dock path. Each family
-- present gets a row of its own; a row lies beside the rows listed above it, the first one
-- nearest the path. addDockQueueFamily(family, row width, gap between squadrons in the row).
addDockQueueFamily("Fighter", 150, 90)
addDockQueueFamily("Collector", 220, 160)
addDockQueueFamily("Frigate", 300, 240)
