/*
 * Creates, binds, fills and deletes a texture object through the rendering table, and rescales
 * 32-bit pictures in plain memory. The constructor and the binding methods save the table's
 * current unit or target, switch it, act and put it back, so the caller's selection survives.
 * Uploads and settings do not bind: they reach whatever texture is bound, so a bind must come
 * first. genMipmap stands apart, touching no table state; it checks its arguments and passes the
 * picture to linearRescale or pointRescale.
 */
#include "render/texture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/rndtable.h"
#include "render/texregistry.h"

Texture::Texture(int unit, TextureTarget target) : m_target(target) {
  rndTable* gl = Core::getTable();
  gl->genTextures(1, &m_name);
  // The core's unit count is refreshed before the check below uses it; bind(int) later tests
  // against this same count.
  Core::setNumTextureUnits(gl->getNumTextureUnits());
  // With 8 units, both -1 and 8 fall back to unit 0, so construction goes on where bind(int) would
  // refuse.
  if (unit < 0 || static_cast<unsigned int>(unit) >= Core::getNumTextureUnits()) unit = 0;
  const unsigned int previousUnit = gl->getTextureUnit();
  gl->setTextureUnit(static_cast<unsigned int>(unit));
  const TextureTarget previousTarget = gl->setTextureTarget(target);
  gl->bindTexture(m_name);
  // The sampling settings go to the new texture while it is bound: set after the unit is put
  // back, they went to whatever texture the active unit held (a light's depth texture took the
  // skins' anisotropy).
  gl->setTextureFilter(Core::getMinFilter(), Core::getMagFilter());
  gl->setTextureWrap(repeatWrap, repeatWrap, repeatWrap);
  gl->setTextureAnisotropy(Core::getAnisotropy());
  gl->setTextureTarget(previousTarget);
  gl->setTextureUnit(previousUnit);
}

Texture::~Texture() { Core::getTable()->delTextures(1, &m_name); }

// An unregistered texture must come from new, and the caller must not touch it after this returns
// true.
bool Texture::release() {
  if (m_registry != nullptr) return m_registry->releaseTexture(this);
  delete this;
  return true;
}

void Texture::reference() {
  if (m_registry != nullptr) m_registry->referenceTexture(this);
}

bool Texture::bind() {
  rndTable* gl = Core::getTable();
  const TextureTarget previous = gl->setTextureTarget(m_target);
  gl->bindTexture(m_name);
  gl->setTextureTarget(previous);
  return true;
}

bool Texture::bind(int unit) {
  if (unit < 0 || static_cast<unsigned int>(unit) >= Core::getNumTextureUnits()) return false;
  rndTable* gl = Core::getTable();
  const unsigned int previous = gl->getTextureUnit();
  gl->setTextureUnit(static_cast<unsigned int>(unit));
  // The plain bind works on the active unit, so it has to stand between the two unit switches.
  bind();
  gl->setTextureUnit(previous);
  return true;
}

bool Texture::setTexture(TextureFormat format, int level, int width, int height, int depth, const void* data,
                         TextureFilter filter, unsigned int anisotropy, TextureWrap wrap) {
  rndTable* gl = Core::getTable();
  const TextureTarget previous = gl->setTextureTarget(m_target);
  m_format = static_cast<int>(format);
  gl->setTextureData(format, level, width, height, depth, data, m_memorySize);
  // The remembered size is that of level 0: uploading a 128-wide level 1 of a 256-wide texture
  // leaves m_width at 256, though m_format follows each upload.
  if (level == 0) {
    m_width = width;
    m_height = height;
    m_depth = depth;
  }
  gl->setTextureFilter(filter, filter);
  gl->setTextureWrap(wrap, wrap, wrap);
  gl->setTextureAnisotropy(anisotropy);
  gl->setTextureTarget(previous);
  return true;
}

// Unlike setTexture, this does not switch the table's target, so the upload goes to the target
// that is current.
void Texture::setData(TextureFormat format, int level, int width, int height, int depth, const void* data) {
  m_format = static_cast<int>(format);
  Core::getTable()->setTextureData(format, level, width, height, depth, data, m_memorySize);
  if (level == 0) {
    m_width = width;
    m_height = height;
    m_depth = depth;
  }
}

void Texture::setSubData(TextureFormat format, int level, int x, int y, int z, int width, int height, int depth,
                         const void* data) {
  Core::getTable()->setSubTextureData(format, level, x, y, z, width, height, depth, data, m_memorySize);
}

void Texture::setFilter(TextureFilter minFilter, TextureFilter magFilter) {
  Core::getTable()->setTextureFilter(minFilter, magFilter);
}
void Texture::setWrap(TextureWrap s, TextureWrap t, TextureWrap r) { Core::getTable()->setTextureWrap(s, t, r); }
void Texture::setAnisotropy(unsigned int anisotropy) { Core::getTable()->setTextureAnisotropy(anisotropy); }
void Texture::setMaxLevel(unsigned int level) { Core::getTable()->setTextureMaxLevel(level); }
void Texture::setUnitMode(unsigned int mode) { Core::getTable()->setTextureUnitMode(mode); }

void Texture::setUnitMode(unsigned int unit, unsigned int mode) {
  rndTable* gl = Core::getTable();
  const unsigned int previous = gl->getTextureUnit();
  gl->setTextureUnit(unit);
  gl->setTextureUnitMode(mode);
  gl->setTextureUnit(previous);
}

void Texture::genMipmap(TextureFormat format, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                        int dstHeight, unsigned char* dst, bool linear) {
  if (format != rgba32 || src == nullptr || dst == nullptr) return;
  // Sizes of at least 1 keep the scale divisions in linearRescale from dividing by zero. A refused
  // call leaves dst untouched.
  if (srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1) return;
  if (linear)
    linearRescale(srcWidth, srcHeight, src, dstWidth, dstHeight, dst);
  else
    pointRescale(srcWidth, srcHeight, src, dstWidth, dstHeight, dst);
}

void linearRescale(int srcWidth, int srcHeight, const unsigned char* src, int dstWidth, int dstHeight,
                   unsigned char* dst) {
  // The size_t cast comes first so that the byte count of a large picture is not computed in int.
  const std::vector<float> source(src, src + size_t(srcWidth) * srcHeight * 4);
  const float sy = static_cast<float>(srcHeight) / static_cast<float>(dstHeight);
  const float sx = static_cast<float>(srcWidth) / static_cast<float>(dstWidth);
  for (int k = 0; k < dstHeight; ++k) {
    const int f = static_cast<int>(static_cast<float>(k) * sy);
    // Shrinking 4 rows to 2 gives sy = 2: row 0 averages source rows 0 to 2, and row 1 averages
    // rows 2 to 3, since the minimum stops it at the last row. Columns work the same way.
    const int e = std::min(static_cast<int>(static_cast<float>(f) + sy), srcHeight - 1);
    const int rows = e - f + 1;
    for (int l = 0; l < dstWidth; ++l) {
      const int o = static_cast<int>(static_cast<float>(l) * sx);
      const int r = std::min(static_cast<int>(static_cast<float>(o) + sx), srcWidth - 1);
      const int columns = r - o + 1;
      for (int channel = 0; channel < 4; ++channel) {
        float sum = 0.0f;
        for (int y = f; y <= e; ++y)
          for (int x = o; x <= r; ++x) sum += source[(size_t(y) * srcWidth + x) * 4 + channel];
        // Adding 0.5 before the cut to int rounds to nearest: a sum of 1531 over 6 texels is
        // 255.17 and gives 255.
        const int value = static_cast<int>(0.5f + sum / static_cast<float>(columns * rows));
        dst[(size_t(k) * dstWidth + l) * 4 + channel] = static_cast<unsigned char>(std::clamp(value, 0, 255));
      }
    }
  }
}

namespace {

// Steps a source index along a destination index as a line is drawn, calling copy(source,
// destination) once per destination element; rows and columns both use it.
template <class Copy>
void stepNearest(int srcCount, int dstCount, Copy copy) {
  const int d = std::abs(dstCount - 1), s = std::abs(srcCount - 1);
  // A count of 1 yields a step of -1, but no copy ever uses it: a single source never advances and
  // a single destination returns first.
  const int srcStep = srcCount - 1 > 0 ? 1 : -1, dstStep = dstCount - 1 > 0 ? 1 : -1;
  int error = 2 * s - d;
  int source = 0, destination = 0;
  for (int i = 0; i <= d; ++i) {
    copy(source, destination);
    while (error >= 0) {
      // With one destination element the error would drop by 0 and this loop would never end; the
      // single copy has been made by now.
      if (d == 0) return;
      error -= 2 * d;
      source += srcStep;
    }
    error += 2 * s;
    destination += dstStep;
  }
}

}  // namespace

// The outer walk pairs rows and the inner one pairs texels, copying 4 bytes whole, so channels are
// never blended. The two pictures must not overlap, because memcpy does not allow it.
void pointRescale(int srcWidth, int srcHeight, const unsigned char* src, int dstWidth, int dstHeight,
                  unsigned char* dst) {
  const size_t srcPitch = size_t(srcWidth) * 4, dstPitch = size_t(dstWidth) * 4;
  stepNearest(srcHeight, dstHeight, [&](int sy, int dy) {
    const unsigned char* srcRow = src + sy * srcPitch;
    unsigned char* dstRow = dst + dy * dstPitch;
    stepNearest(srcWidth, dstWidth,
                [&](int sx, int dx) { std::memcpy(dstRow + size_t(dx) * 4, srcRow + size_t(sx) * 4, 4); });
  });
}
