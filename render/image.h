#pragma once
// The image module: readers of DDS, TGA and the program's own OTX files, the TGA writer, the
// low-texture switch and the named interface "image" that publishes them.
//
// Image files come from the data tree and mods. A reader refuses what it cannot read whole —
// a header it rejects, sizes past its caps, a level shorter than its size — with null (or an
// OTX image without levels), never a crash or an unbounded allocation. Pixels are bytes in
// the order red, green, blue, alpha. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "render/rgltypes.h"

class ByteStream;
class ByteWriter;

/// Largest side a reader accepts, and largest level it allocates.
inline constexpr int kImageMaxSide = 8192;
inline constexpr uint64_t kImageMaxLevelBytes = 256ull << 20;

class Image {
 public:
  Image(int width, int height) : width(width), height(height) {}
  virtual ~Image() = default;
  /// 0 TGA, 1 DDS, 2 OTX.
  virtual int type() const = 0;
  int width;
  int height;
};

/// A TGA picture: width × height pixels of red, green, blue, alpha, rows in file order.
class ImageTGA : public Image {
 public:
  ImageTGA(int width, int height) : Image(width, height), pixels(size_t(width) * height * 4) {}
  int type() const override { return 0; }
  std::vector<unsigned char> pixels;
};

/// A picture with mip levels (level 0 the largest); a level may hold no data.
class ImageLevels : public Image {
 public:
  ImageLevels(int width, int height, TextureFormat format) : Image(width, height), format(format) {}
  int numMipLevels() const { return static_cast<int>(levels.size()); }
  /// The level's bytes, or null (a level outside the image gives null).
  const unsigned char* data(int level) const {
    return level >= 0 && level < numMipLevels() && !levels[level].empty() ? levels[level].data() : nullptr;
  }
  TextureFormat format;
  std::vector<std::vector<unsigned char>> levels;
};

class ImageDDS : public ImageLevels {
 public:
  using ImageLevels::ImageLevels;
  int type() const override { return 1; }
};

class ImageOTX : public ImageLevels {
 public:
  ImageOTX() : ImageLevels(0, 0, rgba32) {}
  int type() const override { return 2; }
  /// Reads the chunks of stream; true when the parse succeeds.
  bool load(ByteStream& stream);
};

/// The DDS surface description, its 31 fields in file order.
struct _DDSURFACEDESC2 {
  uint32_t size, flags, height, width, pitchOrLinearSize, depth, mipMapCount;
  uint32_t reserved1[11];
  uint32_t pfSize, pfFlags, pfFourCC, pfRGBBitCount, pfRBitMask, pfGBitMask, pfBBitMask, pfABitMask;
  uint32_t caps, caps2, caps3, caps4, reserved2;
};

/// The 18-byte TGA header.
struct TGAFileHeader {
  uint8_t idLength = 0, colourMapType = 0, imageType = 0;
  uint16_t colourMapStart = 0, colourMapLength = 0;
  uint8_t colourMapEntrySize = 0;
  uint16_t xOrigin = 0, yOrigin = 0, width = 0, height = 0;
  uint8_t pixelDepth = 0, descriptor = 0;
};

/// Reads and checks the DDS header; false when a rule rejects it.
bool imageValidateDDSHeader(ByteStream& stream, _DDSURFACEDESC2& desc, bool& hasMips, TextureFormat& format);
/// A DDS image, or null when the header is rejected or a level is cut short.
std::unique_ptr<ImageDDS> imageReadDDS(ByteStream& stream);
/// Validates the header and gives its size.
bool imageGetDDSSize(ByteStream& stream, int& width, int& height);
/// Reverses the rows of an rgba32 surface and turns its pixels from BGRA into RGBA.
void flipRawSurface(unsigned char* data, int width, int height, TextureFormat format);
/// Reverses the block rows of a DXT surface and the pixel rows inside every block.
void flipCompressedSurface(unsigned char* data, int width, int height, TextureFormat format);

/// Reads the 18 header bytes; false when fewer arrive.
bool readTargaHeader(ByteStream& stream, TGAFileHeader& header);
/// A TGA picture of 24 or 32 bits, uncompressed true colour; null otherwise.
std::unique_ptr<ImageTGA> imageReadTarga(ByteStream& stream);
/// Size and whether the picture can be read; true when the header was read.
bool imageGetTargaInfo(ByteStream& stream, int& width, int& height, bool& readable);
/// Writes the 18 header bytes of an uncompressed 32-bit true-colour TGA of width × height,
/// bottom row first.
void writeTargaHeader(ByteWriter& out, uint16_t width, uint16_t height);
/// Writes a 32-bit TGA of width × height pixels given as red, green, blue, alpha bytes (alpha
/// stored inverted, as the format's users expect); false when a write fails.
bool imageWriteTarga(ByteStream& stream, int width, int height, const unsigned char* pixels);

/// An OTX image, never null (without levels when the file does not parse).
std::unique_ptr<ImageOTX> imageReadOTX(ByteStream& stream);
/// Writes image as an OTX file (its levels as they are); false when a write fails.
bool imageWriteOTX(ByteStream& stream, const ImageLevels& image);
/// The OTX picture's size; true when its header parses.
bool imageGetOTXSize(ByteStream& stream, int& width, int& height);

/// Destroys an image; null is ignored.
void imageDestroy(Image* image);
/// Makes the texture loaders leave out the largest level of textures with smaller ones.
void imageEnableLowTex();
bool isImageLowTexEnabled();

/// The four-character tag of an OTX format; the format of a tag (false for an unknown one,
/// the format unchanged).
bool imageBitsToFormat(const int tag[4], TextureFormat& format);
/// Twice the bytes per pixel of a format; 0 for a format outside rgba32 to luminanceAlpha.
unsigned int doubleBytesPerPixel(TextureFormat format);
/// The bytes a level of width × height takes in format (compressed levels in whole blocks);
/// 0 for an unknown format.
uint64_t imageLevelBytes(TextureFormat format, int width, int height);

/// The named interface "image": its readers and writer, in this order.
struct ImageInterface {
  std::unique_ptr<ImageTGA> (*readTarga)(ByteStream&);
  bool (*writeTarga)(ByteStream&, int, int, const unsigned char*);
  std::unique_ptr<ImageDDS> (*readDDS)(ByteStream&);
  void (*destroy)(Image*);
  void (*enableLowTex)();
};

/// Registers and unregisters "image" with the named-interface registry; always true.
bool imageStartup();
bool imageShutdown();
