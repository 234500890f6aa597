/*
 * Keeps a list of watches, each a firing object, an object shot at and a weapon name, with a flag
 * raised when a matching shot is reported. A shot comes in through wfMarkWeaponFireEvent, which
 * has the universe look up the triple and sets the flag on the watch found. For saving, the list
 * writes a count and one object reference per watch, while each watch describes its own fields.
 * Loading needs the registered factory, which makes a blank watch for restore to fill.
 */
#include "game/weapons/weaponfireevent.h"

#include <algorithm>

#include "app/savegame/savegamedata.h"
#include "app/savegame/savestream.h"
#include "game/weapons/weaponstatic.h"
#include "game/world/sob/sob.h"
#include "game/world/universe.h"
#include "game/world/upcalls.h"

WeaponFireEvent::WeaponFireEvent(const SobID& firing, const SobID& beingShot, const std::string& weaponName)
    : SaveObject(true), m_sobFiring(firing), m_sobBeingShot(beingShot), m_weaponName(weaponName) {}

WeaponFireEvent::WeaponFireEvent(SaveGameData*) : SaveObject(true) {}

// The row count 4 is repeated in the header, save and restore; a new field must change them all.
const SaveData WeaponFireEvent::kSaveRows[4] = {
    VR2_SAVE_ROW(WeaponFireEvent, m_sobFiring, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponFireEvent, m_sobBeingShot, 1, 4, SK_SobID, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponFireEvent, m_weaponName, 1, 0, SK_Strings, SDF_Deterministic),
    VR2_SAVE_ROW(WeaponFireEvent, m_eventTriggered, 1, 1, SK_Records, SDF_Deterministic),
};

bool WeaponFireEvent::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "WeaponFireEvent", kSaveRows, 4);
}

bool WeaponFireEvent::restore(SaveGameData* data) {
  if (!restoreDescribed(data, "WeaponFireEvent", kSaveRows, 4)) return false;
  SaveNormaliseBool(m_eventTriggered);
  return true;
}

// ---- the world's list ---------------------------------------------------------------------------

WeaponFireEvents::~WeaponFireEvents() {
  for (WeaponFireEvent* event : m_events) delete event;
}

// A linear scan comparing object IDs before the name, so most mismatches cost no string compare.
// The first match in list order wins.
WeaponFireEvent* WeaponFireEvents::find(const SobID& firing, const SobID& beingShot,
                                        const std::string& weaponName) const {
  for (WeaponFireEvent* event : m_events) {
    if (event->m_sobFiring.getID() == firing.getID() && event->m_sobBeingShot.getID() == beingShot.getID() &&
        event->m_weaponName == weaponName)
      return event;
  }
  return nullptr;
}

// An existing watch comes back as it stands, flag included: adding a triggered triple again does
// not reset it. Callers adding the same triple share one watch, so one remove ends it for both.
WeaponFireEvent* WeaponFireEvents::add(const SobID& firing, const SobID& beingShot, const std::string& weaponName) {
  if (WeaponFireEvent* existing = find(firing, beingShot, weaponName)) return existing;
  m_events.push_back(new WeaponFireEvent(firing, beingShot, weaponName));
  return m_events.back();
}

// The pointer is searched for by address before it is used, so null or a watch not in the list
// gives false without being dereferenced.
bool WeaponFireEvents::remove(WeaponFireEvent* event) {
  const auto at = std::find(m_events.begin(), m_events.end(), event);
  if (at == m_events.end()) return false;
  m_events.erase(at);
  delete event;
  return true;
}

const SaveData WeaponFireEvents::kSaveRows[1] = {
    VR2_SAVE_ROW(WeaponFireEvents, m_events, 1, 0, SK_Callback, SDF_Deterministic, &WeaponFireEvents::saveEvents,
                 &WeaponFireEvents::restoreEvents),
};

bool WeaponFireEvents::save(SaveGameData* data, SaveType type) {
  return saveDescribed(data, type, "WeaponFireEvents", kSaveRows, 1);
}

bool WeaponFireEvents::restore(SaveGameData* data) {
  return restoreDescribed(data, "WeaponFireEvents", kSaveRows, 1);
}

bool WeaponFireEvents::saveEvents(void* field, SaveGameData* data, SaveType) {
  const auto& events = *static_cast<const std::vector<WeaponFireEvent*>*>(field);
  SaveStream& s = *data->stream();
  s.Write(static_cast<unsigned>(events.size()));
  for (WeaponFireEvent* event : events) {
    WeaponFireEvent* ref = event;
    if (!data->writeSaveObjPtr("WeaponFireEvent", &ref)) return false;
  }
  // The result of writing the count is not tested above, so a stream failure is picked up here.
  return !data->failed();
}

bool WeaponFireEvents::restoreEvents(void* field, SaveGameData* data) {
  auto& events = *static_cast<std::vector<WeaponFireEvent*>*>(field);
  SaveStream& s = *data->stream();
  unsigned count = 0;
  if (!s.Read(count)) return false;
  // Counts at least four bytes per reference, so 1000 watches need 4000. Testing before the
  // deletion below leaves the old list intact when the count is refused.
  if (!s.canHold(count, 4)) return data->fail("m_weaponFireEvents holds %u watches, more than the image holds", count);
  // Pointers obtained from find or add before a load dangle from here on.
  for (WeaponFireEvent* event : events) delete event;
  events.clear();
  for (unsigned i = 0; i < count; ++i) {
    void* object = nullptr;
    if (!data->readSaveObjPtr("WeaponFireEvent", &object)) return false;
    auto* event = SaveObjectAs<WeaponFireEvent>(object);
    if (event == nullptr)
      return data->fail("m_weaponFireEvents entry %u is a %s, not a WeaponFireEvent", i, SaveObjectKind(object));
    // The list deletes each entry, so a repeated pointer would be freed twice. Four entries cost
    // 0+1+2+3 = 6 compares.
    for (WeaponFireEvent* held : events)
      if (held == event) return data->fail("m_weaponFireEvents lists one watch twice");
    events.push_back(event);
  }
  return true;
}

WeaponFireEvents* weaponFireEvents() {
  if (universe == nullptr) return nullptr;
  return dynamic_cast<WeaponFireEvents*>(universe->getMember(Universe::MemberWeaponFireEvents));
}

void wfMarkWeaponFireEvent(Sob* owner, Sob* target, const WeaponStatic* weapon) {
  if (owner == nullptr || target == nullptr || weapon == nullptr) return;
  WeaponFireEvents* events = weaponFireEvents();
  // With no watches, a shot ends here, before any ID or name is fetched. A non-null list also
  // proves that universe is set for the next line.
  if (events == nullptr || events->empty()) return;
  if (WeaponFireEvent* event = universe->FindWeaponFireEvent(owner->getSobID(), target->getSobID(), weapon->getName()))
    event->m_eventTriggered = true;
}

// The name registered must equal the one saveEvents and restoreEvents pass with each reference.
void weaponFireEventsInstall() {
  SaveObjectRegistryInstall("WeaponFireEvent",
                            [](SaveGameData* data) -> SaveObject* { return new WeaponFireEvent(data); });
}

void weaponFireEventsFillUpCalls(WorldUpCalls& world) {
  world.makeWeaponFireEvents = [] { return static_cast<Saveable*>(new WeaponFireEvents()); };
  world.findWeaponFireEvent = [](Saveable* events, const SobID& firing, const SobID& shot,
                                 const char* weaponName) -> WeaponFireEvent* {
    // The world holds the list as a plain Saveable; null or another type fails the cast and finds
    // nothing.
    auto* list = dynamic_cast<WeaponFireEvents*>(events);
    return list != nullptr ? list->find(firing, shot, weaponName) : nullptr;
  };
}
