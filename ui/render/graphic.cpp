/*
 * Turns a description or a texture file into a drawable picture and draws it as one textured quad.
 * Loading fills the texture, size, offset, texture coordinates and tint; the rectangle draw then
 * places the picture in its destination, cuts it to the clip, cuts the coordinates in proportion
 * and hands the quad to RenderUIPrim. The corner draw and the tiling both go through that
 * rectangle draw. The pixel-coordinate mode is shared by all graphics and read while a description
 * loads, so it has to be set before loading.
 */
#include "ui/render/graphic.h"

#include <algorithm>
#include <cmath>

#include "core/debug.h"
#include "lua/luaconfig.h"
#include "render/texregistry.h"
#include "render/texture.h"
#include "ui/render/renderuiprim.h"

namespace UI {

const char* const TexturePoolName = "UI";
bool Graphic::m_usePixelUVCoords = false;

Graphic::Graphic(const char* file) { Load(file); }

Graphic::Graphic(LuaConfig& config) { Load(config); }

Graphic::Graphic(Texture* texture, const char* name) : m_name(name != nullptr ? name : ""), m_texture(texture) {}

// Without a texture registry nothing is loaded and m_texture is left alone. The mip-map guard has
// to stay in scope across the load, as it acts for its own lifetime.
bool Graphic::loadTexture(const char* file, bool report) {
  bool loaded = false;
  if (TextureRegistry::instance() != nullptr) {
    TextureRegistry::NoMipMapInScope noMipMaps;
    loaded = m_texture.Load(file, TexturePoolName);
  }
  if (!loaded && report) dbWarningfAux(0, "Unable to retrieve UI (animated) texture (%s)", file);
  return loaded;
}

bool Graphic::Load(const char* file) {
  m_name.clear();
  return loadTexture(file, true);
}

bool Graphic::TryLoad(const char* file) {
  m_name.clear();
  return loadTexture(file, false);
}

namespace {

/// The pixel width and height of the proxy's texture, 0 when it has none.
void textureSize(const TextureProxy& proxy, float& w, float& h) {
  const Texture* texture = proxy.GetTexture();
  w = texture != nullptr ? static_cast<float>(texture->getWidth()) : 0.0f;
  h = texture != nullptr ? static_cast<float>(texture->getHeight()) : 0.0f;
}

}  // namespace

// A table of one number changes a alone: {640} sets a to 640, keeps b and still answers true.
bool ReadPair(LuaConfig& config, const char* key, int32_t& a, int32_t& b) {
  int values[2];
  const int n = config.GetIntArray(key, values, 2);
  if (n >= 1) a = values[0];
  if (n >= 2) b = values[1];
  return n > 0;
}

uint8_t ColorByte(double value) {
  const double whole = std::trunc(value);
  // Written as a negated range test so that NaN, which fails both comparisons, gives 0 too; the
  // cast below would be undefined for it. Within range, 300.7 becomes 300 and then 44, and -1
  // becomes 255.
  if (!(whole > -2147483649.0 && whole < 2147483648.0)) return 0;
  return static_cast<uint8_t>(static_cast<int32_t>(whole) & 0xFF);
}

bool Graphic::Load(LuaConfig& config) {
  char text[256];
  m_name = config.GetString("name", text, sizeof text) ? text : "";
  // A failed texture ends the load here, with the name already replaced and the other fields still
  // as they were. A description without a texture goes on with the present one.
  if (config.GetString("texture", text, sizeof text) && !loadTexture(text, true)) return false;
  // Remembered because an explicit size wins over the one textureUV_WH would supply below.
  bool sizeGiven = config.DoesExist("size");
  ReadPair(config, "size", m_size.width, m_size.height);
  ReadPair(config, "position", m_position.x, m_position.y);
  config.GetBool("stretchOnDraw", m_stretchOnDraw);

  const float s = m_texture.GetResolutionScale();
  float W = 0.0f, H = 0.0f;
  textureSize(m_texture, W, H);
  // Pixel positions on a texture without pixels give no coordinates: they stay as they are.
  const bool pixels = m_usePixelUVCoords;
  const bool pixelsUsable = W > 0.0f && H > 0.0f;
  float uv[4];
  if (config.GetFloatArray("textureUV", uv, 4) == 4) {
    if (!pixels) {
      // The second and fourth numbers change places, since m_uv keeps the top before the bottom:
      // {0, 0, 1, 1} is stored as 0, 1, 1, 0, the default.
      m_uv[0] = uv[0], m_uv[1] = uv[3], m_uv[2] = uv[2], m_uv[3] = uv[1];
    } else if (pixelsUsable) {
      m_uv[0] = std::floor(uv[0] * s) / W;
      // Pixel rows count down from the top while v runs upwards, hence the subtraction from 1.
      // With scale 1 and a 256 x 256 texture, {0, 64, 128, 192} gives left 0, top 0.75, right 0.5
      // and bottom 0.25.
      m_uv[1] = 1.0f - std::floor(uv[1] * s) / H;
      m_uv[2] = m_uv[0] + std::floor((uv[2] - uv[0]) * s) / W;
      m_uv[3] = m_uv[1] - std::floor((uv[3] - uv[1]) * s) / H;
    }
  }
  float pair[2];
  if (config.GetFloatArray("textureUV_TL", pair, 2) == 2) {
    if (!pixels) {
      m_uv[0] = pair[0], m_uv[1] = pair[1];
    } else if (pixelsUsable) {
      m_uv[0] = std::floor(pair[0] * s) / W;
      m_uv[1] = 1.0f - std::floor(pair[1] * s) / H;
    }
  }
  // Extends from the corner held in m_uv, so it has to be read after textureUV_TL.
  if (config.GetFloatArray("textureUV_WH", pair, 2) == 2) {
    if (!pixels) {
      m_uv[2] = m_uv[0] + pair[0], m_uv[3] = m_uv[1] + pair[1];
    } else if (pixelsUsable) {
      m_uv[2] = m_uv[0] + std::floor(pair[0] * s) / W;
      m_uv[3] = m_uv[1] - std::floor(pair[1] * s) / H;
      // The size takes the unscaled numbers: at scale 2, {64, 32} covers 128 x 64 texels but still
      // draws 64 x 32.
      if (!sizeGiven) m_size = {static_cast<int32_t>(pair[0]), static_cast<int32_t>(pair[1])};
    }
  }
  float colour[4];
  if (config.GetFloatArray("color", colour, 4) == 4)
    m_color = {ColorByte(colour[0]), ColorByte(colour[1]), ColorByte(colour[2]), ColorByte(colour[3])};
  // Cleared first, so a reload does not inherit the switch from an earlier description.
  m_blackAndWhite = false;
  config.GetBool("blackAndWhite", m_blackAndWhite);
  return true;
}

void Graphic::SetUV(float left, float top, float right, float bottom) {
  m_uv[0] = left, m_uv[1] = top, m_uv[2] = right, m_uv[3] = bottom;
}

void Graphic::GetUV(float& left, float& top, float& right, float& bottom) const {
  left = m_uv[0], top = m_uv[1], right = m_uv[2], bottom = m_uv[3];
}

bool Graphic::SetUsePixelUVCoords(bool on) {
  bool previous = m_usePixelUVCoords;
  m_usePixelUVCoords = on;
  return previous;
}

void Graphic::OnUpdate(unsigned long ms) {
  if (m_texture.GetAnimation() != nullptr) m_texture.Update(static_cast<float>(ms) / 1000.0f);
}

void Graphic::Draw(const Rect_i& destination, const Rect_i& clip, unsigned long hAlign, unsigned long vAlign) {
  Texture* texture = m_texture.GetTexture();
  if (texture == nullptr) return;
  // In 64 bits: a description's size and offset may reach the ends of the integers.
  using W = int64_t;
  W rx = destination.x, ry = destination.y, rw = destination.width, rh = destination.height;
  // Each axis is decided alone: a size of 0 takes that extent from the destination.
  if (m_size.width != 0) rw = m_size.width;
  if (m_size.height != 0) rh = m_size.height;
  if (rw == 0 || rh == 0) return;
  if (m_stretchOnDraw) {
    // Fits the picture inside the destination with its proportions kept, by height first and by
    // width if that is too wide. A 100 x 50 picture in 300 x 300 first becomes 600 x 300, then 300
    // x 150.
    const double aspect = static_cast<double>(rw) / static_cast<double>(rh);
    rh = destination.height;
    rw = static_cast<W>(static_cast<float>(static_cast<double>(destination.height) * aspect));
    if (rw > destination.width) {
      rw = destination.width;
      rh = static_cast<W>(static_cast<float>(static_cast<double>(destination.width) / aspect));
    }
    // Truncation can bring a thin picture down to 0, and both extents are divisors below.
    if (rw == 0 || rh == 0) return;
  }
  if (hAlign == 1) rx += (destination.width - rw) / 2;
  if (hAlign == 2) rx += destination.width - rw;
  if (vAlign == 1) ry += (destination.height - rh) / 2;
  if (vAlign == 2) ry += destination.height - rh;
  rx += m_position.x;
  ry += m_position.y;
  const W rRight = rx + rw, rBottom = ry + rh;
  const W clipRight = W{clip.x} + clip.width, clipBottom = W{clip.y} + clip.height;
  // Touching edges count as overlapping.
  if (rBottom < clip.y || clipBottom < ry || rRight < clip.x || clipRight < rx) return;
  const W vx = std::max<W>(rx, clip.x), vy = std::max<W>(ry, clip.y);
  const W vRight = std::min(rRight, clipRight), vBottom = std::min(rBottom, clipBottom);

  const float left = m_uv[0], top = m_uv[1], right = m_uv[2], bottom = m_uv[3];
  const float fw = static_cast<float>(rw), fh = static_cast<float>(rh);
  // Each edge moves inwards by the share of the picture cut off there. With u from 0 to 1 and 25
  // of 100 pixels cut at the left, l is 0.25; an uncut edge keeps its exact coordinate.
  const float l = left + (right - left) * static_cast<float>(vx - rx) / fw;
  const float ri = right - (right - left) * static_cast<float>(rRight - vRight) / fw;
  const float t = top - (top - bottom) * static_cast<float>(vy - ry) / fh;
  const float b = bottom + (top - bottom) * static_cast<float>(rBottom - vBottom) / fh;

  UITexturedQuad quad;
  quad.color = m_color;
  quad.texture = texture;
  quad.SetRect(static_cast<float>(vx), static_cast<float>(vy), static_cast<float>(vRight), static_cast<float>(vBottom), l,
               t, ri, b);
  quad.z = 1.0f;
  quad.blackAndWhite = m_blackAndWhite;
  // Snapping to whole device pixels is asked for when the texture's resolution scale is not 1.
  RenderUIPrim::RenderQuad(quad, m_texture.GetResolutionScale() != 1.0f);
}

void Graphic::Draw(const Vector_2i& corner, const Rect_i& clip) {
  Draw(Rect_i{corner.x + m_position.x, corner.y + m_position.y, m_size.width, m_size.height}, clip, 0, 0);
}

void Graphic::DrawRepeat(const Vector_2i& origin, const Rect_i& area, const Rect_i& clip) {
  if (m_size.width == 0 || m_size.height == 0) return;
  // The 0.01 keeps an exact fit from gaining an extra tile: 200 over 100 gives 1.99, so 2 columns,
  // while 250 gives 2.49, so 3.
  const int columns =
      static_cast<int>(static_cast<float>(area.width) / static_cast<float>(m_size.width) - 0.01f) + 1;
  const int rows = static_cast<int>(static_cast<float>(area.height) / static_cast<float>(m_size.height) - 0.01f) + 1;
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j < rows; ++j)
      Draw(Rect_i{origin.x + i * m_size.width + m_position.x, origin.y + j * m_size.height + m_position.y,
                  m_size.width, m_size.height},
           clip, 0, 0);
}

}  // namespace UI
