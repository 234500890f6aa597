#pragma once
// The start-up lists' calls into higher layers: the save-game framework's step that ends the
// restore of each restoring row. An unfilled slot answers its neutral value and traces once
// (core/upcall.h); the game's install fills it. Main thread only.

#include "core/upcall.h"

class SaveGameData;

struct InitListUpCalls {
  /// Tells the objects restored from data that their restore is over
  /// (SaveGameData::saveablesPostRestore).
  UpCall<void(SaveGameData* data)> saveablesPostRestore{"InitListUpCalls.saveablesPostRestore"};
};
void setInitListUpCalls(const InitListUpCalls& calls);
const InitListUpCalls& initListUpCalls();
