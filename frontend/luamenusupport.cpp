/*
 * Gives scripts two functions that switch the subtitle mode. The static s_library enters itself in
 * LuaLibMan when constructed and leaves it when destroyed. Register binds the functions into a
 * script state, and DeRegister clears that state's bindings.
 */
#include "frontend/luamenusupport.h"

#include "game/hud/subtitle.h"
#include "lua/luabinding.h"

namespace UI {
namespace {

void setSubtitleMode(SubtitleMode mode) {
  if (Subtitle* subtitles = Subtitle::instance()) subtitles->SetMode(mode);
}

void subtitleNarrow() { setSubtitleMode(SubtitleNarrow); }
void subtitleWide() { setSubtitleMode(SubtitleWide); }

// Constructed during static initialization, so LuaLibMan::AddLibrary has to work that early.
LuaMenuSupportLib s_library;

}  // namespace

LuaMenuSupportLib::LuaMenuSupportLib() { LuaLibMan::AddLibrary(LUALIB_MENUSUPPORT, this); }
LuaMenuSupportLib::~LuaMenuSupportLib() { LuaLibMan::RemLibrary(LUALIB_MENUSUPPORT, this); }
LuaMenuSupportLib& LuaMenuSupportLib::instance() { return s_library; }

bool LuaMenuSupportLib::Register(LuaConfig& config) {
  LuaConfig* c = &config;
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "UI_SubtitleNarrow", &subtitleNarrow, "UI_SubtitleNarrow()"));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "UI_SubtitleWide", &subtitleWide, "UI_SubtitleWide()"));
  return true;
}

bool LuaMenuSupportLib::DeRegister(LuaConfig& config) {
  ClearLuaBindingObj(config);
  return true;
}

}  // namespace UI

// Naming the object keeps it, and so its registration, in the program.
void luaMenuSupportInstall() { (void)UI::LuaMenuSupportLib::instance(); }
