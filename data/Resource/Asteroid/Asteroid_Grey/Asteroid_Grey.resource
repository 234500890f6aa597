-- A small grey asteroid rich in ore.
NewAsteroidType = StartAsteroidConfig()
NewAsteroidType.displayedName = "$2250"
NewAsteroidType.sobDescription = "$2251"
NewAsteroidType.resourceValue = 1500
NewAsteroidType.mass = 100000
NewAsteroidType.pixelSize = 1
NewAsteroidType.pixelColour = { 0.6, 0.58, 0.55, 1 }
NewAsteroidType.pixelColourDepleted = { 0.3, 0.3, 0.3, 1 }
NewAsteroidType.AttackFamily = "Resource"
NewAsteroidType.AvoidanceFamily = "SmallRock"
NewAsteroidType.CollisionFamily = "Unmoveable"
NewAsteroidType.ArmourFamily = "Rock"
LoadModel(NewAsteroidType, 1)
