#pragma once
// The start-up lists' calls into higher layers: the save-game framework's step that ends the
// restore of each restoring row, the game rubric of the game settings and localised texts.
// An unfilled slot answers its neutral value and traces once (core/upcall.h); the game's
// install fills the first, the application object and the localiser the others while they
// exist. Main thread only.

#include <cstdint>
#include <string>

#include "core/upcall.h"

class SaveGameData;

struct InitListUpCalls {
  /// Tells the objects restored from data that their restore is over
  /// (SaveGameData::saveablesPostRestore).
  UpCall<void(SaveGameData* data)> saveablesPostRestore{"InitListUpCalls.saveablesPostRestore"};
  /// The current game rubric: 0 no game, 1 campaign, 2 skirmish, 3 multiplayer; unfilled: 0.
  UpCall<int32_t()> gameRubric{"InitListUpCalls.gameRubric", 0};
  /// The localised text of an id; unfilled: empty.
  UpCall<std::wstring(int32_t id)> locText{"InitListUpCalls.locText"};
};
void setInitListUpCalls(const InitListUpCalls& calls);
const InitListUpCalls& initListUpCalls();
