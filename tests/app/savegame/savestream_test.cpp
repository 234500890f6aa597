#include "app/savegame/savestream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/byteio.h"
#include "core/crc.h"
#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes written(SaveStreamWriteMode mode, void (*write)(SaveStream&)) {
  SaveStream s(nullptr, SM_Write, SST_Memory, mode);
  write(s);
  return s.bytes();
}

TEST(SaveStream, NumbersAndRecordsInBothModes) {
  struct Case {
    const char* what;
    void (*write)(SaveStream&);
    std::string text;
    Bytes binary;
  };
  const Case cases[] = {
      {"number", [](SaveStream& s) { s.Write(42u); }, "0000002A", {0, 0, 0, 0x2A}},
      {"record", [](SaveStream& s) { const uint8_t r[4] = {0, 0, 0, 0x2A}; s.writeEntry(r, 4); }, "2A000000", {0, 0, 0, 0x2A}},
      {"byte", [](SaveStream& s) { s.Write(static_cast<unsigned char>(0xB7)); }, "B7", {0xB7}},
      {"float", [](SaveStream& s) { s.Write(1.0f); }, "3F800000", {0x3F, 0x80, 0, 0}},
      {"vector", [](SaveStream& s) { s.Write(vector3(1.0f, 0.0f, -2.0f)); }, "3F80000000000000C0000000",
       {0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0}},
      {"space", [](SaveStream& s) { s.writeSpace(); }, " ", {}},
      {"line end", [](SaveStream& s) { s.writeNewLine(); }, "\n", {0, 0, 0x0A, 0x0D}},
      {"token", [](SaveStream& s) { s.writeToken("abc"); }, "abc:", bytesOf("abc:")},
      {"string", [](SaveStream& s) { s.Write("hi"); }, std::string("hi\0", 3), {'h', 'i', 0}},
      {"wide string", [](SaveStream& s) { s.Write(L"h\x1F600"); }, std::string("\0h\xF6\0\0\0", 6), {0, 'h', 0xF6, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written(SSWM_Text, c.write), bytesOf(c.text)) << c.what;
    EXPECT_EQ(written(SSWM_Binary, c.write), c.binary) << c.what;
  }
}

TEST(SaveStream, RoundTripsEveryValue) {
  for (SaveStreamWriteMode mode : {SSWM_Text, SSWM_Binary}) {
    SaveStream out(nullptr, SM_Write, SST_Memory, mode);
    const uint8_t record[5] = {1, 2, 3, 4, 5};
    out.Write(0xDEADBEEFu);
    out.Write(static_cast<unsigned char>(7));
    out.Write(-3.5f);
    out.Write(vector4(1, 2, 3, 4));
    out.writeEntry(record, 5);
    out.Write("text");
    out.Write(L"wide");
    SaveStream in(out.bytes(), mode);
    unsigned number = 0;
    unsigned char byte = 0;
    float f = 0;
    vector4 v;
    uint8_t back[5] = {};
    std::string text;
    std::wstring wide;
    ASSERT_TRUE(in.Read(number) && in.Read(byte) && in.Read(f) && in.Read(v) && in.readEntry(back, 5) && in.Read(&text) &&
                in.Read(&wide)) << mode;
    EXPECT_EQ(number, 0xDEADBEEFu);
    EXPECT_EQ(byte, 7);
    EXPECT_EQ(f, -3.5f);
    EXPECT_EQ(v.w, 4.0f);
    EXPECT_EQ(0, std::memcmp(back, record, 5));
    EXPECT_EQ(text, "text");
    EXPECT_EQ(wide, L"wide");
    EXPECT_TRUE(in.atEnd());
  }
}

TEST(SaveStream, TextReadsSkipSeparatorsOnlyBeforeTheFirstDigit) {
  SaveStream good(bytesOf(" ,\r\n0000002A"), SSWM_Text);
  unsigned value = 0;
  EXPECT_TRUE(good.Read(value));
  EXPECT_EQ(value, 42u);

  vr2test::ReportCapture reports;
  for (const char* bad : {"0000 002A", "0000002a", "00002"}) {
    SaveStream s(bytesOf(bad), SSWM_Text, "bad.sav");
    value = 7;
    EXPECT_FALSE(s.Read(value)) << bad;
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(s.failure(), "\nInvalid nibble value!!!") << bad;
    EXPECT_FALSE(s.Read(value)) << "a failed stream stays failed";
  }
  EXPECT_TRUE(reports.contains("Invalid nibble value!!!"));
  EXPECT_TRUE(reports.contains("bad.sav"));
}

TEST(SaveStream, Tokens) {
  char token[SaveStream::TOKEN_CAPACITY + 1];
  SaveStream a(Bytes{0, 0, 0x0A, 0x0D, 'a', 'b', 'c', ':'}, SSWM_Binary);
  ASSERT_TRUE(a.getNextToken(token, SaveStream::TOKEN_CAPACITY));
  EXPECT_STREQ(token, "abc");
  EXPECT_FALSE(a.getNextToken(token, SaveStream::TOKEN_CAPACITY)) << "end of stream";
  EXPECT_FALSE(a.failed());

  SaveStream b(bytesOf("a b,c:"), SSWM_Binary);
  ASSERT_TRUE(b.getNextToken(token, SaveStream::TOKEN_CAPACITY));
  EXPECT_STREQ(token, "abc");

  std::string run;
  for (int i = 0; i < 60; ++i) run += static_cast<char>('A' + i % 26);
  SaveStream c(bytesOf(run), SSWM_Binary);
  ASSERT_TRUE(c.getNextToken(token, SaveStream::TOKEN_CAPACITY));
  EXPECT_EQ(std::string(token), run.substr(0, 50));
  EXPECT_FALSE(c.getNextToken(token, SaveStream::TOKEN_CAPACITY)) << "the rest has no delimiter";

  vr2test::ReportCapture reports;
  SaveStream d(bytesOf(" :x:"), SSWM_Binary);
  EXPECT_FALSE(d.getNextToken(token, SaveStream::TOKEN_CAPACITY));
  EXPECT_EQ(d.failure(), "\nFound token Delimiter where one not expected!");
  EXPECT_FALSE(d.getNextToken(token, SaveStream::TOKEN_CAPACITY));
}

// The reader of a key, byte by byte as the stream reads: separators dropped wherever they are,
// a name cut at the capacity losing the byte past it, an empty name failing.
struct KeyRead {
  bool found = false;
  bool failed = false;
  std::string name;
  std::size_t next = 0;
};
KeyRead ReadKeyByBytes(const Bytes& bytes, std::size_t from, unsigned capacity) {
  KeyRead out;
  std::size_t at = from;
  while (at < bytes.size()) {
    const uint8_t byte = bytes[at++];
    if (byte == ' ' || byte == ',' || byte == '\n' || byte == '\r' || byte == 0) continue;
    if (byte == ':') {
      out.failed = out.name.empty();
      out.found = !out.failed;
      break;
    }
    if (out.name.size() == capacity) {
      out.found = true;
      break;
    }
    out.name += static_cast<char>(byte);
  }
  out.next = at;
  return out;
}

// Whether takeToken must take name at from: a name the byte-by-byte reader reads back as it is,
// written whole after the separators.
bool WrittenWhole(const Bytes& bytes, std::size_t from, const std::string& name) {
  if (name.empty() || name.size() > SaveStream::TOKEN_CAPACITY) return false;
  for (const char c : name) {
    if (c == ' ' || c == ',' || c == '\n' || c == '\r' || c == 0 || c == ':') return false;
  }
  std::size_t at = from;
  while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == ',' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == 0))
    ++at;
  return bytes.size() - at > name.size() && std::equal(name.begin(), name.end(), bytes.begin() + at) &&
         bytes[at + name.size()] == ':';
}

// getNextToken against the byte-by-byte reader, and takeToken beside it: it takes a name only
// where getNextToken would read that name, exactly when the name is written whole, and reads
// nothing otherwise.
TEST(SaveStream, KeysAreThoseOfTheByteByByteReader) {
  const char alphabet[] = {' ', ',', '\n', '\r', 0, ':', ':', 'a', 'b', 'Z', '_', '[', ']', 'a', 'b'};
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Bytes bytes(static_cast<std::size_t>(random() % (round % 4 == 0 ? 300 : 40)));
    // Long names past the buffer now and then.
    const bool longNames = round % 3 == 0;
    for (uint8_t& b : bytes) {
      b = static_cast<uint8_t>(longNames && random() % 4 != 0 ? 'q' : alphabet[random() % sizeof(alphabet)]);
    }
    const unsigned capacity = round % 5 == 0 ? 3u : SaveStream::TOKEN_CAPACITY;
    vr2test::ReportCapture reports;
    SaveStream stream(bytes, SSWM_Binary);
    std::size_t at = 0;
    for (int read = 0; read < 200; ++read) {
      const KeyRead want = ReadKeyByBytes(bytes, at, capacity);
      if (capacity == SaveStream::TOKEN_CAPACITY) {
        // The name read next, a name cut short or made longer, or any.
        std::string name = want.name;
        switch (random() % 4) {
          case 0: if (!name.empty()) name.pop_back(); break;
          case 1: name += 'a'; break;
          case 2: {  // the raw bytes up to the next ":", separators and all
            name.clear();
            std::size_t from = at;
            while (from < bytes.size() && (bytes[from] == ' ' || bytes[from] == ',' || bytes[from] == 0)) ++from;
            for (; from < bytes.size() && bytes[from] != ':' && bytes[from] != 0; ++from) name += static_cast<char>(bytes[from]);
            break;
          }
          default: break;
        }
        const bool taken = stream.takeToken(name.c_str());
        ASSERT_EQ(taken, WrittenWhole(bytes, at, name)) << "read " << read << ", name " << name;
        ASSERT_FALSE(stream.failed()) << "read " << read;
        if (taken) {
          ASSERT_TRUE(want.found && want.name == name) << "read " << read;
          ASSERT_EQ(stream.getCursorPos(), want.next) << "read " << read;
          at = want.next;
          continue;
        }
        ASSERT_EQ(stream.getCursorPos(), at) << "read " << read;
      }
      char token[SaveStream::TOKEN_CAPACITY + 1];
      const bool got = stream.getNextToken(token, capacity);
      ASSERT_EQ(got, want.found) << "read " << read;
      ASSERT_EQ(stream.failed(), want.failed) << "read " << read;
      if (got) {
        EXPECT_EQ(std::string(token), want.name) << "read " << read;
      }
      ASSERT_EQ(stream.getCursorPos(), want.next) << "read " << read;
      at = want.next;
      if (!got) break;
    }
  }
}

TEST(SaveStream, StringsAreCutAtTheirBuffer) {
  vr2test::ReportCapture reports;
  const std::string kept(1023, 'k');
  const std::string cut(1024, 'c');
  SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.Write(kept.c_str());
  EXPECT_FALSE(reports.contains("truncated"));
  out.Write(cut.c_str());
  EXPECT_TRUE(reports.contains(": string is too long, truncated to 1024"));
  out.Write(std::wstring(1500, L'w').c_str());
  EXPECT_EQ(out.bytes().size(), 1024u + 1024u + 2 * 1024u);
  SaveStream in(out.bytes(), SSWM_Binary);
  std::string a, b;
  std::wstring w;
  ASSERT_TRUE(in.Read(&a) && in.Read(&b) && in.Read(&w));
  EXPECT_EQ(a, kept);
  EXPECT_EQ(b, cut.substr(0, 1023));
  EXPECT_EQ(w, std::wstring(1023, L'w'));

  // A stored string without a terminator inside the buffer, or at the end of the stream.
  SaveStream longer(Bytes(2000, 'x'), SSWM_Binary);
  char buffer[SaveStream::STRING_BUFFER];
  EXPECT_FALSE(longer.Read(buffer));
  EXPECT_NE(longer.failure().find("longer than 1023"), std::string::npos);
  SaveStream open(bytesOf("abc"), SSWM_Binary);
  EXPECT_FALSE(open.Read(buffer));
  SaveStream oddWide(Bytes{0, 'a', 0}, SSWM_Binary);
  std::wstring wide;
  EXPECT_FALSE(oddWide.Read(&wide));
}

TEST(SaveStream, BinaryReadsStopAtTheEnd) {
  SaveStream s(Bytes{1, 2, 3}, SSWM_Binary);
  unsigned value = 9;
  EXPECT_FALSE(s.Read(value));
  EXPECT_EQ(value, 9u);
  EXPECT_TRUE(s.failed());
  uint8_t record[4];
  SaveStream r(Bytes{1, 2, 3}, SSWM_Binary);
  EXPECT_FALSE(r.readEntry(record, 4));
}

// A run of numbers is written and read as the same numbers one by one are, across the writer's
// runs of 256, in every backing; a read of a cut image stops where the reads one by one stop,
// with their failure.
TEST(SaveStream, RunsOfNumbersAreTheirNumbersOneByOne) {
  for (SaveStreamWriteMode mode : {SSWM_Text, SSWM_Binary}) {
    for (std::size_t count : {0u, 1u, 255u, 256u, 257u, 1000u}) {
      std::vector<uint32_t> values(count);
      for (std::size_t i = 0; i < count; ++i) values[i] = static_cast<uint32_t>(i * 0x9E3779B9u);
      for (SaveStreamType type : {SST_Memory, SST_CRC, SST_MemoryCRC}) {
        SaveStream run(nullptr, SM_Write, type, mode);
        SaveStream single(nullptr, SM_Write, type, mode);
        run.Write(7u);
        single.Write(7u);
        run.writeNumbers(values.data(), count);
        for (uint32_t v : values) single.Write(v);
        EXPECT_EQ(run.bytes(), single.bytes()) << mode << " " << count << " " << type;
        EXPECT_EQ(run.getCRC(), single.getCRC()) << mode << " " << count << " " << type;
        EXPECT_EQ(run.getCursorPos(), single.getCursorPos()) << mode << " " << count << " " << type;
      }
      SaveStream image(nullptr, SM_Write, SST_Memory, mode);
      image.writeNumbers(values.data(), count);
      const Bytes bytes = image.bytes();
      // Whole, and cut inside the last number or inside the first.
      for (std::size_t keep : {bytes.size(), bytes.size() / 2 + 1, std::size_t{1}}) {
        if (keep > bytes.size()) continue;
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
        SaveStream runIn(cut, mode);
        SaveStream singleIn(cut, mode);
        std::vector<uint32_t> read(count, 0);
        std::vector<uint32_t> readSingly;
        uint32_t v = 0;
        while (readSingly.size() < count && singleIn.Read(v)) readSingly.push_back(v);
        const std::size_t got = runIn.readNumbers(read.data(), count);
        read.resize(got);
        EXPECT_EQ(read, readSingly) << mode << " " << count << " " << keep;
        EXPECT_EQ(runIn.failed(), singleIn.failed()) << mode << " " << count << " " << keep;
        EXPECT_EQ(runIn.failure(), singleIn.failure()) << mode << " " << count << " " << keep;
        EXPECT_EQ(runIn.getCursorPos(), singleIn.getCursorPos()) << mode << " " << count << " " << keep;
        if (keep == bytes.size()) {
          EXPECT_EQ(read, values) << mode << " " << count;
        }
      }
    }
  }
}

TEST(SaveStream, CrcBackings) {
  auto image = [](SaveStream& s) {
    s.writeToken("Chunk");
    s.writeSpace();
    s.Write(5u);
    s.Write("name");
    s.writeNewLine();
  };
  for (SaveStreamWriteMode mode : {SSWM_Text, SSWM_Binary}) {
    SaveStream crcOnly(nullptr, SM_Write, SST_CRC, mode);
    SaveStream memoryAndCrc(nullptr, SM_Write, SST_MemoryCRC, mode);
    image(crcOnly);
    image(memoryAndCrc);
    EXPECT_EQ(crcOnly.getCRC(), memoryAndCrc.getCRC());
    EXPECT_NE(crcOnly.getCRC(), 0u);
    // The memory backing's CRC covers the tokens too.
    SaveStream memory(nullptr, SM_Write, SST_Memory, mode);
    image(memory);
    CRC all;
    all.AddValues(memory.bytes().data(), memory.bytes().size());
    EXPECT_EQ(memory.getCRC(), all.GetCRC());
    EXPECT_NE(memory.getCRC(), crcOnly.getCRC());
  }
}

// One gzip member of file from at on, as zlib inflates it, its bytes appended to text: the
// bytes of the file it took, or 0 when it is damaged or cut.
std::size_t inflateMember(const std::string& file, std::size_t at, std::string* text) {
  z_stream zs{};
  EXPECT_EQ(inflateInit2(&zs, 15 + 16), Z_OK);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + at));
  zs.avail_in = static_cast<uInt>(file.size() - at);
  char out[65536];
  int result = Z_OK;
  while (result == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(out);
    zs.avail_out = sizeof(out);
    result = inflate(&zs, Z_NO_FLUSH);
    text->append(out, sizeof(out) - zs.avail_out);
  }
  const std::size_t taken = zs.total_in;
  inflateEnd(&zs);
  return result == Z_STREAM_END ? taken : 0;
}

// What zlib unpacks from a file that must be one whole gzip member, as every reader of saves
// (also of older builds) takes it; "not one member" when it is not.
std::string gunzipOneMember(const std::string& file) {
  std::string text;
  const std::size_t taken = file.empty() ? 0 : inflateMember(file, 0, &text);
  return taken != 0 && taken == file.size() ? text : "not one member";
}

// What zlib unpacks from a file of whole gzip members, one after the other as gzip reads them;
// "not whole members" when it is not.
std::string gunzipMembers(const std::string& file) {
  std::string text;
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t taken = inflateMember(file, at, &text);
    if (taken == 0) return "not whole members";
    at += taken;
  }
  return text;
}

class SaveStreamDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FilePath::AddAlias("player", "hd", 10, FilePathHD::Create(m_dir.path().c_str(), SM_ReadWrite)));
  }
  void TearDown() override { FilePath::RemoveAllAliases(); }
  vr2test::TempDir m_dir;
};

TEST_F(SaveStreamDisk, WritesGzipThroughAReplacementAndReadsItBack) {
  SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.writeToken("abc");
  out.Write(42u);
  m_dir.write("game.sav", "old");
  ASSERT_TRUE(out.writeToDisk("player:game.sav"));
  const std::string stored = m_dir.read("game.sav");
  ASSERT_GE(stored.size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(stored[0]), 0x1F) << "gzip magic";
  EXPECT_EQ(static_cast<uint8_t>(stored[1]), 0x8B);
  SaveStream in("player:game.sav", SM_Read, SST_ReadFile, SSWM_Binary);
  EXPECT_EQ(in.bytes(), out.bytes());
  EXPECT_EQ(bytesOf(gunzipOneMember(stored)), out.bytes());
  // An empty image is an empty member.
  SaveStream empty(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  ASSERT_TRUE(empty.writeToDisk("player:empty.sav"));
  EXPECT_EQ(gunzipOneMember(m_dir.read("empty.sav")), "");

  // A plain file reads as it is; a missing one is an empty stream.
  m_dir.write("plain.sav", "xyz:");
  EXPECT_EQ(SaveStream("player:plain.sav", SM_Read, SST_ReadFile, SSWM_Binary).bytes(), bytesOf("xyz:"));
  SaveStream missing("player:none.sav", SM_Read, SST_ReadFile, SSWM_Binary);
  char token[SaveStream::TOKEN_CAPACITY + 1];
  EXPECT_FALSE(missing.getNextToken(token, SaveStream::TOKEN_CAPACITY));

  // The CRC-only backing writes no file; an unknown alias writes nothing.
  SaveStream crc(nullptr, SM_Write, SST_CRC, SSWM_Binary);
  crc.writeToken("abc");
  EXPECT_TRUE(crc.writeToDisk("player:crc.sav"));
  EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "crc.sav"));
  EXPECT_FALSE(out.writeToDisk("nowhere:game.sav"));
}

// One gzip member holding text, as any gzip writer makes it.
std::string gzipOf(const std::string& text) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string packed(deflateBound(&zs, text.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(packed.data());
  zs.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  packed.resize(zs.total_out);
  deflateEnd(&zs);
  return packed;
}

// Text of count bytes that packs poorly (a fixed sequence of a simple generator), so that the
// file sizes and the trailer's guess differ little.
std::string noise(std::size_t count, uint32_t seed) {
  std::string text(count, '\0');
  for (char& c : text) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return text;
}

// A memory image of several large pages, written as a save writes (small values, tokens,
// records larger than a page, the header written over at the start, writes over earlier bytes
// that cross a page's end, a seek out of the bytes), holds exactly the bytes a single growing
// buffer holds, and its file is gzip members of those bytes.
TEST_F(SaveStreamDisk, ImageOfManyBlocksIsTheBytesOfOneBufferAndItsFile) {
  constexpr std::size_t kBlock = std::size_t{2} << 20;  // the large pages the image grows by
  SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  ByteWriter reference;
  auto raw = [&](const void* data, std::size_t size) {
    out.writeEntry(data, static_cast<unsigned>(size));
    reference.Bytes(data, size);
  };
  auto seek = [&](std::size_t at) {
    out.setCursorPos(static_cast<unsigned>(at));
    reference.Seek(at);
  };
  const std::string header(16, '\0');
  raw(header.data(), header.size());
  uint32_t seed = 7;
  while (reference.Size() < 2 * kBlock + 12345) {
    seed = seed * 1664525u + 1013904223u;
    if (seed % 5 == 0) {
      out.writeToken("m_list");
      reference.Bytes("m_list:", 7);
    } else if (seed % 97 == 0) {
      // Longer than a block: it crosses at least one block's end.
      const std::string big = noise(kBlock + seed % 1000, seed);
      raw(big.data(), big.size());
    } else {
      const uint8_t number[4] = {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed % 3), 0};
      raw(number, 1 + seed % 4);
    }
  }
  const std::size_t end = reference.Size();
  const std::string finished = noise(16, 3);
  for (const std::size_t at : {std::size_t{0}, kBlock - 5, kBlock, 2 * kBlock, end - 3}) {
    seek(at);
    raw(finished.data(), std::min(finished.size(), end - at));
  }
  seek(end);
  raw("tail", 4);
  ASSERT_EQ(out.bytes(), reference.Buffer());
  EXPECT_EQ(out.getCursorPos(), reference.Position());
  CRC crc;
  crc.AddValues(reference.Buffer().data(), reference.Buffer().size());
  EXPECT_EQ(out.getCRC(), crc.GetCRC());

  ASSERT_TRUE(out.writeToDisk("player:blocks.sav"));
  const std::string image(reference.Buffer().begin(), reference.Buffer().end());
  EXPECT_TRUE(gunzipMembers(m_dir.read("blocks.sav")) == image) << "the file is not gzip members of the image";
  EXPECT_EQ(SaveStream("player:blocks.sav", SM_Read, SST_ReadFile, SSWM_Binary).bytes(), reference.Buffer());

  // A seek past the end drops later writes, as it does in a single buffer.
  seek(end + 100);
  raw("lost", 4);
  EXPECT_EQ(out.bytes(), reference.Buffer());
}

// An image takes the pages an ended one left: whatever they held, each image holds exactly
// its own bytes, when it is shorter, longer or as long as the one before, and when two are
// written at once.
TEST(SaveStream, ImagesAfterEndedOnesHoldOnlyTheirOwnBytes) {
  constexpr std::size_t kBlock = std::size_t{2} << 20;
  auto image = [](std::size_t size, uint32_t seed) {
    auto stream = std::make_unique<SaveStream>(nullptr, SM_Write, SST_Memory, SSWM_Binary);
    const std::string bytes = noise(size, seed);
    stream->writeEntry(bytes.data(), static_cast<unsigned>(bytes.size()));
    return std::make_pair(std::move(stream), bytesOf(bytes));
  };
  for (const std::size_t size : {3 * kBlock + 5, kBlock / 2, 5 * kBlock, 5 * kBlock, std::size_t{7}}) {
    SCOPED_TRACE(size);
    auto [first, firstBytes] = image(size, static_cast<uint32_t>(size));
    auto [second, secondBytes] = image(size / 3 + 1, static_cast<uint32_t>(size + 1));
    EXPECT_TRUE(first->bytes() == firstBytes);
    EXPECT_TRUE(second->bytes() == secondBytes);
  }
}

// The buffer is first sized from the gzip trailer; whatever the trailer says, the file reads as
// zlib unpacks it: sizes around the first buffer's, several members (the trailer names only the
// last), a trailer far larger than the file can hold, and one that lies (a damaged file). Each
// is read after an image of other bytes has ended, whose pages the read may take: the stream
// reads the file's bytes alone, in place (input) as in a copy (bytes).
TEST_F(SaveStreamDisk, GzipReadsWholeWhateverItsTrailerSays) {
  const std::string before = noise(3500000, 11);
  const std::string big = noise(300000, 7);
  const std::string small = std::string(5000, 'x');
  std::string liar = gzipOf(small);
  liar[liar.size() - 1] = static_cast<char>(0x7F);  // the trailer's size says about 2 GB
  std::string shrunk = gzipOf(big);
  shrunk[shrunk.size() - 3] = 0;  // the trailer says less than the member holds
  const struct {
    const char* what;
    std::string file;
    std::string expected;
  } cases[] = {
      {"empty", gzipOf(""), ""},
      {"one byte", gzipOf("a"), "a"},
      {"below the smallest buffer", gzipOf(noise(65535, 1)), noise(65535, 1)},
      {"the smallest buffer", gzipOf(noise(65536, 2)), noise(65536, 2)},
      {"above the smallest buffer", gzipOf(noise(65537, 3)), noise(65537, 3)},
      {"large", gzipOf(big), big},
      {"packs well", gzipOf(std::string(3000000, 'z')), std::string(3000000, 'z')},
      {"large then small member", gzipOf(big) + gzipOf(small), big + small},
      {"small then large member", gzipOf(small) + gzipOf(big), small + big},
      {"trailer beyond the file", liar, ""},
      {"trailer below the member", shrunk, ""},
      {"bytes after the member", gzipOf(big) + "not a member", big},
      {"a plain file", "plain text, no gzip", "plain text, no gzip"},
  };
  for (const auto& c : cases) {
    m_dir.write("case.sav", c.file);
    {
      SaveStream ended(nullptr, SM_Write, SST_Memory, SSWM_Binary);
      ended.writeEntry(before.data(), static_cast<unsigned>(before.size()));
    }
    vr2test::ReportCapture reports;
    const SaveStream in("player:case.sav", SM_Read, SST_ReadFile, SSWM_Binary);
    const std::span<const uint8_t> inPlace = in.input();
    EXPECT_EQ(inPlace.size(), c.expected.size()) << c.what;
    EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.end(), c.expected.begin(), c.expected.end(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }))
        << c.what;
    const Bytes read = in.bytes();
    EXPECT_EQ(read.size(), c.expected.size()) << c.what;
    EXPECT_TRUE(read == bytesOf(c.expected)) << c.what;
  }
}

// The gzip members of a file, one after the other as zlib reads them: each one's end in the
// file and the size of its bytes; empty when a member is damaged or cut.
std::vector<std::pair<std::size_t, std::size_t>> gzipMembers(const std::string& file) {
  std::vector<std::pair<std::size_t, std::size_t>> members;
  for (std::size_t at = 0; at < file.size();) {
    std::string text;
    const std::size_t taken = inflateMember(file, at, &text);
    if (taken == 0) return {};
    at += taken;
    members.emplace_back(at, text.size());
  }
  return members;
}

// A large image is packed in parts, each a member of its own, cut by its size alone: the file
// reads back whole through either reader, and one cut inside a member reads as nothing. One
// cut where a member ends is a whole gzip file of the parts before: the load's CRC refuses it.
TEST_F(SaveStreamDisk, LargeImagesArePackedInMembersThatReadAsOneFile) {
  constexpr std::size_t kPart = std::size_t{1} << 20;
  const std::string text = noise(3 * kPart + 4321, 5);
  SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  out.writeEntry(text.data(), static_cast<unsigned>(text.size()));
  ASSERT_TRUE(out.writeToDisk("player:big.sav"));
  const std::string stored = m_dir.read("big.sav");
  const auto members = gzipMembers(stored);
  ASSERT_EQ(members.size(), 3u);
  const std::size_t each = text.size() / 3;
  EXPECT_EQ(members[0].second, each);
  EXPECT_EQ(members[1].second, each);
  EXPECT_EQ(members[2].second, text.size() - 2 * each);
  EXPECT_EQ(members[2].first, stored.size());
  ASSERT_TRUE(out.writeToDisk("player:again.sav"));
  EXPECT_TRUE(m_dir.read("again.sav") == stored) << "the same image makes the same file";

  EXPECT_TRUE(SaveStream("player:big.sav", SM_Read, SST_ReadFile, SSWM_Binary).bytes() == bytesOf(text));
  // zlib's reader takes a file its fast reader refuses; here both read the members as one.
  std::string zlibRead;
  for (std::size_t m = 0, from = 0; m < members.size(); from = members[m++].first)
    zlibRead += gunzipOneMember(stored.substr(from, members[m].first - from));
  EXPECT_TRUE(zlibRead == text);

  m_dir.write("cut.sav", stored.substr(0, members[0].first + (members[1].first - members[0].first) / 2));
  {
    vr2test::ReportCapture reports;
    EXPECT_TRUE(SaveStream("player:cut.sav", SM_Read, SST_ReadFile, SSWM_Binary).bytes().empty());
    EXPECT_TRUE(reports.contains("could not be read whole"));
  }
  m_dir.write("first.sav", stored.substr(0, members[0].first));
  EXPECT_TRUE(SaveStream("player:first.sav", SM_Read, SST_ReadFile, SSWM_Binary).bytes() == bytesOf(text.substr(0, each)));

  // Each member names its length in its header's extra field, which a load trusts only as far
  // as the members bear it out: a length that lies, or members of another writer among them,
  // read as gzip reads them; a damaged member or CRC reads as nothing.
  const auto lengthAt = [&](std::size_t member) { return member == 0 ? std::size_t{16} : members[member - 1].first + 16; };
  ASSERT_EQ(static_cast<uint8_t>(stored[3]), 0x04) << "an extra field";
  ASSERT_EQ(stored.substr(12, 2), "VR");
  std::string longer = stored;
  ++longer[lengthAt(1)];
  std::string crc = stored;
  crc[members[1].first - 8] ^= 0x10;
  std::string inflated = stored;
  inflated[members[1].first + 40] ^= 0x10;
  const struct {
    const char* what;
    std::string file;
    std::string expected;
  } cases[] = {
      {"a member's length one more", longer, text},
      {"another writer's member first", gzipOf("lead") + stored, "lead" + text},
      {"another writer's member last", stored + gzipOf("tail"), text + "tail"},
      {"a member's CRC", crc, ""},
      {"a member's packed bytes", inflated, ""},
  };
  for (const auto& c : cases) {
    m_dir.write("case.sav", c.file);
    vr2test::ReportCapture reports;
    EXPECT_TRUE(SaveStream("player:case.sav", SM_Read, SST_ReadFile, SSWM_Binary).bytes() == bytesOf(c.expected)) << c.what;
  }
}

TEST_F(SaveStreamDisk, DamagedGzipReadsAsEmpty) {
  SaveStream out(nullptr, SM_Write, SST_Memory, SSWM_Binary);
  for (unsigned i = 0; i < 1000; ++i) out.Write(i);
  ASSERT_TRUE(out.writeToDisk("player:game.sav"));
  std::string stored = m_dir.read("game.sav");
  m_dir.write("cut.sav", stored.substr(0, stored.size() / 2));
  vr2test::ReportCapture reports;
  EXPECT_TRUE(SaveStream("player:cut.sav", SM_Read, SST_ReadFile, SSWM_Binary).bytes().empty());
  EXPECT_TRUE(reports.contains("could not be read whole"));
}

}  // namespace
