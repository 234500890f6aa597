// Level descriptions and the level manager: files written by the test into a data folder and
// a profile folder of their own.

#include "game/script/levels/levelmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/md5.h"
#include "core/streams/ramstream.h"
#include "support/md5_of.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// Checks how level files become LevelDesc records and how LevelManager lists, finds and saves
// them. Tests write small Lua texts into two temporary folders, one behind the read-only "data"
// alias and one behind the writable "profiles" alias. They then read a single file with
// LoadDescriptionExact, or call restart(), which scans the two folders named here. Files meant for
// the scan must exist before restart(), while a level asked for by digest is looked up on disk
// during the call. The manager is shared state, so TearDown shuts it down before the aliases go.
constexpr const char* kLevels = "data:levels\\";
constexpr const char* kProfileLevels = "data:mine\\";

// The player count is the one value a description cannot do without, so level(2) gives the
// shortest level that reads: "maxPlayers = 2" and a newline. Anything in extra follows as further
// Lua lines.
std::string level(int players, const std::string& extra = "") {
  return "maxPlayers = " + std::to_string(players) + "\n" + extra;
}

class Levels : public testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "fixture", 10, FilePathHD::Create(m_data.path().c_str(), SM_Read)));
    ASSERT_TRUE(FilePath::AddAlias("profiles", "fixture", 10, FilePathHD::Create(m_profiles.path().c_str(), SM_ReadWrite)));
  }
  void TearDown() override {
    LevelManager::Shutdown();
    FilePath::RemoveAllAliases();
  }
  void write(const std::string& relative, const std::string& text) { m_data.write(relative, text); }
  void writeProfile(const std::string& relative, const std::string& text) { m_profiles.write(relative, text); }
  LevelManager& restart() {
    // Both folders lie under "data", so m_data.write fills either of them. The "profiles" alias
    // plays no part in this scan.
    LevelManager::Restart(kLevels, kProfileLevels);
    return *LevelManager::instance();
  }

  vr2test::TempDir m_data;
  vr2test::TempDir m_profiles;
};

TEST_F(Levels, DescriptionsReadNamePathPlayersAndText) {
  write("levels/Mixed.LEVEL", level(4, "player = {}\n"
                                        "player[0] = { id = 0, raceID = 1, name = \"Left\", resources = 1000 }\n"
                                        "player[1] = { id = 1, raceID = 2, name = \"Right\", resources = 2500.5 }\n"
                                        "player[2] = { id = 2, raceID = 2 }\n"
                                        "player[3] = { id = 3, raceID = 1, name = \"Four\" }\n"));
  write("levels/Quiet.level", level(2, "levelDesc = \"\"\n"));
  write("levels/Told.level", level(2, "levelDesc = \"A long way round\"\n"));
  struct Case {
    const char* file;
    const char* name;
    const wchar_t* description;
    uint32_t players;
  };
  // The name is the file's base name in lower case. The description falls back to the base name as
  // spelled, both when levelDesc is missing (Mixed) and when it is an empty string (Quiet).
  const Case cases[] = {
      {"Mixed.LEVEL", "mixed", L"Mixed", 4},
      {"Quiet.level", "quiet", L"Quiet", 2},
      {"Told.level", "told", L"A long way round", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LevelDesc out;
    ASSERT_TRUE(LoadDescriptionExact(LevelDesc::SourceMultiplayer, kLevels, c.file, out));
    EXPECT_EQ(out.source, LevelDesc::SourceMultiplayer);
    EXPECT_STREQ(out.name, c.name);
    // A direct load keeps the spelling it was given. Paths found by the manager's scan carry the
    // file name in upper case instead, as the messages in the next test show.
    EXPECT_EQ(std::string(out.path), std::string(kLevels) + c.file);
    EXPECT_STREQ(out.description, c.description);
    EXPECT_EQ(out.maxPlayers, c.players);
    EXPECT_FALSE(out.md5.IsEmpty());
  }
  LevelDesc mixed;
  ASSERT_TRUE(LoadDescriptionExact(LevelDesc::SourceMultiplayer, kLevels, "Mixed.LEVEL", mixed));
  EXPECT_STREQ(mixed.players[0].name, L"Left");
  EXPECT_EQ(mixed.players[1].raceID, 2);
  // The fraction shows that resources are read as a floating-point number and not cut to a whole
  // one.
  EXPECT_FLOAT_EQ(mixed.players[1].resources, 2500.5f);
  // An entry without a name keeps an empty one; the two entries the level leaves out keep
  // their defaults.
  EXPECT_STREQ(mixed.players[2].name, L"");
  EXPECT_EQ(mixed.players[3].id, 3);
  for (int p : {4, 5}) {
    EXPECT_STREQ(mixed.players[p].name, L"");
    EXPECT_EQ(mixed.players[p].raceID, 0);
    EXPECT_EQ(mixed.players[p].id, 0);
    EXPECT_EQ(mixed.players[p].resources, 0.0f);
  }
}

TEST_F(Levels, FilesThatDoNotReadAreLeftOutWithTheirMessage) {
  write("levels/Good.level", level(2));
  write("levels/Broken.level", "maxPlayers = = 2\n");
  write("levels/Empty.level", "levelDesc = \"no players\"\n");
  // These two files sit on either side of the length limit: a base name of 64 characters is left
  // out, one of 63 is still listed.
  write("levels/" + std::string(64, 'x') + ".level", level(2));
  write("levels/" + std::string(63, 'y') + ".level", level(2));
  // The capture has to exist before restart(), because the messages come from the scan itself.
  vr2test::ReportCapture capture;
  std::vector<std::pair<std::string, unsigned long>> list;
  ASSERT_TRUE(restart().GetMultiplayerLevels(list));
  std::vector<std::string> names;
  for (const auto& [name, key] : list) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"good", std::string(63, 'y')}));
  EXPECT_TRUE(capture.contains("Could not load level description (data:levels\\BROKEN.LEVEL)"));
  EXPECT_TRUE(capture.contains("Error: Could not find maxPlayer value in level (data:levels\\EMPTY.LEVEL)"));
  LevelDesc out;
  EXPECT_FALSE(LoadDescriptionExact(LevelDesc::SourceMultiplayer, kLevels, "NoDot", out));
  EXPECT_TRUE(capture.contains("LoadDescriptionExact: badly named level file with no dot (NoDot)"));
}

TEST_F(Levels, MoreThanSixPlayersKeepTheFirstSix) {
  std::string players = "player = {}\n";
  // The ids start at 10 so that a filled entry cannot be mistaken for an untouched one, whose id
  // is 0. Players 0 to 5 arrive with ids 10 to 15; 16 and 17 are dropped.
  for (int p = 0; p < 8; ++p) players += "player[" + std::to_string(p) + "] = { id = " + std::to_string(p + 10) + " }\n";
  write("levels/Crowd.level", level(8, players));
  vr2test::ReportCapture capture;
  LevelDesc out;
  ASSERT_TRUE(LoadDescriptionExact(LevelDesc::SourceMultiplayer, kLevels, "Crowd.level", out));
  int filled = 0;
  for (const LevelDesc::Player& p : out.players) filled += p.id >= 10 ? 1 : 0;
  EXPECT_EQ(filled, 6);
  EXPECT_TRUE(capture.contains("has more than 6 players"));
}

TEST_F(Levels, ListsSortByNameThenKeyAndLookupsTakeTheLowerKey) {
  write("levels/Beta.level", level(2));
  write("levels/Alpha.level", level(2));
  // This has the same name as levels/Alpha.level once the case is folded, but 3 players instead of
  // 2, so the player count tells which of the two a lookup returned.
  write("mine/ALPHA.level", level(3));
  LevelManager& manager = restart();
  std::vector<std::pair<std::string, unsigned long>> list;
  ASSERT_TRUE(manager.GetMultiplayerLevels(list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].first, "alpha");
  EXPECT_EQ(list[1].first, "alpha");
  EXPECT_LT(list[0].second, list[1].second);
  EXPECT_EQ(list[2].first, "beta");
  // Asking for a profile level still searches the levels of both folders: the answer is the
  // 2-player one from the levels folder, since its key is lower. Only the campaign source, asked
  // below, is kept apart from them.
  const LevelDesc* found = manager.GetLevel(LevelDesc::SourceProfile, "Alpha");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(manager.keyOf(found), list[0].second);
  EXPECT_EQ(found->maxPlayers, 2u);
  EXPECT_EQ(manager.GetLevel(LevelDesc::SourceCampaign, "alpha"), nullptr);
  EXPECT_EQ(manager.GetLevel(list[2].second)->maxPlayers, 2u);
  EXPECT_EQ(manager.GetLevel(static_cast<unsigned long>(99)), nullptr);
}

TEST_F(Levels, ANoLevelManagerListsNothing) {
  // The stale entry shows that the list is emptied even when there is nothing to put in it. The
  // return value is false for an empty result.
  std::vector<std::pair<std::string, unsigned long>> list = {{"stale", 7}};
  EXPECT_FALSE(restart().GetMultiplayerLevels(list));
  EXPECT_TRUE(list.empty());
}

TEST_F(Levels, ALookupByFileNameFindsTheStoredLevelInsteadOfAddingOne) {
  write("levels/Ridge.level", level(2));
  LevelManager& manager = restart();
  // The scan has already stored this level under "ridge", and a name with its extension must lead
  // to that same entry. Reading the file again on each call would give two different pointers and
  // a longer list.
  const LevelDesc* first = manager.GetLevel(LevelDesc::SourceMultiplayer, "Ridge.level");
  const LevelDesc* second = manager.GetLevel(LevelDesc::SourceMultiplayer, "Ridge.level");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  std::vector<std::pair<std::string, unsigned long>> list;
  manager.GetMultiplayerLevels(list);
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(Levels, TheProfileFolderOfADigestIsItsLowerCaseHex) {
  uint8_t digest[MD5::DIGEST_SIZE] = {0x0A, 0xFF, 0x10};
  digest[15] = 0xC3;
  // Each byte gives two digits: 0A FF 10 become "0aff10", the twelve zero bytes at positions 3 to
  // 14 become 24 zeros, and the last byte gives "c3", 32 digits in all.
  EXPECT_EQ(BuildLevelDirectory(MD5Hash(digest)), "profiles:levels\\0aff10" + std::string(24, '0') + "c3\\");
}

TEST_F(Levels, ProfileLevelsAreFoundByTheirDigestOnlyWhenTheyHoldIt) {
  const std::string text = level(2);
  const MD5Hash md5 = vr2test::Md5Of(text);
  // The temporary folder takes host paths, so the alias prefix is cut off here and the backslashes
  // are turned into slashes below.
  const std::string folder = BuildLevelDirectory(md5).substr(std::strlen("profiles:"));
  std::string hostFolder = folder;
  for (char& c : hostFolder) c = c == '\\' ? '/' : c;
  // The manager starts before any profile file exists, so the level found below can only come from
  // the lookup by digest.
  LevelManager& manager = restart();
  // Two files in the folder: no level.
  writeProfile(hostFolder + "One.level", text);
  writeProfile(hostFolder + "Two.level", text);
  EXPECT_EQ(manager.GetLevel(md5), nullptr);
  std::filesystem::remove(m_profiles.path() / hostFolder / "Two.level");
  // The earlier failure is not remembered: the same digest succeeds as soon as the folder holds
  // exactly one file.
  const LevelDesc* found = manager.GetLevel(md5);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->source, LevelDesc::SourceProfile);
  EXPECT_STREQ(found->name, "one");
  // A folder whose file holds other bytes than its name says is refused.
  const MD5Hash other = vr2test::Md5Of("something else");
  std::string otherFolder = BuildLevelDirectory(other).substr(std::strlen("profiles:"));
  for (char& c : otherFolder) c = c == '\\' ? '/' : c;
  // The text is a valid level, but its digest is md5 and not other, so only the comparison of the
  // contents with the folder name can refuse it.
  writeProfile(otherFolder + "Fake.level", text);
  vr2test::ReportCapture capture;
  EXPECT_EQ(manager.GetLevel(other), nullptr);
  EXPECT_TRUE(capture.contains("does not hold the level its folder names"));
}

// A source whose files take at most a few bytes, as a full disk would.
class ShortSource : public FilePath::Source {
 public:
  bool ConvertFromAlias(char*, const char*, StreamMode) override { return false; }
  bool ConvertToAlias(char*, const char*) override { return false; }
  std::unique_ptr<ByteStream> FileOpen(const char* path, StreamMode mode) override {
    // Only writing works here; an attempt to read finds nothing.
    if (!(mode & SM_Write)) return nullptr;
    opened.push_back(path);
    auto stream = std::make_unique<RamStream>();
    // The stream ends after the four bytes of m_buffer, while the level text "maxPlayers = 2" with
    // its newline needs 15, so the write must fall short.
    stream->Attach(m_buffer, sizeof m_buffer, false, SM_Write);
    return stream;
  }
  bool FileDel(const char* path) override {
    deleted.push_back(path);
    return true;
  }
  int FileType(const char* path, StreamMode) override {
    // A path counts as a file once it has been opened for writing, so code that checks for the
    // file before deleting it still gets to FileDel.
    return std::find(opened.begin(), opened.end(), path) != opened.end() ? FILEPATH_TYPE_FILE : FILEPATH_TYPE_NONE;
  }
  void FileList(const char*, std::vector<std::string>&) override {}

  std::vector<std::string> opened;
  std::vector<std::string> deleted;

 private:
  char m_buffer[4] = {};
};

TEST_F(Levels, SavingADownloadedLevelWritesOnlyWholePlainFiles) {
  LevelManager& manager = restart();
  const std::string text = level(2);
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const MD5Hash md5 = vr2test::Md5Of(text);
  ASSERT_TRUE(manager.SaveLevelFile(md5, "Arena", begin, begin + text.size()));
  // The saved level is found by its digest without another restart().
  EXPECT_EQ(manager.GetLevel(md5)->maxPlayers, 2u);
  // Names from a peer that leave the folder, or name another place, are refused.
  vr2test::ReportCapture capture;
  for (const char* name : {"../Arena", "..", "a/b", "a\\b", "data:Arena", ""}) {
    SCOPED_TRACE(name);
    // The digest and the bytes are the ones that were just saved successfully, so the name alone
    // causes each refusal.
    EXPECT_FALSE(manager.SaveLevelFile(md5, name, begin, begin + text.size()));
  }
  // A short write removes what was written.
  auto source = std::make_shared<ShortSource>();
  // The save that worked above is repeated with the same arguments, but "profiles" now leads to
  // the short source.
  FilePath::RemoveAllAliases();
  ASSERT_TRUE(FilePath::AddAlias("profiles", "short", 10, source));
  EXPECT_FALSE(manager.SaveLevelFile(md5, "Arena", begin, begin + text.size()));
  ASSERT_EQ(source->opened.size(), 1u);
  // One file was opened, and exactly that path was deleted, so no partial level is left to be
  // found later.
  EXPECT_EQ(source->deleted, source->opened);
}

}  // namespace
