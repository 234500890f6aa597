#pragma once
// Interface graphics that record their draws (or texts) instead of queuing them, made from a
// description table's "size" (the pixel size they report), and the overlay makers that make them.

#include <string>
#include <vector>

#include "core/math/rect.h"
#include "core/math/vector.h"
#include "game/sensors/overlay/atigraphics.h"
#include "game/view/uigraphic/uigraphic.h"
#include "lua/luaconfig.h"

namespace overlaytest {

struct Draw2D {
  PrimRectangle rect;
  float v = 0.0f;
  float fill = 0.0f;
  vector4 colour;
};

class FakeGraphic2D : public UIGraphic2D {
 public:
  explicit FakeGraphic2D(vector2 size = {0.0f, 0.0f}) : m_size(size) {}
  void getScale(vector2& scale) const override { scale = m_size; }
  void render(const PrimRectangle* rect, float v, float) override { draws.push_back({*rect, v, fillFraction, m_colour}); }
  std::vector<Draw2D> draws;

 private:
  vector2 m_size;
};

class FakeGraphic3D : public UIGraphic3D {
 public:
  void render(float v, float) override { draws.push_back(v); }
  void setColour(const vector4& c) override { colour = c; }
  std::vector<float> draws;
  vector4 colour;
};

// A text graphic that records the texts it is asked to draw.
class FakeText2D : public UIGraphicText2D {
 public:
  explicit FakeText2D(LuaConfig& config) : UIGraphicText2D(config) {}
  void render(const PrimRectangle*, float, float) override { texts.emplace_back(text != nullptr ? text : L""); }
  std::vector<std::wstring> texts;
};

inline UIGraphic2D* makeFakeText(LuaConfig& config) { return new FakeText2D(config); }

inline UIGraphic2D* makeFake2D(LuaConfig& config) {
  float size[2] = {0.0f, 0.0f};
  config.GetFloatArray("size", size, 2);
  return new FakeGraphic2D({size[0], size[1]});
}
inline UIGraphic3D* makeFake3D(LuaConfig&) { return new FakeGraphic3D; }

/// While alive, the overlays make fake graphics.
class FakeMakers {
 public:
  FakeMakers() { atiSetGraphicMakersForTests(&s_makers); }
  ~FakeMakers() { atiSetGraphicMakersForTests(nullptr); }
  FakeMakers(const FakeMakers&) = delete;
  FakeMakers& operator=(const FakeMakers&) = delete;

 private:
  static inline const ATIGraphicMakers s_makers{makeFake2D, makeFake2D, makeFake2D, makeFake3D};
};

}  // namespace overlaytest
