#pragma once
// Weapon types defined in a temporary data tree: the definition loader with the weapon types
// and their functions installed, ship types of the ship layer, and ship models whose joint
// trees a test gives by name.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/defs/familylistmgr.h"
#include "game/defs/upcalls.h"
#include "game/ships/shipstatic.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/sob/sobid.h"
#include "game/world/sob/staticmodel.h"
#include "tests/game/defs/defs_fixture.h"
#include "tests/game/world/joint_tree_models.h"
#include "tests/model/hierarchy/hierarchy_fixture.h"
#include "tests/game/world/static_creators.h"

namespace weapontest {

class WeaponDefsTest : public defstest::DefsTest {
 protected:
  void SetUp() override {
    SobID::Initialize();
    defstest::DefsTest::SetUp();
    m_dir.write("scripts/FamilyList.lua",
                "attackFamily = { { name = \"Fighter\" }, { name = \"Corvette\" }, { name = \"Frigate\" } }\n"
                "armourFamily = { { name = \"Light\" }, { name = \"Heavy\" } }\n");
    FamilyListMgr::shutdown();
    ShipStatic::install();
    vr2test::setStaticCreate(SobType::Ship, &ShipStatic::Create);
    weaponStaticInstall();
    DefsUpCalls defs = defsUpCalls();
    defs.loadModel = &vr2test::LoadJointTreeModel;
    setDefsUpCalls(defs);
  }

  void TearDown() override {
    WeaponStatic::Clear();
    weaponStaticUninstall();
    ShipStatic::uninstall();
    vr2test::setStaticCreate(SobType::Ship, nullptr);
    defstest::DefsTest::TearDown();
    models().clear();
    SobID::Shutdown();
  }

  /// The joint trees of ship types by name; a type without one loads no model.
  static std::map<std::string, std::vector<VodJoint>>& models() { return vr2test::JointTreeModels(); }

  /// A weapon type's file: "StartWeaponConfig(NewWeaponType, " + config + ")" and then body.
  void DefineWeapon(const std::string& name, const std::string& config, const std::string& body = "") {
    Define(SobType::Weapon, name, "wepn", "StartWeaponConfig(NewWeaponType, " + config + ")\n" + body + "\n");
  }
  /// The 24 arguments after the type of an ordinary gun, with one of them replaced.
  static std::string Gun(const std::string& kind = "\"Fixed\"", const std::string& fireType = "\"Bullet\"",
                         const std::string& activation = "\"Normal\"", const std::string& fireTime = "1") {
    return kind + ", " + fireType + ", \"Shell\", " + activation + ", 2000, 1500, 0, 0, 0, 0, 1, 1, 0, " + fireTime +
           ", 0, 0, 1, 0, 90, 60, 0.5, 1, 0, 0";
  }
  WeaponStatic* Weapon(const std::string& name) { return WeaponStatic::Create(name, nullptr, false); }
  ShipStatic* ShipType(const std::string& name) {
    return dynamic_cast<ShipStatic*>(staticGet(SobType::Ship, name));
  }
};

}  // namespace weapontest
