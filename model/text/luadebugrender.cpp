/*
 * Turns script calls into requests to DebugRender and gives the application control over the back
 * end behind them. A script function goes through a binding made in Register to one of the small
 * free functions, which forwards its arguments with the channel name. The back end is separate
 * from the script library: named application calls create and drop it, and s_backEnd records
 * whether it exists.
 */
#include "model/text/luadebugrender.h"

#include "app/appcalls.h"
#include "app/appsystems.h"
#include "lua/luabinding.h"
#include "model/text/debugrender.h"

namespace {

// The script's texts name their font by this one string.
const std::string s_defaultFont = "default";

void drText2d(const char* channel, float x, float y, const char* text, int red, int green, int blue) {
  DebugRender::Text2D element;
  element.x = x;
  element.y = y;
  element.setText(text);
  // Dividing by 256 keeps the usual 0 to 255 range just below one: 255 becomes about 0.996 and 128
  // exactly 0.5.
  element.colour = vector4(static_cast<float>(red) / 256.0f, static_cast<float>(green) / 256.0f,
                           static_cast<float>(blue) / 256.0f, 1.0f);
  element.justification = 0;
  element.font = s_defaultFont;
  DebugRender::Draw(element, channel);
}

void drSetDisplay(const char* channel, bool show) { DebugRender::SetDisplay(channel, show); }
void drSetAutoClear(const char* channel, bool on) { DebugRender::SetAutoClear(channel, on); }
void drClear(const char* channel) { DebugRender::Clear(channel); }

LuaDebugRenderLib s_library;

// The back end the application registered at start-up.
DebugRenderProxyImp* s_backEnd = nullptr;

}  // namespace

LuaDebugRenderLib::LuaDebugRenderLib() { LuaLibMan::AddLibrary(kName, this); }

LuaDebugRenderLib::~LuaDebugRenderLib() { LuaLibMan::RemLibrary(kName, this); }

LuaDebugRenderLib& LuaDebugRenderLib::instance() { return s_library; }

bool LuaDebugRenderLib::Register(LuaConfig& config) {
  auto keep = [&](const LuaBinding::Obj& handle) { StoreLuaBindingObj(config, handle); };
  LuaConfig* c = &config;
  keep(LuaBinding::Bind(c, "dr_text2d", &drText2d, "dr_text2d(channel, x, y, text, red, green, blue)"));
  keep(LuaBinding::Bind(c, "dr_setdisplay", &drSetDisplay, "dr_setdisplay(channel, show)"));
  keep(LuaBinding::Bind(c, "dr_setautoclear", &drSetAutoClear, "dr_setautoclear(channel, on)"));
  keep(LuaBinding::Bind(c, "dr_clear", &drClear, "dr_clear(channel)"));
  return true;
}

bool LuaDebugRenderLib::DeRegister(LuaConfig& config) {
  ClearLuaBindingObj(config);
  return true;
}

void debugRenderInstallAppCalls() {
  AppSystemInstall<void()>(CallName::DebugRender_Register, [] {
    // A repeated call keeps the back end already registered, so there is at most one for
    // Unregister to release.
    if (s_backEnd != nullptr) return;
    s_backEnd = new DebugRenderProxyImp();
    DebugRender::Register(s_backEnd);
  });
  AppSystemInstall<void()>(CallName::DebugRender_Unregister, [] {
    if (s_backEnd == nullptr) return;
    DebugRender::Unregister(s_backEnd);
    // DebugRender lets go of the back end before its reference is dropped; clearing the pointer
    // lets a later Register make a new one.
    s_backEnd->release();
    s_backEnd = nullptr;
  });
  AppSystemInstall<bool()>(CallName::GameInit_clearDebugRenderQueue, [] {
    DebugRender::Clear("");
    return true;
  });
}
