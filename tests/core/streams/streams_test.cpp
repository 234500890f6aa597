/*
 * Pins down how the stream classes behave: the text writers, RamStream on its own or attached
 * memory, the owning ByteStreamProxy, and DiskFileStream on real files. The text tests write into
 * a RamStream and compare the raw bytes. The memory and disk tests follow position, length and
 * capacity through writes, seeks and reads. What a call may do depends on the mode given when the
 * stream was opened or attached, and a refused call reports it by returning 0 or false.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/streams/bytestream.h"
#include "core/streams/diskfilestream.h"
#include "core/streams/ramstream.h"
#include "support/temp_dir.h"

namespace {

// The explicit length keeps zero bytes in the result. In write-only mode GetLen gives the
// position, so a seek back before this call would shorten the text.
std::string contents(RamStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetLen());
}

// --- The base class and the text writers ---

TEST(ByteStream, NamesAreCutTo1024Characters) {
  RamStream stream;
  std::string longName(2000, 'n');
  // Index 1023 is the last character kept. A cut one place too early would lose the 'L', and one
  // too late would add an 'n'.
  longName[1023] = 'L';
  stream.SetStreamName(longName.c_str());
  EXPECT_EQ(std::string(stream.GetStreamName()), longName.substr(0, 1024));
  // Hands the stream its own name, so the copy may read from the very memory it writes to. The
  // name must come through unchanged.
  stream.SetStreamName(stream.GetStreamName());
  EXPECT_EQ(std::strlen(stream.GetStreamName()), 1024u);
  stream.SetStreamName(nullptr);
  EXPECT_STREQ(stream.GetStreamName(), "");
}

struct TextCase {
  const char* text;
  // Adds one CR LF after the text, even when the text is empty.
  bool newline;
  const char* written;
};

class WriteText : public ::testing::TestWithParam<TextCase> {};

TEST_P(WriteText, LineFeedsBecomeCrLf) {
  const TextCase& c = GetParam();
  RamStream stream;
  ASSERT_TRUE(stream.Open(0));
  EXPECT_TRUE(BSWriteText(stream, c.text, c.newline));
  EXPECT_EQ(contents(stream), c.written);
}

// Each line feed gains a carriage return whatever stands before it, so a text that already has CR
// LF comes out with CR CR LF. Callers must pass plain line feeds.
INSTANTIATE_TEST_SUITE_P(Texts, WriteText,
                         ::testing::Values(TextCase{"a\nb", true, "a\r\nb\r\n"}, TextCase{"", false, ""},
                                           TextCase{"", true, "\r\n"}, TextCase{"\n\n", false, "\r\n\r\n"},
                                           TextCase{"x\r\ny", false, "x\r\r\ny"},
                                           TextCase{"no line end", false, "no line end"}));

TEST(ByteStream, TextWritersNeedTheWriteBit) {
  char bytes[8] = {};
  RamStream stream;
  ASSERT_TRUE(stream.Attach(bytes, sizeof bytes, false, SM_Read));
  EXPECT_FALSE(BSPrintf(stream, "%d", 5));
  EXPECT_FALSE(BSWriteText(stream, "x", true));
  // The mode is checked before anything is stored, so the buffer keeps its zeros.
  EXPECT_EQ(bytes[0], 0);
}

TEST(ByteStream, ShortWritesStopTheTextAtOnce) {
  char bytes[4] = {};
  RamStream stream;
  ASSERT_TRUE(stream.Attach(bytes, sizeof bytes, false, SM_Write));
  // "abc" takes 3 of the 4 bytes. The CR LF pair needs 2 and is refused as a whole, so the last
  // byte stays 0, "def" is never tried and the position stays at 3.
  EXPECT_FALSE(BSWriteText(stream, "abc\ndef", false));
  EXPECT_EQ(std::string(bytes, 4), std::string("abc\0", 4));
  EXPECT_EQ(stream.GetPos(), 3u);
}

TEST(ByteStream, PrintfFormatsAndCutsAt1023Characters) {
  RamStream stream;
  ASSERT_TRUE(stream.Open(0));
  EXPECT_TRUE(BSPrintf(stream, "%s=%d\n", "key", 42));
  EXPECT_EQ(contents(stream), "key=42\r\n");

  RamStream cut;
  ASSERT_TRUE(cut.Open(0));
  // Cutting is not an error: the call returns true, and a caller can learn of the loss only from
  // the length.
  EXPECT_TRUE(BSPrintf(cut, "%s", std::string(3000, 'z').c_str()));
  EXPECT_EQ(cut.GetLen(), 1023u);
}

// --- RamStream ---

struct GrowthCase {
  // Used as the capacity as it stands, without rounding: 100 stays 100 until a write needs more.
  unsigned long openSize;
  std::vector<unsigned long> writes;
  // Must have one entry for each write, as the test reads both lists with the same index.
  std::vector<unsigned long> capacities;  // after each write
};

class RamGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(RamGrowth, CapacityIsTheSmallestPowerOfTwoFromSixteen) {
  const GrowthCase& c = GetParam();
  RamStream stream;
  ASSERT_TRUE(stream.Open(c.openSize));
  std::string written;
  for (std::size_t i = 0; i < c.writes.size(); ++i) {
    // Each write has its own letter, 'a', then 'b', so bytes that a growth loses or moves show up
    // in the final comparison.
    std::string piece(c.writes[i], static_cast<char>('a' + i));
    ASSERT_EQ(stream.Write(piece.data(), piece.size()), piece.size());
    written += piece;
    EXPECT_EQ(stream.GetCapacity(), c.capacities[i]) << "after write " << i;
  }
  EXPECT_EQ(stream.GetLen(), written.size());
  EXPECT_EQ(contents(stream), written);
}

// In the last case 60 bytes fit into 100, but 120 do not, and 128 is the next power of two. The
// case with 16 and 1 shows that an exactly full buffer does not grow yet; the 17th byte takes it
// to 32.
INSTANTIATE_TEST_SUITE_P(Sizes, RamGrowth,
                         ::testing::Values(GrowthCase{0, {5, 40}, {16, 64}}, GrowthCase{0, {1}, {16}},
                                           GrowthCase{16, {16, 1}, {16, 32}}, GrowthCase{10, {100}, {128}},
                                           GrowthCase{100, {60, 60}, {100, 128}}));

TEST(RamStream, GrowthKeepsEarlierBytesAndNeverShowsStaleMemory) {
  RamStream stream;
  ASSERT_TRUE(stream.Open(8));
  ASSERT_EQ(stream.Write("abcdefgh", 8), 8u);
  // Nine bytes from position 2 end at 11, past the capacity of 8. The buffer grows to 16 and must
  // carry "ab" over.
  ASSERT_TRUE(stream.SetPos(2));
  ASSERT_EQ(stream.Write("XYZXYZXYZ", 9), 9u);  // grows past the end from the middle
  EXPECT_EQ(stream.GetCapacity(), 16u);
  EXPECT_EQ(contents(stream), "abXYZXYZXYZ");
  // Bytes beyond what was written read as zero in read-and-write mode.
  ASSERT_TRUE(stream.SetPos(11));
  char rest[5];
  // Positions 11 to 15 lie between the last written byte and the capacity of 16, so the growth
  // must have cleared them.
  ASSERT_EQ(stream.Read(rest, sizeof rest), 5u);
  EXPECT_EQ(std::string(rest, 5), std::string(5, '\0'));

  RamStream fresh;
  ASSERT_TRUE(fresh.Open(32));
  char bytes[32];
  // Filled with another value first, so the zeros checked below can only come from the stream.
  std::memset(bytes, 0x7F, sizeof bytes);
  EXPECT_EQ(fresh.Read(bytes, sizeof bytes), 32u);
  EXPECT_EQ(std::string(bytes, 32), std::string(32, '\0'));
}

TEST(RamStream, AttachedBufferBoundsReadsAndSeeks) {
  char bytes[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  RamStream stream;
  ASSERT_TRUE(stream.Attach(bytes, sizeof bytes, false, SM_Read));
  char out[20];
  EXPECT_EQ(stream.Read(out, 20), 10u);
  EXPECT_EQ(stream.GetPos(), 10u);
  EXPECT_EQ(stream.Read(out, 1), 0u);
  // Position 10, just past the last byte, is a valid place to stand, while 11 is not. A refused
  // seek leaves the position alone.
  EXPECT_FALSE(stream.SetPos(11));
  EXPECT_EQ(stream.GetPos(), 10u);
  EXPECT_TRUE(stream.SetPos(10));
  EXPECT_TRUE(stream.SetPos(3));
  EXPECT_EQ(stream.Read(out, 4), 4u);
  EXPECT_EQ(std::string(out, 4), "3456");
  EXPECT_EQ(stream.GetLen(), 10u);
  EXPECT_EQ(stream.Write("x", 1), 0u) << "read mode refuses writes";
}

TEST(RamStream, FixedBufferRefusesWritesPastItsEnd) {
  char bytes[4] = {};
  RamStream stream;
  ASSERT_TRUE(stream.Attach(bytes, sizeof bytes, false, SM_ReadWrite));
  EXPECT_EQ(stream.Write("abc", 3), 3u);
  // One byte is left, and a write of two is not cut to fit. Nothing is stored, so the single 'd'
  // still finds its place afterwards.
  EXPECT_EQ(stream.Write("de", 2), 0u) << "all or nothing";
  EXPECT_EQ(stream.Write("d", 1), 1u);
  EXPECT_EQ(stream.Write("e", 1), 0u);
  EXPECT_EQ(std::string(bytes, 4), "abcd");
  char out[4];
  EXPECT_EQ(stream.Read(out, 4), 0u);
  ASSERT_TRUE(stream.SetPos(1));
  // Unlike writes, reads are cut to what is left: 3 bytes from position 1.
  EXPECT_EQ(stream.Read(out, 4), 3u);
}

TEST(RamStream, AnEmptyAttachmentIsBoundedLikeAnyOther) {
  char byte = 'q';
  RamStream stream;
  // The pointer is real but the length is 0, which must not be taken for "no limit": a write would
  // then hit the byte.
  ASSERT_TRUE(stream.Attach(&byte, 0, false, SM_ReadWrite));
  char out[8];
  EXPECT_EQ(stream.Read(out, sizeof out), 0u);
  EXPECT_EQ(stream.Write("x", 1), 0u);
  EXPECT_FALSE(stream.SetPos(1));
  EXPECT_EQ(byte, 'q');
}

TEST(RamStream, OpensOrAttachesOnlyOnce) {
  RamStream stream;
  EXPECT_FALSE(stream.Attach(nullptr, 5, false, SM_Read)) << "a buffer needs its length";
  // The refused Attach above leaves the stream closed, so it can still be opened.
  ASSERT_TRUE(stream.Open(4));
  EXPECT_FALSE(stream.Open(4));
  char bytes[2];
  EXPECT_FALSE(stream.Attach(bytes, 2, false, SM_Read));
  // Has no effect on an open stream, which keeps the mode it got from Open.
  stream.SetStreamMode(SM_Read);
  EXPECT_EQ(stream.GetStreamMode(), SM_ReadWrite);
}

TEST(RamStream, LengthFollowsTheMode) {
  char bytes[16] = {};
  RamStream reader;
  ASSERT_TRUE(reader.Attach(bytes, 16, false, SM_Read));
  EXPECT_EQ(reader.GetLen(), 16u);

  RamStream writer;
  ASSERT_TRUE(writer.Attach(bytes, 16, false, SM_Write));
  writer.Write("abcdef", 6);
  writer.SetPos(2);
  // In write mode the length is the position, so seeking back to 2 shortens it. Read-and-write
  // mode below still reports 6 after the same seek.
  EXPECT_EQ(writer.GetLen(), 2u);
  EXPECT_EQ(writer.Read(bytes, 1), 0u) << "write mode refuses reads";

  RamStream both;
  ASSERT_TRUE(both.Open(0));
  both.Write("abcdef", 6);
  both.SetPos(2);
  EXPECT_EQ(both.GetLen(), 6u);
}

TEST(RamStream, OwnedAttachmentIsReleased) {
  RamStream stream;
  // The true hands the array over to the stream. It comes from new[], so the stream has to release
  // it with delete[].
  ASSERT_TRUE(stream.Attach(new char[64](), 64, true, SM_Read));  // the sanitizer build sees a leak otherwise
}

// --- ByteStreamProxy ---

struct CountedStream : RamStream {
  // Shared by all instances, so a test sees at once whether a proxy destroyed, kept or leaked its
  // stream.
  static int s_alive;
  CountedStream() { ++s_alive; }
  // Also runs when the stream is deleted through a base pointer, as the base destructor is
  // virtual.
  ~CountedStream() override { --s_alive; }
};
int CountedStream::s_alive = 0;

TEST(ByteStreamProxy, OwnsAndHandsOnItsStream) {
  {
    ByteStreamProxy a(new CountedStream);
    ByteStreamProxy b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    ByteStreamProxy c(new CountedStream);
    EXPECT_EQ(CountedStream::s_alive, 2);
    c = std::move(b);  // c's first stream is destroyed
    EXPECT_EQ(CountedStream::s_alive, 1);
    // Makes the next assignment a move of c onto itself. Releasing the old stream first would
    // destroy the one being moved.
    ByteStreamProxy& self = c;
    c = std::move(self);
    EXPECT_TRUE(c);
    EXPECT_EQ(CountedStream::s_alive, 1);
    c.reset();
    EXPECT_EQ(CountedStream::s_alive, 0);
    // Left in place on purpose of the last check: the proxy's destructor must bring the count back
    // to 0.
    c.reset(new CountedStream);
  }
  EXPECT_EQ(CountedStream::s_alive, 0);
}

// --- DiskFileStream ---

TEST(DiskFileStream, WritesThenReadsAFile) {
  vr2test::TempDir dir;
  std::string path = (dir.path() / "out.bin").string();
  {
    // The inner scope closes this stream, so the bytes are in the file before the second stream
    // opens it.
    DiskFileStream out;
    ASSERT_TRUE(out.Open(path.c_str(), SM_Write));
    EXPECT_STREQ(out.GetStreamName(), path.c_str());
    // The length of 11 counts the zero byte in the middle, where a string function would stop.
    EXPECT_EQ(out.Write("hello\0world", 11), 11u);
    EXPECT_EQ(out.GetPos(), 11u);
    EXPECT_EQ(out.Read(nullptr, 0), 0u);
    char ignored[4];
    EXPECT_EQ(out.Read(ignored, 4), 0u) << "write mode refuses reads";
  }
  DiskFileStream in;
  ASSERT_TRUE(in.Open(path.c_str(), SM_Read));
  EXPECT_EQ(in.GetLen(), 11u);
  char bytes[16];
  EXPECT_EQ(in.Read(bytes, 16), 11u);
  EXPECT_EQ(std::string(bytes, 11), std::string("hello\0world", 11));
  EXPECT_EQ(in.GetPos(), 11u);
  EXPECT_TRUE(in.SetPos(6));
  EXPECT_EQ(in.Read(bytes, 5), 5u);
  EXPECT_EQ(std::string(bytes, 5), "world");
  EXPECT_EQ(in.Write("x", 1), 0u) << "read mode refuses writes";
}

TEST(DiskFileStream, ReadWriteModeUpdatesAnExistingFileInPlace) {
  vr2test::TempDir dir;
  std::string path = dir.write("data.txt", "0123456789").string();
  {
    DiskFileStream stream;
    // This mode must not empty the file: the length stays 10 and only bytes 2 and 3 change.
    ASSERT_TRUE(stream.Open(path.c_str(), SM_ReadWrite));
    ASSERT_TRUE(stream.SetPos(2));
    EXPECT_EQ(stream.Write("ab", 2), 2u);
    EXPECT_EQ(stream.GetLen(), 10u);
    EXPECT_EQ(stream.GetPos(), 4u) << "measuring the length leaves the position";
  }
  EXPECT_EQ(dir.read("data.txt"), "01ab456789");
}

TEST(DiskFileStream, FailedOpensLeaveTheStreamClosed) {
  vr2test::TempDir dir;
  std::string existing = dir.write("there.txt", "abc").string();
  std::string missing = (dir.path() / "missing.txt").string();
  DiskFileStream stream;
  EXPECT_FALSE(stream.Open(existing.c_str(), SM_Closed));
  EXPECT_FALSE(stream.Open(existing.c_str(), static_cast<StreamMode>(7)));
  EXPECT_FALSE(stream.Open(missing.c_str(), SM_Read));
  // Read-and-write mode does not create a missing file, while write mode does.
  EXPECT_FALSE(stream.Open(missing.c_str(), SM_ReadWrite));
  EXPECT_EQ(stream.GetStreamMode(), SM_Closed);
  EXPECT_STREQ(stream.GetStreamName(), "");
  EXPECT_EQ(stream.GetLen(), 0u);

  ASSERT_TRUE(stream.Open(existing.c_str(), SM_Read));
  EXPECT_FALSE(stream.Open(missing.c_str(), SM_Read)) << "reopening closes what was held";
  EXPECT_EQ(stream.GetStreamMode(), SM_Closed);

  EXPECT_EQ(DiskFileStream::TryOpen(missing.c_str(), SM_Read), nullptr);
  // The caller owns the stream that TryOpen returns, and the proxy deletes it.
  ByteStreamProxy opened(DiskFileStream::TryOpen(existing.c_str(), SM_Read));
  ASSERT_TRUE(opened);
  EXPECT_STREQ(opened->GetStreamName(), existing.c_str());
  EXPECT_EQ(opened->GetStreamMode(), SM_Read);
  EXPECT_EQ(opened->GetLen(), 3u);
}

TEST(DiskFileStream, BackslashesNameTheSameFile) {
  vr2test::TempDir dir;
  dir.write("save/game.txt", "saved");
  // The folder part keeps its forward slashes, so the path mixes both kinds.
  std::string path = dir.path().string() + "\\save\\game.txt";
  DiskFileStream stream;
  ASSERT_TRUE(stream.Open(path.c_str(), SM_Read));
  EXPECT_EQ(stream.GetLen(), 5u);
}

TEST(DiskFileStream, AFailedSeekIsReportedAndKeepsThePosition) {
  vr2test::TempDir dir;
  std::string fifo = (dir.path() / "pipe").string();
  // A pipe opens like a file but cannot seek, which makes the seek itself fail on an open stream.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  DiskFileStream stream;
  ASSERT_TRUE(stream.Open(fifo.c_str(), SM_ReadWrite));  // read-write opens a pipe without blocking
  EXPECT_TRUE(stream.SetPos(stream.GetPos())) << "the current position needs no seek";
  EXPECT_FALSE(stream.SetPos(5));
  EXPECT_EQ(stream.GetPos(), 0u);
}

}  // namespace
