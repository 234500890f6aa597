/*
 * Stores a model's parts and forwards work to them. MultiMesh keeps a row of BasicMesh levels and
 * sends most queries to its working level, which render also moves. ParentMesh collects
 * sub-meshes, goblins, shader bindings and textures through its add methods; convertObject then
 * resolves texture numbers and finishes each part, after which parts are drawn one at a time by
 * index. Lookups by index answer null when out of range, and the draw methods rely on that to
 * skip.
 */
#include "model/mesh/parentmesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/texture.h"

// renderGoblinMesh reads this at each call, so a toggle takes effect from the next goblin draw.
bool g_renderGoblins = true;
float g_twkMinLOD = 0.1f;
float g_twkDetailLevel = 0.5f;
float g_goblinTol = 0.01f;

// The returned value lets a caller switch goblins for a while and then put back whatever was set
// before.
bool objectToggleGoblins(bool on) {
  const bool previous = g_renderGoblins;
  g_renderGoblins = on;
  return previous;
}
void objectMinLOD(float value) { g_twkMinLOD = value; }
void objectDetailLevel(float value) { g_twkDetailLevel = value; }
void objectGoblinTol(float value) { g_goblinTol = value; }

// ---------------------------------------------------------------------------------------------
// MultiMesh

MultiMesh* MultiMesh::create() { return Constructor::getInstance()->createMultiMesh(); }

MultiMesh::~MultiMesh() {
  for (BasicMesh* level : m_levels)
    if (level != nullptr) level->release();
}

// The old levels are released before the vector is overwritten, as it holds the only pointers this
// mesh has to them. The working level returns to 0 because the former one may lie past the new
// count; with n = 0 there is no level and getLOD answers null.
void MultiMesh::createLOD(uint32_t n) {
  for (BasicMesh* level : m_levels)
    if (level != nullptr) level->release();
  m_levels.assign(n, nullptr);
  // The loop variable is a reference to the pointer, so each new mesh lands in the vector itself.
  for (BasicMesh*& level : m_levels) level = BasicMesh::create();
  m_working = 0;
}

// The level is not checked here. One past the end makes getLOD answer null, and the forwarding
// methods then do nothing or give their fallback: 0 polygons, a null shader list, the base class's
// sphere.
uint32_t MultiMesh::setWorkingLOD(uint32_t level) {
  const uint32_t previous = m_working;
  m_working = level;
  return previous;
}

void MultiMesh::adjustDetail(float detail, Mesh::LockType lock) {
  if (BasicMesh* level = getLOD(m_working)) level->adjustDetail(detail, lock);
}

void MultiMesh::render(const MeshInstance* instance, Mesh::LockType lock, uint32_t level, float alpha, const vector4& colour) {
  if (!shown) return;
  BasicMesh* mesh = getLOD(level);
  if (mesh == nullptr) return;
  // Recorded only once the level is known to exist, so a hidden mesh or a bad level leaves the
  // working level as it was. Later forwarding calls such as getNumPolys then describe the level
  // last drawn.
  m_working = level;
  mesh->render(instance, lock, level, alpha, colour);
}

// Goes to all levels, unlike getShaderList, which asks only the working one. The levels share one
// list pointer.
void MultiMesh::setShaderList(StateBlock_Type type, const ShaderList* list) {
  for (BasicMesh* level : m_levels)
    if (level != nullptr) level->setShaderList(type, list);
}

const ShaderList* MultiMesh::getShaderList(StateBlock_Type type) const {
  const BasicMesh* level = getLOD(m_working);
  return level != nullptr ? level->getShaderList(type) : nullptr;
}

void MultiMesh::optimize() {
  for (BasicMesh* level : m_levels)
    if (level != nullptr) level->optimize();
}

void MultiMesh::createDisplayLists() {
  for (BasicMesh* level : m_levels)
    if (level != nullptr) level->createDisplayLists();
}

void MultiMesh::getBoundingSphere(float* radius, vector3* centre) const {
  if (const BasicMesh* level = getLOD(m_working)) level->getBoundingSphere(radius, centre);
  else SubMesh::getBoundingSphere(radius, centre);
}

int MultiMesh::getNumPolys() const {
  const BasicMesh* level = getLOD(m_working);
  return level != nullptr ? level->getNumPolys() : 0;
}

// Changes the working level alone; to reach another level, call setWorkingLOD first.
void MultiMesh::setMinLOD(float value) {
  if (BasicMesh* level = getLOD(m_working)) level->setMinLOD(value);
}

void MultiMesh::setDetailLevel(float value) {
  if (BasicMesh* level = getLOD(m_working)) level->setDetailLevel(value);
}

// ---------------------------------------------------------------------------------------------
// ParentMesh

ParentMesh* ParentMesh::create() { return Constructor::getInstance()->createParentMesh(); }

// Bindings are deleted, while sub-meshes and goblins are released. Textures go back through the
// registry and are left alone when no registry exists any more.
ParentMesh::~ParentMesh() {
  for (ShaderList& list : m_shaders) {
    for (ShaderBinding* binding : list) delete binding;
    list.clear();
  }
  for (SubMesh* subMesh : m_subMeshes) subMesh->release();
  for (BasicMesh* goblin : m_goblins) goblin->release();
  TextureRegistry* registry = TextureRegistry::existing();
  for (Texture* texture : m_textures)
    if (texture != nullptr && registry != nullptr) registry->releaseTexture(texture);
}

void ParentMesh::clear() {
  for (SubMesh* subMesh : m_subMeshes) subMesh->release();
  m_subMeshes.clear();
  m_dirty = true;
  for (ShaderList& list : m_shaders) list.clear();
  m_textures.clear();
  m_textureNames.clear();
}

// Null is dropped here so that the loops over m_subMeshes can call through each pointer unchecked.
// The mesh takes over the caller's reference and releases it in the destructor.
void ParentMesh::addSubMesh(SubMesh* subMesh) {
  if (subMesh != nullptr) m_subMeshes.push_back(subMesh);
}

SubMesh* ParentMesh::getSubMesh(int index) const {
  // The sign test must come before the cast, since a negative index would turn into a huge
  // unsigned one.
  return index >= 0 && index < numSubMesh() ? m_subMeshes[static_cast<std::size_t>(index)] : nullptr;
}

BasicMesh* ParentMesh::getSubMesh(int index, uint32_t level) const {
  auto* multi = dynamic_cast<MultiMesh*>(getSubMesh(index));
  return multi != nullptr ? multi->getLOD(level) : nullptr;
}

const std::string& ParentMesh::textureName(int index) const {
  // A static string, because the function returns a reference that must outlive the call.
  static const std::string none;
  return index >= 0 && index < numTextures() ? m_textureNames[static_cast<std::size_t>(index)] : none;
}

SubMesh* ParentMesh::getDrawnSubMesh(int index, uint32_t level) const {
  SubMesh* subMesh = getSubMesh(index);
  if (auto* multi = dynamic_cast<MultiMesh*>(subMesh)) return multi->getLOD(level);
  return subMesh;
}

void ParentMesh::addShader(StateBlock_Type type, ShaderBinding* binding) {
  if (type < SBT_Count) m_shaders[type].push_back(binding);
}

// Names and textures are pushed together, so one index serves both vectors. That index is also the
// number convertShaders looks up, so the order of the calls matters.
void ParentMesh::addTexture(const std::string& name, Texture* texture) {
  m_textureNames.push_back(name);
  m_textures.push_back(texture);
}

Texture* ParentMesh::findTexture(int index) const {
  return index >= 0 && index < numTextures() ? m_textures[static_cast<std::size_t>(index)] : nullptr;
}

// The comparison is exact, case included, and the first of several equal names wins.
int ParentMesh::findTexture(const std::string& name) const {
  for (std::size_t i = 0; i < m_textureNames.size(); ++i)
    if (m_textureNames[i] == name) return static_cast<int>(i);
  return -1;
}

void ParentMesh::addGoblin(BasicMesh* goblin) {
  if (goblin != nullptr) m_goblins.push_back(goblin);
}

BasicMesh* ParentMesh::getGoblin(int index) const {
  return index >= 0 && index < numGoblins() ? m_goblins[static_cast<std::size_t>(index)] : nullptr;
}

// Puts a box around each sub-mesh's sphere, takes the middle of the joint box as centre, then
// grows the radius until it reaches the far side of each sphere. Spheres of radius 1 at x = 0 and
// radius 2 at x = 10 span -1 to 12, so the centre is 5.5 and the radius max(5.5 + 1, 4.5 + 2) =
// 6.5.
bool ParentMesh::computeBoundingSphere(std::string* error) {
  bool any = false;
  vector3 low, high;
  std::vector<std::pair<float, vector3>> spheres;
  for (SubMesh* subMesh : m_subMeshes) {
    float radius = 1.0f;
    vector3 centre;
    subMesh->getBoundingSphere(&radius, &centre);
    // A radius of exactly 20000 still passes. Refusal returns before m_radius and m_centre are
    // written, so the earlier sphere stays.
    if (radius > 20000.0f && subMesh->name.compare(0, 4, "META") != 0) {
      if (error != nullptr) {
        char text[600];
        // snprintf cuts long names to fit the buffer and still ends the text with a zero.
        std::snprintf(text, sizeof text, "Error: Mesh with radius greater then 20km (%s | %s)", subMesh->jointName.c_str(),
                      subMesh->name.c_str());
        *error = text;
      }
      return false;
    }
    spheres.emplace_back(radius, centre);
    const vector3 a(centre.x - radius, centre.y - radius, centre.z - radius);
    const vector3 b(centre.x + radius, centre.y + radius, centre.z + radius);
    if (!any) {
      low = a;
      high = b;
      any = true;
    } else {
      low = vector3(std::min(low.x, a.x), std::min(low.y, a.y), std::min(low.z, a.z));
      high = vector3(std::max(high.x, b.x), std::max(high.y, b.y), std::max(high.z, b.z));
    }
  }
  m_centre = any ? vector3((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f) : vector3();
  // Starting at 1 makes this the smallest radius reported, also for a model without sub-meshes.
  float radius = 1.0f;
  for (const auto& [r, c] : spheres) {
    const float dx = c.x - m_centre.x, dy = c.y - m_centre.y, dz = c.z - m_centre.z;
    radius = std::max(radius, std::sqrt(dx * dx + dy * dy + dz * dz) + r);
  }
  m_radius = radius;
  return true;
}

void ParentMesh::getBoundingSphere(float* radius, vector3* centre) {
  // A negative radius means not computed yet. Once it is set the cached sphere is answered as it
  // is, so add the sub-meshes before the first call.
  if (m_radius < 0.0f && !computeBoundingSphere(nullptr)) {
    // The loader refuses such models; one built in memory reports the unit sphere.
    m_radius = 1.0f;
    m_centre = vector3();
  }
  if (radius != nullptr) *radius = m_radius;
  if (centre != nullptr) *centre = m_centre;
}

int ParentMesh::getNumPolys() const {
  int total = 0;
  // Goblins are not counted. A MultiMesh contributes just its working level, so the total can
  // change after a draw.
  for (const SubMesh* subMesh : m_subMeshes) total += subMesh->getNumPolys();
  return total;
}

void ParentMesh::setMinLOD(float value) {
  for (SubMesh* subMesh : m_subMeshes) subMesh->setMinLOD(value);
}

void ParentMesh::setDetailLevel(float value) {
  for (SubMesh* subMesh : m_subMeshes) subMesh->setDetailLevel(value);
}

bool ParentMesh::setIdentityTransform(bool flag) {
  const bool previous = m_identity;
  m_identity = flag;
  return previous;
}

void ParentMesh::renderSubMesh(const matrix4&, const MeshInstance* instance, uint32_t level, float alpha,
                               const vector4& colour, int index) {
  if (SubMesh* subMesh = getSubMesh(index)) subMesh->render(instance, getLocking(), level, alpha, colour);
}

void ParentMesh::renderGoblinMesh(const matrix4&, const MeshInstance* instance, uint32_t level, float alpha,
                                  const vector4& colour, int index) {
  if (!g_renderGoblins) return;
  if (BasicMesh* goblin = getGoblin(index)) goblin->render(instance, getLocking(), level, alpha, colour);
}

void ParentMesh::render(const matrix4&, const MeshInstance*, uint32_t, float, const vector4&, int32_t) {
  dbFatalf("This render path has become obsolete.  Use renderSubMesh() or fix up the code for render()");
}

// Each texture variable starts out holding a 32-bit index into m_textures and ends up holding a
// Texture pointer. Run it once per loaded binding: a second pass would read pointer bytes as an
// index.
void ParentMesh::convertShaders() {
  for (ShaderList& list : m_shaders) {
    for (ShaderBinding* binding : list) {
      StateVariableInstance* vars = binding != nullptr ? binding->getVariables() : nullptr;
      if (vars == nullptr) continue;
      for (uint32_t i = 0; i < vars->getCount(); ++i) {
        if (vars->getVar(i).type != eStateVarTexture) continue;
        int32_t number = -1;
        // The value is raw storage, so the number is copied out instead of being read through a
        // cast pointer.
        std::memcpy(&number, vars->getVar(i).value, sizeof number);
        const Texture* texture = findTexture(number);
        // The address of the pointer is passed because the pointer itself is the data to store. A
        // number outside the texture list stores null.
        vars->storeVariableData(i, &texture);
      }
      // Comes after the loop, when all texture variables of the binding hold their final pointers.
      vars->updateTextureCRC();
    }
  }
}

// The order matters: texture numbers are resolved first, then each part gets its lists, is
// optimised, and last has display lists built if they are needed.
void ParentMesh::convertObject() {
  setIdentityTransform(true);
  convertShaders();
  rndTable* gl = Core::getTable();
  // Display lists are the fallback for a render table that reports no vertex buffer objects;
  // without a table none are built.
  const bool displayLists = gl != nullptr && !gl->canUse(vertexBufferObjectCap, false);
  auto finish = [&](SubMesh* subMesh) {
    // The lists must be set before optimize, since VaryMesh::optimize sorts its faces by the
    // length of its normal list. The parts receive pointers to this model's own lists.
    for (uint32_t type = 0; type < SBT_Count; ++type)
      subMesh->setShaderList(static_cast<StateBlock_Type>(type), &m_shaders[type]);
    subMesh->optimize();
    if (displayLists) subMesh->createDisplayLists();
  };
  for (SubMesh* subMesh : m_subMeshes) finish(subMesh);
  for (BasicMesh* goblin : m_goblins) finish(goblin);
}
