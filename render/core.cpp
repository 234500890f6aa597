#include "render/core.h"

#include <memory>

#include "render/image.h"
#include "render/rndtable.h"
#include "render/texregistry.h"

rndTable* Core::m_gl = nullptr;
unsigned int Core::m_numTextureUnits = 0;
TextureFilter Core::m_minFilter = nearestMipNearestFilter;
TextureFilter Core::m_magFilter = nearestFilter;
unsigned int Core::m_anisotropy = 0;

namespace {

Core::ModelHooks modelHooks;
Constructor::Makers makers;
std::unique_ptr<Constructor> constructorInstance;

template <class T>
T* make(T* (*maker)()) {
  return maker != nullptr ? maker() : nullptr;
}

}  // namespace

bool Core::release() {
  delete this;
  return true;
}

void Core::setModelHooks(const ModelHooks& hooks) { modelHooks = hooks; }

bool Core::startup() {
  m_minFilter = nearestMipNearestFilter;
  m_magFilter = nearestFilter;
  m_anisotropy = 0;
  texregStartup();
  imageStartup();
  return modelHooks.fontStartup != nullptr ? modelHooks.fontStartup() : true;
}

bool Core::shutdown() {
  if (modelHooks.releaseDraw != nullptr) modelHooks.releaseDraw();
  if (modelHooks.clearMaterialModifiers != nullptr) modelHooks.clearMaterialModifiers();
  if (modelHooks.clearGeometryModifiers != nullptr) modelHooks.clearGeometryModifiers();
  imageShutdown();
  if (modelHooks.fontShutdown != nullptr) modelHooks.fontShutdown();
  texregShutdown();
  Constructor_releaseInstance();
  return true;
}

void Core::setTable(rndTable* table) {
  m_gl = table;
  m_numTextureUnits = table != nullptr && table->getNumTextureUnits != nullptr ? table->getNumTextureUnits() : 0;
}

void Core::setDefaultTextureFilter(TextureFilter minFilter, TextureFilter magFilter) {
  m_minFilter = minFilter;
  m_magFilter = magFilter;
}

void Core::setDefaultAnisotropy(unsigned int anisotropy) { m_anisotropy = anisotropy; }

bool renderCoreStartup() {
  const bool started = Core::startup();
  Core::setTable(&gl);
  Core::setDefaultTextureFilter(linearMipLinearFilter, linearFilter);
  Core::setDefaultAnisotropy(4);
  return started;
}

bool renderCoreShutdown() { return Core::shutdown(); }

CoreInventory::~CoreInventory() {
  for (Core* object : m_objects)
    if (object != nullptr) object->release();
  m_objects.clear();
}

void CoreInventory::add(Core* object) { m_objects.push_front(object); }

void Constructor::setMakers(const Makers& newMakers) { makers = newMakers; }

Constructor* Constructor::getInstance() {
  if (!constructorInstance) constructorInstance = std::make_unique<Constructor>();
  return constructorInstance.get();
}

bool Constructor_releaseInstance() {
  constructorInstance.reset();
  return true;
}

MeshInstance* Constructor::createMeshInstance() { return make(makers.meshInstance); }
BasicMesh* Constructor::createBasicMesh() { return make(makers.basicMesh); }
SimpleMesh* Constructor::createSimpleMesh() { return make(makers.simpleMesh); }
FontSystem* Constructor::createFontSystem() { return make(makers.fontSystem); }
VertexArray* Constructor::createVertexArray() { return make(makers.vertexArray); }
MultiMesh* Constructor::createMultiMesh() { return make(makers.multiMesh); }
VaryMesh* Constructor::createVaryMesh() { return make(makers.varyMesh); }
ParentMesh* Constructor::createParentMesh() { return make(makers.parentMesh); }
Material* Constructor::createMaterial() { return make(makers.material); }
