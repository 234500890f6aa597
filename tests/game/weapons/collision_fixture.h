/*
 * Builds the small world the collision tests run in, on top of SquadronTest. SetUp writes the
 * family and style scripts, installs the attack command and replaces entries in the squadron,
 * world and ship call tables. Only then does it define five types of one ship each, which name
 * those families. The replaced calls hand out HeldCommand and StyleRecord objects, and tests call
 * Place for a ship with a chosen position, axes and velocity.
 */
#pragma once
// A small game of squadrons of two enemy players for the collision response: collision
// families with their classes, ship types of each class, stand-ins for the formations' attack,
// dock and launch commands, and the response installed as the world's.

#include <memory>
#include <string>

#include "game/commands/attackcommand.h"
#include "game/defs/familylistmgr.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationcommand.h"
#include "game/squadrons/upcalls.h"
#include "game/weapons/collision/collisionresponse.h"
#include "game/world/physics/rigidbody.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace collisiontest {

// A formation command that only holds its kind and the object it flies to.
class HeldCommand : public FormationCommand {
 public:
  HeldCommand(Formation* formation, FormationCommandType type, Sob* object)
      : FormationCommand(formation), m_type(type), m_object(object) {}
  bool update(float) override { return false; }
  FormationCommandType getType() const override { return m_type; }
  // This and the next getter give the same held object, by which two formations can be matched:
  // both docking with one carrier pass through each other. For an attack it is null.
  Sob* getSobToNotAvoid() const override { return m_object; }
  Sob* getSobToNotCollideWith() const override { return m_object; }

 private:
  FormationCommandType m_type;
  Sob* m_object;
};

struct StyleRecord {
  int32_t how = 0;
};

inline int32_t LoadStyle(const char*, const char*, int32_t, std::shared_ptr<AttackStyleStatic>& out) {
  auto owner = std::make_shared<StyleRecord>();
  // The aliasing constructor shares the StyleRecord's control block, so the last release deletes a
  // StyleRecord, although the pointer has the other type. Callers may hold and pass it, but there
  // are no AttackStyleStatic fields behind it.
  out = std::shared_ptr<AttackStyleStatic>(owner, reinterpret_cast<AttackStyleStatic*>(owner.get()));
  return 1;
}

class CollisionTest : public SquadronTest {
 protected:
  std::string tuning() const override {
    std::string text = SquadronTest::tuning();
    // Health times multiplier gives the damage dealt to the other ship. When enemies touch, a Hull
    // of 1000 health costs a Barge 1000 * 0.01 = 10, and a Barge of 600 costs the Hull 6.
    text.append("CollisionInfo = { kamikazeDamageMultiplier = 0.02, normalCollisionDamageMultiplier = 0.01 }\n"
                "ShipController = { glancingBounceFactor = 0.5 }\n");
    return text;
  }

  void SetUp() override {
    SquadronTest::SetUp();
    m_dir.write("scripts/FamilyList.lua",
                "attackFamily = { { name = 'Fighter', numParam = 1 } }\n"
                "collisionFamily = { { name = 'Small', numParam = 0 }, { name = 'Medium', numParam = 1 },\n"
                "  { name = 'Big', numParam = 2 }, { name = 'Unmoveable', numParam = 3 } }\n");
    FamilyListMgr::shutdown();
    m_dir.write("scripts/attack/Straight.lua", "-- a style\n");
    ASSERT_TRUE(AttackCommand::install());
    // The table is copied, changed and set back, so entries not assigned here keep what
    // SquadronTest gave them.
    SquadronsUpCalls calls = squadronsUpCalls();
    calls.makeFormationAttack = [](Formation& formation, const Selection&) -> FormationCommand* {
      return new HeldCommand(&formation, FC_Attack, nullptr);
    };
    calls.makeFormationDock = [](Formation& formation, Ship* carrier, uint32_t) -> FormationCommand* {
      return new HeldCommand(&formation, FC_Dock, carrier);
    };
    calls.makeFormationLaunch = [](Formation& formation, Ship* carrier, uint32_t) -> FormationCommand* {
      return new HeldCommand(&formation, FC_Launch, carrier);
    };
    calls.maxActiveWeaponRange = [](const Ship&) { return 1000.0f; };
    calls.loadAttackStyle = &LoadStyle;
    calls.howToBreakFormation = [](const AttackStyleStatic&) { return 0; };
    setSquadronsUpCalls(calls);
    WorldUpCalls world = worldUpCalls();
    collisionResponseFillUpCalls(world);
    setWorldUpCalls(world);
    ShipsUpCalls ships = shipsUpCalls();
    AttackCommandStaticInfo::fillUpCalls(ships);
    setShipsUpCalls(ships);
    // With both masks empty, ships of players 0 and 1 damage each other, while two ships of one
    // player are only pushed.
    PlayerAt(0)->setAllies(0);
    PlayerAt(1)->setAllies(0);

    const auto define = [this](const char* name, const char* family, const char* extra) {
      std::string body =
          "s.SquadronSize = 1\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
          "s.passiveFormation = 'delta'\ns.AttackFamily = 'Fighter'\ns.CollisionFamily = '";
      body.append(family).append("'\n").append(extra);
      DefineShip(name, body);
    };
    define("Dart", "Small", "s.mass = 4\ns.maxhealth = 100\ns.collisionMultiplier = 3\n"
                            "addAbility(s, 'CanAttack', 1, 1, 1, 0, 0.35, 1, 'Fighter', 'Straight')\n");
    // Three times the Dart's mass: a Dart closing sideways at 5 leaves at -2.5 and the Skiff at
    // 2.5, so momentum stays 4 * 5 = 20.
    define("Skiff", "Small", "s.mass = 12\ns.maxhealth = 50\n");
    define("Hull", "Big", "s.mass = 400\ns.maxhealth = 1000\n");
    define("Barge", "Big", "s.mass = 100\ns.maxhealth = 600\n");
    define("Rock", "Unmoveable", "s.mass = 1000\ns.maxhealth = 500\n");
    for (const char* name : {"Dart", "Skiff", "Hull", "Barge", "Rock"}) ASSERT_NE(Type(name), nullptr) << name << solLoadFailure();
    // A hull box 200 wide, 100 high and 400 long about the body's origin.
    Type("Hull")->m_localBox = Collision::OBB(vector3(-100, -50, -200), vector3(100, 50, 200));
  }

  void TearDown() override {
    SaveObjectRegistryInstall("AttackCommand", nullptr);
    SquadronTest::TearDown();
  }

  /// The one ship of a new awake squadron of the type for the player, placed and moving.
  static Ship* Place(const char* type, int player, const vector3& at, const vector3& velocity,
                     const matrix3& axes = matrix3::ident) {
    Squadron* squadron = NewSquadron(type, player);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and null returned.
    EXPECT_NE(squadron, nullptr) << type;
    if (squadron == nullptr) return nullptr;
    squadron->ReformFormation(squadron->getFirstShip());
    squadron->rouse();
    Ship* ship = squadron->getFirstShip();
    // Placed after the formation is reformed and the squadron roused, so the caller's position,
    // axes and velocity are the last ones set.
    ship->setTransform(at, axes);
    ship->setVelocity(velocity);
    ship->changedPosition();
    return ship;
  }
};

}  // namespace collisiontest
}  // namespace squadtest
