// Ships' sounds end to end: three ships whose visuals are the game's ship visuals play the
// bundled engine hum through the program's fills of the ships' sound up-calls into the sound manager,
// started over the bundled sound data on the streamed-audio device with OpenAL's null output.
// The manager's live emitters follow the ships as they fly, idle and leave the local player's
// sight.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/gamesettings.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/md5.h"
#include "game/shipfx/shipfxinstall.h"
#include "game/ships/shipcontroller.h"
#include "game/ships/shipsound.h"
#include "game/ships/upcalls.h"
#include "game/view/visuals/sobvisuals.h"
#include "game/world/sob/visibility.h"
#include "game/world/upcalls.h"
#include "platform/openal/openal.h"
#include "sound/nmaudio/nmaudio.h"
#include "sound/soundhost.h"
#include "sound/soundmanager.h"
#include "support/run_paths.h"
#include "tests/game/ships/ship_fixture.h"

namespace {

class ShipSoundsEndToEnd : public shiptest::ShipTest {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    // The bundled data under the test's own files: the sound tree, its settings and the hum.
    ASSERT_TRUE(FilePath::AddAlias("data", "bundled", 1, FilePathHD::Create(vr2test::DataTreePath(), SM_Read)));
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_TRUE(OpenAL_CFM_Init());
    nmaRegisterDevice();
    seInterfaceFuncImpl::SetInstance(&host);
    ASSERT_TRUE(SoundManager::Initialize("Data:", true, nullptr));
    ASSERT_TRUE(SoundManager::i()->GetData().soundActive);

    const uint8_t rules[16] = {5};
    ASSERT_TRUE(GameSettings::Restart(MD5Hash(rules)));
    GameSettings::Instance()->setLevel(MD5Hash(), 2);
    ASSERT_TRUE(GameSettings::Instance()->addPlayer(0, 0, PST_Human, L"me"));
    WorldUpCalls world = worldUpCalls();
    world.createSobVis = [](Sob* sob, SaveGameData*) -> SobVis* { return new ShipVis(sob); };
    setWorldUpCalls(world);
    ShipsUpCalls ships = shipsUpCalls();
    visualsFillShipSounds(ships);
    shipfxFillShipSounds(ships);
    setShipsUpCalls(ships);

    Ship::setControllerForTests(nullptr);  // the ships' own steering
    DefineShip("Hummer", "s.controllerType = 'Ship'");
    ShipStatic* type = Type("Hummer");
    ASSERT_NE(type, nullptr);
    const int hum = SoundManager::i()->LoadPatchIndex("Data:Sound/SFX/Engines/hum");
    ASSERT_GE(hum, 0);
    for (uint32_t slot = 0; slot < EmitterContainer::kSlots; ++slot) type->m_patchMarkers[slot].patchID = hum;
    for (int i = 0; i < 3; ++i) {
      Ship& ship = NewShip("Hummer");
      ship.setPosition(vector3(30.0f * static_cast<float>(i), 0.0f, 200.0f));
      ship.sobVisInit();
      ship.getVisibility()->visualSpot(0);
      wing.push_back(&ship);
    }
  }
  void TearDown() override {
    for (Ship* ship : wing) ship->removeSounds();
    ships.clear();
    GameSettings::Shutdown();
    SoundManager::Shutdown();
    SoundManager::ClearDestinationFailed();
    seInterfaceFuncImpl::SetInstance(nullptr);
    OpenAL_CFM_DeInit();
    ShipTest::TearDown();
  }

  // Steps of 0.1 s at the engines' usage, the manager running after each; its live emitters
  // after each step.
  std::vector<long> Fly(float usage, int steps) {
    for (Ship* ship : wing) static_cast<ShipController*>(ship->getShipController())->m_mainEngineUsage = usage;
    std::vector<long> live;
    for (int i = 0; i < steps; ++i) {
      for (Ship* ship : wing) ship->updateSounds(0.1f);
      SoundManager::i()->Update(0.1f, false);
      live.push_back(SoundManager::i()->GetData().emitters.GetMemory().inUse);
    }
    return live;
  }

  seInterfaceFuncImpl host;
  std::vector<Ship*> wing;
};

TEST_F(ShipSoundsEndToEnd, TheManagersEmittersFollowTheWingFlyingIdlingAndHidden) {
  // Flying: each ship's three continuous sounds at once, its three engine sounds after more
  // than a quarter second of work.
  EXPECT_EQ(Fly(0.2f, 4), (std::vector<long>{9, 9, 18, 18}));
  // Idling: the engine sounds go once the engines have been quiet for more than a quarter second.
  EXPECT_EQ(Fly(0.0f, 4), (std::vector<long>{18, 18, 9, 9}));
  // Out of the local player's sight: nothing plays.
  for (Ship* ship : wing) ship->getVisibility()->clearVisibilityAndDetectionBy(0);
  EXPECT_EQ(Fly(0.2f, 5), (std::vector<long>{0, 0, 0, 0, 0}));
}

}  // namespace
