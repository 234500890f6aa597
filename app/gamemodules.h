#pragma once
// The game module list: the 64 rows a game (a match) starts, ends, saves and restores its
// systems through, walked by the list runners of core/initlist. Its order is the order of
// start-up and also the order in which a game writes itself into a save and reads itself back.
// Rows of systems that live in higher layers, or are not built yet, call them through the
// registry of app/appsystems.h, by the name of their function.
//
// Failures are the runners' texts: "Error starting up <row>. " and "Problem Saving the game
// (module: <row>)". Main thread only.

#include "core/initlist/initlist.h"

/// Number of rows of the game module list.
inline constexpr int GAME_MODULE_COUNT = 64;

/// The rows, ending with a row whose name is null.
extern const InitItem initGameModuleList[GAME_MODULE_COUNT + 1];
/// The list the game object walks.
extern InitList initGameModule;

namespace GameObjInit {
/// Starts every row with the loading progress; null, or the error text.
const char* Initialize();
/// Shuts the started rows down, last first; null, or the error text.
const char* Shutdown();
/// Saves every row with a save function, in order; null, or the error text.
const char* Save(SaveGameData* data, SaveType type);
/// Restores (or starts) every row, in order, with the loading progress; null, or the error text.
const char* Restore(SaveGameData* data);
}  // namespace GameObjInit

/// Hands a row's progress to the loading screen, then gives the lobby one turn.
void LoadingUpdateCallback(int32_t index, int32_t total, const wchar_t* name);

namespace GameInit {
bool ApplyProfileGameOptions();
}  // namespace GameInit
