#pragma once
// Display tests that draw text: the render core on the window's table with the model layer's
// makers and the font system, the bundled font loaded as "default" for a window of the given
// size, and the way back.

#include <string>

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

}  // namespace vr2test
