// Parades, launches and the builders that order them: the slots a carrier's parade data hands
// out and keeps across a save, the choice of carrier, which orders replace a running parade or
// launch, the launch rule and the end of a parade whose carrier cannot be paraded with.

#include "game/commands/paradecommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "game/commands/dockcommand.h"
#include "game/commands/formationdockcommand.h"
#include "game/commands/launchcommand.h"
#include "game/ships/dockpath.h"
#include "game/ships/shiphold.h"
#include "game/ships/shipstatic.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/formation.h"
#include "game/squadrons/squadronhold.h"
#include "game/squadrons/upcalls.h"
#include "game/squadrons/parade.h"
#include "tests/game/commands/squadroncommand_fixture.h"
#include "support/report_capture.h"
#include "support/save_image.h"

namespace squadtest {
namespace {

// Runs parade, launch and dock orders against carriers whose parade data comes from small scripts
// written during set-up. Set-up first registers the saveable classes, then writes the scripts,
// sets the ships' up-calls and defines the ship types, so that a test can create squadrons at
// once. Tests place ships with Carrier, give orders through a squadron and inspect its active
// command, or ask ParadeFormation::of for a carrier's slots directly. Reservations belong to the
// carrier's parade, so slots taken by one command or call change what the next one gets.
class ParadeTest : public SquadronCommandTest {
 protected:
  // Adds to the base fixture's tuning instead of replacing it. The 700 is the spacing used for a
  // kind whose own spacing is 0.
  std::string tuning() const override {
    std::string text = SquadronCommandTest::tuning();
    text.append("Parade = { ParadeDefaultGrowthSpacing = 700 }\n");
    return text;
  }
  void SetUp() override {
    SquadronCommandTest::SetUp();
    ASSERT_TRUE(ParadeFormation::install());
    ASSERT_TRUE(ParadeCommand::install());
    ASSERT_TRUE(LaunchCommand::install());
    ASSERT_TRUE(DockCommand::install());
    // A zero heading, a zero spacing, a growth of length 2 and a kind defined twice.
    m_dir.write("scripts/Formations/Escort.lua",
                "paradeSlot('Wing', {100, 0, 0}, {0, 0, 0}, {1, 0, 0}, 50)\n"
                "paradeSlot('misc', {0, 200, 0}, {1, 0, 0}, {0, 0, 2}, 0)\n"
                "paradeSlot('Twice', {1, 1, 1}, {0, 0, 1}, {0, 1, 0}, 10)\n"
                "paradeSlot('TWICE', {2, 2, 2}, {0, 0, 1}, {0, 1, 0}, 20)\n");
    // The call is cut off in the middle, so the script does not compile and its carrier type gets
    // no parade.
    m_dir.write("scripts/Formations/Broken.lua", "paradeSlot('Wing', {0, 0, 0}, \n");
    // Starts from the table that is already set, so the entries made by the base fixture stay in
    // place.
    ShipsUpCalls ships = shipsUpCalls();
    ParadeFormation::fillUpCalls(ships);
    // Orders outside the list get the default rule, so a test that needs another order has to add
    // its number here.
    ships.orderRule = [](int32_t order) {
      switch (order) {
        case 1: case 4: case 6: case 8: case 10: case 26:  // move, dock, idle, launch, parade, to an object
          return Ship::OrderRule{Ship::OrderRule::Always, 0};
        default:
          return Ship::OrderRule{};
      }
    };
    setShipsUpCalls(ships);
    // One ship per squadron lets the tests treat a squadron's first ship as the whole squadron.
    const std::string formations =
        "s.SquadronSize = 1\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
        "s.passiveFormation = 'delta'\naddAbility(s, 'MoveCommand', 1, 0)\n";
    DefineShip("Carrier", formations + "s.paradeData = 'Escort'");
    DefineShip("Hulk", formations + "s.paradeData = 'Broken'");
    DefineShip("Wing", formations);
    DefineShip("Other", formations);
  }
  void TearDown() override {
    // Takes the saveable classes out of the registry again before the base fixture is torn down.
    // RallyParadeCommand is in the list although set-up has no separate install call for it.
    for (const char* name : {"ParadeFormation", "ParadeCommand", "RallyParadeCommand", "LaunchCommand", "DockCommand"})
      SaveObjectRegistryInstall(name, nullptr);
    ParadeManager::shutdown();
    SquadronCommandTest::TearDown();
  }
  // Makes a whole squadron and moves its first ship to the given place. Other types are accepted
  // too, so a test can add ships that must not count as carriers.
  Ship* Carrier(const vector3& at, int player = 0, const char* type = "Carrier") {
    Ship* carrier = Squad(type, player)->getFirstShip();
    carrier->setPosition(at);
    return carrier;
  }
};

TEST_F(ParadeTest, SlotsGrowPerKindUnlistedTypesShareMiscAndFreedSlotsAreTakenFirst) {
  ParadeFormation* parade = ParadeFormation::of(Carrier(vector3::zero), false);
  ASSERT_NE(parade, nullptr);
  EXPECT_NE(ParadeFormation::of(parade->getOwner().getShipPtr(), true), nullptr);
  struct Case {
    const char* escort;
    int32_t kind, slot;
    vector3 offset, heading;
  } cases[] = {
      // A listed kind: position + n x growth x spacing; its zero heading faces forward.
      {"Wing", 0, 0, {100, 0, 0}, {0, 0, 1}},
      {"wing", 0, 1, {150, 0, 0}, {0, 0, 1}},
      {"WING", 0, 2, {200, 0, 0}, {0, 0, 1}},
      // Two unlisted types continue one sequence of "MISC", whose spacing 0 is the tuning's.
      {"Other", 1, 0, {0, 200, 0}, {1, 0, 0}},
      {"Stranger", 1, 1, {0, 200, 700}, {1, 0, 0}},
      // The second definition of a name wins.
      {"Twice", 2, 0, {2, 2, 2}, {0, 0, 1}},
  };
  // The rows depend on their order, since every reservation stays taken. The third Wing gets 100 +
  // 2 x 50 = 200, and the second MISC ship gets 1 x 700 along z, not 1400, because the growth of
  // length 2 is brought to length 1 first.
  for (const Case& c : cases) {
    vector3 offset, heading;
    const SlotID slot = parade->reserveSlot(c.escort, offset, heading);
    EXPECT_EQ(slot.m_type, c.kind) << c.escort;
    EXPECT_EQ(slot.m_slotNr, c.slot) << c.escort;
    EXPECT_EQ(offset, c.offset) << c.escort;
    EXPECT_EQ(heading, c.heading) << c.escort;
  }
  // Slots 0, 1 and 2 are taken, and freeing 1 leaves a gap. The next ship fills it, and the one
  // after goes on at 3.
  parade->clearReservation(SlotID(0, 1));
  vector3 offset, heading;
  EXPECT_EQ(parade->reserveSlot("Wing", offset, heading).m_slotNr, 1);
  EXPECT_EQ(parade->reserveSlot("Wing", offset, heading).m_slotNr, 3);
}

TEST_F(ParadeTest, ReservationsKindOrderAndNamesSurviveASave) {
  ParadeFormation* parade = ParadeFormation::of(Carrier(vector3::zero), false);
  ASSERT_NE(parade, nullptr);
  vector3 offset, heading;
  // Kinds are numbered by first use. Other comes first here, so MISC is kind 0 and Wing kind 1,
  // the reverse of the test above; a copy that renumbered them would be noticed.
  for (const char* escort : {"Other", "Wing", "Wing", "Stranger"}) parade->reserveSlot(escort, offset, heading);
  // Frees the first Wing slot, so the saved states contain a gap and not just a count.
  parade->clearReservation(SlotID(1, 0));
  // Saves the parade object alone to memory, without a whole game around it.
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  ASSERT_TRUE(parade->save(&out, ST_Normal)) << out.failure();
  out.endSaving();
  SaveGameData in(out.stream()->bytes(), SSWM_Binary, "parade.sav");
  ParadeFormation copy(&in);
  ASSERT_TRUE(copy.restore(&in)) << in.failure();
  // Drops whatever the restore has queued for later: the copy is a local object, and no full game
  // load follows to work the queue off.
  SaveGameData::clearPostRestoreQueue();
  EXPECT_EQ(copy.getOwner().getID(), parade->getOwner().getID());
  ASSERT_EQ(copy.getParadeTypes().size(), 2u);
  EXPECT_EQ(copy.getParadeTypes()[0].m_paradeSlotStati, (std::vector<uint8_t>{1, 1}));
  EXPECT_EQ(copy.getParadeTypes()[1].m_paradeSlotStati, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(copy.getTypeToIndex(), parade->getTypeToIndex());
  // The copy hands out the freed slot first, as the original does.
  EXPECT_EQ(copy.reserveSlot("Wing", offset, heading).m_slotNr, 0);
}

TEST_F(ParadeTest, ACarrierTypeWhoseScriptDoesNotLoadHasNoParadeAndItsParadesEnd) {
  Ship* hulk = Carrier(vector3::zero, 0, "Hulk");
  EXPECT_EQ(ParadeFormation::of(hulk, false), nullptr);
  Squadron* wing = Squad("Wing");
  wing->orderParadeCommand(hulk->getSobID(), 0, Command::CO_Player, ParadeCommand::ParadeFly);
  // The order is accepted although the carrier has no parade; that comes out at the first update.
  ASSERT_NE(dynamic_cast<ParadeCommand*>(wing->getActiveCommand()), nullptr);
  // The order comes from a player: the command ends (with its trace), the game goes on.
  EXPECT_FALSE(wing->getActiveCommand()->update(0.1f));
}

TEST_F(ParadeTest, WithoutATargetTheNearestOwnCarrierByInterceptIsChosen) {
  Squadron* wing = Squad("Wing");
  wing->getFirstShip()->setPosition(vector3::zero);
  // With no carrier in the game the search returns null.
  EXPECT_EQ(ParadeCommand::getClosestShipToParadeWith(wing->getFirstShip()), nullptr);
  // The farther carrier is made first, so picking the first one found would give the wrong ship.
  Ship* far = Carrier(vector3(0, 0, 3000));
  Ship* near = Carrier(vector3(0, 0, 1000));
  Carrier(vector3(0, 0, 100), 1);  // another player's, nearer still
  Carrier(vector3(0, 0, 50), 0, "Wing");  // no parade data
  EXPECT_EQ(ParadeCommand::getClosestShipToParadeWith(wing->getFirstShip()), near);
  // The empty id leaves the choice of carrier to the command, which must agree with the search
  // above.
  wing->orderParadeCommand(SobID(), 0, Command::CO_Game, ParadeCommand::ParadeFly);
  auto* parade = dynamic_cast<ParadeCommand*>(wing->getActiveCommand());
  ASSERT_NE(parade, nullptr);
  EXPECT_EQ(parade->getWhatWeAreParadingWith(), near);
  // Registering reserves the slot and flies there: the destination is the slot's point.
  EXPECT_TRUE(parade->update(0.1f));
  EXPECT_EQ(parade->getParadeState(), ParadeCommand::ParadeStateFly);
  EXPECT_EQ(parade->getSlotID().m_slotNr, 0);
  // Slot 0 of Wing lies at (100, 0, 0) from the carrier, which stands at (0, 0, 1000).
  EXPECT_EQ(parade->getDestinationDtrm(), vector3(100, 0, 1000));
  (void)far;
}

TEST_F(ParadeTest, TheSameParadeKeepsTheRunningCommandAnotherReplacesIt) {
  Ship* carrier = Carrier(vector3(0, 0, 1000));
  Ship* other = Carrier(vector3(0, 0, 3000));
  Squadron* wing = Squad("Wing");
  // These commands are built directly and not given to the squadron, so the rule for interrupting
  // can be asked about any pair of them.
  ParadeCommand running(wing, carrier->getSobID(), ParadeCommand::ParadeFly, Command::CO_Game);
  ParadeCommand same(wing, carrier->getSobID(), ParadeCommand::ParadeFly, Command::CO_Player);
  ParadeCommand warp(wing, other->getSobID(), ParadeCommand::ParadeFly, Command::CO_Player);
  RallyParadeCommand rally(wing, carrier->getSobID(), Command::CO_Game);
  RallyParadeCommand rallyAgain(wing, carrier->getSobID(), Command::CO_Game);
  // Same carrier and same mode count as the same parade, even though one comes from the game and
  // the other from a player.
  EXPECT_FALSE(running.canBeInterrupted(COMMAND_Parade, &same));
  EXPECT_TRUE(running.canBeInterrupted(COMMAND_Parade, &warp));
  EXPECT_TRUE(running.canBeInterrupted(COMMAND_Parade, &rally));
  EXPECT_TRUE(running.canBeInterrupted(COMMAND_Move, nullptr));
  EXPECT_FALSE(rally.canBeInterrupted(COMMAND_Parade, &rallyAgain));
  // The refusal holds between two rally parades, while a plain and a rally parade replace each
  // other in both directions, even at the same carrier.
  EXPECT_TRUE(rally.canBeInterrupted(COMMAND_Parade, &running));
  // The clean-up frees the reservation, and the slot is taken again first.
  EXPECT_TRUE(running.RegisterForParade());
  running.cleanUpCommand();
  vector3 offset, heading;
  // Without the clean-up, slot 0 would still be taken and this would give 1.
  EXPECT_EQ(ParadeFormation::of(carrier, false)->reserveSlot("Wing", offset, heading).m_slotNr, 0);
}

TEST_F(ParadeTest, OnlyASquadronDockedWithThatCarrierLaunches) {
  Ship* carrier = Carrier(vector3::zero);
  Ship* other = Carrier(vector3(0, 0, 3000));
  Squadron* wing = Squad("Wing");
  // Not docked: nothing happens.
  wing->orderLaunchCommand(carrier->getSobID(), 0, Command::CO_Player);
  EXPECT_EQ(dynamic_cast<LaunchCommand*>(wing->getActiveCommand()), nullptr);
  // Docks the squadron at once, without the flight to the carrier, which puts a dock command in
  // place as the starting point for a launch.
  wing->instantDockWith(carrier->getSobID(), false);
  ASSERT_NE(dynamic_cast<DockCommand*>(wing->getActiveCommand()), nullptr);
  // Docked with another carrier than the one named: nothing either.
  wing->orderLaunchCommand(other->getSobID(), 0, Command::CO_Player);
  EXPECT_NE(dynamic_cast<DockCommand*>(wing->getActiveCommand()), nullptr);
  wing->orderLaunchCommand(carrier->getSobID(), 0, Command::CO_Player);
  auto* launch = dynamic_cast<LaunchCommand*>(wing->getActiveCommand());
  ASSERT_NE(launch, nullptr);
  // A second launch from the same carrier never restarts it; the carrier is not avoided while
  // the ships are placed and flown out.
  LaunchCommand again(wing, carrier->getSobID(), Command::CO_Player);
  EXPECT_FALSE(launch->canBeInterrupted(COMMAND_Launch, &again));
  EXPECT_FALSE(launch->canBeInterrupted(COMMAND_Move, nullptr));
  EXPECT_EQ(launch->getSobToNotAvoid(), carrier);
  // Goes through the whole table, so a state inserted or moved without its entry shows up. States
  // 6 and 7 are the ones in which the carrier is not avoided.
  for (int state = 0; state < LaunchCommand::NumLaunchStates; ++state)
    EXPECT_EQ(LaunchCommand::launchAvoidStates[state], state == 6 || state == 7) << state;
}

TEST_F(ParadeTest, ACarrierWithoutAHoldReleasesTheSquadronWithoutAParade) {
  Ship* carrier = Carrier(vector3::zero);
  Squadron* wing = Squad("Wing");
  wing->instantDockWith(carrier->getSobID(), false);
  wing->orderLaunchCommand(carrier->getSobID(), 0, Command::CO_Game);
  auto* launch = dynamic_cast<LaunchCommand*>(wing->getActiveCommand());
  ASSERT_NE(launch, nullptr);
  // The carrier type has no hold: the squadron comes out where it is and no parade follows.
  EXPECT_FALSE(launch->update(0.1f));
  EXPECT_EQ(launch->getLaunchState(), LaunchCommand::Launched);
  EXPECT_FALSE(wing->isSleeping());
}

TEST_F(ParadeTest, ARestoredStateOrModeOutsideItsTableFailsTheLoad) {
  Ship* carrier = Carrier(vector3::zero);
  // Three squadrons put one parade, one launch and one dock command into the same image, so every
  // key patched below can be found in it.
  Squad("Wing")->orderParadeCommand(carrier->getSobID(), 0, Command::CO_Game, ParadeCommand::ParadeFly);
  Squadron* launching = Squad("Wing");
  launching->instantDockWith(carrier->getSobID(), false);
  launching->orderLaunchCommand(carrier->getSobID(), 0, Command::CO_Game);
  Squad("Wing")->instantDockWith(carrier->getSobID(), true);
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  // Two kinds of bad value are covered: numbers outside the table, such as NumLaunchStates, the
  // first one past its end, and Uninitialized, which has a name but is refused in a save and gets
  // its own message.
  struct Case {
    const char* key;
    int32_t value;
    const char* failure;
  } cases[] = {
      {"m_paradeState:", 3, "the chunk ParadeCommand holds the unknown state 3"},
      {"m_paradeMode:", -1, "the chunk ParadeCommand holds the unknown mode -1"},
      {"m_launchState:", LaunchCommand::Uninitialized, "the chunk LaunchCommand holds the state Uninitialized"},
      {"m_launchState:", LaunchCommand::NumLaunchStates, "the chunk LaunchCommand holds the unknown state 9"},
      {"m_dockState:", DockCommand::Uninitialized, "the chunk DockCommand holds the state Uninitialized"},
      {"m_dockState:", -2, "the chunk DockCommand holds the unknown state -2"},
  };
  for (const Case& c : cases) {
    // Each case patches a fresh copy, so a failure comes from one changed value alone.
    std::vector<uint8_t> patched = image;
    // Overwrites the 32 bits that follow the key. The cast keeps the bit pattern of a negative
    // number, so -1 is written as 0xFFFFFFFF.
    vr2test::Patch32(patched, vr2test::After(patched, c.key), static_cast<uint32_t>(c.value));
    NewGame();
    SaveGameData data(patched, SSWM_Binary, "commands.sav");
    vr2test::ReportCapture capture;
    EXPECT_FALSE(vr2test::LoadGameImage(data)) << c.key << " " << c.value;
    EXPECT_NE(data.failure().find(c.failure), std::string::npos) << data.failure();
  }
  // The image itself loads.
  NewGame();
  // Shows that the failures above came from the patched values and not from the image.
  SaveGameData data(image, SSWM_Binary, "commands.sav");
  EXPECT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
}

TEST_F(ParadeTest, ThreeShipsLeaveOneByOneFirstAfterTheStartDelayThenEverySecond) {
  // These two classes are not part of the fixture's set-up, so this test installs them and takes
  // them out again at its end.
  ASSERT_TRUE(ShipHold::install());
  ASSERT_TRUE(FormationLaunchCommand::install());
  // Both tables are read, extended and set again, which keeps the order rule and the parade
  // entries that the fixture put there.
  ShipsUpCalls ships = shipsUpCalls();
  squadronHoldFillUpCalls(ships);
  setShipsUpCalls(ships);
  SquadronsUpCalls squadrons = squadronsUpCalls();
  formationDockFillUpCalls(squadrons);
  setSquadronsUpCalls(squadrons);
  // One launch path that leads inside, open to family 0.
  auto hold = std::make_unique<ShipHoldStatic>();
  std::string error;
  auto path = DockPathStatic::create(PT_Launch, false, "", false, nullptr, error);
  path->m_dockFamilies = {0};
  // Counts from 0, so the control point is the second and last point of the path.
  path->m_controlPoint = 1;
  path->m_points.push_back(DockPathPointStatic::create(vector3(0, 0, -50), matrix3::ident, false, 10, 0, false, false));
  path->m_points.push_back(DockPathPointStatic::create(vector3(0, 0, -400), matrix3::ident, false, 10, 0, false, false));
  hold->m_dockPathStatics.push_back(std::move(path));
  // Hands the hold over to the type before the carrier is made; the local pointer is empty
  // afterwards.
  Type("Carrier")->m_config.setShipHoldStatic(std::move(hold));
  // A start delay of 2 seconds, 1 second between formations and one ship in each make three
  // separate launches, due about 2, 3 and 4 seconds in.
  DefineShip("Trio", "s.SquadronSize = 3\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                     "s.passiveFormation = 'delta'\naddAbility(s, 'MoveCommand', 1, 0)\n"
                     "s.launchTimeBetweenTwoFormations = 1\ns.launchTimeBeforeStart = 2\n"
                     "s.launchNrOfShipsInDockFormation = 1");
  // Matches the family that the launch path admits, and is set before the squadron exists.
  Type("Trio")->m_dockFamily = 0;
  Ship* carrier = Carrier(vector3::zero);
  ASSERT_NE(ShipHold::of(carrier), nullptr);
  Squadron* trio = Squad("Trio");
  ASSERT_EQ(trio->getShipCount(), 3u);
  trio->instantDockWith(carrier->getSobID(), false);
  trio->orderLaunchCommand(carrier->getSobID(), 0, Command::CO_Game);
  auto* launch = dynamic_cast<LaunchCommand*>(trio->getActiveCommand());
  ASSERT_NE(launch, nullptr);
  // The first step chooses the inside path, reserves it and sets the timer up.
  EXPECT_TRUE(launch->update(0.1f));
  EXPECT_EQ(launch->getLaunchState(), LaunchCommand::LaunchingFormations);
  EXPECT_EQ(launch->getLaunchPathID(), 0u);
  EXPECT_EQ(launch->getSobToNotAvoid(), carrier);
  std::vector<int> launchedAt;
  size_t launching = 0;
  // The last launch is due near step 40; the limit of 60 ends the loop if one does not happen.
  for (int step = 1; step <= 60 && launchedAt.size() < 3; ++step) {
    EXPECT_TRUE(launch->update(0.1f));
    // Counts the formations that are launching now. A rise since the last step marks a launch, and
    // taking over the new count each time keeps this right when a formation finishes and the count
    // falls.
    size_t now = 0;
    for (Formation* formation : trio->getFormations())
      if (dynamic_cast<const FormationLaunchCommand*>(formation->getCommand()) != nullptr) ++now;
    if (now > launching) launchedAt.push_back(step);
    launching = now;
  }
  ASSERT_EQ(launchedAt.size(), 3u);
  // At 0.1 seconds a step, 2 seconds are 20 steps and 1 second is 10. The tolerance of one step
  // allows for rounding in the timer.
  EXPECT_NEAR(launchedAt[0], 20, 1);  // 2 seconds
  EXPECT_NEAR(launchedAt[1] - launchedAt[0], 10, 1);
  EXPECT_NEAR(launchedAt[2] - launchedAt[1], 10, 1);
  // The player has no control until the ships have passed the path's control point (1).
  EXPECT_FALSE(launch->canBeInterrupted(COMMAND_Move, nullptr));
  // The fixture's tear-down does not list this class, so it is taken out here.
  SaveObjectRegistryInstall("FormationLaunchCommand", nullptr);
  ShipHold::uninstall();
}

}  // namespace
}  // namespace squadtest
