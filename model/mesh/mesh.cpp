/*
 * Implements the per-object side of model drawing: an instance copies the shader bindings of a
 * shared model, and its lookups then answer from those copies. Attaching a model comes first,
 * because it fills the lists that the block, mask and variable lookups, the pass switches and the
 * variable caches work on. A variable cache is built once per slot and then written through
 * repeatedly. The rest supplies default bounding spheres and a material whose modifier list and
 * switch count are shared by all materials.
 */
#include "model/mesh/mesh.h"

#include <algorithm>
#include <cstring>

Mesh::LockType Mesh::m_lockMode = Mesh::LockDefault;

void Mesh::getBoundingSphere(float* radius, vector3* centre) {
  if (radius != nullptr) *radius = 1.0f;
  if (centre != nullptr) *centre = vector3();
}

void SubMesh::render(const MeshInstance*, Mesh::LockType, uint32_t, float, const vector4&) {}

void SubMesh::getBoundingSphere(float* radius, vector3* centre) const {
  if (radius != nullptr) *radius = 1.0f;
  if (centre != nullptr) *centre = vector3();
}

// ---------------------------------------------------------------------------------------------
// MeshInstance

MeshInstance* MeshInstance::create() { return Constructor::getInstance()->createMeshInstance(); }

// Frees only the copied bindings; the attached mesh is not owned and stays alive.
MeshInstance::~MeshInstance() { clearLists(); }

void MeshInstance::clearLists() {
  for (ShaderList& list : m_lists) {
    for (ShaderBinding* binding : list) delete binding;
    list.clear();
  }
}

// Cached variable positions point into stores reached through the old bindings, so the caches are
// emptied along with the lists. Every slot has to be built again with initCacheVariable after a
// new attach. Null entries are copied as null rather than skipped, which keeps each shader index
// equal to the model's own.
void MeshInstance::attachMesh(const Mesh* mesh) {
  clearLists();
  for (VariableCache& cache : m_caches) cache = VariableCache();
  m_mesh = mesh;
  if (mesh != nullptr) {
    for (uint32_t type = 0; type < SBT_Count; ++type)
      for (const ShaderBinding* binding : mesh->getShaders(static_cast<StateBlock_Type>(type)))
        m_lists[type].push_back(binding != nullptr ? new ShaderBinding(*binding) : nullptr);
  }
  currentList = 0;
}

// The common bounds check for the lookups. currentList is a public field, so a value of 3 or more
// is caught here as well as an index past the end.
ShaderBinding* MeshInstance::entry(uint32_t index) const {
  if (currentList >= SBT_Count) return nullptr;
  const ShaderList& list = m_lists[currentList];
  return index < list.size() ? list[index] : nullptr;
}

CompoundStateBlock* MeshInstance::getBlock(uint32_t index) const {
  const ShaderBinding* binding = entry(index);
  return binding != nullptr ? binding->getBlock() : nullptr;
}

StateVariableInstance* MeshInstance::getVariable(uint32_t index) const {
  const ShaderBinding* binding = entry(index);
  return binding != nullptr ? binding->getVariables() : nullptr;
}

uint32_t MeshInstance::getBlockMask(uint32_t index) const {
  const ShaderBinding* binding = entry(index);
  return binding != nullptr ? binding->getActiveMask() : 0;
}

bool MeshInstance::isBlockActive(uint32_t index, uint32_t pass) const {
  // The range test comes first because shifting a 32-bit value by 32 or more is undefined. With
  // mask 5 (binary 101), passes 0 and 2 are on and pass 1 is off.
  return pass < 32 && (getBlockMask(index) >> pass & 1u) != 0;
}

bool MeshInstance::activateBlock(uint32_t index, const std::string& passName, bool on) {
  ShaderBinding* binding = entry(index);
  if (binding == nullptr || binding->getBlock() == nullptr) return false;
  const CompoundStateBlock* block = binding->getBlock();
  const uint32_t passes = std::min(block->getNumBlocks(), CompoundStateBlock::kMaxPasses);
  for (uint32_t pass = 0; pass < passes; ++pass) {
    const auto commands = block->getBlock(pass);
    if (commands == nullptr || commands->getName() != passName) continue;
    const uint32_t bit = 1u << pass;
    const uint32_t mask = binding->getActiveMask();
    // Changes this instance's copy only, so other objects sharing the model keep their passes.
    // Switching pass 2 on turns mask 1 into 5; switching it off again gives back 1.
    binding->setActiveMask(on ? (mask | bit) : (mask & ~bit));
    return true;
  }
  return false;
}

bool MeshInstance::initCacheVariable(uint32_t slot, uint32_t key) {
  if (slot >= 4) return false;
  VariableCache& cache = m_caches[slot];
  cache.key = key;
  // Building a slot again replaces its earlier positions instead of adding to them.
  cache.indices.clear();
  for (ShaderList& list : m_lists) {
    for (ShaderBinding* binding : list) {
      StateVariableInstance* store = binding != nullptr ? binding->getVariables() : nullptr;
      const int index = store != nullptr ? store->findVariable(key) : -1;
      if (index >= 0) cache.indices.push_back({store, index});
    }
  }
  return !cache.indices.empty();
}

void MeshInstance::updateCacheVariable(uint32_t slot, const void* value, std::size_t size) {
  if (slot >= 4 || value == nullptr) return;
  // The store copies its type's size: give it a whole value slot.
  alignas(16) unsigned char bytes[StateVariableInstance::kValueBytes] = {};
  // Longer input is cut to the slot size, and shorter input leaves the remaining bytes zero.
  std::memcpy(bytes, value, std::min(size, sizeof bytes));
  for (const VariableCacheIndex& at : m_caches[slot].indices) at.store->setVariableData(static_cast<uint32_t>(at.index), bytes);
}

void MeshInstance::render(const matrix4& transform, uint32_t level, float alpha, const vector4& colour) const {
  // The instance holds a const mesh while the drawing method is not const, hence the cast. Passing
  // this lets the mesh's drawers look up their bindings here.
  if (m_mesh != nullptr) const_cast<Mesh*>(m_mesh)->render(transform, this, level, alpha, colour, -1);
}

// ---------------------------------------------------------------------------------------------
// Material

std::vector<void*> Material::s_modifiers;
int32_t Material::s_switches = 0;

Material* Material::create() { return Constructor::getInstance()->createMaterial(); }

void Material::clear() {
  gouraud = true;
  word1 = 0x0A01;
  ambient = diffuse = specular = fourth = vector4(0.0f, 0.0f, 0.0f, 1.0f);
  scalar = 0.0f;
  word2 = word3 = 0x030A;
}

bool Material::addModifier(void* modifier) {
  s_modifiers.push_back(modifier);
  return true;
}

bool Material::remModifier(void* modifier) {
  auto it = std::find(s_modifiers.begin(), s_modifiers.end(), modifier);
  if (it == s_modifiers.end()) return false;
  // Removes the first match only, so a modifier added twice has to be removed twice.
  s_modifiers.erase(it);
  return true;
}

bool Material::clearModifiers() {
  s_modifiers.clear();
  return true;
}
