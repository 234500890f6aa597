#pragma once
// A small battle for the attack styles: a wing of three flying ships with one gun each
// (range 1000) against target ships of another player, the attack styles installed, and every
// weapon lock and flush of the formation recorded instead of shot.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/commands/attackcommand.h"
#include "game/defs/familylistmgr.h"
#include "game/players/gamerandom.h"
#include "game/ships/ship.h"
#include "game/ships/shipstatic.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadron.h"
#include "game/weapons/attackstyle.h"
#include "game/weapons/attackstyleshoot.h"
#include "game/weapons/formationattackcommand.h"
#include "game/weapons/shipweapons.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/physics/physicsengine.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace styletest {

/// What the formation asked of its ships' weapons.
struct WeaponLog {
  int locks = 0;
  int flushes = 0;
  uint32_t lastTarget = 0;
};

inline WeaponLog& Log() {
  static WeaponLog s_log;
  return s_log;
}

// Ships that fly (Base FlyingSquadronTest) or that stand still and save (SquadronTest).
template <class Base>
class StyleFixture : public Base {
 protected:
  using Base::m_dir;
  using Base::probe;
  using Base::DefineShip;
  using Base::NewSquadron;
  using Base::PlayerAt;
  using Base::Type;
  using Base::WorldShip;

  void SetUp() override {
    Base::SetUp();
    // The fly-round style draws its direction when it is made, in every world.
    if (randomStreams == nullptr) {
      ASSERT_TRUE(initAllRandomStreams());
      m_ownStreams = true;
    }
    Log() = WeaponLog{};
    // Targets of a family whose number is 0 cannot be attacked.
    m_dir.write("scripts/FamilyList.lua", "attackFamily = { { name = \"Fighter\", numParam = 1 } }\n");
    FamilyListMgr::shutdown();
    ASSERT_TRUE(AttackStyle::install());
    // The players are enemies.
    PlayerAt(0)->setAllies(1u << 0);
    PlayerAt(1)->setAllies(1u << 1);
    SquadronsUpCalls calls = squadronsUpCalls();
    calls.fireWeaponsAtTarget = [](Ship&, const WeaponTargetInfo& info, const Selection&) {
      ++Log().locks;
      Log().lastTarget = info.m_sobID.getID();
    };
    calls.flushWeaponTargets = [](Ship&) { ++Log().flushes; };
    calls.makeFormationAttack = &FormationAttackCommand::make;
    AttackStyle::fillUpCalls(calls);
    setSquadronsUpCalls(calls);
    ShipsUpCalls ships = shipsUpCalls();
    ships.removeWeapons = &shipRemoveWeapons;
    setShipsUpCalls(ships);
    DefineShip("Wing", "s.SquadronSize = 3\ns.controllerType = 'Ship'\ns.mainEngineMaxSpeed = 300\n"
                       "s.maxhealth = 100\ns.goalReachEpsilon = 40\ns.aggressiveFormation = 'delta'\n"
                       "s.defensiveFormation = 'delta'\ns.passiveFormation = 'delta'");
    DefineShip("Hulk", "s.maxhealth = 1000\ns.SquadronSize = 1\ns.mainEngineMaxSpeed = 100");
    for (const char* name : {"Wing", "Hulk"}) {
      ShipStatic* type = Type(name);
      ASSERT_NE(type, nullptr);
      type->m_attackFamily = 0;
      type->m_localBox = Collision::OBB({-20.0f, -20.0f, -20.0f}, {20.0f, 20.0f, 20.0f});
    }
    gun = std::make_unique<WeaponStatic>("StyleGun");
    gun->weaponFireName = "Shell";
    gun->activation = WA_Normal;
    gun->fireParameters.weaponFireRange = 1000.0f;
    mount = std::make_unique<WeaponClassSpecificInfo>("StyleGun", "Mount", "Fire");
  }
  void TearDown() override {
    Base::TearDown();
    if (m_ownStreams) shutdownAllRandomStreams();
    setSquadronsUpCalls({});
    for (const char* name : {"JustShootAttackStyle", "MoveToTargetAndShootAttackStyle", "DogFightAttackStyle",
                             "CircleStrafeAttackStyle", "FlyRoundAttackStyle", "FaceTargetAttackStyle",
                             "KamikazeAttackStyle", "AttackRunAttackStyle", "FormationAttackCommand"})
      SaveObjectRegistryInstall(name, nullptr);
  }

  /// Gives the wing's type an attack record whose every family uses the style with data.
  void UseStyle(int32_t type, const std::shared_ptr<AttackStyleStatic>& data) {
    auto info = std::make_unique<AttackCommandStaticInfo>(1u);
    info->m_defaultAttackStyle = type;
    info->m_familyStyles.assign(1, type);
    SetStyleData(*info, data);
    Type("Wing")->m_config.commandStaticInfo[COMMAND_Attack] = std::move(info);
  }
  static void SetStyleData(AttackCommandStaticInfo& info, const std::shared_ptr<AttackStyleStatic>& data) {
    info.m_familyStatics.assign(1, data);
    if (data != nullptr) info.m_loadedStatics.push_back(data);
  }
  /// The wing's type's attack record.
  AttackCommandStaticInfo& AttackInfo() {
    return dynamic_cast<AttackCommandStaticInfo&>(*Type("Wing")->m_config.commandStaticInfo[COMMAND_Attack]);
  }

  /// The wing at the origin heading +Z, awake, each ship with a gun when armed, under a
  /// script's attack order (which sees every target).
  Squadron* Wing(bool armed = true) {
    Squadron* squadron = NewSquadron("Wing");
    squadron->addCommand(new squadtest::TestCommand(squadron, COMMAND_Attack, Command::CO_Script, probe, "attack"));
    squadron->ReformFormation(squadron->getFirstShip());
    squadron->rouse();
    for (Sob* sob : squadron->getShips()) {
      if (!armed) break;
      Ship* ship = sob->getShipPtr();
      Weapon* weapon = gun->CreateAndBindWeapon(ship, static_cast<int32_t>(ship->m_weapons.size()));
      ship->m_weapons.push_back(weapon);
      weapon->bindData(gun.get(), mount.get());
    }
    return squadron;
  }
  /// A ship of the second player at the position.
  Ship& Hulk(const vector3& at) {
    Ship& ship = WorldShip("Hulk", PlayerAt(1));
    ship.setPosition(at);
    ship.changedPosition();
    return ship;
  }
  static void Step(Squadron* squadron) {
    PhysicsEngine::i().solve(0.1f);
    universe->incrementFrameCount();
    squadron->update(0.1f);
  }
  /// The attack-style stream's state words.
  static std::vector<uint32_t> StyleStream() {
    std::vector<uint32_t> w(5);
    randomStreams->m_randyAttackStyle.parametersGet(w[0], w[1], w[2], w[3], w[4]);
    return w;
  }

  std::unique_ptr<WeaponStatic> gun;
  std::unique_ptr<WeaponClassSpecificInfo> mount;
  bool m_ownStreams = false;
};
using StyleWorld = StyleFixture<squadtest::FlyingSquadronTest>;
using StyleSaveWorld = StyleFixture<squadtest::SquadronTest>;

}  // namespace styletest
