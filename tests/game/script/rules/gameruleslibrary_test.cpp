// The game rules library over rule files the test writes into a data folder of its own.

#include "game/script/rules/gameruleslibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "core/archive/archivemanager.h"
#include "core/archive/archivewriter.h"
#include "core/filepath.h"
#include "core/localizer.h"
#include "lua/localedir/localizerdirectory.h"
#include "core/filepath_hd.h"
#include "core/md5.h"
#include "support/md5_of.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// Checks how the game rules library reads Lua rule files, tells them apart by the MD5 digest of
// their bytes and chooses a default. Rule files, loose or packed in an archive, are written before
// start(), since Startup is what reads them. Lookups by name return a pointer to a digest, and
// GetDescription turns a digest into names, texts and paths. TearDown shuts the library down
// before it removes the aliases.
std::string rules(const std::string& name, const std::string& description = "") {
  std::string text = "GameRulesName = \"" + name + "\"\n";
  if (!description.empty()) text += "Description = \"" + description + "\"\n";
  return text;
}

class Rules : public testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "fixture", 10, FilePathHD::Create(m_data.path().c_str(), SM_Read)));
  }
  void TearDown() override {
    GameRulesLibrary::Shutdown();
    FilePath::RemoveAllAliases();
  }
  void write(const std::string& file, const std::string& text) { m_data.write("LevelData/Multiplayer/" + file, text); }
  GameRulesLibrary& start() {
    GameRulesLibrary::Startup();
    return *GameRulesLibrary::Instance();
  }
  // The name of a listed digest.
  static std::string nameOf(const GameRulesLibrary& library, const MD5Hash* md5) {
    // The description is used without a check, so the digest must be one that this library listed.
    return library.GetDescription(*md5)->name;
  }

  vr2test::TempDir m_data;
};

TEST_F(Rules, DescriptionsReadNamesAndTextsOrFallBack) {
  write("Skirmish.lua", rules("Open skirmish", "Two sides and a belt"));
  write("Plain.lua", "Other = 1\n");
  // The campaign's rules lie outside the folder that write() fills. They are listed as
  // "SinglePlayer", without the "Options" of the file name, as the lookup below shows.
  m_data.write("LevelData/Campaign/SinglePlayerOptions.lua", rules("The campaign"));
  const GameRulesLibrary& library = start();
  ASSERT_EQ(library.size(), 3u);
  // The file's base name is stored in upper case, yet this lower-case name finds it: narrow
  // lookups ignore case too.
  const MD5Hash* skirmish = library.GetGuid("skirmish");
  ASSERT_NE(skirmish, nullptr);
  const auto* d = library.GetDescription(*skirmish);
  EXPECT_EQ(d->displayName, L"Open skirmish");
  EXPECT_EQ(d->description, L"Two sides and a belt");
  EXPECT_EQ(d->path, "data:LevelData\\Multiplayer\\SKIRMISH.LUA");
  EXPECT_EQ(d->archive, "");
  // The wide lookup goes by the display name, in any case.
  EXPECT_EQ(library.GetGuid(L"OPEN SKIRMISH"), skirmish);
  // Without a name the file's base name shows; without a description, nothing.
  const auto* plain = library.GetDescription(*library.GetGuid("PLAIN"));
  EXPECT_EQ(plain->displayName, L"PLAIN");
  EXPECT_EQ(plain->description, L"");
  EXPECT_NE(library.GetGuid("SinglePlayer"), nullptr);
  EXPECT_EQ(library.GetGuid("Nothing"), nullptr);
  EXPECT_EQ(library.GetGuid(L"Nothing"), nullptr);
}

TEST_F(Rules, TheSameBytesTwiceAreOneRuleSetDescribedByTheLastRead) {
  write("First.lua", rules("Same"));
  write("Second.lua", rules("Same"));
  const GameRulesLibrary& library = start();
  // The digest covers the contents and not the file name, so both files have the same key. SECOND
  // is read after FIRST and replaces its description.
  ASSERT_EQ(library.size(), 1u);
  std::vector<const MD5Hash*> all;
  ASSERT_EQ(library.GetAllGameRuleSets(all), 1u);
  EXPECT_EQ(nameOf(library, all[0]), "SECOND");
}

TEST_F(Rules, AFileThatDoesNotRunIsNotListed) {
  write("Good.lua", rules("Good"));
  write("Bad.lua", "GameRulesName = = 1\n");
  vr2test::ReportCapture capture;
  const GameRulesLibrary& library = start();
  EXPECT_EQ(library.size(), 1u);
  EXPECT_TRUE(capture.contains("Error parsing 'data:LevelData\\Multiplayer\\BAD.LUA'"));
}

// The bytes compare as unsigned values from the first one on, so the earliest byte that differs
// decides the order.
bool digestLess(const MD5Hash& a, const MD5Hash& b) { return std::memcmp(a.GetValue(), b.GetValue(), MD5::DIGEST_SIZE) < 0; }

TEST_F(Rules, TheDefaultDeathmatchListsFirstAndTheFormerFirstTakesItsPlace) {
  // Five listed rule sets (a name differing from "SinglePlayer" in case among them), their
  // texts salted until "Deathmatch" is third in digest order.
  const std::vector<std::string> names = {"Alpha", "Beta", "Deathmatch", "Gamma", "singleplayer"};
  std::vector<std::pair<MD5Hash, std::string>> sorted;
  std::vector<std::string> texts;
  // The salt goes into a trailing Lua comment, which changes the digest but not what the script
  // sets. "Deathmatch" lands third in about one try out of five, so the loop ends quickly, and at
  // the same salt on every run.
  for (int salt = 0;; ++salt) {
    sorted.clear();
    texts.clear();
    for (const std::string& name : names) {
      texts.push_back(rules(name) + "-- " + std::to_string(salt) + "\n");
      sorted.emplace_back(vr2test::Md5Of(texts.back()), name);
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return digestLess(a.first, b.first); });
    // Third place tells a swap from a move to the front. From A B D C E a swap gives D B A C E,
    // while moving D forward would give D A B C E.
    if (sorted[2].second == "Deathmatch") break;
  }
  for (std::size_t i = 0; i < names.size(); ++i) write(names[i] + ".lua", texts[i]);
  // This set is held by the library but left out of GetAllGameRuleSets, so five sets are listed
  // and not six. The file named "singleplayer" stays in the list because the exclusion compares
  // the case exactly.
  m_data.write("LevelData/Campaign/SinglePlayerOptions.lua", rules("Campaign"));
  const GameRulesLibrary& library = start();
  MD5Hash chosen;
  ASSERT_TRUE(library.GetDefaultRules(chosen));
  EXPECT_EQ(library.GetDescription(chosen)->name, "DEATHMATCH");
  std::vector<const MD5Hash*> all;
  ASSERT_EQ(library.GetAllGameRuleSets(all), 5u);
  std::vector<std::string> listed;
  for (const MD5Hash* md5 : all) listed.push_back(library.GetDescription(*md5)->name);
  std::swap(sorted[0], sorted[2]);
  std::vector<std::string> expected;
  for (const auto& entry : sorted) {
    std::string upper = entry.second;
    // The inner cast is needed because std::toupper is undefined for negative values, which a
    // plain char can hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    expected.push_back(upper);
  }
  EXPECT_EQ(listed, expected);
  // The list is appended to, not cleared.
  std::vector<const MD5Hash*> more = {nullptr};
  // The return value counts the sets that were added, 5, and not the length of the list, which is
  // 6 with the null entry already in it.
  EXPECT_EQ(library.GetAllGameRuleSets(more), 5u);
  EXPECT_EQ(more.size(), 6u);
  EXPECT_EQ(more[0], nullptr);
}

TEST_F(Rules, WithoutDeathmatchTheSmallestDigestIsTheDefault) {
  write("Alpha.lua", rules("Alpha"));
  write("Beta.lua", rules("Beta"));
  write("Gamma.lua", rules("Gamma"));
  const GameRulesLibrary& library = start();
  MD5Hash chosen;
  ASSERT_TRUE(library.GetDefaultRules(chosen));
  std::vector<const MD5Hash*> all;
  library.GetAllGameRuleSets(all);
  // With no Deathmatch set there is nothing to swap, so the default is simply the head of the
  // list.
  EXPECT_TRUE(chosen == *all[0]);
  // The default is the smallest digest: no other digest sorts before it.
  for (const MD5Hash* md5 : all)
    EXPECT_LE(std::memcmp(chosen.GetValue(), md5->GetValue(), MD5::DIGEST_SIZE), 0);
}

TEST_F(Rules, AnEmptyLibraryHasNoDefault) {
  // Starting without rule files is allowed; the missing default shows only in the false result
  // below.
  const GameRulesLibrary& library = start();
  MD5Hash chosen;
  EXPECT_FALSE(library.GetDefaultRules(chosen));
  std::vector<const MD5Hash*> all;
  EXPECT_EQ(library.GetAllGameRuleSets(all), 0u);
}

// A rule set in an archive of the "gamerules:" folder, its texts in the archive's own locale
// table: the ids 8000 to 8999 resolve while the file is read.
TEST_F(Rules, ArchivedRuleSetsReadTheirTextsFromTheArchivesLocale) {
  ArchiveManager::Startup();
  Localizer::Initialize();
  // The folder's own locale lists no dictionaries, so "$8001" and "$8002" can get their texts only
  // from the archive. The file is in place before the directory restarts.
  m_data.write("Locale/LocaleDat.lua", "Dictionaries = {}\n");
  LocalizerDirectory::Restart();
  ArchiveWriter writer;
  std::string error;
  // AddTable returns the table's index, which AddFile takes below, or a negative number with the
  // reason in error.
  const int data = writer.AddTable("Data", "TOCData", error);
  const int locale = writer.AddTable("Locale", "English", error);
  ASSERT_GE(data, 0) << error;
  ASSERT_GE(locale, 0) << error;
  const std::string ruleText = "GameRulesName = \"$8001\"\nDescription = \"$8002\"\n";
  const std::string dictionary =
      "filerange 8000 8999\nrangestart 8000 8999\n8001 Arena rules\n8002 Last ship standing\nrangeend\n";
  ASSERT_TRUE(writer.AddFile(data, "LevelData\\Multiplayer\\Arena.lua", {ruleText.begin(), ruleText.end()},
                             ARCHIVE_STORAGE_STORED, false, error))
      << error;
  // This one runs just as well as Arena.lua but lies outside LevelData\Multiplayer, so the library
  // must end up with one set and not two.
  ASSERT_TRUE(writer.AddFile(data, "LevelData\\Other\\Skipped.lua", {ruleText.begin(), ruleText.end()},
                             ARCHIVE_STORAGE_STORED, false, error))
      << error;
  ASSERT_TRUE(writer.AddFile(locale, "Arena.dat", {dictionary.begin(), dictionary.end()}, ARCHIVE_STORAGE_STORED, false,
                             error))
      << error;
  // The placeholder makes the rules folder exist before the archive is written into it.
  m_data.write("rules/.keep", "");
  const std::string archive = (m_data.path() / "rules" / "Arena.big").string();
  ASSERT_TRUE(writer.Write(archive, error)) << error;
  ASSERT_TRUE(FilePath::AddAlias("gamerules", "fixture", 10, FilePathHD::Create((m_data.path() / "rules").c_str(), SM_Read)));

  const GameRulesLibrary& library = start();
  ASSERT_EQ(library.size(), 1u);
  const MD5Hash* md5 = library.GetGuid("arena");
  ASSERT_NE(md5, nullptr);
  const auto* d = library.GetDescription(*md5);
  EXPECT_EQ(d->displayName, L"Arena rules");
  EXPECT_EQ(d->description, L"Last ship standing");
  // The archive is recorded by its full host path, while the path below names the file inside it.
  // For loose files the archive stays empty.
  EXPECT_EQ(d->archive, archive);
  // Archives keep their names in lower case.
  EXPECT_EQ(d->path, "data:leveldata\\multiplayer\\arena.lua");
  // The archive's texts go with it.
  wchar_t text[64];
  // The description holds resolved text and not ids, so the names checked above stay readable even
  // though "$8001" no longer resolves.
  EXPECT_FALSE(Localizer::ConvertLocIDToLocalized("$8001", text, 64));
  // The three systems go down in the reverse order of their start.
  LocalizerDirectory::Shutdown();
  Localizer::Shutdown();
  ArchiveManager::Shutdown();
}

}  // namespace
