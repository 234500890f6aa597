-- A drifting hull section: plating and girders a collector can tow home and strip.
NewSalvageType = StartSalvageConfig()
NewSalvageType.displayedName = "$2252"
NewSalvageType.sobDescription = "$2253"
NewSalvageType.resourceValue = 600
NewSalvageType.mass = 20000
NewSalvageType.pixelSize = 1
NewSalvageType.pixelColour = { 0.55, 0.6, 0.65, 1 }
NewSalvageType.pixelColourDepleted = { 0.3, 0.3, 0.3, 1 }
NewSalvageType.maxAngularVelocity = 0.05
NewSalvageType.salvageSpeedFraction = 0.5
NewSalvageType.AttackFamily = "Resource"
NewSalvageType.AvoidanceFamily = "SmallRock"
NewSalvageType.CollisionFamily = "Unmoveable"
NewSalvageType.ArmourFamily = "Rock"
LoadModel(NewSalvageType, 1)
