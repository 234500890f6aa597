#pragma once
// A game for the ship tests: ids, the physics engine, a data tree in a temporary folder (over
// the object-script fixtures of the Lua tests) with tuning values and family lists, the
// definition vocabulary and the ship types of this layer installed, and the event bus.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/defs/familylistmgr.h"
#include "game/defs/sctobjectload.h"
#include "game/defs/vr2identify.h"
#include "game/players/gameeventsys.h"
#include "game/ships/ship.h"
#include "game/ships/shipconfigfuncs.h"
#include "game/ships/shipstatic.h"
#include "game/world/itweak.h"
#include "game/world/physics/physicsengine.h"
#include "lua/sct.h"
#include "support/temp_dir.h"
#include "game/world/sob/sobid.h"

namespace shiptest {

class ShipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SobID::Initialize();
    PhysicsEngine::startup();
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "sct", 10,
                                   FilePathHD::Create(VR2_SOURCE_DIR "/tests/lua/fixtures/sct", SM_Read)));
    ASSERT_TRUE(FilePath::AddAlias("data", "ships", 20, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
    m_dir.write("scripts/tuning.lua", tuning());
    m_dir.write("scripts/FamilyList.lua", "attackFamily = { { name = \"Fighter\" }, }\n");
    ASSERT_TRUE(ITweak::initialize());
    ASSERT_TRUE(Vr2Identify::Initialize());
    solClearRegistrations();
    solInstall();
    shipConfigFunctionsInstall();
    ShipStatic::install();
    ASSERT_TRUE(sctInitialize());
    GameEventSys::Initialize();
    Ship::setHooks({});
    ShipStatic::setHooks({});
    for (int32_t k = 0; k < NUMBER_ShipCompanions; ++k) Ship::setCompanionMaker(static_cast<ShipCompanionKind>(k), nullptr);
    Ship::setPingRadius(nullptr);
  }

  void TearDown() override {
    ships.clear();
    Ship::setHooks({});
    for (int32_t k = 0; k < NUMBER_ShipCompanions; ++k) Ship::setCompanionMaker(static_cast<ShipCompanionKind>(k), nullptr);
    Ship::setPingRadius(nullptr);
    GameEventSys::Shutdown();
    staticClose();
    WeaponStatic::staticClose();
    sctDenitialize();
    sctSetObjectLoadInit(nullptr);
    ShipStatic::uninstall();
    solClearRegistrations();
    staticSetIdentity({});
    SobStatic::setFamilyLookup(nullptr);
    FamilyListMgr::shutdown();
    Vr2Identify::Shutdown();
    ITweak::shutdown();
    FilePath::RemoveAllAliases();
    PhysicsEngine::shutdown();
    for (int t = 0; t < NUMBER_SobTypes; ++t) staticSetCreate(static_cast<SobType>(t), nullptr);
    staticClose();
    SobID::Shutdown();
  }

  /// The tuning file's text; a test may extend it before SetUp.
  virtual std::string tuning() const { return "Formation = { VelocityMultiplier = 0.5, TurnVelocityMultiplier = 1 }\n"; }

  /// Writes the definition of a ship type: its script starts the definition as s, then runs body.
  void DefineShip(const std::string& name, const std::string& body) {
    m_dir.write("Ship/" + name + "/" + name + ".ship", "s = StartShipConfig()\n" + body + "\n");
  }
  ShipStatic* Type(const std::string& name) { return dynamic_cast<ShipStatic*>(staticGet(SobType::Ship, name)); }
  /// A new ship of a defined type, kept until the test ends.
  Ship& NewShip(const std::string& type, Player* owner = nullptr) {
    if (Type(type) == nullptr) ADD_FAILURE() << "type " << type << " does not load";
    ships.push_back(std::make_unique<Ship>(type.c_str(), owner));
    return *ships.back();
  }

  vr2test::TempDir m_dir;
  std::vector<std::unique_ptr<Ship>> ships;
};

}  // namespace shiptest
