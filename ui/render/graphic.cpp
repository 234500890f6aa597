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

/// A pair of integers into out; components not given stay.
void readPair(LuaConfig& config, const char* key, int32_t& a, int32_t& b) {
  int values[2];
  int n = config.GetIntArray(key, values, 2);
  if (n >= 1) a = values[0];
  if (n >= 2) b = values[1];
}

}  // namespace

bool Graphic::Load(LuaConfig& config) {
  char text[256];
  m_name = config.GetString("name", text, sizeof text) ? text : "";
  if (config.GetString("texture", text, sizeof text) && !loadTexture(text, true)) return false;
  bool sizeGiven = config.DoesExist("size");
  readPair(config, "size", m_size.width, m_size.height);
  readPair(config, "position", m_position.x, m_position.y);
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
      m_uv[0] = uv[0], m_uv[1] = uv[3], m_uv[2] = uv[2], m_uv[3] = uv[1];
    } else if (pixelsUsable) {
      m_uv[0] = std::floor(uv[0] * s) / W;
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
  if (config.GetFloatArray("textureUV_WH", pair, 2) == 2) {
    if (!pixels) {
      m_uv[2] = m_uv[0] + pair[0], m_uv[3] = m_uv[1] + pair[1];
    } else if (pixelsUsable) {
      m_uv[2] = m_uv[0] + std::floor(pair[0] * s) / W;
      m_uv[3] = m_uv[1] - std::floor(pair[1] * s) / H;
      if (!sizeGiven) m_size = {static_cast<int32_t>(pair[0]), static_cast<int32_t>(pair[1])};
    }
  }
  float colour[4];
  if (config.GetFloatArray("color", colour, 4) == 4)
    m_color = {static_cast<uint8_t>(static_cast<int>(colour[0])), static_cast<uint8_t>(static_cast<int>(colour[1])),
               static_cast<uint8_t>(static_cast<int>(colour[2])), static_cast<uint8_t>(static_cast<int>(colour[3]))};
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
  Rect_i r = destination;
  if (m_size.width != 0) r.width = m_size.width;
  if (m_size.height != 0) r.height = m_size.height;
  if (r.width == 0 || r.height == 0) return;
  if (m_stretchOnDraw) {
    float aspect = static_cast<float>(r.width) / static_cast<float>(r.height);
    r.height = destination.height;
    r.width = static_cast<int32_t>(static_cast<float>(destination.height) * aspect);
    if (r.width > destination.width) {
      r.width = destination.width;
      r.height = static_cast<int32_t>(static_cast<float>(destination.width) / aspect);
    }
    if (r.width == 0 || r.height == 0) return;
  }
  if (hAlign == 1) r.x += (destination.width - r.width) / 2;
  if (hAlign == 2) r.x += destination.width - r.width;
  if (vAlign == 1) r.y += (destination.height - r.height) / 2;
  if (vAlign == 2) r.y += destination.height - r.height;
  r.x += m_position.x;
  r.y += m_position.y;
  if (!r.Collides(clip)) return;
  const int32_t vx = std::max(r.x, clip.x), vy = std::max(r.y, clip.y);
  const Rect_i v{vx, vy, std::min(r.x + r.width, clip.x + clip.width) - vx,
                 std::min(r.y + r.height, clip.y + clip.height) - vy};

  const float left = m_uv[0], top = m_uv[1], right = m_uv[2], bottom = m_uv[3];
  const float rw = static_cast<float>(r.width), rh = static_cast<float>(r.height);
  const float l = left + (right - left) * static_cast<float>(v.x - r.x) / rw;
  const float ri = right - (right - left) * static_cast<float>(r.x + r.width - v.x - v.width) / rw;
  const float t = top - (top - bottom) * static_cast<float>(v.y - r.y) / rh;
  const float b = bottom + (top - bottom) * static_cast<float>(r.y + r.height - v.y - v.height) / rh;

  UITexturedQuad quad;
  quad.color = m_color;
  quad.texture = texture;
  const float x0 = static_cast<float>(v.x), y0 = static_cast<float>(v.y);
  const float x1 = static_cast<float>(v.x + v.width), y1 = static_cast<float>(v.y + v.height);
  const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  const float uvs[4][2] = {{l, t}, {ri, t}, {ri, b}, {l, b}};
  for (int i = 0; i < 4; ++i) {
    quad.position[i][0] = corners[i][0], quad.position[i][1] = corners[i][1];
    quad.uv[i][0] = uvs[i][0], quad.uv[i][1] = uvs[i][1];
  }
  quad.z = 1.0f;
  quad.blackAndWhite = m_blackAndWhite;
  RenderUIPrim::RenderQuad(quad, m_texture.GetResolutionScale() != 1.0f);
}

void Graphic::Draw(const Vector_2i& corner, const Rect_i& clip) {
  Draw(Rect_i{corner.x + m_position.x, corner.y + m_position.y, m_size.width, m_size.height}, clip, 0, 0);
}

void Graphic::DrawRepeat(const Vector_2i& origin, const Rect_i& area, const Rect_i& clip) {
  if (m_size.width == 0 || m_size.height == 0) return;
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
