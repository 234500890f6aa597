/*
 * Connects the session's fleet slots to the fleet loader and to the camera call.
 */
#include "game/script/fleets/fleetsinstall.h"

#include "app/appcalls.h"
#include "game/script/fleets/persistantdata.h"
#include "game/session/upcalls.h"
#include "game/world/universe.h"

bool StartFleetLoad(int player, int position, const char* fleetFile) {
  // A negative player would turn into a huge index in the unsigned cast below.
  if (player < 0) return false;
  return PersistantData::LoadStartFleet(static_cast<unsigned long>(player), position, universe, fleetFile, 0);
}

void fleetsFillSessionUpCalls(SessionUpCalls& session) {
  session.loadStartFleet = StartFleetLoad;
  session.focusOnFleet = [] { AppCall::CameraFocusOnFleet(); };
}
