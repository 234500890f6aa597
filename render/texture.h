#pragma once
// Texture: the render library's handle on one texture object of the rendering table. It owns
// the object's name, remembers target, format and size, and makes every change through the
// core's table (render/core.h). Changes act on the texture bound on the current unit for the
// texture's target: callers bind first. Registered textures are counted by their registry;
// an unregistered one deletes itself on release. Also the two software rescalers of 32-bit
// pictures used for mip levels. Main thread only; nothing here fails loudly.

#include <cstdint>

#include "render/core.h"
#include "render/rgltypes.h"

class TextureRegistry;

class Texture : public Core {
 public:
  /// A new texture object bound on unit (unit 0 when not below the table's unit count), with
  /// the core's default filters, repeat wrap and the default anisotropy.
  Texture(int unit, TextureTarget target);
  /// Deletes the texture object's name.
  ~Texture() override;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  /// Through the registry when registered (true when it destroyed the texture); otherwise
  /// deletes the texture and answers true.
  bool release() override;
  /// Adds a registry reference; nothing when unregistered.
  virtual void reference();
  void setTextureRegistry(TextureRegistry* registry) { m_registry = registry; }
  TextureRegistry* getTextureRegistry() const { return m_registry; }

  /// Binds on the current unit; true.
  bool bind();
  /// Binds on unit, keeping the active unit; false, nothing changed, for a unit that is
  /// negative or not below the core's unit count.
  bool bind(int unit);

  /// Uploads a level with filter (both), wrap (s, t, r) and anisotropy; true.
  bool setTexture(TextureFormat format, int level, int width, int height, int depth, const void* data,
                  TextureFilter filter, unsigned int anisotropy, TextureWrap wrap);
  /// Uploads a level, parameters untouched.
  void setData(TextureFormat format, int level, int width, int height, int depth, const void* data);
  void setSubData(TextureFormat format, int level, int x, int y, int z, int width, int height, int depth,
                  const void* data);
  void setFilter(TextureFilter minFilter, TextureFilter magFilter);
  void setWrap(TextureWrap s, TextureWrap t, TextureWrap r);
  void setAnisotropy(unsigned int anisotropy);
  void setMaxLevel(unsigned int level);
  /// The combine mode of the current unit, or of unit (the active unit kept).
  void setUnitMode(unsigned int mode);
  void setUnitMode(unsigned int unit, unsigned int mode);

  /// Rescales a 32-bit picture into dst (dstWidth × dstHeight × 4 bytes): box filter when
  /// linear, nearest texel otherwise. Formats other than rgba32 are ignored.
  static void genMipmap(TextureFormat format, int srcWidth, int srcHeight, const unsigned char* src,
                        int dstWidth, int dstHeight, unsigned char* dst, bool linear);

  int getWidth() const { return m_width; }
  int getHeight() const { return m_height; }
  int getDepth() const { return m_depth; }
  /// The format of the last upload; -1 before any.
  int getFormat() const { return m_format; }
  unsigned int getMemorySize() const { return m_memorySize; }
  unsigned long getName() const { return m_name; }
  TextureTarget getTarget() const { return m_target; }
  /// A cube map sets each face in turn before its upload.
  void setTarget(TextureTarget target) { m_target = target; }

 private:
  int m_width = 0, m_height = 0, m_depth = 0;
  int m_format = -1;
  unsigned int m_memorySize = 0;
  unsigned long m_name = 0;
  TextureTarget m_target;
  TextureRegistry* m_registry = nullptr;
};

/// The box filter: each destination texel averages the source block it covers plus the next
/// row and column (the last ones excepted), rounded.
void linearRescale(int srcWidth, int srcHeight, const unsigned char* src, int dstWidth, int dstHeight,
                   unsigned char* dst);
/// Nearest texel, stepping rows and columns with integer error terms.
void pointRescale(int srcWidth, int srcHeight, const unsigned char* src, int dstWidth, int dstHeight,
                  unsigned char* dst);
