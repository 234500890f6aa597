/*
 * Keeps the shared per-type data of space objects in one registry that owns it, and answers the
 * distance questions that data decides, such as model detail and goblin fade. staticGet is the way
 * in: it returns a registered static, or has one created, stores it and hands out a plain pointer
 * that the registry still owns. The find, walk and matching functions only read the registry,
 * while staticLoadChangedStatics compares file stamps and sends changed ships back through
 * staticGet as reloads. staticClose deletes the statics, so pointers handed out earlier must not
 * be used after it.
 */
#include "game/world/sob/sobstatic.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <sys/stat.h>

#include "core/debug.h"
#include "core/filepath.h"
#include "game/world/sob/staticmodelregistry.h"
#include "game/world/upcalls.h"
#include "base/tkstring.h"
#include "platform/platinterface.h"

namespace {

bool s_goblinAlphaInterp = true;
bool s_forceLOD = false;
// Counts from one when set: 3 forces level 2. Both 0 and 1 force level 0, but only 0 keeps the
// goblins visible (see computeGoblinAlpha).
int32_t s_forcedLOD = 0;

// Owned statics by key "<folder>\<name>"; an ordered map so that every walk is in key order.
std::map<std::string, std::unique_ptr<SobStatic>>& Registry() {
  // Built on the first call, so it exists even when another file's static initialiser asks for it.
  static std::map<std::string, std::unique_ptr<SobStatic>> registry;
  return registry;
}
// The walk of staticFindFirst / staticFindNext: the key last handed out.
std::string s_cursorKey;
bool s_cursorStarted = false;

// For these types staticGet ignores the case of a name, because it folds the name before building
// the key.
bool UpperCased(SobType type) { return type == SobType::Ship || type == SobType::SubSystem; }

// Changes only the letters a to z, whatever the locale; other bytes pass through.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string Key(SobType type, const std::string& name) {
  return std::string(SobTypePath[static_cast<int>(type)]) + "\\" + name;
}

// Types whose statics read the version of a model file of their own name when there is one;
// the others load their models in their creators.
bool LoadsOwnVersion(SobType type) {
  switch (type) {
    case SobType::WeaponFire:
    case SobType::Waypoint:
    case SobType::Volume:
    case SobType::Weapon:
    case SobType::DefenseField:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The level is the number of up distances at or below the distance, with hysteresis on the way
// back. With up {100, 300} and down {80, 250}, an object at level 2 and distance 270 counts one,
// but 270 is not below 250, so it stays at 2; at 240 it drops to 1. Without the gap it would
// flicker between models near a threshold.
unsigned int SobStatic::computeLOD(float distance, unsigned int current) const {
  if (m_upLOD.empty()) return 0;
  if (s_forceLOD) return s_forcedLOD == 0 ? 0 : static_cast<unsigned int>(s_forcedLOD - 1);
  unsigned int i = 0;
  while (i < m_upLOD.size() && m_upLOD[i] <= distance) ++i;
  if (i >= current) return i;
  // A finer level comes back only below its down distance; a missing one keeps the level.
  if (i < m_downLOD.size() && distance < m_downLOD[i]) return i;
  return current;
}

// Full up to the start distance, zero past the off distance, linear between: with start 200 and
// off 300, a distance of 250 gives 0.5. Both distances at zero mean no fading at all. With
// interpolation off, goblins stay full until the off distance.
float SobStatic::computeGoblinAlpha(float distance) const {
  if (s_forceLOD) return s_forcedLOD == 0 ? 1.0f : 0.0f;
  const float start = m_goblinsStartFade;
  const float off = m_goblinsOff;
  if ((start == 0.0f && off == 0.0f) || distance < start) return 1.0f;
  if (distance > off) return 0.0f;
  if (!s_goblinAlphaInterp) return 1.0f;
  // Reached only when the distance equals both limits; returning here avoids dividing by zero.
  if (off == start) return 0.0f;
  return 1.0f - (distance - start) / (off - start);
}

int32_t SobStatic::GetAttackFamilyIndex() const {
  // A level naming a type without an attack family fails that lookup, not the program.
  if (m_attackFamily == -1) {
    dbTracefAux("Could not find an attack family for ship name %s!\r\nCheck spelling and capitalisation in the level file",
                m_name.c_str());
  }
  return m_attackFamily;
}

namespace {

// A negative index means no family and gives null, so callers of the family getters must check the
// result.
const Family* FamilyAt(SobStatic::FamilyList list, int32_t index) {
  return index >= 0 ? worldUpCalls().familyAt(list, index) : nullptr;
}

}  // namespace

const Family* SobStatic::GetAttackFamily() const { return FamilyAt(AttackFamilies, GetAttackFamilyIndex()); }
const Family* SobStatic::GetAvoidanceFamily() const { return FamilyAt(AvoidanceFamilies, m_avoidanceFamily); }
const Family* SobStatic::GetCollisionFamily() const { return FamilyAt(CollisionFamilies, m_collisionFamily); }
const Family* SobStatic::GetDisplayFamily() const { return FamilyAt(DisplayFamilies, m_displayFamily); }

void SobStatic::setGoblinAlphaInterp(bool on) { s_goblinAlphaInterp = on; }
void SobStatic::setForceLOD(bool on) { s_forceLOD = on; }
void SobStatic::setForcedLODLevel(int32_t level) { s_forcedLOD = level; }

// Keeps the list ascending, which computeLOD's counting loop relies on. Equal distances are both
// kept, and each counts as a level.
void SobStatic::addUpLOD(float distance) {
  m_upLOD.insert(std::upper_bound(m_upLOD.begin(), m_upLOD.end(), distance), distance);
}

// Sorted like the up list, since computeLOD pairs the two by rank and not by the order of the
// calls.
void SobStatic::addDownLOD(float distance) {
  m_downLOD.insert(std::upper_bound(m_downLOD.begin(), m_downLOD.end(), distance), distance);
}

// The match is case-sensitive and the position in the table is the value returned. On failure it
// returns -1 and fills error only if one was passed.
int32_t SobStatic::convertStringToSMRepresentation(const std::string& text, std::string* error) {
  static const char* const names[] = {"Invisible", "Mesh", "SoftDot", "HardDot"};
  for (int32_t k = 0; k < 4; ++k) {
    if (text == names[k]) return k;
  }
  if (error) *error = "Invalid SMRepresentation '" + text + "'";
  return -1;
}

// With reload set, the existing static goes to the creator, which may return that same object or a
// new one. Null comes back only when creation fails and nothing was registered before.
SobStatic* staticGet(SobType type, const std::string& rawName, bool reload) {
  const std::string name = UpperCased(type) ? Upper(rawName) : rawName;
  const std::string key = Key(type, name);
  auto& registry = Registry();
  auto it = registry.find(key);
  // The key holds the folder, not the type, so the type is checked as well before the cast-free
  // pointer is handed out.
  SobStatic* found = (it != registry.end() && it->second && it->second->getType() == type) ? it->second.get() : nullptr;
  if (found && !reload) return found;

  SobStatic* result = nullptr;
  if (const WorldUpCalls::StaticCreate* create = staticCreateSlot(worldUpCalls(), type)) {
    result = (*create)(name, found);
    if (!create->filled())
      dbTracefAux("No static data for %s '%s': its kind has no creator", SobTypePath[static_cast<int>(type)], name.c_str());
  } else if (found) {
    result = found;
  } else {
    result = new SobStatic(name, type);
    if (type == SobType::Waypoint) result->m_bounds.radius = 400.0f;
  }
  if (!result) {
    // A failed reload keeps the previous static: objects built on it still hold its pointer.
    if (found) {
      dbTracefAux("Reload of %s '%s' failed, keeping the previous data", SobTypePath[static_cast<int>(type)],
                  name.c_str());
    }
    return found;
  }
  // Skipped when the creator returned the registered object itself, because reset would then
  // delete the object it is about to hold. A different result replaces the old static and deletes
  // it, so pointers to the old one end here.
  if (result != found) registry[key].reset(result);
  if (LoadsOwnVersion(type) && StaticModelRegistry::Instance() != nullptr) result->LoadModel("");
  return result;
}

// Each bit of the mask stands for the type of that number, and the lowest matching type wins. The
// name is used as given: for types whose names staticGet folds, pass it in upper case.
SobStatic* staticFind(const std::string& name, unsigned int typeMask) {
  if (typeMask == 0) return nullptr;
  const auto& registry = Registry();
  for (int t = 0; t < NUMBER_SobTypes; ++t) {
    if ((typeMask & (1u << t)) == 0) continue;
    auto it = registry.find(Key(static_cast<SobType>(t), name));
    if (it != registry.end() && it->second && it->second->getType() == static_cast<SobType>(t)) {
      return it->second.get();
    }
  }
  return nullptr;
}

// Starts the one walk that all callers share; starting another before the first ends moves its
// cursor.
SobStatic* staticFindFirst() {
  const auto& registry = Registry();
  s_cursorStarted = true;
  if (registry.empty()) {
    s_cursorKey.clear();
    s_cursorStarted = false;
    return nullptr;
  }
  s_cursorKey = registry.begin()->first;
  return registry.begin()->second.get();
}

SobStatic* staticFindNext() {
  if (!s_cursorStarted) return nullptr;
  const auto& registry = Registry();
  // Searching from the last key, not from a kept iterator, lets the walk go on even if that entry
  // has been removed. Entries added before the cursor are not visited.
  auto it = registry.upper_bound(s_cursorKey);
  if (it == registry.end()) {
    s_cursorStarted = false;
    return nullptr;
  }
  s_cursorKey = it->first;
  return it->second.get();
}

// Appends in key order and leaves what out already holds.
void staticGetMatchingStatics(const StaticFinder& finder, std::vector<SobStatic*>& out) {
  for (const auto& [key, s] : Registry()) {
    if (s && finder(s.get())) out.push_back(s.get());
  }
}

bool staticInit() { return true; }

bool staticClose() {
  Registry().clear();
  s_cursorStarted = false;
  s_cursorKey.clear();
  return true;
}

// False has two cases: out is empty when no path could be built, but holds the path when the file
// merely does not exist.
bool staticGetMeshFilename(SobType type, const std::string& name, std::string& out, const char* extension) {
  const std::string folder = std::string(SobTypePath[static_cast<int>(type)]) + "\\" + name;
  char path[FILEPATH_SIZE];
  if (!FilePath::MakePath(path, "data", folder.c_str(), name.c_str(), extension)) {
    out.clear();
    return false;
  }
  out = path;
  return FilePath::FileExists(path);
}

// Screens narrower than 1024 take the "_800" icon; without a window the "_1024" one is used.
// Unlike staticGetMeshFilename, a missing file leaves out empty.
bool staticGetBuildIconFilename(SobType type, const std::string& name, std::string& out) {
  WindowInterface* window = WindowInterface::i();
  const bool narrow = window && window->getWidth() < 1024;
  const std::string path = std::string("data:") + SobTypePath[static_cast<int>(type)] + "\\" + name + "\\buildIcon" +
                           (narrow ? "_800" : "_1024") + ".tga";
  const bool exists = FilePath::FileExists(path.c_str());
  out = exists ? path : std::string();
  return exists;
}

SobStatic* staticGetId(SobType type, unsigned long id, bool reload) {
  const char* name = worldUpCalls().typeNameOfId(type, id);
  if (!name) {
    dbTracefAux("No %s type has the id %lu", SobTypeName(type), id);
    return nullptr;
  }
  return staticGet(type, name, reload);
}

// Returns 0 when the path is null, too long, cannot be resolved or has no file behind it. Other
// values are only good for comparing for equality, as they do not grow with time.
int32_t staticFileStamp(const char* path) {
  char real[FILEPATH_SIZE];
  if (path == nullptr || std::strlen(path) >= sizeof real) return 0;
  std::strcpy(real, path);
  if (!FilePath::ConvertFromAlias(real, SM_Read)) return 0;
  char host[FILEPATH_SIZE];
  if (!tkHostPath(real, host, sizeof host)) return 0;
  struct stat status;
  if (stat(host, &status) != 0) return 0;
  // Seconds alone miss an edit within the same second; the size catches a same-time rewrite.
  uint64_t mix = static_cast<uint64_t>(status.st_mtim.tv_sec) * 1000000007ull +
                 static_cast<uint64_t>(status.st_mtim.tv_nsec);
  mix = mix * 31ull + static_cast<uint64_t>(status.st_size);
  const uint32_t folded = static_cast<uint32_t>(mix ^ (mix >> 32));
  // A real file that happens to fold to 0 gets 1, keeping 0 for failure.
  return static_cast<int32_t>(folded == 0 ? 1 : folded);
}

// Looks only at ships already registered; it never loads new ones.
void staticLoadChangedStatics() {
  std::vector<std::string> names;
  worldUpCalls().shipTypeNames(names);
  for (const std::string& name : names) {
    // The key needs the folded name, while the path below keeps the name's own case.
    auto it = Registry().find(Key(SobType::Ship, Upper(name)));
    if (it == Registry().end() || !it->second || it->second->getType() != SobType::Ship) continue;
    char path[FILEPATH_SIZE];
    if (!FilePath::MakePath(path, "data", ("Ship\\" + name).c_str(), name.c_str(), "ship")) continue;
    const int32_t stamp = staticFileStamp(path);
    if (stamp == it->second->m_definitionTimeStamp) continue;
    // The stamp goes on the returned static, since a reload may have deleted the one the iterator
    // found. A failed reload returns the old static, which is stamped too, so the same file is not
    // tried again until it changes.
    if (SobStatic* s = staticGet(SobType::Ship, name, true)) s->m_definitionTimeStamp = stamp;
  }
}

void staticReloadEvents() {
  for (const auto& [key, s] : Registry()) {
    if (s) s->LoadRenderModelEvents();
  }
}
