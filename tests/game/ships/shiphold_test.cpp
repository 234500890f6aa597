/*
 * Runs a carrier's ship hold against fake squadrons and checks docking, repair, unloading,
 * launching, rally handling, dock paths and the save image. The up-call hooks set in SetUp are the
 * seam: a HoldFakeSquad travels through the hold as a Squadron pointer, the hooks cast it back,
 * answer from its fields and write the hold's orders into it as strings. Most tests put a squadron
 * in with addToHold, step the hold with update(0.1f) and read back health, orders, lists or
 * events. Path tests fill the carrier type's path records first and only then make a carrier,
 * whose hold takes its paths from them. The save tests use a second fixture that writes a game to
 * memory and loads it into a new one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/dockpath.h"
#include "game/ships/shiphold.h"
#include "game/ships/upcalls.h"
#include "game/world/sob/madstate.h"
#include "tests/game/ships/ship_fixture.h"
#include "tests/support/save_image.h"

namespace {

// A squadron as the hold sees it through its hooks: ships, a dock command and the orders it
// was given. The hold only passes squadrons on, so a stand-in serves.
struct HoldFakeSquad {
  // Squad() numbers its squadrons from 1, so 0 stays with the carrier's own m_carrierSquad and
  // findSquadron never mixes them up.
  uint32_t id = 0;
  bool gone = false;  // deleted by the world
  std::vector<Ship*> ships;
  bool hasDock = true;
  // The hold reads this through dockCommand, which hands out a copy; its own change to the minimum
  // docking time comes back through setMinDockingTime.
  ShipHold::DockCommandState dock;
  // Set by a test, and answered when the hold asks for COMMAND_Retire; retired below is the hold's
  // reaction, written by the retire hook.
  bool retiring = false;
  bool retired = false;
  std::vector<std::string> orders;
};
// Undoes AsSquadron. The pointer must have come from there: no Squadron object stands behind it,
// so anything that reads it as a real one breaks. The const_cast lets the hooks that take a const
// squadron share this helper.
HoldFakeSquad* HoldFake(const Squadron* squadron) {
  return reinterpret_cast<HoldFakeSquad*>(const_cast<Squadron*>(squadron));
}
Squadron* AsSquadron(HoldFakeSquad* fake) { return reinterpret_cast<Squadron*>(fake); }

// A carrier type whose hold repairs 50 health and unloads 20 RUs per second and parks two.
void GiveHold(ShipStatic* carrierType) {
  auto hold = std::make_unique<ShipHoldStatic>();
  // In the 0.1 s steps used below the rates come to 5 health and 2 RUs per step, which the
  // expected numbers rest on.
  hold->m_defaultRepairRate = 50.0f;
  hold->m_resourceDropOffRate = 20.0f;
  hold->m_parkingLimit = 2;
  carrierType->m_config.setShipHoldStatic(std::move(hold));
  carrierType->m_config.initialAbilities[AB_AcceptDocking] = true;
}

// Listens to game events as well, so a test can count what the hold posts. The squadrons are
// fakes, while the ships, the player and the hold under test are real objects.
class ShipHoldTest : public shiptest::ShipTest, public GameEventSys::Listener {
 protected:
  void SetUp() override {
    ShipTest::SetUp();
    ASSERT_TRUE(ShipHold::install());
    // The hooks below capture nothing and reach the fixture through this pointer, so it has to be
    // set before the hold can call one of them.
    s_test = this;
    ShipsUpCalls hooks;
    hooks.squadronId = [](const Squadron* s) { return HoldFake(s)->id; };
    // A squadron marked gone is answered with null, just like an unknown id. This is how a test
    // lets a squadron die while the hold still lists it.
    hooks.findSquadron = [](uint32_t id) -> Squadron* {
      for (HoldFakeSquad& squad : s_test->m_squads)
        if (squad.id == id && !squad.gone) return AsSquadron(&squad);
      return nullptr;
    };
    hooks.squadronShipCount = [](const Squadron* s) { return static_cast<uint32_t>(HoldFake(s)->ships.size()); };
    hooks.squadronShip = [](const Squadron* s, uint32_t i) { return HoldFake(s)->ships[i]; };
    hooks.dockCommand = [](const Squadron* s, ShipHold::DockCommandState* out) {
      *out = HoldFake(s)->dock;
      return HoldFake(s)->hasDock;
    };
    hooks.setMinDockingTime = [](Squadron* s, float seconds) { HoldFake(s)->dock.minDockingTime = seconds; };
    hooks.squadronHasCommand = [](const Squadron* s, CommandType type) { return type == COMMAND_Retire && HoldFake(s)->retiring; };
    hooks.retire = [](Squadron* s) { HoldFake(s)->retired = true; };
    // Replenishing uses this with createShip: the new ship lands at the end of the fake's list,
    // where the tests look for it.
    hooks.addShip = [](Squadron* s, Ship* ship) { HoldFake(s)->ships.push_back(ship); };
    hooks.createShip = [](const char* type, Player* owner) { return &s_test->NewShip(type, owner); };
    hooks.orderLaunch = [](Squadron* s, const SobID&, int32_t) { HoldFake(s)->orders.push_back("launch"); };
    hooks.orderRallyParade = [](Squadron* s, Ship*, int32_t) { HoldFake(s)->orders.push_back("rally parade"); };
    hooks.orderMoveToSob = [](Squadron* s, Sob*, int32_t) { HoldFake(s)->orders.push_back("move to"); };
    hooks.orderHyperspaceViaGate = [](Squadron* s, Ship*, int32_t) { HoldFake(s)->orders.push_back("via gate"); };
    // The count check comes first because indexing the map would insert a 0 for an unknown ship,
    // and 0 is a gate state of its own, unlike -1 for no gate command.
    hooks.gateState = [](Ship* ship) { return s_test->m_gateStates.count(ship) ? s_test->m_gateStates[ship] : -1; };
    hooks.orderParade = [](Squadron* s, Sob*, int32_t, int32_t kind) {
      HoldFake(s)->orders.push_back("parade " + std::to_string(kind));
    };
    // Passes the count on as it is, so a count of 0 gives a squadron without ships; the placing
    // loop then does nothing.
    hooks.createSquadron = [](const char* type, uint32_t count, Player* owner, const vector3& at) {
      HoldFakeSquad& squad = s_test->Squad(type, count, owner);
      for (Ship* ship : squad.ships) ship->setPosition(at);
      return AsSquadron(&squad);
    };
    hooks.wake = [](Squadron* s) { HoldFake(s)->orders.push_back("wake"); };
    hooks.squadronAllowsPassiveActions = [](const Ship&) { return true; };
    setShipsUpCalls(hooks);
    GameEventSys::Instance()->RegisterClient(this);

    DefineShip("Carrier", "");
    // A squadron size of 3 makes Docked(2) one ship short, and the maximum health of 100 is the
    // ceiling in the repair tests.
    DefineShip("Fighter", "s.maxhealth = 100\ns.SquadronSize = 3\naddAbility(s, 'Harvest', 1, 100, 2, 0)\n"
               "addAbility(s, 'MoveCommand', 1, 0)");
    ShipStatic* carrierType = Type("Carrier");
    ASSERT_NE(carrierType, nullptr);
    // Must come before NewShip below: the carrier gets its hold companion from what its type holds
    // at that moment.
    GiveHold(carrierType);
    m_player = std::make_unique<Player>(0, 1);
    m_carrier = &NewShip("Carrier", m_player.get());
    // The carrier needs a squadron that the hooks can cast back too, so it gets a fake with id 0
    // and no ships.
    m_carrier->setSquadron(AsSquadron(&m_carrierSquad));
    m_hold = dynamic_cast<ShipHold*>(m_carrier->getCompanion(ShipCompanionKind::ShipHold));
    ASSERT_NE(m_hold, nullptr);
  }
  // Takes things down in dependency order: events and hooks are cut first so nothing calls into a
  // dying fixture, the ships go while the hold class is still installed, and the player goes after
  // the ships that name it as owner.
  void TearDown() override {
    GameEventSys::Instance()->UnregisterClient(this);
    setShipsUpCalls({});
    ships.clear();
    ShipHold::uninstall();
    m_player.reset();
    s_test = nullptr;
    ShipTest::TearDown();
  }
  // Keeps the type alone, in order of arrival, which is enough to count events.
  void OnEvent(const GameEventSys::Event& event) override { m_events.push_back(event.m_type); }

  /// A docked squadron of count fighters, not in any hold yet.
  HoldFakeSquad& Squad(const char* type = "Fighter", uint32_t count = 1, Player* owner = nullptr) {
    m_squads.emplace_back();
    HoldFakeSquad& squad = m_squads.back();
    // Taken after the new element is added, so the first squadron gets 1.
    squad.id = static_cast<uint32_t>(m_squads.size());
    // Without an owner the ships go to the fixture's player; the createSquadron hook passes one of
    // its own.
    for (uint32_t i = 0; i < count; ++i) squad.ships.push_back(&NewShip(type, owner ? owner : m_player.get()));
    // Starts as already docked at the carrier, so addToHold can be called without flying a dock
    // command.
    squad.dock.state = ShipHold::kDockedState;
    squad.dock.target = m_carrier;
    return squad;
  }
  /// A full-strength squadron inside the carrier, its minimum docking time over.
  HoldFakeSquad& Docked(uint32_t count = 3) {
    HoldFakeSquad& squad = Squad("Fighter", count);
    m_hold->addToHold(AsSquadron(&squad));
    // Has to follow addToHold, which sets a minimum docking time above zero; cleared earlier, it
    // would be overwritten and the squadron would not launch in the next step.
    squad.dock.minDockingTime = 0.0f;
    return squad;
  }

  static inline ShipHoldTest* s_test = nullptr;
  std::unique_ptr<Player> m_player;
  // Has no ships on purpose, which also serves the path test as a squadron that fits no path.
  HoldFakeSquad m_carrierSquad;
  Ship* m_carrier = nullptr;
  ShipHold* m_hold = nullptr;
  // A deque, because the tests and the hold keep references and pointers to squadrons while more
  // are appended; a vector would move them when it grows.
  std::deque<HoldFakeSquad> m_squads;
  std::vector<int32_t> m_events;
  std::map<Ship*, int32_t> m_gateStates;
};

TEST_F(ShipHoldTest, OnlyTheLaterDockedOfTwoDamagedSquadronsIsRepairedInAStep) {
  // Keeps both squadrons inside, so that the step shows repair alone and no launch order gets
  // mixed in.
  m_hold->setAutoLaunch(ShipHoldStayDockedAlways);
  HoldFakeSquad& earlier = Docked();
  HoldFakeSquad& later = Docked();
  earlier.ships[0]->setCurrentHealth(50.0f);
  later.ships[0]->setCurrentHealth(50.0f);
  m_hold->update(0.1f);
  EXPECT_EQ(earlier.ships[0]->getCurrentHealth(), 50.0f);
  // 50 health per second over 0.1 s is 5, so 50 becomes 55; the earlier squadron gets no share of
  // it.
  EXPECT_EQ(later.ships[0]->getCurrentHealth(), 55.0f);
  EXPECT_TRUE(earlier.orders.empty());
  EXPECT_TRUE(later.orders.empty());
}

TEST_F(ShipHoldTest, RepairHealsOneShipAtATimeThenReplenishesAMissingShip) {
  m_hold->setAutoLaunch(ShipHoldStayDockedAlways);
  HoldFakeSquad& squad = Docked();
  squad.ships[1]->setCurrentHealth(90.0f);
  squad.ships[2]->setCurrentHealth(80.0f);
  m_hold->update(0.1f);
  EXPECT_EQ(squad.ships[0]->getCurrentHealth(), 100.0f);
  EXPECT_EQ(squad.ships[1]->getCurrentHealth(), 95.0f);
  EXPECT_EQ(squad.ships[2]->getCurrentHealth(), 80.0f);  // waits for the second
  // The second ship goes from 95 to 100. That makes it whole, so the third gets a full 5 in the
  // same step and goes from 80 to 85.
  m_hold->update(0.1f);
  EXPECT_EQ(squad.ships[1]->getCurrentHealth(), 100.0f);  // only the 5 it missed, then the next
  EXPECT_EQ(squad.ships[2]->getCurrentHealth(), 85.0f);

  // Two healthy ships of a squadron of three: a third comes at health 0.1.
  HoldFakeSquad& short2 = Docked(2);
  // The first squadron still has a ship at 85, but the one docked later is served first. It has
  // nothing to heal, so this step goes into its missing ship.
  m_hold->update(0.1f);
  ASSERT_EQ(short2.ships.size(), 3u);
  EXPECT_EQ(short2.ships[2]->getCurrentHealth(), 0.1f);
  EXPECT_EQ(short2.ships[2]->getStatic(), short2.ships[0]->getStatic());
  EXPECT_EQ(short2.ships[2]->getPlayerOwner(), m_player.get());
}

TEST_F(ShipHoldTest, UnloadingMovesTwoUnitsPerStepAndReportsOneDeliveryPerShip) {
  m_hold->setAutoLaunch(ShipHoldStayDockedAlways);
  HoldFakeSquad& squad = Docked(3);
  for (Ship* ship : squad.ships) ship->increaseResources(Ship::RU::fromInt(3), PRT_Harvest);
  // Compared in raw fixed point, where one unit is 1024, so a rounding loss would show.
  const int32_t before = m_player->getNumResourceUnitsFixedPoint().raw;
  // Docking posts events of its own; they are dropped so that the list holds only what unloading
  // causes.
  m_events.clear();
  // Each ship carries 3 units and gives up 20 * 0.1 = 2, keeping 1 (raw 1024), so the player gains
  // 3 * 2 = 6. No report comes yet.
  m_hold->update(0.1f);
  for (Ship* ship : squad.ships) EXPECT_EQ(ship->getResources().raw, 1024);
  EXPECT_EQ(m_player->getNumResourceUnitsFixedPoint().raw - before, 6 * 1024);
  EXPECT_TRUE(m_events.empty());
  // The next step moves the last unit of each ship, 9 in all; the remaining steps find the ships
  // empty and must add neither units nor further reports.
  for (int step = 0; step < 3; ++step) m_hold->update(0.1f);
  for (Ship* ship : squad.ships) EXPECT_EQ(ship->getResources().raw, 0);
  EXPECT_EQ(m_player->getNumResourceUnitsFixedPoint().raw - before, 9 * 1024);
  EXPECT_EQ(m_events, std::vector<int32_t>(3, GE_ResourceCollection));
}

TEST_F(ShipHoldTest, ADoneSquadronLaunchesAndTheCarrierAsRallyObjectGivesNoFollowUp) {
  HoldFakeSquad& squad = Squad("Fighter", 3);
  m_events.clear();
  m_hold->addToHold(AsSquadron(&squad));
  // Docking is reported per ship, not per squadron.
  EXPECT_EQ(std::count(m_events.begin(), m_events.end(), static_cast<int32_t>(GE_ShipDocked)), 3);
  EXPECT_GT(squad.dock.minDockingTime, 0.0f);
  // With the default setting a squadron is queued for launch as soon as it enters the hold; the
  // docking time only delays the order.
  ASSERT_EQ(m_hold->getLaunchList().size(), 1u);
  m_hold->update(0.1f);
  EXPECT_TRUE(squad.orders.empty());  // its minimum docking time runs
  squad.dock.minDockingTime = 0.0f;
  m_hold->update(0.1f);
  EXPECT_EQ(squad.orders, std::vector<std::string>{"launch"});
  EXPECT_TRUE(m_hold->getLaunchList().empty());
  EXPECT_EQ(m_hold->getSquadsInHold().size(), 1u);  // until its launch command takes it out
  // The fake only records the launch order, so the test does here what the launch command would
  // do.
  m_hold->removeLaunchingSquadronFromHold(AsSquadron(&squad));
  EXPECT_TRUE(m_hold->getSquadsInHold().empty());

  // A squadron that has died leaves the hold at the next step.
  HoldFakeSquad& lost = Docked();
  m_hold->setAutoLaunch(ShipHoldStayDockedAlways);
  // From here findSquadron answers null for its id, and the next step must drop it from both
  // lists, not just from the hold.
  lost.gone = true;
  m_hold->update(0.1f);
  EXPECT_TRUE(m_hold->getSquadsInHold().empty());
  EXPECT_TRUE(m_hold->getLaunchList().empty());

  // A squadron with a retire command is retired instead of held.
  HoldFakeSquad& retiring = Squad("Fighter", 3);
  // Set before addToHold, which asks for the retire command right when the squadron arrives.
  retiring.retiring = true;
  m_hold->addToHold(AsSquadron(&retiring));
  EXPECT_TRUE(retiring.retired);
  EXPECT_TRUE(m_hold->getSquadsInHold().empty());
}

TEST_F(ShipHoldTest, ARallyPointNearTheCarrierFallsBackToTheCarrier) {
  m_hold->setRallyPoint(vector3(0.0f, 300.0f, 1000.0f));
  EXPECT_EQ(m_hold->getRallyObject().getSobPtr(), nullptr);
  // The height of 300 is left out: the heading is taken in the horizontal plane, so (0, 300, 1000)
  // gives exactly (0, 0, 1).
  EXPECT_EQ(m_hold->getRallyPointHeading(), vector3(0.0f, 0.0f, 1.0f));
  // Setting a point clears the rally object, and only the update compares the distance. About 1044
  // away counts as near, 5000 below does not.
  m_hold->update(0.1f);
  EXPECT_EQ(m_hold->getRallyObject().getSobPtr(), m_carrier);

  // Far away it stays, and a launched squadron parades around the carrier there.
  m_hold->setRallyPoint(vector3(5000.0f, 0.0f, 0.0f));
  EXPECT_EQ(m_hold->getRallyPointHeading(), vector3(1.0f, 0.0f, 0.0f));
  HoldFakeSquad& squad = Docked();
  m_hold->update(0.1f);
  EXPECT_EQ(m_hold->getRallyObject().getSobPtr(), nullptr);
  EXPECT_EQ(squad.orders, (std::vector<std::string>{"launch", "rally parade"}));
}

TEST_F(ShipHoldTest, ALaunchedSquadronGoesThroughItsRallyShipOnlyWhileThatShipHoldsAnOpenGate) {
  Ship& gate = NewShip("Carrier", m_player.get());
  gate.setPosition(vector3(5000.0f, 0.0f, 0.0f));
  struct Case {
    int32_t gateState;  // -1: no gate command
    const char* followUp;
  };
  for (const Case& c : {Case{-1, "move to"}, Case{0, "move to"}, Case{1, "move to"}, Case{2, "via gate"}}) {
    SCOPED_TRACE(c.gateState);
    m_gateStates[&gate] = c.gateState;
    // Set again on each pass, after the gate state, so that every case starts from the same rally
    // order.
    m_hold->setRallyObject(gate.getSobID());
    HoldFakeSquad& squad = Docked();
    m_hold->update(0.1f);
    EXPECT_EQ(squad.orders, (std::vector<std::string>{"launch", c.followUp}));
    // Empties the hold for the next case, since a launch order alone leaves the squadron listed.
    m_hold->removeLaunchingSquadronFromHold(AsSquadron(&squad));
  }
}

TEST_F(ShipHoldTest, ToggleAutoLaunchCyclesBetweenLaunchAndStayingUpToTheLimit) {
  // Starts from the setting that toggling never returns to: the first toggle leaves it for
  // launching, and from then on only the other two alternate.
  m_hold->setAutoLaunch(ShipHoldStayDockedAlways);
  std::vector<AutoLaunchSetting> seen;
  for (int i = 0; i < 3; ++i) {
    m_hold->toggleAutoLaunch();
    seen.push_back(m_hold->getAutoLaunch());
  }
  EXPECT_EQ(seen, (std::vector<AutoLaunchSetting>{ShipHoldLaunch, ShipHoldStayDockedUpToLimit, ShipHoldLaunch}));
}

TEST_F(ShipHoldTest, AHoldWithoutPathsBuildsBesideTheCarrierAndParades) {
  m_carrier->setPosition(vector3(100.0f, 0.0f, 0.0f));
  Squadron* built = m_hold->createSquadron("Fighter", 0);
  ASSERT_NE(built, nullptr);
  HoldFakeSquad* squad = HoldFake(built);
  EXPECT_EQ(squad->ships.size(), 0u);  // the factory decides the size
  EXPECT_EQ(squad->orders, (std::vector<std::string>{"wake", "parade 1"}));
  EXPECT_TRUE(m_hold->getSquadsInHold().empty());
  // Instant docking needs a dock path: nothing changes.
  HoldFakeSquad& other = Squad();
  // The carrier type has no path records in this test, so the call must leave the hold empty.
  m_hold->instantlyAndDestructivelyDockSquadron(AsSquadron(&other), false);
  EXPECT_TRUE(m_hold->getSquadsInHold().empty());
}

// A path record of two points admitting the families, of the type and latch kind.
std::unique_ptr<DockPathStatic> PathRecord(PathType type, bool latch, std::vector<int32_t> families, bool animated = false) {
  std::string error;
  auto path = DockPathStatic::create(type, latch, "", animated, nullptr, error);
  path->m_dockFamilies = std::move(families);
  // Two points 50 apart along z; the tests count them again in the path made from this record.
  path->m_points.push_back(DockPathPointStatic::create(vector3(0, 0, 0), matrix3::ident, false, 10, 0, false, false));
  path->m_points.push_back(DockPathPointStatic::create(vector3(0, 0, 50), matrix3::ident, false, 10, 0, false, false));
  return path;
}

TEST_F(ShipHoldTest, LinkedAndAnimatedPathsReportEachOthersReservations) {
  const int32_t fighters = 0;
  DockPathStatics& records = Type("Carrier")->m_config.shipHoldStatic->m_dockPathStatics;
  records.push_back(PathRecord(PT_Dock, false, {fighters}));
  records.push_back(PathRecord(PT_Dock, false, {fighters}));
  records.push_back(PathRecord(PT_Dock, false, {fighters}, true));
  // Links are indexes into the record list and are given in both directions here, since each path
  // looks only at its own list.
  records[0]->m_linkedPaths = {1};
  records[1]->m_linkedPaths = {0};
  // The fixture's carrier was made before the records were added, so its hold has no paths; a new
  // carrier is needed.
  Ship& carrier = NewShip("Carrier", m_player.get());
  ShipHold* hold = ShipHold::of(&carrier);
  ASSERT_NE(hold, nullptr);
  ASSERT_EQ(hold->getDockPaths().size(), 3u);
  DockPath* first = hold->getDockLaunchPath(0);
  DockPath* second = hold->getDockLaunchPath(1);
  DockPath* animated = hold->getDockLaunchPath(2);
  EXPECT_EQ(hold->getDockLaunchPath(3), nullptr);
  EXPECT_EQ(first->getPoints().size(), 2u);

  // The dock door is not closed yet: the animated path is taken even though nobody reserved it.
  EXPECT_FALSE(first->isReserved());
  EXPECT_TRUE(animated->isReserved());
  EXPECT_FALSE(hold->shipHoldHasNoCurrentDockLaunchActivity());
  carrier.getMadState()->setState(MADS_DockPathClosed);
  EXPECT_FALSE(animated->isReserved());
  EXPECT_TRUE(hold->shipHoldHasNoCurrentDockLaunchActivity());

  // The first path was not reserved itself and reports it only through its link to index 1; the
  // animated path has no link and stays free.
  second->reserve();
  EXPECT_TRUE(first->isReserved());
  EXPECT_TRUE(second->isReserved());
  EXPECT_FALSE(animated->isReserved());
  EXPECT_FALSE(hold->shipHoldHasNoCurrentDockLaunchActivity());
  second->clearReservation();
  EXPECT_FALSE(first->isReserved());

  // Opening the door for one animated path reserves it until the reservation is cleared, which
  // closes the door again.
  animated->reserve();
  carrier.getMadState()->setState(MADS_DockPathOpen);
  EXPECT_TRUE(animated->isReserved());
  animated->clearReservation();
  EXPECT_TRUE(carrier.getMadState()->getState(MADS_DockPathClosed));
  EXPECT_FALSE(animated->isReserved());
}

TEST_F(ShipHoldTest, PathsAreChosenByFamilyTypeAndLatchKind) {
  const int32_t fighters = 0;
  // Set on the types, as the family a path admits is compared with the family of the ship's type.
  Type("Fighter")->m_dockFamily = fighters;
  Type("Carrier")->m_dockFamily = 3;
  DockPathStatics& records = Type("Carrier")->m_config.shipHoldStatic->m_dockPathStatics;
  records.push_back(PathRecord(PT_Dock, false, {fighters + 1}));
  records.push_back(PathRecord(PT_Dock, true, {fighters}));
  records.push_back(PathRecord(PT_Launch, false, {fighters}));
  records.push_back(PathRecord(PT_Dock, false, {fighters}));
  Ship& carrier = NewShip("Carrier", m_player.get());
  ShipHold* hold = ShipHold::of(&carrier);
  HoldFakeSquad& squad = Squad();
  Squadron* s = AsSquadron(&squad);
  // The first path of the latch kind, else the last one admitting the family.
  struct Case {
    PathType type;
    bool latch;
    uint32_t index;
  } cases[] = {{PT_Dock, true, 1}, {PT_Dock, false, 3}, {PT_Launch, false, 2}, {PT_Launch, true, 2}};
  // For a launch with latch there is no latch path, so index 2 serves although it is of the other
  // kind. Index 0 never appears, because it admits only family 1.
  for (const Case& c : cases)
    EXPECT_EQ(hold->getPathFor(s, c.type, c.latch), hold->getDockLaunchPath(c.index)) << c.type << " " << c.latch;
  // True counts the dock paths of either latch kind (1 and 3), false the launch paths (2).
  EXPECT_EQ(hold->getNumPathsFor(squad.ships[0], true), 2u);
  EXPECT_EQ(hold->getNumPathsFor(squad.ships[0], false), 1u);
  // The carrier's family 3 is listed by no record.
  EXPECT_EQ(hold->getNumPathsFor(&carrier, true), 0u);
  EXPECT_EQ(hold->getPathFor(AsSquadron(&m_carrierSquad), PT_Dock, false), nullptr);
}

class ShipHoldSaveTest : public shiptest::ShipSaveGame {
 protected:
  void SetUp() override {
    ShipSaveGame::SetUp();
    ASSERT_TRUE(ShipHold::install());
  }
  void TearDown() override {
    // The game's ships and their holds have to go before the hold class is uninstalled.
    DeleteGame();
    ShipHold::uninstall();
    ShipSaveGame::TearDown();
  }
};

TEST_F(ShipHoldSaveTest, AHoldRoundTripsWithItsCarrier) {
  DefineShip("Carrier", "");
  ASSERT_NE(Type("Carrier"), nullptr);
  GiveHold(Type("Carrier"));
  std::vector<uint8_t> image;
  {
    Ship& carrier = WorldShip("Carrier");
    auto* hold = dynamic_cast<ShipHold*>(carrier.getCompanion(ShipCompanionKind::ShipHold));
    ASSERT_NE(hold, nullptr);
    // Far enough out to be a rally point of its own, with a little height so that the heading
    // shows the level (0, 0, 1) again after the load.
    hold->setRallyPoint(vector3(0.0f, 10.0f, 3000.0f));
    hold->setAutoLaunch(ShipHoldStayDockedAlways);
    image = vr2test::SaveGameImage(ST_Deterministic, SSWM_Binary);
  }
  // The references to the first game's carrier ended with the scope above, so the checks below can
  // only read what the load made.
  NewGame();
  SaveGameData data(image, SSWM_Binary, "hold.sav");
  ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
  Ship* carrier = LoadedShip();
  ASSERT_NE(carrier, nullptr);
  auto* hold = dynamic_cast<ShipHold*>(carrier->getCompanion(ShipCompanionKind::ShipHold));
  ASSERT_NE(hold, nullptr);
  EXPECT_EQ(hold->getShip(), carrier);
  EXPECT_EQ(hold->getRallyPoint(), vector3(0.0f, 10.0f, 3000.0f));
  EXPECT_EQ(hold->getRallyPointHeading(), vector3(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(hold->getRallyObject().getSobPtr(), nullptr);
  EXPECT_EQ(hold->getAutoLaunch(), ShipHoldStayDockedAlways);
  EXPECT_EQ(hold->getDisplayedAutoLaunch(), ShipHoldStayDockedAlways);
}

TEST_F(ShipHoldSaveTest, DockPathsComeBackWithTheirReservationsAndFailAgainstAnotherType) {
  DefineShip("Carrier", "");
  ASSERT_NE(Type("Carrier"), nullptr);
  GiveHold(Type("Carrier"));
  DockPathStatics& records = Type("Carrier")->m_config.shipHoldStatic->m_dockPathStatics;
  records.push_back(PathRecord(PT_Dock, false, {0}));
  records.push_back(PathRecord(PT_Launch, false, {0}));
  std::vector<uint8_t> image;
  SobID busy;
  {
    Ship& carrier = WorldShip("Carrier");
    ShipHold* hold = ShipHold::of(&carrier);
    ASSERT_NE(hold, nullptr);
    // Only one of the two paths is reserved, so a load that set or dropped the flag for both would
    // fail one of the checks.
    hold->getDockLaunchPath(1)->reserve();
    busy = carrier.getSobID();
    // Stored as an id, so it must resolve to the loaded carrier, not to the one that was saved.
    hold->getDockLaunchPath(0)->getPoints()[1]->m_busyingShip = busy;
    image = vr2test::SaveGameImage(ST_Deterministic, SSWM_Binary);
  }
  NewGame();
  {
    SaveGameData data(image, SSWM_Binary, "hold.sav");
    ASSERT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
    Ship* carrier = LoadedShip();
    ASSERT_NE(carrier, nullptr);
    ShipHold* hold = ShipHold::of(carrier);
    ASSERT_EQ(hold->getDockPaths().size(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
      // Pointer equality: the loaded path has to be tied to the type's own record at the same
      // index, not to a copy.
      EXPECT_EQ(hold->getDockLaunchPath(i)->getStaticInfo(), records[i].get()) << i;
      EXPECT_EQ(hold->getDockLaunchPath(i)->getOwner(), carrier) << i;
      EXPECT_EQ(hold->getDockLaunchPath(i)->getPoints().size(), 2u) << i;
    }
    EXPECT_FALSE(hold->getDockLaunchPath(0)->isReserved());
    EXPECT_TRUE(hold->getDockLaunchPath(1)->isReserved());
    EXPECT_EQ(hold->getDockLaunchPath(0)->getPoints()[1]->m_busyingShip.getSobPtr(), carrier);
    EXPECT_EQ(hold->getDockLaunchPath(0)->getPoints()[0]->m_busyingShip.getSobPtr(), nullptr);
  }
  // The carrier's type lost a path since the save: the hold's paths no longer fit.
  records.pop_back();
  // The same image is loaded again. It lists two paths while the type now has one record, so the
  // load has to fail and name both counts.
  NewGame();
  SaveGameData data(image, SSWM_Binary, "hold.sav");
  EXPECT_FALSE(vr2test::LoadGameImage(data));
  EXPECT_NE(data.failure().find("lists 2 dock paths, its carrier's type has 1"), std::string::npos) << data.failure();
  // The paths and points the load made, adopted by the hold or not, all go with the game.
  EXPECT_GT(SaveObject::madeByLoadCount(), 0u);
  // A failed load still leaves objects behind, as the count above shows; ending the game has to
  // bring it to zero.
  DeleteGame();
  EXPECT_EQ(SaveObject::madeByLoadCount(), 0u);
  // Looks through the list of live save objects as well, so a path or point that merely dropped
  // out of the count would still be found.
  for (auto it = SaveObject::s_listBegin(); it != SaveObject::s_listEnd(); ++it) {
    EXPECT_EQ(dynamic_cast<DockPath*>(*it), nullptr);
    EXPECT_EQ(dynamic_cast<DockPathPoint*>(*it), nullptr);
  }
}

}  // namespace
