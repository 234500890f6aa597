/*
 * Drives LocalizerDirectory through its two stages: picking one language's table from an archive
 * and mapping it, then loading the dictionaries that a Lua script lists into Localizer. The
 * fixture works on process-wide state (aliases, archive manager, localizer, command line), so it
 * sets that up and clears it around each test. A loading test maps "locale:" from an archive or a
 * folder, maps "data:" with the script in it, and then calls Restart. The outcome is read back as
 * served paths, as the list of loaded names and as the text of an id.
 */
#include "lua/localedir/localizerdirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/archivemanager.h"
#include "core/archive/archivewriter.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/localizer.h"
#include "base/cmdline.h"
#include "support/temp_dir.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

struct ArchiveTable {
  std::string alias;
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // archive path, contents
};

// A text dictionary that claims the ids first .. first + 999 and gives id first the text.
std::string DatDictionary(int first, const std::string& text) {
  // DatDictionary(1000, "A") gives the lines "filerange 1000 1999", "rangestart 1000 1999", "1000
  // A" and "rangeend". Two texts made with the same first id claim the same range, so they cannot
  // be loaded together.
  const std::string a = std::to_string(first);
  const std::string b = std::to_string(first + 999);
  return "filerange " + a + " " + b + "\nrangestart " + a + " " + b + "\n" + a + " " + text + "\nrangeend\n";
}

// A UTF-16 dictionary holding one line (ASCII text only).
std::string UcsDictionary(int id, const std::string& text) {
  const std::string line = std::to_string(id) + " " + text + "\r\n";
  // FF FE is the byte order mark of little-endian UTF-16, so each character below is followed by
  // its zero high byte.
  std::string bytes = "\xFF\xFE";
  for (char c : line) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// The locale script listing entries, each a Lua expression ("{name=\"a.dat\"}").
std::string LocaleScript(const std::vector<std::string>& entries) {
  std::string script = "Dictionaries = {\n";
  for (const std::string& entry : entries) script += "  " + entry + ",\n";
  return script + "}\n";
}

// An id that no loaded dictionary holds comes back as a dollar sign and the number, such as
// "$4000". The tests use that form to show that a dictionary is not loaded.
std::string Text(int id) { return Localizer::LocString2String(Localizer::GetString(id).c_str()); }

bool Served(const std::string& aliasedPath) { return FilePath::GetFileType(aliasedPath.c_str(), SM_Read) == FILEPATH_TYPE_FILE; }

class LocalizerDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ArchiveManager::Startup();
    Localizer::Initialize();
    // Drops options, so a test that sets none runs with the default language, English.
    CmdLine::Setup(0, nullptr);
  }
  void TearDown() override {
    // This unloads its dictionaries from Localizer, so it has to come before Localizer itself is
    // shut down.
    LocalizerDirectory::Shutdown();
    Localizer::Shutdown();
    FilePath::RemoveAllAliases();
    ArchiveManager::Shutdown();
    // Lets go of the pointer into m_args before the fixture and its vector are destroyed.
    CmdLine::Setup(0, nullptr);
  }

  // The command line keeps a pointer to the vector, so the fixture holds it.
  void SetOptions(std::vector<const char*> options) {
    // The first entry takes the place of the program name, as in argv, so the options start at
    // index 1.
    m_args = {"vr2"};
    m_args.insert(m_args.end(), options.begin(), options.end());
    CmdLine::Setup(static_cast<int>(m_args.size()), m_args.data());
  }

  // Empties the alias table and the archive manager between two mappings of one test.
  static void ResetArchives() {
    // The command line is left alone, so the language set by SetOptions carries over to the next
    // mapping.
    FilePath::RemoveAllAliases();
    ArchiveManager::Shutdown();
    ArchiveManager::Startup();
  }

  // Writes an archive with one table per entry, in the given order, into the temporary folder and
  // loads it. The returned id is what the mapping calls take; 0 means that loading failed. The
  // checks are EXPECTs because a gtest ASSERT needs a function that returns void.
  uint32_t LoadArchive(const std::string& file, const std::vector<ArchiveTable>& tables, const char* idText = "main") {
    ArchiveWriter writer;
    std::string error;
    for (const ArchiveTable& table : tables) {
      const int index = writer.AddTable(table.alias, table.name, error);
      EXPECT_GE(index, 0) << error;
      for (const auto& [path, contents] : table.files) {
        EXPECT_TRUE(writer.AddFile(index, path, {contents.begin(), contents.end()}, ARCHIVE_STORAGE_STORED, false, error))
            << error;
      }
    }
    const std::string path = (m_dir.path() / file).string();
    EXPECT_TRUE(writer.Write(path, error)) << error;
    return ArchiveManager::Instance()->LoadArchive(path.c_str(), idText);
  }

  // Serves "data:" from the folder "data" of the temporary folder, holding the locale script.
  void MapDataFolder(const std::string& script) {
    // The script goes in before the alias is added, so the folder exists when FilePathHD::Create
    // gets its path. A test may write the script again later: the next Restart reads the new text
    // through the same alias.
    m_dir.write("data/Locale/LocaleDat.lua", script);
    ASSERT_TRUE(FilePath::AddAlias("Data", "hd", 100, FilePathHD::Create((m_dir.path() / "data").c_str(), SM_Read)));
  }

  // Serves "locale:" from the folder "locale" of the temporary folder, holding files.
  void MapLocaleFolder(const std::vector<std::pair<std::string, std::string>>& files) {
    // Makes the folder exist even when files is empty.
    m_dir.write("locale/.keep", "");
    for (const auto& [name, contents] : files) m_dir.write("locale/" + name, contents);
    ASSERT_TRUE(FilePath::AddAlias("Locale", "hd", 100, FilePathHD::Create((m_dir.path() / "locale").c_str(), SM_Read)));
  }

  static std::vector<std::string> Loaded() {
    // Instance is null before the first Restart and after Shutdown. The marker entry keeps that
    // state apart from a list that exists but is empty, which IsEmpty would accept.
    const std::vector<std::string>* list = LocalizerDirectory::Instance();
    return list ? *list : std::vector<std::string>{"<no list>"};
  }

  // Outlives TearDown, which first drops the aliases and archives that refer to files in here.
  vr2test::TempDir m_dir;
  std::vector<const char*> m_args;
};

// ---- choosing and mapping the locale table ------------------------------------------------------

struct MapCase {
  const char* label;
  const char* alias;                    // alias of the locale tables
  std::vector<std::string> tables;      // names of the locale tables, in archive order
  std::vector<const char*> options;
  const char* chosen;                   // null: no table is the current language's
};

// The language name is looked for inside the table name, ignoring case, so "french" finds "French"
// and English finds "EnglishUS". Both mapping calls return whether a table was chosen, but differ
// when none was: MapArchiveWithLocale then serves the tables of each language,
// MapArchiveOnlyLocale serves nothing.
TEST_F(LocalizerDirectoryTest, MapsOnlyTheCurrentLanguagesTable) {
  // The two English cases pull in opposite directions. When English is the current language, the
  // first match wins and EnglishUS is chosen from EnglishUS, EnglishUK. When Spanish is asked for
  // and not found, the search falls back to the last English table, EnglishUK.
  const std::vector<MapCase> cases = {
      {"the option picks French", "Locale", {"French", "English"}, {"-locale", "french"}, "French"},
      {"without the option English", "LOCALE", {"French", "English"}, {}, "English"},
      {"an option without a value is absent", "Locale", {"French", "English"}, {"-locale", "-windowed"}, "English"},
      {"no table of the language and none English", "Locale", {"French", "German"}, {"-locale", "Spanish"}, nullptr},
      {"the last English table is the fallback", "Locale", {"EnglishUS", "French", "EnglishUK"}, {"-locale", "Spanish"},
       "EnglishUK"},
      {"the first table of the language wins", "Locale", {"EnglishUS", "EnglishUK"}, {}, "EnglishUS"},
      {"no locale table at all", "Locale", {}, {}, nullptr},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.label);
    SetOptions(c.options);
    std::vector<ArchiveTable> tables = {{"Data", "TOCData", {{"data.txt", "d"}}}};
    // Each table holds one file named after the table, so the paths that are served tell which
    // tables are mapped.
    for (const std::string& name : c.tables) tables.push_back({c.alias, name, {{name + ".txt", name}}});

    // With the data tables: the other languages' tables stay unmapped, unless none is chosen.
    ResetArchives();
    uint32_t id = LoadArchive("with.big", tables);
    ASSERT_NE(id, 0u);
    const std::shared_ptr<Archive> archive = ArchiveManager::Instance()->GetArchive(id);
    const Archive::TOCIterator found = LocalizerDirectory::FindLocaleTOC(*archive);
    // The end iterator means that no table fits. It is turned into a null pointer because
    // EXPECT_STREQ takes two nulls as equal, which matches a null chosen.
    EXPECT_STREQ(found == archive->TOC_end() ? nullptr : found->GetTOCName(), c.chosen);
    EXPECT_EQ(LocalizerDirectory::MapArchiveWithLocale(id, 100), c.chosen != nullptr);
    // Served even where the call above returned false: the result speaks of the locale table, not
    // of the data tables.
    EXPECT_TRUE(Served("data:data.txt"));
    for (const std::string& name : c.tables) {
      // The null test has to come first, since comparing a std::string with a null pointer is
      // undefined.
      EXPECT_EQ(Served("locale:" + name + ".txt"), c.chosen == nullptr || name == c.chosen) << name;
    }

    // Only the chosen table, or nothing.
    ResetArchives();
    id = LoadArchive("only.big", tables);
    EXPECT_EQ(LocalizerDirectory::MapArchiveOnlyLocale(id, 100), c.chosen != nullptr);
    EXPECT_FALSE(Served("data:data.txt"));
    for (const std::string& name : c.tables) {
      EXPECT_EQ(Served("locale:" + name + ".txt"), c.chosen != nullptr && name == c.chosen) << name;
    }
  }
}

TEST_F(LocalizerDirectoryTest, MappingThatFailsIsNotReportedAsDone) {
  SetOptions({"-locale", "French"});
  const std::vector<ArchiveTable> tables = {{"Locale", "French", {{"french.txt", "f"}}},
                                            {"Data", "TOCData", {{"data.txt", "d"}}}};
  const uint32_t first = LoadArchive("a.big", tables);
  // This mapping must succeed, because it takes the mapping ids that the later loads of the file
  // run into.
  EXPECT_TRUE(LocalizerDirectory::MapArchiveWithLocale(first, 100));
  // The same file under the same id text: the French table's mapping id is taken, so the
  // mapping is undone after the table was chosen.
  const uint32_t second = LoadArchive("a.big", tables);
  EXPECT_FALSE(LocalizerDirectory::MapArchiveWithLocale(second, 100));
  const uint32_t third = LoadArchive("a.big", tables);
  EXPECT_FALSE(LocalizerDirectory::MapArchiveOnlyLocale(third, 100));

  // The first archive is still loaded and mapped, so this is refused for being repeated, not for a
  // clash between two archives.
  EXPECT_FALSE(LocalizerDirectory::MapArchiveWithLocale(first, 100)) << "an archive is mapped once";
  EXPECT_FALSE(LocalizerDirectory::MapArchiveWithLocale(9999, 100)) << "no such archive";
  EXPECT_FALSE(LocalizerDirectory::MapArchiveOnlyLocale(9999, 100));
}

// ---- loading the dictionaries ------------------------------------------------------------------

TEST_F(LocalizerDirectoryTest, LoadsTheDictionariesOfTheMappedLanguage) {
  SetOptions({"-locale", "french"});
  // Both tables hold the same path and the same id, so the text of id 1000 is what tells the
  // languages apart.
  const uint32_t id = LoadArchive("main.big", {{"Locale", "English", {{"strings.dat", DatDictionary(1000, "Start")}}},
                                               {"Locale", "French", {{"strings.dat", DatDictionary(1000, "Jouer")}}}});
  ASSERT_TRUE(LocalizerDirectory::MapArchiveWithLocale(id, 100));
  MapDataFolder(LocaleScript({R"({ name = "strings.dat" })"}));

  EXPECT_EQ(LocalizerDirectory::Instance(), nullptr) << "no list before the first Restart";
  ASSERT_TRUE(LocalizerDirectory::Restart());
  // Names are listed with the alias prefix, the form that Append and UnloadLocale take as well.
  EXPECT_THAT(Loaded(), ElementsAre("LOCALE:strings.dat"));
  EXPECT_EQ(Text(1000), "Jouer");
}

// An entry that cannot be used is passed over without stopping the others, and Restart still
// returns true. A name containing ".dat" is tried as it stands and then with ".ucs" in place of
// everything from ".dat" on: "strings.dat" is not there, so "strings.ucs" is loaded.
TEST_F(LocalizerDirectoryTest, FallsBackToUcsAndSkipsWhatIsNoDictionary) {
  MapLocaleFolder({{"menu.dat", DatDictionary(1000, "Start")},
                   {"strings.ucs", UcsDictionary(2000, "Quit")},
                   {"other.ucs", UcsDictionary(3000, "Other")},
                   {"broken.dat", "not a dictionary"},
                   {"readme.txt", DatDictionary(4000, "Readme")}});
  MapDataFolder(LocaleScript({
      R"({ name = "menu.dat" })",
      R"({ name = "strings.dat" })",      // only strings.ucs exists
      R"({ name = "other.dat.old" })",    // everything from ".dat" on gives way to ".ucs"
      R"({ name = "broken.dat" })",       // neither form loads
      R"({ name = "missing.dat" })",
      R"({ name = "readme.txt" })",       // no ".dat": not even tried
      R"({ name = { } })",
      R"({ })",
      R"("menu.dat")",
      R"(5)",
  }));
  ASSERT_TRUE(LocalizerDirectory::Restart());
  // The order of loading is not part of what this test demands.
  EXPECT_THAT(Loaded(), UnorderedElementsAre("LOCALE:menu.dat", "LOCALE:strings.ucs", "LOCALE:other.ucs"));
  EXPECT_EQ(Text(1000), "Start");
  EXPECT_EQ(Text(2000), "Quit");
  EXPECT_EQ(Text(3000), "Other");
  EXPECT_EQ(Text(4000), "$4000");
}

TEST_F(LocalizerDirectoryTest, NamesReachOnlyFilesBelowTheLocaleAlias) {
  // Each name would reach outside.dat if the file paths let it through.
  const std::string outside = m_dir.write("outside.dat", DatDictionary(5000, "Outside")).string();
  // The folder sub has to exist, so that the name stepping into it and out again would lead to a
  // real place.
  MapLocaleFolder({{"sub/.keep", ""}});
  MapDataFolder(LocaleScript({
      R"({ name = "..\\outside.dat" })",
      R"({ name = "../outside.dat" })",
      R"({ name = "sub\\..\\..\\outside.dat" })",
      "{ name = \"" + outside + "\" }",
      R"({ name = "C:\\outside.dat" })",
  }));
  ASSERT_TRUE(LocalizerDirectory::Restart());
  EXPECT_THAT(Loaded(), IsEmpty());
  EXPECT_EQ(Text(5000), "$5000");
}

TEST_F(LocalizerDirectoryTest, RestartReplacesWhatTheLastRestartLoaded) {
  // b.dat claims the same ids as a.dat: it loads only once a.dat is gone.
  MapLocaleFolder({{"a.dat", DatDictionary(1000, "A")}, {"b.dat", DatDictionary(1000, "B")}});
  MapDataFolder(LocaleScript({R"({ name = "a.dat" })"}));
  ASSERT_TRUE(LocalizerDirectory::Restart());
  EXPECT_EQ(Text(1000), "A");

  m_dir.write("data/Locale/LocaleDat.lua", LocaleScript({R"({ name = "b.dat" })"}));
  ASSERT_TRUE(LocalizerDirectory::Restart());
  EXPECT_THAT(Loaded(), ElementsAre("LOCALE:b.dat"));
  EXPECT_EQ(Text(1000), "B");

  // An unloaded name stays listed; the next Restart unloads it again, which changes nothing.
  LocalizerDirectory::UnloadLocale("LOCALE:b.dat");
  EXPECT_EQ(Text(1000), "$1000");
  EXPECT_THAT(Loaded(), ElementsAre("LOCALE:b.dat"));
  ASSERT_TRUE(LocalizerDirectory::Restart());
  EXPECT_THAT(Loaded(), ElementsAre("LOCALE:b.dat"));
  EXPECT_EQ(Text(1000), "B");
}

// Restart returns false when the script is missing or fails to parse or run, and true when it runs
// but leaves no usable Dictionaries table. Either way the earlier dictionaries are gone and an
// empty list remains.
TEST_F(LocalizerDirectoryTest, ScriptThatDoesNotRunLoadsNothing) {
  MapLocaleFolder({{"a.dat", DatDictionary(1000, "A")}});
  MapDataFolder(LocaleScript({R"({ name = "a.dat" })"}));
  ASSERT_TRUE(LocalizerDirectory::Restart());

  struct ScriptCase {
    const char* label;
    const char* script;  // null: no script file
    bool result;
  };
  const ScriptCase cases[] = {
      {"a syntax error", "Dictionaries = { { name = ", false},
      {"a run-time error", "Dictionaries = nil + 1", false},
      {"no script", nullptr, false},
      {"no Dictionaries", "Other = { { name = \"a.dat\" } }", true},
      {"Dictionaries no table", "Dictionaries = \"a.dat\"", true},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Takes away the script of the previous case, so that a null script really means no file.
    // Where there is no file, remove returns false and does not throw.
    std::filesystem::remove(m_dir.path() / "data/Locale/LocaleDat.lua");
    if (c.script) m_dir.write("data/Locale/LocaleDat.lua", c.script);
    EXPECT_EQ(LocalizerDirectory::Restart(), c.result);
    EXPECT_THAT(Loaded(), IsEmpty());
    EXPECT_EQ(Text(1000), "$1000") << "what the last Restart loaded is unloaded";
  }
}

TEST_F(LocalizerDirectoryTest, AppendAndShutdown) {
  MapLocaleFolder({{"a.dat", DatDictionary(1000, "A")}, {"extra.dat", DatDictionary(2000, "Extra")}});
  // Without a Restart there is no list to enter the name in, so Append refuses before the
  // dictionary reaches Localizer.
  EXPECT_FALSE(LocalizerDirectory::Append("LOCALE:extra.dat", 2000, 2999)) << "nothing could unload it";
  EXPECT_EQ(Text(2000), "$2000");

  MapDataFolder(LocaleScript({R"({ name = "a.dat" })"}));
  ASSERT_TRUE(LocalizerDirectory::Restart());
  EXPECT_TRUE(LocalizerDirectory::Append("LOCALE:extra.dat", 0, 0));
  EXPECT_FALSE(LocalizerDirectory::Append("LOCALE:missing.dat", 0, 0));
  EXPECT_FALSE(LocalizerDirectory::Append("LOCALE:EXTRA.DAT", 0, 0)) << "the name is loaded already";
  EXPECT_THAT(Loaded(), ElementsAre("LOCALE:a.dat", "LOCALE:extra.dat"));
  EXPECT_EQ(Text(2000), "Extra");

  // Unloads what the script listed and what Append added alike. The second call below finds no
  // list and still reports success.
  EXPECT_TRUE(LocalizerDirectory::Shutdown());
  EXPECT_EQ(LocalizerDirectory::Instance(), nullptr);
  EXPECT_EQ(Text(1000), "$1000");
  EXPECT_EQ(Text(2000), "$2000");
  EXPECT_TRUE(LocalizerDirectory::Shutdown());
}

// ---- _stristr --------------------------------------------------------------------------------------

TEST(LocalizerDirectoryStristr, FindsThePatternIgnoringCase) {
  struct Case {
    const char* text;
    const char* pattern;
    int at;  // -1: not found
  };
  // An empty text finds nothing, not even an empty pattern, while strstr would return the text.
  // "aab" with "ab" covers a match that starts at 0, breaks off at the second character and has to
  // be taken up again from 1.
  const Case cases[] = {
      {"", "", -1},         {"", "a", -1},       {"abc", "", 0},    {"English", "english", 0},
      {"TOCFrench", "FRENCH", 3}, {"aab", "ab", 1}, {"abc", "abcd", -1}, {"abc", "x", -1},
      {"Deutsch", "sch", 4},
  };
  for (const Case& c : cases) {
    const char* found = LocalizerDirectory::_stristr(c.text, c.pattern);
    EXPECT_EQ(found ? static_cast<int>(found - c.text) : -1, c.at) << '"' << c.text << "\" \"" << c.pattern << '"';
  }
}

}  // namespace
