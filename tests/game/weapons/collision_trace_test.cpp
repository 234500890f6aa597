// Trace fixture "collisions": 60 ships of every collision class in the world's own steps, with
// its collision pass answered by the collision response: fighters ramming an enemy carrier,
// fighters docking with their own carrier, and fighters and frigates of both players flying
// through each other past unmovable pillars, their goals swapping sides every 150 steps, for
// 600 steps of the ships' own controllers.

#include <gtest/gtest.h>

#include <vector>

#include "game/players/gamerandom.h"
#include "game/ships/shipcontroller.h"
#include "game/squadrons/formationtargetinfo.h"
#include "game/world/worldmodules.h"
#include "support/dettrace.h"
#include "tests/game/weapons/collision_fixture.h"

namespace squadtest {
namespace collisiontest {
namespace {

// Four legs of 150 steps for the crossing ships, and thirty new goals for the rammers and dockers.
constexpr int kSteps = 600;

class CollisionTrace : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    ASSERT_TRUE(initAllRandomStreams());
    ShipController::install();
    Ship::setControllerForTests(nullptr);  // the ships' own controllers
    // Starts from the table that CollisionTest has already filled, so the collision response stays
    // in any entry the world modules do not set.
    WorldUpCalls world = worldUpCalls();
    worldModulesFillUpCalls(world);
    setWorldUpCalls(world);
    const char* flight =
        "s.controllerType = 'Ship'\ns.thrusterMaxSpeed = 80\ns.thrusterAccelTime = 1\ns.thrusterBrakeTime = 0.6\n"
        "s.rotationAccelTime = 0.5\ns.rotationBrakeTime = 0.3\ns.mainEngineAccelTime = 1\n"
        "s.mainEngineBrakeTime = 0.6\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
        "s.passiveFormation = 'delta'\ns.AttackFamily = 'Fighter'\n";
    // The shared flight text sets no family, squadron size, mass or health, so each type must give
    // its own in extra.
    const auto define = [&](const char* name, const char* extra) {
      std::string body = flight;
      body.append(extra);
      DefineShip(name, body);
    };
    define("Wasp", "s.CollisionFamily = 'Small'\ns.SquadronSize = 5\ns.mass = 4\ns.maxhealth = 200\n"
                   "s.mainEngineMaxSpeed = 300\ns.rotationMaxSpeed = 120\ns.formationSpacing = 30\n"
                   "s.collisionMultiplier = 2\naddAbility(s, 'CanAttack', 1, 1, 1, 0, 0.35, 1, 'Fighter', 'Straight')\n");
    define("Cutter", "s.CollisionFamily = 'Medium'\ns.SquadronSize = 5\ns.mass = 300\ns.maxhealth = 2000\n"
                     "s.mainEngineMaxSpeed = 150\ns.rotationMaxSpeed = 60\ns.formationSpacing = 80\n");
    // By the ramming rule a full-health carrier deals 50000 * 0.02 = 1000 to a Wasp of 200 health,
    // so a rammer dies on its first hit. The Wasp deals only 200 * 0.02 * 2 = 8 back.
    define("Carrier", "s.CollisionFamily = 'Big'\ns.SquadronSize = 1\ns.mass = 3000\ns.maxhealth = 50000\n"
                      "s.mainEngineMaxSpeed = 40\ns.rotationMaxSpeed = 20\n");
    define("Pillar", "s.CollisionFamily = 'Unmoveable'\ns.SquadronSize = 1\ns.mass = 10000\ns.maxhealth = 90000\n"
                     "s.mainEngineMaxSpeed = 0\ns.rotationMaxSpeed = 0\n");
    for (const char* name : {"Wasp", "Cutter", "Carrier", "Pillar"}) ASSERT_NE(Type(name), nullptr) << name;
    Type("Carrier")->m_localBox = Collision::OBB(vector3(-120, -60, -300), vector3(120, 60, 300));
    Type("Pillar")->m_localBox = Collision::OBB(vector3(-60, -200, -60), vector3(60, 200, 60));
    Type("Cutter")->m_localBox = Collision::OBB(vector3(-25, -15, -50), vector3(25, 15, 50));
    Type("Wasp")->m_localBox = Collision::OBB(vector3(-6, -3, -8), vector3(6, 3, 8));
  }
  void TearDown() override {
    // The random streams go last, so they still exist while the base fixture takes the world down.
    CollisionTest::TearDown();
    shutdownAllRandomStreams();
  }

  /// A new awake squadron of the type for the player, its ships moved by offset.
  static Squadron* Group(const char* type, int player, const vector3& offset) {
    Squadron* squadron = NewSquadron(type, player);
    // Adding one offset to each ship keeps the squadron's own spacing. The formation is reformed
    // afterwards, so it works from the moved positions.
    for (Sob* ship : squadron->getShips()) ship->setPosition(ship->getPosition() + offset);
    squadron->ReformFormation(squadron->getFirstShip());
    squadron->rouse();
    return squadron;
  }
};

TEST_F(CollisionTrace, ShipsRamDockAndFlyThroughEachOther) {
  s_shipsCanAttack = true;
  std::vector<Squadron*> all;
  // The enemy carrier the rammers fly into, and the carrier the dockers fly to.
  Squadron* target = Group("Carrier", 1, {0, 0, 600});
  Squadron* home = Group("Carrier", 1, {0, 0, -600});
  all.push_back(target);
  all.push_back(home);
  // The first two belong to player 0 and the last two to player 1. Those last two have offsets 600
  // apart, the length of a carrier's box, so they stand end to end.
  for (float z : {-1200.0f, 0.0f, 1200.0f, 1800.0f}) all.push_back(Group("Carrier", z < 1000.0f ? 0 : 1, {1500, 300, z}));
  std::vector<Squadron*> rammers, dockers, crossers;
  for (int i = 0; i < 2; ++i) rammers.push_back(Group("Wasp", 0, {-1500, 40.0f * i, 600.0f + 80.0f * i}));
  for (int i = 0; i < 2; ++i) dockers.push_back(Group("Wasp", 1, {1500, -40.0f * i, -600.0f - 80.0f * i}));
  for (int i = 0; i < 2; ++i) crossers.push_back(Group("Wasp", i, {i == 0 ? -1800.0f : 1800.0f, 0, 0}));
  // Even entries of crossers start on the left for player 0 and odd ones on the right for player
  // 1. The two Wasp squadrons pushed before these keep that parity, and the goals in the step loop
  // rely on it.
  for (int i = 0; i < 4; ++i) crossers.push_back(Group("Cutter", i % 2, {i % 2 == 0 ? -1800.0f : 1800.0f, 20.0f * i, 60.0f * i - 90.0f}));
  for (float x : {-600.0f, -200.0f, 200.0f, 600.0f}) all.push_back(Group("Pillar", 0, {x, 0, 30}));
  for (auto* list : {&rammers, &dockers, &crossers}) all.insert(all.end(), list->begin(), list->end());
  size_t ships = 0;
  for (Squadron* s : all) ships += s->getShipCount();
  // Six carriers, four pillars, and ten squadrons of five: two rammers, two dockers and six
  // crossers. 6 + 4 + 50 = 60.
  ASSERT_EQ(ships, 60u);

  Ship* carrier = target->getFirstShip();
  Selection targets(UntrackedMask);
  targets.push_back(carrier);
  for (Squadron* s : rammers) {
    s->orderAttackCommand(targets, 0, Command::CO_Player, false, false, vector3::zero);
    auto* attack = dynamic_cast<AttackCommand*>(s->getActiveCommand());
    ASSERT_NE(attack, nullptr);
    // Ramming is set on the attack command itself, so the order must already have made it the
    // active one; the cast above checks that.
    attack->kamikaze();
    ASSERT_TRUE(attack->isKamikaze());
  }
  // The dock command is a HeldCommand whose update does nothing. It only marks both squadrons as
  // bound for one carrier, so their ships pass through each other; the goals set in the loop do
  // the flying.
  for (Squadron* s : dockers) s->getMainFormation()->Dock(home->getFirstShip(), 0);

  // Squadrons whose ships all die are deleted by the world: they are found again by id.
  const auto ids = [](const std::vector<Squadron*>& list) {
    std::vector<uint32_t> out;
    for (Squadron* s : list) out.push_back(s->getID());
    return out;
  };
  const std::vector<uint32_t> rammerIds = ids(rammers), dockerIds = ids(dockers), crosserIds = ids(crossers);
  const SobID carrierId = carrier->getSobID(), homeId = home->getFirstShip()->getSobID();

  vr2test::DetTrace trace("collisions", "3666d25c1ab1688bb136122442a975f4");
  int damaged = 0, steeringOff = 0;
  for (int step = 0; step < kSteps; ++step) {
    const auto flyTo = [](uint32_t id, const vector3& at) {
      // A squadron that has died out is no longer found under its id and is skipped, so later
      // steps can go on using the full id lists.
      if (Squadron* s = universe->findSquadron(id))
        for (Formation* f : s->getFormations()) {
          FormationTargetInfo goal;
          DynamicPoint point;
          point.UseVector(at);
          goal.setDynamicPoint(point);
          goal.setDoPathFinding(false);
          f->flyTo(goal);
        }
    };
    // The goal is a fixed point, not the ship, so it is set again every 20 steps to follow a
    // carrier that has moved. Once the carrier is dead its group keeps the last goal.
    if (step % 20 == 0) {
      if (Sob* c = carrierId.getAliveSobPtr())
        for (uint32_t id : rammerIds) flyTo(id, c->getPosition());
      if (Sob* h = homeId.getAliveSobPtr())
        for (uint32_t id : dockerIds) flyTo(id, h->getPosition());
    }
    if (step % 150 == 0) {
      // Steps 0 to 149 give 1, 150 to 299 give -1, and so on, so each group first flies to the
      // side opposite its start and then back.
      const float side = (step / 150) % 2 == 0 ? 1.0f : -1.0f;
      for (size_t i = 0; i < crosserIds.size(); ++i) {
        const float x = (i % 2 == 0 ? 1800.0f : -1800.0f) * side;
        // The six lanes run from z -100 to 100, 40 apart. The pillars are 120 deep and offset to z
        // 30, so the middle lanes lead into them and the outer ones pass beside them.
        flyTo(crosserIds[i], {x, 10.0f * static_cast<float>(i), 40.0f * static_cast<float>(i) - 100.0f});
      }
    }
    universe->simulate();
    trace.Step(static_cast<uint32_t>(step));
    const Selection& live = universe->getAwakeSobsOfType(SobType::Ship);
    // The count goes in before the ships, so a step in which a ship is lost differs from the start
    // of its record. The ships follow in the world's own list order, which is therefore part of
    // the trace.
    trace.Add(static_cast<uint32_t>(live.size()));
    for (Sob* sob : live) {
      Ship& ship = *sob->getShipPtr();
      trace.Add(ship.getPosition());
      trace.Add(ship.getVelocity());
      trace.Add(ship.getCurrentHealth());
      // This and the next counter add one per ship and step, so a single ship damaged early can
      // count hundreds of times.
      if (ship.getCurrentHealth() < ship.getMaxHealth()) ++damaged;
      if (ship.m_disabledSteeringTime > 0.0f) ++steeringOff;
    }
  }
  // Both checks guard against a trace that repeats perfectly but in which no ship was ever hurt or
  // lost its steering.
  EXPECT_GT(damaged, 0);
  EXPECT_GT(steeringOff, 0);
}

}  // namespace
}  // namespace collisiontest
}  // namespace squadtest
