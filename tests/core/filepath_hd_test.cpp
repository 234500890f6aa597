/*
 * Runs folder-backed sources against real files in a temporary tree. A typical test writes files
 * directly to disk, mounts the folder under an alias, works through FilePath and then compares the
 * result with the disk. Some tests call the source itself, so that its own checks are exercised
 * without the alias step in front. The alias table is shared by the whole process, so the fixture
 * empties it around each test. The last test uses the raw functions, which take real paths and
 * need no alias.
 */
#include "core/filepath_hd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/filepath.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The buffer is sized by the stream's length and then cut to what Read delivered, so a short read
// leaves no padding zeros in the text.
std::string ReadAll(ByteStreamProxy& stream) {
  std::string text(stream->GetLen(), '\0');
  text.resize(stream->Read(text.data(), text.size()));
  return text;
}

std::string ReadAliased(const char* path) {
  ByteStreamProxy stream = FilePath::OpenStream(path, SM_Read);
  return stream ? ReadAll(stream) : std::string("<none>");
}

// True only if the stream opened and took the whole text. The proxy leaves scope on return, before
// a caller looks at the file on disk.
bool WriteAliased(const char* path, const std::string& text) {
  ByteStreamProxy stream = FilePath::OpenStream(path, SM_Write);
  return stream && stream->Write(text.data(), text.size()) == text.size();
}

// The state carries the search from FindFirst to each FindNext, so it must outlive the loop. Names
// are kept in the order delivered, which lets tests check the order of sources too.
std::vector<std::string> List(const char* pattern) {
  std::vector<std::string> names;
  FilePath::FindState state;
  char name[FILEPATH_SIZE];
  for (bool more = FilePath::FindFirst(pattern, name, &state); more; more = FilePath::FindNext(name, &state))
    names.push_back(name);
  return names;
}

// A data tree under a temporary folder, mounted as "data" (read-only) by default.
class FilePathHDTest : public ::testing::Test {
 protected:
  // Clearing on both sides keeps aliases from other tests out. TearDown runs before m_dir is
  // destroyed, so the sources are gone while their folder still exists.
  void SetUp() override { FilePath::RemoveAllAliases(); }
  void TearDown() override { FilePath::RemoveAllAliases(); }

  // An ASSERT in a helper returns from the helper only, so after a failed mount the calling test
  // still goes on. Tests that put two sources under one alias give each its own id.
  void Mount(const char* alias, const fs::path& folder, StreamMode mode, int32_t priority = 100,
             const char* id = "hd") {
    ASSERT_TRUE(FilePath::AddAlias(alias, id, priority, FilePathHD::Create(folder.c_str(), mode)));
  }

  // A fixture object is built for each test, so no test sees another's files.
  vr2test::TempDir m_dir;
};

TEST_F(FilePathHDTest, SpellingsOfOnePathNameOneFile) {
  m_dir.write("data/scripts/a.lua", "print(1)");
  Mount("data", m_dir.path() / "data", SM_Read);
  // The spellings vary the case of the alias, the kind of separator, doubled and leading
  // separators, and a "." component. The leading separator is accepted after an alias, although
  // the source itself refuses such a path.
  for (const char* path : {"data:scripts\\a.lua", "DATA:scripts/a.lua", "data:scripts\\\\a.lua",
                           "Data:\\scripts\\a.lua", "data:scripts\\.\\a.lua"})
    EXPECT_EQ(ReadAliased(path), "print(1)") << path;
}

TEST_F(FilePathHDTest, NamesMatchWithoutRegardToCase) {
  m_dir.write("Data/Scripts/Sub/A.Lua", "found");
  Mount("data", m_dir.path() / "Data", SM_ReadWrite);

  EXPECT_EQ(ReadAliased("data:scripts\\sub\\a.lua"), "found");
  EXPECT_EQ(ReadAliased("data:SCRIPTS\\SUB\\A.LUA"), "found");
  EXPECT_EQ(FilePath::GetFileType("data:scripts\\SUB\\a.lua", SM_Read), FILEPATH_TYPE_FILE);
  EXPECT_EQ(FilePath::GetFileType("data:scripts\\sub\\", SM_Read), FILEPATH_TYPE_FOLDER);
  EXPECT_TRUE(FilePath::FileExists("data:scripts\\sub\\a.lua"));
  // Listings give names in upper case, whatever the case on disk. ConvertFromAlias below returns
  // the spelling on disk instead.
  EXPECT_EQ(List("data:SCRIPTS\\sub\\*.lua"), (std::vector<std::string>{"A.LUA"}));

  char path[FILEPATH_SIZE] = "data:scripts\\sub\\a.lua";
  // The buffer is rewritten in place with the longer real path, so it needs the full
  // FILEPATH_SIZE.
  ASSERT_TRUE(FilePath::ConvertFromAlias(path, SM_Read));
  EXPECT_EQ(fs::path(path), m_dir.path() / "Data/Scripts/Sub/A.Lua");

  // A new file lands beside the existing folders, in the case it was given.
  ASSERT_TRUE(WriteAliased("data:scripts\\New\\b.txt", "b"));
  // "scripts" is matched to the existing "Scripts", and only "New" is created, so no second folder
  // differing in case appears.
  EXPECT_EQ(m_dir.read("Data/Scripts/New/b.txt"), "b");

  // The folder itself may be given in another case.
  FilePath::RemoveAllAliases();
  Mount("data", m_dir.path() / "DATA", SM_Read);
  EXPECT_EQ(ReadAliased("data:scripts\\sub\\a.lua"), "found");
}

TEST_F(FilePathHDTest, TheExactCaseWinsOverOtherSpellings) {
  m_dir.write("data/a.txt", "lower");
  // This is a second file only where the file system tells upper and lower case apart.
  m_dir.write("data/A.txt", "upper");
  Mount("data", m_dir.path() / "data", SM_Read);
  EXPECT_EQ(ReadAliased("data:a.txt"), "lower");
  EXPECT_EQ(ReadAliased("data:A.txt"), "upper");
  // Neither spelling exact: the choice is the same on every machine (byte order of the names).
  EXPECT_EQ(ReadAliased("data:A.TXT"), "upper");
}

TEST_F(FilePathHDTest, CacheFollowsWhatTheProgramCreatesAndDeletes) {
  fs::create_directories(m_dir.path() / "Profiles/Bob");
  Mount("player", m_dir.path() / "Profiles/Bob", SM_ReadWrite);
  // The folder of "player" lies inside that of "profiles", so one file can be reached through two
  // sources.
  Mount("profiles", m_dir.path() / "Profiles", SM_ReadWrite);

  // Both sources are asked before the file exists. If either kept "missing" as its answer, the
  // checks after the write would fail.
  EXPECT_FALSE(FilePath::FileExists("player:quick.sav"));
  EXPECT_EQ(ReadAliased("profiles:bob\\quick.sav"), "<none>");

  ASSERT_TRUE(WriteAliased("player:Quick.sav", "v1"));
  EXPECT_TRUE(FilePath::FileExists("player:quick.sav"));
  // The other source over the same folder sees the new file at once.
  EXPECT_EQ(ReadAliased("profiles:BOB\\QUICK.SAV"), "v1");

  // Deleted through one source and then looked up through the other, the reverse of the direction
  // tested above.
  EXPECT_TRUE(FilePath::RemoveFile("profiles:bob\\quick.sav"));
  EXPECT_FALSE(FilePath::FileExists("player:quick.sav"));
  EXPECT_EQ(FilePath::GetFileType("player:quick.sav", SM_Read), FILEPATH_TYPE_NONE);

  ASSERT_TRUE(WriteAliased("player:playback\\temp\\rec.rec", "r"));
  EXPECT_EQ(ReadAliased("profiles:Bob\\Playback\\Temp\\REC.rec"), "r");
  // A pattern of "*" lists folders as well as files.
  EXPECT_EQ(List("profiles:bob\\playback\\*"), (std::vector<std::string>{"TEMP"}));
}

TEST_F(FilePathHDTest, FilesMadeOutsideTheProgramAreSeen) {
  m_dir.write("data/one.txt", "1");
  Mount("data", m_dir.path() / "data", SM_Read);
  EXPECT_FALSE(FilePath::FileExists("data:two.txt"));
  EXPECT_EQ(ReadAliased("data:two.txt"), "<none>");
  // This write bypasses FilePath, so the cache is not told of it. The earlier misses must not hide
  // the new file.
  m_dir.write("data/two.txt", "2");
  EXPECT_EQ(ReadAliased("data:two.txt"), "2");
  fs::remove(m_dir.path() / "data/two.txt");
  EXPECT_EQ(ReadAliased("data:two.txt"), "<none>");

  // A name the cache holds that another program renamed.
  EXPECT_EQ(ReadAliased("data:one.txt"), "1");
  // The spelling remembered from the read above no longer exists on disk, so the lookup has to
  // notice that and find the new one.
  fs::rename(m_dir.path() / "data/one.txt", m_dir.path() / "data/One.TXT");
  EXPECT_EQ(ReadAliased("data:one.txt"), "1");
  EXPECT_EQ(FilePath::GetFileType("data:ONE.txt", SM_Read), FILEPATH_TYPE_FILE);
}

TEST_F(FilePathHDTest, NamesNeverLeaveTheFolder) {
  m_dir.write("secret.txt", "secret");
  m_dir.write("data/inside.txt", "inside");
  m_dir.write("data/sub/x.txt", "x");
  Mount("data", m_dir.path() / "data", SM_ReadWrite);
  auto source = FilePathHD::Create((m_dir.path() / "data").c_str(), SM_ReadWrite);
  ASSERT_TRUE(source);

  const std::string absolute = (m_dir.path() / "secret.txt").string();
  // Any ".." component is refused, even in "sub\\..", which would only lead back to the folder
  // itself. Paths that start at a root, a host or a drive are refused as well. The string behind
  // the last entry must outlive the loop, since only its pointer is stored.
  const char* escapes[] = {"..\\secret.txt", "sub\\..\\..\\secret.txt", "..", "sub\\..", "sub\\..\\..",
                           "\\secret.txt", "\\\\host\\share", "c:\\secret.txt", "../secret.txt", absolute.c_str()};
  for (const char* path : escapes) {
    char out[FILEPATH_SIZE] = "unchanged";
    std::vector<std::string> names;
    EXPECT_FALSE(source->FileOpen(path, SM_Read)) << path;
    EXPECT_FALSE(source->FileOpen(path, SM_Write)) << path;
    EXPECT_EQ(source->FileType(path, SM_Read), FILEPATH_TYPE_NONE) << path;
    EXPECT_FALSE(source->FileDel(path)) << path;
    EXPECT_FALSE(source->ConvertFromAlias(out, path, SM_Read)) << path;
    EXPECT_FALSE(source->ConvertFromAlias(out, path, SM_Write)) << path;
    // FileList returns no verdict, so the refusal shows only in the list staying empty.
    source->FileList(path, names);
    EXPECT_TRUE(names.empty()) << path;
  }
  // Through the aliases as well, and as list patterns.
  for (const char* path : {"data:..\\secret.txt", "data:sub/../../secret.txt", "data:..", "data:/../secret.txt"}) {
    char converted[FILEPATH_SIZE];
    // Conversion rewrites its buffer, so it works on a copy and the path stays usable for the
    // other checks.
    std::strcpy(converted, path);
    EXPECT_EQ(ReadAliased(path), "<none>") << path;
    EXPECT_FALSE(FilePath::ConvertFromAlias(converted, SM_Read)) << path;
    EXPECT_EQ(FilePath::GetFileType(path, SM_Read), FILEPATH_TYPE_NONE) << path;
  }
  EXPECT_TRUE(List("data:..\\*").empty());
  EXPECT_TRUE(List("data:sub\\..\\..\\*").empty());
  // The write and delete attempts above aimed at this file, so its content shows that none of them
  // got through.
  EXPECT_EQ(m_dir.read("secret.txt"), "secret");

  // Names that only look similar stay usable.
  m_dir.write("data/a..b/c.txt", "c");
  // Two dots inside a name are not a ".." component, so a plain search for ".." in the text would
  // be too strict.
  EXPECT_EQ(ReadAliased("data:a..b/c.txt"), "c");
  // The empty path converts to the folder itself.
  char out[FILEPATH_SIZE];
  ASSERT_TRUE(source->ConvertFromAlias(out, "", SM_Read));
  // The slash matters here: fs::path treats "data" and "data/" as different, and the source's
  // folder ends with one.
  EXPECT_EQ(fs::path(out), m_dir.path() / "data/");
}

// Symbolic links inside a data folder: those that stay inside work, those that lead outside
// are refused by every operation, and nothing outside is read, written, made or deleted.
class FilePathHDLinkTest : public FilePathHDTest {
 protected:
  // The base class clears the aliases first, then the tree and its links are built, and the folder
  // is mounted last. Beside the data folder lie secret.txt and elsewhere, the targets that must
  // stay out of reach.
  void SetUp() override {
    FilePathHDTest::SetUp();
    m_dir.write("secret.txt", "secret");
    m_dir.write("elsewhere/x.txt", "x");
    m_dir.write("data/inside.txt", "inside");
    m_dir.write("data/sub/deep.txt", "deep");
    Link("inside.txt", "data/filelink");
    Link("sub", "data/sublink");
    // A relative target counts from the folder that holds the link. From data/sub, ".." is the
    // data folder and stays inside, while "../.." further down reaches the temporary folder and
    // leaves it.
    Link("..", "data/sub/up");
    Link("../secret.txt", "data/out");
    Link((m_dir.path() / "secret.txt").string(), "data/abs");
    Link("..", "data/outdir");
    Link((m_dir.path() / "elsewhere").string(), "data/absdir");
    Link("../..", "data/sub/upup");
    // made.txt does not exist, so a write that followed this link would create a file outside.
    Link("../made.txt", "data/dangling");
    Mount("data", m_dir.path() / "data", SM_ReadWrite);
  }

  void Link(const std::string& target, const std::string& at) { fs::create_symlink(target, m_dir.path() / at); }

  // What lies outside the data folder, to check that nothing there changed.
  std::vector<std::string> Outside() const {
    // The iterator does not enter linked folders by default, and its order is unspecified, hence
    // the sort. fs::relative resolves links, so a link out of data can be entered under its
    // target's name; that does no harm, as the lists compared are built in the same way. Only
    // names are collected, so contents need a check of their own.
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.path())) {
      const std::string name = fs::relative(entry.path(), m_dir.path()).string();
      if (name.rfind("data", 0) != 0) entries.push_back(name);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }
};

TEST_F(FilePathHDLinkTest, LinksThatStayInsideWork) {
  const struct {
    const char* path;
    const char* text;
  } cases[] = {
      {"data:filelink", "inside"},           // a file link as the last component
      {"data:sublink\\deep.txt", "deep"},    // a folder link in the middle
      {"data:sub\\up\\inside.txt", "inside"},  // a link to ".." that stays in the folder
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAliased(c.path), c.text) << c.path;
    EXPECT_EQ(FilePath::GetFileType(c.path, SM_Read), FILEPATH_TYPE_FILE) << c.path;
    char real[FILEPATH_SIZE];
    std::strcpy(real, c.path);
    EXPECT_TRUE(FilePath::ConvertFromAlias(real, SM_Read)) << c.path;
  }
  ASSERT_TRUE(WriteAliased("data:sublink\\new.txt", "new"));
  EXPECT_EQ(m_dir.read("data/sub/new.txt"), "new");
  // Writing through a file link changes the file it names and leaves the link in place, which the
  // deletion at the end relies on.
  ASSERT_TRUE(WriteAliased("data:filelink", "rewritten"));
  EXPECT_EQ(m_dir.read("data/inside.txt"), "rewritten");
  EXPECT_EQ(List("data:sub\\up\\*.txt"), (std::vector<std::string>{"INSIDE.TXT"}));
  EXPECT_TRUE(FilePath::FileExists("data:filelink"));
  EXPECT_EQ(List("data:sublink\\d*"), (std::vector<std::string>{"DEEP.TXT"}));
  // Deleting a link removes the link, not what it names.
  EXPECT_TRUE(FilePath::RemoveFile("data:filelink"));
  EXPECT_FALSE(fs::is_symlink(m_dir.path() / "data/filelink"));
  EXPECT_EQ(m_dir.read("data/inside.txt"), "rewritten");
}

TEST_F(FilePathHDLinkTest, LinksThatLeadOutsideAreRefused) {
  // Taken before the first attempt, to be compared with the state after the last one.
  const std::vector<std::string> outside = Outside();
  vr2test::ReportCapture capture;
  const char* escapes[] = {
      "data:out",                        // ".." in a file link, as the last component
      "data:abs",                        // an absolute file link
      "data:outdir\\secret.txt",         // a link to ".." in the middle
      "data:absdir\\x.txt",              // an absolute folder link in the middle
      "data:sub\\upup\\secret.txt",      // climbing out from a subfolder
      "data:dangling",                   // a link to a file that does not exist yet
  };
  for (const char* path : escapes) {
    // Cleared for each path so that the message found below belongs to this path and not to an
    // earlier one.
    capture.clear();
    EXPECT_EQ(ReadAliased(path), "<none>") << path;
    EXPECT_TRUE(capture.contains("UTIL -- filepath failure, link leads outside the folder")) << path;
    EXPECT_FALSE(WriteAliased(path, "overwritten")) << path;
    EXPECT_FALSE(FilePath::OpenStream(path, SM_ReadWrite)) << path;
    EXPECT_EQ(FilePath::GetFileType(path, SM_Read), FILEPATH_TYPE_NONE) << path;
    EXPECT_EQ(FilePath::GetFileType(path, SM_Write), FILEPATH_TYPE_NONE) << path;
    // The result is not judged here; the comparison at the end shows whether anything outside was
    // removed.
    FilePath::RemoveFile(path);
    for (StreamMode mode : {SM_Read, SM_Write, SM_ReadWrite}) {
      char real[FILEPATH_SIZE];
      std::strcpy(real, path);
      EXPECT_FALSE(FilePath::ConvertFromAlias(real, mode)) << path << " mode " << mode;
    }
  }
  // Folders are neither made nor listed through a link that leads outside.
  EXPECT_FALSE(WriteAliased("data:outdir\\made\\new.txt", "x"));
  EXPECT_FALSE(WriteAliased("data:absdir\\made\\new.txt", "x"));
  EXPECT_TRUE(List("data:outdir\\*").empty());
  EXPECT_TRUE(List("data:absdir\\*").empty());
  EXPECT_FALSE(FilePath::FileExists("data:out"));
  std::vector<std::string> listed = List("data:*");
  // The order within a folder is not promised, so the names are sorted. The five links at the top
  // of data that lead outside are absent; up and upup lie in sub and do not belong to this
  // listing.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"FILELINK", "INSIDE.TXT", "SUB", "SUBLINK"}))
      << "links that lead outside are not listed";

  EXPECT_EQ(Outside(), outside);
  EXPECT_EQ(m_dir.read("secret.txt"), "secret");
}

TEST_F(FilePathHDLinkTest, TheFolderItselfIsNeverDeleted) {
  // The folder is left empty on purpose of the test, because an empty folder can be deleted and
  // only a check for the folder itself prevents it.
  fs::create_directories(m_dir.path() / "empty");
  auto source = FilePathHD::Create((m_dir.path() / "empty").c_str(), SM_ReadWrite);
  ASSERT_TRUE(FilePath::AddAlias("empty", "hd", 100, std::move(source)));
  EXPECT_FALSE(FilePath::RemoveFile("empty:."));
  EXPECT_FALSE(FilePath::RemoveFile("empty:.\\."));
  FilePath::RemoveFile("empty:");
  EXPECT_TRUE(fs::is_directory(m_dir.path() / "empty"));
}

TEST_F(FilePathHDTest, ModesOfASource) {
  m_dir.write("ro/file.txt", "ro");
  Mount("data", m_dir.path() / "ro", SM_Read, 200, "read only");
  // The folder "rw" does not exist yet; a source opened for writing creates it. The read-only
  // source has the higher priority, so skipping it must be due to its mode.
  Mount("data", m_dir.path() / "rw", SM_Write, 100, "write only");

  // Writes skip the read-only source whatever its priority; reads skip the write-only one.
  ASSERT_TRUE(WriteAliased("data:file.txt", "new"));
  EXPECT_EQ(m_dir.read("rw/file.txt"), "new");
  EXPECT_EQ(m_dir.read("ro/file.txt"), "ro");
  EXPECT_EQ(ReadAliased("data:file.txt"), "ro");
  EXPECT_EQ(FilePath::GetFileType("data:file.txt", SM_Write), FILEPATH_TYPE_FILE);

  // Deleting goes to the source that knows the file for writing.
  EXPECT_TRUE(FilePath::RemoveFile("data:file.txt"));
  EXPECT_FALSE(fs::exists(m_dir.path() / "rw/file.txt"));
  EXPECT_TRUE(fs::exists(m_dir.path() / "ro/file.txt"));

  char path[FILEPATH_SIZE] = "data:made\\deep\\file.txt";
  // Converting for writing also creates the missing parent folders, so the returned path can be
  // opened at once.
  ASSERT_TRUE(FilePath::ConvertFromAlias(path, SM_Write));
  EXPECT_EQ(fs::path(path), m_dir.path() / "rw/made/deep/file.txt");
  EXPECT_TRUE(fs::is_directory(m_dir.path() / "rw/made/deep"));
}

TEST_F(FilePathHDTest, HigherPriorityFolderOverridesLower) {
  m_dir.write("base/a.txt", "base");
  m_dir.write("base/b.txt", "base b");
  m_dir.write("mod/A.TXT", "mod");
  // The lower priority is added first, so the result cannot come from the order of adding. "A.TXT"
  // hides "a.txt" because names are compared without case.
  Mount("data", m_dir.path() / "base", SM_Read, 99, "base");
  Mount("data", m_dir.path() / "mod", SM_Read, 101, "mod");
  EXPECT_EQ(ReadAliased("data:a.txt"), "mod");
  EXPECT_EQ(ReadAliased("data:b.txt"), "base b");
  // Each name once, in source order.
  EXPECT_EQ(List("data:*.txt"), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

TEST_F(FilePathHDTest, CreatingSources) {
  vr2test::ReportCapture capture;
  const fs::path missing = m_dir.path() / "missing";
  // A source for reading needs a folder that already exists, and the report names the missing one.
  EXPECT_FALSE(FilePathHD::Create(missing.c_str(), SM_Read));
  EXPECT_TRUE(capture.contains("UTIL -- filepath failure, path doesn't exists '" + missing.string() + "'"));
  EXPECT_FALSE(FilePathHD::Create(m_dir.path().c_str(), SM_Closed));
  EXPECT_FALSE(FilePathHD::Create(nullptr, SM_Read));
  // FILEPATH_SIZE characters leave no room for the terminator, so the path is refused although the
  // mode would allow creating it.
  EXPECT_FALSE(FilePathHD::Create(std::string(FILEPATH_SIZE, 'a').c_str(), SM_ReadWrite));

  // Writable sources make their folder; the game's own notation works too.
  const std::string gameNotation = m_dir.path().string() + "\\made\\here";
  auto made = FilePathHD::Create(gameNotation.c_str(), SM_ReadWrite);
  ASSERT_TRUE(made);
  EXPECT_TRUE(fs::is_directory(m_dir.path() / "made/here"));
  EXPECT_EQ(made->GetFolder(), (m_dir.path() / "made/here/").string());

  capture.clear();
  // A plain file stands where a parent folder would be needed, so creating the path must fail.
  m_dir.write("file", "");
  const fs::path underFile = m_dir.path() / "file/sub";
  EXPECT_FALSE(FilePathHD::Create(underFile.c_str(), SM_Write));
  EXPECT_TRUE(capture.contains("UTIL -- filepath failure, failed to create path"));

  // A relative folder resolves against the working folder.
  const fs::path saved = fs::current_path();
  // The working folder belongs to the whole process, so it is restored below, before the temporary
  // folder is removed. From "made", "../MADE" leads back to the same folder in another case.
  fs::current_path(m_dir.path() / "made");
  m_dir.write("made/rel.txt", "rel");
  Mount("rel", "../MADE", SM_Read);
  EXPECT_EQ(ReadAliased("rel:REL.TXT"), "rel");
  fs::current_path(saved);
}

TEST_F(FilePathHDTest, DeletingSucceedsOnlyWhenTheFileIsGone) {
  m_dir.write("data/file.txt", "x");
  m_dir.write("data/full/keep.txt", "x");
  fs::create_directories(m_dir.path() / "data/empty");
  auto source = FilePathHD::Create((m_dir.path() / "data").c_str(), SM_ReadWrite);
  ASSERT_TRUE(source);

  // Success means that nothing is left under the name, so a missing file or a missing parent
  // folder also counts. An empty folder can be deleted, but one with content is kept and reported
  // as a failure.
  EXPECT_TRUE(source->FileDel("FILE.TXT"));
  EXPECT_FALSE(fs::exists(m_dir.path() / "data/file.txt"));
  EXPECT_TRUE(source->FileDel("file.txt")) << "already gone counts as deleted";
  EXPECT_TRUE(source->FileDel("nowhere\\file.txt"));
  EXPECT_TRUE(source->FileDel("empty"));
  EXPECT_FALSE(source->FileDel("full")) << "a folder that cannot be removed is a failure";
  EXPECT_TRUE(fs::exists(m_dir.path() / "data/full/keep.txt"));

  auto readOnly = FilePathHD::Create((m_dir.path() / "data").c_str(), SM_Read);
  // The file exists and could be deleted, so the refusal comes from the source's mode alone.
  EXPECT_FALSE(readOnly->FileDel("full\\keep.txt"));
  EXPECT_TRUE(fs::exists(m_dir.path() / "data/full/keep.txt"));
}

// The folder and the name together make exactly FILEPATH_SIZE characters, one more than fits
// beside the terminator. With a folder of 20 characters, for example, the name has FILEPATH_SIZE -
// 20.
TEST_F(FilePathHDTest, RealPathsPastTheBufferAreRefused) {
  auto source = FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite);
  ASSERT_TRUE(source);
  // Fits as a game path, not once the folder is put before it.
  const std::string name(FILEPATH_SIZE - 1 - source->GetFolder().size() + 1, 'n');
  char out[FILEPATH_SIZE];
  EXPECT_FALSE(source->ConvertFromAlias(out, name.c_str(), SM_Write));
  EXPECT_FALSE(source->FileOpen(name.c_str(), SM_Write));
  EXPECT_EQ(source->FileType(name.c_str(), SM_Write), FILEPATH_TYPE_NONE);
}

TEST(FilePathHDRawTest, RealPathOperations) {
  vr2test::TempDir dir;
  const std::string root = dir.path().string();

  // What follows the last separator is taken as a file name and not created. A path that ends in a
  // separator, as below, has its last component made as a folder.
  EXPECT_TRUE(FilePathHDRaw::UnaliasedDirCreate((root + "\\a\\b\\file.txt").c_str()));
  EXPECT_TRUE(fs::is_directory(dir.path() / "a/b"));
  EXPECT_FALSE(fs::exists(dir.path() / "a/b/file.txt"));
  EXPECT_TRUE(FilePathHDRaw::UnaliasedDirCreate((root + "/c/").c_str()));
  EXPECT_TRUE(fs::is_directory(dir.path() / "c"));

  EXPECT_EQ(FilePathHDRaw::UnaliasedFileType((root + "\\a\\").c_str()), FILEPATH_TYPE_FOLDER);
  EXPECT_EQ(FilePathHDRaw::UnaliasedFileType((root + "\\a\\b\\file.txt").c_str()), FILEPATH_TYPE_NONE);
  {
    // Opening for writing creates the missing folders d and e. The block ends the stream's life
    // before the file is read back from disk.
    auto stream = FilePathHDRaw::UnaliasedFileOpen((root + "\\d\\e\\f.txt").c_str(), SM_Write);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Write("abc", 3), 3u);
  }
  EXPECT_EQ(dir.read("d/e/f.txt"), "abc");
  EXPECT_TRUE(FilePathHDRaw::UnaliasedFileExists((root + "\\d\\e\\f.txt").c_str()));
  EXPECT_EQ(FilePathHDRaw::UnaliasedFileType((root + "\\d\\e\\f.txt").c_str()), FILEPATH_TYPE_FILE);
  EXPECT_FALSE(FilePathHDRaw::UnaliasedFileOpen((root + "\\nothing.txt").c_str(), SM_Read));

  dir.write("list/One.lua", "");
  dir.write("list/two.LUA", "");
  dir.write("list/three.txt", "");
  // The list starts with one name to show that results are appended and that a name already
  // present is not added again, although the disk spells it "two.LUA".
  std::vector<std::string> names = {"TWO.LUA"};
  FilePathHDRaw::UnaliasedFileList((root + "\\list\\*.lua").c_str(), names);
  // Sorting starts after the first entry, so that the check also proves it kept its place.
  std::sort(names.begin() + 1, names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"TWO.LUA", "ONE.LUA"}));
}

}  // namespace
