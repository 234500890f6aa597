/*
 * Runs saving, loading and game start over the real module list, with the other systems replaced
 * by fakes. During a save the fakes write small named chunks and note the order; during a load the
 * restore fakes expect those chunks back in the same order, so a misplaced module makes the load
 * fail. Calls and chunks are kept in static lists that a load uses up, so a test that loads a
 * second time has to refill them. Other tests check the file header, the cases in which a save or
 * load is refused, and how a failed start is rolled back.
 */
#include "app/savegame/gameio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/gamemodules.h"
#include "app/gamesettings.h"
#include "app/playerprofileman.h"
#include "core/crc.h"
#include "core/debug.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "support/current_profile.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// Every save and restore function of the module list that lives in another system becomes a
// fake that writes (and reads back) a chunk of its own and records the call.
class GameSave : public ::testing::Test {
 protected:
  void SetUp() override {
    // Save paths such as player:game.sav land in the temporary directory through this alias.
    ASSERT_TRUE(FilePath::AddAlias("player", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
    GameIO::startup();
    // The callback reads m_free at each query, so a test can set the free space at any time.
    // TearDown removes it again because it holds a pointer to this fixture.
    GameIO::SetFreeSpaceQuery([this](const char*) { return m_free; });
    uint8_t digest[16] = {7};
    GameSettings::Restart(MD5Hash(digest));
    // Each test gets a new fixture object but shares the static lists, so they are emptied here.
    s_calls.clear();
    s_chunks.clear();
    int chunk = 0;
    for (AppSystemBase* entry : AppSystemList()) {
      const std::string name = entry->name();
      const std::string token = "Chunk" + std::to_string(chunk++);
      // Entries are picked by function signature, so a new module with the same signature gets a
      // fake without any change here. The two GameObj functions are left out because they are
      // installed by hand below.
      if (entry->signature() == typeid(bool(SaveGameData*, SaveType)) && name != "GameObj::Save" && name != "Selection::save") {
        // Name and token are captured by value, as the callbacks run long after this loop step has
        // ended.
        AppSystemInstall<bool(SaveGameData*, SaveType)>(AppCallName{entry->name()}, [name, token](SaveGameData* d, SaveType t) {
          s_calls.push_back("save " + name);
          // Row 8's statics are read back by row 3, before the chunks of the other rows.
          if (name != "Selection::saveStatics") s_chunks.push_back(token);
          return d->saveChunks(token.c_str(), nullptr, nullptr, 0, t);
        });
      } else if (entry->signature() == typeid(bool(SaveGameData*)) && name != "GameObj::LoadGame" &&
                 name != "Selection::restore") {
        AppSystemInstall<bool(SaveGameData*)>(AppCallName{entry->name()}, [name](SaveGameData* d) {
          s_calls.push_back("restore " + name);
          // A restore only runs during a load.
          if (GameIO::i()->loadGameIsLoadingInGame()) s_calls.push_back("in game");
          if (name == "Selection::restoreStatics" || name == "GameInit::initRestoreLevel") return true;
          // With no chunk left the restore reports failure, so more restores than saves make the
          // load fail.
          if (s_chunks.empty()) return false;
          const std::string chunk = s_chunks.front();
          s_chunks.erase(s_chunks.begin());
          return d->readChunks(chunk.c_str(), nullptr, nullptr, 0);
        });
      }
    }
    // Writes its own chunk and then lets GameObjInit walk the module rows, which reach the fakes
    // above. GameObjInit returns an error text or null, and this is turned into the bool that the
    // caller expects.
    AppCall::GameObjSave.install([](SaveGameData* d, SaveType t) {
      d->saveChunks("GameObj", nullptr, nullptr, 0, t);
      const char* error = GameObjInit::Save(d, t);
      if (error != nullptr) dbTracef("%s", error);
      return error == nullptr;
    });
    AppCall::GameObjLoadGame.install([](SaveGameData* d) {
      if (!d->readChunks("GameObj", nullptr, nullptr, 0)) return false;
      const char* error = GameObjInit::Restore(d);
      if (error != nullptr) dbTracef("%s", error);
      return error == nullptr;
    });
    m_profile.emplace();
  }
  void TearDown() override {
    // The module rows are shut down before the fakes are uninstalled, because their shutdown
    // functions call into installed systems.
    m_profile.reset();
    GameObjInit::Shutdown();
    GameIO::SetFreeSpaceQuery(nullptr);
    GameIO::shutdown();
    GameSettings::Shutdown();
    AppSystemUninstallAll();
    FilePath::RemoveAllAliases();
  }
  std::vector<std::string> saves() const {
    std::vector<std::string> out;
    for (const std::string& c : s_calls) {
      // rfind with position 0 matches only at the start of the string. Entries of the other kind
      // and the "in game" marks are skipped.
      if (c.rfind("save ", 0) == 0) out.push_back(c.substr(5));
    }
    return out;
  }
  std::vector<std::string> restores() const {
    std::vector<std::string> out;
    for (const std::string& c : s_calls) {
      if (c.rfind("restore ", 0) == 0) out.push_back(c.substr(8));
    }
    return out;
  }
  std::vector<uint8_t> stored(const char* name) const {
    // Reading through SaveStream undoes the compression, so the tests see the plain content and
    // can write altered copies of it.
    return SaveStream(("player:" + std::string(name)).c_str(), SM_Read, SST_ReadFile, SSWM_Binary).bytes();
  }

  vr2test::TempDir m_dir;
  std::optional<vr2test::CurrentProfile> m_profile;
  int64_t m_free = int64_t{1} << 40;
  static std::vector<std::string> s_calls;
  static std::vector<std::string> s_chunks;  // the chunks saved, in order
};
std::vector<std::string> GameSave::s_calls;
std::vector<std::string> GameSave::s_chunks;

TEST_F(GameSave, RowsWithSaveFunctions) {
  std::vector<int> rows;
  for (int i = 0; i < GAME_MODULE_COUNT; ++i) {
    // Rows are counted from 1 while the array starts at 0, so row 14 is initGameModuleList[13].
    if (initGameModuleList[i].save != nullptr) rows.push_back(i + 1);
  }
  EXPECT_EQ(rows, (std::vector<int>{4, 7, 8, 13, 14, 15, 16, 17, 18, 21, 24, 26, 27, 29, 30, 32, 44, 47, 53, 60}));
  EXPECT_EQ(initGameModuleList[GAME_MODULE_COUNT].name, nullptr);
  EXPECT_STREQ(initGameModuleList[13].name, "IDMap");
  EXPECT_STREQ(initGameModuleList[28].name, "SaveDatabase");
}

TEST_F(GameSave, SavesAndLoadsEveryModuleInRowOrder) {
  GameSettings::Instance()->setGameRubric(3);
  ASSERT_EQ(GameIO::i()->saveGame("player:game.sav", ST_Normal), 0);
  const std::vector<uint8_t> bytes = stored("game.sav");
  const std::string head = "[HEADER_Token]:";
  // The layout is a 15-byte token, three 4-byte numbers (finished mark, save type, CRC), 4 fixed
  // bytes and then the first chunk name of 13 characters. The length check has to pass before any
  // of these are read.
  ASSERT_GT(bytes.size(), head.size() + 12 + 4 + 13);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + head.size()), head);
  ByteReader header(bytes.data() + head.size(), 16);
  EXPECT_EQ(header.U32BE(), 1u);
  EXPECT_EQ(header.U32BE(), uint32_t(ST_Normal));
  const uint32_t crc = header.U32BE();
  EXPECT_EQ(header.U32BE(), 0x00000A0Du);
  EXPECT_EQ(std::string(bytes.begin() + head.size() + 16, bytes.begin() + head.size() + 29), "GameSettings:");
  std::vector<uint8_t> zeroed = bytes;
  // The CRC covers the whole file, but with the 12 header bytes 15 to 26 taken as zero, since the
  // CRC can't include itself.
  std::fill(zeroed.begin() + head.size(), zeroed.begin() + head.size() + 12, 0);
  CRC check;
  check.AddValues(zeroed.data(), zeroed.size());
  EXPECT_EQ(crc, check.GetCRC());
  const std::vector<std::string> saved = saves();
  ASSERT_EQ(saved.size(), 18u);
  EXPECT_EQ(saved.front(), "muiSavePrepare");
  EXPECT_EQ(saved.back(), "GameInit::SaveMoxiScript");
  EXPECT_FALSE(GameIO::i()->isSaving());

  GameObjInit::Shutdown();
  // The load takes entries off s_chunks one by one, so a copy is kept for the second load below.
  const std::vector<std::string> chunks = s_chunks;
  s_calls.clear();
  AppCall::UniverseExists.install([] { return true; });
  ASSERT_EQ(GameIO::i()->loadGame("player:game.sav"), 0);
  EXPECT_FALSE(GameIO::i()->loadGameIsLoadingInGame());
  // The rubric was set to 3 before saving, so a load does not simply bring the saved value back.
  EXPECT_EQ(GameSettings::Instance()->getGameRubric(), 2);
  const std::vector<std::string> restored = restores();
  // Row 3 restores what row 8 saved; row 41 restores the level; the rest mirror the saves.
  ASSERT_GE(restored.size(), 18u);
  EXPECT_EQ(restored.front(), "Selection::restoreStatics");
  EXPECT_EQ(restored.back(), "GameInit::RestoreMoxiScript");
  EXPECT_NE(std::find(s_calls.begin(), s_calls.end(), "in game"), s_calls.end());

  // A plain, uncompressed file loads the same.
  m_dir.write("plain.sav", std::string(bytes.begin(), bytes.end()));
  GameObjInit::Shutdown();
  s_chunks = chunks;
  EXPECT_EQ(GameIO::i()->loadGame("player:plain.sav"), 0);
}

TEST_F(GameSave, RefusedSaves) {
  EXPECT_EQ(GameIO::i()->saveGame("nowhere:game.sav", ST_Normal), 1);
  m_free = GameIO::MIN_FREE_BYTES - 1;
  // The limit is inclusive: one byte below it the save is refused and no file appears, and at
  // exactly the limit it goes through.
  EXPECT_EQ(GameIO::i()->saveGame("player:game.sav", ST_Normal), 1);
  EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "game.sav"));
  m_free = GameIO::MIN_FREE_BYTES;
  EXPECT_EQ(GameIO::i()->saveGame("player:game.sav", ST_Normal), 0);

  // A failing module keeps the old file.
  m_dir.write("old.sav", "old");
  AppSystemInstall<bool(SaveGameData*, SaveType)>(CallName::Universe_Save, [](SaveGameData*, SaveType) { return false; });
  vr2test::ReportCapture reports;
  EXPECT_EQ(GameIO::i()->saveGame("player:old.sav", ST_Normal), 1);
  EXPECT_TRUE(reports.contains("Problem Saving the game (module: Universe)"));
  EXPECT_EQ(m_dir.read("old.sav"), "old");
  // Only game.sav and old.sav may remain.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 2) << "no temporary file left";
}

TEST_F(GameSave, RefusedLoads) {
  ASSERT_EQ(GameIO::i()->saveGame("player:game.sav", ST_Normal), 0);
  const std::vector<std::string> saved = s_chunks;
  const std::vector<uint8_t> bytes = stored("game.sav");
  auto writePlain = [&](const char* name, std::vector<uint8_t> b) { m_dir.write(name, std::string(b.begin(), b.end())); };
  std::vector<uint8_t> unfinished = bytes;
  // Bytes 15 to 18 hold the finished mark, high byte first, so clearing byte 18 turns the 1 into
  // 0.
  unfinished[15 + 3] = 0;
  writePlain("unfinished.sav", unfinished);
  std::vector<uint8_t> damaged = bytes;
  // One flipped bit near the end leaves the header intact, so only the CRC check can notice it.
  damaged[damaged.size() - 5] ^= 0x40;
  writePlain("damaged.sav", damaged);
  m_dir.write("empty.sav", "");
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"player:unfinished.sav", "was never finished"},
      {"player:damaged.sav", "is damaged: its CRC is"},
      {"player:empty.sav", "Couldn't find the header!"},
      {"player:none.sav", "Couldn't find the header!"},
  };
  for (const Case& c : cases) {
    GameObjInit::Shutdown();
    vr2test::ReportCapture reports;
    EXPECT_EQ(GameIO::i()->loadGame(c.file), 1) << c.file;
    EXPECT_TRUE(reports.contains(c.message)) << c.file;
    EXPECT_FALSE(GameIO::i()->loadGameIsLoadingInGame());
  }
  // A restore that fails shuts the started rows down again.
  GameObjInit::Shutdown();
  // The chunk list is filled again so that the rows before Universe restore normally and the
  // failure comes from Universe alone.
  s_chunks = saved;
  AppSystemInstall<bool(SaveGameData*)>(CallName::Universe_Restore, [](SaveGameData*) { return false; });
  EXPECT_EQ(GameIO::i()->loadGame("player:game.sav"), 1);
  // A count of 0 means that no row is still regarded as started.
  EXPECT_EQ(initGameModule.count, 0);
}

TEST_F(GameSave, GameStartNeedsAProfileAndFeedsTheLobby) {
  std::vector<int> progress;
  int thinks = 0;
  AppSystemInstall<void(int, int, const wchar_t*)>(CallName::LoadingScreenRenderer_UpdateCallback,
                                                   [&](int index, int, const wchar_t*) { progress.push_back(index); });
  AppSystemInstall<bool()>(CallName::AppObj_HasLobby, [] { return true; });
  AppSystemInstall<void()>(CallName::Lobby_Think, [&] { ++thinks; });
  std::vector<std::string> downs;
  // These two hooks stand for the shutdown of rows 1 and 58 and record when each one happens.
  AppSystemInstall<bool()>(CallName::GameInit_stopSyncChecking, [&] { return downs.push_back("row 1"), true; });
  AppSystemInstall<bool()>(CallName::VidedududFrontEnd_ShutdownInGameFrontend, [&] { return downs.push_back("row 58"), true; });
  m_profile.reset();
  const char* error = GameObjInit::Initialize();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(std::string(error).rfind("Error starting up ApplyProfileGameOptions. ", 0), 0u) << error;
  // Start fails at the 59th step, after 59 progress calls. Shutdown then runs backwards from row
  // 58, the last one that started, down to row 1.
  EXPECT_EQ(downs, (std::vector<std::string>{"row 58", "row 1"}));
  EXPECT_EQ(initGameModule.count, 0);
  EXPECT_EQ(progress.size(), 59u);
  EXPECT_EQ(thinks, 59);

  m_profile.emplace();
  progress.clear();
  EXPECT_EQ(GameObjInit::Initialize(), nullptr);
  EXPECT_EQ(progress.size(), 64u);
  EXPECT_EQ(initGameModule.count, 64);
  // The fakes above see this test's locals.
  GameObjInit::Shutdown();
  // TearDown calls GameObjInit::Shutdown once more after this body has returned, so the hooks must
  // be gone by then.
  AppSystemUninstallAll();
}

}  // namespace
