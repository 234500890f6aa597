#pragma once
// A test's own creators of statics, put into the world's up-calls the way the game's install
// fills them (WorldUpCalls' StaticCreate slots).

#include "game/world/sob/sobstatic.h"
#include "game/world/upcalls.h"

namespace vr2test {

/// Fills (create null: empties) the world's creator slot of type, keeping every other slot; the
/// kinds whose statics are plain have no slot and are left as they are.
inline void setStaticCreate(SobType type, SobStaticCreate create) {
  WorldUpCalls calls = worldUpCalls();
  if (WorldUpCalls::StaticCreate* slot = staticCreateSlot(calls, type)) *slot = create;
  setWorldUpCalls(calls);
}

}  // namespace vr2test
