/*
 * Drives a player's ResearchManager from loading a Lua file through starting, paying for,
 * finishing, cancelling and saving research. The fixture replaces the game's hooks with small
 * lambdas that record in s_ships what upgrades do to ships, while a listener collects the
 * published events. Tests load items, give the player RUs and call steps; a started item enters
 * the queue in the next update, and the head of the queue is then paid for in fixed-point amounts
 * of 1024 to the RU. Tuning has to be written before the steps that depend on it. The last test
 * runs four players for many steps and continues them from a save alongside the originals.
 */
#include "game/players/research.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "app/savegame/savegamedata.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/players/buildrules.h"
#include "game/players/gameevents.h"
#include "game/players/gameeventsys.h"
#include "game/players/player.h"
#include "game/players/upcalls.h"
#include "game/world/itweak.h"
#include "game/world/sob/sob.h"
#include "support/dettrace.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "tests/game/players/build_fixture.h"
#include "tests/game/players/players_fixture.h"

namespace {

using vr2test::BuildTypeDef;
using vr2test::BuildWorld;
using RU = ResearchData::RU;

// Amounts are worked out in 1/1024 RU, where 0.1 seconds is 102.4 and counts as 102. An item of
// cost 1000 and time 60 therefore pays 1000 * 102 / 60 = 1700 per step, and one of cost 100 and
// time 10 pays 1020.
constexpr float kStep = 0.1f;

// What the upgrade hooks did to each ship.
struct ShipRecord {
  // Keyed by the multiplier number the hook receives. A later value replaces an earlier one, so
  // this shows the factor that won and not a product.
  std::map<int32_t, float> baseFactors;
  // An entry with false means the ability was switched off, which differs from no entry at all.
  std::map<int32_t, bool> abilities;
  // Keeps every call in order, so a health upgrade applied twice would show up as two entries.
  std::vector<float> healthUpgrades;
};
// Keyed by address, and addresses may be used again after a ship is deleted, so SetUp empties the
// map for each test.
std::map<const Sob*, ShipRecord> s_ships;
// A global, because the hook that returns it is a lambda without captures.
int32_t s_researchSubSystems = 0;

// Keeps the kind and item name of each research event in the order of arrival. The cast to the
// research event relies on the type check before it, and an event without an item is kept under an
// empty name.
struct Heard final : GameEventSys::Listener {
  void OnEvent(const GameEvent& event) override {
    if (event.m_type != GE_Research) return;
    const auto& research = static_cast<const GameEvent_Research&>(event);
    records.emplace_back(research.m_kind, research.m_research != nullptr ? research.m_research->m_Name : "");
  }
  int count(int32_t kind) const {
    int n = 0;
    // The comparison counts as 1 or 0, so the sum is the number of matching records.
    for (const auto& record : records) n += record.first == kind;
    return n;
  }
  std::vector<std::pair<int32_t, std::string>> records;
};

class Research : public vr2test::PlayersTest {
 protected:
  void SetUp() override {
    PlayersTest::SetUp();
    // The build world comes before its types are filled in and before the hooks are copied, so
    // that the copy below starts from whatever it has set up.
    BuildWorld::install();
    ASSERT_TRUE(FilePath::AddAlias("temp", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
    // The two types differ only in the 0 or 1 near the end of the list. That number is the display
    // family, matching Fighter and Utility in the displayFamilyIndex hook below, so an upgrade for
    // Utility reaches the hauler alone.
    BuildWorld::types()["SCOUT"] = BuildTypeDef{SobType::Ship, 50, 5, 0, 0, 0, 0};
    BuildWorld::types()["HAULER"] = BuildTypeDef{SobType::Ship, 50, 5, 0, 1, 0, 0};
    // This is a copy, so nothing changes until setPlayersUpCalls. The research module fills in its
    // hooks first, which gives the assignments below the last word.
    PlayersUpCalls hooks = playersUpCalls();
    researchFillUpCalls(hooks);
    hooks.multiplierTypeFromString = [](const std::string& name) -> int32_t {
      // The numbers 1 and 19 are what the tests later look for in baseFactors; an unknown name
      // gives 0.
      return name == "MAXHEALTH" ? 1 : name == "MAXSPEED" ? 19 : 0;
    };
    hooks.displayFamilyIndex = [](const std::string& name) -> int32_t {
      return name == "Fighter" ? 0 : name == "Utility" ? 1 : -1;
    };
    hooks.setBaseFactor = [](Sob* ship, int32_t type, float value) { s_ships[ship].baseFactors[type] = value; };
    hooks.setAbilityActive = [](Sob* ship, int32_t ability, bool on) { s_ships[ship].abilities[ability] = on; };
    hooks.upgradeHealth = [](Sob* ship, float factor) { s_ships[ship].healthUpgrades.push_back(factor); };
    hooks.activeResearchSubSystems = [](const Player*) { return s_researchSubSystems; };
    setPlayersUpCalls(hooks);
    ASSERT_TRUE(GameEventSys::Initialize());
    // The listener is a member of the fixture, so it has to be unregistered again before the
    // fixture goes away.
    GameEventSys::Instance()->RegisterClient(&m_heard);
    s_ships.clear();
    s_researchSubSystems = 0;
  }
  void TearDown() override {
    // The player's awake list holds plain pointers to these ships. Nothing may update the player
    // once they are deleted.
    m_ownedShips.clear();
    // Unregistering needs the event system's instance, so it comes before the shutdown.
    GameEventSys::Instance()->UnregisterClient(&m_heard);
    GameEventSys::Shutdown();
    ITweak::shutdown();
    FilePath::RemoveAllAliases();
    BuildWorld::uninstall();
    PlayersTest::TearDown();
  }

  ResearchManager& research() { return *m_player.getResearchManager(); }
  // Loads text as the research file into the player's manager.
  bool load(const std::string& text) {
    m_dir.write("research.lua", text);
    // Loading adds to the manager and does not empty it, so a second load in a test works on top
    // of finished and queued items. The return value tells whether the whole file was read without
    // an error.
    return research().LoadScripts("temp:research.lua");
  }
  // Writes the tuning script and starts the tweak system from it. The file must exist and the data
  // alias must point to its directory before initialize reads it, so a test calls this ahead of
  // its research.
  void tuning(const std::string& text) {
    m_dir.write("scripts/tuning.lua", text);
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
    ASSERT_TRUE(ITweak::initialize());
  }
  static uint32_t id(const char* name) { return BuildWorld::researchId(name); }
  // Dereferences the lookup directly, so the name must belong to a loaded item; tests that ask for
  // an unknown item go through the manager instead.
  ResearchData& item(const char* name) { return *research().GetResearchData(id(name)); }
  void steps(int n) {
    // One update moves newly started items into the queue and also pays for the head, so a single
    // step after StartResearch already costs RUs.
    for (int i = 0; i < n; ++i) m_player.update(kStep);
  }
  // An awake ship of the type owned by the player (the test's own by default).
  Sob* addShip(const char* type) { return addShip(m_player, type); }
  Sob* addShip(Player& player, const char* type) {
    // The fixture owns the ship and the player only gets a pointer. Growing the vector moves the
    // unique_ptrs but not the ships, so pointers returned earlier stay valid.
    m_ownedShips.push_back(std::make_unique<Sob>(SobType::Ship, type));
    player.getAwakeShips().push_back(m_ownedShips.back().get());
    return m_ownedShips.back().get();
  }
  // The names of the items of a list, in order.
  static std::string names(const ResearchManager::Items& items) {
    std::string out;
    // The separator goes in front of each name but the first, so an empty list gives an empty
    // string.
    for (const auto& i : items) out += (out.empty() ? "" : " ") + i->m_Name;
    return out;
  }

  vr2test::TempDir m_dir;
  Heard m_heard;
  // Members are built before SetUp runs, so this player exists before the test's hooks are
  // installed.
  Player m_player{0, 0};
  std::vector<std::unique_ptr<Sob>> m_ownedShips;
};

// The load's factories of the items and their prerequisites, installed for one test.
struct SaveFactories {
  SaveFactories() {
    EXPECT_TRUE(ResearchManager::install());
    EXPECT_TRUE(BuildManager::install());
  }
  ~SaveFactories() {
    // The registry outlives the test, so the entries are set back to null under the three names
    // the load looks up.
    for (const char* name : {"ResearchData", "BuildData", "Term"}) SaveObjectRegistryInstall(name, nullptr);
  }
};

// Items of the given costs and times with no prerequisites, named A, B, C...
std::string plainItems(const std::vector<std::pair<int, int>>& costAndTime) {
  std::string text = "research = {\n";
  char name = 'A';
  for (const auto& [cost, time] : costAndTime) {
    // The post-increment gives the first item 'A' and moves on by one letter each time. Two pairs
    // of 1000 and 60 become items A and B; the comma after the last entry is valid in a Lua table.
    text += " { Name = '" + std::string(1, name++) + "', Cost = " + std::to_string(cost) +
            ", Time = " + std::to_string(time) + " },\n";
  }
  return text + "}\n";
}

TEST_F(Research, ItemsReadTheirKeysAndResolveTargets) {
  vr2test::ReportCapture traces;
  ASSERT_TRUE(load("research = {\n"
                   " { Name = 'Speed', Cost = 10, Time = 5, DisplayPriority = 3, UpgradeType = 0,"
                   " UpgradeName = 'MAXSPEED', UpgradeValue = 1.2, TargetType = 1, TargetName = 'Utility',"
                   " RequiredResearch = 'Armour', Icon = 'speed' },\n"
                   " { Name = 'Cloak', Cost = 10, Time = 5, UpgradeType = 1, UpgradeName = 'cloak',"
                   " TargetType = 2, TargetName = 'Scout' },\n"
                   " { Name = 'Ghost', Cost = 10, Time = 5, UpgradeType = 0, TargetType = 2, TargetName = 'Nothing' },\n"
                   " { Name = 'Odd', Cost = 10, Time = 5, UpgradeType = 3 },\n"
                   " { Name = 'Far', Cost = 10, Time = 5, UpgradeType = 0, TargetType = 1, TargetName = 'Moon' },\n"
                   " { Name = 'Instant', Cost = 10, Time = 0 },\n"
                   "}\n"));
  const ResearchData& speed = item("Speed");
  EXPECT_EQ(speed.m_researchId, id("Speed"));
  EXPECT_EQ(speed.m_nDisplayPriority, 3);
  // UpgradeType 0 looks its name up as a multiplier, and the hook answers 19 for MAXSPEED.
  // TargetType 1 looks the target up as a display family, so Utility becomes 1.
  EXPECT_EQ(speed.m_upgradeTypeUnion, 19);
  EXPECT_EQ(speed.m_targetId, 1);
  EXPECT_FLOAT_EQ(speed.m_UpgradeValue, 1.2f);
  EXPECT_EQ(speed.m_icon, "speed");
  EXPECT_EQ(names(research().getLockedResearch()), "Speed") << "Armour is not researched";
  const ResearchData& cloak = item("Cloak");
  EXPECT_EQ(cloak.m_upgradeTypeUnion, 5) << "ability names are case-blind";
  // TargetType 2 names a ship type and the id of that type is stored; 'Scout' finds the type
  // registered as SCOUT.
  EXPECT_EQ(cloak.m_targetId, static_cast<int32_t>(BuildWorld::idOf("SCOUT")));
  // An unknown ship type, an unknown upgrade type and an unknown family all end the same way: the
  // item stays in the game but upgrades nothing.
  for (const char* invalid : {"Ghost", "Odd", "Far"}) {
    EXPECT_EQ(item(invalid).m_UpgradeType, ResearchData::NoUpgrade) << invalid;
  }
  EXPECT_TRUE(traces.contains(
      "RESEARCH ERROR: target of \"Ghost\" is invalid (target is \"Nothing\"), setting to no upgrade target"));
  EXPECT_TRUE(traces.contains("target of \"Far\" is invalid (target is \"Moon\")"));
  EXPECT_EQ(item("Instant").m_nTime, 1) << "a cost without a time researches in one second";
  EXPECT_TRUE(traces.contains("Instant"));
  // An item with a faulty upgrade can still be researched. The pending list keeps the order of the
  // file, without the locked Speed.
  EXPECT_EQ(names(research().getPendingResearch()), "Cloak Ghost Odd Far Instant");
}

TEST_F(Research, BadFilesAndEntriesFailWithTheirNames) {
  vr2test::ReportCapture traces;
  EXPECT_FALSE(research().LoadScripts("temp:missing.lua"));
  EXPECT_TRUE(traces.contains("Error: loading research file (temp:missing.lua)"));
  // One bad entry makes the load return false but does not undo the rest: Good, placed between two
  // faulty entries, is still pending afterwards.
  EXPECT_FALSE(load("research = { 5, { Name = 'Good', Cost = 1, Time = 1 }, { Name = 'Bad', Cost = 'x' } }\n"));
  EXPECT_TRUE(traces.contains("research entry (1) of (temp:research.lua) is no table"));
  EXPECT_TRUE(traces.contains("\"Cost\" is no number"));
  EXPECT_EQ(names(research().getPendingResearch()), "Good");
  // A file without a research table counts as a successful load of nothing.
  EXPECT_TRUE(load("-- no research\n"));
}

TEST_F(Research, AnItemPaysItsCostPerSecondAndStallsWithoutRUs) {
  ASSERT_TRUE(load(plainItems({{1000, 60}})));
  m_player.setNumResourceUnits(RU::fromInt(5000));
  ASSERT_TRUE(research().StartResearch(id("A"), 0.0f, false));
  steps(1);  // moves it into the queue and pays the first step
  EXPECT_EQ(item("A").m_nMoneySpent.raw, 1700);
  // The cost is 1000 * 1024 = 1024000. After 602 steps 602 * 1700 = 1023400 is paid, so 600 is
  // still open and the item is not done yet.
  steps(601);
  EXPECT_EQ(item("A").m_State, ResearchData::Researching);
  steps(1);
  EXPECT_EQ(item("A").m_State, ResearchData::Done) << "done after 603 steps";
  EXPECT_EQ(m_player.getNumResourceUnitsFixedPoint().raw, 4000 * 1024) << "the last step pays only what is left";
  EXPECT_EQ(m_heard.count(2), 1);

  ASSERT_TRUE(load(plainItems({{1000, 60}, {1000, 60}})));  // A again as a new item, and B
  // Half an RU is less than the 1700 of one step, so the step takes all 512 and the item stops
  // there.
  m_player.setNumResourceUnits(RU::fromRaw(512));
  ASSERT_TRUE(research().StartResearch(id("B"), 0.0f, false));
  steps(1);
  m_player.setNumResourceUnits(RU::fromRaw(0));
  const auto stalls = m_heard.count(3);
  steps(3);
  EXPECT_EQ(m_heard.count(3), stalls + 3) << "stalled in every step";
  EXPECT_EQ(item("B").m_nMoneySpent.raw, 512);
  // With a negative balance the affordable amount would be negative too. Neither the balance nor
  // the spent amount may move in that case.
  m_player.setNumResourceUnits(RU::fromInt(-10));
  steps(2);
  EXPECT_EQ(m_player.getNumResourceUnitsFixedPoint().raw, -10 * 1024) << "a debt pays nothing back";
  EXPECT_EQ(item("B").m_nMoneySpent.raw, 512);
}

TEST_F(Research, ResearchSubSystemsSpeedItUpByTheTuningExponent) {
  tuning("ResearchData = { ResearchShipExponent = 1 }\n");
  ASSERT_TRUE(load(plainItems({{1000, 60}})));
  m_player.setNumResourceUnits(RU::fromInt(5000));
  // With an exponent of 1 the two subsystems give (1 + 2) to the power of 1, so a step pays three
  // times the usual 1700.
  s_researchSubSystems = 2;
  research().StartResearch(id("A"), 0.0f, false);
  steps(1);
  EXPECT_EQ(item("A").m_nMoneySpent.raw, 3 * 1700);
  // Whole, fractional and zero exponents are checked on their own, as the tuning exponent need not
  // be a whole number.
  EXPECT_EQ(deterministicPow(3.0, 2.0), 9.0);
  EXPECT_NEAR(deterministicPow(2.0, 0.5), 1.4142135623730951, 1e-12);
  EXPECT_EQ(deterministicPow(7.0, 0.0), 1.0);
}

TEST_F(Research, CancellingRefundsByTheRatioAndStartingCreditsOnce) {
  tuning("BuildData = { buildCancelRefundRatio = 0.5 }\n");
  ASSERT_TRUE(load(plainItems({{1000, 60}, {100, 10}})));
  m_player.setNumResourceUnits(RU::fromInt(400));
  research().StartResearch(id("A"), 0.0f, false);
  // The 400 RUs are 409600 raw, which covers 240 full steps and a last payment of 1600 in step
  // 241. By step 300 all of it is in the item, and cancelling returns half, 200 RUs.
  steps(300);
  ASSERT_EQ(m_player.getNumResourceUnitsFixedPoint().raw, 0);
  ASSERT_TRUE(research().CancelResearch(id("A"), false));
  EXPECT_EQ(m_player.getNumResourceUnitsFixedPoint().raw, 200 * 1024);
  EXPECT_EQ(item("A").m_nMoneySpent.raw, 0);
  EXPECT_EQ(item("A").m_State, ResearchData::NotResearching);
  // A cancelled item goes to the end of the pending list and not back to its old place.
  EXPECT_EQ(names(research().getPendingResearch()), "B A");

  ResearchData& b = item("B");
  b.startResearch(0.25f);
  // The argument is the share of the cost to credit: 0.25 of 100 RUs is 25.
  EXPECT_EQ(b.m_nMoneySpent.raw, 25 * 1024);
  // State and amount are set by hand to look like an item that was stopped part-way. The credit
  // applies only when nothing has been spent, so the 10 RUs stay and do not become 25 or 35.
  b.m_State = ResearchData::NotResearching;
  b.m_nMoneySpent = RU::fromInt(10);
  b.startResearch(0.25f);
  EXPECT_EQ(b.m_nMoneySpent.raw, 10 * 1024) << "a started item keeps what it spent";
}

TEST_F(Research, UpgradesReachTheirTargetsAndLaterItemsWin) {
  ASSERT_TRUE(load("research = {\n"
                   " { Name = 'Fast', Cost = 0, UpgradeType = 0, UpgradeName = 'MAXSPEED', UpgradeValue = 1.2 },\n"
                   " { Name = 'Faster', Cost = 10, Time = 1, UpgradeType = 0, UpgradeName = 'MAXSPEED',"
                   " UpgradeValue = 1.5, TargetType = 1, TargetName = 'Utility' },\n"
                   " { Name = 'Tough', Cost = 10, Time = 1, UpgradeType = 0, UpgradeName = 'MAXHEALTH',"
                   " UpgradeValue = 2, TargetType = 2, TargetName = 'Scout' },\n"
                   " { Name = 'NoCloak', Cost = 10, Time = 1, UpgradeType = 1, UpgradeName = 'Cloak',"
                   " UpgradeValue = 0 },\n"
                   " { Name = 'Ghost', Cost = 10, Time = 1, UpgradeType = 0, TargetType = 2, TargetName = 'Nothing' },\n"
                   "}\n"));
  // Both ships join before any research finishes, so what they receive comes from the finishing
  // items and not from a later catch-up.
  Sob* scout = addShip("SCOUT");
  Sob* hauler = addShip("HAULER");
  m_player.setNumResourceUnits(RU::fromInt(100));
  steps(1);  // the free item finishes at once
  EXPECT_FLOAT_EQ(s_ships[scout].baseFactors[19], 1.2f);
  EXPECT_FLOAT_EQ(s_ships[hauler].baseFactors[19], 1.2f);
  for (const char* name : {"Faster", "Tough", "NoCloak", "Ghost"}) research().StartResearch(id(name), 0.0f, false);
  // Each item pays 1020 per step towards 10240 and needs 11 steps. The four take 44 steps one
  // after another, which fits into 60.
  steps(60);
  EXPECT_EQ(names(research().getDoneResearch()), "Fast Faster Tough NoCloak Ghost")
      << "an item without upgrade still costs and completes";
  // Four items at 10 RUs each leave 60 of the 100; the free one costs nothing.
  EXPECT_EQ(m_player.getNumResourceUnitsFixedPoint().raw, 60 * 1024);
  // Faster targets the Utility family, so the scout keeps 1.2. The hauler ends at 1.5 and not 1.8,
  // because a new factor replaces the old one.
  EXPECT_FLOAT_EQ(s_ships[scout].baseFactors[19], 1.2f);
  EXPECT_FLOAT_EQ(s_ships[hauler].baseFactors[19], 1.5f);
  EXPECT_FLOAT_EQ(s_ships[scout].baseFactors[1], 2.0f);
  // MAXHEALTH goes through two hooks: it sets the base factor and also calls upgradeHealth, once.
  EXPECT_EQ(s_ships[scout].healthUpgrades, std::vector<float>{2.0f});
  EXPECT_EQ(s_ships[hauler].baseFactors.count(1), 0u);
  // NoCloak names no target, so it reaches the hauler as well. An UpgradeValue of 0 switches the
  // ability off, and at() would throw if the hook had never been called.
  EXPECT_FALSE(s_ships[hauler].abilities.at(5));

  // A ship joining later gets every done upgrade in done order.
  const Sob* late = addShip("HAULER");
  // Empties the records so that what follows can only come from ApplyAllUpgradesToShip. Fast sets
  // 1.2 and then Faster sets 1.5, which is why the done order matters.
  s_ships.clear();
  research().ApplyAllUpgradesToShip(const_cast<Sob*>(late));
  EXPECT_FLOAT_EQ(s_ships[late].baseFactors[19], 1.5f);
  EXPECT_FALSE(s_ships[late].abilities.at(5));
}

TEST_F(Research, OnlyTheHeadOfTheQueueProgressesAndMovingKeepsProgress) {
  ASSERT_TRUE(load(plainItems({{1000, 60}, {1000, 60}})));
  m_player.setNumResourceUnits(RU::fromInt(5000));
  research().StartResearch(id("A"), 0.0f, false);
  research().StartResearch(id("B"), 0.0f, false);
  // Ten steps at 1700 give 17000 for A alone; B waits behind it although both count as active.
  steps(10);
  EXPECT_EQ(item("A").m_nMoneySpent.raw, 17000);
  EXPECT_EQ(item("B").m_nMoneySpent.raw, 0);
  EXPECT_EQ(research().getNumberOfActiveResearchItems(), 2);
  EXPECT_TRUE(research().MoveResearchToTop(id("B"), false));
  // B now gets five steps of 1700. A keeps its 17000 while it waits and would go on from there.
  steps(5);
  EXPECT_EQ(item("A").m_nMoneySpent.raw, 17000);
  EXPECT_EQ(item("B").m_nMoneySpent.raw, 8500);
  EXPECT_EQ(research().getUIResearchQueue().front(), &item("B")) << "the interface copy follows";

  // Pausing stops the head; an item started meanwhile still moves into the queue.
  ASSERT_TRUE(load(plainItems({{1000, 60}, {1000, 60}, {1000, 60}})));
  research().togglePaused();
  research().StartResearch(id("C"), 0.0f, false);
  steps(3);
  EXPECT_EQ(item("B").m_nMoneySpent.raw, 8500);
  EXPECT_EQ(names(research().getResearchQueue()), "B A C");
  // Kind 0 has come once for each of the three starts; reordering and pausing did not add to it.
  EXPECT_EQ(m_heard.count(0), 3);
  EXPECT_FALSE(research().StartResearch(id("C"), 0.0f, false)) << "C is started already";
  EXPECT_FALSE(research().CancelResearch(id("Z"), false));
  EXPECT_FALSE(research().MoveResearchToTop(id("Z"), false));
}

TEST_F(Research, InterfaceOnlyCallsChangeOnlyTheInterfaceCopyAndPublishNothing) {
  ASSERT_TRUE(load(plainItems({{1000, 60}})));
  // With true as the last argument the order is only shown to the player: the interface queue
  // changes at once, while the item's state waits for the real order.
  ASSERT_TRUE(research().StartResearch(id("A"), 0.0f, true));
  EXPECT_EQ(research().getUIResearchQueue().size(), 1u);
  EXPECT_EQ(item("A").m_State, ResearchData::NotResearching);
  EXPECT_TRUE(m_heard.records.empty());
  ASSERT_TRUE(research().StartResearch(id("A"), 0.0f, false));
  // The same item must not appear twice, once from the preview and once from the executed order.
  EXPECT_EQ(research().getUIResearchQueue().size(), 1u) << "the executed order replaces the interface entry";
  steps(1);
  ASSERT_TRUE(research().CancelResearch(id("A"), true));
  // The interface cancel hides the item from the queue shown, yet the item is still being
  // researched.
  EXPECT_TRUE(research().getUIResearchQueue().empty());
  EXPECT_EQ(item("A").m_State, ResearchData::Researching);
  EXPECT_EQ(m_heard.count(0), 1);
  EXPECT_EQ(m_heard.count(1), 0);
  EXPECT_TRUE(research().UIResearchListChangedSinceLastCheck());
  // Asking clears the flag, so a second question without a change in between gives false.
  EXPECT_FALSE(research().UIResearchListChangedSinceLastCheck());
}

TEST_F(Research, UnlockingAnnouncesTheFirstAndFinishesFreeItems) {
  ASSERT_TRUE(load("research = {\n"
                   " { Name = 'Root', Cost = 10, Time = 1 },\n"
                   " { Name = 'X', Cost = 10, Time = 1, RequiredResearch = 'Root' },\n"
                   " { Name = 'Y', Cost = 10, Time = 1, RequiredResearch = 'Root' },\n"
                   " { Name = 'Deep', Cost = 10, Time = 1, RequiredResearch = 'Free' },\n"
                   " { Name = 'Free', Cost = 0, RequiredResearch = 'Root' },\n"
                   "}\n"));
  m_player.setNumResourceUnits(RU::fromInt(100));
  EXPECT_EQ(names(research().getLockedResearch()), "X Y Deep Free");
  research().StartResearch(id("Root"), 0.0f, false);
  // Root pays 1020 per step: ten steps make 10200 and the eleventh pays the last 40. Its
  // completion starts the pass over the locked list.
  steps(11);
  EXPECT_EQ(names(research().getDoneResearch()), "Root Free");
  EXPECT_EQ(names(research().getPendingResearch()), "X Y");
  // The pass goes through the list in file order. Deep is looked at while Free is still locked,
  // then Free is unlocked and finishes at once because it costs nothing.
  EXPECT_EQ(names(research().getLockedResearch()), "Deep") << "unlocked only by a later free item of the pass: next check";
  // X and Y both became available in this pass, yet the event comes only once.
  EXPECT_EQ(m_heard.count(4), 1);
  EXPECT_EQ(m_heard.count(5), 1);
  research().CheckLockedResearch();
  EXPECT_EQ(names(research().getPendingResearch()), "X Y Deep");
}

TEST_F(Research, RestrictingGrantingAndRelocking) {
  ASSERT_TRUE(load("research = {\n"
                   " { Name = 'A', Cost = 100, Time = 10 },\n"
                   " { Name = 'B', Cost = 100, Time = 10, RequiredResearch = 'A' },\n"
                   " { Name = 'C', Cost = 100, Time = 10 },\n"
                   "}\n"));
  EXPECT_TRUE(research().RestrictResearch(id("C")));
  EXPECT_TRUE(item("C").isRestricted());
  EXPECT_TRUE(research().UnrestrictResearch(id("C")));
  EXPECT_EQ(names(research().getPendingResearch()), "A C") << "back at the end of the pending list";
  // An item that is not on the restricted list gives false, so the second call changes nothing.
  EXPECT_FALSE(research().UnrestrictResearch(id("C")));

  // Granting an item under research finishes it and keeps what was spent.
  m_player.setNumResourceUnits(RU::fromInt(100));
  research().StartResearch(id("A"), 0.0f, false);
  steps(5);
  EXPECT_TRUE(research().GrantResearch(id("A")));
  // Five steps at 1020 were paid before the grant. They are neither refunded nor topped up to the
  // full cost.
  EXPECT_EQ(m_player.getNumResourceUnitsFixedPoint().raw, 100 * 1024 - 5 * 1020);
  EXPECT_TRUE(research().getUIResearchQueue().empty());
  // Granting A also unlocks B, which joins behind C.
  EXPECT_EQ(names(research().getPendingResearch()), "C B");
  EXPECT_FALSE(research().GrantResearch(id("A"))) << "done items are not found";
  EXPECT_FALSE(research().RestrictResearch(id("A")));

  // A started item that loses its prerequisites goes back to the locked list; research under
  // way goes on.
  BuildWorld::researchDone().clear();
  PlayersUpCalls hooks = playersUpCalls();
  // The hook is a lambda without captures, so it can only reach a variable that is static. It is
  // set back to true further down, both for the grant and for a repeated run of the test.
  static bool s_aDone = true;
  hooks.researchDone = [](const Player*, uint32_t researchId) { return s_aDone && researchId == id("A"); };
  setPlayersUpCalls(hooks);
  research().StartResearch(id("C"), 0.0f, false);
  steps(1);
  // No step follows this start, so B is marked as Researching but still sits on the pending list.
  // C had its step and is in the queue, which is why only B is affected by the check.
  research().StartResearch(id("B"), 0.0f, false);
  s_aDone = false;
  research().CheckPendingResearch();
  EXPECT_EQ(names(research().getLockedResearch()), "B");
  EXPECT_EQ(item("B").m_State, ResearchData::Researching);
  EXPECT_EQ(names(research().getResearchQueue()), "C");
  s_aDone = true;

  research().GrantAllResearch();
  // The queued C finishes before B, which had gone back to the locked list; A was done already.
  EXPECT_EQ(names(research().getDoneResearch()), "A C B");
}

TEST_F(Research, AKilledPlayersQueueReturnsToPendingWithTheRefund) {
  tuning("BuildData = { buildCancelRefundRatio = 0.5 }\n");
  ASSERT_TRUE(load(plainItems({{100, 10}, {100, 10}})));
  m_player.setNumResourceUnits(RU::fromInt(40));
  research().StartResearch(id("A"), 0.0f, false);
  research().StartResearch(id("B"), 0.0f, false);
  // Twenty steps at 1020 take 20400 of the 40960 raw units. A is not finished and B has received
  // nothing.
  steps(20);
  ASSERT_EQ(item("A").m_nMoneySpent.raw, 20 * 1020);
  m_player.KillPlayer();
  EXPECT_EQ(names(research().getPendingResearch()), "A B");
  EXPECT_TRUE(research().getResearchQueue().empty());
  // Half of the 20400 spent, 10 * 1020, comes back when the player is killed, just as with an
  // ordinary cancel.
  EXPECT_EQ(m_player.getNumResourceUnitsFixedPoint().raw, 40 * 1024 - 20 * 1020 + 10 * 1020);
}

// A save keeps each item's list, state and progress and the pause flag, and the restored
// manager goes on as the saved one would.
TEST_F(Research, ASaveKeepsEveryItemsListStateAndProgress) {
  SaveFactories factories;
  ASSERT_TRUE(load("research = {\n"
                   " { Name = 'Done', Cost = 100, Time = 10 },\n"
                   " { Name = 'Head', Cost = 1000, Time = 60 },\n"
                   " { Name = 'Next', Cost = 1000, Time = 60 },\n"
                   " { Name = 'Open', Cost = 1000, Time = 60 },\n"
                   " { Name = 'Shut', Cost = 100, Time = 10, RequiredResearch = 'Head' },\n"
                   " { Name = 'Kept', Cost = 100, Time = 10 },\n"
                   "}\n"));
  m_player.setNumResourceUnits(RU::fromInt(5000));
  ASSERT_TRUE(research().GrantResearch(id("Done")));
  ASSERT_TRUE(research().StartResearch(id("Head"), 0.0f, false));
  ASSERT_TRUE(research().StartResearch(id("Next"), 0.0f, false));
  ASSERT_TRUE(research().RestrictResearch(id("Kept")));
  steps(10);
  // Paused only after the ten steps, so that Head has 17000 spent and the flag to be saved is not
  // its default.
  research().togglePaused();
  struct Row {
    const char* name;
    // A pointer to the getter lets one loop check each item against the list it belongs in, for
    // the original as well as the copy.
    const ResearchManager::Items& (ResearchManager::*list)() const;
    int32_t state;
    int64_t spent;
  };
  const Row rows[] = {
      {"Done", &ResearchManager::getDoneResearch, ResearchData::Done, 0},
      {"Head", &ResearchManager::getResearchQueue, ResearchData::Researching, 17000},
      {"Next", &ResearchManager::getResearchQueue, ResearchData::Researching, 0},
      {"Open", &ResearchManager::getPendingResearch, ResearchData::NotResearching, 0},
      {"Shut", &ResearchManager::getLockedResearch, ResearchData::NotResearching, 0},
      {"Kept", &ResearchManager::getRestrictedResearch, ResearchData::NotResearching, 0},
  };
  // The deterministic pass has to come last: its final part unpauses and updates the original
  // player, after which the rows above no longer hold.
  for (SaveType type : {ST_Normal, ST_Deterministic}) {
    SCOPED_TRACE(type);
    SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    out.beginSaving(type);
    // The map that numbers the objects is made before the objects are written, and on loading it
    // is likewise restored before the database is read.
    ASSERT_TRUE(out.createIDMap(type)) << out.failure();
    ASSERT_TRUE(out.saveObjectDatabase(type)) << out.failure();
    out.endSaving();
    ASSERT_FALSE(out.failed()) << out.failure();
    uintptr_t index = 0;
    // The index is found by the address of the SaveObject part, so the player is cast to that base
    // first. The same number then leads to the copy's address in the loaded index.
    ASSERT_TRUE(out.objectIndex().lookup(reinterpret_cast<uintptr_t>(static_cast<SaveObject*>(&m_player)), &index));

    SaveGameData in(out.stream()->bytes(), SSWM_Binary, "research.sav");
    ASSERT_TRUE(in.restoreIDMap()) << in.failure();
    ASSERT_TRUE(in.loadObjectDatabase()) << in.failure();
    SaveObject::keepMadeByLoad();  // the load succeeded: what it made is the game's
    uintptr_t address = 0;
    ASSERT_TRUE(in.objectIndex().lookup(index, &address));
    // The address is read back as a SaveObject and only then cast down to Player. The unique_ptr
    // deletes the copy at the end of each pass.
    std::unique_ptr<Player> restored(static_cast<Player*>(reinterpret_cast<SaveObject*>(address)));
    const ResearchManager& copy = *restored->getResearchManager();
    for (const Row& row : rows) {
      const ResearchData* item = copy.GetResearchData(id(row.name));
      ASSERT_NE(item, nullptr) << row.name;
      EXPECT_EQ(item->m_State, row.state) << row.name;
      EXPECT_EQ(item->m_nMoneySpent.raw, row.spent) << row.name;
      EXPECT_EQ(item->m_nCost, research().GetResearchData(id(row.name))->m_nCost) << row.name;
      const auto& list = (copy.*row.list)();
      // Compares pointers and not names, so the list must hold the very object that the lookup by
      // id returns.
      EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const auto& i) { return i.get() == item; })) << row.name;
    }
    EXPECT_EQ(names(copy.getResearchQueue()), "Head Next");
    EXPECT_EQ(copy.getMasterResearchList().size(), research().getMasterResearchList().size());
    EXPECT_TRUE(copy.isPaused());
    EXPECT_TRUE(copy.isUIPaused()) << "the interface copy follows the restored flag";
    ASSERT_EQ(copy.getUIResearchQueue().size(), 2u);
    // The interface queue has to point at the restored items, not at objects of its own.
    EXPECT_EQ(copy.getUIResearchQueue()[0], copy.GetResearchData(id("Head")));

    if (type != ST_Deterministic) continue;
    // Unpaused, both go on alike.
    restored->getResearchManager()->togglePaused();
    research().togglePaused();
    // Both heads go from 17000 to 17000 + 5 * 1700 = 25500, and both balances fall by the same
    // amount.
    for (int i = 0; i < 5; ++i) {
      m_player.update(kStep);
      restored->update(kStep);
    }
    EXPECT_EQ(copy.GetResearchData(id("Head"))->m_nMoneySpent.raw, item("Head").m_nMoneySpent.raw);
    EXPECT_EQ(restored->getNumResourceUnitsFixedPoint().raw, m_player.getNumResourceUnitsFixedPoint().raw);
  }
}


// Trace fixture "research": four players research, cancel, reorder, pause, restrict and are
// granted items of every upgrade kind for 1,500 steps while their research modules are built
// and lost; each step traces every player's RUs, list sizes and every item's state and
// spending, and the upgrades each ship got. The match is saved and restored half-way, and the
// restored players go on exactly as the saved ones.
namespace tracetest {
constexpr int kPlayers = 4;
constexpr int kSteps = 1500;
constexpr int kSaveStep = 750;
// Indexed by player number, so a player and its restored copy read the same count. It must
// therefore change once per step and not once per set of players.
int32_t s_modules[kPlayers] = {};
uint32_t s_moduleId = 0;
}  // namespace tracetest

TEST_F(Research, FourPlayersResearchAlikeInEveryRunAndAcrossASave) {
  using namespace tracetest;
  tuning("ResearchData = { ResearchShipExponent = 0.5 }\nBuildData = { buildCancelRefundRatio = 0.5 }\n");
  BuildWorld::types()["RESEARCHMODULE"] = BuildTypeDef{SobType::SubSystem, 100, 10, 0, 0, 0, 0};
  s_moduleId = BuildWorld::idOf("RESEARCHMODULE");
  // These are globals and keep their values after a test, so a repeated run has to start again
  // from no modules.
  std::fill(std::begin(s_modules), std::end(s_modules), 0);
  PlayersUpCalls hooks = playersUpCalls();
  hooks.activeResearchSubSystems = [](const Player* player) { return s_modules[player->getPlayerIndex()]; };
  hooks.subSystemTypeActive = [](const Player* player, uint32_t typeId) {
    // Cloak and Sensors need an active module, so a count of 0 blocks them and 1 or 2 allows them.
    return typeId == s_moduleId && s_modules[player->getPlayerIndex()] > 0;
  };
  setPlayersUpCalls(hooks);
  m_dir.write("research.lua",
              "research = {\n"
              " { Name = 'Hull', Cost = 200, Time = 20, UpgradeType = 0, UpgradeName = 'MAXHEALTH',"
              " UpgradeValue = 1.5 },\n"
              " { Name = 'Engines', Cost = 300, Time = 30, UpgradeType = 0, UpgradeName = 'MAXSPEED',"
              " UpgradeValue = 1.2, TargetType = 1, TargetName = 'Fighter' },\n"
              " { Name = 'Afterburners', Cost = 400, Time = 25, UpgradeType = 0, UpgradeName = 'MAXSPEED',"
              " UpgradeValue = 1.4, TargetType = 1, TargetName = 'Fighter', RequiredResearch = 'Engines' },\n"
              " { Name = 'Cloak', Cost = 250, Time = 15, UpgradeType = 1, UpgradeName = 'Cloak', UpgradeValue = 1,"
              " TargetType = 2, TargetName = 'Scout', RequiredSubSystems = 'ResearchModule' },\n"
              " { Name = 'Decloak', Cost = 120, Time = 12, UpgradeType = 1, UpgradeName = 'Cloak', UpgradeValue = 0,"
              " TargetType = 2, TargetName = 'Scout', RequiredResearch = 'Cloak' },\n"
              " { Name = 'Haul', Cost = 0, UpgradeType = 0, UpgradeName = 'MAXSPEED', UpgradeValue = 1.1,"
              " TargetType = 2, TargetName = 'Hauler', RequiredResearch = 'Hull' },\n"
              " { Name = 'Sensors', Cost = 150, Time = 10, RequiredSubSystems = 'ResearchModule' },\n"
              " { Name = 'Ghost', Cost = 500, Time = 40, UpgradeType = 0, TargetType = 2, TargetName = 'Nothing' },\n"
              "}\n");
  const char* const kNames[] = {"Hull", "Engines", "Afterburners", "Cloak", "Decloak", "Haul", "Sensors", "Ghost"};
  const char* const kShipTypes[] = {"SCOUT", "HAULER"};

  std::vector<std::unique_ptr<Player>> players;
  std::vector<Sob*> ships;
  for (int p = 0; p < kPlayers; ++p) {
    players.push_back(std::make_unique<Player>(p, 0));
    ASSERT_TRUE(players.back()->getResearchManager()->LoadScripts("temp:research.lua"));
    // The players start with 300, 550, 800 and 1050 RUs, so they run short at different times and
    // their histories drift apart.
    players.back()->setNumResourceUnits(RU::fromInt(300 + 250 * p));
    // Player p gets 2 + p ships of alternating types, so each player has at least one scout and
    // one hauler for the targeted upgrades.
    for (int n = 0; n < 2 + p; ++n) ships.push_back(addShip(*players.back(), kShipTypes[n % 2]));
  }
  // The orders of one step, given to a set of players alike.
  const auto act = [&](std::vector<Player*>& set, int step) {
    for (int p = 0; p < kPlayers; ++p) {
      Player& player = *set[static_cast<std::size_t>(p)];
      ResearchManager& manager = *player.getResearchManager();
      // Player 3 runs 111 steps behind player 0. Its last order, at 1150, falls on step 1261 and
      // so still within the run.
      const int at = step - 37 * p;  // each player keeps the same plan, later
      if (step % 50 == 0) {
        player.setNumResourceUnits(player.getNumResourceUnitsFixedPoint() + RU::fromInt(60 + 20 * p));
      }
      if (at == 1) {
        manager.StartResearch(id(p % 2 == 0 ? "Hull" : "Engines"), 0.0f, false);
        manager.StartResearch(id(p % 2 == 0 ? "Engines" : "Hull"), 0.25f, false);
        manager.StartResearch(id("Ghost"), 0.0f, false);
      }
      if (at == 180) manager.MoveResearchToTop(id("Ghost"), false);
      if (at == 260) manager.StartResearch(id("Afterburners"), 0.0f, false);
      if (at == 330) manager.CancelResearch(id(p % 2 == 0 ? "Ghost" : "Afterburners"), false);
      if (at == 420) manager.GrantResearch(id(p % 2 == 0 ? "Afterburners" : "Ghost"));
      if (at == 480 && p == 1) manager.togglePaused();
      if (at == 640 && p == 1) manager.togglePaused();
      if (at == 460) manager.GrantResearch(id(p % 2 == 0 ? "Cloak" : "Decloak"));
      if (at == 500) manager.RestrictResearch(id("Sensors"));
      if (at == 700) manager.UnrestrictResearch(id("Sensors"));
      // The same condition as in the main loop, which changes the module count before this runs,
      // so the checks already see the new count.
      if (at > 0 && at % 150 == 75) {
        // The player's research modules changed (below).
        manager.CheckLockedResearch();
        manager.CheckPendingResearch();
      }
      if (at == 600 || at == 1000) {
        // The ids are copied out first, so the loop that gives the orders does not depend on what
        // they do to the list.
        std::vector<uint32_t> open;
        for (const auto& item : manager.getPendingResearch()) open.push_back(item->m_researchId);
        for (uint32_t item : open) manager.StartResearch(item, 0.0f, false);
      }
      if (at == 900) manager.MoveResearchToTop(id("Decloak"), false);
      if (at == 1100) manager.CancelAllResearch();
      if (at == 1150) manager.StartResearch(id("Ghost"), 0.5f, false);
    }
  };
  // A player's research as numbers: RUs, list sizes, every item's state and spending.
  const auto state = [&](const Player& player) {
    std::vector<uint32_t> out;
    const ResearchManager& manager = *player.getResearchManager();
    out.push_back(static_cast<uint32_t>(player.getNumResourceUnitsFixedPoint().raw));
    // The order of the lists and names fixes the position of each number in the trace, so changing
    // it changes the trace.
    for (const ResearchManager::Items* list : {&manager.getDoneResearch(), &manager.getResearchQueue(),
                                               &manager.getPendingResearch(), &manager.getLockedResearch(),
                                               &manager.getRestrictedResearch()}) {
      out.push_back(static_cast<uint32_t>(list->size()));
    }
    out.push_back(manager.isPaused() ? 1u : 0u);
    for (const char* name : kNames) {
      const ResearchData* item = manager.GetResearchData(id(name));
      // An item that cannot be found is written as all ones, which keeps the number of values the
      // same for every player and step.
      out.push_back(item != nullptr ? static_cast<uint32_t>(item->m_State) : 0xffffffffu);
      out.push_back(item != nullptr ? static_cast<uint32_t>(item->m_nMoneySpent.raw) : 0xffffffffu);
    }
    return out;
  };

  SaveFactories factories;
  std::vector<Player*> live;
  for (auto& player : players) live.push_back(player.get());
  std::vector<Player*> resumed;
  // The players the load made (the test's own player among them).
  std::vector<std::unique_ptr<Player>> restored;
  vr2test::DetTrace trace("research", "068e0915501d2d60576121c25e25fef9");
  for (int step = 1; step <= kSteps; ++step) {
    for (int p = 0; p < kPlayers; ++p) {
      // Research modules are built, and every third one lost again.
      const int at = step - 37 * p;
      // The count goes 0, 1, 2 and back to 0, so a module requirement is met twice and then lost.
      // This happens once per step, before either set of players acts.
      if (at > 0 && at % 150 == 75) s_modules[p] = (s_modules[p] + 1) % 3;
    }
    act(live, step);
    // Empty until the save has been restored, so the copies join in with the step after the save.
    if (!resumed.empty()) act(resumed, step);
    for (Player* player : live) player->update(kStep);
    for (Player* player : resumed) player->update(kStep);
    if (step == 1200) {
      // Ships joining now get every done upgrade in done order.
      for (Player* player : live) {
        // Only the live players get these ships. The comparison with the resumed ones is
        // unaffected, because state does not look at ships.
        ships.push_back(addShip(*player, "SCOUT"));
        player->getResearchManager()->ApplyAllUpgradesToShip(ships.back());
      }
    }
    trace.Step(static_cast<uint32_t>(step));
    for (int p = 0; p < kPlayers; ++p) {
      const std::vector<uint32_t> values = state(*live[static_cast<std::size_t>(p)]);
      for (uint32_t value : values) trace.Add(value);
      if (!resumed.empty()) {
        // Compared in every step, so a difference is reported where it begins and not at the end
        // of the run.
        ASSERT_EQ(state(*resumed[static_cast<std::size_t>(p)]), values) << "player " << p << " at step " << step;
      }
    }
    // Goes through the vector and not through s_ships, whose order depends on addresses and could
    // change between runs. Looking up a ship without upgrades creates an empty record, which adds
    // only zeros for its two sizes.
    for (Sob* ship : ships) {
      const ShipRecord& record = s_ships[ship];
      trace.Add(static_cast<uint32_t>(record.baseFactors.size()));
      for (const auto& [type, value] : record.baseFactors) {
        trace.Add(static_cast<uint32_t>(type));
        trace.Add(value);
      }
      // Packs number and switch into one value: ability 5 is 11 when on and 10 when off.
      for (const auto& [ability, on] : record.abilities) trace.Add(static_cast<uint32_t>(ability * 2 + (on ? 1 : 0)));
      trace.Add(static_cast<uint32_t>(record.healthUpgrades.size()));
    }
    // The save is taken after this step's updates and trace, so the copies start from exactly the
    // state just recorded.
    if (step != kSaveStep) continue;
    SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    out.beginSaving(ST_Deterministic);
    ASSERT_TRUE(out.createIDMap(ST_Deterministic)) << out.failure();
    ASSERT_TRUE(out.saveObjectDatabase(ST_Deterministic)) << out.failure();
    out.endSaving();
    ASSERT_FALSE(out.failed()) << out.failure();
    SaveGameData in(out.stream()->bytes(), SSWM_Binary, "research.sav");
    ASSERT_TRUE(in.restoreIDMap()) << in.failure();
    ASSERT_TRUE(in.loadObjectDatabase()) << in.failure();
    SaveObject::keepMadeByLoad();  // the load succeeded: what it made is the game's
    // Finds the loaded twin of an object: its address gives the index in the saved map, and that
    // index gives the new address in the loaded one.
    const auto copyOf = [&](SaveObject* object) -> SaveObject* {
      uintptr_t index = 0, address = 0;
      EXPECT_TRUE(out.objectIndex().lookup(reinterpret_cast<uintptr_t>(object), &index));
      EXPECT_TRUE(in.objectIndex().lookup(index, &address));
      return reinterpret_cast<SaveObject*>(address);
    };
    // The fixture's own player was saved too. Its copy is taken over here so that it gets deleted,
    // but it does not take part in the run.
    restored.emplace_back(static_cast<Player*>(copyOf(&m_player)));
    for (Player* player : live) {
      restored.emplace_back(static_cast<Player*>(copyOf(player)));
      resumed.push_back(restored.back().get());
      // Checked straight after loading, so a fault in the save itself is told apart from one that
      // only shows in later steps.
      ASSERT_EQ(state(*resumed.back()), state(*player));
    }
  }
  // Every kind of upgrade reached a ship on the way.
  bool cloaked = false, healthier = false, faster = false;
  // Without this the run could compare equal while no upgrade was ever applied. Ability 5 is the
  // cloak and factor 19 is MAXSPEED.
  for (Sob* ship : ships) {
    cloaked = cloaked || s_ships[ship].abilities.count(5) != 0;
    healthier = healthier || !s_ships[ship].healthUpgrades.empty();
    faster = faster || s_ships[ship].baseFactors.count(19) != 0;
  }
  EXPECT_TRUE(cloaked && healthier && faster);
}
}  // namespace
