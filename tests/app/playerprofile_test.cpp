/*
 * Exercises player profiles against a directory tree built for each test: how the profile manager
 * lists, creates, opens and deletes profile folders, what a profile writes to its Lua file and
 * reads back, and how game options and key bindings travel between Lua tables, option structs and
 * the game. The fixture writes a small default profile and maps the "data" alias to it, because
 * new profiles are copied from there. Tests of what reached the disk shut the manager down and
 * start it again, so no answer comes from memory. The options tests mostly bypass the manager and
 * hand Lua text straight to the options object.
 */
#include "app/playerprofile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/keybinding.h"
#include "app/playerprofileman.h"
#include "app/profilegameoptions.h"
#include "app_fixture.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "lua/luaconfig.h"
#include "support/file_size_limit.h"
#include "support/report_capture.h"

namespace {

namespace fs = std::filesystem;
using vr2test::ReportCapture;

// Several tests compare against these values, such as emblem "star", CPU player 2 and shadows = 3,
// so changing one means changing them too. The string "skip" between the two swatches is
// deliberate: it takes up position 2, so { 40, 50, 60 } has to stay at position 3 instead of
// moving up.
constexpr const char* kDefaultProfile = R"(version = 3
PlayerSetup = { emblem = "star", teamcolour = { 1, 2, 3 }, stripecolour = { 4, 5, 6 }, record = 1,
                colorswatches = { { 10, 20, 30 }, "skip", { 40, 50, 60 } } }
CPUSettings = { [2] = { emblem = "cpu", teamcolour = { 7, 8, 9 }, stripecolour = { 9, 8, 7 } } }
Options = {
  AudioOptions = { sfxVolume = 0.5, speechVolume = 0.5, musicVolume = 0.5, uiVolume = 0.5, sfxChannels = 16,
                   soundQuality = 1, enableBattleChatter = 1, enableSelectionSpeech = 0, voiceFrequency = 1 },
  VideoOptions = { screenResolutionW = 800, screenResolutionH = 600, textureQuality = 1, anisotropicFiltering = 0,
                   minLOD = 0, maxLOD = 2, enableVsync = 1 },
  GameplayOptions = { enableNLIPS = 1, enablePan = 1, enableMilitary = 0, enableRightClickMenu = 1,
                      orderFeedbackDelay = 0.5, mouseSensitivity = 1 },
  ControlsOptions = {},
  FXOptions = { shadows = 3, distanceFog = 1, damageFX = 1, weaponFX = 1, hyperspaceQuality = 0, lightLOD = 2,
                goblins = 0, autoLOD = 1 },
}
)";

class ProfileTest : public vr2test::AppFixture {
 protected:
  void SetUp() override {
    // A value inherited from the shell would differ between machines, so the variable is cleared
    // before the base fixture starts.
    unsetenv("VR2_Root");
    AppFixture::SetUp();
    writeDefaults(kDefaultProfile);
    m_dir.write("data/DefProfile/Stats/readme.txt", "stats");
    // With this alias a path such as data:DefProfile/playercfg.lua resolves to the files written
    // just above.
    FilePath::AddAlias("data", "hd", 0, std::shared_ptr<FilePathHD>(FilePathHD::Create((m_dir.path() / "data").c_str(), SM_Read)));
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the manager goes first, while the aliases and the base fixture
    // still exist.
    PlayerProfileMan::Shutdown();
    FilePath::RemoveAllAliases();
    AppFixture::TearDown();
  }
  void writeDefaults(const std::string& text) { m_dir.write("data/DefProfile/playercfg.lua", text); }
  fs::path profiles() const { return m_dir.path() / "bin" / "Profiles"; }
  // A profile folder made by hand, with name.dat of name.
  void makeProfileFolder(const std::string& folder, const wchar_t* name) {
    fs::create_directories(profiles() / folder);
    // The slash is appended because the function is given a folder prefix. ASSERT_TRUE leaves only
    // this helper when it fails; the calling test runs on with the failure recorded.
    ASSERT_TRUE(PlayerNameWrite(name, (profiles() / folder).string().append("/").c_str()));
  }
  PlayerProfileMan& manager() {
    // Folders a test wants listed must be on disk before this call, since the tests expect the
    // count to be right immediately afterwards.
    PlayerProfileMan::Initialize();
    return *PlayerProfileMan::Instance();
  }
  // The current profile of a new profile named name.
  PlayerProfile& openNew(const wchar_t* name) {
    PlayerProfileMan& man = manager();
    // EXPECT is used because the ASSERT macros work only in functions returning void. The
    // reference comes from the manager, so tests don't use it beyond PlayerProfileMan::Shutdown.
    EXPECT_TRUE(man.ProfileCreate(name));
    EXPECT_TRUE(man.SetCurrentProfile(name));
    return *man.GetCurrentProfile();
  }
  std::string profileFile(const std::string& folder, const std::string& file) {
    for (const auto& entry : fs::directory_iterator(profiles() / folder)) {
      // Copying the default profile can change the case of file names, for example to
      // PLAYERCFG.LUA, so the comparison ignores case. A missing file gives the same "" as an
      // empty one, while a missing folder makes the iterator throw.
      if (strcasecmp(entry.path().filename().c_str(), file.c_str()) == 0) {
        std::ifstream in(entry.path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      }
    }
    return "";
  }
};

TEST_F(ProfileTest, AnEmptyFolderHasNoProfiles) {
  PlayerProfileMan& man = manager();
  EXPECT_EQ(man.ProfileGetCount(), 0u);
  // With no profile current there is no folder name to return, so the save yields null instead of
  // an empty string.
  EXPECT_EQ(man.ProfileSave(), nullptr);
  EXPECT_EQ(man.GetCurrentProfile(), nullptr);
  EXPECT_EQ(man.ProfileGetAt(0), L"");
  EXPECT_TRUE(fs::is_directory(profiles()));
}

TEST_F(ProfileTest, OnlyFoldersWithAMarkedNameFileAreListedAndNumbersFollowTheHighest) {
  makeProfileFolder("Profile1", L"Ann");
  makeProfileFolder("Profile7", L"Bob");
  fs::create_directories(profiles() / "Profile9");
  // The marker bytes here are FE FF, the reverse of the FF FE that a name file starts with, so
  // this folder is not listed. The explicit length 6 is needed because the text contains zero
  // bytes.
  m_dir.write("bin/Profiles/Profile12/name.dat", std::string("\xFE\xFF\0\0\0A", 6));
  // This name file is well formed, but the folder is not called Profile plus a number, so it is
  // left out as well.
  m_dir.write("bin/Profiles/Other/name.dat", std::string("\xFF\xFE\0\0\0A", 6));
  PlayerProfileMan& man = manager();
  ASSERT_EQ(man.ProfileGetCount(), 2u);
  EXPECT_TRUE(man.ProfileExists(L"ann"));
  EXPECT_FALSE(man.ProfileExists(L"Other"));
  ASSERT_TRUE(man.ProfileCreate(L"Cat"));
  // The highest listed number is 7, so the new folder is Profile8. The unlisted Profile9 and
  // Profile12 do not push the number up.
  EXPECT_EQ(man.Entries().back().folder, "Profile8");
  // Names are compared without regard to case, so BOB collides with the existing Bob and nothing
  // is created.
  EXPECT_FALSE(man.ProfileCreate(L"BOB"));
}

TEST_F(ProfileTest, TheFirstProfileIsOneAndHoldsItsNameAndTheDefaultFiles) {
  PlayerProfileMan& man = manager();
  ASSERT_TRUE(man.ProfileCreate(L"Al"));
  EXPECT_EQ(man.Entries().back().folder, "Profile1");
  // The file is the two marker bytes followed by four bytes per character, high byte first: 2 + 4
  // * 2 = 10 bytes for "Al".
  EXPECT_EQ(profileFile("Profile1", "name.dat"), std::string("\xFF\xFE\0\0\0A\0\0\0l", 10));
  // Creation copies the default file byte for byte; it is not parsed and written out again.
  EXPECT_EQ(profileFile("Profile1", "playercfg.lua"), kDefaultProfile);
  bool stats = false;
  for (const auto& entry : fs::directory_iterator(profiles() / "Profile1")) {
    if (strcasecmp(entry.path().filename().c_str(), "Stats") == 0) stats = fs::is_directory(entry.path());
  }
  EXPECT_TRUE(stats);
}

TEST_F(ProfileTest, AFullDiskLeavesNoHalfProfileAndTheNextStartMakesItWhole) {
  {
    // Room for the name file, not for the default profile's Lua file.
    const vr2test::FileSizeLimit full(64);
    ReportCapture reports;
    PlayerProfileMan& man = manager();
    EXPECT_FALSE(man.ProfileCreate(L"Al"));
    EXPECT_EQ(man.ProfileGetCount(), 0u);
    const auto failures = std::count_if(reports.lines().begin(), reports.lines().end(), [](const std::string& line) {
      return line.find("Cannot write the profile file") != std::string::npos;
    });
    // Exactly one report is expected, so the copy must not go on to report the same failure again.
    EXPECT_EQ(failures, 1);
    // The path shows that a profile is put together in a hidden folder, .Profile1.new, and not
    // under its final name. A failure therefore can't leave something that looks like a finished
    // Profile1.
    EXPECT_TRUE(reports.contains("/.Profile1.new/PLAYERCFG.LUA")) << testing::PrintToString(reports.lines());
    // The hidden work folder has to be removed too, not just kept out of the list.
    EXPECT_TRUE(fs::is_empty(profiles()));
    PlayerProfileMan::Shutdown();
  }
  PlayerProfileMan& man = manager();
  EXPECT_EQ(man.ProfileGetCount(), 0u);
  ASSERT_TRUE(man.ProfileCreate(L"Al"));
  // The failed attempt used up no number, so the retry gets Profile1 again.
  EXPECT_EQ(man.Entries().back().folder, "Profile1");
  EXPECT_EQ(profileFile("Profile1", "playercfg.lua"), kDefaultProfile);
  // The default tree's names come from its case-blind search.
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(profiles() / "Profile1")) {
    std::string name = fs::relative(entry.path(), profiles() / "Profile1").string();
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"name.dat", "playercfg.lua", "stats", "stats/readme.txt"}));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(profiles())) names.push_back(entry.path().filename());
  // Only the finished folder may be there; a leftover work folder would appear as a second name.
  EXPECT_EQ(names, std::vector<std::string>{"Profile1"});
}

TEST_F(ProfileTest, AHalfProfileLeftByAnEarlierFailureIsReplaced) {
  // A folder without its name file is no profile; a new one of its number replaces it.
  m_dir.write("bin/Profiles/Profile1/playercfg.lua", "half");
  m_dir.write("bin/Profiles/.Profile1.new/name.dat", "half");
  PlayerProfileMan& man = manager();
  ASSERT_EQ(man.ProfileGetCount(), 0u);
  ASSERT_TRUE(man.ProfileCreate(L"Al"));
  EXPECT_EQ(profileFile("Profile1", "playercfg.lua"), kDefaultProfile);
  // The stale work folder held a bogus name.dat, which must neither block the creation nor survive
  // it.
  EXPECT_FALSE(fs::exists(profiles() / ".Profile1.new"));
}

TEST_F(ProfileTest, LongNamesAreWrittenWholeAndListedCut) {
  const std::wstring name = L"ABCDEFGHIJKLMNOPQRST";
  ASSERT_TRUE(manager().ProfileCreate(name));
  // All 20 characters reach the disk: 2 marker bytes plus 4 * 20 gives 82 bytes. Shortening
  // happens only on reading and in memory.
  EXPECT_EQ(profileFile("Profile1", "name.dat").size(), 2u + 4u * 20u);
  PlayerProfileMan::Shutdown();
  PlayerProfileMan& man = manager();
  ASSERT_EQ(man.ProfileGetCount(), 1u);
  // Three lengths meet in this test. The list shows 16 characters, PlayerNameRead returns 17 from
  // the same file, and a PlayerProfile built from the full name keeps 16. Code that compares names
  // from different sources has to allow for this.
  EXPECT_EQ(man.ProfileGetAt(0), name.substr(0, 16));
  std::wstring read;
  ASSERT_TRUE(PlayerNameRead(read, (profiles() / "Profile1").string().append("/").c_str()));
  EXPECT_EQ(read, name.substr(0, 17));
  EXPECT_EQ(PlayerProfile(name.c_str()).GetPlayerName(), name.substr(0, 16));
}

TEST_F(ProfileTest, DeletingClosesTheCurrentProfileOnlyUnderItsExactName) {
  // Each round ends with a shutdown and an empty list, so both rounds create Profile1 afresh.
  for (const wchar_t* asked : {L"bob", L"Bob"}) {
    PlayerProfile& bob = openNew(L"Bob");
    (void)bob;
    PlayerProfileMan& man = *PlayerProfileMan::Instance();
    ASSERT_TRUE(man.ProfileDelete(asked));
    EXPECT_FALSE(fs::exists(profiles() / "Profile1"));
    EXPECT_EQ(man.ProfileGetCount(), 0u);
    // Deletion finds the folder without regard to case, but closes the open profile only on an
    // exact match. After asking for "bob" the folder is gone and the profile Bob is still open;
    // after "Bob" it is closed. The std::wstring makes the comparison one of text, not of
    // pointers.
    EXPECT_EQ(man.ProfileIsValid(), std::wstring(asked) != L"Bob") << asked;
    EXPECT_FALSE(man.ProfileDelete(asked));
    PlayerProfileMan::Shutdown();
  }
}

TEST_F(ProfileTest, RemovingAFolderRemovesLinksNotWhatTheyPointAt) {
  m_dir.write("outside/keep.txt", "keep");
  m_dir.write("victim/sub/file.txt", "x");
  // One link points to a directory and sits at the top, the other points to a file and sits one
  // level down, so both kinds are met during the recursion. Following the first would delete
  // keep.txt.
  fs::create_directory_symlink(m_dir.path() / "outside", m_dir.path() / "victim" / "link");
  fs::create_symlink(m_dir.path() / "outside" / "keep.txt", m_dir.path() / "victim" / "sub" / "filelink");
  EXPECT_TRUE(RemoveDirRecursive((m_dir.path() / "victim").string().append("/").c_str()));
  EXPECT_FALSE(fs::exists(m_dir.path() / "victim"));
  EXPECT_EQ(m_dir.read("outside/keep.txt"), "keep");
}

TEST_F(ProfileTest, LoadingAnUnknownFolderLeavesNoneCurrentAndAKnownOneOpens) {
  openNew(L"Ann");
  PlayerProfileMan& man = *PlayerProfileMan::Instance();
  // No such folder is listed. Ann was current until now, so the null below shows that a failed
  // load also closes the previous profile.
  man.ProfileLoad("Profile5");
  EXPECT_EQ(man.GetCurrentProfile(), nullptr);
  man.ProfileLoad("PROFILE1");
  ASSERT_NE(man.GetCurrentProfile(), nullptr);
  // The folder was asked for in capitals, yet the save returns the name as it is listed.
  EXPECT_STREQ(man.ProfileSave(), "Profile1");
  // A newly created profile has no playerlist.lua and the default tree has none either, so the
  // file appears only once the profile has been opened or saved. Finding it also shows that the
  // "player" alias points into the open profile.
  EXPECT_TRUE(FilePath::FileExists("player:playerlist.lua"));
}

TEST_F(ProfileTest, AProfileOfAnotherVersionGivesWayToTheDefaultsAndIsKeptOnce) {
  openNew(L"Ann");
  const std::string old = "version = 2\nPlayerSetup = { emblem = \"mine\" }\n";
  m_dir.write("bin/Profiles/Profile1/playercfg.lua", old);
  // The file created earlier may be named in another case, such as PLAYERCFG.LUA, and would then
  // sit beside the one just written. Removing it leaves a single candidate for the case-blind
  // search.
  for (const auto& entry : fs::directory_iterator(profiles() / "Profile1")) {
    if (strcasecmp(entry.path().filename().c_str(), "playercfg.lua") == 0 && entry.path().filename() != "playercfg.lua") {
      fs::remove(entry.path());
    }
  }
  PlayerProfileMan::Shutdown();
  PlayerProfileMan& man = manager();
  // Capturing starts after the manager is up, so the message has to come from loading the profile.
  ReportCapture capture;
  man.ProfileLoad("Profile1");
  PlayerProfile& profile = *man.GetCurrentProfile();
  EXPECT_TRUE(capture.contains("Profile version does not match.  Overwriting profile with default profile."));
  std::string emblem;
  ASSERT_TRUE(profile.GetEmblem(emblem));
  // "star" is the default emblem. The old file's "mine" is not carried over, even though its
  // PlayerSetup table could be read.
  EXPECT_EQ(emblem, "star");
  ASSERT_TRUE(profile.Save());
  // Saving keeps the rejected text unchanged in a .old file next to the new one, so the player's
  // earlier settings are not lost.
  EXPECT_EQ(profileFile("Profile1", "playercfg.lua.old"), old);
  EXPECT_NE(profileFile("Profile1", "playercfg.lua").find("version = 3"), std::string::npos);
}

TEST_F(ProfileTest, AMissingChatNameBecomesThePlayerNameAndIsSaved) {
  PlayerProfile& profile = openNew(L"Ann");
  wchar_t chat[32] = L"";
  // The default profile has no chatname, so a value found here was filled in when the profile was
  // opened. The table is popped again because later reads and writes are relative to whichever
  // table is pushed.
  profile.GetFields().PushTable("PlayerSetup");
  EXPECT_TRUE(profile.GetFields().GetWString("chatname", chat, 32));
  profile.GetFields().PopTable();
  EXPECT_STREQ(chat, L"Ann");
  ASSERT_TRUE(profile.Save());
  EXPECT_NE(profileFile("Profile1", "playercfg.lua").find("chatname = \"Ann\""), std::string::npos);
}

TEST_F(ProfileTest, GettersOfMissingKeysGiveTheirDefaults) {
  // This profile is built directly, without manager or file, so it holds nothing but what the
  // setters below store. That is why GetChatName fails here, while a profile opened through the
  // manager has the player's name.
  PlayerProfile profile(L"Ann");
  EXPECT_EQ(profile.GetMaxMission("camp"), 1u);
  EXPECT_EQ(profile.GetTaskbarPhase(), 0);
  EXPECT_FALSE(profile.CampaignStarted("camp"));
  EXPECT_FALSE(profile.GetMissionComplete("camp", 3));
  std::wstring chat;
  EXPECT_FALSE(profile.GetChatName(chat));
  profile.SetMaxMission("camp", 4);
  profile.SetMissionComplete("camp", 3, true);
  profile.SetTaskbarPhase(2);
  EXPECT_EQ(profile.GetMaxMission("camp"), 4u);
  EXPECT_TRUE(profile.GetMissionComplete("camp", 3));
  EXPECT_EQ(profile.GetTaskbarPhase(), 2);

  profile.DontShowErrorMessageAgain("LowMemory");
  // The key differs only in case from the one before, so it must not be added a second time; the
  // stored list below has one entry.
  profile.DontShowErrorMessageAgain("lowmemory");
  EXPECT_FALSE(profile.ShouldShowErrorMessageAgain("LOWMEMORY"));
  std::vector<std::string> names;
  profile.GetFields().PushTable("warnings");
  profile.GetFields().GetStringArray("dontshow", names);
  profile.GetFields().PopTable();
  EXPECT_EQ(names.size(), 1u);

  bool open = false;
  int values[4] = {};
  // The getter reports whether player 1 has stored settings at all, and turns true only after the
  // setter has run.
  EXPECT_FALSE(profile.GetPlayerSettings(1, open, values[0], values[1], values[2], values[3]));
  profile.SetPlayerSettings(1, true, 2, 3, 4, 5);
  EXPECT_TRUE(profile.GetPlayerSettings(1, open, values[0], values[1], values[2], values[3]));
  EXPECT_TRUE(open);
  EXPECT_EQ(values[3], 5);
}

TEST_F(ProfileTest, DigestsNeedSixteenValuesAndSwatchesCountFromOne) {
  PlayerProfile profile(L"Ann");
  uint8_t digest[16];
  // The values 200 to 215 do not fit in a signed char, so a sign mistake on the way to the stored
  // integers and back would show up in the comparison.
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(200 + i);
  const MD5Hash hash(digest);
  profile.SetLastSPLevel(hash);
  MD5Hash read;
  ASSERT_TRUE(profile.GetLastSPLevel(read));
  EXPECT_TRUE(read == hash);
  const int fifteen[15] = {};
  // Overwrites the stored digest with one value too few. The getter must then refuse and leave its
  // output at the default, not return a partly filled hash.
  profile.GetFields().SetIntArray("lastsplevel", fifteen, 15);
  MD5Hash untouched;
  EXPECT_FALSE(profile.GetLastSPLevel(untouched));
  EXPECT_TRUE(untouched == MD5Hash{});

  // Callers count swatches from 0 and the Lua table from 1, so swatch 0 is stored under key "1".
  // Only red, green and blue are stored: alpha goes in as 0 and comes back as 255.
  profile.SetSwatchColour(0, Color_4b(1, 2, 3, 0));
  profile.GetFields().PushTable("PlayerSetup");
  profile.GetFields().PushTable("colorswatches");
  int rgb[3] = {};
  EXPECT_EQ(profile.GetFields().GetIntArray("1", rgb, 3), 3);
  profile.GetFields().PopTable();
  profile.GetFields().PopTable();
  Color_4b colour;
  ASSERT_TRUE(profile.GetSwatchColour(0, colour));
  EXPECT_TRUE(colour == Color_4b(1, 2, 3, 255));
}

TEST_F(ProfileTest, AFailedSaveTracesAndKeepsTheProfile) {
  PlayerProfile& profile = openNew(L"Ann");
  profile.SetTaskbarPhase(5);
  // With its folder gone the save has nowhere to write. The value set before must still be
  // readable in memory afterwards.
  fs::remove_all(profiles() / "Profile1");
  ReportCapture capture;
  EXPECT_FALSE(profile.Save());
  EXPECT_TRUE(capture.contains("GAME -- Failed to save player profile Ann"));
  EXPECT_EQ(profile.GetTaskbarPhase(), 5);
}

TEST_F(ProfileTest, RestoresTakeTheDefaultsAndFailSoftlyWithoutThem) {
  PlayerProfile& profile = openNew(L"Ann");
  profile.SetEmblem("mine");
  // Swatch 2 is Lua position 3, the one after the "skip" string, so the restore must bring back {
  // 40, 50, 60 }.
  profile.SetSwatchColour(2, Color_4b(0, 0, 0, 0));
  profile.RestorePlayerSetup();
  std::string emblem;
  ASSERT_TRUE(profile.GetEmblem(emblem));
  EXPECT_EQ(emblem, "star");
  Color_4b colour;
  ASSERT_TRUE(profile.GetSwatchColour(2, colour));
  EXPECT_TRUE(colour == Color_4b(40, 50, 60, 255));
  EXPECT_TRUE(profile.RestoreCPUPlayer(2));
  // The defaults describe only CPU player 2, so there is nothing to restore for 3.
  EXPECT_FALSE(profile.RestoreCPUPlayer(3));
  ASSERT_TRUE(profile.GetCPUEmblem(2, emblem, false));
  EXPECT_EQ(emblem, "cpu");

  // The restore above worked and the next one must fail, which shows that the defaults are read
  // from disk on each use and not kept in memory.
  fs::remove(m_dir.path() / "data" / "DefProfile" / "playercfg.lua");
  profile.SetEmblem("mine");
  ReportCapture capture;
  profile.RestorePlayerSetup();
  Color_4b team, stripe;
  // The last argument chooses the source: true reads the default profile, which can no longer be
  // loaded, while false above read the player's own settings.
  EXPECT_FALSE(profile.GetCPUColours(2, team, stripe, true));
  EXPECT_FALSE(profile.GetCPUEmblem(2, emblem, true));
  EXPECT_TRUE(capture.contains("GAME -- Error loading data:DefProfile/playercfg.lua"));
  ASSERT_TRUE(profile.GetEmblem(emblem));
  // A restore without defaults changes nothing; it must not clear the old values before it knows
  // that the new ones are available.
  EXPECT_EQ(emblem, "mine");
}

TEST_F(ProfileTest, ChatListsAreSavedAndReadBack) {
  PlayerProfile& profile = openNew(L"Ann");
  // One name has a character outside ASCII, so the lists also test the conversion from wide text
  // to the file and back.
  profile.GetIgnoreList() = {L"Troll", L"J\u00f6rg"};
  profile.GetWhisperList() = {L"Friend"};
  ASSERT_TRUE(profile.Save());
  PlayerProfileMan::Shutdown();
  PlayerProfileMan& man = manager();
  man.ProfileLoad("Profile1");
  ASSERT_NE(man.GetCurrentProfile(), nullptr);
  EXPECT_EQ(man.GetCurrentProfile()->GetIgnoreList(), (std::vector<std::wstring>{L"Troll", L"J\u00f6rg"}));
  EXPECT_EQ(man.GetCurrentProfile()->GetWhisperList(), (std::vector<std::wstring>{L"Friend"}));
}

// ---- options ----------------------------------------------------------------------------------

class OptionsTest : public ProfileTest {
 protected:
  // Runs text in a state and loads its table "Options" into options.
  bool loadOptions(PlayerProfileGameOptions& options, const std::string& text) {
    LuaConfig config(nullptr);
    EXPECT_TRUE(config.RunString(text.c_str(), false));
    // Load looks up its groups relative to the pushed table, so "Options" must be current during
    // the call and popped after it.
    config.PushTable("Options");
    const bool loaded = options.Load(config);
    config.PopTable();
    return loaded;
  }
  void bindDefaults() {
    const int a[] = {65};
    const int b[] = {66};
    m_app->GetDefaultKeyBindingList().bind(13, INKE_KeyDown, 0, L"Focus", 1, a, 1);
    m_app->GetDefaultKeyBindingList().bind(14, INKE_KeyDown, 0, L"Select", 1, b, 2);
    // Bindings are added to the default list first and then copied to the active list, so both
    // start out equal. The last argument of bind is the id that stored rows carry in their first
    // field.
    m_app->RestoreDefaultKeyBindings();
  }
};

// The text stops after a comma on purpose: each test appends the ControlsOptions and FXOptions
// groups it needs, and the closing brace.
constexpr const char* kGroups =
    "Options = { AudioOptions = { sfxVolume = 0.1, speechVolume = 0.2, musicVolume = 0.3, uiVolume = 0.4, "
    "sfxChannels = 8, soundQuality = 2, enableBattleChatter = 0, enableSelectionSpeech = 0, voiceFrequency = 1.5 }, "
    "VideoOptions = { screenResolutionW = 1024, screenResolutionH = 768, textureQuality = 0, anisotropicFiltering = 2, "
    "minLOD = 1, maxLOD = 3, enableVsync = 0 }, GameplayOptions = { enableNLIPS = 0, enablePan = 0, enableMilitary = 1, "
    "enableRightClickMenu = 0, orderFeedbackDelay = 0.25, mouseSensitivity = 2 }, ";

TEST_F(OptionsTest, MissingGroupsAndKeysStopTheLoad) {
  PlayerProfileGameOptions options;
  EXPECT_FALSE(loadOptions(options, std::string(kGroups) + "ControlsOptions = {} }"));
  // FXOptions is absent here. The audio group is complete but stays at its defaults, so the groups
  // are checked for presence before any value is taken over.
  EXPECT_EQ(options.GetAudioOptions().sfxVolume, ProfileAudioOptions{}.sfxVolume);

  bindDefaults();
  const std::string audio =
      "Options = { AudioOptions = { sfxVolume = 0.1, speechVolume = 0.2, musicVolume = 0.3, uiVolume = 0.4, "
      "sfxChannels = 8, enableBattleChatter = 0 }, VideoOptions = {}, GameplayOptions = {}, "
      "ControlsOptions = { keys = { { 1, 13, 0, 0, \"Focus\", { 67 } } } }, FXOptions = {} }";
  // All five groups exist, but soundQuality is missing from the audio group. Keys are read in a
  // fixed order and reading stops at the first gap: uiVolume and sfxChannels are taken, while
  // enableBattleChatter stays at its default although the text sets it.
  EXPECT_FALSE(loadOptions(options, audio));
  const ProfileAudioOptions read = options.GetAudioOptions();
  EXPECT_FLOAT_EQ(read.uiVolume, 0.4f);
  EXPECT_EQ(read.sfxChannels, 8);
  EXPECT_EQ(read.soundQuality, ProfileAudioOptions{}.soundQuality);
  EXPECT_EQ(read.enableBattleChatter, ProfileAudioOptions{}.enableBattleChatter);
  // The stored key 67 is not bound, because the load stops before it reaches the controls group.
  EXPECT_EQ(m_app->GetKeyBindingList().bindings()[0]->keys[0], 65);
}

TEST_F(OptionsTest, StoredKeysAreBoundOverTheDefaults) {
  bindDefaults();
  const int c[] = {68};
  m_app->GetKeyBindingList().bind(20, INKE_KeyDown, 0, L"Extra", 1, c, 9);
  PlayerProfileGameOptions options;
  const std::string fx =
      "FXOptions = { shadows = 1, distanceFog = 2, damageFX = 3, weaponFX = 4, hyperspaceQuality = 5, lightLOD = 6, "
      "goblins = 7, autoLOD = 8 } }";
  EXPECT_TRUE(loadOptions(options, std::string(kGroups) + "ControlsOptions = {}, " + fx));
  // Without a "keys" table the active list is left alone, including the binding "Extra" that is
  // not among the defaults.
  EXPECT_EQ(m_app->GetKeyBindingList().size(), 3u);
  EXPECT_EQ(options.GetFXOptions().autoLOD, 8);
  EXPECT_EQ(options.GetVideoOptions().screenResolutionW, 1024);

  EXPECT_TRUE(loadOptions(options, std::string(kGroups) + "ControlsOptions = { keys = { { 2, 14, 0, 0, \"Select\", { 67 } } } }, " + fx));
  // With a "keys" table the list first goes back to the two defaults, which drops "Extra", and
  // then the stored row replaces the key 66 of "Select" with 67.
  ASSERT_EQ(m_app->GetKeyBindingList().size(), 2u);
  EXPECT_EQ(m_app->GetKeyBindingList().bindings()[1]->keys[0], 67);
}

TEST_F(OptionsTest, OnlyChangedBindingsAreSaved) {
  bindDefaults();
  KeyCombo combo;
  combo.push_back(70);
  // The active binding must be separate from its default counterpart, otherwise this change would
  // alter both and no difference would be left to save.
  m_app->GetKeyBindingList().bindings()[1]->ResetKeyCombo(combo);
  LuaConfig config(nullptr);
  SaveKeyBindings(config);
  config.PushTable("keys");
  EXPECT_EQ(config.CountEntry(), 1);
  config.PushTable("1");
  int id = 0;
  EXPECT_TRUE(config.GetInt("1", id));
  EXPECT_EQ(id, 2);
  config.PopTable();
  config.PopTable();
}

TEST_F(OptionsTest, SavedOptionsLoadBack) {
  PlayerProfileGameOptions options;
  ASSERT_TRUE(loadOptions(options, std::string(kGroups) +
                                       "ControlsOptions = {}, FXOptions = { shadows = 1, distanceFog = 2, damageFX = 3, "
                                       "weaponFX = 4, hyperspaceQuality = 5, lightLOD = 6, goblins = 7, autoLOD = 8 } }"));
  LuaConfig config(nullptr);
  // The config is empty, so this call has to create the table that Save writes into. It stays
  // pushed so that the second object can load from the same place.
  config.PushTableEx("Options");
  EXPECT_TRUE(options.Save(config));
  PlayerProfileGameOptions again;
  EXPECT_TRUE(again.Load(config));
  config.PopTable();
  EXPECT_FLOAT_EQ(again.GetAudioOptions().voiceFrequency, 1.5f);
  EXPECT_EQ(again.GetGameplayOptions().enableMilitary, true);
  EXPECT_EQ(again.GetFXOptions().hyperspaceQuality, 5);
}

TEST_F(OptionsTest, VoiceFrequencyIsABoundedFixedPointFactor) {
  // The factor is scaled by 256, so 1.5 becomes 384. Negative values and NaN give 0, and large
  // ones stop at 65536, which is a factor of 256; converting such floats to an unsigned integer
  // unchecked would be undefined.
  const std::pair<float, uint32_t> cases[] = {
      {1.5f, 384}, {1.0f, 256}, {0.0f, 0}, {-2.0f, 0}, {1e30f, 65536}, {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& [factor, modifier] : cases) EXPECT_EQ(VoiceFrequencyModifier(factor), modifier) << factor;
}

TEST_F(OptionsTest, ApplyWithoutAGamePushesAllButTheGameplayOptions) {
  std::vector<std::string> calls;
  // The callbacks refer to this test's locals, so none of them may be called after the test body
  // returns.
  auto note = [&](const std::string& name) { calls.push_back(name); };
  AppCall::SoundSetSFXVolume.install([&](float v) { note("sfx " + std::to_string(v)); });
  AppCall::SoundSetChatterFrequency.install([&](unsigned int v) { note("chatter " + std::to_string(v)); });
  AppCall::GraphicsSetVSync.install([&](bool on) { note(on ? "vsync on" : "vsync off"); });
  AppCall::GraphicsSetNumShadows.install([&](int n) { note("shadows " + std::to_string(n)); });
  AppCall::BattleScarsEnable.install([&](bool on) { note(on ? "scars on" : "scars off"); });
  AppCall::MainUIEnableMousePanning.install([&](bool) { note("pan"); });
  AppCall::OrderFeedbackSetFade.install([&](int v) { note("fade " + std::to_string(v)); });
  AppCall::OrderFeedbackMinFade.install([] { return 10; });
  AppCall::OrderFeedbackMaxFade.install([] { return 20; });
  PlayerProfileGameOptions options;
  ProfileAudioOptions audio;
  audio.voiceFrequency = 1.5f;
  options.SetAudioOptions(audio);
  ProfileGameplayOptions gameplay;
  gameplay.orderFeedbackDelay = 0.55f;
  options.SetGameplayOptions(gameplay);
  ProfileFXOptions fx;
  fx.shadows = 3;
  fx.damageFX = 1;
  options.SetFXOptions(fx);
  EXPECT_TRUE(options.Apply());
  // The list fixes the order as well as the values: audio, then video, then effects. No "pan" or
  // "fade" appears, as no game is running.
  EXPECT_EQ(calls, (std::vector<std::string>{"sfx 1.000000", "chatter 384", "vsync off", "shadows 3", "scars on"}));

  calls.clear();
  AppCall::GameObjIsRunning.install([] { return true; });
  options.Apply();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "pan"), calls.end());
  // The delay is a fraction of the range between the two fade limits: 10 + 0.55 * (20 - 10) =
  // 15.5, passed on as the integer 15.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "fade 15"), calls.end());
}

TEST_F(OptionsTest, ABrokenOptionsTableFallsBackToTheDefaultsAndSaves) {
  PlayerProfileMan& man = manager();
  ASSERT_TRUE(man.ProfileCreate(L"Ann"));
  // The version matches, so the file as a whole is accepted and only its options fail to load, as
  // four of the five groups are missing. It is replaced before the profile is opened, since
  // creating a profile does not open it.
  m_dir.write("bin/Profiles/Profile1/playercfg.lua", "version = 3\nOptions = { AudioOptions = {} }\n");
  for (const auto& entry : fs::directory_iterator(profiles() / "Profile1")) {
    if (entry.path().filename() == "PLAYERCFG.LUA") fs::remove(entry.path());
  }
  ReportCapture capture;
  ASSERT_TRUE(man.SetCurrentProfile(L"Ann"));
  EXPECT_TRUE(capture.contains("Error loading options from player profile, restoring defaults"));
  EXPECT_EQ(man.GetCurrentProfile()->GetOptions().GetFXOptions().shadows, 3);
}

TEST(DefaultProfileTest, TheBundledDefaultProfileHoldsEveryOption) {
  LuaConfig config(nullptr);
  // Reads the file that ships in the source tree, not the fixture's short text. Load fails at the
  // first missing group or key, so its success shows that the bundled profile is complete.
  ASSERT_TRUE(config.LoadFile(VR2_SOURCE_DIR "/data/DefProfile/playercfg.lua"));
  double version = 0.0;
  EXPECT_TRUE(config.GetDouble("version", version));
  EXPECT_EQ(config.GetType("PlayerSetup"), LuaConfig::LT_TABLE);
  EXPECT_EQ(config.GetType("CPUSettings"), LuaConfig::LT_TABLE);
  config.PushTable("Options");
  PlayerProfileGameOptions options;
  EXPECT_TRUE(options.Load(config));
  config.PopTable();
}

}  // namespace
