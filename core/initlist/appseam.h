#pragma once
// What the start-up list runners ask of parts of the application that are not built yet:
// the game rubric of the game settings and localised texts. Each answer comes from a source
// function that its owner installs; until then the defaults below stand. The save-game
// framework's post-restore step is an up-call (core/initlist/upcalls.h).

#include <cstdint>
#include <string>

/// Answers the current game rubric: 0 no game, 1 campaign, 2 skirmish, 3 multiplayer.
using AppRubricSource = int32_t (*)();
/// Answers the localised text of an id.
using AppLocTextSource = std::wstring (*)(int32_t id);

/// Installs the rubric source (the game settings); null: the rubric is 0.
void AppSetRubricSource(AppRubricSource source);
/// The current game rubric, 0 while no source is installed.
int32_t AppGetGameRubric();

/// Installs the localised-text source (the localiser); null: every text is empty.
void AppSetLocTextSource(AppLocTextSource source);
/// The localised text of id, empty while no source is installed.
std::wstring AppGetLocText(int32_t id);

/// The narrow text as wide text, one character per byte (the default locale's conversion);
/// null gives an empty text.
std::wstring AppString2LocString(const char* text);
