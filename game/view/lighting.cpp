/*
 * Fills the shader-variable table with keys from the state-block manager, keeps a rotation-only
 * inverse of the view matrix, and turns a lighting detail level into two settings sent through the
 * view up-calls. The keys stay 0 until ShaderVariablesStartup has run with a manager present. The
 * matrix is file-level state: lightGetViewInverse returns what the last lightSetViewTransform
 * left.
 */
#include "game/view/lighting.h"

#include "app/appcalls.h"
#include "game/view/upcalls.h"
#include "model/mesh/mesh.h"
#include "render/stateblockmanager.h"

namespace Internal {

// The second number must equal the row's position, so a new row belongs at the end, with
// kNameKeyCount raised to match; one put in the middle would shift the index of the rows after it.
NameKey g_nameKeys[kNameKeyCount] = {
    {"engineshader", 0, 0},
    {"bridge", 1, 0},
    {"thruster", 2, 0},
    {"thrusterLight", 3, 0},
    {"thrusterAdditiveLight", 4, 0},
    {"subsystem", 5, 0},
    {"badge", 6, 0},
    {"badgeAdditiveLight", 7, 0},
    {"$diffuseon", 8, 0},
    {"$diffuseoff", 9, 0},
    {"$glowon", 10, 0},
    {"$glowoff", 11, 0},
    {"$thrust", 12, 0},
    {"$badge", 13, 0},
    {"$bright", 14, 0},
    {"$teambase", 15, 0},
    {"$teamstripe", 16, 0},
    {"$c", 17, 0},
    {"$diffuse0", 18, 0},
    {"$glow0", 19, 0},
    {"$weight", 20, 0},
    {"$normalizationCube", 21, 0},
    {"$passThough3d", 22, 0},
    {"$shadow", 23, 0},
    {"$fillLight", 24, 0},
    {"$ambient", 25, 0},
    {"$keyLight", 26, 0},
    {"$cubeMap", 27, 0},
    {"$fade", 28, 0},
    {"$diffuseColour", 29, 0},
    {"$emissionColour", 30, 0},
    {"$mask", 31, 0},
    {"$diffuse", 32, 0},
    {"$glow", 33, 0},
    {"$fogColour", 34, 0},
    {"$addColour", 35, 0},
    {"ship", 36, 0},
    {"shadowLight", 37, 0},
    {"$dummy", 38, 0},
    {"$shadowColour", 39, 0},
    {"resource", 40, 0},
    {"resourceNM", 41, 0},
    {"$diffuseA", 42, 0},
    {"$diffuseB", 43, 0},
    {"$normals", 44, 0},
};

}  // namespace Internal

namespace {

// No lighting modifier is ever made; the hooks register one only if it exists, so the
// modifier lists never hold a null entry that drawing code would call.
void* lightMod = nullptr;
matrix4 viewInv;

}  // namespace

bool ShaderVariablesStartup() {
  StateBlockManager* manager = StateBlockManager::i();
  // Leaves the keys untouched, so the call can be repeated once the manager is up.
  if (manager == nullptr) return false;
  for (Internal::NameKey& row : Internal::g_nameKeys) row.key = manager->getVariableKey(row.name);
  return true;
}

void lightBegin() {
  if (lightMod != nullptr) Material::addModifier(lightMod);
}

void lightEnd() {
  if (lightMod != nullptr) Material::remModifier(lightMod);
}

void lightSetViewTransform(const matrix4& view) {
  viewInv = view;
  // Elements 12 to 14 hold the translation. Once they are cleared, the transpose of a pure
  // rotation is its inverse, so no general inversion is needed; this holds only for a view without
  // scale.
  viewInv.m[12] = viewInv.m[13] = viewInv.m[14] = 0.0f;
  viewInv.Transpose();
}

const matrix4& lightGetViewInverse() { return viewInv; }

void LightOption::SetLOD(int level) {
  bool pointLights = false;
  int priority = -1;
  switch (level) {
    case 1: priority = 0; break;
    case 2: priority = 1; break;
    case 3:
      pointLights = true;
      priority = 1;
      break;
    default: break;
  }
  viewUpCalls().enableNavPointLight(pointLights);
  if (AppCall::GameObjIsRunning()) viewUpCalls().setMaxLightPriority(priority);
}
