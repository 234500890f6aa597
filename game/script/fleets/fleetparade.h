#pragma once
// Where a fleet just read sends a squadron that cannot go into its carrier's hold: it is put at
// a free spot beside the carrier with the carrier's orientation and ordered to parade around
// it, arriving as from hyperspace.

#include <cstdint>

class Ship;
class Squadron;

void paradeFleetSquadronAround(Squadron* squadron, Ship* carrier, int32_t player);
