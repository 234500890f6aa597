/*
 * Tests the player object against real game settings, a real colour registry and, at the end, a
 * real world. The fixture writes a small rules script, fills four slots and installs hooks that
 * stand for the level and the research code. The tests then build players for those slots and
 * check money, observers, ally masks, colours, unit caps, death and saving. The last two let the
 * world build its players from the same settings and carry them through a save and a load. Most
 * money checks compare raw fixed-point values, where 1024 is one RU.
 */
#include "game/players/player.h"
#include "game/players/upcalls.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/gamesettings.h"
#include "app/savegame/saveobject.h"
#include "app/unitcaps.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/players/gameevents.h"
#include "game/players/race.h"
#include "game/players/teamcolourregistry.h"
#include "game/world/sob/sob.h"
#include "game/world/sob/sobid.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "tests/game/players/players_fixture.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/selection.h"
#include "game/world/universe.h"
#include "tests/game/world/static_creators.h"

namespace {

using RU = Player::RU;

// A ship that remembers why it died.
struct MortalSob final : Sob {
  MortalSob() : Sob(SobType::Ship, "MortalSob") {}
  // Hands the call on to Sob after noting the reason, since the tests also check isDead, which the
  // base class keeps up.
  void makeDead(ReasonDied reason, unsigned player) override {
    m_reasons.push_back(reason);
    Sob::makeDead(reason, player);
  }
  std::vector<int> m_reasons;
};

// Two human slots and a computer slot of difficulty 3 under rules with a "resstart" choice;
// the level starts every slot with 1000 RUs.
class Players : public vr2test::PlayersTest {
 protected:
  void SetUp() override {
    // The base fixture installs the module calls first, because the steps below depend on them.
    PlayersTest::SetUp();
    SobID::Initialize();
    // The ships the tests build need static data of their kind.
    vr2test::setStaticCreate(SobType::Ship, [](const std::string& name, SobStatic* reuse) {
      return reuse ? reuse : new SobStatic(name, SobType::Ship);
    });
    ASSERT_TRUE(FilePath::AddAlias("temp", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10,
                                   FilePathHD::Create(VR2_SOURCE_DIR "/tests/game/players/data", SM_Read)));
    m_dir.write("rules.lua",
                "GameSetupOptions = { { name = 'resstart', default = 0,"
                " choices = { 'None', '0', 'Some', '2500', 'Less', '-5', 'Half', '0.0005' } } }\n");
    // Answers with the same rules for any hash. The script path goes through the temp alias, so
    // the alias and rules.lua have to exist before GameSettings::Restart runs.
    AppCall::GameRulesGetDescription.install([](const MD5Hash&, std::string* name, std::string* lua, std::string* archive) {
      *name = "rules";
      *lua = "temp:rules.lua";
      archive->clear();
      return true;
    });
    const uint8_t digest[16] = {7};
    ASSERT_TRUE(GameSettings::Restart(MD5Hash(digest)));
    GameSettings* settings = GameSettings::Instance();
    ASSERT_NE(settings, nullptr);
    settings->setMaxPlayers(4);
    ASSERT_TRUE(settings->SetHumanPlayer(0, 1, 0, L"Ann", 1));
    ASSERT_TRUE(settings->SetHumanPlayer(1, 1, 1, L"Bo", 2));
    // The last argument is the difficulty: slot 2 plays at 3 and slot 3 at 2, which is the
    // difference the harvest bonus test relies on.
    ASSERT_TRUE(settings->SetCPUPlayer(2, 1, 2, L"Cy", 3, 3));
    ASSERT_TRUE(settings->SetCPUPlayer(3, 1, 3, L"Di", 4, 2));
    settings->GetGPInfoFromPlayerID(0)->difficulty = 5;  // a human's difficulty means nothing
    ASSERT_TRUE(TeamColourRegistry::Startup());
    PlayersUpCalls hooks;
    // The fallback amount when the resstart setting gives no positive number.
    hooks.levelStartingResources = [](int32_t) { return 1000.0f; };
    setPlayersUpCalls(hooks);
  }
  // Undoes SetUp and also what single tests install, such as the unit caps, so that the next test
  // does not inherit it. The base class comes last because it uninstalls the module calls.
  void TearDown() override {
    setPlayersUpCalls({});
    Player::setUnitCapsForTests(nullptr);
    TeamColourRegistry::Shutdown();
    GameSettings::Shutdown();
    Race::Clear();
    FilePath::RemoveAllAliases();
    vr2test::setStaticCreate(SobType::Ship, nullptr);
    staticClose();
    SobID::Shutdown();
    PlayersTest::TearDown();
  }
  vr2test::TempDir m_dir;
};

TEST_F(Players, StartingResourcesFromTheSettingOrTheLevel) {
  struct Case {
    const char* resstart;
    int32_t raw;
  };
  // Raw values are RUs times 1024, so 2500 gives 2560000. Zero and negative settings fall back to
  // the level's 1000, which is 1024000. 0.0005 is positive and therefore used, but 0.0005 * 1024 =
  // 0.512 is cut to 0.
  const Case cases[] = {{"0", 1024000}, {"2500", 2560000}, {"-5", 1024000}, {"0.0005", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resstart);
    ASSERT_TRUE(GameSettings::Instance()->setSetting("resstart", c.resstart));
    Player player(0, 1);
    EXPECT_EQ(player.getNumResourceUnitsFixedPoint().raw, c.raw);
    Player neutral(-1, 1);
    EXPECT_EQ(neutral.getNumResourceUnitsFixedPoint().raw, 0) << "the neutral player starts with nothing";
  }
}

TEST_F(Players, HarvestBonusOnlyForComputersOfDifficultyThreeOnHarvestAndSalvage) {
  struct Case {
    int32_t slot;
    PlayerResourceType type;
    int32_t gained;
  };
  // 100 RUs are 102400 raw. With the bonus the amount is multiplied by 1433/1024, about 1.4, which
  // gives 143300. Slot 0 is a human whose difficulty is set to 5, so its row shows that difficulty
  // alone earns nothing.
  const Case cases[] = {
      {2, PRT_Harvest, 143300}, {2, PRT_Salvage, 143300}, {2, PRT_Refund, 102400}, {2, PRT_Transfer, 102400},
      {3, PRT_Harvest, 102400}, {0, PRT_Harvest, 102400}, {1, PRT_Salvage, 102400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " type " << c.type);
    Player player(c.slot, 1);
    // Clears the starting resources, so the balance read below is just what was gained.
    player.setNumResourceUnits(RU::fromInt(0));
    player.increaseResourceUnits(RU::fromInt(100), c.type);
    EXPECT_EQ(player.getNumResourceUnitsFixedPoint().raw, c.gained);
  }
}

TEST_F(Players, ObserversHearWhatWasAddedInTheOrderTheyCame) {
  // Writes each call as tag, raw amount and type, or with a minus sign for a decrease, so one
  // string holds both amounts and order.
  struct Log final : Player::Observer {
    Log(std::string* out, char tag) : m_out(out), m_tag(tag) {}
    void increaseResourceUnits(const Player&, RU amount, PlayerResourceType type) override {
      *m_out += m_tag + std::to_string(amount.raw) + "/" + std::to_string(type) + " ";
    }
    void decreaseResourceUnits(const Player&, RU amount) override { *m_out += m_tag + std::string("-") + std::to_string(amount.raw) + " "; }
    std::string* m_out;
    char m_tag;
  };
  std::string out;
  Log b(&out, 'b'), a(&out, 'a');
  Player player(2, 1);
  player.setNumResourceUnits(RU::fromInt(0));
  player.AddObserver(&b);
  player.AddObserver(&a);
  // A second add of the same observer has no effect: b is heard once per change below, and one
  // RemoveObserver call silences it. The event bus behaves differently and keeps duplicates.
  player.AddObserver(&b);
  player.increaseResourceUnits(RU::fromInt(100), PRT_Harvest);
  player.decreaseResourceUnits(RU::fromInt(200));
  player.RemoveObserver(&b);
  player.decreaseResourceUnits(RU::fromRaw(1));
  // The increase is reported with the bonus already in it, 143300 and not 102400. Decreases are
  // reported as positive amounts, and the minus sign comes from the log.
  EXPECT_EQ(out, "b143300/2 a143300/2 b-204800 a-204800 a-1 ");
  // The balance may go below zero: the sum here is -61501, and nothing clamps it.
  EXPECT_EQ(player.getNumResourceUnitsFixedPoint().raw, 143300 - 204800 - 1);
}

// A raw value counts 1/1024 of an RU. Reading whole units rounds down, while converting from a
// float cuts toward zero, so negative values come out differently in the two directions.
TEST(PlayerResources, FixedPointArithmetic) {
  EXPECT_EQ(RU::fromRaw(-512).whole(), -1) << "-0.5 RU reads as -1";
  EXPECT_EQ(RU::fromRaw(1023).whole(), 0);
  EXPECT_EQ(RU::fromInt(-3).raw, -3072);
  EXPECT_EQ(RU::fromFloat(1.5f).raw, 1536);
  // -0.0009 * 1024 is about -0.92, which becomes 0. On the next line -1.0009 * 1024 is about
  // -1024.9, which becomes -1024.
  EXPECT_EQ(RU::fromFloat(-0.0009f).raw, 0) << "truncated toward zero";
  EXPECT_EQ(RU::fromFloat(-1.0009f).raw, -1024);
  EXPECT_EQ((RU::fromInt(100) * RU::fromRaw(1433)).raw, 143300);
  // -3 * 512 = -1536, and shifting that right by 10 bits rounds -1.5 down to -2. A division would
  // have given -1.
  EXPECT_EQ((RU::fromRaw(-3) * RU::fromRaw(512)).raw, -2) << "the product shifts with sign";
  EXPECT_EQ((RU::fromRaw(INT32_MAX) + RU::fromRaw(1)).raw, INT32_MIN) << "sums wrap as the raw value does";
  EXPECT_TRUE(RU::fromRaw(-1) < RU::fromRaw(0));
  // A float too large for the raw value gives 0, not the largest amount.
  EXPECT_EQ(RU::fromFloat(1e20f).raw, 0);
}

TEST_F(Players, MasksTeamColoursAndRaceRules) {
  ASSERT_TRUE(Race::Init());
  std::vector<std::string> loaded;
  static std::vector<std::string>* s_loaded = &loaded;
  // Starts from the installed hooks, because setting a fresh set would lose the level's starting
  // resources.
  PlayersUpCalls hooks = playersUpCalls();
  hooks.loadResearchScripts = [](Player*, const char* research, const char* build) {
    s_loaded->push_back(research);
    s_loaded->push_back(build);
  };
  setPlayersUpCalls(hooks);

  Player p0(0, 1), p1(1, 7), p2(2, 0);
  EXPECT_EQ(p0.getTeamColourHandle(), 0u);
  EXPECT_EQ(p1.getTeamColourHandle(), 1u);
  EXPECT_EQ(p2.getTeamColourHandle(), 2u);
  // A new player's masks hold only its own bit: 1 << 2 = 4 for slot 2.
  EXPECT_EQ(p2.getAllies(), 4);
  EXPECT_EQ(p2.getSharedVision(), 4);
  Player far(16, 0);
  EXPECT_EQ(far.getAllies(), 0) << "no own bit at 16 or above";
  EXPECT_EQ(Player(-1, 1).getAllies(), 0);
  // One pair per constructed player, in order: p0 of race 1 loads Peln, p1 loads nothing, p2 and
  // far of race 0 load Orin, and the temporary neutral player loads Peln.
  const std::vector<std::string> expected = {
      "data:scripts\\Building and Research\\Peln\\research.lua", "data:scripts\\Building and Research\\Peln\\build.lua",
      "data:scripts\\Building and Research\\Orin\\research.lua", "data:scripts\\Building and Research\\Orin\\build.lua",
      "data:scripts\\Building and Research\\Orin\\research.lua", "data:scripts\\Building and Research\\Orin\\build.lua",
      "data:scripts\\Building and Research\\Peln\\research.lua", "data:scripts\\Building and Research\\Peln\\build.lua",
  };
  EXPECT_EQ(loaded, expected) << "race 7 has no rules to load";

  // Colours the set-up overrides.
  GameSettings* settings = GameSettings::Instance();
  // The override has to be in place before the player is built, since the constructor is what
  // registers the colour.
  settings->setOverrideColors(true);
  GamePlayerInfo* slot = settings->GetGPInfoFromPlayerID(1);
  slot->teamColour[0] = 255;
  slot->stripeColour[2] = 51;
  Player coloured(1, 1);
  const TeamColour& colour = TeamColourRegistry::Instance()->GetTeamColour(coloured.getTeamColourHandle());
  // Colour bytes are divided by 255: 255 becomes 1.0, and the stripe's 51 becomes 0.2.
  EXPECT_FLOAT_EQ(colour.getBaseColour().x, 1.0f);
  EXPECT_FLOAT_EQ(colour.getStripeColour().z, 0.2f);
  EXPECT_FLOAT_EQ(colour.getTrailColour().x, 1.0f);
  EXPECT_EQ(colour.getBadgeTextureName(), slot->badge.GetPath());
}

TEST_F(Players, UnitCapsLeaveTheSmallerRemainderNeverBelowZero) {
  // Static because the player code holds this pointer until TearDown, which runs after the locals
  // of the test body are gone.
  static UnitCaps caps;
  // Each name maps to index 0, so Fighter is family 0 and Scout is ship type 0.
  AppCall::UnitCapsFamilyIndex.install([](const char*) { return 0; });
  AppCall::UnitCapsShipTypeIndex.install([](const char*) { return 0; });
  AppCall::RaceGetRaceCount.install([] { return 2; });
  AppCall::RaceGetIdFromName.install([](const char*) { return -1; });
  // Units in use, keyed by family and ship type. The pair holds the family count first and the
  // type count second.
  static std::map<std::pair<int, int>, std::pair<int, int>> s_use;
  PlayersUpCalls hooks = playersUpCalls();
  Player::setUnitCapsForTests(&caps);
  hooks.countUnits = [](const Player*, int32_t family, int32_t type, int32_t* familyCount, int32_t* typeCount) {
    *familyCount = s_use[{family, type}].first;
    *typeCount = s_use[{family, type}].second;
  };
  setPlayersUpCalls(hooks);
  ASSERT_TRUE(caps.UnitCapsFamily("Fighter", 5));
  ASSERT_TRUE(caps.UnitCapsShipType("Scout", 10));
  Player player(0, 1);
  struct Case {
    int familyUsed, typeUsed, left;
  };
  // The limits are 5 for the family and 10 for the type. With 3 and 9 used, 2 and 1 remain and the
  // smaller one, 1, counts. With 6 fighters or 12 scouts the remainder would be negative and is
  // raised to 0.
  for (const Case& c : {Case{3, 9, 1}, Case{0, 0, 5}, Case{6, 0, 0}, Case{0, 12, 0}}) {
    s_use[{0, 0}] = {c.familyUsed, c.typeUsed};
    EXPECT_EQ(player.getUnitCapsLeftForShip(0, 0), c.left) << c.familyUsed << " " << c.typeUsed;
  }
  EXPECT_EQ(player.getCurrentUnitsUsedByFamily(0), 0) << "the family alone, with no ship type";
}

TEST_F(Players, KillPlayerKillsEveryShipAndTellsTheBus) {
  // The bus must be up before setName, which publishes the rename that the listener waits for.
  ASSERT_TRUE(GameEventSys::Initialize());
  struct Heard final : GameEventSys::Listener {
    void OnEvent(const GameEvent& event) override {
      if (event.m_type == GE_PlayerKilled) killed = static_cast<const GameEvent_PlayerKilled&>(event).m_killedPlayer;
      if (event.m_type == GE_PlayerNameChanged) renamed = static_cast<const NDGameEvent_PlayerNameChanged&>(event).m_renamedPlayer;
    }
    const Player* killed = nullptr;
    const Player* renamed = nullptr;
  } heard;
  GameEventSys::Instance()->RegisterClient(&heard);
  static int s_researchSteps = 0;
  static int s_cancels = 0;
  PlayersUpCalls hooks = playersUpCalls();
  hooks.researchUpdate = [](Player*, float) { ++s_researchSteps; };
  hooks.cancelAllResearch = [](Player*) { ++s_cancels; };
  setPlayersUpCalls(hooks);

  Player player(0, 1);
  player.setName(L"Ann");
  EXPECT_EQ(heard.renamed, &player);
  MortalSob awake1, awake2, asleep, alreadyDead;
  // Sits in the awake list like the others but is dead beforehand, so KillPlayer must pass it over
  // and leave its reasons empty.
  alreadyDead.setDead(true);
  for (Sob* s : {static_cast<Sob*>(&awake1), static_cast<Sob*>(&awake2), static_cast<Sob*>(&alreadyDead)}) {
    player.getAwakeShips().push_back(s);
  }
  player.getSleepingShips().push_back(&asleep);
  // Wakes the ship and puts it back to sleep. One entry afterwards shows that the moves leave no
  // duplicate, and the kill below then has a sleeping ship to deal with.
  player.rouseSingleShip(&asleep);
  player.anesthetizeSingleShip(&asleep);
  EXPECT_EQ(player.getSleepingShips().size(), 1u);
  player.update(0.1f);
  EXPECT_EQ(s_researchSteps, 1);

  // Must exist before KillPlayer, or the report line it checks would already be gone.
  vr2test::ReportCapture capture;
  player.KillPlayer();
  EXPECT_TRUE(capture.contains("Killing player 0 (Ann) at time 0.000000"));
  EXPECT_FALSE(player.isAlive());
  // Exactly one reason, 4, for each ship: awake and sleeping ships are killed alike and none is
  // killed twice.
  for (MortalSob* s : {&awake1, &awake2, &asleep}) {
    EXPECT_TRUE(s->isDead());
    EXPECT_EQ(s->m_reasons, std::vector<int>{4});
  }
  EXPECT_TRUE(alreadyDead.m_reasons.empty());
  EXPECT_EQ(s_cancels, 1);
  EXPECT_EQ(heard.killed, &player);
  player.update(0.1f);
  EXPECT_EQ(s_researchSteps, 1) << "a dead player does no research";
  // The listener is a local that is still registered, so the bus goes down before it leaves scope.
  GameEventSys::Shutdown();
}

TEST_F(Players, SaveAndRestoreTheFields) {
  Player player(2, 1);
  player.setName(L"Cy");
  player.setNumResourceUnits(RU::fromRaw(-777));
  // 0x15 has bits 0, 2 and 4 set, and 0x11 below has bits 0 and 4. The differing masks would
  // expose a load that mixed up the two fields.
  player.setAllies(0x15);
  player.setSharedVision(0x11);
  player.setHyperspacing(false);
  player.setBounty(2.5f);
  // Both save types carry the simulation state. The deterministic one leaves out the name and the
  // colour handle, so those keep what the constructor gave them.
  for (SaveType type : {ST_Normal, ST_Deterministic}) {
    SCOPED_TRACE(type);
    const std::vector<uint8_t> image = vr2test::saveAlone(player, type);
    // The cast picks the constructor meant for loading, which leaves the fields for restore to
    // fill in.
    Player restored(static_cast<SaveGameData*>(nullptr));
    ASSERT_TRUE(vr2test::restoreAlone(restored, image));
    EXPECT_EQ(restored.getNumResourceUnitsFixedPoint().raw, -777);
    EXPECT_EQ(restored.getPlayerIndex(), 2);
    EXPECT_EQ(restored.getAllies(), 0x15);
    EXPECT_EQ(restored.getSharedVision(), 0x11);
    EXPECT_FALSE(restored.getHyperspacing());
    EXPECT_FLOAT_EQ(restored.getBounty(), 2.5f);
    EXPECT_EQ(restored.getRaceID(), 1u);
    EXPECT_TRUE(restored.isAlive());
    EXPECT_EQ(restored.getOutOfSyncFrame(), -1);
    EXPECT_EQ(restored.getName(), type == ST_Normal ? L"Cy" : L"") << "the name is no part of the simulation";
    EXPECT_EQ(restored.getTeamColourHandle(), type == ST_Normal ? player.getTeamColourHandle() : TeamColourRegistry::INVALID_HANDLE);

    // The restored handle stays; one the registry does not know gets a colour of its own.
    const uint32_t count = TeamColourRegistry::Instance()->GetCount();
    restored.postRestore();
    // Slot 2 is the computer of difficulty 3, so the bonus must hold again after loading.
    EXPECT_TRUE(restored.getCpuHarvestBonus());
    EXPECT_EQ(TeamColourRegistry::Instance()->GetCount(), type == ST_Normal ? count : count + 1);
  }
  Player forged(static_cast<SaveGameData*>(nullptr));
  // Not a handle this registry has given out, so postRestore has to ask the registry instead of
  // only comparing with INVALID_HANDLE.
  forged.setTeamColourHandle(4000);
  forged.postRestore();
  EXPECT_TRUE(TeamColourRegistry::Instance()->IsValidHandle(forged.getTeamColourHandle()));
}

// The world holds real players: the set-up's slots, the neutral player, teams as allies.
TEST_F(Players, TheWorldHoldsThePlayersOfTheSetUp) {
  ASSERT_TRUE(Universe::Startup());
  // The count covers the four slots only. The neutral player is reached by index -1 and is not
  // included, and indices outside -1 to 3 give null.
  ASSERT_EQ(universe->playerCount(), 4u);
  Player* neutral = universe->getPlayer(-1);
  ASSERT_NE(neutral, nullptr);
  EXPECT_EQ(neutral->getPlayerIndex(), -1);
  EXPECT_EQ(neutral->getRaceID(), 1u);
  EXPECT_EQ(universe->getPlayer(-2), nullptr);
  EXPECT_EQ(universe->getPlayer(4), nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(universe->getPlayer(i)->getPlayerIndex(), i);
    // Each slot is alone on its team: a player is allied only with itself.
    EXPECT_EQ(universe->getPlayer(i)->getAllies(), 1u << i);
  }
  EXPECT_EQ(universe->getPlayer(1)->getName(), L"Bo");
  ASSERT_TRUE(Universe::Shutdown());

  // Teams 0, 1, 0, 1 make allies {0, 2} and {1, 3} with shared vision both ways.
  universe = new Universe();
  std::vector<Universe::SlotInfo> slots(4);
  for (int i = 0; i < 4; ++i) slots[i].team = i % 2;
  slots[3].playerType = 3;  // closed
  ASSERT_TRUE(universe->allocateAndAddPlayers(slots));
  // Bits 0 and 2 make 0x5, and bits 1 and 3 make 0xA. The closed slot 3 is allied like any other
  // at this point.
  EXPECT_EQ(universe->getPlayer(0)->getAllies(), 0x5);
  EXPECT_EQ(universe->getPlayer(3)->getAllies(), 0xA);
  EXPECT_EQ(universe->getPlayer(2)->getSharedVision(), 0x5);
  // Closed slots get a player first and lose it here: the object stays reachable by index but is
  // no longer alive.
  universe->preRemoveEmptyPlayers(slots);
  EXPECT_TRUE(universe->getPlayer(2)->isAlive());
  EXPECT_FALSE(universe->getPlayer(3)->isAlive());
  ASSERT_TRUE(Universe::Shutdown());
}

TEST_F(Players, TheWorldSavesItsPlayers) {
  Selection::installSaveHooks();
  ASSERT_TRUE(Universe::Startup());
  // 5120 raw is 5 RUs, unlike the 1000 each slot starts with, so the value found after loading can
  // only come from the image.
  universe->getPlayer(2)->setNumResourceUnits(RU::fromRaw(5120));
  SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.beginSaving(ST_Normal);
  // The load below follows this same order: the id map first, then the world, then the object
  // database. The id map has to come first because it gives objects the indices by which the image
  // refers to them.
  EXPECT_TRUE(out.createIDMap(ST_Normal));
  EXPECT_TRUE(Universe::Save(&out, ST_Normal));
  EXPECT_TRUE(out.saveObjectDatabase(ST_Normal));
  out.endSaving();
  ASSERT_FALSE(out.failed()) << out.failure();
  // Copies the bytes out before the world goes down, so the load starts with no players left to
  // lean on.
  const std::vector<uint8_t> image = out.stream()->bytes();
  ASSERT_TRUE(Universe::Shutdown());

  SaveGameData in(image, SSWM_Binary, "players.sav");
  ASSERT_TRUE(in.restoreIDMap()) << in.failure();
  ASSERT_TRUE(Universe::Restore(&in)) << in.failure();
  ASSERT_TRUE(in.loadObjectDatabase()) << in.failure();
  SaveObject::keepMadeByLoad();  // the load succeeded: what it made is the game's
  ASSERT_EQ(universe->playerCount(), 4u);
  EXPECT_EQ(universe->getPlayer(2)->getNumResourceUnitsFixedPoint().raw, 5120);
  EXPECT_EQ(universe->getPlayer(3)->getName(), L"Di");
  EXPECT_EQ(universe->getPlayer(-1)->getPlayerIndex(), -1);
  ASSERT_TRUE(Universe::Shutdown());
}

}  // namespace
