#pragma once
// The sample file readers: what kind of sound a file holds (RIFF WAVE, AIFF or AIFC, MPEG audio
// layer III), its header and its sound data, read through the host's file services.
//
// Files are outside input: every chunk walk is bounded by the file's end and by its parent
// chunk, and a size, count or offset that points past the file is refused (-1) before anything
// is read or allocated from it. Nothing here reports; failures are results.

#include <cstdint>

class seInterfaceFunc;

/// Sample data formats the readers report.
enum SampleFormat : short {
  SF_Aiff = 0,         ///< AIFF: big-endian PCM
  SF_AifcNone = 1,     ///< AIFC without compression: big-endian PCM
  SF_AifcCodec = 2,    ///< AIFC holding the streamed codec's blocks
  SF_AifcOther = 3,    ///< AIFC with a compression this program cannot read (bits 0)
  SF_Aifc = 4,         ///< AIFC whose compression type was not read yet
  SF_WavePcm = 5,      ///< WAVE: little-endian PCM (or coded blocks for tags other than 1)
  SF_MpegLayer3 = 19,  ///< MPEG-1 layer III
  SF_Mpeg2Layer3 = 35, ///< MPEG-2 layer III
};

/// The file types iffGetPCMType answers.
enum SampleFileType : int8_t {
  SFT_None = -1,
  SFT_WaveRefused = 0,
  SFT_Wave = 1,
  SFT_AiffPcm = 2,
  SFT_Mpeg = 3,
  SFT_AifcCodec = 4,
};

/// The header fields of a sample file.
struct SampleHeader {
  long dataOffset = -1;
  short format = 0;
  short channels = 0;
  long dataSize = 0;
  long frames = 0;
  short bits = 0;
  long rate = 0;
  long codecBits = 0;
  long markers[3] = {0, -1, 0};
};

/// The type of the open file and its header: "RIFF" files read as WAVE, others as AIFF, then as
/// MPEG. The data offset is -1 when the chosen reader refused the file.
int8_t iffGetPCMType(seInterfaceFunc& services, unsigned long handle, long& dataOffset, short& format,
                     short& channels, long& dataSize, long& frames, short& bits, long& rate, long& codecBits,
                     long* marker0, long* marker1, long* marker2);
/// The same into one record.
int8_t iffGetPCMType(seInterfaceFunc& services, unsigned long handle, SampleHeader& header);

/// The three readers: each fills header and answers the data offset (the file left there), or -1.
long iffGetAiffHead(seInterfaceFunc& services, unsigned long handle, SampleHeader& header);
long iffGetWavHead(seInterfaceFunc& services, unsigned long handle, SampleHeader& header);
long iffGetMpgHead(seInterfaceFunc& services, unsigned long handle, SampleHeader& header);

/// Reads count bytes of sound data at offset into buffer, turned into the machine's 16-bit order
/// for the PCM formats; the codec's blocks are read as they are; other formats read nothing.
/// The bytes read, or -1 when the seek failed or the format is not read.
long iffReadPCMData(seInterfaceFunc& services, unsigned long handle, long offset, short format, long count,
                    void* buffer);

/// The IEEE 754 80-bit extended value of ten bytes (sign, 15-bit exponent, 64-bit mantissa with
/// its integer bit), as AIFF stores sample rates; exponent 0x7FFF is infinity.
double ConvertFromIeeeExtended(const unsigned char bytes[10]);
