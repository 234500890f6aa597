// What a collector harvests: the order of candidate resources, the first named resource of an
// order, merging a repeated order into the running command and replacing it with another,
// the resources' answers about what the collectors' commands aim at, and salvage taken home.

#include "game/commands/resourcecommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/commands/dockcommand.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/ships/dockpath.h"
#include "game/ships/resource.h"
#include "game/ships/shiphold.h"
#include "game/ships/upcalls.h"
#include "game/squadrons/squadronhold.h"
#include "tests/game/commands/squadroncommand_fixture.h"
#include "game/world/itweak.h"
#include "game/world/universe.h"
#include "tests/game/world/static_creators.h"
#include "app/savegame/savegamedata.h"
#include "support/report_capture.h"
#include "support/save_image.h"

namespace squadtest {
namespace {

// Fixture for harvesting on top of the squadron fixture: one rock type worth 1000 RU at full size
// and one collector type that carries 400. Tests spawn and order these types by name, so both must
// be defined before a test body runs.
class ResourceCommandTest : public SquadronCommandTest {
 protected:
  void SetUp() override {
    SquadronCommandTest::SetUp();
    ASSERT_TRUE(resourceInstall());
    vr2test::setStaticCreate(SobType::Asteroid, &AsteroidStaticCreate);
    vr2test::setStaticCreate(SobType::Salvage, &SalvageStaticCreate);
    ASSERT_TRUE(ResourceCommand::install());
    // The table is read, extended and written back, so that the entries the base fixture put there
    // survive. The order rule is set after fillUpCalls so that nothing filled in there replaces
    // it.
    ShipsUpCalls ships = shipsUpCalls();
    ResourceCommand::fillUpCalls(ships);
    // The four listed orders are always allowed to these ships; any other order gets the default
    // rule.
    ships.orderRule = [](int32_t order) {
      return order == 1 || order == 5 || order == 6 || order == 26 ? Ship::OrderRule{Ship::OrderRule::Always, 0}
                                                                     : Ship::OrderRule{};
    };
    setShipsUpCalls(ships);
    Define(SobType::Asteroid, "Rock", "resource", "r = StartAsteroidConfig()\nr.resourceValue = 1000\n");
    DefineShip("Collector", "s.SquadronSize = 1\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                            "s.passiveFormation = 'delta'\naddAbility(s, 'MoveCommand', 1, 0)\n"
                            "addAbility(s, 'Harvest', 1, 400, 20, 0)");
  }
  // The base teardown comes last, mirroring SetUp. The registry entry and both static creators are
  // cleared here, so the next test starts without them.
  void TearDown() override {
    SaveObjectRegistryInstall("ResourceCommand", nullptr);
    resourceUninstall();
    vr2test::setStaticCreate(SobType::Asteroid, nullptr);
    vr2test::setStaticCreate(SobType::Salvage, nullptr);
    SquadronCommandTest::TearDown();
  }
  // A motionless, unrotated rock. The percentage scales the type's 1000 RU, so 30 gives a rock of
  // 300.
  static Resource* Rock(const vector3& at, int32_t percentage = 100) {
    return SpawnAsteroidRandomRotationSpeed("Rock", at, vector3::zero, matrix3::ident, percentage, false);
  }
  // Keeps the order of its arguments, which matters because a command starts at the first resource
  // named.
  static Selection Of(std::initializer_list<Sob*> sobs) {
    Selection selection(UntrackedMask);
    for (Sob* sob : sobs) selection.push_back(sob);
    return selection;
  }
};

TEST_F(ResourceCommandTest, CandidatesGoByBandThenFillingThenId) {
  Squadron* collectors = Squad("Collector");
  Ship* collector = collectors->getFirstShip();
  collector->setPosition(vector3::zero);
  // Without a drop-off ship: a nearer band wins; in one band the rock that fills the
  // collector (400 RU) beats one that cannot, whatever their ids; otherwise the lower id.
  Resource* nearSmall = Rock(vector3(0, 0, 500), 30);  // 300 RU
  Resource* nearFull = Rock(vector3(0, 0, 1500));      // 1000 RU, same band of 2000
  Resource* far = Rock(vector3(0, 0, 2500));           // the next band
  // The nearest rock of all, yet it loses to nearFull at 1500: distance counts only by band, both
  // fill the collector, and nearFull was made first and so has the lower id.
  Resource* nearFull2 = Rock(vector3(0, 0, 100));
  CompareResources compare(collector, nullptr);
  // Each pair is asked both ways round. Exactly one side may win, or the comparison would be no
  // strict order.
  struct Case {
    Resource* a;
    Resource* b;
    bool aBetter;
  } cases[] = {
      {nearFull, far, true},   {far, nearFull, false},      {nearFull, nearSmall, true},
      {nearSmall, nearFull, false}, {nearFull, nearFull2, true}, {nearFull2, nearFull, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compare.Compare(c.a, c.b), c.aBetter) << c.a->getSobID().getID() << " vs " << c.b->getSobID().getID();
  // Interested collectors beyond the free points push a rock into a later band.
  Ship* busy = Squad("Collector")->getFirstShip();
  // These rocks have no resourcing points, so interest in one is at once more than its free
  // points. nearFull2, which lost to nearFull on id above, now wins.
  nearFull->registerInterest(busy);
  nearFull->registerInterest(busy);
  EXPECT_EQ(nearFull->getTotalNumberOfResourcingSpaces(), 0u);
  EXPECT_TRUE(compare.Compare(nearFull2, nearFull));
  // The search over the whole world must agree with the pairwise order: far loses by band,
  // nearSmall by filling and nearFull by the interest in it.
  EXPECT_EQ(ResourceCommand::getBestTarget(collectors), nearFull2);
  EXPECT_TRUE(resourceEmpty(collector));
  EXPECT_FALSE(resourceEmpty(nearSmall));
}

TEST_F(ResourceCommandTest, AnOrderStartsAtItsFirstResourceAndARepeatMergesIntoIt) {
  Squadron* collectors = Squad("Collector");
  collectors->getFirstShip()->setPosition(vector3::zero);
  Resource* far = Rock(vector3(0, 0, 5000));
  Resource* near = Rock(vector3(0, 0, 600));
  // True means that a new command was started. The far rock is named first and must be chosen,
  // although the other lies in a nearer band.
  ASSERT_TRUE(collectors->orderResourceCommand(Of({far, near}), 0, Command::CO_Player));
  auto* command = dynamic_cast<ResourceCommand*>(collectors->getActiveCommand());
  ASSERT_NE(command, nullptr);
  // The timer starts below zero, which makes the first complaint come later than the following
  // ones; the waiting test further down measures this.
  EXPECT_FLOAT_EQ(command->getSpeechTimer(), -20.0f);
  EXPECT_TRUE(command->update(0.1f));
  EXPECT_EQ(command->getTarget(), far);
  EXPECT_EQ(command->getState(), ResourceCommand::ApproachingResource);
  Sob* aimedAt = nullptr;
  // Ship code asks through this call what a collector aims at, without knowing the command's
  // class; the answer comes back through the pointer.
  ASSERT_TRUE(shipsUpCalls().resourceCommand(*collectors->getFirstShip(), &aimedAt));
  EXPECT_EQ(aimedAt, far);
  // Naming the target (or nothing) merges: the running command stays and takes the list.
  EXPECT_FALSE(collectors->orderResourceCommand(Of({near, far}), 0, Command::CO_Player));
  // The false result above means that no new command was started, not that the order was refused:
  // the list did change.
  EXPECT_EQ(collectors->getActiveCommand(), command);
  EXPECT_EQ(command->getTargetList().size(), 2u);
  // An empty order also merges. It clears the list, while the harvest goes on under the same
  // command.
  EXPECT_FALSE(collectors->orderResourceCommand(Selection(UntrackedMask), 0, Command::CO_Player));
  EXPECT_EQ(collectors->getActiveCommand(), command);
  EXPECT_TRUE(command->getTargetList().empty());
  // Not naming it replaces the command; its clean-up drops the collector's interest.
  EXPECT_TRUE(collectors->orderResourceCommand(Of({near}), 0, Command::CO_Player));
  // Only the address is compared. The replaced command has been cleaned up and must not be read
  // from here on.
  EXPECT_NE(collectors->getActiveCommand(), command);
  EXPECT_EQ(far->getShipsInterestedInMe().size(), 0u);
}

TEST_F(ResourceCommandTest, NothingLeftToHarvestEndsTheCommand) {
  Squadron* collectors = Squad("Collector");
  // The order is accepted although there is nothing to harvest; that shows only when the command
  // first updates and looks for a target.
  ASSERT_TRUE(collectors->orderResourceCommand(Selection(UntrackedMask), 0, Command::CO_Game));
  auto* command = dynamic_cast<ResourceCommand*>(collectors->getActiveCommand());
  ASSERT_NE(command, nullptr);
  // No rock, no drop-off ship, nothing carried: it ends.
  EXPECT_FALSE(command->update(0.1f));
  EXPECT_EQ(command->getTarget(), nullptr);
}

// The frame of every collection event of one kind.
class CollectionFrames : public GameEventSys::Listener {
 public:
  // Registers for as long as the object lives, so a local listener hears just the events between
  // its declaration and the end of its scope.
  explicit CollectionFrames(int32_t kind) : m_kind(kind) { GameEventSys::Instance()->RegisterClient(this); }
  ~CollectionFrames() { GameEventSys::Instance()->UnregisterClient(this); }
  void OnEvent(const GameEventSys::Event& event) override {
    // The type is tested first because the cast is valid for collection events alone.
    if (event.m_type == GE_ResourceCollection && static_cast<const GameEvent_ResourceCollection&>(event).m_kind == m_kind)
      frames.push_back(universe->getFrameCount());
  }
  std::vector<uint32_t> frames;

 private:
  int32_t m_kind;
};

TEST_F(ResourceCommandTest, AWaitingCollectorComplainsAtMostOncePerWaitTheFirstAfterTwice) {
  // A short wait lets several complaints fit into the run: 300 steps of 0.1 s are 30 s, or 15
  // waits.
  ITweak::i()->resource.speechWaitTime = 2.0f;
  Squadron* collectors = Squad("Collector");
  collectors->getFirstShip()->setPosition(vector3::zero);
  // The rock has no resourcing point free (it has none): the collector waits beside it.
  Resource* rock = Rock(vector3(0, 0, 100));
  ASSERT_TRUE(collectors->orderResourceCommand(Of({rock}), 0, Command::CO_Game));
  auto* command = dynamic_cast<ResourceCommand*>(collectors->getActiveCommand());
  ASSERT_NE(command, nullptr);
  CollectionFrames complaints(5);
  constexpr float kStep = 0.1f;  // 20 steps make one wait
  const uint32_t start = universe->getFrameCount();
  bool waited = false;
  for (int i = 0; i < 300; ++i) {
    // The frame is advanced by hand before each update. Without this every complaint would carry
    // the same frame number and the gaps could not be measured.
    universe->incrementFrameCount();
    collectors->update(kStep);
    // Waiting must neither end the harvest nor replace it; this also keeps the command pointer
    // valid for the next line.
    ASSERT_EQ(collectors->getActiveCommand(), command) << i;
    waited = waited || command->getState() == ResourceCommand::WaitingForSpace;
  }
  ASSERT_TRUE(waited);
  // Three complaints give two gaps to check, besides the delay before the first.
  ASSERT_GE(complaints.frames.size(), 3u);
  // Two waits are 40 steps. This is a lower bound because the count starts with the order, before
  // the collector has begun to wait.
  EXPECT_GE(complaints.frames[0] - start, 40u);
  for (size_t i = 1; i < complaints.frames.size(); ++i) EXPECT_GE(complaints.frames[i] - complaints.frames[i - 1], 20u) << i;
}

TEST_F(ResourceCommandTest, ARestoredStateOutsideItsTableFailsTheLoad) {
  Squadron* collectors = Squad("Collector");
  ASSERT_TRUE(collectors->orderResourceCommand(Of({Rock(vector3(0, 0, 2000))}), 0, Command::CO_Game));
  const std::vector<uint8_t> image = vr2test::SaveGameImage(ST_Normal, SSWM_Binary);
  // The values just outside both ends of the state table.
  for (const int32_t state : {-1, static_cast<int32_t>(ResourceCommand::NumResourcingStates)}) {
    std::vector<uint8_t> patched = image;
    // Overwrites the four bytes behind the field's label in a fresh copy of the image, so each
    // case differs from the good save in the state alone.
    vr2test::Patch32(patched, vr2test::After(patched, "m_resourcingState:"), static_cast<uint32_t>(state));
    NewGame();
    SaveGameData data(patched, SSWM_Binary, "resource.sav");
    vr2test::ReportCapture capture;
    EXPECT_FALSE(vr2test::LoadGameImage(data)) << state;
    EXPECT_NE(data.failure().find("the chunk ResourceCommand holds the unknown state " + std::to_string(state)),
              std::string::npos)
        << data.failure();
  }
  // The unpatched image loads, which shows that the failures above come from the patched state and
  // not from the image.
  NewGame();
  SaveGameData data(image, SSWM_Binary, "resource.sav");
  EXPECT_TRUE(vr2test::LoadGameImage(data)) << data.failure();
}

// Collectors that can dock with a drop-off ship, and salvage with one resourcing space.
class SalvageHaulingTest : public ResourceCommandTest {
 protected:
  void SetUp() override {
    ResourceCommandTest::SetUp();
    ASSERT_TRUE(ShipHold::install());
    ASSERT_TRUE(DockCommand::install());
    ShipsUpCalls ships = shipsUpCalls();
    squadronHoldFillUpCalls(ships);
    // Replaces the base fixture's rule with the same orders plus 4.
    ships.orderRule = [](int32_t order) {
      return order == 1 || order == 4 || order == 5 || order == 6 || order == 26
                 ? Ship::OrderRule{Ship::OrderRule::Always, 0}
                 : Ship::OrderRule{};
    };
    setShipsUpCalls(ships);
    Define(SobType::Salvage, "Crate", "resource", "c = StartSalvageConfig()\nc.resourceValue = 150\n");
    auto* crate = dynamic_cast<ResourceStatic*>(staticGet(SobType::Salvage, "Crate"));
    ASSERT_NE(crate, nullptr);
    // The one resourcing point, at the crate's own origin. It is added to the type, so it must be
    // there before a crate is spawned.
    crate->m_resourcingPoints.push_back(std::make_unique<ResourceStatic::ResourcingPoint>(vector3::zero, matrix3::ident));
    DefineShip("DropOff", "s.SquadronSize = 1\ns.aggressiveFormation = 'delta'\ns.defensiveFormation = 'delta'\n"
                          "s.passiveFormation = 'delta'\naddAbility(s, 'MoveCommand', 1, 0)");
    ShipStatic* dropOff = Type("DropOff");
    ASSERT_NE(dropOff, nullptr);
    auto hold = std::make_unique<ShipHoldStatic>();
    hold->m_resourceDropOffRate = 50.0f;
    std::string error;
    auto path = DockPathStatic::create(PT_Dock, true, "", false, nullptr, error);
    ASSERT_NE(path, nullptr) << error;
    // The path serves family 0, the family given to the collector and the crate below. Both need
    // it, as they dock together.
    path->m_dockFamilies = {0};
    path->m_points.push_back(DockPathPointStatic::create(vector3(0, 0, -200), matrix3::ident, false, 10, 0, false, false));
    hold->m_dockPathStatics.push_back(std::move(path));
    // The hold moves into the ship type, which owns it from here on; the path had to be added
    // before.
    dropOff->m_config.setShipHoldStatic(std::move(hold));
    dropOff->m_config.initialAbilities[AB_AcceptDocking] = true;
    Type("Collector")->m_dockFamily = 0;
    crate->m_dockFamily = 0;
  }
  void TearDown() override {
    SaveObjectRegistryInstall("DockCommand", nullptr);
    ShipHold::uninstall();
    ResourceCommandTest::TearDown();
  }
};

TEST_F(SalvageHaulingTest, LatchedSalvageTakesTheCollectorToItsDropOffAndWithoutOneIsLetGo) {
  Squadron* collectors = Squad("Collector");
  Ship* collector = collectors->getFirstShip();
  collector->setPosition(vector3::zero);
  Resource* crate = SpawnSalvageRandomRotationSpeed("Crate", vector3(0, 0, 100), vector3::zero, matrix3::ident, 100, false);
  ASSERT_NE(crate, nullptr);
  ASSERT_TRUE(collectors->orderResourceCommand(Of({crate}), 0, Command::CO_Game));
  auto* command = dynamic_cast<ResourceCommand*>(collectors->getActiveCommand());
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->update(0.1f));
  ASSERT_EQ(command->getTarget(), crate);
  // The collector takes the crate's only point before it tries to latch.
  ASSERT_TRUE(crate->registerShip(collector));
  // No drop-off ship: hauling the salvage could never end, so it is refused and left where it is.
  EXPECT_FALSE(crate->latchShip(collector));
  // A refused latch changes nothing: the crate stays free and the harvest goes on.
  EXPECT_FALSE(crate->isLatched());
  EXPECT_EQ(collectors->getActiveCommand(), command);
  // With one, the collector carries the salvage and docks with it at once, its harvest suspended.
  Squadron* station = Squad("DropOff");
  station->getFirstShip()->setPosition(vector3(0, 0, 3000));
  // Checks that the station can be found as a place to dock, so that the latch below succeeds for
  // this reason.
  ASSERT_EQ(DockCommand::getClosestShipToDockWith(collector, DockCommand::AnyPath), station->getFirstShip());
  EXPECT_TRUE(crate->latchShip(collector));
  EXPECT_EQ(crate->getWhatWeAreLatchedTo(), collector);
  // No update has run since the latch, so the latch itself gave the docking order.
  auto* dock = dynamic_cast<DockCommand*>(collectors->getActiveCommand());
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->getDockWith(), station->getFirstShip());
  // The harvest is the same object, set aside behind the docking command rather than ended, so its
  // state can still be read.
  EXPECT_EQ(collectors->getInactiveCommand(), command);
  EXPECT_EQ(command->getState(), ResourceCommand::Docking);
}

}  // namespace
}  // namespace squadtest
