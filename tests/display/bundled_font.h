#pragma once
// Display tests that draw text: the render core on the window's table with the model layer's
// makers and the font system, the bundled font loaded as "default" for a window of the given
// size, and the way back.

#include <string>
#include <vector>

#include "game/view/gamerender.h"

#include "model/mesh/meshfactory.h"
#include "model/text/fontsystem.h"
#include "model/text/textinstall.h"
#include "model/text/typeface.h"
#include "render/core.h"
#include "render/rndtable.h"
#include "render/upcalls.h"
#include "support/run_paths.h"

namespace vr2test {

/// The font system with "default" loaded, or null when it cannot be started or loaded.
inline FontSystem* StartBundledFont(int width, int height) {
  RenderUpCalls calls;
  meshFillUpCalls(calls);
  textFillUpCalls(calls);
  setRenderUpCalls(calls);
  if (!Core::startup()) return nullptr;
  Core::setTable(&gl);
  FontSystem* fonts = FontSystem::instance();
  if (fonts == nullptr) return nullptr;
  BitmapFont::setWindowSizeForTests(width, height);
  fonts->setResolution(width, height);
  const FontSystem::FontNameMap names{{"default", std::string(DataTreePath()) + "/UI/Font/default.qcf"}};
  fonts->setFontNameMap(&names);
  return fonts->loadBitmapFont("default") ? fonts : nullptr;
}

/// Stops what StartBundledFont started.
inline void StopBundledFont() {
  Core::shutdown();
  setRenderUpCalls({});
  BitmapFont::setWindowSizeForTests(0, 0);
  Core::setTable(nullptr);
}

/// The lit (near-white) pixels in the box text covers when printed in "default" at (x, y).
inline int TextInk(FontSystem* fonts, const char* text, float x, float y, int width, int height) {
  float textWidth = 0, textHeight = 0;
  fonts->setFont("default");
  fonts->getPrintSize(text, &textWidth, &textHeight);
  const int x0 = int(x * float(width)), y0 = int(y * float(height));
  const int w = int(textWidth * float(width)) + 1, h = int(textHeight * float(height)) + 1;
  std::vector<unsigned char> box(std::size_t(w) * std::size_t(h) * 4);
  gl.getPixels(x0, y0, w, h, rgbaPixels, 8, box.data());
  int ink = 0;
  for (std::size_t i = 0; i < box.size(); i += 4) ink += box[i] > 128 && box[i + 1] > 128 && box[i + 2] > 128;
  return ink;
}

/// A 2-D frame of width × height on the open window, depth test off, with the bundled font as
/// StartBundledFont gives it.
inline FontSystem* Start2DFrame(int width, int height) {
  if (!gameRendererAttachToWindow()) return nullptr;
  FontSystem* fonts = StartBundledFont(width, height);
  gl.setViewport(0, 0, width, height);
  gl.setCap(depthbufferCap, false);
  return fonts;
}

}  // namespace vr2test
