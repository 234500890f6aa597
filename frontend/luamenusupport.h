#pragma once
// UI::LuaMenuSupportLib, the library "LuaMenuSupport" of the application's script state (open
// in the front end and in a match): functions the screens' layout files call from their
// buttons and events. So far:
// - "UI_SubtitleNarrow" () shows subtitles in their regions' narrow elements;
// - "UI_SubtitleWide" () shows them in the wide ones (the start-up mode).
// Each does nothing while the subtitles are not started. Main thread only.

#include "lua/lualibrary.h"

namespace UI {

inline constexpr const char* LUALIB_MENUSUPPORT = "LuaMenuSupport";

class LuaMenuSupportLib final : public LuaLibrary {
 public:
  LuaMenuSupportLib();
  ~LuaMenuSupportLib() override;
  bool Register(LuaConfig& config) override;
  bool DeRegister(LuaConfig& config) override;
  static LuaMenuSupportLib& instance();
};

}  // namespace UI

/// Makes sure the library is in the registry (it enters it as the program starts).
void luaMenuSupportInstall();
