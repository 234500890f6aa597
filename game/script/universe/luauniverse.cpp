/*
 * Binds a handful of world functions into a script state under fixed names. Each adding function
 * resolves its names to a world object, reports a failed lookup and returns 0, and otherwise
 * passes the object through addPointer to the event pointer manager. The single static library
 * object enters itself in LuaLibMan on construction and leaves it on destruction; Register and
 * DeRegister then add and clear the bindings for one config. The world's managers are fetched anew
 * on each call and tested for null, so calls outside a match do nothing.
 */
#include "game/script/universe/luauniverse.h"

#include <string>
#include <vector>

#include "core/debug.h"
#include "game/defs/vr2identify.h"
#include "game/sensors/eventpointers/eventpointers.h"
#include "game/ships/hardpoint.h"
#include "game/ships/nebula.h"
#include "game/ships/ship.h"
#include "game/ships/subsystem.h"
#include "game/squadrons/sobgroup.h"
#include "game/squadrons/squadron.h"
#include "game/world/sob/sobstatic.h"
#include "game/world/sob/volume.h"
#include "game/world/universe.h"
#include "lua/luabinding.h"

namespace {

// Constructed during static initialisation, which is what registers the library before the
// program's main code runs.
LuaUniverseLib s_universe;

// Stands in for null in the reports, because passing a null pointer to %s is undefined.
const char* shown(const char* text) { return text != nullptr ? text : ""; }

// 0xRRGGBB as red, green and blue of 0 to 1, alpha 1.
vector4 colourOf(uint32_t rgb) {
  // For example 0xFF8000 gives red 1, green 128 / 255 (about 0.502) and blue 0; bits above the low
  // 24 are ignored.
  return vector4(static_cast<float>((rgb >> 16) & 0xffu) / 255.0f, static_cast<float>((rgb >> 8) & 0xffu) / 255.0f,
                 static_cast<float>(rgb & 0xffu) / 255.0f, 1.0f);
}

// The radius to use: a negative one is reported and replaced by 0.
float checkedRadius(const char* function, float radius) {
  // Written as "at least 0" so that NaN, which fails every comparison, is also replaced by 0.
  if (radius >= 0.0f) return radius;
  dbTracef("%s: negative radius (%g), 0 is used", function, static_cast<double>(radius));
  return 0.0f;
}

// The named group of the world; null, reported by the calling function, when it has none.
SOBGroup* findGroup(const char* function, const char* name) {
  SOBGroupManager* groups = SOBGroupManager::ofWorld();
  SOBGroup* group = groups != nullptr && name != nullptr ? groups->getSOBGroup(name) : nullptr;
  if (group == nullptr) dbTracef("%s: could not find sobgroup (%s)", function, shown(name));
  return group;
}

// Returns 0 without a report when the manager or the object is missing; callers that want a
// message must give it before this.
uint32_t addPointer(Sob* object, uint32_t colour, float radius) {
  EventPointerManager* pointers = eventPointerManager();
  return pointers != nullptr && object != nullptr ? pointers->AddEvent(object, colourOf(colour), radius) : 0u;
}

// The first mounted subsystem, over the ships of the group's squadrons in order, of that type.
SubSystem* findSubSystem(const SOBGroup& group, const char* name) {
  // The name is turned into its number once, outside the loops, and each subsystem is then tested
  // against both the number and the name.
  const uint32_t id = Vr2Identify::GetSobStaticId(name);
  std::vector<SubSystem*> subsystems;
  for (Squadron* squadron : group.getSquadrons()) {
    if (squadron == nullptr) continue;
    for (Sob* sob : squadron->getShips()) {
      // A squadron's list holds Sob pointers, and only a Ship has the hard points searched here,
      // so other objects are skipped.
      auto* ship = dynamic_cast<Ship*>(sob);
      if (ship == nullptr) continue;
      ship->getHardPointManager().getSubSystems(subsystems);
      for (SubSystem* subsystem : subsystems) {
        const SubSystemStatic* type = subsystem->getSubSystemStatic();
        // The type can be null, so it is tested before its name is read; the number comparison
        // does not need it.
        if (subsystem->getStaticInfoId() == id || (type != nullptr && type->getName() == name)) return subsystem;
      }
    }
  }
  return nullptr;
}

}  // namespace

namespace luauniverse {

uint32_t EventPointer_AddVolume(const char* volumeName, uint32_t colour, float radius) {
  // The universe pointer is tested first because FindAwakeVolume takes a reference.
  Volume* volume = universe != nullptr ? FindAwakeVolume(*universe, volumeName) : nullptr;
  if (volume == nullptr) {
    dbTracef("EventPointer_AddVolume: could not find volume (%s)", shown(volumeName));
    return 0;
  }
  // The radius is checked only once the volume is known, so a failed lookup gives one report, not
  // two.
  return addPointer(volume, colour, checkedRadius("EventPointer_AddVolume", radius));
}

uint32_t EventPointer_AddSobGroup(const char* groupName, uint32_t colour, float radius) {
  const SOBGroup* group = findGroup("EventPointer_AddSobGroup", groupName);
  if (group == nullptr) return 0;
  // Must come before the access to element 0 below, which has no bounds check of its own.
  if (group->getSquadrons().empty()) {
    dbTracef("EventPointer_AddSobGroup: sobgroup is empty (%s)", shown(groupName));
    return 0;
  }
  radius = checkedRadius("EventPointer_AddSobGroup", radius);
  const Squadron* first = group->getSquadrons()[0];
  // Both the first squadron and its lead ship may be null; addPointer then answers 0. Later
  // squadrons are not tried.
  return addPointer(first != nullptr ? first->getLeadShip() : nullptr, colour, radius);
}

uint32_t EventPointer_AddSubSystemFromSobGroup(const char* groupName, const char* subsystemName, uint32_t colour,
                                                float radius) {
  const char* const function = "EventPointer_AddSubSystemFromSobGroup";
  const SOBGroup* group = findGroup(function, groupName);
  if (group == nullptr) return 0;
  // Checked before the subsystem search, so one call can report both a negative radius and a
  // missing subsystem.
  radius = checkedRadius(function, radius);
  SubSystem* subsystem = findSubSystem(*group, shown(subsystemName));
  if (subsystem == nullptr) {
    dbTracef("%s: could not find subsystem (%s) on sobgroup (%s)", function, shown(subsystemName), shown(groupName));
    return 0;
  }
  return addPointer(subsystem, colour, radius);
}

void EventPointer_Remove(uint32_t id) {
  if (EventPointerManager* pointers = eventPointerManager()) pointers->RemoveEvent(id);
}

void Universe_NebulaDelete(const char* name, float seconds) {
  NebulaGroupManager* groups = NebulaGroupManager::current();
  // A null name or a missing manager ends in the same report as an unknown name.
  NebulaGroup* group = groups != nullptr && name != nullptr ? groups->findGroup(name) : nullptr;
  if (group == nullptr) {
    dbTracef("Universe_NebulaDelete: could not find nebula (%s)", shown(name));
    return;
  }
  group->fadeNebula(seconds);
}

}  // namespace luauniverse

// The name and this pointer given here must match those in the destructor, which takes the same
// entry out again.
LuaUniverseLib::LuaUniverseLib() { LuaLibMan::AddLibrary(kName, this); }
LuaUniverseLib::~LuaUniverseLib() { LuaLibMan::RemLibrary(kName, this); }
LuaUniverseLib& LuaUniverseLib::instance() { return s_universe; }

bool LuaUniverseLib::Register(LuaConfig& config) {
  LuaConfig* c = &config;
  // Each binding object is stored against the config so that DeRegister can clear them together; a
  // function bound here without being stored would escape that. The quoted name is what scripts
  // call, so changing it breaks them.
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "EventPointer_AddVolume", &luauniverse::EventPointer_AddVolume, ""));
  StoreLuaBindingObj(config,
                     LuaBinding::Bind(c, "EventPointer_AddSobGroup", &luauniverse::EventPointer_AddSobGroup, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "EventPointer_AddSubSystemFromSobGroup",
                                              &luauniverse::EventPointer_AddSubSystemFromSobGroup, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "EventPointer_Remove", &luauniverse::EventPointer_Remove, ""));
  StoreLuaBindingObj(config, LuaBinding::Bind(c, "Universe_NebulaDelete", &luauniverse::Universe_NebulaDelete, ""));
  return true;
}

bool LuaUniverseLib::DeRegister(LuaConfig& config) {
  ClearLuaBindingObj(config);
  return true;
}

void luaUniverseLibraryInstall() {
  // Naming the object keeps it, and so its registration, in the program.
  (void)LuaUniverseLib::instance();
}
