/*
 * Starts and stops the render library's modules, keeps the process-wide drawing table and default
 * sampling, and implements the object inventory and the drawable factory. Everything here hangs on
 * static state: the Core statics, the up-call record and the constructor singleton. Calls into the
 * model layer go through the up-call record, so the layer above has to install its functions
 * before start-up, and they must still be in place at shut-down. renderCoreStartup and
 * renderCoreShutdown are thin wrappers that add the game's table and sampling defaults around the
 * Core pair.
 */
#include "render/core.h"

#include <memory>

#include "render/image.h"
#include "render/rndtable.h"
#include "render/texregistry.h"
#include "render/upcalls.h"

// Null until setTable runs, so getTable can answer null, and the unit count beside it is 0 for as
// long.
rndTable* Core::m_gl = nullptr;
unsigned int Core::m_numTextureUnits = 0;
// The same starting values are assigned again in startup, so a second start after a shutdown does
// not inherit filters set during the first run.
TextureFilter Core::m_minFilter = nearestMipNearestFilter;
TextureFilter Core::m_magFilter = nearestFilter;
unsigned int Core::m_anisotropy = 0;

namespace {

// One copy shared by Core and Constructor. Replacing it takes effect on the next call, even for a
// Constructor that was handed out earlier.
RenderUpCalls s_calls;
// Owns the factory; empty before the first getInstance and again after
// Constructor_releaseInstance.
std::unique_ptr<Constructor> constructorInstance;

}  // namespace

// The object must have been made with new, and neither it nor the pointer may be used once this
// returns. The virtual destructor makes deletion through a Core pointer run the derived
// destructor.
bool Core::release() {
  delete this;
  return true;
}

// Copies the whole record, so entries the caller left at their defaults replace those installed
// earlier; it does not merge.
void setRenderUpCalls(const RenderUpCalls& calls) { s_calls = calls; }
// A reference to the live record, not a snapshot: a later setRenderUpCalls shows through it.
const RenderUpCalls& renderUpCalls() { return s_calls; }

// The sampling defaults are put back before any module starts, so a texture made during the later
// steps already reads defined values. Only the font system's answer decides the result; the
// registry and the image module have no say in it.
bool Core::startup() {
  m_minFilter = nearestMipNearestFilter;
  m_magFilter = nearestFilter;
  m_anisotropy = 0;
  texregStartup();
  imageStartup();
  // A false answer does not undo the two modules started above, so shutdown is still the way to
  // stop them.
  return s_calls.fontStartup();
}

// The users of textures and images go first and the texture registry comes after them, so whatever
// they release still finds the registry running. The constructor goes last, which ends the life of
// each pointer getInstance has given out.
bool Core::shutdown() {
  s_calls.releaseDraw();
  s_calls.clearMaterialModifiers();
  s_calls.clearGeometryModifiers();
  imageShutdown();
  s_calls.fontShutdown();
  texregShutdown();
  Constructor_releaseInstance();
  return true;
}

// Both the table and its getNumTextureUnits entry are tested before the call, so a null table, or
// one that has not filled that entry, gives 0 units. The count is read once here; if the table's
// answer changes later, this must be called again or setNumTextureUnits used.
void Core::setTable(rndTable* table) {
  m_gl = table;
  m_numTextureUnits = table != nullptr && table->getNumTextureUnits != nullptr ? table->getNumTextureUnits() : 0;
}

void Core::setDefaultTextureFilter(TextureFilter minFilter, TextureFilter magFilter) {
  m_minFilter = minFilter;
  m_magFilter = magFilter;
}

// Stored as given, with no clamping against what the hardware supports.
void Core::setDefaultAnisotropy(unsigned int anisotropy) { m_anisotropy = anisotropy; }

bool renderCoreStartup() {
  // This has to come before the two default setters: startup resets the filters and the anisotropy
  // to 0, and would wipe out the values set below if it ran after them.
  const bool started = Core::startup();
  Core::setTable(&gl);
  Core::setDefaultTextureFilter(linearMipLinearFilter, linearFilter);
  Core::setDefaultAnisotropy(4);
  // The table and the defaults are in place even when this is false, since the answer is held back
  // rather than returned early.
  return started;
}

bool renderCoreShutdown() { return Core::shutdown(); }

// Goes through release rather than delete, so a reference-counted object only gives up one
// reference. With A, B and C added in that order the list holds C, B, A, and C is released first,
// which lets later objects depend on earlier ones.
CoreInventory::~CoreInventory() {
  for (Core* object : m_objects)
    if (object != nullptr) object->release();
  // The pointers may dangle after the loop, so they are dropped at once.
  m_objects.clear();
}

// Takes no reference and does not look for duplicates. An object added twice is released twice, so
// it needs one reference for each entry.
void CoreInventory::add(Core* object) { m_objects.push_front(object); }

// The check and the creation are not synchronised. The pointer stays valid only until
// Constructor_releaseInstance; fetch it again after that rather than keeping it.
Constructor* Constructor::getInstance() {
  if (!constructorInstance) constructorInstance = std::make_unique<Constructor>();
  return constructorInstance.get();
}

// Harmless when no instance exists, because resetting an empty unique_ptr does nothing.
bool Constructor_releaseInstance() {
  constructorInstance.reset();
  return true;
}

// Like the other create operations below, this reads nothing from the Constructor itself; it
// passes straight to the maker in the up-call record and hands its answer on unchanged, so a
// caller has to be ready for null.
MeshInstance* Constructor::createMeshInstance() { return s_calls.makeMeshInstance(); }
BasicMesh* Constructor::createBasicMesh() { return s_calls.makeBasicMesh(); }
SimpleMesh* Constructor::createSimpleMesh() { return s_calls.makeSimpleMesh(); }
FontSystem* Constructor::createFontSystem() { return s_calls.makeFontSystem(); }
VertexArray* Constructor::createVertexArray() { return s_calls.makeVertexArray(); }
MultiMesh* Constructor::createMultiMesh() { return s_calls.makeMultiMesh(); }
VaryMesh* Constructor::createVaryMesh() { return s_calls.makeVaryMesh(); }
ParentMesh* Constructor::createParentMesh() { return s_calls.makeParentMesh(); }
Material* Constructor::createMaterial() { return s_calls.makeMaterial(); }
