#pragma once
// A game for the ship tests: the definitions' data tree and vocabulary (DefsTest) with the ship
// types of this layer and their definition functions installed, ids, the physics engine and the
// event bus.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/players/gameeventsys.h"
#include "game/ships/ship.h"
#include "game/ships/shipconfigfuncs.h"
#include "game/ships/shipstatic.h"
#include "game/world/itweak.h"
#include "game/world/physics/physicsengine.h"
#include "game/world/sob/sobid.h"
#include "tests/game/defs/defs_fixture.h"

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
    GameEventSys::Initialize();
    ResetShipHooks();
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
    Ship::setHooks({});
    ShipStatic::setHooks({});
    Ship::setPingRadius(nullptr);
    for (int32_t k = 0; k < NUMBER_ShipCompanions; ++k) Ship::setCompanionMaker(static_cast<ShipCompanionKind>(k), nullptr);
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

}  // namespace shiptest
