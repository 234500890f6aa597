/*
 * Decodes DDS, TGA and chunked OTX pictures from byte streams into image objects, and writes TGA
 * and OTX back. The DDS and TGA readers validate the header, compare the claimed size with the
 * bytes left in the stream, and only then allocate and read pixels; DDS surfaces are also turned
 * upside down on the way in. OTX goes through chunk handlers that fill one image object, so its
 * header chunk has to arrive before its level chunks. The format helpers supply the size
 * arithmetic that the OTX checks depend on. The low-texture flag is merely kept here for texture
 * code to query.
 */
#include "render/image.h"

#include <algorithm>
#include <cstring>

#include "core/byteio.h"
#include "core/debug.h"
#include "core/iff.h"
#include "core/streams/bytestream.h"
#include "platform/platinterface.h"

namespace {

// Set by imageEnableLowTex and never cleared in this file, so the switch works one way.
bool lowTex = false;

// The first character lands in the lowest byte, matching a little-endian read of the file:
// 'D','X','T','1' gives 0x31545844. The casts through uint8_t keep a negative char from spreading
// sign bits over the other bytes.
constexpr uint32_t fourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

// A size of zero succeeds without touching the stream, so an empty buffer's null pointer is never
// passed on. A short read counts as failure.
bool readAll(ByteStream& stream, void* buffer, unsigned long size) {
  return size == 0 || stream.Read(buffer, size) == size;
}

// Whether the stream still holds bytes bytes: what a header claims is checked against what
// the file has before anything of that size is allocated.
bool bytesLeft(ByteStream& stream, uint64_t bytes) {
  const unsigned long pos = stream.GetPos(), length = stream.GetLen();
  // The position is tested first because the subtraction is unsigned: a position past the end
  // would wrap round to a huge remainder.
  return pos <= length && bytes <= uint64_t(length - pos);
}

// The number of levels from width × height down to 1 × 1.
uint32_t fullChain(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  // The longer side decides, since the shorter one stays at 1 once it gets there: 256 × 64 gives 9
  // levels, 256 down to 1.
  for (uint32_t side = std::max(width, height); side > 1; side >>= 1) ++levels;
  return levels;
}

// Turns one 4 × 4 block upside down without decompressing it. The colour part is 8 bytes, two end
// colours and then one index byte per pixel row, so exchanging bytes 4 with 7 and 5 with 6
// reverses the rows. In cdxt3 and cdxt5 the alpha part takes the first 8 bytes and the colour part
// follows it.
void flipBlock(unsigned char* block, TextureFormat format) {
  unsigned char* colour = format == cdxt1 ? block : block + 8;
  std::swap(colour[4], colour[7]);
  std::swap(colour[5], colour[6]);
  if (format == cdxt3) {
    // Explicit alpha has 4 bits per pixel, so each row is a pair of bytes: bytes 0-1 change places
    // with 6-7, and 2-3 with 4-5.
    for (int row = 0; row < 2; ++row) {
      std::swap(block[2 * row], block[2 * (3 - row)]);
      std::swap(block[2 * row + 1], block[2 * (3 - row) + 1]);
    }
  } else if (format == cdxt5) {
    // Interpolated alpha keeps its two end values in bytes 0 and 1, which stay put. The other six
    // bytes are 48 bits of 3-bit indices, 12 bits per row, so rows straddle byte borders and have
    // to be moved as bit groups: row 0 goes from bit 0 to bit 36, row 1 from bit 12 to bit 24.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t{block[2 + i]} << (8 * i);
    uint64_t flipped = 0;
    for (int row = 0; row < 4; ++row) flipped |= ((bits >> (12 * row)) & 0xFFF) << (12 * (3 - row));
    for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<unsigned char>(flipped >> (8 * i));
  }
}

// Tags are four characters; the fifth element only holds the literal's terminator and is not
// compared.
const struct {
  TextureFormat format;
  char tag[5];
} kTags[] = {{rgba32, "8888"}, {rgba16, "4444"}, {rgb24, "8880"},     {rgb16, "5650"},
             {cdxt1, "DXT1"},  {cdxt3, "DXT3"},  {cdxt5, "DXT5"},     {luminance, "LUM8"},
             {alpha, "ALPH"},  {luminanceAlpha, "LUMA"}};

}  // namespace

bool imageBitsToFormat(const int tag[4], TextureFormat& format) {
  for (const auto& entry : kTags) {
    bool same = true;
    for (int i = 0; i < 4; ++i) same = same && tag[i] == entry.tag[i];
    if (same) {
      format = entry.format;
      return true;
    }
  }
  return false;
}

// The doubling keeps cdxt1, at half a byte per pixel, a whole number. Callers multiply by the
// pixel count first and halve last. The result 0 doubles as the test for an unknown format, which
// matters where the format was cast from a number in a file.
unsigned int doubleBytesPerPixel(TextureFormat format) {
  switch (format) {
    case rgba32: return 8;
    case rgba16:
    case rgb16:
    case luminanceAlpha: return 4;
    case rgb24: return 6;
    case cdxt1: return 1;
    case cdxt3:
    case cdxt5:
    case luminance:
    case alpha: return 2;
    default: return 0;
  }
}

uint64_t imageLevelBytes(TextureFormat format, int width, int height) {
  uint64_t w = static_cast<uint64_t>(std::max(width, 1)), h = static_cast<uint64_t>(std::max(height, 1));
  if (format == cdxt1 || format == cdxt3 || format == cdxt5) {
    // A compressed level never takes less than one 4 × 4 block: a 1 × 1 cdxt1 level counts as 16
    // pixels, 16 * 1 / 2 = 8 bytes.
    w = std::max<uint64_t>(w, 4);
    h = std::max<uint64_t>(h, 4);
  }
  // The arithmetic is 64-bit, so large sides cannot overflow it. A 64 × 64 cdxt1 level gives 4096
  // * 1 / 2 = 2048 bytes.
  return w * h * doubleBytesPerPixel(format) / 2;
}

void flipRawSurface(unsigned char* data, int width, int height, TextureFormat format) {
  if (format != rgba32 || data == nullptr) return;
  const size_t stride = size_t(width) * 4;
  // Stopping at half the height swaps each pair of rows once; going further would undo the flip.
  // With an odd height the middle row stays where it is.
  for (int r = 0; r < height / 2; ++r)
    std::swap_ranges(data + r * stride, data + (r + 1) * stride, data + (height - 1 - r) * stride);
  for (size_t i = 0, n = size_t(width) * height; i < n; ++i) std::swap(data[4 * i], data[4 * i + 2]);
}

// Two steps make the full flip: whole rows of blocks trade places, then each block is reversed
// inside. In a surface 16 pixels high, pixel row 1 moves from block row 0 to block row 3 and from
// inner row 1 to inner row 2, ending at row 14.
void flipCompressedSurface(unsigned char* data, int width, int height, TextureFormat format) {
  if ((format != cdxt1 && format != cdxt3 && format != cdxt5) || data == nullptr) return;
  const size_t blockBytes = format == cdxt1 ? 8 : 16;
  const int across = std::max(1, width / 4), rows = std::max(1, height / 4);
  const size_t rowBytes = blockBytes * across;
  for (int r = 0; r < rows / 2; ++r)
    std::swap_ranges(data + r * rowBytes, data + (r + 1) * rowBytes, data + (rows - 1 - r) * rowBytes);
  for (int b = 0, n = across * rows; b < n; ++b) flipBlock(data + b * blockBytes, format);
}

// Consumes 128 bytes, the four-byte magic and the 124-byte description, and leaves the stream at
// the first pixel byte. The outputs may already be partly written when it returns false, so
// callers must not use them then.
bool imageValidateDDSHeader(ByteStream& stream, _DDSURFACEDESC2& d, bool& hasMips, TextureFormat& format) {
  unsigned char bytes[128];
  if (!readAll(stream, bytes, sizeof bytes)) return false;
  if (std::memcmp(bytes, "DDS ", 4) != 0) return false;
  ByteReader in(bytes + 4, 124);
  // 31 fields of 4 bytes make up the 124 bytes. Reading each as little-endian makes the result
  // independent of the machine, and the copy relies on _DDSURFACEDESC2 being exactly 31 uint32_t
  // in file order.
  uint32_t fields[31];
  for (uint32_t& field : fields) field = in.U32LE();
  std::memcpy(&d, fields, sizeof d);
  if (d.size != 124 || d.pfSize != 32) return false;
  if (!(d.flags & (0x1 | 0x2 | 0x4 | 0x1000))) return false;
  if (!(d.flags & (0x8 | 0x80000))) return false;
  // The texture capability is required; cube maps (0x200) and volume textures (0x200000) are
  // refused, as the reader handles a single 2D chain.
  if (!(d.caps & 0x1000) || (d.caps2 & (0x200 | 0x200000))) return false;
  // Sizes are checked before anything is allocated: the file is outside input.
  if (d.width < 1 || d.height < 1 || d.width > uint32_t(kImageMaxSide) || d.height > uint32_t(kImageMaxSide))
    return false;
  hasMips = (d.caps & 0x400000) != 0;
  // Bounding the count by the full chain also bounds the level vector that imageReadDDS sizes from
  // it: a 256 × 256 file may claim at most 9.
  if (hasMips && (!(d.caps & 0x8) || d.mipMapCount < 1 || d.mipMapCount > fullChain(d.width, d.height)))
    return false;
  if (d.pfFlags & 0x4) {
    if (d.pfFourCC == fourCC('D', 'X', 'T', '1'))
      format = cdxt1;
    else if (d.pfFourCC == fourCC('D', 'X', 'T', '3'))
      format = cdxt3;
    else if (d.pfFourCC == fourCC('D', 'X', 'T', '5'))
      format = cdxt5;
    else
      return false;
    // Compressed data must come with the linear-size flag, and the uncompressed 16 and 24 bit
    // cases below with the pitch flag.
    if (!(d.flags & 0x80000)) return false;
  } else if (d.pfFlags & 0x40) {
    switch (d.pfRGBBitCount) {
      case 16:
        // The alpha flag selects between 4-4-4-4 and 5-6-5, and the masks must then match exactly,
        // because channels are not rearranged to suit other layouts.
        if (d.pfFlags & 0x1) {
          format = rgba16;
          if (d.pfABitMask != 0xF000 || d.pfRBitMask != 0x0F00 || d.pfGBitMask != 0x00F0 || d.pfBBitMask != 0x000F)
            return false;
        } else {
          format = rgb16;
          if (d.pfABitMask != 0 || d.pfRBitMask != 0xF800 || d.pfGBitMask != 0x07E0 || d.pfBBitMask != 0x001F)
            return false;
        }
        if (!(d.flags & 0x8)) return false;
        break;
      case 24:
        format = rgb24;
        if (!(d.flags & 0x8)) return false;
        break;
      case 32:
        format = rgba32;
        if (!(d.pfFlags & 0x1)) return false;
        // A 32-bit file may carry a linear size instead of a pitch, provided it equals the whole
        // top level: 256 × 256 needs 262144. The comparison is done in 64 bits.
        if (!((d.flags & 0x8) || ((d.flags & 0x80000) && uint64_t{d.pitchOrLinearSize} == uint64_t{d.width} * d.height * 4)))
          return false;
        if (d.pfABitMask != 0xFF000000u || d.pfRBitMask != 0x00FF0000u || d.pfGBitMask != 0x0000FF00u ||
            d.pfBBitMask != 0x000000FFu)
          return false;
        break;
      default: return false;
    }
  } else {
    return false;
  }
  if (!hasMips && d.mipMapCount != 0) return false;
  return true;
}

bool imageGetDDSSize(ByteStream& stream, int& width, int& height) {
  _DDSURFACEDESC2 d;
  bool hasMips;
  TextureFormat format;
  if (!imageValidateDDSHeader(stream, d, hasMips, format)) return false;
  width = static_cast<int>(d.width);
  height = static_cast<int>(d.height);
  return true;
}

std::unique_ptr<ImageDDS> imageReadDDS(ByteStream& stream) {
  _DDSURFACEDESC2 d;
  bool hasMips;
  TextureFormat format;
  if (!imageValidateDDSHeader(stream, d, hasMips, format)) return nullptr;
  const int width = static_cast<int>(d.width), height = static_cast<int>(d.height);
  const int count = (d.caps & 0x400000) && (d.caps & 0x8) ? static_cast<int>(d.mipMapCount) : 1;
  auto image = std::make_unique<ImageDDS>(width, height, format);
  image->levels.resize(static_cast<size_t>(count));
  // Only these formats keep pixel data; the others pass the header and stay empty.
  if (format != rgba32 && format != cdxt1 && format != cdxt3 && format != cdxt5) return image;
  // Block formats count whole blocks, at least one each way: a 2 × 2 cdxt1 level takes 8 bytes, a
  // 16 × 16 cdxt5 level 4 * 4 * 16 = 256.
  auto levelBytes = [&](int level) {
    const int w = std::max(1, width >> level), h = std::max(1, height >> level);
    if (format == rgba32) return uint64_t(w) * h * 4;
    return uint64_t(std::max(1, w / 4)) * std::max(1, h / 4) * (format == cdxt1 ? 8 : 16);
  };
  // The whole chain must be in the file before any level is allocated.
  uint64_t total = 0;
  for (int level = 0; level < count; ++level) total += levelBytes(level);
  if (!bytesLeft(stream, total)) return nullptr;
  for (int level = 0; level < count; ++level) {
    const int w = std::max(1, width >> level), h = std::max(1, height >> level);
    const uint64_t bytes = levelBytes(level);
    // The cap is inclusive: an rgba32 level of 8192 × 8192 is 268435456 bytes, exactly
    // kImageMaxLevelBytes.
    if (bytes > kImageMaxLevelBytes) return nullptr;
    std::vector<unsigned char>& data = image->levels[level];
    data.resize(bytes);
    if (!readAll(stream, data.data(), static_cast<unsigned long>(bytes))) return nullptr;
    if (format == rgba32)
      flipRawSurface(data.data(), w, h, format);
    else
      flipCompressedSurface(data.data(), w, h, format);
  }
  return image;
}

// Fields are read one by one because the file packs them without padding, which the struct's own
// layout need not match. When fewer than 18 bytes arrive, the header keeps the values it had.
bool readTargaHeader(ByteStream& stream, TGAFileHeader& h) {
  unsigned char bytes[18];
  if (!readAll(stream, bytes, sizeof bytes)) return false;
  ByteReader in(bytes, sizeof bytes);
  h.idLength = in.U8();
  h.colourMapType = in.U8();
  h.imageType = in.U8();
  h.colourMapStart = in.U16LE();
  h.colourMapLength = in.U16LE();
  h.colourMapEntrySize = in.U8();
  h.xOrigin = in.U16LE();
  h.yOrigin = in.U16LE();
  h.width = in.U16LE();
  h.height = in.U16LE();
  h.pixelDepth = in.U8();
  h.descriptor = in.U8();
  return in.Ok();
}

bool imageGetTargaInfo(ByteStream& stream, int& width, int& height, bool& readable) {
  TGAFileHeader h;
  readTargaHeader(stream, h);
  width = h.width;
  height = h.height;
  readable = (h.pixelDepth == 24 || h.pixelDepth == 32) && !(h.imageType & 0x8);
  return true;
}

std::unique_ptr<ImageTGA> imageReadTarga(ByteStream& stream) {
  // Offsets count from here and not from the start of the stream, so a picture embedded in a
  // larger stream can be read too.
  const unsigned long start = stream.GetPos();
  TGAFileHeader h;
  if (!readTargaHeader(stream, h)) return nullptr;
  if (h.pixelDepth != 24 && h.pixelDepth != 32) return nullptr;
  // Only uncompressed true colour is read: run-length and colour-mapped pictures would be
  // misread as raw pixels.
  if (h.colourMapType != 0 || (h.imageType & 0x8) || h.imageType != 2) return nullptr;
  if (h.width == 0 || h.height == 0 || h.width > kImageMaxSide || h.height > kImageMaxSide) return nullptr;
  // The identification field has a variable length given in the header; the pixels begin right
  // after it.
  if (!stream.SetPos(start + 18 + h.idLength)) return nullptr;
  const size_t bytesPerPixel = h.pixelDepth / 8;
  const size_t count = size_t(h.width) * h.height;
  if (!bytesLeft(stream, uint64_t(count) * bytesPerPixel)) return nullptr;
  std::vector<unsigned char> raw(count * bytesPerPixel);
  if (!readAll(stream, raw.data(), static_cast<unsigned long>(raw.size()))) return nullptr;
  auto image = std::make_unique<ImageTGA>(h.width, h.height);
  // TGA stores blue first, so the outer channels are exchanged. Pixels of 24 bits have no alpha
  // and become opaque with 255.
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* p = raw.data() + i * bytesPerPixel;
    unsigned char* q = image->pixels.data() + i * 4;
    q[0] = p[2];
    q[1] = p[1];
    q[2] = p[0];
    q[3] = bytesPerPixel == 4 ? p[3] : 255;
  }
  return image;
}

// The order and widths must mirror readTargaHeader. Type 2 is uncompressed true colour, and the
// zeros mean no identification field, no colour map and an origin of 0, 0.
void writeTargaHeader(ByteWriter& out, uint16_t width, uint16_t height) {
  out.U8(0);
  out.U8(0);
  out.U8(2);
  out.U16LE(0);
  out.U16LE(0);
  out.U8(0);
  out.U16LE(0);
  out.U16LE(0);
  out.U16LE(width);
  out.U16LE(height);
  out.U8(32);
  out.U8(0);
}

// Sides must fit the header's 16-bit fields. The file is assembled in memory and sent with one
// write, so a single length comparison tells whether all of it went out.
bool imageWriteTarga(ByteStream& stream, int width, int height, const unsigned char* pixels) {
  if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF || (pixels == nullptr && width * height > 0))
    return false;
  ByteWriter out;
  writeTargaHeader(out, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
  // A pixel of red 10, green 20, blue 30, alpha 255 is stored as 30, 20, 10, 0.
  for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
    const unsigned char* p = pixels + 4 * i;
    out.U8(p[2]);
    out.U8(p[1]);
    out.U8(p[0]);
    out.U8(static_cast<uint8_t>(255 - p[3]));
  }
  const std::vector<uint8_t>& bytes = out.Buffer();
  return stream.Write(bytes.data(), static_cast<unsigned long>(bytes.size())) == bytes.size();
}

namespace {

bool readInts(IFFChunk* chunk, int32_t* values, unsigned count) {
  return chunk->read(values, count, sizeof(int32_t));
}

// Reads one level: its index, two values that are not used, a byte count, then the data. It needs
// the size and format from handleHEAD; before that the image has no levels and every index is
// skipped.
int handleMLVL(IFF* iff, IFFChunk* chunk, void* context, void*) {
  auto* image = static_cast<ImageOTX*>(context);
  int32_t head[4];
  if (!readInts(chunk, head, 4)) return IFF_PARSE_ERROR;
  const int32_t index = head[0], bytes = head[3];
  if (index < 0 || index >= image->numMipLevels()) return 0;  // not one of the file's levels
  // The byte count must be what the level's format and size need, or the level is refused.
  const uint64_t expected =
      imageLevelBytes(image->format, std::max(1, image->width >> index), std::max(1, image->height >> index));
  if (bytes < 0 || uint64_t(bytes) != expected || expected > kImageMaxLevelBytes) return IFF_PARSE_ERROR;
  // The chunk lies inside the file, so what it has left bounds what the level may cost.
  if (bytes > iff->chunkRemain()) return IFF_PARSE_ERROR;
  std::vector<unsigned char> data(static_cast<size_t>(bytes));
  if (!chunk->read(data.data(), static_cast<unsigned>(bytes), 1)) return IFF_PARSE_ERROR;
  // If an index occurs twice, the later chunk replaces the earlier data.
  image->levels[index] = std::move(data);
  return 0;
}

// Takes width, height, format and level count, and stores nothing until all four pass. Level sizes
// are computed from these values later, so the limits here protect handleMLVL as well.
int handleHEAD(IFF*, IFFChunk* chunk, void* context, void*) {
  auto* image = static_cast<ImageOTX*>(context);
  int32_t head[4];
  if (!readInts(chunk, head, 4)) return IFF_PARSE_ERROR;
  const auto format = static_cast<TextureFormat>(head[2]);
  if (head[0] < 1 || head[1] < 1 || head[0] > kImageMaxSide || head[1] > kImageMaxSide ||
      doubleBytesPerPixel(format) == 0 || head[3] < 0 ||
      uint32_t(head[3]) > fullChain(uint32_t(head[0]), uint32_t(head[1])))
    return IFF_PARSE_ERROR;
  image->width = head[0];
  image->height = head[1];
  image->format = format;
  // Clearing first means that a repeated header drops levels read under the earlier size or
  // format.
  image->levels.clear();
  image->levels.resize(static_cast<size_t>(head[3]));
  return 0;
}

// The level handler is added only on entering this chunk, and the nested parse then walks the
// chunks inside it. A failure in a level is passed up so that the outer parse fails too.
int handleMIPS(IFF* iff, IFFChunk*, void* context, void*) {
  iff->addHandler(IFFId("MLVL"), IFF_FORM, handleMLVL, context, nullptr, 0);
  return iff->parse() == IFF_PARSE_ERROR ? IFF_PARSE_ERROR : 0;
}

// Uses the two user pointers as separate outputs for the first two header values, so a size query
// needs no image object.
int handleSize(IFF*, IFFChunk* chunk, void* width, void* height) {
  int32_t size[2];
  if (!readInts(chunk, size, 2)) return IFF_PARSE_ERROR;
  *static_cast<int*>(width) = size[0];
  *static_cast<int*>(height) = size[1];
  return 0;
}

}  // namespace

bool ImageOTX::load(ByteStream& stream) {
  IFF iff;
  iff.attach(&stream);
  iff.addHandler(IFFId("HEAD"), IFF_FORM, handleHEAD, this, nullptr, 0);
  iff.addHandler(IFFId("MIPS"), IFF_FORM, handleMIPS, this, nullptr, 0);
  const bool parsed = iff.parse() != IFF_PARSE_ERROR && !iff.hasFailed();
  // A file that does not parse keeps no levels: the texture code treats that as a failed load.
  if (!parsed) levels.clear();
  return parsed;
}

std::unique_ptr<ImageOTX> imageReadOTX(ByteStream& stream) {
  auto image = std::make_unique<ImageOTX>();
  image->load(stream);
  return image;
}

bool imageGetOTXSize(ByteStream& stream, int& width, int& height) {
  IFF iff;
  iff.attach(&stream);
  // Locals receive the values so that the caller's variables stay untouched when the parse fails.
  int w = 0, h = 0;
  iff.addHandler(IFFId("HEAD"), IFF_FORM, handleSize, &w, &h, 0);
  if (iff.parse() == IFF_PARSE_ERROR || iff.hasFailed()) return false;
  width = w;
  height = h;
  return true;
}

// Writes the layout that handleHEAD and handleMLVL read back, so the field orders must change
// together. Each step runs only while ok holds, and the first failure ends the loop and skips the
// closing pop.
bool imageWriteOTX(ByteStream& stream, const ImageLevels& image) {
  IFF iff;
  iff.attach(&stream);
  bool ok = iff.push(IFF_FORM, IFFId("HEAD"));
  const int32_t head[4] = {image.width, image.height, static_cast<int32_t>(image.format), image.numMipLevels()};
  ok = ok && iff.write(head, 4, sizeof(int32_t), false) && iff.pop();
  ok = ok && iff.push(IFF_FORM, IFFId("MIPS"));
  for (int level = 0; ok && level < image.numMipLevels(); ++level) {
    const std::vector<unsigned char>& data = image.levels[level];
    // The two middle fields are placeholders that the reader ignores. The byte count in the last
    // one is what it checks against format and size.
    const int32_t fields[4] = {level, 0, 0, static_cast<int32_t>(data.size())};
    ok = iff.push(IFF_FORM, IFFId("MLVL")) && iff.write(fields, 4, sizeof(int32_t), false) &&
         (data.empty() || iff.write(data.data(), static_cast<unsigned>(data.size()), 1, false)) && iff.pop();
  }
  return ok && iff.pop();
}

void imageDestroy(Image* image) { delete image; }
void imageEnableLowTex() { lowTex = true; }
bool isImageLowTexEnabled() { return lowTex; }

namespace {

std::unique_ptr<ImageTGA> readTargaEntry(ByteStream& s) { return imageReadTarga(s); }
std::unique_ptr<ImageDDS> readDDSEntry(ByteStream& s) { return imageReadDDS(s); }

// Initialised by position, so the entries must follow the member order of ImageInterface.
ImageInterface imageInterface = {readTargaEntry, imageWriteTarga, readDDSEntry, imageDestroy, imageEnableLowTex};

}  // namespace

// The registry is handed the address of a static object, so the entry needs no freeing. Without a
// registry both this and imageShutdown do nothing and still return true.
bool imageStartup() {
  if (NamedInterface* registry = NamedInterface::i()) registry->interfaceRegister("image", &imageInterface);
  return true;
}

bool imageShutdown() {
  if (NamedInterface* registry = NamedInterface::i()) registry->interfaceUnregister("image");
  return true;
}
