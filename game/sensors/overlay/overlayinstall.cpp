/*
 * Connects the overlays to the rest of the program through named calls and function pointers.
 * overlayInstall publishes the start-up, shutdown and fade entries and hands the ATI code its
 * sources for the camera and the mouse rectangle; the three fill functions write into call tables
 * that the caller owns. The lambdas look up their globals and instances at each call, so
 * installing them does not need those objects to exist yet.
 */
#include "game/sensors/overlay/overlayinstall.h"

#include <algorithm>

#include "app/appsystems.h"
#include "game/sensors/overlay/atisobs.h"
#include "game/sensors/overlay/orderfeedback.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "game/squadrons/upcalls.h"
#include "game/view/camera/cameracommand.h"
#include "game/view/cursor/cursor.h"
#include "game/view/upcalls.h"

void overlayInstall() {
  AppSystemInstall<bool()>(CallName::toStartup, toStartup);
  AppSystemInstall<bool()>(CallName::toShutdown, toShutdown);
  AppSystemInstall<bool()>(CallName::ATIStartup, [] { return ATIStartup(); });
  AppSystemInstall<bool()>(CallName::ATIShutdown, ATIShutdown);
  AppSystemInstall<bool()>(CallName::OrderFeedbackManager_Initialize, OrderFeedbackManager::Initialize);
  AppSystemInstall<bool()>(CallName::OrderFeedbackManager_Finalize, OrderFeedbackManager::Finalize);
  AppSystemInstall<int()>(CallName::OrderFeedbackManager_MinFade,
                          [] { return static_cast<int>(OrderFeedbackManager::getMinFadeValue()); });
  AppSystemInstall<int()>(CallName::OrderFeedbackManager_MaxFade,
                          [] { return static_cast<int>(OrderFeedbackManager::getMaxFadeValue()); });
  // The value arrives signed. A negative becomes 0 before the cast, because -1 cast straight to
  // unsigned would be huge and setFadeValue would turn it into 100.
  AppSystemInstall<void(int)>(CallName::OrderFeedbackManager_SetFade, [](int value) {
    if (OrderFeedbackManager* manager = OrderFeedbackManager::i())
      manager->setFadeValue(static_cast<uint32_t>(std::max(value, 0)));
  });
  ATISetCameraSource([]() -> const Camera* {
    return g_pCameraCommand != nullptr ? static_cast<const Camera*>(&g_pCameraCommand->getCamera()) : nullptr;
  });
  ATISetMouseRectangleSource([]() -> const PrimRectangle* {
    return g_pCursor != nullptr ? g_pCursor->getMouseRectangle() : nullptr;
  });
}

void overlayFillSceneUpCalls(SceneFrameUpCalls& scene) { scene.clearSquadronRectangles = atiClearSquadronRectangles; }

// The flags slot asks exists() first because i() would create the overlay just to answer; without
// an instance the word is 0.
void overlayFillSquadronsUpCalls(SquadronsUpCalls& squadrons) {
  atiFillSquadronsUpCalls(squadrons);
  // The waypoint manager draws every path when the overlay's display flags ask it to.
  squadrons.tacticalOverlayFlags = [] { return TacticalOverlay::exists() ? TacticalOverlay::i()->m_settings : 0u; };
}

void overlayFillShipsUpCalls(ShipsUpCalls& ships) { atiFillShipsUpCalls(ships); }
