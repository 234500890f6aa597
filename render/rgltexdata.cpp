/*
 * Uploads texture images to the unit that is active in rglState, so the unit and its texture have
 * to be selected first. rglSetTextureData lets describe pick the storage from the texture format
 * and the quality level, then sends the data as it is or converts it for a card without the needed
 * support: DXT blocks are decoded to RGBA bytes, and packed 4-4-4-4 texels are spread out in
 * tempTexData. That buffer is shared, so one upload overwrites the last. The sub-image and copy
 * functions skip the quality level and go straight to OpenGL.
 */
#include "render/rgltexdata.h"

#include <algorithm>
#include <vector>

#include "render/gldispatch.h"
#include "render/rglcaps.h"
#include "render/rglerror.h"
#include "render/rglstate.h"
#include "render/rndtable.h"

namespace {

std::vector<unsigned char> tempTexData;

// The quality thresholds are compared in double precision, so 0.3f (just above 0.3) is level
// 1 and 0.7f (just below 0.7) is level 1 as well.
int qualityLevel() {
  const double q = rglState.textureQuality;
  return q < 0.3 ? 0 : q < 0.7 ? 1 : 2;
}

struct Upload {
  unsigned int bits = 0;
  GLint internal = 0;
  GLenum format = 0;
  GLenum type = GL_UNSIGNED_BYTE;
  bool compressed = false;
};

// level indexes three-entry tables, so it must be 0 to 2, which qualityLevel guarantees. Formats
// without an entry, such as the depth ones, return false and leave u unchanged.
bool describe(TextureFormat format, int level, Upload& u) {
  const bool dxtc = rglCan[eCanDxtcTexture];
  switch (format) {
    case rgba32: {
      static const unsigned int bits[] = {8, 16, 32};
      static const GLint internal[] = {GL_RGBA2, GL_RGBA4, GL_RGBA8};
      u = {bits[level], internal[level], GL_RGBA, GL_UNSIGNED_BYTE, false};
      return true;
    }
    case rgba16: {
      static const unsigned int bits[] = {8, 16, 16};
      static const GLint internal[] = {GL_RGBA2, GL_RGBA4, GL_RGBA4};
      u = {bits[level], internal[level], GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, false};
      return true;
    }
    case rgb24: {
      static const unsigned int bits[] = {8, 16, 24};
      static const GLint internal[] = {GL_R3_G3_B2, GL_RGB5, GL_RGB8};
      u = {bits[level], internal[level], GL_RGB, GL_UNSIGNED_BYTE, false};
      return true;
    }
    case cdxt1:
      // Transfer format and type stay 0 because glCompressedTexImage2D takes neither. Without DXTC
      // support 16 bits are reported instead of 4, since rglSetTextureData then uploads decoded
      // texels.
      u = {dxtc ? 4u : 16u, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
      return true;
    case cdxt3:
      u = {dxtc ? 8u : 16u, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
      return true;
    case cdxt5:
      u = {dxtc ? 8u : 16u, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
      return true;
    case luminance: {
      static const unsigned int bits[] = {4, 8, 8};
      static const GLint internal[] = {GL_LUMINANCE4, GL_LUMINANCE8, GL_LUMINANCE8};
      u = {bits[level], internal[level], GL_LUMINANCE, GL_UNSIGNED_BYTE, false};
      return true;
    }
    case alpha: {
      static const unsigned int bits[] = {4, 8, 8};
      static const GLint internal[] = {GL_ALPHA4, GL_ALPHA8, GL_ALPHA8};
      u = {bits[level], internal[level], GL_ALPHA, GL_UNSIGNED_BYTE, false};
      return true;
    }
    case luminanceAlpha: {
      static const unsigned int bits[] = {8, 8, 16};
      static const GLint internal[] = {GL_LUMINANCE4_ALPHA4, GL_LUMINANCE4_ALPHA4, GL_LUMINANCE8_ALPHA8};
      u = {bits[level], internal[level], GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, false};
      return true;
    }
    default: return false;
  }
}

unsigned int read16(const unsigned char* p) { return p[0] | (p[1] << 8); }

void upload(int level, int width, int height, int depth, const Upload& u, const void* data) {
  const glTextureUnitState& unit = rglState.unit[rglState.activeTextureUnit % 4];
  const GLenum target = unit.glSpecificTextureTarget;
  if (u.compressed) {
    // DXT3 and DXT5 take 16 bytes per 4 by 4 block, one byte per texel, and DXT1 half of that. A
    // side below four still fills a block: 64 by 32 in DXT1 gives 1024 bytes, 2 by 2 in DXT5 gives
    // 16.
    GLsizei size = std::max(width, 4) * std::max(height, 4);
    if (u.internal == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT) size /= 2;
    ogl::CompressedTexImage2D(target, level, static_cast<GLenum>(u.internal), width, height, 0, size, data);
  } else if (target == GL_TEXTURE_1D) {
    ogl::TexImage1D(target, level, u.internal, width, 0, u.format, u.type, data);
  } else if (target == GL_TEXTURE_3D) {
    ogl::TexImage3D(target, level, u.internal, width, height, depth, 0, u.format, u.type, data);
  } else {
    ogl::TexImage2D(target, level, u.internal, width, height, 0, u.format, u.type, data);
  }
}

}  // namespace

void rglStartupTextureData() { tempTexData.assign(64 * 64 * 4, 0); }

// Decodes one 8-byte colour block into sixteen RGBA texels. The order of the two end colours
// selects the mode: c0 above c1 gives two blends between them, otherwise one average and a
// transparent black entry.
void getDXT1Block(const unsigned char* block, unsigned char out[16][4]) {
  const unsigned int c0 = read16(block), c1 = read16(block + 2);
  unsigned char colours[4][4];
  // Takes a 5-6-5 colour apart and shifts the channels to the top of their bytes, leaving the low
  // bits zero: 0xF800 becomes 248, 0, 0.
  auto widen = [](unsigned int c, unsigned char* rgba) {
    rgba[0] = static_cast<unsigned char>(((c >> 11) & 0x1F) << 3);
    rgba[1] = static_cast<unsigned char>(((c >> 5) & 0x3F) << 2);
    rgba[2] = static_cast<unsigned char>((c & 0x1F) << 3);
    rgba[3] = 255;
  };
  widen(c0, colours[0]);
  widen(c1, colours[1]);
  for (int ch = 0; ch < 3; ++ch) {
    const int a = colours[0][ch], b = colours[1][ch];
    if (c1 < c0) {
      // The division comes before the scaling: ends of 248 and 0 give 164 and 82, through 248 / 3
      // = 82.
      colours[2][ch] = static_cast<unsigned char>(2 * (a / 3) + b / 3);
      colours[3][ch] = static_cast<unsigned char>(a / 3 + 2 * (b / 3));
    } else {
      colours[2][ch] = static_cast<unsigned char>((a + b) / 2);
      colours[3][ch] = 0;
    }
  }
  colours[2][3] = 255;
  colours[3][3] = c1 < c0 ? 255 : 0;
  // The last byte is made unsigned first, because a value of 128 or more shifted by 24 does not
  // fit a signed int.
  const uint32_t indices = block[4] | (block[5] << 8) | (block[6] << 16) | (uint32_t{block[7]} << 24);
  for (int t = 0; t < 16; ++t) {
    const unsigned int index = (indices >> (2 * t)) & 3;
    std::copy(colours[index], colours[index] + 4, out[t]);
  }
}

void getDXT5AlphaBlock(const unsigned char* block, unsigned char out[16]) {
  int alphas[8];
  alphas[0] = block[0];
  alphas[1] = block[1];
  if (alphas[1] < alphas[0]) {
    // The weights add up to 7 and the added 3 rounds to nearest: ends 255 and 0 give 219 for i =
    // 2, from 1533 / 7, and 36 for i = 7.
    for (int i = 2; i < 8; ++i) alphas[i] = ((8 - i) * alphas[0] + (i - 1) * alphas[1] + 3) / 7;
  } else {
    // Equal or rising ends get four blends, which leaves two entries for exact 0 and 255. Ends 0
    // and 100 give 20, 40, 60 and 80.
    for (int i = 2; i < 6; ++i) alphas[i] = ((6 - i) * alphas[0] + (i - 1) * alphas[1] + 2) / 5;
    alphas[6] = 0;
    alphas[7] = 255;
  }
  // Sixteen 3-bit indices packed little-endian, texel (0, 0) in the lowest bits, as every
  // S3TC file and card lays them out.
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= uint64_t{block[2 + i]} << (8 * i);
  for (int t = 0; t < 16; ++t) out[t] = static_cast<unsigned char>(alphas[(bits >> (3 * t)) & 7]);
}

// Returns a new RGBA buffer owned by the caller, or null for null data or a format that is not
// DXT. The buffer can exceed the image: 8 by 2 is decoded as two blocks, 8 by 4 texels in 128
// bytes.
std::unique_ptr<unsigned char[]> convertDXTtoNewRaw(TextureFormat format, unsigned int width,
                                                    unsigned int height, const unsigned char* data) {
  if (format != cdxt1 && format != cdxt3 && format != cdxt5) return nullptr;
  if (data == nullptr) return nullptr;
  // Whole blocks are written, into a buffer rounded up to them; narrower or lower levels are
  // cropped by the caller's size.
  const unsigned int blocksWide = std::max(width / 4, 1u), blocksHigh = std::max(height / 4, 1u);
  const size_t stride = size_t{blocksWide} * 4;
  auto out = std::make_unique<unsigned char[]>(stride * blocksHigh * 4 * 4);
  const size_t blockBytes = format == cdxt1 ? 8 : 16;
  const unsigned char* block = data;
  for (unsigned int by = 0; by < blocksHigh; ++by) {
    for (unsigned int bx = 0; bx < blocksWide; ++bx, block += blockBytes) {
      unsigned char texels[16][4];
      const unsigned char* colourHalf = format == cdxt1 ? block : block + 8;
      // Has to run before the alpha steps: it writes the alpha of all sixteen texels, which they
      // then replace.
      getDXT1Block(colourHalf, texels);
      if (format == cdxt3) {
        // Four bits of explicit alpha per texel, texel 0 in the low nibble.
        for (int t = 0; t < 16; ++t) {
          const unsigned char byte = block[t / 2];
          texels[t][3] = static_cast<unsigned char>(((t & 1) ? (byte >> 4) : (byte & 0x0F)) << 4);
        }
      } else if (format == cdxt5) {
        unsigned char alphas[16];
        getDXT5AlphaBlock(block, alphas);
        for (int t = 0; t < 16; ++t) texels[t][3] = alphas[t];
      }
      for (int y = 0; y < 4; ++y) {
        unsigned char* row = out.get() + ((size_t{by} * 4 + y) * stride + size_t{bx} * 4) * 4;
        std::copy(&texels[4 * y][0], &texels[4 * y][0] + 16, row);
      }
    }
  }
  return out;
}

void rglSetTextureData(TextureFormat format, int level, int width, int height, int depth,
                       const void* data, unsigned int& bitsPerTexel) {
  Upload u;
  if (!describe(format, qualityLevel(), u)) {
    rglSetError("setTexture", "unsupported format");
    bitsPerTexel = 0;
    return;
  }
  // Set before the check for data, so a call with null data tells the bits per texel without
  // uploading.
  bitsPerTexel = u.bits;
  if (data == nullptr || width <= 0 || height <= 0) return;
  if (u.compressed && !rglCan[eCanDxtcTexture]) {
    const auto decoded = convertDXTtoNewRaw(format, static_cast<unsigned int>(width),
                                            static_cast<unsigned int>(height),
                                            static_cast<const unsigned char*>(data));
    Upload rgba;
    describe(rgba32, qualityLevel(), rgba);
    // Levels narrower than a block were decoded into whole blocks: upload the block-wide rows
    // and let the image size crop them.
    std::vector<unsigned char> cropped;
    const unsigned char* pixels = decoded.get();
    const int decodedWidth = std::max(width / 4, 1) * 4;
    // A 2 by 2 level is decoded 4 texels wide, so its second row moves from byte 16 to byte 8.
    // Surplus rows need no copy, since OpenGL reads just height rows.
    if (decodedWidth != width) {
      cropped.resize(size_t(width) * height * 4);
      for (int y = 0; y < height; ++y)
        std::copy_n(pixels + size_t(y) * decodedWidth * 4, size_t(width) * 4, cropped.data() + size_t(y) * width * 4);
      pixels = cropped.data();
    }
    upload(level, width, height, depth, rgba, pixels);
    return;
  }
  if (format == rgba16 && !rglCan[eCanPackPixels]) {
    const GLenum target = rglState.unit[rglState.activeTextureUnit % 4].glSpecificTextureTarget;
    if (target == GL_TEXTURE_1D || target == GL_TEXTURE_3D) {
      rglSetError("setTexture", "invalid settings");
      return;
    }
    // A square of the longer side covers the image either way round: 32 by 128 asks for 65536
    // bytes and fills 16384.
    const size_t side = size_t(std::max(width, height));
    if (tempTexData.size() < side * side * 4) tempTexData.assign(side * side * 4, 0);
    const unsigned char* in = static_cast<const unsigned char*>(data);
    // The texel 0xF842 becomes the bytes 240, 128, 64 and 32.
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
      // Texels as 16-bit values in the machine's order: red in the top nibble.
      uint16_t texel;
      std::copy_n(in + 2 * i, 2, reinterpret_cast<unsigned char*>(&texel));
      for (int ch = 0; ch < 4; ++ch)
        tempTexData[4 * i + ch] = static_cast<unsigned char>(((texel >> (12 - 4 * ch)) & 0xF) << 4);
    }
    Upload bytes = u;
    bytes.type = GL_UNSIGNED_BYTE;
    upload(level, width, height, depth, bytes, tempTexData.data());
    return;
  }
  upload(level, width, height, depth, u, data);
}

// Replaces part of a level that already has an image. rgba16 and the DXT formats are refused with
// an error text. Null data leaves bitsPerTexel alone; otherwise it becomes 0, for accepted formats
// too.
void rglSetSubTextureData(TextureFormat format, int level, int x, int y, int, int width, int height,
                          int, const void* data, unsigned int& bitsPerTexel) {
  if (data == nullptr) return;
  bitsPerTexel = 0;
  GLenum glFormat;
  switch (format) {
    case rgba32: glFormat = GL_RGBA; break;
    case rgb24: glFormat = GL_RGB; break;
    case luminance: glFormat = GL_LUMINANCE; break;
    case alpha: glFormat = GL_ALPHA; break;
    case luminanceAlpha: glFormat = GL_LUMINANCE_ALPHA; break;
    default: rglSetError("setSubTexture", "unsupported format"); return;
  }
  const GLenum target = rglState.unit[rglState.activeTextureUnit % 4].glSpecificTextureTarget;
  ogl::TexSubImage2D(target, level, x, y, width, height, glFormat, GL_UNSIGNED_BYTE, data);
}

// Defines a level from the framebuffer, starting at its lower left corner. Depth formats copy from
// the depth buffer, and rgba32 is stored as GL_RGBA8 whatever the quality setting.
void rglCopyTextureData(TextureFormat format, int level, int width, int height) {
  GLenum internal;
  switch (format) {
    case rgba32: internal = GL_RGBA8; break;
    case depth32: internal = GL_DEPTH_COMPONENT32; break;
    case depth24: internal = GL_DEPTH_COMPONENT24; break;
    case depth16: internal = GL_DEPTH_COMPONENT16; break;
    default: rglSetError("setTexture", "unsupported format"); return;
  }
  const GLenum target = rglState.unit[rglState.activeTextureUnit % 4].glSpecificTextureTarget;
  ogl::CopyTexImage2D(target, level, internal, 0, 0, width, height, 0);
}

// The level must already have an image, for example from rglCopyTextureData; its existing storage
// decides the format.
void rglCopySubTextureData(TextureFormat, int level, int x, int y, int width, int height) {
  const GLenum target = rglState.unit[rglState.activeTextureUnit % 4].glSpecificTextureTarget;
  ogl::CopyTexSubImage2D(target, level, x, y, 0, 0, width, height);
}
