/*
 * Runs the game's effects: it keeps the registry of types, creates and ends the objects made from
 * them, and updates and draws those objects every frame. Each live object has a memory block,
 * reached by its handle, and an entry in the array caches; the block's link and the entry's handle
 * point at each other and must be kept in step. Update runs passes that pick the entries due, move
 * and update their objects, then destroy the finished ones. Display culls, sorts by type and
 * draws, and leaves behind the in-view flags by which the next update pass chooses. Initialize
 * must come before Instance is of use, and Shutdown ends the objects before their types.
 */
#include "fx/fxmanager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "base/tkstring.h"
#include "core/mempool.h"
#include "fx/fxgl.h"
#include "fx/fxmemory.h"
#include "fx/fxregistry.h"
#include "game/view/camera.h"
#include "game/view/frustum.h"
#include "render/rndtable.h"

namespace {

// Both point distances start here, so no finite distance lies beyond them until they are set.
constexpr float kLargestFloat = 3.4028235e38f;
// Combos and conditionals create their children while they are created themselves; a type
// that names itself, directly or through others, would do so without end.
constexpr int kMaxNesting = 16;

// Type names are found in any letter case: the registry's keys are lower case, and a name asked
// for is hashed and compared with its ASCII capitals folded, without a copy.
char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// A borrowed view of the name asked for; text must outlive the lookup.
struct FoldedName {
  const char* text;
  std::size_t length;
};

// With is_transparent here and in NameEqual the map can look up a FoldedName without building a
// std::string. Both overloads must hash alike, or a stored name would not be found.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(const std::string& key) const { return Hash(key.data(), key.size()); }
  std::size_t operator()(const FoldedName& name) const { return Hash(name.text, name.length); }
  // FNV-1a over the folded characters.
  static std::size_t Hash(const char* text, std::size_t length) {
    uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < length; ++i) {
      // The cast keeps a byte above 127 from being sign-extended over the upper bits of the hash.
      hash ^= static_cast<unsigned char>(Folded(text[i]));
      hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
  }
};

struct NameEqual {
  using is_transparent = void;
  // Two stored keys are compared as they are, since both are lower case already.
  bool operator()(const std::string& a, const std::string& b) const { return a == b; }
  bool operator()(const FoldedName& a, const std::string& b) const {
    // Equal lengths also keep b[i] within the key in the loop below.
    if (a.length != b.size()) return false;
    for (std::size_t i = 0; i < a.length; ++i) {
      // Only the name asked for is folded: "Spray" finds the key "spray", but a key holding a
      // capital could never be found.
      if (Folded(a.text[i]) != b[i]) return false;
    }
    return true;
  }
  bool operator()(const std::string& a, const FoldedName& b) const { return (*this)(b, a); }
};

// The dynamics prototypes the manager starts with, in the order they are registered.
struct DynamicsRow {
  int id;
  FXDynamicsClass kind;
  FXDynamicsSetup setup;
};
// The ids are 0 to 8 and 10, so DynamicsGet(9) returns null.
constexpr DynamicsRow kDynamicsTable[] = {
    {0, FXDynamicsClass::Newton, {0.0f, 0.0f, 1.0f, 0}},  {1, FXDynamicsClass::Newton, {1.0f, 0.5f, 1.0f, 3}},
    {2, FXDynamicsClass::Newton, {1.0f, 0.5f, 1.0f, 1}},  {3, FXDynamicsClass::Newton, {1.0f, 0.5f, 1.0f, 2}},
    {4, FXDynamicsClass::Newton, {0.0f, 1.0f, 1.0f, 0}},  {5, FXDynamicsClass::Planar, {}},
    {7, FXDynamicsClass::Planar, {}},                     {6, FXDynamicsClass::Local, {}},
    {8, FXDynamicsClass::Newton, {1.0f, 1.0f, 1.0f, 0}},  {10, FXDynamicsClass::Gravwell, {}},
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
MemPoolSmall& DynamicsPool() {
  static MemPoolSmall pool("FXDynamics");
  return pool;
}

// Null before Initialize and again after Shutdown.
FXManager* s_instance = nullptr;

}  // namespace

struct FXManager::Data {
  // One per live object, in no particular order: what the frame passes read without touching
  // the objects.
  struct FXCache {
    Handle handle;
    std::unique_ptr<Dynamics> dynamics;  ///< the object's own clone, or null
    float pendingTime = 0.0f;            ///< game time not yet updated for
    vector3 position;                    ///< as of the last update
    float radius = 0.0f;                 ///< culling radius as of the last update
    uint8_t flags = 0;
  };
  // The object's Update has reported the end. The entry stays, neither updated nor drawn, until
  // UpdatePass can destroy it.
  static constexpr uint8_t kDead = 0x80;
  // Asks for one update wherever the object is; UpdateList clears it when it takes the entry.
  static constexpr uint8_t kForceUpdate = 0x40;
  // The switch of ObjectSetVisible, separate from kHidden, which comes from the type.
  static constexpr uint8_t kVisible = 0x20;
  // The finding of the last Display, read by UpdateList.
  static constexpr uint8_t kInView = 0x10;
  // Says that the object may be culled for its small projected area, not that it is.
  static constexpr uint8_t kDistanceCulled = 0x08;
  static constexpr uint8_t kHidden = 0x04;
  // While the manager is in far mode, only objects with this flag are drawn, apart from none at
  // all of a hidden type.
  static constexpr uint8_t kFarMode = 0x02;

  // The scratch records of one update pass and one display.
  struct FXUpdate {
    Handle handle;
    Dynamics* dynamics;
    float dt;
  };
  struct FXRender {
    Handle handle;
    const Type* type;
    float fade;
  };

  // Shared pointers let TypeFlushAll hold the types while the registry changes.
  std::unordered_map<std::string, std::shared_ptr<Type>, NameHash, NameEqual> types;
  std::unordered_map<int, std::shared_ptr<Dynamics>> dynamics;
  // The most game time one call of Update passes on, in the unit of its dt.
  float maxTimeStep = 1.0f;
  float alternateFOV = 70.0f;
  std::vector<FXCache> caches;
  uint32_t objectCount = 0;
  std::vector<FXUpdate> updates;
  // A finished parent that still has children is listed again by UpdateList on each later pass.
  std::vector<Handle> deadList;
  std::vector<FXRender> renders;
  std::vector<FXRender> sortOrderRenderList;
  std::vector<FXRender> nonSortOrderRenderList;
  bool badStepTraced = false;
  bool capTraced = false;
  FXMemory memory;
  Stats stats;
  float fadePointDistance = kLargestFloat;
  float maxPointDistance = kLargestFloat;
  // Below 0 no effect of the light style is created, which is the state until SetMaxLightPriority
  // is called.
  int maxLightPriority = -1;
  bool farMode = false;
  int creating = 0;  ///< creations under way, one inside another

  // The handle must be in use. The reference holds only until an object is created or destroyed,
  // as either can move entries.
  FXCache& CacheOf(Handle handle) { return caches[memory.BlockOf(handle).link]; }
};

// ---- types, objects and dynamics -------------------------------------------------------------

FXManager::Type::Type(const char* name) { NameChange(name); }

FXManager::Type::~Type() = default;

// Changes the type's own name but not its key in the registry, so a type has to be renamed before
// TypeAdd. Null counts as an empty name.
bool FXManager::Type::NameChange(const char* name) {
  m_name = name != nullptr ? name : "";
  strlwr(m_name.data());
  return true;
}

const char* FXManager::Type::Folder() { return "DATA:ART/FX/"; }

FXManager::Object::Object(const Type* type, Handle own, Handle parent, int)
    : m_type(type), m_handle(own), m_parent(parent) {}

FXManager::Object::~Object() = default;

void FXManager::Object::SetTransform(const matrix4& transform) { m_transform = transform; }
void FXManager::Object::SetVelocity(const vector3& velocity) { m_velocity = velocity; }
void FXManager::Object::SetScale(float scale) { m_scale = scale < 0.0f ? 0.0f : scale; }
void FXManager::Object::SetLength(float length) { m_length = length < 0.0f ? 0.0f : length; }
void FXManager::Object::SetVisible(bool visible) { m_visible = visible; }
void FXManager::Object::SetStop() { m_stopped = true; }
// The defaults for a style without the feature: false tells the caller that nothing was read or
// set.
bool FXManager::Object::GetOffset(vector3&) const { return false; }
bool FXManager::Object::GetColour(vector4&) const { return false; }
bool FXManager::Object::SetHeight(float) { return false; }
bool FXManager::Object::SetOffset(const vector3&) { return false; }
bool FXManager::Object::SetFadeT(float) { return false; }
void FXManager::Object::SetCullingRadius(float radius) { m_cullingRadius = radius < 0.0f ? 0.0f : radius; }
void FXManager::Object::SetCollisionRadius(float radius) {
  // Never below 0.01: -3 and 0 both give 0.01, while 0.5 stays.
  m_collisionRadius = std::max(0.01f, std::max(0.0f, radius));
}

FXManager::Dynamics::~Dynamics() = default;

void* FXManager::Dynamics::operator new(std::size_t size) {
  void* block = DynamicsPool().Alloc(static_cast<unsigned long>(size));
  // A plain operator new may not return null, so a failed allocation has to be thrown.
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// The pool is told the size again on freeing. With a virtual destructor, a delete through the base
// class passes the size of the full object.
void FXManager::Dynamics::operator delete(void* block, std::size_t size) {
  DynamicsPool().Free(block, static_cast<unsigned long>(size));
}

// ---- the service ---------------------------------------------------------------------------

FXManager::FXManager() : m_data(std::make_unique<Data>()) {
  m_data->caches.reserve(1024);
  for (const DynamicsRow& row : kDynamicsTable) {
    const FXDynamicsMaker maker = FXDynamicsMakerOf(row.kind);
    // A kind without a maker is passed over, and its id then gives null in DynamicsGet.
    if (maker == nullptr) continue;
    if (std::unique_ptr<Dynamics> prototype = maker(row.setup)) m_data->dynamics[row.id] = std::move(prototype);
  }
}

FXManager::~FXManager() = default;

bool FXManager::Initialize() {
  // A second call keeps the existing instance and its objects.
  if (s_instance == nullptr) s_instance = new FXManager();
  // The start-up row "FX" runs after the game renderer's, which filled the table.
  FXGL::m_gl = &gl;
  return true;
}

bool FXManager::Shutdown() {
  if (s_instance == nullptr) return true;
  // An object's end may make others (a style's destructor): the second pass takes those.
  s_instance->ObjectDestroyAll(0);
  s_instance->ObjectDestroyAll(1);
  // Objects hold plain pointers to their types, so the types go after them. The instance is still
  // set here, so that a type's destructor can reach it.
  s_instance->m_data->types.clear();
  delete s_instance;
  s_instance = nullptr;
  return true;
}

FXManager* FXManager::Instance() { return s_instance; }

// Takes effect at the next Display, where RenderBuildList passes over objects without the far-mode
// flag.
void FXManager::SetFarMode(bool on) { m_data->farMode = on; }
int FXManager::GetMaxLightPriority() const { return m_data->maxLightPriority; }
// Effects already alive are not ended by a lower value; the check is made at creation.
void FXManager::SetMaxLightPriority(int priority) { m_data->maxLightPriority = priority; }
float FXManager::GetMaxPointDistance() const { return m_data->maxPointDistance; }
void FXManager::SetMaxPointDistance(float distance) { m_data->maxPointDistance = distance; }
float FXManager::GetFadePointDistance() const { return m_data->fadePointDistance; }
void FXManager::SetFadePointDistance(float distance) { m_data->fadePointDistance = distance; }
void FXManager::SetAlternateFOV(float degrees) { m_data->alternateFOV = degrees; }

// ---- types -----------------------------------------------------------------------------------

FXManager::Type* FXManager::TypeGet(const char* name) {
  // The first request for a name reads its file; later ones are answered from the registry.
  if (name == nullptr || name[0] == '\0') return nullptr;
  const std::size_t length = std::strlen(name);
  if (length > kMaxNameLength) {
    dbTracef("FXManager: an effect name of %zu characters is refused (at most %zu)", length, kMaxNameLength);
    return nullptr;
  }
  const auto found = m_data->types.find(FoldedName{name, length});
  if (found != m_data->types.end()) return found->second.get();
  std::unique_ptr<Type> type = Type::LoadFromFile(name);
  // A name that does not load gets its own copy of "badfx", registered under the name asked for,
  // so its file is tried only once. When "badfx" fails as well nothing is registered, and the next
  // request tries both files again.
  if (type == nullptr) {
    type = Type::LoadFromFile("badfx");
    if (type == nullptr) return nullptr;
    // Must come before TypeAdd, which takes the registry key from the type's name.
    type->NameChange(name);
  }
  return TypeAdd(std::move(type));
}

// Takes ownership. When the name is taken, the new type is destroyed and the registered one
// returned, so the caller must go on with the result and not with its old pointer.
FXManager::Type* FXManager::TypeAdd(std::unique_ptr<Type> type) {
  if (type == nullptr) return nullptr;
  const auto found = m_data->types.find(type->GetName());
  if (found != m_data->types.end()) {
    dbTracef("FXManager::TypeAdd: FX-Type already in list!!");
    return found->second.get();
  }
  std::string name = type->GetName();
  return m_data->types.emplace(std::move(name), std::move(type)).first->second.get();
}

// Loads the type too when it is not yet registered, by way of TypeGet.
void FXManager::TypePrecache(const char* name) {
  if (name == nullptr || name[0] == '\0') return;
  if (Type* type = TypeGet(name)) type->Precache();
}

void FXManager::TypeFlushAll() {
  // A flush that loads a type changes the registry under the walk: walk a copy.
  std::vector<std::shared_ptr<Type>> types;
  types.reserve(m_data->types.size());
  for (const auto& entry : m_data->types) types.push_back(entry.second);
  for (const auto& type : types) type->Flush();
}

void FXManager::TypeDestroyAll() {
  // Objects point at their types without owning them, so they have to go first.
  ObjectDestroyAll(0);
  m_data->types.clear();
}

// The prototype stays the manager's; creation clones it for each object.
const FXManager::Dynamics* FXManager::DynamicsGet(int id) const {
  const auto found = m_data->dynamics.find(id);
  return found != m_data->dynamics.end() ? found->second.get() : nullptr;
}

// ---- objects ---------------------------------------------------------------------------------

FXManager::Handle FXManager::ObjectCreate(const char* name, const Dynamics* dynamics, int argument) {
  return ObjectCreateInternal(name, dynamics, InvalidHandle, argument, 0.0f, false);
}

FXManager::Handle FXManager::ObjectCreateFarMode(const char* name, const Dynamics* dynamics, int argument) {
  return ObjectCreateInternal(name, dynamics, InvalidHandle, argument, 0.0f, true);
}

// Makes a child that ends with its parent and inherits the parent's far mode. Without a live
// parent nothing is made. The child runs through pendingTime in the pass that creates it.
FXManager::Handle FXManager::ObjectCreateLink(const char* name, const Dynamics* dynamics, Handle parent,
                                              float pendingTime) {
  if (!m_data->memory.HandleInUse(parent)) return InvalidHandle;
  const bool farMode = (m_data->CacheOf(parent).flags & Data::kFarMode) != 0;
  return ObjectCreateInternal(name, dynamics, parent, 0, pendingTime, farMode);
}

FXManager::Handle FXManager::ObjectCreateInternal(const char* name, const Dynamics* dynamics, Handle parent,
                                                  int argument, float pendingTime, bool farMode) {
  Data& d = *m_data;
  // The negated comparison turns a NaN into 0 as well as a negative time.
  if (!(pendingTime >= 0.0f)) pendingTime = 0.0f;
  if (name == nullptr || name[0] == '\0') return InvalidHandle;
  // Counts creations that are still inside CreateObject, not the depth of the finished tree.
  if (d.creating >= kMaxNesting) {
    dbTracef("FXManager: effect '%s' is nested in %d others; it is not created (does a type make itself?)", name,
             kMaxNesting);
    return InvalidHandle;
  }
  Type* type = TypeGet(name);
  if (type == nullptr) return InvalidHandle;
  // Refused before a slot is taken, so there is nothing to undo.
  if (d.maxLightPriority < 0 && type->GetStyle() == STYLE_LIGHT) return InvalidHandle;
  if (d.objectCount >= kMaxObjects) {
    if (!d.capTraced) dbTracef("FXManager: %u effects live, the most there may be; '%s' is not created", kMaxObjects, name);
    d.capTraced = true;
    return InvalidHandle;
  }
  const Handle handle = d.memory.Alloc();
  if (handle == InvalidHandle) return InvalidHandle;

  Data::FXCache entry;
  entry.handle = handle;
  // The object gets its own clone, so the caller keeps its dynamics and objects do not share their
  // state.
  if (dynamics != nullptr) entry.dynamics = dynamics->Clone();
  entry.pendingTime = pendingTime;
  // Starts as forced and in view, so that it is updated before any Display has judged it.
  entry.flags = Data::kForceUpdate | Data::kVisible | Data::kInView;
  if (type->IsVisible() && !type->NeverDistanceCulled()) entry.flags |= Data::kDistanceCulled;
  if (!type->IsVisible()) entry.flags |= Data::kHidden;
  if (farMode) entry.flags |= Data::kFarMode;
  d.caches.push_back(std::move(entry));
  ++d.objectCount;

  FXMemory::Block& block = d.memory.BlockOf(handle);
  // The index of the entry just pushed. Entry and link must stand before CreateObject, because a
  // constructor may create children or use its own handle.
  block.link = d.objectCount - 1;
  ++d.creating;
  // Builds the object in its block. Children made in here can make caches grow, so no reference to
  // an entry may be kept across this call.
  type->CreateObject(block.object, handle, parent, argument);
  --d.creating;
  if (parent != InvalidHandle && d.memory.HandleInUse(parent) && !d.memory.ChildAppend(d.memory.BlockOf(parent), handle)) {
    // A child its parent cannot list would outlive it: without memory for the link, none is made.
    ObjectDestroy(handle);
    return InvalidHandle;
  }

  // Counted only once the creation has succeeded; TypeMadeCounts reports it.
  ++type->m_made;
  d.stats.objectCount = d.objectCount;
  d.stats.objectCountPeak = std::max(d.stats.objectCountPeak, d.objectCount);
  return handle;
}

// Ends the object with its whole subtree, children first. It then leaves its parent's list, is
// destructed and gives up its block and its entry.
void FXManager::ObjectDestroy(Handle handle) {
  Data& d = *m_data;
  // A handle already ended is ignored, so destroying twice does nothing.
  if (!d.memory.HandleInUse(handle)) return;
  FXMemory::Block& block = d.memory.BlockOf(handle);
  while (block.firstChild != nullptr) {
    // A child removes itself from this list as it goes.
    const Handle child = block.firstChild->handle;
    if (d.memory.HandleInUse(child)) {
      ObjectDestroy(child);
    } else {
      // A node whose child is gone has to be removed here, or the loop would meet it without end.
      d.memory.ChildRemove(block, child);
    }
  }
  Object* object = block.Object();
  // Read now, as the object no longer exists after its destructor.
  const Handle parent = object->GetParent();
  if (parent != InvalidHandle && d.memory.HandleInUse(parent)) d.memory.ChildRemove(d.memory.BlockOf(parent), handle);
  d.caches[block.link].dynamics.reset();
  object->~Object();
  // Read after the destructor, which may have moved this entry by destroying others.
  const uint32_t index = block.link;
  d.memory.Release(handle);
  // The last entry fills the gap, so removal moves a single entry, and the moved object's link
  // must follow. With five entries, ending the one at 1 moves the entry at 4 to 1 and sets its
  // link to 1. When the last entry itself goes, it is only popped.
  if (index + 1 != d.caches.size()) {
    d.caches[index] = std::move(d.caches.back());
    d.memory.BlockOf(d.caches[index].handle).link = index;
  }
  d.caches.pop_back();
  --d.objectCount;
  d.stats.objectCount = d.objectCount;
}

void FXManager::ObjectDestroyAll(int) {
  while (!m_data->caches.empty()) ObjectDestroy(m_data->caches.back().handle);
}

// Visits the object before its children. A visit that returns false leaves out everything below
// that object; a handle not in use is skipped.
template <class Visit>
void FXManager::ForSubtree(Handle handle, Visit&& visit) {
  if (!m_data->memory.HandleInUse(handle)) return;
  if (!visit(handle)) return;
  for (const FXMemory::ChildNode* node = m_data->memory.BlockOf(handle).firstChild; node != nullptr;) {
    // Taken before the visit, which may end the child.
    const FXMemory::ChildNode* next = node->next;
    ForSubtree(node->handle, visit);
    node = next;
  }
}

// Stops the object and everything below it. The forced update lets objects out of view notice the
// stop in the next pass instead of waiting for their turn.
void FXManager::ObjectStop(Handle handle) {
  ForSubtree(handle, [this](Handle h) {
    m_data->memory.BlockOf(h).Object()->SetStop();
    m_data->CacheOf(h).flags |= Data::kForceUpdate;
    return true;
  });
}

// A finished object that waits for its children still counts as alive, since its handle is in use
// until it is destroyed.
bool FXManager::ObjectIsDead(Handle handle) const { return !m_data->memory.HandleInUse(handle); }

// Only marks the subtree; the update itself comes with the next pass.
void FXManager::ObjectForceUpdate(Handle handle) {
  ForSubtree(handle, [this](Handle h) {
    m_data->CacheOf(h).flags |= Data::kForceUpdate;
    return true;
  });
}

void FXManager::ObjectForceDynamicsUpdate(Handle handle) {
  ForSubtree(handle, [this](Handle h) {
    // A step of 0 places the object where its dynamics want it without time passing. The result,
    // which would stop the object in a regular update, is ignored here.
    if (Dynamics* dynamics = m_data->CacheOf(h).dynamics.get()) dynamics->MoveObject(m_data->memory.BlockOf(h).Object(), 0.0f);
    return true;
  });
}

// Children created later through ObjectCreateLink take the flag from their parent.
void FXManager::ObjectSetFarMode(Handle handle, bool on) {
  ForSubtree(handle, [this, on](Handle h) {
    uint8_t& flags = m_data->CacheOf(h).flags;
    flags = static_cast<uint8_t>(on ? (flags | Data::kFarMode) : (flags & ~Data::kFarMode));
    return true;
  });
}

void FXManager::ObjectSetVisible(Handle handle, bool visible) {
  ForSubtree(handle, [this, visible](Handle h) {
    // An object already in the wanted state ends the walk on its branch, so its children keep the
    // state they have.
    if (((m_data->CacheOf(h).flags & Data::kVisible) != 0) == visible) return false;
    m_data->memory.BlockOf(h).Object()->SetVisible(visible);
    // Fetched again after SetVisible, because a style that creates or destroys effects there would
    // move the entries.
    uint8_t& flags = m_data->CacheOf(h).flags;
    flags = static_cast<uint8_t>(visible ? (flags | Data::kVisible) : (flags & ~Data::kVisible));
    return true;
  });
}

// Null for a handle no longer in use, which is why the setters below quietly do nothing for an
// ended object. They reach that object alone, not its children.
FXManager::Object* FXManager::Resolve(Handle handle) const {
  return m_data->memory.HandleInUse(handle) ? m_data->memory.BlockOf(handle).Object() : nullptr;
}

void FXManager::ObjectSetFadeT(Handle handle, float fade) {
  if (Object* object = Resolve(handle)) object->SetFadeT(fade);
}

void FXManager::ObjectSetOffset(Handle handle, const vector3& offset) {
  if (Object* object = Resolve(handle)) object->SetOffset(offset);
}

void FXManager::ObjectSetHeight(Handle handle, float height) {
  if (Object* object = Resolve(handle)) object->SetHeight(height);
}

void FXManager::ObjectSetLength(Handle handle, float length) {
  if (Object* object = Resolve(handle)) object->SetLength(length);
}

void FXManager::ObjectSetScale(Handle handle, float scale) {
  if (Object* object = Resolve(handle)) object->SetScale(scale);
}

void FXManager::ObjectSetVelocity(Handle handle, const vector3& velocity) {
  if (Object* object = Resolve(handle)) object->SetVelocity(velocity);
}

void FXManager::ObjectSetTransform(Handle handle, const matrix4& transform) {
  Object* object = Resolve(handle);
  if (object == nullptr) return;
  object->SetTransform(transform);
  // Elements 12 to 14 are the translation. Copying them now lets the next Display cull at the new
  // place without waiting for an update.
  m_data->CacheOf(handle).position = vector3(transform.m[12], transform.m[13], transform.m[14]);
}

bool FXManager::ObjectGetColour(Handle handle, vector4& colour) const {
  const Object* object = Resolve(handle);
  return object != nullptr && object->GetColour(colour);
}

bool FXManager::ObjectGetOffset(Handle handle, vector3& offset) const {
  const Object* object = Resolve(handle);
  if (object == nullptr || !object->GetOffset(offset)) return false;
  // The offset is scaled by the object's length: (0, 0, 2) at length 3 gives (0, 0, 6).
  offset *= object->GetLength();
  return true;
}

float FXManager::ObjectGetGravwellStrength(Handle handle) const {
  const Object* object = Resolve(handle);
  return object != nullptr ? object->GetGravwellStrength() : 0.0f;
}

bool FXManager::ObjectGetTransform(Handle handle, matrix4& transform) const {
  const Object* object = Resolve(handle);
  if (object == nullptr) return false;
  transform = object->GetTransform();
  return true;
}

// ---- the frame -------------------------------------------------------------------------------

namespace {

// The longest step of a single pass; Update splits longer frames into several.
constexpr float kSubStep = 0.1f;
// Objects out of view gather at least this much time before their turn.
constexpr float kOutOfViewStep = 1.0f;
// Projected areas below the first are not drawn; between the two they fade in.
constexpr float kAreaCull = 0.000025f;
constexpr float kAreaFull = 0.0001f;

// Stores the latest value in count and raises peak when it is exceeded.
void RaisePeak(uint32_t& count, uint32_t& peak, std::size_t value) {
  count = static_cast<uint32_t>(value);
  peak = std::max(peak, count);
}

}  // namespace

void FXManager::Update(int, float dt) {
  Data& d = *m_data;
  if (!std::isfinite(dt)) {
    if (!d.badStepTraced) dbTracef("FXManager::Update: a time step that is not a number (%g) counts as 0", dt);
    d.badStepTraced = true;
    dt = 0.0f;
  }
  // A negative step runs no pass at all, whereas a step of 0 still runs one and so serves forced
  // updates.
  if (dt < 0.0f) return;
  dt = std::min(dt, d.maxTimeStep);
  // A step of 0.25 becomes passes of 0.1, 0.1 and about 0.05. The cap above holds the number of
  // passes to about ten.
  while (dt > kSubStep) {
    UpdatePass(kSubStep);
    dt -= kSubStep;
  }
  UpdatePass(dt);
}

void FXManager::UpdatePass(float dt) {
  Data& d = *m_data;
  // Fills updates and deadList, both of which the steps below empty again.
  UpdateList(dt);
  RaisePeak(d.stats.updateCount, d.stats.updateCountPeak, d.updates.size());
  RaisePeak(d.stats.deadCount, d.stats.deadCountPeak, d.deadList.size());
  // Runs again for as long as objects create others, so that grandchildren are updated in the same
  // pass too.
  while (!d.updates.empty()) {
    // Creation appends to caches, so the entries from here on are taken as the children of the
    // coming round.
    const std::size_t mark = d.caches.size();
    UpdateDynamics();
    // Children made during that pass catch up on their pending time now; their own pending
    // time and forced flag stay for their first regular pass.
    for (std::size_t i = mark; i < d.caches.size(); ++i) {
      const Data::FXCache& entry = d.caches[i];
      d.updates.push_back({entry.handle, entry.dynamics.get(), entry.pendingTime});
    }
  }
  for (const Handle handle : d.deadList) {
    // A finished parent stays until its last child is gone.
    if (d.memory.HandleInUse(handle) && d.memory.BlockOf(handle).firstChild == nullptr) ObjectDestroy(handle);
  }
  d.deadList.clear();
}

void FXManager::UpdateList(float dt) {
  Data& d = *m_data;
  // Counted before the pass: what it creates does not widen the budget.
  const uint32_t budget = d.objectCount / 8;
  uint32_t taken = 0;
  for (Data::FXCache& entry : d.caches) {
    // Lists a finished object on every pass until it is destroyed.
    if ((entry.flags & Data::kDead) != 0) {
      d.deadList.push_back(entry.handle);
      continue;
    }
    entry.pendingTime += dt;
    // Both bits must be set: shown by its switch, and found in view by the last Display.
    const bool seen = (entry.flags & (Data::kVisible | Data::kInView)) == (Data::kVisible | Data::kInView);
    bool take = (entry.flags & Data::kForceUpdate) != 0 || seen;
    // Spreads the updates of objects out of view over several passes. With 80 objects the budget
    // is 10 and eleven get a turn; below 8 objects it is 0 and one still does, so none waits
    // forever.
    if (!take && entry.pendingTime >= kOutOfViewStep && taken <= budget) {
      take = true;
      ++taken;
    }
    if (!take) continue;
    // Hands over all the time gathered, so an object out of view gets one step of at least
    // kOutOfViewStep rather than many short ones.
    d.updates.push_back({entry.handle, entry.dynamics.get(), entry.pendingTime});
    entry.flags = static_cast<uint8_t>(entry.flags & ~Data::kForceUpdate);
    entry.pendingTime = 0.0f;
  }
}

void FXManager::UpdateDynamics() {
  Data& d = *m_data;
  // Objects may create and destroy others from their update: each record is checked as it
  // comes, and the list is read by index.
  for (std::size_t i = 0; i < d.updates.size(); ++i) {
    const Data::FXUpdate update = d.updates[i];
    if (!d.memory.HandleInUse(update.handle)) continue;
    Object* object = d.memory.BlockOf(update.handle).Object();
    // Taken from the entry and not from the record, whose pointer may be stale once an earlier
    // update has destroyed objects.
    if (Dynamics* dynamics = d.CacheOf(update.handle).dynamics.get()) {
      // A true result means that the motion has ended. The object is stopped before its Update,
      // which can therefore react in the same step.
      if (dynamics->MoveObject(object, update.dt)) object->SetStop();
    }
    const bool finished = object->Update(update.dt);
    // The update may have ended the object itself; neither it nor its entry may be touched then.
    if (!d.memory.HandleInUse(update.handle)) continue;
    // Fetched only after Update, since objects created in there can move the entries.
    Data::FXCache& entry = d.CacheOf(update.handle);
    if (finished) {
      // Only marked and listed here. UpdatePass destroys it afterwards, once it has no children.
      entry.flags |= Data::kDead;
      d.deadList.push_back(update.handle);
    } else {
      const matrix4& transform = object->GetTransform();
      // Refreshes what RenderBuildList culls with, so that it need not touch the objects.
      entry.position = vector3(transform.m[12], transform.m[13], transform.m[14]);
      entry.radius = object->GetCullingRadius();
    }
  }
  d.updates.clear();
}

void FXManager::Display(int, const Frustum& frustum, const Camera* camera) {
  Data& d = *m_data;
  if (camera == nullptr) return;
  FXDisplayInit(*camera, d.alternateFOV);
  // Runs even when nothing will be drawn, because the in-view flags it sets steer the next
  // updates.
  RenderBuildList(frustum, *camera);
  FXShader::resetStats();
  d.stats.shaderApply = 0;
  RaisePeak(d.stats.renderCount, d.stats.renderCountPeak, d.renders.size());
  // Returns before any render state has been changed, so there is nothing to restore.
  if (d.renders.empty()) return;
  RenderSortTypes();

  rndTable* table = FXGL::m_gl;
  const bool fog = table->getCap(fogCap);
  if (fog) table->setCap(fogCap, false);
  // From here the state that styles may change is saved, to be put back after RenderAll. Fog
  // differs: it is touched only if it was on.
  const vector4 colour = table->getVertexColour();
  const bool blend = table->getCap(blendCap);
  const bool texture0 = table->getCap(texture0Cap);
  const bool lighting = table->getCap(lightingCap);
  const bool gouraud = table->getCap(gouraudCap);
  table->setCap(lightingCap, false);
  table->setCap(gouraudCap, true);

  RenderAll();
  d.renders.clear();
  d.stats.shaderApply = static_cast<uint32_t>(FXShader::getNumApplies());

  if (fog) table->setCap(fogCap, true);
  table->setVertexColour(colour);
  table->setCap(blendCap, blend);
  table->setCap(texture0Cap, texture0);
  table->setCap(lightingCap, lighting);
  table->setCap(gouraudCap, gouraud);
}

void FXManager::RenderBuildList(const Frustum& frustum, const Camera& camera) {
  Data& d = *m_data;
  uint32_t culled = 0;
  for (Data::FXCache& entry : d.caches) {
    if ((entry.flags & Data::kDead) != 0) continue;
    if ((entry.flags & Data::kHidden) != 0) {
      // Never drawn, but updated at full rate while in view.
      const bool inside = frustum.isSphereInside(entry.position, entry.radius);
      entry.flags = static_cast<uint8_t>(inside ? (entry.flags | Data::kInView) : (entry.flags & ~Data::kInView));
      continue;
    }
    // Cleared first, so that every early exit below leaves the object out of view. One held back
    // by far mode is therefore updated at the slow rate too.
    entry.flags = static_cast<uint8_t>(entry.flags & ~Data::kInView);
    if ((entry.flags & Data::kVisible) == 0) continue;
    if (d.farMode && (entry.flags & Data::kFarMode) == 0) continue;
    if (!frustum.isSphereInside(entry.position, entry.radius)) continue;
    // Set before the area is tested: an object too small to be drawn still updates at full rate.
    entry.flags |= Data::kInView;
    float fade = 1.0f;
    if ((entry.flags & Data::kDistanceCulled) != 0) {
      // A radius of 0 counts as area 0, so a distance-culled object without a size is not drawn.
      const float area = entry.radius == 0.0f ? 0.0f : cameraCalculateArea(&camera, entry.position, entry.radius);
      // The negated comparison also culls an area that is NaN.
      if (!(area >= kAreaCull)) {
        fade = 0.0f;
      } else if (area < kAreaFull) {
        // Runs from 0 to 1 between the two limits: an area of 0.0000625 gives 0.0000375 / 0.000075
        // = 0.5.
        fade = (area - kAreaCull) / (kAreaFull - kAreaCull);
      }
    }
    if (fade > 0.0f) {
      // The type stays null until RenderSortTypes fills it in.
      d.renders.push_back({entry.handle, nullptr, fade});
    } else {
      ++culled;
    }
  }
  d.stats.distCull = culled;
}

// Orders the render list so that objects of one type stand together. Types with a sort order come
// first, ascending, and those with 0 come last: the orders 2, 0 and -1 are drawn as -1, 2, 0.
void FXManager::RenderSortTypes() {
  Data& d = *m_data;
  d.sortOrderRenderList.clear();
  d.nonSortOrderRenderList.clear();
  for (Data::FXRender& render : d.renders) {
    render.type = d.memory.BlockOf(render.handle).Object()->GetType();
    (render.type->GetSortOrder() != 0 ? d.sortOrderRenderList : d.nonSortOrderRenderList).push_back(render);
  }
  // Types are told apart by their names, which the registry keeps unique, so that the order
  // of the runs does not depend on where the types happen to live.
  const auto byType = [](const Data::FXRender& a, const Data::FXRender& b) {
    if (a.type == b.type) return false;
    if (a.type->GetSortOrder() != b.type->GetSortOrder()) return a.type->GetSortOrder() < b.type->GetSortOrder();
    return a.type->GetName() < b.type->GetName();
  };
  // The sort is not stable, so objects of the same type are drawn in no fixed order among
  // themselves.
  std::sort(d.sortOrderRenderList.begin(), d.sortOrderRenderList.end(), byType);
  std::sort(d.nonSortOrderRenderList.begin(), d.nonSortOrderRenderList.end(), byType);
  d.renders.assign(d.sortOrderRenderList.begin(), d.sortOrderRenderList.end());
  d.renders.insert(d.renders.end(), d.nonSortOrderRenderList.begin(), d.nonSortOrderRenderList.end());
}

// Brackets each run of one type with a single RenderBegin and RenderEnd, which works because
// RenderSortTypes has grouped the list.
void FXManager::RenderAll() {
  Data& d = *m_data;
  const Type* current = nullptr;
  for (const Data::FXRender& render : d.renders) {
    // Looked up for each record, because drawing one object might end another.
    Object* object = Resolve(render.handle);
    if (object == nullptr) continue;
    if (render.type != current) {
      if (current != nullptr) current->RenderEnd();
      current = render.type;
      current->RenderBegin();
    }
    object->Display(render.fade);
  }
  // Closes the last run, which no change of type has ended.
  if (current != nullptr) current->RenderEnd();
}

// The type count is taken only here, so its peak is the highest seen by a call of this method and
// not the true maximum.
void FXManager::StatsGet(Stats& stats) const {
  Stats& own = m_data->stats;
  own.typeCount = static_cast<uint32_t>(m_data->types.size());
  own.typeCountPeak = std::max(own.typeCountPeak, own.typeCount);
  stats = own;
}

bool FXManager::HandleIsWellFormed(Handle handle) const { return m_data->memory.HandleWellFormed(handle); }

namespace {
// The word has 14 bits for the block, so blocks 0 to 16383 can be packed.
constexpr uint32_t kWordBlockBits = 14;
constexpr uint32_t kWordBlockMask = (1u << kWordBlockBits) - 1;
}  // namespace

// Packs a handle into 32 bits: the low two bits of the generation on top, then 14 bits of block
// and 16 of serial. Generation 1, block 5 and serial 7 give 0x40050007. The word 0 stands for no
// effect.
uint32_t FXManager::HandleToWord(Handle handle) {
  if (handle == InvalidHandle) return 0;
  if (handle.block > kWordBlockMask) {
    static bool s_traced = false;
    if (!s_traced) dbTracef("FXManager: effect block %u lies beyond the handle word", handle.block);
    s_traced = true;
    return 0;
  }
  return (handle.generation & 3u) << 30 | handle.block << 16 | handle.serial;
}

// Rebuilds a handle with the memory's current generation. Only two bits of it are in the word, so
// generations 1 and 5 look alike. The result may name an object that has ended since; ObjectIsDead
// tells.
FXManager::Handle FXManager::HandleFromWord(uint32_t word) const {
  const auto serial = static_cast<uint16_t>(word & 0xFFFFu);
  const uint32_t block = word >> 16 & kWordBlockMask;
  const uint32_t generation = m_data->memory.Generation();
  // Serial 0 is refused, which turns the word 0 back into the invalid handle.
  if (serial == 0 || (word >> 30) != (generation & 3u) || block >= m_data->memory.BlocksTaken()) {
    return InvalidHandle;
  }
  return Handle{block, FXMemory::kTagInUse, serial, generation};
}

void FXManager::TypeMadeCounts(std::vector<std::pair<std::string, uint32_t>>& counts) const {
  counts.clear();
  for (const auto& [name, type] : m_data->types) {
    if (type->m_made > 0) counts.emplace_back(type->GetName(), type->m_made);
  }
  // The registry has no fixed order; sorting by name makes the list the same for the same counts.
  std::sort(counts.begin(), counts.end());
}

uint32_t FXManager::ObjectBlocksTaken() const { return m_data->memory.BlocksTaken(); }

FXManager::Object* FXManager::ObjectForTests(Handle handle) const { return Resolve(handle); }
