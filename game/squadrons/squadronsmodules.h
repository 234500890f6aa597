#pragma once
// The squadrons' part of the application's and the game's start-up lists: the lists are the
// application's and reach the formation patterns and the avoidance boxes through the named
// calls installed here.

/// Installs the calls of the rows "formationPatternManager" and "Avoidance Boxes"; false when
/// an entry is missing or of another signature.
bool SquadronsModulesInstall();
