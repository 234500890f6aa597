#pragma once
// A game for the ship tests: the definitions' data tree and vocabulary (DefsTest) with the ship
// types of this layer and their definition functions installed, ids, the physics engine and the
// event bus; and a whole game of ships that is saved and loaded.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/appsystems.h"
#include "app/savegame/savegamedata.h"
#include "app/savegame/saveobject.h"
#include "game/players/gameeventsys.h"
#include "game/ships/ship.h"
#include "game/ships/shipconfigfuncs.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/physics/rigidbody.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/sobid.h"
#include "game/world/universe.h"
#include "game/world/worldmodules.h"
#include "tests/game/defs/defs_fixture.h"
#include "tests/game/world/static_creators.h"

namespace shiptest {

class ShipTest : public defstest::DefsTest {
 protected:
  // The ship class, not the definitions' look-up of the same name.
  using Ship = ::Ship;

  void SetUp() override {
    SobID::Initialize();
    PhysicsEngine::startup();
    defstest::DefsTest::SetUp();
    const std::string extra = tuning();
    if (!extra.empty()) {
      ITweak::shutdown();
      m_dir.write("scripts/tuning.lua", extra);
      ASSERT_TRUE(ITweak::initialize());
    }
    shipConfigFunctionsInstall();
    ShipStatic::install();
    vr2test::setStaticCreate(SobType::Ship, &ShipStatic::Create);
    GameEventSys::Initialize();
    ResetShipHooks();
    // Ships fly no controller here unless a test gives them one (or their own steering).
    static const Ship::ControllerForTests noSteering{
        [](Ship&, Ship::ControllerKind) -> AdvRigidBodyController* { return nullptr; }, [](Ship&) {},
        [](Ship&, float) {}};
    Ship::setControllerForTests(&noSteering);
  }

  void TearDown() override {
    ships.clear();
    ResetShipHooks();
    GameEventSys::Shutdown();
    defstest::DefsTest::TearDown();
    PhysicsEngine::shutdown();
    SobID::Shutdown();
  }

  /// The tuning file's text when a test needs other values than the definitions' tests.
  virtual std::string tuning() const { return ""; }

  static void ResetShipHooks() {
    setShipsUpCalls({});
    Ship::setControllerForTests(nullptr);
    Ship::setPingRadius(nullptr);
    for (int32_t k = 0; k < NUMBER_ShipCompanions; ++k) Ship::setCompanionMakerForTests(static_cast<ShipCompanionKind>(k), nullptr);
  }

  ShipStatic* Type(const std::string& name) { return dynamic_cast<ShipStatic*>(staticGet(SobType::Ship, name)); }
  /// A new ship of a defined type, kept until the test ends.
  Ship& NewShip(const std::string& type, Player* owner = nullptr) {
    if (Type(type) == nullptr) ADD_FAILURE() << "type " << type << " does not load";
    ships.push_back(std::make_unique<Ship>(type.c_str(), owner));
    return *ships.back();
  }

  std::vector<std::unique_ptr<Ship>> ships;
};


/// A whole game of ships in the world, saved and loaded through the game module list with the
/// world's module rows and the ship layer's factory; the world owns the ships it lists, and
/// the players a load makes are kept until the game is deleted.
class ShipSaveGame : public ShipTest {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    ASSERT_TRUE(WorldModulesInstall());
    ASSERT_TRUE(Ship::install());
    SaveObjectRegistryInstall("Player", [](SaveGameData* data) -> SaveObject* {
      loadedPlayers().push_back(std::make_unique<Player>(data));
      return loadedPlayers().back().get();
    });
    ASSERT_TRUE(Universe::Startup());
  }
  void TearDown() override {
    DeleteGame();
    for (const char* name : {"Ship", "Player", "BuildQueue", "ShipController", "RigidBody", "ZeroMassBody",
                             "PointMass", "LatchManager"})
      SaveObjectRegistryInstall(name, nullptr);
    AppSystemUninstallAll();
    ShipTest::TearDown();
  }

  static std::vector<std::unique_ptr<Player>>& loadedPlayers() {
    static std::vector<std::unique_ptr<Player>> s_players;
    return s_players;
  }

  /// The world with its ships, the ships' parts that no ship took, and whatever a failed load
  /// made that nothing took: as the game's load does, the owners go first, then the load
  /// deletes the rest of what it made.
  static void DeleteGame() {
    Universe::Shutdown();
    std::vector<SaveObject*> rest;
    for (auto it = SaveObject::s_listBegin(); it != SaveObject::s_listEnd(); ++it)
      if (dynamic_cast<PhysicsObject*>(*it) != nullptr || dynamic_cast<LatchManager*>(*it) != nullptr ||
          dynamic_cast<ShipCompanion*>(*it) != nullptr || dynamic_cast<RigidBodyController*>(*it) != nullptr)
        rest.push_back(*it);
    for (SaveObject* object : rest) delete object;
    loadedPlayers().clear();
    SaveObject::deleteMadeByFailedLoad();
    SaveGameData::clearPostRestoreQueue();
  }
  /// An empty game to load into: no world, ids from the start, an empty physics engine.
  static void NewGame() {
    DeleteGame();
    SobID::Shutdown();
    SobID::Initialize();
    PhysicsEngine::shutdown();
    PhysicsEngine::startup();
  }
  /// A new ship of a defined type in the world.
  Ship& WorldShip(const std::string& type, Player* owner = nullptr) {
    auto* ship = new Ship(type.c_str(), owner);
    universe->addAwakeSob(ship);
    return *ship;
  }
  /// The loaded world's only ship.
  static Ship* LoadedShip() {
    if (universe == nullptr) return nullptr;
    const Selection& ships = universe->getAwakeSobsOfType(SobType::Ship);
    return ships.size() == 1 ? ships[0]->getShipPtr() : nullptr;
  }
};


}  // namespace shiptest
