#pragma once
// How the overlays make their graphics from a description table (the interface graphics of
// game/view/uigraphic): a 2-D mesh, text or texture, or a 3-D mesh. Tests put makers of their
// own in the place of the real ones. Main thread only.

#include <memory>

class LuaConfig;
class UIGraphic2D;
class UIGraphic3D;

struct ATIGraphicMakers {
  /// Each makes the graphic described by the current table, or answers null (traced).
  UIGraphic2D* (*mesh2D)(LuaConfig& config) = nullptr;
  UIGraphic2D* (*text2D)(LuaConfig& config) = nullptr;
  UIGraphic2D* (*texture2D)(LuaConfig& config) = nullptr;
  UIGraphic3D* (*mesh3D)(LuaConfig& config) = nullptr;
};

/// Test seam: the makers to use instead of the real graphics (null: the real ones).
void atiSetGraphicMakersForTests(const ATIGraphicMakers* makers);
/// The makers in force.
const ATIGraphicMakers& atiGraphicMakers();
/// The graphic described by the table key of the current table, made by make; null when the
/// key is no table or the graphic fails.
std::unique_ptr<UIGraphic2D> atiMakeGraphic2D(LuaConfig& config, const char* key, UIGraphic2D* (*make)(LuaConfig&));
std::unique_ptr<UIGraphic3D> atiMakeGraphic3D(LuaConfig& config, const char* key);
