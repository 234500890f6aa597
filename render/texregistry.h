#pragma once
// TextureRegistry: the process-wide cache of textures. Textures are asked for by file name
// under an alias that keeps separate uses apart; each file loads once, the texture is shared
// and counted, and the last release destroys it. A same-named OTX file is preferred to the
// file asked for; readers are chosen by extension (".otx", ".tga", ".dds", ".mtga").
//
// Keys: alias ":" name, the name with "\" turned into "/" and upper-cased. Texture files come
// from the data tree: a file that is missing, cannot be read or names a script that fails
// makes that load answer null (traced where the file exists) and leaves no entry behind.
// ".mtga" scripts run in a state without the io library. Asking to load while ignoring the
// alias is a broken invariant of the caller and fatal. Main thread only.

#include <memory>
#include <string>
#include <unordered_map>

#include "render/rgltypes.h"

class Texture;

class TextureRegistry {
 public:
  /// Called on each level just before it is uploaded (OTX, TGA and MTGA files).
  using MipLevelCallback = void (*)(TextureFormat format, int level, int width, int height, unsigned char* pixels);

  /// Loading styles, chosen once from the command line.
  enum LoadingStyle { LS_NoOTX = 0, LS_FileHeader = 1, LS_MostRecent = 2, LS_AlwaysOTX = 3 };

  /// The registry, made on first use.
  static TextureRegistry* instance();
  /// The registry when it exists, else null.
  static TextureRegistry* existing();

  ~TextureRegistry();
  TextureRegistry(const TextureRegistry&) = delete;
  TextureRegistry& operator=(const TextureRegistry&) = delete;

  /// The texture of name under alias, or null. bAddRef counts a reference; bLoad loads a
  /// file not yet registered; bIgnoreAlias keeps name as it is instead of placing it under
  /// "data:" (fatal together with bLoad).
  Texture* find(const char* name, bool bAddRef, bool bLoad, bool bIgnoreAlias, const char* alias);
  /// Loads file into a new texture registered as name; null when the file is missing or
  /// cannot be read.
  Texture* load(const char* file, const char* name, bool bAddRef, const char* alias);
  /// A new empty texture for unit 0 and target, registered as name with count 1 (bAddRef) or
  /// 0, replacing an entry of that key.
  Texture* createBlank(const char* name, TextureTarget target, bool bAddRef, const char* alias);
  /// "autogen_<n>" with a counter from 0.
  std::string genTextureName();

  /// One more reference; false when the texture is not registered.
  bool referenceTexture(Texture* texture);
  /// One reference less, destroying the texture at 0; true when it was destroyed. A texture
  /// not registered is left alone (false).
  bool releaseTexture(Texture* texture);
  /// Binds the texture when its file can still be found; reads no data.
  bool reloadTexture(Texture* texture);
  /// Destroys every texture whatever its count.
  void flushTextures();

  void enableMipMapGen(bool on) { m_mipMapGen = on; }
  bool isMipMapGenEnabled() const { return m_mipMapGen; }
  void setMipLevelCallback(MipLevelCallback callback) { m_mipLevelCallback = callback; }
  MipLevelCallback getMipLevelCallback() const { return m_mipLevelCallback; }
  LoadingStyle getLoadingStyle() const { return m_style; }

  /// The file to read for path under the loading style; false when there is none.
  bool getFileToLoad(const char* path, std::string& out) const;

  /// The texture's key, or null when it is not registered.
  const std::string* keyOf(const Texture* texture) const;
  /// The texture's reference count; -1 when it is not registered.
  int referenceCount(const Texture* texture) const;
  /// Registered textures.
  size_t size() const { return m_map.size(); }
  /// Calls visit(key, texture) for every registered texture, in no particular order (for sums).
  template <class F>
  void forEach(F visit) const {
    for (const auto& [key, element] : m_map) visit(key, element.texture);
  }

  /// Switches mip-map generation off for its lifetime.
  class NoMipMapInScope {
   public:
    NoMipMapInScope() { TextureRegistry::instance()->enableMipMapGen(false); }
    ~NoMipMapInScope() { TextureRegistry::instance()->enableMipMapGen(true); }
    NoMipMapInScope(const NoMipMapInScope&) = delete;
    NoMipMapInScope& operator=(const NoMipMapInScope&) = delete;
  };

 private:
  struct Element {
    int count = 0;
    Texture* texture = nullptr;
  };

  TextureRegistry();
  friend bool texregStartup();
  friend bool texregShutdown();

  void destroy(Texture* texture);
  bool loadOTX(Texture* texture, const char* file);
  bool loadTGA(Texture* texture, const char* file);
  bool loadDDS(Texture* texture, const char* file);
  bool loadMTGA(Texture* texture, const char* file);
  bool createMipsFromRaw(Texture* texture, TextureFormat format, const unsigned char* pixels, int width, int height);
  void levelCallback(TextureFormat format, int level, int width, int height, unsigned char* pixels) const;

  std::unordered_map<std::string, Element> m_map;
  // Which key holds each texture, so that reference and release need no walk of the map.
  std::unordered_map<const Texture*, std::string> m_keys;
  MipLevelCallback m_mipLevelCallback = nullptr;
  int m_nameCounter = 0;
  bool m_mipMapGen = true;
  LoadingStyle m_style = LS_FileHeader;
};

/// The key of name under alias: "alias:NAME" with "/" for "\".
std::string texregKey(const char* alias, const char* name);

/// Makes the registry; true when it exists.
bool texregStartup();
/// Flushes and destroys the registry; false when there was none.
bool texregShutdown();
