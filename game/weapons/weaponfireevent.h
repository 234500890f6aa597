#pragma once
// The weapon-fire watches of mission scripts: a WeaponFireEvent records that the script waits
// for one object to fire one weapon type at another; the firing marks it, the script reads the
// mark. The world keeps the watches in its member "m_weaponFireEvents" (a WeaponFireEvents,
// made by the factory that weaponFireEventsFillUpCalls installs); each watch is a listed save
// object of its own.
//
// Main thread only. Weapon names are matched exactly, letter case included. Nothing here
// fails: a watch of objects that no longer exist is simply never marked.

#include <memory>
#include <string>
#include <vector>

#include "app/savegame/saveobject.h"
#include "game/world/sob/sobid.h"

class Sob;
class WeaponStatic;
struct SaveData;
struct WorldUpCalls;

class WeaponFireEvent : public SaveObject {
 public:
  /// A watch of firing firing a weapon named weaponName at beingShot, not yet triggered.
  WeaponFireEvent(const SobID& firing, const SobID& beingShot, const std::string& weaponName);
  /// A watch being loaded.
  explicit WeaponFireEvent(SaveGameData* data);

  /// The chunk "WeaponFireEvent" with the four fields.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "WeaponFireEvent"; }
  bool isDeterministic() override { return true; }

  SobID m_sobFiring;
  SobID m_sobBeingShot;
  std::string m_weaponName;
  bool m_eventTriggered = false;

 private:
  static const SaveData kSaveRows[4];
};

/// The world's list of watches (its member "m_weaponFireEvents"); it owns them.
class WeaponFireEvents : public Saveable {
 public:
  ~WeaponFireEvents() override;
  /// The watch of (firing, beingShot, weaponName), or null.
  WeaponFireEvent* find(const SobID& firing, const SobID& beingShot, const std::string& weaponName) const;
  /// The watch of the three, made when there is none.
  WeaponFireEvent* add(const SobID& firing, const SobID& beingShot, const std::string& weaponName);
  /// Takes the watch out of the list and deletes it; false when the list does not hold it.
  bool remove(WeaponFireEvent* event);
  bool empty() const { return m_events.empty(); }

  /// The chunk "WeaponFireEvents": the watches' references in order.
  bool save(SaveGameData* data, SaveType type) override;
  bool restore(SaveGameData* data) override;
  const char* saveToken() override { return "WeaponFireEvents"; }
  bool isDeterministic() override { return true; }

 private:
  static bool saveEvents(void* field, SaveGameData* data, SaveType type);
  static bool restoreEvents(void* field, SaveGameData* data);
  std::vector<WeaponFireEvent*> m_events;
  static const SaveData kSaveRows[1];
};

/// The world's list, or null without a world or before the member is made.
WeaponFireEvents* weaponFireEvents();
/// Marks the watch of (owner, target, the weapon type's name) when there is one; nothing for
/// a null object or type.
void wfMarkWeaponFireEvent(Sob* owner, Sob* target, const WeaponStatic* weapon);

/// The world's factory of its list, and the save factories of the records.
void weaponFireEventsInstall();
void weaponFireEventsFillUpCalls(WorldUpCalls& world);
