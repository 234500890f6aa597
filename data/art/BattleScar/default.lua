-- The scar of shells and beams: a round scorch mark cut into the hull where a shot lands.
type = "POINT"
version = 1
radius = 1.5
scarProbability = 1.0
shallowAngleDeg = 80
minScarDist = 1.0
textureOrient = 0
textures = { "scorch.tga" }
fxProbability = 0
