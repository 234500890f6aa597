#include "model/mesh/shaderbinding.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

namespace {

ShaderBlockFinder g_finder = nullptr;
ShaderBlock* g_override = nullptr;

std::string folded(const std::string& name) {
  std::string out = name;
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::size_t shaderVarSize(ShaderVarType type) {
  switch (type) {
    case SV_Bool: return 1;
    case SV_Float:
    case SV_Int: return 4;
    case SV_Vector:
    case SV_Colour: return 16;
    case SV_Texture: return sizeof(Texture*);
    case SV_Matrix: return 64;
  }
  return 0;
}

uint32_t shaderVariableKey(const std::string& name) {
  static std::unordered_map<std::string, uint32_t> keys;
  auto [it, added] = keys.emplace(folded(name), static_cast<uint32_t>(keys.size() + 1));
  return it->second;
}

int ShaderVariables::addVariable(const std::string& name, ShaderVarType type) {
  const uint32_t key = shaderVariableKey(name);
  const int existing = findVariable(key);
  if (existing >= 0) return existing;
  Var var;
  var.key = key;
  var.type = type;
  var.name = name;
  m_vars.push_back(var);
  return static_cast<int>(m_vars.size() - 1);
}

int ShaderVariables::findVariable(uint32_t key) const {
  for (std::size_t i = 0; i < m_vars.size(); ++i)
    if (m_vars[i].key == key) return static_cast<int>(i);
  return -1;
}

bool ShaderVariables::setVariableData(int index, const void* data, std::size_t size) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_vars.size()) return false;
  Var& var = m_vars[static_cast<std::size_t>(index)];
  const std::size_t need = shaderVarSize(var.type);
  std::memset(var.value, 0, sizeof var.value);
  if (data != nullptr) std::memcpy(var.value, data, std::min(need, size));
  return true;
}

bool ShaderVariables::setVariable(const std::string& name, const void* data, std::size_t size) {
  return setVariableData(findVariable(name), data, size);
}

bool ShaderVariables::setTexture(int index, Texture* texture) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_vars.size()) return false;
  Var& var = m_vars[static_cast<std::size_t>(index)];
  if (var.type != SV_Texture) return false;
  std::memcpy(var.value, &texture, sizeof texture);
  return true;
}

Texture* ShaderVariables::getTexture(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_vars.size()) return nullptr;
  const Var& var = m_vars[static_cast<std::size_t>(index)];
  if (var.type != SV_Texture) return nullptr;
  Texture* texture = nullptr;
  std::memcpy(&texture, var.value, sizeof texture);
  return texture;
}

void setShaderBlockFinder(ShaderBlockFinder finder) { g_finder = finder; }

ShaderBlock* findShaderBlock(const char* name) { return g_finder != nullptr && name != nullptr ? g_finder(name) : nullptr; }

void setOverrideShaderBlock(ShaderBlock* block) { g_override = block; }

ShaderBlock* getOverrideShaderBlock() { return g_override; }

ShaderBinding::ShaderBinding(ShaderBlock* block) : block(block) {
  if (block == nullptr) return;
  variables = block->getVariables();
  mask = block->getDefaultMask();
}
