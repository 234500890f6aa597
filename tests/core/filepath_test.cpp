/*
 * Checks FilePath, which resolves names of the form alias:path through the sources registered for
 * that alias. The path part is normalised and handed to the sources in priority order;
 * RecordingSource plays such a source and logs what it was asked, so tests can compare both the
 * order and the exact text that arrived. Registrations are static state, so the fixture empties
 * them before and after each test. With no alias registered, the same calls work on real file
 * paths instead.
 */
#include "core/filepath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/streams/ramstream.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

const char kMissingAlias[] = "UTIL -- filepath failure, missing alias";

// A source that answers nothing but notes each question; with reads set it serves every
// path for reading only, as an archive does.
class RecordingSource : public FilePath::Source {
 public:
  // The log is borrowed and may be null; a log that is given has to outlive the source.
  RecordingSource(std::string name, std::vector<std::string>* log, bool reads = false)
      : m_name(std::move(name)), m_log(log), m_reads(reads) {}

  // Note returns false, so the conversion counts as refused, out stays untouched and the next
  // source gets its turn.
  bool ConvertFromAlias(char* out, const char* path, StreamMode mode) override { return Note("convert", path); }
  bool ConvertToAlias(char* out, const char* realPath) override { return false; }
  std::unique_ptr<ByteStream> FileOpen(const char* path, StreamMode mode) override {
    Note("open", path);
    // The question is logged before this check, so refused opens show up in the log too.
    if (!m_reads || mode != SM_Read) return nullptr;
    auto stream = std::make_unique<RamStream>();
    // The stream's content is the source's own name, so the bytes tell which source served the
    // path.
    stream->Attach(const_cast<char*>(m_name.data()), m_name.size(), false, SM_Read);
    return stream;
  }
  bool FileDel(const char* path) override { return Note("del", path); }
  int FileType(const char* path, StreamMode mode) override {
    Note("type", path);
    // Says file for SM_Read and none for other modes, which is how RemoveFile comes to see nothing
    // it could delete here.
    return m_reads && mode == SM_Read ? FILEPATH_TYPE_FILE : FILEPATH_TYPE_NONE;
  }
  void FileList(const char* pattern, std::vector<std::string>& names) override {
    Note("list", pattern);
    // The pattern is ignored and the name is appended, so names added by sources asked earlier
    // stay in front.
    if (m_reads) names.push_back(m_name);
  }

 private:
  // Builds entries such as "A open scripts\a.lua", with the path as the source received it: alias
  // gone, separators normalised. The fixed false lets callers return the result directly as a
  // refusal.
  bool Note(const char* what, const char* path) {
    if (m_log) m_log->push_back(m_name + " " + what + " " + path);
    return false;
  }
  std::string m_name;
  std::vector<std::string>* m_log;
  bool m_reads;
};

class FilePathTest : public ::testing::Test {
 protected:
  void SetUp() override { FilePath::RemoveAllAliases(); }
  // Registered recorders point into m_log, so they are dropped while that member is still alive.
  void TearDown() override { FilePath::RemoveAllAliases(); }

  // Recorders of one test write to the same log, which makes the order between sources visible.
  std::shared_ptr<RecordingSource> Recorder(const std::string& name, bool reads = false) {
    return std::make_shared<RecordingSource>(name, &m_log, reads);
  }
  std::vector<std::string> m_log;
};

TEST(PreparePathTest, NormalisesSeparators) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A run of mixed slashes becomes one backslash and a single leading separator is dropped, while
  // a leading double backslash is kept as the start of a server path. Letter case and a trailing
  // separator survive.
  const Case cases[] = {
      {"scripts/a.lua", "scripts\\a.lua"},
      {"scripts\\\\a.lua", "scripts\\a.lua"},
      {"scripts//\\/a.lua", "scripts\\a.lua"},
      {"\\scripts\\a.lua", "scripts\\a.lua"},
      {"/scripts/a.lua", "scripts\\a.lua"},
      {"\\\\server\\\\share", "\\\\server\\share"},
      {"Mixed/Case\\", "Mixed\\Case\\"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // PreparePath works in place, so the text needs a writable buffer.
    char buffer[FILEPATH_SIZE];
    std::strcpy(buffer, c.in);
    PreparePath(buffer);
    EXPECT_STREQ(buffer, c.out) << "from " << c.in;
  }
}

TEST(MakePathTest, ComposesAndNormalises) {
  struct Case {
    const char *alias, *folder, *name, *extension, *out;
  };
  // Callers may give or leave out the joining characters: "data" or "data:", "lua" or ".lua", "a"
  // or "a." lead to the same path, with no separator doubled. A folder without a name ends in a
  // backslash.
  const Case cases[] = {
      {"data", "\\scripts", "a", "lua", "data:scripts\\a.lua"},
      {"data", "\\scripts", "a", ".lua", "data:scripts\\a.lua"},
      {"data:", "scripts\\", "a.", "lua", "data:scripts\\a.lua"},
      {"data", "", "a", "", "data:a"},
      {"data", "scripts/sub", "", "", "data:scripts\\sub\\"},
  };
  for (const Case& c : cases) {
    char out[FILEPATH_SIZE];
    EXPECT_TRUE(FilePath::MakePath(out, c.alias, c.folder, c.name, c.extension));
    EXPECT_STREQ(out, c.out);
  }

  // The old text shows that a failure empties the buffer, so a caller who ignores the result does
  // not go on with an earlier path.
  char out[FILEPATH_SIZE] = "old";
  EXPECT_FALSE(FilePath::MakePath(out, "", "scripts", "a", "lua"));
  EXPECT_STREQ(out, "");
  // A result past the buffer is refused, not cut.
  const std::string longName(FILEPATH_SIZE, 'n');
  EXPECT_FALSE(FilePath::MakePath(out, "data", "scripts", longName.c_str(), "lua"));
  EXPECT_STREQ(out, "");
}

TEST(SplitPathTest, GivesAliasFolderNameAndExtension) {
  struct Case {
    const char *path, *alias, *folder, *name, *extension;
  };
  // The alias comes back in upper case with its colon, the folder with its trailing backslash and
  // the extension with its dot. The last dot of the file name decides, so a.b.lua gives "a.b" and
  // ".lua", while the dot in the folder dir.d does not count.
  const Case cases[] = {
      {"data:scripts\\a.lua", "DATA:", "scripts\\", "a", ".lua"},
      {"Data:/scripts//sub/a.b.lua", "DATA:", "scripts\\sub\\", "a.b", ".lua"},
      {"data:dir.d\\noext", "DATA:", "dir.d\\", "noext", ""},
      {"plain.txt", "", "", "plain", ".txt"},
      {"data:", "DATA:", "", "", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    // The buffers start as "x" to prove that an absent part is written as an empty string and not
    // just skipped.
    char alias[FILEPATH_SIZE] = "x", folder[FILEPATH_SIZE] = "x", name[FILEPATH_SIZE] = "x",
         extension[FILEPATH_SIZE] = "x";
    EXPECT_TRUE(FilePath::SplitPath(c.path, alias, folder, name, extension));
    EXPECT_STREQ(alias, c.alias) << c.path;
    EXPECT_STREQ(folder, c.folder) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(extension, c.extension) << c.path;
  }
  char name[FILEPATH_SIZE];
  // Parts the caller does not want may be null.
  EXPECT_TRUE(FilePath::SplitPath("data:a.lua", nullptr, nullptr, name, nullptr));
  EXPECT_STREQ(name, "a");
}

TEST_F(FilePathTest, SourcesAreAskedByDescendingPriorityNewestFirstAmongEquals) {
  ASSERT_TRUE(FilePath::AddAlias("data", "A", 100, Recorder("A")));
  // The four spellings of data name one alias. B has the same priority as A but was added later,
  // so it is asked first: 101, B, A, 99.
  ASSERT_TRUE(FilePath::AddAlias("DATA", "B", 100, Recorder("B")));
  ASSERT_TRUE(FilePath::AddAlias("Data", "hi", 101, Recorder("101")));
  ASSERT_TRUE(FilePath::AddAlias("data", "lo", 99, Recorder("99")));

  // None of the recorders opens anything, so the walk goes through the whole list and the log
  // holds the full order.
  EXPECT_FALSE(FilePath::OpenStream("DATA:scripts/a.lua", SM_Read));
  EXPECT_EQ(m_log, (std::vector<std::string>{"101 open scripts\\a.lua", "B open scripts\\a.lua",
                                             "A open scripts\\a.lua", "99 open scripts\\a.lua"}));

  // Every operation walks the same order.
  m_log.clear();
  char path[FILEPATH_SIZE] = "data:\\x";
  EXPECT_FALSE(FilePath::ConvertFromAlias(path, SM_Read));
  // The sources got "x" without the leading backslash, but a failed conversion leaves the caller's
  // buffer as it was.
  EXPECT_STREQ(path, "data:\\x");
  EXPECT_EQ(FilePath::GetFileType("data:x", SM_Read), FILEPATH_TYPE_NONE);
  EXPECT_EQ(m_log, (std::vector<std::string>{"101 convert x", "B convert x", "A convert x", "99 convert x",
                                             "101 type x", "B type x", "A type x", "99 type x"}));
}

TEST_F(FilePathTest, AddAliasRefusals) {
  auto source = Recorder("S");
  EXPECT_FALSE(FilePath::AddAlias("d", "id", 0, source));
  EXPECT_FALSE(FilePath::AddAlias("", "id", 0, source));
  EXPECT_FALSE(FilePath::AddAlias("da:ta", "id", 0, source));
  EXPECT_FALSE(FilePath::AddAlias("data", "id", 0, nullptr));
  // The null source was refused before the alias data came into being.
  EXPECT_FALSE(FilePath::ContainsAlias("data:x"));

  ASSERT_TRUE(FilePath::AddAlias("data", "Raw", 0, Recorder("first")));
  // Ids are compared without regard to case within an alias, so RAW collides with Raw even at
  // another priority.
  EXPECT_FALSE(FilePath::AddAlias("data", "RAW", 5, source));
  EXPECT_EQ(source.use_count(), 1) << "a refused source stays with the caller alone";

  // A refused id on a new alias still leaves the alias behind.
  ASSERT_TRUE(FilePath::AddAlias("bin", "x", 0, Recorder("bin")));
  EXPECT_TRUE(FilePath::ContainsAlias("BIN:anything"));
}

TEST_F(FilePathTest, RemovingSources) {
  auto source = Recorder("S");
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 0, source));
  // One reference is the test's, the other belongs to the alias table; the count going back to 1
  // shows that removal let go of the source.
  EXPECT_EQ(source.use_count(), 2);
  EXPECT_FALSE(FilePath::RemoveAlias("data", "other"));
  EXPECT_FALSE(FilePath::RemoveAlias("nothere", "hd"));
  EXPECT_TRUE(FilePath::RemoveAlias("DATA", "HD"));
  EXPECT_EQ(source.use_count(), 1);
  // The alias outlives its last source.
  EXPECT_TRUE(FilePath::ContainsAlias("data:x"));
  // The name has to be non-empty and followed by a colon to be taken as an alias.
  EXPECT_FALSE(FilePath::ContainsAlias(":x"));
  EXPECT_FALSE(FilePath::ContainsAlias("data"));

  // An id is free again once its source is removed. RemoveAllAliases then drops the alias itself
  // as well, unlike RemoveAlias.
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 0, source));
  FilePath::RemoveAllAliases();
  EXPECT_EQ(source.use_count(), 1);
  EXPECT_FALSE(FilePath::ContainsAlias("data:x"));
}

TEST_F(FilePathTest, MissingAliasIsTracedAndFails) {
  // At least one alias has to exist here, since with an empty table names are taken as real paths
  // and nothing would be reported.
  ASSERT_TRUE(FilePath::AddAlias("data", "hd", 0, Recorder("S")));
  vr2test::ReportCapture capture;

  EXPECT_FALSE(FilePath::OpenStream("nope:a.lua", SM_Read));
  EXPECT_TRUE(capture.contains("UTIL -- filepath failure, missing alias 'nope:a.lua'"));

  // A path without a colon has no alias at all once any alias exists.
  capture.clear();
  EXPECT_FALSE(FilePath::OpenStream("a.lua", SM_Read));
  EXPECT_TRUE(capture.contains("UTIL -- filepath failure, missing alias 'a.lua'"));

  capture.clear();
  char path[FILEPATH_SIZE] = "nope:a";
  char name[FILEPATH_SIZE];
  EXPECT_EQ(FilePath::GetFileType("nope:a", SM_Read), FILEPATH_TYPE_NONE);
  EXPECT_FALSE(FilePath::RemoveFile("nope:a"));
  EXPECT_FALSE(FilePath::FindFirst("nope:*", name, nullptr));
  EXPECT_FALSE(FilePath::FileExists("nope:a"));
  EXPECT_FALSE(FilePath::ConvertFromAlias(path, SM_Read));
  EXPECT_STREQ(path, "nope:a");
  // One trace for each of the five calls above, FileExists included.
  EXPECT_EQ(capture.lines().size(), 5u);

  capture.clear();
  // Asking about an alias or removing from it is no path failure, so both answer false without a
  // trace.
  EXPECT_FALSE(FilePath::ContainsAlias("nope:a"));
  EXPECT_FALSE(FilePath::RemoveAlias("nope", "hd"));
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_TRUE(m_log.empty());
}

TEST_F(FilePathTest, WriteToReadOnlySourcesGivesNothingQuietly) {
  ASSERT_TRUE(FilePath::AddAlias("data", "archive", 100, Recorder("archive", true)));
  vr2test::ReportCapture capture;
  // The alias exists and its source merely refuses to write, so the null stream is the only sign
  // of failure.
  EXPECT_FALSE(FilePath::OpenStream("data:a.lua", SM_Write));
  EXPECT_TRUE(capture.lines().empty());

  ByteStreamProxy stream = FilePath::OpenStream("data:a.lua", SM_Read);
  ASSERT_TRUE(stream);
  // The stream is named after the aliased path that was asked for, not after anything the source
  // knows.
  EXPECT_STREQ(stream->GetStreamName(), "data:a.lua");
  EXPECT_FALSE(FilePath::OpenStream("", SM_Read));
  EXPECT_FALSE(FilePath::OpenStream(nullptr, SM_Read));
}

TEST_F(FilePathTest, RemoveFileAsksOnlyASourceThatKnowsThePathForWriting) {
  ASSERT_TRUE(FilePath::AddAlias("data", "archive", 100, Recorder("archive", true)));
  // The recorder would report a file for SM_Read, so the single type question must have used a
  // writing mode. It answered none, no del follows, and the result is still true: success does not
  // prove that a file was deleted.
  EXPECT_TRUE(FilePath::RemoveFile("data:unknown.txt"));
  EXPECT_EQ(m_log, (std::vector<std::string>{"archive type unknown.txt"}));
}

TEST_F(FilePathTest, Listing) {
  ASSERT_TRUE(FilePath::AddAlias("data", "one", 2, Recorder("ONE", true)));
  ASSERT_TRUE(FilePath::AddAlias("data", "two", 1, Recorder("TWO", true)));

  FilePath::FindState state;
  char name[FILEPATH_SIZE];
  // FindFirst gathers the names of both sources into the state, higher priority first, and gives
  // the first one; FindNext then steps through that list without a new search.
  ASSERT_TRUE(FilePath::FindFirst("data:*.lua", name, &state));
  EXPECT_STREQ(name, "ONE");
  ASSERT_TRUE(FilePath::FindNext(name, &state));
  EXPECT_STREQ(name, "TWO");
  EXPECT_FALSE(FilePath::FindNext(name, &state));

  // An empty path part leaves the state as it was, without asking a source.
  m_log.clear();
  // Set by hand as a marker, to show that the refused search does not reset the cursor.
  state.cursor = 1;
  EXPECT_FALSE(FilePath::FindFirst("data:", name, &state));
  EXPECT_EQ(state.cursor, 1);
  EXPECT_EQ(state.names.size(), 2u);
  EXPECT_STREQ(name, "");
  EXPECT_TRUE(m_log.empty());

  // The shared default state.
  ASSERT_TRUE(FilePath::FindFirst("data:x", name, nullptr));
  ASSERT_TRUE(FilePath::FindNext(name, nullptr));
  EXPECT_STREQ(name, "TWO");
  EXPECT_FALSE(FilePath::FindNext(name, nullptr));
  EXPECT_TRUE(FilePath::FileExists("data:x"));
}

TEST_F(FilePathTest, FindNextAfterAFailedSearchFails) {
  ASSERT_TRUE(FilePath::AddAlias("data", "empty", 0, Recorder("E")));
  FilePath::FindState state;
  char name[FILEPATH_SIZE];
  EXPECT_FALSE(FilePath::FindFirst("data:*", name, &state));
  // A search that finds nothing sets the cursor to -1, and FindNext then fails. This differs from
  // an empty path part, which leaves the state alone.
  EXPECT_EQ(state.cursor, -1);
  EXPECT_FALSE(FilePath::FindNext(name, &state));
  EXPECT_FALSE(FilePath::FileExists("data:a"));
}

TEST_F(FilePathTest, OverlongPathsAreRefusedNotCut) {
  ASSERT_TRUE(FilePath::AddAlias("data", "S", 0, Recorder("S", true)));
  // The limit applies to the part after the alias: FILEPATH_SIZE - 1 characters and the terminator
  // just fill a buffer, though the whole string with "data:" is longer.
  const std::string fits = "data:" + std::string(FILEPATH_SIZE - 1, 'a');
  const std::string tooLong = "data:" + std::string(FILEPATH_SIZE, 'a');
  EXPECT_TRUE(FilePath::OpenStream(fits.c_str(), SM_Read));

  vr2test::ReportCapture capture;
  // The open that succeeded has already logged a question, which would spoil the check for an
  // empty log below.
  m_log.clear();
  EXPECT_FALSE(FilePath::OpenStream(tooLong.c_str(), SM_Read));
  EXPECT_EQ(FilePath::GetFileType(tooLong.c_str(), SM_Read), FILEPATH_TYPE_NONE);
  EXPECT_FALSE(FilePath::FileExists(tooLong.c_str()));
  // The length is checked even when no part is wanted.
  EXPECT_FALSE(FilePath::SplitPath(tooLong.c_str(), nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(m_log.empty()) << "no source sees a cut path";
  EXPECT_TRUE(capture.contains("UTIL -- filepath failure, path too long"));
}

TEST_F(FilePathTest, WithoutAnyAliasNamesAreRealPaths) {
  vr2test::TempDir dir;
  const std::string file = dir.write("plain.txt", "hello").string();
  const std::string missing = (dir.path() / "new.txt").string();

  ByteStreamProxy stream = FilePath::OpenStream(file.c_str(), SM_Read);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->GetLen(), 5u);
  EXPECT_STREQ(stream->GetStreamName(), file.c_str());
  EXPECT_EQ(FilePath::GetFileType(file.c_str(), SM_Read), FILEPATH_TYPE_FILE);
  EXPECT_EQ(FilePath::GetFileType(dir.path().c_str(), SM_Read), FILEPATH_TYPE_FOLDER);

  // Nothing there: only writing converts. Something there: reading, or writing when writable.
  char path[FILEPATH_SIZE];
  std::strcpy(path, missing.c_str());
  EXPECT_FALSE(FilePath::ConvertFromAlias(path, SM_Read));
  // SM_ReadWrite needs an existing file just as reading does; SM_Write may create one, so it
  // converts a path with nothing behind it.
  EXPECT_FALSE(FilePath::ConvertFromAlias(path, SM_ReadWrite));
  EXPECT_TRUE(FilePath::ConvertFromAlias(path, SM_Write));
  EXPECT_STREQ(path, missing.c_str());
  std::strcpy(path, file.c_str());
  EXPECT_TRUE(FilePath::ConvertFromAlias(path, SM_Read));
  EXPECT_TRUE(FilePath::ConvertFromAlias(path, SM_ReadWrite));

  EXPECT_FALSE(FilePath::OpenStream(missing.c_str(), SM_Read));
  // Order matters: the read above must fail before this open creates the file, which the next line
  // then finds although the stream is already gone.
  EXPECT_TRUE(FilePath::OpenStream(missing.c_str(), SM_Write));
  EXPECT_EQ(FilePath::GetFileType(missing.c_str(), SM_Read), FILEPATH_TYPE_FILE);
}

}  // namespace
