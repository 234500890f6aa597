#pragma once
// A picture drawn by interface elements: a still or animated texture with a rectangle of
// texture coordinates, an optional fixed size and offset, a tint and a black-and-white switch.
// It draws itself into a destination rectangle, clipped, as one textured quad.

#include <cstdint>
#include <string>

#include "core/math/color.h"
#include "core/math/rect.h"
#include "render/textureproxy.h"
#include "ui/render/uitypes.h"

class LuaConfig;
class Texture;

namespace UI {

/// The pair {a, b} of key in the current table of config; a table of more than two numbers is
/// ignored, and components a shorter table does not give stay as they were. False when nothing
/// was read.
bool ReadPair(LuaConfig& config, const char* key, int32_t& a, int32_t& b);
/// A colour component of a description: the number truncated to an integer, then its low byte;
/// a number beyond the 32-bit integers gives 0.
uint8_t ColorByte(double value);

/// The texture pool of interface textures.
extern const char* const TexturePoolName;

class Graphic {
 public:
  /// Loads the texture file; a file that cannot be loaded leaves the graphic without texture.
  explicit Graphic(const char* file);
  /// From the description on top of config.
  explicit Graphic(LuaConfig& config);
  /// Over a loaded texture (one more reference); name may be null.
  Graphic(Texture* texture, const char* name);
  /// Shares the texture or the animation, and its time, with other.
  Graphic(const Graphic& other) = default;
  Graphic& operator=(const Graphic&) = delete;
  virtual ~Graphic() = default;

  /// Advances an animation by ms milliseconds.
  virtual void OnUpdate(unsigned long ms);

  /// Loads the texture file without mip-maps and empties the name; false, reported with
  /// "Unable to retrieve UI (animated) texture (<file>)", when it cannot be loaded.
  bool Load(const char* file);
  /// Load without the report.
  bool TryLoad(const char* file);
  /// Loads the description on top of config; false, reported, when its texture cannot be loaded.
  bool Load(LuaConfig& config);

  void SetUV(float left, float top, float right, float bottom);
  void GetUV(float& left, float& top, float& right, float& bottom) const;
  /// While set, descriptions give texture coordinates as pixel positions. Returns the previous mode.
  static bool SetUsePixelUVCoords(bool on);

  void ResetAnim() { m_texture.TexAnimReset(); }

  void Draw(const Rect_i& destination, const Rect_i& clip, unsigned long hAlign, unsigned long vAlign);
  /// At corner plus the offset; the rectangle draw adds the offset once more.
  void Draw(const Vector_2i& corner, const Rect_i& clip);
  /// Tiles of the graphic's size over area from origin, cut only by clip.
  void DrawRepeat(const Vector_2i& origin, const Rect_i& area, const Rect_i& clip);

  const std::string& GetName() const { return m_name; }
  const TextureProxy& GetTextureProxy() const { return m_texture; }
  Vector_2i m_position;
  UI::Size m_size;
  Color_4b m_color{255, 255, 255, 255};
  bool m_stretchOnDraw = false;
  bool m_blackAndWhite = false;

 private:
  bool loadTexture(const char* file, bool report);

  float m_uv[4] = {0.0f, 1.0f, 1.0f, 0.0f};  ///< left, top, right, bottom
  std::string m_name;
  TextureProxy m_texture;
  static bool m_usePixelUVCoords;
};

}  // namespace UI
