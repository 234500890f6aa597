#pragma once
// Publishing a game event from simulation code that may also run outside a game (tests,
// tools): the event goes to the game's bus when there is one, and nowhere otherwise.

#include "game/players/gameeventsys.h"

inline void publishGameEvent(const GameEventSys::Event& event) {
  if (GameEventSys* bus = GameEventSys::Instance()) bus->PublishEvent(event);
}
