/*
 * Maps normalised names to shared, counted textures and fills new ones from image files. A lookup
 * that misses picks the file to read, registers a blank texture under the name asked for, then
 * lets the reader for the file's extension upload the levels; a failed read takes the registration
 * back. Two maps describe the same set, one from key to texture and count, the other from texture
 * to key, and must change together. Counting and release start from the texture and go through the
 * second map to the first.
 */
#include "render/texregistry.h"

#include <cstring>
#include <vector>

#include "core/debug.h"
#include "core/filepath.h"
#include "core/streams/bytestream.h"
#include "core/strings.h"
#include "lua/luaconfig.h"
#include "base/cmdline.h"
#include "base/tkstring.h"
#include "render/image.h"
#include "render/imagetexture.h"
#include "render/texture.h"

namespace {

std::unique_ptr<TextureRegistry> registry;

// Makes spellings of one path compare equal: "data:ui\logo.tga" becomes "DATA:UI/LOGO.TGA".
std::string normalise(const char* name) {
  std::string text = name;
  for (char& c : text)
    if (c == '\\') c = '/';
  strupr(text.data());
  return text;
}

// A colon in first place has no alias before it, so ":logo.tga" counts as having none.
bool hasAlias(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon != nullptr && colon != name;
}

// The result includes the dot and points into file, so it lives no longer than that string.
const char* extensionOf(const char* file) {
  const char* dot = std::strrchr(file, '.');
  return dot != nullptr ? dot : "";
}

template <class Image, class Reader>
std::unique_ptr<Image> readImage(const char* file, Reader reader) {
  ByteStreamProxy stream = FilePath::OpenStream(file, SM_Read);
  if (!stream) return nullptr;
  return reader(*stream);
}

std::unique_ptr<ImageTGA> readTarga(const char* file) {
  return readImage<ImageTGA>(file, [](ByteStream& s) { return imageReadTarga(s); });
}

}  // namespace

// The alias goes in unchanged, so its case matters: "ui" and "data:a\b.tga" give
// "ui:DATA:A/B.TGA".
std::string texregKey(const char* alias, const char* name) { return std::string(alias) + ":" + normalise(name); }

TextureRegistry* TextureRegistry::instance() {
  if (!registry) registry.reset(new TextureRegistry());
  return registry.get();
}

TextureRegistry* TextureRegistry::existing() { return registry.get(); }

bool texregStartup() { return TextureRegistry::instance() != nullptr; }

bool texregShutdown() {
  if (!registry) return false;
  registry.reset();
  return true;
}

TextureRegistry::TextureRegistry() {
  struct Option {
    const char* name;
    LoadingStyle style;
  };
  static const Option options[] = {{"texLoadNoOTX", LS_NoOTX},
                                   {"texLoadPreferOTX", LS_FileHeader},
                                   {"texLoadMostRecent", LS_MostRecent},
                                   {"texLoadAlwaysOTX", LS_AlwaysOTX}};
  // The table's order is the priority: the first option present on the command line wins and the
  // rest are not looked at.
  for (const Option& option : options) {
    if (!CmdLine::Exist(option.name)) continue;
    m_style = option.style;
    // These styles were never built: every load under them would stop the program.
    if (m_style == LS_MostRecent || m_style == LS_AlwaysOTX) {
      dbWarningf(1, "TextureRegistry -- loading style '%s' is not supported, using texLoadPreferOTX", option.name);
      m_style = LS_FileHeader;
    }
    break;
  }
}

TextureRegistry::~TextureRegistry() { flushTextures(); }

void TextureRegistry::destroy(Texture* texture) { delete texture; }

Texture* TextureRegistry::find(const char* name, bool bAddRef, bool bLoad, bool bIgnoreAlias, const char* alias) {
  if (name == nullptr) return nullptr;
  if (bLoad && bIgnoreAlias) {
    // Reported under the registry's name, as its callers know it.
    g_dbFilename = "TextureRegistry";
    g_dbLineNum = 0;
    dbFatalfAux("bLoad and bIgnoreAlias both set");
  }
  std::string path = name;
  if (!hasAlias(name) && !bIgnoreAlias) {
    char made[FILEPATH_SIZE];
    if (!FilePath::MakePath(made, "data", "", name, "")) return nullptr;
    path = made;
  }
  // A hit without bAddRef hands out the texture with its count unchanged, so that caller must not
  // release it.
  const auto found = m_map.find(texregKey(alias, path.c_str()));
  if (found != m_map.end()) {
    if (bAddRef) ++found->second.count;
    return found->second.texture;
  }
  if (!bLoad) return nullptr;
  std::string file;
  if (!getFileToLoad(path.c_str(), file)) return nullptr;
  // Registered under the path asked for, not the file read. With DATA:A.OTX standing in for
  // DATA:A.TGA, the key keeps the .TGA name, and the next request for it hits the map.
  return load(normalise(file.c_str()).c_str(), normalise(path.c_str()).c_str(), bAddRef, alias);
}

bool TextureRegistry::getFileToLoad(const char* path, std::string& out) const {
  if (m_style == LS_NoOTX) {
    if (!FilePath::FileExists(path)) return false;
    out = path;
    return true;
  }
  // Outside the LS_NoOTX style a path without a dot is refused even if such a file exists, as
  // there is no extension to swap.
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return false;
  const std::string otx = std::string(path, dot) + ".OTX";
  if (FilePath::FileExists(otx.c_str())) {
    out = otx;
    return true;
  }
  if (!FilePath::FileExists(path)) return false;
  out = path;
  return true;
}

Texture* TextureRegistry::load(const char* file, const char* name, bool bAddRef, const char* alias) {
  // Checked before createBlank, which would otherwise displace an entry already registered under
  // this key for a file that is not there.
  if (!FilePath::FileExists(file)) return nullptr;
  Texture* texture = createBlank(name, texture2DTarget, bAddRef, alias);
  if (texture == nullptr) return nullptr;
  const char* extension = extensionOf(file);
  bool loaded = false;
  // The comparison has to ignore case, since find passes the file name in upper case. An extension
  // matching no reader leaves loaded false and is handled as a failed read.
  if (strimatch(extension, ".otx"))
    loaded = loadOTX(texture, file);
  else if (strimatch(extension, ".tga"))
    loaded = loadTGA(texture, file);
  else if (strimatch(extension, ".dds"))
    loaded = loadDDS(texture, file);
  else if (strimatch(extension, ".mtga"))
    loaded = loadMTGA(texture, file);
  if (loaded) return texture;
  dbTracef("TextureRegistry -- cannot load texture '%s'", file);
  // Whatever the count, the texture is this load's alone: remove it outright.
  m_map.erase(m_keys[texture]);
  // Must follow the erase above, which reads the key out of this map.
  m_keys.erase(texture);
  destroy(texture);
  return nullptr;
}

Texture* TextureRegistry::createBlank(const char* name, TextureTarget target, bool bAddRef, const char* alias) {
  // From the general heap: a texture whose entry is replaced lives on and deletes itself.
  Texture* texture = new Texture(0, target);
  texture->setTextureRegistry(this);
  std::string key = texregKey(alias, name);
  // Creates an element with a null texture when the key is new, which is how a fresh entry is told
  // from a replaced one below.
  Element& element = m_map[key];
  if (element.texture != nullptr) {
    // The entry is replaced; the texture it held lives on unregistered with its holders.
    m_keys.erase(element.texture);
    element.texture->setTextureRegistry(nullptr);
  }
  element = Element{bAddRef ? 1 : 0, texture};
  // The key is moved only here, after its last use for the lookup above.
  m_keys[texture] = std::move(key);
  return texture;
}

std::string TextureRegistry::genTextureName() { return "autogen_" + std::to_string(m_nameCounter++); }

bool TextureRegistry::referenceTexture(Texture* texture) {
  const auto key = m_keys.find(texture);
  if (key == m_keys.end()) return false;
  ++m_map[key->second].count;
  return true;
}

bool TextureRegistry::releaseTexture(Texture* texture) {
  const auto key = m_keys.find(texture);
  if (key == m_keys.end()) return false;
  const auto entry = m_map.find(key->second);
  // A texture registered without bAddRef starts at 0, so its first release brings it to -1 and
  // destroys it as well. From 2, the first release leaves 1 and returns false.
  if (--entry->second.count > 0) return false;
  // The entry goes first, while both iterators are valid; when the texture is destroyed neither
  // map knows it any more.
  m_map.erase(entry);
  m_keys.erase(key);
  destroy(texture);
  return true;
}

bool TextureRegistry::reloadTexture(Texture* texture) {
  const std::string* key = keyOf(texture);
  if (key == nullptr) return false;
  // The first colon ends the registry alias, the rest is the file path: "ui:DATA:A.TGA" yields
  // "DATA:A.TGA". The alias must therefore contain no colon.
  const size_t colon = key->find(':');
  std::string file;
  if (!getFileToLoad(key->c_str() + colon + 1, file)) return false;
  texture->bind();
  return true;
}

// Counts are ignored, so pointers to registered textures held elsewhere are dead after this.
void TextureRegistry::flushTextures() {
  for (auto& [key, element] : m_map) destroy(element.texture);
  m_map.clear();
  m_keys.clear();
}

// The pointer refers to the string inside the map and is valid until the texture is unregistered.
const std::string* TextureRegistry::keyOf(const Texture* texture) const {
  const auto key = m_keys.find(texture);
  return key != m_keys.end() ? &key->second : nullptr;
}

int TextureRegistry::referenceCount(const Texture* texture) const {
  const std::string* key = keyOf(texture);
  // at() relies on both maps being in step; a key missing from the first would throw.
  return key != nullptr ? m_map.at(*key).count : -1;
}

void TextureRegistry::levelCallback(TextureFormat format, int level, int width, int height,
                                    unsigned char* pixels) const {
  // The callback gets the same writable buffer that is uploaded next, so changes it makes to the
  // pixels reach the texture.
  if (m_mipLevelCallback != nullptr) m_mipLevelCallback(format, level, width, height, pixels);
}

bool TextureRegistry::loadOTX(Texture* texture, const char* file) {
  ByteStreamProxy stream = FilePath::OpenStream(file, SM_Read);
  if (!stream) return false;
  std::unique_ptr<ImageOTX> image = imageReadOTX(*stream);
  // e is the number of top levels to drop: in low-texture mode the largest is left out.
  const int n = image->numMipLevels(), e = isImageLowTexEnabled() ? 1 : 0;
  const TextureFormat format = image->format;
  // Gives null both for an index past the end and for a level without data.
  auto levelData = [&](int j) { return j < n && !image->levels[j].empty() ? image->levels[j].data() : nullptr; };
  // True when at least two levels remain after dropping e. With n = 5 and e = 1, file levels 1 to
  // 4 become texture levels 0 to 3, and a 256-wide image is uploaded from 128 down.
  if (n > e + 1) {
    // All needed levels are checked before the first upload, so a gap fails the load with nothing
    // uploaded. A dropped level may be empty.
    for (int j = e; j < n; ++j)
      if (levelData(j) == nullptr) return false;  // a level the file announced but left out
    for (int j = 0; j < n; ++j) {
      if (j < e) continue;
      // The shorter side reaches 0 first and is held at 1: for 64 by 4, level 3 is 8 by 1.
      const int w = std::max(1, image->width >> j), h = std::max(1, image->height >> j);
      levelCallback(format, j - e, w, h, levelData(j));
      texture->setTexture(format, j - e, w, h, 0, levelData(j), linearMipLinearFilter, 0, repeatWrap);
    }
    return true;
  }
  // A single level is used at full size even in low-texture mode, as nothing smaller exists. The
  // filter uses no mip levels.
  if (n == 1) {
    if (levelData(0) == nullptr) return false;
    levelCallback(format, 0, image->width, image->height, levelData(0));
    texture->setTexture(format, 0, image->width, image->height, 0, levelData(0), linearFilter, 0, repeatWrap);
    return true;
  }
  // Dropping the larger of two levels leaves one, so it is uploaded as level 0 at half size with
  // the filter that needs no mip levels.
  if (n == 2 && e == 1) {
    if (levelData(1) == nullptr) return false;
    const int w = std::max(1, image->width >> 1), h = std::max(1, image->height >> 1);
    levelCallback(format, 0, w, h, levelData(1));
    texture->setTexture(format, 0, w, h, 0, levelData(1), linearFilter, 0, repeatWrap);
    return true;
  }
  return false;
}

bool TextureRegistry::loadDDS(Texture* texture, const char* file) {
  std::unique_ptr<ImageDDS> image = readImage<ImageDDS>(file, [](ByteStream& s) { return imageReadDDS(s); });
  if (!image) return false;
  const int n = image->numMipLevels(), e = isImageLowTexEnabled() ? 1 : 0;
  // A lone level is kept in low-texture mode too. From two levels on, the loop below has at least
  // one left after the drop.
  if (n < 2) {
    texture->setTexture(image->format, 0, image->width, image->height, 0, image->data(0), linearFilter, 0, repeatWrap);
    return true;
  }
  for (int j = e; j < n; ++j) {
    const int w = std::max(1, image->width >> j), h = std::max(1, image->height >> j);
    // Shifted by e so that the texture's levels start at 0 whichever file level comes first. The
    // level callback is not called for this format.
    texture->setTexture(image->format, j - e, w, h, 0, image->data(j), linearMipLinearFilter, 0, repeatWrap);
  }
  return true;
}

bool TextureRegistry::loadTGA(Texture* texture, const char* file) {
  std::unique_ptr<ImageTGA> image = readTarga(file);
  if (!image) return false;
  return createMipsFromRaw(texture, rgba32, image->pixels.data(), image->width, image->height);
}

bool TextureRegistry::createMipsFromRaw(Texture* texture, TextureFormat format, const unsigned char* pixels,
                                        int width, int height) {
  std::vector<MipStruct> mips;
  if (!imageMakeMipmaps(format, width, height, pixels, mips, m_mipMapGen)) return false;
  // Follows the generation switch: with it off, the filter must not ask for smaller levels.
  const TextureFilter filter = m_mipMapGen ? linearMipLinearFilter : linearFilter;
  for (size_t j = 0; j < mips.size(); ++j) {
    MipStruct& mip = mips[j];
    levelCallback(format, static_cast<int>(j), mip.width, mip.height, mip.data.get());
    texture->setTexture(format, static_cast<int>(j), mip.width, mip.height, 0, mip.data.get(), filter, 0, repeatWrap);
  }
  return true;
}

namespace {

// The level files of an MTGA script, by index 1, 2, ... as the data lists them.
bool readMTGALevels(const char* file, std::vector<std::string>& levels) {
  LuaConfig script(file);
  if (!script.LoadFile(file)) return false;
  if (script.GetType("mips") != LuaConfig::LT_TABLE) {
    dbTracef("TextureRegistry -- '%s' has no table 'mips'", file);
    return false;
  }
  // Paired with PopTable below; the loop between them reads from the pushed table.
  script.PushTable("mips");
  std::string level;
  // Stops at the first index that has no string, so entries 1, 2 and 4 give two levels.
  for (int i = 1; script.GetString(std::to_string(i).c_str(), level); ++i) levels.push_back(level);
  script.PopTable();
  return true;
}

}  // namespace

bool TextureRegistry::loadMTGA(Texture* texture, const char* file) {
  std::vector<std::string> entries;
  if (!readMTGALevels(file, entries)) return false;
  if (entries.empty()) return true;
  const std::unique_ptr<ImageTGA> first = readTarga(entries.front().c_str());
  const std::unique_ptr<ImageTGA> last = readTarga(entries.back().c_str());
  if (!first || !last) return false;
  // The first listed image sets the size of the whole texture.
  const int width = first->width, height = first->height;
  std::vector<unsigned char> base(size_t(width) * height * 4);
  // Stretches the last listed image to full size, so that levels the script does not list are
  // reduced from it. With files of 256, 128 and 64, the levels from 32 down come from the 64
  // image, while the first three are overwritten below.
  Texture::genMipmap(rgba32, last->width, last->height, last->pixels.data(), width, height, base.data(), true);

  std::vector<MipStruct> mips;
  if (!imageMakeMipmaps(rgba32, width, height, base.data(), mips, m_mipMapGen)) return true;
  // Bounded by both lists: surplus files are ignored, and surplus levels keep what was generated
  // from the last image.
  for (size_t j = 0; j < std::min(mips.size(), entries.size()); ++j) {
    const std::unique_ptr<ImageTGA> level = readTarga(entries[j].c_str());
    if (!level) return false;
    MipStruct& mip = mips[j];
    // A straight copy needs equal dimensions to fit the level's buffer; an image of another size
    // is rescaled to the level instead.
    if (level->width == mip.width && level->height == mip.height)
      std::memcpy(mip.data.get(), level->pixels.data(), level->pixels.size());
    else
      Texture::genMipmap(rgba32, level->width, level->height, level->pixels.data(), mip.width, mip.height,
                         mip.data.get(), true);
  }
  // Uploading waits until the listed files have all been read, so an unreadable one fails the load
  // before the texture is touched.
  for (size_t j = 0; j < mips.size(); ++j) {
    MipStruct& mip = mips[j];
    levelCallback(rgba32, static_cast<int>(j), mip.width, mip.height, mip.data.get());
    texture->setTexture(rgba32, static_cast<int>(j), mip.width, mip.height, 0, mip.data.get(), linearMipLinearFilter,
                        0, repeatWrap);
  }
  return true;
}
