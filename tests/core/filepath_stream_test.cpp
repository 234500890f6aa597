/*
 * Runs FileStream through the alias layer: the bytes under test become either a loose file under
 * data: or an entry of a freshly written archive under packed:, and the stream opens them by that
 * aliased path. Both routes have to give the same lines and positions, so the line tests share a
 * helper that calls ReadLine until the position reaches the length. The alias table and the
 * archive manager are process-wide, so the fixture sets them up and tears them down around each
 * test.
 */
#include "core/filepath_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/archivemanager.h"
#include "core/archive/archivewriter.h"
#include "core/filepath_hd.h"
#include "support/temp_dir.h"

namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ArchiveManager::Startup();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 100, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
  }
  void TearDown() override {
    // Undoes SetUp in reverse order, so the aliases let go of their sources while the archive
    // manager still exists.
    FilePath::RemoveAllAliases();
    ArchiveManager::Shutdown();
  }

  // The aliased path of a file holding bytes: a loose file, or an entry of an archive
  // mounted under "packed:" that is expanded as it is read.
  std::string Place(const std::string& bytes, bool archived) {
    if (!archived) {
      m_dir.write("lines.txt", bytes);
      return "data:lines.txt";
    }
    ArchiveWriter writer;
    std::string error;
    // The counter is raised here, ahead of its other uses: the first archive gets table T1, file
    // lines1.big, id "1" and mapping number 201. Two archives placed by one test, both holding
    // lines.txt, thus stay apart.
    const int table = writer.AddTable("Packed", "T" + std::to_string(++m_archives), error);
    EXPECT_TRUE(writer.AddFile(table, "lines.txt", {bytes.begin(), bytes.end()}, ARCHIVE_STORAGE_STREAMED, false, error));
    const std::string path = (m_dir.path() / ("lines" + std::to_string(m_archives) + ".big")).string();
    EXPECT_TRUE(writer.Write(path, error)) << error;
    const uint32_t id = ArchiveManager::Instance()->LoadArchive(path.c_str(), std::to_string(m_archives).c_str());
    EXPECT_TRUE(ArchiveManager::Instance()->MapArchiveFilePath(id, 200 + m_archives));
    return "packed:lines.txt";
  }

  // Every line ReadLine gives for the bytes, read with a buffer of size bytes.
  std::vector<std::string> Lines(const std::string& bytes, unsigned long size = 64, bool archived = false) {
    FileStream stream;
    EXPECT_TRUE(stream.Open(Place(bytes, archived).c_str(), SM_Read));
    std::vector<std::string> lines;
    std::vector<char> buffer(size);
    // The loop goes by position because a return of 0 also stands for an empty line. It needs a
    // size of at least 2: a one-byte buffer has room for the terminator only, so the position
    // would stay put and the loop would not end.
    while (stream.GetPos() < stream.GetLen()) {
      const unsigned long n = stream.ReadLine(buffer.data(), size);
      EXPECT_EQ(n, std::string(buffer.data()).size());
      lines.emplace_back(buffer.data());
    }
    return lines;
  }

  vr2test::TempDir m_dir;
  int m_archives = 0;
};

TEST_F(FileStreamTest, ReadLineTakesEveryLineEnd) {
  using Lines_ = std::vector<std::string>;
  struct Case {
    const char* bytes;
    Lines_ lines;
    bool archived = false;  // from an archive entry expanded as it is read
  };
  // In "ab\n\r\ncd\r\n" the LF ends "ab", the CR LF pair right after it ends an empty line, and
  // the last CR LF ends "cd" without adding another empty line.
  const Case cases[] = {
      {"ab\r\ncd", {"ab", "cd"}},
      {"ab\ncd", {"ab", "cd"}},
      {"ab\rcd", {"ab", "cd"}},  // the byte after a lone CR starts the next line
      {"ab\r\rcd", {"ab", "", "cd"}},
      {"ab\n\r\ncd\r\n", {"ab", "", "cd"}},
      {"ab\r", {"ab"}},
      {"\n", {""}},
      {"ab\rcd\r\ref\r\n\rg", {"ab", "cd", "", "ef", "", "g"}, true},
      {"ab\r\ncd", {"ab", "cd"}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lines(c.bytes, 64, c.archived), c.lines) << testing::PrintToString(std::string(c.bytes)) << c.archived;
  }
}

// Telling a lone CR from CR LF takes a look at the next byte. In "ab\rcdef\rgh" the first ReadLine
// has to see the c at offset 3, yet the position must be 3 and not 4.
TEST_F(FileStreamTest, AByteHeldAfterALoneCrCountsAsUnread) {
  for (bool archived : {false, true}) {
    FileStream stream;
    ASSERT_TRUE(stream.Open(Place("ab\rcdef\rgh", archived).c_str(), SM_Read));
    char buffer[16];
    ASSERT_EQ(stream.ReadLine(buffer, sizeof buffer), 2u);
    EXPECT_EQ(stream.GetPos(), 3u) << archived;
    char bytes[3] = {};
    // A plain Read has to begin with the held c and then go on with d from the file or entry.
    ASSERT_EQ(stream.Read(bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "cd");
    EXPECT_EQ(stream.ReadLine(buffer, sizeof buffer), 2u);
    EXPECT_STREQ(buffer, "ef");
    EXPECT_TRUE(stream.SetPos(stream.GetPos())) << "the held byte stays";
    EXPECT_EQ(stream.Read(bytes, 1), 1u);
    EXPECT_EQ(bytes[0], 'g');
    ASSERT_TRUE(stream.SetPos(1));
    EXPECT_EQ(stream.ReadLine(buffer, sizeof buffer), 1u);
    EXPECT_STREQ(buffer, "b");
    EXPECT_EQ(stream.GetPos(), 3u);
  }
  // A write after a held byte goes where that byte is.
  FileStream stream;
  ASSERT_TRUE(stream.Open(Place("ab\rcd", false).c_str(), SM_ReadWrite));
  char buffer[16];
  ASSERT_EQ(stream.ReadLine(buffer, sizeof buffer), 2u);
  // X replaces the c at offset 3 and d stays. Written after the byte already looked at, it would
  // land on offset 4 and leave "ab\rcX".
  EXPECT_EQ(stream.Write("X", 1), 1u);
  EXPECT_EQ(stream.GetPos(), 4u);
  stream.Close();
  EXPECT_EQ(m_dir.read("lines.txt"), "ab\rXd");
}

TEST_F(FileStreamTest, LongLinesComeInPieces) {
  // A buffer of 4 takes three characters and the terminator, so seven letters come as 3, 3 and 1.
  // The return value alone does not tell a piece from a whole line.
  EXPECT_EQ(Lines("abcdefg\nhi", 4), (std::vector<std::string>{"abc", "def", "g", "hi"}));
  // A line end just past a full buffer ends an empty piece.
  EXPECT_EQ(Lines("abc\r\nd", 4), (std::vector<std::string>{"abc", "", "d"}));
}

TEST_F(FileStreamTest, ReadLineEdges) {
  FileStream closed;
  char buffer[8] = "keep";
  // With size 0 there is no room even for a terminator, so the buffer keeps its text; with room, a
  // closed stream still leaves an empty string.
  EXPECT_EQ(closed.ReadLine(buffer, 0), 0u);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(closed.ReadLine(buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");

  m_dir.write("one.txt", "ab");
  FileStream stream;
  ASSERT_TRUE(stream.Open("data:one.txt", SM_Read));
  // A return of 0 is not proof of the end: this call consumes nothing, and the next one still gets
  // "ab".
  EXPECT_EQ(stream.ReadLine(buffer, 1), 0u) << "room for the terminator only";
  EXPECT_EQ(stream.ReadLine(buffer, sizeof buffer), 2u);
  EXPECT_EQ(stream.ReadLine(buffer, sizeof buffer), 0u) << "end of the stream";
}

TEST_F(FileStreamTest, OpenAndClose) {
  FileStream stream;
  EXPECT_EQ(stream.GetLen(), 0u);
  EXPECT_EQ(stream.GetPos(), 0u);
  EXPECT_FALSE(stream.SetPos(0));
  char byte;
  EXPECT_EQ(stream.Read(&byte, 1), 0u);
  EXPECT_EQ(stream.Write("x", 1), 0u);
  stream.Flush();

  EXPECT_FALSE(stream.Open("data:missing.txt", SM_Read));
  EXPECT_EQ(stream.GetStreamMode(), SM_Closed);

  ASSERT_TRUE(stream.Open("data:Out/file.txt", SM_Write));
  EXPECT_STREQ(stream.GetStreamName(), "data:Out/file.txt");
  EXPECT_EQ(stream.GetStreamMode(), SM_Write);
  EXPECT_EQ(stream.Write("hello", 5), 5u);
  EXPECT_EQ(stream.Read(&byte, 1), 0u) << "the inner stream keeps its own mode";

  // Opening again closes the file first, so its bytes are on disk.
  ASSERT_TRUE(stream.Open("data:out\\FILE.txt", SM_Read));
  EXPECT_EQ(stream.GetLen(), 5u);
  EXPECT_TRUE(stream.SetPos(4));
  EXPECT_EQ(stream.Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'o');

  EXPECT_TRUE(stream.Close());
  EXPECT_STREQ(stream.GetStreamName(), "");
  EXPECT_EQ(stream.GetStreamMode(), SM_Closed);
  EXPECT_EQ(stream.GetLen(), 0u);
}

}  // namespace
