#pragma once
// Puts the level manager and the game rules library where the application calls them: the
// rows "LevelManager" and "GameRules", the named calls of the game set-up, the game options
// and the front end ("LevelManager::*", "GameRulesLibrary::*", "GameSettings::Restart",
// "GameSettings::GetLevelFile"), and the two calls a match makes for its level.

/// Installs the named calls; true.
bool LevelsInstall();
/// Builds the level the game set-up chose: every object for a new game (fresh), only what the
/// save does not hold when restoring; false (traced) when there is no such level or it fails.
bool LevelLoadChosen(bool fresh);
/// The chosen level's player count; the set-up's when it names no level.
int LevelChosenMaxPlayers();
