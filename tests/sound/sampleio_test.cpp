/*
 * Checks the readers that recognise a sound file, find its data and read its PCM words. Each test
 * builds small AIFF, AIFC, WAVE or MPEG files in memory, writes them into the fixture's folder,
 * opens them through the host and compares the header with hand-worked values. The bad files
 * matter as much as the good ones: sizes that don't fit and files cut at any length must be
 * refused or kept inside the file. A type above 0 means the file was read; otherwise the data
 * offset must be -1.
 */
#include "sound/sampleio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sound/sound_files.h"
#include "sound/sound_fixture.h"

namespace {

using namespace soundtest;

// The whole name has to match. Another name, or just the beginning of this one, is expected to
// read as format 3 with no data size.
const std::string kCodec = "Ostra Codec v1.6";

// One file and the header expected from it. When the type is 0 or less only the type and the data
// offset are checked, so the zeros in those rows stand for nothing.
struct HeaderCase {
  const char* what;
  std::string file;
  int type;
  short format;
  short channels;
  long dataSize;
  long frames;
  short bits;
  long rate;
  long codecBits;
};

// An AIFC file of 10 frames with the given compression (type and, for COMP, counted name) and
// the SSND data (for the codec: 2 bytes of codec bits, then the blocks).
std::string aifc(const std::string& compression, const std::string& ssnd, uint32_t version = 0xA2805140u) {
  // One channel, 10 frames of 16 bits at 22050 Hz. The version is a parameter so that a case can
  // give one that must be refused.
  return form("FORM", "AIFC", aifcVersion(version) + aiffComm(1, 10, 16, 22050, compression) + aiffSsnd(ssnd), true);
}

// Codec bits per frame 64 as the SSND data begins, then 80 bytes of blocks.
const std::string kCodecData = std::string("\x00\x40", 2) + std::string(80, 'c');

// An MPEG frame header: id 1 layer III (0xFB), bit-rate index 9 (128), rate index 0, then mode.
std::string mpegFrame(uint8_t second, uint8_t third, uint8_t fourth) {
  // The casts are needed because a braced list allows no narrowing to char. Building from a list
  // also keeps zero bytes, which a C string would end at.
  return std::string({char(0xFF), char(second), char(third), char(fourth)});
}

// Expected types are 1 for WAVE, 2 for AIFF and plain AIFC, 3 for MPEG and 4 for the codec. A
// refused WAVE gives 0, while the other refused files give -1. AIFF sizes come from the frame
// count, not from the chunk: 10 mono frames of 16 bits are 20 bytes, though the chunk may hold 40.
// The codec's 64 bits are 8 bytes a frame, so 10 frames make 80 bytes.
std::vector<HeaderCase> headerCases() {
  // As 16-bit stereo these 40 bytes are 10 frames of 4 bytes, and as 8-bit mono they are 40
  // frames. Both counts appear in the WAVE rows without a fact chunk.
  const std::string pcm(40, 'p');
  // In the MPEG rows the bits column holds the bit rate: index 9 is 128 for MPEG-1 layer III and
  // 80 for MPEG-2. A frame header is found after four bytes but not after five. In 0x9C the rate
  // bits are 11, the reserved value. The three-byte "LIST" chunk needs a pad byte, and a reader
  // that forgot to skip it would miss the data chunk behind it.
  return {
      {"AIFC with the codec", aifc("COMP" + counted(kCodec), kCodecData), 4, 2, 1, 80, 10, 16, 22050, 64},
      {"AIFC with another codec", aifc("COMP" + counted("Other codec"), pcm), 2, 3, 1, 0, 10, 0, 22050, 0},
      {"AIFC with a name equal to the codec's start", aifc("COMP" + counted("Ostra"), pcm), 2, 3, 1, 0, 10, 0, 22050,
       0},
      {"AIFC uncompressed", aifc("NONE", std::string(20, 'p')), 2, 1, 1, 20, 10, 16, 22050, 0},
      {"AIFC of another compression type", aifc("ima4", pcm), -1, 0, 0, 0, 0, 0, 0, 0},
      {"AIFC of another version", aifc("NONE", pcm, 0xA2805141u), -1, 0, 0, 0, 0, 0, 0, 0},
      {"AIFC without a compression type", form("FORM", "AIFC", aifcVersion(0xA2805140u) + aiffComm(1, 10, 16, 22050) +
                                                                  aiffSsnd(pcm), true),
       -1, 0, 0, 0, 0, 0, 0, 0},
      {"AIFF of 22050 Hz", aiff(10, 22050, std::string(20, 'p')), 2, 0, 1, 20, 10, 16, 22050, 0},
      {"AIFF of 44100 Hz without MARK", aiff(10, 44100, std::string(20, 'p')), 2, 0, 1, 20, 10, 16, 44100, 0},
      {"AIFF with three markers", form("FORM", "AIFF", aiffComm(1, 10, 16, 8000) + aiffMark(3) + aiffSsnd(pcm), true),
       2, 0, 1, 20, 10, 16, 8000, 0},
      {"AIFF with four markers", form("FORM", "AIFF", aiffComm(1, 10, 16, 8000) + aiffMark(4) + aiffSsnd(pcm), true),
       -1, 0, 0, 0, 0, 0, 0, 0},
      {"AIFF of 0 channels", form("FORM", "AIFF", aiffComm(0, 10, 16, 8000) + aiffSsnd(pcm), true), -1, 0, 0, 0, 0,
       0, 0, 0},
      {"AIFF of 33 bits", form("FORM", "AIFF", aiffComm(1, 10, 33, 8000) + aiffSsnd(pcm), true), -1, 0, 0, 0, 0, 0,
       0, 0},
      {"AIFF without SSND", form("FORM", "AIFF", aiffComm(1, 10, 16, 8000), true), -1, 0, 0, 0, 0, 0, 0, 0},
      {"WAVE of tag 85", form("RIFF", "WAVE", waveFmt(85, 2, 44100, 0) + chunk("data", pcm, false), false), 0, 0, 0,
       0, 0, 0, 0, 0},
      {"WAVE of tag 1 without fact", wave(2, 22050, pcm), 1, 5, 2, 40, 10, 16, 22050, 0},
      {"WAVE of tag 2 without fact", form("RIFF", "WAVE", waveFmt(2, 1, 22050, 0) + chunk("data", pcm, false), false),
       0, 0, 0, 0, 0, 0, 0, 0},
      {"WAVE of tag 2 with fact",
       form("RIFF", "WAVE",
            waveFmt(2, 1, 22050, 0) + chunk("fact", bytes([](ByteWriter& w) { w.U32LE(30); }), false) +
                chunk("data", pcm, false),
            false),
       1, 5, 1, 30, 30, 4, 22050, 0},
      {"WAVE of tag 105",
       form("RIFF", "WAVE",
            waveFmt(105, 1, 22050, 0) + chunk("fact", bytes([](ByteWriter& w) { w.U32LE(40); }), false) +
                chunk("data", pcm, false),
            false),
       1, 5, 1, 40, 40, 4, 22050, 12403},
      {"WAVE with an odd chunk before its data",
       form("RIFF", "WAVE", waveFmt(1, 1, 8000, 8) + chunk("LIST", "abc", false) + chunk("data", pcm, false), false), 1,
       5, 1, 40, 40, 8, 8000, 0},
      {"WAVE of 0 channels", form("RIFF", "WAVE", waveFmt(1, 0, 8000, 16) + chunk("data", pcm, false), false), 0, 0, 0,
       0, 0, 0, 0, 0},
      {"WAVE whose fact counts more than the file",
       form("RIFF", "WAVE",
            waveFmt(2, 1, 22050, 0) + chunk("fact", bytes([](ByteWriter& w) { w.U32LE(100000); }), false) +
                chunk("data", pcm, false),
            false),
       0, 0, 0, 0, 0, 0, 0, 0},
      {"MPEG-1 layer III after four bytes of tag", "TAG!" + mpegFrame(0xFB, 0x90, 0x00) + std::string(8, 'm'), 3, 19,
       2, 0, 0, 128, 44100, 0},
      {"MPEG-2 layer III mono", mpegFrame(0xF3, 0x90, 0xC0) + std::string(8, 'm'), 3, 35, 1, 0, 0, 80, 22050, 0},
      {"MPEG frame five bytes in", "TAG!!" + mpegFrame(0xFB, 0x90, 0x00) + std::string(7, 'm'), -1, 0, 0, 0, 0, 0, 0,
       0},
      {"MPEG layer II", mpegFrame(0xFD, 0x90, 0x00) + std::string(8, 'm'), -1, 0, 0, 0, 0, 0, 0, 0},
      {"MPEG of the reserved rate", mpegFrame(0xFB, 0x9C, 0x00) + std::string(8, 'm'), -1, 0, 0, 0, 0, 0, 0, 0},
      {"nothing known", std::string(64, 'x'), -1, 0, 0, 0, 0, 0, 0, 0},
  };
}

class SampleReaders : public SoundFolder {};

TEST_F(SampleReaders, HandMadeHeadersReadAsTheirTypes) {
  for (const HeaderCase& c : headerCases()) {
    SCOPED_TRACE(c.what);
    dir.write("case.snd", c.file);
    const unsigned long handle = open("case.snd");
    // A handle of 0 would mean the file didn't open, and the checks below would say nothing about
    // the reader.
    ASSERT_NE(handle, 0u);
    long dataOffset = 0, dataSize = 0, frames = 0, rate = 0, codecBits = 0, m0 = 5, m1 = 5, m2 = 5;
    short format = 0, channels = 0, bits = 0;
    const int type = iffGetPCMType(host, handle, dataOffset, format, channels, dataSize, frames, bits, rate, codecBits,
                                   &m0, &m1, &m2);
    EXPECT_EQ(type, c.type);
    if (type > 0) {
      EXPECT_EQ(format, c.format);
      EXPECT_EQ(channels, c.channels);
      EXPECT_EQ(dataSize, c.dataSize);
      EXPECT_EQ(frames, c.frames);
      EXPECT_EQ(bits, c.bits);
      EXPECT_EQ(rate, c.rate);
      EXPECT_EQ(codecBits, c.codecBits);
      // The file is left at its data, which lies inside it.
      EXPECT_EQ(host.FileTell(handle), dataOffset);
      EXPECT_LE(dataOffset + dataSize, static_cast<long>(c.file.size()));
    } else {
      // The variable started at 0, so -1 shows that the reader itself marked the failure.
      EXPECT_EQ(dataOffset, -1);
    }
    host.FileClose(handle);
  }
}

// Unset markers must read 0, -1 and 0. One marker in the file replaces only the first of them,
// which gives 100, -1, 0.
TEST_F(SampleReaders, MarkersAndTheirDefaults) {
  struct Case {
    const char* what;
    std::string file;
    long markers[3];
  };
  const std::string pcm(20, 'p');
  const Case cases[] = {
      {"AIFF with three markers", form("FORM", "AIFF", aiffComm(1, 10, 16, 8000) + aiffMark(3) + aiffSsnd(pcm), true),
       {100, 200, 300}},
      {"AIFF with one marker", form("FORM", "AIFF", aiffComm(1, 10, 16, 8000) + aiffMark(1) + aiffSsnd(pcm), true),
       {100, -1, 0}},
      {"WAVE", wave(1, 8000, pcm), {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("m.snd", c.file);
    const unsigned long handle = open("m.snd");
    SampleHeader header;
    ASSERT_GT(iffGetPCMType(host, handle, header), 0);
    EXPECT_EQ(header.markers[0], c.markers[0]);
    EXPECT_EQ(header.markers[1], c.markers[1]);
    EXPECT_EQ(header.markers[2], c.markers[2]);
    host.FileClose(handle);
  }
}

// Each file is sound except for one size, count or rate, so a refusal can be traced to that value.
TEST_F(SampleReaders, SizesThatReachPastTheFileAreRefused) {
  const std::string pcm(20, 'p');
  struct Case {
    const char* what;
    std::string file;
  };
  // The marker claims a name of 200 characters while only one follows, so a reader that trusted
  // the length would run out of the chunk.
  std::string longName = chunk("MARK", bytes([](ByteWriter& w) {
                                 w.U16BE(1);
                                 w.U16BE(1);
                                 w.U32BE(0);
                                 w.U8(200);  // a name of 200 characters in a chunk of 9 bytes
                                 w.U8('m');
                               }),
                               true);
  // 0x40000000 frames of 2 bytes are 2^31 bytes, one more than a signed 32-bit long can hold, so
  // the product must not be allowed to wrap. The codec file claims 100000 frames of 2 bytes
  // against 20 bytes of data. Blocks of 12 bits would need only 15 bytes for 10 frames, which are
  // there, and 0x0828 is 2088 bits or 261 bytes, with all 2610 bytes present. Those two must be
  // refused for the block size itself, not for missing data.
  const Case cases[] = {
      {"a form longer than the file", chunk("FORM", "AIFF" + aiffComm(1, 10, 16, 8000) + aiffSsnd(pcm), true, 100000)},
      {"a chunk longer than its form",
       form("FORM", "AIFF", chunk("COMM", std::string(18, '\0'), true, 5000) + aiffSsnd(pcm), true)},
      {"a frame count beyond the file", aiff(0x40000000u, 8000, pcm)},
      {"a codec data size beyond the file",
       form("FORM", "AIFC",
            aifcVersion(0xA2805140u) + aiffComm(1, 100000, 16, 8000, "COMP" + counted(kCodec)) +
                aiffSsnd(std::string("\x00\x40", 2) + pcm),
            true)},
      // Blocks of 0 bits, of bits that are not whole bytes, or larger than the decoder reads.
      {"codec blocks of 0 bits", aifc("COMP" + counted(kCodec), std::string("\x00\x00", 2) + pcm)},
      {"codec blocks of 12 bits", aifc("COMP" + counted(kCodec), std::string("\x00\x0C", 2) + pcm)},
      {"codec blocks of 2088 bits",
       aifc("COMP" + counted(kCodec), std::string("\x08\x28", 2) + std::string(10 * 261, 'p'))},
      {"a marker name longer than its chunk",
       form("FORM", "AIFF", aiffComm(1, 10, 16, 8000) + longName + aiffSsnd(pcm), true)},
      {"a RIFF longer than the file", chunk("RIFF", "WAVE" + waveFmt(1, 1, 8000, 16) + chunk("data", pcm, false),
                                            false, 100000)},
      {"a data chunk longer than its RIFF",
       form("RIFF", "WAVE", waveFmt(1, 1, 8000, 16) + chunk("data", pcm, false, 5000), false)},
      {"an infinite sample rate",
       form("FORM", "AIFF",
            chunk("COMM", bytes([](ByteWriter& w) {
                    w.I16BE(1);
                    w.U32BE(10);
                    w.I16BE(16);
                    // In the 80-bit extended format an exponent of all ones with a zero mantissa
                    // is infinity, which can't become a whole number of hertz.
                    w.U16BE(0x7FFF);
                    w.U64BE(0);
                  }),
                  true) +
                aiffSsnd(pcm),
            true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("bad.snd", c.file);
    const unsigned long handle = open("bad.snd");
    SampleHeader header;
    // Not a test for -1, because a refused WAVE gives 0.
    EXPECT_LE(iffGetPCMType(host, handle, header), 0);
    EXPECT_EQ(header.dataOffset, -1);
    host.FileClose(handle);
  }
}

// Every truncation of good files is either refused or read with its data inside what is left.
TEST_F(SampleReaders, TruncatedFilesNeverReadPastTheirEnd) {
  // One file of each kind of reader: AIFC with the codec, AIFF with markers and WAVE.
  const std::string files[] = {
      aifc("COMP" + counted(kCodec), kCodecData),
      form("FORM", "AIFF", aiffComm(2, 10, 16, 8000) + aiffMark(2) + aiffSsnd(std::string(40, 'p')), true),
      wave(2, 22050, std::string(40, 'p')),
  };
  for (const std::string& file : files) {
    // Begins with an empty file and stops one byte short of the whole, so every header field is
    // cut at each of its bytes.
    for (std::size_t length = 0; length < file.size(); ++length) {
      dir.write("cut.snd", file.substr(0, length));
      const unsigned long handle = open("cut.snd");
      ASSERT_NE(handle, 0u);
      SampleHeader header;
      // A cut file may still be accepted; what counts is that its data ends within the bytes that
      // are left.
      if (iffGetPCMType(host, handle, header) > 0) {
        EXPECT_LE(header.dataOffset + header.dataSize, static_cast<long>(length)) << "length " << length;
      }
      host.FileClose(handle);
    }
  }
}

TEST_F(SampleReaders, PcmDataComesInTheMachinesWordOrder) {
  // Read as big-endian words these bytes are 0x1234 and 0x5678, as little-endian words 0x3412 and
  // 0x7856. The codec file declares 0x0010, or 16 bits a frame, so its 2 frames also make 4 bytes.
  const std::string data("\x12\x34\x56\x78", 4);
  struct Case {
    const char* what;
    std::string file;
    uint16_t words[2];
  };
  const Case cases[] = {
      {"AIFF words are big-endian", aiff(2, 8000, data), {0x1234, 0x5678}},
      {"WAVE words are little-endian", wave(1, 8000, data), {0x3412, 0x7856}},
      {"the codec's blocks are as read",
       form("FORM", "AIFC",
            aifcVersion(0xA2805140u) + aiffComm(1, 2, 16, 8000, "COMP" + counted(kCodec)) +
                aiffSsnd(std::string("\x00\x10", 2) + data),
            true),
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("pcm.snd", c.file);
    const unsigned long handle = open("pcm.snd");
    SampleHeader header;
    ASSERT_GT(iffGetPCMType(host, handle, header), 0);
    ASSERT_EQ(header.dataSize, 4);
    uint8_t buffer[4] = {};
    ASSERT_EQ(iffReadPCMData(host, handle, header.dataOffset, header.format, 4, buffer), 4);
    // Codec blocks are bytes, not words, so they must arrive unswapped. The two zeros in that case
    // are never compared.
    if (header.format == SF_AifcCodec) {
      EXPECT_EQ(std::memcmp(buffer, data.data(), 4), 0);
    } else {
      uint16_t words[2];
      // Copied rather than cast, since a byte buffer need not be aligned for 16-bit words.
      std::memcpy(words, buffer, 4);
      EXPECT_EQ(words[0], c.words[0]);
      EXPECT_EQ(words[1], c.words[1]);
    }
    host.FileClose(handle);
  }
  // Formats that hold no PCM read nothing.
  dir.write("mp3.snd", mpegFrame(0xFB, 0x90, 0x00));
  // The file does hold the four bytes asked for, so the -1 comes from the format and not from a
  // short read.
  const unsigned long handle = open("mp3.snd");
  uint8_t buffer[4] = {};
  EXPECT_EQ(iffReadPCMData(host, handle, 0, SF_MpegLayer3, 4, buffer), -1);
  host.FileClose(handle);
}

TEST(ExtendedFloat, ConvertsTheRatesOfAiffFiles) {
  // Each of these has an exact double, so equality without a tolerance is right. 1.5 checks that
  // the fraction survives.
  for (double rate : {8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 1.5, 96000.0}) {
    const std::string bytes = extended(rate);
    EXPECT_EQ(ConvertFromIeeeExtended(reinterpret_cast<const unsigned char*>(bytes.data())), rate);
  }
  const unsigned char zero[10] = {};
  EXPECT_EQ(ConvertFromIeeeExtended(zero), 0.0);
  // The bytes not listed are zero, which leaves the mantissa empty. A mantissa with other bits set
  // could mean not-a-number instead.
  const unsigned char infinity[10] = {0x7F, 0xFF};
  EXPECT_TRUE(std::isinf(ConvertFromIeeeExtended(infinity)));
  // 0xC00D is the sign bit and exponent 0x400D, which is 14 above the bias 0x3FFF. The mantissa
  // begins with 0xAC44, or 44100, whose top bit stands for 1, so the value is 44100 / 32768 * 2^14
  // = 22050, made negative.
  const unsigned char negative[10] = {0xC0, 0x0D, 0xAC, 0x44};  // -22050
  EXPECT_EQ(ConvertFromIeeeExtended(negative), -22050.0);
}

}  // namespace
