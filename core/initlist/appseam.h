#pragma once
// What the start-up list runners ask of the application: the game rubric of the game settings
// and localised texts, answered through the start-up lists' up-calls (core/initlist/upcalls.h).

#include <cstdint>
#include <string>

/// The current game rubric (0 no game, 1 campaign, 2 skirmish, 3 multiplayer), 0 while the
/// application object does not exist.
int32_t AppGetGameRubric();
/// The localised text of id, empty while the localiser is not running.
std::wstring AppGetLocText(int32_t id);

/// The narrow text as wide text, one character per byte (the default locale's conversion);
/// null gives an empty text.
std::wstring AppString2LocString(const char* text);
