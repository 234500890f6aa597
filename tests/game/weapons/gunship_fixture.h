#pragma once
// A world of gunships for the weapon tests: ship types with an attack family and a box, weapon
// types made in code, guns mounted by hand, the weapons' random stream at its start state and
// every created shot recorded instead of flown.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/players/gamerandom.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/upcalls.h"
#include "game/weapons/shipweapons.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weaponkinds.h"
#include "game/weapons/weaponfire.h"
#include "game/weapons/weaponstatic.h"
#include "app/appinit.h"
#include "app/gamemodules.h"
#include "tests/game/ships/ship_fixture.h"
#include "tests/game/weapons/weapon_fakes.h"
#include "game/world/upcalls.h"

namespace gunshiptest {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

/// One shot a weapon created.
struct Shot {
  uint32_t target;  ///< the target's id, 0 for none
  vector3 position;
};

inline std::vector<Shot>& Shots() {
  static std::vector<Shot> s_shots;
  return s_shots;
}

class WeaponWorld : public shiptest::ShipSaveGame {
 protected:
  void SetUp() override {
    // The world's modules install into rows of the application's and the game's module
    // tables, whose files declare those rows: reading both tables keeps the files linked (a
    // table only named, never read, is dropped by an optimising compiler, and the rows with it).
    ASSERT_NE(initModuleList[0].name, nullptr);
    ASSERT_NE(initGameModuleList[0].name, nullptr);
    ShipSaveGame::SetUp();
    if (randomStreams == nullptr) {
      ASSERT_TRUE(initAllRandomStreams());
      m_ownStreams = true;
    }
    randomStreams->resetAllSeeds();
    Shots().clear();
    // Shells of a fire type without keys, made by the tests' fire kind and recorded.
    Define(SobType::WeaponFire, "Shell", "wf", "");
    WorldUpCalls world = worldUpCalls();
    weaponFireFillUpCalls(world);
    setWorldUpCalls(world);
    for (WeaponFireType kind : {WeaponFireType::Bullet, WeaponFireType::InstantHit})
      wfSetWeaponFireMakerForTests(kind, [](const std::string& name, Sob* owner, const WeaponTargetInfo& target,
                                    const vector3& position, const matrix3& orientation) -> WeaponFire* {
        Shots().push_back({target.m_sobID.getID(), position});
        return weapontest::MakeTestFire(name, owner, target, position, orientation);
      });
    Weapon::setMissileSpawner([](Sob*, int32_t, const char*, WeaponFireType, const char*, const vector3& position,
                                 const matrix3&, const vector3&, const WeaponStatic&, const WeaponTargetInfo& target,
                                 const vector3&) -> Sob* {
      Shots().push_back({target.m_sobID.getID(), position});
      return nullptr;
    });
    ASSERT_TRUE(shipWeaponsInstall());
    WorldUpCalls stages = worldUpCalls();
    ShipsUpCalls ship;
    SquadronsUpCalls squadrons;
    shipWeaponsFillUpCalls(stages, ship, squadrons);
    setWorldUpCalls(stages);
    ship.setupWeapons = nullptr;  // guns are mounted by hand
    ship.activeCommandType = [](const Ship&) { return static_cast<int32_t>(COMMAND_Attack); };
    ship.activeCommandWeaponActivation = [](const Ship&) { return Activation(); };
    setShipsUpCalls(ship);
    setSquadronsUpCalls(squadrons);
    Activation() = WA_NormalOnly;
    DefineShip("Gunship", "");
    ShipStatic* type = Type("Gunship");
    ASSERT_NE(type, nullptr);
    type->m_attackFamily = 0;
    type->m_localBox = Collision::OBB({-20.0f, -20.0f, -20.0f}, {20.0f, 20.0f, 20.0f});
    type->m_bounds.radius = 35.0f;
  }
  void TearDown() override {
    Weapon::setMissileSpawner(nullptr);
    // The real makers again: later tests shoot with them.
    wfRestoreWeaponFireMakersForTests();
    weapontest::testFires().clear();
    ShipSaveGame::TearDown();
    setWorldUpCalls({});
    if (m_ownStreams) shutdownAllRandomStreams();
    types.clear();
  }

  /// The activation every ship's command answers.
  static int32_t& Activation() {
    static int32_t s_activation = WA_NormalOnly;
    return s_activation;
  }

  /// A weapon type of the kind: range 5000, a shot a second, "Normal", a 30-degree cone, a
  /// turret free in azimuth and declination turning 10 degrees a step.
  WeaponStatic& NewType(WeaponKind kind) {
    types.push_back(std::make_unique<WeaponStatic>("Gun" + std::to_string(types.size())));
    WeaponStatic& t = *types.back();
    t.weaponType = kind;
    t.weaponFireName = "Shell";
    t.activation = WA_Normal;
    t.fireParameters.weaponFireRange = 5000.0f;
    t.fireParameters.weaponFireSpeed = 1000.0f;
    t.fireTime = 1.0f;
    t.cosMaxAngleFromNorm = std::cos(30.0f * kDegrees);
    t.MinAzimuth = -180.0f * kDegrees;
    t.MaxAzimuth = 180.0f * kDegrees;
    t.MinDeclination = -90.0f * kDegrees;
    t.MaxDeclination = 90.0f * kDegrees;
    t.AzimuthPerStep = 10.0f * kDegrees;
    t.DeclinationPerStep = 10.0f * kDegrees;
    t.speedMultiplierWhenPointingAtTarget = 1.0f;
    return t;
  }

  /// A ship of the player at the position, heading +Z, able to target.
  Ship& Gunship(Player* owner, const vector3& at) {
    Ship& ship = WorldShip("Gunship", owner);
    ship.setPosition(at);
    ship.changedPosition();
    ship.setAbilityActive(AB_Targeting, true);
    return ship;
  }

  /// A gun of the type on the ship, on a mount of its own at the ship's centre pointing along +Z.
  template <class Kind = Weapon>
  Kind& Mount(Ship& ship, WeaponStatic& type) {
    mounts.push_back(std::make_unique<WeaponClassSpecificInfo>(type.getName(), "Mount", "Fire"));
    Weapon* weapon = type.CreateAndBindWeapon(&ship, static_cast<int32_t>(ship.m_weapons.size()));
    ship.m_weapons.push_back(weapon);
    weapon->bindData(&type, mounts.back().get());
    return dynamic_cast<Kind&>(*weapon);
  }

  /// The target record of an object's centre.
  static WeaponTargetInfo At(Sob& sob) { return WeaponTargetInfo(&sob, vector3::zero, vector3::zero, sob.getPosition()); }

  /// The weapons' stream's state words.
  static std::vector<uint32_t> StreamState() {
    std::vector<uint32_t> w(5);
    randomStreams->stream(RS_Weapon).parametersGet(w[0], w[1], w[2], w[3], w[4]);
    return w;
  }

  std::vector<std::unique_ptr<WeaponStatic>> types;
  std::vector<std::unique_ptr<WeaponClassSpecificInfo>> mounts;
  bool m_ownStreams = false;
};

}  // namespace gunshiptest
