/*
 * Checks the set-up of a game: its player slots, the options its rule set offers, its chunk in a
 * saved game and its image in a recorded one, and also badges and built-in files. Restart is given
 * the hash of a rule set; the replaced GameRulesGetDescription turns that into a Lua file under
 * the data alias, from which GameOptions takes the choices and directories that settings are
 * checked against. GameSettings and GameOptions are shared instances, so the fixture shuts them
 * down after its tests. Several tests read raw bytes and thus pin down offsets and field order.
 */
#include "app/gamesettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "app/gameoptions.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/localizer.h"
#include "core/stdrandom.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// The first byte is the one by which the fixture picks the rules file.
MD5Hash hashOf(uint8_t n) {
  uint8_t digest[16] = {};
  digest[0] = n;
  return MD5Hash(digest);
}

// Choices list a text and its value in turn, and a text such as $1000 names a localized one. Odd
// lacks its value and unitcaps its name, to show what stands in for them.
const char* kRules = R"(
GameSetupOptions = {
  { name = "resstart", locName = "$1000", tooltip = "plain", default = 1,
    choices = { "$1000", "0", "$1001", "1" } },
  { name = "hidden", visible = 0, choices = { "One", "1", "Odd" } };
  unitcaps = { choices = { "Small", "small", "Large", "large" } },
}
Directories = { Levels = "data:MyLevels\\" }
)";

// Rule sets by their first digest byte: 1 and 2 read rules.lua, 3 a file that does not run,
// 4 one without choices.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
    m_dir.write("rules.lua", kRules);
    m_dir.write("broken.lua", "GameSetupOptions = {");
    m_dir.write("empty.lua", "x = 1");
    m_dir.write("texts.dat", "filerange 1000 1999\r\nrangestart 1000 1099\r\n1000 Starting\r\n1001 Rich\r\nrangeend\r\n");
    Localizer::Initialize();
    ASSERT_TRUE(Localizer::TxtLoad("data:texts.dat"));
    AppCall::GameRulesGetDescription.install([](const MD5Hash& rules, std::string* name, std::string* lua, std::string* archive) {
      static const char* files[] = {"", "data:rules.lua", "data:rules.lua", "data:broken.lua", "data:empty.lua"};
      // Looks at the first digest byte alone, so hashes 1 and 2 are different rule sets with equal
      // options. Bytes above 4 get no file.
      const uint8_t n = rules.GetValue()[0];
      *name = "Rules" + std::to_string(n);
      *lua = n < 5 ? files[n] : "";
      archive->clear();
      return true;
    });
    AppCall::LevelManagerRestart.install([this](const char* levels, const char* profileLevels) {
      m_levelRestarts.push_back(std::string(levels) + "|" + profileLevels);
    });
  }
  void TearDown() override {
    // The fixed seed outlives a settings instance and would reach later tests.
    GameSettings::FixClockSeed(std::nullopt);
    GameSettings::Shutdown();
    GameOptions::Shutdown();
    AppSystemUninstallAll();
    Localizer::Shutdown();
    FilePath::RemoveAllAliases();
  }
  GameSettings& restart(uint8_t rules) {
    GameSettings::Restart(hashOf(rules));
    return *GameSettings::Instance();
  }

  vr2test::TempDir m_dir;
  std::vector<std::string> m_levelRestarts;
};

std::vector<uint8_t> savedSettings(GameSettings& s) {
  SaveGameData data(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  data.beginSaving(ST_Deterministic);
  EXPECT_TRUE(s.save(&data, ST_Deterministic));
  return data.stream()->bytes();
}

TEST_F(Settings, ResetSlotsAndTeams) {
  GameSettings& s = restart(1);
  EXPECT_EQ(s.getMaxPlayers(), 0u);
  EXPECT_EQ(s.GetLocalPlayerIndex(), -1);
  EXPECT_EQ(s.getSyncCheckingBufferSize(), 50);
  s.setMaxPlayers(6);
  for (unsigned long slot = 0; slot < 6; ++slot) {
    EXPECT_EQ(s.getPlayerType(slot), PST_Open);
    EXPECT_EQ(s.GetGPInfoFromPlayerID(slot)->team, -1);
  }
  s.setMaxPlayers(0);
  EXPECT_EQ(s.GetGPInfoFromPlayerID(0), nullptr);
  // Accepted although no slot is counted: the six records exist at any count. It puts team 0 in
  // slot 1.
  ASSERT_TRUE(s.SetHumanPlayer(1, 1, 0, L"Other", 0));
  // With no slot counted, team 0 is free whatever the slots hold.
  ASSERT_TRUE(s.addPlayer(0, 0, PST_Human, L"NoName"));
  {
    const std::vector<uint8_t> saved = savedSettings(s);
    const std::string text(saved.begin(), saved.end());
    // GetGPInfoFromPlayerID answers null while no slot is counted, so the team is read from the
    // saved bytes. The key has 20 characters, and the team is the third four-byte field, at 8.
    const uint8_t* slot0 = saved.data() + text.find("m_gamePlayerInfoVec:") + 20;
    EXPECT_EQ(std::vector<uint8_t>(slot0 + 8, slot0 + 12), (std::vector<uint8_t>{0, 0, 0, 0}));
  }
  s.setMaxPlayers(2);
  EXPECT_EQ(s.GetGPInfoFromPlayerID(0)->team, -1) << "setMaxPlayers resets the slots it adds";
  s.GetGPInfoFromPlayerID(0)->team = 1;
  s.GetGPInfoFromPlayerID(1)->team = 0;
  ASSERT_TRUE(s.addPlayer(0, 7, PST_Human, L"NoName"));
  EXPECT_EQ(s.GetGPInfoFromPlayerID(0)->team, 2) << "neither slot 1's team nor slot 0's own";
  EXPECT_EQ(s.GetLocalPlayerIndex(), -1);
  // The local slot is the one whose network id equals the session's; slot 0 was added with 7.
  AppCall::SessionLocalID.install([] { return 7u; });
  EXPECT_EQ(s.GetLocalPlayerIndex(), 0);

  s.setMaxPlayers(4);
  s.GetGPInfoFromPlayerID(3)->team = 5;
  // Going down to two and back to four resets slot 3, so its team 5 must not return.
  s.setMaxPlayers(2);
  s.setMaxPlayers(4);
  EXPECT_EQ(s.GetGPInfoFromPlayerID(3)->team, -1);

  // The record has room for 32 wide characters with the closing zero, so 31 of the 40 remain.
  const std::wstring forty(40, L'n');
  ASSERT_TRUE(s.SetHumanPlayer(1, 2, 3, forty.c_str(), 9));
  EXPECT_EQ(s.GetGPInfoFromPlayerID(1)->GetName(), forty.substr(0, 31));

  vr2test::ReportCapture reports;
  EXPECT_FALSE(s.addPlayer(6, 0, PST_Human, L"x"));
  EXPECT_FALSE(s.SetCPUPlayer(-1, 1, 1, L"x", 0, 1));
  EXPECT_FALSE(s.SetHumanPlayer(6, 1, 1, L"x", 0));
  EXPECT_EQ(s.getPlayerType(99), PST_Closed);
  EXPECT_FALSE(s.setSetting(32u, 1u));
  EXPECT_TRUE(reports.contains("slot 6 refused"));
}

// A run that fixes the clock's seed draws the same set-up seed in every set-up it makes or
// resets, whenever that happens and whatever the shared generator drew before; otherwise a
// random start location followed how long the program took to start.
TEST_F(Settings, AFixedClockSeedGivesEverySetUpTheSameSeed) {
  // 0 is among the clocks to show that a fixed 0 counts as fixed.
  for (const uint32_t clock : {0u, 1u, 0x89ABCDEFu}) {
    GameSettings::FixClockSeed(clock);
    StdRandomSequence expected;
    expected.Seed(clock);
    const uint32_t seed = static_cast<uint32_t>(expected.Next());
    GameSettings first(hashOf(1));
    EXPECT_EQ(first.getRandomSeed(), seed) << clock;
    // Disturbs the shared generator, so that a second set-up drawing from it would get another
    // seed.
    StdSrand(7);
    StdRand();
    GameSettings second(hashOf(2));
    EXPECT_EQ(second.getRandomSeed(), seed) << clock;
    // Moves the seed away first; otherwise a reset that left it alone would pass.
    first.setRandomSeed(seed + 1);
    first.reset();
    EXPECT_EQ(first.getRandomSeed(), seed) << clock;
  }
}

TEST_F(Settings, OptionsFromTheRules) {
  GameSettings& s = restart(1);
  const GameOptions* options = GameOptions::i();
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(options->GetChoices().size(), 3u);
  const GameOptions::Choice& res = options->GetChoices()[0];
  EXPECT_EQ(res.GetName(), "resstart");
  EXPECT_EQ(std::wstring(res.GetLocName()), L"Starting");
  EXPECT_EQ(std::wstring(res.GetTooltip()), L"plain");
  ASSERT_EQ(res.GetNumOptions(), 2u);
  EXPECT_EQ(std::wstring(res.GetOptionName(1)), L"Rich");
  EXPECT_STREQ(res.GetOptionValue(0), "0");
  EXPECT_STREQ(res.GetOptionValue(1), "1");
  EXPECT_EQ(options->GetChoices()[2].GetName(), "unitcaps") << "named by its key";
  EXPECT_FALSE(options->GetChoices()[1].IsVisible());
  EXPECT_STREQ(options->GetChoices()[1].GetOptionValue(1), "") << "a last text without a value";
  // Levels comes from the rules; AI is not named there and has a built-in default, and an unknown
  // name gives an empty text.
  EXPECT_STREQ(options->GetDirectory("Levels"), "data:MyLevels\\");
  EXPECT_STREQ(options->GetDirectory("AI"), "data:AI\\");
  EXPECT_STREQ(options->GetDirectory("None"), "");
  EXPECT_EQ(m_levelRestarts.back(), "data:MyLevels\\|profiles:Levels\\Deathmatch\\");

  // The 1 in the rules is an index: it picks the second option, $1001, whose value happens to be 1
  // too.
  EXPECT_STREQ(s.getSetting("resstart", "fb"), "1") << "the default";
  EXPECT_STREQ(s.getSetting("lockteams", "fb"), "fb");
  EXPECT_TRUE(s.setSetting("unitcaps", "large"));
  EXPECT_STREQ(s.getSetting("unitcaps", "fb"), "large");
  vr2test::ReportCapture reports;
  EXPECT_FALSE(s.setSetting("unitcaps", "huge"));
  EXPECT_TRUE(reports.contains("Unknown option 'huge' for choice 'unitcaps'"));
  EXPECT_FALSE(s.setSetting("speed", "fast"));
  EXPECT_TRUE(reports.contains("Unknown choice 'speed'"));
  EXPECT_STREQ(s.getSetting("unitcaps", "fb"), "large");

  // The same rules keep every setting; others restore the defaults.
  s.setMaxPlayers(2);
  GameSettings::Restart(hashOf(1));
  EXPECT_EQ(GameSettings::Instance(), &s);
  EXPECT_STREQ(s.getSetting("unitcaps", "fb"), "large");
  // Rules 2 read the same file, but the hash differs, and that alone causes the reset of slots and
  // settings.
  GameSettings& other = restart(2);
  EXPECT_EQ(other.getMaxPlayers(), 0u);
  EXPECT_STREQ(other.getSetting("unitcaps", "fb"), "small");
  // The restart for unchanged rules did not restart the levels, so three calls give two entries.
  EXPECT_EQ(m_levelRestarts.size(), 2u);
}

// Rules 3 fail as a script, while rules 4 run but lack the table, so the two give different
// messages. After the failed script the default directory and the caller's fallback value are
// used.
TEST_F(Settings, BadRulesFilesKeepNoChoices) {
  vr2test::ReportCapture reports;
  GameSettings& s = restart(3);
  EXPECT_TRUE(reports.contains("Warning: error loading options file (data:broken.lua)"));
  EXPECT_TRUE(GameOptions::i()->GetChoices().empty());
  EXPECT_STREQ(GameOptions::i()->GetDirectory("Levels"), "data:LevelData\\Multiplayer\\Deathmatch\\");
  EXPECT_STREQ(s.getSetting("resstart", "fb"), "fb");
  restart(4);
  EXPECT_TRUE(reports.contains("Cannot find 'GameSetupOptions' in 'data:empty.lua' - incorrect format."));
}


TEST_F(Settings, SavedChunkAndRestore) {
  GameSettings& s = restart(1);
  s.setMaxPlayers(2);
  s.SetCPUPlayer(1, 3, 4, L"Bot", 0x0102, 2);
  s.GetGPInfoFromPlayerID(1)->teamColour[0] = 0xAA;
  s.GetGPInfoFromPlayerID(1)->stripeColour[2] = 0xBB;
  s.GetGPInfoFromPlayerID(1)->badge.SetFromPath("profiles:badges\\mine.tga");
  s.setGameRubric(3);
  const std::vector<uint8_t> bytes = savedSettings(s);
  // The six slot records follow the key "m_gamePlayerInfoVec:".
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t at = text.find("m_gamePlayerInfoVec:");
  ASSERT_NE(at, std::string::npos);
  const uint8_t* slot1 = bytes.data() + at + 20 + GamePlayerInfo::RECORD_SIZE;
  // Numbers are stored with the high byte first: slot type 1, race 3, team 4.
  EXPECT_EQ(std::vector<uint8_t>(slot1, slot1 + 12), (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 4}));
  // The name starts at 20 with four bytes for a character and runs to 148, where the colours
  // begin.
  EXPECT_EQ(std::vector<uint8_t>(slot1 + 20, slot1 + 28), (std::vector<uint8_t>{0, 0, 0, 'B', 0, 0, 0, 'o'}));
  EXPECT_EQ(slot1[148], 0xAA);
  // The team colour takes three bytes from 148 and the stripe colour follows from 151, so its
  // third byte is at 153.
  EXPECT_EQ(slot1[153], 0xBB);
  EXPECT_EQ(slot1[154], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot1 + 155)), "mine.tga");
  const uint8_t* slot0 = slot1 - GamePlayerInfo::RECORD_SIZE;
  // An untouched slot: type 2 for open, race 1, team -1 as four 0xFF bytes.
  EXPECT_EQ(std::vector<uint8_t>(slot0, slot0 + 12), (std::vector<uint8_t>{0, 0, 0, 2, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(slot0[154], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot0 + 155)), "default.tga");
  // After the header (its token, 12 bytes and a line end).
  EXPECT_EQ(text.substr(31, 13), "GameSettings:");
  EXPECT_EQ(text.substr(48, 8), "m_level:");

  GameSettings loaded(hashOf(2));
  SaveGameData read(bytes, SSWM_Binary, "settings.sav");
  ASSERT_TRUE(loaded.restore(&read)) << read.failure();
  loaded.postRestore();
  EXPECT_EQ(loaded.getGameRubric(), 2) << "a loaded multiplayer game is a skirmish";
  EXPECT_EQ(loaded.getGameRules(), hashOf(1));
  EXPECT_EQ(loaded.getRandomSeed(), s.getRandomSeed());
  ASSERT_EQ(loaded.getMaxPlayers(), 2u);
  EXPECT_EQ(loaded.GetGPInfoFromPlayerID(1)->GetName(), L"Bot");
  EXPECT_EQ(loaded.GetGPInfoFromPlayerID(1)->badge.GetPath(), "profiles:badges\\mine.tga");
  EXPECT_EQ(loaded.GetGPInfoFromPlayerID(1)->difficulty, 2);

  // A damaged player count fails the load.
  std::vector<uint8_t> bad = bytes;
  const std::size_t count = text.find("m_gamePlayerSize:") + 17;
  // The lowest byte of the count: 2 becomes 9, more than the six slots there are.
  bad[count + 3] = 9;
  GameSettings other(hashOf(2));
  SaveGameData damaged(bad, SSWM_Binary, "settings.sav");
  vr2test::ReportCapture reports;
  EXPECT_FALSE(other.restore(&damaged));
  EXPECT_EQ(other.getMaxPlayers(), 0u);
}

// The set-up image of recorded games carries every field of the set-up and nothing else:
// written, read into other settings and written again, it is the same block; an option the
// image's rules do not offer is refused and changes nothing.
TEST_F(Settings, TheSetUpImageRoundTripsEveryField) {
  GameSettings& s = restart(1);
  s.setMaxPlayers(3);
  s.SetCPUPlayer(1, 3, 4, L"Bot", 0x0102, 2);
  s.SetHumanPlayer(2, 2, 5, L"Me", 7);
  s.GetGPInfoFromPlayerID(1)->teamColour[0] = 0xAA;
  s.GetGPInfoFromPlayerID(2)->badge.SetFromPath("profiles:badges\\mine.tga");
  s.setGameRubric(3);
  s.setMultiplayerType(1);
  s.setAlliedVictory(true);
  s.setOverrideColors(true);
  s.setSyncCheckingLevel(3);
  s.setRandomSeed(0xC0FFEE);
  s.setScriptFile("data:scripts\\mine.lua");
  ASSERT_TRUE(s.setSetting("unitcaps", "large"));
  s.setLevel(hashOf(9), 3);
  std::vector<uint8_t> image(GameSettings::IMAGE_SIZE), again(GameSettings::IMAGE_SIZE);
  s.WriteImage(image.data());

  GameSettings other(hashOf(1));
  std::string error;
  ASSERT_TRUE(other.ReadImage(image.data(), error)) << error;
  // Comparing whole images also covers fields that are not looked at one by one below.
  other.WriteImage(again.data());
  EXPECT_EQ(again, image);
  EXPECT_EQ(other.getGameRubric(), 3);
  EXPECT_EQ(other.getMultiplayerType(), 1);
  EXPECT_EQ(other.getSyncCheckingLevel(), 3);
  EXPECT_EQ(other.getRandomSeed(), 0xC0FFEEu);
  EXPECT_STREQ(other.getScriptFile(), "data:scripts\\mine.lua");
  EXPECT_EQ(other.getLevel(), hashOf(9));
  ASSERT_EQ(other.getMaxPlayers(), 3u);
  EXPECT_EQ(other.GetGPInfoFromPlayerID(1)->GetName(), L"Bot");
  EXPECT_EQ(other.GetGPInfoFromPlayerID(1)->teamColour[0], 0xAA);
  EXPECT_EQ(other.GetGPInfoFromPlayerID(2)->networkId, 7u);
  EXPECT_EQ(other.GetGPInfoFromPlayerID(2)->badge.GetPath(), "profiles:badges\\mine.tga");
  EXPECT_STREQ(other.getSetting("unitcaps", "fb"), "large");
  // The image's tail past the fields is zero.
  EXPECT_EQ(std::count(image.begin() + 2343, image.end(), 0), 2556 - 2343);

  // The third choice offers two options: a third is refused.
  std::vector<uint8_t> bad = image;
  // Option indexes lie from 1040, four bytes each with the high byte first, so 1040 + 2 * 4 + 3 =
  // 1051 is the low byte of the third. Valid are 0 and 1.
  bad[1040 + 2 * 4 + 3] = 5;
  EXPECT_FALSE(other.ReadImage(bad.data(), error));
  EXPECT_NE(error.find("option 5"), std::string::npos) << error;
  other.WriteImage(again.data());
  // The refused image leaves the settings as they were, so writing them gives the first image
  // again.
  EXPECT_EQ(again, image);
}

TEST(Badge, FromPaths) {
  Badge b;
  EXPECT_EQ(b.GetPath(), "builtin:badges\\default.tga");
  b.SetFromPath("profiles:badges\\mine.tga");
  EXPECT_EQ(b.source(), 1);
  EXPECT_EQ(b.GetPath(), "profiles:badges\\mine.tga");
  // The data alias is not enough: the file must lie in the badges folder, or the default is taken.
  b.SetFromPath("data:pictures\\mine.tga");
  EXPECT_EQ(b.GetPath(), "builtin:badges\\default.tga");
  const std::string name32 = "aaaaaaaaaaaaaaaaaaaaaaaaaaaa.tga";
  // The prefix is matched whatever its case. A name of 32 characters is still taken; one letter
  // more, below, gives the default.
  b.SetFromPath("DATA:Badges\\aaaaaaaaaaaaaaaaaaaaaaaaaaaa.tga");
  EXPECT_EQ(b.source(), 0);
  EXPECT_EQ(b.GetName(), name32);
  b.SetFromPath("data:badges\\baaaaaaaaaaaaaaaaaaaaaaaaaaaa.tga");
  EXPECT_EQ(b.source(), 2);
  b.SetFromPath(nullptr);
  EXPECT_EQ(b.GetName(), "default.tga");
}

TEST(BuiltinSource, FilesAndLists) {
  BuiltinSource source;
  auto stream = source.FileOpen("BADGES\\0.TGA", SM_Read);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetLen(), 16428u);
  uint8_t header[18];
  ASSERT_EQ(stream->Read(header, sizeof header), sizeof header);
  // In the TGA header, byte 2 is the image type, byte 16 the bits per pixel, and the low half of
  // byte 17 the number of alpha bits.
  EXPECT_EQ(header[2], 2) << "uncompressed true colour";
  EXPECT_EQ(header[16], 32);
  EXPECT_EQ(header[17] & 0x0F, 8);
  EXPECT_EQ(source.FileOpen("badges\\0.tga", SM_Write), nullptr);
  EXPECT_EQ(source.FileOpen("badges\\9.tga", SM_Read), nullptr);
  std::vector<std::string> names;
  // Patterns are not expanded: a name is matched as a whole, without regard to case, and listed as
  // the table spells it.
  source.FileList("badges\\*.tga", names);
  EXPECT_TRUE(names.empty());
  source.FileList("BADGES\\3.TGA", names);
  EXPECT_EQ(names, std::vector<std::string>{"badges\\3.tga"});
  int count = 0;
  // The table ends with an entry whose name is null, which is not counted.
  for (const BuiltinFile* f = BADGES; f->name != nullptr; ++f, ++count) EXPECT_EQ(f->size, 16428u) << f->name;
  EXPECT_EQ(count, 10);
}

}  // namespace
