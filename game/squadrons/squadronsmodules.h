#pragma once
// The squadrons' part of the application's start-up list and of the world: the list is the
// application's and reaches the formation patterns and the object factory through the named
// calls installed here; the world, the ships and the players reach squadrons through the
// hooks installed here.

/// Installs the squadrons' hooks, the load's "Squadron" factory, the object factory and the
/// calls of the rows "formationPatternManager" and "SobFactory"; false when an entry is missing
/// or of another signature.
bool SquadronsModulesInstall();
