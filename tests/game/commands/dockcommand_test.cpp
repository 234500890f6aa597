// Where a squadron can and should dock, and what the dock command answers about its carrier:
// candidate carriers by path kind, race and alliance, the order among them, the meeting point
// with a moving carrier, merging a repeated order and the carrier's collision exemptions.

#include "game/commands/dockcommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/commands/formationdockcommand.h"
#include "game/commands/guardcommand.h"
#include "game/ships/dockpath.h"
#include "game/ships/shiphold.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/formationpathfind.h"
#include "game/squadrons/squadronhold.h"
#include "game/squadrons/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/sob/latchmanager.h"
#include "game/world/sob/madstate.h"
#include "game/world/sob/sobwithmeshstatic.h"
#include "tests/game/commands/squadroncommand_fixture.h"
#include "support/report_capture.h"

namespace squadtest {
namespace {

constexpr int32_t kFighters = 0;

std::unique_ptr<DockPathStatic> PathRecord(bool latch, PathType type = PT_Dock) {
  std::string error;
  auto path = DockPathStatic::create(type, latch, "", false, nullptr, error);
  path->m_dockFamilies = {kFighters};
  path->m_points.push_back(DockPathPointStatic::create(vector3(0, 0, -200), matrix3::ident, false, 10, 0, false, false));
  path->m_points.push_back(DockPathPointStatic::create(vector3(0, 0, -50), matrix3::ident, false, 10, 0, false, false));
  return path;
}

class DockCommandTest : public SquadronCommandTest {
 protected:
  // Orders the squadron to dock with the carrier and runs the command's first step; null when
  // the order made no dock command.
  static DockCommand* OrderDock(Squadron* squad, Ship* carrier) {
    if (!squad->orderDockCommand(carrier->getSobID(), 0, Command::CO_Game, false)) return nullptr;
    auto* dock = dynamic_cast<DockCommand*>(squad->getActiveCommand());
    if (dock != nullptr) {
      EXPECT_TRUE(dock->update(0.1f));
    }
    return dock;
  }
  // Brings the carrier to the docking squadron and runs the dock command's next step.
  static void ArriveAt(Ship* carrier, Squadron* squad, DockCommand* dock) {
    carrier->setPosition(squad->getFirstShip()->getPosition() + vector3(0, 0, 1));
    EXPECT_TRUE(dock->update(0.1f));
  }
  void SetUp() override {
    SquadronCommandTest::SetUp();
    ASSERT_TRUE(ShipHold::install());
    ASSERT_TRUE(DockCommand::install());
    // The holds find squadrons and their dock commands; every ship may be ordered to dock.
    ShipsUpCalls ships = shipsUpCalls();
    squadronHoldFillUpCalls(ships);
    ships.orderRule = [](int32_t order) {
      switch (order) {
        case 1:   // move
        case 4:   // dock
        case 6:   // idle
        case 26:  // move to an object
          return Ship::OrderRule{Ship::OrderRule::Always, 0};
        default:
          return Ship::OrderRule{};
      }
    };
    setShipsUpCalls(ships);
    // Race comes from the first four letters of a type's name.
    for (const char* name : {"TarnCarrier", "TarnLatcher", "VeliCarrier"}) {
      DefineShip(name, "s.SquadronSize = 1\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                       "s.passiveFormation = 'delta'\naddAbility(s, 'MoveCommand', 1, 0)");
      ShipStatic* type = Type(name);
      ASSERT_NE(type, nullptr) << name;
      auto hold = std::make_unique<ShipHoldStatic>();
      hold->m_dockPathStatics.push_back(PathRecord(std::string(name) == "TarnLatcher"));
      type->m_config.setShipHoldStatic(std::move(hold));
      type->m_config.initialAbilities[AB_AcceptDocking] = true;
    }
    DefineShip("TarnFighter", "s.SquadronSize = 3\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                              "s.passiveFormation = 'delta'\naddAbility(s, 'MoveCommand', 1, 0)");
    ASSERT_NE(Type("TarnFighter"), nullptr);
    Type("TarnFighter")->m_dockFamily = kFighters;
  }
  void TearDown() override {
    SaveObjectRegistryInstall("DockCommand", nullptr);
    ShipHold::uninstall();
    SquadronCommandTest::TearDown();
  }
  Ship* Carrier(const char* type, const vector3& at, int player = 0) {
    Ship* carrier = Squad(type, player)->getFirstShip();
    carrier->setPosition(at);
    return carrier;
  }
  // A carrier of the type whose paths are its one dock path and a way out, 3,000 ahead.
  Ship* CarrierWithWayOut(const char* type, bool latchedWayOut) {
    auto& paths = Type(type)->m_config.shipHoldStatic->m_dockPathStatics;
    paths.resize(1);
    paths.push_back(PathRecord(latchedWayOut, PT_Launch));
    return Carrier(type, vector3(0, 0, 3000));
  }
};

TEST_F(DockCommandTest, CarriersReceiveByPathKindAndRace) {
  Ship* fighter = Squad("TarnFighter")->getFirstShip();
  Ship* inside = Carrier("TarnCarrier", vector3(0, 0, 1000));
  Ship* latcher = Carrier("TarnLatcher", vector3(0, 0, 2000));
  struct Case {
    DockCommand::DockQueryOption option;
    bool inside;
    bool latch;
  } cases[] = {{DockCommand::AnyPath, true, true},          {DockCommand::InsidePath, true, false},
               {DockCommand::InsidePathOnly, true, false},  {DockCommand::LatchPathOnly, false, true},
               {DockCommand::LatchPath, false, true},       {static_cast<DockCommand::DockQueryOption>(9), true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(DockCommand::canReceiveShip(inside, fighter, c.option), c.inside) << c.option;
    EXPECT_EQ(DockCommand::canReceiveShip(latcher, fighter, c.option), c.latch) << c.option;
  }
  // A carrier of another race takes the fighter unless its type keeps to its own race.
  Ship* foreign = Carrier("VeliCarrier", vector3(0, 0, 3000));
  EXPECT_TRUE(DockCommand::canReceiveShip(foreign, fighter, DockCommand::AnyPath));
  Type("TarnFighter")->m_dontDockWithOtherRaceShips = true;
  EXPECT_FALSE(DockCommand::canReceiveShip(foreign, fighter, DockCommand::AnyPath));
  EXPECT_TRUE(DockCommand::canReceiveShip(inside, fighter, DockCommand::AnyPath));
  fighter->m_overrideDock = true;
  EXPECT_TRUE(DockCommand::canReceiveShip(foreign, fighter, DockCommand::AnyPath));
  fighter->m_overrideDock = false;
  Type("VeliCarrier")->m_ignoreRaceWhenDocking = true;
  EXPECT_TRUE(DockCommand::canReceiveShip(foreign, fighter, DockCommand::AnyPath));
  // No hold, nothing received; a ship without paths for its family neither.
  EXPECT_FALSE(DockCommand::canReceiveShip(fighter, inside, DockCommand::AnyPath));
  EXPECT_FALSE(DockCommand::canReceiveShip(inside, latcher, DockCommand::AnyPath));
}

TEST_F(DockCommandTest, TheNearestBandThenTheLowerIdWinsAndOnlyAlliesAreCandidates) {
  Ship* fighter = Squad("TarnFighter")->getFirstShip();
  fighter->setPosition(vector3::zero);
  // Both in the first band of 500 metres: the lower id wins, whichever is nearer.
  Ship* first = Carrier("TarnCarrier", vector3(0, 0, 400));
  Ship* second = Carrier("TarnCarrier", vector3(0, 0, 100));
  ASSERT_LT(first->getSobID().getNumberPartOfID(), second->getSobID().getNumberPartOfID());
  EXPECT_EQ(DockCommand::getClosestShipToDockWith(fighter, DockCommand::AnyPath), first);
  // A nearer band beats the lower id.
  first->setPosition(vector3(0, 0, 1400));
  EXPECT_EQ(DockCommand::getClosestShipToDockWith(fighter, DockCommand::AnyPath), second);
  // Only latch paths are wanted: neither qualifies.
  EXPECT_EQ(DockCommand::getClosestShipToDockWith(fighter, DockCommand::LatchPathOnly), nullptr);
  // The game's players start allied here: an ally's carrier in a nearer band is chosen.
  Ship* other = Carrier("TarnCarrier", vector3(0, 0, 10), 1);
  second->setPosition(vector3(0, 0, 900));
  EXPECT_EQ(DockCommand::getClosestShipToDockWith(fighter, DockCommand::AnyPath), other);
  // Once the players part, the enemy's carrier is never chosen, however near.
  for (int player = 0; player < 2; ++player) PlayerAt(player)->setAllies(static_cast<uint16_t>(1u << player));
  EXPECT_EQ(DockCommand::getClosestShipToDockWith(fighter, DockCommand::AnyPath), second);
}

TEST_F(DockCommandTest, ACarrierGuardingTheDockingShipBeatsANearerOne) {
  Ship* fighter = Squad("TarnFighter")->getFirstShip();
  fighter->setPosition(vector3::zero);
  Ship* near = Carrier("TarnCarrier", vector3(0, 0, 100));
  Ship* guarding = Carrier("TarnCarrier", vector3(0, 0, 3000));
  EXPECT_EQ(DockCommand::getClosestShipToDockWith(fighter, DockCommand::AnyPath), near);
  Selection guarded(UntrackedMask);
  guarded.push_back(fighter);
  ASSERT_TRUE(guarding->getSquadron()->addCommand(new GuardCommand(guarding->getSquadron(), guarded, Command::CO_Game,
                                                                   vector3::zero)));
  EXPECT_EQ(DockCommand::getClosestShipToDockWith(fighter, DockCommand::AnyPath), guarding);
  // Guarding another ship earns nothing.
  Ship* other = Squad("TarnFighter")->getFirstShip();
  other->setPosition(vector3::zero);
  EXPECT_EQ(DockCommand::getClosestShipToDockWith(other, DockCommand::AnyPath), near);
}

TEST_F(DockCommandTest, AStandingCarrierIsMetWhereItIsAMovingOneAhead) {
  Ship* fighter = Squad("TarnFighter")->getFirstShip();
  fighter->setPosition(vector3::zero);
  Ship* carrier = Carrier("TarnCarrier", vector3(0, 0, 1000));
  carrier->setVelocity(vector3(0.0009f, 0, 0));
  EXPECT_EQ(predictIntersectionPointWithTarget(fighter, carrier), vector3(0, 0, 1000));
  carrier->setVelocity(vector3(100, 0, 0));
  const vector3 meeting = predictIntersectionPointWithTarget(fighter, carrier);
  EXPECT_GT(meeting.x, 0.0f);
  EXPECT_EQ(meeting.y, 0.0f);
  EXPECT_EQ(meeting.z, 1000.0f);
}

TEST_F(DockCommandTest, ARepeatedOrderForTheSameCarrierMergesAndOthersReplaceIt) {
  Squadron* squadron = Squad("TarnFighter");
  Ship* carrier = Carrier("TarnCarrier", vector3(0, 0, 3000));
  Ship* other = Carrier("TarnCarrier", vector3(0, 0, -3000));
  ASSERT_TRUE(squadron->orderDockCommand(carrier->getSobID(), 0, Command::CO_Game, false));
  auto* dock = dynamic_cast<DockCommand*>(squadron->getActiveCommand());
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->getDockWith(), carrier);
  EXPECT_TRUE(dock->update(0.1f));
  EXPECT_EQ(dock->getDockState(), DockCommand::FlyingToDockShip);
  EXPECT_EQ(ShipHold::of(carrier)->getSquadsInterestedInDocking().size(), 1u);

  // The same carrier by a player: the running command takes the player's flags and stays.
  EXPECT_FALSE(squadron->orderDockCommand(carrier->getSobID(), 0, Command::CO_Player, true));
  EXPECT_EQ(squadron->getActiveCommand(), dock);
  EXPECT_TRUE(dock->getStayDocked());
  // Another carrier replaces it while the ships are not set docked.
  EXPECT_TRUE(squadron->orderDockCommand(other->getSobID(), 0, Command::CO_Player, false));
  auto* replaced = dynamic_cast<DockCommand*>(squadron->getActiveCommand());
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->getDockWith(), other);
}

TEST_F(DockCommandTest, AnInstantDockIsDockedAndExemptsTheCarrier) {
  Squadron* squadron = Squad("TarnFighter");
  Ship* carrier = Carrier("TarnCarrier", vector3(0, 0, 3000));
  squadron->instantDockWith(carrier->getSobID(), true);
  auto* dock = dynamic_cast<DockCommand*>(squadron->getActiveCommand());
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->getDockState(), DockCommand::Docked);
  EXPECT_EQ(dock->getSobToNotCollideWith(), carrier);
  EXPECT_EQ(dock->getSobToNotAvoid(), carrier);
  EXPECT_FALSE(dock->allowPassiveActions());
  EXPECT_TRUE(squadron->getFirstShip()->getMadState()->getState(MADS_Docked));
  // Docked: only a launch may replace it.
  EXPECT_FALSE(dock->canBeInterrupted(COMMAND_Move, nullptr));
  EXPECT_TRUE(dock->canBeInterrupted(COMMAND_Launch, nullptr));

  // The carrier is exempt from collisions from the formations' docking on, from avoidance from
  // setting the ships docked on.
  for (int32_t state = 0; state < DockCommand::NumDockStates; ++state) {
    const bool docking = state >= DockCommand::DockingFormations && state <= DockCommand::Docked;
    const bool settingDocked = state >= DockCommand::SettingShipsDocked && state <= DockCommand::Docked;
    EXPECT_EQ(!DockCommand::dockCollideStates[state], docking) << state;
    EXPECT_EQ(!DockCommand::dockAvoidStates[state], settingDocked) << state;
  }
}

TEST_F(DockCommandTest, ADockingFormationPlansPastWhatItsCarrierDocksWith) {
  SquadronsUpCalls squadrons = squadronsUpCalls();
  formationDockFillUpCalls(squadrons);
  setSquadronsUpCalls(squadrons);
  Formation* formation = Squad("TarnFighter")->getMainFormation();
  Ship* carrier = Carrier("TarnCarrier", vector3(0, 0, 3000));
  Ship* mother = Carrier("TarnCarrier", vector3(0, 0, 6000));
  formation->Dock(carrier, 0);
  ASSERT_NE(formation->getCommand(), nullptr);
  ASSERT_EQ(formation->getCommand()->getType(), FC_Dock);
  // The carrier's squadron names nothing yet; docked with the mother ship, it names her.
  EXPECT_EQ(FormationPathFinder::travellerOf(*formation).carrierSobToNotAvoid, nullptr);
  carrier->getSquadron()->instantDockWith(mother->getSobID(), true);
  EXPECT_EQ(FormationPathFinder::travellerOf(*formation).carrierSobToNotAvoid, mother);
  // Any other formation command excludes nothing.
  formation->Launch(carrier, 0);
  EXPECT_EQ(FormationPathFinder::travellerOf(*formation).carrierSobToNotAvoid, nullptr);
}

TEST_F(DockCommandTest, ACarrierWithoutPathsEndsTheDock) {
  Squadron* squadron = Squad("TarnFighter");
  Ship* carrier = Carrier("TarnCarrier", vector3(0, 0, 3000));
  Type("TarnCarrier")->m_config.shipHoldStatic->m_dockPathStatics.clear();
  auto* dock = new DockCommand(squadron, carrier->getSobID(), false, Command::CO_Game);
  EXPECT_FALSE(dock->update(0.1f));
  EXPECT_EQ(dock->getDockWith(), nullptr);
  delete dock;
}

// Squadrons put into a hold at once (level set-up, fleets, scripts): refused with a trace
// naming both ships when the carrier lacks a path for them, else docked: asleep and out of view
// behind an inside path, or with the first ship hanging on the latch path's last point.
TEST_F(DockCommandTest, AnInstantAndDestructiveDockNeedsBothPathsAndSleepsOrLatches) {
  static std::vector<const Sob*> hidden;
  ShipsUpCalls ships = shipsUpCalls();
  ships.removeFromRenderList = [](::Ship& ship) { hidden.push_back(&ship); };
  setShipsUpCalls(ships);
  struct Case {
    const char* carrier;
    bool launchPath;
    bool latchLaunch;
    const char* refusal;  // null: docked
  } cases[] = {
      {"TarnCarrier", false, false, "no launch path!"},
      {"TarnCarrier", true, true, "the only launch path is a latch path!"},
      {"TarnCarrier", true, false, nullptr},
      {"TarnLatcher", true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.carrier) + (c.launchPath ? (c.latchLaunch ? " latch launch" : " launch") : ""));
    auto& paths = Type(c.carrier)->m_config.shipHoldStatic->m_dockPathStatics;
    paths.resize(1);
    if (c.launchPath) paths.push_back(PathRecord(c.latchLaunch, PT_Launch));
    Ship* carrier = Carrier(c.carrier, vector3(0, 0, 3000));
    ShipHold* hold = ShipHold::of(carrier);
    ASSERT_NE(hold, nullptr);
    Squadron* squadron = Squad("TarnFighter");
    squadron->orderMoveCommand(vector3(5000, 0, 0), 0, false, Command::CO_Game);
    hidden.clear();
    vr2test::ReportCapture capture;
    const bool docked = hold->instantlyAndDestructivelyDockSquadron(squadron, true);
    EXPECT_EQ(docked, c.refusal == nullptr);
    if (c.refusal != nullptr) {
      EXPECT_TRUE(capture.contains(std::string("trying to instantly dock ")));
      EXPECT_TRUE(capture.contains(c.refusal));
      EXPECT_EQ(squadron->getActiveCommand()->getCommandType(), COMMAND_Move);
      EXPECT_TRUE(hold->getSquadsInHold().empty());
      EXPECT_FALSE(squadron->isSleeping());
      continue;
    }
    // The move is gone; the dock command is docked and stays, and the hold has the squadron.
    auto* dock = dynamic_cast<DockCommand*>(squadron->getActiveCommand());
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(squadron->getInactiveCommand(), nullptr);
    EXPECT_EQ(dock->getDockState(), DockCommand::Docked);
    EXPECT_TRUE(dock->getStayDocked());
    EXPECT_EQ(dock->getDockWith(), carrier);
    EXPECT_EQ(hold->getSquadsInHold(), std::vector<uint32_t>{squadron->getID()});
    const Selection& fighters = squadron->getShips();
    ASSERT_EQ(fighters.size(), 3u);
    if (std::string(c.carrier) == "TarnCarrier") {
      EXPECT_TRUE(squadron->isSleeping());
      EXPECT_EQ(hidden, (std::vector<const Sob*>{fighters[0], fighters[1], fighters[2]}));
      for (Sob* ship : fighters) EXPECT_EQ(ship->getSobRigidBodyPtr()->getWhatWeAreLatchedTo(), nullptr);
    } else {
      // Only the first ship latches, to the dock path (index 0); nothing sleeps or hides.
      EXPECT_FALSE(squadron->isSleeping());
      EXPECT_TRUE(hidden.empty());
      EXPECT_EQ(fighters[0]->getSobRigidBodyPtr()->getWhatWeAreLatchedTo(), carrier);
      EXPECT_EQ(fighters[0]->getShipPtr()->m_latchPathID, 0u);
      EXPECT_EQ(fighters[1]->getSobRigidBodyPtr()->getWhatWeAreLatchedTo(), nullptr);
    }
  }
  // Without a dock path for its family nothing happens either.
  Ship* carrier = Carrier("TarnCarrier", vector3(0, 0, 3000));
  Type("TarnFighter")->m_dockFamily = kFighters + 1;
  Squadron* other = Squad("TarnFighter");
  vr2test::ReportCapture capture;
  EXPECT_FALSE(ShipHold::of(carrier)->instantlyAndDestructivelyDockSquadron(other, false));
  EXPECT_TRUE(capture.contains("no dock path!"));
}

// A squadron put at once onto a latch path hangs on its last point and holds the path as one that
// flew in does: a later docker waits in the path's queue instead of flying onto the occupied
// point, and the path is free again once the squadron's dock command ends.
TEST_F(DockCommandTest, ASquadronDockedAtOnceOnALatchPathHoldsItUntilItsDockCommandEnds) {
  ITweak::i()->docking.approachDistanceMultiplier = 1.0f;
  Ship* carrier = CarrierWithWayOut("TarnLatcher", true);
  ShipHold* hold = ShipHold::of(carrier);
  ASSERT_NE(hold, nullptr);
  DockPath* path = hold->getDockLaunchPath(0);
  Squadron* hanging = Squad("TarnFighter");
  ASSERT_TRUE(hold->instantlyAndDestructivelyDockSquadron(hanging, true));
  auto* docked = dynamic_cast<DockCommand*>(hanging->getActiveCommand());
  ASSERT_NE(docked, nullptr);
  EXPECT_EQ(docked->getDockPathID(), 0);
  EXPECT_TRUE(path->holdsReservation());
  // A second squadron put there at once leaves the reservation to the first.
  Squadron* second = Squad("TarnFighter");
  ASSERT_TRUE(hold->instantlyAndDestructivelyDockSquadron(second, true));
  second->killAllCommands();
  EXPECT_TRUE(path->holdsReservation());

  Squadron* later = Squad("TarnFighter");
  DockCommand* dock = OrderDock(later, carrier);
  ASSERT_NE(dock, nullptr);
  ArriveAt(carrier, later, dock);
  EXPECT_EQ(dock->getDockState(), DockCommand::FlyingBehindQueue);
  EXPECT_TRUE(path->getDockQueue().isSquadInQueue(later));

  hanging->killAllCommands();
  EXPECT_FALSE(path->holdsReservation());
}

// A squadron put inside at once holds no path and stands in no queue: a squadron docking later
// with the same carrier finds the path free, reserves it and flies to its start, whether the
// squadron inside stays docked or is waiting for its launch.
TEST_F(DockCommandTest, ASquadronDockedAtOnceLeavesThePathToALaterDocker) {
  // Ships of the test's types have no size: the approach distance comes from the path alone.
  ITweak::i()->docking.approachDistanceMultiplier = 1.0f;
  for (const bool stayDocked : {true, false}) {
    SCOPED_TRACE(stayDocked ? "stays docked" : "launches when done");
    Ship* carrier = CarrierWithWayOut("TarnCarrier", false);
    ShipHold* hold = ShipHold::of(carrier);
    ASSERT_NE(hold, nullptr);
    Squadron* inside = Squad("TarnFighter");
    ASSERT_TRUE(hold->instantlyAndDestructivelyDockSquadron(inside, stayDocked));
    hold->update(0.1f);
    EXPECT_TRUE(hold->shipHoldHasNoCurrentDockLaunchActivity());

    Squadron* later = Squad("TarnFighter");
    DockCommand* dock = OrderDock(later, carrier);
    ASSERT_NE(dock, nullptr);
    ASSERT_EQ(dock->getDockState(), DockCommand::FlyingToDockShip);
    ArriveAt(carrier, later, dock);
    EXPECT_EQ(dock->getDockState(), DockCommand::FlyingToPathStart);
    DockPath* path = hold->getDockLaunchPath(0);
    EXPECT_TRUE(path->holdsReservation());
    EXPECT_TRUE(path->getDockQueue().isQueueEmpty());
    EXPECT_EQ(hold->getSquadsDocking(), std::vector<uint32_t>{later->getID()});
    // The squadron inside is still docked there.
    auto* docked = dynamic_cast<DockCommand*>(inside->getActiveCommand());
    ASSERT_NE(docked, nullptr);
    EXPECT_EQ(docked->getDockState(), DockCommand::Docked);
    EXPECT_EQ(hold->getSquadsInHold().front(), inside->getID());
  }
}

// A squadron the carrier builds starts inside when the carrier has a way out for it and can take
// it in; otherwise it comes out awake beside the carrier.
TEST_F(DockCommandTest, ABuiltSquadronStartsInsideACarrierWithALaunchPath) {
  struct Case {
    bool launchPath;
    bool latchLaunch;
    bool inside;
  } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.launchPath ? (c.latchLaunch ? "latch launch" : "launch") : "no launch path");
    auto& paths = Type("TarnCarrier")->m_config.shipHoldStatic->m_dockPathStatics;
    paths.resize(1);
    if (c.launchPath) paths.push_back(PathRecord(c.latchLaunch, PT_Launch));
    Ship* carrier = Carrier("TarnCarrier", vector3(0, 0, 3000));
    ShipHold* hold = ShipHold::of(carrier);
    ASSERT_NE(hold, nullptr);
    Squadron* built = hold->createSquadron("TarnFighter", 0);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->getShipCount(), 3u);
    EXPECT_EQ(built->getFirstShip()->getPosition(), carrier->getPosition());
    EXPECT_EQ(built->isSleeping(), c.inside);
    EXPECT_EQ(hold->getSquadsInHold().size(), c.inside ? 1u : 0u);
    auto* dock = dynamic_cast<DockCommand*>(built->getActiveCommand());
    EXPECT_EQ(dock != nullptr, c.inside);
    if (dock == nullptr) continue;
    EXPECT_EQ(dock->getDockState(), DockCommand::Docked);
    EXPECT_FALSE(dock->getStayDocked());
    EXPECT_EQ(dock->getDockWith(), carrier);
  }
}

// The formation commands under their squadron commands: a dock flies the path from its second
// point on and puts the ships inside at its end; a latch flies above the point, down onto it,
// back up when the target gets away, and holds the ships latched until it is cleaned up.
class FormationDockLatchTest : public DockCommandTest {
 protected:
  void SetUp() override {
    DockCommandTest::SetUp();
    SquadronsUpCalls squadrons = squadronsUpCalls();
    formationDockFillUpCalls(squadrons);
    setSquadronsUpCalls(squadrons);
  }
  static const vector3& Goal(const Formation& formation) {
    return formation.getOriginalGoal().getDynamicPoint().getPosition();
  }
  /// The formation stands at its goal, turned as it asks, and takes two steps: one to find its
  /// goal reached, one for its command to see it. A goal gives only a heading and an up; the
  /// right axis completes them.
  static void ArriveAndStep(Formation& formation) {
    const DynamicPoint& goal = formation.getOriginalGoal().getDynamicPoint();
    matrix3 turn = goal.getMatrix();
    turn.PutVector3InRow(0, cross(turn.GetRow(1), turn.GetRow(2)));
    formation.setTransform(goal.getPosition(), turn);
    formation.setShipsToInitialPositions();
    formation.update(0.1f);
    formation.update(0.1f);
  }
};

TEST_F(FormationDockLatchTest, ATwoPointDockPathIsFlownToItsSecondPointOnlyAndEndsInside) {
  Squadron* squadron = Squad("TarnFighter");
  Formation* formation = squadron->getMainFormation();
  Ship* carrier = Carrier("TarnCarrier", vector3(0, 0, 3000));
  formation->Dock(carrier, 0);
  auto* dock = dynamic_cast<FormationDockCommand*>(formation->getCommand());
  ASSERT_NE(dock, nullptr);
  formation->update(0.1f);
  EXPECT_EQ(dock->getCurrentDockPointID(), 1);
  EXPECT_EQ(dock->getMovementState(), 1);
  EXPECT_EQ(Goal(*formation), vector3(0, 0, 2950));  // the carrier's point (0, 0, -50)
  // Not there yet: the command flies on.
  formation->update(0.1f);
  EXPECT_EQ(formation->getCommand(), dock);
  // At the last point the ships go inside, asleep and out of view.
  ArriveAndStep(*formation);
  for (Sob* ship : formation->getShips()) {
    EXPECT_NE(ship->getDeterministicFlags() & Sob::FlagSleeping, 0u);
    EXPECT_FALSE(ship->isInRenderList());
    EXPECT_EQ(ship->getSobRigidBodyPtr()->getWhatWeAreLatchedTo(), nullptr);
  }
}

TEST_F(FormationDockLatchTest, ALatchGoesBackAboveWhenTheTargetGetsAwayAndHoldsUntilCleanedUp) {
  Formation* formation = Squad("TarnFighter")->getMainFormation();
  Ship* target = Carrier("TarnCarrier", vector3(0, 0, 3000));
  const vector3 point(0, 20, 0);
  // The fighter's own latch joint, 5 below its middle, lifts it by 5 (its salvage joint, unused
  // here, would lift it by 40).
  Type("TarnFighter")->m_latchPosition = vector3(0, -5, 0);
  Type("TarnFighter")->m_salvagePosition = vector3(0, -40, 0);
  formation->Latch(target->getSobID(), point, matrix3::ident, false);
  auto* latch = dynamic_cast<FormationLatchCommand*>(formation->getCommand());
  ASSERT_NE(latch, nullptr);
  const float radius = formation->getShips()[0]->GetBoundingSphere().radius;
  const vector3 above = target->getPosition() + point + vector3(0, radius + 70.0f + 5.0f, 0);
  formation->update(0.1f);
  EXPECT_EQ(latch->getState(), 1);
  EXPECT_EQ(Goal(*formation), above);
  EXPECT_EQ(latch->getSobToNotAvoid(), nullptr);
  ArriveAndStep(*formation);
  ASSERT_EQ(latch->getState(), 2);
  EXPECT_EQ(latch->getSobToNotAvoid(), target);
  // The target moves beyond the too-far distance: the formation stops and starts over above.
  target->setPosition(vector3(0, 0, 6000));
  formation->update(0.1f);
  EXPECT_EQ(latch->getState(), 0);
  formation->update(0.1f);
  EXPECT_EQ(latch->getState(), 1);
  EXPECT_EQ(Goal(*formation), above + vector3(0, 0, 3000));
  // Down onto the point: every ship latches, and the command never finishes.
  ArriveAndStep(*formation);
  ASSERT_EQ(latch->getState(), 2);
  ArriveAndStep(*formation);
  ASSERT_TRUE(latch->isLatched());
  for (int i = 0; i < 5; ++i) formation->update(0.1f);
  EXPECT_EQ(formation->getCommand(), latch);
  const Selection& ships = formation->getShips();
  for (Sob* ship : ships) EXPECT_EQ(ship->getSobRigidBodyPtr()->getWhatWeAreLatchedTo(), target);
  latch->emergencyCleanUp();
  for (Sob* ship : ships) EXPECT_EQ(ship->getSobRigidBodyPtr()->getWhatWeAreLatchedTo(), nullptr);
}

// A latched ship sits with its type's latch joint on the point, a radius above it along the
// point's up, and the joint's frame along the point's; it keeps that place on a target that moves
// and turns. A salvage latch uses the salvage joint and frame instead.
TEST_F(FormationDockLatchTest, ALatchedShipHoldsItsJointOnThePointOfAMovingTurningTarget) {
  ShipStatic* type = Type("TarnFighter");
  struct Joint {
    vector3 at, heading, left;
  };
  const Joint latch{{1, -2, 3}, {11, -2, 3}, {1, -2, 13}}, salvage{{0, 4, -6}, {0, 4, 4}, {10, 4, -6}};
  // The joint's frame (rows right, up, heading in the ship's model) as the model's joints give it.
  const auto frameOf = [](const Joint& j) {
    matrix3 frame;
    SobWithMeshStatic::frameFromJoints(j.at, j.heading, j.left, frame);
    return frame;
  };
  type->m_latchPosition = latch.at;
  type->m_latchOrientation = frameOf(latch);
  type->m_latchOrientation.invert();
  type->m_salvagePosition = salvage.at;
  type->m_salvageOrientation = frameOf(salvage);
  type->m_salvageOrientation.invert();
  const vector3 point(30, 20, -10);
  matrix3 pointTurn;
  pointTurn.MakeRotateXYZ(0.3f, 1.1f, -0.4f);
  matrix3 targetTurn;
  targetTurn.MakeRotateXYZ(-0.7f, 0.2f, 0.9f);
  for (const bool salvaging : {false, true}) {
    SCOPED_TRACE(salvaging ? "salvage" : "latch");
    const Joint& joint = salvaging ? salvage : latch;
    const matrix3 frame = frameOf(joint);
    Formation* formation = Squad("TarnFighter")->getMainFormation();
    Ship* target = Carrier("TarnCarrier", vector3(0, salvaging ? 5000 : 0, 3000));
    formation->Latch(target->getSobID(), point, pointTurn, salvaging);
    auto* command = dynamic_cast<FormationLatchCommand*>(formation->getCommand());
    ASSERT_NE(command, nullptr);
    formation->update(0.1f);
    ArriveAndStep(*formation);
    EXPECT_EQ(command->getState(), 2);
    ArriveAndStep(*formation);
    ASSERT_TRUE(command->isLatched());
    LatchManager* latches = target->getSobMeshPtr()->getLatchManager();
    ASSERT_NE(latches, nullptr);
    // The ships glide onto their places over the latch's interpolation.
    for (int i = 0; i < 1000; ++i) latches->update(0.1f);
    ASSERT_TRUE(latches->hasObjectFinishedInterpolation(formation->getShips()[0]->getSobID()));
    for (const bool moved : {false, true}) {
      SCOPED_TRACE(moved ? "moved and turned" : "in place");
      if (moved) {
        target->setTransform(target->getPosition() + vector3(400, -250, 900), targetTurn);
        latches->update(0.1f);
      }
      const matrix3& carrierFrame = target->getCoordSys();
      for (Sob* ship : formation->getShips()) {
        const matrix3& shipFrame = ship->getCoordSys();
        const vector3 lifted = point + pointTurn.GetRow(1) * ship->GetBoundingSphere().radius;
        const vector3 jointAt = ship->getPosition() + joint.at * shipFrame;
        EXPECT_LT((jointAt - target->getPositionOfBSPosition(lifted)).length(), 0.05f);
        for (int row = 0; row < 3; ++row) {
          const vector3 jointAxis = frame.GetRow(row) * shipFrame, pointAxis = pointTurn.GetRow(row) * carrierFrame;
          EXPECT_LT((jointAxis - pointAxis).length(), 1e-3f) << "row " << row;
        }
      }
    }
    command->emergencyCleanUp();
  }
}

}  // namespace
}  // namespace squadtest
