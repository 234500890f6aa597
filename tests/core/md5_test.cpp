/*
 * Checks MD5 hashing at three levels: bytes handed to a hasher object, a stream read to its stated
 * length, and a file opened through a path alias. Digests are turned into hex text and compared
 * with published values, with a one-call hash of the same bytes, or with the md5sum tool.
 * Finishing a digest also resets the hasher, and several tests rely on this by reusing one object.
 * When a stream or file cannot be hashed, the digest must come back as zeros along with a false
 * result.
 */
#include "core/md5.h"

#include <gtest/gtest.h>

#include "core/filepath.h"
#include "core/filepath_hd.h"
#include "core/streams/ramstream.h"
#include "support/report_capture.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes the high four bits of each byte first, as md5sum does, so the byte 0xd4 becomes "d4" and
// the whole digest 32 characters.
std::string Hex(const uint8_t* digest) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < MD5::DIGEST_SIZE; ++i) {
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 15];
  }
  return out;
}

// A fresh hasher and a single AddValues call make this the reference for the tests that split
// their input. The length comes from the string, so zero bytes inside the text are hashed too.
std::string HashOf(const std::string& text) {
  MD5 md5;
  md5.AddValues(text.data(), text.size());
  uint8_t digest[MD5::DIGEST_SIZE];
  md5.GetMD5Hash(digest);
  return Hex(digest);
}

// A linear congruential generator with a fixed seed, so each run hashes the same bytes. The low
// bits of such a generator repeat after a few steps, which is why the character is taken from bit
// 16 up. The multiplication wraps, as unsigned arithmetic allows.
std::string PatternText(size_t n) {
  std::string text(n, '\0');
  uint32_t x = 7;
  for (auto& c : text) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 16);
  }
  return text;
}

// The last two rows need a second 64-byte block. The 62-character text leaves no room for the
// padding byte and the 8-byte length, and the 80-character text overflows the first block by
// itself.
TEST(MD5Test, RfcTestSuite) {
  struct Case {
    const char* text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(HashOf(c.text), c.digest) << '"' << c.text << '"';
}

TEST(MD5Test, PiecesGiveTheSameDigestAsOneCall) {
  MD5 md5;
  md5.AddValues("a", 1);
  md5.AddValues("bc", 2);
  uint8_t digest[MD5::DIGEST_SIZE];
  md5.GetMD5Hash(digest);
  EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");

  // Splits around the 64-byte block and the 56-byte padding boundary.
  const std::string text = PatternText(200);
  // Padding takes at least 9 bytes, so 55 bytes still fit one block (55 + 1 + 8 = 64) and 56 need
  // a second. 119 is 64 + 55, the same edge one block later, and 128 ends exactly on a block.
  for (size_t n : {size_t(55), size_t(56), size_t(63), size_t(64), size_t(65), size_t(119), size_t(128)}) {
    const std::string message = text.substr(0, n);
    const std::string whole = HashOf(message);
    // Splits at 0 and at n make one of the two calls empty, which must change nothing. No reset is
    // needed between rounds because GetMD5Hash leaves the hasher ready for a new message.
    for (size_t split = 0; split <= n; ++split) {
      md5.AddValues(message.data(), split);
      md5.AddValues(message.data() + split, n - split);
      md5.GetMD5Hash(digest);
      ASSERT_EQ(Hex(digest), whole) << "length " << n << " split at " << split;
    }
  }
}

TEST(MD5Test, FinishingResetsForTheNextMessage) {
  MD5 md5;
  uint8_t digest[MD5::DIGEST_SIZE];
  md5.AddValues("abc", 3);
  md5.GetMD5Hash(digest);
  // Nothing was added since the last digest, so this one is the digest of the empty message and
  // not that of "abc" again.
  md5.GetMD5Hash(digest);
  EXPECT_EQ(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");

  md5.AddValues("junk", 4);
  // ResetStream drops the bytes added so far without producing a digest; otherwise the result
  // would be that of "junkabc".
  md5.ResetStream();
  md5.AddValues("abc", 3);
  md5.GetMD5Hash(digest);
  EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

// A stream that claims more bytes than it gives, as a truncated or damaged file does.
class ShortStream : public ByteStream {
 public:
  explicit ShortStream(unsigned long give) : m_give(give) {}
  // Hands out what is left of the budget and then 0. With 1000 to give, a request for 1024 bytes
  // gets 1000 and the next one gets none.
  unsigned long Read(void* dst, unsigned long len) override {
    const unsigned long n = len < m_give ? len : m_give;
    std::memset(dst, 'x', n);
    m_give -= n;
    return n;
  }
  unsigned long Write(const void*, unsigned long) override { return 0; }
  void Flush() override {}
  bool SetPos(unsigned long) override { return false; }
  unsigned long GetPos() override { return 0; }
  // The claimed length stays above the largest budget used below, 4999, so the data runs out in
  // each case.
  unsigned long GetLen() override { return 5000; }

 private:
  unsigned long m_give;
};

TEST(MD5StreamTest, HashesExactlyTheStreamsLength) {
  // 3000 bytes make two full pieces of 1024 and a last one of 952.
  const std::string text = PatternText(3000);  // several 1024-byte pieces and a short last one
  RamStream stream;
  ASSERT_TRUE(stream.Attach(const_cast<char*>(text.data()), text.size(), false, SM_Read));
  uint8_t digest[MD5::DIGEST_SIZE];
  EXPECT_TRUE(MD5::GetStreamMD5Hash(stream, digest));
  EXPECT_EQ(Hex(digest), HashOf(text));
}

TEST(MD5StreamTest, AShortReadFailsWithATrace) {
  // The data runs out at once, inside the first piece, and one byte before the end: after four
  // pieces (4096 bytes) the last wants 904 and gets 903.
  for (unsigned long give : {0ul, 1000ul, 4999ul}) {
    vr2test::ReportCapture capture;
    ShortStream stream(give);
    stream.SetStreamName("data:cut.big");
    uint8_t digest[MD5::DIGEST_SIZE];
    // Filled with a value other than zero, so the zeros expected below must have been written by
    // the failing call.
    std::memset(digest, 0xAA, sizeof digest);
    EXPECT_FALSE(MD5::GetStreamMD5Hash(stream, digest));
    EXPECT_EQ(Hex(digest), std::string(32, '0'));
    EXPECT_TRUE(capture.contains("File read error 'data:cut.big'"));
  }
}

// The alias table is shared by the whole process, so it is cleared both before and after each
// test. TearDown runs before the members are destroyed, so the alias is gone by the time the
// temporary directory is.
class MD5FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FilePath::RemoveAllAliases();
    ASSERT_TRUE(FilePath::AddAlias("data", "hd", 100, FilePathHD::Create(m_dir.path().c_str(), SM_Read)));
  }
  void TearDown() override { FilePath::RemoveAllAliases(); }
  vr2test::TempDir m_dir;
};

TEST_F(MD5FileTest, FileDigestEqualsMd5sum) {
  const auto file = m_dir.write("Big/File.bin", PatternText(100000));
  uint8_t digest[MD5::DIGEST_SIZE];
  // The path differs from the file on disk in letter case and in its separator, and must still
  // find it.
  ASSERT_TRUE(MD5::GetFileMD5Hash("data:big\\file.bin", digest));

  const std::string command = "md5sum '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  const bool got = fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  // The pipe is already closed here, so skipping leaks nothing. The hash call itself has been
  // checked to succeed even where the tool is absent.
  if (!got || status != 0) GTEST_SKIP() << "md5sum is not available";
  EXPECT_EQ(Hex(digest), std::string(line, 32));
}

// A missing file is an ordinary answer: false and a zeroed digest but no report, unlike the short
// read above.
TEST_F(MD5FileTest, MissingFileGivesZerosQuietly) {
  vr2test::ReportCapture capture;
  uint8_t digest[MD5::DIGEST_SIZE];
  std::memset(digest, 0xAA, sizeof digest);
  EXPECT_FALSE(MD5::GetFileMD5Hash("data:missing.bin", digest));
  EXPECT_EQ(Hex(digest), std::string(32, '0'));
  EXPECT_TRUE(capture.lines().empty());

  // An empty file succeeds with the digest of the empty message, so a caller can tell it from a
  // missing one.
  m_dir.write("empty.bin", "");
  EXPECT_TRUE(MD5::GetFileMD5Hash("data:empty.bin", digest));
  EXPECT_EQ(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
