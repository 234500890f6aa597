// Archives are outside input: forged and damaged ones must fail cleanly, naming the file.
#include "core/archive/archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/archive/archive_data.h"
#include "core/archive/archivewriter.h"
#include "core/byteio.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

// Fields of the archive file at byte offset at.
ByteReader At(const std::string& b, std::size_t at) {
  ByteReader r(b.data(), b.size());
  EXPECT_TRUE(r.Seek(at));
  return r;
}
uint32_t Get32(const std::string& b, std::size_t at) { return At(b, at).U32LE(); }
uint16_t Get16(const std::string& b, std::size_t at) { return At(b, at).U16LE(); }
void Put32(std::string& b, std::size_t at, uint32_t v) {
  ByteWriter w(b.data(), b.size());
  EXPECT_TRUE(w.Seek(at) && w.U32LE(v));
}
void Put16(std::string& b, std::size_t at, uint16_t v) {
  ByteWriter w(b.data(), b.size());
  EXPECT_TRUE(w.Seek(at) && w.U16LE(v));
}

// Offsets within the archive file of the block's parts, as its header states them.
struct Layout {
  explicit Layout(const std::string& b)
      : blockSize(Get32(b, 172)),
        dataBase(Get32(b, 176)),
        toc(180 + Get32(b, 180)),
        tocCount(Get16(b, 184)),
        folders(180 + Get32(b, 186)),
        folderCount(Get16(b, 190)),
        files(180 + Get32(b, 192)),
        fileCount(Get16(b, 196)),
        names(180 + Get32(b, 198)) {}
  std::size_t Folder(uint32_t i) const { return folders + 12 * i; }
  std::size_t File(uint32_t i) const { return files + 17 * i; }
  uint32_t blockSize, dataBase;
  std::size_t toc, tocCount, folders, folderCount, files, fileCount, names;
};

void Rehash(std::string& b) {
  uint8_t digest[16];
  ArchiveInternals::ComputeTOCHash(b.data() + 180, Get32(b, 172), digest);
  std::memcpy(&b[156], digest, 16);
}

std::vector<uint8_t> Pattern(std::size_t size) {
  std::vector<uint8_t> out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = uint8_t((i * i / 31) ^ (i >> 5));
  return out;
}

class ArchiveBadTest : public ::testing::Test {
 protected:
  // scripts\a.lua (stored), scripts\b.lua (expanded while read), c.bin (expanded into memory).
  std::string Written(std::size_t compressedSize = 3000) {
    ArchiveWriter writer;
    std::string error;
    const int table = writer.AddTable("Data", "TOCData", error);
    const std::string alpha = "alpha";
    EXPECT_TRUE(writer.AddFile(table, "scripts\\a.lua", {alpha.begin(), alpha.end()}, 0x00, false, error));
    EXPECT_TRUE(writer.AddFile(table, "scripts\\b.lua", Pattern(compressedSize), 0x10, false, error));
    EXPECT_TRUE(writer.AddFile(table, "c.bin", Pattern(compressedSize), 0x20, false, error));
    EXPECT_TRUE(writer.Write(m_path, error)) << error;
    return Load();
  }
  std::string Load() const {
    std::ifstream in(m_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void Save(const std::string& bytes) const {
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  // Opens the archive as it stands; expects a refusal whose trace names the file and why.
  void ExpectRefused(const std::string& why) const {
    vr2test::ReportCapture capture;
    EXPECT_FALSE(Archive::NewArchive(m_path.c_str()));
    EXPECT_TRUE(capture.contains(m_path)) << "the trace names the file";
    EXPECT_TRUE(capture.contains(why)) << (capture.lines().empty() ? "(no trace)" : capture.lines().back());
  }
  // Reads the whole entry; the bytes when it reads to its end, else what was read before it failed.
  static bool ReadEntry(const Archive& archive, const char* name, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::unique_ptr<ByteStream> stream = archive.FileOpen(archive.TOC_begin(), name);
    if (!stream) return false;
    uint8_t chunk[500];
    for (unsigned long n; (n = stream->Read(chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes.size() == stream->GetLen();
  }

  vr2test::TempDir m_dir;
  const std::string m_path = (m_dir.path() / "bad.big").string();
};

TEST_F(ArchiveBadTest, HeaderFaultsAreRefused) {
  const std::string good = Written();
  struct Case {
    const char* why;
    std::function<void(std::string&)> patch;
  };
  const Case cases[] = {
      {"version 1", [](std::string& b) { Put32(b, 8, 1); }},
      {"version 3", [](std::string& b) { Put32(b, 8, 3); }},
      {"bad signature", [](std::string& b) { b[7] = 'F'; }},
      {"too short", [](std::string& b) { b.resize(179); }},
      {"block too small", [](std::string& b) { Put32(b, 172, 23); }},
      {"runs past the end of the file", [](std::string& b) { Put32(b, 172, uint32_t(b.size())); }},
      {"hash does not match", [](std::string& b) { b[156] ^= 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string bytes = good;
    c.patch(bytes);
    Save(bytes);
    ExpectRefused(c.why);
  }
  Save(good);
  EXPECT_TRUE(Archive::NewArchive(m_path.c_str()));
}

TEST_F(ArchiveBadTest, MissingFileIsRefused) {
  vr2test::ReportCapture capture;
  EXPECT_FALSE(Archive::NewArchive((m_dir.path() / "none.big").string().c_str()));
  EXPECT_TRUE(capture.contains("none.big"));
  EXPECT_FALSE(Archive::NewArchive(m_dir.path().string().c_str())) << "a folder is no archive";
  EXPECT_FALSE(Archive::NewArchive(""));
  EXPECT_FALSE(Archive::NewArchive(nullptr));
}

TEST_F(ArchiveBadTest, EveryChangedByteOfTheBlockIsRefused) {
  const std::string good = Written(100);
  const Layout layout(good);
  for (std::size_t at = 180; at < 180 + layout.blockSize; ++at) {
    std::string bytes = good;
    bytes[at] ^= 0x40;
    Save(bytes);
    ASSERT_FALSE(Archive::NewArchive(m_path.c_str())) << "byte " << at;
  }
}

TEST_F(ArchiveBadTest, EveryTruncationIsRefused) {
  const std::string good = Written(100);
  for (std::size_t size = 0; size < good.size(); ++size) {
    Save(good.substr(0, size));
    ASSERT_FALSE(Archive::NewArchive(m_path.c_str())) << "cut to " << size;
  }
}

// Forged blocks carry a correct hash: only the checks of the fields themselves stop them.
TEST_F(ArchiveBadTest, ForgedBlocksAreRefused) {
  const std::string good = Written();
  const Layout l(good);
  ASSERT_EQ(l.tocCount, 1u);
  ASSERT_EQ(l.folderCount, 2u);  // the root and scripts
  ASSERT_EQ(l.fileCount, 3u);    // c.bin, then a.lua and b.lua
  const uint32_t nameTableSize = l.blockSize - uint32_t(l.names - 180);
  struct Case {
    const char* why;
    std::function<void(std::string&)> patch;
  };
  const Case cases[] = {
      {"table entries run past", [&](std::string& b) { Put32(b, 180, l.blockSize); }},
      {"table entries run past", [&](std::string& b) { Put16(b, 184, 0xFFFF); }},
      {"folder entries run past", [&](std::string& b) { Put16(b, 190, 0xFFFF); }},
      {"file entries run past", [&](std::string& b) { Put32(b, 192, 0xFFFFFFFF); }},
      {"name table starts past", [&](std::string& b) { Put32(b, 198, l.blockSize + 1); }},
      {"unterminated alias or name", [&](std::string& b) { std::memset(&b[l.toc], 'a', 64); }},
      {"unterminated alias or name", [&](std::string& b) { std::memset(&b[l.toc + 64], 'n', 64); }},
      {"folder index out of range in table", [&](std::string& b) { Put16(b, l.toc + 130, 3); }},
      {"folder index out of range in table", [&](std::string& b) { Put16(b, l.toc + 136, 2); }},
      {"folder index out of range in table", [&](std::string& b) { Put16(b, l.toc + 128, 3); }},
      {"bad name offset of folder", [&](std::string& b) { Put32(b, l.Folder(1), nameTableSize); }},
      {"subfolder index out of range", [&](std::string& b) { Put16(b, l.Folder(0) + 6, 3); }},
      {"subfolder index out of range", [&](std::string& b) { Put16(b, l.Folder(0) + 4, 3); }},
      {"file index out of range", [&](std::string& b) { Put16(b, l.Folder(1) + 10, 4); }},
      {"bad name offset of file", [&](std::string& b) { Put32(b, l.File(2), 0xFFFFFFF0); }},
      {"bad name offset of file", [&](std::string& b) { b[180 + l.blockSize - 1] = 'x'; }},  // last name unterminated
      {"data runs past the end", [&](std::string& b) { Put32(b, l.File(1) + 5, 0xFFFFFFFF); }},
      {"data runs past the end", [&](std::string& b) { Put32(b, l.File(2) + 9, uint32_t(b.size())); }},
      {"real size differs", [&](std::string& b) { Put32(b, l.File(1) + 13, 6); }},
      {"real size beyond", [&](std::string& b) { Put32(b, l.File(0) + 13, 0xFFFFFFFF); }},
      // The root lists itself among its subfolders: a cycle.
      {"not a tree", [&](std::string& b) { Put16(b, l.Folder(0) + 4, 0); }},
      // scripts lists itself.
      {"not a tree", [&](std::string& b) {
         Put16(b, l.Folder(1) + 4, 1);
         Put16(b, l.Folder(1) + 6, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string bytes = good;
    c.patch(bytes);
    Rehash(bytes);
    Save(bytes);
    ExpectRefused(c.why);
  }
}

TEST_F(ArchiveBadTest, TreesDeeperThanTheLimitAreRefused) {
  // Two tables of chains of 200 folders; the deepest folder of the first is made the parent
  // of the second's chain, giving one tree of 400 levels.
  ArchiveWriter writer;
  std::string error;
  std::string a, b;
  for (int i = 0; i < 200; ++i) a += "a\\", b += "b\\";
  writer.AddFile(writer.AddTable("Data", "A", error), a + "f", {1}, 0, false, error);
  writer.AddFile(writer.AddTable("Data", "B", error), b + "f", {2}, 0, false, error);
  ASSERT_TRUE(writer.Write(m_path, error)) << error;
  EXPECT_TRUE(Archive::NewArchive(m_path.c_str()));
  std::string bytes = Load();
  const Layout l(bytes);
  ASSERT_EQ(l.folderCount, 402u);
  Put16(bytes, l.Folder(200) + 4, 202);  // past the second table's root (201)
  Put16(bytes, l.Folder(200) + 6, 203);
  Rehash(bytes);
  Save(bytes);
  ExpectRefused("nested too deep");
}

// The format lets a table use folders of another (here the whole tree of the first); only
// within one table must each folder have one parent and no folder be its own ancestor.
TEST_F(ArchiveBadTest, TablesMayShareFoldersButEachTableIsATree) {
  ArchiveWriter writer;
  std::string error;
  const int first = writer.AddTable("Data", "First", error);
  ASSERT_TRUE(writer.AddFile(first, "x\\f.txt", {'x'}, 0, false, error));
  ASSERT_TRUE(writer.AddFile(first, "y\\f.txt", {'y'}, 0, false, error));
  ASSERT_TRUE(writer.AddFile(writer.AddTable("Data", "Second", error), "z\\f.txt", {'z'}, 0, false, error));
  ASSERT_TRUE(writer.Write(m_path, error)) << error;
  const std::string good = Load();
  const Layout l(good);
  ASSERT_EQ(l.folderCount, 5u);  // first: the root, x, y; second: the root, z
  const std::size_t second = l.toc + ARCHIVE_TOC_ENTRY_SIZE;

  std::string shared = good;
  Put16(shared, second + 128, 0);  // the second table's folders and root are the first's
  Put16(shared, second + 130, 3);
  Put16(shared, second + 136, 0);
  Rehash(shared);
  Save(shared);
  {
    std::unique_ptr<Archive> archive = Archive::NewArchive(m_path.c_str());
    ASSERT_TRUE(archive) << "tables sharing folders open";
    const auto table = archive->FindTOCEntry("second");
    EXPECT_EQ(archive->GetFileType(table, "x\\f.txt"), 1);
    EXPECT_EQ(archive->GetFileType(table, "z\\f.txt"), 0);
    std::unique_ptr<ByteStream> stream = archive->FileOpen(table, "y/f.txt");
    ASSERT_TRUE(stream);
    char byte = 0;
    EXPECT_EQ(stream->Read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'y');
  }

  // x also lists y as its subfolder: y has two parents within the first table.
  std::string twoParents = shared;
  Put16(twoParents, l.Folder(1) + 4, 2);
  Put16(twoParents, l.Folder(1) + 6, 3);
  Rehash(twoParents);
  Save(twoParents);
  ExpectRefused("folder tree is not a tree in table 0");
}

TEST_F(ArchiveBadTest, CorruptCompressedBytesNeverReadAsContent) {
  const std::string good = Written(1200);
  const Layout l(good);
  Save(good);
  std::unique_ptr<Archive> clean = Archive::NewArchive(m_path.c_str());
  ASSERT_TRUE(clean);
  std::vector<uint8_t> original;
  ASSERT_TRUE(ReadEntry(*clean, "c.bin", original));
  clean.reset();

  // Flip each stored byte of both compressed entries: an entry either fails or reads whole
  // and right; it never reads to its end with other bytes.
  for (const char* name : {"scripts\\b.lua", "c.bin"}) {
    const std::size_t entry = std::string(name) == "c.bin" ? l.File(0) : l.File(2);
    const std::size_t start = l.dataBase + Get32(good, entry + 5);
    const std::size_t size = Get32(good, entry + 9);
    int failed = 0;
    for (std::size_t at = start; at < start + size; ++at) {
      std::string bytes = good;
      bytes[at] ^= 0x5A;
      Save(bytes);
      std::unique_ptr<Archive> archive = Archive::NewArchive(m_path.c_str());
      ASSERT_TRUE(archive) << "data bytes are outside the block's hash";
      std::vector<uint8_t> read;
      if (ReadEntry(*archive, name, read)) {
        ASSERT_EQ(read, original) << name << " byte " << at;
      } else {
        ++failed;
      }
      ASSERT_EQ(archive->GetUsedHandleCount(), 0u);
    }
    EXPECT_EQ(failed, int(size)) << name;
  }
}

TEST_F(ArchiveBadTest, EntriesWithWrongSizesFailTheirReads) {
  const std::string good = Written();
  const Layout l(good);
  struct Case {
    const char* name;
    std::size_t entry;
    uint32_t storedDelta;  // subtracted from the stored size
    int32_t realDelta;     // added to the real size
  };
  const Case cases[] = {
      {"scripts\\b.lua", l.File(2), 10, 0}, {"c.bin", l.File(0), 10, 0},   // stream cut short
      {"scripts\\b.lua", l.File(2), 0, 1},  {"c.bin", l.File(0), 0, 1},    // real size too large
      {"scripts\\b.lua", l.File(2), 0, -1}, {"c.bin", l.File(0), 0, -1},   // real size too small
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.storedDelta) + " " + std::to_string(c.realDelta));
    std::string bytes = good;
    Put32(bytes, c.entry + 9, Get32(bytes, c.entry + 9) - c.storedDelta);
    Put32(bytes, c.entry + 13, uint32_t(int64_t(Get32(bytes, c.entry + 13)) + c.realDelta));
    Rehash(bytes);
    Save(bytes);
    std::unique_ptr<Archive> archive = Archive::NewArchive(m_path.c_str());
    ASSERT_TRUE(archive);
    vr2test::ReportCapture capture;
    std::vector<uint8_t> read;
    EXPECT_FALSE(ReadEntry(*archive, c.name, read));
    EXPECT_TRUE(capture.contains("bad.big")) << "the trace names the archive";
    // A failed stream stays failed, and a seek through the fault fails too.
    std::unique_ptr<ByteStream> stream = archive->FileOpen(archive->TOC_begin(), c.name);
    if (stream) {
      EXPECT_FALSE(stream->SetPos(stream->GetLen()));
    }
  }
}

}  // namespace
