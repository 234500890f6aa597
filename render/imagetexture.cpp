/*
 * Turns textures embedded in IFF chunks into registered Texture objects, and builds mip chains
 * from raw pixels. An embedded texture is looked up by name first and shared if already
 * registered; otherwise its levels are read in file order, each checked for size before its buffer
 * is allocated, and uploaded. The low-texture switch of the image module affects both paths by
 * leaving out the largest level and moving the rest up.
 */
#include "render/imagetexture.h"

#include <algorithm>
#include <cstring>

#include "core/debug.h"
#include "core/iff.h"
#include "base/tkstring.h"
#include "render/image.h"
#include "render/texregistry.h"
#include "render/texture.h"

namespace {

// The registry name: from "DATASRC" on, upper-cased, when the name holds it; else as read.
std::string registryName(const std::string& name) {
  std::string upper = name;
  strupr(upper.data());
  // "art/datasrc/ship.tga" gives "DATASRC/SHIP.TGA", so differing path prefixes and letter case
  // lead to one entry.
  const size_t at = upper.find("DATASRC");
  return at != std::string::npos ? upper.substr(at) : name;
}

bool readSize(IFFChunk* chunk, int& width, int& height) {
  int32_t size[2];
  if (!chunk->read(size, 2, sizeof(int32_t))) return false;
  width = size[0];
  height = size[1];
  return width >= 1 && height >= 1 && width <= kImageMaxSide && height <= kImageMaxSide;
}

// A level read into a buffer of its own size; empty on failure.
std::vector<unsigned char> readLevel(IFFChunk* chunk, int width, int height, TextureFormat format) {
  const uint64_t bytes = imageLevelBytes(format, width, height);
  if (bytes == 0 || bytes > kImageMaxLevelBytes) return {};
  std::vector<unsigned char> data(static_cast<size_t>(bytes), 0);
  if (!imageReadTexture(chunk, width, height, format, data.data())) return {};
  return data;
}

}  // namespace

// The caller's buffer must hold imageLevelBytes(format, width, height) bytes. The 16-bit colour
// formats are read as 2-byte elements, so the count is halved: 64 × 64 in rgba16 is 8192 bytes, or
// 4096 elements.
bool imageReadTexture(IFFChunk* chunk, int width, int height, TextureFormat format, void* out) {
  const uint64_t bytes = imageLevelBytes(format, width, height);
  if (bytes == 0 || bytes > kImageMaxLevelBytes) return false;
  if (format == rgba16 || format == rgb16) return chunk->read(out, static_cast<unsigned>(bytes / 2), 2);
  return chunk->read(out, static_cast<unsigned>(bytes), 1);
}

Texture* imageGetTexture(IFFChunk* chunk, std::string& name) {
  name.clear();
  unsigned char tagBytes[4];
  int32_t levels = 0;
  if (!chunk->read(name) || !chunk->read(tagBytes, 4, 1) || !chunk->read(&levels, 1, sizeof levels)) {
    dbTracef("imageGetTexture -- embedded texture '%s' is cut short", name.c_str());
    return nullptr;
  }
  if (name.empty()) return nullptr;
  const int tag[4] = {tagBytes[0], tagBytes[1], tagBytes[2], tagBytes[3]};
  TextureFormat format = static_cast<TextureFormat>(0);
  // An unknown tag is not refused yet, because a texture already registered under the name is
  // returned whatever the tag says.
  const bool known = imageBitsToFormat(tag, format);

  const std::string regName = registryName(name);
  TextureRegistry* registry = TextureRegistry::instance();
  if (Texture* shared = registry->find(regName.c_str(), false, false, true, "def")) {
    // The caller gets a reference of its own. The levels in the chunk are left unread.
    registry->referenceTexture(shared);
    return shared;
  }
  if (!known || doubleBytesPerPixel(format) == 0) {
    dbTracef("imageGetTexture -- embedded texture '%s': invalid texture format", name.c_str());
    return nullptr;
  }
  if (levels < 1) {
    dbTracef("imageGetTexture -- embedded texture '%s' has no levels", name.c_str());
    return nullptr;
  }
  int width, height;
  std::vector<unsigned char> data;
  // Level 0 is read even when low textures are on, since the later levels follow it in the chunk.
  if (readSize(chunk, width, height)) data = readLevel(chunk, width, height, format);
  if (data.empty()) {
    dbTracef("imageGetTexture -- embedded texture '%s': level 0 cannot be read", name.c_str());
    return nullptr;
  }
  const bool lowTex = isImageLowTexEnabled();
  // Created only after level 0 has been read, so the earlier failures leave nothing in the
  // registry. Failures after this point must release it.
  Texture* texture = registry->createBlank(regName.c_str(), texture2DTarget, true, "def");
  if (!lowTex) texture->setData(format, 0, width, height, 0, data.data());
  if (levels == 1) {
    texture->setFilter(nearestFilter, nearestFilter);
    texture->setAnisotropy(0);
  }
  int highest = -1;
  for (int i = 1; i < levels; ++i) {
    if (readSize(chunk, width, height)) data = readLevel(chunk, width, height, format);
    else data.clear();
    if (data.empty()) {
      dbTracef("imageGetTexture -- embedded texture '%s': level %d cannot be read", name.c_str(), i);
      registry->releaseTexture(texture);
      return nullptr;
    }
    // With the largest level left out, file level 1 becomes mip 0 and the others move up with it.
    const int mip = lowTex ? i - 1 : i;
    texture->setData(format, mip, width, height, 0, data.data());
    // The first level with both sides at most 2 becomes the last one used. A 64 × 64 chain reaches
    // 2 × 2 at level 5, giving 5, or 4 with low textures; smaller levels are still uploaded.
    if (highest < 0 && width <= 2 && height <= 2) highest = mip;
  }
  if (highest < 0) highest = std::max(0, levels - (lowTex ? 2 : 1));
  texture->setMaxLevel(static_cast<unsigned int>(highest));
  return texture;
}

// The vector must come in empty. A full chain runs down to 1 × 1, so 8 × 2 gives 8 × 2, 4 × 1, 2 ×
// 1 and 1 × 1; otherwise only the first two sizes are considered.
bool imageMakeMipmaps(TextureFormat format, int width, int height, const unsigned char* pixels,
                      std::vector<MipStruct>& mips, bool fullChain) {
  if (!mips.empty()) return false;
  const unsigned int k = doubleBytesPerPixel(format);
  if (k == 0) {
    dbTracef("imageMakeMipmaps -- invalid texture format");
    return false;
  }
  if (width < 1 || height < 1 || pixels == nullptr) return false;
  const bool lowTex = isImageLowTexEnabled();
  bool skipped = false;
  int w = width, h = height;
  for (int candidate = 0;; ++candidate) {
    if (!fullChain && candidate == 2) break;
    // Drops one candidate at most, and only while both sides exceed 1. It still counts as a
    // candidate, so a short chain then holds just the half size.
    if (lowTex && !skipped && w > 1 && h > 1) {
      skipped = true;
    } else {
      const size_t bytes = size_t(w) * h * k / 2;
      MipStruct mip;
      mip.width = w;
      mip.height = h;
      mip.data = std::make_unique<unsigned char[]>(bytes);  // zeroed: non-rgba32 levels stay blank
      // Smaller levels are generated from the full-size pixels and not from the level before.
      if (w == width && h == height)
        std::memcpy(mip.data.get(), pixels, bytes);
      else
        Texture::genMipmap(format, width, height, pixels, w, h, mip.data.get(), true);
      mips.push_back(std::move(mip));
    }
    if (w == 1 && h == 1) break;
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  return true;
}

void imageFreeMipmaps(std::vector<MipStruct>& mips) {
  // Only the pixel data goes; the entries keep their sizes, so the vector must be cleared before
  // imageMakeMipmaps accepts it again.
  for (MipStruct& mip : mips) mip.data.reset();
}
