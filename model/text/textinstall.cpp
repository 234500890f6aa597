/*
 * Hands out functions through which the render core and the application use text and 2-D drawing
 * without naming the classes behind them. Render entries are slots in a RenderUpCalls table,
 * application entries are filed under CallName keys. The font system lambdas look the instance up
 * when they are called, not when they are installed, so installing may come before the font system
 * exists.
 */
#include "model/text/textinstall.h"

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "model/text/draw.h"
#include "model/text/fontsystem.h"
#include "model/text/luadebugrender.h"
#include "render/upcalls.h"

void textFillUpCalls(RenderUpCalls& calls) {
  calls.fontStartup = FontSystem::Startup;
  calls.fontShutdown = FontSystem::Shutdown;
  calls.releaseDraw = [] { Draw_releaseInstance(); };
  calls.makeFontSystem = [] { return new FontSystem(); };
}

void textRegisterUpCalls() {
  RenderUpCalls calls = renderUpCalls();
  textFillUpCalls(calls);
  setRenderUpCalls(calls);
}

void textInstallAppCalls() {
  AppSystemInstall<void(unsigned int, unsigned int)>(CallName::FontSystem_setResolution,
                                                      [](unsigned int width, unsigned int height) {
                                                        if (FontSystem* fonts = FontSystem::instance())
                                                          fonts->setResolution(static_cast<int>(width),
                                                                               static_cast<int>(height));
                                                      });
  AppSystemInstall<void(const FontNameMap*)>(CallName::FontSystem_setFontNameMap, [](const FontNameMap* map) {
    if (FontSystem* fonts = FontSystem::instance()) fonts->setFontNameMap(map);
  });
  AppSystemInstall<bool(const char*)>(CallName::FontSystem_loadBitmapFont, [](const char* name) {
    // Without a font system the answer is false, the same as for a font that fails to load; the
    // two setters above do nothing in that case.
    FontSystem* fonts = FontSystem::instance();
    return fonts != nullptr && fonts->loadBitmapFont(name);
  });
  // The bracket's rectangle lives until the next begin2D, as the font system reads it.
  AppSystemInstall<void(float, float, float, float)>(CallName::Draw_begin2D,
                                                      [](float left, float right, float bottom, float top) {
                                                        static vector4 s_rect;
                                                        Draw* draw = Draw::getInstance();
                                                        // An open bracket keeps its rectangle: a nested call
                                                        // returns before it writes s_rect, which would
                                                        // otherwise change under the text being drawn.
                                                        if (draw->in2D()) return;
                                                        s_rect = vector4(left, right, bottom, top);
                                                        draw->begin2D(&s_rect);
                                                      });
  AppSystemInstall<void()>(CallName::Draw_end2D, [] { Draw::getInstance()->end2D(); });
  debugRenderInstallAppCalls();
}
