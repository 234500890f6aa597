/*
 * Turns a Lua description table into an interface graphic by pushing the table, running a maker on
 * it and popping it again. The makers sit behind one pointer that starts at the real ones and can
 * be switched; 2-D callers hand in the maker they want, while 3-D graphics take the mesh maker in
 * force.
 */
#include "game/sensors/overlay/atigraphics.h"

#include "game/view/uigraphic/uigraphic.h"
#include "lua/luaconfig.h"

namespace {
const ATIGraphicMakers kRealMakers{
    [](LuaConfig& config) -> UIGraphic2D* { return makeUIGraphicMesh2D(config); },
    [](LuaConfig& config) -> UIGraphic2D* { return makeUIGraphicText2D(config); },
    [](LuaConfig& config) -> UIGraphic2D* { return makeUIGraphicTexture2D(config); },
    [](LuaConfig& config) -> UIGraphic3D* { return makeUIGraphicMesh(config, true); },
};
const ATIGraphicMakers* s_makers = &kRealMakers;
}  // namespace

void atiSetGraphicMakersForTests(const ATIGraphicMakers* makers) { s_makers = makers != nullptr ? makers : &kRealMakers; }

const ATIGraphicMakers& atiGraphicMakers() { return *s_makers; }

std::unique_ptr<UIGraphic2D> atiMakeGraphic2D(LuaConfig& config, const char* key, UIGraphic2D* (*make)(LuaConfig&)) {
  if (make == nullptr || config.GetType(key) != LuaConfig::LT_TABLE) return nullptr;
  config.PushTable(key);
  // The maker reads the current table, so it has to run between the push and the pop.
  std::unique_ptr<UIGraphic2D> graphic(make(config));
  config.PopTable();
  return graphic;
}

std::unique_ptr<UIGraphic3D> atiMakeGraphic3D(LuaConfig& config, const char* key) {
  if (s_makers->mesh3D == nullptr || config.GetType(key) != LuaConfig::LT_TABLE) return nullptr;
  config.PushTable(key);
  std::unique_ptr<UIGraphic3D> graphic(s_makers->mesh3D(config));
  config.PopTable();
  return graphic;
}
