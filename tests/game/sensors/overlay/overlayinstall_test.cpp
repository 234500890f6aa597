/*
 * Checks that one install call connects the overlay's startup, shutdown and fade entries, and that
 * the fill functions connect the slots through which ships, squadrons and the scene reach the
 * overlays. Calls are made through the connected side and their effect is read on the overlay side
 * or the squadron. The connections are global, so the fixture undoes them after the test.
 */
#include "game/sensors/overlay/overlayinstall.h"

#include <gtest/gtest.h>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "game/sensors/overlay/atisobs.h"
#include "game/sensors/overlay/orderfeedback.h"
#include "game/sensors/overlay/tacticaloverlay.h"
#include "game/view/upcalls.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace {

class OverlayInstallTest : public squadtest::SquadronTest {
 protected:
  // Runs even when an assertion ends the test early, so the installed entries do not stay behind
  // for other tests.
  void TearDown() override {
    for (const char* name : {"toStartup", "toShutdown", "ATIStartup", "ATIShutdown", "OrderFeedbackManager::Initialize",
                             "OrderFeedbackManager::Finalize", "OrderFeedbackManager::SetFade",
                             "OrderFeedbackManager::MinFade", "OrderFeedbackManager::MaxFade"})
      AppSystemFind(name)->uninstall();
    OrderFeedbackManager::Finalize();
    TacticalOverlay::destroy();
    setSceneFrameUpCalls({});
    SquadronTest::TearDown();
  }
};

TEST_F(OverlayInstallTest, TheRowsCallsAndSlotsReachTheOverlays) {
  overlayInstall();
  for (const char* name : {"toStartup", "toShutdown", "ATIStartup", "ATIShutdown", "OrderFeedbackManager::Initialize",
                           "OrderFeedbackManager::Finalize", "OrderFeedbackManager::SetFade",
                           "OrderFeedbackManager::MinFade", "OrderFeedbackManager::MaxFade"})
    EXPECT_TRUE(AppSystemFind(name)->installed()) << name;

  // The profile's fade option reaches the manager of the running game, clamped.
  EXPECT_EQ(AppCall::OrderFeedbackMinFade(), 0);
  EXPECT_EQ(AppCall::OrderFeedbackMaxFade(), 100);
  AppCall::OrderFeedbackSetFade(40);  // no game: nothing to set, nothing breaks
  // Creates the manager that the fade calls act on; the instance is used directly from here on.
  ASSERT_TRUE(OrderFeedbackManager::Initialize());
  AppCall::OrderFeedbackSetFade(40);
  EXPECT_EQ(OrderFeedbackManager::i()->getFadeValue(), 40u);
  AppCall::OrderFeedbackSetFade(400);
  EXPECT_EQ(OrderFeedbackManager::i()->getFadeValue(), 100u);
  // The argument is signed while the manager stores an unsigned value. The lower clamp must come
  // before the conversion, or -5 would wrap to a huge number and end at 100.
  AppCall::OrderFeedbackSetFade(-5);
  EXPECT_EQ(OrderFeedbackManager::i()->getFadeValue(), 0u);

  // The holds read the overlay word and the ships' selection.
  ShipsUpCalls ships = shipsUpCalls();
  overlayFillShipsUpCalls(ships);
  setShipsUpCalls(ships);
  TacticalOverlay::i()->m_settings = TO_RallyPointsSelected;
  EXPECT_EQ(shipsUpCalls().overlaySettings(), static_cast<uint32_t>(TO_RallyPointsSelected));
  DefineFighter("Fighter", 3);
  Squadron* squadron = NewSquadron("Fighter", 0, 3);
  ASSERT_NE(squadron->getLeadShip(), nullptr);
  // Asked before and after selecting, which shows that the slot reads the live state of the ship.
  EXPECT_FALSE(shipsUpCalls().isShipSelected(*squadron->getLeadShip()));
  squadron->getLeadShip()->setSelected(true);
  EXPECT_TRUE(shipsUpCalls().isShipSelected(*squadron->getLeadShip()));

  // A squadron's overlay goes through its slot once a frame; the frame's clearing starts anew.
  SquadronsUpCalls squadrons = squadronsUpCalls();
  overlayFillSquadronsUpCalls(squadrons);
  setSquadronsUpCalls(squadrons);
  SceneFrameUpCalls scene;
  overlayFillSceneUpCalls(scene);
  setSceneFrameUpCalls(scene);
  // A real rectangle is set first, so the reset to the empty start below is visible.
  squadron->screenRectangle() = {0.1f, 0.1f, 0.2f, 0.2f};
  EXPECT_FALSE(squadron->alreadyDisplayedATI());
  squadron->displayATI(nullptr, 0);
  EXPECT_TRUE(squadron->alreadyDisplayedATI());
  // One call resets both the displayed mark and the rectangle, for squadrons the scene does not
  // have to name.
  sceneFrameUpCalls().clearSquadronRectangles();
  EXPECT_FALSE(squadron->alreadyDisplayedATI());
  EXPECT_EQ(squadron->screenRectangle().width, PrimRectangle::emptyStart().width);
  EXPECT_EQ(squadron->screenRectangle().x, PrimRectangle::emptyStart().x);
}

}  // namespace
