#pragma once
// A game with squadrons: the ship tests' world and ship types, two players made by the
// players' layer, the squadrons' hooks and object factory installed, and a recording
// test command and event listener.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/defs/familylistmgr.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/playersmodules.h"
#include "game/players/upcalls.h"
#include "game/ships/advrigidbodycontroller.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/command.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/formationpathfind.h"
#include "game/squadrons/formationpattern.h"
#include "game/squadrons/sobfactory.h"
#include "game/squadrons/squadron.h"
#include "game/squadrons/squadronlist.h"
#include "game/squadrons/upcalls.h"
#include "game/players/gamerandom.h"
#include "game/world/dynamicpoint.h"
#include "game/world/upcalls.h"
#include "game/world/physics/rigidbody.h"
#include "tests/game/ships/ship_fixture.h"
#include "tests/game/squadrons/quiet_idle.h"

namespace squadtest {

/// What the test commands of one test did, by their names.
struct Probe {
  std::vector<std::string> deleted;
  std::vector<std::string> cleaned;
  /// The world's step counts at which a command's destination was read.
  std::vector<uint32_t> destinationReads;
};

/// A command of any kind that records its clean-up and deletion.
class TestCommand : public Command {
 public:
  TestCommand(Squadron* squadron, CommandType type, CommandOrigin origin, Probe& probe, std::string name)
      : Command(squadron, origin), m_type(type), m_probe(probe), m_name(std::move(name)) {}
  ~TestCommand() override { m_probe.deleted.push_back(m_name); }
  void cleanUpCommand() override { m_probe.cleaned.push_back(m_name); }
  bool update(float) override { return running; }
  bool canBeInterrupted(CommandType, Command*) override { return interruptible; }
  CommandType getCommandType() const override { return m_type; }
  const char* getName() const override { return "COMMAND_Test"; }
  const vector3& getDestinationDtrm() const override {
    m_probe.destinationReads.push_back(universe->getFrameCount());
    return vector3::zero;
  }
  const std::string& name() const { return m_name; }

  bool interruptible = true;
  bool running = true;

 private:
  CommandType m_type;
  Probe& m_probe;
  std::string m_name;
};

/// Records the type of every published event.
class EventLog : public GameEventSys::Listener {
 public:
  EventLog() { GameEventSys::Instance()->RegisterClient(this); }
  ~EventLog() { GameEventSys::Instance()->UnregisterClient(this); }
  void OnEvent(const GameEventSys::Event& event) override { types.push_back(event.m_type); }
  int count(int32_t type) const {
    int n = 0;
    for (int32_t t : types) n += t == type ? 1 : 0;
    return n;
  }
  std::vector<int32_t> types;
};

/// The command type of each command-given and cancelled event, and the kind of each combat event.
class CommandEvents : public GameEventSys::Listener {
 public:
  CommandEvents() { GameEventSys::Instance()->RegisterClient(this); }
  ~CommandEvents() { GameEventSys::Instance()->UnregisterClient(this); }
  void OnEvent(const GameEventSys::Event& event) override {
    if (event.m_type == GE_CommandGiven)
      given.push_back(static_cast<const GameEvent_CommandGiven&>(event).m_commandType);
    if (event.m_type == GE_CommandCancelled)
      cancelled.push_back(static_cast<const GameEvent_CommandCancelled&>(event).m_commandType);
    if (event.m_type == GE_Combat) combat.push_back(static_cast<const GameEvent_Combat&>(event).m_kind);
  }
  std::vector<int32_t> given, cancelled, combat;
};

class SquadronTest : public shiptest::ShipSaveGame {
 protected:
  std::string tuning() const override {
    return "Formation = { VelocityMultiplier = 0.5, TurnVelocityMultiplier = 0.7 }\n"
           "BuildData = { retireRefundRatio = 0.5 }\n";
  }

  /// The number of players of the world, all of one team.
  virtual size_t worldPlayers() const { return 2; }
  /// The race of each player of the world (the race table's index).
  virtual int worldRace(size_t /*player*/) const { return 0; }

  void SetUp() override {
    ShipSaveGame::SetUp();
    m_dir.write("scripts/formations/delta.lua",
                "formationSlot({0, 0, 0}, {0, 0, 1}, {0, 1, 0})\n"
                "formationSlot({-1, 0, -1}, {0, 0, 1}, {0, 1, 0})\n"
                "formationSlot({1, 0, -1}, {0, 0, 1}, {0, 1, 0})\n");
    // The application's start-up rows are not part of these tests: only the hooks and factories.
    Formation::install();
    {
      WorldUpCalls world = worldUpCalls();
      Formation::fillUpCalls(world);
      setWorldUpCalls(world);
    }
    SobFactory::install();
    SaveObjectRegistryInstall("Squadron", Squadron::saveGameConstructSquadron);
    Squadron::setIdleMakerForTests(&QuietIdleCommand::make);
    SaveObjectRegistryInstall("IdleCommand", &QuietIdleCommand::construct);
    // Loaded players belong to the world, as the game's own factory makes them.
    SaveObjectRegistryInstall("Player", Player::saveGameConstructPlayer);
    WorldUpCalls world = worldUpCalls();
    playersFillUpCalls(world);
    SobFactory::fillUpCalls(world);
    ShipsUpCalls ships;
    PlayersUpCalls players;
    Squadron::fillUpCalls(world, ships, players);
    setWorldUpCalls(world);
    setPlayersUpCalls(players);
    std::vector<Universe::SlotInfo> slots(worldPlayers());
    for (size_t p = 0; p < slots.size(); ++p) slots[p].race = worldRace(p);
    ASSERT_TRUE(universe->allocateAndAddPlayers(slots));
    // The orders the squadrons' builders ask about, as the ships answer them in a game.
    s_shipsCanAttack = false;
    ships.orderRule = [](int32_t order) {
      switch (order) {
        case 1:   // move
        case 26:  // move to an object
          return Ship::OrderRule{Ship::OrderRule::ByAbility, AB_Move};
        case 2:  // attack: the ships' weapons are not part of these tests
          return Ship::OrderRule{s_shipsCanAttack ? Ship::OrderRule::Always : Ship::OrderRule::Never, 0};
        case 6:  // idle
          return Ship::OrderRule{Ship::OrderRule::Always, 0};
        default:
          return Ship::OrderRule{};
      }
    };
    setShipsUpCalls(ships);
  }

  void TearDown() override {
    ShipSaveGame::TearDown();
    SobFactory::shutdown();
    Squadron::setIdleMakerForTests(nullptr);
    setSquadronsUpCalls({});
    setWorldUpCalls({});
    setPlayersUpCalls({});
    setShipsUpCalls({});
    SaveObjectRegistryInstall("Squadron", nullptr);
    SaveObjectRegistryInstall("IdleCommand", nullptr);
    SaveObjectRegistryInstall("Formation", nullptr);
    SaveObjectRegistryInstall("FormationController", nullptr);
    FormationPatternManager::getInstance()->resetPatterns();
  }

  /// A ship type of the squadron size, build cost and formations given.
  void DefineFighter(const std::string& name, int size = 5, int cost = 100) {
    DefineShip(name, "s.SquadronSize = " + std::to_string(size) + "\ns.buildCost = " + std::to_string(cost) +
                         "\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                         "s.passiveFormation = 'delta'");
  }
  static Squadron* NewSquadron(const char* type, int player = 0, uint32_t count = 0, const char* name = "wing") {
    return SobFactory::instance()->createSquadron(name, type, player, count);
  }
  static Player* PlayerAt(int index) { return universe->getPlayer(index); }

  Probe probe;
  /// Whether every ship can carry out attack orders.
  static inline bool s_shipsCanAttack = false;
};

// Flies its body toward the last point its formation handed the ship.
class SlotController : public AdvRigidBodyController {
 public:
  vector3 goal;

 protected:
  void doBehaviour(float) override {
    const vector3 toGoal = goal - m_rigidBody->getCurrentState().position;
    const vector3 local{dot(orientation().GetRow(0), toGoal), dot(orientation().GetRow(1), toGoal),
                        dot(orientation().GetRow(2), toGoal)};
    m_wishForwardBackwardSpeed = local.z * 0.5f;
    m_wishLeftRightSpeed = local.x * 0.5f;
    m_wishUpDownSpeed = local.y * 0.5f;
    m_wishRotationSpeed[0] = -local.y * 0.01f;
    m_wishRotationSpeed[1] = local.x * 0.01f;
  }
};

/// Squadrons whose ships fly: each ship's flight controller steers it to the last point its
/// formation handed it.
class FlyingSquadronTest : public SquadronTest {
 protected:
  /// Defines name, a type of three that steers well enough to follow a planned path, with the
  /// script lines extra; its formations plan round every obstacle of the one avoidance family
  /// this adds. TearDown of the test shuts the avoidance boxes and family lists down.
  void DefinePathFindingShip(const std::string& name, const std::string& extra = "") {
    FamilyListMgr::instance()->avoidanceFamily().AddFamily("Fighter").numParam = 1;
    FormationPathFinder::s_avoidanceBoxPriority = 0;
    DefineShip(name, "s.SquadronSize = 3\ns.controllerType = 'Ship'\ns.mainEngineMaxSpeed = 400\n"
                     "s.thrusterMaxSpeed = 60\ns.rotationMaxSpeed = 60\ns.formationSpacing = 40\n"
                     "s.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                     "s.passiveFormation = 'delta'\n" + extra);
    ASSERT_NE(Type(name), nullptr);
    Type(name)->m_minimalFamilyToFindPathAround = 0;
  }
  void SetUp() override {
    SquadronTest::SetUp();
    ASSERT_TRUE(initAllRandomStreams());
    static const Ship::ControllerForTests slotControllers{&MakeSlotController, [](Ship&) {}, [](Ship&, float) {}};
    Ship::setControllerForTests(&slotControllers);
    static const Formation::SteeringForTests steering{&FlyToSlot, [](Ship&, uint32_t, float) {}};
    Formation::setSteeringForTests(&steering);
  }
  static AdvRigidBodyController* MakeSlotController(Ship& ship, Ship::ControllerKind) {
    auto* controller = new SlotController;
    controller->m_mainEngineMaxSpeed = ship.getMainEngineMaxSpeed();
    controller->m_mainEngineAccel = 40.0f;
    controller->m_mainEngineBrake = 60.0f;
    controller->m_thrusterMaxSpeed = 60.0f;
    controller->m_thrusterAccel = 30.0f;
    controller->m_thrusterBrake = 40.0f;
    controller->m_rotationMaxSpeed = 0.2f;
    controller->m_rotationAccel = 0.1f;
    controller->m_rotationBrake = 0.1f;
    return controller;
  }
  /// Hands the ship's slot controller the point its formation gives it.
  static void FlyToSlot(Ship& ship, const DynamicPoint& point, float) {
    if (auto* controller = dynamic_cast<SlotController*>(ship.getShipController())) controller->goal = point.getPosition();
  }
  void TearDown() override {
    Formation::setSteeringForTests(nullptr);
    SquadronTest::TearDown();
    shutdownAllRandomStreams();
  }
};

}  // namespace squadtest
