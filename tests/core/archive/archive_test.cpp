/*
 * Writes small archives with ArchiveWriter into a temporary folder, opens them again through
 * Archive::NewArchive and checks what comes back: stream classes, bytes, positions, listings and
 * handle counts. Many tests start from the fixture's Build(), whose names and storage bytes they
 * rely on; others write their own archive, or test the writer and the path function without one.
 * The writer needs its steps in order: a table, then files under that table's index, then Write.
 * An open stream may hold a file handle from its archive's pool until it is destroyed. The key is
 * set through a static call, so the test that changes it must put it back.
 */
#include "core/archive/archive.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/archive/archive_data.h"
#include "core/archive/archivestreams.h"
#include "core/archive/archivewriter.h"
#include "core/streams/ramstream.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Varied but compressible content, so zlib entries span several chunks.
std::vector<uint8_t> patternOf(std::size_t size) {
  std::vector<uint8_t> out(size);
  // The seed is fixed, so two calls with one size give equal bytes and a failure repeats from run
  // to run.
  uint32_t x = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    // The quotient stays the same for seven bytes and the generator changes just its two lowest
    // bits, so a run of seven holds at most four different values. The cast keeps eight bits, so
    // the quotient starts over at i = 1792, which is 7 * 256.
    out[i] = uint8_t((i / 7) ^ ((x >> 16) & 3));
  }
  return out;
}

// Takes a result of 0 as the end. A failed stream also returns 0, as
// RefusedSeekFailsTheStoredStream shows, so callers must compare the bytes instead of taking a
// finished loop as success.
std::vector<uint8_t> ReadAll(ByteStream& stream) {
  std::vector<uint8_t> out;
  uint8_t chunk[1000];
  for (;;) {
    const unsigned long n = stream.Read(chunk, sizeof chunk);
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  return out;
}

class ArchiveTest : public ::testing::Test {
 protected:
  // One table "TOCData" serving "Data": scripts\a.lua, scripts\b.lua, scripts\ai\x.lua, and
  // entries of each storage byte at the root.
  std::unique_ptr<Archive> Build() {
    // The checks in this function are EXPECT, because ASSERT can only be used in a function
    // returning void. A failed step therefore doesn't stop the test, and callers assert the
    // returned pointer before using it.
    ArchiveWriter writer;
    std::string error;
    const int table = writer.AddTable("Data", "TOCData", error);
    // Mixed case and a forward slash on purpose: the entry has to land in the same folder as
    // scripts\b.lua, under the name a.lua, which the iterator test checks.
    EXPECT_TRUE(writer.AddFile(table, "Scripts/A.lua", bytesOf("alpha"), ARCHIVE_STORAGE_STORED, false, error));
    EXPECT_TRUE(writer.AddFile(table, "scripts\\b.lua", bytesOf("beta"), ARCHIVE_STORAGE_STREAMED, false, error));
    EXPECT_TRUE(writer.AddFile(table, "scripts\\ai\\x.lua", bytesOf("x"), ARCHIVE_STORAGE_STORED, false, error));
    EXPECT_TRUE(writer.AddFile(table, "ten.bin", bytesOf("0123456789"), ARCHIVE_STORAGE_STORED, false, error));
    // std::to_string promotes the byte to int, so the names carry decimal numbers: 0x0F gives
    // kind15.bin and 0x30 gives kind48.bin. Tests open the entries by these names.
    for (uint8_t storage : {0x0F, 0x10, 0x20, 0x30})
      EXPECT_TRUE(writer.AddFile(table, "kind" + std::to_string(storage) + ".bin", m_big, storage, false, error));
    writer.SetDisplayName(u"Display");
    EXPECT_TRUE(writer.Write(Path(), error)) << error;
    std::unique_ptr<Archive> archive = Archive::NewArchive(Path().c_str());
    EXPECT_TRUE(archive);
    return archive;
  }
  std::string Path() const { return (m_dir.path() / "test.big").string(); }

  vr2test::TempDir m_dir;
  // Long enough for about twenty rounds of ReadAll's 1000-byte chunk. The four kind entries share
  // these bytes, so a difference between them comes from the storage byte alone.
  const std::vector<uint8_t> m_big = patternOf(20000);
};

TEST_F(ArchiveTest, StorageByteChoosesTheStream) {
  std::unique_ptr<Archive> archive = Build();
  ASSERT_TRUE(archive);
  // The table was added as "TOCData"; finding it in lower case shows that the lookup ignores case.
  const auto table = archive->FindTOCEntry("tocdata");
  ASSERT_NE(table, archive->TOC_end());
  // One of the three flags is set in each row. The test compares all three, so a stream must be of
  // the expected class and of neither other one.
  struct Case {
    const char* name;
    bool stored, expanding, memory;
  };
  // The byte 0x30 is served from memory just as 0x20 is. Its name is in upper case here so that
  // the row also covers file lookup without regard to case.
  for (const Case& c : {Case{"kind15.bin", true, false, false}, Case{"kind16.bin", false, true, false},
                        Case{"kind32.bin", false, false, true}, Case{"KIND48.BIN", false, false, true}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ByteStream> stream = archive->FileOpen(table, c.name);
    ASSERT_TRUE(stream);
    EXPECT_EQ(c.stored, dynamic_cast<ArchiveStoreStream*>(stream.get()) != nullptr);
    EXPECT_EQ(c.expanding, dynamic_cast<ArchiveCompressStream*>(stream.get()) != nullptr);
    EXPECT_EQ(c.memory, dynamic_cast<RamStream*>(stream.get()) != nullptr);
    EXPECT_EQ(stream->GetStreamMode(), SM_Read);
    EXPECT_EQ(stream->GetLen(), m_big.size());
    EXPECT_EQ(ReadAll(*stream), m_big);
  }
  // A name that is absent and a name that belongs to a folder both give an empty pointer, so a
  // caller can't tell them apart by FileOpen alone; GetFileType can.
  EXPECT_FALSE(archive->FileOpen(table, "missing.bin"));
  EXPECT_FALSE(archive->FileOpen(table, "scripts"));
}

TEST_F(ArchiveTest, HeaderFieldsReadBack) {
  ArchiveWriter writer;
  std::string error;
  // With "cut" appended the name has 66 units. Write still succeeds and 63 come back, so a display
  // name that is too long is shortened and not refused.
  const std::u16string name63(63, u'n');
  writer.SetDisplayName(name63 + u"cut");
  // The table gets no files, yet it must still be written and counted. The index isn't checked
  // here because TOC_size() below would show a refused table.
  writer.AddTable("Data", "T", error);
  ASSERT_TRUE(writer.Write(Path(), error)) << error;
  std::unique_ptr<Archive> archive = Archive::NewArchive(Path().c_str());
  ASSERT_TRUE(archive);
  // The name goes in as char16_t and comes out as wchar_t, so the expected text is built from wide
  // characters.
  EXPECT_EQ(std::wstring(archive->GetUIName()), std::wstring(63, L'n'));
  EXPECT_STREQ(archive->GetFilename(), Path().c_str());
  EXPECT_EQ(archive->TOC_size(), 1u);
  EXPECT_STREQ(archive->TOC_begin()->GetTOCAlias(), "Data");
  EXPECT_EQ(archive->FindTOCEntry("other"), archive->TOC_end());
}

TEST_F(ArchiveTest, StoredEntryReadsAndSeeksWithinItsBytes) {
  std::unique_ptr<Archive> archive = Build();
  ASSERT_TRUE(archive);
  std::unique_ptr<ByteStream> stream = archive->FileOpen(archive->TOC_begin(), "ten.bin");
  ASSERT_TRUE(stream);
  char buffer[100] = {};
  ASSERT_TRUE(stream->SetPos(4));
  // Ten bytes less the four skipped leave six, although 100 are asked for. The read must stop at
  // the end of the entry, since the archive file holds other entries' bytes too.
  EXPECT_EQ(stream->Read(buffer, 100), 6u);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(stream->GetPos(), 10u);
  EXPECT_EQ(stream->Read(buffer, 100), 0u);
  // The length itself is a valid position and one more is not. The refused seek leaves the
  // position at 10.
  EXPECT_TRUE(stream->SetPos(10));
  EXPECT_FALSE(stream->SetPos(11));
  EXPECT_EQ(stream->GetPos(), 10u);
  // A seek refused for its range does not spoil the stream: it can still move and read. Compare
  // RefusedSeekFailsTheStoredStream, where the file itself refuses and the stream stays failed.
  ASSERT_TRUE(stream->SetPos(1));
  EXPECT_EQ(stream->Read(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "12");
}

TEST_F(ArchiveTest, ExpandingEntrySeeksBothWays) {
  std::unique_ptr<Archive> archive = Build();
  ASSERT_TRUE(archive);
  std::unique_ptr<ByteStream> stream = archive->FileOpen(archive->TOC_begin(), "kind16.bin");
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAll(*stream), m_big);
  EXPECT_EQ(stream->GetPos(), m_big.size());
  // The stream already stands at its end, so this seek has nothing to expand and must still
  // succeed.
  EXPECT_TRUE(stream->SetPos(m_big.size()));

  // Back to the start: the expansion restarts and the first bytes come again.
  ASSERT_TRUE(stream->SetPos(0));
  uint8_t buffer[64];
  ASSERT_EQ(stream->Read(buffer, 64), 64u);
  EXPECT_EQ(0, std::memcmp(buffer, m_big.data(), 64));

  // Forward over several skip steps, then back into the middle.
  for (uint32_t pos : {15000u, 9000u, 9000u, 64u}) {
    SCOPED_TRACE(pos);
    // Each read leaves the stream 64 bytes past pos. Starting from 64, the seeks go forward to
    // 15000, back from 15064 to 9000, back by just 64 bytes from 9064 to 9000, and back from 9064
    // to 64.
    ASSERT_TRUE(stream->SetPos(pos));
    EXPECT_EQ(stream->GetPos(), pos);
    ASSERT_EQ(stream->Read(buffer, 64), 64u);
    EXPECT_EQ(0, std::memcmp(buffer, m_big.data() + pos, 64));
  }
  EXPECT_FALSE(stream->SetPos(m_big.size() + 1));
}

// Stored bytes that do not compress span several input chunks; reads of any size cross their
// edges.
TEST_F(ArchiveTest, ExpandingEntryCrossesChunkEdgesInPiecesOfAnySize) {
  // Noise doesn't shrink, so the compressed form is longer than three input chunks too, and the
  // expansion has to refill its input several times.
  std::vector<uint8_t> noise(3 * ArchiveCompressStream::CHUNK_SIZE + 100);
  uint32_t x = 5;
  // The assignment inside the expression advances the state, and the shift takes its top byte, as
  // the low bits of such a generator repeat after short periods.
  for (uint8_t& b : noise) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
  ArchiveWriter writer;
  std::string error;
  const int table = writer.AddTable("Data", "T", error);
  // With the last argument false the entry stays streamed even though compressing makes it larger.
  // StoresWhatDoesNotShrink passes true and gets a stored entry instead.
  ASSERT_TRUE(writer.AddFile(table, "noise.bin", noise, ARCHIVE_STORAGE_STREAMED, false, error));
  ASSERT_TRUE(writer.Write(Path(), error)) << error;
  std::unique_ptr<Archive> archive = Archive::NewArchive(Path().c_str());
  ASSERT_TRUE(archive);
  // Guards the premise of the test: were the noise stored as it is, both sizes would be equal and
  // the loop below would not reach the expansion.
  ASSERT_GT(archive->TOC_begin()->Folder_begin()->File_begin()->GetRawFileSize(), noise.size());
  for (std::size_t piece : {std::size_t(1), std::size_t(4093), std::size_t(100000)}) {
    SCOPED_TRACE(piece);
    std::unique_ptr<ByteStream> stream = archive->FileOpen(archive->TOC_begin(), "noise.bin");
    ASSERT_TRUE(stream);
    std::vector<uint8_t> read, buffer(piece);
    // Only the first n bytes are appended, because the rest of the buffer still holds bytes of the
    // read before.
    for (unsigned long n; (n = stream->Read(buffer.data(), piece)) > 0;)
      read.insert(read.end(), buffer.begin(), buffer.begin() + long(n));
    EXPECT_EQ(read, noise);
    // The stream stands at its end, so this goes backward and must expand again from the start, to
    // three bytes before the second multiple of CHUNK_SIZE. One byte is read, as the buffer has
    // room for no more when piece is 1.
    ASSERT_TRUE(stream->SetPos(2 * ArchiveCompressStream::CHUNK_SIZE - 3));
    ASSERT_EQ(stream->Read(buffer.data(), 1), 1u);
    EXPECT_EQ(buffer[0], noise[2 * ArchiveCompressStream::CHUNK_SIZE - 3]);
  }
}

TEST_F(ArchiveTest, FileTypeOfFoldersAndFiles) {
  std::unique_ptr<Archive> archive = Build();
  ASSERT_TRUE(archive);
  const auto table = archive->TOC_begin();
  // The expected type is 2 for a folder, 1 for a file and 0 when the path names neither.
  struct Case {
    const char* path;
    int type;
  };
  // The empty path is the root folder. Either slash, doubled, leading and trailing separators are
  // accepted. The rows with 0 show that a name must match whole ("script" is no folder) and in its
  // own folder: a.lua exists in scripts but not in scripts\ai.
  for (const Case& c : {Case{"scripts", 2}, Case{"SCRIPTS\\", 2}, Case{"scripts\\ai", 2}, Case{"scripts//AI/", 2},
                        Case{"", 2}, Case{"scripts\\A.LUA", 1}, Case{"\\scripts\\b.lua", 1}, Case{"scripts/ai/x.lua", 1},
                        Case{"scripts\\c.lua", 0}, Case{"script", 0}, Case{"scripts\\ai\\a.lua", 0},
                        Case{"nothere\\a.lua", 0}}) {
    EXPECT_EQ(archive->GetFileType(table, c.path), c.type) << c.path;
  }
  // An iterator of another archive, or past the end, designates no table of this one.
  EXPECT_EQ(archive->GetFileType(archive->TOC_end(), "scripts"), 0);
}

TEST_F(ArchiveTest, FileListGivesSubfoldersThenFiles) {
  std::unique_ptr<Archive> archive = Build();
  ASSERT_TRUE(archive);
  const auto table = archive->TOC_begin();
  std::vector<std::string> names;
  // Names come back in upper case whatever the archive holds. The pattern applies to the one
  // folder named before it: X.LUA from the subfolder is not listed.
  archive->FileList(table, "scripts\\*.lua", names);
  EXPECT_EQ(names, (std::vector<std::string>{"A.LUA", "B.LUA"}));

  names.clear();
  archive->FileList(table, "scripts\\*", names);
  EXPECT_EQ(names, (std::vector<std::string>{"AI", "A.LUA", "B.LUA"}));

  // The list is added to, not replaced, and a name already in it isn't added again. B.LUA
  // therefore keeps its first place, and AI and A.LUA follow.
  names = {"B.LUA"};
  archive->FileList(table, "SCRIPTS/*", names);
  EXPECT_EQ(names, (std::vector<std::string>{"B.LUA", "AI", "A.LUA"}));

  names.clear();
  archive->FileList(table, "nothere\\*", names);
  EXPECT_TRUE(names.empty());
}

TEST_F(ArchiveTest, IteratorsWalkTheTree) {
  std::unique_ptr<Archive> archive = Build();
  ASSERT_TRUE(archive);
  // Collects "folder|file" in the order of iteration. The root comes first with an empty name,
  // subfolders carry their full path, and files are sorted by name: ten.bin is last at the root
  // although Build() adds it before the kind entries.
  std::vector<std::string> seen;
  for (auto table = archive->TOC_begin(); table != archive->TOC_end(); ++table)
    for (auto folder = table->Folder_begin(); folder != table->Folder_end(); ++folder)
      for (auto file = folder->File_begin(); file != folder->File_end(); ++file)
        seen.push_back(std::string(folder->GetFolderName()) + "|" + file->GetFileName());
  EXPECT_EQ(seen, (std::vector<std::string>{"|kind15.bin", "|kind16.bin", "|kind32.bin", "|kind48.bin", "|ten.bin",
                                            "scripts|a.lua", "scripts|b.lua", "scripts\\ai|x.lua"}));
  auto file = archive->TOC_begin()->Folder_begin()->File_begin();
  // The second file of the root is kind16.bin, so the raw size below is the compressed one and
  // must be less than the real size.
  ++file;
  EXPECT_EQ(file->GetStorage(), 0x10);
  EXPECT_EQ(file->GetFileSize(), m_big.size());
  EXPECT_LT(file->GetRawFileSize(), m_big.size());
  std::unique_ptr<ByteStream> stream = archive->FileOpen(file);
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAll(*stream), m_big);
}

TEST_F(ArchiveTest, StreamsShareThePoolOfHandles) {
  std::unique_ptr<Archive> archive = Build();
  ASSERT_TRUE(archive);
  const auto table = archive->TOC_begin();
  {
    // Both streams read from the file as they go, so each keeps a handle of its own while it
    // lives. When the block ends the handles move to the free list and stay open for later
    // streams.
    std::unique_ptr<ByteStream> first = archive->FileOpen(table, "ten.bin");
    std::unique_ptr<ByteStream> second = archive->FileOpen(table, "kind16.bin");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(archive->GetUsedHandleCount(), 2u);
    EXPECT_EQ(archive->GetFreeHandleCount(), 0u);
  }
  EXPECT_EQ(archive->GetUsedHandleCount(), 0u);
  EXPECT_EQ(archive->GetFreeHandleCount(), 2u);

  // The handle freed last is the one handed out next; a memory entry gives its handle back at once.
  std::FILE* a = archive->NewHandle();
  std::FILE* b = archive->NewHandle();
  // The two handles go back as a, then b, so b is on top and must come out first. It is returned
  // once more before the memory entry is opened, so that the used count starts from zero.
  archive->CloseHandle(a);
  archive->CloseHandle(b);
  EXPECT_EQ(archive->NewHandle(), b);
  archive->CloseHandle(b);
  // The stream is still alive when the count is checked: its bytes were read while opening, so it
  // needs no handle afterwards.
  std::unique_ptr<ByteStream> memory = archive->FileOpen(table, "kind32.bin");
  ASSERT_TRUE(memory);
  EXPECT_EQ(archive->GetUsedHandleCount(), 0u);
}

// The archive file is outside input: a seek it refuses (here the stream's handle is made a
// pipe) fails that stream with a trace; the program goes on.
TEST_F(ArchiveTest, RefusedSeekFailsTheStoredStream) {
  std::unique_ptr<Archive> archive = Build();
  ASSERT_TRUE(archive);
  // Borrowing a handle and giving it back tells the test which FILE the stream will get, since the
  // handle freed last is handed out first.
  std::FILE* handle = archive->NewHandle();
  ASSERT_TRUE(handle);
  archive->CloseHandle(handle);  // the next stream takes it
  std::unique_ptr<ByteStream> stream = archive->FileOpen(archive->TOC_begin(), "ten.bin");
  ASSERT_TRUE(stream);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // dup2 puts the pipe under the descriptor that the FILE already uses. The stream's pointer
  // doesn't change, but a pipe can't seek, so the next file seek fails.
  ASSERT_GE(::dup2(pipeEnds[0], ::fileno(handle)), 0);
  {
    vr2test::ReportCapture capture;
    EXPECT_FALSE(stream->SetPos(3));
    // The trace must name the archive, the entry and the call, so that a damaged file can be found
    // from the report.
    EXPECT_TRUE(capture.contains(Path()));
    EXPECT_TRUE(capture.contains("'ten.bin'"));
    EXPECT_TRUE(capture.contains("SetPos() failed to set file position."));
  }
  char byte;
  // The pipe is empty and its write end is still open, so a read that reached it would block.
  // Returning 0 at once shows that a failed stream leaves the file alone.
  EXPECT_EQ(stream->Read(&byte, 1), 0u) << "the stream stays failed";
  EXPECT_FALSE(stream->SetPos(0));
  stream.reset();
  EXPECT_EQ(archive->GetUsedHandleCount(), 0u);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

TEST_F(ArchiveTest, StreamOutlivesItsArchive) {
  std::unique_ptr<Archive> archive = Build();
  ASSERT_TRUE(archive);
  std::unique_ptr<ByteStream> stored = archive->FileOpen(archive->TOC_begin(), "kind15.bin");
  std::unique_ptr<ByteStream> expanding = archive->FileOpen(archive->TOC_begin(), "kind16.bin");
  ASSERT_TRUE(stored && expanding);
  // Drops the only owner the test holds. Whatever the streams need, their handles included, has to
  // stay alive until they are gone.
  archive.reset();
  EXPECT_EQ(ReadAll(*stored), m_big);
  EXPECT_EQ(ReadAll(*expanding), m_big);
  // Going back makes the stream read the compressed bytes from the file again, which must work
  // without the archive as well.
  ASSERT_TRUE(expanding->SetPos(0));
  EXPECT_EQ(ReadAll(*expanding), m_big);
}

TEST_F(ArchiveTest, KeyNamesWhichArchivesOpen) {
  const std::string other = "another key of thirty-six characters";
  ASSERT_EQ(other.size(), ARCHIVE_KEY_LENGTH);
  // Set before Build(), because the key takes part in both writing and opening: the archive has to
  // open under the key it was written with.
  ASSERT_TRUE(Archive::SetTOCKey(other.c_str()));
  std::unique_ptr<Archive> written = Build();
  EXPECT_TRUE(written);
  written.reset();

  // The same file is refused once the key differs. Switching back below opens it again, which
  // shows that the key alone made the difference.
  ASSERT_TRUE(Archive::SetTOCKey(ArchiveInternals::k_ArchiveMD5RootSecurityKey));
  {
    vr2test::ReportCapture capture;
    EXPECT_FALSE(Archive::NewArchive(Path().c_str()));
    EXPECT_TRUE(capture.contains(Path())) << "the trace names the file";
    EXPECT_TRUE(capture.contains("hash does not match"));
  }
  ASSERT_TRUE(Archive::SetTOCKey(other.c_str()));
  EXPECT_TRUE(Archive::NewArchive(Path().c_str()));
  // The key outlives this test, so the usual one is put back for the tests that run after it in
  // the same process.
  ASSERT_TRUE(Archive::SetTOCKey(ArchiveInternals::k_ArchiveMD5RootSecurityKey));

  // One key too short, one of 37 characters, one of the right length with a control character, and
  // a null pointer. Each is refused and, as the next check shows, leaves the key in force
  // untouched.
  for (const char* bad : {"short", "another key of thirty-six characters!", "another key of thirty-six character\x01",
                          static_cast<const char*>(nullptr)})
    EXPECT_FALSE(Archive::SetTOCKey(bad));
  EXPECT_STREQ(ArchiveInternals::GetRootSecurityKey(), ArchiveInternals::k_ArchiveMD5RootSecurityKey);
}

TEST(ArchivePreparePathTest, Normalises) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Letters become lower case, slashes become backslashes, one trailing separator goes and a
  // doubled one in the middle becomes one. Two leading backslashes leave one, while a single
  // leading one is dropped.
  for (const Case& c : {Case{"Scripts/AI/", "scripts\\ai"}, Case{"\\a\\\\b", "a\\b"}, Case{"\\\\a\\b", "\\a\\b"},
                        Case{"", ""}, Case{"\\", ""}, Case{"A", "a"}}) {
    // A copy, because the function changes the string it is given.
    std::string path = c.in;
    ArchivePreparePath(path);
    EXPECT_EQ(path, c.out) << c.in;
  }
}

TEST(ArchiveWriterTest, RefusesWhatTheFormatCannotHold) {
  ArchiveWriter writer;
  std::string error;
  EXPECT_EQ(writer.AddTable("D", "T", error), -1);
  EXPECT_EQ(writer.AddTable("Da:ta", "T", error), -1);
  EXPECT_EQ(writer.AddTable("Data", "", error), -1);
  EXPECT_EQ(writer.AddTable("Data", std::string(64, 'n'), error), -1);
  const int table = writer.AddTable("Data", "T", error);
  // Index 0 shows that the four refused calls above left no table behind.
  ASSERT_EQ(table, 0);
  EXPECT_EQ(writer.AddTable("Locale", "t", error), -1) << "table names are unique ignoring case";
  for (const char* path : {"", "a\\..\\b", "a\\.\\b", "c:\\x", "a\\\\b", "bad\nname"})
    EXPECT_FALSE(writer.AddFile(table, path, bytesOf("x"), 0, false, error)) << path;
  // The refusals that follow depend on this entry: it makes a\b a file and a a folder, so each
  // later path clashes with one of the two.
  EXPECT_TRUE(writer.AddFile(table, "a\\b", bytesOf("x"), 0, false, error));
  EXPECT_FALSE(writer.AddFile(table, "A/B", bytesOf("y"), 0, false, error)) << "the same path in another case";
  EXPECT_FALSE(writer.AddFile(table, "a", bytesOf("y"), 0, false, error)) << "a folder's name as a file";
  EXPECT_FALSE(writer.AddFile(table, "a\\b\\c", bytesOf("y"), 0, false, error)) << "a file's name as a folder";
  // Only index 0 exists; the refused table didn't take index 1.
  EXPECT_FALSE(writer.AddFile(1, "z", bytesOf("y"), 0, false, error));
  std::string deep;
  // Each round adds one folder, so f would lie below ARCHIVE_MAX_FOLDER_DEPTH folders, which is
  // already too deep.
  for (int i = 0; i < int(ARCHIVE_MAX_FOLDER_DEPTH); ++i) deep += "d\\";
  EXPECT_FALSE(writer.AddFile(table, deep + "f", bytesOf("y"), 0, false, error));
}

TEST(ArchiveWriterTest, StoresWhatDoesNotShrink) {
  vr2test::TempDir dir;
  ArchiveWriter writer;
  std::string error;
  const int table = writer.AddTable("Data", "T", error);
  const std::vector<uint8_t> noise = [] {
    std::vector<uint8_t> out(3000);
    uint32_t x = 1;
    for (uint8_t& b : out) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    return out;
  }();
  // The last argument lets the writer fall back to a stored entry when compressing gains nothing.
  // The noise ends up as 0x00, while 3000 equal letters shrink and stay 0x20.
  ASSERT_TRUE(writer.AddFile(table, "noise.bin", noise, ARCHIVE_STORAGE_IN_MEMORY, true, error));
  ASSERT_TRUE(writer.AddFile(table, "text.txt", std::vector<uint8_t>(3000, 'a'), ARCHIVE_STORAGE_IN_MEMORY, true, error));
  // No fallback is allowed here, yet the storage byte reads back as 0x00: an empty file is stored
  // whatever is asked.
  ASSERT_TRUE(writer.AddFile(table, "empty.txt", {}, ARCHIVE_STORAGE_STREAMED, false, error));
  const std::string path = (dir.path() / "a.big").string();
  ASSERT_TRUE(writer.Write(path, error)) << error;
  std::unique_ptr<Archive> archive = Archive::NewArchive(path.c_str());
  ASSERT_TRUE(archive);
  std::vector<uint8_t> storage;
  for (auto file = archive->TOC_begin()->Folder_begin()->File_begin();
       file != archive->TOC_begin()->Folder_begin()->File_end(); ++file)
    storage.push_back(file->GetStorage());
  EXPECT_EQ(storage, (std::vector<uint8_t>{0x00, 0x00, 0x20}));  // empty.txt, noise.bin, text.txt
  // An entry without bytes still opens. An empty pointer would mean that the name is missing.
  std::unique_ptr<ByteStream> empty = archive->FileOpen(archive->TOC_begin(), "empty.txt");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->GetLen(), 0u);
}

}  // namespace
