// Squadrons: the rules of the three command slots, the staggered checks, the retirement refund
// in fixed point, tactics from orders, and the neutral answers of a squadron without ships.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/players/gameevents.h"
#include "game/players/player.h"
#include "game/players/research.h"
#include "game/ships/shipupgrades.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadronupgrades.h"
#include "game/squadrons/upcalls.h"
#include "support/report_capture.h"
#include "tests/game/squadrons/squadron_fixture.h"

namespace squadtest {
namespace {

using SlotTest = SquadronTest;

// The screen rectangle grows with the drawn ships inside the view, and only a squadron with a
// drawn ship draws its overlay.
TEST_F(SlotTest, TheScreenRectangleHoldsTheDrawnShipsAndGatesTheOverlay) {
  DefineFighter("Fighter", 3);
  Squadron* squadron = NewSquadron("Fighter", 0, 3);
  ASSERT_EQ(squadron->getShipCount(), 3u);
  static int drawn = 0;
  drawn = 0;
  const SquadronsUpCalls saved = squadronsUpCalls();
  SquadronsUpCalls calls = saved;
  calls.displayATI = [](Squadron&, const OrderFeedbackValue*, uint32_t) { ++drawn; };
  setSquadronsUpCalls(calls);
  Ship* ships[3];
  for (int i = 0; i < 3; ++i) ships[i] = squadron->getShips()[i]->getShipPtr();
  ships[2]->setLocalFlag(Sob::LocalOutsideView, true);

  squadron->clearRectangle();
  squadron->displayATI(nullptr, 0);
  EXPECT_EQ(drawn, 0) << "no ship drawn";
  EXPECT_TRUE(squadron->alreadyDisplayedATI());

  struct Case {
    int ship;
    PrimRectangle rect;
    PrimRectangle expected;
  };
  const Case cases[] = {
      {0, {0.1f, 0.2f, 0.1f, 0.1f}, {0.1f, 0.2f, 0.1f, 0.1f}},
      {1, {0.3f, 0.1f, 0.1f, 0.05f}, {0.1f, 0.1f, 0.3f, 0.2f}},
      {2, {0.9f, 0.9f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.3f, 0.2f}},  // outside the view: left out
  };
  squadron->clearRectangle();
  for (const Case& c : cases) {
    squadron->addShipToSelection(*ships[c.ship], c.rect);
    const PrimRectangle& r = squadron->screenRectangle();
    EXPECT_NEAR(r.x, c.expected.x, 1e-6f) << c.ship;
    EXPECT_NEAR(r.y, c.expected.y, 1e-6f) << c.ship;
    EXPECT_NEAR(r.width, c.expected.width, 1e-6f) << c.ship;
    EXPECT_NEAR(r.height, c.expected.height, 1e-6f) << c.ship;
  }
  squadron->displayATI(nullptr, 0);
  EXPECT_EQ(drawn, 1);
  // A ship left of and below the screen's corner gives no overlay.
  squadron->clearRectangle();
  squadron->addShipToSelection(*ships[0], {-0.3f, -0.3f, 0.1f, 0.1f});
  squadron->displayATI(nullptr, 0);
  EXPECT_EQ(drawn, 1);
  setSquadronsUpCalls(saved);
}

// The slots, offered a second command while the first is active.
TEST_F(SlotTest, TheSlotsFollowTheirRules) {
  DefineFighter("Fighter");
  const struct {
    const char* what;
    CommandType activeType;
    bool interruptible;
    CommandType offeredType;
    Command::CommandOrigin origin;
    bool accepted;
    const char* active;      // the name in the active slot afterwards
    const char* frustrated;  // "" for none
    const char* inactive;
    std::vector<std::string> deleted;
  } cases[] = {
      {"a move offered to a refusing move is deleted", COMMAND_Move, false, COMMAND_Move, Command::CO_Player, false,
       "old", "", "suspended", {"new"}},
      {"an attack offered to a refusing move waits", COMMAND_Move, false, COMMAND_Attack, Command::CO_Player, false,
       "old", "new", "suspended", {}},
      {"the game's command keeps a suspended one of another kind", COMMAND_Move, true, COMMAND_Attack,
       Command::CO_Game, true, "new", "", "suspended", {"old"}},
      {"the game's command of the suspended kind replaces it", COMMAND_Move, true, COMMAND_Guard, Command::CO_Game,
       true, "new", "", "", {"old", "suspended"}},
      {"a player's command deletes the suspended one", COMMAND_Move, true, COMMAND_Attack, Command::CO_Player, true,
       "new", "", "", {"old", "suspended"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Squadron* squadron = NewSquadron("Fighter");
    ASSERT_NE(squadron, nullptr);
    Probe p;
    auto* old = new TestCommand(squadron, c.activeType, Command::CO_Player, p, "old");
    ASSERT_TRUE(squadron->addCommand(old));
    auto* suspended = new TestCommand(squadron, COMMAND_Guard, Command::CO_Player, p, "suspended");
    squadron->makeCurrentCommandInactive(suspended);  // suspends "old" under "suspended"
    squadron->makeCurrentCommandInactive();           // and back: "old" active, "suspended" waits
    old->interruptible = c.interruptible;
    p.deleted.clear();
    auto* offered = new TestCommand(squadron, c.offeredType, c.origin, p, "new");
    EXPECT_EQ(squadron->addCommand(offered), c.accepted);
    EXPECT_EQ(static_cast<TestCommand*>(squadron->getActiveCommand())->name(), c.active);
    auto name = [](Command* command) {
      return command ? static_cast<TestCommand*>(command)->name() : std::string();
    };
    EXPECT_EQ(name(squadron->getFrustratedCommand()), c.frustrated);
    EXPECT_EQ(name(squadron->getInactiveCommand()), c.inactive);
    EXPECT_EQ(p.deleted, c.deleted);
    squadron->killAllCommands();
  }
}

// A refused attack is offered again at every update and becomes active (with its event) once
// the active command gives way.
TEST_F(SlotTest, AFrustratedCommandIsOfferedAgainAtEachUpdate) {
  DefineFighter("Fighter");
  Squadron* squadron = NewSquadron("Fighter");
  EventLog events;
  auto* move = new TestCommand(squadron, COMMAND_Move, Command::CO_Player, probe, "move");
  ASSERT_TRUE(squadron->addCommand(move));
  move->interruptible = false;
  auto* attack = new TestCommand(squadron, COMMAND_Attack, Command::CO_Player, probe, "attack");
  EXPECT_FALSE(squadron->addCommand(attack));
  squadron->updateCommand(0.1f);
  EXPECT_EQ(squadron->getActiveCommand(), move);
  EXPECT_EQ(squadron->getFrustratedCommand(), attack);
  EXPECT_EQ(events.count(GE_CommandGiven), 0);
  move->interruptible = true;
  squadron->updateCommand(0.1f);
  EXPECT_EQ(squadron->getActiveCommand(), attack);
  EXPECT_EQ(squadron->getFrustratedCommand(), nullptr);
  EXPECT_EQ(events.count(GE_CommandGiven), 1);
  EXPECT_EQ(probe.cleaned, std::vector<std::string>{"move"});
}

// A finished command gives way to the frustrated one (the suspended one is deleted), else to
// the suspended one, else to an idle command.
TEST_F(SlotTest, AFinishedCommandGivesWayInOrder) {
  DefineFighter("Fighter");
  Squadron* squadron = NewSquadron("Fighter");
  EventLog events;
  auto* move = new TestCommand(squadron, COMMAND_Move, Command::CO_Player, probe, "move");
  squadron->addCommand(move);
  squadron->makeCurrentCommandInactive(new TestCommand(squadron, COMMAND_Attack, Command::CO_Game, probe, "attack"));
  auto* attack = static_cast<TestCommand*>(squadron->getActiveCommand());
  attack->interruptible = false;
  auto* dock = new TestCommand(squadron, COMMAND_Dock, Command::CO_Player, probe, "dock");
  EXPECT_FALSE(squadron->addCommand(dock));
  attack->running = false;
  dock->interruptible = false;  // offered again first, and refused by the attack
  squadron->updateCommand(0.1f);
  EXPECT_EQ(squadron->getActiveCommand(), dock);
  EXPECT_EQ(squadron->getInactiveCommand(), nullptr);
  EXPECT_EQ(probe.deleted, (std::vector<std::string>{"attack", "move"}));
  EXPECT_EQ(events.count(GE_CommandCompelete), 1);

  squadron->makeCurrentCommandInactive(new TestCommand(squadron, COMMAND_Guard, Command::CO_Game, probe, "guard"));
  static_cast<TestCommand*>(squadron->getActiveCommand())->running = false;
  squadron->updateCommand(0.1f);
  EXPECT_EQ(squadron->getActiveCommand(), dock);
  dock->running = false;
  dock->interruptible = true;
  squadron->updateCommand(0.1f);
  ASSERT_NE(squadron->getActiveCommand(), nullptr);
  EXPECT_EQ(squadron->getActiveCommand()->getCommandType(), COMMAND_Idle);
  EXPECT_EQ(probe.deleted.back(), "dock");
}

// The world-bounds check runs one step in 16 and the hyperspace check one in 32, each phased
// by the squadron's id.
TEST_F(SquadronTest, StaggeredChecksArePhasedById) {
  DefineFighter("Fighter");
  Squadron* first = NewSquadron("Fighter");
  Squadron* second = NewSquadron("Fighter");
  ASSERT_EQ(first->getID(), 1u);
  ASSERT_EQ(second->getID(), 2u);
  static std::vector<std::pair<uint32_t, uint32_t>> s_hyperspace;
  s_hyperspace.clear();
  SquadronsUpCalls calls;
  calls.canHyperspace = [](const Squadron& squadron) {
    s_hyperspace.emplace_back(squadron.getID(), universe->getFrameCount());
    return true;
  };
  setSquadronsUpCalls(calls);
  Probe other;
  first->addCommand(new TestCommand(first, COMMAND_Move, Command::CO_Player, probe, "a"));
  second->addCommand(new TestCommand(second, COMMAND_Move, Command::CO_Player, other, "b"));
  for (uint32_t step = 0; step < 64; ++step) {
    first->update(0.1f);
    second->update(0.1f);
    universe->incrementFrameCount();
  }
  EXPECT_EQ(probe.destinationReads, (std::vector<uint32_t>{1, 17, 33, 49}));
  EXPECT_EQ(other.destinationReads, (std::vector<uint32_t>{2, 18, 34, 50}));
  EXPECT_EQ(s_hyperspace, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 30}, {1, 31}, {2, 62}, {1, 63}}));
  second->killAllCommands();  // before its probe goes
}

// Each player's first sight of a squadron (through its first ship's view) is announced once,
// however that view changes afterwards; a player who has not seen it yet is still announced
// after another player has, and after the first ship has changed.
TEST_F(SquadronTest, EachPlayersFirstSightIsAnnouncedOnce) {
  DefineFighter("Pair", 2);
  Squadron* wing = NewSquadron("Pair", 0, 2);
  ASSERT_EQ(wing->getShips().size(), 2u);
  struct Sightings : GameEventSys::Listener {
    Sightings() { GameEventSys::Instance()->RegisterClient(this); }
    ~Sightings() { GameEventSys::Instance()->UnregisterClient(this); }
    void OnEvent(const GameEventSys::Event& event) override {
      if (event.m_type == GE_SquadronSpotted) seen.push_back(event.m_player->getPlayerIndex());
    }
    std::vector<int32_t> seen;
  } log;
  auto view = [&](std::size_t ship) { return wing->getShips()[ship]->getVisibility(); };
  auto step = [&] {
    wing->update(0.1f);
    universe->incrementFrameCount();
  };
  for (std::size_t k = 0; k < 2; ++k) view(k)->clearAll();
  step();
  EXPECT_TRUE(log.seen.empty());
  view(1)->visualSpot(0);  // not the first ship: unseen still
  step();
  EXPECT_TRUE(log.seen.empty());
  view(0)->visualSpot(0);
  step();
  step();
  EXPECT_EQ(log.seen, (std::vector<int32_t>{0}));
  view(0)->clearVisibilityAndDetectionBy(0);
  step();
  view(0)->visualSpot(0);
  step();
  EXPECT_EQ(log.seen, (std::vector<int32_t>{0}));
  // The first ship leaves; the other one, which player 1 sees, leads now.
  view(1)->visualSpot(1);
  delete wing->getShips()[0];
  ASSERT_EQ(wing->getShips().size(), 1u);
  step();
  EXPECT_EQ(log.seen, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(wing->everSpottedBy(0));
  EXPECT_TRUE(wing->everSpottedBy(1));
  view(0)->clearAll();
  step();
  for (unsigned player = 0; player < 2; ++player) view(0)->visualSpot(player);
  step();
  EXPECT_EQ(log.seen, (std::vector<int32_t>{0, 1}));
}

// Retiring refunds ratio × cost × present / size in 22.10 fixed point, cutting the share of
// ships first, and kills the ships.
TEST_F(SquadronTest, RetiringRefundsInFixedPoint) {
  DefineFighter("Four", 4, 400);
  DefineFighter("Five", 5, 500);
  const struct {
    const char* type;
    uint32_t present;
    int32_t refund;
  } cases[] = {{"Four", 2, 102400}, {"Five", 3, 153500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Player* owner = PlayerAt(0);
    owner->setNumResourceUnits(Player::RU::fromRaw(0));
    Squadron* squadron = NewSquadron(c.type, 0, c.present);
    ASSERT_EQ(squadron->getShipCount(), c.present);
    squadron->retire();
    EXPECT_EQ(owner->getNumResourceUnitsFixedPoint().raw, c.refund);
    for (Sob* ship : squadron->getShips()) EXPECT_TRUE(ship->isDead());
  }
}

// Tactics arrive in orders: a value above 2 is refused with a trace and changes nothing.
TEST_F(SquadronTest, IllegalTacticsAreRefused) {
  DefineFighter("Fighter");
  Squadron* squadron = NewSquadron("Fighter");
  EventLog events;
  squadron->setTactics(Aggressive);
  EXPECT_EQ(squadron->getTactics(), Aggressive);
  vr2test::ReportCapture capture;
  squadron->setTactics(static_cast<SquadronTactics>(3));
  EXPECT_EQ(squadron->getTactics(), Aggressive);
  EXPECT_TRUE(capture.contains("illegal tactics value 3"));
  EXPECT_EQ(events.count(GE_TacticsSet), 1);
}

// Formations take the ships in order: equal groups and one of the remainder; asking again for
// what is there changes nothing; peeling takes ships from the front or the back of the slots.
TEST_F(SquadronTest, FormationsGroupTheShipsInOrder) {
  DefineFighter("Seven", 7);
  DefineFighter("Solo", 1);
  Squadron* squadron = NewSquadron("Seven");
  ASSERT_EQ(squadron->getFormations().size(), 1u);
  Formation* all = squadron->getMainFormation();
  squadron->FormFormations(1);
  squadron->FormFormations(0);
  EXPECT_EQ(squadron->getMainFormation(), all);
  EXPECT_EQ(squadron->getLeadShip(), all->getLeadShip());
  squadron->FormFormations(2);
  std::vector<uint32_t> sizes;
  for (const Formation* formation : squadron->getFormations()) sizes.push_back(formation->getShips().size());
  EXPECT_EQ(sizes, (std::vector<uint32_t>{3, 3, 1}));
  EXPECT_EQ(squadron->getFormations()[1]->getShips()[0], squadron->getShips()[3]);
  EXPECT_EQ(squadron->getFormations()[2]->getShips()[0], squadron->getShips()[6]);

  Formation* first = squadron->getFormations()[0];
  EXPECT_EQ(squadron->PeelOffShips(first, 3, Squadron::PeelOffFromBack), nullptr);
  Ship* front = first->getShipAtPosition(0);
  Formation* peeled = squadron->PeelOffShips(first, 1, Squadron::PeelOffFromFront);
  ASSERT_NE(peeled, nullptr);
  EXPECT_EQ(peeled->getShips().size(), 1u);
  EXPECT_EQ(peeled->getShips()[0], front);
  EXPECT_EQ(first->getShips().size(), 2u);
  EXPECT_EQ(squadron->getFormations().size(), 4u);

  Squadron* solo = NewSquadron("Solo");
  solo->FormFormations(2);
  EXPECT_EQ(solo->getFormations().size(), 1u);
}

// The copy of the list's first formations that the walk's hint reads follows every change of
// the list (forming anew, peeling off, re-forming, a formation left without ships dropped by the
// update), with fewer and more formations than it holds: a copy left behind would name
// formations that are gone.
TEST_F(SquadronTest, TheFormationsCopyForTheHintFollowsEveryChangeOfTheList) {
  DefineFighter("Seven", 7);
  Squadron* squadron = NewSquadron("Seven");
  const auto expectCopy = [&](const char* after) {
    SCOPED_TRACE(after);
    const std::vector<Formation*>& list = squadron->getFormations();
    for (std::size_t i = 0; i < Squadron::kFormationsAhead; ++i) {
      EXPECT_EQ(squadron->formationAheadForTests(i), i < list.size() ? list[i] : nullptr) << i;
    }
  };
  expectCopy("the squadron's first formation");
  const uint32_t counts[] = {2, 7, 3, 1, 5};
  for (uint32_t count : counts) {
    squadron->FormFormations(count);
    expectCopy("forming anew");
  }
  squadron->FormFormations(2);
  Formation* first = squadron->getFormations()[0];
  ASSERT_NE(squadron->PeelOffShips(first, 1, Squadron::PeelOffFromFront), nullptr);
  expectCopy("peeling off");
  // The first formation left without ships: the update drops it from the list.
  squadron->getFormations()[0]->removeShips(Selection(squadron->getFormations()[0]->getShips()));
  squadron->update(0.1f);
  expectCopy("the update dropping an empty formation");
  squadron->ReformFormation(squadron->getFirstShip());
  expectCopy("re-forming");
  squadron->FormFormations(7);
  squadron->getFormations()[4]->removeShips(Selection(squadron->getFormations()[4]->getShips()));
  squadron->update(0.1f);
  expectCopy("the update dropping a formation past the copy");
}

// Without ships every query answers a neutral value and nothing is done.
TEST_F(SquadronTest, AnEmptySquadronAnswersNeutrally) {
  auto* empty = new Squadron(Selection(), "empty");
  universe->addSquadron(empty);
  EXPECT_EQ(empty->getPlayerOwner(), nullptr);
  EXPECT_EQ(empty->getPlayerIndex(), -1);
  EXPECT_EQ(empty->getLeadShip(), nullptr);
  EXPECT_EQ(empty->getPositionDtrm(), vector3::zero);
  EXPECT_EQ(empty->getMaxHealth(), 0.0f);
  EXPECT_EQ(empty->getTotalMaxHealth(), 0.0f);
  EXPECT_EQ(empty->getSpeedMultiplier(), 1.0f);
  EXPECT_EQ(empty->getDockFamilyID(), -1);
  EXPECT_FALSE(empty->isInHyperspace());
  std::vector<const ResearchData*> upgrades;
  squadronGetListOfAllUpgrades(*empty, upgrades);
  EXPECT_TRUE(upgrades.empty());
  EXPECT_FALSE(empty->canExecuteOrder(1));
  EXPECT_EQ(empty->getFormationType(), "");
  empty->retire();
  empty->update(0.1f);
  // The world's squadron pass deletes it.
  universe->simulate();
  EXPECT_EQ(universe->findSquadron(1), nullptr);
}

// The upgrades of a squadron are its first ship's: the owner's done research items that upgrade
// its type, in the order they were done; items of another family or without an upgrade are left
// out, and so is research not yet done.
TEST_F(SquadronTest, ASquadronsUpgradesAreTheOwnersDoneItemsForItsFirstShip) {
  DefineFighter("Fighter", 2);
  Squadron* squadron = NewSquadron("Fighter");
  ASSERT_NE(squadron, nullptr);
  Ship* first = squadron->getFirstShip();
  ASSERT_NE(first, nullptr);
  const int32_t family = first->getStatic()->GetDisplayFamilyIndex();
  ResearchManager* research = PlayerAt(0)->getResearchManager();
  ASSERT_NE(research, nullptr);
  struct Item {
    const char* name;
    int32_t target;
    int32_t targetId;
    int32_t upgrade;
  };
  const Item items[] = {
      {"Everyone", ResearchData::AllShips, 0, ResearchData::BaseFactor},
      {"OwnFamily", ResearchData::DisplayFamily, family, ResearchData::Ability},
      {"OtherFamily", ResearchData::DisplayFamily, family + 7, ResearchData::BaseFactor},
      {"NoUpgrade", ResearchData::AllShips, 0, ResearchData::NoUpgrade},
      {"NotYet", ResearchData::AllShips, 0, ResearchData::BaseFactor},
  };
  uint32_t id = 100;
  for (const Item& i : items) {
    auto item = std::make_unique<ResearchData>();
    item->m_Name = i.name;
    item->m_researchId = id++;
    item->m_TargetType = i.target;
    item->m_targetId = i.targetId;
    item->m_UpgradeType = i.upgrade;
    research->AddResearchItem(std::move(item));
  }
  // Done out of their listed order.
  for (uint32_t done : {103u, 101u, 102u, 100u}) ASSERT_TRUE(research->GrantResearch(done));
  std::vector<const ResearchData*> upgrades;
  squadronGetListOfAllUpgrades(*squadron, upgrades);
  std::vector<std::string> names;
  for (const ResearchData* item : upgrades) names.push_back(item->m_Name);
  EXPECT_EQ(names, (std::vector<std::string>{"OwnFamily", "Everyone"}));
  // The list is appended to.
  squadronGetListOfAllUpgrades(*squadron, upgrades);
  EXPECT_EQ(upgrades.size(), 4u);
  // A ship of no player has no upgrades.
  first->setPlayerOwner(nullptr);
  upgrades.clear();
  shipGetListOfAllUpgrades(*first, upgrades);
  EXPECT_TRUE(upgrades.empty());
}

}  // namespace
}  // namespace squadtest
