/*
 * Builds data folders and archives in a temporary tree, runs the data path's start-up over them
 * and reads files back through the resulting aliases to see which source won. In most tests the
 * archives and the command line are prepared first, because AppInitNS::SetupFilePath works from
 * what it finds when it is called. Locale choice and the marker search are also called directly.
 * Aliases and the archive manager are global, so the fixture clears and shuts them down around its
 * tests.
 */
#include "app/appdata.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/appobj.h"
#include "core/archive/archivemanager.h"
#include "core/archive/archivetool.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/filepath_stream.h"
#include "base/cmdline.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"
#include "app/app_fixture.h"

namespace {

namespace fs = std::filesystem;

class DataTreeTest : public vr2test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    fs::create_directories(data());
    ArchiveManager::Startup();
  }
  void TearDown() override {
    // The aliases outlive the test object, so one left here would still be there for the next test
    // in the same program. They go while the archive manager is still up, the reverse of their
    // making.
    FilePath::RemoveAllAliases();
    ArchiveManager::Shutdown();
    AppFixture::TearDown();
  }
  fs::path data() const { return m_dir.path() / "data"; }
  // Packs files (name -> text) into the data folder's archive name under one table.
  void pack(const std::string& name, const std::map<std::string, std::string>& files, const char* table = "Data",
            const char* alias = "Data") {
    // Each archive has a source folder named after it, so archives that hold the same file name
    // keep their own text.
    const std::string source = "src/" + name;
    fs::create_directories(m_dir.path() / source);
    for (const auto& [file, text] : files) m_dir.write(source + "/" + file, text);
    ArchivePackOptions options;
    options.tables.push_back({table, alias, (m_dir.path() / source).string()});
    std::string error;
    // A failed assertion leaves only pack, not the test that called it; the failure is recorded
    // and the test runs on.
    ASSERT_TRUE(ArchivePackFolders((data() / name).string(), options, [](const std::string&) {}, error)) << error;
  }
  static std::string read(const char* path) {
    FileStream stream;
    // A marker text rather than an empty one, so that a missing file and an empty file can be told
    // apart.
    if (!stream.Open(path, SM_Read)) return "<none>";
    std::string text(stream.GetLen(), '\0');
    text.resize(stream.Read(text.data(), static_cast<unsigned long>(text.size())));
    return text;
  }

};

TEST_F(DataTreeTest, ModArchivesStackFromOneHundredAndOneInTheOrderNamed) {
  // Each pair of neighbours shares a file: the later one wins only if its priority is higher.
  pack("Voidreach2.big", {{"ab.txt", "main"}});
  // Needed although no locale is tested: with neither a locale folder nor its archive the set-up
  // fails.
  pack("English.big", {{"hello.txt", "hi"}}, "English", "Locale");
  pack("a.big", {{"ab.txt", "a"}, {"ac.txt", "a"}});
  pack("c.big", {{"ac.txt", "c"}, {"cd.txt", "c"}});
  pack("d.big", {{"cd.txt", "d"}, {"db.txt", "d"}});
  pack("b.big", {{"db.txt", "b"}, {"ab.txt", "b"}});
  // A CRLF ending, a blank line and a plain LF ending: the names must come out whole and the blank
  // line must not disturb the order.
  const fs::path list = m_dir.write("list.txt", "c.big\r\n\nd.big\n");
  // Both separators are used, and the list expands in place, which gives a, c, d, b. So ac.txt
  // comes from c over a, cd.txt from d over c, db.txt from b over d, and ab.txt from b over both a
  // and the main archive.
  setArgs({"-mod", "a.big,@" + list.string() + ";b.big"});
  ASSERT_TRUE(AppInitNS::SetupFilePath(data().c_str()));
  EXPECT_EQ(read("data:ac.txt"), "c");
  EXPECT_EQ(read("data:cd.txt"), "d");
  EXPECT_EQ(read("data:db.txt"), "b");
  EXPECT_EQ(read("data:ab.txt"), "b");
}

TEST_F(DataTreeTest, WithoutRegionScriptOrOptionTheLocaleIsEnglishWithItsArchive) {
  pack("English.big", {{"hello.txt", "hi"}}, "English", "Locale");
  vr2test::ReportCapture reports;
  ASSERT_TRUE(AppInitNS::SetupFilePath(data().c_str()));
  EXPECT_STREQ(m_app->GetLocale(), "English");
  EXPECT_EQ(read("locale:hello.txt"), "hi");
  EXPECT_TRUE(reports.contains("Loaded Archive: 'English.big'"));
  EXPECT_STREQ(m_app->GetBuildInfo().dataPath, data().c_str());
}

TEST_F(DataTreeTest, TheRegionLocaleIsTheLanguageTheArchivesMap) {
  // One archive with a table per language: only the chosen language's table serves "locale:".
  for (const char* language : {"English", "French"}) m_dir.write(std::string("src/") + language + "/hello.txt", language);
  // Packed by hand, since pack makes a single table per archive. Both tables carry the alias
  // Locale, so only the table's name can decide between them.
  ArchivePackOptions options;
  options.tables.push_back({"English", "Locale", (m_dir.path() / "src" / "English").string()});
  options.tables.push_back({"French", "Locale", (m_dir.path() / "src" / "French").string()});
  std::string error;
  ASSERT_TRUE(ArchivePackFolders((data() / "French.big").string(), options, [](const std::string&) {}, error)) << error;
  m_dir.write("bin/region.lua", "locale = \"French\"");
  ASSERT_TRUE(AppInitNS::SetupFilePath(data().c_str()));
  EXPECT_STREQ(m_app->GetLocale(), "French");
  EXPECT_EQ(read("locale:hello.txt"), "French");
}

TEST_F(DataTreeTest, ALooseFileLosesToTheMainArchiveUnlessItOverrides) {
  pack("Voidreach2.big", {{"tuning.lua", "archived"}});
  m_dir.write("data/tuning.lua", "loose");
  // An empty locale folder is enough for the set-up to succeed, so no English archive is packed.
  fs::create_directories(data() / "locale" / "English");
  ASSERT_TRUE(AppInitNS::SetupFilePath(data().c_str()));
  EXPECT_EQ(read("data:tuning.lua"), "archived");

  // The first set-up is taken down completely; otherwise its aliases could answer the second read.
  FilePath::RemoveAllAliases();
  ArchiveManager::Shutdown();
  ArchiveManager::Startup();
  setArgs({"-overrideBigFile"});
  ASSERT_TRUE(AppInitNS::SetupFilePath(data().c_str()));
  EXPECT_EQ(read("data:tuning.lua"), "loose");
}

TEST_F(DataTreeTest, AMissingMainArchiveIsTracedAndStartUpGoesOn) {
  fs::create_directories(data() / "locale" / "English");
  vr2test::ReportCapture reports;
  EXPECT_TRUE(AppInitNS::SetupFilePath(data().c_str()));
  EXPECT_TRUE(reports.contains("Failed to Load Archive '" + (data() / "Voidreach2.big").string() + "'"));
  EXPECT_TRUE(FilePath::ContainsAlias("log:x"));
}

TEST_F(DataTreeTest, NeitherLocaleFolderNorArchiveFailsTheDataPath) {
  vr2test::ReportCapture reports;
  // The main archive may be missing, but the locale may not: the empty data folder makes the call
  // return false.
  EXPECT_FALSE(AppInitNS::SetupFilePath(data().c_str()));
  EXPECT_TRUE(reports.contains("Didn't find path 'English.big' or English.big"));
}

TEST_F(DataTreeTest, AModListThatCannotBeOpenedStopsTheStartUpWithItsReason) {
  fs::create_directories(data() / "locale" / "English");
  setArgs({"-datapath", data().string(), "-mod", "@missing.txt"});
  const char* error = m_app->Run();
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error, "Error starting up Data path. Can't open mod-listing file 'missing.txt'");
}

TEST_F(DataTreeTest, TheRegionScriptChoosesTheLocaleAndBadOnesFallBackToEnglish) {
  fs::create_directories(m_dir.path() / "bin");
  // SetupFilePath is not called here, so the test itself adds the alias for the folder that gets
  // region.lua.
  FilePath::AddAlias("bin", "hd", 100, std::shared_ptr<FilePathHD>(FilePathHD::Create((m_dir.path() / "bin").c_str(), SM_Read)));
  // A null option means no -locale on the command line; a null trace means that the case checks no
  // report.
  struct Case {
    const char* what;
    std::string script;
    const char* option;
    const char* locale;
    const char* trace;
  };
  const std::vector<Case> cases = {
      {"a text", "locale = \"French\"", nullptr, "French", nullptr},
      {"the option wins", "locale = \"French\"", "German", "German", nullptr},
      {"no entry", "other = 1", nullptr, "English", nullptr},
      {"a table", "locale = {}", nullptr, "English", "field 'locale' is no text"},
      {"a script error", "locale = = 1", nullptr, "English", "the script failed"},
      {"too long", "locale = \"" + std::string(1100, 'x') + "\"", nullptr, "English", "field 'locale' is no text"},
      {"a path", "locale = \"../../etc\"", nullptr, "English", "is no plain name"},
      // The script runs without io: its file functions are not there.
      {"no io", "if readfrom == nil and writeto == nil then locale = \"NoIo\" else locale = \"Io\" end", nullptr,
       "NoIo", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_dir.write("bin/region.lua", c.script);
    // Set anew on each turn, so one case's -locale does not reach the next.
    if (c.option) setArgs({"-locale", c.option});
    else setArgs({});
    vr2test::ReportCapture reports;
    char locale[APP_LOCALE_SIZE];
    AppInitNS::ChooseLocale(locale);
    EXPECT_STREQ(locale, c.locale);
    if (c.trace) {
      EXPECT_TRUE(reports.contains(c.trace));
    }
  }
}

TEST(DataTreeSearch, TheMarkerSearchClimbsToTheRootThenGivesUp) {
  std::vector<std::string> probed;
  const auto probe = [&](const char* folder, const char*) { return probed.push_back(folder), false; };
  EXPECT_EQ(AppInitNS::FindDirectoryInOrBelowCWD("data", "Voidreach2.big", "/x/y/z", probe), nullptr);
  // One path component is dropped after each miss, and the root gives "/data" with a single slash.
  EXPECT_EQ(probed, (std::vector<std::string>{"/x/y/z/data", "/x/y/data", "/x/data", "/data"}));

  const auto found = [](const char* folder, const char* marker) {
    return std::string(folder) == "/x/data" && std::string(marker) == "Custos.txt";
  };
  const char* result = AppInitNS::FindDirectoryInOrBelowCWD("data", "Custos.txt", "/x/y/z", found);
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(result, "/x/data");
}

TEST(DataTreeSearch, MarkerNamesCompareExactly) {
  vr2test::TempDir dir;
  // The nearer folder differs from the marker only in the case of one letter, so a comparison that
  // ignored case would stop there instead of climbing to a/data.
  dir.write("a/b/data/voidreach2.big", "");
  dir.write("a/data/Voidreach2.big", "");
  const std::string start = (dir.path() / "a" / "b").string();
  const char* result =
      AppInitNS::FindDirectoryInOrBelowCWD("data", "Voidreach2.big", start.c_str(), AppInitNS::FolderHoldsEntry);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(std::string(result), (dir.path() / "a" / "data").string());
}

}  // namespace
