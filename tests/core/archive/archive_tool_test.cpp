/*
 * Runs the archive tool's pack, list, verify and extract functions on a small source tree that
 * SetUp() writes. The round trip compares the extracted folders with the sources. Other tests load
 * a packed archive, change bytes at known offsets and save it again; after a change to the table
 * of contents they call rehashImage() last, so that the tool's own checks are reached instead of
 * the hash check. Failures arrive as false with a text in m_error. Output lines gather in m_lines,
 * which a test clears between calls when it counts them.
 */
#include "core/archive/archivetool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/archive/archive.h"
#include "core/archive/archive_data.h"
#include "core/byteio.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Every file below root by its path relative to root, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      // A folder is entered with a trailing slash and no bytes, so that an empty folder, or one
      // missing after extraction, shows up when two trees are compared.
      out[relative + "/"] = "";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      out[relative] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
  }
  return out;
}

// The seed is fixed, so a later call with the same size gives the bytes that SetUp() wrote, which
// lets a test compare a file without loading its source. Such bytes don't compress.
std::string Noise(std::size_t size) {
  std::string out(size, '\0');
  uint32_t x = 99;
  for (char& c : out) c = char((x = x * 1664525u + 1013904223u) >> 24);
  return out;
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Save(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Makes a patched archive pass the hash check. The header holds a 16-byte digest at 156 and, right
// after it at 172, the size of the table of contents, which starts at 180. Call it after the last
// change to that range, or the digest no longer matches.
void rehashImage(std::string& b) {
  ByteReader header(b.data(), b.size());
  header.Seek(172);
  const uint32_t size = header.U32LE();
  uint8_t digest[16];
  ArchiveInternals::ComputeTOCHash(b.data() + 180, size, digest);
  std::memcpy(&b[156], digest, 16);
}

// Offset in the archive file of the file entry named name.
std::size_t FileEntry(const std::string& b, const std::string& name) {
  // Offsets inside the table of contents count from its start, so the reader begins at 180 and the
  // result adds 180 back.
  ByteReader block(b.data() + 180, b.size() - 180);
  // Three fields follow one another from here: the offset of the file entries, their 16-bit count
  // and the offset of the names.
  block.Seek(12);
  const uint32_t files = block.U32LE();
  const uint32_t count = block.U16LE();
  const uint32_t names = block.U32LE();
  for (uint32_t i = 0; i < count; ++i) {
    // An entry takes 17 bytes and begins with the offset of its zero-terminated name. The tests
    // also use the data offset at 5, the stored size at 9 and the real size at 13. Entry 2, for
    // example, starts at files + 34.
    ByteReader entry = block.Slice(files + 17 * i, 17);
    if (name == b.c_str() + 180 + names + entry.U32LE()) return 180 + files + 17 * i;
  }
  // A non-fatal failure: the test is marked as failed but goes on with offset 0.
  ADD_FAILURE() << "no entry " << name;
  return 0;
}

// Overwrites four bytes in place, low byte first. The length stays the same, so offsets found
// earlier remain valid.
void put32At(std::string& b, std::size_t at, uint32_t v) {
  ByteWriter out(b.data(), b.size());
  EXPECT_TRUE(out.Seek(at) && out.U32LE(v));
}

class ArchiveToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string script;
    // Twenty lines of 11 bytes make 220, the real size that the list test looks for.
    for (int i = 0; i < 20; ++i) script += "print('a')\n";
    m_dir.write("src/data/scripts/a.lua", script);
    m_dir.write("src/data/scripts/ai/deep.lua", std::string(50000, 'z'));
    m_dir.write("src/data/sound/music.ogg", Noise(4000));
    m_dir.write("src/data/noise.bin", Noise(3000));
    m_dir.write("src/data/empty.txt", "");
    // An empty folder has to survive packing and extraction as well.
    fs::create_directories(m_dir.path() / "src/data/nothing");
    m_dir.write("src/locale/english.ucs", "hello");
  }
  ArchivePackOptions Options() const {
    ArchivePackOptions options;
    options.tables = {{"TOCData", "Data", (m_dir.path() / "src/data").string()},
                      {"TOCLocale", "Locale", (m_dir.path() / "src/locale").string()}};
    options.displayName = "Test \xC3\xA9";
    // Of the sources, only deep.lua with its 50000 bytes is above this limit, so it becomes the
    // streamed entry and a.lua with 220 bytes the memory entry.
    options.streamAbove = 10000;
    return options;
  }
  // This method hides the class of the same name inside the fixture, so tests write ::Archive when
  // they mean the class.
  std::string Archive() const { return (m_dir.path() / "out.big").string(); }
  std::vector<std::string> m_lines;
  // The returned function keeps a pointer to the fixture and appends to m_lines. Tests that don't
  // need the lines pass {} instead.
  ArchiveToolOutput Collect() {
    return [this](const std::string& line) { m_lines.push_back(line); };
  }

  vr2test::TempDir m_dir;
  std::string m_error;
};

TEST_F(ArchiveToolTest, PackListExtractRoundTrip) {
  ASSERT_TRUE(ArchivePackFolders(Archive(), Options(), Collect(), m_error)) << m_error;
  // Packing has already written lines, and the checks below count from the first line of the list.
  m_lines.clear();
  ASSERT_TRUE(ArchiveList(Archive(), Collect(), m_error)) << m_error;
  const std::vector<std::string> expected = {
      "archive '" + Archive() + "' \"Test \xC3\xA9\", 2 table(s)",
      "table TOCData alias Data",
      "  stored 0 0 empty.txt",
      "  stored 3000 3000 noise.bin",
      "  memory " ,  // scripts\a.lua: its stored size depends on zlib
  };
  // One line for the archive, two for the tables, five for the files of TOCData and one for
  // TOCLocale. The empty folder gets none.
  ASSERT_EQ(m_lines.size(), 9u);
  // rfind with position 0 tests for a prefix, so an expected text may stop before a size that
  // isn't fixed.
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(m_lines[i].rfind(expected[i], 0), 0u) << m_lines[i];
  // Folders breadth first: the root, nothing, scripts, sound, scripts\ai.
  EXPECT_NE(m_lines[4].find(" 220 scripts\\a.lua"), std::string::npos) << m_lines[4];
  // The noise doesn't shrink, so it is stored and both sizes are 4000.
  EXPECT_EQ(m_lines[5], "  stored 4000 4000 sound\\music.ogg");
  EXPECT_EQ(m_lines[6].rfind("  stream ", 0), 0u) << m_lines[6];  // above streamAbove
  EXPECT_EQ(m_lines[7], "table TOCLocale alias Locale");

  ASSERT_TRUE(ArchiveVerify(Archive(), Collect(), m_error)) << m_error;
  ASSERT_TRUE(ArchiveExtract(Archive(), (m_dir.path() / "all").string(), "", Collect(), m_error)) << m_error;
  // Without a table name, each table is extracted into a folder of its own under the target.
  EXPECT_EQ(Tree(m_dir.path() / "all/TOCData"), Tree(m_dir.path() / "src/data"));
  EXPECT_EQ(Tree(m_dir.path() / "all/TOCLocale"), Tree(m_dir.path() / "src/locale"));
  // With a table name, which may be in another case, the files go straight into the target with no
  // folder for the table.
  ASSERT_TRUE(ArchiveExtract(Archive(), (m_dir.path() / "one").string(), "toclocale", Collect(), m_error));
  EXPECT_EQ(Tree(m_dir.path() / "one"), Tree(m_dir.path() / "src/locale"));
  EXPECT_FALSE(ArchiveExtract(Archive(), (m_dir.path() / "none").string(), "nothere", Collect(), m_error));
}

TEST_F(ArchiveToolTest, KindsByOption) {
  ArchivePackOptions options = Options();
  options.defaultKind = ArchivePackKind::Streamed;
  // A kind given for an extension wins over the size limit and the default: deep.lua goes to
  // memory although it is above streamAbove. music.ogg stays streamed although it doesn't shrink;
  // without such a choice the round trip gets it stored.
  options.extensionKinds = {{"LUA", ArchivePackKind::InMemory}, {"ogg", ArchivePackKind::Streamed},
                            {"bin", ArchivePackKind::Stored}};
  ASSERT_TRUE(ArchivePackFolders(Archive(), options, {}, m_error)) << m_error;
  std::unique_ptr<::Archive> archive = ::Archive::NewArchive(Archive().c_str());
  ASSERT_TRUE(archive);
  const auto table = archive->TOC_begin();
  // The key is the bare file name, which works because no two folders of the source tree share
  // one.
  std::map<std::string, uint8_t> storage;
  for (auto folder = table->Folder_begin(); folder != table->Folder_end(); ++folder)
    for (auto file = folder->File_begin(); file != folder->File_end(); ++file)
      storage[file->GetFileName()] = file->GetStorage();
  EXPECT_EQ(storage, (std::map<std::string, uint8_t>{
                         {"a.lua", 0x20}, {"deep.lua", 0x20}, {"music.ogg", 0x10}, {"noise.bin", 0x00},
                         {"empty.txt", 0x00}}));  // an empty file is always stored
}

TEST_F(ArchiveToolTest, PackRefusesWhatItCannotHold) {
  ArchivePackOptions options = Options();
  // Both paths become scripts\a.lua in the archive, where case doesn't count, so one entry would
  // have two sources.
  m_dir.write("src/data/Scripts/A.LUA", "other");
  if (fs::exists(m_dir.path() / "src/data/scripts/a.lua") && fs::exists(m_dir.path() / "src/data/Scripts/A.LUA")) {
    EXPECT_FALSE(ArchivePackFolders(Archive(), options, {}, m_error));
    EXPECT_NE(m_error.find("twice"), std::string::npos) << m_error;
  }
  // Removed so that the next refusal can only come from the backslash.
  fs::remove_all(m_dir.path() / "src/data/Scripts");
  // A backslash is an ordinary character in a POSIX file name but separates folders in an archive,
  // so this name would turn into a folder and a file.
  m_dir.write("src/data/back\\slash.txt", "x");
  EXPECT_FALSE(ArchivePackFolders(Archive(), options, {}, m_error));
  EXPECT_NE(m_error.find("backslash"), std::string::npos) << m_error;
  EXPECT_FALSE(fs::exists(Archive())) << "nothing is left behind";
  for (const auto& entry : fs::directory_iterator(m_dir.path()))
    EXPECT_NE(entry.path().filename().string().rfind("out.big", 0), 0u) << "a temporary file is left: " << entry.path();
  fs::remove(m_dir.path() / "src/data/back\\slash.txt");

  // Links are skipped with a line, never followed.
  fs::create_directory_symlink(m_dir.path() / "src", m_dir.path() / "src/data/loop");
  ASSERT_TRUE(ArchivePackFolders(Archive(), options, Collect(), m_error)) << m_error;
  EXPECT_EQ(m_lines[1].rfind("skipping", 0), 0u) << m_lines[1];

  // A second table of the same name is refused even with another alias and another folder.
  options.tables.push_back({"TOCData", "Other", (m_dir.path() / "src/locale").string()});
  EXPECT_FALSE(ArchivePackFolders(Archive(), options, {}, m_error));
  options.tables = {{"T", "Data", (m_dir.path() / "missing").string()}};
  EXPECT_FALSE(ArchivePackFolders(Archive(), options, {}, m_error));
}

TEST_F(ArchiveToolTest, ExtractStaysInsideItsTarget) {
  ArchivePackOptions options;
  // The names are as long as the forged ones that replace them: ab and .. have two characters,
  // cd.txt and ..\..x have six. No offset in the table of contents moves.
  m_dir.write("unsafe/ab/cd.txt", "inside");
  options.tables = {{"T", "Data", (m_dir.path() / "unsafe").string()}};
  ASSERT_TRUE(ArchivePackFolders(Archive(), options, {}, m_error)) << m_error;
  const std::string good = Load(Archive());
  const std::string target = (m_dir.path() / "target/inner").string();

  // Forged names that climb out of the target, with a correct table-of-contents hash.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {std::string("ab\0", 3), std::string("..\0", 3)}, {"cd.txt", "..\\..x"}, {"cd.txt", "../..x"}}) {
    std::string bytes = good;
    // The search starts at 180, past the header. The zero byte after ab ties the match to the end
    // of a name.
    const std::size_t at = bytes.find(from, 180);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, from.size(), to);
    // With a matching hash the archive opens, so it is the check of the names that must refuse it.
    rehashImage(bytes);
    Save(Archive(), bytes);
    EXPECT_FALSE(ArchiveExtract(Archive(), target, "", {}, m_error)) << to;
    EXPECT_NE(m_error.find("unsafe"), std::string::npos) << m_error;
  }
  EXPECT_FALSE(fs::exists(target)) << "nothing is written before every name is checked";
  EXPECT_FALSE(fs::exists(m_dir.path() / "target/x"));
  EXPECT_FALSE(fs::exists(m_dir.path() / "x"));

  // A link planted in the target is not written through.
  Save(Archive(), good);
  fs::create_directories(target + "/T");
  fs::create_directories(m_dir.path() / "elsewhere");
  // The link stands where extraction needs the folder ab, so following it would put cd.txt into
  // elsewhere.
  fs::create_directory_symlink(m_dir.path() / "elsewhere", target + "/T/ab");
  EXPECT_FALSE(ArchiveExtract(Archive(), target, "", {}, m_error));
  EXPECT_FALSE(fs::exists(m_dir.path() / "elsewhere/cd.txt"));
  // Removes the link itself, not the folder it points to. A real folder takes its place, so that
  // the next case tests a link at the file's own name.
  fs::remove(target + "/T/ab");
  fs::create_directories(target + "/T/ab");
  // The link's target doesn't exist. Writing through the link would create it, which the last
  // check would notice.
  fs::create_symlink(m_dir.path() / "elsewhere/victim.txt", target + "/T/ab/cd.txt");
  EXPECT_FALSE(ArchiveExtract(Archive(), target, "", {}, m_error));
  EXPECT_FALSE(fs::exists(m_dir.path() / "elsewhere/victim.txt"));
}

// Entries are read in bounded pieces and checked whole, whatever their sizes claim, before
// extraction writes anything; a refused extraction leaves nothing behind.
TEST_F(ArchiveToolTest, DamagedEntriesAreFoundBeforeAnythingIsWritten) {
  ASSERT_TRUE(ArchivePackFolders(Archive(), Options(), {}, m_error)) << m_error;
  const std::string good = Load(Archive());
  const std::size_t deep = FileEntry(good, "deep.lua");  // expanded while read
  const std::size_t script = FileEntry(good, "a.lua");   // expanded into memory
  ByteReader reader(good.data(), good.size());
  // The stored size lies 9 bytes into the entry. The second case multiplies it by 1000 to claim
  // far more than the script's real 220 bytes.
  reader.Seek(script + 9);
  const uint32_t scriptStored = reader.U32LE();
  struct Case {
    const char* fault;
    std::function<void(std::string&)> patch;
  };
  const Case cases[] = {
      {"real size 0 over compressed bytes", [&](std::string& b) { put32At(b, deep + 13, 0); }},
      {"real size far beyond the bytes", [&](std::string& b) { put32At(b, script + 13, scriptStored * 1000); }},
      {"last compressed byte changed", [&](std::string& b) {
         ByteReader r(b.data(), b.size());
         r.Seek(176);
         const uint32_t dataBase = r.U32LE();
         // The data offset is at 5 and the stored size at 9, so two reads in a row fetch both.
         // Their sum with the data base, less one, is the entry's last byte. A zlib stream closes
         // with a checksum, so this change can show only when the end is checked too.
         r.Seek(deep + 5);
         const uint32_t offset = r.U32LE();
         b[dataBase + offset + r.U32LE() - 1] ^= 0x10;
       }},
  };
  // A folder of its own for the target x, so that anything left beside the target, such as a
  // temporary folder, makes it non-empty.
  const fs::path parent = m_dir.path() / "out";
  fs::create_directories(parent);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    std::string bytes = good;
    c.patch(bytes);
    // The first two cases change the table of contents and would otherwise be refused when the
    // archive is opened.
    rehashImage(bytes);
    Save(Archive(), bytes);
    EXPECT_FALSE(ArchiveVerify(Archive(), {}, m_error));
    EXPECT_NE(m_error.find("does not expand"), std::string::npos) << m_error;
    EXPECT_FALSE(ArchiveExtract(Archive(), (parent / "x").string(), "", {}, m_error));
    EXPECT_NE(m_error.find("is damaged"), std::string::npos) << m_error;
    EXPECT_TRUE(fs::is_empty(parent)) << "no target, no temporary folder";
  }
}

// Extracting over an earlier extraction replaces its files: a hard link planted there is not
// written through.
TEST_F(ArchiveToolTest, ExtractReplacesFilesInsteadOfWritingThroughThem) {
  ASSERT_TRUE(ArchivePackFolders(Archive(), Options(), {}, m_error)) << m_error;
  const fs::path target = m_dir.path() / "all";
  ASSERT_TRUE(ArchiveExtract(Archive(), target.string(), "", {}, m_error)) << m_error;
  m_dir.write("outside.txt", "keep");
  // A hard link can't be created over an existing name, so the extracted file goes first.
  fs::remove(target / "TOCData/noise.bin");
  // Both names now stand for one file. Writing into noise.bin would change outside.txt; putting a
  // new file in its place leaves the text "keep".
  fs::create_hard_link(m_dir.path() / "outside.txt", target / "TOCData/noise.bin");
  m_dir.write("all/TOCData/extra.txt", "stays");
  ASSERT_TRUE(ArchiveExtract(Archive(), target.string(), "", {}, m_error)) << m_error;
  EXPECT_EQ(Load((m_dir.path() / "outside.txt").string()), "keep");
  std::map<std::string, std::string> expected = Tree(m_dir.path() / "src/data");
  // A file that the archive doesn't know is left where it is, so the expected tree is the source
  // plus this one.
  expected["extra.txt"] = "stays";
  EXPECT_EQ(Tree(target / "TOCData"), expected);
  for (const auto& entry : fs::directory_iterator(m_dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".extract-"), std::string::npos) << entry.path();
}

// The program matches names without regard to case: two entries that differ only in case are
// one file, shown once as the entry the program serves.
TEST_F(ArchiveToolTest, NamesDifferingOnlyInCaseAreShownOnce) {
  ASSERT_TRUE(ArchivePackFolders(Archive(), Options(), {}, m_error)) << m_error;
  std::string bytes = Load(Archive());
  // The two names lie side by side, 9 characters, a zero byte and 9 more, hence 19. The
  // replacement has 9 as well, so nothing moves.
  const std::size_t at = bytes.find(std::string("empty.txt\0noise.bin", 19));
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 9, "NOISE.BIN");
  rehashImage(bytes);
  Save(Archive(), bytes);

  ASSERT_TRUE(ArchiveList(Archive(), Collect(), m_error)) << m_error;
  // One less than the nine lines of the full list. The entry shown is the real noise.bin with 3000
  // bytes, not the renamed empty one.
  ASSERT_EQ(m_lines.size(), 8u);
  EXPECT_EQ(m_lines[2], "  stored 3000 3000 noise.bin");
  m_lines.clear();
  const fs::path target = m_dir.path() / "case";
  ASSERT_TRUE(ArchiveExtract(Archive(), target.string(), "TOCData", Collect(), m_error)) << m_error;
  EXPECT_EQ(m_lines[0], "skipping 'TOCData:NOISE.BIN': its name differs only in case from another entry's");
  // The bytes show which of the two entries was extracted: the renamed one is empty.
  EXPECT_EQ(Load((target / "noise.bin").string()), Noise(3000));
  EXPECT_FALSE(fs::exists(target / "NOISE.BIN"));
}

TEST_F(ArchiveToolTest, VerifyFindsFaults) {
  ASSERT_TRUE(ArchivePackFolders(Archive(), Options(), {}, m_error)) << m_error;
  const std::string good = Load(Archive());
  ASSERT_TRUE(ArchiveVerify(Archive(), {}, m_error)) << m_error;
  std::size_t lastDeepByte = 0;
  {
    std::unique_ptr<::Archive> archive = ::Archive::NewArchive(Archive().c_str());
    ASSERT_TRUE(archive);
    for (auto folder = archive->TOC_begin()->Folder_begin(); folder != archive->TOC_begin()->Folder_end(); ++folder)
      for (auto file = folder->File_begin(); file != folder->File_end(); ++file)
        if (std::string(file->GetFileName()) == "deep.lua")
          lastDeepByte = std::size_t(file->CalcArchiveSeekPos(file->GetRawFileSize() - 1));
    // Zero would mean that the entry wasn't found, and the patch below would then change the first
    // byte of the header.
    ASSERT_NE(lastDeepByte, 0u);
  }

  struct Case {
    const char* fault;
    std::function<void(std::string&)> patch;
  };
  // The change at 200 lies in the table of contents and isn't rehashed, so the archive must fail
  // to open. The change in deep.lua's data needs no rehash, since the hash doesn't cover it. The
  // last two cases do rehash, to get past opening to the checks of order and case.
  const Case cases[] = {
      {"not a readable archive", [](std::string& b) { b[8] = 3; }},
      {"not a readable archive", [](std::string& b) { b[200] ^= 1; }},
      {"does not expand", [&](std::string& b) { b[lastDeepByte] ^= 0x10; }},
      {"out of order", [](std::string& b) {
         // Swaps two names of equal length, so each entry keeps its offsets but now has the
         // other's name, and the sorted order is broken.
         const std::size_t at = b.find(std::string("empty.txt\0noise.bin", 19));
         b.replace(at, 19, std::string("noise.bin\0empty.txt", 19));
         rehashImage(b);
       }},
      {"not lower case", [](std::string& b) {
         b[b.find("scripts\\ai")] = 'S';
         rehashImage(b);
       }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so one fault can't hide another.
    std::string bytes = good;
    c.patch(bytes);
    Save(Archive(), bytes);
    EXPECT_FALSE(ArchiveVerify(Archive(), {}, m_error)) << c.fault;
    EXPECT_NE(m_error.find(c.fault), std::string::npos) << m_error;
  }
}

}  // namespace
