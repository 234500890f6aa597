#pragma once
// The asteroids of a simrun scenario, placed when the level loads, before the game builds its
// avoidance boxes around them.

#include <vector>

#include "scenario.h"

/// Places every entry's asteroids; false (with the reason on standard error) when a type does
/// not load.
bool PlaceResources(const std::vector<ScenarioResource>& resources);
