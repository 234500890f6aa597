#pragma once
// Three small pieces the scene uses around lights and shaders: the lighting hooks the frame
// calls in lighting mode 2, the player's lighting detail option, and the keys of the shader
// variables the game sets on meshes, resolved once at start-up.
//
// Main thread only. Nothing here fails.

#include <cstdint>

#include "core/math/matrix.h"

namespace Internal {

/// One shader variable the game sets by key.
struct NameKey {
  const char* name;
  int index;  // equal to the row number
  uint32_t key;
};
inline constexpr int kNameKeyCount = 45;
/// The variables, by index ("engineshader" … "$normals"); keys filled by ShaderVariablesStartup.
extern NameKey g_nameKeys[kNameKeyCount];

}  // namespace Internal

/// Resolves every variable name of the table into the state-block manager's key; false when
/// the manager has not started.
bool ShaderVariablesStartup();

/// Register and remove the lighting modifier. No modifier exists, so nothing is registered:
/// lighting mode 2 draws as mode 1.
void lightBegin();
void lightEnd();
/// Keeps the inverse of the view's rotation (its translation dropped, then transposed).
void lightSetViewTransform(const matrix4& view);
const matrix4& lightGetViewInverse();

/// The player's lighting detail option.
class LightOption {
 public:
  /// Level 0 (or below) no point lights and priority −1; 1 priority 0; 2 priority 1; 3 point
  /// lights and priority 1; 4 or more as 0. The navigation lights' point-light switch hears of
  /// it always, the effects' highest light priority only while a game runs (ViewUpCalls).
  static void SetLOD(int level);
};
