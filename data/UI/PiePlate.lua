-- The movement disc: its circles, sizes, timings and colours. Colours are {r, g, b, a}.
pieTwkPiePieces = 32
pieTwkHorizonPieces = 24
pieTwkPieClosestDistance = 200
pieTwkMaxMovementDist = 40000
pieTwkHorizontalHashMarkLength = 5000
pieTwkVerticalHashMarkLength = 2000
pieTwkHeightSnap = 2
pieTwkShipCloseToPlaneDistance = 100
pieTwkPieCircleSizeMax = 0.33
pieTwkPieCircleSizeMin = 0.01
pieTwkHeightFactor = 1.5
pieTwkBoxAngleFactor = 90
pieTwkScaleUpTime = 0.2
pieTwkScaleDownTime = 0.2
pieTwkInvalidDestinationColour = {1, 0, 0, 1}
pieTwkMoveToDiscColour = {1, 1, 0, 1}
pieTwkMoveToPlanarDiscColour = {0.5, 0.5, 0, 1}
pieTwkShipOnPlaneColour = {0.7, 0.5, 0, 1}
pieTwkClosestShipOnPlaneColour = {1, 1, 0, 1}
pieTwkSeperateDiscs = 0
pieTwkBlobThreshold = 1000
pieLocaleID = ""

-- Every order's disc; a table named after an order replaces these for it.
Default = {
  innerPieColour = {0.2, 0.6, 1, 0.6},
  rangePieColour = {0.1, 0.3, 0.6, 0.25},
  outerPieColour = {0, 0, 0, 0},
}

Hyperspace = {
  innerPieColour = {0.6, 0.4, 1, 0.6},
  rangePieColour = {0.3, 0.2, 0.6, 0.25},
  outerPieColour = {0, 0, 0, 0},
}

SetRallyPoint = {
  innerPieColour = {0.3, 1, 0.4, 0.6},
  rangePieColour = {0.15, 0.5, 0.2, 0.25},
  outerPieColour = {0, 0, 0, 0},
}

LayMines = {
  innerPieColour = {1, 0.5, 0.2, 0.6},
  rangePieColour = {0.5, 0.25, 0.1, 0.25},
  outerPieColour = {0, 0, 0, 0},
}

Move = {
  innerPieColour = {0.3, 0.7, 1, 0.6},
  rangePieColour = {0.15, 0.35, 0.6, 0.25},
  outerPieColour = {0, 0, 0, 0},
}

AttackMove = {
  innerPieColour = {1, 0.35, 0.3, 0.6},
  rangePieColour = {0.5, 0.15, 0.15, 0.25},
  outerPieColour = {0, 0, 0, 0},
}

WaypointMove = {
  innerPieColour = {0.4, 0.9, 0.9, 0.6},
  rangePieColour = {0.2, 0.45, 0.45, 0.25},
  outerPieColour = {0, 0, 0, 0},
}
