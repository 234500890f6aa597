-- The scar of beams: a burnt streak that follows a beam as it sweeps over the hull, a dot where
-- the sweep starts and ends and a dash between, faded into the dots by the dash mask.
type = "TRAIL"
radius = 1.0
shallowAngleDeg = 80
minScarDist = 1.0
minExtendDist = 0.5
maxExtendDist = 6.0
batchRender = 1
dashOverDot = 1
dotTextures = { "burndot.tga" }
dashTextures = { "burndash.tga" }
fxProbability = 0
