/*
 * Follows pings from their template file through creation, expiry and pulse sounds to saving and
 * restoring, on a clock and sound calls that the tests control. The fixture writes the templates,
 * sets the hooks and then starts PingManager, which owns the pings and hands out their ids. Time
 * passes only when a test changes s_now or gives render another time, and dead pings go when
 * taskFunction runs. The save tests build an image, shut the manager down and restore into a new
 * one, so the pointer held by the fixture has to be fetched again afterwards.
 */
#include "game/sensors/pings/pings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/savegame/savegamedata.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "game/view/upcalls.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "tests/game/world/test_sob.h"

namespace {

// The time the manager's clock returns. SetUp puts it at 10, so a ping of three seconds made at
// the start expires at 13.
float s_now = 0.0f;
// The patches played, in order. It stands at file level, like the clock, because the hooks are
// lambdas that capture nothing.
std::vector<int> s_played;

// Templates: "steady" never expires, "pulse" grows one second and pauses one, "brief" lasts
// three seconds, "still" has no pulse at all.
constexpr const char* kPings =
    "PingManagerUpdateRate = 4\n"
    "templates = {\n"
    "  Steady = { maxGrowSize = 100, minWorldSize = 50, lifespan = 0 },\n"
    "  pulse = { minGrowSize = 10, maxGrowSize = 100, growTime = 1, pauseTime = 1, lifespan = 0,\n"
    "            pingSfxPatch = 'data:click', battleStatusGood = 5, battleGoodPatch = 'data:good' },\n"
    "  brief = { maxGrowSize = 100, lifespan = 3 },\n"
    "  still = { maxGrowSize = 0, growTime = 0, pauseTime = 0 },\n"
    "}\n";

class PingsTest : public vr2test::SobSaveGame {
 protected:
  void SetUp() override {
    // The base sets up first and tears down last, so the manager lives wholly within what the base
    // provides.
    SobSaveGame::SetUp();
    FilePath::RemoveAllAliases();
    std::filesystem::create_directories(dir.path() / "UI" / "Pings");
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // Startup looks for it.
    std::ofstream(dir.path() / "UI" / "Pings" / "Pings.lua") << kPings;
    ASSERT_TRUE(FilePath::AddAlias("data", "temp", 10, FilePathHD::Create(dir.path().c_str(), SM_Read)));
    ViewUpCalls view;
    // "data:click" becomes patch 1 and any other path 2, which is how the tests tell the pulse
    // sound from the battle sound.
    view.loadPatch = [](const char* path) { return std::string(path) == "data:click" ? 1 : 2; };
    view.playPatch = [](int patch, const vector3&, bool) {
      s_played.push_back(patch);
      return 1L;
    };
    // The hooks and the clock are in place before Startup, so that nothing the manager does while
    // starting can go past them.
    setViewUpCalls(view);
    s_now = 10.0f;
    s_played.clear();
    PingManager::setClock([] { return s_now; });
    PingManager::install();
    ASSERT_TRUE(PingManager::Startup());
    pings = PingManager::Instance();
    ASSERT_NE(pings, nullptr);
  }
  void TearDown() override {
    // The manager goes before its clock and view hooks are taken away, so it cannot call one that
    // is no longer there.
    PingManager::Shutdown();
    PingManager::setClock(nullptr);
    setViewUpCalls(ViewUpCalls{});
    FilePath::RemoveAllAliases();
    SobSaveGame::TearDown();
  }

  // The image of a save holding the pings module and the objects it lists.
  static std::vector<uint8_t> SaveImage(SaveType type) {
    SaveGameData out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    out.beginSaving(type);
    // The id map comes first, then the module, then the objects; the loads below read them back in
    // the same order. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(out.createIDMap(type)) << out.failure();
    EXPECT_TRUE(PingManager::SaveModule(&out, type));
    EXPECT_TRUE(out.saveObjectDatabase(type)) << out.failure();
    out.endSaving();
    return out.stream()->bytes();
  }

  vr2test::TempDir dir;
  PingManager* pings = nullptr;
};

TEST_F(PingsTest, TheTemplatesAndRateComeFromTheFileAndNamesIgnoreCase) {
  EXPECT_EQ(pings->templates().size(), 4u);
  // A rate of 4 updates per second gives a period of 1 / 4 = 0.25 seconds.
  EXPECT_FLOAT_EQ(pings->updatePeriod(), 0.25f);
  const ATITemplatePing* steady = pings->findTemplate("STEADY");
  ASSERT_NE(steady, nullptr);
  EXPECT_EQ(steady->maxGrowSize, 100.0f);
  // Neither this priority nor the width below is in the file: both are the template's defaults.
  EXPECT_EQ(steady->metaSelPriority, 10.0f);
  EXPECT_EQ(steady->maxWidth, FLT_MAX);
  EXPECT_EQ(pings->findTemplate("pulse")->pingSfxPatch, 1);
  // A script naming a template that does not exist gets no ping and a message; nothing ends.
  vr2test::ReportCapture report;
  EXPECT_EQ(pings->findTemplate("nosuch"), nullptr);
  EXPECT_EQ(pings->addSelectionPing(L"x", "nosuch", Selection()), 0u);
  EXPECT_TRUE(report.contains("Can't find ping template 'nosuch'"));
  // A refused ping uses up no id, so the first real one would still get 1.
  EXPECT_EQ(pings->lastID(), 0u);
}

TEST_F(PingsTest, AnOwnerPingWithoutALifespanGoesOnlyWithItsObject) {
  auto ship = std::make_unique<vr2test::TestSob>(SobType::Ship, vector3(1.0f, 2.0f, 3.0f));
  const uint32_t steady = pings->addOwnerPing(L"here", "steady", ship.get());
  const uint32_t brief = pings->addOwnerPing(L"soon", "brief", ship.get());
  EXPECT_EQ(pings->addOwnerPing(L"none", "steady", nullptr), 0u);
  ASSERT_EQ(pings->pings().size(), 2u);
  // A lifespan of 0 is stored as the largest float instead of as the current time, which would
  // expire at once. "brief" gets 10 + 3 = 13.
  EXPECT_EQ(pings->pings().at(steady)->expireTime(), FLT_MAX);
  EXPECT_EQ(pings->pings().at(brief)->expireTime(), 13.0f);
  EXPECT_EQ(pings->pings().at(steady)->radius(), 50.0f);
  s_now = 13.5f;
  // Expiry follows the clock, not this argument: the clock has moved on 3.5 seconds while only
  // 0.25 is passed.
  pings->taskFunction(0.25f);
  EXPECT_EQ(pings->pings().count(brief), 0u) << "past its lifespan";
  s_now = 1.0e6f;
  pings->taskFunction(0.25f);
  ASSERT_EQ(pings->pings().count(steady), 1u) << "no lifespan: never expires";
  // The ping outlives its object until the next update, which has to notice the loss without
  // touching the deleted ship.
  ship.reset();
  pings->taskFunction(0.25f);
  EXPECT_TRUE(pings->pings().empty()) << "its object is gone";
}

TEST_F(PingsTest, IdsCountOnAcrossRemovalsAndTheOperationsAnswerForMissingIds) {
  const uint32_t a = pings->addSelectionPing(L"a", "steady", Selection());
  const uint32_t b = pings->addSelectionPing(L"b", "steady", Selection());
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_TRUE(pings->removePing(a));
  EXPECT_FALSE(pings->removePing(a));
  // Id 1 is free again but is not given out a second time; a script still holding it must not
  // reach another ping.
  EXPECT_EQ(pings->addSelectionPing(L"c", "steady", Selection()), 3u);
  struct Case {
    const char* what;
    bool answer;
    bool (*call)(PingManager&, uint32_t);
  };
  // The rows sit on the edges of what is accepted: description lines end at 3, and 0 is the
  // parameter index that works.
  const Case cases[] = {
      {"description line 3", true, [](PingManager& m, uint32_t id) { return m.setPingDescription(id, 3, L"d"); }},
      {"description line 4", false, [](PingManager& m, uint32_t id) { return m.setPingDescription(id, 4, L"d"); }},
      {"description line -1", false, [](PingManager& m, uint32_t id) { return m.setPingDescription(id, -1, L"d"); }},
      {"parameter 0", true, [](PingManager& m, uint32_t id) { return m.setPingParameter(id, 0, 2.0f); }},
      {"parameter 1", false, [](PingManager& m, uint32_t id) { return m.setPingParameter(id, 1, 2.0f); }},
      {"label", true, [](PingManager& m, uint32_t id) { return m.setPingLabel(id, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The accepted rows leave their values in ping b, and the checks after the loop read them
    // back.
    EXPECT_EQ(c.call(*pings, b), c.answer);
    EXPECT_FALSE(c.call(*pings, a)) << "a removed id";
    EXPECT_FALSE(c.call(*pings, 99)) << "an id never given";
  }
  EXPECT_EQ(pings->pings().at(b)->description(3), L"d");
  EXPECT_EQ(pings->pings().at(b)->parameter(), 2.0f);
  EXPECT_TRUE(pings->pings().at(b)->labelShown());
}

TEST_F(PingsTest, APulseGrowsOneSecondPausesOneAndSoundsOncePerPulseInTheSensorsView) {
  const ATITemplatePing& pulse = *pings->findTemplate("pulse");
  struct Case {
    float age, size;
  };
  // While growing, the size is (10 + 90 * age) / 100: 0.55 at half a second and 0.991 at 0.99.
  // From 1 to 2 seconds it pauses at 0. The whole pulse takes 2 seconds, so age 2.5 counts as 0.5
  // and gives 0.55 again.
  const Case cases[] = {{0.0f, 0.1f}, {0.5f, 0.55f}, {0.99f, 0.991f}, {1.0f, 0.0f}, {1.5f, 0.0f}, {2.5f, 0.55f}};
  for (const Case& c : cases) EXPECT_NEAR(pingPulseSize(pulse, 100.0f, c.age), c.size, 1e-4f) << c.age;
  // No times and no reach give no pulse rather than a division by zero.
  const ATITemplatePing& still = *pings->findTemplate("still");
  EXPECT_EQ(pingPulseSize(still, 100.0f, 0.5f), 0.0f);
  EXPECT_EQ(pingPulseSize(pulse, 0.0f, 0.5f), 0.0f);

  auto ship = std::make_unique<vr2test::TestSob>();
  const uint32_t id = pings->addOwnerPing(L"p", "pulse", ship.get());
  PingBase* ping = pings->pings().at(id);
  int sounds = 0;
  for (int frame = 0; frame < 40; ++frame) {  // four seconds: two pulses
    s_now = 10.0f + 0.1f * frame;
    // render answers true on the frame that starts a sound. The ages run from 0 to 3.9 seconds and
    // pulses begin at 0 and 2, so two of the forty frames sound.
    sounds += ping->render(nullptr, s_now, 1.0f, PVF_SensorsManager) ? 1 : 0;
  }
  EXPECT_EQ(sounds, 2);
  EXPECT_EQ(s_played, std::vector<int>({1, 1}));
  for (int frame = 40; frame < 80; ++frame)
    EXPECT_FALSE(ping->render(nullptr, 10.0f + 0.1f * frame, 0.0f, PVF_MainGameView)) << "the main view is silent";
  // A battle going well plays its own sound.
  pings->setPingParameter(id, 0, 6.0f);
  s_played.clear();
  for (int frame = 80; frame < 100; ++frame) ping->render(nullptr, 10.0f + 0.1f * frame, 1.0f, PVF_SensorsManager);
  EXPECT_EQ(s_played, std::vector<int>({2}));
}

TEST_F(PingsTest, ASaveAndRestoreKeepsThePingsAndADeterministicSaveWritesNone) {
  auto ship = std::make_unique<vr2test::TestSob>(SobType::Ship, vector3(5.0f, 0.0f, 0.0f));
  Selection selection;
  selection.push_back(ship.get());
  pings->addSelectionPing(L"gone", "steady", Selection());
  const uint32_t owner = pings->addOwnerPing(L"owner", "steady", ship.get());
  const uint32_t group = pings->addSelectionPing(L"group", "brief", selection);
  // The first ping made has id 1. Removing it leaves 2 and 3, so the restored count of 2 differs
  // from the last id of 3.
  pings->removePing(1);
  pings->setPingDescription(owner, 2, L"second line");
  pings->setPingLabel(group, true);

  const std::vector<uint8_t> deterministic = SaveImage(ST_Deterministic);
  // The image is binary but holds its key and chunk names as plain characters, so a search of the
  // bytes finds any ping that was written.
  const std::string text(deterministic.begin(), deterministic.end());
  EXPECT_EQ(text.find("Ping"), std::string::npos);

  const std::vector<uint8_t> image = SaveImage(ST_Normal);
  const uint32_t shipID = ship->getSobID().getID();
  // With the old manager gone, whatever is found below can only have come from the image.
  PingManager::Shutdown();
  SaveGameData in(image, SSWM_Binary, "pings.sav");
  ASSERT_TRUE(in.restoreIDMap()) << in.failure();
  ASSERT_TRUE(PingManager::RestoreModule(&in)) << in.failure();
  ASSERT_TRUE(in.loadObjectDatabase()) << in.failure();
  SaveGameData::saveablesPostRestore();
  // Accepts the objects the load has made; after a failed load deleteMadeByFailedLoad is called
  // instead.
  SaveObject::keepMadeByLoad();
  // RestoreModule has made the manager itself: Startup was not called again.
  pings = PingManager::Instance();
  ASSERT_NE(pings, nullptr);
  EXPECT_EQ(pings->lastID(), 3u);
  ASSERT_EQ(pings->pings().size(), 2u);
  const PingBase& o = *pings->pings().at(owner);
  EXPECT_EQ(o.getType(), PingBase::Owner);
  EXPECT_EQ(o.label(), L"owner");
  EXPECT_EQ(o.description(2), L"second line");
  // The same pointer as the new manager's own template, so the ping was tied to the table loaded
  // now.
  EXPECT_EQ(o.pingTemplate(), pings->findTemplate("steady"));
  EXPECT_EQ(static_cast<const PingOwner&>(o).m_sobID.getID(), shipID);
  const PingBase& g = *pings->pings().at(group);
  EXPECT_EQ(g.getType(), PingBase::SelectionPing);
  EXPECT_TRUE(g.labelShown());
  EXPECT_EQ(g.expireTime(), 13.0f);
  // The counter continues from the saved 3, so new ids cannot collide with restored ones.
  EXPECT_EQ(pings->addSelectionPing(L"next", "steady", Selection()), 4u);
}

TEST_F(PingsTest, ASavedPingWhoseTemplateIsGoneIsDroppedAndTheLoadGoesOn) {
  auto ship = std::make_unique<vr2test::TestSob>();
  const uint32_t kept = pings->addOwnerPing(L"kept", "steady", ship.get());
  pings->addOwnerPing(L"lost", "brief", ship.get());
  const std::vector<uint8_t> image = SaveImage(ST_Normal);
  PingManager::Shutdown();
  // The game's templates lose "brief".
  std::ofstream(dir.path() / "UI" / "Pings" / "Pings.lua") << "templates = { steady = { maxGrowSize = 1 } }\n";
  vr2test::ReportCapture report;
  SaveGameData in(image, SSWM_Binary, "pings.sav");
  ASSERT_TRUE(in.restoreIDMap()) << in.failure();
  ASSERT_TRUE(PingManager::RestoreModule(&in)) << in.failure();
  ASSERT_TRUE(in.loadObjectDatabase()) << in.failure();
  SaveObject::keepMadeByLoad();
  EXPECT_TRUE(report.contains("Can't find ping template 'brief'"));
  pings = PingManager::Instance();
  // The load itself succeeds although a template is missing; the ping without one has to be gone
  // by the end of this update at the latest.
  pings->taskFunction(0.5f);
  ASSERT_EQ(pings->pings().size(), 1u);
  EXPECT_EQ(pings->pings().count(kept), 1u);
}

TEST_F(PingsTest, AnImageListingAPingTwiceFailsItsLoadAndNothingStays) {
  auto ship = std::make_unique<vr2test::TestSob>();
  ASSERT_EQ(pings->addOwnerPing(L"first", "steady", ship.get()), 1u);
  ASSERT_EQ(pings->addOwnerPing(L"second", "steady", ship.get()), 2u);
  const std::vector<uint8_t> good = SaveImage(ST_Normal);
  // Counts the ship and both pings. The ship stays alive through the test, so a complete clean-up
  // ends at this number less two.
  const size_t listed = SaveObject::s_listSize();
  PingManager::Shutdown();
  // The list: its count, then each ping's id and reference (four bytes each).
  const std::string key = "m_pings:";
  const auto keyAt = std::search(good.begin(), good.end(), key.begin(), key.end());
  ASSERT_NE(keyAt, good.end());
  // Skips the key and the four bytes of the count, to the id of the first entry. Each entry takes
  // eight bytes, so the second begins at first + 8.
  const size_t first = static_cast<size_t>(keyAt - good.begin()) + key.size() + 4;
  // Guards the offsets before anything is patched: ids are stored with the highest byte first, so
  // 1 and 2 show in the last byte of each, at 3 and 8 + 3.
  ASSERT_EQ(good[first + 3], 1u);
  ASSERT_EQ(good[first + 11], 2u);
  struct Case {
    const char* what;
    size_t from;  // the bytes of the first entry copied over the second's
    size_t length;
    const char* message;
  };
  for (const Case& c : {Case{"one id twice", 0, 4, "the ping id 1 is listed twice"},
                        Case{"one ping under two ids", 4, 4, "one ping is listed as 1 and 2"}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> image = good;
    // From 0, the first id overwrites the second, giving 1 and 1. From 4, the first reference
    // does, so ids 1 and 2 both point to one ping.
    std::copy_n(good.begin() + static_cast<std::ptrdiff_t>(first + c.from), c.length,
                image.begin() + static_cast<std::ptrdiff_t>(first + 8 + c.from));
    vr2test::ReportCapture report;
    SaveGameData in(image, SSWM_Binary, "pings.sav");
    ASSERT_TRUE(in.restoreIDMap()) << in.failure();
    EXPECT_FALSE(PingManager::RestoreModule(&in));
    EXPECT_TRUE(report.contains(c.message)) << in.failure();
    EXPECT_EQ(in.failurePlace(), "the chunk PingManager, key m_pings");
    // The manager deletes what it took, the failed load the rest: each ping once.
    PingManager::Shutdown();
    // The queue is emptied before the objects are deleted, so no later post-restore pass can reach
    // one of them.
    SaveGameData::clearPostRestoreQueue();
    SaveObject::deleteMadeByFailedLoad();
    // More would mean a leaked ping; the pings' two places must be free, and the ship still
    // listed.
    EXPECT_EQ(SaveObject::s_listSize(), listed - 2);
  }
  // The manager was shut down in the loop, so it is started again to end the test in the state
  // SetUp made, and to show that a failed load does not prevent a start.
  ASSERT_TRUE(PingManager::Startup());
  pings = PingManager::Instance();
}

}  // namespace
