#include "sound/sampleio.h"

#include <cmath>
#include <cstring>

#include "core/byteio.h"
#include "sound/codec/fqcodec.h"
#include "sound/seinterfacefunc.h"

namespace {

// The only codec name whose blocks this program decodes (a data constant of the files).
constexpr char kCodecName[] = "Ostra Codec v1.6";
constexpr uint32_t kAifcVersion1 = 0xA2805140u;

// The file as the readers see it: its length, and exact reads at offsets.
class SampleFile {
 public:
  SampleFile(seInterfaceFunc& services, unsigned long handle) : m_services(services), m_handle(handle) {
    const long start = services.FileTell(handle);
    if (services.FileSeek(handle, 0, seInterfaceFunc::SeekEnd) == 0) m_length = services.FileTell(handle);
    if (m_length < 0) m_length = 0;
    if (start >= 0) services.FileSeek(handle, start, seInterfaceFunc::SeekStart);
  }
  long Length() const { return m_length; }
  /// count bytes at offset into out; false when they do not all lie in the file.
  bool ReadAt(long offset, void* out, long count) {
    if (offset < 0 || count < 0 || offset > m_length || count > m_length - offset) return false;
    if (m_services.FileSeek(m_handle, offset, seInterfaceFunc::SeekStart) != 0) return false;
    return static_cast<long>(m_services.FileRead(m_handle, out, static_cast<unsigned int>(count))) == count;
  }
  void SeekTo(long offset) { m_services.FileSeek(m_handle, offset, seInterfaceFunc::SeekStart); }

 private:
  seInterfaceFunc& m_services;
  unsigned long m_handle;
  long m_length = 0;
};

bool idIs(const uint8_t* id, const char* text) { return std::memcmp(id, text, 4) == 0; }

// A chunk header at pos inside [pos, end): its id, where its data starts and its size.
struct Chunk {
  uint8_t id[4] = {};
  long data = 0;
  long size = 0;
  long Next() const { return data + size + (size & 1); }  // data padded to an even length
};

enum class ChunkRead { Ok, End, Bad };

ChunkRead readChunk(SampleFile& file, long pos, long end, bool bigEndian, Chunk& chunk) {
  if (end - pos < 8) return ChunkRead::End;
  uint8_t raw[8];
  if (!file.ReadAt(pos, raw, 8)) return ChunkRead::End;
  ByteReader reader(raw, sizeof(raw));
  reader.Bytes(chunk.id, 4);
  const uint32_t size = bigEndian ? reader.U32BE() : reader.U32LE();
  chunk.data = pos + 8;
  // A chunk never reaches past its parent (nor, so, past the file).
  if (size > static_cast<uint64_t>(end - chunk.data)) return ChunkRead::Bad;
  chunk.size = static_cast<long>(size);
  return ChunkRead::Ok;
}

// The first limit bytes of a chunk's data (fewer when it is shorter) into buffer.
ByteReader chunkData(SampleFile& file, const Chunk& chunk, uint8_t* buffer, long limit) {
  const long count = chunk.size < limit ? chunk.size : limit;
  if (!file.ReadAt(chunk.data, buffer, count)) return ByteReader();
  return ByteReader(buffer, static_cast<std::size_t>(count));
}

// The sample rate of an 80-bit field, refused when it is no number a rate can be.
bool rateFromExtended(const uint8_t* bytes, long& rate) {
  const double value = ConvertFromIeeeExtended(bytes);
  if (!std::isfinite(value) || value <= -2147483648.0 || value >= 2147483648.0) return false;
  rate = static_cast<long>(value);
  return true;
}

bool readAiffComm(SampleFile& file, const Chunk& chunk, SampleHeader& header) {
  uint8_t buffer[18 + 4 + 256];
  ByteReader reader = chunkData(file, chunk, buffer, sizeof(buffer));
  const int16_t channels = reader.I16BE();
  const uint32_t frames = reader.U32BE();
  const int16_t bits = reader.I16BE();
  const uint8_t* rate = reader.View(10);
  if (!reader.Ok() || channels < 1 || frames == 0 || bits < 1 || bits > 32) return false;
  if (frames > static_cast<uint32_t>(INT32_MAX)) return false;
  header.channels = channels;
  header.frames = static_cast<long>(frames);
  header.bits = bits;
  if (!rateFromExtended(rate, header.rate)) return false;
  if (header.format == SF_Aifc) {
    const uint8_t* type = reader.View(4);
    if (type == nullptr) return false;
    if (idIs(type, "NONE")) {
      header.format = SF_AifcNone;
    } else if (idIs(type, "COMP")) {
      header.format = SF_AifcOther;
      const uint8_t count = reader.U8();
      const uint8_t* name = reader.View(count);
      if (!reader.Ok()) return false;  // a name longer than its chunk
      if (count == sizeof(kCodecName) - 1 && std::memcmp(name, kCodecName, count) == 0) {
        header.format = SF_AifcCodec;
      } else {
        header.bits = 0;
      }
    } else {
      header.bits = 0;
    }
  }
  if (header.format != SF_AifcCodec) {
    const int64_t size = int64_t(header.bits / 8) * int64_t(header.frames) * int64_t(header.channels);
    if (size > file.Length()) return false;
    header.dataSize = static_cast<long>(size);
  }
  return true;
}

bool readAiffMark(SampleFile& file, const Chunk& chunk, SampleHeader& header) {
  uint8_t buffer[2 + 3 * (2 + 4 + 256)];
  ByteReader reader = chunkData(file, chunk, buffer, sizeof(buffer));
  const uint16_t count = reader.U16BE();
  if (!reader.Ok() || count > 3) return false;
  for (uint16_t i = 0; i < count; ++i) {
    reader.U16BE();
    const uint32_t position = reader.U32BE();
    const uint8_t length = reader.U8();
    // The counted name is padded to an even length, count byte included.
    reader.Skip(length + ((length + 1) & 1));
    if (!reader.Ok()) return false;
    header.markers[i] = static_cast<long>(position > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : position);
  }
  return true;
}

bool readAiffSsnd(SampleFile& file, const Chunk& chunk, SampleHeader& header) {
  uint8_t buffer[10];
  ByteReader reader = chunkData(file, chunk, buffer, sizeof(buffer));
  if (!reader.Skip(8)) return false;
  long offset = chunk.data + 8;
  if (header.format == SF_AifcCodec) {
    const uint16_t codecBits = reader.U16BE();
    // A block of 0 bytes never advances a player and divides its length; one that is not whole
    // bytes or is larger than a decoder reads cannot be played.
    if (!reader.Ok() || codecBits == 0 || codecBits % 8 != 0 || codecBits > FQ_BLOCK_BYTE_LIMIT * 8) return false;
    header.codecBits = codecBits;
    const int64_t size = int64_t(header.frames) * int64_t(codecBits / 8);
    if (size > file.Length()) return false;
    header.dataSize = static_cast<long>(size);
    offset += 2;
  }
  header.dataOffset = offset;
  return true;
}

bool readWaveFmt(SampleFile& file, const Chunk& chunk, SampleHeader& header, uint16_t& tag) {
  uint8_t buffer[16];
  ByteReader reader = chunkData(file, chunk, buffer, sizeof(buffer));
  tag = reader.U16LE();
  const uint16_t channels = reader.U16LE();
  const uint32_t rate = reader.U32LE();
  reader.U32LE();  // average bytes per second
  reader.U16LE();  // block alignment
  if (!reader.Ok() || rate > static_cast<uint32_t>(INT32_MAX)) return false;
  // Frames are counted per channel: a file of no channels has none to count.
  if (channels == 0 || channels > 0x7FFF) return false;
  header.channels = static_cast<short>(channels);
  header.rate = static_cast<long>(rate);
  header.format = SF_WavePcm;
  switch (tag) {
    case 1: {
      const uint16_t bits = reader.U16LE();
      if (!reader.Ok() || bits > 0x7FFF) return false;
      header.bits = static_cast<short>(bits);
      return true;
    }
    case 2:
    case 17:
      header.bits = 4;
      return true;
    case 105:
      header.codecBits = static_cast<long>(uint64_t(rate) * ((uint32_t(channels) * 36u) % 65536u) / 64u);
      header.bits = 4;
      return true;
    default:
      return false;
  }
}

// The end of a "FORM" or "RIFF" file's chunks, its form type in type; -1 when the file does not
// start so or claims more bytes than it has.
long openForm(SampleFile& file, const char* magic, bool bigEndian, uint8_t type[4]) {
  uint8_t head[12];
  if (!file.ReadAt(0, head, sizeof(head)) || !idIs(head, magic)) return -1;
  std::memcpy(type, head + 8, 4);
  ByteReader sizeField(head + 4, 4);
  const uint32_t size = bigEndian ? sizeField.U32BE() : sizeField.U32LE();
  if (size > static_cast<uint64_t>(file.Length() - 8)) return -1;
  return 8 + static_cast<long>(size);
}

// Hands each chunk of the form to handle (false: the file is refused) until done() holds or
// the chunks end; false for a chunk that reaches past its form.
template <class Handle, class Done>
bool walkChunks(SampleFile& file, long end, bool bigEndian, Handle handle, Done done) {
  for (long pos = 12; !done();) {
    Chunk chunk;
    const ChunkRead read = readChunk(file, pos, end, bigEndian, chunk);
    if (read == ChunkRead::Bad) return false;
    if (read == ChunkRead::End) return true;
    if (!handle(chunk)) return false;
    pos = chunk.Next();
  }
  return true;
}

// The data offset of a header whose data lies inside the file, the file left there; else -1.
long atData(SampleFile& file, const SampleHeader& header) {
  if (header.dataSize > file.Length() - header.dataOffset) return -1;
  file.SeekTo(header.dataOffset);
  return header.dataOffset;
}

}  // namespace

double ConvertFromIeeeExtended(const unsigned char bytes[10]) {
  const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
  uint32_t high = 0;
  uint32_t low = 0;
  for (int i = 0; i < 4; ++i) {
    high = (high << 8) | bytes[2 + i];
    low = (low << 8) | bytes[6 + i];
  }
  double value;
  if (exponent == 0 && high == 0 && low == 0) {
    value = 0.0;
  } else if (exponent == 0x7FFF) {
    value = HUGE_VAL;
  } else {
    value = std::ldexp(static_cast<double>(high), exponent - 16383 - 31) +
            std::ldexp(static_cast<double>(low), exponent - 16383 - 63);
  }
  return (bytes[0] & 0x80) != 0 ? -value : value;
}

long iffGetAiffHead(seInterfaceFunc& services, unsigned long handle, SampleHeader& header) {
  header = SampleHeader{};
  SampleFile file(services, handle);
  uint8_t type[4];
  const long end = openForm(file, "FORM", true, type);
  if (end < 0) return -1;
  if (idIs(type, "AIFF")) {
    header.format = SF_Aiff;
  } else if (idIs(type, "AIFC")) {
    header.format = SF_Aifc;
  } else {
    return -1;
  }
  bool haveVersion = header.format == SF_Aiff;
  bool haveComm = false;
  bool haveSsnd = false;
  bool haveMark = false;
  const bool walked = walkChunks(
      file, end, true,
      [&](const Chunk& chunk) {
        if (idIs(chunk.id, "FVER")) {
          uint8_t buffer[4];
          ByteReader reader = chunkData(file, chunk, buffer, sizeof(buffer));
          return haveVersion = reader.U32BE() == kAifcVersion1 && reader.Ok();
        }
        if (idIs(chunk.id, "COMM")) return haveComm = readAiffComm(file, chunk, header);
        if (idIs(chunk.id, "MARK")) return haveMark = readAiffMark(file, chunk, header);
        if (idIs(chunk.id, "SSND")) return haveSsnd = readAiffSsnd(file, chunk, header);
        return true;
      },
      [&] { return haveVersion && haveComm && haveSsnd && haveMark; });
  // Only the markers may be missing.
  if (!walked || !(haveVersion && haveComm && haveSsnd) || header.format == SF_Aifc) return -1;
  return atData(file, header);
}

long iffGetWavHead(seInterfaceFunc& services, unsigned long handle, SampleHeader& header) {
  header = SampleHeader{};
  SampleFile file(services, handle);
  uint8_t type[4];
  const long end = openForm(file, "RIFF", false, type);
  if (end < 0 || !idIs(type, "WAVE")) return -1;
  uint16_t tag = 0;
  bool haveFmt = false;
  bool haveFact = false;
  bool haveData = false;
  const bool walked = walkChunks(
      file, end, false,
      [&](const Chunk& chunk) {
        if (idIs(chunk.id, "fmt ")) return haveFmt = readWaveFmt(file, chunk, header, tag);
        if (idIs(chunk.id, "fact")) {
          uint8_t buffer[4];
          ByteReader reader = chunkData(file, chunk, buffer, sizeof(buffer));
          const uint32_t size = reader.U32LE();
          if (!reader.Ok() || size > static_cast<uint32_t>(INT32_MAX)) return false;
          header.dataSize = static_cast<long>(size);
          return haveFact = true;
        }
        if (idIs(chunk.id, "data")) {
          header.dataOffset = chunk.data;
          // Only plain PCM may go without "fact": its data chunk's size is the data size.
          if (!haveFact && tag == 1) {
            header.dataSize = chunk.size;
            haveFact = true;
          }
          haveData = true;
        }
        return true;
      },
      [&] { return haveFmt && haveFact && haveData; });
  if (!walked || !(haveFmt && haveFact && haveData)) return -1;
  const long bytesPerSample = (header.bits - 1) / 8 + 1;
  header.frames = header.dataSize / (header.channels * bytesPerSample);
  return atData(file, header);
}

long iffGetMpgHead(seInterfaceFunc& services, unsigned long handle, SampleHeader& header) {
  header = SampleHeader{};
  SampleFile file(services, handle);
  uint8_t frame[4];
  long pos = 0;
  for (;; pos += 4) {
    if (!file.ReadAt(pos, frame, sizeof(frame))) return -1;
    if (frame[0] == 0xFF && (frame[1] & 0xF0) == 0xF0) break;
  }
  static constexpr short kCodes[2][4] = {{0, 35, 34, 33}, {0, 19, 18, 17}};
  const int id = (frame[1] >> 3) & 1;
  const int layer = (frame[1] >> 1) & 3;
  const short code = kCodes[id][layer];
  if (code != SF_MpegLayer3 && code != SF_Mpeg2Layer3) return -1;
  // Layer III bit rates in kbit/s by index; index 15 is not a bit rate.
  static constexpr short kBitRates[2][16] = {
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1}};
  static constexpr long kRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};
  const int bitRateIndex = frame[2] >> 4;
  const int rateIndex = (frame[2] >> 2) & 3;
  if (kBitRates[id][bitRateIndex] < 0 || rateIndex == 3) return -1;
  header.format = code;
  header.bits = kBitRates[id][bitRateIndex];
  header.rate = kRates[id][rateIndex];
  header.channels = (frame[3] >> 6) == 3 ? 1 : 2;
  header.dataOffset = 0;
  file.SeekTo(0);
  return 0;
}

int8_t iffGetPCMType(seInterfaceFunc& services, unsigned long handle, SampleHeader& header) {
  SampleFile file(services, handle);
  uint8_t magic[4] = {};
  const bool riff = file.ReadAt(0, magic, sizeof(magic)) && idIs(magic, "RIFF");
  if (riff) {
    if (iffGetWavHead(services, handle, header) < 0) {
      header.dataOffset = -1;
      return SFT_WaveRefused;
    }
    return SFT_Wave;
  }
  if (iffGetAiffHead(services, handle, header) >= 0)
    return header.format == SF_AifcCodec ? SFT_AifcCodec : SFT_AiffPcm;
  if (iffGetMpgHead(services, handle, header) >= 0) return SFT_Mpeg;
  header = SampleHeader{};
  return SFT_None;
}

int8_t iffGetPCMType(seInterfaceFunc& services, unsigned long handle, long& dataOffset, short& format,
                     short& channels, long& dataSize, long& frames, short& bits, long& rate, long& codecBits,
                     long* marker0, long* marker1, long* marker2) {
  SampleHeader header;
  const int8_t type = iffGetPCMType(services, handle, header);
  dataOffset = header.dataOffset;
  format = header.format;
  channels = header.channels;
  dataSize = header.dataSize;
  frames = header.frames;
  bits = header.bits;
  rate = header.rate;
  codecBits = header.codecBits;
  if (marker0 != nullptr) *marker0 = header.markers[0];
  if (marker1 != nullptr) *marker1 = header.markers[1];
  if (marker2 != nullptr) *marker2 = header.markers[2];
  return type;
}

long iffReadPCMData(seInterfaceFunc& services, unsigned long handle, long offset, short format, long count,
                    void* buffer) {
  const bool bigEndianWords = format == SF_Aiff || format == SF_AifcNone;
  if (!bigEndianWords && format != SF_AifcCodec && format != SF_WavePcm) return -1;
  if (count < 0 || buffer == nullptr) return -1;
  if (services.FileSeek(handle, offset, seInterfaceFunc::SeekStart) != 0) return -1;
  const long read = static_cast<long>(services.FileRead(handle, buffer, static_cast<unsigned int>(count)));
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  if (bigEndianWords || format == SF_WavePcm) {
    // Words into the machine's order, whatever order the file keeps them in.
    for (long i = 0; i + 1 < read; i += 2) {
      ByteReader word(bytes + i, 2);
      const uint16_t value = bigEndianWords ? word.U16BE() : word.U16LE();
      std::memcpy(bytes + i, &value, 2);
    }
  }
  return read;
}
