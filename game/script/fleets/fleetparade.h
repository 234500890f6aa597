#pragma once
// Where a fleet just read sends a squadron to parade around its carrier. The parade order does
// not exist yet: until it lands, the squadron is put at a free spot beside the carrier with
// the carrier's orientation, and one trace says so. Replace the body with the parade order
// (carrier, player, origin 1, kind 1) when it lands.

#include <cstdint>

class Ship;
class Squadron;

void paradeFleetSquadronAround(Squadron* squadron, Ship* carrier, int32_t player);
