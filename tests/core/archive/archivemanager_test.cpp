/*
 * Checks the archive manager from a file on disk to the text a caller reads. A test writes an
 * archive with ArchiveWriter, loads it to get a numeric id, maps that id so its tables become
 * sources behind aliases, and then reads through the static FilePath calls. The manager and the
 * alias table are process-wide state, so the fixture sets them up and clears them around each
 * test. Mapping needs a loaded id, and unloading takes the mapped sources away again.
 */
#include "core/archive/archivemanager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/archivewriter.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "support/temp_dir.h"

namespace {

std::string ReadText(const char* aliasedPath) {
  ByteStreamProxy stream = FilePath::OpenStream(aliasedPath, SM_Read);
  if (!stream) return "<none>";
  std::string text(stream->GetLen(), '\0');
  text.resize(stream->Read(text.data(), text.size()));
  return text;
}

class ArchiveManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ArchiveManager::Startup(); }
  void TearDown() override {
    // Aliases live behind static calls and not in the fixture, so they would leak into the next
    // test. They are cleared while the manager still exists.
    FilePath::RemoveAllAliases();
    ArchiveManager::Shutdown();
  }

  // An archive of tables given as {alias, name, text of "scripts\a.lua"}; each table also
  // holds a file named after itself.
  std::string Write(const std::string& file, const std::vector<std::vector<std::string>>& tables) {
    ArchiveWriter writer;
    std::string error;
    for (const auto& t : tables) {
      // The returned index is what ties the following AddFile calls to this table.
      const int index = writer.AddTable(t[0], t[1], error);
      EXPECT_TRUE(writer.AddFile(index, "scripts\\a.lua", {t[2].begin(), t[2].end()}, 0x20, false, error));
      // This name differs from table to table: "First" gives "First.txt". It lets a test reach one
      // particular table even when two tables under the same alias both hold scripts\a.lua.
      EXPECT_TRUE(writer.AddFile(index, t[1] + ".txt", {'x'}, 0, false, error));
    }
    const std::string path = (m_dir.path() / file).string();
    EXPECT_TRUE(writer.Write(path, error)) << error;
    return path;
  }
  ArchiveManager& Manager() { return *ArchiveManager::Instance(); }

  vr2test::TempDir m_dir;
};

TEST_F(ArchiveManagerTest, MapsEachTableUnderItsAlias) {
  const std::string path = Write("main.big", {{"Data", "TOCData", "data text"}, {"Locale", "TOCLocale", "locale text"}});
  const uint32_t id = Manager().LoadArchive(path.c_str(), "main");
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(Manager().GetArchive(id));
  ASSERT_TRUE(Manager().MapArchiveFilePath(id, 100));
  EXPECT_EQ(ReadText("data:scripts\\a.lua"), "data text");
  // The alias and the path are matched without regard to case, and a forward slash works like a
  // backslash.
  EXPECT_EQ(ReadText("LOCALE:Scripts/A.lua"), "locale text");
  EXPECT_EQ(FilePath::GetFileType("data:scripts", SM_Read), FILEPATH_TYPE_FOLDER);
  EXPECT_EQ(FilePath::GetFileType("data:tocdata.txt", SM_Read), FILEPATH_TYPE_FILE);
  // The same path that is a file for reading does not exist for writing, so the answer depends on
  // the mode.
  EXPECT_EQ(FilePath::GetFileType("data:tocdata.txt", SM_Write), FILEPATH_TYPE_NONE);
  EXPECT_FALSE(FilePath::OpenStream("data:scripts\\a.lua", SM_Write)) << "archives are read-only";
  char real[FILEPATH_SIZE] = "data:scripts\\a.lua";
  EXPECT_FALSE(FilePath::ConvertFromAlias(real, SM_Read)) << "archived files have no real path";
  char first[FILEPATH_SIZE];
  EXPECT_TRUE(FilePath::FindFirst("data:scripts\\*", first, nullptr));
  // The file was added as "a.lua", but the search reports its name in upper case.
  EXPECT_STREQ(first, "A.LUA");
  EXPECT_TRUE(FilePath::RemoveAlias("Data", "mainTOCData")) << "the mapping id is the id text and the table name";

  // The Data alias was removed just above, yet the archive still counts as mapped, so the refusal
  // does not depend on its aliases still being there.
  EXPECT_FALSE(Manager().MapArchiveFilePath(id, 100)) << "an archive is mapped once";
  // One archive is loaded here, so id + 1 belongs to none.
  EXPECT_FALSE(Manager().MapArchiveFilePath(id + 1, 100));
}

TEST_F(ArchiveManagerTest, SourcesStackByPriority) {
  // A later table of one archive serving the same alias is asked first.
  const std::string path = Write("two.big", {{"Data", "First", "first"}, {"Data", "Second", "second"}});
  const uint32_t id = Manager().LoadArchive(path.c_str(), "two");
  ASSERT_TRUE(Manager().MapArchiveFilePath(id, 100));
  EXPECT_EQ(ReadText("data:scripts\\a.lua"), "second");
  // The Second table is asked first but holds no first.txt, so the lookup falls through to the
  // First table.
  EXPECT_EQ(ReadText("data:first.txt"), "x");

  // A folder of higher priority overrides the archived file; one of lower priority does not.
  m_dir.write("loose/scripts/a.lua", "loose");
  m_dir.write("low/first.txt", "low");
  // The priorities 101 and 99 lie on either side of the archive's 100.
  ASSERT_TRUE(FilePath::AddAlias("Data", "Loose", 101, FilePathHD::Create((m_dir.path() / "loose").c_str(), SM_Read)));
  ASSERT_TRUE(FilePath::AddAlias("Data", "Low", 99, FilePathHD::Create((m_dir.path() / "low").c_str(), SM_Read)));
  EXPECT_EQ(ReadText("data:scripts\\a.lua"), "loose");
  // The loose folder at 101 has no first.txt, so the archive answers with "x" before the folder at
  // 99 is asked.
  EXPECT_EQ(ReadText("data:first.txt"), "x");
}

TEST_F(ArchiveManagerTest, UnloadRemovesTheSources) {
  const std::string path = Write("main.big", {{"Data", "TOCData", "text"}});
  // Loading one file twice gives two independent archives, so one can be mapped while the other is
  // not.
  const uint32_t mapped = Manager().LoadArchive(path.c_str(), "a");
  const uint32_t unmapped = Manager().LoadArchive(path.c_str(), "b");
  ASSERT_TRUE(Manager().MapArchiveFilePath(mapped, 100));
  // Held across the unload on purpose; it is read again at the end of the test.
  ByteStreamProxy open = FilePath::OpenStream("data:scripts\\a.lua", SM_Read);
  ASSERT_TRUE(open);

  // A single call removes both the alias source and the archive entry, which the next two lines
  // check one by one. A second unload of the same id then fails.
  EXPECT_TRUE(Manager().UnLoadArchive(mapped));
  EXPECT_FALSE(FilePath::OpenStream("data:scripts\\a.lua", SM_Read));
  EXPECT_FALSE(Manager().GetArchive(mapped));
  EXPECT_FALSE(Manager().UnLoadArchive(mapped));
  EXPECT_TRUE(Manager().UnLoadArchive(unmapped)) << "loaded but never mapped";
  std::vector<const Archive*> list;
  Manager().ListArchives(list);
  EXPECT_TRUE(list.empty());

  // A stream opened before the unload still reads: it shares the archive's data.
  std::string text(4, '\0');
  EXPECT_EQ(open->Read(text.data(), 4), 4u);
  EXPECT_EQ(text, "text");
}

TEST_F(ArchiveManagerTest, LoadingAndListing) {
  m_dir.write("not.big", "this is no archive");
  // An id of 0 reports that loading failed.
  EXPECT_EQ(Manager().LoadArchive((m_dir.path() / "not.big").c_str(), "x"), 0u);
  const std::string path = Write("main.big", {{"Data", "TOCData", "text"}});
  std::vector<uint32_t> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(Manager().LoadArchive(path.c_str(), "id"));
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  // The two null entries show that ListArchives appends and does not clear: 2 + 3 loaded archives
  // make 5. Indices 2 and 4 hold the first and third archive, so the order is that of loading.
  std::vector<const Archive*> list(2, nullptr);
  Manager().ListArchives(list);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[2], Manager().GetArchive(ids[0]).get());
  EXPECT_EQ(list[4], Manager().GetArchive(ids[2]).get());
  EXPECT_FALSE(Manager().GetArchive(0));
}

TEST_F(ArchiveManagerTest, PredicateChoosesTables) {
  const std::string path = Write("main.big", {{"Data", "TOCData", "data"}, {"Locale", "TOCLocale", "locale"}});
  const uint32_t none = Manager().LoadArchive(path.c_str(), "none");
  // A predicate that turns down every table is no error: the call succeeds without adding an
  // alias, and the archive cannot be mapped a second time.
  ASSERT_TRUE(Manager().MapArchiveFilePath(none, 100, [](Archive::TOCIterator) { return false; }));
  EXPECT_FALSE(FilePath::ContainsAlias("data:x"));
  EXPECT_FALSE(Manager().MapArchiveFilePath(none, 100)) << "it counts as mapped";

  const uint32_t locale = Manager().LoadArchive(path.c_str(), "loc");
  ASSERT_TRUE(Manager().MapArchiveFilePath(
      locale, 100, [](Archive::TOCIterator table) { return std::string(table->GetTOCName()) == "TOCLocale"; }));
  EXPECT_EQ(ReadText("locale:scripts\\a.lua"), "locale");
  EXPECT_FALSE(FilePath::ContainsAlias("data:x"));
}

// Mapping is all or nothing. The first archive takes the id "sameTOCLocale". The second one adds
// "sameTOCData" without trouble, then meets the taken id at its second table, so the first table
// has to be taken back. The table order in Write matters: with the locale table first there would
// be nothing to undo.
TEST_F(ArchiveManagerTest, CollidingMappingIsUndone) {
  const std::string path = Write("main.big", {{"Data", "TOCData", "data"}, {"Locale", "TOCLocale", "locale"}});
  const uint32_t first = Manager().LoadArchive(path.c_str(), "same");
  ASSERT_TRUE(Manager().MapArchiveFilePath(
      first, 100, [](Archive::TOCIterator table) { return std::string(table->GetTOCName()) == "TOCLocale"; }));
  // The same file under the same id text: its data table maps, its locale table collides.
  const uint32_t second = Manager().LoadArchive(path.c_str(), "same");
  EXPECT_FALSE(Manager().MapArchiveFilePath(second, 100));
  EXPECT_FALSE(FilePath::RemoveAlias("Data", "sameTOCData")) << "the table added before the collision is removed";
  EXPECT_TRUE(Manager().GetArchive(second)) << "the archive stays loaded";
  EXPECT_TRUE(Manager().UnLoadArchive(second));
  // The first archive's mapping survives both the rollback and the unloading of the second.
  EXPECT_EQ(ReadText("locale:scripts\\a.lua"), "locale");
}

TEST_F(ArchiveManagerTest, SourceOfAMissingTable) {
  const std::string path = Write("main.big", {{"Data", "TOCData", "data"}});
  std::shared_ptr<Archive> archive = Archive::NewArchive(path.c_str());
  ASSERT_TRUE(archive);
  EXPECT_FALSE(FilePathArchive::Create("nothere", archive));
  EXPECT_FALSE(FilePathArchive::Create("TOCData", nullptr));
  // The table is found although it was written as "TOCData", so table names are matched without
  // regard to case.
  std::unique_ptr<FilePathArchive> source = FilePathArchive::Create("tocdata", archive);
  ASSERT_TRUE(source);
  // Filled beforehand to show that a failed conversion empties the buffer instead of leaving old
  // text in it.
  char out[FILEPATH_SIZE] = "unchanged";
  EXPECT_FALSE(source->ConvertToAlias(out, "/tmp/x"));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(source->FileOpen("tocdata.txt", SM_ReadWrite));
  EXPECT_TRUE(source->FileOpen("tocdata.txt", SM_Read));
}

// Uses plain TEST because the fixture would already have called Startup, and the first check needs
// a process without an instance. It also relies on earlier tests having shut the manager down.
TEST(ArchiveManagerLifeTest, InstanceLivesFromStartupToShutdown) {
  EXPECT_EQ(ArchiveManager::Instance(), nullptr);
  ArchiveManager::Startup();
  EXPECT_NE(ArchiveManager::Instance(), nullptr);
  ArchiveManager::Shutdown();
  EXPECT_EQ(ArchiveManager::Instance(), nullptr);
}

}  // namespace
