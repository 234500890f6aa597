/*
 * Looks up render states and variable keys by name for the meshes, through the state-block manager
 * or a finder set in its place. A missing manager gives null or 0.
 */
#include "model/mesh/shaderbinding.h"

#include "render/stateblockmanager.h"

namespace {

ShaderBlockFinder g_finder = nullptr;

}  // namespace

void setShaderBlockFinder(ShaderBlockFinder finder) { g_finder = finder; }

CompoundStateBlock* findShaderBlock(const char* name) {
  if (name == nullptr) return nullptr;
  // A finder's answer is final: its null does not fall back to the manager.
  if (g_finder != nullptr) return g_finder(name);
  StateBlockManager* manager = StateBlockManager::i();
  return manager != nullptr ? manager->findCompoundStateBlock(name) : nullptr;
}

CompoundStateBlock* getOverrideShaderBlock() {
  StateBlockManager* manager = StateBlockManager::i();
  return manager != nullptr ? manager->getOverrideBlock() : nullptr;
}

uint32_t shaderVariableKey(const char* name) {
  StateBlockManager* manager = StateBlockManager::i();
  return manager != nullptr && name != nullptr ? manager->getVariableKey(name) : 0;
}
